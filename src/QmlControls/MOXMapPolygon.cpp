/*
 * Edits a ring of geographic vertices and keeps its centre and notifications in step with it.
 * Vertex edits go through shared helpers that take the path list and the model together. The path
 * is then announced at once or through one queued call, and pathChanged() makes _updateCenter()
 * recompute the centre. Centre, area, containment and offset are worked out in metres from vertex
 * 0, so results must be converted back against that same vertex. Winding, offset and file loads
 * build the new ring first, then clear and append between beginReset() and endReset().
 */
#include "MOXMapPolygon.h"

#include "MOXGeo.h"
#include "MOXMapShapeSupport.h"

#include <QtCore/QTimer>
#include <QtGui/QPolygonF>
#include <QtQml/QQmlEngine>

#include <algorithm>

MOX_LOGGING_CATEGORY(MOXMapPolygonLog, "QMLControls.MOXMapPolygon")

MOXMapPolygon::MOXMapPolygon(QObject *parent)
    : QObject(parent)
{
    _init();
}

MOXMapPolygon::MOXMapPolygon(const MOXMapPolygon &other, QObject *parent)
    : QObject(parent)
{
    *this = other;
    _init();
}

MOXMapPolygon::~MOXMapPolygon() = default;

void MOXMapPolygon::_init()
{
    // The model is a member of this object, so the QML engine must not take ownership and delete
    // it.
    QQmlEngine::setObjectOwnership(&_polygonModel, QQmlEngine::CppOwnership);
    connect(&_polygonModel, &QmlObjectListModel::dirtyChanged, this, [this](bool dirty) { _followModelDirty(dirty); });
    connect(&_polygonModel, &QmlObjectListModel::countChanged, this, &MOXMapPolygon::_polygonModelCountChanged);
    // pathChanged() runs _updateCenter() before it returns, so the centerChanged() that follows
    // carries the new centre.
    connect(&_polygonModel, &QAbstractItemModel::modelReset, this, [this]() {
        emit pathChanged();
        emit centerChanged(_center);
    });
    connect(this, &MOXMapPolygon::pathChanged, this, &MOXMapPolygon::_updateCenter);
    connect(this, &MOXMapPolygon::countChanged, this, &MOXMapPolygon::isValidChanged);
    connect(this, &MOXMapPolygon::countChanged, this, &MOXMapPolygon::isEmptyChanged);
}

MOXMapPolygon &MOXMapPolygon::operator=(const MOXMapPolygon &other)
{
    clear();
    appendVertices(other.path());
    _markDirty();
    return *this;
}

// While a call is queued, further requests return at once. Three appendVertex() calls in a row
// queue one signal, and its listeners find all three vertices in the path.
void MOXMapPolygon::_schedulePathChanged(bool centerToo)
{
    if (_deferredPathChanged) {
        return;
    }
    _deferredPathChanged = true;
    // The drag flags are read when the timer fires, not when it is set. A centre move queued
    // during a drag that has since ended is therefore announced with pathChanged() and
    // centerChanged().
    QTimer::singleShot(0, this, [this, centerToo]() {
        _deferredPathChanged = false;
        if (centerToo && _centerDrag) {
            emit dragPathChanged();
            emit dragCenterChanged(_center);
        } else if (centerToo) {
            emit pathChanged();
            emit centerChanged(_center);
        } else if (_vertexDrag) {
            emit dragPathChanged();
        } else {
            emit pathChanged();
        }
    });
}

void MOXMapPolygon::clear()
{
    // Listeners see a one-vertex path before the path becomes empty.
    while (_polygonPath.size() > 1) {
        _polygonPath.removeLast();
    }
    // Outside a vertex drag this also resets the centre, because _updateCenter() finds fewer than
    // three vertices and stores an invalid coordinate.
    if (_vertexDrag) {
        emit dragPathChanged();
    } else {
        emit pathChanged();
    }
    _polygonPath.clear();
    _polygonModel.clearAndDeleteContents();
    emit cleared();
    _markDirty();
}

void MOXMapPolygon::appendVertex(const QGeoCoordinate &coordinate)
{
    MOXMapPathVertices::append(_polygonPath, _polygonModel, coordinate, this);
    _schedulePathChanged(false);
}

void MOXMapPolygon::removeVertex(int vertexIndex)
{
    if (!_validIndex(vertexIndex)) {
        qCWarning(MOXMapPolygonLog) << "Call to removePolygonCoordinate with bad vertexIndex:count" << vertexIndex << count();
        return;
    }
    // A polygon keeps at least three vertices, so removing one from a triangle does nothing.
    if (count() <= 3) {
        return;
    }
    MOXMapPathVertices::remove(_polygonPath, _polygonModel, vertexIndex);
    selectVertex(MOXMapPathVertices::selectionAfterRemoval(vertexIndex, _selectedVertexIndex));
    emit pathChanged();
}

void MOXMapPolygon::appendVertices(const QList<QGeoCoordinate> &coordinates)
{
    MOXMapPathVertices::appendAll(_polygonPath, _polygonModel, coordinates, this);
    if (_vertexDrag) {
        emit dragPathChanged();
    } else {
        emit pathChanged();
    }
}

void MOXMapPolygon::appendVertices(const QVariantList &varCoords)
{
    appendVertices(MOXMapPathVertices::coordinateList(varCoords));
}

void MOXMapPolygon::setPath(const QList<QGeoCoordinate> &path)
{
    _polygonPath.clear();
    _polygonModel.clearAndDeleteContents();
    for (const QGeoCoordinate &coordinate : path) {
        MOXMapPathVertices::append(_polygonPath, _polygonModel, coordinate, this);
    }
    _markDirty();
    emit pathChanged();
}

void MOXMapPolygon::adjustVertex(int vertexIndex, const QGeoCoordinate &coordinate)
{
    // Invokable from QML: a stale index (a drag handle of a vertex that was just removed) must not
    // reach the lists.
    if (!_validIndex(vertexIndex)) {
        qCWarning(MOXMapPolygonLog) << "Call to adjustVertex with bad vertexIndex:count" << vertexIndex << count();
        return;
    }
    MOXMapPathVertices::move(_polygonPath, _polygonModel, vertexIndex, coordinate);
    // During a centre drag setCenter() moves the vertices one by one through here and then queues
    // one notification for the whole move.
    if (!_centerDrag) {
        _schedulePathChanged(false);
    }
    _markDirty();
}

void MOXMapPolygon::splitPolygonSegment(int vertexIndex)
{
    if (!_validIndex(vertexIndex)) {
        return;
    }
    const int nextIndex = (vertexIndex + 1) % count();
    const QGeoCoordinate first = _polygonPath[vertexIndex].value<QGeoCoordinate>();
    const QGeoCoordinate next = _polygonPath[nextIndex].value<QGeoCoordinate>();
    const QGeoCoordinate middle = first.atDistanceAndAzimuth(first.distanceTo(next) / 2.0, first.azimuthTo(next));
    // The last vertex connects back to vertex 0. With four vertices, splitting at 3 appends the
    // midpoint as vertex 4; inserting it at 0 would change the origin of the local plane.
    if (nextIndex == 0) {
        appendVertex(middle);
        return;
    }
    MOXMapPathVertices::insert(_polygonPath, _polygonModel, nextIndex, middle, this);
    emit pathChanged();
    // Vertices behind the split moved up by one, so the selection follows its vertex: with vertex
    // 2 selected, splitting at 1 inserts at 2 and the selection becomes 3.
    if (_selectedVertexIndex >= 0 && vertexIndex < _selectedVertexIndex) {
        selectVertex(_selectedVertexIndex + 1);
    }
}

QList<QPointF> MOXMapPolygon::nedPolygon() const
{
    return MOXMapPathVertices::localPoints(_polygonPath);
}

QList<QPointF> MOXMapPolygon::_screenPlanePolygon() const
{
    QList<QPointF> points = nedPolygon();
    for (QPointF &point : points) {
        point.setY(-point.y());
    }
    return points;
}

// Undoes the y flip of _screenPlanePolygon(): (5, -5) lies 5 m east and 5 m north of vertex 0. The
// path must not be empty.
QGeoCoordinate MOXMapPolygon::_screenPlaneToCoordinate(const QPointF &point) const
{
    QGeoCoordinate coordinate;
    MOXGeo::convertNedToGeo(-point.y(), point.x(), 0.0, _polygonPath.first().value<QGeoCoordinate>(), coordinate);
    return coordinate;
}

bool MOXMapPolygon::containsCoordinate(const QGeoCoordinate &coordinate) const
{
    if (count() < 3) {
        return false;
    }
    const QList<QPointF> points = _screenPlanePolygon();
    const QPolygonF polygon(points);
    double north = 0;
    double east = 0;
    double down = 0;
    MOXGeo::convertGeoToNed(coordinate, _polygonPath.first().value<QGeoCoordinate>(), north, east, down);
    // The point needs the same origin and flipped y as the ring. Under the odd-even rule, an area
    // that a self-crossing ring covers twice counts as outside.
    return polygon.containsPoint(QPointF(east, -north), Qt::OddEvenFill);
}

// Moves the polygon by giving each vertex the distance and azimuth that lead from the old centre
// to the new one.
void MOXMapPolygon::setCenter(const QGeoCoordinate &newCenter)
{
    if (newCenter == _center) {
        return;
    }
    _ignoreCenterUpdates = true;
    const double distance = _center.distanceTo(newCenter);
    const double azimuth = _center.azimuthTo(newCenter);
    for (int i = 0; i < count(); ++i) {
        const QGeoCoordinate vertex = _polygonPath[i].value<QGeoCoordinate>();
        adjustVertex(i, vertex.atDistanceAndAzimuth(distance, azimuth));
    }
    _ignoreCenterUpdates = false;
    _center = newCenter;
    _schedulePathChanged(true);
}

void MOXMapPolygon::_updateCenter()
{
    if (_ignoreCenterUpdates) {
        return;
    }
    QGeoCoordinate newCenter;
    if (count() > 2) {
        const QList<QPointF> points = _screenPlanePolygon();
        const int n = int(points.size());
        double a2 = 0;
        double cx = 0;
        double cy = 0;
        for (int i = 0; i < n; ++i) {
            const QPointF &p = points[i];
            const QPointF &q = points[(i + 1) % n];
            // The cross products add up to twice the signed area, and each one weights the end
            // points of its edge. The 10 m square (0, 0), (10, 0), (10, -10), (0, -10) gives a2 =
            // -200, cx = -3000 and cy = 3000.
            const double c = p.x() * q.y() - q.x() * p.y();
            a2 += c;
            cx += (p.x() + q.x()) * c;
            cy += (p.y() + q.y()) * c;
        }
        QPointF centroid;
        // Vertices on one line enclose no area, and dividing by a2 would then fail, so the plain
        // mean of the vertices is used.
        if (qAbs(a2) < 1e-6) {
            for (const QPointF &p : points) {
                centroid += p;
            }
            centroid /= n;
        } else {
            // The centroid divides by six times the area, which is 3 * a2. The square above yields
            // (5, -5); the sign of the winding cancels out.
            centroid = QPointF(cx / (3.0 * a2), cy / (3.0 * a2));
        }
        newCenter = _screenPlaneToCoordinate(centroid);
    }
    if (newCenter != _center) {
        _center = newCenter;
        emit centerChanged(_center);
    }
}

// Shoelace sum in square metres. A 10 m square sums to 200 or -200 depending on its winding, and
// both give 100.
double MOXMapPolygon::area() const
{
    if (count() < 3) {
        return 0.0;
    }
    const QList<QPointF> points = nedPolygon();
    double sum = 0;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &previous = points[(i == 0) ? points.size() - 1 : i - 1];
        const QPointF &current = points[i];
        sum += previous.x() * current.y() - current.x() * previous.y();
    }
    return qAbs(sum) / 2.0;
}

// Only the sign of the sum matters, so raw degrees are enough. The latitude and longitude pairs
// (0, 0), (1, 0), (1, 1), (0, 1) sum to 2, which is clockwise. A sum of zero, as for an empty
// path, also counts as clockwise.
bool MOXMapPolygon::isClockwise() const
{
    double sum = 0;
    const int n = count();
    for (int i = 0; i < n; ++i) {
        const QGeoCoordinate current = _polygonPath[i].value<QGeoCoordinate>();
        const QGeoCoordinate next = _polygonPath[(i + 1) % n].value<QGeoCoordinate>();
        sum += (next.longitude() - current.longitude()) * (next.latitude() + current.latitude());
    }
    return sum >= 0;
}

void MOXMapPolygon::verifyClockwiseWinding()
{
    if (count() < 3 || isClockwise()) {
        return;
    }
    // The copy is taken before clear() empties the path. The former last vertex becomes vertex 0.
    QList<QGeoCoordinate> reversed = coordinateList();
    std::reverse(reversed.begin(), reversed.end());
    beginReset();
    clear();
    appendVertices(reversed);
    endReset();
}

bool MOXMapPolygon::offset(double distance)
{
    if (count() <= 2) {
        return false;
    }
    // Kept here because clear() discards vertex 0, from which the offset points are measured.
    const QGeoCoordinate origin = _polygonPath.first().value<QGeoCoordinate>();
    const QList<QList<QPointF>> results = MOXGeo::offsetPolygon(nedPolygon(), distance);
    // No result, or several, cannot be stored as one ring, so the polygon stays unchanged.
    if (results.size() != 1) {
        qCWarning(MOXMapPolygonLog) << "Polygon offset by" << distance << "produced" << results.size() << "polygons";
        return false;
    }
    const QList<QGeoCoordinate> coordinates = MOXMapPathVertices::fromLocalPoints(results.first(), origin);
    beginReset();
    clear();
    appendVertices(coordinates);
    endReset();
    return true;
}

bool MOXMapPolygon::loadKMLOrSHPFile(const QString &file)
{
    // Reading into a separate list leaves the current vertices in place when the load fails.
    QList<QGeoCoordinate> polygon;
    if (!MOXMapPathVertices::loadFirstShapeFromFile(file, MOXMapPathVertices::ShapeKind::Polygon,
                                                    tr("No polygons found in file"), polygon)) {
        return false;
    }
    beginReset();
    clear();
    appendVertices(polygon);
    endReset();
    return true;
}

void MOXMapPolygon::saveToJson(QJsonObject &json)
{
    MOXMapPathVertices::saveToJson(_polygonPath, json, QStringLiteral("polygon"));
    setDirty(false);
}

bool MOXMapPolygon::loadFromJson(const QJsonObject &json, bool required, QString &errorString)
{
    Q_UNUSED(required)
    errorString.clear();
    // Unlike the file loader, this empties the polygon before parsing, so a failed load leaves it
    // empty.
    clear();
    QVariantList path;
    if (!MOXMapPathVertices::loadFromJson(json, QStringLiteral("polygon"), path, errorString)) {
        return false;
    }
    _polygonPath = path;
    MOXMapPathVertices::fillModel(_polygonModel, _polygonPath, this);
    setDirty(false);
    emit pathChanged();
    return true;
}

QList<QGeoCoordinate> MOXMapPolygon::coordinateList() const
{
    return MOXMapPathVertices::coordinateList(_polygonPath);
}

QGeoCoordinate MOXMapPolygon::vertexCoordinate(int vertex) const
{
    if (!_validIndex(vertex)) {
        qCWarning(MOXMapPolygonLog) << "MOXMapPolygon::vertexCoordinate bad vertex requested:count" << vertex << count();
        return QGeoCoordinate();
    }
    return _polygonPath[vertex].value<QGeoCoordinate>();
}

void MOXMapPolygon::beginReset()
{
    _polygonModel.beginResetModel();
}

void MOXMapPolygon::endReset()
{
    _polygonModel.endResetModel();
}

void MOXMapPolygon::_polygonModelCountChanged(int count)
{
    emit countChanged(count);
}

void MOXMapPolygon::setCenterDrag(bool centerDrag)
{
    if (centerDrag == _centerDrag) {
        return;
    }
    _centerDrag = centerDrag;
    // Queued centre moves send only the drag signals, so the regular ones follow when the drag
    // ends. pathChanged() goes first to refresh the centre, unless a vertex drag still holds it
    // back.
    if (!centerDrag) {
        if (!_vertexDrag) {
            emit pathChanged();
        }
        emit centerChanged(_center);
    }
    emit centerDragChanged(centerDrag);
}

void MOXMapPolygon::setShowAltColor(bool showAltColor)
{
    if (showAltColor != _showAltColor) {
        _showAltColor = showAltColor;
        emit showAltColorChanged(showAltColor);
    }
}

void MOXMapPolygon::selectVertex(int index)
{
    if (index == _selectedVertexIndex) {
        return;
    }
    // -1 means no selection and passes; another index out of range is logged and becomes -1.
    if (index < -1 || index >= count()) {
        qCWarning(MOXMapPolygonLog) << QStringLiteral("MOXMapPolygon: Selected vertex index (%1) is out of bounds! "
                                                      "Polygon vertices indexes range is [%2..%3].")
                                           .arg(index)
                                           .arg(0)
                                           .arg(count() - 1);
        index = -1;
    }
    _selectedVertexIndex = index;
    emit selectedVertexChanged(index);
}
