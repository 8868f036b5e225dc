/*
 * Sends guided targets and resume missions through the transaction machinery of PlanManager, and
 * tracks the mission index a vehicle reports. A guided target goes out at once or is parked in
 * _waitingGuidedTarget until inProgressChanged(false) leads to a queued send. A resume mission is
 * assembled from copies of _missionItems, thinned out, renumbered and handed to the base class as
 * _writeItems. Incoming messages pass through the base class first; then index reports update the
 * current index, and a heartbeat in the mission flight mode turns the pending index into the last
 * one flown.
 */
#include "MissionManager.h"

#include "FirmwarePlugin.h"
#include "MOXAppMessage.h"
#include "MissionCommandTree.h"
#include "MissionCommandUIInfo.h"
#include "MissionItem.h"
#include "Vehicle.h"

#include <cmath>

MOX_LOGGING_CATEGORY(MissionManagerLog, "PlanManager.MissionManager")

MissionManager::MissionManager(Vehicle *vehicle)
    : PlanManager(vehicle, MAV_MISSION_TYPE_MISSION)
{
    // Queued: the ending transaction finishes its own work (and its listeners theirs) before
    // the waiting target starts the next one.
    connect(this, &PlanManager::inProgressChanged, this, [this](bool inProgress) {
        // An invalid coordinate doubles as "nothing waits", so no separate flag is needed. The
        // test is repeated in _sendWaitingGuidedItem, because things can change before the queued
        // call runs.
        if (!inProgress && _waitingGuidedTarget.isValid()) {
            QMetaObject::invokeMethod(this, &MissionManager::_sendWaitingGuidedItem, Qt::QueuedConnection);
        }
    });
}

MissionManager::~MissionManager() = default;

void MissionManager::writeArduPilotGuidedMissionItem(const QGeoCoordinate &coordinate, bool altChangeOnly)
{
    Q_UNUSED(altChangeOnly);
    // Refused before it could be stored, as an invalid coordinate in _waitingGuidedTarget would
    // erase a target that still waits.
    if (!coordinate.isValid()) {
        qCWarning(MissionManagerLog) << "writeArduPilotGuidedMissionItem: invalid target ignored";
        return;
    }
    if (inProgress()) {
        qCDebug(MissionManagerLog) << "guided target waits for the running transaction" << coordinate
                                   << (_waitingGuidedTarget.isValid() ? "replacing an older waiting one" : "");
        _waitingGuidedTarget = coordinate;
        return;
    }
    // A queued send may still be due for an older target. Clearing it makes that call return
    // without effect, so the older target cannot follow this newer one.
    _waitingGuidedTarget = QGeoCoordinate();
    _sendGuidedItem(coordinate);
}

void MissionManager::_sendWaitingGuidedItem()
{
    if (!_waitingGuidedTarget.isValid() || inProgress()) {
        return;  // sent already, or another transaction began first: it goes when that one ends
    }
    // Taken out before sending: _sendGuidedItem emits inProgressChanged, and a listener that asks
    // for a new target then has it stored in _waitingGuidedTarget. Clearing afterwards would lose
    // it.
    const QGeoCoordinate target = _waitingGuidedTarget;
    _waitingGuidedTarget = QGeoCoordinate();
    _sendGuidedItem(target);
}

// Must be entered with no transaction running, which both callers check, since it overwrites
// _transaction.
void MissionManager::_sendGuidedItem(const QGeoCoordinate &coordinate)
{
    _transaction = WriteTransaction;

    // MISSION_ITEM (float coordinates) is deprecated; ArduPilot takes the guided target as
    // MISSION_ITEM_INT alike.
    mavlink_mission_item_int_t item{};
    // The integer form holds degrees times 1e7. Rounding matters, as the product can land just
    // below the whole number and a cast alone would drop a unit. The largest longitude, 180, gives
    // 1800000000, which still fits in 32 bits.
    item.x = static_cast<int32_t>(std::lround(coordinate.latitude() * 1e7));
    item.y = static_cast<int32_t>(std::lround(coordinate.longitude() * 1e7));
    item.z = static_cast<float>(coordinate.altitude());
    item.seq = 0;
    item.command = MAV_CMD_NAV_WAYPOINT;
    item.target_system = _targetSystem();
    item.target_component = static_cast<uint8_t>(_vehicle->defaultComponentId());
    // In this frame z is metres above home, so the coordinate's altitude has to be relative and
    // not above sea level.
    item.frame = MAV_FRAME_GLOBAL_RELATIVE_ALT_INT;
    item.current = 2;
    item.autocontinue = 1;
    item.mission_type = MAV_MISSION_TYPE_MISSION;
    (void) _send("MissionManager::writeArduPilotGuidedMissionItem",
                 [&item](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
                     (void) mavlink_msg_mission_item_int_encode_chan(systemId, compId, channel, message, &item);
                 });
    _startAckTimeout(AckGuided);
    // Emitted last, so that listeners run when the transaction is marked and the acknowledgement
    // timeout has been started.
    emit inProgressChanged(true);
}

// Picks the item to resume at, copies what is needed from before it and everything from it on,
// drops superseded camera settings, then renumbers and uploads. The checks come first, so a
// refusal leaves the pending write list untouched.
void MissionManager::generateResumeMission(int resumeIndex)
{
    if (_vehicle->isOfflineEditingVehicle()) {
        return;
    }
    if (inProgress()) {
        qCDebug(MissionManagerLog) << "generateResumeMission called while transaction in progress";
        return;
    }
    // When the vehicle keeps home as item 0, that item must stay first in the new mission and the
    // first real item is number 1.
    const bool addHome = _sendHomeAsFirstItem();
    // Nothing to resume: no items at all, or only the home item of a vehicle that keeps one.
    if (_missionItems.count() < (addHome ? 2 : 1)) {
        MOX::showAppMessage(tr("Unable to generate resume mission: the vehicle's mission has no items to resume."));
        return;
    }
    // A jump names its target by sequence number. Items are dropped and renumbered below, so the
    // number would point at another item.
    for (const MissionItem *item : std::as_const(_missionItems)) {
        if (item->command() == MAV_CMD_DO_JUMP) {
            MOX::showAppMessage(tr("Unable to generate resume mission due to MAV_CMD_DO_JUMP command."));
            return;
        }
    }

    const int count = static_cast<int>(_missionItems.count());
    // Clamped to the existing items: with 10 items, 12 becomes 9 and -1 becomes 0.
    resumeIndex = std::max(std::min(resumeIndex, count - 1), 0);

    MissionCommandTree *tree = MissionCommandTree::instance();
    // True for a position the vehicle flies to. A command without UI information, or with a
    // coordinate that stands alone, does not count.
    const auto flyThrough = [&](int index) {
        const MissionCommandUIInfo *info = tree->getUIInfo(_vehicle, 0, _missionItems.at(index)->command());
        return info && info->specifiesCoordinate() && !info->isStandaloneCoordinate();
    };
    // The resumed flight should start at a position, so the index moves back to the nearest one.
    // With a waypoint at 2 and a camera command at 3, resuming at 3 starts from 2. If nothing
    // suitable precedes it, the whole mission is taken from 0.
    if (!flyThrough(resumeIndex)) {
        int found = 0;
        for (int j = resumeIndex - 1; j > 0; j--) {
            if (flyThrough(j)) {
                found = j;
                break;
            }
        }
        resumeIndex = found;
    }

    static const QList<int> carriedCommands = {
        MAV_CMD_DO_CONTROL_VIDEO, MAV_CMD_DO_SET_ROI, MAV_CMD_DO_DIGICAM_CONFIGURE, MAV_CMD_DO_DIGICAM_CONTROL, MAV_CMD_DO_MOUNT_CONFIGURE,
        MAV_CMD_DO_MOUNT_CONTROL, MAV_CMD_DO_SET_CAM_TRIGG_DIST, MAV_CMD_DO_FENCE_ENABLE, MAV_CMD_IMAGE_START_CAPTURE, MAV_CMD_IMAGE_STOP_CAPTURE,
        MAV_CMD_VIDEO_START_CAPTURE, MAV_CMD_VIDEO_STOP_CAPTURE, MAV_CMD_DO_CHANGE_SPEED, MAV_CMD_SET_CAMERA_MODE,
    };

    // Parent of all working copies: they are deleted with it on return, including those removed
    // from the list below.
    QObject scratch;
    QList<MissionItem *> resumeList;
    int prefixCount = 0;
    for (int i = 0; i < count; i++) {
        const MissionItem *item = _missionItems.at(i);
        const MissionCommandUIInfo *info = tree->getUIInfo(_vehicle, 0, item->command());
        const bool takeoff = info && info->isTakeoffCommand();
        // Takeoff items from before the resume point are kept as well, while the waypoints skipped
        // there are not.
        if (((i == 0) && addHome) || (i >= resumeIndex) || carriedCommands.contains(item->command()) || takeoff) {
            if (i < resumeIndex) {
                prefixCount++;
            }
            auto *copy = new MissionItem(*item, &scratch);
            // Cleared on each copy, so that exactly one item can be marked after the renumbering.
            copy->setIsCurrentItem(false);
            resumeList.append(copy);
        }
    }

    // Of the settings taken over from before the resume point only the last of each kind counts.
    bool seenRoi = false;
    bool seenCameraMode = false;
    bool seenCameraAction = false;
    const int prefix = std::min(prefixCount, static_cast<int>(resumeList.count()));
    // Walks backwards, so the first of a kind met is the latest one flown, and removing an entry
    // does not shift those still to visit. Of two regions of interest before the resume point, the
    // second stays. Items from the resume point on are not touched.
    for (int i = prefix - 1; i >= 0; i--) {
        MissionItem *item = resumeList.at(i);
        bool remove = false;
        switch (item->command()) {
        case MAV_CMD_DO_SET_ROI:
            remove = seenRoi;
            seenRoi = true;
            break;
        case MAV_CMD_SET_CAMERA_MODE:
            remove = seenCameraMode;
            seenCameraMode = true;
            break;
        case MAV_CMD_IMAGE_START_CAPTURE:
            if (item->param3() != 0) {
                // Leaves before seenCameraAction is set: a trigger distance set earlier can still
                // be kept, even though this later capture is dropped.
                remove = true;  // a fixed number of photos belongs to the flight before the resume point
                break;
            }
            remove = seenCameraAction;
            seenCameraAction = true;
            break;
        case MAV_CMD_DO_SET_CAM_TRIGG_DIST:
        // These share one flag with the open-ended image capture, so only the latest of them
        // stays: a trigger distance followed by an image stop leaves just the stop.
        case MAV_CMD_IMAGE_STOP_CAPTURE:
        case MAV_CMD_VIDEO_START_CAPTURE:
        case MAV_CMD_VIDEO_STOP_CAPTURE:
            remove = seenCameraAction;
            seenCameraAction = true;
            break;
        // Other carried commands, speed changes among them, are all kept and run again in their
        // order.
        default:
            break;
        }
        if (remove) {
            resumeList.removeAt(i);
        }
    }

    for (int i = 0; i < resumeList.count(); i++) {
        // Closes the gaps left by the dropped items; the position in the list becomes the sequence
        // number.
        resumeList[i]->setSequenceNumber(i);
    }
    const int currentPosition = addHome ? 1 : 0;
    if (currentPosition < resumeList.count()) {
        resumeList[currentPosition]->setIsCurrentItem(true);
    }

    _deleteWriteItems();
    for (const MissionItem *item : std::as_const(resumeList)) {
        // Copied again with the manager as parent, because the working copies go away with scratch
        // when this method returns.
        _writeItems.append(new MissionItem(*item, this));
    }
    _resumeMissionPending = true;
    _writeMissionItemsWorker();
}

void MissionManager::mavlinkMessageReceived(const mavlink_message_t &message)
{
    PlanManager::mavlinkMessageReceived(message);
    // Other components, a camera for instance, send heartbeats too; only the autopilot's messages
    // may move the index or confirm it.
    if (message.compid != _vehicle->defaultComponentId()) {
        return;
    }
    switch (message.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
        _handleHeartbeat();
        break;
    case MAVLINK_MSG_ID_MISSION_CURRENT: {
        mavlink_mission_current_t current;
        mavlink_msg_mission_current_decode(&message, &current);
        _updateMissionIndex(current.seq);
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY: {
        mavlink_high_latency_t highLatency;
        mavlink_msg_high_latency_decode(&message, &highLatency);
        _updateMissionIndex(highLatency.wp_num);
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY2: {
        mavlink_high_latency2_t highLatency2;
        mavlink_msg_high_latency2_decode(&message, &highLatency2);
        _updateMissionIndex(highLatency2.wp_num);
        break;
    }
    default:
        break;
    }
}

// Updates the current index at once, but only notes it as a candidate for the last flown one;
// _handleHeartbeat decides on that.
void MissionManager::_updateMissionIndex(int index)
{
    if (index != _currentIndex) {
        qCDebug(MissionManagerLog) << "_updateMissionIndex currentIndex:" << index;
        _currentIndex = index;
        emit currentIndexChanged(index);
    }
    // Runs even when the index did not change. Repeated reports of an index already confirmed or
    // already pending change nothing.
    if ((_currentIndex != _lastCurrentIndex) && (_currentIndex != _pendingLastCurrentIndex)) {
        qCDebug(MissionManagerLog) << "_updateMissionIndex caching _lastCurrentIndex for possible update:" << _currentIndex;
        _pendingLastCurrentIndex = _currentIndex;
    }
}

void MissionManager::_handleHeartbeat()
{
    // -1 means no candidate. An index reported in another flight mode stays pending until a
    // heartbeat finds the vehicle in mission mode.
    if ((_pendingLastCurrentIndex != -1) && (_vehicle->flightMode() == _vehicle->missionFlightMode())) {
        qCDebug(MissionManagerLog) << "_handleHeartbeat updating lastCurrentIndex from cached value:" << _pendingLastCurrentIndex;
        _lastCurrentIndex = _pendingLastCurrentIndex;
        _pendingLastCurrentIndex = -1;
        emit lastCurrentIndexChanged(_lastCurrentIndex);
    }
}
