// Joystick: the actions a button can be given, assigning them and running them.

#include "Joystick.h"

#include "JoystickManager.h"
#include "MavlinkAction.h"
#include "MavlinkActionManager.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"
#include "VehicleReadiness.h"
#include "MOXApplication.h"

#include <QtCore/QSettings>

namespace JoystickActionDetail {

// MAVLink GRIPPER_ACTIONS
constexpr int gripperRelease = 0;
constexpr int gripperGrab = 1;
constexpr int gripperHold = 2;

} // namespace JoystickActionDetail

// Rebuilds the list from nothing: the no-action entry, built-in actions, the vehicle's flight
// modes, MAVLink actions, then titles that buttons still use but no source supplied. The title is
// the key throughout: assignments, settings and held actions store it and _executeButtonAction
// looks it up again, so renaming an entry here detaches buttons already saved under the old title.
// A null vehicle just leaves out the flight modes.
void Joystick::_buildAvailableButtonsActionList(Vehicle *vehicle)
{
    using Callback = AvailableButtonAction::Callback;
    // The old entries are deleted here, so a pointer taken from the list must not be kept across a
    // rebuild.
    if (_assignableActions->count() > 0) {
        _assignableActions->clearAndDeleteContents();
    }
    _assignableActionTitles.clear();

    // An entry with empty callbacks is only a title, which _executeButtonAction then resolves by
    // name as a flight mode or MAVLink action. Giving an up callback marks the action as one that
    // must be ended, which is what puts it in _heldActions on a press.
    const auto add = [this](const QString &title, Callback down, Callback up = {}, Callback repeat = {}) {
        _assignableActions->append(new AvailableButtonAction(title, std::move(down), std::move(up), std::move(repeat), this));
    };

    add(noActionTitle_, {});
    add(QStringLiteral("Arm"), [this]() { _requestArmed(true); });
    // Disarming is not held back by the vehicle's sync, so it emits directly.
    add(QStringLiteral("Disarm"), [this]() { emit setArmed(false); });
    add(QStringLiteral("Toggle Arm"), [this]() {
        // The armed state is read at the press, not when the list is built. With no vehicle the
        // expression below is true and asks to arm.
        Vehicle *const v = pollingVehicle();
        _requestArmed(!(v && v->armed()));
    });
    if (vehicle) {
        for (const QString &mode : vehicle->flightModes()) {
            add(mode, {});
        }
    }
    add(QStringLiteral("VTOL: Fixed Wing"), [this]() { emit setVtolInFwdFlight(true); });
    add(QStringLiteral("VTOL: Multi-Rotor"), [this]() { emit setVtolInFwdFlight(false); });
    // Continuous actions start on press and stop on release. Each start needs its matching stop
    // here, or nothing would end the zoom when the button is let go.
    add(QStringLiteral("Continuous Zoom In"), [this]() { emit startContinuousZoom(1); }, [this]() { emit stopContinuousZoom(); });
    add(QStringLiteral("Continuous Zoom Out"), [this]() { emit startContinuousZoom(-1); }, [this]() { emit stopContinuousZoom(); });
    // Step actions use the same signal for press and repeat and leave up empty, so a held button
    // steps once at the press and once more at each repeat event.
    add(QStringLiteral("Step Zoom In"), [this]() { emit stepZoom(1); }, {}, [this]() { emit stepZoom(1); });
    add(QStringLiteral("Step Zoom Out"), [this]() { emit stepZoom(-1); }, {}, [this]() { emit stepZoom(-1); });
    add(QStringLiteral("Continuous Focus In"), [this]() { emit startContinuousFocus(1); }, [this]() { emit stopContinuousFocus(); });
    add(QStringLiteral("Continuous Focus Out"), [this]() { emit startContinuousFocus(-1); }, [this]() { emit stopContinuousFocus(); });
    add(QStringLiteral("Step Focus In"), [this]() { emit stepFocus(1); }, {}, [this]() { emit stepFocus(1); });
    add(QStringLiteral("Step Focus Out"), [this]() { emit stepFocus(-1); }, {}, [this]() { emit stepFocus(-1); });
    add(QStringLiteral("Next Video Stream"), [this]() { emit stepStream(1); });
    add(QStringLiteral("Previous Video Stream"), [this]() { emit stepStream(-1); });
    add(QStringLiteral("Next Camera"), [this]() { emit stepCamera(1); });
    add(QStringLiteral("Previous Camera"), [this]() { emit stepCamera(-1); });
    add(QStringLiteral("Trigger Camera"), [this]() { emit triggerCamera(); });
    add(QStringLiteral("Start Recording Video"), [this]() { emit startVideoRecord(); });
    add(QStringLiteral("Stop Recording Video"), [this]() { emit stopVideoRecord(); });
    add(QStringLiteral("Toggle Recording Video"), [this]() { emit toggleVideoRecord(); });
    add(QStringLiteral("Gimbal Down"), [this]() { emit gimbalPitchStart(-1); }, [this]() { emit gimbalPitchStop(); });
    add(QStringLiteral("Gimbal Up"), [this]() { emit gimbalPitchStart(1); }, [this]() { emit gimbalPitchStop(); });
    add(QStringLiteral("Gimbal Left"), [this]() { emit gimbalYawStart(-1); }, [this]() { emit gimbalYawStop(); });
    add(QStringLiteral("Gimbal Right"), [this]() { emit gimbalYawStart(1); }, [this]() { emit gimbalYawStop(); });
    add(QStringLiteral("Gimbal Center"), [this]() { emit centerGimbal(); });
    add(QStringLiteral("Gimbal Yaw Lock"), [this]() { emit gimbalYawLock(true); });
    add(QStringLiteral("Gimbal Yaw Follow"), [this]() { emit gimbalYawLock(false); });
    add(QStringLiteral("Emergency Stop"), [this]() { emit emergencyStop(); });
    add(QStringLiteral("Gripper Grab"), [this]() { emit gripperAction(JoystickActionDetail::gripperGrab); });
    add(QStringLiteral("Gripper Release"), [this]() { emit gripperAction(JoystickActionDetail::gripperRelease); });
    add(QStringLiteral("Gripper Hold"), [this]() { emit gripperAction(JoystickActionDetail::gripperHold); });
    add(QStringLiteral("Landing gear deploy"), [this]() { emit landingGearDeploy(); });
    add(QStringLiteral("Landing gear retract"), [this]() { emit landingGearRetract(); });
    add(QStringLiteral("Motor Interlock enable"), [this]() { emit motorInterlock(true); });
    add(QStringLiteral("Motor Interlock disable"), [this]() { emit motorInterlock(false); });

    // Labels are added without callbacks because the sending is done in _executeButtonAction,
    // which searches the manager again by label. A label equal to an earlier title is listed
    // twice, and a lookup by title finds the earlier entry.
    if (QmlObjectListModel *const mavlinkActions = _mavlinkActionManager->actions()) {
        for (int i = 0; i < mavlinkActions->count(); ++i) {
            if (const auto *const action = qobject_cast<const MavlinkAction *>(mavlinkActions->get(i))) {
                add(action->label(), {});
            }
        }
    }

    const auto titleOf = [](QObject *object) { return static_cast<AvailableButtonAction *>(object)->action(); };
    // Must be filled before the next step, which tests the assigned titles against it.
    for (int i = 0; i < _assignableActions->count(); ++i) {
        _assignableActionTitles.append(titleOf(_assignableActions->get(i)));
    }
    // A button may hold a title that this build did not produce, such as a flight mode of another
    // vehicle. It is kept as an entry without callbacks so the assignment can still be listed. Two
    // buttons sharing one such title add a single entry, because the second is already in
    // orphaned.
    QStringList orphaned;
    {
        // The lock covers only the reading of the assignments; the model is extended after it is
        // released.
        QMutexLocker locker(&_stateLock);
        for (const AssignedButtonAction *const assigned : std::as_const(_assignedButtonActions)) {
            if (assigned && !_assignableActionTitles.contains(assigned->action) && !orphaned.contains(assigned->action)) {
                orphaned.append(assigned->action);
            }
        }
    }
    for (const QString &title : std::as_const(orphaned)) {
        // Model and titles grow together, so an index into one stays valid for the other.
        add(title, {});
        _assignableActionTitles.append(title);
    }
    emit assignableActionsChanged();
}

// Returns the first entry with this title, or -1. It takes no lock itself: setButtonAction calls
// it while already holding _stateLock.
int Joystick::_findAvailableButtonActionIndex(const QString &action) const
{
    for (int i = 0; i < _assignableActions->count(); ++i) {
        if (static_cast<AvailableButtonAction *>(_assignableActions->get(i))->action() == action) {
            return i;
        }
    }
    return -1;
}

QStringList Joystick::buttonActions() const
{
    QStringList titles;
    QMutexLocker locker(&_stateLock);
    for (const AssignedButtonAction *const assigned : _assignedButtonActions) {
        // Unassigned slots get the no-action title instead of being skipped, so a position in the
        // result is the button number.
        titles.append(assigned ? assigned->action : noActionTitle_);
    }
    return titles;
}

// Changes the slot under the lock, then saves and signals after releasing it, so a handler of
// buttonActionsChanged can call buttonActions() without meeting the lock held here. An invalid
// button number is ignored.
void Joystick::setButtonAction(int button, const QString &action)
{
    if (!_validButton(button)) {
        return;
    }
    qCDebug(JoystickLog) << "button:actionName" << button << action;
    bool repeat = false;
    QString stored = noActionTitle_;
    {
        QMutexLocker locker(&_stateLock);
        // A reference to the pointer, so the assignments below change the array slot and not a
        // local copy.
        AssignedButtonAction *&assigned = _assignedButtonActions[button];
        // An empty title and the no-action title both clear the button.
        if (!action.isEmpty() && action != noActionTitle_) {
            if (assigned) {
                assigned->action = action;
                // Repeat survives a change of action only if the new one allows it. A button
                // repeating "Step Zoom In" stays repeating when moved to "Step Zoom Out", but
                // loses it if the new entry's canRepeat() is false. A title not in the list leaves
                // the flag as it was.
                const int index = _findAvailableButtonActionIndex(action);
                if (index >= 0 && !static_cast<AvailableButtonAction *>(_assignableActions->get(index))->canRepeat()) {
                    assigned->repeat = false;
                }
            } else {
                assigned = new AssignedButtonAction(action, false);
            }
            repeat = assigned->repeat;
            stored = action;
        } else {
            delete assigned;
            // Readers take a null slot to mean unassigned, so the pointer must not outlive the
            // object.
            assigned = nullptr;
        }
    }
    QSettings store;
    store.beginGroup(_storeGroup());
    store.beginGroup(QStringLiteral("JoystickButtonActionSettingsArray"));
    store.beginGroup(QString::number(button));
    // Clearing a button writes the no-action title and a false repeat over the old values, so the
    // former action does not remain in the settings.
    store.setValue(QStringLiteral("actionName"), stored);
    store.setValue(QStringLiteral("repeat"), repeat);
    emit buttonActionsChanged();
}

QString Joystick::getButtonAction(int button) const
{
    if (!_validButton(button)) {
        return noActionTitle_;
    }
    QMutexLocker locker(&_stateLock);
    const AssignedButtonAction *const assigned = _assignedButtonActions.at(button);
    return assigned ? assigned->action : noActionTitle_;
}

void Joystick::setButtonRepeat(int button, bool repeat)
{
    if (!_validButton(button)) {
        return;
    }
    {
        QMutexLocker locker(&_stateLock);
        AssignedButtonAction *const assigned = _assignedButtonActions.at(button);
        // Without an action there is nothing to repeat, and returning here also leaves the
        // settings untouched.
        if (!assigned) {
            return;
        }
        assigned->repeat = repeat;
        // Restarted so that time from before this change is not counted.
        assigned->buttonTime.start();
    }
    QSettings store;
    store.beginGroup(_storeGroup());
    store.beginGroup(QStringLiteral("JoystickButtonActionSettingsArray"));
    store.beginGroup(QString::number(button));
    store.setValue(QStringLiteral("repeat"), repeat);
}

bool Joystick::getButtonRepeat(int button) const
{
    if (!_validButton(button)) {
        return false;
    }
    QMutexLocker locker(&_stateLock);
    const AssignedButtonAction *const assigned = _assignedButtonActions.at(button);
    return assigned && assigned->repeat;
}

void Joystick::_flightModesChanged()
{
    // Flight modes are part of the assignable list, so a change in them rebuilds the whole list.
    _buildAvailableButtonsActionList(pollingVehicle());
}

void Joystick::_requestArmed(bool arm)
{
    // Arming waits for the vehicle's initial sync (parameters, mission, ...): the operator is
    // told once per polling run, further requests are dropped quietly.
    Vehicle *const vehicle = pollingVehicle();
    // Without a vehicle, or without a readiness object, the request counts as not blocked and goes
    // out.
    const bool blocked = vehicle && vehicle->readiness() && vehicle->readiness()->status() == VehicleReadiness::Syncing;
    if (!arm || !blocked) {
        emit setArmed(arm);
        return;
    }
    if (!_armingNoticeShown) {
        _armingNoticeShown = true;
        MOX::showAppMessage(tr("Arming is not available until vehicle sync completes."), QString());
    }
}

// Runs one button event. The title is tried as a list entry with a callback for this event, then,
// for a press only, as a flight mode and last as a MAVLink action.
void Joystick::_executeButtonAction(const QString &action, Joystick::ButtonEvent_t event)
{
    Vehicle *const vehicle = pollingVehicle();
    // A vehicle alone is not enough: the flag must also say that polling is running for it.
    if (!vehicle || !(_pollingFlags & PollingForVehicle)) {
        qCWarning(JoystickLog) << "Internal Error: No vehicle for joystick!";
        return;
    }
    MultiVehicleManager *const vehicles = MultiVehicleManager::instance();
    JoystickManager *const manager = JoystickManager::instance();
    if (!vehicles || !vehicles->activeVehicle() || !manager || !manager->activeJoystick()
        || !manager->joystickEnabledForVehicle(vehicles->activeVehicle())) {
        qCWarning(JoystickLog) << "Internal Error: Joystick not enabled for vehicle!";
        return;
    }
    if (action == noActionTitle_) {
        return;
    }
    const int index = _findAvailableButtonActionIndex(action);
    if (index >= 0) {
        const auto *const available = static_cast<AvailableButtonAction *>(_assignableActions->get(index));
        const AvailableButtonAction::Callback *callback = nullptr;
        const char *eventName = "";
        switch (event) {
        case BUTTON_DOWN: callback = &available->onDown(); eventName = "Down"; break;
        case BUTTON_UP: callback = &available->onUp(); eventName = "Up"; break;
        case BUTTON_REPEAT: callback = &available->onRepeat(); eventName = "Repeat"; break;
        case BUTTON_NONE: break;
        }
        // An event without a callback falls through. "Step Zoom In" has none for release, so that
        // event ends at the press check below, while pressing a flight mode title goes on to the
        // mode lookup.
        if (callback && *callback) {
            qCDebug(JoystickLog) << "Button Action:" << action << eventName;
            // Continuous actions remember they are held, so that their stop runs even when the
            // release never arrives (polling stops, device unplugged).
            if (event == BUTTON_DOWN && available->onUp()) {
                // The title is stored, not the entry, because a rebuild of the list while the
                // button is held deletes the entry.
                _heldActions.insert(action);
            } else if (event == BUTTON_UP) {
                _heldActions.remove(action);
            }
            (*callback)();
            return;
        }
    }
    if (event != BUTTON_DOWN) {
        return;
    }
    // Tested before the MAVLink actions, so a title used by both switches the mode.
    if (vehicle->flightModes().contains(action)) {
        qCDebug(JoystickLog) << "Button Action: Switching flight mode to" << action;
        emit setFlightMode(action);
        return;
    }
    // Emitted before the search below, so listeners also receive titles that turn out to be
    // MAVLink actions.
    emit unknownAction(action);
    if (QmlObjectListModel *const mavlinkActions = _mavlinkActionManager->actions()) {
        for (int i = 0; i < mavlinkActions->count(); ++i) {
            const auto *const mavlinkAction = qobject_cast<const MavlinkAction *>(mavlinkActions->get(i));
            if (mavlinkAction && mavlinkAction->label() == action) {
                qCDebug(JoystickLog) << "Button Action: Sending MAVLink action" << action;
                mavlinkAction->sendTo(vehicle);
                // Stops at the first match, so a label used twice sends one action.
                return;
            }
        }
    }
}

void Joystick::_releaseHeldActions()
{
    // The set is emptied before any callback runs, so each held action is released once and the
    // loop works on a copy that callbacks cannot change.
    const QSet<QString> held = std::exchange(_heldActions, {});
    for (const QString &title : held) {
        const int index = _findAvailableButtonActionIndex(title);
        // The list may have been rebuilt since the press; a title no longer in it has no stop to
        // run.
        if (index < 0) {
            continue;
        }
        const auto *const available = static_cast<AvailableButtonAction *>(_assignableActions->get(index));
        if (available->onUp()) {
            qCDebug(JoystickLog) << "Releasing held action as polling stops:" << title;
            available->onUp()();
        }
    }
}
