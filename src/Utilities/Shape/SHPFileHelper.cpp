/*
 * Loads polygons or polylines from a shapefile through shapelib, with file access redirected to
 * QFile by a table of hook functions. Both public loaders end in loadShapes, which opens the file,
 * checks that its type fits the request, and turns each entity into one list of coordinates.
 * Opening first reads the projection file, whose result, a UTM zone or 0 for geographic, decides
 * how each vertex is converted. Unusable vertices and entities are logged and skipped; the load
 * fails only when the file cannot be opened, has the wrong type or yields no shape at all.
 */
#include "SHPFileHelper.h"

#include "KMLHelper.h"
#include "MOXGeo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>

#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

MOX_LOGGING_CATEGORY(SHPFileHelperLog, "Utilities.SHPFileHelper")

namespace SHPFileHelperDetail {

// Translations are looked up by context and text together. This context and the one in trShp hold
// different strings, so moving a message from one helper to the other loses its translation.
QString trHelper(const char *text)
{
    return QCoreApplication::translate("SHPFileHelper", text);
}

QString trShp(const char *text)
{
    return QCoreApplication::translate("SHP", text);
}

QString loadFailed(const QString &detail)
{
    return trHelper("SHP file load failed. %1").arg(detail);
}

// SAFile is an opaque handle to shapelib; behind it is always the QFile that hookOpen released,
// which makes the cast back valid.
QFile *toFile(SAFile file)
{
    return reinterpret_cast<QFile *>(file);
}

SAFile hookOpen(const char *filename, const char *access)
{
    if (!filename || !access) {
        qCWarning(SHPFileHelperLog) << "QFile open called with null filename or access mode";
        return nullptr;
    }
    // Only the first letter counts: "rb" passes, and "r+b" would too, but the file is opened
    // read-only in either case.
    if (access[0] != 'r') {
        qCWarning(SHPFileHelperLog) << "QFile hooks only support read mode, requested:" << access;
        return nullptr;
    }
    auto file = std::make_unique<QFile>(QString::fromUtf8(filename));
    if (!file->open(QIODevice::ReadOnly)) {
        // shapelib probes ".shp" before ".SHP" and ".shx" before ".SHX": a miss is normal.
        qCDebug(SHPFileHelperLog) << "Failed to open file:" << filename << file->errorString();
        return nullptr;
    }
    // Ownership passes to shapelib here and ends in hookClose, which deletes the QFile.
    return reinterpret_cast<SAFile>(file.release());
}

SAOffset hookRead(void *buffer, SAOffset size, SAOffset count, SAFile handle)
{
    QFile *file = toFile(handle);
    if (!file || !buffer || size == 0) {
        return 0;
    }
    // Like fread, the result counts whole items, not bytes: with size 4 and count 10, a read of 22
    // bytes returns 5.
    const qint64 bytes = file->read(static_cast<char *>(buffer), static_cast<qint64>(size * count));
    // QFile reports an error as -1, which would become a huge item count once cast to the unsigned
    // SAOffset.
    if (bytes <= 0) {
        return 0;
    }
    return static_cast<SAOffset>(bytes) / size;
}

SAOffset hookWrite(void *, SAOffset, SAOffset, SAFile)
{
    qCWarning(SHPFileHelperLog) << "QFile write not supported - shapefiles are read-only in MOX";
    return 0;
}

SAOffset hookSeek(SAFile handle, SAOffset offset, int whence)
{
    QFile *file = toFile(handle);
    if (!file) {
        return static_cast<SAOffset>(-1);
    }
    // shapelib passes offsets as unsigned long; relative seeks may be negative.
    const qint64 signedOffset = static_cast<qint64>(static_cast<long>(offset));
    // The cast to signed long above restores a negative step: -8 arrives as a huge unsigned number
    // and becomes -8 again. QFile seeks only to absolute positions, so each mode is turned into
    // one; at position 100, SEEK_CUR with -8 gives 92.
    qint64 target = 0;
    switch (whence) {
    case SEEK_SET:
        target = signedOffset;
        break;
    case SEEK_CUR:
        target = file->pos() + signedOffset;
        break;
    case SEEK_END:
        target = file->size() + signedOffset;
        break;
    default:
        return static_cast<SAOffset>(-1);
    }
    if (target < 0) {
        return static_cast<SAOffset>(-1);
    }
    return file->seek(target) ? 0 : static_cast<SAOffset>(-1);
}

SAOffset hookTell(SAFile handle)
{
    QFile *file = toFile(handle);
    return file ? static_cast<SAOffset>(file->pos()) : 0;
}

int hookFlush(SAFile)
{
    // Nothing is ever buffered for writing, so there is nothing to flush and success is reported.
    return 0;
}

int hookClose(SAFile handle)
{
    QFile *file = toFile(handle);
    if (file) {
        file->close();
        delete file;
    }
    return 0;
}

int hookRemove(const char *filename)
{
    // The reader never deletes anything.
    qCWarning(SHPFileHelperLog) << "Refusing to remove" << filename << "- shapefiles are read-only in MOX";
    // Non-zero signals failure, as with the C function remove.
    return -1;
}

void hookError(const char *message)
{
    qCWarning(SHPFileHelperLog) << "SHP Error:" << message;
}

double hookAtof(const char *text)
{
    return std::atof(text);
}

// The caller's struct starts uninitialised, so every hook must be assigned here; one left out
// would be a wild pointer that shapelib may call.
void fillHooks(SAHooks &hooks)
{
    hooks.FOpen = hookOpen;
    hooks.FRead = hookRead;
    hooks.FWrite = hookWrite;
    hooks.FSeek = hookSeek;
    hooks.FTell = hookTell;
    hooks.FFlush = hookFlush;
    hooks.FClose = hookClose;
    hooks.Remove = hookRemove;
    hooks.Error = hookError;
    hooks.Atof = hookAtof;
}

// Lets unique_ptr close the shapefile on every return path of loadShapes; closing it also releases
// the QFile objects through hookClose.
struct ShapeCloser
{
    void operator()(SHPInfo *handle) const
    {
        if (handle) {
            SHPClose(handle);
        }
    }
};

struct ObjectDestroyer
{
    void operator()(SHPObject *object) const
    {
        if (object) {
            SHPDestroyObject(object);
        }
    }
};

enum class ShapeKind { Polygon, Polyline };

// The range tests are written as negated "inside" conditions because NaN fails every comparison.
// Altitude is checked only if the file supplied one, since a QGeoCoordinate without altitude holds
// NaN there, which is normal for flat shapes.
bool vertexUsable(const QGeoCoordinate &coord, bool withAltitude)
{
    const double lat = coord.latitude();
    const double lon = coord.longitude();
    if (!(lat >= -90.0 && lat <= 90.0) || !(lon >= -180.0 && lon <= 180.0)) {
        return false; // also false for NaN
    }
    return !withAltitude || std::isfinite(coord.altitude());
}

bool loadShapes(const QString &shpFile, QList<QList<QGeoCoordinate>> &shapes, QString &errorString, double filterMeters, ShapeKind kind)
{
    // Cleared first, so a failed load leaves an empty list rather than shapes from an earlier
    // call.
    shapes.clear();
    errorString.clear();

    int zone = 0;
    bool southern = false;
    std::unique_ptr<SHPInfo, ShapeCloser> handle(SHPFileHelper::_openShapeFile(shpFile, zone, southern, errorString));
    if (!handle) {
        return false;
    }

    int entityCount = 0;
    int shapeType = 0;
    SHPGetInfo(handle.get(), &entityCount, &shapeType, nullptr, nullptr);

    const bool polygons = (kind == ShapeKind::Polygon);
    // Only the flat and Z variants are accepted. Measured types such as SHPT_POLYGONM are refused
    // with their type name in the message.
    const bool typeOk = polygons ? (shapeType == SHPT_POLYGON || shapeType == SHPT_POLYGONZ)
                                 : (shapeType == SHPT_ARC || shapeType == SHPT_ARCZ);
    if (!typeOk) {
        errorString = loadFailed(polygons ? trHelper("File contains %1, expected Polygon.").arg(QString::fromUtf8(SHPTypeName(shapeType)))
                                          : trHelper("File contains %1, expected Arc.").arg(QString::fromUtf8(SHPTypeName(shapeType))));
        return false;
    }
    const bool hasZ = (shapeType == SHPT_POLYGONZ || shapeType == SHPT_ARCZ);
    const int minVertices = polygons ? 3 : 2;

    for (int i = 0; i < entityCount; ++i) {
        std::unique_ptr<SHPObject, ObjectDestroyer> shape(SHPReadObject(handle.get(), i));
        if (!shape) {
            qCWarning(SHPFileHelperLog) << (polygons ? "Failed to read polygon entity" : "Failed to read polyline entity") << i;
            // One unreadable entity does not fail the load, so positions in the result need not
            // match entity numbers in the file.
            continue;
        }
        // Brings the rings to shapelib's winding, outer rings clockwise. It reorders the vertex
        // arrays in place and so must run before they are copied below. Lines keep their
        // direction.
        if (polygons) {
            SHPRewindObject(handle.get(), shape.get());
        }

        int vertexCount = shape->nVertices;
        if (shape->nParts >= 2 && shape->panPartStart) {
            // The second part starts where the first one ends, so its start index is the first
            // part's vertex count: with 12 vertices and part starts 0 and 7, the first 7 are used.
            // The clamp keeps a corrupt index from reading outside the arrays.
            vertexCount = std::clamp(shape->panPartStart[1], 0, shape->nVertices);
            qCDebug(SHPFileHelperLog) << (polygons ? "Polygon entity" : "Polyline entity") << i << "has" << shape->nParts
                                      << (polygons ? "parts; using outer ring only (" : "parts; using first part only (") << vertexCount << "vertices)";
        }

        QList<QGeoCoordinate> vertices;
        vertices.reserve(vertexCount);
        for (int j = 0; j < vertexCount; ++j) {
            QGeoCoordinate coord;
            // Zone 0 means the file already holds degrees, with latitude in Y and longitude in X.
            // Otherwise X and Y are UTM easting and northing and need converting.
            if (zone == 0) {
                coord.setLatitude(shape->padfY[j]);
                coord.setLongitude(shape->padfX[j]);
            } else if (!MOXGeo::convertUTMToGeo(shape->padfX[j], shape->padfY[j], zone, southern, coord)) {
                qCWarning(SHPFileHelperLog) << "UTM conversion failed for entity" << i << "vertex" << j;
                continue;
            }
            if (hasZ && shape->padfZ) {
                coord.setAltitude(shape->padfZ[j]);
            }
            // As in KML: a vertex off the globe or not a number is refused, never passed on.
            if (!vertexUsable(coord, hasZ && shape->padfZ)) {
                qCWarning(SHPFileHelperLog) << "Skipping invalid coordinate in entity" << i << "vertex" << j << ":"
                                            << coord.latitude() << coord.longitude() << coord.altitude();
                continue;
            }
            vertices.append(coord);
        }

        // Counted after bad vertices were dropped, so an entity can fall below the minimum here.
        // The check also guarantees that last() and first() below have an element to return.
        if (vertices.size() < minVertices) {
            qCWarning(SHPFileHelperLog) << (polygons ? "Skipping polygon entity" : "Skipping polyline entity") << i
                                        << (polygons ? "with less than 3 vertices" : "with less than 2 vertices");
            continue;
        }

        if (filterMeters > 0.0) {
            // Measured before filtering, so that the last vertex is dropped only if the ring was
            // closed in the file and still is afterwards, within 1 cm. A square stored as 5 points
            // with the first repeated becomes 4 if the filter keeps them all; a ring already down
            // to 3 is left alone.
            const double closingDistance = vertices.last().distanceTo(vertices.first());
            KMLHelper::_filterVertices(vertices, filterMeters, minVertices);
            if (polygons && closingDistance < 0.01 && vertices.size() > 3 && vertices.last().distanceTo(vertices.first()) < 0.01) {
                vertices.removeLast();
            }
        }
        shapes.append(vertices);
    }

    if (shapes.isEmpty()) {
        errorString = loadFailed(polygons ? trShp("No valid polygons found.") : trShp("No valid polylines found."));
        return false;
    }
    return true;
}

} // namespace SHPFileHelperDetail

namespace SHPFileHelper {

bool _validateProjection(const QString &shpFile, int &utmZone, bool &utmSouthernHemisphere, QString &errorString)
{
    namespace D = SHPFileHelperDetail;
    utmZone = 0;
    utmSouthernHemisphere = false;
    errorString.clear();

    if (!shpFile.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive)) {
        errorString = D::loadFailed(D::trShp("File is not a .shp file: %1").arg(shpFile));
        return false;
    }
    // The suffix check above guarantees four characters to cut, so "field.SHP" looks for
    // "field.prj".
    const QString prjFile = shpFile.left(shpFile.length() - 4) + QStringLiteral(".prj");
    if (!QFileInfo::exists(prjFile)) {
        errorString = D::loadFailed(D::trShp("File not found: %1").arg(prjFile));
        return false;
    }
    QFile file(prjFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errorString = D::loadFailed(D::trHelper("PRJ file open failed: %1").arg(file.errorString()));
        return false;
    }
    QTextStream stream(&file);
    // Only the first line is examined, so the projection's name must stand at its very start.
    const QString line = stream.readLine();

    static const QRegularExpression utmPattern(QStringLiteral("^PROJCS\\[\"WGS_1984_UTM_Zone_(\\d{1,2})([NS])"));
    static const QRegularExpression namePattern(QStringLiteral("^(?:GEOGCS|PROJCS)\\[\"([^\"]+)\""));

    if (line.startsWith(QLatin1String("GEOGCS[\"GCS_WGS_1984\","))) {
        return true;
    }
    if (line.startsWith(QLatin1String("PROJCS[\"WGS_1984_UTM_Zone_"))) {
        // "Zone_33N" gives zone 33 north and "Zone_7S" zone 7 south. "Zone_61N" matches but is out
        // of range; "Zone_123N" does not match, becomes zone 0 and is refused by the same test.
        const QRegularExpressionMatch match = utmPattern.match(line);
        const int zone = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (zone < 1 || zone > 60) {
            errorString = D::loadFailed(D::trShp("UTM projection is not in supported format. Must be PROJCS[\"WGS_1984_UTM_Zone_##N/S"));
            return false;
        }
        utmZone = zone;
        utmSouthernHemisphere = (match.captured(2) == QLatin1String("S"));
        return true;
    }

    // The name is extracted only to tell the user which projection was refused; no branch from
    // here on succeeds.
    const QRegularExpressionMatch name = namePattern.match(line);
    if (!name.hasMatch()) {
        errorString = D::loadFailed(D::trShp("Unable to parse projection from PRJ file. Supported projections are: WGS84 (GEOGCS[\"GCS_WGS_1984\"]) and UTM (PROJCS[\"WGS_1984_UTM_Zone_##N/S\"])."));
    } else {
        errorString = D::loadFailed(D::trShp("Unsupported projection: %1. Supported projections are: WGS84 (GEOGCS[\"GCS_WGS_1984\"]) and UTM (PROJCS[\"WGS_1984_UTM_Zone_##N/S\"]). Convert your shapefile to WGS84 using QGIS or ogr2ogr.")
                                        .arg(name.captured(1)));
    }
    return false;
}

// The caller owns the returned handle and must pass it to SHPClose. The projection is checked
// first, so an unsupported file is refused before shapelib touches it.
SHPHandle _openShapeFile(const QString &shpFile, int &utmZone, bool &utmSouthernHemisphere, QString &errorString)
{
    errorString.clear();
    if (!_validateProjection(shpFile, utmZone, utmSouthernHemisphere, errorString)) {
        return nullptr;
    }
    SAHooks hooks;
    SHPFileHelperDetail::fillHooks(hooks);
    // The path travels as UTF-8 because hookOpen decodes it as UTF-8; this keeps non-ASCII file
    // names intact.
    SHPHandle handle = SHPOpenLL(shpFile.toUtf8().constData(), "rb", &hooks);
    if (!handle) {
        errorString = SHPFileHelperDetail::loadFailed(SHPFileHelperDetail::trShp("SHPOpen failed."));
    }
    return handle;
}

bool loadPolygonsFromFile(const QString &shpFile, QList<QList<QGeoCoordinate>> &polygons, QString &errorString, double filterMeters)
{
    return SHPFileHelperDetail::loadShapes(shpFile, polygons, errorString, filterMeters, SHPFileHelperDetail::ShapeKind::Polygon);
}

bool loadPolylinesFromFile(const QString &shpFile, QList<QList<QGeoCoordinate>> &polylines, QString &errorString, double filterMeters)
{
    return SHPFileHelperDetail::loadShapes(shpFile, polylines, errorString, filterMeters, SHPFileHelperDetail::ShapeKind::Polyline);
}

} // namespace SHPFileHelper
