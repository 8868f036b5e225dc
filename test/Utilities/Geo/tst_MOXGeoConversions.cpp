// Coordinate conversions checked against GeographicLib's own command-line tools (GeoConvert,
// CartConvert, GeodSolve), which the test runs itself, plus the text forms (MGRS spacing, DMS).

#include "MOXGeo.h"

#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include <cmath>

namespace {

// Sends the same positions through MOXGeo and through a GeographicLib tool and compares the
// answers line by line. The GeoPoint table feeds most of these comparisons: latLonLine() writes a
// point as tool input, runTool() returns the output lines, and line i of the output belongs to
// input i. The remaining tests run no tool. They compare with fixed values or, for the MGRS text
// and the ground distance, check a property over many random moves from a fixed seed.
struct GeoPoint
{
    const char *name;
    double lat;
    double lon;
};

// Poles, UPS regions, the Norway and Svalbard zone exceptions, zone and band edges, ±180°.
const GeoPoint kPoints[] = {
    {"Zurich", 47.3977, 8.5456},
    {"North pole", 90.0, 0.0},
    {"South pole", -90.0, 0.0},
    {"UPS north", 85.0, 10.0},
    {"UPS south", -85.0, -179.9999},
    {"UPS edge south", -80.5, 33.3},
    {"UTM top band X", 83.9, 20.0},
    {"UTM bottom band C", -79.9, 45.0},
    {"Svalbard 31X", 78.0, 8.0},
    {"Svalbard 33X", 78.0, 15.0},
    {"Svalbard 33X east", 78.0, 20.0},
    {"Svalbard 35X", 78.0, 35.0},
    {"Svalbard 37X", 78.0, 40.0},
    {"Norway 32V", 60.0, 4.0},
    {"Norway 31V", 60.0, 2.0},
    {"Equator +180", 0.0, 180.0},
    {"Equator -180", 0.0, -180.0},
    {"North near +180", 45.0, 179.99999},
    {"South near -180", -45.0, -179.99999},
    {"Sydney", -33.8688, 151.2093},
    {"Just south of equator", -0.0001, -78.5},
    {"Zone edge 6E", 12.0, 6.0},
};

// Returns the non-empty lines of the tool's standard output. A missing tool, a failed start and a
// timeout all give an empty list, so callers compare the number of lines with their input first;
// that check then fails the test and also keeps the later indexing in range.
QStringList runTool(const QString &tool, const QStringList &arguments, const QStringList &inputLines)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty()) {
        qWarning() << tool << "not found (install geographiclib-tools)";
        return {};
    }
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForStarted(10000)) {
        return {};
    }
    process.write(inputLines.join(QLatin1Char('\n')).toUtf8() + '\n');
    // The tool reads until the end of its input. Without closing the channel it would keep
    // waiting, and waitForFinished() would run into its timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString latLonLine(const GeoPoint &p)
{
    // Seventeen significant digits bring a double back unchanged, so the tool works on exactly the
    // value MOXGeo gets.
    return QStringLiteral("%1 %2").arg(p.lat, 0, 'g', 17).arg(p.lon, 0, 'g', 17);
}

} // namespace

class TestMOXGeoConversions : public QObject
{
    Q_OBJECT

private slots:
    void utmMatchesGeoConvert();
    void mgrsMatchesGeoConvert();
    void reverseConversionsMatchGeoConvert();
    void localCartesianMatchesCartConvert();
    void geodesicDistanceMatchesGeodSolve();
    void dmsMatchesGeoConvert();

    void nedEdgeCases();
    void enuWithoutOriginAltitudeIsNaN();
    void utmFailures();
    void mgrsForms();
    void mgrsTextHoldsWithinItsDistance_data();
    void mgrsTextHoldsWithinItsDistance();
    void groundDistanceBoundIsNeverShort_data();
    void groundDistanceBoundIsNeverShort();
    void dmsFormatting_data();
    void dmsFormatting();
    void dmsParsing_data();
    void dmsParsing();
};

void TestMOXGeoConversions::utmMatchesGeoConvert()
{
    QStringList input;
    for (const GeoPoint &p : kPoints) {
        input << latLonLine(p);
    }
    // With -u the tool prints zone, easting and northing; -p 4 gives a tenth of a millimetre,
    // finer than the 1 mm tolerance below.
    const QStringList out = runTool(QStringLiteral("GeoConvert"), {QStringLiteral("-u"), QStringLiteral("-p"), QStringLiteral("4")}, input);
    QCOMPARE(out.size(), qsizetype(std::size(kPoints)));

    for (qsizetype i = 0; i < out.size(); ++i) {
        const GeoPoint &p = kPoints[i];
        const QStringList fields = out.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(fields.size(), 3);
        const QString zoneText = fields.at(0).chopped(1);
        // The first field is the zone followed by the hemisphere letter: "32n" gives 32. UPS
        // positions have the letter alone, so the text left after chopping is empty and stands for
        // zone 0.
        const int expectedZone = zoneText.isEmpty() ? 0 : zoneText.toInt();
        const bool expectedNorth = fields.at(0).endsWith(QLatin1Char('n'));

        double easting = -1;
        double northing = -1;
        const int zone = MOXGeo::convertGeoToUTM(QGeoCoordinate(p.lat, p.lon), easting, northing);
        QVERIFY2(zone == expectedZone, qPrintable(QStringLiteral("%1: zone %2, GeoConvert %3").arg(p.name).arg(zone).arg(out.at(i))));
        QVERIFY2(std::fabs(easting - fields.at(1).toDouble()) < 1e-3, p.name);
        QVERIFY2(std::fabs(northing - fields.at(2).toDouble()) < 1e-3, p.name);
        // The hemisphere is the sign of the latitude.
        QCOMPARE(p.lat >= 0, expectedNorth);
    }
}

void TestMOXGeoConversions::mgrsMatchesGeoConvert()
{
    QStringList input;
    for (const GeoPoint &p : kPoints) {
        input << latLonLine(p);
    }
    const QStringList out = runTool(QStringLiteral("GeoConvert"), {QStringLiteral("-m"), QStringLiteral("-p"), QStringLiteral("0")}, input);
    QCOMPARE(out.size(), qsizetype(std::size(kPoints)));
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QString ours = MOXGeo::convertGeoToMGRS(QGeoCoordinate(kPoints[i].lat, kPoints[i].lon));
        // The tool prints the reference without spaces, so ours is compacted before the
        // comparison. Precision 0 means whole metres, hence five digits each for easting and
        // northing.
        QCOMPARE(QString(ours).remove(QLatin1Char(' ')), out.at(i).trimmed());
        // letters, five easting digits, five northing digits
        const QStringList blocks = ours.split(QLatin1Char(' '));
        // "32TMT 65711 49460" splits into three blocks. The size of the first is not checked,
        // because UPS references carry no zone digits.
        QCOMPARE(blocks.size(), 3);
        QCOMPARE(blocks.at(1).size(), 5);
        QCOMPARE(blocks.at(2).size(), 5);
    }
}

void TestMOXGeoConversions::reverseConversionsMatchGeoConvert()
{
    // UTM/UPS text and MGRS text of every point, converted back by both sides.
    QStringList utmInput;
    QStringList mgrsInput;
    QList<int> zones;
    QList<bool> south;
    QList<QPointF> utm;
    for (const GeoPoint &p : kPoints) {
        double e = 0;
        double n = 0;
        const int zone = MOXGeo::convertGeoToUTM(QGeoCoordinate(p.lat, p.lon), e, n);
        zones << zone;
        south << (p.lat < 0);
        // MOXGeo gets these unrounded doubles back, while the tool reads six decimals. The
        // difference is at most half a micrometre, far below the 1e-9 degree tolerance, which is
        // about 0.1 mm of latitude.
        utm << QPointF(e, n);
        // Builds the form GeoConvert reads: zone 32 in the north becomes "32n", and zone 0 (UPS)
        // becomes just "n" or "s". Latitude 0 counts as north, in line with the south list.
        const QString zoneText = (zone == 0 ? QString() : QString::number(zone)) + (p.lat < 0 ? QLatin1Char('s') : QLatin1Char('n'));
        utmInput << QStringLiteral("%1 %2 %3").arg(zoneText).arg(e, 0, 'f', 6).arg(n, 0, 'f', 6);
        mgrsInput << MOXGeo::convertGeoToMGRS(QGeoCoordinate(p.lat, p.lon)).remove(QLatin1Char(' '));
    }
    // Without an output option GeoConvert prints latitude and longitude in decimal degrees, here
    // with more decimals than the tolerance needs.
    const QStringList utmOut = runTool(QStringLiteral("GeoConvert"), {QStringLiteral("-p"), QStringLiteral("9")}, utmInput);
    const QStringList mgrsOut = runTool(QStringLiteral("GeoConvert"), {QStringLiteral("-p"), QStringLiteral("9")}, mgrsInput);
    QCOMPARE(utmOut.size(), utmInput.size());
    QCOMPARE(mgrsOut.size(), mgrsInput.size());

    for (qsizetype i = 0; i < utmInput.size(); ++i) {
        // All meridians meet at a pole, so the longitude that comes back there carries no meaning
        // and is left out of the comparison.
        const bool pole = std::fabs(kPoints[i].lat) == 90.0;
        const QStringList expected = utmOut.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The altitude is preset to a recognisable value, because the conversion may set only
        // latitude and longitude.
        QGeoCoordinate coord(0, 0, 123.0);
        QVERIFY(MOXGeo::convertUTMToGeo(utm.at(i).x(), utm.at(i).y(), zones.at(i), south.at(i), coord));
        QVERIFY2(std::fabs(coord.latitude() - expected.at(0).toDouble()) < 1e-9, kPoints[i].name);
        if (!pole) {
            // The remainder makes both names of the antimeridian equal: 180 against -180 differs
            // by 360, which leaves 0.
            QVERIFY2(std::fabs(std::remainder(coord.longitude() - expected.at(1).toDouble(), 360.0)) < 1e-9, kPoints[i].name);
        }
        QCOMPARE(coord.altitude(), 123.0); // untouched

        const QStringList expectedM = mgrsOut.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QGeoCoordinate fromMgrs;
        // The text names a one-metre square and not the original point, so the result is compared
        // with what the tool makes of the same text, not with kPoints.
        QVERIFY(MOXGeo::convertMGRSToGeo(mgrsInput.at(i), fromMgrs));
        QVERIFY2(std::fabs(fromMgrs.latitude() - expectedM.at(0).toDouble()) < 1e-9, kPoints[i].name);
        if (!pole) {
            QVERIFY2(std::fabs(std::remainder(fromMgrs.longitude() - expectedM.at(1).toDouble(), 360.0)) < 1e-9, kPoints[i].name);
        }
    }
}

void TestMOXGeoConversions::localCartesianMatchesCartConvert()
{
    const QGeoCoordinate origin(47.39, 8.54, 500.0);
    QStringList input;
    QList<QGeoCoordinate> coords;
    for (const GeoPoint &p : kPoints) {
        // A local frame is checked near its origin only. Of the table just Zurich lies within 5
        // degrees, so the three coordinates added below supply more distances and heights, one of
        // them below sea level.
        if (std::fabs(p.lat - origin.latitude()) > 5 || std::fabs(p.lon - origin.longitude()) > 5) {
            continue;
        }
        coords << QGeoCoordinate(p.lat, p.lon, 400.0);
    }
    coords << QGeoCoordinate(47.40, 8.55, 650.0) << QGeoCoordinate(47.0, 9.0, -20.0) << QGeoCoordinate(48.5, 7.1, 3000.0);
    for (const QGeoCoordinate &c : coords) {
        input << QStringLiteral("%1 %2 %3").arg(c.latitude(), 0, 'g', 17).arg(c.longitude(), 0, 'g', 17).arg(c.altitude(), 0, 'g', 17);
    }
    // The arguments after -l repeat the origin above as text and must be changed together with it.
    const QStringList out = runTool(QStringLiteral("CartConvert"),
                                    {QStringLiteral("-l"), QStringLiteral("47.39"), QStringLiteral("8.54"), QStringLiteral("500"),
                                     QStringLiteral("-p"), QStringLiteral("6")},
                                    input);
    QCOMPARE(out.size(), coords.size());
    for (qsizetype i = 0; i < coords.size(); ++i) {
        const QStringList enu = out.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        double x = 0;
        double y = 0;
        double z = 0;
        MOXGeo::convertGeoToNed(coords.at(i), origin, x, y, z);
        // The tool prints east, north, up, while x, y, z are north, east, down. So x belongs to
        // field 1, y to field 0, and z plus the up value must come to zero.
        QVERIFY(std::fabs(x - enu.at(1).toDouble()) < 1e-5);
        QVERIFY(std::fabs(y - enu.at(0).toDouble()) < 1e-5);
        QVERIFY(std::fabs(z + enu.at(2).toDouble()) < 1e-5);

        const QVector3D v = MOXGeo::convertGeoToEnu(coords.at(i), origin);
        // QVector3D stores floats. At the roughly 120 km of the farthest coordinate neighbouring
        // floats are almost 8 mm apart, so the tolerance is a centimetre here instead of the 1e-5
        // used for the doubles.
        QVERIFY(std::fabs(v.x() - enu.at(0).toDouble()) < 0.01);
        QVERIFY(std::fabs(v.y() - enu.at(1).toDouble()) < 0.01);
        QVERIFY(std::fabs(v.z() - enu.at(2).toDouble()) < 0.01);

        QGeoCoordinate back;
        // Takes the NED result back through the inverse, which must return the starting
        // coordinate, including its altitude.
        MOXGeo::convertNedToGeo(x, y, z, origin, back);
        QVERIFY(std::fabs(back.latitude() - coords.at(i).latitude()) < 1e-9);
        QVERIFY(std::fabs(back.longitude() - coords.at(i).longitude()) < 1e-9);
        QVERIFY(std::fabs(back.altitude() - coords.at(i).altitude()) < 1e-4);
    }
}

void TestMOXGeoConversions::geodesicDistanceMatchesGeodSolve()
{
    // Besides ordinary distances the pairs cover a short hop across the antimeridian, two exactly
    // antipodal points near the poles, and identical points, whose distance is 0.
    const QList<QPair<QGeoCoordinate, QGeoCoordinate>> pairs = {
        {QGeoCoordinate(47.3977, 8.5456), QGeoCoordinate(47.5, 9.0)},
        {QGeoCoordinate(0.0, 179.9), QGeoCoordinate(0.0, -179.9)},
        {QGeoCoordinate(89.9, 0.0), QGeoCoordinate(-89.9, 180.0)},
        {QGeoCoordinate(-33.8688, 151.2093), QGeoCoordinate(51.4769, -0.0005)},
        {QGeoCoordinate(10.0, 10.0), QGeoCoordinate(10.0, 10.0)},
    };
    QStringList input;
    for (const auto &pair : pairs) {
        input << QStringLiteral("%1 %2 %3 %4")
                     .arg(pair.first.latitude(), 0, 'g', 17)
                     .arg(pair.first.longitude(), 0, 'g', 17)
                     .arg(pair.second.latitude(), 0, 'g', 17)
                     .arg(pair.second.longitude(), 0, 'g', 17);
    }
    const QStringList out = runTool(QStringLiteral("GeodSolve"), {QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("6")}, input);
    QCOMPARE(out.size(), pairs.size());
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        // With -i each output line holds the azimuths at both ends and then the distance in
        // metres, so the distance is field 2.
        const double expected = out.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts).at(2).toDouble();
        QVERIFY(std::fabs(MOXGeo::geodesicDistance(pairs.at(i).first, pairs.at(i).second) - expected) < 1e-5);
    }
}

void TestMOXGeoConversions::dmsMatchesGeoConvert()
{
    // GeoConvert -d -p 1 prints hundredths of a second, as the DMS text does.
    const QList<QPair<double, double>> values = {{47.3977, 8.5456}, {-33.123456, 151.98765}, {0.000001, -179.999}, {-89.87654321, 0.5}};
    QStringList input;
    for (const auto &v : values) {
        // Fixed notation keeps 0.000001 free of an exponent.
        input << QStringLiteral("%1 %2").arg(v.first, 0, 'f', 12).arg(v.second, 0, 'f', 12);
    }
    const QStringList out = runTool(QStringLiteral("GeoConvert"), {QStringLiteral("-d"), QStringLiteral("-p"), QStringLiteral("1")}, input);
    QCOMPARE(out.size(), values.size());
    static const QRegularExpression dms(QStringLiteral("^(\\d+)d(\\d+)'([\\d.]+)\"([NSEW])$"));
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QStringList parts = out.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int k = 0; k < 2; ++k) {
            const QRegularExpressionMatch m = dms.match(parts.at(k));
            QVERIFY2(m.hasMatch(), qPrintable(parts.at(k)));
            // The tool pads with zeros and puts no spaces between the parts. Going through numbers
            // removes the padding, so 008d32'44.16"E becomes 8° 32' 44.16" E, the form MOXGeo
            // writes.
            const QString expected = QStringLiteral("%1\u00B0 %2' %3\" %4")
                                         .arg(m.captured(1).toInt())
                                         .arg(m.captured(2).toInt())
                                         .arg(QString::number(m.captured(3).toDouble(), 'f', 2))
                                         .arg(m.captured(4));
            const double value = (k == 0) ? values.at(i).first : values.at(i).second;
            // The first field is the latitude and the second the longitude; the flag decides
            // between N/S and E/W.
            QCOMPARE(MOXGeo::convertDecimalDegreesToDMS(value, k == 0), expected);
        }
    }
}

void TestMOXGeoConversions::nedEdgeCases()
{
    double x = 1;
    double y = 1;
    double z = 1;
    const QGeoCoordinate origin(47.0, 8.0, 100.0);
    MOXGeo::convertGeoToNed(origin, origin, x, y, z);
    // QCOMPARE compares doubles relative to their size, so against 0.0 nothing but zero passes.
    // The starting values of 1 show that all three outputs are written.
    QCOMPARE(x, 0.0);
    QCOMPARE(y, 0.0);
    QCOMPARE(z, 0.0);

    // Neither coordinate has an altitude, yet the result must be finite, since a NaN would fail
    // each comparison below. A step of 0.001 degrees due north is about 111 m, so x lies between
    // 100 and 120 and y stays near 0.
    MOXGeo::convertGeoToNed(QGeoCoordinate(47.001, 8.0), QGeoCoordinate(47.0, 8.0), x, y, z);
    QVERIFY(std::fabs(z) < 0.1);
    QVERIFY(x > 100 && x < 120);
    QVERIFY(std::fabs(y) < 1e-6);

    // A NaN origin altitude counts as 0 on the way back.
    QGeoCoordinate back;
    // Down is positive, so z = -10 lies 10 m above the origin.
    MOXGeo::convertNedToGeo(0, 0, -10, QGeoCoordinate(47.0, 8.0), back);
    QVERIFY(std::fabs(back.altitude() - 10.0) < 1e-6);
}

void TestMOXGeoConversions::enuWithoutOriginAltitudeIsNaN()
{
    // Unlike convertGeoToNed() in the test above, a missing origin altitude is not taken as 0
    // here: all three components become NaN.
    const QVector3D v = MOXGeo::convertGeoToEnu(QGeoCoordinate(47.001, 8.0, 10.0), QGeoCoordinate(47.0, 8.0));
    QVERIFY(std::isnan(v.x()) && std::isnan(v.y()) && std::isnan(v.z()));
    const QVector3D bad = MOXGeo::convertGeoToEnu(QGeoCoordinate(95.0, 8.0, 10.0), QGeoCoordinate(47.0, 8.0, 0.0));
    QVERIFY(std::isnan(bad.x()));
}

void TestMOXGeoConversions::utmFailures()
{
    double e = 7;
    double n = 8;
    // Latitude 95 is out of range. Zone 0 is also the answer for UPS positions, so it is the
    // unchanged 7 and 8 that set this failure apart.
    QCOMPARE(MOXGeo::convertGeoToUTM(QGeoCoordinate(95.0, 0.0), e, n), 0);
    QCOMPARE(e, 7.0);
    QCOMPARE(n, 8.0);

    QGeoCoordinate coord(1.0, 2.0);
    // UTM zones run from 1 to 60 and 0 stands for UPS, so 61 and -1 are the nearest values on
    // either side that must be refused. The coordinate keeps its old content.
    QVERIFY(!MOXGeo::convertUTMToGeo(500000, 0, 61, false, coord));
    QCOMPARE(coord, QGeoCoordinate(1.0, 2.0));
    QVERIFY(!MOXGeo::convertUTMToGeo(500000, 0, -1, false, coord));
}

void TestMOXGeoConversions::mgrsForms()
{
    QVERIFY(MOXGeo::convertGeoToMGRS(QGeoCoordinate(95.0, 0.0)).isEmpty());
    QCOMPARE(MOXGeo::convertGeoToMGRS(QGeoCoordinate(47.3977, 8.5456)), QStringLiteral("32TMT 65711 49460"));

    QGeoCoordinate spaced;
    QGeoCoordinate compact;
    QGeoCoordinate lower;
    QVERIFY(MOXGeo::convertMGRSToGeo(QStringLiteral("32TMT 65711 49460"), spaced));
    QVERIFY(MOXGeo::convertMGRSToGeo(QStringLiteral("32TMT6571149460"), compact));
    // Lower case is accepted, and so is white space of any kind, tabs and line breaks included,
    // before, between and after the blocks.
    QVERIFY(MOXGeo::convertMGRSToGeo(QStringLiteral("  32tmt\t65711\n49460 "), lower));
    QCOMPARE(spaced, compact);
    QCOMPARE(spaced, lower);
    // The reference is good to one metre, and 1e-5 degrees is about 1.1 m of latitude.
    QVERIFY(std::fabs(spaced.latitude() - 47.3977) < 1e-5);
    QVERIFY(std::fabs(spaced.longitude() - 8.5456) < 1e-5);

    QGeoCoordinate untouched(1, 2);
    // Unreadable and empty text both return false, and the single comparison afterwards shows that
    // neither call touched the output.
    QVERIFY(!MOXGeo::convertMGRSToGeo(QStringLiteral("not a reference"), untouched));
    QVERIFY(!MOXGeo::convertMGRSToGeo(QString(), untouched));
    QCOMPARE(untouched, QGeoCoordinate(1, 2));
}

void TestMOXGeoConversions::dmsFormatting_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("isLatitude");
    QTest::addColumn<QString>("expected");
    // 0.3977 degrees are 23.862 minutes, and 0.862 minutes are 51.72 seconds.
    QTest::newRow("latitude") << 47.3977 << true << QStringLiteral("47\u00B0 23' 51.72\" N");
    QTest::newRow("west") << -122.5 << false << QStringLiteral("122\u00B0 30' 0.00\" W");
    // The value is 0.0036 seconds short of 11 degrees. Rounded to hundredths, 59.9964 seconds
    // become 60.00, which has to carry through the minutes into the degrees and never show as 60.
    QTest::newRow("rounds up to whole degree") << 10.999999 << true << QStringLiteral("11\u00B0 0' 0.00\" N");
    QTest::newRow("negative zero is north") << -0.0 << true << QStringLiteral("0\u00B0 0' 0.00\" N");
    // This is -0.0036 seconds, which rounds to 0.00. The letter follows the rounded value, so no
    // "0° 0' 0.00" W" appears.
    QTest::newRow("tiny negative rounds to east zero") << -0.000001 << false << QStringLiteral("0\u00B0 0' 0.00\" E");
    QTest::newRow("south") << -33.5 << true << QStringLiteral("33\u00B0 30' 0.00\" S");
    // NaN has no text form and gives an empty string.
    QTest::newRow("not a number") << qQNaN() << true << QString();
}

void TestMOXGeoConversions::dmsFormatting()
{
    QFETCH(double, value);
    QFETCH(bool, isLatitude);
    QFETCH(QString, expected);
    QCOMPARE(MOXGeo::convertDecimalDegreesToDMS(value, isLatitude), expected);
}

void TestMOXGeoConversions::dmsParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isLatitude");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    // 47 + 23/60 + 51.72/3600 = 47.3977. The rows up to "91 as longitude" must parse, and those
    // after it must fail and return 0.
    QTest::newRow("plain with letter") << QStringLiteral("47 23 51.72 N") << true << true << 47.3977;
    QTest::newRow("symbols, letter first") << QStringLiteral("N47\u00B023'51.72\"") << true << true << 47.3977;
    QTest::newRow("primes") << QStringLiteral("47\u00BA 23\u2032 51.72\u2033 n") << true << true << 47.3977;
    QTest::newRow("minus") << QStringLiteral("-47 23 51.72") << true << true << -47.3977;
    QTest::newRow("south letter") << QStringLiteral("47 23 51.72 S") << true << true << -47.3977;
    QTest::newRow("decimal degrees") << QStringLiteral("  12.5 ") << false << true << 12.5;
    // Minutes may have a fraction when no seconds follow: 8 + 30.5/60 = 8.50833.
    QTest::newRow("degrees and decimal minutes") << QStringLiteral("8 30.5 E") << false << true << 8.5083333333333333;
    QTest::newRow("ordinal indicator as degree sign") << QStringLiteral("47\u00BA") << true << true << 47.0;
    QTest::newRow("91 as longitude") << QStringLiteral("91") << false << true << 91.0;
    // The sign and the letter both give the hemisphere, so only one of them may be present, even
    // when they agree.
    QTest::newRow("minus with letter") << QStringLiteral("-47 23 51.72 S") << true << false << 0.0;
    // Only the last number may have a fraction. The next row checks the same rule for minutes
    // followed by seconds.
    QTest::newRow("fractional degrees with minutes") << QStringLiteral("47.5 30") << true << false << 0.0;
    QTest::newRow("fractional minutes with seconds") << QStringLiteral("47 30.5 10") << true << false << 0.0;
    // Minutes and seconds must stay below 60; a full 60 is refused, not carried over.
    QTest::newRow("minutes 60") << QStringLiteral("47 60") << true << false << 0.0;
    QTest::newRow("seconds 60") << QStringLiteral("47 10 60") << true << false << 0.0;
    // The same text passes as a longitude above, so the limit depends on isLatitude: 90 for
    // latitudes.
    QTest::newRow("91 as latitude") << QStringLiteral("91") << true << false << 0.0;
    QTest::newRow("E for latitude") << QStringLiteral("47 23 E") << true << false << 0.0;
    QTest::newRow("four numbers") << QStringLiteral("47 23 51 2") << true << false << 0.0;
    QTest::newRow("empty") << QStringLiteral("   ") << true << false << 0.0;
    QTest::newRow("not a number") << QStringLiteral("47 2x") << true << false << 0.0;
    QTest::newRow("infinite") << QStringLiteral("inf") << false << false << 0.0;
    QTest::newRow("letter only") << QStringLiteral("N") << true << false << 0.0;
}

void TestMOXGeoConversions::dmsParsing()
{
    QFETCH(QString, text);
    QFETCH(bool, isLatitude);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    // Starts as the opposite of the expected flag, so a call that never writes it fails the
    // comparison.
    bool parsed = !ok;
    const double value = MOXGeo::convertDMSToDecimalDegrees(text, isLatitude, &parsed);
    QCOMPARE(parsed, ok);
    QVERIFY2(std::fabs(value - expected) < 1e-9, qPrintable(QString::number(value, 'g', 17)));
}

void TestMOXGeoConversions::mgrsTextHoldsWithinItsDistance_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    // The step is in metres. The last column asks for a minimum share of kept texts; false means
    // the share is not checked, not that nothing is kept.
    QTest::addColumn<double>("longestStep");
    QTest::addColumn<bool>("someKept");

    QTest::newRow("Zurich, walking") << 47.3977 << 8.5456 << 0.3 << true;
    QTest::newRow("Zurich, driving") << 47.3977 << 8.5456 << 3.0 << false;
    // The edge rows start a few centimetres from a band or zone boundary, so steps of up to 0.3 m
    // soon carry the walk across. Here 0.0000005 degrees of latitude are about 6 cm.
    QTest::newRow("band edge 48N") << 47.9999995 << 8.5456 << 0.3 << true;
    QTest::newRow("equator") << 0.0000005 << -78.5 << 0.3 << true;
    QTest::newRow("zone edge 6E") << 12.0 << 5.9999995 << 0.3 << true;
    QTest::newRow("Norway 32V west edge") << 60.0 << 3.0000005 << 0.3 << true;
    QTest::newRow("Norway band edge 56N") << 55.9999995 << 4.0 << 0.3 << true;
    QTest::newRow("Svalbard 33X west edge") << 78.0 << 9.0000005 << 0.3 << true;
    QTest::newRow("band X top") << 83.9999985 << 20.0 << 0.3 << false;
    QTest::newRow("band C bottom") << -79.9999985 << 45.0 << 0.3 << false;
    QTest::newRow("south, near -180") << -45.0 << -179.9999995 << 0.3 << true;
    QTest::newRow("UPS north") << 85.0 << 10.0 << 0.3 << false;
}

void TestMOXGeoConversions::mgrsTextHoldsWithinItsDistance()
{
    // A walk of small random steps: wherever the position is no further from the last converted
    // one than the distance that conversion gave, its text must be the same.
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, longestStep);
    QFETCH(bool, someKept);

    // The fixed seed repeats the same walk on each run, so a failing step can be reproduced.
    QRandomGenerator random(66);
    QGeoCoordinate position(lat, lon);
    QGeoCoordinate made = position;
    // made, text and unchangedWithin belong together: the last converted position, its text, and
    // the distance in metres within which that text holds. They may only be replaced as a set.
    double unchangedWithin = 0.0;
    QString text = MOXGeo::convertGeoToMGRS(made, unchangedWithin);
    QVERIFY(!text.isEmpty());
    QVERIFY(unchangedWithin >= 0.0);
    int kept = 0;
    constexpr int steps = 3000;
    for (int step = 0; step < steps; ++step) {
        position = position.atDistanceAndAzimuth(random.generateDouble() * longestStep, random.generateDouble() * 360.0);
        const QString exact = MOXGeo::convertGeoToMGRS(position);
        // An upper bound is needed here. Too long a distance merely costs another conversion, but
        // too short a one would keep a text beyond its limit. With unchangedWithin at 0.4, a bound
        // of 0.3 keeps the text and 0.5 converts again.
        if (MOXGeo::groundDistanceUpperBound(made, position) <= unchangedWithin) {
            QVERIFY2(exact == text, qPrintable(QStringLiteral("step %1: %2 after %3").arg(step).arg(exact, text)));
            ++kept;
        } else {
            made = position;
            text = MOXGeo::convertGeoToMGRS(made, unchangedWithin);
            // Both forms of convertGeoToMGRS() must give the same text for the same position.
            QCOMPARE(text, exact);
        }
    }
    if (someKept) {
        // A distance that was always 0 would pass the check in the loop almost untested. More than
        // 300 of the 3000 steps must therefore have reused the text.
        QVERIFY2(kept > steps / 10, qPrintable(QString::number(kept)));
    }
}

void TestMOXGeoConversions::groundDistanceBoundIsNeverShort_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");

    QTest::newRow("equator") << 0.0 << 10.0;
    QTest::newRow("mid latitude") << 47.4 << 8.5;
    QTest::newRow("high latitude") << 79.0 << 15.0;
    // The start is so close to the antimeridian that the random offsets land on both sides of it.
    // The next row does the same with the equator.
    QTest::newRow("south, across -180") << -45.0 << -179.99995;
    QTest::newRow("across the equator") << 0.00001 << 120.0;
}

void TestMOXGeoConversions::groundDistanceBoundIsNeverShort()
{
    QFETCH(double, lat);
    QFETCH(double, lon);

    QRandomGenerator random(66);
    const QGeoCoordinate from(lat, lon);
    for (int i = 0; i < 500; ++i) {
        // Up to 5 km away in any direction.
        const double toLat = lat + (random.generateDouble() - 0.5) * 0.09;
        double toLon = lon + (random.generateDouble() - 0.5) * 0.09;
        // Brings the longitude back into range, as QGeoCoordinate is invalid beyond 180 degrees:
        // -180.04 becomes 179.96. The two points then have longitudes of opposite sign although
        // they lie close together.
        toLon = (toLon > 180.0) ? toLon - 360.0 : ((toLon < -180.0) ? toLon + 360.0 : toLon);
        const QGeoCoordinate wrapped(toLat, toLon);
        const double geodesic = MOXGeo::geodesicDistance(from, wrapped);
        const double bound = MOXGeo::groundDistanceUpperBound(from, wrapped);
        // The walk test above relies on this: the bound may be too long but not shorter than the
        // true geodesic.
        QVERIFY2(bound >= geodesic, qPrintable(QStringLiteral("%1 < %2").arg(bound).arg(geodesic)));
        // A huge bound would also satisfy the check above, so it may exceed the geodesic by 2
        // percent at most: for 1000 m it must lie between 1000 and 1020. The added micrometre
        // leaves room when the points almost coincide.
        QVERIFY2(bound <= geodesic * 1.02 + 1e-6, qPrintable(QStringLiteral("%1 far above %2").arg(bound).arg(geodesic)));
    }
}

// The tests need no display, so they run under QCoreApplication.
QTEST_GUILESS_MAIN(TestMOXGeoConversions)
#include "tst_MOXGeoConversions.moc"
