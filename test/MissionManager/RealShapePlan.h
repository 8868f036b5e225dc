#pragma once

// Plans of real shape for the tests of large missions: what a planner makes, with the commands,
// frames and altitudes of real work (tools/large_plan.py writes the same shape).

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace RealShapePlan {

// `count` plan-file items as a planner makes them: a takeoff, then legs of waypoints whose
// altitudes are relative, absolute or terrain-following, with a speed change, a camera trigger
// distance, a gimbal angle, a loiter, a region of interest and a jump among them, then a land.
inline QJsonArray realShapeItems(int count)
{
    const auto item = [](int doJumpId, int command, int frame, QJsonArray params, int altitudeMode, double altitude) {
        QJsonObject object{{"type", "SimpleItem"}, {"frame", frame}, {"command", command}, {"autoContinue", true}, {"doJumpId", doJumpId},
                           {"params", params}};
        if (altitudeMode) {
            object.insert("AltitudeMode", altitudeMode);
            object.insert("Altitude", altitude);
            object.insert("AMSLAltAboveTerrain", QJsonValue());
        }
        return object;
    };
    const QJsonValue nan;
    QJsonArray items;
    items.append(item(1, 22, 3, {0, 0, 0, nan, 47.3977, 8.5456, 40}, 1, 40));
    for (int i = 1; items.count() < count - 1; ++i) {
        const double lat = 47.3977 + 1e-4 * (i % 200);
        const double lon = 8.5456 + 1e-4 * (i / 200);
        const int id = items.count() + 1;
        switch (i % 10) {
        case 3:
            items.append(item(id, 178, 2, {1, 8.5, -1, 0, 0, 0, 0}, 0, 0));  // DO_CHANGE_SPEED
            break;
        case 5:
            items.append(item(id, 206, 2, {25, 0, 1, 0, 0, 0, 0}, 0, 0));  // DO_SET_CAM_TRIGG_DIST
            break;
        case 6:
            items.append(item(id, 205, 2, {-45, 0, 0, 0, 0, 0, 2}, 0, 0));  // DO_MOUNT_CONTROL
            break;
        case 7:
            items.append(item(id, 19, 0, {10, 0, 25, 1, lat, lon, 520}, 2, 520));  // LOITER_TIME, absolute
            break;
        case 8:
            items.append(item(id, 201, 3, {0, 0, 0, 0, lat, lon, 0}, 1, 0));  // DO_SET_ROI
            break;
        case 9:
            items.append(item(id, 16, 10, {0, 0, 0, nan, lat, lon, 60}, 4, 60));  // terrain-following
            break;
        default:
            items.append(item(id, 16, 3, {0, 0, 0, nan, lat, lon, 50 + (i % 7)}, 1, 50 + (i % 7)));
            break;
        }
        if ((i % 500) == 499) {
            items.append(item(items.count() + 1, 177, 2, {2, 1, 0, 0, 0, 0, 0}, 0, 0));  // DO_JUMP
        }
    }
    items.append(item(count, 21, 3, {0, 0, 0, nan, 47.3977, 8.5456, 0}, 1, 0));
    return items;
}

inline QByteArray planFile(const QJsonArray &items)
{
    const QJsonObject plan{
        {"fileType", "Plan"},
        {"version", 1},
        {"groundStation", "DroviStation"},
        {"mission", QJsonObject{{"version", 2}, {"firmwareType", 12}, {"vehicleType", 2}, {"plannedHomePosition", QJsonArray{47.3977, 8.5456, 488}},
                                {"items", items}}},
        {"geoFence", QJsonObject{{"version", 2}, {"polygons", QJsonArray()}, {"circles", QJsonArray()}}},
        {"rallyPoints", QJsonObject{{"version", 3}, {"points", QJsonArray()}}},
    };
    return QJsonDocument(plan).toJson(QJsonDocument::Compact);
}

} // namespace RealShapePlan
