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

MOX_DECLARE_LOGGING_CATEGORY(MOXMapPolylineLog)

/// An editable open line of geographic vertices (corridor scans and other paths). Like the map
/// polygon it keeps the path as a list and mirrors it in a model of vertex objects for the QML
/// editors; a polyline keeps at least two vertices.
class MOXMapPolyline : public QObject, public MOXMapPathEditFlags<MOXMapPolyline>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QVariantList path READ path NOTIFY pathChanged)
    Q_PROPERTY(QVariantList dragPath READ path NOTIFY dragPathChanged)
    Q_PROPERTY(QmlObjectListModel *pathModel READ qmlPathModel CONSTANT)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
    Q_PROPERTY(bool vertexDrag READ vertexDrag WRITE setVertexDrag NOTIFY vertexDragChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY isValidChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY isEmptyChanged)
    Q_PROPERTY(bool traceMode READ traceMode WRITE setTraceMode NOTIFY traceModeChanged)
    Q_PROPERTY(int selectedVertex READ selectedVertex WRITE selectVertex NOTIFY selectedVertexChanged)

public:
    explicit MOXMapPolyline(QObject *parent = nullptr);
    MOXMapPolyline(const MOXMapPolyline &other, QObject *parent = nullptr);
    ~MOXMapPolyline() override;

    const MOXMapPolyline &operator=(const MOXMapPolyline &other);

    Q_INVOKABLE void clear();
    Q_INVOKABLE void appendVertex(const QGeoCoordinate &coordinate);
    Q_INVOKABLE void removeVertex(int vertexIndex);
    Q_INVOKABLE void appendVertices(const QList<QGeoCoordinate> &coordinates);
    /// Moves one vertex; an index outside the list is refused with a warning.
    Q_INVOKABLE void adjustVertex(int vertexIndex, const QGeoCoordinate &coordinate);
    Q_INVOKABLE void splitSegment(int vertexIndex);
    Q_INVOKABLE bool loadKMLOrSHPFile(const QString &file);
    Q_INVOKABLE void beginReset();
    Q_INVOKABLE void endReset();
    Q_INVOKABLE QGeoCoordinate vertexCoordinate(int vertex) const;

    bool loadFromJson(const QJsonObject &json, bool required, QString &errorString);
    void saveToJson(QJsonObject &json);
    /// The vertices in metres east (x) and north (y) of vertex 0.
    QList<QPointF> localPolyline() const;
    /// The polyline moved sideways by `distance` metres (the sign chooses the side).
    QList<QGeoCoordinate> offsetPolyline(double distance) const;
    /// Metres along the path.
    double length() const;
    QList<QGeoCoordinate> coordinateList() const;

    int count() const { return int(_polylinePath.size()); }
    QVariantList path() const { return _polylinePath; }
    QmlObjectListModel *qmlPathModel() { return &_polylineModel; }
    QmlObjectListModel &pathModel() { return _polylineModel; }
    bool isValid() const { return _polylineModel.count() > 1; }
    bool empty() const { return _polylineModel.count() == 0; }
    int selectedVertex() const { return _selectedVertex; }
    void selectVertex(int index);

signals:
    void countChanged(int count);
    void pathChanged();
    void dragPathChanged();
    void dirtyChanged(bool dirty);
    void cleared();
    void interactiveChanged(bool interactive);
    void vertexDragChanged(bool vertexDrag);
    void isValidChanged();
    void isEmptyChanged();
    void traceModeChanged(bool traceMode);
    void selectedVertexChanged(int index);

private slots:
    void _polylineModelCountChanged(int count);

private:
    void _init();
    bool _validIndex(int index) const { return index >= 0 && index < count(); }

    QVariantList _polylinePath;
    QmlObjectListModel _polylineModel;
    bool _deferredPathChanged = false;
    int _selectedVertex = -1;
};
