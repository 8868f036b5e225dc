/*
 * Translates a geofence between plain value lists and the flat run of fence mission items that
 * PlanManager transfers. Sending stages a copy of the fence, encodes it and hands the items to
 * writeMissionItems; _sendComplete then makes the staged copy the current fence, or empties the
 * fence on an error. Reading runs the other way: _planManagerLoadComplete decodes missionItems()
 * into local lists and takes them over once the whole list has proved consistent. Both directions
 * depend on each vertex item carrying its polygon's vertex count in param1, since nothing else
 * marks where a polygon ends.
 */
#include "GeoFenceManager.h"

#include "MissionItem.h"
#include "MOXNumberText.h"

#include <cmath>

// Qt runs directly connected slots in the order of connection, so receivers that connect to these
// signals after construction find the decoded fence already updated.
GeoFenceManager::GeoFenceManager(Vehicle *vehicle)
    : PlanManager(vehicle, MAV_MISSION_TYPE_FENCE)
{
    (void) connect(this, &PlanManager::sendComplete, this, &GeoFenceManager::_sendComplete);
    (void) connect(this, &PlanManager::newMissionItemsAvailable, this, &GeoFenceManager::_planManagerLoadComplete);
}

GeoFenceManager::~GeoFenceManager() = default;

QList<MissionItem *> GeoFenceManager::encode(const QGeoCoordinate &breachReturn, const QList<GeoFencePolygonEntry> &polygons,
                                             const QList<GeoFenceCircleEntry> &circles, QObject *parent)
{
    QList<MissionItem *> items;
    for (const GeoFencePolygonEntry &polygon : polygons) {
        const int command = polygon.inclusion ? MAV_CMD_NAV_FENCE_POLYGON_VERTEX_INCLUSION : MAV_CMD_NAV_FENCE_POLYGON_VERTEX_EXCLUSION;
        for (const QGeoCoordinate &vertex : polygon.vertices) {
            // A triangle becomes three items in a row, each with param1 = 3; the decoder relies on
            // a polygon's vertices staying together.
            items.append(new MissionItem(0, command, MAV_FRAME_GLOBAL, polygon.vertices.count(), 0, 0, 0, vertex.latitude(), vertex.longitude(),
                                         0, false, false, parent));
        }
    }
    for (const GeoFenceCircleEntry &circle : circles) {
        const int command = circle.inclusion ? MAV_CMD_NAV_FENCE_CIRCLE_INCLUSION : MAV_CMD_NAV_FENCE_CIRCLE_EXCLUSION;
        items.append(new MissionItem(0, command, MAV_FRAME_GLOBAL, circle.radius, 0, 0, 0, circle.center.latitude(), circle.center.longitude(), 0,
                                     false, false, parent));
    }
    // An invalid point adds no item, and the decoder reads that absence as no return point. This
    // item carries a real altitude, in the relative frame, while vertices and circles pass 0.
    if (breachReturn.isValid()) {
        items.append(new MissionItem(0, MAV_CMD_NAV_FENCE_RETURN_POINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, breachReturn.latitude(),
                                     breachReturn.longitude(), breachReturn.altitude(), false, false, parent));
    }
    return items;
}

void GeoFenceManager::sendToVehicle(const QGeoCoordinate &breachReturn, const QList<GeoFencePolygonEntry> &polygons,
                                    const QList<GeoFenceCircleEntry> &circles)
{
    // A running transfer still needs its staged copy, so a second request is dropped before it can
    // overwrite that copy.
    if (inProgress()) {
        return;
    }
    // Staged before the write starts, because _sendComplete takes the new fence from here; the
    // current fence stays unchanged until the result is known.
    _sendPolygons = polygons;
    _sendCircles = circles;
    _sendBreachReturnPoint = breachReturn;
    writeMissionItems(encode(breachReturn, polygons, circles, this));
}

void GeoFenceManager::removeAll()
{
    if (inProgress()) {
        return;
    }
    _polygons.clear();
    _circles.clear();
    _breachReturnPoint = QGeoCoordinate();
    PlanManager::removeAll();
}

void GeoFenceManager::_sendComplete(bool error)
{
    if (error) {
        // After a failed write the vehicle's content is uncertain, so neither the old nor the new
        // fence is kept.
        _polygons.clear();
        _circles.clear();
        _breachReturnPoint = QGeoCoordinate();
    } else {
        _polygons = _sendPolygons;
        _circles = _sendCircles;
        _breachReturnPoint = _sendBreachReturnPoint;
    }
    _sendPolygons.clear();
    _sendCircles.clear();
    _sendBreachReturnPoint = QGeoCoordinate();
}

void GeoFenceManager::_planManagerLoadComplete(bool removeAllRequested)
{
    Q_UNUSED(removeAllRequested);
    // Emptied first, so that each early return below leaves no fence instead of a stale or partial
    // one.
    _polygons.clear();
    _circles.clear();
    // Each read states the whole fence: a read without a return point means there is none.
    _breachReturnPoint = QGeoCoordinate();

    QList<GeoFencePolygonEntry> polygons;
    QList<GeoFenceCircleEntry> circles;
    QGeoCoordinate breachReturn;
    GeoFencePolygonEntry working;
    int expectedVertexCount = 0;
    int expectedCommand = 0;

    const auto failDecode = [this](int code, const QString &text) {
        qCWarning(PlanManagerLog) << "GeoFenceManager decode failed:" << text;
        emit error(code, text);
    };

    for (const MissionItem *item : missionItems()) {
        const int command = item->command();
        switch (command) {
        case MAV_CMD_NAV_FENCE_POLYGON_VERTEX_INCLUSION:
        case MAV_CMD_NAV_FENCE_POLYGON_VERTEX_EXCLUSION:
            if (working.vertices.isEmpty()) {
                // The first vertex fixes count and command for the whole polygon. A fraction is
                // cut off: 2.9 gives 2 and is refused here, while 3.5 gives 3 and fails at the
                // second vertex, where 3.5 is compared with 3.
                expectedVertexCount = static_cast<int>(std::trunc(item->param1()));
                expectedCommand = command;
                if (expectedVertexCount < 3) {
                    failDecode(DecodePolygonMismatch, tr("GeoFence load: Polygon with %1 vertices").arg(MOXNumberText::significant(item->param1(), QLocale::FloatingPointShortest)));
                    return;
                }
            } else if (item->param1() != expectedVertexCount) {
                failDecode(DecodePolygonMismatch, tr("GeoFence load: Vertex count change mid-polygon - actual:expected") +
                                                      QStringLiteral(" %1:%2").arg(MOXNumberText::significant(item->param1(), QLocale::FloatingPointShortest)).arg(expectedVertexCount));
                return;
            } else if (command != expectedCommand) {
                failDecode(DecodePolygonMismatch, tr("GeoFence load: Polygon type changed before last load complete - actual:expected") +
                                                      QStringLiteral(" %1:%2").arg(command).arg(expectedCommand));
                return;
            }
            working.vertices.append(QGeoCoordinate(item->param5(), item->param6()));
            // With param1 = 4 the fourth vertex closes the polygon. The reset empties the working
            // vertices, which is what lets the next vertex item open a new polygon, even one with
            // the same command.
            if (working.vertices.count() == expectedVertexCount) {
                working.inclusion = (command == MAV_CMD_NAV_FENCE_POLYGON_VERTEX_INCLUSION);
                polygons.append(working);
                working = GeoFencePolygonEntry();
            }
            break;
        case MAV_CMD_NAV_FENCE_CIRCLE_INCLUSION:
        case MAV_CMD_NAV_FENCE_CIRCLE_EXCLUSION:
            if (!working.vertices.isEmpty()) {
                failDecode(DecodeIncompletePolygon, tr("GeoFence load: Incomplete polygon loaded"));
                return;
            }
            circles.append({QGeoCoordinate(item->param5(), item->param6()), item->param1(), command == MAV_CMD_NAV_FENCE_CIRCLE_INCLUSION});
            break;
        case MAV_CMD_NAV_FENCE_RETURN_POINT:
            breachReturn = QGeoCoordinate(item->param5(), item->param6(), item->param7());
            break;
        default:
            failDecode(DecodeUnsupportedCommand, tr("GeoFence load: Unsupported command %1").arg(command));
            return;
        }
    }
    // The list ended inside a polygon, for example after three of five announced vertices.
    if (!working.vertices.isEmpty()) {
        failDecode(DecodeIncompletePolygon, tr("GeoFence load: Incomplete polygon loaded"));
        return;
    }
    _polygons = polygons;
    _circles = circles;
    _breachReturnPoint = breachReturn;
}
