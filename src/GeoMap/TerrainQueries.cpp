/*
 * Answers both terrain questions by sampling: points along a leg or a screen ray are compared with
 * heights from a caller's callback. The leg test walks evenly spaced samples and stops at the
 * first one below ground. The pick clips the ray to the height band that terrain can occupy,
 * marches along it until it is under the surface, then narrows the crossing by bisection. No state
 * is kept between calls.
 */
#include "TerrainQueries.h"

#include "MOXGeo.h"
#include "TileMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TerrainQueries {

int segmentSteps(double lengthMeters)
{
    // Written as a negation so that NaN also ends here instead of reaching the integer conversion.
    if (!(lengthMeters > 0.0)) {
        return 1;
    }
    // 100 m gives 4 steps of 25 m. Beyond 60 km the cap applies and the steps grow longer than 30
    // m. Clamping before the conversion keeps huge lengths within int range.
    const double steps = std::ceil(lengthMeters / kSegmentStepMeters);
    return int(std::clamp(steps, 1.0, double(kMaxSegmentSteps)));
}

SegmentResult segmentAgainstTerrain(const QGeoCoordinate &from, const QGeoCoordinate &to, double ignoreStartMeters,
                                    double ignoreEndMeters, const HeightLookup &height)
{
    SegmentResult result;
    if (!from.isValid() || !to.isValid() || std::isnan(from.altitude()) || std::isnan(to.altitude())) {
        return result;
    }
    const double length = MOXGeo::geodesicDistance(from, to);
    const int n = segmentSteps(length);
    result.steps = n;
    const QPointF start = TileMath::coordinateToMercator(from);
    const QPointF delta = TileMath::coordinateToMercator(to) - start;
    const double startAltitude = from.altitude();
    const double climb = to.altitude() - startAltitude;
    for (int i = 0; i <= n; ++i) {
        const double u = double(i) / n;
        const double along = u * length;
        if (along < ignoreStartMeters || along > length - ignoreEndMeters) {
            continue;
        }
        ++result.samplesTested;
        const std::optional<double> ground = height(start + u * delta);
        // A gap does not end the search, since a later sample may still prove the leg to be below
        // terrain.
        if (!ground) {
            ++result.samplesWithoutData;
            continue;
        }
        if (*ground > startAltitude + climb * u) {
            result.clearance = Clearance::BelowTerrain;
            return result;
        }
    }
    result.clearance = result.samplesWithoutData > 0 ? Clearance::Unknown : Clearance::Clear;
    return result;
}

std::optional<QPointF> pickSurface(const GeoMapCamera::Pose &pose, const QPointF &screenPos, double k,
                                   double rangeMultiplier, const SurfaceHeight &height)
{
    if (!(k >= 0.0) || !(pose.viewportSize.width() > 0.0) || !(pose.viewportSize.height() > 0.0)) {
        return std::nullopt;
    }
    const GeoMapCamera::Ray ray = GeoMapCamera::screenRay(pose, screenPos);
    const double top = kPickTopMeters * k;
    double t0 = 0.0;
    double t1 = 0.0;
    // A descending ray enters the band at its top, or at the eye if that is already lower, and
    // leaves it at the bottom.
    if (ray.dz < 0.0) {
        t0 = std::max(0.0, (top - ray.ez) / ray.dz);
        t1 = (kPickBottomMeters * k - ray.ez) / ray.dz;
    } else {
        if (ray.ez >= top) {
            return std::nullopt;
        }
        t1 = ray.dz > 0.0 ? (top - ray.ez) / ray.dz : std::numeric_limits<double>::infinity();
    }
    const double m = std::hypot(ray.dx, ray.dy);
    if (m > 1e-12) {
        t1 = std::min(t1, pose.distance * rangeMultiplier / m);
    }
    if (!std::isfinite(t1) || t0 > t1) {
        return std::nullopt;
    }

    const auto pointAt = [&ray](double t) { return QPointF(ray.ex + t * ray.dx, ray.ey + t * ray.dy); };
    const auto clearance = [&](double t) { return ray.ez + t * ray.dz - k * height(pointAt(t)); };

    if (clearance(t0) <= 0.0) {
        return pointAt(t0);
    }
    // A step covers at most 1/64 of the camera distance horizontally, but is not forced below one
    // unit. A vertical ray has m near 0 and gets a single step, which bisection then refines.
    const double stepLength = std::max(1.0, pose.distance / 64.0);
    const int steps = int(std::max(1.0, std::ceil((t1 - t0) * m / stepLength)));
    double previous = t0;
    for (int i = 1; i <= steps; ++i) {
        const double t = t0 + i * (t1 - t0) / steps;
        if (clearance(t) <= 0.0) {
            // lo stays above the surface and hi on or under it, so hi is the point to return.
            double lo = previous;
            double hi = t;
            for (int b = 0; b < kPickBisections; ++b) {
                const double mid = (lo + hi) / 2.0;
                if (clearance(mid) <= 0.0) {
                    hi = mid;
                } else {
                    lo = mid;
                }
            }
            return pointAt(hi);
        }
        previous = t;
    }
    return std::nullopt;
}

} // namespace TerrainQueries
