#pragma once

// The base of every entry of the mission list and every visual of a mission on the map: the
// simple item, the takeoff item, the mission settings item and the pattern items. It fixes the
// interface through which the mission controller walks a plan (coordinates, altitudes,
// sequence numbers, expansion into MissionItem lists, saving, altitude changes, and the speed,
// gimbal and yaw an item specifies), holds the display figures the mission controller computes
// for each item, and looks up the terrain height under the item's coordinate.
//
// Terrain: every coordinate change (re)starts a 500 ms timer, so a burst of changes while the
// user drags an item costs one lookup. Plans for boats and submarines never look terrain up.

#include "MOXAltitudeFrame.h"
#include "MOXGeoBoundingCube.h"
#include "MOXLoggingCategory.h"
#include "MapMarkerPlace.h"
#include "SharedChangeAnnouncement.h"
#include "MissionFlightStatus.h"

#include <QtCore/QJsonArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include "PooledTimer.h"
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class MissionController;
class MissionItem;
class PlanMasterController;
class QmlObjectListModel;
class TerrainAtCoordinateQuery;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(VisualMissionItemLog)

Q_MOC_INCLUDE("PlanMasterController.h")
Q_MOC_INCLUDE("QmlObjectListModel.h")

class VisualMissionItem : public QObject, public MapMarkerPlace, public SharedChangeAnnouncement
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool homePosition READ homePosition CONSTANT)
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(double amslEntryAlt READ amslEntryAlt NOTIFY amslEntryAltChanged)
    Q_PROPERTY(double amslExitAlt READ amslExitAlt NOTIFY amslExitAltChanged)
    Q_PROPERTY(double terrainAltitude READ terrainAltitude NOTIFY terrainAltitudeChanged)
    Q_PROPERTY(bool terrainQueryFailed READ terrainQueryFailed NOTIFY terrainQueryFailedChanged)
    Q_PROPERTY(QGeoCoordinate entryCoordinate READ entryCoordinate NOTIFY entryCoordinateChanged)
    Q_PROPERTY(QGeoCoordinate exitCoordinate READ exitCoordinate NOTIFY exitCoordinateChanged)
    Q_PROPERTY(bool exitCoordinateSameAsEntry READ exitCoordinateSameAsEntry NOTIFY exitCoordinateSameAsEntryChanged)
    Q_PROPERTY(QString commandDescription READ commandDescription NOTIFY commandDescriptionChanged)
    Q_PROPERTY(QString commandName READ commandName NOTIFY commandNameChanged)
    Q_PROPERTY(QString abbreviation READ abbreviation NOTIFY abbreviationChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(bool isCurrentItem READ isCurrentItem WRITE setIsCurrentItem NOTIFY isCurrentItemChanged)
    Q_PROPERTY(bool hasCurrentChildItem READ hasCurrentChildItem WRITE setHasCurrentChildItem NOTIFY hasCurrentChildItemChanged)
    Q_PROPERTY(int sequenceNumber READ sequenceNumber WRITE setSequenceNumber NOTIFY sequenceNumberChanged)
    Q_PROPERTY(int lastSequenceNumber READ lastSequenceNumber NOTIFY lastSequenceNumberChanged)
    Q_PROPERTY(bool specifiesCoordinate READ specifiesCoordinate NOTIFY specifiesCoordinateChanged)
    Q_PROPERTY(bool isStandaloneCoordinate READ isStandaloneCoordinate NOTIFY isStandaloneCoordinateChanged)
    Q_PROPERTY(bool specifiesAltitudeOnly READ specifiesAltitudeOnly NOTIFY specifiesAltitudeOnlyChanged)
    Q_PROPERTY(bool isSimpleItem READ isSimpleItem NOTIFY isSimpleItemChanged)
    Q_PROPERTY(bool isTakeoffItem READ isTakeoffItem NOTIFY isTakeoffItemChanged)
    Q_PROPERTY(bool isLandCommand READ isLandCommand NOTIFY isLandCommandChanged)
    Q_PROPERTY(bool isSurveyItem READ isSurveyItem CONSTANT)
    Q_PROPERTY(QString editorQml MEMBER _editorQml CONSTANT)
    Q_PROPERTY(QString mapVisualQML READ mapVisualQML CONSTANT)
    Q_PROPERTY(QString geoMapVisualQML READ geoMapVisualQML CONSTANT)
    Q_PROPERTY(double specifiedFlightSpeed READ specifiedFlightSpeed NOTIFY specifiedFlightSpeedChanged)
    Q_PROPERTY(double specifiedGimbalYaw READ specifiedGimbalYaw NOTIFY specifiedGimbalYawChanged)
    Q_PROPERTY(double specifiedGimbalPitch READ specifiedGimbalPitch NOTIFY specifiedGimbalPitchChanged)
    Q_PROPERTY(double specifiedVehicleYaw READ specifiedVehicleYaw NOTIFY specifiedVehicleYawChanged)
    Q_PROPERTY(double missionGimbalYaw READ missionGimbalYaw NOTIFY missionGimbalYawChanged)
    Q_PROPERTY(double missionVehicleYaw READ missionVehicleYaw NOTIFY missionVehicleYawChanged)
    Q_PROPERTY(bool flyView READ flyView CONSTANT)
    Q_PROPERTY(bool wizardMode READ wizardMode WRITE setWizardMode NOTIFY wizardModeChanged)
    Q_PROPERTY(int previousVTOLMode READ previousVTOLMode WRITE setPreviousVTOLMode NOTIFY previousVTOLModeChanged)
    Q_PROPERTY(PlanMasterController *masterController READ masterController CONSTANT)
    Q_PROPERTY(ReadyForSaveState readyForSaveState READ readyForSaveState NOTIFY readyForSaveStateChanged)
    Q_PROPERTY(VisualMissionItem *parentItem READ parentItem WRITE setParentItem NOTIFY parentItemChanged)
    Q_PROPERTY(QmlObjectListModel *childItems READ childItems CONSTANT)
    Q_PROPERTY(MOXGeoBoundingCube *boundingCube READ boundingCube NOTIFY boundingCubeChanged)
    Q_PROPERTY(double altDifference READ altDifference WRITE setAltDifference NOTIFY altDifferenceChanged)
    Q_PROPERTY(double altPercent READ altPercent WRITE setAltPercent NOTIFY altPercentChanged)
    Q_PROPERTY(double terrainPercent READ terrainPercent WRITE setTerrainPercent NOTIFY terrainPercentChanged)
    Q_PROPERTY(bool terrainCollision READ terrainCollision WRITE setTerrainCollision NOTIFY terrainCollisionChanged)
    Q_PROPERTY(double azimuth READ azimuth WRITE setAzimuth NOTIFY azimuthChanged)
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(double distanceFromStart READ distanceFromStart WRITE setDistanceFromStart NOTIFY distanceFromStartChanged)

public:
    enum ReadyForSaveState {
        ReadyForSave = 0,
        NotReadyForSaveTerrain = 1,
        NotReadyForSaveData = 2,
    };
    Q_ENUM(ReadyForSaveState)

    static constexpr int terrainUpdateDelayMs = 500;

    /// What a change of an item means to the plan that holds it.
    enum PlanEffect {
        SequenceNumbersEffect,  ///< lastSequenceNumberChanged
        PathEffect,             ///< specifiesCoordinateChanged, and a simple item's altitudeFrameChanged
        CoordinateEffect,       ///< coordinateChanged, with the entry and exit coordinates
        AltitudeEffect,         ///< amslEntryAltChanged or amslExitAltChanged
        StatusEffect,           ///< the speed, gimbal, yaw, delay, VTOL mode or loiter distance it specifies
        TerrainHeightEffect,    ///< terrainAltitudeChanged
        ReadyForSaveEffect,     ///< readyForSaveStateChanged
        CommandEffect,          ///< a simple item's commandChanged
        ShownEffect,            ///< abbreviationChanged, sequenceNumberChanged, isCurrentItemChanged,
                                ///< hasCurrentChildItemChanged, missionGimbalYawChanged or missionVehicleYawChanged
    };

    /// The plan's ear for the items that tell it of their changes directly (the simple items of a
    /// mission come in thousands, and a connection for each of the signals the plan follows would
    /// cost more than the item). Told after the signal itself has been emitted.
    class PlanWatcher
    {
    public:
        virtual void visualItemChanged(VisualMissionItem *item, PlanEffect effect) = 0;
        /// Announces the changes of what its items show (SharedChangeAnnouncement): after each
        /// effect but the status, height and readiness ones.
        virtual QObject *itemChangeAnnouncer() const = 0;
        /// Announces its items' heights: after each altitude and terrain height effect.
        virtual QObject *heightChangeAnnouncer() const = 0;

    protected:
        ~PlanWatcher() = default;
    };
    /// Null: the plan follows the item's signals (or none does).
    void setPlanWatcher(PlanWatcher *watcher) { _planWatcher = watcher; }
    PlanWatcher *planWatcher() const { return _planWatcher; }

    // SharedChangeAnnouncement: the plan that an item tells of its changes announces them.
    QObject *sharedChangeAnnouncer() const override { return _planWatcher ? _planWatcher->itemChangeAnnouncer() : nullptr; }
    bool changeSharedlyAnnounced(const QMetaMethod &signal) const override;
    /// Its heights (amslEntryAltChanged, amslExitAltChanged, terrainAltitudeChanged) have the
    /// plan's height announcer.
    QObject *announcerOf(const QMetaMethod &signal) const override;

    VisualMissionItem(PlanMasterController *masterController, bool flyView);
    ~VisualMissionItem() override;

    // ---- the interface of every item ----
    virtual bool dirty() const = 0;
    virtual bool isSimpleItem() const = 0;
    virtual bool isTakeoffItem() const { return false; }
    virtual bool isLandCommand() const { return false; }
    virtual bool isSurveyItem() const { return false; }
    /// A coordinate that is not flown through (the path does not connect it).
    virtual bool isStandaloneCoordinate() const = 0;
    virtual bool specifiesCoordinate() const = 0;
    virtual bool specifiesAltitudeOnly() const = 0;
    virtual QString commandDescription() const = 0;
    virtual QString commandName() const = 0;
    /// Short label on the map.
    virtual QString abbreviation() const = 0;
    virtual QGeoCoordinate coordinate() const = 0;
    virtual QGeoCoordinate entryCoordinate() const = 0;
    virtual QGeoCoordinate exitCoordinate() const = 0;
    /// The altitude that applyNewAltitude replaces.
    virtual double editableAltitude() const = 0;
    virtual double amslEntryAlt() const = 0;
    virtual double amslExitAlt() const = 0;
    virtual int sequenceNumber() const = 0;
    /// NaN: none.
    virtual double specifiedFlightSpeed() const = 0;
    virtual double specifiedGimbalYaw() const = 0;
    virtual double specifiedGimbalPitch() const = 0;
    virtual double specifiedVehicleYaw() const;
    /// The item's own cube, made when first asked for (a simple item never sets one).
    virtual MOXGeoBoundingCube *boundingCube();
    /// Takes the gimbal yaw and VTOL mode in force at this item from the mission's running
    /// status; subclasses take more.
    virtual void setMissionFlightStatus(const MissionFlightStatus &status);
    virtual bool exitCoordinateSameAsEntry() const = 0;
    virtual void setDirty(bool dirty) = 0;
    virtual void setCoordinate(const QGeoCoordinate &coordinate) = 0;
    virtual void setSequenceNumber(int sequenceNumber) = 0;
    /// Sequence number of the last MissionItem this item expands to.
    virtual int lastSequenceNumber() const = 0;
    virtual ReadyForSaveState readyForSaveState() const { return ReadyForSave; }
    /// Appends the item's plan-file objects to the mission's item array.
    virtual void save(QJsonArray &missionItems) = 0;
    virtual QString mapVisualQML() const = 0;
    virtual QString geoMapVisualQML() const { return QString(); }
    /// Whether the fly view also looks up terrain for this item.
    virtual bool terrainNeededInFlyView() const { return false; }
    /// Appends copies of the item's MissionItems, created with the given parent.
    virtual void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) = 0;
    /// Sets a new altitude where the item has one.
    virtual void applyNewAltitude(double newAltitude) = 0;
    /// Whether the item's altitude is given in the frame (MOXAltitudeFrame::AltitudeFrame).
    virtual bool hasAltitudeFrame(int altitudeFrame) const = 0;
    /// Seconds the vehicle waits at the item, for mission time estimates.
    virtual double additionalTimeDelay() const = 0;

    // ---- state the mission controller sets ----
    bool homePosition() const { return _homePosition; }
    double terrainAltitude() const { return _terrainAltitude; }
    bool terrainQueryFailed() const { return _terrainQueryFailed; }
    bool isCurrentItem() const { return _isCurrentItem; }
    bool hasCurrentChildItem() const { return _hasCurrentChildItem; }

    // MapMarkerPlace: the coordinate where it specifies one (a takeoff without one yet stands
    // where it will be launched).
    QGeoCoordinate markerCoordinate() const override;
    bool markerShownAnywhere() const override;
    bool flyView() const { return _flyView; }
    bool wizardMode() const { return _wizardMode; }
    int previousVTOLMode() const { return _previousVTOLMode; }
    double missionGimbalYaw() const { return _missionGimbalYaw; }
    double missionVehicleYaw() const { return _missionVehicleYaw; }
    double altDifference() const { return _altDifference; }
    double altPercent() const { return _altPercent; }
    double terrainPercent() const { return _terrainPercent; }
    bool terrainCollision() const { return _terrainCollision; }
    double azimuth() const { return _azimuth; }
    double distance() const { return _distance; }
    double distanceFromStart() const { return _distanceFromStart; }
    QString editorQml() const { return _editorQml; }
    PlanMasterController *masterController() const { return _masterController; }
    MissionController *missionController() const { return _missionController; }
    Vehicle *controllerVehicle() const { return _controllerVehicle; }
    VisualMissionItem *parentItem() const { return _parentItem; }
    /// Made when first asked for: most items never have children.
    QmlObjectListModel *childItems() const;
    int childItemCount() const;

    void setIsCurrentItem(bool isCurrentItem);
    void setHasCurrentChildItem(bool hasCurrentChildItem);
    void setWizardMode(bool wizardMode);
    void setPreviousVTOLMode(int previousVTOLMode);
    void setParentItem(VisualMissionItem *parentItem);
    void setAltDifference(double altDifference);
    void setAltPercent(double altPercent);
    void setTerrainPercent(double terrainPercent);
    void setTerrainCollision(bool terrainCollision);
    void setAzimuth(double azimuth);
    void setDistance(double distance);
    void setDistanceFromStart(double distanceFromStart);
    void setMissionVehicleYaw(double missionVehicleYaw);
    /// Copies both corners and announces the change when either corner differs.
    void setBoundingCube(const MOXGeoBoundingCube &boundingCube);

signals:
    void altDifferenceChanged(double altDifference);
    void altPercentChanged(double altPercent);
    void terrainPercentChanged(double terrainPercent);
    void terrainCollisionChanged(bool terrainCollision);
    void azimuthChanged(double azimuth);
    void commandDescriptionChanged();
    void commandNameChanged();
    void abbreviationChanged();
    void coordinateChanged(const QGeoCoordinate &coordinate);
    void entryCoordinateChanged(const QGeoCoordinate &entryCoordinate);
    void exitCoordinateChanged(const QGeoCoordinate &exitCoordinate);
    void dirtyChanged(bool dirty);
    void distanceChanged(double distance);
    void distanceFromStartChanged(double distanceFromStart);
    void isCurrentItemChanged(bool isCurrentItem);
    void hasCurrentChildItemChanged(bool hasCurrentChildItem);
    void sequenceNumberChanged(int sequenceNumber);
    void isSimpleItemChanged(bool isSimpleItem);
    void isTakeoffItemChanged(bool isTakeoffItem);
    void isLandCommandChanged();
    void specifiesCoordinateChanged();
    void isStandaloneCoordinateChanged();
    void specifiesAltitudeOnlyChanged();
    void specifiedFlightSpeedChanged();
    void specifiedGimbalYawChanged();
    void specifiedGimbalPitchChanged();
    void specifiedVehicleYawChanged();
    void lastSequenceNumberChanged(int sequenceNumber);
    void missionGimbalYawChanged(double missionGimbalYaw);
    void missionVehicleYawChanged(double missionVehicleYaw);
    void terrainAltitudeChanged(double terrainAltitude);
    void terrainQueryFailedChanged(bool terrainQueryFailed);
    void additionalTimeDelayChanged();
    void boundingCubeChanged();
    void readyForSaveStateChanged();
    void wizardModeChanged(bool wizardMode);
    void parentItemChanged(VisualMissionItem *parentItem);
    void amslEntryAltChanged(double alt);
    void amslExitAltChanged(double alt);
    void previousVTOLModeChanged();
    void currentVTOLModeChanged();
    void exitCoordinateSameAsEntryChanged(bool exitCoordinateSameAsEntry);

protected slots:
    void _amslEntryAltChanged();
    void _amslExitAltChanged();

private slots:
    void _updateTerrainAltitude();
    void _reallyUpdateTerrainAltitude();
    void _terrainDataReceived(bool success, const QList<double> &heights);

protected:
    /// For a subclass that calls _coordinateAboutToBeAnnounced() before each coordinateChanged
    /// it emits, instead of the terrain lookup following that signal through a connection.
    struct AnnouncesCoordinate
    {
    };
    VisualMissionItem(PlanMasterController *masterController, bool flyView, AnnouncesCoordinate);
    /// The terrain lookup follows the coordinate about to be announced.
    void _coordinateAboutToBeAnnounced();

    /// Sets the flag without a change signal (loading).
    void _setWizardModeSilently(bool wizardMode) { _wizardMode = wizardMode; }
    /// What a subclass does as the item is about to announce a value of its own; such a
    /// reaction runs before any other receiver hears of it, as a connection of the item to
    /// itself would, without the connection a large mission would make thousands of.
    virtual void _terrainAltitudeAboutToBeAnnounced() {}
    virtual void _wizardModeAboutToBeAnnounced() {}
    virtual void _previousVTOLModeAboutToBeAnnounced() {}
    /// Set where the exit altitude is the entry altitude: its change is announced with the
    /// entry's, first.
    bool _exitAltitudeIsEntryAltitude = false;
    void _tellPlan(PlanEffect effect)
    {
        if (_planWatcher) {
            _planWatcher->visualItemChanged(this, effect);
        }
    }

    bool _flyView = false;
    bool _isCurrentItem = false;
    bool _hasCurrentChildItem = false;
    bool _dirty = false;
    bool _homePosition = false;
    bool _wizardMode = false;
    double _terrainAltitude;
    bool _terrainQueryFailed = false;
    double _altDifference = 0.0;
    double _altPercent = 0.0;
    double _terrainPercent;
    bool _terrainCollision = false;
    double _azimuth = 0.0;
    double _distance = 0.0;
    double _distanceFromStart = 0.0;
    QString _editorQml;
    double _missionGimbalYaw;
    double _missionVehicleYaw;
    int _previousVTOLMode = 0;
    PlanMasterController *_masterController = nullptr;
    MissionController *_missionController = nullptr;
    Vehicle *_controllerVehicle = nullptr;
    VisualMissionItem *_parentItem = nullptr;
    MOXGeoBoundingCube *_boundingCube = nullptr;
    mutable QmlObjectListModel *_childItems = nullptr;

private:
    /// Whether the terrain height is looked up at all (not for boats and submarines).
    bool _looksUpTerrain() const;
    PlanWatcher *_planWatcher = nullptr;
    bool _looksUpTerrainHeights = true;
    PooledDelay _updateTerrainTimer{terrainUpdateDelayMs, [this]() { _reallyUpdateTerrainAltitude(); }};
    QPointer<TerrainAtCoordinateQuery> _currentTerrainAtCoordinateQuery;
    double _lastLatTerrainQuery = 0.0;
    double _lastLonTerrainQuery = 0.0;
};
