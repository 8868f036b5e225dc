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

void GeoMapFlatSurface::setUntexturedColor(const QColor &color)
{
    if (color == _untexturedColor) {
        return;
    }
    _untexturedColor = color;
    _schedule();
    emit untexturedColorChanged();
}

bool GeoMapFlatSurface::_plainGround() const
{
    return _untexturedColor.isValid() && _untexturedColor.alpha() > 0;
}

// The model's changes come in bursts; the patches are read once before the next frame.
void GeoMapFlatSurface::_schedule()
{
    _patchesStale = true;
    polish();
    update();
}

QColor GeoMapFlatSurface::_levelColor(double sceneX, double sceneY, double span, int zoomLevel) const
{
    const int parity = int(std::floor(sceneX / span + 0.5) + std::floor(sceneY / span + 0.5)) & 1;
    return QColor::fromHslF(std::fmod(zoomLevel * 0.13, 1.0), 0.5, parity == 1 ? 0.45 : 0.6);
}

void GeoMapFlatSurface::updatePolish()
{
    if (!_patchesStale) {
        return;
    }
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
        if (!(span > 0.0)) {
            continue;
        }
        Row row{zoomLevel, Patch{origin + QPointF(x, y), span, QColor(), QImage()}};
        if (_model->data(index, SurfacePatchModel::HasTileImageRole).toBool()) {
            row.patch.image = _model->data(index, SurfacePatchModel::TileImageRole).value<QImage>();
        }
        if (row.patch.image.isNull()) {
            row.patch.color = _plainGround() ? _untexturedColor : _levelColor(x, y, span, zoomLevel);
        }
        rows.append(row);
    }
    // Finer patches over coarser ones, where a coarse patch still shows under a finer one.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.zoomLevel < b.zoomLevel; });
    _patches.reserve(rows.size());
    for (const Row &row : std::as_const(rows)) {
        _patches.append(row.patch);
    }
}

QSGNode *GeoMapFlatSurface::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *root = static_cast<SurfaceNode *>(oldNode);
    if (!root) {
        root = new SurfaceNode;
    }
    while (QSGNode *child = root->firstChild()) {
        root->removeChildNode(child);
        delete child;
    }
    GeoMapCamera *camera = _scene ? _scene->camera() : nullptr;
    const bool viewable = camera && camera->hasValidViewport() && window();
    const QRectF bounds = boundingRect();
    // With one colour for untextured ground, the world is drawn in it once, as the classic map
    // fills its background, and only the patches with an image over it: every pixel is filled
    // once more for each layer, and a software rasteriser pays for each (depth-tested or not).
    const bool plainGround = _plainGround();
    const QRectF world(-TileMath::kWorldHalfSize, -TileMath::kWorldHalfSize, TileMath::kWorldSize, TileMath::kWorldSize);
    bool worldCoversView = viewable && plainGround;
    for (const QPointF &corner : {bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(), bounds.bottomRight()}) {
        if (worldCoversView) {
            const std::optional<QPointF> ground = camera->groundPointAt(corner, 0.0);
            worldCoversView = ground && world.contains(*ground);
        }
    }
    if (worldCoversView) {
        auto *ground = new QSGSimpleRectNode(bounds, _untexturedColor);
        ground->setFlag(QSGNode::OwnedByParent);
        root->appendChildNode(ground);
    } else {
        auto *background = new QSGSimpleRectNode(bounds, _backgroundColor);
        background->setFlag(QSGNode::OwnedByParent);
        root->appendChildNode(background);
    }

    int drawn = 0;
    QSet<qint64> used;
    if (viewable) {
        const GeoMapCamera::Pose pose = camera->pose();
        // The world's edge in sight: the ground as one quad of the world's corners.
        if (plainGround && !worldCoversView) {
            const QPointF corners[4] = {world.bottomLeft(), world.bottomRight(), world.topLeft(), world.topRight()};
            auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4);
            geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
            QSGGeometry::Point2D *v = geometry->vertexDataAsPoint2D();
            bool projected = true;
            for (int i = 0; i < 4; ++i) {
                const std::optional<QPointF> point = GeoMapCamera::projectToScreen(pose, corners[i], 0.0);
                projected = projected && point.has_value();
                v[i].set(point ? float(point->x()) : 0.0f, point ? float(point->y()) : 0.0f);
            }
            if (projected) {
                auto *node = new QSGGeometryNode;
                node->setFlags(QSGNode::OwnedByParent | QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
                node->setGeometry(geometry);
                auto *material = new QSGFlatColorMaterial;
                material->setColor(_untexturedColor);
                node->setMaterial(material);
                root->appendChildNode(node);
            } else {
                delete geometry;
            }
        }
        for (const Patch &patch : std::as_const(_patches)) {
            if (patch.image.isNull() && plainGround) {
                continue;
            }
            const double half = patch.span / 2.0;
            // North-west, north-east, south-west, south-east: the strip's order, and the image's
            // corners (its top row to the north).
            const QPointF corners[4] = {patch.center + QPointF(-half, half), patch.center + QPointF(half, half),
                                        patch.center + QPointF(-half, -half), patch.center + QPointF(half, -half)};
            QPointF screen[4];
            bool projected = true;
            for (int i = 0; i < 4 && projected; ++i) {
                const std::optional<QPointF> point = GeoMapCamera::projectToScreen(pose, corners[i], 0.0);
                projected = point.has_value();
                if (projected) {
                    screen[i] = *point;
                }
            }
            if (!projected) {
                continue;
            }
            const QRectF extent = QRectF(screen[0], screen[3]).normalized().united(QRectF(screen[1], screen[2]).normalized());
            if (!extent.intersects(bounds)) {
                continue;
            }
            auto *node = new QSGGeometryNode;
            node->setFlags(QSGNode::OwnedByParent | QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
            if (!patch.image.isNull()) {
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
                node->setGeometry(geometry);
                QSGOpaqueTextureMaterial *material = patch.image.hasAlphaChannel() ? new QSGTextureMaterial : new QSGOpaqueTextureMaterial;
                material->setTexture(texture);
                material->setFiltering(QSGTexture::Linear);
                node->setMaterial(material);
            } else {
                auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4);
                geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
                QSGGeometry::Point2D *v = geometry->vertexDataAsPoint2D();
                for (int i = 0; i < 4; ++i) {
                    v[i].set(float(screen[i].x()), float(screen[i].y()));
                }
                node->setGeometry(geometry);
                auto *material = new QSGFlatColorMaterial;
                material->setColor(patch.color);
                node->setMaterial(material);
            }
            root->appendChildNode(node);
            ++drawn;
        }
    }
    for (auto it = root->textures.begin(); it != root->textures.end();) {
        if (!used.contains(it.key())) {
            delete it.value();
            it = root->textures.erase(it);
        } else {
            ++it;
        }
    }
    if (drawn != _drawnPatchCount) {
        _drawnPatchCount = drawn;
        QMetaObject::invokeMethod(this, &GeoMapFlatSurface::drawnPatchCountChanged, Qt::QueuedConnection);
    }
    return root;
}
