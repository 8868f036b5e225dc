#include "MOXMapPolyline.h"

#include "GeoJsonHelper.h"
#include "JsonParsing.h"
#include "KMLHelper.h"
#include "MOXApplication.h"
#include "MOXGeo.h"
#include "MOXQGeoCoordinate.h"
#include "SHPFileHelper.h"
#include "ShapeFileHelper.h"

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
    if (MOXApplication *const app = moxApp()) {
        app->removeCompressedSignal(QMetaMethod::fromSignal(&MOXMapPolyline::pathChanged));
    }
}

void MOXMapPolyline::_init()
{
    QQmlEngine::setObjectOwnership(&_polylineModel, QQmlEngine::CppOwnership);
    connect(&_polylineModel, &QmlObjectListModel::dirtyChanged, this, &MOXMapPolyline::_polylineModelDirtyChanged);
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

void MOXMapPolyline::_markDirty()
{
    if (!_dirty) {
        _dirty = true;
        emit dirtyChanged(true);
    }
}

void MOXMapPolyline::_clearDirty()
{
    if (_dirty) {
        _dirty = false;
        _polylineModel.setDirty(false);
        emit dirtyChanged(false);
    }
}

void MOXMapPolyline::clear()
{
    _polylinePath.clear();
    emit pathChanged();
    _polylineModel.clearAndDeleteContents();
    emit cleared();
    _markDirty();
}

void MOXMapPolyline::appendVertex(const QGeoCoordinate &coordinate)
{
    _polylinePath.append(QVariant::fromValue(coordinate));
    _polylineModel.insert(_polylineModel.count(), new MOXQGeoCoordinate(coordinate, this));
    emit pathChanged();
}

void MOXMapPolyline::removeVertex(int vertexIndex)
{
    if (!_validIndex(vertexIndex)) {
        qCWarning(MOXMapPolylineLog) << "Call to removeVertex with bad vertexIndex:count" << vertexIndex << count();
        return;
    }
    if (count() < 3) {
        return;
    }
    QObject *const vertex = _polylineModel.removeAt(vertexIndex);
    if (vertex) {
        vertex->deleteLater();
    }
    if (vertexIndex == _selectedVertex) {
        selectVertex(-1);
    } else if (vertexIndex < _selectedVertex) {
        selectVertex(_selectedVertex - 1);
    }
    _polylinePath.removeAt(vertexIndex);
    emit pathChanged();
}

void MOXMapPolyline::appendVertices(const QList<QGeoCoordinate> &coordinates)
{
    QList<QObject *> vertices;
    vertices.reserve(coordinates.size());
    _polylineModel.beginResetModel();
    for (const QGeoCoordinate &coordinate : coordinates) {
        vertices.append(new MOXQGeoCoordinate(coordinate, this));
        _polylinePath.append(QVariant::fromValue(coordinate));
    }
    _polylineModel.insert(_polylineModel.count(), vertices);
    _polylineModel.endResetModel();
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
    _polylinePath[vertexIndex] = QVariant::fromValue(coordinate);
    if (auto *const vertex = _polylineModel.value<MOXQGeoCoordinate *>(vertexIndex)) {
        vertex->setCoordinate(coordinate);
    }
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
    if (vertexIndex < 0 || vertexIndex > count() - 2) {
        return;
    }
    const QGeoCoordinate first = _polylinePath[vertexIndex].value<QGeoCoordinate>();
    const QGeoCoordinate next = _polylinePath[vertexIndex + 1].value<QGeoCoordinate>();
    QGeoCoordinate middle = first.atDistanceAndAzimuth(first.distanceTo(next) / 2.0, first.azimuthTo(next));
    middle.setAltitude(first.altitude());
    _polylineModel.insert(vertexIndex + 1, new MOXQGeoCoordinate(middle, this));
    _polylinePath.insert(vertexIndex + 1, QVariant::fromValue(middle));
    emit pathChanged();
}

bool MOXMapPolyline::loadKMLOrSHPFile(const QString &file)
{
    QString errorString;
    QList<QList<QGeoCoordinate>> polylines;
    const ShapeFileHelper::ShapeType shapeType = ShapeFileHelper::determineShapeType(file, errorString);
    if (shapeType == ShapeFileHelper::Error) {
        MOX::showAppMessage(errorString);
        return false;
    }
    const bool loaded = (shapeType == ShapeFileHelper::KML) ? KMLHelper::loadPolylinesFromFile(file, polylines, errorString, 5.0)
                                                            : SHPFileHelper::loadPolylinesFromFile(file, polylines, errorString, 5.0);
    if (!loaded) {
        MOX::showAppMessage(errorString);
        return false;
    }
    if (polylines.isEmpty()) {
        MOX::showAppMessage(tr("No polylines found in file"));
        return false;
    }
    beginReset();
    clear();
    appendVertices(polylines.first());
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
    clear();
    if (!JsonParsing::validateRequiredKeys(json, {QStringLiteral("polyline")}, errorString)) {
        return false;
    }
    QVariantList path;
    if (!GeoJsonHelper::loadGeoJsonCoordinateArray(json.value(QStringLiteral("polyline")), path, errorString)) {
        return false;
    }
    _polylinePath = path;
    for (const QVariant &varCoord : std::as_const(_polylinePath)) {
        _polylineModel.append(new MOXQGeoCoordinate(varCoord.value<QGeoCoordinate>(), this));
    }
    _clearDirty();
    emit pathChanged();
    return true;
}

void MOXMapPolyline::saveToJson(QJsonObject &json)
{
    QJsonValue jsonValue;
    GeoJsonHelper::saveGeoJsonCoordinateArray(_polylinePath, jsonValue);
    json.insert(QStringLiteral("polyline"), jsonValue);
    _clearDirty();
}

QList<QPointF> MOXMapPolyline::localPolyline() const
{
    QList<QPointF> points;
    if (_polylinePath.isEmpty()) {
        return points;
    }
    const QGeoCoordinate origin = _polylinePath.first().value<QGeoCoordinate>();
    for (const QVariant &varCoord : _polylinePath) {
        const QGeoCoordinate vertex = varCoord.value<QGeoCoordinate>();
        if (vertex == origin) {
            points.append(QPointF(0.0, 0.0));
            continue;
        }
        double north = 0;
        double east = 0;
        double down = 0;
        MOXGeo::convertGeoToNed(vertex, origin, north, east, down);
        points.append(QPointF(east, north));
    }
    return points;
}

QList<QGeoCoordinate> MOXMapPolyline::offsetPolyline(double distance) const
{
    QList<QGeoCoordinate> coordinates;
    if (_polylinePath.isEmpty()) {
        return coordinates;
    }
    const QGeoCoordinate origin = _polylinePath.first().value<QGeoCoordinate>();
    for (const QPointF &point : MOXGeo::offsetPolyline(localPolyline(), distance)) {
        QGeoCoordinate coordinate;
        MOXGeo::convertNedToGeo(point.y(), point.x(), 0.0, origin, coordinate);
        coordinates.append(coordinate);
    }
    return coordinates;
}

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
    QList<QGeoCoordinate> coordinates;
    for (const QVariant &varCoord : _polylinePath) {
        coordinates.append(varCoord.value<QGeoCoordinate>());
    }
    return coordinates;
}

void MOXMapPolyline::setDirty(bool dirty)
{
    if (_dirty == dirty) {
        return;
    }
    _dirty = dirty;
    if (!dirty) {
        _polylineModel.setDirty(false);
    }
    emit dirtyChanged(dirty);
}

void MOXMapPolyline::setInteractive(bool interactive)
{
    if (interactive != _interactive) {
        _interactive = interactive;
        emit interactiveChanged(interactive);
    }
}

void MOXMapPolyline::setVertexDrag(bool vertexDrag)
{
    if (vertexDrag == _vertexDrag) {
        return;
    }
    _vertexDrag = vertexDrag;
    if (!vertexDrag) {
        emit pathChanged();
    }
    emit vertexDragChanged(vertexDrag);
}

void MOXMapPolyline::setTraceMode(bool traceMode)
{
    if (traceMode != _traceMode) {
        _traceMode = traceMode;
        emit traceModeChanged(traceMode);
    }
}

void MOXMapPolyline::selectVertex(int index)
{
    if (index == _selectedVertex) {
        return;
    }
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

void MOXMapPolyline::_polylineModelDirtyChanged(bool dirty)
{
    if (dirty) {
        _markDirty();
    }
}

void MOXMapPolyline::_polylineModelCountChanged(int count)
{
    emit countChanged(count);
}
