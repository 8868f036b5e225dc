// KML: the document writer (checked with xmllint against our schema and read back by our
// reader), the schema validator, and the polygon, polyline and route readers.

#include "KMLDomDocument.h"
#include "KMLHelper.h"
#include "KMLSchemaValidator.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <cmath>

namespace {

using Ring = QList<QGeoCoordinate>;

// Wraps body in a minimal KML document. An empty ns leaves out the xmlns attribute altogether.
// Both values go into a single arg() call, so a percent sequence inside body is not taken for a
// placeholder.
QString kmlWithBody(const QString &body, const QString &ns = QStringLiteral("http://www.opengis.net/kml/2.2"))
{
    const QString xmlns = ns.isEmpty() ? QString() : QStringLiteral(" xmlns=\"%1\"").arg(ns);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml%1><Document>%2</Document></kml>\n").arg(xmlns, body);
}

// Placemark with one polygon and no holes. The coordinates are KML tuples, longitude first, and
// are inserted as given, so a test decides itself whether the ring is closed. An empty
// altitudeMode leaves the element out, which is not the same as an empty element.
QString polygonPlacemark(const QString &coordinates, const QString &altitudeMode = QString())
{
    const QString mode = altitudeMode.isEmpty() ? QString() : QStringLiteral("<altitudeMode>%1</altitudeMode>").arg(altitudeMode);
    return QStringLiteral("<Placemark><Polygon>%1<outerBoundaryIs><LinearRing><coordinates>%2</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>")
        .arg(mode, coordinates);
}

QString lineStringPlacemark(const QString &coordinates, const QString &altitudeMode = QString())
{
    const QString mode = altitudeMode.isEmpty() ? QString() : QStringLiteral("<altitudeMode>%1</altitudeMode>").arg(altitudeMode);
    return QStringLiteral("<Placemark><LineString>%1<coordinates>%2</coordinates></LineString></Placemark>").arg(mode, coordinates);
}

// Writes content byte for byte, without line ending translation, which the exact file size in
// routeLimits() depends on. An existing file of the same name is overwritten, and a failed write
// aborts the whole test program.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write test file");
    }
    return path;
}

// The environment variable has to point at the source tree; without it the path begins at /src and
// xmllint finds no schema there.
QString schemaPath()
{
    return qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/src/Utilities/Shape/kml22-subset.xsd");
}

// Compares latitude and longitude only. The writer rounds to seven decimals, an error of at most
// 5e-8 degrees, so the default tolerance accepts a value that was written and read back.
bool near(const QGeoCoordinate &a, double lat, double lon, double tolerance = 1e-7)
{
    return std::fabs(a.latitude() - lat) <= tolerance && std::fabs(a.longitude() - lon) <= tolerance;
}

} // namespace

class TestKML : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void writerFormats();
    void writerSkeleton();
    void writerPolygonRings();
    void writerOutputValidatesAndReadsBack();

    void schemaValidator();
    void schemaValidatorWithoutResource();

    void parseCoordinatesLenientAndStrict();
    void polygons();
    void polygonFilterAndErrors();
    void polylines();
    void routes_data();
    void routes();
    void routeLimits();

private:
    // Shared by the slots and removed together with the test object. Slots use different file
    // names, so they do not depend on one another's files.
    QTemporaryDir _dir;
};

void TestKML::initTestCase()
{
    // A failure in initTestCase() makes QTest skip the other slots, so they can rely on the
    // directory.
    QVERIFY(_dir.isValid());
}

void TestKML::writerFormats()
{
    // Longitude comes first, and a coordinate without altitude is written with 0.00 instead of
    // NaN.
    QCOMPARE(KMLDomDocument::kmlCoordString(QGeoCoordinate(47.1, 8.5)), QStringLiteral("8.5000000,47.1000000,0.00"));
    QCOMPARE(KMLDomDocument::kmlCoordString(QGeoCoordinate(-33.123456789, -70.5, 12.345)), QStringLiteral("-70.5000000,-33.1234568,12.35"));
    // KML colours are ordered alpha, blue, green, red, so red ends up in the last two digits. The
    // opacity is cut off, not rounded: 0.5 * 255 = 127.5 gives 7f.
    QCOMPARE(KMLDomDocument::kmlColorString(Qt::red, 0.5), QStringLiteral("7f0000ff"));
    QCOMPARE(KMLDomDocument::kmlColorString(Qt::red, 1.0), QStringLiteral("ff0000ff"));
    QCOMPARE(KMLDomDocument::kmlColorString(QColor(0x12, 0x34, 0x56), 0.0), QStringLiteral("00563412"));
}

void TestKML::writerSkeleton()
{
    KMLDomDocument doc(QStringLiteral("Plan"));
    // An indent of -1 adds no line breaks or spaces between the elements.
    const QString text = doc.toString(-1);
    QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));

    const QDomElement kml = doc.documentElement();
    QCOMPARE(kml.tagName(), QStringLiteral("kml"));
    QCOMPARE(kml.attribute(QStringLiteral("xmlns")), QStringLiteral("http://www.opengis.net/kml/2.2"));
    QCOMPARE(kml.attribute(QStringLiteral("xmlns:xsi")), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    QCOMPARE(kml.attribute(QStringLiteral("xsi:schemaLocation")),
             QStringLiteral("http://www.opengis.net/kml/2.2 http://schemas.opengis.net/kml/2.2.0/ogckml22.xsd"));

    const QDomElement document = kml.firstChildElement();
    QCOMPARE(document.tagName(), QStringLiteral("Document"));
    // The children are stepped through one by one, which pins down their order as well as their
    // content.
    QDomElement child = document.firstChildElement();
    QCOMPARE(child.tagName(), QStringLiteral("name"));
    QCOMPARE(child.text(), QStringLiteral("Plan"));
    child = child.nextSiblingElement();
    QCOMPARE(child.tagName(), QStringLiteral("open"));
    QCOMPARE(child.text(), QStringLiteral("1"));
    child = child.nextSiblingElement();
    QCOMPARE(child.tagName(), QStringLiteral("Style"));
    QCOMPARE(child.attribute(QStringLiteral("id")), QStringLiteral("BalloonStyle"));
    // BalloonStyle is both the id of the Style and the name of the element inside it; this looks
    // up the element.
    QCOMPARE(child.firstChildElement(QStringLiteral("BalloonStyle")).firstChildElement(QStringLiteral("text")).text(), QStringLiteral("$[description]"));
}

void TestKML::writerPolygonRings()
{
    KMLDomDocument doc(QStringLiteral("Rings"));
    QDomElement placemark = doc.createPlacemarkElement(QStringLiteral("area"));
    // Three open vertices go in. The writer closes the ring itself by repeating the first one,
    // hence the four lines expected below. The hole passed along is empty.
    const QDomElement polygon = doc.addPolygon(placemark, {QGeoCoordinate(1, 2), QGeoCoordinate(1, 3), QGeoCoordinate(2, 3)}, {{}},
                                               QString::fromLatin1(KMLDomDocument::kmlAltitudeModeClampToGround));
    const QString outer = polygon.firstChildElement(QStringLiteral("outerBoundaryIs")).text();
    // Each tuple stands on a line of its own; line breaks before the first and after the last one
    // would give empty parts, which are skipped.
    const QStringList lines = outer.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.first(), lines.last());
    // Holds when the element is absent as well as when it has no text.
    QCOMPARE(polygon.firstChildElement(QStringLiteral("innerBoundaryIs")).text(), QString());
}

void TestKML::writerOutputValidatesAndReadsBack()
{
    KMLDomDocument doc(QStringLiteral("Mission"));
    const QString absolute = QString::fromLatin1(KMLDomDocument::kmlAltitudeModeAbsolute);
    const Ring path = {QGeoCoordinate(47.3977419, 8.5455938, 488.5), QGeoCoordinate(47.3987, 8.5466, 510), QGeoCoordinate(47.3991, 8.5401, 520)};
    // clockwise outer ring and one hole
    const Ring outer = {QGeoCoordinate(47.40, 8.54), QGeoCoordinate(47.40, 8.55), QGeoCoordinate(47.39, 8.55), QGeoCoordinate(47.39, 8.54)};
    // A triangle that lies inside the outer ring.
    const Ring hole = {QGeoCoordinate(47.396, 8.544), QGeoCoordinate(47.394, 8.544), QGeoCoordinate(47.394, 8.546)};

    QDomElement folder = doc.createFolderElement(QStringLiteral("Items"));
    // The placemarks are not appended anywhere in this test, yet the readers below find their
    // shapes, so creating one also attaches it to the document.
    QDomElement home = doc.createPlacemarkElement(QStringLiteral("Home"));
    doc.addLookAt(home, path.first());
    doc.addPoint(home, path.first(), absolute);
    QDomElement route = doc.createPlacemarkElement(QStringLiteral("Route"));
    // Appended before the line string, because KML puts the properties of a feature ahead of its
    // geometry. It refers to the style with id route, which is added only further down.
    QDomElement styleUrl = doc.createElement(QStringLiteral("styleUrl"));
    styleUrl.appendChild(doc.createTextNode(QStringLiteral("#route")));
    route.appendChild(styleUrl);
    doc.addLineString(route, path, absolute);
    QDomElement area = doc.createPlacemarkElement(QStringLiteral("Area"));
    doc.addPolygon(area, outer, {hole}, QString::fromLatin1(KMLDomDocument::kmlAltitudeModeClampToGround));
    // A style added after the placemarks still lands in the document header.
    QDomElement style = doc.addStyle(QStringLiteral("route"));
    doc.addLineStyle(style, QColor(255, 128, 0), 3, 0.75);
    Q_UNUSED(folder)

    const QString file = writeFile(_dir, QStringLiteral("written.kml"), doc.toByteArray(2));

    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schemaPath(), file});
    // waitForFinished() also returns false when the program could not be started, so a machine
    // without xmllint fails here and not in the next check.
    QVERIFY2(xmllint.waitForFinished(60000), "xmllint did not run (install libxml2-utils)");
    // The exit code means something only after a normal exit, so a crash is tested for first.
    QVERIFY2(xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());

    QList<Ring> polygons;
    QString error;
    // A distance of 0 turns vertex thinning off. The ring comes back with four vertices although
    // it was written closed with five, and the hole is not returned as a polygon.
    QVERIFY2(KMLHelper::loadPolygonsFromFile(file, polygons, error, 0), qPrintable(error));
    QCOMPARE(polygons.size(), 1);
    QCOMPARE(polygons.first().size(), outer.size());
    for (qsizetype i = 0; i < outer.size(); ++i) {
        QVERIFY(near(polygons.first().at(i), outer.at(i).latitude(), outer.at(i).longitude()));
    }

    QList<Ring> lines;
    QVERIFY2(KMLHelper::loadPolylinesFromFile(file, lines, error, 0), qPrintable(error));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().size(), path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        QVERIFY(near(lines.first().at(i), path.at(i).latitude(), path.at(i).longitude()));
        // Altitudes are written with two decimals, so rounding can shift them by up to 0.005.
        QVERIFY(std::fabs(lines.first().at(i).altitude() - path.at(i).altitude()) < 0.006);
    }

    KMLHelper::KMLRoute kmlRoute;
    // The route reader accepts one LineString only; the point and the polygon in the same file do
    // not count against that.
    QVERIFY2(KMLHelper::loadRouteFromFile(file, kmlRoute, error), qPrintable(error));
    QCOMPARE(kmlRoute.altitudeMode, KMLHelper::Absolute);
    QCOMPARE(kmlRoute.coordinates.size(), path.size());
}

void TestKML::schemaValidator()
{
    const KMLSchemaValidator *validator = KMLSchemaValidator::instance();
    QVERIFY(validator->isLoaded());
    QCOMPARE(validator, KMLSchemaValidator::instance());
    // Tied to the contents of the schema: adding or removing an enumeration type there means
    // changing this number.
    QCOMPARE(validator->enumTypeCount(), 11);
    QVERIFY(validator->isValidEnumValue(QStringLiteral("altitudeModeEnumType"), QStringLiteral("relativeToGround")));
    // Enumeration values are compared with their case.
    QVERIFY(!validator->isValidEnumValue(QStringLiteral("altitudeModeEnumType"), QStringLiteral("relativetoground")));
    // A type the schema does not know accepts any value, so a true result alone does not prove
    // that the type exists. enumValues() returns an empty list in that case.
    QVERIFY(validator->isValidEnumValue(QStringLiteral("noSuchEnumType"), QStringLiteral("anything")));
    QCOMPARE(validator->enumValues(QStringLiteral("altitudeModeEnumType")),
             QStringList({QStringLiteral("clampToGround"), QStringLiteral("relativeToGround"), QStringLiteral("absolute")}));
    QVERIFY(validator->enumValues(QStringLiteral("noSuchEnumType")).isEmpty());
    QVERIFY(validator->hasElement(QStringLiteral("Placemark")));
    QVERIFY(validator->hasElement(QStringLiteral("LinearRing")));
}

void TestKML::schemaValidatorWithoutResource()
{
    QTest::ignoreMessage(QtWarningMsg, "Failed to open KML schema resource: \":/kml/missing.xsd\"");
    // Built directly and not through instance(), so the shared validator stays loaded for the
    // other tests.
    const KMLSchemaValidator validator(QStringLiteral(":/kml/missing.xsd"));
    QVERIFY(!validator.isLoaded());
    // Without a schema the validator lets every tested value pass instead of refusing it;
    // isLoaded() is the way to tell the difference.
    QVERIFY(validator.isValidEnumValue(QStringLiteral("altitudeModeEnumType"), QStringLiteral("bogus")));
    QVERIFY(validator.enumValues(QStringLiteral("altitudeModeEnumType")).isEmpty());
}

void TestKML::parseCoordinatesLenientAndStrict()
{
    QList<QGeoCoordinate> coords;
    QString error;

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Latitude out of range \\[-90, 90\\]: 95 in: \"30,95\"")));
    // Lenient form: the tuple with latitude 95 is skipped with a warning and the other two are
    // kept. Spaces, tabs and line breaks in any mix separate the tuples.
    QVERIFY(KMLHelper::_parseCoordinates(QStringLiteral(" 10,20\n\t30,95  40,50 "), coords, error));
    QCOMPARE(coords.size(), 2);
    QVERIFY(near(coords.at(1), 50, 40));
    QCOMPARE(coords.at(0).altitude(), 0.0); // lenient: no altitude reads as 0

    // The fifth argument selects the strict form, in which the same tuple fails the whole call and
    // is named in the error.
    QVERIFY(!KMLHelper::_parseCoordinates(QStringLiteral("10,20 30,95 40,50"), coords, error, 100));
    QCOMPARE(error, QStringLiteral("Invalid KML route coordinate: 30,95"));

    // The lenient form ignores a fourth value, the strict one below refuses it. A size of 1 also
    // shows that the list is replaced, not appended to.
    QVERIFY(KMLHelper::_parseCoordinates(QStringLiteral("10,20,5,7"), coords, error));
    QCOMPARE(coords.size(), 1);
    QVERIFY(near(coords.first(), 20, 10));
    QCOMPARE(coords.first().altitude(), 5.0);
    QVERIFY(!KMLHelper::_parseCoordinates(QStringLiteral("10,20,5,7"), coords, error, 100));

    // Text where a number belongs is an error, never a zero.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to parse coordinate values: \"10,20,high\"")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to parse coordinate values: \"east,20\"")));
    QVERIFY(KMLHelper::_parseCoordinates(QStringLiteral("10,20,high east,20 11,21,3"), coords, error));
    // Two of the three tuples contain text and are dropped whole; a bad altitude is enough to lose
    // a good position.
    QCOMPARE(coords.size(), 1);
    QCOMPARE(coords.first().altitude(), 3.0);
    QVERIFY(!KMLHelper::_parseCoordinates(QStringLiteral("10,20,high 11,21,3"), coords, error, 100));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid coordinate format")));
    // Even the lenient form fails when no tuple is left over. Text that is blank to begin with
    // gets a different error, as the next call shows.
    QVERIFY(!KMLHelper::_parseCoordinates(QStringLiteral("10"), coords, error));
    QCOMPARE(error, QStringLiteral("KML file load failed. No valid coordinates found"));
    QVERIFY(!KMLHelper::_parseCoordinates(QStringLiteral(" \n "), coords, error));
    QCOMPARE(error, QStringLiteral("KML file load failed. Empty coordinates string"));
}

void TestKML::polygons()
{
    // clockwise (seen with north up) closed ring of 5 tuples -> 4 vertices
    const QString cwClosed = QStringLiteral("8.0,47.0 8.0,47.1 8.1,47.1 8.1,47.0 8.0,47.0");
    // The same square, but counter-clockwise and without the closing tuple.
    const QString ccwOpen = QStringLiteral("8.0,47.0 8.1,47.0 8.1,47.1 8.0,47.1");
    const QString triangleClosed = QStringLiteral("8.0,47.0 8.0,47.1 8.1,47.1 8.0,47.0");
    // Closed as well, but with only two distinct points. Removing the closing tuple would leave
    // fewer than three vertices, so all three stay, as the last check of this slot confirms.
    const QString threeClosed = QStringLiteral("8.0,47.0 8.0,47.1 8.0,47.0");
    const QString body = polygonPlacemark(cwClosed) + polygonPlacemark(ccwOpen, QStringLiteral("relativeToGround"))
        + polygonPlacemark(triangleClosed, QStringLiteral("onTheFloor")) + polygonPlacemark(threeClosed);
    const QString file = writeFile(_dir, QStringLiteral("polygons.kml"), kmlWithBody(body).toUtf8());

    // The index in the message counts from 0, so 1 is the second placemark.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\"Polygon\" 1 \"\\(line \\d+\\)\" uses altitudeMode: \"relativeToGround\" - MOX will treat coordinates as absolute")));
    // An unknown altitude mode brings a warning only; the polygon is loaded all the same and
    // counts among the four.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("has invalid altitudeMode: \"onTheFloor\" - valid values are: \"clampToGround, relativeToGround, absolute\"")));
    QList<Ring> polygons;
    QString error;
    QVERIFY2(KMLHelper::loadPolygonsFromFile(file, polygons, error, 0), qPrintable(error));
    // Warnings do not end up in the error string, so it remains empty after a successful load.
    QVERIFY(error.isEmpty());
    QCOMPARE(polygons.size(), 4);
    QCOMPARE(polygons.at(0).size(), 4);
    QVERIFY(near(polygons.at(0).at(1), 47.1, 8.0));
    // counter-clockwise ring comes out reversed
    QCOMPARE(polygons.at(1).size(), 4);
    // The ring went in starting at 47.0, 8.0 and ending at 47.1, 8.0; reversed, those two have
    // changed places.
    QVERIFY(near(polygons.at(1).at(0), 47.1, 8.0));
    QVERIFY(near(polygons.at(1).at(3), 47.0, 8.0));
    QCOMPARE(polygons.at(2).size(), 3);
    QCOMPARE(polygons.at(3).size(), 3);
}

void TestKML::polygonFilterAndErrors()
{
    // vertices ~1.1 m apart along a ring: thinned with a 5 m filter but never below 3
    QStringList tuples;
    // Six points with the same longitude, each 0.00001 degrees further north, which makes about
    // 5.5 m from first to last. Six decimals are enough to keep them apart.
    for (int i = 0; i < 6; ++i) {
        tuples << QStringLiteral("8.0,%1").arg(47.0 + i * 0.00001, 0, 'f', 6);
    }
    const QString file = writeFile(_dir, QStringLiteral("dense.kml"), kmlWithBody(polygonPlacemark(tuples.join(QLatin1Char(' '))) + lineStringPlacemark(tuples.join(QLatin1Char(' ')))).toUtf8());
    QList<Ring> shapes;
    QString error;
    QVERIFY(KMLHelper::loadPolygonsFromFile(file, shapes, error, 5.0));
    QCOMPARE(shapes.first().size(), 3);
    QVERIFY(KMLHelper::loadPolylinesFromFile(file, shapes, error, 5.0));
    // A line may shrink to two vertices. Only the last point, about 5.5 m away, is more than 5 m
    // from the first.
    QCOMPARE(shapes.first().size(), 2);
    QVERIFY(KMLHelper::loadPolylinesFromFile(file, shapes, error, 0.5));
    // The spacing of 1.1 m is above a filter of 0.5 m, so nothing is removed.
    QCOMPARE(shapes.first().size(), 6);

    QVERIFY(!KMLHelper::loadPolygonsFromFile(_dir.filePath(QStringLiteral("absent.kml")), shapes, error, 0));
    QCOMPARE(error, QStringLiteral("KML file load failed. File not found: %1").arg(_dir.filePath(QStringLiteral("absent.kml"))));
    const QString broken = writeFile(_dir, QStringLiteral("broken.kml"), "<kml><Document>");
    QVERIFY(!KMLHelper::loadPolygonsFromFile(broken, shapes, error, 0));
    // The rest of the message comes from the XML parser, so only the fixed beginning is compared.
    QVERIFY(error.startsWith(QStringLiteral("KML file load failed. Unable to parse KML file: ")));
    const QString noPolygon = writeFile(_dir, QStringLiteral("nopolygon.kml"), kmlWithBody(lineStringPlacemark(QStringLiteral("1,2 3,4"))).toUtf8());
    QVERIFY(!KMLHelper::loadPolygonsFromFile(noPolygon, shapes, error, 0));
    QCOMPARE(error, QStringLiteral("KML file load failed. Unable to find Polygon node in KML"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("has fewer than 3 vertices, skipping")));
    // This file does contain a polygon, but its two vertices are too few and it is skipped. The
    // error therefore differs from that of a file without any Polygon element.
    const QString twoPoints = writeFile(_dir, QStringLiteral("twopoints.kml"), kmlWithBody(polygonPlacemark(QStringLiteral("1,2 3,4"))).toUtf8());
    QVERIFY(!KMLHelper::loadPolygonsFromFile(twoPoints, shapes, error, 0));
    QCOMPARE(error, QStringLiteral("KML file load failed. No valid polygons found in KML file"));
}

void TestKML::polylines()
{
    const QString file = writeFile(_dir, QStringLiteral("lines.kml"),
                                   kmlWithBody(lineStringPlacemark(QStringLiteral("8,47 8.1,47.1 8.2,47.2")) + lineStringPlacemark(QStringLiteral("9,46"))).toUtf8());
    // A line that is too short is skipped with a warning, and the load still succeeds because
    // another one is left.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("has fewer than 2 vertices, skipping")));
    QList<Ring> lines;
    QString error;
    QVERIFY(KMLHelper::loadPolylinesFromFile(file, lines, error, 0));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().size(), 3);
    QVERIFY(near(lines.first().at(2), 47.2, 8.2));
}

// An empty error marks a row that must load. For the other rows count and mode are placeholders
// that routes() does not look at.
void TestKML::routes_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("mode");

    const QString ok = QString();
    // Has no altitudeMode element, so the mode expected here is the default.
    QTest::newRow("ground clamped, no altitudes") << kmlWithBody(lineStringPlacemark(QStringLiteral("8,47 8.1,47.1"))) << ok << 2 << int(KMLHelper::ClampToGround);
    QTest::newRow("absolute") << kmlWithBody(lineStringPlacemark(QStringLiteral("8,47,100 8.1,47.1,120"), QStringLiteral("absolute"))) << ok << 2
                              << int(KMLHelper::Absolute);
    // Spaces around the mode name are trimmed before it is compared.
    QTest::newRow("relative, padded mode") << kmlWithBody(lineStringPlacemark(QStringLiteral("8,47,100 8.1,47.1,120"), QStringLiteral(" relativeToGround ")))
                                           << ok << 2 << int(KMLHelper::RelativeToGround);
    QTest::newRow("kml 2.1 namespace") << kmlWithBody(lineStringPlacemark(QStringLiteral("8,47 8.1,47.1")), QStringLiteral("http://earth.google.com/kml/2.1"))
                                       << ok << 2 << int(KMLHelper::ClampToGround);
    QTest::newRow("no namespace") << kmlWithBody(lineStringPlacemark(QStringLiteral("8,47 8.1,47.1")), QString()) << ok << 2 << int(KMLHelper::ClampToGround);
    // One tuple without altitude is enough to refuse an absolute route; it is not filled in with 0
    // as in the lenient parser.
    QTest::newRow("absolute without altitude") << kmlWithBody(lineStringPlacemark(QStringLiteral("8,47,100 8.1,47.1"), QStringLiteral("absolute")))
                                               << QStringLiteral("Every coordinate needs an altitude for KML mode absolute.") << 0 << 0;
    QTest::newRow("foreign namespace") << kmlWithBody(lineStringPlacemark(QStringLiteral("8,47 8.1,47.1")), QStringLiteral("urn:other"))
                                       << QStringLiteral("Unsupported KML document or document type declaration.") << 0 << 0;
    // Written out in full because kmlWithBody() has no place for a document type. The entity is
    // declared but not used, so the declaration alone causes the refusal.
    QTest::newRow("document type") << QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY x \"y\">]><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><LineString><coordinates>8,47 9,48</coordinates></LineString></Placemark></kml>")
                                   << QStringLiteral("Unsupported KML document or document type declaration.") << 0 << 0;
    QTest::newRow("two routes") << kmlWithBody(lineStringPlacemark(QStringLiteral("8,47 8.1,47.1")) + lineStringPlacemark(QStringLiteral("8,47 8.1,47.1")))
                                << QStringLiteral("Select a KML file containing exactly one LineString route; found 2.") << 0 << 0;
    QTest::newRow("unknown mode") << kmlWithBody(lineStringPlacemark(QStringLiteral("8,47 8.1,47.1"), QStringLiteral("relativeToSeaFloor")))
                                  << QStringLiteral("Unsupported KML altitude mode: relativeToSeaFloor") << 0 << 0;
    // Refused although both elements hold the same value.
    QTest::newRow("duplicate mode") << kmlWithBody(QStringLiteral("<Placemark><LineString><altitudeMode>absolute</altitudeMode><altitudeMode>absolute</altitudeMode><coordinates>8,47,1 9,48,1</coordinates></LineString></Placemark>"))
                                    << QStringLiteral("Unsupported or duplicate KML altitude mode.") << 0 << 0;
    QTest::newRow("no coordinates") << kmlWithBody(QStringLiteral("<Placemark><LineString><extrude>1</extrude></LineString></Placemark>"))
                                    << QStringLiteral("KML route is missing its coordinates element.") << 0 << 0;
    // Joining the text around the child element would give 8,479,48, a different position, so an
    // element inside the coordinates is an error.
    QTest::newRow("nested coordinates") << kmlWithBody(QStringLiteral("<Placemark><LineString><coordinates>8,47<b/>9,48</coordinates></LineString></Placemark>"))
                                        << QStringLiteral("Invalid KML route coordinates element.") << 0 << 0;
    QTest::newRow("one waypoint") << kmlWithBody(lineStringPlacemark(QStringLiteral("8,47"))) << QStringLiteral("A route requires at least two waypoints.") << 0 << 0;
    // Routes are parsed strictly: a bad tuple is reported, not skipped, since dropping it would
    // change the path.
    QTest::newRow("bad tuple") << kmlWithBody(lineStringPlacemark(QStringLiteral("8,47 8.1,x"))) << QStringLiteral("Invalid KML route coordinate: 8.1,x") << 0 << 0;
}

void TestKML::routes()
{
    QFETCH(QString, content);
    QFETCH(QString, error);
    QFETCH(int, count);
    QFETCH(int, mode);

    // Each row overwrites the same file.
    const QString file = writeFile(_dir, QStringLiteral("route.kml"), content.toUtf8());
    KMLHelper::KMLRoute route;
    QString errorString;
    // The return value and the error text have to agree: success exactly when the row expects no
    // error.
    QCOMPARE(KMLHelper::loadRouteFromFile(file, route, errorString), error.isEmpty());
    QCOMPARE(errorString, error);
    if (error.isEmpty()) {
        QCOMPARE(route.coordinates.size(), count);
        QCOMPARE(int(route.altitudeMode), mode);
    }
}

void TestKML::routeLimits()
{
    QString tuples;
    // Makes distinct longitudes from 8.00000 to 8.65533. Padding to five digits matters, as
    // otherwise 8.1 and 8.10 would be the same place.
    for (int i = 0; i < 65534; ++i) {
        tuples += QStringLiteral("8.%1,47.5 ").arg(i, 5, 10, QLatin1Char('0'));
    }
    KMLHelper::KMLRoute route;
    QString error;
    QVERIFY2(KMLHelper::loadRouteFromFile(writeFile(_dir, QStringLiteral("max.kml"), kmlWithBody(lineStringPlacemark(tuples)).toUtf8()), route, error),
             qPrintable(error));
    QCOMPARE(route.coordinates.size(), 65534);
    // Each tuple above ends in a space, so this one can be appended directly as number 65535, one
    // over the limit.
    tuples += QStringLiteral("9,48");
    QVERIFY(!KMLHelper::loadRouteFromFile(writeFile(_dir, QStringLiteral("over.kml"), kmlWithBody(lineStringPlacemark(tuples)).toUtf8()), route, error));
    QCOMPARE(error, QStringLiteral("KML route exceeds the 65534 waypoint limit."));

    // Exactly 16 MiB is read; one byte more is refused.
    QByteArray content = kmlWithBody(lineStringPlacemark(QStringLiteral("8,47 9,48"))).toUtf8();
    // XML allows white space after the root element, so the padding changes the file size and not
    // the document.
    content.append(QByteArray(16 * 1024 * 1024 - content.size(), ' '));
    QVERIFY2(KMLHelper::loadRouteFromFile(writeFile(_dir, QStringLiteral("big.kml"), content), route, error), qPrintable(error));
    content.append(' ');
    QVERIFY(!KMLHelper::loadRouteFromFile(writeFile(_dir, QStringLiteral("big.kml"), content), route, error));
    QCOMPARE(error, QStringLiteral("KML route exceeds the 16 MiB import limit."));
}

// Runs on QCoreApplication, so no display is needed; the QColor values used here work without a
// GUI application.
QTEST_GUILESS_MAIN(TestKML)
#include "tst_KML.moc"
