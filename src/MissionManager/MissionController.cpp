#include "MissionController.h"

#include "MissionSettingsItem.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"

MOX_LOGGING_CATEGORY(MissionControllerLog, "PlanManager.MissionController")

MissionController::MissionController(PlanMasterController *masterController)
    : QObject(masterController)
    , _masterController(masterController)
    , _visualItems(new QmlObjectListModel(this))
{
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
    _visualItems->insert(0, item);
    return item;
}

QGeoCoordinate MissionController::plannedHomePosition() const
{
    const MissionSettingsItem *item = settingsItem();
    return item ? item->coordinate() : QGeoCoordinate();
}

void MissionController::appendVisualItem(VisualMissionItem *item)
{
    _visualItems->append(item);
}
