#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>

#include "MOXLoggingCategory.h"
#include "MOXMapShapeSupport.h"
#include "QmlObjectListModel.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXMapPolygonLog)

/// An editable polygon of geographic vertices (survey areas, geofences). The vertex list is the
/// single source of truth; a model of one MOXQGeoCoordinate per vertex mirrors it for the QML
/// editors' drag handles. Bursts of vertex edits are announced once, on the next turn of the
/// event loop; during interactive drags the drag signals are emitted instead and pathChanged()
/// follows once when the drag ends.
class MOXMapPolygon : public QObject, public MOXMapPathEditFlags<MOXMapPolygon>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QVariantList path READ path NOTIFY pathChanged)
    Q_PROPERTY(QVariantList dragPath READ path NOTIFY dragPathChanged)
    Q_PROPERTY(double area READ area NOTIFY pathChanged)
    Q_PROPERTY(QmlObjectListModel *pathModel READ qmlPathModel CONSTANT)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(QGeoCoordinate center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(QGeoCoordinate dragCenter READ center NOTIFY dragCenterChanged)
    Q_PROPERTY(bool centerDrag READ centerDrag WRITE setCenterDrag NOTIFY centerDragChanged)
    Q_PROPERTY(bool vertexDrag READ vertexDrag WRITE setVertexDrag NOTIFY vertexDragChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY isValidChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY isEmptyChanged)
    Q_PROPERTY(bool traceMode READ traceMode WRITE setTraceMode NOTIFY traceModeChanged)
    Q_PROPERTY(bool showAltColor READ showAltColor WRITE setShowAltColor NOTIFY showAltColorChanged)
    Q_PROPERTY(int selectedVertex READ selectedVertex WRITE selectVertex NOTIFY selectedVertexChanged)

public:
    explicit MOXMapPolygon(QObject *parent = nullptr);
    MOXMapPolygon(const MOXMapPolygon &other, QObject *parent = nullptr);
    ~MOXMapPolygon() override;

    MOXMapPolygon &operator=(const MOXMapPolygon &other);

    Q_INVOKABLE void clear();
    Q_INVOKABLE void appendVertex(const QGeoCoordinate &coordinate);
    Q_INVOKABLE void removeVertex(int vertexIndex);
    Q_INVOKABLE void appendVertices(const QVariantList &varCoords);
    /// Moves one vertex; an index outside the list is refused with a warning.
    Q_INVOKABLE void adjustVertex(int vertexIndex, const QGeoCoordinate &coordinate);
    /// Inserts the midpoint of the edge from vertex `vertexIndex` to the next one.
    Q_INVOKABLE void splitPolygonSegment(int vertexIndex);
    Q_INVOKABLE bool containsCoordinate(const QGeoCoordinate &coordinate) const;
    /// Grows (positive) or shrinks (negative) the polygon by `distance` metres.
    Q_INVOKABLE bool offset(double distance);
    Q_INVOKABLE bool loadKMLOrSHPFile(const QString &file);
    Q_INVOKABLE QGeoCoordinate vertexCoordinate(int vertex) const;
    Q_INVOKABLE void verifyClockwiseWinding();
    Q_INVOKABLE void beginReset();
    Q_INVOKABLE void endReset();

    void setPath(const QList<QGeoCoordinate> &path);
    void appendVertices(const QList<QGeoCoordinate> &coordinates);
    QList<QGeoCoordinate> coordinateList() const;
    /// The vertices in metres east (x) and north (y) of vertex 0.
    QList<QPointF> nedPolygon() const;
    void saveToJson(QJsonObject &json);
    bool loadFromJson(const QJsonObject &json, bool required, QString &errorString);
    bool isClockwise() const;

    int count() const { return int(_polygonPath.size()); }
    QVariantList path() const { return _polygonPath; }
    double area() const;
    QmlObjectListModel *qmlPathModel() { return &_polygonModel; }
    QmlObjectListModel &pathModel() { return _polygonModel; }
    QGeoCoordinate center() const { return _center; }
    void setCenter(const QGeoCoordinate &newCenter);
    bool centerDrag() const { return _centerDrag; }
    void setCenterDrag(bool centerDrag);
    bool isValid() const { return _polygonModel.count() > 2; }
    bool empty() const { return _polygonModel.count() == 0; }
    bool showAltColor() const { return _showAltColor; }
    void setShowAltColor(bool showAltColor);
    int selectedVertex() const { return _selectedVertexIndex; }
    void selectVertex(int index);

signals:
    void countChanged(int count);
    void pathChanged();
    void dragPathChanged();
    void dirtyChanged(bool dirty);
    void cleared();
    void centerChanged(QGeoCoordinate center);
    void dragCenterChanged(QGeoCoordinate center);
    void centerDragChanged(bool centerDrag);
    void vertexDragChanged(bool vertexDrag);
    void interactiveChanged(bool interactive);
    void isValidChanged();
    void isEmptyChanged();
    void traceModeChanged(bool traceMode);
    void showAltColorChanged(bool showAltColor);
    void selectedVertexChanged(int index);

private slots:
    void _polygonModelCountChanged(int count);
    void _updateCenter();

private:
    void _init();
    /// Schedules one path notification for the next turn of the event loop.
    void _schedulePathChanged(bool centerToo);
    /// Vertices in metres east (x) and minus north (y) of vertex 0.
    QList<QPointF> _screenPlanePolygon() const;
    QGeoCoordinate _screenPlaneToCoordinate(const QPointF &point) const;
    bool _validIndex(int index) const { return index >= 0 && index < count(); }

    QVariantList _polygonPath;
    QmlObjectListModel _polygonModel;
    QGeoCoordinate _center;
    bool _centerDrag = false;
    bool _ignoreCenterUpdates = false;
    bool _showAltColor = false;
    int _selectedVertexIndex = -1;
    bool _deferredPathChanged = false;
};
