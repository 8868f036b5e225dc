/*
 * Represents the start of a plan: the planned home position plus the camera and speed commands
 * that apply from there. The home altitude lives both in _plannedHomePosition and in an altitude
 * fact, and setCoordinate and _updateAltitudeInCoordinate keep the two in step without calling
 * each other endlessly. Changes in the two sections come up through signals that mark this item
 * dirty and move its last sequence number. In the fly view the home follows the vehicle; otherwise
 * it is set from outside or has its altitude adjusted to the terrain.
 */
#include "MissionSettingsItem.h"

#include "MOXMath.h"
#include "MissionItem.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(MissionSettingsItemLog, "Plan.MissionSettingsItem")

namespace MissionSettingsItemDetail {

/// The metadata file of every settings item, read once per process.
const FactMetaData::NameToMetaDataMap &metaDataMap()
{
    // Never deleted: the facts of settings items hold pointers to metadata from this map, which
    // must remain valid as long as any of them exists.
    static const FactMetaData::NameToMetaDataMap *map = new FactMetaData::NameToMetaDataMap(
        FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/MissionSettings.FactMetaData.json"), nullptr));
    return *map;
}

} // namespace MissionSettingsItemDetail

MissionSettingsItem::MissionSettingsItem(PlanMasterController *masterController, bool flyView)
    : ComplexMissionItem(masterController, flyView)
    , _managerVehicle(masterController ? masterController->managerVehicle() : nullptr)
    , _plannedHomePositionAltitudeFact(0, QStringLiteral("PlannedHomePositionAltitude"), FactMetaData::valueTypeDouble)
    , _cameraSection(masterController)
    , _speedSection(masterController)
{
    // The lookup gives null when the metadata has no such entry; the altitude then starts at 0
    // without metadata. Either way the value is set before the connections below exist, so it
    // triggers no slot of this item.
    if (FactMetaData *metaData = MissionSettingsItemDetail::metaDataMap().value(QStringLiteral("PlannedHomePositionAltitude"), nullptr)) {
        _plannedHomePositionAltitudeFact.setMetaData(metaData);
        _plannedHomePositionAltitudeFact.setRawValue(metaData->rawDefaultValue());
    } else {
        _plannedHomePositionAltitudeFact.setRawValue(0.0);
    }

    _isIncomplete = false;
    _editorQml = QStringLiteral("qrc:/qml/Aerivon/PlanView/MissionSettingsEditor.qml");
    _homePosition = true;
    // Done before the sections are connected, so making them available does not mark a new item
    // dirty.
    _cameraSection.setAvailable(true);
    _speedSection.setAvailable(true);

    (void) connect(&_cameraSection, &Section::itemCountChanged, this, &MissionSettingsItem::_setDirtyAndUpdateLastSequenceNumber);
    (void) connect(&_speedSection, &Section::itemCountChanged, this, &MissionSettingsItem::_setDirtyAndUpdateLastSequenceNumber);
    (void) connect(this, &VisualMissionItem::terrainAltitudeChanged, this, &MissionSettingsItem::_setHomeAltFromTerrain);
    (void) connect(&_cameraSection, &Section::dirtyChanged, this, &MissionSettingsItem::_sectionDirtyChanged);
    (void) connect(&_speedSection, &Section::dirtyChanged, this, &MissionSettingsItem::_sectionDirtyChanged);
    (void) connect(&_cameraSection, &CameraSection::specifiedGimbalYawChanged, this, &VisualMissionItem::specifiedGimbalYawChanged);
    (void) connect(&_cameraSection, &CameraSection::specifiedGimbalPitchChanged, this, &VisualMissionItem::specifiedGimbalPitchChanged);
    (void) connect(&_speedSection, &SpeedSection::specifiedFlightSpeedChanged, this, &VisualMissionItem::specifiedFlightSpeedChanged);
    (void) connect(this, &VisualMissionItem::coordinateChanged, this, &VisualMissionItem::entryCoordinateChanged);
    (void) connect(this, &VisualMissionItem::coordinateChanged, this, &VisualMissionItem::exitCoordinateChanged);
    (void) connect(this, &VisualMissionItem::coordinateChanged, this, &MissionSettingsItem::_amslEntryAltChanged);
    (void) connect(this, &VisualMissionItem::amslEntryAltChanged, this, &VisualMissionItem::amslExitAltChanged);
    (void) connect(this, &VisualMissionItem::amslEntryAltChanged, this, &ComplexMissionItem::minAMSLAltitudeChanged);
    (void) connect(this, &VisualMissionItem::amslEntryAltChanged, this, &ComplexMissionItem::maxAMSLAltitudeChanged);
    (void) connect(&_plannedHomePositionAltitudeFact, &Fact::rawValueChanged, this, &MissionSettingsItem::_updateAltitudeInCoordinate);
    // Null when the item was built without a master controller; there is no vehicle to follow
    // then.
    if (_managerVehicle) {
        (void) connect(_managerVehicle, &Vehicle::homePositionChanged, this, &MissionSettingsItem::_updateFlyViewHomePosition);
    }

    // Takes over the home known already. Later changes arrive through _updateFlyViewHomePosition.
    if (_flyView && _managerVehicle) {
        _plannedHomePosition = _managerVehicle->homePosition();
    }
}

MissionSettingsItem::~MissionSettingsItem() = default;

QString MissionSettingsItem::commandDescription() const
{
    return tr("Initial Camera Settings");
}

QString MissionSettingsItem::commandName() const
{
    return tr("Initial Camera Settings");
}

QString MissionSettingsItem::abbreviation() const
{
    return _flyView ? tr("H") : tr("Home");
}

// Reads the fact and not the coordinate; the planned home may have no position yet while its
// altitude is already set.
double MissionSettingsItem::editableAltitude() const
{
    return _plannedHomePositionAltitudeFact.rawValue().toDouble();
}

// NaN says that the plan start sets no speed, which differs from a speed of 0. The cast is there
// because the section hands out its fact through a non-const accessor; the value is only read.
double MissionSettingsItem::specifiedFlightSpeed() const
{
    return _speedSection.specifyFlightSpeed() ? const_cast<SpeedSection &>(_speedSection).flightSpeed()->rawValue().toDouble()
                                              : std::numeric_limits<double>::quiet_NaN();
}

// Yaw and pitch depend on the same switch in the camera section, so either both are given or both
// are NaN.
double MissionSettingsItem::specifiedGimbalYaw() const
{
    return _cameraSection.specifyGimbal() ? const_cast<CameraSection &>(_cameraSection).gimbalYaw()->rawValue().toDouble()
                                          : std::numeric_limits<double>::quiet_NaN();
}

double MissionSettingsItem::specifiedGimbalPitch() const
{
    return _cameraSection.specifyGimbal() ? const_cast<CameraSection &>(_cameraSection).gimbalPitch()->rawValue().toDouble()
                                          : std::numeric_limits<double>::quiet_NaN();
}

// Reads nothing and succeeds for any object. The camera and speed settings come back through
// scanForMissionSettings instead.
bool MissionSettingsItem::load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    // The planned home position is stored by the plan file outside the item list.
    Q_UNUSED(complexObject);
    Q_UNUSED(sequenceNumber);
    Q_UNUSED(errorString);
    return true;
}

// The item has no extent of its own to measure, so it adds nothing to a plan's greatest distance.
double MissionSettingsItem::greatestDistanceTo(const QGeoCoordinate &other) const
{
    Q_UNUSED(other);
    return 0.0;
}

// Cleaning goes down into both sections, setting dirty does not. The sections are cleaned before
// the signal, so a listener told that the item is clean finds them clean too.
void MissionSettingsItem::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        if (!dirty) {
            _cameraSection.setDirty(false);
            _speedSection.setDirty(false);
        }
        emit dirtyChanged(_dirty);
    }
}

void MissionSettingsItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (_plannedHomePosition == coordinate) {
        return;
    }
    QGeoCoordinate home = coordinate;
    // The home altitude is one value in two places: a coordinate that brings an altitude sets
    // the altitude fact, one without keeps the fact's altitude.
    if (std::isnan(home.altitude())) {
        // A position without altitude is completed first and then compared again. With 47, 8 at 50
        // m stored, setting 47, 8 without altitude gives the same home, and no signal is sent.
        home.setAltitude(_plannedHomePositionAltitudeFact.rawValue().toDouble());
        if (_plannedHomePosition == home) {
            return;
        }
    }
    // Stored before the fact is changed: setting the fact calls _updateAltitudeInCoordinate, which
    // then finds the altitude equal and stays quiet. For a move from 50 m to 120 m,
    // coordinateChanged goes out once, with the new position complete.
    _plannedHomePosition = home;
    if (!fuzzyCompare(home.altitude(), _plannedHomePositionAltitudeFact.rawValue().toDouble())) {
        _plannedHomePositionAltitudeFact.setRawValue(home.altitude());
    }
    emit coordinateChanged(_plannedHomePosition);
}

void MissionSettingsItem::setSequenceNumber(int sequenceNumber)
{
    if (_sequenceNumber != sequenceNumber) {
        _sequenceNumber = sequenceNumber;
        emit sequenceNumberChanged(_sequenceNumber);
        // The last number is counted from the first, so it moves along even though the sections
        // have not changed.
        emit lastSequenceNumberChanged(lastSequenceNumber());
    }
}

// The home item uses the first number itself, hence no extra one is added. Starting at 0 with two
// camera items and one speed item, the last number is 3.
int MissionSettingsItem::lastSequenceNumber() const
{
    return _sequenceNumber + _cameraSection.itemCount() + _speedSection.itemCount();
}

// Must produce as many items as lastSequenceNumber counts, or the numbers of the items that follow
// would not match.
void MissionSettingsItem::appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent)
{
    int seqNum = _sequenceNumber;
    // The home position: a waypoint in the absolute frame.
    items.append(new MissionItem(seqNum++, 16 /* MAV_CMD_NAV_WAYPOINT */, 0 /* MAV_FRAME_GLOBAL */, 0, 0, 0, 0,
                                 _plannedHomePosition.latitude(), _plannedHomePosition.longitude(),
                                 _plannedHomePositionAltitudeFact.rawValue().toDouble(), true, false, missionItemParent));
    // Camera items come before speed items, and the numbering runs on from the home item: home 0,
    // then the camera items from 1, then the speed items.
    _cameraSection.appendItems(items, missionItemParent, seqNum);
    _speedSection.appendItems(items, missionItemParent, seqNum);
}

// Builds the same items as for an upload and writes them as plain mission items, so the sections
// need no format of their own in the file.
void MissionSettingsItem::save(QJsonArray &missionItems)
{
    QList<MissionItem *> items;
    // Created without a parent, so this method owns the items and deletes them at the end.
    appendMissionItems(items, nullptr);
    // The home item itself is not part of the item array.
    for (qsizetype i = 1; i < items.count(); i++) {
        QJsonObject itemObject;
        items[i]->save(itemObject);
        missionItems.append(itemObject);
    }
    qDeleteAll(items);
}

bool MissionSettingsItem::scanForMissionSettings(QmlObjectListModel *visualItems, int scanIndex)
{
    qCDebug(MissionSettingsItemLog) << "MissionSettingsItem::scanForMissionSettings count:scanIndex" << visualItems->count() << scanIndex;
    // Both scans must run, so their results are stored before they are combined; a direct || would
    // skip the speed scan once camera settings were found.
    const bool foundCameraSettings = _cameraSection.scanForSection(visualItems, scanIndex);
    const bool foundSpeedSettings = _speedSection.scanForSection(visualItems, scanIndex);
    return foundCameraSettings || foundSpeedSettings;
}

// The last number is announced even when the item is dirty already, since each change in the count
// shifts the items behind this one.
void MissionSettingsItem::_setDirtyAndUpdateLastSequenceNumber()
{
    emit lastSequenceNumberChanged(lastSequenceNumber());
    _setDirty();
}

void MissionSettingsItem::_setDirty()
{
    if (!_dirty) {
        _dirty = true;
        emit dirtyChanged(true);
    }
}

// Only a change to dirty is passed up. One section turning clean says nothing about the other or
// the home position; setDirty(false) cleans them all together.
void MissionSettingsItem::_sectionDirtyChanged(bool dirty)
{
    if (dirty) {
        _setDirty();
    }
}

// The other half of the pair with setCoordinate: an altitude edited through the fact reaches the
// coordinate here. The comparison ends the round trip when setCoordinate itself set the fact.
void MissionSettingsItem::_updateAltitudeInCoordinate(const QVariant &value)
{
    const double altitude = value.toDouble();
    if (!fuzzyCompare(altitude, _plannedHomePosition.altitude())) {
        qCDebug(MissionSettingsItemLog) << "MissionSettingsItem::_updateAltitudeInCoordinate" << altitude;
        _plannedHomePosition.setAltitude(altitude);
        emit coordinateChanged(_plannedHomePosition);
    }
}

void MissionSettingsItem::_setHomeAltFromTerrain(double terrainAltitude)
{
    // NaN stands for no terrain height; the altitude set before is kept.
    if (std::isnan(terrainAltitude)) {
        return;
    }
    qCDebug(MissionSettingsItemLog) << "MissionSettingsItem::_setHomeAltFromTerrain" << terrainAltitude;
    // Only the fact is set. Its signal carries the height on into the coordinate, and from there
    // coordinateChanged reaches the listeners.
    _plannedHomePositionAltitudeFact.setRawValue(terrainAltitude);
}

void MissionSettingsItem::_updateFlyViewHomePosition(const QGeoCoordinate &homePosition)
{
    // The vehicle's signal is connected in both views, but when planning, a vehicle reporting its
    // home must not move the home planned by the user.
    if (_flyView) {
        setCoordinate(homePosition);
    }
}
