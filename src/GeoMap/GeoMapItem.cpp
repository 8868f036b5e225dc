/*
 * Keeps a 2D item on the screen position of a coordinate and, given a delegate, a 3D node at the
 * same place in the scene. Changes of coordinate, anchor or altitude mode and the binding's
 * refreshes run through _updatePosition, which moves the node, at once or when the pacer releases
 * it, and then projects the item. _recreateNode swaps the node when the delegate, the scene or its
 * 3D content changes. _updateOpacity then shares the view between the two and decides whether the
 * node is seen at all.
 */
#include "GeoMapItem.h"

#include "GeoMapCamera.h"
#include "GeoMapSceneBinding.h"
#include "GeoScene.h"
#include "TileMath.h"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlContext>
#include <QtQuick3D/QQuick3DObject>

#include <algorithm>

Q_LOGGING_CATEGORY(GeoMapItemLog, "GeoMap.GeoMapItem")

GeoMapItem::GeoMapItem(QQuickItem *parent)
    : QQuickItem(parent)
    , _binding(new GeoMapSceneBinding(this))
{
    connect(_binding, &GeoMapSceneBinding::refreshNeeded, this, &GeoMapItem::_updatePosition);
    connect(_binding, &GeoMapSceneBinding::terrainHeightsChanged, this, &GeoMapItem::_terrainHeightsChanged);
    connect(_binding, &GeoMapSceneBinding::sceneLost, this, [this] {
        _sceneExtraConnections.clear();
        _recreateNode();
        emit sceneChanged();
    });
    connect(_binding, &GeoMapSceneBinding::surfaceModelLost, this, &GeoMapItem::surfaceModelChanged);
    connect(this, &QQuickItem::visibleChanged, this, &GeoMapItem::_updateNodeVisibility);
}

GeoMapItem::~GeoMapItem()
{
    // The node belongs to this item but sits in the 3D scene: take it out at once.
    delete _node3D.data();
}

GeoScene *GeoMapItem::scene() const
{
    return _binding->scene();
}

SurfacePatchModel *GeoMapItem::surfaceModel() const
{
    return _binding->surfaceModel();
}

QObject *GeoMapItem::node3D() const
{
    return _node3D.data();
}

void GeoMapItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate == _coordinate) {
        return;
    }
    _coordinate = coordinate;
    _updatePosition();
    // Validity of the coordinate is one of the conditions for showing the node, so a coordinate
    // that turns invalid hides the node here, while _updatePosition has only parked the 2D item.
    _updateNodeVisibility();
    emit coordinateChanged();
}

void GeoMapItem::setAnchorPoint(const QPointF &point)
{
    if (point == _anchorPoint) { // fuzzy for points
        return;
    }
    _anchorPoint = point;
    _updatePosition();
    emit anchorPointChanged();
}

void GeoMapItem::setScene(GeoScene *scene)
{
    if (scene == _binding->scene()) {
        return;
    }
    qCDebug(GeoMapItemLog) << "scene" << (scene ? "set" : "cleared");
    // The old scene is let go first, or its later changes would still rebuild this item's node.
    // _recreateNode has to come after the binding has the new scene, because it takes the 3D
    // content from there.
    GeoMapSceneBinding::disconnectAll(_sceneExtraConnections);
    if (scene) {
        _sceneExtraConnections << connect(scene, &GeoScene::terrainScaleChanged, this, &GeoMapItem::_updateOpacity)
                               << connect(scene, &GeoScene::content3DChanged, this, &GeoMapItem::_recreateNode);
    }
    _binding->setScene(scene);
    _recreateNode();
    emit sceneChanged();
}

void GeoMapItem::setSurfaceModel(SurfacePatchModel *model)
{
    if (_binding->setSurfaceModel(model)) {
        emit surfaceModelChanged();
    }
}

void GeoMapItem::setAltitudeMode(AltitudeMode mode)
{
    if (mode == _altitudeMode) {
        return;
    }
    _altitudeMode = mode;
    _updatePosition();
    emit altitudeModeChanged();
}

void GeoMapItem::setDelegate3D(QQmlComponent *component)
{
    if (component == _delegate3D) {
        return;
    }
    qCDebug(GeoMapItemLog) << "delegate3D" << (component ? "set" : "cleared");
    // Without this, the deletion of a replaced component would clear the one set after it.
    disconnect(_delegateDestroyedConnection);
    _delegate3D = component;
    if (_delegate3D) {
        _delegateDestroyedConnection = connect(_delegate3D, &QObject::destroyed, this, [this] {
            // The pointer is cleared before the rebuild, so that _recreateNode only removes the
            // node and does not create another from a component being destroyed.
            _delegate3D = nullptr;
            _recreateNode();
            emit delegate3DChanged();
        });
    }
    _recreateNode();
    emit delegate3DChanged();
}

void GeoMapItem::setCrossfade3D(bool crossfade)
{
    if (crossfade == _crossfade3D) {
        return;
    }
    _crossfade3D = crossfade;
    _updateOpacity();
    emit crossfade3DChanged();
}

void GeoMapItem::setNode3DOpacity(double opacity)
{
    // std::clamp passes NaN through, and NaN equals nothing, so it would be stored and announced
    // on every call.
    if (std::isnan(opacity)) {
        return;
    }
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == _node3DOpacity) {
        return;
    }
    _node3DOpacity = opacity;
    _updateOpacity();
    emit node3DOpacityChanged();
}

void GeoMapItem::_park()
{
    if (!_projected) {
        return;
    }
    _projected = false;
    setPosition(QPointF(kParkedPosition, kParkedPosition));
    emit projectedChanged();
}

void GeoMapItem::_updatePosition()
{
    if (!_binding->scene() || !_coordinate.isValid()) {
        _scenePosition = QVector3D();
        _park();
        return;
    }
    const QPointF mercator = TileMath::coordinateToMercator(_coordinate);
    const double height = _binding->heightFor(_coordinate, _altitudeMode == ClampToGround);
    const QPointF origin = _binding->scene()->sceneOrigin();
    // The origin is subtracted in double, before narrowing: 10000000.3 less 10000000 leaves 0.3,
    // while a float would already have rounded the first number to 10000000. The height is scaled
    // to the units of the other two axes.
    const QVector3D scenePosition(float(mercator.x() - origin.x()), float(mercator.y() - origin.y()),
                                  float(height * _binding->sceneUnitsPerMeter()));
    if (scenePosition != _scenePosition) {
        _scenePosition = scenePosition;
        // An unseen node is left where it is; _setNodeSeen places it when it shows again. While
        // the pacer holds, further moves only update _scenePosition, so the release writes the
        // latest one and skips those between.
        if (_node3D && _nodeSeen) {
            if (_pacer && _pacer->hold()) {
                _nodeHeld = true;
            } else {
                _placeNode();
            }
        }
        emit scenePositionChanged();
    }

    // Projected even when the scene position is unchanged, since the view may have moved instead.
    const std::optional<QPointF> screen = _binding->project(mercator, height);
    if (!screen) {
        _park();
        return;
    }
    // A screen point of (300, 200) with an anchor of (16, 32) puts the item's top left at (284,
    // 168). The move precedes projectedChanged, so its handlers find the item in place.
    setPosition(*screen - _anchorPoint);
    if (!_projected) {
        _projected = true;
        emit projectedChanged();
    }
}

void GeoMapItem::_terrainHeightsChanged()
{
    if (_altitudeMode == ClampToGround) {
        _updatePosition();
    }
}

void GeoMapItem::_recreateNode()
{
    const bool hadNode = !_node3D.isNull();
    if (_node3D) {
        QQuick3DObject *old = _node3D.data();
        _node3D.clear();
        // Taking the node out of the scene hides it at once, while its deletion waits for the
        // event loop, so code of the node that is still running can finish.
        old->setParentItem(nullptr);
        old->deleteLater();
    }

    GeoScene *scene = _binding->scene();
    auto *content = scene ? qobject_cast<QQuick3DObject *>(scene->content3D()) : nullptr;
    if (_delegate3D && content) {
        // The delegate's bindings resolve names in the context where the component was declared.
        QQmlContext *context = _delegate3D->creationContext();
        QObject *created = _delegate3D->create(context);
        if (!created) {
            qCWarning(GeoMapItemLog) << "delegate3D failed to create:" << _delegate3D->errorString();
        } else if (auto *node = qobject_cast<QQuick3DObject *>(created)) {
            // The QObject parent owns the node, and the parent item puts it into the scene. If the
            // content is destroyed first, the node goes with it and the QPointer turns null.
            node->setParent(content);
            node->setParentItem(content);
            _node3D = node;
            _placeNode();
            _updateNodeVisibility();
        } else {
            qCWarning(GeoMapItemLog) << "delegate3D did not produce a QQuick3DObject";
            delete created;
        }
    }

    // Runs after the swap because the result depends on whether a node exists: without one, the 2D
    // content is shown at full opacity.
    _updateOpacity();
    if (hadNode || _node3D) {
        emit node3DChanged();
    }
}

void GeoMapItem::_updateNodeVisibility()
{
    if (_node3D) {
        // The node's parent is the scene content, not this item, so it does not inherit the item's
        // visibility and has to be told.
        _node3D->setProperty("visible", _nodeSeen && isVisible() && _coordinate.isValid());
    }
}

void GeoMapItem::_updateOpacity()
{
    double contentOpacity = 1.0;
    bool nodeSeen = true;
    if (_crossfade3D) {
        // At a terrain scale of 0.25 and a node3DOpacity of 0.8, the node gets 0.2 and the 2D
        // content 0.75: the node's own opacity does not affect the content. Without a scene the
        // factor is 0, which is pure 2D.
        const double factor = _binding->scene() ? std::clamp(_binding->scene()->terrainScale(), 0.0, 1.0) : 0.0;
        if (_node3D) {
            _node3D->setProperty("opacity", factor * _node3DOpacity);
            contentOpacity = 1.0 - factor;
            nodeSeen = factor > 0.0;
        }
    } else if (_node3D) {
        _node3D->setProperty("opacity", _node3DOpacity);
    }
    _setNodeSeen(nodeSeen);
    if (contentOpacity != _contentOpacity2D) {
        _contentOpacity2D = contentOpacity;
        emit contentOpacity2DChanged();
    }
}

// A node faded out completely (a crossfading item in 2D) is hidden and keeps still: in Qt Quick 3D
// any change of a node, shown or not, has the whole scene drawn again, and a vehicle's attitude
// or a marker's move would do so for nothing. It takes the item's place again as the fade begins.
void GeoMapItem::_setNodeSeen(bool seen)
{
    if (seen == _nodeSeen) {
        return;
    }
    _nodeSeen = seen;
    if (_node3D && _nodeSeen) {
        _placeNode();
    }
    _updateNodeVisibility();
    emit node3DSeenChanged();
}

void GeoMapItem::setNode3DPacer(GeoMapNodePacer *pacer)
{
    if (pacer == _pacer) {
        return;
    }
    disconnect(_pacerConnection);
    _pacer = pacer;
    if (_pacer) {
        _pacerConnection = connect(_pacer, &GeoMapNodePacer::released, this, [this] {
            if (_nodeHeld && _node3D && _nodeSeen) {
                _placeNode();
            }
        });
    } else if (_nodeHeld && _node3D && _nodeSeen) {
        // With the pacer gone no release will come, so a held move is made now.
        _placeNode();
    }
    emit node3DPacerChanged();
}

void GeoMapItem::_placeNode()
{
    // Callers make sure that the node exists. Any placement writes the latest position, so it also
    // settles a held move.
    _nodeHeld = false;
    _node3D->setProperty("position", _scenePosition);
}
