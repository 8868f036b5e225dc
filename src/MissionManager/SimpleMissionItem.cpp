/*
 * Wraps one MAVLink mission command as a plan item with a position, an altitude and its frame,
 * editor facts, and camera and speed settings. The mission item holds the values the vehicle is
 * sent; a change of one comes back through missionItemValueChanged, which brings the altitude, the
 * flags and the plan's figures into step and marks the item dirty. Facts and sections are objects
 * made late, so accessors read either the object or a plain value kept in its place. Both loads
 * fill in the values, connect, rebuild sections and facts, and clear the dirty flag last.
 */
#include "SimpleMissionItem.h"

#include "AppSettings.h"
#include "CameraSection.h"
#include "FactMetaData.h"
#include "JsonParsing.h"
#include "MOXMAVLink.h"
#include "MOXMath.h"
#include "MissionCommandTree.h"
#include "MissionCommandUIInfo.h"
#include "MissionController.h"
#include "MissionSettingsItem.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "SpeedSection.h"
#include "Vehicle.h"
#include "MOXNumberText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaMethod>

#include <algorithm>
#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(SimpleMissionItemLog, "Plan.SimpleMissionItem")

namespace SimpleMissionItemDetail {

constexpr int cmdWaypoint = 16;          // MAV_CMD_NAV_WAYPOINT
constexpr int cmdLoiterTurns = 18;       // MAV_CMD_NAV_LOITER_TURNS
constexpr int cmdLoiterTime = 19;        // MAV_CMD_NAV_LOITER_TIME
constexpr int cmdLand = 21;              // MAV_CMD_NAV_LAND
constexpr int cmdLoiterToAlt = 31;       // MAV_CMD_NAV_LOITER_TO_ALT
constexpr int cmdVtolLand = 85;          // MAV_CMD_NAV_VTOL_LAND
constexpr int cmdNavDelay = 93;          // MAV_CMD_NAV_DELAY
constexpr int cmdConditionDelay = 112;   // MAV_CMD_CONDITION_DELAY
constexpr int cmdSetRoiLocation = 195;   // MAV_CMD_DO_SET_ROI_LOCATION
constexpr int cmdVtolTransition = 3000;  // MAV_CMD_DO_VTOL_TRANSITION
// The Int frames share the altitude reference of their plain counterparts: the constructor from a
// mission item reads both 3 and 6 as Relative. When the altitude frame is changed here, one of the
// plain numbers 0, 3 or 10 is written.
constexpr int frameGlobal = 0;           // MAV_FRAME_GLOBAL
constexpr int frameMission = 2;          // MAV_FRAME_MISSION
constexpr int frameGlobalRelativeAlt = 3;
constexpr int frameGlobalInt = 5;
constexpr int frameGlobalRelativeAltInt = 6;
constexpr int frameGlobalTerrainAlt = 10;
constexpr int frameGlobalTerrainAltInt = 11;
// Stands for a value that is not known or not specified, such as a terrain height still awaited.
// NaN is unequal even to itself, so tests for a change need std::isnan beside the plain
// comparison.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

/// Metadata shared by every simple item, made once by the first one.
struct SharedMetaData
{
    FactMetaData *altitude = nullptr;
    FactMetaData *command = nullptr;
    FactMetaData *frame = nullptr;
    FactMetaData *defaultParam = nullptr;
};

// The command tree has to exist before the first call: the command names are read from it once and
// then serve all items for the rest of the run.
SharedMetaData &sharedMetaData()
{
    // Never destroyed: items may outlive the static destruction order at exit.
    static SharedMetaData *shared = [] {
        auto *metaData = new SharedMetaData();

        metaData->altitude = new FactMetaData(FactMetaData::valueTypeDouble);
        metaData->altitude->setRawUnits(QStringLiteral("m"));
        metaData->altitude->setRawIncrement(1);
        metaData->altitude->setDecimalPlaces(1);
        metaData->altitude->setRawUserMin(0.0);
        metaData->altitude->setRawUserMax(121.92); // 400 ft

        metaData->command = new FactMetaData(FactMetaData::valueTypeUint32);
        QStringList commandNames;
        QVariantList commandValues;
        if (MissionCommandTree *tree = MissionCommandTree::instance()) {
            // Names and values are parallel lists: entry i of one belongs to entry i of the other.
            for (int command : tree->allCommandIds()) {
                commandNames << tree->rawName(command);
                commandValues << QVariant(command);
            }
        }
        metaData->command->setEnumInfo(commandNames, commandValues);

        metaData->frame = new FactMetaData(FactMetaData::valueTypeUint32);
        // The position in this list is the MAV_FRAME number, so the order must be kept:
        // MAV_FRAME_GLOBAL_TERRAIN_ALT, for instance, sits at index 10.
        const QStringList frameNames{
            QStringLiteral("MAV_FRAME_GLOBAL"), QStringLiteral("MAV_FRAME_LOCAL_NED"), QStringLiteral("MAV_FRAME_MISSION"),
            QStringLiteral("MAV_FRAME_GLOBAL_RELATIVE_ALT"), QStringLiteral("MAV_FRAME_LOCAL_ENU"), QStringLiteral("MAV_FRAME_GLOBAL_INT"),
            QStringLiteral("MAV_FRAME_GLOBAL_RELATIVE_ALT_INT"), QStringLiteral("MAV_FRAME_LOCAL_OFFSET_NED"),
            QStringLiteral("MAV_FRAME_BODY_NED"), QStringLiteral("MAV_FRAME_BODY_OFFSET_NED"), QStringLiteral("MAV_FRAME_GLOBAL_TERRAIN_ALT"),
            QStringLiteral("MAV_FRAME_GLOBAL_TERRAIN_ALT_INT"),
        };
        QVariantList frameValues;
        for (int i = 0; i < frameNames.count(); i++) {
            frameValues << QVariant(i);
        }
        metaData->frame->setEnumInfo(frameNames, frameValues);

        metaData->defaultParam = new FactMetaData(FactMetaData::valueTypeDouble);
        // Raw editing shows latitude and longitude with this description too. Seven decimals of a
        // degree are about one centimetre on the ground; fewer would visibly round a position.
        metaData->defaultParam->setDecimalPlaces(7);
        return metaData;
    }();
    return *shared;
}

// Gives 0 while the settings are not initialized, so an item can be made before they are.
double defaultMissionItemAltitude()
{
    SettingsManager *manager = SettingsManager::instance();
    if (manager && manager->initialized()) {
        return manager->appSettings()->defaultMissionItemAltitude()->rawValue().toDouble();
    }
    return 0.0;
}

// True for frames whose first two position values are latitude and longitude. The position check
// applies to these alone, as frame 2 or a local frame holds something else there.
bool globalFrame(int frame)
{
    return (frame == frameGlobal) || (frame == frameGlobalRelativeAlt) || (frame == frameGlobalInt) || (frame == frameGlobalRelativeAltInt)
        || (frame == frameGlobalTerrainAlt) || (frame == frameGlobalTerrainAltInt);
}

/// Why loaded values could not be flown, or empty: a command with a position in a global frame
/// needs a latitude and longitude on Earth (a missing one would travel as MAVLink's "unused"
/// marker), and an altitude is a number except while a terrain-relative one waits for the
/// terrain height.
QString loadedValuesProblem(const MissionCommandUIInfo *info, int sequenceNumber, int frame, double latitude, double longitude,
                            double param7, int altitudeFrame, double altitude)
{
    // Without a description nothing tells which params matter, so an unknown command is accepted
    // as it is.
    if (!info) {
        return QString();
    }
    // The limits are inclusive: latitude 90 and longitude 180 pass, latitude 90.5 is refused, and
    // so is NaN or infinity in either.
    if (info->specifiesCoordinate() && globalFrame(frame)
        && !(std::isfinite(latitude) && std::isfinite(longitude) && (std::abs(latitude) <= 90.0) && (std::abs(longitude) <= 180.0))) {
        return QCoreApplication::translate("SimpleMissionItem", "Mission item %1 has no position on Earth (latitude %2, longitude %3)")
            .arg(sequenceNumber)
            .arg(MOXNumberText::significant(latitude, QLocale::FloatingPointShortest))
            .arg(MOXNumberText::significant(longitude, QLocale::FloatingPointShortest));
    }
    if (info->specifiesCoordinate() || info->specifiesAltitudeOnly()) {
        // In the calculated frame param 7 is the sum of terrain height and altitude, such as 120 +
        // 50 = 170, and may still be NaN. The altitude itself, the 50, must be a number in all
        // frames.
        const bool waitsForTerrain = altitudeFrame == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain;
        if (!std::isfinite(altitude) || (!waitsForTerrain && !std::isfinite(param7))) {
            return QCoreApplication::translate("SimpleMissionItem", "Mission item %1 has no altitude (it must be a number)").arg(sequenceNumber);
        }
    }
    return QString();
}

} // namespace SimpleMissionItemDetail


// With forLoad the item stays unconnected and without defaults, and a load has to follow to
// complete it. Otherwise the signals are connected first, so that the defaults run through the
// same handlers as an edit.
SimpleMissionItem::SimpleMissionItem(PlanMasterController *masterController, bool flyView, bool forLoad)
    : VisualMissionItem(masterController, flyView, AnnouncesCoordinate())
{
    _editorQml = QStringLiteral("qrc:/qml/Aerivon/PlanView/SimpleItemEditor.qml");
    _setupMetaData();

    if (!forLoad) {
        _connectSignals();
        _setDefaultsForCommand();
        _rebuildFacts();
        // Setting the defaults has marked the item dirty by way of the value watcher, but a new
        // item has nothing to save yet.
        setDirty(false);
    }
}

// Wraps a copy of an existing item. The altitude frame is derived from the MAVLink frame without
// writing back, so an item that came with frame 6 keeps it while its altitude frame reads
// Relative.
SimpleMissionItem::SimpleMissionItem(PlanMasterController *masterController, bool flyView, const MissionItem &missionItem)
    : VisualMissionItem(masterController, flyView, AnnouncesCoordinate())
    , _missionItem(missionItem)
{
    _editorQml = QStringLiteral("qrc:/qml/Aerivon/PlanView/SimpleItemEditor.qml");

    switch (_missionItem.frame()) {
    case SimpleMissionItemDetail::frameGlobalTerrainAlt:
    case SimpleMissionItemDetail::frameGlobalTerrainAltInt:
        _altitudeFrame = MOXAltitudeFrame::AltitudeFrameTerrain;
        break;
    case SimpleMissionItemDetail::frameGlobal:
    case SimpleMissionItemDetail::frameGlobalInt:
        _altitudeFrame = MOXAltitudeFrame::AltitudeFrameAbsolute;
        break;
    case SimpleMissionItemDetail::frameGlobalRelativeAlt:
    case SimpleMissionItemDetail::frameGlobalRelativeAltInt:
    default:
        _altitudeFrame = MOXAltitudeFrame::AltitudeFrameRelative;
        break;
    }
    _isCurrentItem = missionItem.isCurrentItem();
    // For a command without an altitude param 7 may mean something else, so it is not taken over
    // as a height.
    _altitude = specifiesAltitude() ? _missionItem.param7() : SimpleMissionItemDetail::kNaN;

    // The fly view goes without descriptions and without noting the command info.
    // _previousVTOLModeChanged later recognises by the missing info that there are no facts to
    // renew.
    if (!flyView) {
        _setupMetaData();
    }
    _connectSignals();
    if (!flyView) {
        _rebuildFacts();
    }
    // Announced after connecting, because the entry and exit coordinate signals are emitted from a
    // connected item only.
    _announceCoordinateChanged();
    setDirty(false);
}

SimpleMissionItem::~SimpleMissionItem() = default;

// May run before or after facts exist: those already made get their descriptions here, later ones
// look at _editorMetaData as they are made.
void SimpleMissionItem::_setupMetaData()
{
    // The facts take their descriptions as they are made; the params' own ones are made as the
    // editor configures each one.
    _editorMetaData = true;
    if (_missionItem.hasFacts()) {
        missionItemFactsMade();
    }
    SimpleMissionItemDetail::SharedMetaData &shared = SimpleMissionItemDetail::sharedMetaData();
    for (Fact *fact : {_altitudeFact, _amslAltAboveTerrainFact}) {
        if (fact) {
            fact->setMetaData(shared.altitude);
        }
    }
}

// May be called again, as both loads do on an item that is already connected. Until it has run,
// the announcing methods emit their own signal but leave out the follow-up work on this item.
void SimpleMissionItem::_connectSignals()
{
    if (_signalsConnected) {
        return;
    }
    _signalsConnected = true;

    // A large mission makes thousands of items, and each connection is an allocation (each
    // sender's table of connections another): the item follows its mission item through the
    // value watcher, its own signals through the announcements that emit them, and its facts
    // (made only for an editor) through one connection each, made with them.
    _missionItem.setValueWatcher(this);
    _exitAltitudeIsEntryAltitude = true;
    if (_altitudeFact) {
        (void) connect(_altitudeFact, &Fact::rawValueChanged, this, &SimpleMissionItem::_altitudeChanged);
    }


    if (_missionController) {
        // The baseline for _plannedHomePositionChanged: a home that is later moved sideways at the
        // same altitude then causes no height announcement.
        _homeAltitudeSeen = _missionController->plannedHomePosition().altitude();
        (void) connect(_missionController, &MissionController::plannedHomePositionChanged, this,
                       &SimpleMissionItem::_plannedHomePositionChanged);
    }
}

// Receives the changed values of the mission item. Cases that break do their follow-up work first
// and are marked dirty at the end; the sequence number case marks dirty before it announces and
// returns, and auto-continue returns without marking.
void SimpleMissionItem::missionItemValueChanged(MissionItem::Value value)
{
    switch (value) {
    case MissionItem::Param1Value:
        _possibleAdditionalTimeDelayChanged();
        _possibleLoiterDistanceChanged();
        _signalIfVTOLTransitionCommand();
        break;
    case MissionItem::Param2Value:
        // NaN means that the command itself sets no speed. Param 2 is then something else, such as
        // the radius of a loiter to altitude.
        if (!std::isnan(_missionItem.specifiedFlightSpeed())) {
            emit specifiedFlightSpeedChanged();
            _tellPlan(StatusEffect);
        }
        _possibleRadiusChanged();
        break;
    case MissionItem::Param3Value:
        _possibleRadiusChanged();
        _possibleLoiterDistanceChanged();
        break;
    case MissionItem::Param4Value:
        _possibleVehicleYawChanged();
        break;
    case MissionItem::Param5Value:
    case MissionItem::Param6Value:
        _sendCoordinateChanged();
        break;
    case MissionItem::Param7Value:
        // The altitude is brought into step before the height above sea level is announced, so a
        // listener that reads both finds them agreeing.
        _altitudeFollowsParam7();
        _amslEntryAltChanged();
        break;
    case MissionItem::FrameValue:
        _altitudeFrameFollowsFrame();
        _sendFriendlyEditAllowedChanged();
        break;
    case MissionItem::AutoContinueValue:
        // Not a change to save: only what the editor offers follows it.
        _sendFriendlyEditAllowedChanged();
        return;
    case MissionItem::CommandValue:
        _commandValueChanged();
        break;
    case MissionItem::SequenceNumberValue:
        _setDirty();
        _announceSequenceNumberChanged(_missionItem.sequenceNumber());
        return;
    }
    _setDirty();
}

void SimpleMissionItem::_commandValueChanged()
{
    // A new command: its defaults, its names and flags, then its editor facts and sections
    // (however the command changes, the command dialog or the raw command choice, the item
    // gets fresh sections for it).
    _sendFriendlyEditAllowedChanged();
    // The defaults go in before the names and flags are emitted, so a listener that reads the item
    // on one of those signals finds values that fit the new command. commandChanged waits until
    // the editor facts are renewed as well.
    _setDefaultsForCommand();
    emit commandNameChanged();
    emit commandDescriptionChanged();
    emit abbreviationChanged();
    emit specifiesCoordinateChanged();
    _tellPlan(PathEffect);
    emit specifiesAltitudeOnlyChanged();
    emit isStandaloneCoordinateChanged();
    emit isLandCommandChanged();
    emit isLoiterItemChanged();
    emit showLoiterRadiusChanged();
    emit loiterDistanceChanged();
    _tellPlan(StatusEffect);
    _rebuildFacts();
    _signalIfVTOLTransitionCommand();
    _sendCommandChanged();
    _rebuildSections();
}

// Also called from _setupMetaData when the facts were there first. Without _editorMetaData, as in
// the fly view, the facts stay without these descriptions.
void SimpleMissionItem::missionItemFactsMade()
{
    if (_editorMetaData) {
        SimpleMissionItemDetail::SharedMetaData &shared = SimpleMissionItemDetail::sharedMetaData();
        _missionItem.commandFact()->setMetaData(shared.command);
        _missionItem.frameFact()->setMetaData(shared.frame);
    }
}

// Callers assign _altitudeFrame first. A connected item then updates the MAVLink frame and param 7
// before altitudeFrameChanged is emitted, so listeners find the frame, the altitude and the sea
// level height agreeing.
void SimpleMissionItem::_announceAltitudeFrameChanged()
{
    if (_signalsConnected) {
        _setDirty();
        _altitudeFrameChanged();
        _amslEntryAltChanged();
    }
    emit altitudeFrameChanged();
    _tellPlan(PathEffect);
}

// Entry and exit are both the item's own position, so the three signals carry the same coordinate.
// load() also calls this with an unchanged position, to get the terrain height looked up.
void SimpleMissionItem::_announceCoordinateChanged()
{
    const QGeoCoordinate coordinate = this->coordinate();
    _coordinateAboutToBeAnnounced();
    emit coordinateChanged(coordinate);
    if (_signalsConnected) {
        emit entryCoordinateChanged(coordinate);
        emit exitCoordinateChanged(coordinate);
    }
    _tellPlan(CoordinateEffect);
}

// Friendly and raw editing list different facts, so the lists are renewed before anyone is told.
void SimpleMissionItem::_announceRawEditChanged()
{
    if (_signalsConnected) {
        _rebuildFacts();
    }
    emit rawEditChanged(rawEdit());
}

void SimpleMissionItem::_announceSequenceNumberChanged(int sequenceNumber)
{
    if (_signalsConnected) {
        _updateLastSequenceNumber();
    }
    emit sequenceNumberChanged(sequenceNumber);
    _tellPlan(ShownEffect);
}

void SimpleMissionItem::_terrainAltitudeAboutToBeAnnounced()
{
    // The order matters: in the calculated frame _terrainAltChanged rewrites param 7, which
    // amslEntryAlt then returns.
    if (_signalsConnected) {
        _terrainAltChanged();
        _amslEntryAltChanged();
    }
}

void SimpleMissionItem::_wizardModeAboutToBeAnnounced()
{
    // readyForSaveState looks at the wizard mode before anything else, so its answer can change
    // with the mode.
    if (_signalsConnected) {
        emit readyForSaveStateChanged();
        _tellPlan(ReadyForSaveEffect);
    }
}

// Only a relative altitude depends on home: 50 m over a home at 100 m is 150 m above sea level,
// and 170 m once home is at 120 m. The home altitude is noted even when nothing is announced, so
// the next call compares with the latest one.
void SimpleMissionItem::_plannedHomePositionChanged()
{
    const double homeAltitude = _missionController ? _missionController->plannedHomePosition().altitude() : SimpleMissionItemDetail::kNaN;
    // Two NaN values count as unchanged; a plain comparison would report a change at each call
    // while home has no altitude.
    const bool unchanged = (homeAltitude == _homeAltitudeSeen) || (std::isnan(homeAltitude) && std::isnan(_homeAltitudeSeen));
    _homeAltitudeSeen = homeAltitude;
    if (unchanged || (_altitudeFrame != MOXAltitudeFrame::AltitudeFrameRelative)) {
        return;
    }
    // The exit altitude follows the entry altitude's announcement.
    _amslEntryAltChanged();
}

// Makes the fact on first use. From then on the fact holds the altitude and _altitude is no longer
// kept up, so other code has to go through altitudeValue and setAltitudeValue.
Fact *SimpleMissionItem::altitude()
{
    if (!_altitudeFact) {
        _altitudeFact = new Fact(0, QStringLiteral("Altitude"), FactMetaData::valueTypeDouble, this);
        if (_editorMetaData) {
            _altitudeFact->setMetaData(SimpleMissionItemDetail::sharedMetaData().altitude);
        }
        // Set before the connection is made, so that making the fact does not count as an edit of
        // the altitude.
        _altitudeFact->setRawValue(_altitude);
        if (_signalsConnected) {
            (void) connect(_altitudeFact, &Fact::rawValueChanged, this, &SimpleMissionItem::_altitudeChanged);
        }
    }
    return _altitudeFact;
}

// Takes over the plain value in the same way as altitude(). It has no change connection, since the
// height is a result that _terrainAltChanged works out and not an input.
Fact *SimpleMissionItem::amslAltAboveTerrain()
{
    if (!_amslAltAboveTerrainFact) {
        _amslAltAboveTerrainFact = new Fact(0, QStringLiteral("Alt above terrain"), FactMetaData::valueTypeDouble, this);
        if (_editorMetaData) {
            _amslAltAboveTerrainFact->setMetaData(SimpleMissionItemDetail::sharedMetaData().altitude);
        }
        _amslAltAboveTerrainFact->setRawValue(_amslAltAboveTerrain);
    }
    return _amslAltAboveTerrainFact;
}

double SimpleMissionItem::altitudeValue() const
{
    return _altitudeFact ? _altitudeFact->rawValue().toDouble() : _altitude;
}

// With a fact, its change signal leads to _altitudeChanged; without one, the method is called
// directly. Both ways end in the same update of param 7.
void SimpleMissionItem::setAltitudeValue(double altitude)
{
    if (_altitudeFact) {
        _altitudeFact->setRawValue(altitude);
        return;
    }
    // As the fact takes it: the same number (NaN as NaN) changes nothing.
    if ((altitude == _altitude) || (std::isnan(altitude) && std::isnan(_altitude))) {
        return;
    }
    _altitude = altitude;
    if (_signalsConnected) {
        _altitudeChanged();
    }
}

double SimpleMissionItem::amslAltAboveTerrainValue() const
{
    return _amslAltAboveTerrainFact ? _amslAltAboveTerrainFact->rawValue().toDouble() : _amslAltAboveTerrain;
}

void SimpleMissionItem::_setAmslAltAboveTerrainValue(double amslAltitude)
{
    if (_amslAltAboveTerrainFact) {
        _amslAltAboveTerrainFact->setRawValue(amslAltitude);
    } else {
        _amslAltAboveTerrain = amslAltitude;
    }
}

// Takes param numbers from 1 to 7; a number outside 1 to 6 lands in param 7.
void SimpleMissionItem::_setParamValue(int param, double value)
{
    switch (param) {
    case 1:
        _missionItem.setParam1(value);
        break;
    case 2:
        _missionItem.setParam2(value);
        break;
    case 3:
        _missionItem.setParam3(value);
        break;
    case 4:
        _missionItem.setParam4(value);
        break;
    case 5:
        _missionItem.setParam5(value);
        break;
    case 6:
        _missionItem.setParam6(value);
        break;
    default:
        _missionItem.setParam7(value);
        break;
    }
}

void SimpleMissionItem::_previousVTOLModeAboutToBeAnnounced()
{
    if (_signalsConnected) {
        _previousVTOLModeChanged();
    }
}

void SimpleMissionItem::_previousVTOLModeChanged()
{
    // A fly view item edits nothing and never built its editor facts: the first figures of a
    // downloaded mission would otherwise build them for every item.
    if (_flyView && !_factsCommandInfo) {
        return;
    }
    // The same command can have another description in another VTOL mode. The info pointers can be
    // compared because the tree keeps its descriptions, and the facts are renewed only when the
    // description or the raw editing state differs.
    if ((_commandInfo() != _factsCommandInfo) || (rawEdit() != _factsRawEdit)) {
        _rebuildFacts();
    }
}

// ---- command metadata ----

const SimpleMissionItem::CommandInfoCache &SimpleMissionItem::_cachedCommandInfo() const
{
    // The description depends on the command, the VTOL mode before the item and the vehicle's
    // firmware and vehicle classes. All four are compared on each call, so code that changes one
    // of them need not clear the cache.
    const int command = this->command();
    const int firmwareClass = MissionCommandTree::firmwareClass(_controllerVehicle);
    const int vehicleClass = MissionCommandTree::vehicleClass(_controllerVehicle);
    CommandInfoCache &cache = _commandInfoCache;
    if (!cache.valid || (cache.command != command) || (cache.vtolMode != _previousVTOLMode) || (cache.firmwareClass != firmwareClass)
        || (cache.vehicleClass != vehicleClass)) {
        // The tree keeps every description it hands out for as long as it lives.
        MissionCommandTree *tree = MissionCommandTree::instance();
        // Without a tree the entry stays invalid, so the next call looks again and does not settle
        // on an empty answer.
        cache.valid = tree != nullptr;
        cache.command = command;
        cache.vtolMode = _previousVTOLMode;
        cache.firmwareClass = firmwareClass;
        cache.vehicleClass = vehicleClass;
        cache.info = tree ? tree->getUIInfo(_controllerVehicle, _previousVTOLMode, command) : nullptr;
        cache.landCommand = tree && tree->isLandCommand(command);
        cache.specifiesCoordinate = cache.info && cache.info->specifiesCoordinate();
        cache.standaloneCoordinate = cache.info && cache.info->isStandaloneCoordinate();
        cache.specifiesAltitudeOnly = cache.info && cache.info->specifiesAltitudeOnly();
    }
    return cache;
}

MissionCommandUIInfo *SimpleMissionItem::_commandInfo() const
{
    return _cachedCommandInfo().info;
}

bool SimpleMissionItem::_isVehicleClass(int vehicleClass) const
{
    return MissionCommandTree::vehicleClass(_controllerVehicle) == vehicleClass;
}

bool SimpleMissionItem::isLandCommand() const
{
    return _cachedCommandInfo().landCommand;
}

bool SimpleMissionItem::isStandaloneCoordinate() const
{
    return _cachedCommandInfo().standaloneCoordinate;
}

bool SimpleMissionItem::specifiesCoordinate() const
{
    return _cachedCommandInfo().specifiesCoordinate;
}

bool SimpleMissionItem::specifiesAltitudeOnly() const
{
    return _cachedCommandInfo().specifiesAltitudeOnly;
}

bool SimpleMissionItem::specifiesAltitude() const
{
    return specifiesCoordinate() || specifiesAltitudeOnly();
}

QString SimpleMissionItem::category() const
{
    const MissionCommandUIInfo *info = _commandInfo();
    return info ? info->category() : QString();
}

QString SimpleMissionItem::commandDescription() const
{
    if (const MissionCommandUIInfo *info = _commandInfo()) {
        return info->description();
    }
    qCWarning(SimpleMissionItemLog) << "Should not ask for command description on unknown command";
    return commandName();
}

QString SimpleMissionItem::commandName() const
{
    if (const MissionCommandUIInfo *info = _commandInfo()) {
        return info->friendlyName();
    }
    qCWarning(SimpleMissionItemLog) << "Request for command name on unknown command";
    return tr("Unknown: %1").arg(command());
}

// A command that is not listed gives an empty string, which callers have to allow for.
QString SimpleMissionItem::abbreviation() const
{
    switch (command()) {
    case 17:
    case SimpleMissionItemDetail::cmdLoiterTurns:
    case SimpleMissionItemDetail::cmdLoiterTime:
    case SimpleMissionItemDetail::cmdLoiterToAlt:
        return tr("Loiter");
    case SimpleMissionItemDetail::cmdLand:
        return tr("Land");
    case 22:
        return tr("Takeoff");
    case 84:
        return tr("Transition Direction");
    case SimpleMissionItemDetail::cmdVtolLand:
        return tr("VTOL Land");
    case SimpleMissionItemDetail::cmdSetRoiLocation:
    case 201:
        return tr("ROI");
    default:
        return QString();
    }
}

// ---- position and altitude ----

QGeoCoordinate SimpleMissionItem::coordinate() const
{
    // An unset latitude or longitude gives an invalid coordinate, not one with NaN inside. The
    // result has no altitude; heights are read through amslEntryAlt or the altitude value.
    const double latitude = _missionItem.param5();
    const double longitude = _missionItem.param6();
    if (std::isnan(latitude) || std::isnan(longitude)) {
        return QGeoCoordinate();
    }
    return QGeoCoordinate(latitude, longitude);
}

void SimpleMissionItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    // The altitude is edited through the altitude fact, never through the coordinate.
    if ((_missionItem.param5() == coordinate.latitude()) && (_missionItem.param6() == coordinate.longitude())) {
        return;
    }
    // One move, one announcement: the half-moved position (new latitude, old longitude) is
    // never announced.
    _settingCoordinate = true;
    _missionItem.setParam5(coordinate.latitude());
    _missionItem.setParam6(coordinate.longitude());
    _settingCoordinate = false;
    // The two params still reached missionItemValueChanged and marked the item dirty; only their
    // announcements were held back, and this one takes their place.
    _announceCoordinateChanged();
}

QString SimpleMissionItem::_altitudeFrameName(int altitudeFrame)
{
    switch (altitudeFrame) {
    case MOXAltitudeFrame::AltitudeFrameMixed:
        return QStringLiteral("AltitudeFrameMixed");
    case MOXAltitudeFrame::AltitudeFrameNone:
        return QStringLiteral("AltitudeFrameNone");
    default:
        return QString::number(altitudeFrame);
    }
}

// Relative 50 over a home at 100 gives 150, and terrain 50 over ground at 80 gives 130; in the
// absolute and the calculated frame param 7 is already a height above sea level. NaN passes
// through the sums, so an unknown home or terrain height gives NaN.
double SimpleMissionItem::amslEntryAlt() const
{
    switch (_altitudeFrame) {
    case MOXAltitudeFrame::AltitudeFrameRelative:
        // Without a settings item the plan has no home to add, so the relative altitude cannot be
        // converted.
        if (_missionController && _missionController->settingsItem()) {
            return _missionItem.param7() + _missionController->plannedHomePosition().altitude();
        }
        return SimpleMissionItemDetail::kNaN;
    case MOXAltitudeFrame::AltitudeFrameTerrain:
        return _missionItem.param7() + _terrainAltitude;
    case MOXAltitudeFrame::AltitudeFrameAbsolute:
    case MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain:
        return _missionItem.param7();
    default:
        qCWarning(SimpleMissionItemLog).noquote()
            << "Internal Error SimpleMissionItem::amslEntryAlt: Invalid altitudeFrame:" + _altitudeFrameName(_altitudeFrame);
        return SimpleMissionItemDetail::kNaN;
    }
}

void SimpleMissionItem::setAltitudeFrame(int altitudeFrame)
{
    // This test also ends a round trip: _altitudeFrameChanged sets the MAVLink frame, the watcher
    // calls _altitudeFrameFollowsFrame, and that arrives here with the frame already in place.
    if (_altitudeFrame != altitudeFrame) {
        _altitudeFrame = altitudeFrame;
        _announceAltitudeFrameChanged();
    }
}

void SimpleMissionItem::_altitudeFrameChanged()
{
    switch (_altitudeFrame) {
    case MOXAltitudeFrame::AltitudeFrameRelative:
        _missionItem.setFrame(SimpleMissionItemDetail::frameGlobalRelativeAlt);
        break;
    case MOXAltitudeFrame::AltitudeFrameAbsolute:
        _missionItem.setFrame(SimpleMissionItemDetail::frameGlobal);
        break;
    case MOXAltitudeFrame::AltitudeFrameTerrain:
        _missionItem.setFrame(SimpleMissionItemDetail::frameGlobalTerrainAlt);
        break;
    case MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain:
        // The vehicle gets a plain height above sea level in this frame. The old param 7 had
        // another reference, so it becomes NaN until the terrain height is known and the sum can
        // be made.
        _missionItem.setFrame(SimpleMissionItemDetail::frameGlobal);
        _missionItem.setParam7(SimpleMissionItemDetail::kNaN);
        _setAmslAltAboveTerrainValue(SimpleMissionItemDetail::kNaN);
        break;
    case MOXAltitudeFrame::AltitudeFrameMixed:
        qCWarning(SimpleMissionItemLog) << "Internal Error SimpleMissionItem::_altitudeFrameChanged: Invalid altitudeFrame == AltitudeFrameMixed";
        break;
    case MOXAltitudeFrame::AltitudeFrameNone:
        qCWarning(SimpleMissionItemLog) << "Internal Error SimpleMissionItem::_altitudeFrameChanged: Invalid altitudeFrame == AltitudeFrameNone";
        break;
    default:
        break;
    }
    // Runs for each new frame, even though the altitude number is the same: the number now has
    // another reference, so param 7 and the terrain sum have to be worked out again.
    _altitudeChanged();
}

void SimpleMissionItem::_altitudeChanged()
{
    if (!specifiesAltitude()) {
        return;
    }
    if ((_altitudeFrame == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain) || (_altitudeFrame == MOXAltitudeFrame::AltitudeFrameTerrain)) {
        // Wiped first, so that an outdated sum cannot remain and _terrainAltChanged works it out
        // again from the new altitude.
        _setAmslAltAboveTerrainValue(SimpleMissionItemDetail::kNaN);
        _terrainAltChanged();
    }
    // In the calculated frame _terrainAltChanged has just written the sea level height to param 7.
    // Writing the altitude there too would send the height above ground, 50, in place of the sum,
    // 170.
    if (_altitudeFrame != MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain) {
        _missionItem.setParam7(altitudeValue());
    }
}

// A raw edit of the MAVLink frame to one the altitude frames express moves the altitude frame
// along, so that the altitude choice, the heights above sea level and a saved plan (whose
// altitude mode sets the frame on load) agree with what the vehicle is sent. Frame 0 is also
// the calculated frame's, which stays.
void SimpleMissionItem::_altitudeFrameFollowsFrame()
{
    if (!specifiesAltitude()) {
        return;
    }
    int altitudeFrame = _altitudeFrame;
    switch (_missionItem.frame()) {
    case SimpleMissionItemDetail::frameGlobalRelativeAlt:
        altitudeFrame = MOXAltitudeFrame::AltitudeFrameRelative;
        break;
    case SimpleMissionItemDetail::frameGlobalTerrainAlt:
        altitudeFrame = MOXAltitudeFrame::AltitudeFrameTerrain;
        break;
    case SimpleMissionItemDetail::frameGlobal:
        if (_altitudeFrame != MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain) {
            altitudeFrame = MOXAltitudeFrame::AltitudeFrameAbsolute;
        }
        break;
    // Other frames, the Int ones among them, leave the altitude choice alone. friendlyEditAllowed
    // refuses them for an item with an altitude, so such an item is edited raw.
    default:
        break;
    }
    setAltitudeFrame(altitudeFrame);
}

// Param 7 is the item's altitude in every frame but the calculated one (there it is derived
// from the altitude and the terrain). A raw edit of it moves the altitude fact along, so that
// the editor, the item list and a saved plan (whose altitude key wins over param 7 on load)
// hold what the vehicle is sent.
void SimpleMissionItem::_altitudeFollowsParam7()
{
    if (!specifiesAltitude() || (_altitudeFrame == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain)) {
        return;
    }
    const double param7 = _missionItem.param7();
    // The comparison ends the round trip in which a new altitude writes param 7 and param 7 leads
    // back here. NaN and infinity are not taken over as an altitude.
    if (std::isfinite(param7) && !fuzzyCompare(param7, altitudeValue())) {
        setAltitudeValue(param7);
    }
}

// Works out altitude plus terrain height: 50 over ground at 120.5 gives 170.5. The calculated
// frame also puts the sum into param 7, while the terrain frame leaves 50 there, because the
// vehicle itself refers that altitude to the terrain.
void SimpleMissionItem::_terrainAltChanged()
{
    if (!specifiesAltitude()) {
        return;
    }
    const bool calcAboveTerrain = _altitudeFrame == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain;
    if (!calcAboveTerrain && (_altitudeFrame != MOXAltitudeFrame::AltitudeFrameTerrain)) {
        return;
    }

    // While the terrain height is unknown there is no sum. In the calculated frame the NaN in
    // param 7 is also what makes readyForSaveState answer that terrain data is awaited.
    if (std::isnan(_terrainAltitude)) {
        if (calcAboveTerrain) {
            _missionItem.setParam7(SimpleMissionItemDetail::kNaN);
        }
        _setAmslAltAboveTerrainValue(SimpleMissionItemDetail::kNaN);
    } else {
        const double amslAltitude = altitudeValue() + _terrainAltitude;
        if (!fuzzyCompare(amslAltitude, amslAltAboveTerrainValue())) {
            if (calcAboveTerrain) {
                _missionItem.setParam7(amslAltitude);
            }
            _setAmslAltAboveTerrainValue(amslAltitude);
        }
    }
    emit readyForSaveStateChanged();
    _tellPlan(ReadyForSaveEffect);
}

// Changes the altitude of any command that has one, apart from the two land commands, whose
// altitude belongs to the touchdown point and not to the flight.
void SimpleMissionItem::applyNewAltitude(double newAltitude)
{
    const MissionCommandUIInfo *info = _commandInfo();
    if (info && (info->specifiesCoordinate() || info->specifiesAltitudeOnly()) && (command() != SimpleMissionItemDetail::cmdLand) && (command() != SimpleMissionItemDetail::cmdVtolLand)) {
        setAltitudeValue(newAltitude);
    }
}

// ---- sequence numbers and sections ----

void SimpleMissionItem::setSequenceNumber(int sequenceNumber)
{
    _missionItem.setSequenceNumber(sequenceNumber);
    _announceSequenceNumberChanged(sequenceNumber);
    emit abbreviationChanged();
    _tellPlan(ShownEffect);
}

// Item 5 with two camera commands and one speed command ends at 8, whether the sections are built
// or folded. Folding drops the section objects and unfolding empties the folded store, so no
// command is counted twice.
int SimpleMissionItem::lastSequenceNumber() const
{
    int last = sequenceNumber();
    if (_cameraSection) {
        last += _cameraSection->itemCount();
    }
    if (_speedSection) {
        last += _speedSection->itemCount();
    }
    if (_foldedSections) {
        last += int(_foldedSections->cameraCommands.count() + _foldedSections->speedCommands.count());
    }
    return last;
}

void SimpleMissionItem::_updateLastSequenceNumber()
{
    emit lastSequenceNumberChanged(lastSequenceNumber());
    _tellPlan(SequenceNumbersEffect);
}

QObject *SimpleMissionItem::speedSection() const { return speedSectionObject(); }
QObject *SimpleMissionItem::cameraSection() const { return cameraSectionObject(); }

// Makes a list when its first fact arrives, with the item as parent. A list can therefore still be
// null, which the rebuild methods check before they clear it.
QmlObjectListModel *SimpleMissionItem::_factList(QmlObjectListModel *&list) const
{
    if (!list) {
        list = new QmlObjectListModel(const_cast<SimpleMissionItem *>(this));
    }
    return list;
}

// Makes the section if there is none, and unfolds both sections on the way. Code that wants just a
// figure reads specifiedGimbalYaw, specifiedGimbalPitch or specifiedFlightSpeed, which leave the
// folded form alone.
CameraSection *SimpleMissionItem::cameraSectionObject() const
{
    _unfoldSections();
    _buildCameraSection();
    return _cameraSection;
}

SpeedSection *SimpleMissionItem::speedSectionObject() const
{
    _unfoldSections();
    _buildSpeedSection();
    return _speedSection;
}

// Availability is set before the signals are connected, so making a section for a waypoint neither
// marks the item dirty nor announces new numbers. The item is const here because the const getters
// build sections on demand.
void SimpleMissionItem::_adoptSection(Section *section) const
{
    auto *self = const_cast<SimpleMissionItem *>(this);
    if (command() == SimpleMissionItemDetail::cmdWaypoint) {
        section->setAvailable(true);
    }
    (void) connect(section, &Section::dirtyChanged, self, &SimpleMissionItem::_sectionDirtyChanged);
    (void) connect(section, &Section::itemCountChanged, self, &SimpleMissionItem::_updateLastSequenceNumber);
}

void SimpleMissionItem::_buildCameraSection() const
{
    if (_cameraSection) {
        return;
    }
    auto *self = const_cast<SimpleMissionItem *>(this);
    _cameraSection = new CameraSection(_masterController, self);
    _adoptSection(_cameraSection);
    (void) connect(_cameraSection, &Section::availableChanged, self, [self]() {
        // The item takes its gimbal figures from the section only while that is available, so a
        // change of availability can change both of them.
        emit self->specifiedGimbalYawChanged();
        emit self->specifiedGimbalPitchChanged();
        self->_tellPlan(StatusEffect);
    });
    (void) connect(_cameraSection, &CameraSection::specifiedGimbalPitchChanged, self, [self]() {
        emit self->specifiedGimbalPitchChanged();
        self->_tellPlan(StatusEffect);
    });
    (void) connect(_cameraSection, &CameraSection::specifiedGimbalYawChanged, self, [self]() {
        emit self->specifiedGimbalYawChanged();
        self->_tellPlan(StatusEffect);
    });
    // The flight status may have arrived before this section was made. Without this step the
    // section would show its initial values until the next status.
    if (_flightStatusSeen) {
        self->_showFlightStatusInSections();
    }
}

void SimpleMissionItem::_buildSpeedSection() const
{
    if (_speedSection) {
        return;
    }
    auto *self = const_cast<SimpleMissionItem *>(this);
    _speedSection = new SpeedSection(_masterController, self);
    _adoptSection(_speedSection);
    (void) connect(_speedSection, &SpeedSection::specifiedFlightSpeedChanged, self, [self]() {
        emit self->specifiedFlightSpeedChanged();
        self->_tellPlan(StatusEffect);
    });
    if (_flightStatusSeen) {
        self->_showFlightStatusInSections();
    }
}

void SimpleMissionItem::_rebuildSections()
{
    // Sections nobody has asked for yet stay unbuilt; built ones are replaced by fresh ones
    // for the new command.
    _unfoldSections();
    // Read after unfolding, so that folded sections count as built and are replaced like the
    // others. Settings of the former command are not carried over.
    const bool cameraBuilt = _cameraSection;
    const bool speedBuilt = _speedSection;
    if (cameraBuilt) {
        // Deleted later and not at once, because a view or a caller further up may still be using
        // the old section during this change.
        _cameraSection->deleteLater();
        _cameraSection = nullptr;
        _buildCameraSection();
    }
    if (speedBuilt) {
        _speedSection->deleteLater();
        _speedSection = nullptr;
        _buildSpeedSection();
    }
    if (cameraBuilt || speedBuilt) {
        // An item that is not connected yet is still being loaded, and filling it is not an edit.
        if (_signalsConnected) {
            _setDirty();
            _updateLastSequenceNumber();
        }
        emit cameraSectionChanged(_cameraSection);
        emit speedSectionChanged(_speedSection);
    }
    emit lastSequenceNumberChanged(lastSequenceNumber());
    _tellPlan(SequenceNumbersEffect);
}

void SimpleMissionItem::scanForSections(QmlObjectListModel *visualItems, int scanIndex)
{
    // Only a waypoint has sections that take items, and only the items of a few commands: a
    // section not built yet is made only when the item it would start with follows (the
    // camera's first, then the speed's after what the camera's took).
    const auto mayBuild = [this, visualItems, scanIndex](bool (*mayTakeCommand)(int)) {
        // When this waypoint is the last item, scanIndex equals the count and there is no next
        // item to look at.
        const auto *next = (scanIndex < visualItems->count()) ? visualItems->value<SimpleMissionItem *>(scanIndex) : nullptr;
        return (command() == SimpleMissionItemDetail::cmdWaypoint) && next && mayTakeCommand(next->command());
    };
    _unfoldSections();
    if (!_cameraSection && mayBuild(&CameraSection::mayTakeCommand)) {
        _buildCameraSection();
    }
    if (_cameraSection && _cameraSection->available()) {
        (void) _cameraSection->scanForSection(visualItems, scanIndex);
    }
    if (!_speedSection && mayBuild(&SpeedSection::mayTakeCommand)) {
        _buildSpeedSection();
    }
    // The same index serves both scans because the camera section takes its items out of the list.
    // With a waypoint at 3, camera items at 4 and 5 and a speed item at 6, the speed item has
    // moved up to 4 by now.
    if (_speedSection && _speedSection->available()) {
        (void) _speedSection->scanForSection(visualItems, scanIndex);
    }
    // Kept as plain commands until something asks for a section (in the plan view, the
    // item's editor): the scan runs before the item is handed to any view, so no view holds
    // the sections folded here.
    _foldSections();
}

void SimpleMissionItem::_foldSections()
{
    // Only sections that a scan has just filled are kept as commands: one that something else
    // asked for, or that is not available to this command, stays as it is.
    if ((!_cameraSection && !_speedSection) || (_cameraSection && !_cameraSection->available())
        || (_speedSection && !_speedSection->available())) {
        return;
    }
    auto folded = std::make_unique<FoldedSections>();
    // Has the section write its commands as for a save and copies their values. The temporary
    // items have no parent and are deleted here. Their sequence numbers are dropped, since
    // appendMissionItems gives new ones from the item's place in the mission.
    const auto keep = [](Section *section, QList<FoldedCommand> &commands) {
        QList<MissionItem *> items;
        int seqNum = 0;
        section->appendItems(items, nullptr, seqNum);
        for (const MissionItem *item : std::as_const(items)) {
            commands.append(FoldedCommand{item->command(), item->frame(), item->autoContinue(),
                                          {item->param1(), item->param2(), item->param3(), item->param4(), item->param5(), item->param6(), item->param7()}});
        }
        qDeleteAll(items);
    };
    if (_cameraSection) {
        folded->camera = true;
        // The figures are stored beside the commands so that the flight status can be worked out
        // without making the section again.
        folded->gimbalYaw = _cameraSection->specifiedGimbalYaw();
        folded->gimbalPitch = _cameraSection->specifiedGimbalPitch();
        keep(_cameraSection, folded->cameraCommands);
        // An immediate delete depends on nothing outside holding the section, which is true only
        // at this moment of a scan.
        delete _cameraSection;
        _cameraSection = nullptr;
    }
    if (_speedSection) {
        folded->speed = true;
        // Whether a speed is specified is stored apart from the speed, because the section has a
        // speed value even when it does not command one.
        folded->specifiesFlightSpeed = _speedSection->specifyFlightSpeed();
        folded->flightSpeed = _speedSection->flightSpeed()->rawValue().toDouble();
        keep(_speedSection, folded->speedCommands);
        delete _speedSection;
        _speedSection = nullptr;
    }
    _foldedSections = std::move(folded);
}

void SimpleMissionItem::_unfoldSections() const
{
    if (!_foldedSections) {
        return;
    }
    // Emptied before the sections are built, so that commands are not counted both as folded and
    // as built, and a nested call returns at once.
    const std::unique_ptr<FoldedSections> folded = std::move(_foldedSections);
    auto *self = const_cast<SimpleMissionItem *>(this);
    // The sections take their commands again as a download's scan gives them, with the same
    // figures: nothing of the item changes, so nothing is announced.
    const auto take = [self](Section *section, const QList<FoldedCommand> &commands) {
        // The section is already connected to the item at this point. With its signals blocked,
        // the scan neither marks the item dirty nor announces new sequence numbers.
        const QSignalBlocker blocker(section);
        QmlObjectListModel items;
        for (const FoldedCommand &command : commands) {
            const MissionItem item(0, command.command, command.frame, command.params[0], command.params[1], command.params[2],
                                   command.params[3], command.params[4], command.params[5], command.params[6], command.autoContinue, false);
            // scanForSection works on visual items, so each stored command is wrapped in one for
            // the time of the scan.
            items.append(new SimpleMissionItem(self->_masterController, self->flyView(), item));
        }
        (void) section->scanForSection(&items, 0);
        items.clearAndDeleteContents();
        // Sections of a clean item must be clean as well; for an item with unsaved changes the
        // state left by the scan stays.
        if (!self->_dirty) {
            section->setDirty(false);
        }
    };
    if (folded->camera) {
        _buildCameraSection();
        take(_cameraSection, folded->cameraCommands);
    }
    if (folded->speed) {
        _buildSpeedSection();
        take(_speedSection, folded->speedCommands);
    }
    if (_flightStatusSeen) {
        self->_showFlightStatusInSections();
    }
}

// Looks at the built section, then at the folded figures, and last at the command itself, which
// may be a speed command in its own right. Reading the speed does not unfold anything.
double SimpleMissionItem::specifiedFlightSpeed() const
{
    if (_speedSection && _speedSection->specifyFlightSpeed()) {
        return _speedSection->flightSpeed()->rawValue().toDouble();
    }
    if (_foldedSections && _foldedSections->specifiesFlightSpeed) {
        return _foldedSections->flightSpeed;
    }
    return _missionItem.specifiedFlightSpeed();
}

double SimpleMissionItem::specifiedGimbalYaw() const
{
    // Folded figures need no availability test, because _foldSections keeps only sections that are
    // available.
    if (_foldedSections && _foldedSections->camera) {
        return _foldedSections->gimbalYaw;
    }
    return (_cameraSection && _cameraSection->available()) ? _cameraSection->specifiedGimbalYaw() : _missionItem.specifiedGimbalYaw();
}

double SimpleMissionItem::specifiedGimbalPitch() const
{
    if (_foldedSections && _foldedSections->camera) {
        return _foldedSections->gimbalPitch;
    }
    return (_cameraSection && _cameraSection->available()) ? _cameraSection->specifiedGimbalPitch() : _missionItem.specifiedGimbalPitch();
}

double SimpleMissionItem::specifiedVehicleYaw() const
{
    // Param 4 is read as a yaw for a waypoint alone; for any other command the answer is NaN,
    // meaning no yaw specified.
    return (command() == SimpleMissionItemDetail::cmdWaypoint) ? _missionItem.param4() : SimpleMissionItemDetail::kNaN;
}

void SimpleMissionItem::setMissionFlightStatus(const MissionFlightStatus &status)
{
    VisualMissionItem::setMissionFlightStatus(status);

    // The figures are kept beyond this call for sections that are built or unfolded later.
    _flightStatusSeen = true;
    _statusVehicleSpeed = status.vehicleSpeed;
    _statusGimbalYaw = status.gimbalYaw;
    _statusGimbalPitch = status.gimbalPitch;
    _showFlightStatusInSections();
}

void SimpleMissionItem::_showFlightStatusInSections()
{
    // Show, for an item that does not change them, the speed and gimbal angles in force here.
    if (_speedSection && _speedSection->available() && !_speedSection->specifyFlightSpeed()
        && !fuzzyCompare(_speedSection->flightSpeed()->rawValue().toDouble(), _statusVehicleSpeed)) {
        _speedSection->flightSpeed()->setRawValue(_statusVehicleSpeed);
    }
    if (_cameraSection && _cameraSection->available() && !_cameraSection->specifyGimbal()) {
        // NaN means that no angle is in force, and the shown one then stays. A value equal to the
        // shown one is not written again, which avoids needless change signals from the fact.
        if (!std::isnan(_statusGimbalYaw) && !fuzzyCompare(_statusGimbalYaw, _cameraSection->gimbalYaw()->rawValue().toDouble())) {
            _cameraSection->gimbalYaw()->setRawValue(_statusGimbalYaw);
        }
        if (!std::isnan(_statusGimbalPitch) && !fuzzyCompare(_statusGimbalPitch, _cameraSection->gimbalPitch()->rawValue().toDouble())) {
            _cameraSection->gimbalPitch()->setRawValue(_statusGimbalPitch);
        }
    }
}

// For these three commands param 1 is a time in seconds: the hold at a waypoint or the length of
// the delay. Other commands count as adding none.
double SimpleMissionItem::additionalTimeDelay() const
{
    switch (command()) {
    case SimpleMissionItemDetail::cmdWaypoint:
    case SimpleMissionItemDetail::cmdNavDelay:
    case SimpleMissionItemDetail::cmdConditionDelay:
        return _missionItem.param1();
    default:
        return 0;
    }
}

// Wizard mode is answered first, whatever the altitude holds. After that a NaN in param 7 of a
// command with an altitude means that the terrain height is still awaited.
VisualMissionItem::ReadyForSaveState SimpleMissionItem::readyForSaveState() const
{
    if (_wizardMode) {
        return NotReadyForSaveData;
    }
    if (specifiesAltitude() && std::isnan(_missionItem.param7())) {
        return NotReadyForSaveTerrain;
    }
    return ReadyForSave;
}

// ---- dirty state ----

void SimpleMissionItem::setDirty(bool dirty)
{
    // Clearing is passed down to the sections, setting is not: a change in a section comes up by
    // itself through _sectionDirtyChanged. The signal is emitted even when the state was already
    // the same.
    _dirty = dirty;
    if (!dirty) {
        if (_cameraSection) {
            _cameraSection->setDirty(false);
        }
        if (_speedSection) {
            _speedSection->setDirty(false);
        }
    }
    emit dirtyChanged(dirty);
}

// Held back while the editor facts are being configured, since giving a param its name and limits
// is not an edit of the mission.
void SimpleMissionItem::_setDirty()
{
    if (!_ignoreDirtyChangeSignals) {
        _dirty = true;
        emit dirtyChanged(true);
    }
}

// Unlike _setDirty, this takes effect even while dirty changes are being ignored.
void SimpleMissionItem::_markDirty()
{
    _dirty = true;
    emit dirtyChanged(true);
}

void SimpleMissionItem::_sectionDirtyChanged(bool dirty)
{
    // A section that becomes clean does not make the item clean, as the item may have other
    // unsaved changes.
    if (dirty) {
        _dirty = true;
        emit dirtyChanged(true);
    }
}

// Tells whether the change behind a signal already reaches the plan through _tellPlan, so that it
// need not be followed on this item separately. A signal belongs in the list only if the matching
// effect is told wherever it is emitted.
bool SimpleMissionItem::changeSharedlyAnnounced(const QMetaMethod &signal) const
{
    static const QMetaMethod announced[] = {
        // With its coordinate (a coordinate effect).
        QMetaMethod::fromSignal(&VisualMissionItem::entryCoordinateChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::exitCoordinateChanged),
        // A path effect.
        QMetaMethod::fromSignal(&SimpleMissionItem::altitudeFrameChanged),
        // A command effect; a new command's flags are emitted before its commandChanged.
        QMetaMethod::fromSignal(&SimpleMissionItem::commandChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::isStandaloneCoordinateChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::isLandCommandChanged),
        // Never emitted by a simple item: what they tell follows from its command.
        QMetaMethod::fromSignal(&VisualMissionItem::isTakeoffItemChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::isSimpleItemChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::exitCoordinateSameAsEntryChanged),
    };
    return VisualMissionItem::changeSharedlyAnnounced(signal)
           || (std::find(std::begin(announced), std::end(announced), signal) != std::end(announced));
}

// ---- small notifications ----

void SimpleMissionItem::_sendCommandChanged()
{
    emit commandChanged(command());
    _tellPlan(CommandEffect);
}

void SimpleMissionItem::_sendCoordinateChanged()
{
    // setCoordinate is between its two params and makes one announcement itself. A raw edit of a
    // single param is announced from here.
    if (_settingCoordinate) {
        return;
    }
    _announceCoordinateChanged();
}

void SimpleMissionItem::_sendFriendlyEditAllowedChanged()
{
    emit friendlyEditAllowedChanged(friendlyEditAllowed());
}

void SimpleMissionItem::_possibleAdditionalTimeDelayChanged()
{
    const int cmd = command();
    if ((cmd == SimpleMissionItemDetail::cmdWaypoint) || (cmd == SimpleMissionItemDetail::cmdNavDelay) || (cmd == SimpleMissionItemDetail::cmdConditionDelay)) {
        emit additionalTimeDelayChanged();
        _tellPlan(StatusEffect);
    }
}

void SimpleMissionItem::_possibleLoiterDistanceChanged()
{
    // The distance flown in a loiter of a number of turns depends on the turns (param 1) and the
    // radius (param 3), so a change of either leads here.
    if (command() == SimpleMissionItemDetail::cmdLoiterTurns) {
        emit loiterDistanceChanged();
        _tellPlan(StatusEffect);
    }
}

void SimpleMissionItem::_possibleVehicleYawChanged()
{
    if (command() == SimpleMissionItemDetail::cmdWaypoint) {
        emit specifiedVehicleYawChanged();
        _tellPlan(StatusEffect);
    }
}

void SimpleMissionItem::_signalIfVTOLTransitionCommand()
{
    if (command() == SimpleMissionItemDetail::cmdVtolTransition) {
        emit currentVTOLModeChanged();
        _tellPlan(StatusEffect);
    }
}

void SimpleMissionItem::_possibleRadiusChanged()
{
    if (isLoiterItem()) {
        emit loiterRadiusChanged(loiterRadius());
    }
}

// ---- loiter ----

bool SimpleMissionItem::isLoiterItem() const
{
    const MissionCommandUIInfo *info = _commandInfo();
    return info && info->isLoiterCommand();
}

bool SimpleMissionItem::showLoiterRadius() const
{
    if (!isLoiterItem() || !specifiesCoordinate()) {
        return false;
    }
    // A radius is of use only to a vehicle that circles, so it is offered for fixed-wing and VTOL
    // vehicles alone.
    if (!_isVehicleClass(MOXMAVLink::VehicleClassFixedWing) && !_isVehicleClass(MOXMAVLink::VehicleClassVTOL)) {
        return false;
    }
    // For a timed loiter the command's description decides: the radius shows only if param 3 is
    // there and meant to be shown.
    if (command() == SimpleMissionItemDetail::cmdLoiterTime) {
        bool showUI = false;
        const MissionCommandUIInfo *info = _commandInfo();
        return info && info->getParamInfo(3, showUI) && showUI;
    }
    return true;
}

double SimpleMissionItem::loiterRadius() const
{
    if (!isLoiterItem()) {
        return SimpleMissionItemDetail::kNaN;
    }
    // MAVLink puts the radius in param 2 for a loiter to altitude, while the other loiter commands
    // have it in param 3.
    return (command() == SimpleMissionItemDetail::cmdLoiterToAlt) ? _missionItem.param2() : _missionItem.param3();
}

void SimpleMissionItem::setLoiterRadius(double loiterRadius)
{
    if (!isLoiterItem()) {
        return;
    }
    // Has to choose the same param as loiterRadius. The value watcher then announces the new
    // radius and marks the item dirty.
    if (command() == SimpleMissionItemDetail::cmdLoiterToAlt) {
        _missionItem.setParam2(loiterRadius);
    } else {
        _missionItem.setParam3(loiterRadius);
    }
}

// ---- persistence ----

void SimpleMissionItem::appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent)
{
    int seqNum = sequenceNumber();
    items.append(new MissionItem(_missionItem, missionItemParent));
    seqNum++;
    if (_cameraSection) {
        _cameraSection->appendItems(items, missionItemParent, seqNum);
    }
    if (_speedSection) {
        _speedSection->appendItems(items, missionItemParent, seqNum);
    }
    // Gives the stored commands their numbers, which follow on from the item's own: item 7 writes
    // its folded commands as 8, 9 and so on.
    if (_foldedSections) {
        for (const QList<FoldedCommand> *commands : {&_foldedSections->cameraCommands, &_foldedSections->speedCommands}) {
            for (const FoldedCommand &command : *commands) {
                items.append(new MissionItem(seqNum++, command.command, command.frame, command.params[0], command.params[1], command.params[2],
                                             command.params[3], command.params[4], command.params[5], command.params[6], command.autoContinue,
                                             false, missionItemParent));
            }
        }
    }
}

void SimpleMissionItem::save(QJsonArray &missionItems)
{
    QList<MissionItem *> items;
    appendMissionItems(items, nullptr);

    for (qsizetype i = 0; i < items.count(); i++) {
        QJsonObject itemObject;
        items[i]->save(itemObject);
        // The first object is the item's own command and the rest come from its sections, so the
        // altitude keys go on the first alone.
        if ((i == 0) && specifiesAltitude()) {
            const double amslAltAboveTerrain = amslAltAboveTerrainValue();
            itemObject[QLatin1String(altitudeModeJsonKey)] = _altitudeFrame;
            itemObject[QLatin1String(altitudeJsonKey)] = altitudeValue();
            // JSON has no NaN, so an unknown height is written as null; _setAltitudesFromFrame
            // turns it back into NaN on load.
            itemObject[QLatin1String(amslAltAboveTerrainJsonKey)] =
                std::isnan(amslAltAboveTerrain) ? QJsonValue(QJsonValue::Null) : QJsonValue(amslAltAboveTerrain);
        }
        missionItems.append(itemObject);
    }
    qDeleteAll(items);
}

void SimpleMissionItem::_setAltitudesFromFrame(const QJsonObject *altitudeKeys)
{
    if (altitudeKeys) {
        // The frame goes in before the altitude, because on a connected item setAltitudeValue runs
        // _altitudeChanged, which acts according to the frame.
        _setAltitudeFrameSilently(altitudeKeys->value(QLatin1String(altitudeModeJsonKey)).toInt());
        setAltitudeValue(altitudeKeys->value(QLatin1String(altitudeJsonKey)).toDouble());
        // Written after the altitude, whose change wipes this height in the two terrain frames.
        _setAmslAltAboveTerrainValue(JsonParsing::doubleOrNaN(altitudeKeys->value(QLatin1String(amslAltAboveTerrainJsonKey))));
        return;
    }
    // Older files and text missions: the frame tells relative or absolute.
    _setAltitudeFrameSilently((_missionItem.frame() == SimpleMissionItemDetail::frameGlobalRelativeAlt) ? MOXAltitudeFrame::AltitudeFrameRelative
                                                                                : MOXAltitudeFrame::AltitudeFrameAbsolute);
    setAltitudeValue(_missionItem.param7());
    _setAmslAltAboveTerrainValue(SimpleMissionItemDetail::kNaN);
}

bool SimpleMissionItem::load(const QJsonObject &json, int sequenceNumber, QString &errorString)
{
    // Everything is read and checked first, so that a failing load leaves this item as it was.
    MissionItemData loaded;
    if (!MissionItemParser::parseJson(json, sequenceNumber, loaded, errorString)) {
        return false;
    }

    MissionCommandTree *tree = MissionCommandTree::instance();
    // Looks up the command just read and not the item's present one, since the item has not taken
    // over the new values yet.
    const MissionCommandUIInfo *info = tree ? tree->getUIInfo(_controllerVehicle, _previousVTOLMode, loaded.command) : nullptr;
    const bool loadedSpecifiesAltitude = info && (info->specifiesCoordinate() || info->specifiesAltitudeOnly());

    // One of the three altitude keys is enough to require all of them, so a half-written set is
    // refused and not filled up with guesses.
    const bool hasAltitudeKeys = json.contains(QLatin1String(altitudeModeJsonKey)) || json.contains(QLatin1String(altitudeJsonKey))
        || json.contains(QLatin1String(amslAltAboveTerrainJsonKey));
    if (loadedSpecifiesAltitude && hasAltitudeKeys) {
        const QList<JsonParsing::KeyValidateInfo> altitudeKeys{
            {altitudeModeJsonKey, QJsonValue::Double, true},
            {altitudeJsonKey, QJsonValue::Double, true},
            {amslAltAboveTerrainJsonKey, QJsonValue::Null, true},
        };
        if (!JsonParsing::validateKeys(json, altitudeKeys, errorString)) {
            return false;
        }
        // Read as a double because toInt gives 0 for a number with a fraction, which would hide
        // the value. A mode of 2.5 fails the floor test below and a mode of 5 the range test.
        const double altitudeMode = json.value(QLatin1String(altitudeModeJsonKey)).toDouble();
        // A simple item expresses its altitude in one of four frames (Relative 1 to Terrain 4).
        if ((altitudeMode < double(MOXAltitudeFrame::AltitudeFrameRelative)) || (altitudeMode > double(MOXAltitudeFrame::AltitudeFrameTerrain))
            || (std::floor(altitudeMode) != altitudeMode)) {
            errorString = tr("Value %1 of key %2 is not a valid altitude frame").arg(MOXNumberText::significant(altitudeMode, QLocale::FloatingPointShortest)).arg(QString::fromLatin1(altitudeModeJsonKey));
            return false;
        }
    }

    // The altitude frame and altitude the item will take (older files: from the MAVLink frame).
    const int loadedAltitudeFrame = hasAltitudeKeys ? json.value(QLatin1String(altitudeModeJsonKey)).toInt()
                                  : (loaded.frame == SimpleMissionItemDetail::frameGlobalRelativeAlt) ? int(MOXAltitudeFrame::AltitudeFrameRelative)
                                                                                                      : int(MOXAltitudeFrame::AltitudeFrameAbsolute);
    // The params array counts from 0, so params[6] is param 7, and params[4] and params[5] are
    // latitude and longitude.
    const double loadedAltitude = hasAltitudeKeys ? json.value(QLatin1String(altitudeJsonKey)).toDouble() : loaded.params[6];
    const QString problem = SimpleMissionItemDetail::loadedValuesProblem(info, sequenceNumber, loaded.frame, loaded.params[4], loaded.params[5],
                                                                         loaded.params[6], loadedAltitudeFrame, loadedAltitude);
    if (!problem.isEmpty()) {
        errorString = problem;
        return false;
    }

    // No check follows this line, so from here on the load succeeds and the item may change.
    _missionItem.applyLoadedData(loaded);
    if (specifiesAltitude()) {
        _setAltitudesFromFrame(hasAltitudeKeys ? &json : nullptr);
    }

    _connectSignals();
    // An item that is loaded again may have sections of its former command; they are replaced
    // before the facts are renewed.
    _rebuildSections();
    _rebuildFacts();

    // The calculated frame needs no lookup when the file brought param 7 along, as that already is
    // the height above sea level.
    if (specifiesAltitude()
        && ((_altitudeFrame == MOXAltitudeFrame::AltitudeFrameTerrain)
            || ((_altitudeFrame == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain) && std::isnan(_missionItem.param7())))) {
        // Starts the terrain lookup.
        _announceCoordinateChanged();
    }

    // Comes last because the steps above can mark the item dirty.
    setDirty(false);
    return true;
}

bool SimpleMissionItem::load(QTextStream &loadStream)
{
    if (!_missionItem.load(loadStream)) {
        return false;
    }
    // A text line has no altitude keys, so param 7 stands for the altitude as well. With the
    // absolute frame passed in, the check allows no waiting for terrain: a command with an
    // altitude needs a number here.
    const QString problem = SimpleMissionItemDetail::loadedValuesProblem(
        _commandInfo(), _missionItem.sequenceNumber(), _missionItem.frame(), _missionItem.param5(), _missionItem.param6(), _missionItem.param7(),
        MOXAltitudeFrame::AltitudeFrameAbsolute, _missionItem.param7());
    if (!problem.isEmpty()) {
        qCWarning(SimpleMissionItemLog) << "Text mission line refused:" << problem;
        return false;
    }
    if (specifiesAltitude()) {
        _setAltitudesFromFrame(nullptr);
    }
    _connectSignals();
    _rebuildSections();
    _rebuildFacts();
    setDirty(false);
    return true;
}

// ---- editing facts ----

bool SimpleMissionItem::friendlyEditAllowed() const
{
    const MissionCommandUIInfo *info = _commandInfo();
    // Besides a known command that permits it, friendly editing needs auto-continue to be on; a
    // change of that flag therefore announces friendlyEditAllowed again.
    if (!info || !info->friendlyEdit() || !_missionItem.autoContinue()) {
        return false;
    }
    if (specifiesAltitude()) {
        const int frame = _missionItem.frame();
        // These three frames are the ones that _altitudeFrameFollowsFrame can turn into an
        // altitude choice. An altitude in any other frame has to be edited raw.
        return (frame == SimpleMissionItemDetail::frameGlobal) || (frame == SimpleMissionItemDetail::frameGlobalRelativeAlt) || (frame == SimpleMissionItemDetail::frameGlobalTerrainAlt);
    }
    return true;
}

bool SimpleMissionItem::rawEdit() const
{
    // Raw editing is forced where friendly editing is not allowed, whatever was chosen, so it can
    // remain on after setRawEdit(false).
    return _rawEdit || !friendlyEditAllowed();
}

void SimpleMissionItem::setRawEdit(bool rawEdit)
{
    if (this->rawEdit() != rawEdit) {
        _rawEdit = rawEdit;
        _announceRawEditChanged();
    }
}

void SimpleMissionItem::setCommand(int command)
{
    if (command != this->command()) {
        // The command fact's change brings the defaults, the editor facts and the sections.
        _missionItem.setCommand(command);
    }
}

Fact *SimpleMissionItem::_paramFact(int param)
{
    switch (param) {
    case 1:
        return _missionItem.param1Fact();
    case 2:
        return _missionItem.param2Fact();
    case 3:
        return _missionItem.param3Fact();
    case 4:
        return _missionItem.param4Fact();
    case 5:
        return _missionItem.param5Fact();
    case 6:
        return _missionItem.param6Fact();
    default:
        return _missionItem.param7Fact();
    }
}

Fact *SimpleMissionItem::waypointHoldTime()
{
    // The lists must be built before the test below, because the hold time is offered only if the
    // friendly editor lists param 1 as a text field. Otherwise the result is null, which callers
    // have to handle.
    _ensureEditorFacts();
    Fact *fact = _missionItem.param1Fact();
    if ((command() == SimpleMissionItemDetail::cmdWaypoint) && !rawEdit() && ((_textFieldFacts && _textFieldFacts->contains(fact)) || (_textFieldFactsAdvanced && _textFieldFactsAdvanced->contains(fact)))) {
        return fact;
    }
    return nullptr;
}

Fact *SimpleMissionItem::waypointAcceptanceRadius()
{
    // Follows the same rule as waypointHoldTime, with param 2 in place of param 1.
    _ensureEditorFacts();
    Fact *fact = _missionItem.param2Fact();
    if ((command() == SimpleMissionItemDetail::cmdWaypoint) && !rawEdit() && ((_textFieldFacts && _textFieldFacts->contains(fact)) || (_textFieldFactsAdvanced && _textFieldFactsAdvanced->contains(fact)))) {
        return fact;
    }
    return nullptr;
}

void SimpleMissionItem::_configureParamFact(int param, const MissionCmdParamInfo *info, bool withEnum)
{
    Fact *fact = _paramFact(param);
    // Params count from 1 and this array from 0. The reference lets the description made below be
    // stored for later use.
    FactMetaData *&metaData = _paramMetaData[param - 1];
    // A param keeps one description object for the life of the item. Its contents are rewritten
    // for a new command and the object is not replaced, since the fact refers to it.
    if (!metaData) {
        metaData = new FactMetaData(FactMetaData::valueTypeDouble, this);
        *metaData = *FactMetaData::sharedDefault(FactMetaData::valueTypeDouble);
    }

    fact->setName(info->label());
    metaData->setDecimalPlaces(info->decimalPlaces());
    metaData->setRawUnits(info->units());
    if (withEnum) {
        metaData->setEnumInfo(info->enumStrings(), info->enumValues());
    }
    metaData->setRawDefaultValue(info->defaultValue());
    metaData->setRawMin(info->min());
    metaData->setRawMax(info->max());
    // NaN means that the command gives no such limit; the default put back by _buildEditorFacts
    // then stays in force.
    if (!std::isnan(info->userMin())) {
        metaData->setRawUserMin(info->userMin());
    }
    if (!std::isnan(info->userMax())) {
        metaData->setRawUserMax(info->userMax());
    }
    // Handed over last, so that the fact receives the complete description.
    fact->setMetaData(metaData);
}

void SimpleMissionItem::_ensureEditorFacts() const
{
    if (_editorFactsBuilt) {
        return;
    }
    // Raised before the building starts, so that a getter reached in the meantime does not begin a
    // second build.
    _editorFactsBuilt = true;
    // Nothing has seen the lists or the waypoint details yet, so nothing is told they changed.
    const_cast<SimpleMissionItem *>(this)->_buildEditorFacts();
}

void SimpleMissionItem::_rebuildFacts()
{
    if (!_editorFactsBuilt) {
        // Built for the command as it is when first asked for.
        _factsCommandInfo = _commandInfo();
        _factsRawEdit = rawEdit();
        return;
    }
    _buildEditorFacts();
    emit waypointDetailsChanged();
}

void SimpleMissionItem::_buildEditorFacts()
{
    _factsCommandInfo = _commandInfo();
    _factsRawEdit = rawEdit();
    // Back to the defaults first: _configureParamFact sets choices and user limits only when there
    // are some, so those of the former command would otherwise remain.
    for (FactMetaData *metaData : _paramMetaData) {
        if (metaData) {
            *metaData = *FactMetaData::sharedDefault(FactMetaData::valueTypeDouble);
        }
    }
    // The three passes sort the shown params: plain numbers go to the text fields, those that may
    // stay unchanged to the NaN lists, and those with choices to the combo boxes. A param with
    // choices that may also stay unchanged gets into both of the latter.
    _rebuildTextFieldFacts();
    _rebuildNaNFacts();
    _rebuildComboBoxFacts();
}

void SimpleMissionItem::_rebuildTextFieldFacts()
{
    if (_textFieldFacts) {
        _textFieldFacts->clear();
    }
    if (_textFieldFactsAdvanced) {
        _textFieldFactsAdvanced->clear();
    }

    if (!rawEdit()) {
        const MissionCommandUIInfo *info = _commandInfo();
        if (!info || !_editorMetaData) {
            return;
        }
        // Naming and describing the facts below must not mark the item as changed.
        _ignoreDirtyChangeSignals = true;
        for (int param = 1; param <= 7; param++) {
            bool showUI = false;
            const MissionCmdParamInfo *paramInfo = info->getParamInfo(param, showUI);
            if (paramInfo && showUI && paramInfo->enumStrings().isEmpty() && !paramInfo->nanUnchanged()) {
                _configureParamFact(param, paramInfo, false);
                // Advanced params go to a list of their own, so the editor can show them apart
                // from the usual ones.
                _factList(paramInfo->advanced() ? _textFieldFactsAdvanced : _textFieldFacts)->append(_paramFact(param));
            }
        }
        _ignoreDirtyChangeSignals = false;
        return;
    }

    // Raw editing lists all seven params, named by position: index 4, Lat/X, is param 5. They
    // share one plain description, so no units, limits or choices of a command apply.
    static const char *rawNames[] = {"Param1", "Param2", "Param3", "Param4", "Lat/X", "Lon/Y", "Alt/Z"};
    for (int param = 1; param <= 7; param++) {
        Fact *fact = _paramFact(param);
        fact->setName(QString::fromLatin1(rawNames[param - 1]));
        fact->setMetaData(SimpleMissionItemDetail::sharedMetaData().defaultParam);
        _factList(_textFieldFacts)->append(fact);
    }
}

void SimpleMissionItem::_rebuildNaNFacts()
{
    if (_nanFacts) {
        _nanFacts->clear();
    }
    if (_nanFactsAdvanced) {
        _nanFactsAdvanced->clear();
    }
    // Raw editing already has all the params as text fields, so these lists stay empty.
    if (rawEdit()) {
        return;
    }
    const MissionCommandUIInfo *info = _commandInfo();
    if (!info || !_editorMetaData) {
        return;
    }
    _ignoreDirtyChangeSignals = true;
    for (int param = 1; param <= 7; param++) {
        bool showUI = false;
        const MissionCmdParamInfo *paramInfo = info->getParamInfo(param, showUI);
        if (paramInfo && showUI && paramInfo->nanUnchanged()) {
            // A choice that may also be left unchanged keeps its choices.
            _configureParamFact(param, paramInfo, !paramInfo->enumStrings().isEmpty());
            _factList(paramInfo->advanced() ? _nanFactsAdvanced : _nanFacts)->append(_paramFact(param));
        }
    }
    _ignoreDirtyChangeSignals = false;
}

void SimpleMissionItem::_rebuildComboBoxFacts()
{
    if (_comboboxFacts) {
        _comboboxFacts->clear();
    }
    if (_comboboxFactsAdvanced) {
        _comboboxFactsAdvanced->clear();
    }

    if (rawEdit()) {
        // In raw editing the only choices are the command and the frame; their names come from the
        // descriptions that missionItemFactsMade attaches.
        _factList(_comboboxFacts)->append(_missionItem.commandFact());
        _comboboxFacts->append(_missionItem.frameFact());
        return;
    }
    const MissionCommandUIInfo *info = _commandInfo();
    if (!info || !_editorMetaData) {
        return;
    }
    _ignoreDirtyChangeSignals = true;
    for (int param = 1; param <= 7; param++) {
        bool showUI = false;
        const MissionCmdParamInfo *paramInfo = info->getParamInfo(param, showUI);
        if (paramInfo && showUI && !paramInfo->enumStrings().isEmpty()) {
            _configureParamFact(param, paramInfo, true);
            _factList(paramInfo->advanced() ? _comboboxFactsAdvanced : _comboboxFacts)->append(_paramFact(param));
        }
    }
    _ignoreDirtyChangeSignals = false;
}

// Works in layers, where a later step overrides an earlier one: general values, then the defaults
// from the command's description, then the exceptions for certain commands. On a connected item
// each new value also passes through the watcher.
void SimpleMissionItem::_setDefaultsForCommand()
{
    const MissionCommandUIInfo *info = _commandInfo();

    _missionItem.setParam1(0);
    _missionItem.setParam2(0);
    _missionItem.setParam3(0);
    _missionItem.setParam4(0);

    if (info && (info->specifiesCoordinate() || info->isStandaloneCoordinate())) {
        // A position survives the change from one command with a position to another. Zero in both
        // params counts as not placed yet and is replaced by the hint of the map's centre.
        if ((_missionItem.param5() == 0) && (_missionItem.param6() == 0)) {
            _missionItem.setParam5(_mapCenterHint.latitude());
            _missionItem.setParam6(_mapCenterHint.longitude());
        }
    } else {
        _missionItem.setParam5(0);
        _missionItem.setParam6(0);
    }

    // Announced even if the frame was Relative before: the former command may have left MAVLink
    // frame 2 in the item, and only the announcement writes frame 3 back.
    _altitudeFrame = MOXAltitudeFrame::AltitudeFrameRelative;
    _announceAltitudeFrameChanged();
    _setAmslAltAboveTerrainValue(SimpleMissionItemDetail::kNaN);

    if (specifiesAltitude()) {
        const double defaultAltitude = SimpleMissionItemDetail::defaultMissionItemAltitude();
        setAltitudeValue(defaultAltitude);
        // Written directly as well, because setAltitudeValue does nothing when the altitude
        // already has this number.
        _missionItem.setParam7(defaultAltitude);

        // A takeoff stays relative to home. Other items take the plan's common frame, except when
        // that is Mixed, which is no frame a single item can have.
        int frame = MOXAltitudeFrame::AltitudeFrameRelative;
        if (!isTakeoffItem() && _missionController) {
            frame = _missionController->globalAltitudeFrame();
            if (frame == MOXAltitudeFrame::AltitudeFrameMixed) {
                frame = MOXAltitudeFrame::AltitudeFrameRelative;
            }
        }
        if (frame != _altitudeFrame) {
            _altitudeFrame = frame;
            _announceAltitudeFrameChanged();
        }
    } else {
        setAltitudeValue(0.0);
        _missionItem.setParam7(0);
        // Frame 2 is MAVLink's frame for commands without a position. With no altitude to express,
        // _altitudeFrameFollowsFrame leaves the altitude frame as it is.
        _missionItem.setFrame(SimpleMissionItemDetail::frameMission);
    }

    if (info) {
        // The description's defaults replace the zeros set above. A finite default for param 7
        // also moves the altitude along, by way of _altitudeFollowsParam7, unless the frame is the
        // calculated one.
        for (int param = 1; param <= 7; param++) {
            bool showUI = false;
            if (const MissionCmdParamInfo *paramInfo = info->getParamInfo(param, showUI)) {
                _setParamValue(param, paramInfo->defaultValue());
            }
        }
    }

    if (command() == SimpleMissionItemDetail::cmdWaypoint) {
        // The vehicle chooses the acceptance radius.
        _missionItem.setParam2(0);
    } else if ((info && info->isLandCommand()) || (command() == SimpleMissionItemDetail::cmdSetRoiLocation)) {
        // Landing points and regions of interest start at altitude 0 and not at the default
        // mission altitude that was set above.
        setAltitudeValue(0.0);
        _missionItem.setParam7(0);
    }

    _missionItem.setAutoContinue(true);

    // A new command starts with the user's choice of raw editing cleared. It is announced even
    // where raw editing is forced, since the facts have to be listed in the form that now applies.
    if (_rawEdit || !friendlyEditAllowed()) {
        _rawEdit = false;
        _announceRawEditChanged();
    }
}
