#pragma once

// The mission of a plan as the list of its visual items; the first one is always the mission
// settings item with the planned home position. Items read the planned home position (for
// relative altitudes) and the altitude frame that new items get from here.
//
// It exchanges its mission with the manager vehicle's MissionManager (MissionControllerSync.cpp)
// and reads and writes the plan file's "mission" section and legacy text missions.
//
// For the plan view it keeps the item being edited and what may be inserted there
// (MissionControllerEditing.cpp), derives the flight path with its distances, times and
// terrain collisions (MissionControllerFlightPath.cpp) and moves the whole mission
// (MissionControllerTransforms.cpp). Edits reach the flight path and statistics as requests to
// two paced recalculations, so a burst of edits costs one recalculation.

#include "FlightPathSegment.h"
#include "MOXAltitudeFrame.h"
#include "MOXGeoBoundingCube.h"
#include "MOXLoggingCategory.h"
#include "MissionFlightStatus.h"
#include "VisualMissionItem.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoPath>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class FlightPathSegment;
struct MissionFlightStatusWalk;
class PacedCall;
class PlanItemChanges;
class StagedTask;
class StepwiseTask;
class MissionItem;
class MissionManager;
class MissionPlanTree;
class QmlObjectTreeModel;
class MissionSettingsItem;
class PlanMasterController;
class TakeoffMissionItem;
class Vehicle;
class QmlObjectListModel;
class RallyPointController;
class VisualMissionItem;

MOX_DECLARE_LOGGING_CATEGORY(MissionControllerLog)

Q_MOC_INCLUDE("QmlObjectListModel.h")
Q_MOC_INCLUDE("PlanMasterController.h")
Q_MOC_INCLUDE("VisualMissionItem.h")
Q_MOC_INCLUDE("FlightPathSegment.h")
Q_MOC_INCLUDE("QmlObjectTreeModel.h")
Q_MOC_INCLUDE("TakeoffMissionItem.h")

class MissionController : public QObject, private VisualMissionItem::PlanWatcher, private FlightPathSegment::Watcher
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QmlObjectListModel *visualItems READ visualItems CONSTANT)
    Q_PROPERTY(int globalAltitudeFrame READ globalAltitudeFrame WRITE setGlobalAltitudeFrame NOTIFY globalAltitudeFrameChanged)
    Q_PROPERTY(QGeoCoordinate plannedHomePosition READ plannedHomePosition NOTIFY plannedHomePositionChanged)
    Q_PROPERTY(double progressPct READ progressPct NOTIFY progressPctChanged)
    Q_PROPERTY(int currentMissionIndex READ currentMissionIndex NOTIFY currentMissionIndexChanged)
    Q_PROPERTY(int resumeMissionIndex READ resumeMissionIndex NOTIFY resumeMissionIndexChanged)
    Q_PROPERTY(bool syncInProgress READ syncInProgress NOTIFY syncInProgressChanged)
    Q_PROPERTY(bool containsItems READ containsItems NOTIFY containsItemsChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(QStringList complexMissionItemNames READ complexMissionItemNames CONSTANT)
    Q_PROPERTY(int globalAltitudeFrameDefault READ globalAltitudeFrameDefault NOTIFY globalAltitudeFrameChanged)
    Q_PROPERTY(bool homePositionSet READ homePositionSet NOTIFY homePositionSetChanged)
    // ---- the plan view's editing state ----
    Q_PROPERTY(int currentPlanViewSeqNum READ currentPlanViewSeqNum NOTIFY planViewStateChanged)
    Q_PROPERTY(int currentPlanViewVIIndex READ currentPlanViewVIIndex NOTIFY planViewStateChanged)
    Q_PROPERTY(VisualMissionItem *currentPlanViewItem READ currentPlanViewItem NOTIFY planViewStateChanged)
    Q_PROPERTY(QGeoCoordinate previousCoordinate READ previousCoordinate NOTIFY planViewStateChanged)
    Q_PROPERTY(bool isInsertTakeoffValid READ isInsertTakeoffValid NOTIFY planViewStateChanged)
    Q_PROPERTY(bool isInsertLandValid READ isInsertLandValid NOTIFY planViewStateChanged)
    Q_PROPERTY(bool isInsertROIValid READ isInsertROIValid NOTIFY planViewStateChanged)
    Q_PROPERTY(bool isROIActive READ isROIActive NOTIFY planViewStateChanged)
    Q_PROPERTY(bool isROIBeginCurrentItem READ isROIBeginCurrentItem NOTIFY planViewStateChanged)
    Q_PROPERTY(bool flyThroughCommandsAllowed READ flyThroughCommandsAllowed NOTIFY planViewStateChanged)
    Q_PROPERTY(bool hasLandItem READ hasLandItem NOTIFY hasLandItemChanged)
    Q_PROPERTY(bool multipleLandPatternsAllowed READ multipleLandPatternsAllowed NOTIFY multipleLandPatternsAllowedChanged)
    Q_PROPERTY(FlightPathSegment *splitSegment READ splitSegment NOTIFY splitSegmentChanged)
    // ---- flight path and statistics ----
    Q_PROPERTY(QmlObjectListModel *simpleFlightPathSegments READ simpleFlightPathSegments CONSTANT)
    Q_PROPERTY(QmlObjectListModel *directionArrows READ directionArrows CONSTANT)
    Q_PROPERTY(double missionTotalDistance READ missionTotalDistance NOTIFY missionTotalDistanceChanged)
    Q_PROPERTY(double missionPlannedDistance READ missionPlannedDistance NOTIFY missionPlannedDistanceChanged)
    Q_PROPERTY(double missionTime READ missionTime NOTIFY missionTimeChanged)
    Q_PROPERTY(double missionHoverDistance READ missionHoverDistance NOTIFY missionHoverDistanceChanged)
    Q_PROPERTY(double missionHoverTime READ missionHoverTime NOTIFY missionHoverTimeChanged)
    Q_PROPERTY(double missionCruiseDistance READ missionCruiseDistance NOTIFY missionCruiseDistanceChanged)
    Q_PROPERTY(double missionCruiseTime READ missionCruiseTime NOTIFY missionCruiseTimeChanged)
    Q_PROPERTY(double missionMaxTelemetry READ missionMaxTelemetry NOTIFY missionMaxTelemetryChanged)
    Q_PROPERTY(int batteryChangePoint READ batteryChangePoint NOTIFY batteryChangePointChanged)
    Q_PROPERTY(int batteriesRequired READ batteriesRequired NOTIFY batteriesRequiredChanged)
    Q_PROPERTY(double minAMSLAltitude READ minAMSLAltitude NOTIFY minAMSLAltitudeChanged)
    Q_PROPERTY(double maxAMSLAltitude READ maxAMSLAltitude NOTIFY maxAMSLAltitudeChanged)
    // ---- the plan tree (PlanTree/MissionPlanTree.h) ----
    Q_PROPERTY(QmlObjectTreeModel *visualItemsTree READ visualItemsTree CONSTANT)
    Q_PROPERTY(QModelIndex planFileGroupIndex READ planFileGroupIndex CONSTANT)
    Q_PROPERTY(QModelIndex defaultsGroupIndex READ defaultsGroupIndex CONSTANT)
    Q_PROPERTY(QModelIndex missionGroupIndex READ missionGroupIndex CONSTANT)
    Q_PROPERTY(QModelIndex fenceGroupIndex READ fenceGroupIndex CONSTANT)
    Q_PROPERTY(QModelIndex rallyGroupIndex READ rallyGroupIndex CONSTANT)
    Q_PROPERTY(QModelIndex transformGroupIndex READ transformGroupIndex CONSTANT)

public:
    explicit MissionController(PlanMasterController *masterController);
    ~MissionController() override;

    PlanMasterController *masterController() const { return _masterController; }
    QmlObjectListModel *visualItems() const { return _visualItems; }

    /// The altitude frame new items get (MOXAltitudeFrame::AltitudeFrame); Mixed when the
    /// items of the mission differ.
    int globalAltitudeFrame() const { return _globalAltitudeFrame; }
    void setGlobalAltitudeFrame(int altitudeFrame);

    /// The mission settings item at the head of the list, or null.
    MissionSettingsItem *settingsItem() const;
    /// Creates the settings item and puts it at the head of the list (once).
    MissionSettingsItem *addMissionSettingsItem();
    /// The settings item's coordinate; invalid without one.
    QGeoCoordinate plannedHomePosition() const;

    /// Appends an item (the controller owns it from then on).
    void appendVisualItem(VisualMissionItem *item);

    // ---- editing (MissionControllerEditing.cpp) ----
    // Each insertion goes to visualItemIndex (-1: at the end), numbers the items again, places
    // the planned home 30 m north of the first coordinate when it is not set yet and, with
    // makeCurrentItem, makes the new item the plan view's current item.

    /// A waypoint; inserted between items it takes the altitude of the nearest simple item
    /// before it (and its frame when the mission's frame is mixed).
    Q_INVOKABLE VisualMissionItem *insertSimpleMissionItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem = false);
    /// A new takeoff item (VTOL takeoff for a VTOL plan), placed from the planned home position.
    Q_INVOKABLE VisualMissionItem *insertTakeoffItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem = false);
    /// A plain takeoff for a VTOL vehicle that can take off as a multicopter; null otherwise.
    Q_INVOKABLE VisualMissionItem *insertVTOLMulticopterTakeoffItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem = false);
    /// The vehicle's way home: a fixed-wing or VTOL landing pattern for those vehicles, else a
    /// return to launch.
    Q_INVOKABLE VisualMissionItem *insertLandItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem = false);
    /// A region of interest at the coordinate.
    Q_INVOKABLE VisualMissionItem *insertROIMissionItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem = false);
    /// The end of the region of interest in force.
    Q_INVOKABLE VisualMissionItem *insertCancelROIMissionItem(int visualItemIndex, bool makeCurrentItem = false);
    /// Adopts an item another part of the plan view built (a pattern), like the insertions above.
    Q_INVOKABLE void insertVisualItem(VisualMissionItem *item, int visualItemIndex, bool makeCurrentItem = false);
    // ---- pattern items (MissionControllerPatterns.cpp) ----
    /// The pattern names the plan view offers for this plan's vehicle ("Survey", ...).
    QStringList complexMissionItemNames() const;
    /// A new pattern of the named kind at the map centre, in wizard mode until its area is drawn;
    /// null for an unknown name.
    Q_INVOKABLE VisualMissionItem *insertComplexMissionItem(const QString &itemName, const QGeoCoordinate &mapCenterCoordinate, int visualItemIndex,
                                                            bool makeCurrentItem = false);
    /// A new pattern whose area comes from a KML or SHP file.
    Q_INVOKABLE VisualMissionItem *insertComplexMissionItemFromKMLOrSHP(const QString &itemName, const QString &file, int visualItemIndex,
                                                                        bool makeCurrentItem = false);
    /// True when the item is the first landing pattern of the mission.
    bool isFirstLandingComplexItem(const VisualMissionItem *item) const;
    /// Folds runs of plain items that make up landing sequences back into landing patterns
    /// (fixed-wing first; VTOL only when no fixed-wing pattern was found).
    static void scanForLandingPatterns(QmlObjectListModel *visualItems, PlanMasterController *masterController, bool flyView);

    /// Removes and deletes the item at a visual index; the settings item (index 0) stays. The
    /// item now at that index (or the last one) becomes current.
    Q_INVOKABLE void removeVisualItem(int visualItemIndex);
    /// Moves the item at fromIndex to toIndex (both above 0); the items are numbered again.
    Q_INVOKABLE bool moveVisualItem(int fromIndex, int toIndex);
    Q_INVOKABLE int visualItemIndexForObject(QObject *object) const;
    /// The valid coordinates of the items that specify one, in plan order (the map fits its view
    /// to them; worked out here, as a script's list of thousands of them would hold the program).
    Q_INVOKABLE QGeoPath itemCoordinatePath() const;
    /// Moves the planned home position.
    Q_INVOKABLE void setHomePosition(const QGeoCoordinate &coordinate);
    /// Makes the item with that sequence number the plan view's current item and works out what
    /// may be inserted after it; runs when the number differs or force is set.
    Q_INVOKABLE void setCurrentPlanViewSeqNum(int sequenceNumber, bool force);
    /// Gives every item in the mission's altitude frame the default mission altitude.
    Q_INVOKABLE void applyDefaultMissionAltitude();

    bool homePositionSet() const;
    int globalAltitudeFrameDefault() const;
    int currentPlanViewSeqNum() const { return _currentPlanViewSeqNum; }
    int currentPlanViewVIIndex() const { return _currentPlanViewVIIndex; }
    VisualMissionItem *currentPlanViewItem() const { return _currentPlanViewItem; }
    QGeoCoordinate previousCoordinate() const { return _previousCoordinate; }
    bool isInsertTakeoffValid() const { return _isInsertTakeoffValid; }
    bool isInsertLandValid() const { return _isInsertLandValid; }
    bool isInsertROIValid() const { return _isInsertROIValid; }
    bool isROIActive() const { return _isROIActive; }
    bool isROIBeginCurrentItem() const { return _isROIBeginCurrentItem; }
    bool flyThroughCommandsAllowed() const { return _flyThroughCommandsAllowed; }
    bool hasLandItem() const { return _hasLandItem; }
    bool multipleLandPatternsAllowed() const;
    FlightPathSegment *splitSegment() const { return _splitSegment; }

    // ---- transforms (MissionControllerTransforms.cpp) ----
    // An item moves when it specifies a coordinate that is flown through, unless it is a takeoff
    // (or land) item and the takeoff (landing) flag is off. Home moves with reposition and the
    // horizontal offset, never with rotation.

    /// Moves the mission so that home lands on newHome, keeping every item's distance and
    /// bearing from home.
    Q_INVOKABLE void repositionMission(const QGeoCoordinate &newHome, bool repositionTakeoffItems = true, bool repositionLandingItems = true);
    /// Shifts the mission by metres east and north, and raises its altitudes by upMeters (home's
    /// altitude stays).
    Q_INVOKABLE void offsetMission(double eastMeters, double northMeters, double upMeters = 0.0, bool offsetTakeoffItems = false,
                                   bool offsetLandingItems = false);
    /// Turns the mission clockwise about home.
    Q_INVOKABLE void rotateMission(double degreesCW, bool rotateTakeoffItems = false, bool rotateLandingItems = false);

    // ---- flight path and statistics (MissionControllerFlightPath.cpp) ----
    QmlObjectListModel *simpleFlightPathSegments() const { return _simpleFlightPathSegments; }
    QmlObjectListModel *directionArrows() const { return _directionArrows; }
    const MissionFlightStatus &missionFlightStatus() const { return _missionFlightStatus; }
    double missionTotalDistance() const { return _missionFlightStatus.totalDistance; }
    double missionPlannedDistance() const { return _missionFlightStatus.plannedDistance; }
    double missionTime() const { return _missionFlightStatus.totalTime; }
    double missionHoverDistance() const { return _missionFlightStatus.hoverDistance; }
    double missionHoverTime() const { return _missionFlightStatus.hoverTime; }
    double missionCruiseDistance() const { return _missionFlightStatus.cruiseDistance; }
    double missionCruiseTime() const { return _missionFlightStatus.cruiseTime; }
    double missionMaxTelemetry() const { return _missionFlightStatus.maxTelemetryDistance; }
    int batteryChangePoint() const { return _missionFlightStatus.batteryChangePoint; }
    int batteriesRequired() const { return _missionFlightStatus.batteriesRequired; }
    double minAMSLAltitude() const { return _minAMSLAltitude; }
    double maxAMSLAltitude() const { return _maxAMSLAltitude; }
    /// The flight path segment between two items, or null.
    FlightPathSegment *flightPathSegment(VisualMissionItem *from, VisualMissionItem *to) const;

    // ---- the plan tree (PlanTree/MissionControllerTree.cpp) ----
    /// The plan tree of the plan view's list, made when first asked for.
    MissionPlanTree *planTree() const;
    /// The rally points the plan tree shows (now, or once it is made).
    void showRallyPointsInTree(RallyPointController *rallyPointController);
    QmlObjectTreeModel *visualItemsTree() const;
    QModelIndex planFileGroupIndex() const;
    QModelIndex defaultsGroupIndex() const;
    QModelIndex missionGroupIndex() const;
    QModelIndex fenceGroupIndex() const;
    QModelIndex rallyGroupIndex() const;
    QModelIndex transformGroupIndex() const;

    // ---- the vehicle (MissionControllerSync.cpp) ----
    void managerVehicleChanged(Vehicle *managerVehicle);
    void loadFromVehicle();
    void sendToVehicle();
    void removeAllFromVehicle();
    /// Shows the vehicle's mission; true when a transfer must finish first (or refused).
    bool showPlanFromManagerVehicle();
    /// Uploads the mission resumed from a visual sequence number.
    Q_INVOKABLE void resumeMission(int resumeIndex);

    /// What an upload to the manager vehicle would meet.
    enum SendToVehiclePreCheckState {
        SendToVehiclePreCheckStateOk = 0,
        SendToVehiclePreCheckStateNoActiveVehicle = 1,
        SendToVehiclePreCheckStateFirwmareVehicleMismatch = 2,
        SendToVehiclePreCheckStateActiveMission = 3,
    };
    Q_ENUM(SendToVehiclePreCheckState)
    /// Checked before an upload: no vehicle (offline editing), a mission being flown (armed in the
    /// firmware's mission mode), or a plan made for another firmware or vehicle class.
    Q_INVOKABLE SendToVehiclePreCheckState sendToVehiclePreCheck() const;
    double progressPct() const { return _progressPct; }
    int currentMissionIndex() const;
    int resumeMissionIndex() const;
    bool syncInProgress() const;
    bool containsItems() const;
    bool dirty() const;
    void setDirty(bool dirty);
    /// Every visual item's mission items, in order (the settings item gives home first).
    void convertToMissionItems(QList<MissionItem *> &items, QObject *parent) const;

    // ---- the plan file ----
    /// Empties the mission to its settings item (the planned home stays).
    void removeAll();
    /// Writes the "mission" section.
    void save(QJsonObject &json) const;
    /// Builds the items of a checked "mission" section into a new list, changing nothing of the
    /// current mission; null with errorString on failure.
    QList<VisualMissionItem *> buildFromJson(const QJsonObject &json, QString &errorString);
    /// The items built (empty on failure, with the message).
    using BuiltItems = std::function<void(const QList<VisualMissionItem *> &items, const QString &errorString)>;
    /// The same for a large mission, a few items at a time so that the program stays responsive:
    /// `done` follows on a later turn of the event loop. A later build cancels this one.
    void buildFromJsonInSteps(const QJsonObject &json, const BuiltItems &done);
    /// Stops a build in steps (its items are deleted, `done` is not called).
    void cancelBuilding();
    bool building() const { return _buildTask != nullptr; }
    /// Counts the calls of cancelBuilding(): everything that replaces the plan or starts another
    /// build makes one, so work that was to replace the plan later (a file still being read)
    /// sees from a changed count that it no longer applies.
    quint64 buildCancellations() const { return _buildCancellations; }
    /// A large mission from the vehicle is taken into the plan in a few stages, one pass of the
    /// event loop each: the list with its views, then the announcements of the new plan, then
    /// its current item. Meanwhile the plan counts as in a transfer (syncInProgress).
    bool takingInItems() const;
    /// Runs the stages still to come at once: every change of the plan (an edit, a save, a
    /// transfer, another plan) waits for the plan being taken in to be whole.
    void finishTakingIn();
    /// Missions of more items are built in steps.
    static constexpr int stepwiseItemCount = 100;
    /// Builds the items of a legacy text mission ("MOX WPL 110/120") into a new list.
    QList<VisualMissionItem *> buildFromText(const QString &text, QString &errorString);
    /// Replaces the mission by the waypoints of a KML route: ground-clamped routes at the
    /// default mission altitude in the mission's frame, absolute ones as AMSL, ground-relative
    /// ones above terrain. False with errorString, the mission then unchanged.
    bool importKmlRoute(const QString &file, QString &errorString);
    /// Replaces the mission by a list built above (its first item is the settings item);
    /// `initialised`: the items are connected to this controller already.
    void adoptVisualItems(const QList<VisualMissionItem *> &items, bool initialised = false);
    /// As adoptVisualItems for items connected already (built in steps), one part a pass of the
    /// event loop: the list and its views, what listens to the plan as a whole, the mission
    /// start as the current item; then `adopted` runs, told whether the plan was edited in
    /// between (the list is marked clean as it is taken). Meanwhile takingInItems() holds, and
    /// finishTakingIn() (as every edit calls) runs the parts still to come at once.
    void adoptVisualItemsInStages(const QList<VisualMissionItem *> &items, const std::function<void(bool editedMeanwhile)> &adopted);

signals:
    void globalAltitudeFrameChanged();
    void plannedHomePositionChanged(const QGeoCoordinate &plannedHomePosition);
    void progressPctChanged(double progressPct);
    void currentMissionIndexChanged(int currentMissionIndex);
    void resumeMissionIndexChanged();
    void resumeMissionReady();
    void resumeMissionUploadFail();
    void newItemsFromVehicle();
    void syncInProgressChanged(bool syncInProgress);
    void containsItemsChanged();
    void dirtyChanged(bool dirty);
    void sendComplete(bool error);
    void removeAllComplete(bool error);
    void loadComplete();
    void visualItemsReset();
    /// Some visual item's readyForSaveState changed.
    void itemReadyForSaveStateChanged();
    void homePositionSetChanged();
    void planViewStateChanged();
    void hasLandItemChanged();
    void multipleLandPatternsAllowedChanged();
    void splitSegmentChanged();
    void missionTotalDistanceChanged(double missionTotalDistance);
    void missionPlannedDistanceChanged(double missionPlannedDistance);
    void missionTimeChanged();
    void missionHoverDistanceChanged(double missionHoverDistance);
    void missionHoverTimeChanged();
    void missionCruiseDistanceChanged(double missionCruiseDistance);
    void missionCruiseTimeChanged();
    void missionMaxTelemetryChanged(double missionMaxTelemetry);
    void batteryChangePointChanged(int batteryChangePoint);
    void batteriesRequiredChanged(int batteriesRequired);
    void minAMSLAltitudeChanged(double minAMSLAltitude);
    void maxAMSLAltitudeChanged(double maxAMSLAltitude);
    void recalcTerrainProfile();

private:
    using ItemPair = QPair<VisualMissionItem *, VisualMissionItem *>;

    void _initVisualItem(VisualMissionItem *item);
    void _deinitVisualItem(VisualMissionItem *item);
    // The simple items and the segments tell this controller of their changes directly.
    void visualItemChanged(VisualMissionItem *item, VisualMissionItem::PlanEffect effect) override;
    void flightPathSegmentChanged(FlightPathSegment *segment, FlightPathSegment::Change change) override;
    QObject *itemChangeAnnouncer() const override;
    QObject *segmentChangeAnnouncer() const override;
    QObject *heightChangeAnnouncer() const override;
    /// The segment no longer follows its items (it is about to go).
    void _retireSegment(FlightPathSegment *segment);
    /// Ask for the paced recalculations (the items' and segments' change signals call these).
    void _requestFlightPathRecalc();
    void _requestFlightStatusRecalc();
    /// `renumber` false: the items are known to be numbered in order already.
    void _recalcAll(const QGeoCoordinate &clickCoordinate = QGeoCoordinate(), bool renumber = true);
    /// True when every item's number follows the last number of the item before it.
    bool _numberedInOrder() const;
    void _placeHomeIfUnset(const QGeoCoordinate &clickCoordinate);
    /// Where home goes when a plan has none: 30 m north of the first item with a coordinate
    /// (after the settings item), else of `clickCoordinate`; invalid when neither is known.
    static QGeoCoordinate _homeNear(const QList<VisualMissionItem *> &items, const QGeoCoordinate &clickCoordinate);
    /// What adopting a list changed, for its announcements.
    struct ListSwap
    {
        bool hadItems = false;
        bool hadHome = false;
        QGeoCoordinate homeBefore;
    };
    /// The first part of adopting a list: the list itself (its views take it in), the old items'
    /// deletion, numbering, grouping and home.
    ListSwap _swapInVisualItems(const QList<VisualMissionItem *> &items, bool initialised);
    /// The second part: the new plan, its home and whether it has items are announced.
    void _announceSwappedItems(const ListSwap &swap);
    /// The vehicle's items taken in by the stages of `_adoptTask` (see takingInItems).
    void _adoptInStages(const QList<VisualMissionItem *> &items, quint64 request);
    /// The stages of adopting items connected already: `swapped` runs with the list's stage,
    /// `adopted` at the end.
    void _adoptConnectedInStages(const QList<VisualMissionItem *> &items, const std::function<void()> &swapped, const std::function<void()> &adopted);
    /// The end of taking in the vehicle's items (both ways): the request answered, the news told.
    void _finishTakingItemsFromVehicle(quint64 request, bool editedMeanwhile);
    StagedTask *_adoptTask = nullptr;
    /// Recalculations asked for while a plan is taken in, asked for at its last stage.
    struct HeldRecalcs
    {
        bool flightPath = false;
        bool flightStatus = false;
    };
    HeldRecalcs _recalcsHeld;
    void _requestHeldRecalcs();
    void _regroupChildItems();
    void _itemCommandChanged();
    void _recalcPlanViewState();
    /// Finishes an insertion of a new item at visualItemIndex.
    void _finishInsertion(VisualMissionItem *item, int visualItemIndex, bool makeCurrentItem, const QGeoCoordinate &clickCoordinate);
    VisualMissionItem *_insertSimpleCommand(const QGeoCoordinate &coordinate, int command, int visualItemIndex, bool makeCurrentItem);
    VisualMissionItem *_insertTakeoffCommand(int command, int visualItemIndex, bool makeCurrentItem);
    /// The altitude and frame of the nearest simple item with an altitude before visual index
    /// (never the settings item); false when there is none.
    bool _previousAltitude(int visualItemIndex, double &altitude, int &altitudeFrame) const;
    bool _firmwareSupportsCommand(int command) const;

    // flight path
    void _recalcFlightPathSegments();
    void _recalcMissionFlightStatus();
    /// The walk for the flight status goes over a large plan this many items in a pass of the
    /// event loop (the items taking their first figures cost several milliseconds a thousand);
    /// the totals are published, and the profile asked for, when it has come to the end.
    static constexpr qsizetype flightStatusItemsPerPass = 500;
    void _stepMissionFlightStatus();
    void _continueMissionFlightStatus();
    void _walkItemsForFlightStatus(qsizetype end);
    void _endFlightStatusItemsWalk();
    void _placeItemsInProfile(qsizetype end);
    /// The list gained, lost or reordered items: a walk going on starts again.
    void _visualItemsRearranged();
    void _giveUpMissionFlightStatus();
    /// Something the walk under way may have read changed.
    void _markFlightStatusWalkOvertaken();
    /// Walks whose figures were overtaken by changes are not published, this many in a row at most.
    static constexpr int maxUnpublishedStatusWalks = 2;
    /// A leg of the flight path as the walk through the items finds it.
    struct PlannedLeg
    {
        ItemPair pair;
        bool terrainFrame = false;
        bool specialVisual = false;
        bool directionArrow = false;
    };
    /// More new segments than this at once are built a few at a time before they are shown.
    static constexpr qsizetype stagedSegmentThreshold = 200;
    int _segmentTypeFor(const ItemPair &pair, bool terrainFrame) const;
    FlightPathSegment *_createFlightPathSegment(const ItemPair &pair, bool terrainFrame);
    /// The segment of a leg kept from `previous` or built ahead (when of the leg's type), else null.
    FlightPathSegment *_reusableSegment(QHash<ItemPair, FlightPathSegment *> &previous, const PlannedLeg &leg);
    /// Builds the segments of the legs that have none yet across turns of the event loop, then
    /// asks for the flight path again; true when such a build was started (or is running).
    bool _buildSegmentsAhead(const QHash<ItemPair, FlightPathSegment *> &previous, const QList<PlannedLeg> &legs);
    void _cancelSegmentsAhead();
    /// Drops the segments that join the item (it is leaving the list); the others stay.
    void _dropFlightPathSegmentsOf(VisualMissionItem *item);
    void _resetMissionFlightStatus(MissionFlightStatus &status) const;
    void _addTimeDistance(MissionFlightStatus &status, bool vtolInHover, double hoverTime, double cruiseTime, double extraTime,
                          double distance, int sequenceNumber) const;
    void _updateBatteryInfo(MissionFlightStatus &status, int sequenceNumber) const;
    void _publishMissionFlightStatus(const MissionFlightStatus &status, bool withTotalDistance);
    /// Drops every segment (the items they join are going away).
    void _clearFlightPathSegments();
    int _controllerVehicleClass() const;

    int _currentPlanViewSeqNum = -1;
    int _currentPlanViewVIIndex = -1;
    VisualMissionItem *_currentPlanViewItem = nullptr;
    QGeoCoordinate _previousCoordinate;
    bool _isInsertTakeoffValid = true;
    bool _isInsertLandValid = true;
    bool _isInsertROIValid = false;
    bool _isROIActive = false;
    bool _isROIBeginCurrentItem = false;
    bool _flyThroughCommandsAllowed = true;
    bool _hasLandItem = false;
    bool _lastHomePositionSet = false;
    FlightPathSegment *_splitSegment = nullptr;

    QHash<ItemPair, FlightPathSegment *> _flightPathSegmentHashTable;
    /// Segments of a large new path built ahead, not shown yet.
    QHash<ItemPair, FlightPathSegment *> _segmentsAhead;
    /// The segments at each end that is an item telling this controller of its changes: they
    /// follow it from here.
    QMultiHash<const VisualMissionItem *, FlightPathSegment *> _segmentsOfItem;
    StepwiseTask *_segmentsAheadTask = nullptr;
    QmlObjectListModel *_simpleFlightPathSegments = nullptr;
    QmlObjectListModel *_directionArrows = nullptr;
    MissionFlightStatus _missionFlightStatus;
    bool _missionContainsVTOLTakeoff = false;
    double _minAMSLAltitude = 0.0;
    double _maxAMSLAltitude = 0.0;

    void _insertVisualItem(VisualMissionItem *item, int visualItemIndex);
    /// Camera and gimbal defaults a new scan needs, and wizard mode until its area is drawn.
    void _prepareComplexMissionItem(class ComplexMissionItem *item);
    void _recalcSequenceNumbers();
    void _connectVisualItem(VisualMissionItem *item);
    void _newMissionItemsAvailableFromVehicle(bool removeAllRequested);
    /// Takes the items built from the vehicle's mission (landing sequences folded).
    /// `request` is the count of requests when the items arrived.
    void _takeItemsFromVehicle(const QList<VisualMissionItem *> &newItems, quint64 request);
    void _takeFoldedItemsFromVehicle(const QList<VisualMissionItem *> &newItems, quint64 request);
    /// Marks the vehicle's items as asked for.
    void _requestItems();
    void _managerSendComplete(bool error);
    void _managerRemoveAllComplete(bool error);
    void _currentMissionIndexChanged(int sequenceNumber);
    bool _homeIsItemZero() const;
    VisualMissionItem *_visualItemFromMissionItem(const MissionItem &missionItem, MissionSettingsItem *settingsItem);
    /// Folds plain items back into what wrote them: landing sequences into landing patterns, then
    /// the mission start's and each simple item's camera and speed commands into their sections.
    static QList<VisualMissionItem *> _scanForAdditionalSettings(const QList<VisualMissionItem *> &items, PlanMasterController *masterController);

    MissionManager *_missionManager = nullptr;
    QList<QMetaObject::Connection> _managerConnections;
    bool _itemsRequested = false;
    // A fly view's plan not on screen: the vehicle's newest mission is taken in once shown.
    bool _vehicleItemsPending = false;
    bool _pendingRemoveAll = false;
    void _takePendingVehicleItems();
    /// Requests made so far: taking in the answer to one ends the request only if no newer one
    /// was made meanwhile (its answer still has to replace the plan).
    quint64 _itemsRequests = 0;
    double _progressPct = 0;

    PlanMasterController *_masterController = nullptr;
    QmlObjectListModel *_visualItems = nullptr;
    int _globalAltitudeFrame = MOXAltitudeFrame::AltitudeFrameRelative;
    bool _recalcInProgress = false;
    mutable MissionPlanTree *_planTree = nullptr;
    PlanItemChanges *_itemChanges = nullptr;
    PlanItemChanges *_segmentChanges = nullptr;
    PlanItemChanges *_heightChanges = nullptr;
    QPointer<RallyPointController> _treeRallyPoints;

    /// Items built for a list not adopted yet: deleted with the holder unless taken.
    struct PendingItems
    {
        explicit PendingItems(const QList<VisualMissionItem *> &list = {});
        ~PendingItems();
        QList<QPointer<VisualMissionItem>> items;
        bool taken = false;
    };
    struct JsonBuild;
    bool _startJsonBuild(const QJsonObject &json, JsonBuild &build);
    /// Builds the next item of the build; false (with the build's message) when it cannot.
    bool _buildNextJsonItem(JsonBuild &build);
    /// The built items with their jump targets resolved; empty (with the message) on failure.
    QList<VisualMissionItem *> _finishJsonBuild(JsonBuild &build);
    /// Items the stepwise fold scans in one part.
    static constexpr int foldItemsPerPart = 16;
    /// Folds the items as _scanForAdditionalSettings does, in steps (cancelled with the build,
    /// which deletes them), then hands the folded list to `then`.
    void _foldInSteps(const QList<VisualMissionItem *> &items, const std::function<void(const QList<VisualMissionItem *> &)> &then);
    StepwiseTask *_buildTask = nullptr;
    quint64 _buildCancellations = 0;
    /// Connects built items to this controller in steps, then runs `then` (cancelled with the
    /// build); `clean`: each item is marked unchanged as well (a list of clean items is taken in
    /// without marking thousands of them again).
    void _initInSteps(const QList<VisualMissionItem *> &items, const std::function<void()> &then, bool clean = false);

    // ---- the takeoff item, the default mission altitude, the pattern types and the travel box
    // (MissionControllerDefaults.cpp) ----
    Q_PROPERTY(TakeoffMissionItem *takeoffMissionItem READ takeoffMissionItem NOTIFY takeoffMissionItemChanged)
    Q_PROPERTY(bool applyDefaultMissionAltitudeAvailable READ applyDefaultMissionAltitudeAvailable NOTIFY applyDefaultMissionAltitudeAvailableChanged)
    Q_PROPERTY(QVariantList complexMissionItems READ complexMissionItems NOTIFY complexMissionItemsChanged)
    Q_PROPERTY(MOXGeoBoundingCube *travelBoundingCube READ travelBoundingCube NOTIFY missionBoundingCubeChanged)

public:
    /// The mission's takeoff item: the last one when the list was loaded, or the one inserted
    /// last; null once it is removed or the list is replaced.
    TakeoffMissionItem *takeoffMissionItem() const;
    /// True after the default mission altitude changed while the mission has items in one
    /// altitude frame; applyDefaultMissionAltitude() then offers to give it to them.
    bool applyDefaultMissionAltitudeAvailable() const { return _applyDefaultMissionAltitudeAvailable; }
    /// The pattern types the core plugin offers for the plan's vehicle: maps with
    /// "canonicalName" (for insertComplexMissionItem) and "translatedName".
    QVariantList complexMissionItems() const;
    /// The box the mission travels through (lowest altitude at the north-west corner), updated
    /// 5 s after the last change.
    MOXGeoBoundingCube *travelBoundingCube() { return &_travelBoundingCube; }
    /// Where the mission takes off (with its altitude), else its first coordinate, else home.
    QGeoCoordinate takeoffCoordinate() const { return _takeoffCoordinate; }

public slots:
    /// Works the travel box out again now (the update timer runs it after 5 s of quiet).
    void _updateTimeout();

signals:
    void takeoffMissionItemChanged();
    void applyDefaultMissionAltitudeAvailableChanged();
    void complexMissionItemsChanged();
    void missionBoundingCubeChanged();

private:
    void _setApplyDefaultMissionAltitudeAvailable(bool available);
    void _setTakeoffMissionItem(TakeoffMissionItem *item);
    void _defaultMissionAltitudeChanged();
    void _complexBoundingBoxChanged();
    /// Wires the default altitude setting and the vehicle type to this controller.
    void _connectDefaultsAndPatternTypes();

    QPointer<TakeoffMissionItem> _takeoffMissionItem;
    bool _applyDefaultMissionAltitudeAvailable = false;
    MOXGeoBoundingCube _travelBoundingCube;
    QGeoCoordinate _takeoffCoordinate;
    QTimer *_updateTimer = nullptr;
    // The flight path and the statistics run once for a burst of requests (the compressed
    // signals above) and, on large plans, no more often than their cost allows.
    PacedCall *_flightPathRecalc = nullptr;
    PacedCall *_flightStatusRecalc = nullptr;
    std::unique_ptr<MissionFlightStatusWalk> _statusWalk;
    QTimer *_statusWalkTimer = nullptr;
    bool _statusWalkStepping = false;
    /// The work of the walk going on done after its first part (in later passes).
    double _statusWalkLaterMs = 0.0;
    int _unpublishedStatusWalks = 0;
};
