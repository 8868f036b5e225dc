/*
 * Keeps a set of square quadtree terrain patches resident for the current camera view and answers
 * height queries against that set. Camera signals are merged into one queued pass, which bounds
 * the visible ground, selects the wanted tiles, adds missing patches, drops stale ones and
 * announces the changes by signals. When the height field reports new data, the touched patches
 * are resampled, and another pass is queued if the terrain grew noticeably taller. The static
 * query functions work on whichever patch set they are handed and apply the edge stitching between
 * zoom levels, so their results follow the stitched triangles rather than the raw samples.
 */
#include "SurfaceModel.h"

#include "Fact.h"
#include "GeoMapCamera.h"
#include "GeoMapDebugSetting.h"
#include "HeightSource.h"
#include "PatchSelector.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>
#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(SurfaceModelLog, "GeoMap.SurfaceModel")
Q_LOGGING_CATEGORY(SurfaceModelVerboseLog, "GeoMap.SurfaceModel.Verbose")
Q_LOGGING_CATEGORY(SurfaceModelCliffsLog, "GeoMap.SurfaceModel.Cliffs")

using TileMath::TileKey;

namespace {

constexpr int kRowLength = SurfaceModel::kPatchCells + 1;

double radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

// Grows the rectangle on all four sides. Callers pass a millionth of a tile's width, which turns a
// merely shared border into a real overlap.
QRectF enlarged(const QRectF &rect, double margin)
{
    return rect.adjusted(-margin, -margin, margin, margin);
}

// Quadtree tiles either nest or have disjoint interiors: two tiles overlap exactly when one
// contains the other. Tiles that only share an edge or a corner do not.
bool tilesOverlap(const TileKey &a, const TileKey &b)
{
    // The finer tile is lifted to the coarser tile's zoom and compared there. For zooms 3 and 5,
    // the zoom 5 tile goes up two levels; equal zooms go up none, leaving a plain equality test.
    if (a.zoom <= b.zoom) {
        return TileMath::ancestor(b, b.zoom - a.zoom) == a;
    }
    return TileMath::ancestor(a, a.zoom - b.zoom) == b;
}

// Expects a vertex on the patch border, with row 0 in the north. Rows are tested first, so a
// corner reports N or S, and a column other than 0 then counts as E.
QChar edgeLetter(int row, int col)
{
    if (row == 0) {
        return QLatin1Char('N');
    }
    if (row == SurfaceModel::kPatchCells) {
        return QLatin1Char('S');
    }
    return col != 0 ? QLatin1Char('E') : QLatin1Char('W');
}

} // namespace

// Camera, source, field and debug setting may each be null; the code that uses them checks first,
// and the matching connections are left out.
SurfaceModel::SurfaceModel(GeoMapCamera *camera, HeightSource *source, HeightField *field, QObject *parent)
    : QObject(parent)
    , _camera(camera)
    , _source(source)
    , _field(field)
    , _debugSetting(GeoMapDebugSetting::fact())
{
    if (_field) {
        connect(_field, &HeightField::regionChanged, this, &SurfaceModel::_fieldRegionChanged);
    }
    if (_debugSetting) {
        // Edge steps are measured only while the debug setting is on, so toggling it has to
        // resample the patches already resident.
        connect(_debugSetting, &Fact::rawValueChanged, this, &SurfaceModel::_resampleAll);
    }
    if (_camera) {
        for (auto signal : {&GeoMapCamera::centerChanged, &GeoMapCamera::headingChanged, &GeoMapCamera::tiltChanged,
                            &GeoMapCamera::distanceChanged, &GeoMapCamera::centerElevationChanged,
                            &GeoMapCamera::viewportSizeChanged, &GeoMapCamera::fieldOfViewChanged}) {
            connect(_camera, signal, this, &SurfaceModel::scheduleUpdate);
        }
    }
    // Time base for cliffSinceMs, which the cliff log messages subtract from the elapsed time to
    // get a duration.
    _clock.start();
}

// --- Update pass ----------------------------------------------------------------------------

void SurfaceModel::update()
{
    // Cleared before anything else, so that work deferred by this pass can queue the next one, and
    // a timer still pending after a direct call finds nothing to do.
    _updateScheduled = false;
    if (!_camera || !_camera->isPositioned() || !_camera->hasValidViewport()) {
        return;
    }
    QElapsedTimer passTimer;
    passTimer.start();

    // Taken from the patches resident before this pass adds any. The value is kept in
    // _lastMaxHeight, against which _fieldRegionChanged measures later growth.
    const double maxHeight = _maxPatchHeightMercator();
    const std::optional<QRectF> visible = _visibleGroundRect(maxHeight);
    _lastMaxHeight = maxHeight;

    const QList<TileKey> desired = _selectPatches(visible, _eyeGround(), _selectionEyeHeight());
    const QSet<TileKey> desiredSet(desired.cbegin(), desired.cend());

    QList<QRectF> dirty;
    qint64 addUs = 0;
    // Adds must run before removals: a stale patch may go only once the wanted patches over its
    // area are resident. Edge changes come last because they depend on the final set.
    const int added = _addMissingPatches(desired, dirty, addUs);
    const int removed = _removeStalePatches(desired, desiredSet, dirty);
    _announceEdgeChanges(dirty);

    // The pinned tiles depend only on which patches are resident, so an unchanged set needs no new
    // pinning.
    if (added > 0 || removed > 0) {
        _updatePinnedTiles();
        emit surfaceHeightsChanged();
    }
    // Per-pass limits spread a large view change over several turns of the event loop; this keeps
    // passes coming until nothing is left over.
    if (_deferredAdds || _deferredRemovals) {
        scheduleUpdate();
    }

    const qint64 passUs = passTimer.nsecsElapsed() / 1000;
    qCDebug(SurfaceModelVerboseLog) << "update pass: desired" << desired.size() << "resident" << _patches.size() << "adds" << added
                                    << "removals" << removed << "deferred adds" << _deferredAdds << "deferred removals"
                                    << _deferredRemovals << "elapsedUs" << passUs << "addUs" << addUs;
    ++_stats.updatePasses;
    _stats.totalUpdateUs += passUs;
    _stats.maxUpdateUs = std::max(_stats.maxUpdateUs, passUs);
}

// Merges a burst of requests into one pass. Moving the camera may fire several signals in one
// turn, but only the first starts a timer.
void SurfaceModel::scheduleUpdate()
{
    if (_updateScheduled) {
        return;
    }
    _updateScheduled = true;
    // Passing this as context drops the call if the model is destroyed first. The flag is tested
    // again because a direct update() may already have done the work.
    QTimer::singleShot(0, this, [this] {
        if (_updateScheduled) {
            update();
        }
    });
}

// Web Mercator stretches lengths by 1/cos(latitude), so metres are converted at the camera centre:
// 1000 m at 60 degrees becomes 2000 units. The maximum starts at 0, so terrain entirely below zero
// yields 0.
double SurfaceModel::_maxPatchHeightMercator() const
{
    float highest = 0.0f;
    for (const PatchData &patch : _patches) {
        highest = std::max(highest, patch.maxHeight);
    }
    if (!(highest > 0.0f)) {
        return 0.0;
    }
    const double latitude = std::clamp(_camera->center().latitude(), -TileMath::kMaxLatitude, TileMath::kMaxLatitude);
    return highest / std::cos(radians(latitude));
}

QPointF SurfaceModel::_eyeGround() const
{
    const QPointF center = _camera->centerMercator();
    const double h = radians(_camera->heading());
    const double t = radians(_camera->tilt());
    const double d = _camera->distance();
    return QPointF(center.x() + std::sin(h) * std::sin(t) * d, center.y() - std::cos(h) * std::sin(t) * d);
}

// Height of the eye above the centre point, with tilt measured from straight down: distance 1000
// at tilt 60 gives 500. The centre's elevation is not included; _visibleGroundRect adds it.
double SurfaceModel::_selectionEyeHeight() const
{
    return std::cos(radians(_camera->tilt())) * _camera->distance();
}

// Bounds the ground hit by a 5 by 5 grid of screen points, widened for terrain that rises into the
// sightlines.
std::optional<QRectF> SurfaceModel::_visibleGroundRect(double maxHeight) const
{
    const double eyeHeight = _selectionEyeHeight() + _camera->centerElevation();
    // A sightline comes down to maxHeight at this fraction of the way from the eye's ground point
    // to its ground hit. With the eye at 1000 and terrain up to 250, k is 0.75, so high ground may
    // show from there onward. If terrain reaches eye height, k is 0 and the eye's own ground
    // point, included below, takes over.
    const double k = (maxHeight > 0.0 && maxHeight < eyeHeight) ? 1.0 - maxHeight / eyeHeight : 0.0;
    const QPointF eyeGround = _eyeGround();
    const double width = _camera->viewportSize().width();
    const double height = _camera->viewportSize().height();
    const double range = kGroundRangeFactor * _camera->distance();

    bool any = false;
    double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;
    // The first point seeds the box, so the zero initial values cannot drag it towards the origin.
    const auto include = [&](const QPointF &p) {
        if (!any) {
            left = right = p.x();
            top = bottom = p.y();
            any = true;
            return;
        }
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };
    for (int i = 0; i <= 4; ++i) {
        for (int j = 0; j <= 4; ++j) {
            const std::optional<QPointF> ground = _camera->groundPointWithinRange(QPointF(j * width / 4.0, i * height / 4.0), range);
            if (!ground) {
                continue;
            }
            include(*ground);
            if (k > 0.0) {
                include(eyeGround + (*ground - eyeGround) * k);
            }
        }
    }
    // No value means that no sample ray met the ground, as distinct from the empty rectangle
    // returned further down.
    if (!any) {
        return std::nullopt;
    }
    include(eyeGround);
    // The world square is centred on the origin, so the same two limits serve both axes.
    const double worldLeft = -TileMath::kWorldHalfSize;
    const double worldRight = worldLeft + TileMath::kWorldSize;
    left = std::max(left, worldLeft);
    top = std::max(top, worldLeft);
    right = std::min(right, worldRight);
    bottom = std::min(bottom, worldRight);
    // Clamping crosses the sides over when the whole box lies outside the world, and an empty
    // rectangle stands for that.
    if (right < left || bottom < top) {
        return QRectF();
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Every candidate tile in a pass is judged with the same eye position and scale; only the key
// varies between calls of the lambda.
QList<TileKey> SurfaceModel::_selectPatches(const std::optional<QRectF> &visible, const QPointF &eyeGround, double eyeHeight) const
{
    const double scale = PatchSelector::screenScale(_camera->verticalFieldOfView(), _camera->viewportSize().height());
    return PatchSelector::select(visible, [&](const TileKey &key) { return PatchSelector::screenError(key, eyeGround, eyeHeight, scale); });
}

// Follows the order of the desired list, so earlier entries win when the limit is reached. Patches
// already resident cost nothing from the limit.
int SurfaceModel::_addMissingPatches(const QList<TileKey> &desired, QList<QRectF> &dirty, qint64 &addUs)
{
    QElapsedTimer timer;
    timer.start();
    _deferredAdds = false;
    int added = 0;
    for (const TileKey &key : desired) {
        if (_patches.contains(key)) {
            continue;
        }
        if (added >= kMaxAddsPerPass) {
            _deferredAdds = true;
            break;
        }
        // Sampled before it is inserted and announced, so a listener to patchAdded finds the
        // heights in place.
        PatchData data;
        _samplePatch(key, data);
        _patches.insert(key, std::move(data));
        dirty.append(TileMath::tileRect(key));
        // Requested after insertion, so that a region change raised during the call would already
        // find this patch and resample it.
        if (_source) {
            _source->requestTile(key);
        }
        emit patchAdded(key);
        ++added;
    }
    addUs = timer.nsecsElapsed() / 1000;
    _stats.totalAddUs += addUs;
    _stats.maxAddUs = std::max(_stats.maxAddUs, addUs);
    return added;
}

int SurfaceModel::_removeStalePatches(const QList<TileKey> &desired, const QSet<TileKey> &desiredSet, QList<QRectF> &dirty)
{
    // Desired tiles that the add step has not reached yet.
    QList<TileKey> pending;
    for (const TileKey &key : desired) {
        if (!_patches.contains(key)) {
            pending.append(key);
        }
    }
    _deferredRemovals = false;
    int removed = 0;
    for (auto it = _patches.begin(); it != _patches.end();) {
        const TileKey key = it.key();
        if (desiredSet.contains(key)) {
            ++it;
            continue;
        }
        if (removed >= kMaxRemovalsPerPass) {
            _deferredRemovals = true;
            ++it;
            continue;
        }
        // Holds for both directions of a zoom change: a parent stays until all its wanted children
        // are resident, and children stay until their wanted parent is.
        const bool covering = std::any_of(pending.cbegin(), pending.cend(), [&](const TileKey &p) { return tilesOverlap(key, p); });
        if (covering) {
            // Still the only geometry over a part of an area whose new patches have not arrived.
            _deferredRemovals = true;
            ++it;
            continue;
        }
        if (it->cliffSinceMs >= 0) {
            qCWarning(SurfaceModelCliffsLog).noquote()
                << "cliff removed with patch" << key << "after" << (_clock.elapsed() - it->cliffSinceMs) << "ms";
        }
        // The key was copied above because erasing destroys the entry it came from. The signal
        // below goes out while the loop holds an iterator, so a directly connected slot must not
        // add or remove patches.
        it = _patches.erase(it);
        dirty.append(TileMath::tileRect(key));
        emit patchRemoved(key);
        ++removed;
    }
    return removed;
}

// Tells patches in or beside a changed area that the zoom of a neighbour may differ, which alters
// how their borders are stitched. A newly added patch is notified too, since its own rectangle is
// in the list.
void SurfaceModel::_announceEdgeChanges(const QList<QRectF> &dirty)
{
    if (dirty.isEmpty()) {
        return;
    }
    // Loops over a copy of the keys and checks each again, because a slot may change the patch
    // set.
    const QList<TileKey> keys = _patches.keys();
    for (const TileKey &key : keys) {
        if (!_patches.contains(key)) {
            continue;
        }
        const QRectF rect = TileMath::tileRect(key);
        const QRectF grown = enlarged(rect, rect.width() * 1e-6);
        if (std::any_of(dirty.cbegin(), dirty.cend(), [&](const QRectF &d) { return PatchSelector::overlaps(grown, d); })) {
            emit patchEdgeDeltasChanged(key);
        }
    }
}

void SurfaceModel::_updatePinnedTiles()
{
    if (!_field) {
        return;
    }
    QSet<TileKey> pinned;
    for (auto it = _patches.cbegin(); it != _patches.cend(); ++it) {
        const TileKey &key = it.key();
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                // Pins the 3 by 3 block around the patch at its own zoom, together with the
                // ancestors of those tiles up to zoom 0.
                TileKey k{key.x + dx, key.y + dy, key.zoom};
                if (!TileMath::isValid(k)) {
                    continue;
                }
                // Stopping at a tile already pinned is enough: whichever walk inserted it went on
                // to insert its ancestors as well.
                while (!pinned.contains(k)) {
                    pinned.insert(k);
                    if (k.zoom == 0) {
                        break;
                    }
                    k = TileMath::parent(k);
                }
            }
        }
    }
    _field->pyramid().setPinned(pinned);
}

// --- Sampling and the cliff monitor ---------------------------------------------------------

bool SurfaceModel::_debugEnabled() const
{
    return _debugSetting && _debugSetting->rawValue().toBool();
}

// Refreshes heights, maximum and cliff state in place. cliffSinceMs is carried over between calls,
// which is how the start and end of a cliff are recognised.
float SurfaceModel::_samplePatch(const TileKey &key, PatchData &data)
{
    const bool debug = _debugEnabled();
    PatchSampler::EdgeStep step;
    // Without a field the list stays empty, and meshVertexHeight then reads the patch as flat at
    // 0.
    data.heights = _field ? _field->samplePatch(key, kPatchCells, debug ? &step : nullptr) : QList<float>();
    float highest = 0.0f;
    for (float h : std::as_const(data.heights)) {
        // An infinite sample would otherwise become the maximum and distort the visible area
        // worked out from it.
        if (std::isfinite(h)) {
            highest = std::max(highest, h);
        }
    }
    data.maxHeight = highest;
    data.maxEdgeStep = step.maxStep;
    data.cliff = false;
    // With debugging off a running cliff is forgotten without a log message, and cliffX and cliffY
    // keep their old values.
    if (!debug) {
        data.cliffSinceMs = -1;
        return step.maxStep;
    }

    const QRectF rect = TileMath::tileRect(key);
    const double cell = rect.width() / kPatchCells;
    data.cliffX = rect.left() + step.col * cell;
    // Rows count southward from the north edge while Mercator y grows northward, hence the
    // subtraction from bottom(), the largest y.
    data.cliffY = rect.bottom() - step.row * cell;
    const QGeoCoordinate at = TileMath::mercatorToCoordinate(QPointF(data.cliffX, data.cliffY));
    // Turns the Mercator cell back into real metres. At 60 degrees a 200 unit cell spans 100 m, so
    // a step of 50 m or more counts as a cliff.
    const double groundCell = std::cos(radians(at.latitude())) * cell;
    data.cliff = step.maxStep >= 0.5 * groundCell;

    // Only transitions are logged; a cliff that persists across resampling keeps its first
    // timestamp.
    if (data.cliff && data.cliffSinceMs < 0) {
        data.cliffSinceMs = _clock.elapsed();
        const QString interior = step.patchSourceZoom < 0 ? QStringLiteral("no elevation data (flat 0 m)")
                                                          : QStringLiteral("z%1 tile").arg(step.patchSourceZoom);
        qCWarning(SurfaceModelCliffsLog).noquote()
            << "cliff appeared: patch" << key << QString(edgeLetter(step.row, step.col)) + QStringLiteral(" edge") << "step"
            << step.maxStep << "m over a" << qRound64(groundCell) << "m cell"
            << "at" << at << "| patch interior:" << interior << "| edge vertex:" << QStringLiteral("z%1 tile").arg(step.edgeSourceZoom);
    } else if (!data.cliff && data.cliffSinceMs >= 0) {
        qCWarning(SurfaceModelCliffsLog).noquote()
            << "cliff cleared: patch" << key << "after" << (_clock.elapsed() - data.cliffSinceMs) << "ms";
        data.cliffSinceMs = -1;
    }
    return step.maxStep;
}

void SurfaceModel::_resampleAll()
{
    for (auto it = _patches.begin(); it != _patches.end(); ++it) {
        _samplePatch(it.key(), it.value());
    }
}

void SurfaceModel::_fieldRegionChanged(const QRectF &worldRect)
{
    int remeshed = 0;
    const QList<TileKey> keys = _patches.keys();
    for (const TileKey &key : keys) {
        // Looked up afresh because a slot of patchMeshChanged may have altered the set since the
        // keys were copied.
        auto it = _patches.find(key);
        if (it == _patches.end()) {
            continue;
        }
        const QRectF rect = TileMath::tileRect(key);
        // The slight growth also catches patches that only border the region, since their edge
        // vertices lie on the shared line.
        if (!PatchSelector::overlaps(enlarged(rect, rect.width() * 1e-6), worldRect)) {
            continue;
        }
        _samplePatch(key, it.value());
        ++remeshed;
        emit patchMeshChanged(key);
    }
    qCDebug(SurfaceModelVerboseLog) << "regionChanged" << worldRect << "re-meshed" << remeshed << "of" << _patches.size() << "patches";
    emit surfaceHeightsChanged();
    // Taller terrain can bring more ground into view, so the patches need selecting again. The
    // minimum gain keeps small changes from causing a pass each time, and the camera test must
    // come first because the height conversion reads the camera.
    if (_camera && _maxPatchHeightMercator() > _lastMaxHeight + kRepassHeightGain) {
        scheduleUpdate();
    }
}

// --- Queries --------------------------------------------------------------------------------

int SurfaceModel::coarserNeighbourZoomDeltaIn(const Patches &patches, const TileKey &key, int dx, int dy)
{
    // Tile y grows southward, so dy of -1 means north. The result is how many zoom levels coarser
    // the neighbour is, and 0 if it has the same zoom, lies off the world or has no resident tile
    // covering it.
    const TileKey neighbour{key.x + dx, key.y + dy, key.zoom};
    if (!TileMath::isValid(neighbour) || patches.contains(neighbour)) {
        return 0;
    }
    // Walks from the nearest coarser zoom outward, so the finest covering patch is the one found.
    for (int m = key.zoom - 1; m >= 0; --m) {
        if (patches.contains(TileMath::ancestor(neighbour, key.zoom - m))) {
            const int delta = key.zoom - m;
            // Stitching needs the coarse vertices to fall on fine ones. A delta of 2 makes one
            // coarse cell span 4 fine cells, so the cell count must divide by 4.
            return (delta <= 4 && kPatchCells % (1 << delta) == 0) ? delta : 0;
        }
    }
    return 0;
}

// Gives the height of a vertex as drawn. On an edge facing a coarser patch, vertices between the
// coarse ones are moved onto the straight line joining them, which closes cracks along the border.
float SurfaceModel::meshVertexHeight(const QList<float> &heights, int n, const EdgeDeltas &deltas, int row, int col)
{
    if (n <= 0 || heights.size() != qsizetype(n + 1) * (n + 1)) {
        return 0.0f;
    }
    row = std::clamp(row, 0, n);
    col = std::clamp(col, 0, n);
    const auto at = [&](int r, int c) { return heights[qsizetype(r) * (n + 1) + c]; };

    int delta = 0;
    bool alongRow = true;
    if (row == 0 && deltas.north > 0) {
        delta = deltas.north;
    } else if (row == n && deltas.south > 0) {
        delta = deltas.south;
    } else if (col == 0 && deltas.west > 0) {
        delta = deltas.west;
        alongRow = false;
    } else if (col == n && deltas.east > 0) {
        delta = deltas.east;
        alongRow = false;
    }
    // A shift by 31 or more would overflow a 32-bit int, so such deltas are treated as no
    // stitching.
    if (delta <= 0 || delta >= 31) {
        return at(row, col);
    }
    const int step = 1 << delta;
    const int p = alongRow ? col : row;
    if (p % step == 0) {
        return at(row, col);
    }
    // For delta 2 and column 5, p0 is 4, p1 is 8 and t is 0.25; end heights of 10 and 18 give 12.
    const int p0 = p - p % step;
    const int p1 = std::min(p0 + step, n);
    const float t = float(p % step) / float(step);
    const float h0 = alongRow ? at(row, p0) : at(p0, col);
    const float h1 = alongRow ? at(row, p1) : at(p1, col);
    return h0 + (h1 - h0) * t;
}

// Returns no value when no patch covers the point or a coordinate is not finite; a patch with an
// empty height list gives 0 instead.
std::optional<double> SurfaceModel::surfaceHeightIn(const Patches &patches, const QPointF &p)
{
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
        return std::nullopt;
    }
    const PatchData *patch = nullptr;
    TileKey found;
    // Searches from the finest zoom, so a new detailed patch wins over a coarse one still resident
    // above it.
    for (int zoom = TileMath::kMaxZoom; zoom >= 0 && !patch; --zoom) {
        const TileKey k = TileMath::tileAtMercator(p, zoom);
        const QRectF rect = TileMath::tileRect(k);
        const double epsilon = rect.width() * 1e-9;
        // A point within a rounding of an edge may be meant for the tile on either side of it.
        const int dx = ((p.x() - rect.left()) <= epsilon) ? -1 : ((rect.right() - p.x()) <= epsilon) ? 1 : 0;
        const int dy = ((rect.bottom() - p.y()) <= epsilon) ? -1 : ((p.y() - rect.top()) <= epsilon) ? 1 : 0;
        TileKey candidates[4];
        int count = 0;
        // The tile containing the point is tried first, then the neighbours across a nearby edge,
        // then the diagonal one.
        candidates[count++] = k;
        if (dx != 0) {
            candidates[count++] = TileKey{k.x + dx, k.y, zoom};
        }
        if (dy != 0) {
            candidates[count++] = TileKey{k.x, k.y + dy, zoom};
            if (dx != 0) {
                candidates[count++] = TileKey{k.x + dx, k.y + dy, zoom};
            }
        }
        for (int i = 0; i < count; ++i) {
            if (!TileMath::isValid(candidates[i])) {
                continue;
            }
            const auto it = patches.constFind(candidates[i]);
            if (it != patches.cend()) {
                patch = &it.value();
                found = candidates[i];
                break;
            }
        }
    }
    if (!patch) {
        return std::nullopt;
    }

    const QRectF rect = TileMath::tileRect(found);
    const double cell = rect.width() / kPatchCells;
    double r = (rect.bottom() - p.y()) / cell;
    double c = (p.x() - rect.left()) / cell;
    EdgeDeltas deltas;
    // Deltas affect border vertices only, so a neighbour is looked up just when the point's cell
    // touches that border.
    if (r < 1.0) {
        deltas.north = coarserNeighbourZoomDeltaIn(patches, found, 0, -1);
    }
    if (r >= kPatchCells - 1) {
        deltas.south = coarserNeighbourZoomDeltaIn(patches, found, 0, 1);
    }
    if (c < 1.0) {
        deltas.west = coarserNeighbourZoomDeltaIn(patches, found, -1, 0);
    }
    if (c >= kPatchCells - 1) {
        deltas.east = coarserNeighbourZoomDeltaIn(patches, found, 1, 0);
    }
    // A tile picked across an edge can leave the point a rounding outside it, so both coordinates
    // are brought back into range.
    r = std::clamp(r, 0.0, double(kPatchCells));
    c = std::clamp(c, 0.0, double(kPatchCells));
    // A point on the far edge belongs to the last cell, with a fraction of 1, instead of a cell
    // beyond the grid.
    const int i = std::min(int(std::floor(r)), kPatchCells - 1);
    const int j = std::min(int(std::floor(c)), kPatchCells - 1);
    const double fr = r - i;
    const double fc = c - j;
    const auto vertex = [&](int row, int col) { return double(meshVertexHeight(patch->heights, kPatchCells, deltas, row, col)); };
    // The cell is split along the diagonal from (i, j+1) to (i+1, j). With v00 10, 14 below it, 12
    // beside it, fr 0.5 and fc 0.25, the height is 10 + 2 + 0.5 = 12.5.
    if (fr + fc <= 1.0) {
        const double v00 = vertex(i, j);
        return v00 + (vertex(i + 1, j) - v00) * fr + (vertex(i, j + 1) - v00) * fc;
    }
    // The other triangle is measured back from its opposite corner. Both formulas agree on the
    // diagonal, so the surface has no jump there.
    const double v11 = vertex(i + 1, j + 1);
    return v11 + (vertex(i, j + 1) - v11) * (1.0 - fr) + (vertex(i + 1, j) - v11) * (1.0 - fc);
}

// heightsReady and suppressed are fixed values here, whatever the patch holds. The cliff position
// is meaningful only when cliff is set.
SurfaceModel::PatchSnapshot SurfaceModel::snapshotOf(const TileKey &key, const PatchData &data)
{
    PatchSnapshot snapshot;
    snapshot.key = key;
    snapshot.heights = data.heights;
    snapshot.heightsReady = true;
    snapshot.suppressed = false;
    snapshot.maxEdgeStep = data.maxEdgeStep;
    snapshot.cliffX = data.cliffX;
    snapshot.cliffY = data.cliffY;
    snapshot.cliff = data.cliff;
    return snapshot;
}

std::optional<SurfaceModel::PatchSnapshot> SurfaceModel::patchSnapshot(const TileKey &key) const
{
    const auto it = _patches.constFind(key);
    if (it == _patches.cend()) {
        return std::nullopt;
    }
    return snapshotOf(key, it.value());
}

// The snapshots are copies, so later passes and resampling do not alter a list already handed out.
QList<SurfaceModel::PatchSnapshot> SurfaceModel::patchSnapshots() const
{
    QList<PatchSnapshot> snapshots;
    snapshots.reserve(_patches.size());
    for (auto it = _patches.cbegin(); it != _patches.cend(); ++it) {
        snapshots.append(snapshotOf(it.key(), it.value()));
    }
    return snapshots;
}

// Reading resets the counters, so each call reports the passes since the previous one.
SurfaceModel::UpdateStats SurfaceModel::takeUpdateStats()
{
    const UpdateStats stats = _stats;
    _stats = UpdateStats{};
    return stats;
}
