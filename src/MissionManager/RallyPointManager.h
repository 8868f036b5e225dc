#pragma once

// The plan manager of a vehicle's rally points: one MAV_CMD_NAV_RALLY_POINT item per point
// (MAV_MISSION_TYPE_RALLY), the altitude frame carried as the item's frame. The manager keeps
// the points last read from or successfully sent to the vehicle. A set that does not decode
// completely is reported and not kept in part.

#include "PlanElementTypes.h"
#include "PlanManager.h"

#include <QtCore/QList>
#include <QtPositioning/QGeoCoordinate>

MOX_DECLARE_LOGGING_CATEGORY(RallyPointManagerLog)

class RallyPointManager : public PlanManager
{
    Q_OBJECT

public:
    explicit RallyPointManager(Vehicle *vehicle);
    ~RallyPointManager() override;

    void sendToVehicle(const QList<RallyPointEntry> &points);
    /// Empties the decoded points, then clears the vehicle's rally points.
    void removeAll() override;

    const QList<RallyPointEntry> &points() const { return _rallyPoints; }

private slots:
    void _sendComplete(bool error);
    void _planManagerLoadComplete(bool removeAllRequested);

private:
    QList<RallyPointEntry> _rallyPoints;
    QList<RallyPointEntry> _sendRallyPoints;
};
