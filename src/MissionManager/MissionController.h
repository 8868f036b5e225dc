#pragma once

// The mission of a plan as the list of its visual items; the first one is always the mission
// settings item with the planned home position. Items read the planned home position (for
// relative altitudes) and the altitude frame that new items get from here.
//
// This is the part of the mission controller that the mission items need; flight path,
// statistics, transfer and plan-file sections join it with the plan view.

#include "AerivonQmlGlobal.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class MissionSettingsItem;
class PlanMasterController;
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

signals:
    void globalAltitudeFrameChanged();
    void plannedHomePositionChanged(const QGeoCoordinate &plannedHomePosition);

private:
    void _insertVisualItem(VisualMissionItem *item, int visualItemIndex);
    void _recalcSequenceNumbers();

    PlanMasterController *_masterController = nullptr;
    QmlObjectListModel *_visualItems = nullptr;
    int _globalAltitudeFrame = AerivonQmlGlobal::AltitudeFrameRelative;
    bool _recalcInProgress = false;
};
