/*
 * Asks the vehicle by name for parameters that are not yet known and tracks each one until it
 * arrives or its read fails. requestParameters() makes a name pending; _handOnArrivals() releases
 * it after a short batching delay, _parameterReadFailed() at once. Failed names go into a static
 * registry shared by the controllers, so that a later controller on the same manager skips them,
 * while the requested set keeps one controller from asking twice.
 */
#include "PX4BatteryController.h"

#include "Fact.h"
#include "MOXLoggingCategory.h"
#include "ParameterManager.h"
#include "Vehicle.h"

#include <QtCore/QHash>

MOX_LOGGING_CATEGORY(PX4BatteryControllerLog, "AutoPilotPlugins.PX4BatteryController")

namespace {

// The names each parameter manager failed to read. Keyed by address: an entry whose weak
// reference no longer points at the manager belongs to a manager that died, and starts over.
struct UnansweredEntry {
    QPointer<ParameterManager> manager;
    QSet<QString> names;
};

QHash<const ParameterManager *, UnansweredEntry> &unansweredRegistry()
{
    static QHash<const ParameterManager *, UnansweredEntry> registry;
    return registry;
}

// Creates the entry on first use: its null weak reference differs from the manager, so a new entry
// takes the same path as a reused address. The returned reference points into the hash, so it must
// not be kept across an insertion for another manager.
QSet<QString> &unansweredFor(ParameterManager *manager)
{
    UnansweredEntry &entry = unansweredRegistry()[manager];
    if (entry.manager.data() != manager) {
        entry.manager = manager;
        entry.names.clear();
    }
    return entry.names;
}

// Arrivals within one frame are handed on together.
constexpr int arrivalBatchMs = 16;

} // namespace

// The manager is taken once, at construction. Without a vehicle it stays null, nothing is
// connected and requestParameters() returns at once.
PX4BatteryController::PX4BatteryController(QObject *parent)
    : FactPanelController(parent)
    , _manager(_vehicle ? _vehicle->parameterManager() : nullptr)
{
    _arrivalTimer.setSingleShot(true);
    _arrivalTimer.setInterval(arrivalBatchMs);
    (void) connect(&_arrivalTimer, &QTimer::timeout, this, &PX4BatteryController::_handOnArrivals);
    if (_manager) {
        (void) connect(_manager, &ParameterManager::factAdded, this, &PX4BatteryController::_factAdded);
        (void) connect(_manager, &ParameterManager::_paramRequestReadFailure, this,
                       [this](int componentId, const QString &paramName, int) { _parameterReadFailed(componentId, paramName); });
    }
}

QSet<QString> PX4BatteryController::unansweredNames(const ParameterManager *manager)
{
    // Looks up without inserting, and checks the weak reference so that the names of a dead
    // manager are not reported for a new one at the same address.
    const auto it = unansweredRegistry().constFind(manager);
    return (it != unansweredRegistry().cend() && it->manager.data() == manager) ? it->names : QSet<QString>();
}

int PX4BatteryController::_defaultComponentId() const
{
    return _vehicle ? _vehicle->defaultComponentId() : -1;
}

void PX4BatteryController::requestParameters(const QStringList &names)
{
    ParameterManager *manager = _manager.data();
    if (!manager) {
        return;
    }
    // The loop itself only inserts into the pending set, so comparing counts is enough to emit one
    // signal for the whole list, or none if each name was skipped.
    const qsizetype pendingBefore = _pending.count();
    const QSet<QString> &unanswered = unansweredFor(manager);
    const int component = _defaultComponentId();
    for (const QString &name : names) {
        if (_requested.contains(name) || unanswered.contains(name) || manager->parameterExists(component, name)) {
            continue;
        }
        // Recorded before the request goes out: _parameterReadFailed() ignores names that are not
        // pending, so a failure reported during the call would otherwise be lost.
        _requested.insert(name);
        _pending.insert(name);
        qCDebug(PX4BatteryControllerLog) << "Requesting" << name;
        manager->refreshParameter(component, name);
    }
    if (_pending.count() != pendingBefore) {
        emit pendingParamsChanged();
    }
}

// A parameter that was asked for stays not ready until its batch is handed on, even though the
// manager already has it.
bool PX4BatteryController::parameterReady(const QString &name) const
{
    return _manager && !_pending.contains(name) && _manager->parameterExists(_defaultComponentId(), name);
}

void PX4BatteryController::_factAdded(int componentId, Fact *fact)
{
    if (!_vehicle || !fact || componentId != _defaultComponentId()) {
        return;
    }
    // Handed on after the manager's signal has reached every receiver (the Fact is complete
    // then), together with whatever else arrives within the frame. The timer is not restarted by
    // later arrivals, so a steady stream still shows once a frame.
    _arrivedNames.append(fact->name());
    if (!_arrivalTimer.isActive()) {
        _arrivalTimer.start();
    }
}

void PX4BatteryController::_handOnArrivals()
{
    if (_arrivedNames.isEmpty()) {
        return;
    }
    bool pendingChanged = false;
    for (const QString &name : std::as_const(_arrivedNames)) {
        // The removal stands first in the expression; the other way round, short-circuiting would
        // leave further names pending after the first hit.
        pendingChanged = _pending.remove(name) || pendingChanged;
    }
    // Counts each arrival for the default component, whether or not this controller asked for it.
    _addedParamCount += int(_arrivedNames.size());
    _arrivedNames.clear();
    emit addedParamCountChanged();
    if (pendingChanged) {
        emit pendingParamsChanged();
    }
}

void PX4BatteryController::_parameterReadFailed(int componentId, const QString &paramName)
{
    ParameterManager *manager = _manager.data();
    // Failures of reads that this controller is not waiting for are ignored and leave no trace in
    // the registry.
    if (!_vehicle || !manager || componentId != _defaultComponentId() || !_pending.contains(paramName)) {
        return;
    }
    qCDebug(PX4BatteryControllerLog) << "No answer for" << paramName;
    unansweredFor(manager).insert(paramName);
    _pending.remove(paramName);
    emit pendingParamsChanged();
}
