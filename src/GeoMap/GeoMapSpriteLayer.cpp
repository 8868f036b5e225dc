/*
 * Turns a set of coordinates into one batch of textured quads, in two stages of different cost.
 * Setters and change signals either mark the points dirty or just request a repaint. The next
 * updatePaintNode rebuilds the point cache if it is dirty, which samples the terrain, then
 * projects every cached point through the current camera pose and rewrites all vertices. A repaint
 * alone therefore reuses the cached Mercator positions and heights.
 */
#include "GeoMapSpriteLayer.h"

#include "GeoMapCamera.h"
#include "GeoMapSceneBinding.h"
#include "GeoScene.h"
#include "TileMath.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>
#include <QtQuick/QSGDynamicTexture>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGTextureMaterial>
#include <QtQuick/QSGTextureProvider>

Q_LOGGING_CATEGORY(GeoMapSpriteLayerLog, "GeoMap.GeoMapSpriteLayer")

static_assert(sizeof(GeoMapSpriteLayer::SpriteVertex) == sizeof(QSGGeometry::TexturedPoint2D));

GeoMapSpriteLayer::GeoMapSpriteLayer(QQuickItem *parent)
    : QQuickItem(parent)
    , _binding(new GeoMapSceneBinding(this))
    , _resampleTimer(new QTimer(this))
{
    // Without this flag the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents, true);
    _resampleTimer->setSingleShot(true);
    _resampleTimer->setInterval(kResampleDelayMs);
    connect(_resampleTimer, &QTimer::timeout, this, &GeoMapSpriteLayer::_markPointsDirty);
    // Only a repaint: the cached points stay valid and are projected anew.
    connect(_binding, &GeoMapSceneBinding::refreshNeeded, this, &QQuickItem::update);
    connect(_binding, &GeoMapSceneBinding::terrainHeightsChanged, this, &GeoMapSpriteLayer::_scheduleTerrainResample);
    connect(_binding, &GeoMapSceneBinding::sceneLost, this, &GeoMapSpriteLayer::sceneChanged);
    // The cached heights were sampled with the lost model, so they have to be sampled again.
    connect(_binding, &GeoMapSceneBinding::surfaceModelLost, this, [this] {
        _markPointsDirty();
        emit surfaceModelChanged();
    });
}

GeoScene *GeoMapSpriteLayer::scene() const
{
    return _binding->scene();
}

SurfacePatchModel *GeoMapSpriteLayer::surfaceModel() const
{
    return _binding->surfaceModel();
}

void GeoMapSpriteLayer::setScene(GeoScene *scene)
{
    if (scene == _binding->scene()) {
        return;
    }
    qCDebug(GeoMapSpriteLayerLog) << "scene" << (scene ? "set" : "cleared");
    _binding->setScene(scene);
    emit sceneChanged();
}

void GeoMapSpriteLayer::setSurfaceModel(SurfacePatchModel *model)
{
    // The binding returns whether it took a different model; only then are the cached heights out
    // of date.
    if (_binding->setSurfaceModel(model)) {
        _markPointsDirty();
        emit surfaceModelChanged();
    }
}

void GeoMapSpriteLayer::setModel(QAbstractItemModel *model)
{
    if (model == _model) {
        return;
    }
    qCDebug(GeoMapSpriteLayerLog) << "model" << (model ? "set" : "cleared");
    // Must come before the pointer changes: a destroyed handler left on the old model would later
    // clear the new one.
    GeoMapSceneBinding::disconnectAll(_modelConnections);
    _model = model;
    if (_model) {
        // Whatever the change, the whole cache is rebuilt, but only at the next paint, so a burst
        // of row signals within a frame costs one rebuild.
        const auto dirty = [this] { _markPointsDirty(); };
        _modelConnections << connect(_model, &QAbstractItemModel::rowsInserted, this, dirty)
                          << connect(_model, &QAbstractItemModel::rowsRemoved, this, dirty)
                          << connect(_model, &QAbstractItemModel::rowsMoved, this, dirty)
                          << connect(_model, &QAbstractItemModel::modelReset, this, dirty)
                          << connect(_model, &QAbstractItemModel::dataChanged, this, dirty)
                          << connect(_model, &QAbstractItemModel::layoutChanged, this, dirty)
                          << connect(_model, &QObject::destroyed, this, [this] {
                                 // Layers hold the model as a raw pointer, so it is cleared here
                                 // before the next paint could read it. Painting then falls back
                                 // to the coordinate list.
                                 _modelConnections.clear();
                                 _model = nullptr;
                                 _markPointsDirty();
                                 emit modelChanged();
                             });
    }
    _markPointsDirty();
    emit modelChanged();
}

void GeoMapSpriteLayer::setCoordinates(const QVariantList &coordinates)
{
    if (coordinates == _coordinates) {
        return;
    }
    _coordinates = coordinates;
    _markPointsDirty();
    emit coordinatesChanged();
}

void GeoMapSpriteLayer::setSprite(QQuickItem *sprite)
{
    if (sprite == _sprite) {
        return;
    }
    // Keeps the end of a former sprite from clearing its successor.
    disconnect(_spriteDestroyedConnection);
    _sprite = sprite;
    // The warning is given once per sprite, so a new one may warn again.
    _warnedOnce = false;
    if (_sprite) {
        _spriteDestroyedConnection = connect(_sprite, &QObject::destroyed, this, [this] {
            _sprite = nullptr;
            _warnedOnce = false;
            update();
            emit spriteChanged();
        });
    }
    // Sprite and size do not affect where the points lie, so a repaint is enough and the cache is
    // kept.
    update();
    emit spriteChanged();
}

void GeoMapSpriteLayer::setSpriteSize(double size)
{
    if (size == _spriteSize) {
        return;
    }
    _spriteSize = size;
    update();
    emit spriteSizeChanged();
}

void GeoMapSpriteLayer::_markPointsDirty()
{
    _pointsDirty = true;
    update();
}

// A running timer is left alone instead of being restarted. Height changes that keep arriving thus
// still lead to a resample about every 250 ms, where a restart would put it off until they stop.
void GeoMapSpriteLayer::_scheduleTerrainResample()
{
    if (!_resampleTimer->isActive()) {
        _resampleTimer->start();
    }
}

// A model takes precedence over the coordinate list; the two are never merged. Each model row must
// give a QObject with a "coordinate" property under Qt::UserRole. Rows without an object and
// invalid coordinates are skipped, so an index into the cache need not match a row.
void GeoMapSpriteLayer::_rebuildPointCache()
{
    _pointsDirty = false;
    _points.clear();
    const auto cache = [this](const QGeoCoordinate &coordinate) {
        if (!coordinate.isValid()) {
            return;
        }
        const QPointF mercator = TileMath::coordinateToMercator(coordinate);
        // The height is stored unscaled; _projectPoints applies the current units per metre, so a
        // change of that factor needs no rebuild.
        _points.append({coordinate, mercator.x(), mercator.y(), _binding->terrainHeightAt(coordinate)});
    };
    if (_model) {
        const int rows = _model->rowCount();
        _points.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            const QObject *entry = _model->data(_model->index(row, 0), Qt::UserRole).value<QObject *>();
            if (entry) {
                cache(entry->property("coordinate").value<QGeoCoordinate>());
            }
        }
    } else {
        _points.reserve(_coordinates.size());
        for (const QVariant &entry : std::as_const(_coordinates)) {
            cache(entry.value<QGeoCoordinate>());
        }
    }
    qCDebug(GeoMapSpriteLayerLog) << "point cache rebuilt:" << _points.size() << "points";
}

// Points for which the camera gives no screen position are left out, so the result can be shorter
// than the cache. Without a camera it is empty.
QList<QPointF> GeoMapSpriteLayer::_projectPoints() const
{
    QList<QPointF> screenPoints;
    const GeoMapCamera *camera = _binding->camera();
    if (!camera) {
        return screenPoints;
    }
    const GeoMapCamera::Pose pose = camera->pose();
    const double unitsPerMeter = _binding->sceneUnitsPerMeter();
    screenPoints.reserve(_points.size());
    for (const CachedPoint &point : _points) {
        const std::optional<QPointF> screen =
            GeoMapCamera::projectToScreen(pose, QPointF(point.mercatorX, point.mercatorY), point.terrainHeight * unitsPerMeter);
        if (screen) {
            screenPoints.append(*screen);
        }
    }
    return screenPoints;
}

// The caller must provide room for kVerticesPerSprite vertices per point; nothing here checks it.
int GeoMapSpriteLayer::writeSpriteVertices(const QList<QPointF> &screenPoints, double size, const QRectF &textureRect,
                                           SpriteVertex *vertices)
{
    const float left = float(textureRect.x());
    const float right = float(textureRect.x() + textureRect.width());
    const float top = float(textureRect.y());
    const float bottom = float(textureRect.y() + textureRect.height());
    const double k = size / 2.0;
    SpriteVertex *out = vertices;
    // For a point at (100, 50) and size 24, k is 12 and the square spans 88 to 112 across and 38
    // to 62 down. The two triangles share the diagonal from top right to bottom left, so those
    // corners are written twice.
    for (const QPointF &point : screenPoints) {
        const float x0 = float(point.x() - k);
        const float x1 = float(point.x() + k);
        const float y0 = float(point.y() - k);
        const float y1 = float(point.y() + k);
        *out++ = {x0, y0, left, top};
        *out++ = {x1, y0, right, top};
        *out++ = {x0, y1, left, bottom};
        *out++ = {x1, y0, right, top};
        *out++ = {x1, y1, right, bottom};
        *out++ = {x0, y1, left, bottom};
    }
    return int(out - vertices);
}

// Runs on the render thread while the GUI thread is blocked, which is why it may read and rebuild
// the item's members without a lock.
QSGNode *GeoMapSpriteLayer::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGGeometryNode *>(oldNode);

    QSGTexture *texture = nullptr;
    if (_sprite && _sprite->isTextureProvider()) {
        if (QSGTextureProvider *provider = _sprite->textureProvider()) {
            texture = provider->texture();
            // A dynamic texture, such as that of an item layer, is brought up to date only on
            // request, so ask before drawing with it.
            if (auto *dynamic = qobject_cast<QSGDynamicTexture *>(texture)) {
                dynamic->updateTexture();
            }
        }
        if (!texture) {
            // The provider may have no texture yet, so another paint is requested until it does.
            // The call is queued because update() must run on the item's own thread, not on the
            // render thread.
            QMetaObject::invokeMethod(this, &QQuickItem::update, Qt::QueuedConnection);
        }
    } else if (_sprite && !_warnedOnce) {
        // No sprite yet is no fault: the layer simply has nothing to draw.
        _warnedOnce = true;
        qCWarning(GeoMapSpriteLayerLog) << "sprite item is not a texture provider";
    }

    if (_pointsDirty) {
        _rebuildPointCache();
    }

    const QList<QPointF> screenPoints =
        (texture && _binding->camera() && !_points.isEmpty()) ? _projectPoints() : QList<QPointF>();
    // Returning nullptr leaves the item without a node. The old one has to be deleted here, and a
    // later paint starts again with a null oldNode.
    if (screenPoints.isEmpty()) {
        delete node;
        return nullptr;
    }

    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        // With both ownership flags set, deleting the node also frees its geometry and material.
        node->setFlag(QSGNode::OwnsGeometry);
        auto *material = new QSGTextureMaterial;
        material->setFiltering(QSGTexture::Linear);
        node->setMaterial(material);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    auto *material = static_cast<QSGTextureMaterial *>(node->material());
    // The provider can hand out another texture between paints, so the material is compared every
    // time but marked dirty only on a real switch.
    if (material->texture() != texture) {
        material->setTexture(texture);
        node->markDirty(QSGNode::DirtyMaterial);
    }

    QSGGeometry *geometry = node->geometry();
    // Sized for the projected points, not the cached ones: 100 on screen give 600 vertices. The
    // sub-rectangle matters when the texture is part of an atlas, where 0 to 1 would cover its
    // neighbours too.
    geometry->allocate(int(screenPoints.size()) * kVerticesPerSprite);
    writeSpriteVertices(screenPoints, _spriteSize, texture->normalizedTextureSubRect(),
                        reinterpret_cast<SpriteVertex *>(geometry->vertexDataAsTexturedPoint2D()));
    // The scene graph does not notice writes to the vertex data by itself.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
