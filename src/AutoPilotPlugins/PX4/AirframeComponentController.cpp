/*
 * Lists the catalogue's airframes for the page and takes a change of airframe through its stages:
 * parameter writes, a short delay, a reboot request and back to idle. changeAutostart() starts the
 * chain, signals and two single-shot timers move it on, and every ending passes through _finish(),
 * which releases the cursor, the timers and the vehicle pointer. The handlers for confirmations,
 * command results and time-outs check the stage first, so a signal arriving late has no effect.
 */
#include "AirframeComponentController.h"

#include "AirframeCatalog.h"
#include "Fact.h"
#include "LinkManager.h"
#include "MOXApplication.h"
#include "MOXLoggingCategory.h"
#include "MultiVehicleManager.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"

#include <QtGui/QGuiApplication>

MOX_LOGGING_CATEGORY(AirframeComponentControllerLog, "AutoPilotPlugins.AirframeComponentController")

namespace {
const QString autostartName = QStringLiteral("SYS_AUTOSTART");
const QString autoconfigName = QStringLiteral("SYS_AUTOCONFIG");
constexpr int rebootCommand = 246; // MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN
} // namespace

AirframeComponentController::AirframeComponentController(QObject *parent)
    : FactPanelController(parent)
{
    _rebootDelay.setSingleShot(true);
    _rebootDelay.setInterval(rebootDelayMs);
    (void) connect(&_rebootDelay, &QTimer::timeout, this, &AirframeComponentController::_rebootAfterStackUnwind);
    // No interval is set here because each waiting stage starts this timer with its own duration.
    _timeout.setSingleShot(true);
    (void) connect(&_timeout, &QTimer::timeout, this, &AirframeComponentController::_timedOut);

    // SYS_AUTOSTART alone is enough to show the catalogue and pick from it; applying also needs
    // SYS_AUTOCONFIG (see changeAutostart), so a firmware without it still shows its airframe.
    const bool hasAutostart = parameterExists(-1, autostartName);
    _canChangeAirframe = hasAutostart && parameterExists(-1, autoconfigName);
    for (const QString &name : {autostartName, autoconfigName}) {
        if (!parameterExists(-1, name)) {
            _reportMissingParameter(-1, name);
        }
    }
    if (!hasAutostart) {
        return;
    }
    _currentAutostartId = getParameterFact(-1, autostartName)->rawValue().toInt();
    _autostartId = _currentAutostartId;
    // The bare number serves as the name unless a catalogue entry replaces it below.
    _currentVehicleName = QString::number(_currentAutostartId);

    bool matched = false;
    for (const AirframeCatalog::Group *group : AirframeCatalog::instance().orderedGroups()) {
        // Each type is a child of the controller and each airframe a child of its type, so the
        // whole tree is destroyed with the controller. The variants handed to QML hold plain
        // pointers into it.
        auto *type = new AirframeType(group->name, group->imageResource, group->category, this);
        for (const AirframeCatalog::Entry &entry : group->airframes) {
            type->add(new Airframe(entry.name, entry.autostartId, type));
            if (entry.autostartId == _currentAutostartId) {
                if (matched) {
                    qCWarning(AirframeComponentControllerLog) << "AirframeComponentController::AirframeComponentController duplicate ids found:"
                                                              << _currentAutostartId;
                }
                matched = true;
                _currentAirframeType = group->name;
                _currentVehicleName = entry.name;
            }
        }
        _airframeTypes.append(QVariant::fromValue(type));
    }
    // A non-zero id without a catalogue entry means a custom configuration, so its panel opens at
    // once; 0 means that no airframe is set.
    if (_currentAutostartId != 0 && !matched) {
        setShowCustomConfigPanel(true);
    }
}

AirframeComponentController::~AirframeComponentController()
{
    // Qt stacks override cursors, so each one set needs exactly one restore. The flag records that
    // one is still owed when the controller is destroyed in the middle of a change.
    if (_cursorOverridden && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::restoreOverrideCursor();
    }
}

void AirframeComponentController::setShowCustomConfigPanel(bool show)
{
    if (show != _showCustomConfigPanel) {
        _showCustomConfigPanel = show;
        emit showCustomConfigPanelChanged(show);
    }
}

void AirframeComponentController::setAutostartId(int autostartId)
{
    if (autostartId != _autostartId) {
        _autostartId = autostartId;
        emit autostartIdChanged(autostartId);
    }
}

// A timer already running keeps its old duration; new values count from the next start.
void AirframeComponentController::setTimeouts(int writeTimeoutMs, int rebootTimeoutMs)
{
    _writeTimeoutMs = writeTimeoutMs;
    _rebootTimeoutMs = rebootTimeoutMs;
}

void AirframeComponentController::_setStage(Stage stage)
{
    // changing() is derived from the stage, so it is compared before and after: Idle to
    // WaitingForWrites emits the signal, WaitingForWrites to WaitingToReboot does not.
    const bool wasChanging = changing();
    _stage = stage;
    if (wasChanging != changing()) {
        emit changingChanged();
    }
}

void AirframeComponentController::changeAutostart()
{
    // A second request during a change is ignored, since it would reset the confirmation count of
    // the one in progress.
    if (_stage != Stage::Idle) {
        return;
    }
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    // A successful change ends by closing all links, which would cut off the other vehicles as
    // well.
    if (manager && manager->vehicles() && manager->vehicles()->count() > 1) {
        MOX::showAppMessage(tr("You cannot change airframe configuration while connected to multiple vehicles."));
        return;
    }
    if (!_canChangeAirframe || !_vehicle) {
        MOX::showAppMessage(tr("This vehicle does not offer %1 and %2 together, so its airframe cannot be changed from here.")
                                .arg(autostartName, autoconfigName));
        return;
    }
    Fact *autostart = getParameterFact(-1, autostartName);
    Fact *autoconfig = getParameterFact(-1, autoconfigName);
    if (!autostart || !autoconfig) {
        return;
    }
    // The early exits lie above this point, so whatever is changed from here on is undone by
    // _finish().
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && !_cursorOverridden) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        _cursorOverridden = true;
    }
    // This guarded pointer turns null if the vehicle is destroyed during a wait, and pins the
    // change to the vehicle it began with.
    _changingVehicle = _vehicle;
    _confirmations = 0;
    // The connections stay for the life of the controller. Connecting again on a second change
    // would count each confirmation twice and end the wait after a single parameter.
    if (!_writeSignalsConnected) {
        (void) connect(autostart, &Fact::vehicleUpdated, this, &AirframeComponentController::_waitParamWriteSignal);
        (void) connect(autoconfig, &Fact::vehicleUpdated, this, &AirframeComponentController::_waitParamWriteSignal);
        _writeSignalsConnected = true;
    }
    // Stage and time-out are set before the writes because a confirmation outside WaitingForWrites
    // is dropped.
    _setStage(Stage::WaitingForWrites);
    _timeout.start(_writeTimeoutMs);
    autostart->forceSetRawValue(_autostartId);
    autoconfig->forceSetRawValue(1);
}

void AirframeComponentController::_waitParamWriteSignal(const QVariant &)
{
    if (_stage != Stage::WaitingForWrites) {
        return;
    }
    // The first confirmation raises the count to 1 and the wait goes on; the second ends it.
    // Further ones are stopped by the stage check.
    if (++_confirmations == 2) {
        _timeout.stop();
        _setStage(Stage::WaitingToReboot);
        // Going through a timer sends the reboot from the event loop, after the signal's call
        // chain has returned.
        _rebootDelay.start();
    }
}

void AirframeComponentController::_rebootAfterStackUnwind()
{
    if (!_changingVehicle) {
        _finish(false, tr("The vehicle was lost before it could be restarted into the new airframe."));
        return;
    }
    // Stage, result connection and time-out are in place before the command is sent, so even an
    // immediate answer is handled.
    _setStage(Stage::WaitingForReboot);
    (void) connect(_changingVehicle, &Vehicle::mavCommandResult, this, &AirframeComponentController::_commandResult, Qt::UniqueConnection);
    _timeout.start(_rebootTimeoutMs);
    // In MAVLink, a first parameter of 1 asks for a reboot of the autopilot.
    _changingVehicle->sendCommandLong(_changingVehicle->defaultComponentId(), MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, true, 1.0f);
}

void AirframeComponentController::_commandResult(uint vehicleId, int, int command, int ackResult, int failureCode)
{
    // The signal also reports other commands, so the result must match the stage, the command and
    // the vehicle of this change.
    if (_stage != Stage::WaitingForReboot || command != rebootCommand || !_changingVehicle || vehicleId != _changingVehicle->id()) {
        return;
    }
    // Silence is treated like acceptance as far as the links go, because a restarting vehicle may
    // drop out before it replies.
    if (failureCode == VehicleTypes::NoResponseToCommand) {
        _finish(true, tr("The vehicle did not answer the restart request. The links are closed; reconnect once it has restarted."));
    } else if (failureCode == VehicleTypes::CommandResultOnly && ackResult == MAV_RESULT_ACCEPTED) {
        _finish(true, QString());
    } else {
        // The command queue has told the user why; the links stay so the vehicle can be restarted by hand.
        _finish(false, QString());
    }
}

void AirframeComponentController::_timedOut()
{
    // WaitingToReboot has no branch since this timer is stopped during it; _rebootDelay runs
    // instead.
    if (_stage == Stage::WaitingForWrites) {
        _finish(false, tr("The vehicle did not confirm the airframe change (%1 of 2 parameters confirmed). It was not restarted.")
                           .arg(_confirmations));
    } else if (_stage == Stage::WaitingForReboot) {
        _finish(true, tr("The vehicle did not answer the restart request. The links are closed; reconnect once it has restarted."));
    }
}

void AirframeComponentController::_finish(bool closeLinks, const QString &message)
{
    _timeout.stop();
    _rebootDelay.stop();
    if (_changingVehicle) {
        (void) disconnect(_changingVehicle, &Vehicle::mavCommandResult, this, &AirframeComponentController::_commandResult);
    }
    _changingVehicle.clear();
    // The stage is idle again before the message is shown and the links are closed, so anything
    // these set off no longer finds a change in progress.
    _setStage(Stage::Idle);
    if (_cursorOverridden) {
        _cursorOverridden = false;
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    if (!message.isEmpty()) {
        MOX::showAppMessage(message);  // logs it too
    }
    if (closeLinks) {
        if (LinkManager *links = LinkManager::instance()) {
            links->disconnectAllLinks();
        }
    }
    // Emitted last, so a listener finds the cursor restored and may start another change straight
    // away.
    emit changeFinished(closeLinks);
}
