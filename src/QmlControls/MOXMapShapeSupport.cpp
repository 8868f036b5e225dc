/*
 * Keeps a list of path coordinates and a model of vertex objects in step, so that index i names
 * the same vertex in both. Editing functions change the two containers together and emit no shape
 * signals themselves. Geometry code converts coordinates to flat metre offsets and back, and the
 * file and JSON loaders report success through their return value. A separate check at the end
 * validates the header of fence JSON.
 */
#include "MOXMapShapeSupport.h"

#include "GeoJsonHelper.h"
#include "JsonParsing.h"
#include "KMLHelper.h"
#include "MOXAppMessage.h"
#include "MOXGeo.h"
#include "MOXQGeoCoordinate.h"
#include "QmlObjectListModel.h"
#include "SHPFileHelper.h"
#include "ShapeFileHelper.h"

namespace MOXMapPathVertices {

void append(QVariantList &path, QmlObjectListModel &model, const QGeoCoordinate &coordinate, QObject *vertexParent)
{
    // The old size is the index one past the last vertex, so appending shares the insert code and
    // both containers grow at the same position.
    insert(path, model, int(path.size()), coordinate, vertexParent);
}

void appendAll(QVariantList &path, QmlObjectListModel &model, const QList<QGeoCoordinate> &coordinates, QObject *vertexParent)
{
    QList<QObject *> vertices;
    vertices.reserve(coordinates.size());
    // The per-vertex work stays between the begin and end calls, which must remain paired on every
    // path through the function.
    model.beginResetModel();
    for (const QGeoCoordinate &coordinate : coordinates) {
        vertices.append(new MOXQGeoCoordinate(coordinate, vertexParent));
        path.append(QVariant::fromValue(coordinate));
    }
    model.append(vertices);
    model.endResetModel();
}

void insert(QVariantList &path, QmlObjectListModel &model, int index, const QGeoCoordinate &coordinate, QObject *vertexParent)
{
    path.insert(index, QVariant::fromValue(coordinate));
    model.insert(index, new MOXQGeoCoordinate(coordinate, vertexParent));
}

void move(QVariantList &path, QmlObjectListModel &model, int index, const QGeoCoordinate &coordinate)
{
    // The existing vertex object is updated rather than replaced, so pointers to it stay valid
    // during a drag.
    path[index] = QVariant::fromValue(coordinate);
    if (auto *const vertex = model.value<MOXQGeoCoordinate *>(index)) {
        vertex->setCoordinate(coordinate);
    }
}

void remove(QVariantList &path, QmlObjectListModel &model, int index)
{
    path.removeAt(index);
    if (QObject *const vertex = model.removeAt(index)) {
        // Deferred deletion lets slots or delegates still using the vertex finish before the event
        // loop destroys it.
        vertex->deleteLater();
    }
}

void fillModel(QmlObjectListModel &model, const QVariantList &path, QObject *vertexParent)
{
    // Objects are added after whatever the model already holds, so the indexes match the path only
    // if the model starts empty.
    for (const QVariant &varCoord : path) {
        model.append(new MOXQGeoCoordinate(varCoord.value<QGeoCoordinate>(), vertexParent));
    }
}

int selectionAfterRemoval(int removedIndex, int selectedIndex)
{
    if (removedIndex == selectedIndex) {
        return -1;
    }
    // With vertex 3 selected, removing 1 gives 2 and removing 5 leaves 3. A selection of -1 stays
    // -1 for any valid removed index.
    return (removedIndex < selectedIndex) ? selectedIndex - 1 : selectedIndex;
}

QList<QGeoCoordinate> coordinateList(const QVariantList &path)
{
    QList<QGeoCoordinate> coordinates;
    coordinates.reserve(path.size());
    for (const QVariant &varCoord : path) {
        coordinates.append(varCoord.value<QGeoCoordinate>());
    }
    return coordinates;
}

QList<QPointF> localPoints(const QVariantList &path)
{
    QList<QPointF> points;
    if (path.isEmpty()) {
        return points;
    }
    const QGeoCoordinate origin = path.first().value<QGeoCoordinate>();
    for (const QVariant &varCoord : path) {
        const QGeoCoordinate vertex = varCoord.value<QGeoCoordinate>();
        // Vertex 0, and any later vertex equal to it, maps to exactly (0, 0) without a conversion.
        if (vertex == origin) {
            points.append(QPointF(0.0, 0.0));
            continue;
        }
        double north = 0;
        double east = 0;
        double down = 0;
        MOXGeo::convertGeoToNed(vertex, origin, north, east, down);
        // The height difference in down is dropped, since the result is flat.
        points.append(QPointF(east, north));
    }
    return points;
}

QList<QGeoCoordinate> fromLocalPoints(const QList<QPointF> &points, const QGeoCoordinate &origin)
{
    QList<QGeoCoordinate> coordinates;
    coordinates.reserve(points.size());
    for (const QPointF &point : points) {
        QGeoCoordinate coordinate;
        // The axes swap here: a point (30, 40) is passed as 40 m north and 30 m east, at zero
        // height offset.
        MOXGeo::convertNedToGeo(point.y(), point.x(), 0.0, origin, coordinate);
        coordinates.append(coordinate);
    }
    return coordinates;
}

void saveToJson(const QVariantList &path, QJsonObject &json, const QString &key)
{
    QJsonValue jsonValue;
    GeoJsonHelper::saveGeoJsonCoordinateArray(path, jsonValue);
    json.insert(key, jsonValue);
}

bool loadFromJson(const QJsonObject &json, const QString &key, QVariantList &path, QString &errorString)
{
    if (!JsonParsing::validateRequiredKeys(json, {key}, errorString)) {
        return false;
    }
    return GeoJsonHelper::loadGeoJsonCoordinateArray(json.value(key), path, errorString);
}

bool loadFirstShapeFromFile(const QString &file, ShapeKind kind, const QString &noneFoundMessage,
                            QList<QGeoCoordinate> &coordinates)
{
    QString errorString;
    QList<QList<QGeoCoordinate>> shapes;
    bool loaded = false;
    switch (ShapeFileHelper::determineShapeType(file, errorString)) {
    case ShapeFileHelper::KML:
        loaded = (kind == ShapeKind::Polygon) ? KMLHelper::loadPolygonsFromFile(file, shapes, errorString, 5.0)
                                              : KMLHelper::loadPolylinesFromFile(file, shapes, errorString, 5.0);
        break;
    case ShapeFileHelper::SHP:
        loaded = (kind == ShapeKind::Polygon) ? SHPFileHelper::loadPolygonsFromFile(file, shapes, errorString, 5.0)
                                              : SHPFileHelper::loadPolylinesFromFile(file, shapes, errorString, 5.0);
        break;
    // loaded stays false, so the error text from the type check is what the user sees below.
    case ShapeFileHelper::Error:
        break;
    }
    if (!loaded) {
        MOX::showAppMessage(errorString);
        return false;
    }
    if (shapes.isEmpty()) {
        MOX::showAppMessage(noneFoundMessage);
        return false;
    }
    // Further shapes in the file are ignored. The caller's list is written only here, so a failed
    // load leaves it as it was.
    coordinates = shapes.first();
    return true;
}

} // namespace MOXMapPathVertices

namespace MOXFenceJson {

bool validateHeader(const QJsonObject &json, int currentVersion, const QString &versionError, QString &errorString)
{
    const QList<JsonParsing::KeyValidateInfo> keyInfo = {
        {"version", QJsonValue::Double, true},
        {"inclusion", QJsonValue::Bool, true},
    };
    if (!JsonParsing::validateKeys(json, keyInfo, errorString)) {
        return false;
    }
    // toInt() yields 0 for a number that is not whole, so a version of 1.5 does not match a
    // current version of 1.
    if (json.value(QStringLiteral("version")).toInt() != currentVersion) {
        errorString = versionError;
        return false;
    }
    return true;
}

} // namespace MOXFenceJson
