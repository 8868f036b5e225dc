#include "MissionController.h"

#include "MissionSettingsItem.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SimpleMissionItem.h"
#include "TakeoffMissionItem.h"
#include "Vehicle.h"
#include "MOXMAVLink.h"

MOX_LOGGING_CATEGORY(MissionControllerLog, "PlanManager.MissionController")

MissionController::MissionController(PlanMasterController *masterController)
    : QObject(masterController)
    , _masterController(masterController)
    , _visualItems(new QmlObjectListModel(this))
{
    (void) connect(_visualItems, &QmlObjectListModel::dirtyChanged, this, &MissionController::dirtyChanged);
    (void) connect(_visualItems, &QmlObjectListModel::countChanged, this, &MissionController::containsItemsChanged);
}

MissionController::~MissionController()
{
    const QList<QObject *> items = _visualItems->swapObjectList({});
    qDeleteAll(items);
}

void MissionController::setGlobalAltitudeFrame(int altitudeFrame)
{
    if (_globalAltitudeFrame != altitudeFrame) {
        _globalAltitudeFrame = altitudeFrame;
        emit globalAltitudeFrameChanged();
    }
}

MissionSettingsItem *MissionController::settingsItem() const
{
    return _visualItems->value<MissionSettingsItem *>(0);
}

MissionSettingsItem *MissionController::addMissionSettingsItem()
{
    if (MissionSettingsItem *existing = settingsItem()) {
        return existing;
    }
    auto *item = new MissionSettingsItem(_masterController, _masterController->flyView());
    (void) connect(item, &VisualMissionItem::coordinateChanged, this, &MissionController::plannedHomePositionChanged);
    _insertVisualItem(item, 0);
    return item;
}

QGeoCoordinate MissionController::plannedHomePosition() const
{
    const MissionSettingsItem *item = settingsItem();
    return item ? item->coordinate() : QGeoCoordinate();
}

void MissionController::appendVisualItem(VisualMissionItem *item)
{
    _insertVisualItem(item, -1);
}

void MissionController::_insertVisualItem(VisualMissionItem *item, int visualItemIndex)
{
    const int index = ((visualItemIndex < 0) || (visualItemIndex > _visualItems->count())) ? _visualItems->count() : visualItemIndex;
    _visualItems->insert(index, item);
    (void) connect(item, &VisualMissionItem::lastSequenceNumberChanged, this, &MissionController::_recalcSequenceNumbers);
    _recalcSequenceNumbers();
}

void MissionController::_recalcSequenceNumbers()
{
    // Renumbering announces new last numbers, which ask for renumbering again.
    if (_recalcInProgress) {
        return;
    }
    _recalcInProgress = true;
    int sequenceNumber = 0;
    for (int i = 0; i < _visualItems->count(); i++) {
        auto *item = _visualItems->value<VisualMissionItem *>(i);
        item->setSequenceNumber(sequenceNumber);
        sequenceNumber = item->lastSequenceNumber() + 1;
    }
    _recalcInProgress = false;
}

VisualMissionItem *MissionController::insertSimpleMissionItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem)
{
    Q_UNUSED(makeCurrentItem);
    auto *item = new SimpleMissionItem(_masterController, _masterController->flyView(), false /* forLoad */);
    item->setCoordinate(coordinate);
    _insertVisualItem(item, visualItemIndex);
    return item;
}

VisualMissionItem *MissionController::insertTakeoffItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem)
{
    Q_UNUSED(coordinate);
    Q_UNUSED(makeCurrentItem);
    const Vehicle *vehicle = _masterController->controllerVehicle();
    const bool vtol = vehicle && (MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) == MOXMAVLink::VehicleClassVTOL);
    auto *item = new TakeoffMissionItem(vtol ? 84 /* MAV_CMD_NAV_VTOL_TAKEOFF */ : 22 /* MAV_CMD_NAV_TAKEOFF */, _masterController,
                                        _masterController->flyView(), addMissionSettingsItem());
    _insertVisualItem(item, visualItemIndex);
    return item;
}

void MissionController::removeVisualItem(int visualItemIndex)
{
    if ((visualItemIndex <= 0) || (visualItemIndex >= _visualItems->count())) {
        qCWarning(MissionControllerLog) << "MissionController::removeVisualItem called with bad index - count:index" << _visualItems->count()
                                        << visualItemIndex;
        return;
    }
    QObject *item = _visualItems->removeAt(visualItemIndex);
    item->deleteLater();
    _recalcSequenceNumbers();
}
