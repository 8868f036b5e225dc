// The terrain queries, render statistics, performance capture and surface analysis of the
// surface patch model.

#include "GeoMapCamera.h"
#include "GeoMapCaptureFile.h"
#include "GeoScene.h"
#include "HeightField.h"
#include "SurfaceAnalysis.h"
#include "SurfacePatchModel.h"

#include <QtCore/QTimer>

#include <cmath>

namespace {

// 24 samples per side give at most 576 screen points for one analysis.
constexpr int kAnalysisSamplesPerSide = 24;
constexpr double kAnalysisSeamThreshold = 1.0;

// The 'f' format never switches to an exponent, and QString::number ignores the user's locale. The
// decimal separator is therefore a point and cannot clash with the commas that join the capture
// columns.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

// --- Queries --------------------------------------------------------------------------------

double SurfacePatchModel::_surfaceHeightAtMercator(const QPointF &point) const
{
    // The rendered surface answers first. Where it has no value, the elevation data does, and
    // without a height field the result is 0. Callers therefore get a number in every case, which
    // the SurfaceHeight callback of the screen pick relies on.
    if (_surfaceModel) {
        if (const std::optional<double> height = _surfaceModel->surfaceHeightAt(point)) {
            return *height;
        }
    }
    return _heightField ? _heightField->heightAt(point) : 0.0;
}

// Without a height field the answer is 0, even if a surface model exists. A result of 0 can thus
// mean sea level, an invalid coordinate or no data source, and callers cannot tell these apart.
double SurfacePatchModel::terrainHeightAt(const QGeoCoordinate &coordinate) const
{
    if (!_heightField || !coordinate.isValid()) {
        return 0.0;
    }
    return _surfaceHeightAtMercator(TileMath::coordinateToMercator(coordinate));
}

// Bypasses the surface model, so the result can differ from terrainHeightAt wherever the rendered
// surface supplies its own height.
double SurfacePatchModel::terrainDataHeightAt(const QGeoCoordinate &coordinate) const
{
    if (!_heightField || !coordinate.isValid()) {
        return 0.0;
    }
    return _heightField->heightAt(TileMath::coordinateToMercator(coordinate));
}

TerrainQueries::SegmentResult SurfacePatchModel::segmentAgainstTerrain(const QGeoCoordinate &from, const QGeoCoordinate &to,
                                                                       double ignoreStartMeters, double ignoreEndMeters) const
{
    // A default SegmentResult says Clear, so Unknown has to be set by hand: with no height field
    // nothing about the leg has been checked.
    if (!_heightField) {
        TerrainQueries::SegmentResult nothingKnown;
        nothingKnown.clearance = TerrainQueries::Clearance::Unknown;
        return nothingKnown;
    }
    // The lookup uses knownHeightAt, which can return no value, so gaps in the data end as Unknown
    // instead of passing for ground at 0 m. It is called only while this method runs, so the
    // captured pointer need not outlive it.
    HeightField *field = _heightField;
    return TerrainQueries::segmentAgainstTerrain(from, to, ignoreStartMeters, ignoreEndMeters,
                                                 [field](const QPointF &point) { return field->knownHeightAt(point); });
}

// Only a proven hit gives true. False covers both Clear and Unknown; callers that must tell those
// apart need segmentTerrainClearance.
bool SurfacePatchModel::segmentBelowTerrain(const QGeoCoordinate &from, const QGeoCoordinate &to, double ignoreStartMeters,
                                            double ignoreEndMeters) const
{
    return segmentAgainstTerrain(from, to, ignoreStartMeters, ignoreEndMeters).clearance
           == TerrainQueries::Clearance::BelowTerrain;
}

// Passes the enum on as its number: 0 clear, 1 below terrain, 2 unknown. Renumbering Clearance
// would change what callers of this method receive.
int SurfacePatchModel::segmentTerrainClearance(const QGeoCoordinate &from, const QGeoCoordinate &to,
                                               double ignoreStartMeters, double ignoreEndMeters) const
{
    return int(segmentAgainstTerrain(from, to, ignoreStartMeters, ignoreEndMeters).clearance);
}

// An invalid coordinate stands for a missing camera, a missing height field and a ray that hits
// nothing, so check isValid() before use. The pick runs against rendered heights, not raw
// elevation data, so the result matches what is on screen when zScale is the scale the surface is
// drawn with.
QGeoCoordinate SurfacePatchModel::surfaceCoordinateAtScreenPoint(GeoMapCamera *camera, const QPointF &screenPos,
                                                                 double zScale) const
{
    if (!camera || !_heightField) {
        return QGeoCoordinate();
    }
    const std::optional<QPointF> hit = TerrainQueries::pickSurface(
        camera->pose(), screenPos, zScale, kMaxRangeMultiplier,
        [this](const QPointF &point) { return _surfaceHeightAtMercator(point); });
    return hit ? TileMath::mercatorToCoordinate(*hit) : QGeoCoordinate();
}

// --- Statistics and capture -----------------------------------------------------------------

void SurfacePatchModel::setStatsEnabled(bool enabled)
{
    if (enabled == _statsEnabled) {
        return;
    }
    _statsEnabled = enabled;
    emit statsEnabledChanged();
    // During a capture the timer serves the capture, so switching statistics on or off leaves it
    // alone. A restart here would zero the counters in mid-interval and lose them from the
    // captured rows. stopCapture later stops the timer if statistics are off by then.
    if (!_capturing) {
        if (enabled) {
            _startStats();
        } else if (_statsTimer) {
            _statsTimer->stop();
        }
    }
    _statsText.clear();
    emit statsTextChanged();
}

void SurfacePatchModel::_startStats()
{
    // The timer is created on first use and then kept. The connection is made inside this branch,
    // so repeated starts do not add further calls of _statsTick per timeout.
    if (!_statsTimer) {
        _statsTimer = new QTimer(this);
        _statsTimer->setInterval(kStatsIntervalMs);
        connect(_statsTimer, &QTimer::timeout, this, &SurfacePatchModel::_statsTick);
    }
    // Patch changes counted before the start must not show up in the first tick.
    _tickPatchAdds = 0;
    _tickPatchRemoves = 0;
    _tickComposites = 0;
    if (_surfaceModel) {
        (void)_surfaceModel->takeUpdateStats();
    }
    _statsTimer->start();
}

// Closes one interval: it turns the collected counts into the status text, adds a row if a capture
// is running and zeroes the counters for the next interval. stopCapture also calls it directly, so
// an interval can be shorter than the timer's.
void SurfacePatchModel::_statsTick()
{
    const SurfaceModel::UpdateStats stats = _surfaceModel ? _surfaceModel->takeUpdateStats() : SurfaceModel::UpdateStats{};
    const double passes = stats.updatePasses;
    // Times arrive in microseconds: 4500 us over 3 passes gives 1.50 ms. An interval without
    // passes reports 0 instead of dividing by zero.
    const double avgMs = stats.updatePasses > 0 ? stats.totalUpdateUs / 1000.0 / passes : 0.0;
    const double maxMs = stats.maxUpdateUs / 1000.0;
    const double addAvgMs = stats.updatePasses > 0 ? stats.totalAddUs / 1000.0 / passes : 0.0;
    const double addMaxMs = stats.maxAddUs / 1000.0;
    _statsText = QStringLiteral("upd/s %1  avg %2 ms  max %3 ms  |  patch +%4 -%5 /s  comp/s %6")
                     .arg(stats.updatePasses)
                     .arg(fixed(avgMs, 2), fixed(maxMs, 2))
                     .arg(_tickPatchAdds)
                     .arg(_tickPatchRemoves)
                     .arg(_tickComposites);
    if (_capturing) {
        // Both values are maxima over the ticks, so _worstAvgMs is the highest average of a single
        // interval, not the average of the whole capture.
        _worstMaxMs = std::max(_worstMaxMs, maxMs);
        _worstAvgMs = std::max(_worstAvgMs, avgMs);
        GeoMapCamera *camera = _scene ? _scene->camera() : nullptr;
        // The order must match the header line written by startCapture, 14 columns in both. A
        // column added here needs its name at the same position there.
        const QStringList fields{
            fixed(_captureClock.elapsed() / 1000.0, 1),
            QString::number(stats.updatePasses),
            fixed(avgMs, 3),
            fixed(maxMs, 3),
            fixed(addAvgMs, 3),
            fixed(addMaxMs, 3),
            QString::number(_tickPatchAdds),
            QString::number(_tickPatchRemoves),
            QString::number(_tickComposites),
            QString::number(patchCount()),
            QString::number(pendingCount()),
            QString::number(maxZoomLevel()),
            fixed(camera ? camera->distance() : 0.0, 0),
            fixed(camera ? camera->tilt() : 0.0, 1),
        };
        _captureLines.append(fields.join(QLatin1Char(',')));
    }
    _tickPatchAdds = 0;
    _tickPatchRemoves = 0;
    _tickComposites = 0;
    emit statsTextChanged();
}

// A second call during a capture does nothing, so the rows collected so far survive.
void SurfacePatchModel::startCapture()
{
    if (_capturing) {
        return;
    }
    _capturing = true;
    emit capturingChanged();
    _captureLines.clear();
    _worstMaxMs = 0.0;
    _worstAvgMs = 0.0;
    _captureLines.append(QStringLiteral("time_s,updates,avg_ms,max_ms,add_avg_ms,add_max_ms,patch_adds,patch_removes,"
                                        "composites,patches,pending,max_zoom,cam_dist_m,cam_tilt_deg"));
    _captureClock.start();
    // Runs even if statistics are already on: the counters are zeroed and the timer restarts, so
    // the first row covers a full interval from the start of the capture.
    _startStats();
}

// Returns the path of the written file, or an empty string if no capture was running or the file
// could not be written. On failure the path appears in the status text.
QString SurfacePatchModel::stopCapture()
{
    if (!_capturing) {
        return QString();
    }
    // Must come before _capturing is cleared, because _statsTick adds a row only while the flag is
    // set. This keeps the last, partial interval in the file.
    _statsTick();
    _capturing = false;
    emit capturingChanged();
    if (!_statsEnabled && _statsTimer) {
        _statsTimer->stop();
    }

    const QString folder = _captureFolder.isEmpty() ? GeoMapCaptureFile::defaultFolder() : _captureFolder;
    const GeoMapCaptureFile::Result result = GeoMapCaptureFile::write(folder, QDateTime::currentDateTime(), _captureLines);
    if (result.failure == GeoMapCaptureFile::CannotOpen) {
        qCWarning(SurfacePatchModelLog) << "GeoMap capture: cannot write" << result.path;
        _statsText = QStringLiteral("capture failed: %1").arg(result.path);
        emit statsTextChanged();
        return QString();
    }
    _captureLines.clear();
    if (result.failure == GeoMapCaptureFile::WriteFailed) {
        qCWarning(SurfacePatchModelLog) << "GeoMap capture: write failed" << result.path;
        _statsText = QStringLiteral("capture failed: %1").arg(result.path);
        emit statsTextChanged();
        return QString();
    }
    // Replaces the text the final tick has just set. If statistics are still on, the next tick
    // overwrites it.
    _statsText = QStringLiteral("capture: worst max %1 ms  worst avg %2 ms  ->  %3")
                     .arg(fixed(_worstMaxMs, 2), fixed(_worstAvgMs, 2), result.path);
    emit statsTextChanged();
    return result.path;
}

// --- Surface analysis -----------------------------------------------------------------------

void SurfacePatchModel::analyzeSurface() const
{
    GeoMapCamera *camera = _scene ? _scene->camera() : nullptr;
    if (!_surfaceModel || !camera) {
        qCDebug(SurfacePatchModelLog) << "Surface analysis: no surface model active";
        return;
    }
    SurfaceAnalysisInput input;
    const QSizeF viewport = camera->viewportSize();
    // The same reach limit as the screen pick, so ground near the horizon does not stretch the
    // sampled area without bound.
    const double range = camera->distance() * kMaxRangeMultiplier;
    if (viewport.width() > 0 && viewport.height() > 0) {
        for (int i = 0; i < kAnalysisSamplesPerSide; ++i) {
            for (int j = 0; j < kAnalysisSamplesPerSide; ++j) {
                // The half offset samples cell centres: a 1200 pixel wide viewport has cells of 50
                // pixels, sampled from x = 25 to x = 1175.
                const QPointF screen((j + 0.5) * viewport.width() / kAnalysisSamplesPerSide,
                                     (i + 0.5) * viewport.height() / kAnalysisSamplesPerSide);
                // Screen points that see no ground within range add nothing, so the list may be
                // shorter than the grid or empty.
                if (const std::optional<QPointF> ground = camera->groundPointWithinRange(screen, range)) {
                    input.groundSamples.append(*ground);
                }
            }
        }
    }
    if (camera->tilt() > 0.0) {
        const double heading = qDegreesToRadians(camera->heading());
        const double tilt = qDegreesToRadians(camera->tilt());
        const QPointF center = camera->centerMercator();
        // Tilt counts from the vertical: at 30 degrees and a distance of 1000 the eye is 500 away
        // horizontally and about 866 above the centre.
        const double reach = camera->distance() * std::sin(tilt);
        input.eyeGround = QPointF(center.x() + std::sin(heading) * reach, center.y() - std::cos(heading) * reach);
        input.eyeHeight = camera->centerElevation() + std::cos(tilt) * camera->distance();
        input.verticalScale = _scene->verticalScale();
    }
    const SurfaceAnalysis analysis =
        analyzeSurfacePatches(_surfaceModel->patchSnapshots(), kGridSize, input, kAnalysisSeamThreshold);
    // Without noquote the text would be printed in quotes, with its line breaks escaped.
    qCDebug(SurfacePatchModelLog).noquote() << "\n" + formatSurfaceAnalysis(analysis);
}
