#pragma once

#include "GeoMapCamera.h"

#include <QtCore/QPointF>
#include <QtPositioning/QGeoCoordinate>

#include <functional>
#include <optional>

// Geometric questions asked of a terrain surface, independent of where its heights come from: is
// a straight leg below the terrain, and where does a screen ray meet the terrain.
namespace TerrainQueries {

inline constexpr double kSegmentStepMeters = 30.0;
inline constexpr int kMaxSegmentSteps = 2000;
inline constexpr double kPickTopMeters = 9000.0;
inline constexpr double kPickBottomMeters = -11000.0;
inline constexpr int kPickBisections = 24;

// How a leg lies against the terrain. Unknown: no sample was below terrain, but at least one
// lay over ground without elevation data, so "clear" cannot be claimed.
enum class Clearance { Clear = 0, BelowTerrain = 1, Unknown = 2 };

struct SegmentResult
{
    Clearance clearance = Clearance::Clear;
    int steps = 0;         ///< intervals the leg was cut into (samples = steps + 1)
    int samplesTested = 0; ///< samples outside the ignored ends, up to the first one below
    int samplesWithoutData = 0;
};

// Height of the terrain at a Mercator point; no value where there is no elevation data.
using HeightLookup = std::function<std::optional<double>(const QPointF &mercatorPoint)>;
// Height of the rendered surface at a Mercator point (always a value; 0 where nothing is known).
using SurfaceHeight = std::function<double(const QPointF &mercatorPoint)>;

int segmentSteps(double lengthMeters);

// Samples the leg every 30 m at most (2000 steps at most), skipping the ignored lengths at both
// ends; stops at the first sample whose terrain is above the leg's straight altitude line.
// Invalid coordinates or missing altitudes give Clear with no steps.
SegmentResult segmentAgainstTerrain(const QGeoCoordinate &from, const QGeoCoordinate &to, double ignoreStartMeters,
                                    double ignoreEndMeters, const HeightLookup &height);

// The point where the camera's ray through the screen point first meets the surface whose heights
// are scaled by zScale, searched within 40 camera distances; none when it misses.
std::optional<QPointF> pickSurface(const GeoMapCamera::Pose &pose, const QPointF &screenPos, double zScale,
                                   double rangeMultiplier, const SurfaceHeight &height);

} // namespace TerrainQueries
