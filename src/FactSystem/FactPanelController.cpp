/*
 * Looks parameters up through the ParameterManager of the vehicle chosen in the constructor. The
 * vehicle can go away, so each use of that manager copes with null. Names passed to
 * getMissingParameters() join a waiting list, and a one-shot timer polls the list until it is
 * empty. Keeping the reboot message quiet is a counted request on the manager, so the controller
 * remembers which manager it asked and takes the request back from that one, at the latest in the
 * destructor.
 */
#include "FactPanelController.h"

#include "Fact.h"
#include "MOXApplication.h"
#include "MultiVehicleManager.h"
#include "ParameterManager.h"
#include "Vehicle.h"

#include <QtQml/QQmlEngine>

MOX_LOGGING_CATEGORY(FactPanelControllerLog, "FactSystem.FactPanelController")

FactPanelController::FactPanelController(QObject *parent)
    : QObject(parent)
{
    if (MultiVehicleManager *manager = MultiVehicleManager::instance()) {
        _vehicle = manager->activeVehicle() ? manager->activeVehicle() : manager->offlineEditingVehicle();
    }
    _missingParametersTimer.setInterval(missingParametersIntervalMs);
    // _checkForMissingParameters() starts it again while names are outstanding, so the polling
    // ends by itself with the last one.
    _missingParametersTimer.setSingleShot(true);
    (void) connect(&_missingParametersTimer, &QTimer::timeout, this, &FactPanelController::_checkForMissingParameters);
}

FactPanelController::~FactPanelController()
{
    // The count is kept in the manager, which can outlive this controller: left raised, it would
    // go on silencing the message after the page closed.
    if (suppressRebootMessage()) {
        (void) disconnect(_suppressedManagerDestroyed);
        _rebootSuppressedParameterManager->unsuppressRebootMessage();
    }
}

Vehicle *FactPanelController::vehicle() const
{
    return _vehicle;
}

ParameterManager *FactPanelController::_parameterManager() const
{
    return _vehicle ? _vehicle->parameterManager() : nullptr;
}

void FactPanelController::_reportMissingParameter(int componentId, const QString &name) const
{
    // Resolved here so that the user's report and the log name the real component, not the -1
    // placeholder.
    if ((componentId == -1) && _vehicle) {
        componentId = _vehicle->defaultComponentId();
    }
    if (MOXApplication *app = moxApp()) {
        app->reportMissingParameter(componentId, name);
    }
    qCWarning(FactPanelControllerLog) << "Missing parameter:" << componentId << name;
}

bool FactPanelController::parameterExists(int componentId, const QString &name) const
{
    const ParameterManager *manager = _parameterManager();
    return manager && manager->parameterExists(componentId, name);
}

Fact *FactPanelController::getParameterFact(int componentId, const QString &name, bool reportMissing) const
{
    ParameterManager *manager = _parameterManager();
    if (manager && manager->parameterExists(componentId, name)) {
        Fact *fact = manager->getParameter(componentId, name);
        // The QML engine may garbage-collect an object that an invokable method returns; the fact
        // stays in use by the manager, so the engine must not own it.
        QQmlEngine::setObjectOwnership(fact, QQmlEngine::CppOwnership);
        return fact;
    }
    if (reportMissing) {
        _reportMissingParameter(componentId, name);
    }
    return nullptr;
}

void FactPanelController::getMissingParameters(const QStringList &rgNames)
{
    ParameterManager *manager = _parameterManager();
    for (const QString &name : rgNames) {
        _missingParameters.append(name);
        if (manager) {
            manager->refreshParameter(MAV_COMP_ID_AUTOPILOT1, name, true);
        }
    }
    _missingParametersTimer.start();
}

void FactPanelController::_checkForMissingParameters()
{
    const ParameterManager *manager = _parameterManager();
    // Iterates over a copy, since removeOne() changes the list. A name asked for twice is in it
    // twice and is removed once per entry.
    const QStringList awaited = _missingParameters;
    for (const QString &name : awaited) {
        if (manager && manager->parameterExists(MAV_COMP_ID_AUTOPILOT1, name)) {
            (void) _missingParameters.removeOne(name);
        }
    }
    if (_missingParameters.isEmpty()) {
        emit missingParametersAvailable();
    } else {
        _missingParametersTimer.start();
    }
}

void FactPanelController::setSuppressRebootMessage(bool suppress)
{
    // A manager that was destroyed reads as not suppressed, so suppression can be asked for again
    // on the present one.
    if (suppress == suppressRebootMessage()) {
        return;
    }
    if (suppress) {
        ParameterManager *manager = _parameterManager();
        if (!manager) {
            return;
        }
        _rebootSuppressedParameterManager = manager;
        manager->suppressRebootMessage();
        // The pointer is already null when the manager announces its destruction, so the property
        // has turned false without a call here; the signal lets QML bindings notice.
        _suppressedManagerDestroyed = connect(manager, &QObject::destroyed, this, &FactPanelController::suppressRebootMessageChanged);
    } else {
        (void) disconnect(_suppressedManagerDestroyed);
        if (ParameterManager *manager = _rebootSuppressedParameterManager.data()) {
            manager->unsuppressRebootMessage();
        }
        _rebootSuppressedParameterManager.clear();
    }
    emit suppressRebootMessageChanged();
}
