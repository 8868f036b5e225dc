#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QVariantList>
#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DGeometry>

Q_MOC_INCLUDE("GeoScene.h")

class GeoScene;

// A ribbon along a polyline of coordinates (vehicle trail, mission path). Each point gives two
// vertices on the path's centre line, told apart by their side (u = -1, +1); the path material's
// vertex shader pushes them apart by a constant number of screen pixels. A flying vehicle appends
// points and moves the last one without rebuilding the whole mesh, and such a change is drawn in
// the one frame that takes it in: the model that shows the path is told of a new mesh only when the
// whole mesh was built again (Qt Quick 3D reloads a changed mesh by itself; told of each change, the
// model would have the whole scene drawn a second time in the next frame).
class FlightPathGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GeoScene *scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(QGeoCoordinate anchorCoordinate READ anchorCoordinate NOTIFY anchorCoordinateChanged)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY pointCountChanged)

public:
    static constexpr int kStride = 32;
    static constexpr int kBytesPerPoint = 2 * kStride;

    explicit FlightPathGeometry(QQuick3DObject *parent = nullptr);

    GeoScene *scene() const { return _scene; }
    void setScene(GeoScene *scene);
    QGeoCoordinate anchorCoordinate() const { return _points.isEmpty() ? QGeoCoordinate() : _points.constFirst(); }
    int pointCount() const { return int(_points.size()); }

    /// Replaces the path. Each point may carry a highlight: a flag, or a weight from 0 (path colour)
    /// to 1 (highlight colour) for shades in between.
    Q_INVOKABLE void setPath(const QVariantList &coordinates, const QVariantList &highlights = QVariantList());
    Q_INVOKABLE void appendPoint(const QGeoCoordinate &coordinate);
    Q_INVOKABLE void updateLastPoint(const QGeoCoordinate &coordinate);
    Q_INVOKABLE void clearPath();
    /// The path's newest point (invalid while it has none).
    Q_INVOKABLE QGeoCoordinate lastCoordinate() const { return _points.isEmpty() ? QGeoCoordinate() : _points.constLast(); }

    /// The path's points and their highlight levels (0 … kFullHighlight), for a flat 2D drawing.
    const QList<QGeoCoordinate> &points() const { return _points; }
    const QByteArray &highlightLevels() const { return _highlights; }
    static constexpr int kFullHighlight = 255;

    /// The vertex bytes as last built (64 per point once the path has a mesh).
    const QByteArray &vertexBytes() const { return _vertexBytes; }
    QVector3D boundsMinimum() const { return _boundsMin; }
    QVector3D boundsMaximum() const { return _boundsMax; }
    /// How many times the whole mesh was built from the points (not extended in place).
    int fullRebuildCount() const { return _fullRebuilds; }

protected:
    QSSGRenderGraphObject *updateSpatialNode(QSSGRenderGraphObject *node) override;

signals:
    void sceneChanged();
    void anchorCoordinateChanged();
    void pointCountChanged();
    /// Any change of the points or their highlights.
    void pathChanged();

private:
    static int _highlightLevel(const QVariant &value);

    void _rebuild();
    void _setEmptyMesh();
    void _submit();
    QVector3D _positionOf(const QGeoCoordinate &coordinate) const;
    QVector3D _segmentDirection(qsizetype segment) const;
    QVector3D _tangentAt(qsizetype point) const;
    void _writePair(qsizetype point);
    void _growBounds(const QVector3D &position);

    GeoScene *_scene = nullptr;
    QList<QMetaObject::Connection> _sceneConnections;
    QList<QGeoCoordinate> _points;
    QByteArray _highlights;
    QList<QVector3D> _positions;
    QList<QVector3D> _directions;
    QByteArray _vertexBytes;
    QVector3D _boundsMin;
    QVector3D _boundsMax;
    int _fullRebuilds = 0;
    /// Whether the next sync tells the model of the mesh: it was built again from the points.
    bool _meshRebuilt = true;
};
