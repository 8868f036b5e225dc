#pragma once

// The KML view of a plan: the flight path as one line and a placemark with a pop-up description
// for every mission item that has a position, with the plan's line and area styles. The plan
// master controller fills it when the plan is saved as KML.

#include "KMLDomDocument.h"

#include <QtCore/QList>

class MissionItem;
class Vehicle;

class PlanKmlDocument : public KMLDomDocument
{
public:
    explicit PlanKmlDocument(const QString &documentName);

    static constexpr const char *missionLineStyleName = "MissionLineStyle";
    static constexpr const char *surveyPolygonStyleName = "SurveyPolygonStyle";
    static constexpr const char *balloonStyleName = "BalloonStyle";

    /// Adds the "Items" folder and the "Flight Path" placemark for the mission as converted for
    /// upload (home first); the items stay the caller's.
    void addMissionPlacemarks(Vehicle *vehicle, const QList<MissionItem *> &items);

private:
    void _addPlanStyles();
    void _addItemPlacemark(QDomElement &folder, const MissionItem &item, const QString &friendlyName, const QGeoCoordinate &coordinate,
                           double homeAltitude, bool aboveTerrain);
};
