/*
 * Sends, clears and decodes rally points as mission items over the plan manager's transfers. A
 * send parks its points in _sendRallyPoints until the base class's sendComplete signal tells
 * whether they become the known set; a download arrives through newMissionItemsAvailable and is
 * decoded into a fresh list.
 */
#include "RallyPointManager.h"

#include "MissionItem.h"

MOX_LOGGING_CATEGORY(RallyPointManagerLog, "PlanManager.RallyPointManager")

RallyPointManager::RallyPointManager(Vehicle *vehicle)
    : PlanManager(vehicle, MAV_MISSION_TYPE_RALLY)
{
    (void) connect(this, &PlanManager::sendComplete, this, &RallyPointManager::_sendComplete);
    (void) connect(this, &PlanManager::newMissionItemsAvailable, this, &RallyPointManager::_planManagerLoadComplete);
}

RallyPointManager::~RallyPointManager() = default;

void RallyPointManager::sendToVehicle(const QList<RallyPointEntry> &points)
{
    // A second send would overwrite _sendRallyPoints, which the running transfer's completion
    // still has to take over.
    if (inProgress()) {
        return;
    }
    _sendRallyPoints = points;
    QList<MissionItem *> items;
    for (const RallyPointEntry &point : points) {
        items.append(new MissionItem(0, MAV_CMD_NAV_RALLY_POINT, point.frame, 0, 0, 0, 0, point.coordinate.latitude(),
                                     point.coordinate.longitude(), point.coordinate.altitude(), false, false, this));
    }
    writeMissionItems(items);
}

void RallyPointManager::removeAll()
{
    if (inProgress()) {
        return;
    }
    // Emptied before the transfer starts, so points() is already empty while the vehicle is being
    // cleared.
    _rallyPoints.clear();
    PlanManager::removeAll();
}

void RallyPointManager::_sendComplete(bool error)
{
    if (error) {
        _rallyPoints.clear();
    } else {
        _rallyPoints = _sendRallyPoints;
    }
    _sendRallyPoints.clear();
}

void RallyPointManager::_planManagerLoadComplete(bool removeAllRequested)
{
    Q_UNUSED(removeAllRequested);
    // Cleared ahead of decoding, so the early return below leaves an empty set and not the former
    // one.
    _rallyPoints.clear();
    QList<RallyPointEntry> points;
    for (const MissionItem *item : missionItems()) {
        if (item->command() != MAV_CMD_NAV_RALLY_POINT) {
            // Points after an item we cannot read would be lost silently: report the set instead.
            const QString text = tr("Rally Point load: Unsupported command %1").arg(item->command());
            qCWarning(RallyPointManagerLog) << text;
            emit error(ErrorVehicleRejected, text);
            return;
        }
        points.append({QGeoCoordinate(item->param5(), item->param6(), item->param7()), item->frame()});
    }
    _rallyPoints = points;
}
