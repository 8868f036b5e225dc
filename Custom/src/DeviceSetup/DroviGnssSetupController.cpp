/*
 * Builds the lists of GNSS offset and baseline parameters for QML and writes single edits to them.
 * Vehicle switches, parameter reloads and mode changes lead to _rebuild, which refills the lookup
 * tables and the lists under a new _generation. setOffset and setBaselineMode find the Fact in
 * those tables and hand it to _writeFact, which holds the common checks. In the custom mode,
 * missing baseline offsets are requested from the vehicle, and their arrival through _factAdded
 * queues another rebuild.
 */
#include "DroviGnssSetupController.h"

#include "DroviConnectionList.h"
#include "DroviParameterCandidates.h"
#include "Fact.h"
#include "MultiVehicleManager.h"
#include "ParameterManager.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <cmath>

MOX_LOGGING_CATEGORY(DroviGnssSetupControllerLog, "Drovi.DroviGnssSetupController")

namespace {

// The position in this list also links an axis to its candidate names in _axisEntries, so both
// must keep the same order.
const QStringList kAxes = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};

QVariant factVariant(Fact *fact)
{
    return QVariant::fromValue(fact);
}

} // namespace

DroviGnssSetupController::DroviGnssSetupController(QObject *parent)
    : QObject(parent)
{
    // A zero interval puts the rebuild on a later pass through the event loop, not inside the call
    // that started the timer.
    _rebuildTimer.setSingleShot(true);
    _rebuildTimer.setInterval(0);
    (void) connect(&_rebuildTimer, &QTimer::timeout, this, &DroviGnssSetupController::_rebuild);
    MultiVehicleManager *const manager = MultiVehicleManager::instance();
    (void) connect(manager, &MultiVehicleManager::activeVehicleChanged, this, &DroviGnssSetupController::_setVehicle);
    _setVehicle(manager->activeVehicle());
}

bool DroviGnssSetupController::ready() const
{
    return _vehicle && _vehicle->parameterManager()->parametersReady();
}

bool DroviGnssSetupController::pendingWrites() const
{
    return _vehicle && _vehicle->parameterManager()->pendingWrites();
}

bool DroviGnssSetupController::editable() const
{
    // A single known offset or mode is enough. ready() has to come first, because it also guards
    // the later uses of _vehicle against null.
    return ready() && !(_offsetFacts.isEmpty() && _modeFacts.isEmpty()) && !_vehicle->armed()
           && !_vehicle->vehicleLinkManager()->communicationLost() && !pendingWrites();
}

QString DroviGnssSetupController::status() const
{
    // The first match wins: an armed aircraft with a lost link is told to disarm. The tests cover
    // the same conditions as editable(), so the last text appears just when editing is open.
    if (!_vehicle) {
        return QString();
    }
    if (!ready()) {
        return tr("Waiting for aircraft parameters…");
    }
    if (_offsetFacts.isEmpty() && _modeFacts.isEmpty()) {
        return tr("This firmware does not expose supported GNSS offset parameters.");
    }
    if (_vehicle->armed()) {
        return tr("Disarm the aircraft to edit installation offsets.");
    }
    if (pendingWrites()) {
        return tr("Waiting for parameter writes…");
    }
    if (_vehicle->vehicleLinkManager()->communicationLost()) {
        return tr("Restore the aircraft connection to edit parameters.");
    }
    return tr("Edit a value and press Enter or leave the field to write it.");
}

void DroviGnssSetupController::_setVehicle(Vehicle *vehicle)
{
    _rebuildTimer.stop();
    DroviConnectionList::disconnectAll(_vehicleConnections);
    _vehicle = vehicle;
    _message.clear();
    if (vehicle) {
        ParameterManager *const parameters = vehicle->parameterManager();
        _vehicleConnections << connect(vehicle, &QObject::destroyed, this, [this]() { _setVehicle(nullptr); })
                            << connect(vehicle, &Vehicle::armedChanged, this, &DroviGnssSetupController::changed)
                            << connect(vehicle->vehicleLinkManager(), &VehicleLinkManager::communicationLostChanged, this,
                                       &DroviGnssSetupController::changed)
                            << connect(parameters, &ParameterManager::parametersReadyChanged, this, &DroviGnssSetupController::refresh)
                            << connect(parameters, &ParameterManager::pendingWritesChanged, this, &DroviGnssSetupController::changed)
                            << connect(parameters, &ParameterManager::factAdded, this, &DroviGnssSetupController::_factAdded);
    }
    // These names belong to the previous vehicle. Left in place during _rebuild, they would keep
    // the new vehicle's missing offsets from being requested.
    _requestedNames.clear();
    _rebuildTimer.stop();
    _rebuild();
    emit vehicleChanged();
}

void DroviGnssSetupController::refresh()
{
    _requestedNames.clear();
    // A rebuild still queued would only repeat the one done here.
    _rebuildTimer.stop();
    _rebuild();
}

void DroviGnssSetupController::_rebuild()
{
    // Without this, each rebuild would add another connection to the mode Facts, and one mode
    // change would call the slot several times.
    DroviConnectionList::disconnectAll(_factConnections);
    // Raised before the entries are built, because each of them carries the number.
    ++_generation;
    _offsetFacts.clear();
    _modeFacts.clear();
    _baselineSensorByName.clear();
    _sensors.clear();
    _baselines.clear();

    if (ready()) {
        ParameterManager *const parameters = _vehicle->parameterManager();
        for (int instance = 1; instance <= 2; ++instance) {
            QList<QStringList> offsetCandidates;
            for (const QString &axis : kAxes) {
                offsetCandidates << DroviParameterCandidates::installationOffset(instance, axis);
            }
            // The 0 marks installation offsets, which do not depend on a mode; baseline offsets
            // pass their receiver number instead.
            _sensors.append(QVariantMap{{QStringLiteral("sensor"), instance},
                                        {QStringLiteral("axes"), _axisEntries(offsetCandidates, 0)}});

            // A receiver without a mode parameter still gets its entry, with a null mode and no
            // axes, so the list keeps one entry per receiver.
            Fact *const mode = DroviParameterCandidates::firstExisting(parameters, DroviParameterCandidates::baselineMode(instance));
            QVariantList baselineAxes;
            if (mode) {
                _modeFacts.insert(instance, mode);
                QList<QStringList> baselineCandidates;
                for (const QString &axis : kAxes) {
                    // The name is derived from the mode parameter that was found, so one candidate
                    // per axis is enough.
                    baselineCandidates << QStringList{DroviParameterCandidates::baselineOffset(mode->name(), axis)};
                }
                baselineAxes = _axisEntries(baselineCandidates, instance);
                _factConnections << connect(mode, &Fact::rawValueChanged, this, &DroviGnssSetupController::_baselineModeChanged);
            }
            _baselines.append(QVariantMap{{QStringLiteral("sensor"), instance},
                                          {QStringLiteral("mode"), factVariant(mode)},
                                          {QStringLiteral("axes"), baselineAxes},
                                          {QStringLiteral("generation"), _generation}});
        }
    }
    emit sensorsChanged();
    emit changed();

    // Runs last, on finished tables. _factAdded only starts the timer, so a Fact arriving during
    // this loop does not clear _modeFacts under the iterator.
    for (auto it = _modeFacts.cbegin(); it != _modeFacts.cend(); ++it) {
        _requestMissingBaselineOffsets(it.key());
    }
}

QVariantList DroviGnssSetupController::_axisEntries(const QList<QStringList> &candidatesPerAxis, int baselineInstance)
{
    QVariantList entries;
    ParameterManager *const parameters = _vehicle->parameterManager();
    for (int index = 0; index < kAxes.size(); ++index) {
        // An axis without a parameter still gets an entry, with an empty name and a null fact, so
        // X, Y and Z keep their places.
        Fact *const fact = DroviParameterCandidates::firstExisting(parameters, candidatesPerAxis.value(index));
        QString name;
        if (fact) {
            name = fact->name();
            _offsetFacts.insert(name, fact);
            // setOffset takes presence in this table as the sign that an offset needs the custom
            // mode.
            if (baselineInstance > 0) {
                _baselineSensorByName.insert(name, baselineInstance);
            }
        }
        entries.append(QVariantMap{{QStringLiteral("axis"), kAxes.at(index)},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("fact"), factVariant(fact)},
                                   {QStringLiteral("generation"), _generation}});
    }
    return entries;
}

void DroviGnssSetupController::_factAdded(int componentId, Fact *fact)
{
    // While parameters are still loading, additions are ignored; parametersReadyChanged brings the
    // rebuild through refresh(). ready() also guards the use of _vehicle after it.
    if (!ready() || !fact || (componentId != _vehicle->defaultComponentId())) {
        return;
    }
    const QString name = fact->name();
    // The prefixes may match more than the names used here; that costs only an extra rebuild.
    static const QStringList prefixes = {QStringLiteral("GPS1_"), QStringLiteral("GPS2_"), QStringLiteral("GPS_POS"), QStringLiteral("GPS_MB")};
    for (const QString &prefix : prefixes) {
        if (name.startsWith(prefix)) {
            // A burst of new parameters gives one rebuild, after the manager stored their values.
            if (!_rebuildTimer.isActive()) {
                _rebuildTimer.start();
            }
            return;
        }
    }
}

void DroviGnssSetupController::_baselineModeChanged()
{
    // Lets offsets that were requested earlier without an answer be asked for again. The rebuild
    // is queued and not called, since it drops the very connection this slot runs from.
    _requestedNames.clear();
    if (!_rebuildTimer.isActive()) {
        _rebuildTimer.start();
    }
    emit changed();
}

bool DroviGnssSetupController::_modeIsCustom(int instance) const
{
    // An unknown receiver gives a null pointer and therefore false.
    const QPointer<Fact> mode = _modeFacts.value(instance);
    return mode && (mode->rawValue().toDouble() == 1.0);
}

void DroviGnssSetupController::_requestMissingBaselineOffsets(int instance)
{
    // _modeIsCustom also makes sure that the mode Fact used below is not null.
    if (!ready() || !_modeIsCustom(instance)) {
        return;
    }
    ParameterManager *const parameters = _vehicle->parameterManager();
    const QString modeName = _modeFacts.value(instance)->name();
    for (const QString &axis : kAxes) {
        const QString name = DroviParameterCandidates::baselineOffset(modeName, axis);
        // Each name is requested once until the set is cleared. Otherwise a parameter the aircraft
        // does not have would be requested again at each rebuild.
        if (parameters->parameterExists(ParameterManager::defaultComponentId, name) || _requestedNames.contains(name)) {
            continue;
        }
        _requestedNames.insert(name);
        qCDebug(DroviGnssSetupControllerLog) << "Requesting missing baseline offset" << name;
        parameters->refreshParameter(ParameterManager::defaultComponentId, name, false);
    }
}

bool DroviGnssSetupController::setOffset(const QString &name, const QString &value, quint64 generation)
{
    // The mode is read at this moment, not taken from the list entry.
    if (_baselineSensorByName.contains(name) && !_modeIsCustom(_baselineSensorByName.value(name))) {
        _setMessage(tr("Select the custom antenna baseline mode before editing this offset."));
        return false;
    }
    // An unknown name yields a null Fact, which _writeFact refuses.
    return _writeFact(_offsetFacts.value(name).data(), value, generation);
}

bool DroviGnssSetupController::setBaselineMode(int sensor, int mode, quint64 generation)
{
    if ((mode != 0) && (mode != 1)) {
        _setMessage(tr("Select a supported baseline mode."));
        return false;
    }
    // Passed as text so that mode and offset edits go through the same checks.
    return _writeFact(_modeFacts.value(sensor).data(), QString::number(mode), generation);
}

bool DroviGnssSetupController::_writeFact(Fact *fact, const QString &text, quint64 generation)
{
    // The caller looked the Fact up in the current tables, so text typed against an older list
    // could reach a newer Fact; the number stops that. The manager is asked too, in case a switch
    // has not reached _setVehicle yet.
    if ((generation != _generation) || (MultiVehicleManager::instance()->activeVehicle() != _vehicle)) {
        _setMessage(tr("The selected aircraft or parameter list changed. Enter the value again."));
        return false;
    }
    if (!editable()) {
        _setMessage(tr("Wait for parameters, disarm the aircraft and restore its connection before editing."));
        return false;
    }
    if (!fact || fact->readOnly()) {
        _setMessage(tr("This GNSS offset parameter is unavailable."));
        return false;
    }
    bool converted = false;
    // Empty text and "1,5" fail the conversion, but "nan" and "inf" pass it, hence the separate
    // finite test. The number serves only these tests; the Fact receives the text as typed.
    const double number = text.trimmed().toDouble(&converted);
    if (!converted || !std::isfinite(number)) {
        _setMessage(tr("Enter a finite numeric offset."));
        return false;
    }
    const QString error = fact->validate(text, false);
    if (!error.isEmpty()) {
        _setMessage(tr("%1: %2").arg(fact->name(), error));
        return false;
    }
    fact->setCookedValue(text);
    // Clears the text of an earlier refusal.
    _setMessage(QString());
    return true;
}

void DroviGnssSetupController::_setMessage(const QString &text)
{
    _message = text;
    emit changed();
}
