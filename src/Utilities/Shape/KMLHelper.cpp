/*
 * Reads KML files into lists of coordinates in two ways. Polygon and polyline loading is lenient:
 * damaged tuples and geometries are logged and skipped, and loading fails only if the file cannot
 * be read or nothing usable remains. Route loading is strict: one bad tuple, a second LineString
 * or an unknown altitude mode refuses the whole file. Both go through _openKmlFile() and
 * _parseCoordinates(), whose last parameter selects the behaviour. Errors travel in errorString.
 */
#include "KMLHelper.h"

#include "KMLSchemaValidator.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(KMLHelperLog, "Utilities.KMLHelper")

namespace KMLHelperDetail {

// Messages are looked up under two translation contexts, "KMLHelper" here and "KML" in trKml(). A
// text moved from one helper to the other no longer finds its translation.
QString trHelper(const char *text)
{
    return QCoreApplication::translate("KMLHelper", text);
}

QString trKml(const char *text)
{
    return QCoreApplication::translate("KML", text);
}

QString loadFailed(const QString &detail)
{
    return trHelper("KML file load failed. %1").arg(detail);
}

QString lineText(const QDomNode &node)
{
    return QStringLiteral("(line %1)").arg(node.lineNumber());
}

// Uses the C locale so that "47.5" parses the same whatever the user's decimal separator is. On
// failure value is overwritten with 0, so callers must look at the result and not at the value.
bool parseNumber(const QString &text, double &value)
{
    bool ok = false;
    value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

// Besides documents without a namespace, these are the only two that loadRouteFromFile() accepts.
const QString kml22Namespace = QStringLiteral("http://www.opengis.net/kml/2.2");
const QString kml21Namespace = QStringLiteral("http://earth.google.com/kml/2.1");

// Depth-first search in document order, so a match is found inside folders and multi-geometries
// too. It compares local name and namespace, which makes it independent of prefixes, but needs a
// document parsed with namespace processing.
void collectElements(const QDomElement &parent, const QString &localName, const QString &namespaceUri, QList<QDomElement> &out)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.localName() == localName && child.namespaceURI() == namespaceUri) {
            out.append(child);
        }
        collectElements(child, localName, namespaceUri, out);
    }
}

} // namespace KMLHelperDetail

namespace KMLHelper {

// Success is signalled by an empty errorString, which is why it is cleared first and why the
// loaders test it instead of the returned document. A route import is limited in size and parsed
// with namespaces; the other loaders search by plain tag name and parse without them.
QDomDocument _openKmlFile(const QString &kmlFile, QString &errorString, bool routeImport)
{
    namespace D = KMLHelperDetail;
    errorString.clear();

    if (!QFileInfo::exists(kmlFile)) {
        errorString = D::loadFailed(D::trKml("File not found: %1").arg(kmlFile));
        return QDomDocument();
    }
    QFile file(kmlFile);
    if (!file.open(QIODevice::ReadOnly)) {
        errorString = D::loadFailed(D::trKml("Unable to open file: %1 error: %2").arg(kmlFile, file.errorString()));
        return QDomDocument();
    }

    QDomDocument doc;
    QString parseError;
    int errorLine = 0;
    bool parsed = false;
    if (routeImport) {
        // Read in pieces: asking for the whole limit at once would reserve 16 MiB for any file.
        QByteArray bytes;
        while (!file.atEnd()) {
            const QByteArray piece = file.read(64 * 1024);
            // An empty piece before the end of the file means reading has stopped, and without the
            // break the loop could spin forever. The error check after the loop tells a failed
            // read from a finished one.
            if (piece.isEmpty()) {
                break;
            }
            bytes += piece;
            // Checked after each piece, so no more than 64 KiB beyond the limit is ever held. A
            // file of exactly the limit passes.
            if (bytes.size() > maxRouteFileBytes) {
                errorString = D::trHelper("KML route exceeds the 16 MiB import limit.");
                return QDomDocument();
            }
        }
        if (file.error() != QFileDevice::NoError) {
            errorString = file.errorString();
            return QDomDocument();
        }
        // Namespace processing has to be on here: without it localName() and namespaceURI() are
        // empty and the route checks could not match anything.
        parsed = doc.setContent(bytes, true, &parseError, &errorLine);
    } else {
        parsed = doc.setContent(&file, false, &parseError, &errorLine);
    }
    if (!parsed) {
        errorString = D::loadFailed(D::trKml("Unable to parse KML file: %1 error: %2 line: %3").arg(kmlFile, parseError).arg(errorLine));
        return QDomDocument();
    }
    return doc;
}

// Turns the text of a coordinates element into vertices. A maxWaypoints of 1 or more selects
// strict mode, where the first bad tuple fails the call and empties coords; below 1, bad tuples
// are logged and skipped. For "8.5,47.3,10 8.6,95" lenient mode returns the first point alone,
// because latitude 95 is out of range, while strict mode fails.
bool _parseCoordinates(const QString &coordinatesString, QList<QGeoCoordinate> &coords, QString &errorString, qint64 maxWaypoints)
{
    namespace D = KMLHelperDetail;
    coords.clear();
    const bool strict = maxWaypoints >= 1;

    // Collapses line breaks, tabs and runs of spaces into single spaces, so one split yields the
    // tuples. A space after a comma also splits: "8.5, 47.3" becomes the two tuples "8.5," and
    // "47.3", neither of which is valid.
    const QString simplified = coordinatesString.simplified();
    if (simplified.isEmpty()) {
        errorString = D::loadFailed(D::trKml("Empty coordinates string"));
        return false;
    }

    const QStringList tuples = simplified.split(QLatin1Char(' '));
    // Counted before any tuple is parsed, so an oversized route costs no parsing. Exactly
    // maxWaypoints tuples are allowed.
    if (strict && tuples.size() > maxWaypoints) {
        errorString = D::trHelper("KML route exceeds the %1 waypoint limit.").arg(maxWaypoints);
        return false;
    }

    const auto strictFailure = [&](const QString &tuple) {
        errorString = D::trHelper("Invalid KML route coordinate: %1").arg(tuple);
        coords.clear();
        return false;
    };

    coords.reserve(tuples.size());
    for (const QString &tuple : tuples) {
        if (tuple.isEmpty()) {
            continue;
        }
        const QStringList parts = tuple.split(QLatin1Char(','));
        if (parts.size() < 2) {
            if (strict) {
                return strictFailure(tuple);
            }
            qCWarning(KMLHelperLog) << "Invalid coordinate format, expected lon,lat[,alt]:" << tuple;
            continue;
        }
        if (strict && parts.size() > 3) {
            return strictFailure(tuple);
        }

        double lon = 0.0;
        double lat = 0.0;
        // A missing altitude becomes 0 in lenient mode. Strict mode keeps it as NaN, so that
        // loadRouteFromFile() can tell "not given" from a real 0.
        double alt = strict ? std::numeric_limits<double>::quiet_NaN() : 0.0;
        const bool haveLonLat = D::parseNumber(parts.at(0), lon) && D::parseNumber(parts.at(1), lat);
        // A third part that is present must be a number too: text in place of an altitude is
        // a damaged tuple, not a zero altitude.
        const bool haveAltitude = parts.size() < 3 || D::parseNumber(parts.at(2), alt);
        // In strict mode a bad altitude passes this test and is refused further down, after the
        // range checks.
        if (!haveLonLat || (!haveAltitude && !strict)) {
            if (strict) {
                return strictFailure(tuple);
            }
            qCWarning(KMLHelperLog) << "Failed to parse coordinate values:" << tuple;
            continue;
        }
        if (strict && (!std::isfinite(lon) || !std::isfinite(lat))) {
            return strictFailure(tuple);
        }
        // The negated form also catches NaN, for which both comparisons are false.
        if (!(lat >= -90.0 && lat <= 90.0)) {
            if (strict) {
                return strictFailure(tuple);
            }
            qCWarning(KMLHelperLog) << "Latitude out of range [-90, 90]:" << lat << "in:" << tuple;
            continue;
        }
        if (!(lon >= -180.0 && lon <= 180.0)) {
            if (strict) {
                return strictFailure(tuple);
            }
            qCWarning(KMLHelperLog) << "Longitude out of range [-180, 180]:" << lon << "in:" << tuple;
            continue;
        }
        if (strict && parts.size() == 3 && (!haveAltitude || !std::isfinite(alt))) {
            return strictFailure(tuple);
        }
        if (!strict && !std::isfinite(alt)) {
            qCWarning(KMLHelperLog) << "Failed to parse coordinate values:" << tuple;
            continue;
        }
        // KML lists longitude first, QGeoCoordinate takes latitude first; the order is swapped
        // here.
        coords.append(QGeoCoordinate(lat, lon, alt));
    }

    // Reached in lenient mode when every tuple was skipped.
    if (coords.isEmpty()) {
        errorString = D::loadFailed(D::trKml("No valid coordinates found"));
        return false;
    }
    return true;
}

// Only logs; the geometry is loaded the same way whatever the mode says. A missing or empty
// altitudeMode is passed over in silence. The list of valid names comes from the schema validator,
// so it is not repeated here.
void _checkAltitudeMode(const QDomNode &geometryNode, const QString &geometryType, int index)
{
    const QDomNode altitudeModeNode = geometryNode.namedItem(QStringLiteral("altitudeMode"));
    if (altitudeModeNode.isNull()) {
        return;
    }
    const QString mode = altitudeModeNode.toElement().text();
    if (mode.isEmpty()) {
        return;
    }

    const KMLSchemaValidator *validator = KMLSchemaValidator::instance();
    const QString line = KMLHelperDetail::lineText(altitudeModeNode);
    const QString enumType = QStringLiteral("altitudeModeEnumType");
    if (validator->isValidEnumValue(enumType, mode)) {
        if (mode != QLatin1String("absolute")) {
            qCWarning(KMLHelperLog) << geometryType << index << line << "uses altitudeMode:" << mode
                                    << "- MOX will treat coordinates as absolute (AMSL)";
        }
    } else {
        qCWarning(KMLHelperLog) << geometryType << index << line << "has invalid altitudeMode:" << mode
                                << "- valid values are:" << validator->enumValues(enumType).join(QStringLiteral(", "));
    }
}

// Thins out vertices that lie close together; a filterMeters of 0 or less turns it off. Take
// vertices at 0, 3, 6 and 20 m along a line, a filter of 5 and a minimum of 2: 3 is dropped, 6 is
// kept as it is 6 m from the first, and 20 is kept, leaving 0, 6, 20. distanceTo() ignores
// altitude, so points stacked above each other count as close.
void _filterVertices(QList<QGeoCoordinate> &vertices, double filterMeters, int minVertices)
{
    if (filterMeters <= 0.0 || vertices.size() <= minVertices) {
        return;
    }
    // One pass, same result as removing close successors one by one: keep the first vertex,
    // drop every vertex closer than the distance to the last kept one, never below the minimum.
    QList<QGeoCoordinate> kept;
    kept.reserve(vertices.size());
    kept.append(vertices.first());
    const qsizetype n = vertices.size();
    for (qsizetype j = 1; j < n; ++j) {
        // The size the result would have if this vertex and all later ones were kept. Dropping one
        // is allowed only while this exceeds the minimum. With four vertices 1 m apart, a filter
        // of 5 and a minimum of 3, the second is dropped (1 + 3 = 4) and the rest stay (1 + 2 = 3,
        // then 2 + 1 = 3).
        const qsizetype remaining = kept.size() + (n - j);
        if (remaining > minVertices && kept.last().distanceTo(vertices.at(j)) < filterMeters) {
            continue;
        }
        kept.append(vertices.at(j));
    }
    vertices = kept;
}

// Loads the outer ring of each usable Polygon at whatever depth it sits; holes are not read. The
// resulting rings are open, have at least three vertices and run clockwise as seen on a north-up
// map, unless their signed area is zero.
bool loadPolygonsFromFile(const QString &kmlFile, QList<QList<QGeoCoordinate>> &polygons, QString &errorString, double filterMeters)
{
    namespace D = KMLHelperDetail;
    polygons.clear();
    const QDomDocument doc = _openKmlFile(kmlFile, errorString, false);
    if (!errorString.isEmpty()) {
        return false;
    }

    const QDomNodeList polygonNodes = doc.elementsByTagName(QStringLiteral("Polygon"));
    if (polygonNodes.isEmpty()) {
        errorString = D::loadFailed(D::trKml("Unable to find Polygon node in KML"));
        return false;
    }

    for (int i = 0; i < polygonNodes.count(); ++i) {
        const QDomNode polygonNode = polygonNodes.at(i);
        _checkAltitudeMode(polygonNode, QStringLiteral("Polygon"), i);

        // namedItem() on a null node returns a null node again, so one check at the end covers a
        // gap at any of the three levels.
        const QDomNode coordinatesNode = polygonNode.namedItem(QStringLiteral("outerBoundaryIs"))
                                             .namedItem(QStringLiteral("LinearRing"))
                                             .namedItem(QStringLiteral("coordinates"));
        if (coordinatesNode.isNull()) {
            qCWarning(KMLHelperLog) << "Polygon" << i << D::lineText(polygonNode) << "missing coordinates node, skipping";
            continue;
        }

        QList<QGeoCoordinate> ring;
        if (!_parseCoordinates(coordinatesNode.toElement().text(), ring, errorString)) {
            qCWarning(KMLHelperLog) << "Polygon" << i << D::lineText(coordinatesNode) << "failed to parse coordinates:" << errorString;
            // The message belongs to a skipped polygon only. Left in place, it would still be
            // there when the load succeeds with the others.
            errorString.clear();
            continue;
        }
        if (ring.size() < 3) {
            qCWarning(KMLHelperLog) << "Polygon" << i << D::lineText(polygonNode) << "has fewer than 3 vertices, skipping";
            continue;
        }
        // KML repeats the first vertex to close a ring; A, B, C, A becomes A, B, C. The size test
        // keeps the ring from falling below three vertices. Altitude is not compared, so a closing
        // vertex at another height is removed too.
        if (ring.size() > 3 && ring.last().latitude() == ring.first().latitude() && ring.last().longitude() == ring.first().longitude()) {
            ring.removeLast();
        }

        // Shoelace sum, twice the signed area in square degrees, positive for clockwise. For the
        // (lat, lon) ring (0,0), (1,0), (1,1), (0,1), which goes north and then east, the terms
        // are 0, 2, 0, 0 and the sum is 2, so it is kept. The opposite direction gives -2 and is
        // reversed.
        double sum = 0.0;
        for (qsizetype j = 0; j < ring.size(); ++j) {
            const QGeoCoordinate &a = ring.at(j);
            const QGeoCoordinate &b = ring.at((j + 1) % ring.size());
            sum += (a.latitude() + b.latitude()) * (b.longitude() - a.longitude());
        }
        if (sum < 0.0) {
            std::reverse(ring.begin(), ring.end());
        }

        // Runs after closing vertex and direction are settled, because the filter always keeps the
        // first vertex and its result depends on the order.
        _filterVertices(ring, filterMeters, 3);
        polygons.append(ring);
    }

    if (polygons.isEmpty()) {
        errorString = D::loadFailed(D::trKml("No valid polygons found in KML file"));
        return false;
    }
    return true;
}

// Follows the same steps as loadPolygonsFromFile() with a minimum of two vertices. Direction is
// left as drawn, and a line that ends where it starts keeps its last vertex.
bool loadPolylinesFromFile(const QString &kmlFile, QList<QList<QGeoCoordinate>> &polylines, QString &errorString, double filterMeters)
{
    namespace D = KMLHelperDetail;
    polylines.clear();
    const QDomDocument doc = _openKmlFile(kmlFile, errorString, false);
    if (!errorString.isEmpty()) {
        return false;
    }

    const QDomNodeList lineNodes = doc.elementsByTagName(QStringLiteral("LineString"));
    if (lineNodes.isEmpty()) {
        errorString = D::loadFailed(D::trKml("Unable to find LineString node in KML"));
        return false;
    }

    for (int i = 0; i < lineNodes.count(); ++i) {
        const QDomNode lineNode = lineNodes.at(i);
        _checkAltitudeMode(lineNode, QStringLiteral("LineString"), i);

        const QDomNode coordinatesNode = lineNode.namedItem(QStringLiteral("coordinates"));
        if (coordinatesNode.isNull()) {
            qCWarning(KMLHelperLog) << "LineString" << i << D::lineText(lineNode) << "missing coordinates node, skipping";
            continue;
        }
        QList<QGeoCoordinate> line;
        if (!_parseCoordinates(coordinatesNode.toElement().text(), line, errorString)) {
            qCWarning(KMLHelperLog) << "LineString" << i << D::lineText(coordinatesNode) << "failed to parse coordinates:" << errorString;
            errorString.clear();
            continue;
        }
        if (line.size() < 2) {
            qCWarning(KMLHelperLog) << "LineString" << i << D::lineText(lineNode) << "has fewer than 2 vertices, skipping";
            continue;
        }
        _filterVertices(line, filterMeters, 2);
        polylines.append(line);
    }

    if (polylines.isEmpty()) {
        errorString = D::loadFailed(D::trKml("No valid polylines found in KML file"));
        return false;
    }
    return true;
}

// Fills route only at the very end, so a failed import leaves the caller's route unchanged.
bool loadRouteFromFile(const QString &kmlFile, KMLRoute &route, QString &errorString)
{
    namespace D = KMLHelperDetail;
    const QDomDocument doc = _openKmlFile(kmlFile, errorString, true);
    if (!errorString.isEmpty()) {
        return false;
    }

    const QDomElement root = doc.documentElement();
    const QString ns = root.namespaceURI();
    // An empty namespace is accepted for files that declare none. A document with a DOCTYPE is
    // refused whatever it declares.
    if (root.localName() != QLatin1String("kml") || !(ns.isEmpty() || ns == D::kml22Namespace || ns == D::kml21Namespace)
        || !doc.doctype().name().isEmpty()) {
        errorString = D::trHelper("Unsupported KML document or document type declaration.");
        return false;
    }

    QList<QDomElement> lineStrings;
    // Searches in the root's own namespace, so a LineString from a foreign namespace is not
    // counted.
    D::collectElements(root, QStringLiteral("LineString"), ns, lineStrings);
    if (lineStrings.size() != 1) {
        errorString = D::trHelper("Select a KML file containing exactly one LineString route; found %1.").arg(lineStrings.size());
        return false;
    }

    // clampToGround is what KML prescribes when altitudeMode is absent. An element that is present
    // but empty replaces this default and is refused below as unsupported.
    QString altitudeModeText = QStringLiteral("clampToGround");
    bool haveAltitudeMode = false;
    bool haveCoordinates = false;
    QString coordinatesText;
    for (QDomElement child = lineStrings.first().firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.localName() == QLatin1String("altitudeMode")) {
            // An altitudeMode from another namespace is an error rather than ignored, since
            // ignoring it could give the altitudes a wrong meaning. A coordinates element from
            // another namespace is simply passed over.
            if (child.namespaceURI() != ns || haveAltitudeMode) {
                errorString = D::trHelper("Unsupported or duplicate KML altitude mode.");
                return false;
            }
            haveAltitudeMode = true;
            altitudeModeText = child.text().trimmed();
        } else if (child.localName() == QLatin1String("coordinates") && child.namespaceURI() == ns) {
            // text() joins the text of all nested elements, so child elements would mix foreign
            // text into the coordinates.
            if (haveCoordinates || !child.firstChildElement().isNull()) {
                errorString = D::trHelper("Invalid KML route coordinates element.");
                return false;
            }
            haveCoordinates = true;
            coordinatesText = child.text();
        }
    }

    AltitudeMode mode = ClampToGround;
    if (altitudeModeText == QLatin1String("absolute")) {
        mode = Absolute;
    } else if (altitudeModeText == QLatin1String("relativeToGround")) {
        mode = RelativeToGround;
    } else if (altitudeModeText != QLatin1String("clampToGround")) {
        errorString = D::trHelper("Unsupported KML altitude mode: %1").arg(altitudeModeText);
        return false;
    }

    if (!haveCoordinates) {
        errorString = D::trHelper("KML route is missing its coordinates element.");
        return false;
    }
    QList<QGeoCoordinate> coords;
    if (!_parseCoordinates(coordinatesText, coords, errorString, maxRouteWaypoints)) {
        return false;
    }
    if (coords.size() < 2) {
        errorString = D::trHelper("A route requires at least two waypoints.");
        return false;
    }
    // Strict parsing leaves NaN where a tuple had no altitude. That is fine for clampToGround,
    // where height is not used, but the other two modes need a height at every point: "8.5,47.3
    // 8.6,47.4,10" loads as clampToGround and fails as absolute.
    if (mode != ClampToGround) {
        for (const QGeoCoordinate &coord : coords) {
            if (!std::isfinite(coord.altitude())) {
                errorString = D::trHelper("Every coordinate needs an altitude for KML mode %1.").arg(altitudeModeText);
                return false;
            }
        }
    }

    route.coordinates = coords;
    route.altitudeMode = mode;
    return true;
}

} // namespace KMLHelper
