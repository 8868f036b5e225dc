/*
 * Supplies live RC channel values, the names of external modes and the choices for a mode
 * parameter. RC values flow only while monitoring is on, and each update restarts a timer that
 * empties the list once updates stop. choicesFor() is the common source of modeChoices(),
 * modeName() and the component's summary, so a mode is labelled by the same rules in each; the
 * button methods likewise share maskChannels().
 */
#include "PX4FlightModesController.h"

#include "PX4FirmwarePlugin.h"
#include "StandardModes.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>

PX4FlightModesController::PX4FlightModesController(QObject *parent)
    : FactPanelController(parent)
{
    _staleTimer.setSingleShot(true);
    _staleTimer.setInterval(rcStaleMs);
    (void) connect(&_staleTimer, &QTimer::timeout, this, &PX4FlightModesController::_clearRcChannelValues);
    if (_vehicle) {
        (void) connect(_vehicle, &Vehicle::flightModesChanged, this, &PX4FlightModesController::_updateExternalModeNames);
    }
    // The signal reports only later changes, so modes the vehicle already knows are picked up
    // here.
    _updateExternalModeNames();
}

void PX4FlightModesController::setMonitorRc(bool monitor)
{
    if (monitor == _monitorRc) {
        return;
    }
    _monitorRc = monitor;
    if (_vehicle) {
        if (monitor) {
            (void) connect(_vehicle, &Vehicle::rcChannelsRawChanged, this, &PX4FlightModesController::_rcChannelsChanged, Qt::UniqueConnection);
        } else {
            (void) disconnect(_vehicle, &Vehicle::rcChannelsRawChanged, this, &PX4FlightModesController::_rcChannelsChanged);
        }
    }
    // Disconnecting comes first, then the timer is stopped and the values cleared, so nothing
    // refills the list and no old reading remains while monitoring is off.
    if (!monitor) {
        _staleTimer.stop();
        _clearRcChannelValues();
    }
    emit monitorRcChanged();
}

void PX4FlightModesController::_rcChannelsChanged(const QList<int> &pwmValues)
{
    _rcChannelValues.clear();
    for (const int value : pwmValues) {
        _rcChannelValues.append(value);
    }
    // Starting a running timer restarts it, so the values count as stale only rcStaleMs after the
    // latest update.
    _staleTimer.start();
    emit rcChannelValuesChanged();
}

void PX4FlightModesController::_clearRcChannelValues()
{
    // Keeps the signal from firing again when the values have already gone stale before monitoring
    // is switched off.
    if (_rcChannelValues.isEmpty()) {
        return;
    }
    _rcChannelValues.clear();
    emit rcChannelValuesChanged();
}

QStringList PX4FlightModesController::vehicleExternalModeNames(const Vehicle *vehicle)
{
    if (!vehicle || !vehicle->standardModes() || vehicle->standardModes()->modes().isEmpty()) {
        return {};
    }
    return PX4FirmwarePlugin::externalFlightModeNames(vehicle->standardModes()->modes());
}

void PX4FlightModesController::_updateExternalModeNames()
{
    // While the vehicle has no mode list the last known names are kept; vehicleExternalModeNames()
    // would return an empty list here and wipe them.
    if (!_vehicle || !_vehicle->standardModes() || _vehicle->standardModes()->modes().isEmpty()) {
        return;
    }
    const QStringList names = vehicleExternalModeNames(_vehicle);
    if (names != _externalModeNames) {
        _externalModeNames = names;
        emit externalModeNamesChanged();
    }
}

// A switch channel takes precedence over buttons: channel 5 with mask 3 gives "switch". The
// results are fixed identifiers and are not translated.
QString PX4FlightModesController::selectionMethod(int modeChannel, int buttonMask) const
{
    if (modeChannel > 0) {
        return QStringLiteral("switch");
    }
    return buttonMask > 0 ? QStringLiteral("buttons") : QStringLiteral("none");
}

// Bit n stands for channel n + 1, in ascending order: mask 5 has bits 0 and 2 set and gives
// channels 1 and 3. Bits from 18 upwards are ignored.
QList<int> PX4FlightModesController::maskChannels(int buttonMask)
{
    QList<int> channels;
    for (int bit = 0; bit < 18; ++bit) {
        if (buttonMask & (1 << bit)) {
            channels.append(bit + 1);
        }
    }
    return channels;
}

QVariantList PX4FlightModesController::buttonChannels(int buttonMask) const
{
    QVariantList result;
    const QList<int> channels = maskChannels(buttonMask);
    // The lowest channels get the slots. ignoredButtonChannels() starts where this loop stops, so
    // the two lists together hold each channel of the mask exactly once.
    for (qsizetype i = 0; i < channels.count() && i < modeSlotCount; ++i) {
        result.append(channels.at(i));
    }
    return result;
}

QVariantList PX4FlightModesController::ignoredButtonChannels(int buttonMask) const
{
    QVariantList result;
    const QList<int> channels = maskChannels(buttonMask);
    for (qsizetype i = modeSlotCount; i < channels.count(); ++i) {
        result.append(channels.at(i));
    }
    return result;
}

// Turns a parameter's enum into label and value pairs, replacing the generic names of external
// modes with those the vehicle reports and dropping the ones that are not available.
QVariantList PX4FlightModesController::choicesFor(const QString &paramName, const QStringList &enumStrings, const QVariantList &enumValues,
                                                  const QStringList &externalNames, const QVariant &currentValue)
{
    // Eight consecutive values from the base are the external modes, and the offset is the index
    // into the names: 25 for COM_FLTMODE_BOOT and 102 for a slot parameter both give index 2.
    const int base = paramName == QLatin1String("COM_FLTMODE_BOOT") ? 23 : 100;
    // The lists are paired by position, so entries without a partner in the shorter one are left
    // out.
    const qsizetype count = std::min(enumStrings.count(), enumValues.count());
    QVariantList choices;
    for (qsizetype i = 0; i < count; ++i) {
        bool ok = false;
        const int value = enumValues.at(i).toInt(&ok);
        const int index = value - base;
        QString label = enumStrings.at(i);
        // Values outside the external range, and those that are not numbers, keep their enum
        // string and are offered unconditionally.
        if (ok && index >= 0 && index <= 7) {
            const QString name = index < externalNames.count() ? externalNames.at(index) : QString();
            if (!name.isEmpty()) {
                label = name;
            } else if (currentValue.isValid() && currentValue.toInt() == value) {
                // The value in use stays in the list although its mode has no name now, so the
                // present setting can still be shown. With one external name, 101 is kept in this
                // way only if it is the current value.
                label = QCoreApplication::translate("PX4FlightModeConfig", "%1 (not running)").arg(enumStrings.at(i));
            } else {
                continue;
            }
        }
        choices.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), enumValues.at(i)}});
    }
    return choices;
}

QVariantList PX4FlightModesController::modeChoices(const QString &paramName, const QStringList &enumStrings, const QVariantList &enumValues,
                                                   const QStringList &externalNames, const QVariant &currentValue) const
{
    return choicesFor(paramName, enumStrings, enumValues, externalNames, currentValue);
}

QString PX4FlightModesController::modeName(const QString &paramName, const QStringList &enumStrings, const QVariantList &enumValues,
                                           const QStringList &externalNames, const QVariant &value) const
{
    // The value serves as the current one too, so a mode that is not running still gets its marked
    // label. A value that is not in the enum gives an empty string.
    for (const QVariant &choice : choicesFor(paramName, enumStrings, enumValues, externalNames, value)) {
        const QVariantMap map = choice.toMap();
        if (map.value(QStringLiteral("value")).toInt() == value.toInt()) {
            return map.value(QStringLiteral("label")).toString();
        }
    }
    return QString();
}
