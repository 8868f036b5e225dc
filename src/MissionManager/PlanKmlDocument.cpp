/*
 * Builds KML from a plan's mission items: it collects the points of a flight path and gives items
 * that have a coordinate a placemark with a descriptive balloon. The constructor adds the styles
 * first, and the placemarks then refer to styles by name. The first item in the list is taken as
 * home, and its altitude is the base for turning relative heights into absolute ones, so the order
 * of the list matters.
 */
#include "PlanKmlDocument.h"

#include "FactMetaData.h"
#include "MOXMAVLink.h"
#include "MOXPalette.h"
#include "MissionCommandTree.h"
#include "MissionCommandUIInfo.h"
#include "MissionItem.h"
#include "Vehicle.h"

#include <cmath>

PlanKmlDocument::PlanKmlDocument(const QString &documentName)
    : KMLDomDocument(documentName)
{
    _addPlanStyles();
}

void PlanKmlDocument::_addPlanStyles()
{
    const MOXPalette palette;
    QDomElement lineStyle = addStyle(QString::fromLatin1(missionLineStyleName));
    addLineStyle(lineStyle, palette.mapMissionTrajectory(), 4);

    // KML 2.2 wants a style's LineStyle ahead of its PolyStyle.
    QDomElement surveyStyle = addStyle(QString::fromLatin1(surveyPolygonStyleName));
    addLineStyle(surveyStyle, palette.surveyPolygonInterior(), 1, 0.5);
    QDomElement polyStyle = createElement(QStringLiteral("PolyStyle"));
    addTextElement(polyStyle, QStringLiteral("color"), kmlColorString(palette.surveyPolygonInterior(), 0.5));
    surveyStyle.appendChild(polyStyle);
}

// The items are only read. The vehicle may not be null unless the list is empty, as its type is
// needed for the takeoff.
void PlanKmlDocument::addMissionPlacemarks(Vehicle *vehicle, const QList<MissionItem *> &items)
{
    if (items.isEmpty()) {
        return;
    }
    QDomElement folder = createFolderElement(QStringLiteral("Items"));
    // A QDomElement is a handle to a shared node, so placemarks appended to the folder later still
    // end up in the document.
    _rootDocumentElement.appendChild(folder);

    // Child order of the KML 2.2 schema: name, visibility, description, view, styleUrl, geometry.
    QDomElement flightPath = createPlacemarkElement(QStringLiteral("Flight Path"));
    addLookAt(flightPath, items.first()->coordinate());
    addTextElement(flightPath, QStringLiteral("styleUrl"), QStringLiteral("#%1").arg(QString::fromLatin1(missionLineStyleName)));

    const QGeoCoordinate home = items.first()->coordinate();
    // A home without an altitude has NaN there, which would spread into each sum below. With 0
    // instead, relative heights come out as if home lay at sea level.
    const double homeAltitude = std::isfinite(home.altitude()) ? home.altitude() : 0.0;
    const bool fixedWing = MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) == MOXMAVLink::VehicleClassFixedWing;
    MissionCommandTree *tree = MissionCommandTree::instance();

    QList<QGeoCoordinate> path;
    for (const MissionItem *item : items) {
        const MissionCommandUIInfo *info = tree->getUIInfo(vehicle, 0, item->command());
        // Without its command info there is no telling whether the item has a coordinate, so it
        // gets neither a path point nor a placemark.
        if (!info) {
            continue;
        }
        // Heights above terrain are not known here: such a point is placed relative to the
        // ground, not at home's altitude plus its height.
        const bool aboveTerrain = (item->frame() == MAV_FRAME_GLOBAL_TERRAIN_ALT) || (item->frame() == MAV_FRAME_GLOBAL_TERRAIN_ALT_INT);
        // With home at 488 m, a relative height of 50 m becomes 538 m. An altitude in
        // MAV_FRAME_GLOBAL is absolute already and gets nothing added.
        const double offset = (item->frame() == MAV_FRAME_GLOBAL) ? 0.0 : homeAltitude;
        // Vehicles other than fixed wings climb straight up, so the path first gets a point over
        // home at the takeoff altitude. Without it the line would slant from the ground to the
        // next point.
        if (info->isTakeoffCommand() && !fixedWing) {
            QGeoCoordinate climb = home;
            climb.setAltitude(item->param7() + offset);
            path.append(climb);
        }
        if (info->specifiesCoordinate()) {
            QGeoCoordinate coordinate;
            if (std::isfinite(item->param5()) && std::isfinite(item->param6())) {
                coordinate = QGeoCoordinate(item->param5(), item->param6(), item->param7() + offset);
            }
            // A standalone coordinate is not part of the route: it gets a placemark but no point
            // in the path.
            if (!info->isStandaloneCoordinate()) {
                path.append(coordinate);
            }
            _addItemPlacemark(folder, *item, tree->friendlyName(item->command()), coordinate, homeAltitude, aboveTerrain);
        }
    }
    (void) addLineString(flightPath, path, QString::fromLatin1(kmlAltitudeModeAbsolute));
}

// Expects the altitude in coordinate to include home's altitude already, and takes it off again
// for the relative height: 538 m with home at 488 m gives 50 m.
void PlanKmlDocument::_addItemPlacemark(QDomElement &folder, const MissionItem &item, const QString &friendlyName, const QGeoCoordinate &coordinate,
                                        double homeAltitude, bool aboveTerrain)
{
    const QString name = QStringLiteral("%1 %2").arg(item.sequenceNumber()).arg((item.command() == MAV_CMD_NAV_WAYPOINT) ? QString() : friendlyName);
    QDomElement placemark = createPlacemarkElement(name);

    const QString unit = FactMetaData::appSettingsVerticalDistanceUnitsString();
    // Converts to the user's unit before rounding to two decimals: 50 m reads 164.04 in feet.
    const auto height = [](double meters) {
        return QString::number(FactMetaData::metersToAppSettingsVerticalDistanceUnits(meters).toDouble(), 'f', 2);
    };
    QString description = QStringLiteral("Index: %1\n").arg(item.sequenceNumber());
    description += friendlyName + QLatin1Char('\n');
    description += QStringLiteral("Alt AMSL: %1 %2\n").arg(height(coordinate.altitude()), unit);
    description += QStringLiteral("Alt Rel: %1 %2\n").arg(height(coordinate.altitude() - homeAltitude), unit);
    // Seven decimals of a degree are about a centimetre on the ground.
    description += QStringLiteral("Lat: %1\n").arg(QString::number(coordinate.latitude(), 'f', 7));
    description += QStringLiteral("Lon: %1\n").arg(QString::number(coordinate.longitude(), 'f', 7));
    QDomElement descriptionElement = createElement(QStringLiteral("description"));
    // In a CDATA section a friendly name with an ampersand or angle bracket needs no escaping.
    descriptionElement.appendChild(createCDATASection(description));
    placemark.appendChild(descriptionElement);
    addTextElement(placemark, QStringLiteral("styleUrl"), QStringLiteral("#%1").arg(QString::fromLatin1(balloonStyleName)));

    QGeoCoordinate point = coordinate;
    // The altitude passed in has home's altitude added, which is wrong against the ground. The
    // plain height goes with the matching altitude mode: 50 m above terrain is written as 50, not
    // 538.
    if (aboveTerrain) {
        point.setAltitude(item.param7());
    }
    (void) addPoint(placemark, point, QString::fromLatin1(aboveTerrain ? kmlAltitudeModeRelativeToGround : kmlAltitudeModeAbsolute));
    folder.appendChild(placemark);
}
