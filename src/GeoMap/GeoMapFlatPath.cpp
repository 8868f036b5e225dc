/*
 * Draws a path as a triangle strip in screen space, in two stages. _takePoints runs when the path
 * changes and keeps Mercator copies of its points; updatePaintNode runs for a frame after update()
 * and projects those copies with the camera's current pose, so a camera move costs a repaint and
 * no new conversion. The path, scene and camera connections sit in three lists, so that one source
 * can be replaced without touching the others.
 */
#include "GeoMapFlatPath.h"

#include "FlightPathGeometry.h"
#include "GeoMapCamera.h"
#include "GeoMapSceneBinding.h"
#include "GeoScene.h"
#include "TileMath.h"

#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGVertexColorMaterial>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

GeoMapFlatPath::GeoMapFlatPath(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void GeoMapFlatPath::setPath(FlightPathGeometry *path)
{
    if (path == _path) {
        return;
    }
    GeoMapSceneBinding::disconnectAll(_pathConnections);
    _path = path;
    if (_path) {
        // Qt clears a QPointer before destroyed is emitted, so _takePoints then finds no path and
        // empties the line.
        _pathConnections << connect(_path, &FlightPathGeometry::pathChanged, this, &GeoMapFlatPath::_takePoints)
                         << connect(_path, &QObject::destroyed, this, &GeoMapFlatPath::_takePoints);
    }
    _takePoints();
    emit pathChanged();
}

void GeoMapFlatPath::setScene(GeoScene *scene)
{
    if (scene == _scene) {
        return;
    }
    GeoMapSceneBinding::disconnectAll(_sceneConnections);
    _scene = scene;
    if (_scene) {
        _sceneConnections << connect(_scene, &GeoScene::cameraChanged, this, &GeoMapFlatPath::_connectCamera);
    }
    _connectCamera();
    emit sceneChanged();
}

void GeoMapFlatPath::_connectCamera()
{
    // Runs again on cameraChanged: the connections to the former camera must go first, or it would
    // keep asking for repaints.
    GeoMapSceneBinding::disconnectAll(_cameraConnections);
    if (GeoMapCamera *camera = _scene ? _scene->camera() : nullptr) {
        _cameraConnections << connect(camera, &GeoMapCamera::scenePoseChanged, this, &QQuickItem::update)
                           << connect(camera, &GeoMapCamera::viewportSizeChanged, this, &QQuickItem::update)
                           << connect(camera, &GeoMapCamera::verticalFieldOfViewChanged, this, &QQuickItem::update);
    }
    update();
}

void GeoMapFlatPath::setLineWidth(double width)
{
    // NaN differs from itself, so without the finite test it would pass the comparison and be
    // stored. Zero and negative widths are accepted here and draw nothing in updatePaintNode.
    if (!std::isfinite(width) || width == _lineWidth) {
        return;
    }
    _lineWidth = width;
    update();
    emit lineWidthChanged();
}

void GeoMapFlatPath::setColor(const QColor &color)
{
    if (color == _color) {
        return;
    }
    _color = color;
    update();
    emit colorChanged();
}

void GeoMapFlatPath::setHighlightColor(const QColor &color)
{
    if (color == _highlightColor) {
        return;
    }
    _highlightColor = color;
    update();
    emit highlightColorChanged();
}

void GeoMapFlatPath::setPathOpacity(double opacity)
{
    if (!std::isfinite(opacity) || opacity == _pathOpacity) {
        return;
    }
    _pathOpacity = opacity;
    update();
    emit pathOpacityChanged();
}

void GeoMapFlatPath::_takePoints()
{
    _mercator.clear();
    _levels.clear();
    if (_path) {
        const QList<QGeoCoordinate> &points = _path->points();
        _mercator.reserve(points.size());
        for (const QGeoCoordinate &point : points) {
            _mercator.append(TileMath::coordinateToMercator(point));
        }
        _levels = _path->highlightLevels();
    }
    update();
}

QList<QPointF> GeoMapFlatPath::screenPoints() const
{
    QList<QPointF> screen;
    GeoMapCamera *camera = _scene ? _scene->camera() : nullptr;
    if (!camera) {
        return screen;
    }
    const GeoMapCamera::Pose pose = camera->pose();
    screen.reserve(_mercator.size());
    for (const QPointF &point : _mercator) {
        const std::optional<QPointF> projected = GeoMapCamera::projectToScreen(pose, point, 0.0);
        // One point that cannot be projected drops the whole line; leaving out just that point
        // would join its neighbours by a segment the path does not have.
        if (!projected) {
            return {};
        }
        screen.append(*projected);
    }
    return screen;
}

// One strip along the line: each point gives two vertices, half the width either side of the
// mean direction of its two segments (the ribbon's own join).
QSGNode *GeoMapFlatPath::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const QList<QPointF> screen = screenPoints();
    // Returning null after deleting the old node takes the drawing out of the scene graph; the
    // next call then starts with no node.
    if (screen.size() < 2 || !(_lineWidth > 0.0) || !(_pathOpacity > 0.0)) {
        delete oldNode;
        return nullptr;
    }
    auto *node = static_cast<QSGGeometryNode *>(oldNode);
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    QSGGeometry *geometry = node->geometry();
    const int count = int(screen.size());
    // The old vertex contents are not kept, so the loop below must fill all 2 * count of them.
    geometry->allocate(2 * count);
    QSGGeometry::ColoredPoint2D *vertices = geometry->vertexDataAsColoredPoint2D();
    const auto direction = [&](int from, int to) {
        const QPointF d = screen.at(to) - screen.at(from);
        const double length = std::hypot(d.x(), d.y());
        return length > 1e-6 ? d / length : QPointF();
    };
    const double half = _lineWidth / 2.0;
    // Premultiplied, as the vertex colour material expects.
    const auto colourAt = [&](int i) {
        // quint8 first: a char may be signed and would read 200 as -56. Points past the end of the
        // levels count as not highlighted.
        const double level = i < _levels.size() ? double(quint8(_levels.at(i))) / FlightPathGeometry::kFullHighlight : 0.0;
        const double alpha = std::clamp(_pathOpacity, 0.0, 1.0);
        // With opacity 0.5, level 0.25, a = 0 and b = 1 this gives 255 * 0.5 * 0.25 = 31.9, so 32.
        // The colours' own alpha is not used.
        const auto mix = [&](double a, double b) { return int(std::lround(255.0 * alpha * (a + (b - a) * level))); };
        return std::array<uchar, 4>{uchar(mix(_color.redF(), _highlightColor.redF())),
                                    uchar(mix(_color.greenF(), _highlightColor.greenF())),
                                    uchar(mix(_color.blueF(), _highlightColor.blueF())), uchar(std::lround(255.0 * alpha))};
    };
    QPointF lastNormal(0.0, -1.0);
    for (int i = 0; i < count; ++i) {
        // The sum of two unit directions halves the turn: right (1, 0) then down (0, 1) gives the
        // normal (-0.71, 0.71). A point that coincides with its neighbours, or an exact reversal,
        // sums to zero and keeps the last normal.
        QPointF tangent = (i > 0 ? direction(i - 1, i) : QPointF()) + (i + 1 < count ? direction(i, i + 1) : QPointF());
        const double length = std::hypot(tangent.x(), tangent.y());
        QPointF normal = lastNormal;
        if (length > 1e-6) {
            tangent /= length;
            normal = QPointF(-tangent.y(), tangent.x());
            lastNormal = normal;
        }
        const QPointF left = screen.at(i) + normal * half;
        const QPointF right = screen.at(i) - normal * half;
        const std::array<uchar, 4> c = colourAt(i);
        vertices[2 * i].set(float(left.x()), float(left.y()), c[0], c[1], c[2], c[3]);
        vertices[2 * i + 1].set(float(right.x()), float(right.y()), c[0], c[1], c[2], c[3]);
    }
    // The vertices were changed in place, which the renderer does not notice unless the node is
    // marked.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
