#pragma once

// What an object of a map list tells the map's viewport filter about its marker, answered by a
// plain call: the filter asks it of every object of a list of thousands on each working out, and
// reading the same through the object's properties cost more than placing the marker. Objects
// without it are read through their properties ("specifiesCoordinate", "coordinate",
// "isSimpleItem", "isCurrentItem", "hasCurrentChildItem", "isTakeoffItem", "launchCoordinate");
// the answers here are the same as those.

#include <QtPositioning/QGeoCoordinate>

class MapMarkerPlace
{
public:
    virtual ~MapMarkerPlace() = default;

    /// Where the object's marker stands; invalid when it has no place (yet).
    virtual QGeoCoordinate markerCoordinate() const = 0;
    /// Whether the marker is shown wherever the view is: an object without a place of its own on
    /// the map (a pattern drawing its own shapes), the current one, or one still without a place.
    virtual bool markerShownAnywhere() const = 0;
};
