/*
 * Edits an open line of geographic vertices and derives its length and sideways offsets. Vertex
 * edits go through shared helpers that take the path list and the model together. Most edits emit
 * pathChanged() directly, while adjustVertex() queues one signal for a burst of moves. The model
 * drives countChanged(), which in turn raises the validity and emptiness signals, and a model
 * reset is passed on as pathChanged(). A file load reads its vertices first, then swaps them in
 * between beginReset() and endReset().
 */
#include "MOXMapPolyline.h"

#include "MOXApplication.h"
#include "MOXGeo.h"
#include "MOXMapShapeSupport.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QTimer>
#include <QtQml/QQmlEngine>

MOX_LOGGING_CATEGORY(MOXMapPolylineLog, "QMLControls.MOXMapPolyline")

MOXMapPolyline::MOXMapPolyline(QObject *parent)
    : QObject(parent)
{
    _init();
}

MOXMapPolyline::MOXMapPolyline(const MOXMapPolyline &other, QObject *parent)
    : QObject(parent)
{
    *this = other;
    _init();
}

MOXMapPolyline::~MOXMapPolyline()
{
    // Takes back the registration made in _init(); both are skipped when there is no application
    // object.
    if (MOXApplication *const app = moxApp()) {
        app->removeCompressedSignal(QMetaMethod::fromSignal(&MOXMapPolyline::pathChanged));
    }
}

void MOXMapPolyline::_init()
{
    // The model is a member of this object, so the QML engine must not delete it.
    QQmlEngine::setObjectOwnership(&_polylineModel, QQmlEngine::CppOwnership);
    connect(&_polylineModel, &QmlObjectListModel::dirtyChanged, this, [this](bool dirty) { _followModelDirty(dirty); });
    connect(&_polylineModel, &QmlObjectListModel::countChanged, this, &MOXMapPolyline::_polylineModelCountChanged);
    connect(&_polylineModel, &QAbstractItemModel::modelReset, this, &MOXMapPolyline::pathChanged);
    connect(this, &MOXMapPolyline::countChanged, this, &MOXMapPolyline::isValidChanged);
    connect(this, &MOXMapPolyline::countChanged, this, &MOXMapPolyline::isEmptyChanged);
    if (MOXApplication *const app = moxApp()) {
        app->addCompressedSignal(QMetaMethod::fromSignal(&MOXMapPolyline::pathChanged));
    }
}

const MOXMapPolyline &MOXMapPolyline::operator=(const MOXMapPolyline &other)
{
    clear();
    for (const QVariant &varCoord : other._polylinePath) {
        appendVertex(varCoord.value<QGeoCoordinate>());
    }
    _markDirty();
    return *this;
}

void MOXMapPolyline::clear()
{
    _polylinePath.clear();
    // Listeners find the path already empty here, while isValid() and empty() still report the old
    // vertices because they read the model, which is cleared next.
    emit pathChanged();
    _polylineModel.clearAndDeleteContents();
    emit cleared();
    _markDirty();
}

void MOXMapPolyline::appendVertex(const QGeoCoordinate &coordinate)
{
    MOXMapPathVertices::append(_polylinePath, _polylineModel, coordinate, this);
    emit pathChanged();
}

void MOXMapPolyline::removeVertex(int vertexIndex)
{
    if (!_validIndex(vertexIndex)) {
        qCWarning(MOXMapPolylineLog) << "Call to removeVertex with bad vertexIndex:count" << vertexIndex << count();
        return;
    }
    // A line needs two end points, so a path of two vertices refuses the removal silently.
    if (count() < 3) {
        return;
    }
    // Removal comes first because selectVertex() checks the new index against the reduced model
    // count.
    MOXMapPathVertices::remove(_polylinePath, _polylineModel, vertexIndex);
    selectVertex(MOXMapPathVertices::selectionAfterRemoval(vertexIndex, _selectedVertex));
    emit pathChanged();
}

void MOXMapPolyline::appendVertices(const QList<QGeoCoordinate> &coordinates)
{
    MOXMapPathVertices::appendAll(_polylinePath, _polylineModel, coordinates, this);
    emit pathChanged();
}

void MOXMapPolyline::adjustVertex(int vertexIndex, const QGeoCoordinate &coordinate)
{
    // Invokable from QML: a stale index (a drag handle of a vertex that was just removed) must not
    // reach the lists.
    if (!_validIndex(vertexIndex)) {
        qCWarning(MOXMapPolylineLog) << "Call to adjustVertex with bad vertexIndex:count" << vertexIndex << count();
        return;
    }
    MOXMapPathVertices::move(_polylinePath, _polylineModel, vertexIndex, coordinate);
    // A burst of moves in one turn of the event loop queues a single signal, and its listeners
    // read the path with all moves applied. The drag flag is captured when the signal is queued,
    // so moves made during a drag are announced as dragPathChanged() even if the drag ends before
    // the timer fires.
    if (!_deferredPathChanged) {
        _deferredPathChanged = true;
        const bool dragging = _vertexDrag;
        QTimer::singleShot(0, this, [this, dragging]() {
            _deferredPathChanged = false;
            if (dragging) {
                emit dragPathChanged();
            } else {
                emit pathChanged();
            }
        });
    }
    _markDirty();
}

void MOXMapPolyline::splitSegment(int vertexIndex)
{
    // The last vertex starts no segment: with four vertices, 0 to 2 can be split.
    if (vertexIndex < 0 || vertexIndex > count() - 2) {
        return;
    }
    const QGeoCoordinate first = _polylinePath[vertexIndex].value<QGeoCoordinate>();
    const QGeoCoordinate next = _polylinePath[vertexIndex + 1].value<QGeoCoordinate>();
    QGeoCoordinate middle = first.atDistanceAndAzimuth(first.distanceTo(next) / 2.0, first.azimuthTo(next));
    // The midpoint takes the altitude of the segment's first vertex, not the average of both ends.
    middle.setAltitude(first.altitude());
    MOXMapPathVertices::insert(_polylinePath, _polylineModel, vertexIndex + 1, middle, this);
    emit pathChanged();
}

bool MOXMapPolyline::loadKMLOrSHPFile(const QString &file)
{
    // Filled before the line is touched, so a failed load keeps the current vertices.
    QList<QGeoCoordinate> polyline;
    if (!MOXMapPathVertices::loadFirstShapeFromFile(file, MOXMapPathVertices::ShapeKind::Polyline,
                                                    tr("No polylines found in file"), polyline)) {
        return false;
    }
    beginReset();
    clear();
    appendVertices(polyline);
    endReset();
    return true;
}

void MOXMapPolyline::beginReset()
{
    _polylineModel.beginResetModel();
}

void MOXMapPolyline::endReset()
{
    _polylineModel.endResetModel();
}

QGeoCoordinate MOXMapPolyline::vertexCoordinate(int vertex) const
{
    if (!_validIndex(vertex)) {
        qCWarning(MOXMapPolylineLog) << "MOXMapPolyline::vertexCoordinate bad vertex requested" << vertex << count();
        return QGeoCoordinate();
    }
    return _polylinePath[vertex].value<QGeoCoordinate>();
}

bool MOXMapPolyline::loadFromJson(const QJsonObject &json, bool required, QString &errorString)
{
    Q_UNUSED(required)
    errorString.clear();
    // The line is emptied before parsing, so a failed load leaves no vertices behind.
    clear();
    QVariantList path;
    if (!MOXMapPathVertices::loadFromJson(json, QStringLiteral("polyline"), path, errorString)) {
        return false;
    }
    _polylinePath = path;
    MOXMapPathVertices::fillModel(_polylineModel, _polylinePath, this);
    // clear() marked the line dirty, so the flag is reset once the loaded vertices are in place.
    setDirty(false);
    emit pathChanged();
    return true;
}

void MOXMapPolyline::saveToJson(QJsonObject &json)
{
    MOXMapPathVertices::saveToJson(_polylinePath, json, QStringLiteral("polyline"));
    setDirty(false);
}

QList<QPointF> MOXMapPolyline::localPolyline() const
{
    return MOXMapPathVertices::localPoints(_polylinePath);
}

// Returns new vertices and leaves this line unchanged. The local points are measured from vertex
// 0, so the same vertex must serve as origin on the way back, and an empty path has none to offer.
QList<QGeoCoordinate> MOXMapPolyline::offsetPolyline(double distance) const
{
    if (_polylinePath.isEmpty()) {
        return {};
    }
    const QGeoCoordinate origin = _polylinePath.first().value<QGeoCoordinate>();
    return MOXMapPathVertices::fromLocalPoints(MOXGeo::offsetPolyline(localPolyline(), distance), origin);
}

// Adds up the distances between neighbours, so segments of 100 m and 50 m give 150. Altitude
// differences are ignored by distanceTo(), and a path with fewer than two vertices has length 0.
double MOXMapPolyline::length() const
{
    double meters = 0;
    for (int i = 1; i < _polylinePath.size(); ++i) {
        meters += _polylinePath[i - 1].value<QGeoCoordinate>().distanceTo(_polylinePath[i].value<QGeoCoordinate>());
    }
    return meters;
}

QList<QGeoCoordinate> MOXMapPolyline::coordinateList() const
{
    return MOXMapPathVertices::coordinateList(_polylinePath);
}

void MOXMapPolyline::selectVertex(int index)
{
    if (index == _selectedVertex) {
        return;
    }
    // The range is that of the model, not of the path list. -1 means no selection and passes the
    // check; another index out of range is logged and replaced by -1.
    if (index < -1 || index >= _polylineModel.count()) {
        qCWarning(MOXMapPolylineLog) << QStringLiteral("MOXMapPolyline: Selected vertex index (%1) is out of bounds! "
                                                       "Polyline vertices indexes range is [%2..%3].")
                                            .arg(index)
                                            .arg(0)
                                            .arg(_polylineModel.count() - 1);
        index = -1;
    }
    _selectedVertex = index;
    emit selectedVertexChanged(index);
}

void MOXMapPolyline::_polylineModelCountChanged(int count)
{
    emit countChanged(count);
}
