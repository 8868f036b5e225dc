#pragma once

// The mission of a plan as the list of its visual items; the first one is always the mission
// settings item with the planned home position. Items read the planned home position (for
// relative altitudes) and the altitude frame that new items get from here.
//
// It exchanges its mission with the manager vehicle's MissionManager (MissionControllerSync.cpp)
// and reads and writes the plan file's "mission" section and legacy text missions.

#include "AerivonQmlGlobal.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class MissionItem;
class MissionManager;
class MissionSettingsItem;
class PlanMasterController;
class Vehicle;
class QmlObjectListModel;
class VisualMissionItem;

MOX_DECLARE_LOGGING_CATEGORY(MissionControllerLog)

Q_MOC_INCLUDE("QmlObjectListModel.h")
Q_MOC_INCLUDE("PlanMasterController.h")
Q_MOC_INCLUDE("VisualMissionItem.h")

class MissionController : public QObject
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

public:
    explicit MissionController(PlanMasterController *masterController);
    ~MissionController() override;

    PlanMasterController *masterController() const { return _masterController; }
    QmlObjectListModel *visualItems() const { return _visualItems; }

    /// The altitude frame new items get (AerivonQmlGlobal::AltitudeFrame); Mixed when the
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

    /// A new waypoint at the coordinate, inserted at visualItemIndex (-1: at the end); the items
    /// are numbered again. makeCurrentItem is kept for the plan view's current-item handling.
    Q_INVOKABLE VisualMissionItem *insertSimpleMissionItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem);
    /// A new takeoff item (VTOL takeoff for a VTOL plan), placed from the planned home position.
    Q_INVOKABLE VisualMissionItem *insertTakeoffItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem);
    /// Removes and deletes the item at a visual index; the settings item (index 0) stays.
    Q_INVOKABLE void removeVisualItem(int visualItemIndex);

    // ---- the vehicle (MissionControllerSync.cpp) ----
    void managerVehicleChanged(Vehicle *managerVehicle);
    void loadFromVehicle();
    void sendToVehicle();
    void removeAllFromVehicle();
    /// Shows the vehicle's mission; true when a transfer must finish first (or refused).
    bool showPlanFromManagerVehicle();
    /// Uploads the mission resumed from a visual sequence number.
    Q_INVOKABLE void resumeMission(int resumeIndex);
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
    /// Builds the items of a legacy text mission ("MOX WPL 110/120") into a new list.
    QList<VisualMissionItem *> buildFromText(const QString &text, QString &errorString);
    /// Replaces the mission by a list built above (its first item is the settings item).
    void adoptVisualItems(const QList<VisualMissionItem *> &items);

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

private:
    void _insertVisualItem(VisualMissionItem *item, int visualItemIndex);
    void _recalcSequenceNumbers();
    void _connectVisualItem(VisualMissionItem *item);
    void _newMissionItemsAvailableFromVehicle(bool removeAllRequested);
    void _managerSendComplete(bool error);
    void _managerRemoveAllComplete(bool error);
    void _currentMissionIndexChanged(int sequenceNumber);
    bool _homeIsItemZero() const;
    VisualMissionItem *_visualItemFromMissionItem(const MissionItem &missionItem, MissionSettingsItem *settingsItem);

    MissionManager *_missionManager = nullptr;
    QList<QMetaObject::Connection> _managerConnections;
    bool _itemsRequested = false;
    double _progressPct = 0;

    PlanMasterController *_masterController = nullptr;
    QmlObjectListModel *_visualItems = nullptr;
    int _globalAltitudeFrame = AerivonQmlGlobal::AltitudeFrameRelative;
    bool _recalcInProgress = false;
};
