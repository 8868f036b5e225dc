#pragma once

// The region the centre-map button fits a map to: the bounding box of the coordinates, widened
// so that the box fills the map's fit viewport (the part of the map not covered by its own
// controls) and the map's margins outside that viewport show more of the surroundings at the
// same degrees per pixel. The box is worked out on latitudes shifted to 0..180 and longitudes
// shifted to 0..360.

#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoRectangle>
#include <QtQml/qqmlregistration.h>

class CenterMapFit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit CenterMapFit(QObject *parent = nullptr);

    /// The region for `coordinates` on a map of `mapSize` whose fit viewport is `fitViewport`
    /// (map pixels; an empty viewport means the whole map). With `crossAntimeridian` (maps that
    /// may show a region across the antimeridian) the box takes the shorter way round the globe
    /// and its edges wrap; otherwise it runs from the smallest to the largest longitude and is
    /// clamped to the globe. Invalid without a usable coordinate or without a map size.
    static QGeoRectangle region(const QList<QGeoCoordinate> &coordinates, const QSizeF &mapSize, const QRectF &fitViewport,
                                bool crossAntimeridian);
    Q_INVOKABLE QGeoRectangle regionFor(const QVariantList &coordinates, const QSizeF &mapSize, const QRectF &fitViewport,
                                        bool crossAntimeridian) const;
};
