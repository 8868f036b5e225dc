#pragma once

// The route one aircraft's mission will fly, as the fleet map draws it: a line from the start
// position through the end point of every leg, the legs with the mission item each ends at, and
// the start, landing and return-to-launch points. The legs are those of the mission safety
// validation (DroviSafetyPlan::validateMission with the aircraft's Home as the reference point),
// so the map shows the geometry the fleet checks reason about; a mission the validation yields no
// leg for at all is read more simply, item by item, so that something is still drawn. Stateless;
// GUI thread (it reads MissionItem objects).

#include "MissionItem.h"

#include <QtCore/QList>
#include <QtCore/QVariantMap>
#include <QtPositioning/QGeoCoordinate>

namespace DroviFleetMapRoutes {

/// The route map of one aircraft: "vehicleId" (int), "path" (coordinates: the start, then every
/// leg's end), "segments" (maps of "sequence", the item the leg ends at, and "path", the leg's two
/// ends), "markers" (maps of "coordinate" and "kind": "start" first, then "land" or "rtl" at the
/// end of every leg that ends at a landing or return-to-launch item) and "complete" (the
/// validation accepted the mission). `items` is the whole mission, Home item included; `start`
/// and `home` must be valid coordinates. Leg ends have altitude 0.
QVariantMap route(int vehicleId, const QList<MissionItem> &items, const QGeoCoordinate &start, const QGeoCoordinate &home);

} // namespace DroviFleetMapRoutes
