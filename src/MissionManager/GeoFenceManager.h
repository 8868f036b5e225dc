#pragma once

// The plan manager of a vehicle's geofence: inclusion and exclusion polygons and circles and
// the breach return point travel as MAV_CMD_NAV_FENCE_* mission items (MAV_MISSION_TYPE_FENCE).
// The manager keeps the fence last read from or successfully sent to the vehicle in decoded
// form. A fence that does not decode completely is reported and not kept in part.

#include "PlanElementTypes.h"
#include "PlanManager.h"

#include <QtCore/QList>
#include <QtPositioning/QGeoCoordinate>

class GeoFenceManager : public PlanManager
{
    Q_OBJECT

public:
    /// Error codes of the decoding, reported on the same error signal as the transfer's.
    enum DecodeError { DecodeIncompletePolygon = 3, DecodeUnsupportedCommand = 4, DecodePolygonMismatch = 5 };

    explicit GeoFenceManager(Vehicle *vehicle);
    ~GeoFenceManager() override;

    /// Encodes and writes the fence; an invalid breachReturn sends no return point.
    void sendToVehicle(const QGeoCoordinate &breachReturn, const QList<GeoFencePolygonEntry> &polygons,
                       const QList<GeoFenceCircleEntry> &circles);
    /// Empties the decoded fence, then clears the vehicle's fence.
    void removeAll() override;

    const QList<GeoFencePolygonEntry> &polygons() const { return _polygons; }
    const QList<GeoFenceCircleEntry> &circles() const { return _circles; }
    QGeoCoordinate breachReturnPoint() const { return _breachReturnPoint; }

    /// The items of a fence, in the order they travel.
    static QList<MissionItem *> encode(const QGeoCoordinate &breachReturn, const QList<GeoFencePolygonEntry> &polygons,
                                       const QList<GeoFenceCircleEntry> &circles, QObject *parent);

private slots:
    void _sendComplete(bool error);
    void _planManagerLoadComplete(bool removeAllRequested);

private:
    QList<GeoFencePolygonEntry> _polygons;
    QList<GeoFenceCircleEntry> _circles;
    QGeoCoordinate _breachReturnPoint;
    QList<GeoFencePolygonEntry> _sendPolygons;
    QList<GeoFenceCircleEntry> _sendCircles;
    QGeoCoordinate _sendBreachReturnPoint;
};
