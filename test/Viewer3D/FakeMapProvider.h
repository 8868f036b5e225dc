#pragma once

// A map-data source for the 3D viewer tests: a region and a proposed reference set by the test.

#include "Viewer3DMapProvider.h"

class FakeMapProvider : public Viewer3DMapProvider
{
public:
    using Viewer3DMapProvider::Viewer3DMapProvider;

    bool isMapLoaded() const override { return loaded; }
    QGeoCoordinate gpsRef() const override { return reference; }
    QPair<QGeoCoordinate, QGeoCoordinate> mapBoundingBox() const override { return {southWest, northEast}; }

    /// Loads a map of the region (or drops it) and announces the change.
    void loadRegion(const QGeoCoordinate &sw, const QGeoCoordinate &ne, bool isLoaded = true)
    {
        southWest = sw;
        northEast = ne;
        loaded = isLoaded;
        emit mapChanged();
    }

    bool loaded = true;
    QGeoCoordinate reference;
    QGeoCoordinate southWest;
    QGeoCoordinate northEast;
};
