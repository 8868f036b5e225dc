/*
 * Draws the model's map patches flat, as the camera sees them. Changes of the model, the scene
 * origin or the untextured colour go through _schedule to updatePolish, which turns the rows into
 * _patches in absolute Mercator coordinates, coarse before fine. Camera moves ask just for a
 * repaint, and updatePaintNode projects the stored patches afresh, stacking background, bare
 * ground and patches in that order. Polish runs on the GUI thread before the paint, and Qt holds
 * that thread while updatePaintNode reads the members, which is why there is no lock.
 */
#include "GeoMapFlatSurface.h"

#include "GeoMapCamera.h"
#include "GeoMapSceneBinding.h"
#include "GeoScene.h"
#include "SurfacePatchModel.h"
#include "TileMath.h"

#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGSimpleRectNode>
#include <QtQuick/QSGTexture>
#include <QtQuick/QSGTextureMaterial>
#include <QtQuick/QSGFlatColorMaterial>

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtGui/QPolygonF>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The root of the drawing; it owns the textures of the patches' images, made and dropped on the
// render thread.
class SurfaceNode : public QSGNode
{
public:
    ~SurfaceNode() override { qDeleteAll(textures); }
    // Keyed by QImage::cacheKey, so patches with the same image data share one texture.
    QHash<qint64, QSGTexture *> textures;
};

} // namespace

GeoMapFlatSurface::GeoMapFlatSurface(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void GeoMapFlatSurface::setModel(SurfacePatchModel *model)
{
    if (model == _model) {
        return;
    }
    GeoMapSceneBinding::disconnectAll(_modelConnections);
    _model = model;
    if (_model) {
        _modelConnections << connect(_model, &QAbstractItemModel::dataChanged, this, &GeoMapFlatSurface::_schedule)
                          << connect(_model, &QAbstractItemModel::rowsInserted, this, &GeoMapFlatSurface::_schedule)
                          << connect(_model, &QAbstractItemModel::rowsRemoved, this, &GeoMapFlatSurface::_schedule)
                          << connect(_model, &QAbstractItemModel::rowsMoved, this, &GeoMapFlatSurface::_schedule)
                          << connect(_model, &QAbstractItemModel::modelReset, this, &GeoMapFlatSurface::_schedule)
                          << connect(_model, &QAbstractItemModel::layoutChanged, this, &GeoMapFlatSurface::_schedule)
                          << connect(_model, &SurfacePatchModel::mapTypeChanged, this, &GeoMapFlatSurface::_schedule)
                          << connect(_model, &QObject::destroyed, this, &GeoMapFlatSurface::_schedule);
    }
    _schedule();
    emit modelChanged();
}

void GeoMapFlatSurface::setScene(GeoScene *scene)
{
    if (scene == _scene) {
        return;
    }
    GeoMapSceneBinding::disconnectAll(_sceneConnections);
    _scene = scene;
    if (_scene) {
        // Patches are stored as origin plus scene offset, so a new origin makes the stored ones
        // stale even if no row changed.
        _sceneConnections << connect(_scene, &GeoScene::cameraChanged, this, &GeoMapFlatSurface::_connectCamera)
                          << connect(_scene, &GeoScene::sceneOriginChanged, this, &GeoMapFlatSurface::_schedule);
    }
    _connectCamera();
    _schedule();
    emit sceneChanged();
}

void GeoMapFlatSurface::_connectCamera()
{
    GeoMapSceneBinding::disconnectAll(_cameraConnections);
    if (GeoMapCamera *camera = _scene ? _scene->camera() : nullptr) {
        // A moving camera leaves the Mercator patches valid, so update() is enough and the model
        // is not read again.
        _cameraConnections << connect(camera, &GeoMapCamera::scenePoseChanged, this, &QQuickItem::update)
                           << connect(camera, &GeoMapCamera::viewportSizeChanged, this, &QQuickItem::update)
                           << connect(camera, &GeoMapCamera::verticalFieldOfViewChanged, this, &QQuickItem::update);
    }
    update();
}

void GeoMapFlatSurface::setBackgroundColor(const QColor &color)
{
    if (color == _backgroundColor) {
        return;
    }
    _backgroundColor = color;
    update();
    emit backgroundColorChanged();
}

void GeoMapFlatSurface::setGroundCleared(bool cleared)
{
    if (cleared == _groundCleared) {
        return;
    }
    _groundCleared = cleared;
    update();
    emit groundClearedChanged();
}

void GeoMapFlatSurface::setUntexturedColor(const QColor &color)
{
    if (color == _untexturedColor) {
        return;
    }
    _untexturedColor = color;
    // This colour is written into the patches, so they must be rebuilt; the background colour is
    // read while painting and needs just a repaint.
    _schedule();
    emit untexturedColorChanged();
}

bool GeoMapFlatSurface::_plainGround() const
{
    // An invalid or fully transparent colour turns plain ground off, and patches without an image
    // get their level's colours instead.
    return _untexturedColor.isValid() && _untexturedColor.alpha() > 0;
}

// The model's changes come in bursts; the patches are read once before the next frame.
void GeoMapFlatSurface::_schedule()
{
    // polish() gets updatePolish called on the GUI thread before the frame is drawn, and update()
    // has the result painted. The flag lets a polish asked for elsewhere pass without reading the
    // model.
    _patchesStale = true;
    polish();
    update();
}

QColor GeoMapFlatSurface::_levelColor(double sceneX, double sceneY, double span, int zoomLevel) const
{
    // A chequerboard from the patch's column and row. With span 100, a centre at (200, 100) gives
    // floor(2.5) + floor(1.5) = 3, odd and darker; its neighbour at (300, 100) gives 4, even and
    // lighter. The bit test works for negative sums too, where a remainder could be -1.
    const int parity = int(std::floor(sceneX / span + 0.5) + std::floor(sceneY / span + 0.5)) & 1;
    return QColor::fromHslF(std::fmod(zoomLevel * 0.13, 1.0), 0.5, parity == 1 ? 0.45 : 0.6);
}

void GeoMapFlatSurface::updatePolish()
{
    if (!_patchesStale) {
        return;
    }
    // Cleared even when the model or scene is missing: the list is then empty, and setting either
    // one schedules a new read.
    _patchesStale = false;
    _patches.clear();
    if (!_model || !_scene) {
        return;
    }
    struct Row
    {
        int zoomLevel;
        Patch patch;
    };
    QList<Row> rows;
    const QPointF origin = _scene->sceneOrigin();
    const int count = _model->rowCount();
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QModelIndex index = _model->index(i);
        if (_model->data(index, SurfacePatchModel::CoveredRole).toBool()) {
            continue;
        }
        const double x = _model->data(index, SurfacePatchModel::CenterXRole).toDouble();
        const double y = _model->data(index, SurfacePatchModel::CenterYRole).toDouble();
        const double span = _model->data(index, SurfacePatchModel::SpanRole).toDouble();
        const int zoomLevel = _model->data(index, SurfacePatchModel::ZoomLevelRole).toInt();
        // Written so that NaN fails as well; _levelColor divides by the span.
        if (!(span > 0.0)) {
            continue;
        }
        Row row{zoomLevel, Patch{origin + QPointF(x, y), span, QColor(), QImage()}};
        if (_model->data(index, SurfacePatchModel::HasTileImageRole).toBool()) {
            row.patch.image = _model->data(index, SurfacePatchModel::TileImageRole).value<QImage>();
        }
        // The null test comes first because a null image reports no alpha channel and _opaque
        // would call it opaque.
        row.patch.opaqueImage = !row.patch.image.isNull() && _opaque(row.patch.image);
        if (row.patch.image.isNull()) {
            row.patch.color = _plainGround() ? _untexturedColor : _levelColor(x, y, span, zoomLevel);
        }
        rows.append(row);
    }
    // Finer patches over coarser ones, where a coarse patch still shows under a finer one.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.zoomLevel < b.zoomLevel; });
    _patches.reserve(rows.size());
    QSet<qint64> shown;
    for (const Row &row : std::as_const(rows)) {
        _patches.append(row.patch);
        shown.insert(row.patch.image.cacheKey());
    }
    // Results for images no longer in the list are dropped, or the cache would grow as the map
    // moves over new tiles.
    _opaqueImages.removeIf([&shown](QHash<qint64, bool>::iterator entry) { return !shown.contains(entry.key()); });
}

namespace {

using Quad = std::array<QPointF, 4>; ///< north-west, north-east, south-west, south-east

QSGGeometryNode *flatColourNode(const QList<Quad> &quads, const QColor &colour)
{
    // Separate triangles, six vertices a quad, let quads that do not touch share one node; a strip
    // would have to join them.
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 6 * int(quads.size()));
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    QSGGeometry::Point2D *v = geometry->vertexDataAsPoint2D();
    for (const Quad &quad : quads) {
        for (const int corner : {0, 1, 2, 1, 3, 2}) {
            (v++)->set(float(quad[corner].x()), float(quad[corner].y()));
        }
    }
    auto *node = new QSGGeometryNode;
    node->setFlags(QSGNode::OwnedByParent | QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
    node->setGeometry(geometry);
    auto *material = new QSGFlatColorMaterial;
    material->setColor(colour);
    node->setMaterial(material);
    return node;
}

// Sorted values with those closer than `tolerance` taken as one (tile edges computed from
// neighbouring centres differ in their last bits).
QList<double> distinctEdges(QList<double> values, double tolerance)
{
    std::sort(values.begin(), values.end());
    QList<double> distinct;
    for (const double value : std::as_const(values)) {
        // Compared with the last value kept: with tolerance 0.001 the values 0, 100 and
        // 100.0000001 become 0 and 100.
        if (distinct.isEmpty() || value - distinct.last() > tolerance) {
            distinct.append(value);
        }
    }
    return distinct;
}

int edgeIndex(const QList<double> &edges, double value, double tolerance)
{
    // Must get the tolerance given to distinctEdges. A merged value lies at most that far above
    // the edge kept for it, so the search from value - tolerance lands on that edge: 100.0000001
    // looks for 99.9990001 and finds 100.
    return int(std::lower_bound(edges.cbegin(), edges.cend(), value - tolerance) - edges.cbegin());
}

} // namespace

bool GeoMapFlatSurface::_opaque(const QImage &image)
{
    if (!image.hasAlphaChannel()) {
        return true;
    }
    // The scan below touches every pixel of an opaque image, so its answer is remembered under the
    // image's cache key, which changes when the pixels do.
    const auto known = _opaqueImages.constFind(image.cacheKey());
    if (known != _opaqueImages.cend()) {
        return known.value();
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    bool opaque = true;
    for (int y = 0; y < argb.height() && opaque; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width() && opaque; ++x) {
            opaque = qAlpha(line[x]) == 255;
        }
    }
    _opaqueImages.insert(image.cacheKey(), opaque);
    return opaque;
}

QList<std::array<QPointF, 4>> GeoMapFlatSurface::_bareGround(const QRectF &region) const
{
    // The world within the region, less every patch drawn opaque over it: the patches' edges cut
    // the region into cells, each wholly inside a patch or wholly bare.
    const double tolerance = 1e-6 * std::max(region.width(), region.height());
    QList<double> xs{region.left(), region.right()};
    QList<double> ys{region.top(), region.bottom()};
    QList<QRectF> covers;
    for (const Patch &patch : std::as_const(_patches)) {
        // Ground has to be drawn under translucent images and under patches without one, so these
        // do not count as cover.
        if (!patch.opaqueImage) {
            continue;
        }
        const double half = patch.span / 2.0;
        // Mercator y grows northward, so top() of this rectangle is its southern edge. Clipping to
        // the region keeps the patch's edges inside the grid.
        const QRectF rect = QRectF(patch.center.x() - half, patch.center.y() - half, patch.span, patch.span).intersected(region);
        if (rect.isEmpty()) {
            continue;
        }
        covers.append(rect);
        xs << rect.left() << rect.right();
        ys << rect.top() << rect.bottom();
    }
    xs = distinctEdges(xs, tolerance);
    ys = distinctEdges(ys, tolerance);
    const int columns = int(xs.size()) - 1;
    const int rows = int(ys.size()) - 1;
    if (columns < 1 || rows < 1) {
        return {};
    }
    // How many patches cover each cell, as running sums of each patch's four corners.
    QList<int> count((columns + 1) * (rows + 1), 0);
    for (const QRectF &rect : std::as_const(covers)) {
        const int x0 = edgeIndex(xs, rect.left(), tolerance);
        const int x1 = edgeIndex(xs, rect.right(), tolerance);
        const int y0 = edgeIndex(ys, rect.top(), tolerance);
        const int y1 = edgeIndex(ys, rect.bottom(), tolerance);
        // A patch marks four corners instead of all its cells. Over columns 1 and 2 of row 0 (x0 =
        // 1, x1 = 3, y0 = 0, y1 = 1) it writes 0, 1, 0, -1 into row 0, which sums to 0, 1, 1, 0,
        // and the opposite signs into row 1, which cancel it there. The extra column and row of
        // count take the marks for x1 and y1 at the border.
        count[y0 * (columns + 1) + x0] += 1;
        count[y0 * (columns + 1) + x1] -= 1;
        count[y1 * (columns + 1) + x0] -= 1;
        count[y1 * (columns + 1) + x1] += 1;
    }
    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= columns; ++x) {
            int &c = count[y * (columns + 1) + x];
            // Left plus above counts the cells diagonally before this one twice, so they are taken
            // off once. Rows and columns must run upward, since the sums replace the marks in
            // place.
            c += (x > 0 ? count[y * (columns + 1) + x - 1] : 0) + (y > 0 ? count[(y - 1) * (columns + 1) + x] : 0)
                 - (x > 0 && y > 0 ? count[(y - 1) * (columns + 1) + x - 1] : 0);
        }
    }
    // Each row's bare cells in runs, one quad a run (Mercator: y grows northward).
    QList<Quad> bare;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns;) {
            if (count[y * (columns + 1) + x] > 0) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < columns && count[y * (columns + 1) + x] == 0) {
                ++x;
            }
            // x now stands one past the run, and edge x is the right border of its last cell.
            bare.append(Quad{QPointF(xs[from], ys[y + 1]), QPointF(xs[x], ys[y + 1]), QPointF(xs[from], ys[y]), QPointF(xs[x], ys[y])});
        }
    }
    return bare;
}

QSGNode *GeoMapFlatSurface::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *root = static_cast<SurfaceNode *>(oldNode);
    if (!root) {
        root = new SurfaceNode;
    }
    // Geometry and materials are rebuilt on each paint; the root stays, so that images still in
    // use need no new texture.
    while (QSGNode *child = root->firstChild()) {
        root->removeChildNode(child);
        delete child;
    }
    GeoMapCamera *camera = _scene ? _scene->camera() : nullptr;
    // Textures are made by the window, so without one nothing but the background is drawn.
    const bool viewable = camera && camera->hasValidViewport() && window();
    const QRectF bounds = boundingRect();
    const double pixelRatio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const bool plainGround = _plainGround();
    const QRectF world(-TileMath::kWorldHalfSize, -TileMath::kWorldHalfSize, TileMath::kWorldSize, TileMath::kWorldSize);

    // The view's footprint on the ground, where every corner of the view sees the ground.
    std::optional<QRectF> footprint;
    if (viewable) {
        QPolygonF corners;
        for (const QPointF &corner : {bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(), bounds.bottomRight()}) {
            if (const std::optional<QPointF> ground = camera->groundPointAt(corner, 0.0)) {
                corners << *ground;
            }
        }
        if (corners.size() == 4) {
            // The bounding box of a turned view is larger than the view, so the test against the
            // world can miss a covered view but not report an uncovered one.
            footprint = corners.boundingRect();
        }
    }
    const bool worldCoversView = plainGround && footprint && world.contains(*footprint);

    const GeoMapCamera::Pose pose = viewable ? camera->pose() : GeoMapCamera::Pose();
    const auto project = [&](const QPointF &mercator) { return GeoMapCamera::projectToScreen(pose, mercator, 0.0); };
    struct Placed
    {
        const Patch *patch;
        Quad screen;
    };
    QList<Placed> placed;
    // Seen at one image pixel to a device pixel, unturned, every such tile lies on the same
    // fraction of a pixel: the whole drawing is moved by it, so that those tiles fall on whole
    // pixels and are drawn texel for texel, unfiltered.
    QPointF snap;
    bool snapped = false;
    const auto texelForTexel = [&](const Patch &patch, const Quad &screen) {
        // For a 256-pixel image at pixel ratio 2 the patch must span 128 item units each way. The
        // signs count as well, so a patch turned by half a circle fails.
        const QPointF across = (screen[1] - screen[0]) * pixelRatio;
        const QPointF down = (screen[2] - screen[0]) * pixelRatio;
        constexpr double kTolerance = 1e-3;
        return !patch.image.isNull() && std::abs(across.y()) < kTolerance && std::abs(down.x()) < kTolerance
               && std::abs(across.x() - patch.image.width()) < kTolerance && std::abs(down.y() - patch.image.height()) < kTolerance;
    };
    if (viewable) {
        for (const Patch &patch : std::as_const(_patches)) {
            // The plain ground already shows such a patch in the same colour; it is not counted
            // among the drawn patches either.
            if (patch.image.isNull() && plainGround) {
                continue;
            }
            const double half = patch.span / 2.0;
            // The strip's order, and the image's corners (its top row to the north).
            const QPointF corners[4] = {patch.center + QPointF(-half, half), patch.center + QPointF(half, half),
                                        patch.center + QPointF(-half, -half), patch.center + QPointF(half, -half)};
            Quad screen;
            bool projected = true;
            for (int i = 0; i < 4 && projected; ++i) {
                const std::optional<QPointF> point = project(corners[i]);
                projected = point.has_value();
                if (projected) {
                    screen[i] = *point;
                }
            }
            if (!projected) {
                continue;
            }
            // Both diagonals are needed: for a square turned by 45 degrees one of them is upright
            // and its rectangle has no width. normalized() is there because a turned view can put
            // the corners in any order.
            const QRectF extent = QRectF(screen[0], screen[3]).normalized().united(QRectF(screen[1], screen[2]).normalized());
            if (!extent.intersects(bounds)) {
                continue;
            }
            if (!snapped && texelForTexel(patch, screen)) {
                // A corner at device pixel (10.3, 20.8) moves to (10, 21); at pixel ratio 2 the
                // shift is (-0.15, 0.1) item units.
                const QPointF device = screen[0] * pixelRatio;
                snap = (QPointF(std::round(device.x()), std::round(device.y())) - device) / pixelRatio;
                snapped = true;
            }
            placed.append({&patch, screen});
        }
    }
    const auto moved = [&](Quad quad) {
        for (QPointF &point : quad) {
            point += snap;
        }
        return quad;
    };

    // Under everything the background, unless the world's ground fills the view; then the bare
    // ground in its colour where no opaque image lies over it (a software rasteriser pays for
    // every layer of every pixel, depth-tested or not).
    if (!worldCoversView) {
        auto *background = new QSGSimpleRectNode(bounds, _backgroundColor);
        background->setFlag(QSGNode::OwnedByParent);
        root->appendChildNode(background);
    }
    // Cleared by the window in that colour already, ground that fills the view needs no drawing:
    // a software rasteriser shades and blends each pixel of a drawn quad, a clear costs it little.
    if (plainGround && viewable && !(worldCoversView && _groundCleared)) {
        QList<Quad> ground;
        bool projected = true;
        // Without a footprint the visible part of the ground is not known, so the whole world is
        // drawn as one quad under the patches.
        const QRectF region = footprint ? footprint->intersected(world) : world;
        const QList<Quad> bare = footprint ? _bareGround(region) : QList<Quad>{Quad{world.bottomLeft(), world.bottomRight(), world.topLeft(), world.topRight()}};
        for (const Quad &quad : bare) {
            Quad screen;
            for (int i = 0; i < 4 && projected; ++i) {
                const std::optional<QPointF> point = project(quad[i]);
                // One corner that cannot be projected drops all the ground: the flag stays false
                // and the remaining quads go unprojected.
                projected = point.has_value();
                screen[i] = point.value_or(QPointF());
            }
            ground.append(moved(screen));
        }
        if (projected && !ground.isEmpty()) {
            root->appendChildNode(flatColourNode(ground, _untexturedColor));
        }
    }

    QSet<qint64> used;
    for (const Placed &entry : std::as_const(placed)) {
        const Patch &patch = *entry.patch;
        const Quad screen = moved(entry.screen);
        // Reached only without plain ground, as such patches were left out above otherwise.
        if (patch.image.isNull()) {
            root->appendChildNode(flatColourNode({screen}, patch.color));
            continue;
        }
        const qint64 key = patch.image.cacheKey();
        QSGTexture *&texture = root->textures[key];
        if (!texture) {
            texture = window()->createTextureFromImage(patch.image);
        }
        used.insert(key);
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4);
        geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        QSGGeometry::TexturedPoint2D *v = geometry->vertexDataAsTexturedPoint2D();
        v[0].set(float(screen[0].x()), float(screen[0].y()), 0.0f, 0.0f);
        v[1].set(float(screen[1].x()), float(screen[1].y()), 1.0f, 0.0f);
        v[2].set(float(screen[2].x()), float(screen[2].y()), 0.0f, 1.0f);
        v[3].set(float(screen[3].x()), float(screen[3].y()), 1.0f, 1.0f);
        auto *node = new QSGGeometryNode;
        node->setFlags(QSGNode::OwnedByParent | QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
        node->setGeometry(geometry);
        // The opaque material draws without blending, which spares that work for tiles that hide
        // what lies under them.
        QSGOpaqueTextureMaterial *material = patch.opaqueImage ? new QSGOpaqueTextureMaterial : new QSGTextureMaterial;
        material->setTexture(texture);
        // The unmoved corners serve as well, since the test looks at differences between them.
        // Patches that miss it are scaled or turned and need linear filtering.
        material->setFiltering(snapped && texelForTexel(patch, entry.screen) ? QSGTexture::Nearest : QSGTexture::Linear);
        node->setMaterial(material);
        root->appendChildNode(node);
    }
    // Textures that no patch used this time are freed. This has to follow the rebuild: the old
    // nodes that pointed at them are gone by now.
    for (auto it = root->textures.begin(); it != root->textures.end();) {
        if (!used.contains(it.key())) {
            delete it.value();
            it = root->textures.erase(it);
        } else {
            ++it;
        }
    }
    if (worldCoversView != _groundFillsView) {
        _groundFillsView = worldCoversView;
        // Queued because this can run on the render thread: the signal goes out on the item's own
        // thread once that is back in its event loop.
        QMetaObject::invokeMethod(this, &GeoMapFlatSurface::groundFillsViewChanged, Qt::QueuedConnection);
    }
    const int drawn = int(placed.size());
    if (drawn != _drawnPatchCount) {
        _drawnPatchCount = drawn;
        QMetaObject::invokeMethod(this, &GeoMapFlatSurface::drawnPatchCountChanged, Qt::QueuedConnection);
    }
    return root;
}
