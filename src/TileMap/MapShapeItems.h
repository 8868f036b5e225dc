#pragma once

#include <QtGui/QColor>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoPath>

#include "MapItemBase.h"
#include "MapShapeGeometry.h"

/// The line or border of a map shape (`line.width`, `line.color`, `border.width`, ...).
class MapLineStyle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit MapLineStyle(QObject *parent = nullptr);

    double width() const { return _width; }
    void setWidth(double width);
    QColor color() const { return _color; }
    void setColor(const QColor &color);

signals:
    void widthChanged();
    void colorChanged();

private:
    double _width = 1.0;
    QColor _color = Qt::black;
};

/// The common part of polylines, polygons and circles: the outline in world coordinates,
/// projected to the screen when the camera changes (the world copy nearest to the view is
/// drawn, so a shape across the antimeridian stays whole), a fill triangulated once per
/// outline change and an antialiased stroke. The item's own rectangle is the shape's screen
/// bounding box.
class MapShapeItem : public MapItemBase
{
    Q_OBJECT

public:
    explicit MapShapeItem(QQuickItem *parent = nullptr);

    void updateMapGeometry() override;
    QList<QGeoCoordinate> geoPoints() const override { return _coordinates; }

    /// The outline in local (item) pixels after the last camera change, for tests.
    const QList<QPointF> &screenPoints() const { return _local; }
    int fillTriangleCount() const { return int(_fillIndices.size() / 3); }
    int strokeVertexCount() const { return int(_strokeVertices.size()); }

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

    /// Sets the outline; `closed` joins the last point to the first, `filled` triangulates it.
    void setOutline(const QList<QGeoCoordinate> &coordinates, bool closed, bool filled);
    virtual QColor fillColor() const { return Qt::transparent; }
    virtual MapLineStyle *strokeStyle() const = 0;
    void styleChanged();

private:
    QList<QGeoCoordinate> _coordinates;
    QList<QPointF> _world;
    QList<quint32> _fillIndices;
    bool _closed = false;
    bool _filled = false;
    QList<QPointF> _local;
    QList<MapShapeGeometry::StrokeVertex> _strokeVertices;
    QList<quint32> _strokeIndices;
};

/// A line through coordinates (QML type MapPolyline). With `geodesic` every segment longer than
/// 50 km is drawn as a great circle.
class MapPolyline : public MapShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QVariantList path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(MapLineStyle *line READ line CONSTANT)
    Q_PROPERTY(bool geodesic READ geodesic WRITE setGeodesic NOTIFY geodesicChanged)

public:
    static constexpr double kGeodesicStepMeters = 50000.0;

    explicit MapPolyline(QQuickItem *parent = nullptr);

    QVariantList path() const;
    void setPath(const QVariantList &path);
    MapLineStyle *line() const { return _line; }
    bool geodesic() const { return _geodesic; }
    void setGeodesic(bool geodesic);

    Q_INVOKABLE void setPath(const QGeoPath &path);
    Q_INVOKABLE void addCoordinate(const QGeoCoordinate &coordinate);
    Q_INVOKABLE void insertCoordinate(int index, const QGeoCoordinate &coordinate);
    Q_INVOKABLE void replaceCoordinate(int index, const QGeoCoordinate &coordinate);
    Q_INVOKABLE void removeCoordinate(int index);
    Q_INVOKABLE QGeoCoordinate coordinateAt(int index) const;
    Q_INVOKABLE bool containsCoordinate(const QGeoCoordinate &coordinate) const;
    Q_INVOKABLE int pathLength() const { return int(_path.size()); }

signals:
    void pathChanged();
    void geodesicChanged();

protected:
    MapLineStyle *strokeStyle() const override { return _line; }

private:
    void _rebuild();

    QList<QGeoCoordinate> _path;
    MapLineStyle *_line = nullptr;
    bool _geodesic = false;
};

/// A filled area with a border (QML type MapPolygon).
class MapPolygon : public MapShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QVariantList path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(MapLineStyle *border READ border CONSTANT)

public:
    explicit MapPolygon(QQuickItem *parent = nullptr);

    QVariantList path() const;
    void setPath(const QVariantList &path);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    MapLineStyle *border() const { return _border; }

    Q_INVOKABLE void addCoordinate(const QGeoCoordinate &coordinate);
    Q_INVOKABLE void removeCoordinate(int index);
    Q_INVOKABLE QGeoCoordinate coordinateAt(int index) const;
    Q_INVOKABLE int pathLength() const { return int(_path.size()); }

signals:
    void pathChanged();
    void colorChanged();

protected:
    QColor fillColor() const override { return _color; }
    MapLineStyle *strokeStyle() const override { return _border; }

private:
    QList<QGeoCoordinate> _path;
    QColor _color = Qt::transparent;
    MapLineStyle *_border = nullptr;
};

/// A circle of `radius` metres around `center` (QML type MapCircle).
class MapCircle : public MapShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(MapLineStyle *border READ border CONSTANT)

public:
    static constexpr int kSegments = 90;

    explicit MapCircle(QQuickItem *parent = nullptr);

    QGeoCoordinate center() const { return _center; }
    void setCenter(const QGeoCoordinate &center);
    double radius() const { return _radius; }
    void setRadius(double radius);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    MapLineStyle *border() const { return _border; }

signals:
    void centerChanged();
    void radiusChanged();
    void colorChanged();

protected:
    QColor fillColor() const override { return _color; }
    MapLineStyle *strokeStyle() const override { return _border; }

private:
    void _rebuild();

    QGeoCoordinate _center;
    double _radius = 0.0;
    QColor _color = Qt::transparent;
    MapLineStyle *_border = nullptr;
};

/// A rectangle between two corners (QML type MapRectangle).
class MapRectangle : public MapShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate topLeft READ topLeft WRITE setTopLeft NOTIFY topLeftChanged)
    Q_PROPERTY(QGeoCoordinate bottomRight READ bottomRight WRITE setBottomRight NOTIFY bottomRightChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(MapLineStyle *border READ border CONSTANT)

public:
    explicit MapRectangle(QQuickItem *parent = nullptr);

    QGeoCoordinate topLeft() const { return _topLeft; }
    void setTopLeft(const QGeoCoordinate &coordinate);
    QGeoCoordinate bottomRight() const { return _bottomRight; }
    void setBottomRight(const QGeoCoordinate &coordinate);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    MapLineStyle *border() const { return _border; }

signals:
    void topLeftChanged();
    void bottomRightChanged();
    void colorChanged();

protected:
    QColor fillColor() const override { return _color; }
    MapLineStyle *strokeStyle() const override { return _border; }

private:
    void _rebuild();

    QGeoCoordinate _topLeft;
    QGeoCoordinate _bottomRight;
    QColor _color = Qt::transparent;
    MapLineStyle *_border = nullptr;
};
