/*
 * Translates between the camera settings of a plan item and the mission items that carry them out.
 * Writing goes through appendItems, which turns the set flags and facts into numbered items.
 * Loading goes through scanForSection, which recognises those same items after the owner, takes
 * them out of the plan list and fills the facts. The two directions must mirror each other
 * parameter by parameter, and itemCount must agree with what appendItems writes. Every change
 * reaches the private slots through signals, which keep the dirty flag, the item count and
 * settingsSpecified up to date.
 */
#include "CameraSection.h"

#include "FirmwarePlugin.h"
#include "MOXMAVLink.h"
#include "MissionItem.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "StepwiseTask.h"
#include "SimpleMissionItem.h"
#include "Vehicle.h"

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(CameraSectionLog, "Plan.CameraSection")

namespace CameraSectionDetail {

constexpr int cmdSetCameraMode = 530;           // MAV_CMD_SET_CAMERA_MODE
constexpr int cmdMountControl = 205;            // MAV_CMD_DO_MOUNT_CONTROL
constexpr int cmdImageStartCapture = 2000;      // MAV_CMD_IMAGE_START_CAPTURE
constexpr int cmdImageStopCapture = 2001;       // MAV_CMD_IMAGE_STOP_CAPTURE
constexpr int cmdSetCamTriggDist = 206;         // MAV_CMD_DO_SET_CAM_TRIGG_DIST
constexpr int cmdVideoStartCapture = 2500;      // MAV_CMD_VIDEO_START_CAPTURE
constexpr int cmdVideoStopCapture = 2501;       // MAV_CMD_VIDEO_STOP_CAPTURE
constexpr int frameMission = 2;                 // MAV_FRAME_MISSION
constexpr double mountModeMavlinkTargeting = 2; // MAV_MOUNT_MODE_MAVLINK_TARGETING
// In hertz, so one status message every 5 seconds. It is written by appendItems and compared
// exactly by isStartVideoItem; changing it would leave video items of existing plans as plain
// items.
constexpr double videoStatusFrequency = 0.2;
// Marks a parameter as not set. NaN compares unequal even to itself, so recognising it takes
// std::isnan, not ==.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

/// The fact metadata of every camera section, read once per process.
const FactMetaData::NameToMetaDataMap &metaDataMap()
{
    // Deliberately not freed: the facts keep pointers into this map, so it must outlive every
    // section, including those destroyed at exit.
    static const FactMetaData::NameToMetaDataMap *map =
        new FactMetaData::NameToMetaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/CameraSection.FactMetaData.json"), nullptr));
    return *map;
}

// Null means that the entry is not a simple item, such as a survey. The scans treat that as the
// end of the section.
MissionItem *simpleMissionItemAt(QmlObjectListModel *visualItems, int index)
{
    auto *item = visualItems->value<SimpleMissionItem *>(index);
    return item ? item->missionItem() : nullptr;
}

// The entry leaves the list at once and the next one moves into its index, while the object itself
// is deleted later. Callers therefore look at the same index again and do not advance.
void removeAndDelete(QmlObjectListModel *visualItems, int index)
{
    // A large plan's sections take thousands of items as it is read.
    StepwiseTask::deleteSoonInSteps(visualItems->removeAt(index));
}

// Pitch (param1) and yaw (param3) are free; the rest must equal what appendItems writes. An item
// with, say, param4 = 5 holds something the section cannot store, so it stays a plain item and
// nothing is lost on saving.
bool isGimbalItem(const MissionItem &item)
{
    return (item.command() == cmdMountControl) && (item.param2() == 0) && (item.param4() == 0) && (item.param5() == 0)
        && (item.param6() == 0) && (item.param7() == mountModeMavlinkTargeting);
}

// Param4 is the running photo number, which differs from item to item, so it is left out of the
// test.
bool isTakePhotoItem(const MissionItem &item)
{
    return (item.command() == cmdImageStartCapture) && (item.param1() == 0) && (item.param2() == 0) && (item.param3() == 1);
}

// An interval with no image limit. Param3 separates it from a single photo: 5 and 0 in param2 and
// param3 mean a photo every 5 seconds, 0 and 1 mean one photo. An interval below 1 second is not
// taken, as the fact holds whole seconds.
bool isPhotosByTimeItem(const MissionItem &item)
{
    return (item.command() == cmdImageStartCapture) && (item.param1() == 0) && (item.param2() >= 1) && (item.param3() == 0);
}

// Only the form with a distance above 0 is taken. An item whose seven params are all 0 stays a
// plain item: taken as "photos by distance 0" it would be written back with the trigger-once
// flag set, and a load and save would change what the mission does.
bool isPhotosByDistanceItem(const MissionItem &item)
{
    return (item.command() == cmdSetCamTriggDist) && (item.param1() > 0) && (item.param2() == 0) && (item.param3() == 1)
        && (item.param4() == 0) && (item.param5() == 0) && (item.param6() == 0) && (item.param7() == 0);
}

bool isStartVideoItem(const MissionItem &item)
{
    return (item.command() == cmdVideoStartCapture) && (item.param1() == 0) && (item.param2() == videoStatusFrequency);
}

// Accepts the modes 0, 1 and 2, with param3 unset as appendItems leaves it. Any other mode stays a
// plain item.
bool isCameraModeItem(const MissionItem &item)
{
    const double mode = item.param2();
    return (item.command() == cmdSetCameraMode) && (item.param1() == 0) && ((mode == 0) || (mode == 1) || (mode == 2))
        && std::isnan(item.param3());
}

} // namespace CameraSectionDetail

CameraSection::CameraSection(PlanMasterController *masterController, QObject *parent)
    : Section(masterController, parent)
    , _gimbalYawFact(0, QStringLiteral("GimbalYaw"), FactMetaData::valueTypeDouble)
    , _gimbalPitchFact(0, QStringLiteral("GimbalPitch"), FactMetaData::valueTypeDouble)
    , _cameraActionFact(0, QStringLiteral("CameraAction"), FactMetaData::valueTypeDouble)
    , _cameraPhotoIntervalDistanceFact(0, QStringLiteral("CameraPhotoIntervalDistance"), FactMetaData::valueTypeDouble)
    , _cameraPhotoIntervalTimeFact(0, QStringLiteral("CameraPhotoIntervalTime"), FactMetaData::valueTypeUint32)
    , _cameraModeFact(0, QStringLiteral("CameraMode"), FactMetaData::valueTypeUint32)
{
    const FactMetaData::NameToMetaDataMap &map = CameraSectionDetail::metaDataMap();
    // Fact names must equal the keys of the JSON file. A fact without an entry keeps the value it
    // was constructed with. Defaults are set before the signals are connected, so a new section
    // does not start out dirty.
    for (Fact *fact : {&_gimbalYawFact, &_gimbalPitchFact, &_cameraActionFact, &_cameraPhotoIntervalDistanceFact,
                       &_cameraPhotoIntervalTimeFact, &_cameraModeFact}) {
        if (FactMetaData *metaData = map.value(fact->name(), nullptr)) {
            fact->setMetaData(metaData);
            fact->setRawValue(metaData->rawDefaultValue());
        }
    }

    (void) connect(this, &CameraSection::specifyGimbalChanged, this, &CameraSection::_specifyChanged);
    (void) connect(this, &CameraSection::specifyGimbalChanged, this, &CameraSection::_setDirty);
    (void) connect(this, &CameraSection::specifyCameraModeChanged, this, &CameraSection::_specifyChanged);
    (void) connect(this, &CameraSection::specifyCameraModeChanged, this, &CameraSection::_setDirty);
    (void) connect(&_cameraActionFact, &Fact::valueChanged, this, &CameraSection::_cameraActionChanged);
    (void) connect(&_gimbalPitchFact, &Fact::rawValueChanged, this, &CameraSection::_dirtyIfSpecified);
    (void) connect(&_gimbalYawFact, &Fact::rawValueChanged, this, &CameraSection::_dirtyIfSpecified);
    (void) connect(&_cameraPhotoIntervalDistanceFact, &Fact::rawValueChanged, this, &CameraSection::_setDirty);
    (void) connect(&_cameraPhotoIntervalTimeFact, &Fact::rawValueChanged, this, &CameraSection::_setDirty);
    (void) connect(&_cameraModeFact, &Fact::rawValueChanged, this, &CameraSection::_setDirty);
    (void) connect(&_gimbalYawFact, &Fact::valueChanged, this, &CameraSection::_updateSpecifiedGimbalYaw);
    (void) connect(&_gimbalPitchFact, &Fact::valueChanged, this, &CameraSection::_updateSpecifiedGimbalPitch);
}

bool CameraSection::cameraModeSupported() const
{
    // A mode that is already set, for instance from a loaded plan, stays visible even if the
    // current vehicle does not support the command. Otherwise the user could not see or remove it.
    if (_specifyCameraMode) {
        return true;
    }
    const Vehicle *vehicle = _controllerVehicle();
    if (!vehicle || !vehicle->firmwarePlugin()) {
        return false;
    }
    // An empty list means the firmware restricts nothing.
    const QList<int> commands = vehicle->firmwarePlugin()->availableMissionCommands(MOXMAVLink::VehicleClassGeneric);
    return commands.isEmpty() || commands.contains(CameraSectionDetail::cmdSetCameraMode);
}

double CameraSection::specifiedGimbalYaw() const
{
    return _specifyGimbal ? _gimbalYawFact.rawValue().toDouble() : std::numeric_limits<double>::quiet_NaN();
}

double CameraSection::specifiedGimbalPitch() const
{
    return _specifyGimbal ? _gimbalPitchFact.rawValue().toDouble() : std::numeric_limits<double>::quiet_NaN();
}

// scanForSection refuses to take anything until this is true, so it has to be set before a plan is
// scanned.
void CameraSection::setAvailable(bool available)
{
    if (_available != available) {
        _available = available;
        emit availableChanged(_available);
    }
}

void CameraSection::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(_dirty);
    }
}

void CameraSection::setSpecifyGimbal(bool specifyGimbal)
{
    if (_specifyGimbal != specifyGimbal) {
        _specifyGimbal = specifyGimbal;
        emit specifyGimbalChanged(_specifyGimbal);
        // The specified angles change with the flag even though the facts do not: with a yaw of
        // 30, clearing the flag moves specifiedGimbalYaw from 30 to NaN.
        emit specifiedGimbalYawChanged(specifiedGimbalYaw());
        emit specifiedGimbalPitchChanged(specifiedGimbalPitch());
    }
}

void CameraSection::setSpecifyCameraMode(bool specifyCameraMode)
{
    if (_specifyCameraMode != specifyCameraMode) {
        _specifyCameraMode = specifyCameraMode;
        emit specifyCameraModeChanged(_specifyCameraMode);
    }
}

// Must match appendItems, or sequence numbers worked out from the count would be off. A camera
// mode, a gimbal angle and StopTakingPhotos give 1 + 1 + 2 = 4.
int CameraSection::itemCount() const
{
    int count = 0;
    if (_specifyCameraMode) {
        count++;
    }
    if (_specifyGimbal) {
        count++;
    }
    switch (_cameraActionFact.rawValue().toInt()) {
    case CameraActionNone:
        break;
    case StopTakingPhotos:
        count += 2;
        break;
    default:
        count++;
        break;
    }
    return count;
}

// The vehicle runs items in sequence, so the mode and the gimbal angle come before the action that
// depends on them. On return seqNum is the next free number: starting at 5 with a gimbal angle and
// StopTakingPhotos, the items get 5, 6 and 7 and seqNum ends at 8.
void CameraSection::appendItems(QList<MissionItem *> &items, QObject *missionItemParent, int &seqNum)
{
    using namespace CameraSectionDetail;

    // Captures by reference, so seqNum++ advances the caller's counter.
    const auto append = [&](int command, double p1, double p2, double p3, double p4, double p5, double p6, double p7) {
        items.append(new MissionItem(seqNum++, command, frameMission, p1, p2, p3, p4, p5, p6, p7, true, false, missionItemParent));
    };

    if (_specifyCameraMode) {
        // Param3 must stay NaN, because isCameraModeItem insists on it when the plan is loaded
        // again.
        append(cmdSetCameraMode, 0, _cameraModeFact.rawValue().toDouble(), kNaN, kNaN, kNaN, kNaN, kNaN);
    }
    if (_specifyGimbal) {
        append(cmdMountControl, _gimbalPitchFact.rawValue().toDouble(), 0, _gimbalYawFact.rawValue().toDouble(), 0, 0, 0,
               mountModeMavlinkTargeting);
    }

    switch (_cameraActionFact.rawValue().toInt()) {
    case TakePhotosIntervalTime:
        // An image count of 0 means keep taking photos until a stop command.
        append(cmdImageStartCapture, 0, _cameraPhotoIntervalTimeFact.rawValue().toInt(), 0, kNaN, kNaN, kNaN, kNaN);
        break;
    case TakePhotoIntervalDistance:
        // The 1 in param3 also triggers one photo immediately, before the first distance has been
        // covered.
        append(cmdSetCamTriggDist, _cameraPhotoIntervalDistanceFact.rawValue().toDouble(), 0, 1, 0, 0, 0, 0);
        break;
    case StopTakingPhotos:
        appendStopTakingPhotos(items, seqNum, missionItemParent);
        break;
    case TakeVideo:
        append(cmdVideoStartCapture, 0, videoStatusFrequency, kNaN, kNaN, kNaN, kNaN, kNaN);
        break;
    case StopTakingVideo:
        appendStopTakingVideo(items, seqNum, missionItemParent);
        break;
    case TakePhoto:
        // The counter belongs to this section and is not reset, so writing the same section twice
        // gives photo numbers 0 and then 1.
        append(cmdImageStartCapture, 0, 0, 1, _photoSequenceNumber++, kNaN, kNaN, kNaN);
        break;
    default:
        break;
    }
}

// Photos may have been started by distance or by time, and each has its own stop command. Sending
// both ends either kind without knowing which one is running.
void CameraSection::appendStopTakingPhotos(QList<MissionItem *> &items, int &seqNum, QObject *missionItemParent)
{
    using namespace CameraSectionDetail;
    // A trigger distance of 0 turns distance triggering off.
    items.append(new MissionItem(seqNum++, cmdSetCamTriggDist, frameMission, 0, 0, 0, 0, 0, 0, 0, true, false, missionItemParent));
    items.append(new MissionItem(seqNum++, cmdImageStopCapture, frameMission, 0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, true, false,
                                 missionItemParent));
}

void CameraSection::appendStopTakingVideo(QList<MissionItem *> &items, int &seqNum, QObject *missionItemParent)
{
    using namespace CameraSectionDetail;
    items.append(new MissionItem(seqNum++, cmdVideoStopCapture, frameMission, 0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, true, false,
                                 missionItemParent));
}

bool CameraSection::scanStopTakingPhotos(QmlObjectListModel *visualItems, int index, bool remove)
{
    using namespace CameraSectionDetail;
    const MissionItem *first = simpleMissionItemAt(visualItems, index);
    if (!first || (first->command() != cmdSetCamTriggDist)) {
        return false;
    }
    for (double param : {first->param1(), first->param2(), first->param3(), first->param4(), first->param5(), first->param6(),
                         first->param7()}) {
        // A NaN parameter also fails here, since NaN != 0 is true.
        if (param != 0) {
            return false;
        }
    }
    // Both items must match before anything is removed, so a failed match leaves the list as it
    // was. A lone all-zero trigger item is therefore not taken.
    const MissionItem *second = simpleMissionItemAt(visualItems, index + 1);
    if (!second || (second->command() != cmdImageStopCapture) || (second->param1() != 0)) {
        return false;
    }
    if (remove) {
        // The same index twice is intended: with the pair at 4 and 5, removing 4 moves the second
        // item to 4.
        removeAndDelete(visualItems, index);
        removeAndDelete(visualItems, index);
    }
    return true;
}

bool CameraSection::scanStopTakingVideo(QmlObjectListModel *visualItems, int index, bool remove)
{
    using namespace CameraSectionDetail;
    const MissionItem *item = simpleMissionItemAt(visualItems, index);
    if (!item || (item->command() != cmdVideoStopCapture) || (item->param1() != 0)) {
        return false;
    }
    if (remove) {
        removeAndDelete(visualItems, index);
    }
    return true;
}

// A quick test that avoids a full scan. True just means "perhaps", since the parameters are not
// looked at: IMAGE_STOP_CAPTURE is listed, yet it is taken only as the second half of the stop
// pair. A command newly recognised by scanForSection must be added here too.
bool CameraSection::mayTakeCommand(int command)
{
    using namespace CameraSectionDetail;
    switch (command) {
    case cmdSetCameraMode:
    case cmdMountControl:
    case cmdImageStartCapture:
    case cmdImageStopCapture:
    case cmdSetCamTriggDist:
    case cmdVideoStartCapture:
    case cmdVideoStopCapture:
        return true;
    default:
        return false;
    }
}

// Takes at most one gimbal item, one action and one mode, in any order, and stops at the first
// item that fits none of them. With owner, gimbal, photo, waypoint and scanIndex 1, the gimbal
// item goes, the photo moves to 1 and goes, and the waypoint then at 1 ends the loop. Filling the
// facts runs the normal change signals, so a scan can leave the section dirty.
bool CameraSection::scanForSection(QmlObjectListModel *visualItems, int scanIndex)
{
    using namespace CameraSectionDetail;

    qCDebug(CameraSectionLog) << "CameraSection::scanForSection" << visualItems->count() << scanIndex;
    if (!_available || (scanIndex >= visualItems->count())) {
        return false;
    }

    bool foundGimbal = false;
    bool foundCameraAction = false;
    bool foundCameraMode = false;

    while (scanIndex < visualItems->count()) {
        // Fetched again on every turn, because each match removes the entry at scanIndex and
        // another takes its place.
        const MissionItem *item = simpleMissionItemAt(visualItems, scanIndex);
        if (!item) {
            break;
        }

        if (!foundGimbal && isGimbalItem(*item)) {
            foundGimbal = true;
            setSpecifyGimbal(true);
            _gimbalPitchFact.setRawValue(item->param1());
            _gimbalYawFact.setRawValue(item->param3());
            // Removal comes after the last read of item, because it hands the object over for
            // deletion.
            removeAndDelete(visualItems, scanIndex);
            continue;
        }

        if (!foundCameraAction) {
            if (isTakePhotoItem(*item)) {
                foundCameraAction = true;
                _cameraActionFact.setRawValue(TakePhoto);
                removeAndDelete(visualItems, scanIndex);
                continue;
            }
            if (isPhotosByTimeItem(*item)) {
                foundCameraAction = true;
                _cameraActionFact.setRawValue(TakePhotosIntervalTime);
                _cameraPhotoIntervalTimeFact.setRawValue(item->param2());
                removeAndDelete(visualItems, scanIndex);
                continue;
            }
            // Removes both items itself, so item must not be used after a match. It is tried
            // before the distance test, but the two cannot both match: one needs param1 to be 0,
            // the other above 0.
            if (scanStopTakingPhotos(visualItems, scanIndex, true)) {
                foundCameraAction = true;
                _cameraActionFact.setRawValue(StopTakingPhotos);
                continue;
            }
            if (isPhotosByDistanceItem(*item)) {
                foundCameraAction = true;
                _cameraActionFact.setRawValue(TakePhotoIntervalDistance);
                _cameraPhotoIntervalDistanceFact.setRawValue(item->param1());
                removeAndDelete(visualItems, scanIndex);
                continue;
            }
            if (isStartVideoItem(*item)) {
                foundCameraAction = true;
                _cameraActionFact.setRawValue(TakeVideo);
                removeAndDelete(visualItems, scanIndex);
                continue;
            }
            if (scanStopTakingVideo(visualItems, scanIndex, true)) {
                foundCameraAction = true;
                _cameraActionFact.setRawValue(StopTakingVideo);
                continue;
            }
        }

        // A camera mode item, before or after the action.
        if (foundCameraMode || !isCameraModeItem(*item)) {
            // A repeat also ends here. Of two single-photo items in a row, the second stays in the
            // plan as its own item.
            break;
        }
        foundCameraMode = true;
        setSpecifyCameraMode(true);
        _cameraModeFact.setRawValue(item->param2());
        removeAndDelete(visualItems, scanIndex);
    }

    qCDebug(CameraSectionLog) << "CameraSection::scanForSection foundGimbal:foundCameraAction:foundCameraMode" << foundGimbal
                              << foundCameraAction << foundCameraMode;
    _settingsSpecified = foundGimbal || foundCameraAction || foundCameraMode;
    // Sent even when the value is the same as before, unlike in _updateSettingsSpecified.
    emit settingsSpecifiedChanged(_settingsSpecified);
    return _settingsSpecified;
}

void CameraSection::_setDirty()
{
    setDirty(true);
}

void CameraSection::_setDirtyAndUpdateItemCount()
{
    // Also sent when the number stays the same, as when the action changes from one photo to
    // video.
    emit itemCountChanged(itemCount());
    setDirty(true);
}

void CameraSection::_updateSpecifiedGimbalYaw()
{
    // While the flag is off the specified yaw is NaN whatever the fact holds, so there is no
    // change to report.
    if (_specifyGimbal) {
        emit specifiedGimbalYawChanged(specifiedGimbalYaw());
    }
}

void CameraSection::_updateSpecifiedGimbalPitch()
{
    if (_specifyGimbal) {
        emit specifiedGimbalPitchChanged(specifiedGimbalPitch());
    }
}

void CameraSection::_specifyChanged()
{
    _setDirtyAndUpdateItemCount();
    _updateSettingsSpecified();
}

void CameraSection::_updateSettingsSpecified()
{
    // Interval and angle values do not count by themselves; they matter once an action or the
    // gimbal flag puts them to use.
    const bool specified =
        _specifyGimbal || _specifyCameraMode || (_cameraActionFact.rawValue().toInt() != CameraActionNone);
    if (_settingsSpecified != specified) {
        _settingsSpecified = specified;
        emit settingsSpecifiedChanged(_settingsSpecified);
    }
}

void CameraSection::_cameraActionChanged()
{
    _setDirtyAndUpdateItemCount();
    _updateSettingsSpecified();
}

void CameraSection::_dirtyIfSpecified()
{
    // Gimbal angles are not written while the flag is off, so editing them then does not alter the
    // plan. The interval and mode facts are connected to _setDirty directly and mark the section
    // dirty in any case.
    if (_specifyGimbal) {
        setDirty(true);
    }
}
