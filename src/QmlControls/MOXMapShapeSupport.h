#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>

class QObject;
class QmlObjectListModel;

/// The vertex bookkeeping shared by the editable map paths (polygon and polyline): each keeps its
/// vertices as a list of coordinates and mirrors them in a model of one MOXQGeoCoordinate per
/// vertex. These helpers change both together; announcing the change is left to the caller, whose
/// signals and their order differ between the shapes.
namespace MOXMapPathVertices {

/// Appends one vertex to the list and the model.
void append(QVariantList &path, QmlObjectListModel &model, const QGeoCoordinate &coordinate, QObject *vertexParent);
/// Appends the coordinates inside one model reset.
void appendAll(QVariantList &path, QmlObjectListModel &model, const QList<QGeoCoordinate> &coordinates, QObject *vertexParent);
/// Inserts one vertex before `index` in the list and the model.
void insert(QVariantList &path, QmlObjectListModel &model, int index, const QGeoCoordinate &coordinate, QObject *vertexParent);
/// Moves vertex `index` (which must be valid) in the list and the model.
void move(QVariantList &path, QmlObjectListModel &model, int index, const QGeoCoordinate &coordinate);
/// Removes vertex `index` (which must be valid) from the list and the model; its object is deleted later.
void remove(QVariantList &path, QmlObjectListModel &model, int index);
/// Fills the model with one vertex object per coordinate of the list.
void fillModel(QmlObjectListModel &model, const QVariantList &path, QObject *vertexParent);

/// The selected vertex once vertex `removedIndex` is gone: none if it was the selected one, one
/// lower if it stood before it.
int selectionAfterRemoval(int removedIndex, int selectedIndex);

QList<QGeoCoordinate> coordinateList(const QVariantList &path);
/// The vertices in metres east (x) and north (y) of vertex 0.
QList<QPointF> localPoints(const QVariantList &path);
/// Points in metres east (x) and north (y) of `origin` back to coordinates.
QList<QGeoCoordinate> fromLocalPoints(const QList<QPointF> &points, const QGeoCoordinate &origin);

/// Writes the vertices as a GeoJSON coordinate array under `key`.
void saveToJson(const QVariantList &path, QJsonObject &json, const QString &key);
/// Reads the GeoJSON coordinate array under the required `key`.
bool loadFromJson(const QJsonObject &json, const QString &key, QVariantList &path, QString &errorString);

enum class ShapeKind { Polygon, Polyline };
/// Reads the first polygon or polyline of a KML or SHP file. Failures (including a file without
/// any such shape, reported with `noneFoundMessage`) are shown to the user and return false.
bool loadFirstShapeFromFile(const QString &file, ShapeKind kind, const QString &noneFoundMessage,
                            QList<QGeoCoordinate> &coordinates);

} // namespace MOXMapPathVertices

/// The editing flags of a map path (dirty, interactive, vertex drag, trace mode) with their
/// setters. `Shape` derives from this and provides the change signals and pathModel(), the model of
/// vertex objects (its dirty flag is cleared with the shape's).
template<typename Shape>
class MOXMapPathEditFlags
{
public:
    bool dirty() const { return _dirty; }
    void setDirty(bool dirty)
    {
        if (_dirty == dirty) {
            return;
        }
        _dirty = dirty;
        if (!dirty) {
            _shape()->pathModel().setDirty(false);
        }
        emit _shape()->dirtyChanged(dirty);
    }

    bool interactive() const { return _interactive; }
    void setInteractive(bool interactive)
    {
        if (interactive != _interactive) {
            _interactive = interactive;
            emit _shape()->interactiveChanged(interactive);
        }
    }

    /// While a vertex is dragged the shape announces dragPathChanged(); the path is announced once
    /// when the drag ends.
    bool vertexDrag() const { return _vertexDrag; }
    void setVertexDrag(bool vertexDrag)
    {
        if (vertexDrag == _vertexDrag) {
            return;
        }
        _vertexDrag = vertexDrag;
        if (!vertexDrag) {
            emit _shape()->pathChanged();
        }
        emit _shape()->vertexDragChanged(vertexDrag);
    }

    bool traceMode() const { return _traceMode; }
    void setTraceMode(bool traceMode)
    {
        if (traceMode != _traceMode) {
            _traceMode = traceMode;
            emit _shape()->traceModeChanged(traceMode);
        }
    }

protected:
    void _markDirty() { setDirty(true); }
    /// Follows the vertex model: an edit there makes the shape dirty.
    void _followModelDirty(bool modelDirty)
    {
        if (modelDirty) {
            _markDirty();
        }
    }

    bool _vertexDrag = false;

private:
    Shape *_shape() { return static_cast<Shape *>(this); }

    bool _dirty = false;
    bool _interactive = false;
    bool _traceMode = false;
};

/// The versioned JSON header shared by the geofence shapes.
namespace MOXFenceJson {

/// Checks the required "version" (which must be `currentVersion`, else `versionError`) and
/// "inclusion" keys.
bool validateHeader(const QJsonObject &json, int currentVersion, const QString &versionError, QString &errorString);

} // namespace MOXFenceJson
