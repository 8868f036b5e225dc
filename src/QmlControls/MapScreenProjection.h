#pragma once

// A map that is not an item of its own but a scene seen through a camera (the GeoMap) tells the
// map's viewport filter where a coordinate lies on its view and how large the view is, by a
// plain call. Maps that are items answer through their fromCoordinate() and their size instead.
// Such a map signals viewChanged() whenever what lies where on the view may have changed.

#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtPositioning/QGeoCoordinate>

#include <optional>

class MapScreenProjection
{
public:
    virtual ~MapScreenProjection() = default;

    /// The point of the view (pixels from its top-left corner) that shows `coordinate`; none
    /// where it cannot be shown (behind the camera, or no view yet).
    virtual std::optional<QPointF> viewPointOf(const QGeoCoordinate &coordinate) const = 0;
    virtual QSizeF viewSize() const = 0;
};
