#pragma once

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoPath>

#include "EventLoopShare.h"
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
    int strokeVertexCount() const;

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

    /// Sets the outline; `closed` joins the last point to the first, `filled` triangulates it.
    void setOutline(const QList<QGeoCoordinate> &coordinates, bool closed, bool filled);
    /// Adds a point to the end of an open, unfilled outline, or moves its last point: only that
    /// point is projected (a track grows by a point at a time, and projecting each of its points
    /// again for every one added made a long flight's every position cost more than the last).
    void appendOutlinePoint(const QGeoCoordinate &coordinate);
    void replaceLastOutlinePoint(const QGeoCoordinate &coordinate);
    virtual QColor fillColor() const { return Qt::transparent; }
    virtual MapLineStyle *strokeStyle() const = 0;
    void styleChanged();

private:
    /// `coordinate` in world coordinates, unwrapped to within half a world of `previous` (when given).
    static QPointF _worldPoint(const QGeoCoordinate &coordinate, const QPointF *previous);

    QList<QGeoCoordinate> _coordinates;
    QList<QPointF> _world;
    QList<quint32> _fillIndices;
    bool _closed = false;
    bool _filled = false;
    QList<QPointF> _local;
    /// Built from _local on first use after each change.
    void _ensureStroke() const;
    mutable QList<MapShapeGeometry::StrokeVertex> _strokeVertices;
    mutable QList<quint32> _strokeIndices;
    mutable bool _strokeDirty = false;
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

class QAbstractItemModel;

/// Many separate lines drawn as one shape (QML type MapSegmentLines): one per row of `model`,
/// whose role "object" holds an object with the coordinate properties `coordinate1` and
/// `coordinate2`. A line is drawn in `alertColor` while the object's boolean property named
/// `alertProperty` holds, else in `highlightColor` while the one named `highlightProperty`
/// holds, else in `color`. With `greatCircle`, lines longer than the straight-line limit of the
/// map follow the great circle in parts. Rows and their objects' changes are taken up once per
/// frame, so a model of thousands of rows arriving a few at a time costs one rebuild a frame
/// and no item per line; while the item is hidden (say until such a model is complete) they
/// wait until it is shown. A model of more than `pacedRows` rows is walked that many rows a
/// pass of the event loop, the lines taken up before staying drawn until the walk is through;
/// rows that change meanwhile start the walk again, objects that change are walked once more
/// after it.
class MapSegmentLines : public MapItemBase
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY styleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(QColor alertColor READ alertColor WRITE setAlertColor NOTIFY styleChanged)
    Q_PROPERTY(QString alertProperty READ alertProperty WRITE setAlertProperty NOTIFY styleChanged)
    Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor NOTIFY styleChanged)
    Q_PROPERTY(QString highlightProperty READ highlightProperty WRITE setHighlightProperty NOTIFY styleChanged)
    Q_PROPERTY(bool greatCircle READ greatCircle WRITE setGreatCircle NOTIFY styleChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY linesChanged)

public:
    /// Rows taken up in one pass of the event loop.
    static constexpr int pacedRows = 1000;

    explicit MapSegmentLines(QQuickItem *parent = nullptr);
    ~MapSegmentLines() override;

    QAbstractItemModel *model() const { return _model; }
    void setModel(QAbstractItemModel *model);
    double lineWidth() const { return _lineWidth; }
    void setLineWidth(double width);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    QColor alertColor() const { return _alertColor; }
    void setAlertColor(const QColor &color);
    QString alertProperty() const { return _alertProperty; }
    void setAlertProperty(const QString &name);
    QColor highlightColor() const { return _highlightColor; }
    void setHighlightColor(const QColor &color);
    QString highlightProperty() const { return _highlightProperty; }
    void setHighlightProperty(const QString &name);
    bool greatCircle() const { return _greatCircle; }
    void setGreatCircle(bool greatCircle);

    /// Lines with two usable ends as last taken up.
    int lineCount() const { return _lineCount; }
    /// The drawn path of a row (empty when the row has no line) and its colour, as last taken up.
    Q_INVOKABLE QVariantList linePath(int row) const;
    Q_INVOKABLE QColor lineColor(int row) const;
    /// Takes up pending changes now, a walk under way included (normally done once per frame).
    void takeUpChanges();
    /// Takes up what one pass of the event loop does (normally once per frame, and the rest of
    /// a walk on the passes after): every change of a small model, `pacedRows` rows of a large one.
    void takeUpStep();
    /// True while a walk over a large model has rows still to take up.
    bool takingUp() const { return _walkRow >= 0; }

    void updateMapGeometry() override;
    QList<QGeoCoordinate> geoPoints() const override;

signals:
    void modelChanged();
    void styleChanged();
    void linesChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void updatePolish() override;
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private slots:
    void _objectChanged();

private:
    struct Line
    {
        QList<QGeoCoordinate> path;
        QList<QPointF> world;
        QColor color;
    };

    void _rowsChanged();
    void _schedule();
    /// Starts a walk over the rows when anything changed and none is under way (or rows
    /// changed under one).
    void _startWalkIfDirty();
    /// Takes up at most `rows` rows of the walk; publishes the lines when it is through.
    void _walkRows(int rows);
    void _finishWalk();
    void _onWalkTimer();
    /// The line of a row's object; false (and an empty line) when it has none.
    bool _takeLine(const QObject *object, Line &line);
    /// Follows an object's changes, moved from the followed objects to `wanted`.
    void _follow(QObject *object, QHash<QObject *, QPointer<QObject>> &wanted);
    /// Lets go of the followed objects and follows `wanted` instead.
    void _followOnly(QHash<QObject *, QPointer<QObject>> &&wanted);
    void _unfollowAll();
    QObject *_objectAt(int row) const;
    /// Where a row object's class keeps the properties read for its line (-1: not declared).
    struct RowProperties
    {
        const QMetaObject *type = nullptr;
        int coordinate1 = -1;
        int coordinate2 = -1;
        int alert = -1;
        int highlight = -1;
    };
    const RowProperties &_rowProperties(const QObject *object);
    QVariant _read(const QObject *object, int index, const QString &name) const;
    QColor _colorOf(const QObject *object, const RowProperties &properties) const;

    QAbstractItemModel *_model = nullptr;
    QList<QMetaObject::Connection> _modelConnections;
    /// The objects whose changes are followed (guarded: a row's object may go before its row).
    QHash<QObject *, QPointer<QObject>> _followed;
    const QMetaObject *_followedType = nullptr;
    /// The announcer of the rows' changes (SharedChangeAnnouncement), followed once.
    QPointer<QObject> _announcer;
    QMetaObject::Connection _announcerConnection;
    QList<int> _followedSignals;
    int _objectRole = -1;
    double _lineWidth = 3.0;
    QColor _color = Qt::black;
    QColor _alertColor = Qt::red;
    QString _alertProperty;
    QColor _highlightColor = Qt::black;
    QString _highlightProperty;
    bool _greatCircle = false;

    bool _rowsDirty = false;
    bool _linesDirty = false;
    /// The walk under way: the next row (-1: none), the lines taken up so far, whether it
    /// follows the rows' objects anew and the objects it follows.
    int _walkRow = -1;
    int _walkRowCount = 0;
    bool _walkFollows = false;
    QList<Line> _walkLines;
    QHash<QObject *, QPointer<QObject>> _walkWanted;
    QTimer *_walkTimer = nullptr;
    EventLoopShare::GiveWay _walkGiveWay;
    QList<Line> _lines;
    int _lineCount = 0;
    /// Looked up once per class in each taking up (a look-up by name walks every property).
    RowProperties _rowPropertiesSeen;
    QList<MapShapeGeometry::StrokeVertex> _strokeVertices;
    QList<quint32> _strokeIndices;
};
