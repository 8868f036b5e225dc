#pragma once

#include "SurfaceModel.h"
#include "TileMath.h"

#include <QtCore/QChar>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

#include <optional>

// A diagnostic of the rendered terrain, worked out from copies of the resident patches and from
// ground points of the current view: visible ground that no patch covers, sightlines that pass
// below rendered terrain, non-finite heights, height steps along patch borders (seams), in-patch
// cliffs and whether the eye is inside the terrain. The result is formatted as a plain-text report.

struct SurfaceAnalysisInput
{
    QList<QPointF> groundSamples; ///< Mercator ground points of the view's sample rays
    QPointF eyeGround;
    double eyeHeight = 0.0;     ///< scene units; 0 for a top-down view
    double verticalScale = 0.0; ///< metres to scene units; 0 for a top-down view
};

struct SurfaceSeam
{
    enum Cause { HeightsLoading = 0, FetchFailed = 1, LevelOfDetailJunction = 2, SameZoomMismatch = 3 };

    TileMath::TileKey a;
    TileMath::TileKey b;
    QChar edge;
    double step = 0.0;
    QGeoCoordinate at;
    int cause = 0;
};

struct CoverageHole
{
    enum Kind { Uncovered = 0, CoveredOnlyBySuppressed = 1, SightlineBelowTerrain = 2 };

    QGeoCoordinate at;
    int kind = Uncovered;
    TileMath::TileKey pendingPatch;
};

struct NonFiniteTile
{
    TileMath::TileKey key;
    int count = 0;
};

struct SurfaceCliff
{
    TileMath::TileKey key;
    double step = 0.0;
    QGeoCoordinate at;
};

struct SurfaceAnalysis
{
    QList<SurfaceSeam> seams;
    QList<CoverageHole> coverageHoles;
    QList<NonFiniteTile> nonFiniteTiles;
    QList<SurfaceCliff> cliffs;
    int samplePoints = 0;
    int renderedPatches = 0;
    int heightsLoading = 0;
    int fetchFailed = 0;
    bool cameraValid = false;
    bool surfaceUnderCameraKnown = false;
    bool cameraClipsTerrain = false;
    double cameraHeight = 0.0;
    double surfaceUnderCamera = 0.0;
    double maxNearCamera = 0.0;
    double seamThreshold = 0.0;
};

SurfaceAnalysis analyzeSurfacePatches(const QList<SurfaceModel::PatchSnapshot> &snapshots, int gridSize,
                                      const SurfaceAnalysisInput &input, double seamThreshold);
QString formatSurfaceAnalysis(const SurfaceAnalysis &analysis);
std::optional<float> snapshotHeightAt(const QList<SurfaceModel::PatchSnapshot> &snapshots, const QPointF &point);
QString seamCauseText(int cause);
QString coverageHoleText(int kind);
