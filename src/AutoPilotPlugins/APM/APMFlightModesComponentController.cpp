/*
 * Translates between vehicle parameters, live radio channels and what the flight mode page shows.
 * The constructor picks the parameter names, reads the simple-mode masks and only then connects
 * the signals, so opening the page writes nothing through them. From then on each channel update
 * recomputes the active slot and the switch states, while a change of the overall simple mode
 * rewrites both masks. Single bits of the masks are changed through the two-argument setters.
 */
#include "APMFlightModesComponentController.h"

#include "Fact.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

MOX_LOGGING_CATEGORY(APMFlightModesComponentControllerLog, "AutoPilotPlugins.APMFlightModesComponentController")

namespace {
// One bit for each of the six slots: (1 << 6) - 1 = 63.
constexpr int flightModesAllSlotsMask = 63;
// The comparison is strict: 1800 counts as off, 1801 as on.
constexpr int flightModesOptionOnPwm = 1800;

void registerAPMFlightModesComponentController()
{
    APMFlightModesComponentController::registerQmlType();
}
} // namespace
// Runs when the application object is created, so the type is known before QML loads a page that
// imports it.
Q_COREAPP_STARTUP_FUNCTION(registerAPMFlightModesComponentController)

void APMFlightModesComponentController::registerQmlType()
{
    qmlRegisterType<APMFlightModesComponentController>("MOX.APMSetup", 1, 0, "APMFlightModesComponentController");
}

APMFlightModesComponentController::APMFlightModesComponentController(QObject *parent)
    : FactPanelController(parent)
    , _simpleModeNames{tr("Off"), tr("Simple"), tr("Super-Simple"), tr("Custom")}
{
    // Rover and boat firmware name the slots MODE1..MODE6, the others FLTMODE1..FLTMODE6.
    const bool roverNames = parameterExists(-1, QStringLiteral("MODE1"));
    _modeParamPrefix = roverNames ? QStringLiteral("MODE") : QStringLiteral("FLTMODE");
    _modeChannelParam = roverNames ? QStringLiteral("MODE_CH") : QStringLiteral("FLTMODE_CH");

    _simpleModeFact = parameterExists(-1, QStringLiteral("SIMPLE")) ? getParameterFact(-1, QStringLiteral("SIMPLE")) : nullptr;
    _superSimpleModeFact = parameterExists(-1, QStringLiteral("SUPER_SIMPLE")) ? getParameterFact(-1, QStringLiteral("SUPER_SIMPLE")) : nullptr;
    // Both masks are needed; with one missing, the simple-mode part stays inactive.
    _simpleModesSupported = _simpleModeFact && _superSimpleModeFact;
    // Filled to full length first, because the code below assigns by index.
    for (int slot = 0; slot < slotCount; ++slot) {
        _simpleModeEnabled.append(false);
        _superSimpleModeEnabled.append(false);
    }

    if (_simpleModesSupported) {
        _setupSimpleModeEnabled();
        const int simple = _simpleModeFact->rawValue().toInt() & 0xFF;
        const int superSimple = _superSimpleModeFact->rawValue().toInt() & 0xFF;
        // The overall mode is derived from both masks: 0 and 0 is Standard, 63 and 0 Simple, 0 and
        // 63 Super-Simple. Anything else, such as 5 and 0, is Custom. The member is set directly
        // and the signal connected afterwards, since the connected slot would overwrite a custom
        // mask with 0.
        if (simple == 0 && superSimple == 0) {
            _simpleMode = SimpleModeStandard;
        } else if (simple == flightModesAllSlotsMask && superSimple == 0) {
            _simpleMode = SimpleModeSimple;
        } else if (simple == 0 && superSimple == flightModesAllSlotsMask) {
            _simpleMode = SimpleModeSuperSimple;
        } else {
            _simpleMode = SimpleModeCustom;
        }
        (void) connect(this, &APMFlightModesComponentController::simpleModeChanged, this,
                       &APMFlightModesComponentController::_updateSimpleParamsFromSimpleMode);
    }

    // Every missing slot parameter is reported, not just the first. If one is missing, channel
    // updates are not connected and the active slot stays 0.
    bool allSlots = true;
    for (int slot = 1; slot <= slotCount; ++slot) {
        const QString name = _modeParamPrefix + QString::number(slot);
        if (!parameterExists(-1, name)) {
            _reportMissingParameter(-1, name);
            allSlots = false;
        }
    }
    if (allSlots) {
        // The list must have its full length before the connection, because channelValuesChanged()
        // assigns to its elements by index.
        for (int k = 0; k < optionChannelCount; ++k) {
            _channelOptionEnabled.append(false);
        }
        if (_vehicle) {
            (void) connect(_vehicle, &Vehicle::rcChannelsClampedChanged, this, &APMFlightModesComponentController::channelValuesChanged);
        }
    }
}

int APMFlightModesComponentController::slotForPwm(int pwm)
{
    if (pwm == -1) {
        return 0;
    }
    // Upper bounds are inclusive: 1230 is slot 1, 1231 slot 2, 1749 slot 5 and 1750 slot 6.
    if (pwm <= 1230) return 1;
    if (pwm <= 1360) return 2;
    if (pwm <= 1490) return 3;
    if (pwm <= 1620) return 4;
    if (pwm <= 1749) return 5;
    return 6;
}

void APMFlightModesComponentController::channelValuesChanged(const QList<int> &pwmValues)
{
    // Zero-based, so the fallback is channel 5. The parameter counts from 1: a value of 8 becomes
    // index 7, and 0 becomes -1.
    int modeChannel = 4;
    if (parameterExists(-1, _modeChannelParam)) {
        modeChannel = getParameterFact(-1, _modeChannelParam)->rawValue().toInt() - 1;
    }
    // An update too short to hold the mode channel is ignored as a whole, leaving the last slot
    // and switch states. An index of -1 passes this test and is handled below.
    if (modeChannel >= pwmValues.size()) {
        return;
    }
    // "Not assigned" (0) or a negative value selects no channel: no slot is active.
    _activeFlightMode = modeChannel >= 0 ? slotForPwm(pwmValues.at(modeChannel)) : 0;
    emit activeFlightModeChanged(_activeFlightMode);

    for (int k = 0; k < optionChannelCount; ++k) {
        // Covers indexes 5 to 15, which are channels 6 to 16. With 8 channels received, the first
        // three entries are read and the rest become false.
        const int index = k + 5;
        _channelOptionEnabled[k] = index < pwmValues.size() && pwmValues.at(index) > flightModesOptionOnPwm;
    }
    emit channelOptionEnabledChanged();
}

void APMFlightModesComponentController::setSimpleMode(int mode)
{
    // Setting the same mode again must not emit, because the signal leads to both parameters being
    // rewritten.
    if (mode == _simpleMode) {
        return;
    }
    _simpleMode = mode;
    emit simpleModeChanged(mode);
}

// Reads the mode from the member, which is why setSimpleMode() stores it before emitting. Simple
// writes 63 and 0, Super-Simple 0 and 63; Standard and Custom clear both masks.
void APMFlightModesComponentController::_updateSimpleParamsFromSimpleMode()
{
    for (int slot = 0; slot < slotCount; ++slot) {
        _simpleModeEnabled[slot] = false;
        _superSimpleModeEnabled[slot] = false;
    }
    emit simpleModeEnabledChanged();
    emit superSimpleModeEnabledChanged();
    if (_simpleModeFact) {
        _simpleModeFact->setRawValue(_simpleMode == SimpleModeSimple ? flightModesAllSlotsMask : 0);
    }
    if (_superSimpleModeFact) {
        _superSimpleModeFact->setRawValue(_simpleMode == SimpleModeSuperSimple ? flightModesAllSlotsMask : 0);
    }
}

void APMFlightModesComponentController::_setupSimpleModeEnabled()
{
    const int simple = _simpleModeFact ? _simpleModeFact->rawValue().toInt() : 0;
    const int superSimple = _superSimpleModeFact ? _superSimpleModeFact->rawValue().toInt() : 0;
    for (int slot = 0; slot < slotCount; ++slot) {
        // Bit 0 belongs to slot 1: a mask of 5 sets entries 0 and 2, slots 1 and 3.
        _simpleModeEnabled[slot] = bool(simple & (1 << slot));
        _superSimpleModeEnabled[slot] = bool(superSimple & (1 << slot));
    }
    emit simpleModeEnabledChanged();
    emit superSimpleModeEnabledChanged();
}

void APMFlightModesComponentController::setSimpleModeEnabled(const QVariantList &enabled)
{
    // Changes the list alone and writes no parameter. Emitting just on a real change keeps a
    // two-way QML binding from looping.
    if (enabled != _simpleModeEnabled) {
        _simpleModeEnabled = enabled;
        emit simpleModeEnabledChanged();
    }
}

void APMFlightModesComponentController::setSuperSimpleModeEnabled(const QVariantList &enabled)
{
    if (enabled != _superSimpleModeEnabled) {
        _superSimpleModeEnabled = enabled;
        emit superSimpleModeEnabledChanged();
    }
}

void APMFlightModesComponentController::_setMaskBit(Fact *fact, int index, bool enabled)
{
    // A null fact or an index outside 0 to 5 changes nothing, which also keeps the shift below in
    // range.
    if (!fact || index < 0 || index >= slotCount) {
        return;
    }
    // Reads the present mask so that the other slots keep their bits: from 5, enabling index 1
    // gives 7 and disabling index 0 gives 4. Bits above the low eight are dropped when writing
    // back.
    int mask = fact->rawValue().toInt() & 0xFF;
    if (enabled) {
        mask |= 1 << index;
    } else {
        mask &= ~(1 << index);
    }
    fact->setRawValue(mask);
}

void APMFlightModesComponentController::setSimpleMode(int fltModeIndex, bool enabled)
{
    // Touches the parameter bit alone; the overall mode and the per-slot list keep their values.
    _setMaskBit(_simpleModeFact, fltModeIndex, enabled);
}

void APMFlightModesComponentController::setSuperSimpleMode(int fltModeIndex, bool enabled)
{
    _setMaskBit(_superSimpleModeFact, fltModeIndex, enabled);
}
