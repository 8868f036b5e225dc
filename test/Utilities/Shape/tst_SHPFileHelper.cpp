// Shapefile reading: files are written at test time with shapelib's own writer; UTM eastings
// and northings come from GeographicLib's GeoConvert, so the reader's conversion is checked
// against an independent tool.

#include "SHPFileHelper.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <shapefil.h>

#include <cmath>

namespace {

using Ring = QList<QGeoCoordinate>;

// This definition has no PROJCS wrapper, so the coordinates are plain degrees: the reader must
// report zone 0 and take x as longitude and y as latitude.
const char *kWgs84Prj = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

// One ring or line, held as parallel coordinate lists the way shapelib takes them. x and y must
// have the same length, since index i in both describes one vertex.
struct Part
{
    QList<double> x;
    QList<double> y;
    // Either empty, which writeShapefile turns into zero heights, or exactly as long as x. Another
    // length would shift the heights of the parts that follow in the same object.
    QList<double> z;
};

// Writes one shapefile (.shp/.shx) with one object per entry of `objects` (each a list of parts)
// and, when prj is not null, its .prj companion.
bool writeShapefile(const QString &basePath, int shapeType, const QList<QList<Part>> &objects, const char *prj,
                    const QString &prjPath = QString())
{
    // SHPCreate makes the .shp and the .shx from this one base path; the .prj is no concern of
    // shapelib and is written by hand below.
    SHPHandle handle = SHPCreate(basePath.toUtf8().constData(), shapeType);
    if (!handle) {
        return false;
    }
    for (const QList<Part> &parts : objects) {
        // Index of the first vertex of each part within the joined lists. An outer ring of 5
        // points followed by a hole of 5 gives starts 0 and 5.
        QList<int> starts;
        QList<double> x;
        QList<double> y;
        QList<double> z;
        for (const Part &part : parts) {
            // Must come before the appends, while x.size() still counts just the vertices of the
            // earlier parts.
            starts.append(int(x.size()));
            x.append(part.x);
            y.append(part.y);
            // Padding keeps z as long as x even if some parts carry no heights; shapelib reads as
            // many z values as the vertex count it is given.
            z.append(part.z.isEmpty() ? QList<double>(part.x.size(), 0.0) : part.z);
        }
        // The first nullptr makes each part an ordinary ring, the last one leaves the measure
        // values at zero. SHPCreateObject copies the arrays, so the lists may go out of scope
        // after this call.
        SHPObject *object = SHPCreateObject(shapeType, -1, int(starts.size()), starts.data(), nullptr, int(x.size()), x.data(), y.data(), z.data(), nullptr);
        // Index -1 appends, so objects end up in the file in list order, and the tests can address
        // them by position.
        SHPWriteObject(handle, -1, object);
        SHPDestroyObject(object);
    }
    // Closing writes the final header and index, so it has to happen before a test hands the file
    // to the reader.
    SHPClose(handle);
    if (prj) {
        QFile file(prjPath.isEmpty() ? basePath + QStringLiteral(".prj") : prjPath);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.write(prj);
        file.write("\n");
    }
    return true;
}

// Builds a part without heights from points holding longitude in x() and latitude in y(), the
// order a shapefile stores. shpNear takes latitude first, so the two must not be mixed up.
Part lonLatPart(const QList<QPointF> &lonLat)
{
    Part part;
    for (const QPointF &p : lonLat) {
        part.x << p.x();
        part.y << p.y();
    }
    return part;
}

// Compares in degrees. The default 1e-9 is about 0.1 mm on the ground, enough for values that pass
// through unconverted. A NaN coordinate makes the comparison false, so it counts as a mismatch.
bool shpNear(const QGeoCoordinate &c, double lat, double lon, double tolerance = 1e-9)
{
    return std::fabs(c.latitude() - lat) <= tolerance && std::fabs(c.longitude() - lon) <= tolerance;
}

} // namespace

// Tests for SHPFileHelper that work on real files in one shared temporary directory. Each test
// uses base names of its own there, which keeps leftovers of one from being read by another.
class TestSHPFileHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void projection_data();
    void projection();
    void wgs84Polygons();
    void utmPolygonMatchesGeoConvert();
    void polylinesWithZ();
    void wrongShapeType();
    void upperCaseSuffix();
    void outOfRangeCoordinatesRefused();

private:
    // Created with the test object and deleted with its contents when that object is destroyed, so
    // the tests do not clean up after themselves.
    QTemporaryDir _dir;
};

// A failure here makes QtTest skip the remaining test functions, so they can rely on the directory
// being there.
void TestSHPFileHelper::initTestCase()
{
    QVERIFY(_dir.isValid());
}

// Rows are PRJ texts with the expected verdict. Zone 0 stands for geographic coordinates; for
// rejected texts the zone and hemisphere columns are fillers that projection() does not compare.
void TestSHPFileHelper::projection_data()
{
    QTest::addColumn<QString>("prj");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("zone");
    QTest::addColumn<bool>("southern");
    QTest::addColumn<QString>("error");

    // Compared as a whole string, so a change to the wording in the helper has to be repeated here
    // character for character.
    const QString utmFormat = QStringLiteral("SHP file load failed. UTM projection is not in supported format. Must be PROJCS[\"WGS_1984_UTM_Zone_##N/S");
    QTest::newRow("wgs84") << QString::fromLatin1(kWgs84Prj) << true << 0 << false << QString();
    QTest::newRow("utm 33S") << QStringLiteral("PROJCS[\"WGS_1984_UTM_Zone_33S\",GEOGCS[\"GCS_WGS_1984\"]]") << true << 33 << true << QString();
    // A zone of one digit, without a leading zero, must parse as well as a zone of two digits.
    QTest::newRow("utm 7N") << QStringLiteral("PROJCS[\"WGS_1984_UTM_Zone_7N\",GEOGCS[\"GCS_WGS_1984\"]]") << true << 7 << false << QString();
    // UTM zones run from 1 to 60, so this row and the next sit just outside either end of the
    // range.
    QTest::newRow("utm 61") << QStringLiteral("PROJCS[\"WGS_1984_UTM_Zone_61N\"]") << false << 0 << false << utmFormat;
    QTest::newRow("utm 0") << QStringLiteral("PROJCS[\"WGS_1984_UTM_Zone_0N\"]") << false << 0 << false << utmFormat;
    QTest::newRow("utm no letter") << QStringLiteral("PROJCS[\"WGS_1984_UTM_Zone_33\"]") << false << 0 << false << utmFormat;
    // A well-formed projection on another datum gets a different message from a malformed WGS84
    // zone: it quotes the PROJCS name and advises converting the file.
    QTest::newRow("etrs89") << QStringLiteral("PROJCS[\"ETRS_1989_UTM_Zone_32N\",GEOGCS[\"GCS_ETRS_1989\"]]") << false << 0 << false
                            << QStringLiteral("SHP file load failed. Unsupported projection: ETRS_1989_UTM_Zone_32N. Supported projections are: WGS84 (GEOGCS[\"GCS_WGS_1984\"]) and UTM (PROJCS[\"WGS_1984_UTM_Zone_##N/S\"]). Convert your shapefile to WGS84 using QGIS or ogr2ogr.");
    QTest::newRow("garbage") << QStringLiteral("hello") << false << 0 << false
                             << QStringLiteral("SHP file load failed. Unable to parse projection from PRJ file. Supported projections are: WGS84 (GEOGCS[\"GCS_WGS_1984\"]) and UTM (PROJCS[\"WGS_1984_UTM_Zone_##N/S\"]).");
}

void TestSHPFileHelper::projection()
{
    QFETCH(QString, prj);
    QFETCH(bool, ok);
    QFETCH(int, zone);
    QFETCH(bool, southern);
    QFETCH(QString, error);

    // The same file serves all rows. Opening it WriteOnly truncates it, so no text of a longer
    // earlier row survives.
    QFile file(_dir.filePath(QStringLiteral("proj.prj")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(prj.toUtf8() + "\nsecond line ignored\n");
    // Closing flushes the text to disk before the helper opens the file by its path.
    file.close();

    // Start values that the wgs84 row (zone 0, northern) contradicts, so that row passes only if
    // the helper really assigns both outputs.
    int zoneOut = -1;
    bool southernOut = true;
    QString errorOut;
    // No proj.shp exists at this point. The check works from the path alone: it tests the suffix
    // and reads the .prj beside it.
    QCOMPARE(SHPFileHelper::_validateProjection(_dir.filePath(QStringLiteral("proj.shp")), zoneOut, southernOut, errorOut), ok);
    QCOMPARE(errorOut, error);
    if (ok) {
        QCOMPARE(zoneOut, zone);
        QCOMPARE(southernOut, southern);
    }

    // A valid or invalid proj.prj is present here, yet the .shx suffix must be refused with its
    // own message.
    QVERIFY(!SHPFileHelper::_validateProjection(_dir.filePath(QStringLiteral("proj.shx")), zoneOut, southernOut, errorOut));
    QCOMPARE(errorOut, QStringLiteral("SHP file load failed. File is not a .shp file: %1").arg(_dir.filePath(QStringLiteral("proj.shx"))));
    // With a right suffix but no companion, the error names the missing .prj and not the .shp that
    // was passed in.
    QVERIFY(!SHPFileHelper::_validateProjection(_dir.filePath(QStringLiteral("none.shp")), zoneOut, southernOut, errorOut));
    QCOMPARE(errorOut, QStringLiteral("SHP file load failed. File not found: %1").arg(_dir.filePath(QStringLiteral("none.prj"))));
}

void TestSHPFileHelper::wgs84Polygons()
{
    // Ring 1: closed square (5 points, last = first); ring 2: two-part polygon (outer + hole).
    const Part square = lonLatPart({{8.0, 47.0}, {8.0, 47.001}, {8.001, 47.001}, {8.001, 47.0}, {8.0, 47.0}});
    // The outer ring runs clockwise and the hole counter-clockwise, which is how the shapefile
    // format tells them apart.
    const Part outer = lonLatPart({{9.0, 46.0}, {9.0, 46.01}, {9.01, 46.01}, {9.01, 46.0}, {9.0, 46.0}});
    const Part hole = lonLatPart({{9.004, 46.004}, {9.006, 46.004}, {9.006, 46.006}, {9.004, 46.006}, {9.004, 46.004}});
    const QString base = _dir.filePath(QStringLiteral("wgs84"));
    QVERIFY(writeShapefile(base, SHPT_POLYGON, {{square}, {outer, hole}}, kWgs84Prj));

    QList<Ring> polygons;
    QString error;
    // The filter distance is 5 m while the sides of the square are roughly 76 m and 111 m long, so
    // the filter can remove just the closing vertex, at distance zero from the first.
    QVERIFY2(SHPFileHelper::loadPolygonsFromFile(base + QStringLiteral(".shp"), polygons, error, 5.0), qPrintable(error));
    QCOMPARE(polygons.size(), 2);
    QCOMPARE(polygons.at(0).size(), 4); // closing vertex dropped
    QVERIFY(shpNear(polygons.at(0).at(0), 47.0, 8.0));
    QCOMPARE(polygons.at(1).size(), 4); // outer ring only
    // The vertices of the hole lie at longitudes 9.004 and 9.006, so a single one slipping into
    // the result fails this check.
    for (const QGeoCoordinate &c : polygons.at(1)) {
        QVERIFY(c.longitude() == 9.0 || c.longitude() == 9.01);
    }

    // The list still holds the result of the first call. Finding 5 points at index 0 also shows
    // that loading replaces the contents and does not append.
    QVERIFY(SHPFileHelper::loadPolygonsFromFile(base + QStringLiteral(".shp"), polygons, error, 0));
    QCOMPARE(polygons.at(0).size(), 5); // without a filter the closing point stays
}

void TestSHPFileHelper::utmPolygonMatchesGeoConvert()
{
    // Here x() is the latitude and y() the longitude, the reverse of lonLatPart, because
    // GeoConvert reads latitude first.
    const QList<QPointF> latLon = {{-30.0, 15.0}, {-29.99, 15.0}, {-29.99, 15.02}, {-30.0, 15.02}, {-30.0, 15.0}};
    QStringList input;
    for (const QPointF &p : latLon) {
        input << QStringLiteral("%1 %2").arg(p.x(), 0, 'f', 9).arg(p.y(), 0, 'f', 9);
    }
    QProcess geoConvert;
    // Asks for UTM output with six decimals of a metre, so rounding in the reference values stays
    // far below the tolerance used at the end.
    geoConvert.start(QStringLiteral("GeoConvert"), {QStringLiteral("-u"), QStringLiteral("-p"), QStringLiteral("6")});
    QVERIFY2(geoConvert.waitForStarted(10000), "GeoConvert missing (install geographiclib-tools)");
    geoConvert.write(input.join(QLatin1Char('\n')).toUtf8() + '\n');
    // GeoConvert reads until end of input; without closing the channel it would keep waiting and
    // waitForFinished would time out.
    geoConvert.closeWriteChannel();
    QVERIFY(geoConvert.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(geoConvert.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), latLon.size());

    Part part;
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Longitude 15 lies in zone floor((15 + 180) / 6) + 1 = 33, and the letter marks the
        // southern hemisphere, matching the PRJ text written below.
        QCOMPARE(fields.at(0), QStringLiteral("33s"));
        part.x << fields.at(1).toDouble();
        part.y << fields.at(2).toDouble();
    }
    const QString base = _dir.filePath(QStringLiteral("utm33s"));
    QVERIFY(writeShapefile(base, SHPT_POLYGON, {{part}}, "PROJCS[\"WGS_1984_UTM_Zone_33S\",GEOGCS[\"GCS_WGS_1984\"],PROJECTION[\"Transverse_Mercator\"]]"));

    QList<Ring> polygons;
    QString error;
    // With the filter off the closing point is kept, so the vertex count must equal the 5 input
    // points.
    QVERIFY2(SHPFileHelper::loadPolygonsFromFile(base + QStringLiteral(".shp"), polygons, error, 0), qPrintable(error));
    QCOMPARE(polygons.size(), 1);
    QCOMPARE(polygons.first().size(), latLon.size());
    // shapelib rewinds the outer ring clockwise; compare as a set of vertices
    for (const QPointF &p : latLon) {
        bool found = false;
        for (const QGeoCoordinate &c : polygons.first()) {
            // The tolerance of 1e-8 degrees, about 1 mm, leaves room for the projection arithmetic
            // that the unconverted WGS84 tests do not have.
            found = found || shpNear(c, p.x(), p.y(), 1e-8);
        }
        QVERIFY2(found, qPrintable(QStringLiteral("%1 %2").arg(p.x()).arg(p.y())));
    }
}

void TestSHPFileHelper::polylinesWithZ()
{
    // The second vertex is 0.00001 degrees, about 1.1 m, north of the first and so under the 5 m
    // filter; the others are hundreds of metres apart.
    Part line = lonLatPart({{8.0, 47.0}, {8.0, 47.00001}, {8.01, 47.01}, {8.02, 47.02}});
    line.z = {100, 101, 150, 200};
    Part single = lonLatPart({{8.5, 47.5}});
    single.z = {5};
    const QString base = _dir.filePath(QStringLiteral("arcz"));
    QVERIFY(writeShapefile(base, SHPT_ARCZ, {{line}, {single}}, kWgs84Prj));

    // Has to be registered before the load. QtTest also fails the test if the message does not
    // appear, so the warning and its zero-based entity number are checked too.
    QTest::ignoreMessage(QtWarningMsg, "Skipping polyline entity 1 with less than 2 vertices");
    QList<Ring> lines;
    QString error;
    QVERIFY2(SHPFileHelper::loadPolylinesFromFile(base + QStringLiteral(".shp"), lines, error, 5.0), qPrintable(error));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().size(), 3); // the vertex 1 m after the first is thinned away
    QCOMPARE(lines.first().at(0).altitude(), 100.0);
    // Index 2 was index 3 in the file. Height 200 there shows that heights move along with their
    // vertices when one is thinned out.
    QCOMPARE(lines.first().at(2).altitude(), 200.0);

    // A polyline file is not a polygon file.
    QVERIFY(!SHPFileHelper::loadPolygonsFromFile(base + QStringLiteral(".shp"), lines, error, 0));
    QCOMPARE(error, QStringLiteral("SHP file load failed. File contains %1, expected Polygon.").arg(QString::fromUtf8(SHPTypeName(SHPT_ARCZ))));
    // The list held one line from the successful load, so an empty list shows that a refused file
    // clears old results.
    QVERIFY(lines.isEmpty());
}

void TestSHPFileHelper::wrongShapeType()
{
    Part ring = lonLatPart({{8.0, 47.0}, {8.0, 47.1}, {8.1, 47.1}, {8.0, 47.0}});
    const QString base = _dir.filePath(QStringLiteral("polygonm"));
    // The measured polygon variant is refused by both loaders; the error names the type found and
    // the one expected.
    QVERIFY(writeShapefile(base, SHPT_POLYGONM, {{ring}}, kWgs84Prj));
    QList<Ring> polygons;
    QString error;
    QVERIFY(!SHPFileHelper::loadPolygonsFromFile(base + QStringLiteral(".shp"), polygons, error, 0));
    QCOMPARE(error, QStringLiteral("SHP file load failed. File contains %1, expected Polygon.").arg(QString::fromUtf8(SHPTypeName(SHPT_POLYGONM))));

    QVERIFY(!SHPFileHelper::loadPolylinesFromFile(base + QStringLiteral(".shp"), polygons, error, 0));
    QCOMPARE(error, QStringLiteral("SHP file load failed. File contains %1, expected Arc.").arg(QString::fromUtf8(SHPTypeName(SHPT_POLYGONM))));

    // A .prj without its shapefile
    QFile prj(_dir.filePath(QStringLiteral("orphan.prj")));
    QVERIFY(prj.open(QIODevice::WriteOnly));
    prj.write(kWgs84Prj);
    prj.close();
    // Shapelib's own error text arrives as a Qt warning. Matching just its prefix keeps the test
    // independent of the rest of the wording.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SHP Error:")));
    // The valid orphan.prj lets the projection check pass, so the failure comes from opening the
    // shapefile itself.
    QVERIFY(!SHPFileHelper::loadPolygonsFromFile(_dir.filePath(QStringLiteral("orphan.shp")), polygons, error, 0));
    QCOMPARE(error, QStringLiteral("SHP file load failed. SHPOpen failed."));
}

void TestSHPFileHelper::upperCaseSuffix()
{
    const Part ring = lonLatPart({{8.0, 47.0}, {8.0, 47.1}, {8.1, 47.1}, {8.0, 47.0}});
    const QString base = _dir.filePath(QStringLiteral("UPPER"));
    QVERIFY(writeShapefile(base, SHPT_POLYGON, {{ring}}, kWgs84Prj));
    QVERIFY(QFile::rename(base + QStringLiteral(".shp"), base + QStringLiteral(".SHP")));
    // The index is renamed to match, while the .prj keeps its lower-case suffix and must still be
    // found.
    QVERIFY(QFile::rename(base + QStringLiteral(".shx"), base + QStringLiteral(".SHX")));
    QList<Ring> polygons;
    QString error;
    QVERIFY2(SHPFileHelper::loadPolygonsFromFile(base + QStringLiteral(".SHP"), polygons, error, 0), qPrintable(error));
    QCOMPARE(polygons.size(), 1);
    QCOMPARE(polygons.first().size(), 4);
}

// Covers bad vertices mixed with good ones, an object with no good vertex beside a usable one, and
// a file with nothing usable.
void TestSHPFileHelper::outOfRangeCoordinatesRefused()
{
    // As in KML: a vertex whose latitude or longitude is out of range or not a number is refused;
    // the valid ones of the same shape stay.
    const double nan = std::nan("");
    Part line = lonLatPart({{8.0, 47.0}, {nan, 47.0}, {8.0, 95.0}, {200.0, 47.0}, {8.0, -nan}, {8.001, 47.0},
                            {-181.0, 47.0}, {8.002, 47.001}});
    // Height 2.0 belongs to the vertex at index 5, the second one expected to survive. The last
    // vertex has a valid position but a NaN height, and it must be dropped too.
    line.z = {1.0, 1.0, 1.0, 1.0, 1.0, 2.0, 1.0, nan};
    const Part allBad = lonLatPart({{nan, nan}, {400.0, -400.0}});
    const QString base = _dir.filePath(QStringLiteral("out_of_range"));
    QVERIFY(writeShapefile(base, SHPT_ARCZ, {{line}, {allBad}}, kWgs84Prj));

    QList<Ring> polylines;
    QString error;
    QVERIFY2(SHPFileHelper::loadPolylinesFromFile(base + QStringLiteral(".shp"), polylines, error, 0), qPrintable(error));
    QCOMPARE(polylines.size(), 1);
    // Of eight vertices, indexes 0 and 5 remain. Indexes 1 and 4 are NaN, 2 has latitude 95, 3 and
    // 6 have longitudes 200 and -181, and 7 has the NaN height.
    QCOMPARE(polylines.at(0).size(), 2);
    QVERIFY(shpNear(polylines.at(0).at(0), 47.0, 8.0));
    QVERIFY(shpNear(polylines.at(0).at(1), 47.0, 8.001));
    QCOMPARE(polylines.at(0).at(1).altitude(), 2.0);

    // Nothing valid at all: the file is refused.
    const QString worst = _dir.filePath(QStringLiteral("all_bad"));
    QVERIFY(writeShapefile(worst, SHPT_ARC, {{allBad}}, kWgs84Prj));
    // The same object that was merely left out above now makes the load fail, since no other line
    // is left to return.
    QVERIFY(!SHPFileHelper::loadPolylinesFromFile(worst + QStringLiteral(".shp"), polylines, error, 0));
    QCOMPARE(error, QStringLiteral("SHP file load failed. No valid polylines found."));
}

QTEST_GUILESS_MAIN(TestSHPFileHelper)
#include "tst_SHPFileHelper.moc"
