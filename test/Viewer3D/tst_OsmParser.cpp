/*
 * Runs Qt Test cases on the reading of OpenStreetMap XML into building records, from single tags
 * up to the signals of the map provider. Most cases build a small document with OsmXmlBuilder,
 * hand its bytes to OsmFileReader and compare the outcome: the building table, the reference and
 * region, and the counts of what was left out. Later cases write the document to a shared
 * temporary folder and go through OsmParserThread or OsmParser, whose answers arrive by signal, so
 * they spin the event loop before comparing. The folder and the settings singleton are set up once
 * before the first case.
 */
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <memory>

#include "BackgroundThreadPriority.h"
#include "MOXGeo.h"
#include "OsmCoordinateFilter.h"
#include "OsmFileReader.h"
#include "OsmParser.h"
#include "OsmParserThread.h"
#include "OsmXmlBuilder.h"
#include "SettingsFact.h"
#include "SettingsManager.h"
#include "Viewer3DSettings.h"

using Tags = OsmXmlBuilder::Tags;

// Qt Test calls the private slots in the order declared here. A slot whose name ends in _data is
// not a case itself: it fills the rows for which the slot of the same name without the ending is
// then run, once per row.
class tst_OsmParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tagRules_data();
    void tagRules();
    void wayNodeResolution();
    void multipolygonJoinsMembersIntoRings();
    void multipolygonTableCases();
    void boundsAndReference();
    void badInputIsSkippedAndCounted();
    void unreadableCoordinateIsSkippedAndCounted_data();
    void unreadableCoordinateIsSkippedAndCounted();
    void coordinateFilterIsTheSameInAnyBlocks();
    void documentsTheFilterCannotSeeAreRefused_data();
    void documentsTheFilterCannotSeeAreRefused();
    void matchesOsmiumFileinfo();
    void workerChecksPathAndSuffix_data();
    void workerChecksPathAndSuffix();
    void providerAnnouncesParsesInOrder();
    void queuedSecondParseWins();
    void levelHeightChangeNeedsNoReparse();
    void parseAndMeshGiveWayToTheFrames();
    void closingDuringBigParseIsBounded();
    void filesPastTheSizeLimitsAreRefused_data();
    void filesPastTheSizeLimitsAreRefused();
    void providerTellsWhyAFileIsRefused();
    void providerTellsWhatWasLeftOut();

private:
    // Reads in memory on the calling thread, with no stop flag and the default limits, so the
    // outcome is complete when the call returns.
    static OsmFileReader::Outcome read(const OsmXmlBuilder &xml) { return OsmFileReader::readBytes(xml.bytes()); }
    QString writeFile(const QString &name, const OsmXmlBuilder &xml);
    static OsmXmlBuilder bigCity(int buildings);

    // Holds the files of all cases that write one, so each case uses file names of its own. The
    // folder is removed when the test object is destroyed.
    QTemporaryDir _dir;
};

void tst_OsmParser::initTestCase()
{
    QVERIFY(_dir.isValid());
    // The settings must be ready before the cases that construct an OsmParser or change the storey
    // height through the singleton.
    SettingsManager::instance()->init();
}

// Returns the path even when writing fails. The warning then names the file, and the case that
// uses the path fails later on the missing content.
QString tst_OsmParser::writeFile(const QString &name, const OsmXmlBuilder &xml)
{
    const QString path = _dir.filePath(name);
    if (!xml.writeTo(path)) {
        qWarning() << "cannot write" << path;
    }
    return path;
}

// A grid of square buildings with 3 storeys, each of its own four nodes.
OsmXmlBuilder tst_OsmParser::bigCity(int buildings)
{
    OsmXmlBuilder xml;
    xml.bounds(47.0, 8.0, 47.2, 8.2);
    // Rows hold 500 buildings. Building 750 has row 750 / 500 = 1 and column 750 % 500 = 250,
    // which gives latitude 47.0002 and longitude 8.05. The step of 0.0002 degrees is twice the
    // side of 0.0001, so neighbours do not touch, and even 60000 buildings (120 rows) stay inside
    // the bounds.
    for (int i = 0; i < buildings; ++i) {
        const double lat = 47.0 + 0.0002 * (i / 500);
        const double lon = 8.0 + 0.0002 * (i % 500);
        // Each square takes four consecutive node ids: building 0 has 1 to 4, building 1 starts at
        // 5. The index is widened before it is multiplied, so the ids are computed in 64 bits. Way
        // ids start at 1000000 and identify the building in the table.
        xml.square(1000000 + i, 1 + 4 * qint64(i), lat, lon, 0.0001, {{"building:levels", "3"}});
    }
    return xml;
}

// Each row gives the tags of one square way and the levels, height and count of left-out tags
// expected from them. Tags are written in the order listed, and several rows differ in nothing
// else, because the reader's result must be known for both orders.
void tst_OsmParser::tagRules_data()
{
    QTest::addColumn<Tags>("tags");
    QTest::addColumn<float>("levels");
    QTest::addColumn<float>("height");
    QTest::addColumn<int>("tagsLeftOut");

    QTest::newRow("building yes") << Tags{{"building", "yes"}} << 2.0f << 0.0f << 0;
    QTest::newRow("building shed") << Tags{{"building", "shed"}} << 1.0f << 0.0f << 0;
    // Tag values are compared with case: "Shed" gets the 2 storeys of a general building and not
    // the single one of "shed".
    QTest::newRow("building Shed is not a shed") << Tags{{"building", "Shed"}} << 2.0f << 0.0f << 0;
    QTest::newRow("leisure sports_hall") << Tags{{"leisure", "sports_hall"}} << 2.0f << 0.0f << 0;
    QTest::newRow("leisure park") << Tags{{"leisure", "park"}} << 0.0f << 0.0f << 0;
    QTest::newRow("building then levels 4") << Tags{{"building", "yes"}, {"building:levels", "4"}} << 4.0f << 0.0f << 0;
    QTest::newRow("levels 4 then building") << Tags{{"building:levels", "4"}, {"building", "yes"}} << 4.0f << 0.0f << 0;
    // An explicit 0 that comes after the building tag replaces the default of 2. In the next row
    // the 0 comes first, counts as no value yet, and the building tag fills in 2.
    QTest::newRow("building then levels 0") << Tags{{"building", "yes"}, {"building:levels", "0"}} << 0.0f << 0.0f << 0;
    QTest::newRow("levels 0 then building") << Tags{{"building:levels", "0"}, {"building", "yes"}} << 2.0f << 0.0f << 0;
    // The whole text has to be a number. "12 m" gives height 0, not 12, and is not counted as left
    // out; surrounding blanks, as in " 7.5 " below, are accepted.
    QTest::newRow("height with unit") << Tags{{"height", "12 m"}} << 0.0f << 0.0f << 0;
    QTest::newRow("height with unit then building") << Tags{{"height", "12 m"}, {"building", "yes"}} << 2.0f << 0.0f << 0;
    QTest::newRow("height with blanks") << Tags{{"height", " 7.5 "}} << 0.0f << 7.5f << 0;
    QTest::newRow("height and levels") << Tags{{"height", "12"}, {"building:levels", "4"}} << 4.0f << 12.0f << 0;
    QTest::newRow("height not a number") << Tags{{"height", "tall"}, {"building:levels", "three"}} << 0.0f << 0.0f << 0;
    QTest::newRow("height nan") << Tags{{"height", "nan"}} << 0.0f << 0.0f << 0;
    // A number too large for a float is treated like unreadable text: height 0 and nothing
    // counted. 300000000 further down does fit a float, so it is judged as a height, found too
    // large and counted.
    QTest::newRow("height beyond float") << Tags{{"height", "1e300"}} << 0.0f << 0.0f << 0;
    // A storey count past the limit is dropped as if the tag were absent, so the building default
    // of 2 holds whichever tag comes first, and the drop is counted once.
    QTest::newRow("levels beyond any building") << Tags{{"building", "yes"}, {"building:levels", "100000000"}} << 2.0f << 0.0f << 1;
    QTest::newRow("levels beyond any building first") << Tags{{"building:levels", "100000000"}, {"building", "yes"}} << 2.0f << 0.0f << 1;
    QTest::newRow("height beyond any building") << Tags{{"height", "300000000"}, {"building:levels", "4"}} << 4.0f << 0.0f << 1;
    // The limits are 1000 for height and 200 for storeys, both inclusive. 1000.5 and 201 are each
    // dropped, which makes a count of 2, while the next row keeps exactly 1000 and 200.
    QTest::newRow("both beyond") << Tags{{"height", "1000.5"}, {"building:levels", "201"}} << 0.0f << 0.0f << 2;
    QTest::newRow("tallest and most storeys kept") << Tags{{"height", "1000"}, {"building:levels", "200"}} << 200.0f << 1000.0f << 0;
    QTest::newRow("other keys") << Tags{{"name", "Hall"}, {"amenity", "school"}} << 0.0f << 0.0f << 0;
}

void tst_OsmParser::tagRules()
{
    // The names and types fetched here must match the columns added in tagRules_data, since Qt
    // Test looks them up by both at run time.
    QFETCH(Tags, tags);
    QFETCH(float, levels);
    QFETCH(float, height);
    QFETCH(int, tagsLeftOut);

    OsmXmlBuilder xml;
    xml.bounds(47.0, 8.0, 47.01, 8.01).square(7, 1, 47.001, 8.001, 0.0001, tags);
    const OsmFileReader::Outcome outcome = read(xml);
    QVERIFY(outcome.result.valid);
    // Every way of three or more resolved nodes stays in the table, tagged or not.
    QVERIFY(outcome.result.buildings.contains(7));
    const OsmBuildingRecord record = outcome.result.buildings.value(7);
    QCOMPARE(record.levels, levels);
    QCOMPARE(record.height, height);
    QCOMPARE(outcome.skipped.heightTags, tagsLeftOut);
    // A square has 5 coordinates because its way refers to the first node again to close the ring.
    QCOMPARE(record.outerCoordinates.size(), 5);
    QVERIFY(record.innerCoordinates.isEmpty());
}

// Checks that references to nodes that are absent or have an id not above 0 are passed over one by
// one, and that the way survives if at least three points are left.
void tst_OsmParser::wayNodeResolution()
{
    OsmXmlBuilder xml;
    xml.bounds(47.0, 8.0, 47.01, 8.01)
        .node(1, 47.001, 8.001).node(2, 47.001, 8.002).node(3, 47.002, 8.002)
        .way(10, {1, 2, 98, 99}, {{"building", "yes"}})        // two of four nodes present
        .way(11, {1, 98, 2, 99, 3}, {{"building", "yes"}})     // three of five present
        .way(12, {-1, 0, 1, 2, 3}, {{"building", "yes"}});     // ids not above 0 are skipped
    const OsmFileReader::Outcome outcome = read(xml);
    QVERIFY(outcome.result.valid);
    // Way 10 resolves nodes 1 and 2 alone, too few for an outline, so it is left out of the table
    // and makes up the one skipped way below.
    QVERIFY(!outcome.result.buildings.contains(10));
    QCOMPARE(outcome.result.buildings.value(11).outerCoordinates.size(), 3);
    QCOMPARE(outcome.result.buildings.value(12).outerCoordinates.size(), 3);
    QCOMPARE(outcome.skipped.ways, 1);
    // Ways 10 and 11 each refer to 98 and 99, and way 12 to -1 and 0. The references of way 10
    // count although the way itself is dropped.
    QCOMPARE(outcome.skipped.missingNodeRefs, 2 + 2 + 2);

    // The points are east/north metres of the coordinates from the reference.
    const OsmBuildingRecord record = outcome.result.buildings.value(11);
    // Way 11 resolves to nodes 1, 2 and 3, so index 2 is node 3 and not the third reference in the
    // file. Points and coordinates keep the same index after the gaps close.
    const QVector3D enu = MOXGeo::convertGeoToEnu(record.outerCoordinates.at(2), outcome.result.gpsRef);
    QCOMPARE(record.outerPoints.at(2), QVector2D(enu.x(), enu.y()));
}

void tst_OsmParser::multipolygonJoinsMembersIntoRings()
{
    // An outline split over two ways, the second running against the first, and two courtyards.
    OsmXmlBuilder xml;
    xml.bounds(47.0, 8.0, 47.01, 8.01)
        .node(1, 47.000, 8.000).node(2, 47.000, 8.004).node(3, 47.004, 8.004).node(4, 47.004, 8.000)
        .way(20, {1, 2, 3})
        .way(21, {1, 4, 3})
        .square(30, 100, 47.001, 8.001, 0.0005, {})
        .square(31, 200, 47.002, 8.002, 0.0005, {})
        .relation(5, {{"way", 20, "outer"}, {"way", 30, "inner"}, {"way", 21, "outer"}, {"way", 31, "inner"}},
                  {{"type", "multipolygon"}, {"building", "yes"}});
    // The members are listed with inner and outer roles mixed, so the outline has to be gathered
    // by role and not by taking neighbouring entries.
    const OsmFileReader::Outcome outcome = read(xml);
    QVERIFY(outcome.result.valid);
    const OsmBuildingTable &table = outcome.result.buildings;
    // The joined building is stored under the id of its first outer way, 20, and not under the
    // relation's id 5. Ways 21, 30 and 31 were used up as parts of it and no longer stand in the
    // table by themselves.
    QCOMPARE(table.keys(), QList<qint64>{20});
    const OsmBuildingRecord record = table.value(20);
    // Way 20 gives 1, 2, 3. Way 21 runs 1, 4, 3, so it is turned round to 3, 4, 1 and attached at
    // node 3, and the ring closes at 1.
    QCOMPARE(record.outerNodeIds, (QList<qint64>{1, 2, 3, 4, 1}));
    QCOMPARE(record.outerPoints.size(), 5);
    QCOMPARE(record.innerCoordinates.size(), 2);
    QCOMPARE(record.innerPoints.size(), 2);
    QCOMPARE(record.innerCoordinates.at(0).size(), 5);
    QCOMPARE(record.innerCoordinates.at(0).constFirst(), QGeoCoordinate(47.001, 8.001, 0.0));
    // None of the ways has a tag; the 2 storeys come from the building tag on the relation.
    QCOMPARE(record.levels, 2.0f);

    // A ring that does not close leaves the relation out and its ways as they were.
    OsmXmlBuilder open;
    open.bounds(47.0, 8.0, 47.01, 8.01)
        .node(1, 47.000, 8.000).node(2, 47.000, 8.004).node(3, 47.004, 8.004).node(4, 47.004, 8.000)
        .way(40, {1, 2, 3}, {{"building:levels", "3"}})
        .way(41, {3, 4}, {})
        .relation(6, {{"way", 40, "outer"}, {"way", 41, "outer"}}, {{"type", "multipolygon"}});
    // Joining 1, 2, 3 with 3, 4 ends at node 4 and not at 1, so there is no ring. Way 40 keeps its
    // own entry of three points, while way 41 has too few points for one.
    const OsmFileReader::Outcome skipped = read(open);
    QVERIFY(skipped.result.valid);
    QCOMPARE(skipped.result.buildings.keys(), QList<qint64>{40});
    QCOMPARE(skipped.skipped.relations, 1);
}

// Puts five relations into one document, on buildings placed apart, to check which entries the
// table has afterwards and where their storeys come from.
void tst_OsmParser::multipolygonTableCases()
{
    OsmXmlBuilder xml;
    xml.bounds(47.0, 8.0, 47.1, 8.1)
        // outer 10 with inner 11
        .square(10, 10, 47.00, 8.00, 0.001, {}).square(11, 20, 47.0003, 8.0003, 0.0002, {})
        .relation(1, {{"way", 10, "outer"}, {"way", 11, "inner"}}, {{"type", "multipolygon"}})
        // members of 3 and 5 storeys
        .square(12, 30, 47.01, 8.01, 0.001, {{"building:levels", "3"}})
        .square(13, 40, 47.0103, 8.0103, 0.0002, {{"building:levels", "5"}})
        .relation(2, {{"way", 12, "outer"}, {"way", 13, "inner"}}, {{"type", "multipolygon"}, {"building", "yes"}})
        // building relation without type multipolygon
        .square(14, 50, 47.02, 8.02, 0.001, {})
        .relation(3, {{"way", 14, "outer"}}, {{"building", "yes"}})
        // way 15 in two multipolygons, first member of the first
        .square(15, 60, 47.03, 8.03, 0.001, {}).square(16, 70, 47.0303, 8.0303, 0.0002, {})
        .square(17, 80, 47.0305, 8.0305, 0.0002, {})
        .relation(4, {{"way", 15, "outer"}, {"way", 16, "inner"}}, {{"type", "multipolygon"}, {"building", "yes"}})
        .relation(5, {{"way", 15, "outer"}, {"way", 17, "inner"}}, {{"type", "multipolygon"}});
    const OsmFileReader::Outcome outcome = read(xml);
    QVERIFY(outcome.result.valid);
    const OsmBuildingTable &table = outcome.result.buildings;

    // An inner way leaves the table once it has become the courtyard of its outline; otherwise the
    // courtyard would stand there as a building too.
    QVERIFY(!table.contains(11));
    QCOMPARE(table.value(10).outerCoordinates.size(), 5);
    QCOMPARE(table.value(10).innerCoordinates.size(), 1);
    QCOMPARE(table.value(10).innerCoordinates.at(0).constFirst(), QGeoCoordinate(47.0003, 8.0003, 0.0));
    // A multipolygon with no building tag and untagged members is still joined, but gets no
    // storeys.
    QCOMPARE(table.value(10).levels, 0.0f);

    QVERIFY(!table.contains(13));
    // The 5 storeys of the inner member reach the joined record, ahead of the outer way's 3 and of
    // the 2 that the relation's building tag gives by itself.
    QCOMPARE(table.value(12).levels, 5.0f);

    QVERIFY(table.contains(14));
    // Without type multipolygon the relation has no effect on its member: way 14 stays in the
    // table and does not receive the building default of 2.
    QCOMPARE(table.value(14).levels, 0.0f);

    // The second relation takes the joined record of way 15 as that way's outline.
    QVERIFY(!table.contains(16));
    QVERIFY(!table.contains(17));
    // Relation 4 gave way 15 the courtyard of way 16. Relation 5 replaces that list with way 17
    // and does not add to it, yet way 16 stays out of the table, and the 2 storeys set through
    // relation 4 remain although relation 5 has no building tag.
    QCOMPARE(table.value(15).innerCoordinates.size(), 1);
    QCOMPARE(table.value(15).innerCoordinates.at(0).constFirst(), QGeoCoordinate(47.0305, 8.0305, 0.0));
    QCOMPARE(table.value(15).levels, 2.0f);
}

void tst_OsmParser::boundsAndReference()
{
    // Bounds: the reference is their centre; only buildings with a height widen the region.
    OsmXmlBuilder withBounds;
    withBounds.bounds(47.0, 8.0, 47.01, 8.01)
        .square(1, 1, 47.02, 8.02, 0.001, {{"height", "10"}})
        .square(2, 10, 46.90, 7.90, 0.001, {{"leisure", "park"}});
    const OsmFileReader::Outcome bounded = read(withBounds);
    QVERIFY(bounded.result.valid);
    // The centre of 47.0 and 47.01 is 47.005, and it stays there although the region below grows;
    // the reference depends on the stated bounds alone.
    QCOMPARE(bounded.result.gpsRef, QGeoCoordinate(47.005, 8.005, 0.0));
    QCOMPARE(bounded.result.regionMin, QGeoCoordinate(47.0, 8.0, 0.0));
    // Building 1 starts at 47.02 and 8.02 with a side of 0.001, which pushes the maximum to 47.021
    // and 8.021. The park at 46.90 has no height, so the minimum stays at 47.0.
    QCOMPARE(bounded.result.regionMax, QGeoCoordinate(47.021, 8.021, 0.0));

    // No bounds: the box of all nodes, used or not, and the points are made from its centre.
    OsmXmlBuilder noBounds;
    noBounds.node(99, 46.0, 7.0).square(1, 1, 47.0, 8.0, 0.002, {{"building", "yes"}});
    const OsmFileReader::Outcome unbounded = read(noBounds);
    QVERIFY(unbounded.result.valid);
    // Node 99 belongs to no way and still sets the minimum. With the far corner of the square at
    // 47.002 the centre is (46.0 + 47.002) / 2 = 46.501.
    QCOMPARE(unbounded.result.regionMin, QGeoCoordinate(46.0, 7.0, 0.0));
    QCOMPARE(unbounded.result.regionMax, QGeoCoordinate(47.002, 8.002, 0.0));
    QCOMPARE(unbounded.result.gpsRef, QGeoCoordinate(46.501, 7.501, 0.0));
    const OsmBuildingRecord record = unbounded.result.buildings.value(1);
    const QVector3D enu = MOXGeo::convertGeoToEnu(QGeoCoordinate(47.002, 8.002, 0.0), unbounded.result.gpsRef);
    // The third corner of a square lies opposite its start, hence the side of 0.002 added to both
    // 47.0 and 8.0.
    QCOMPARE(record.outerPoints.at(2), QVector2D(enu.x(), enu.y()));

    // Without bounds a file needs nodes; with bounds an empty file is a valid empty map.
    QVERIFY(!read(OsmXmlBuilder()).result.valid);
    const OsmFileReader::Outcome empty = read(OsmXmlBuilder().bounds(1.0, 2.0, 3.0, 4.0));
    QVERIFY(empty.result.valid);
    QVERIFY(empty.result.buildings.isEmpty());
}

// Separates what a file may contain and still load from what makes the whole read fail, and both
// of these from a read that was stopped.
void tst_OsmParser::badInputIsSkippedAndCounted()
{
    // Large ids, a node outside the world, a way of a missing node and a zero-area building:
    // skipped or kept, never fatal, and the rest is read.
    OsmXmlBuilder xml;
    xml.bounds(47.0, 8.0, 47.01, 8.01)
        .node(1099511627777LL, 47.001, 8.001).node(2, 47.001, 8.002).node(3, 47.002, 8.002)
        .node(4, 200.0, 8.0)
        .way(1099511627776LL, {1099511627777LL, 2, 3, 1099511627777LL}, {{"building", "yes"}})
        .way(5, {2, 4, 3, 2}, {{"building", "yes"}})
        .way(6, {2, 2, 2, 2}, {{"height", "-4"}});
    const OsmFileReader::Outcome outcome = read(xml);
    QVERIFY2(outcome.result.valid, qPrintable(outcome.error));
    // The ids are 2 to the power 40 and one more, so this lookup would miss if any step held an id
    // in 32 bits.
    QCOMPARE(outcome.result.buildings.value(1099511627776LL).outerCoordinates.size(), 4);
    // Node 4 has latitude 200 and is left out, so way 5 keeps nodes 2, 3 and 2: three points, just
    // enough to stay in the table.
    QCOMPARE(outcome.result.buildings.value(5).outerCoordinates.size(), 3);
    // Way 6 names one node four times. The number of points decides whether it is kept and not the
    // area, and a negative height is stored as it was read.
    QCOMPARE(outcome.result.buildings.value(6).height, -4.0f);
    QCOMPARE(outcome.skipped.nodes, 1);

    // An id beyond what the reader takes fails the parse cleanly.
    const OsmFileReader::Outcome huge = read(OsmXmlBuilder().bounds(1.0, 1.0, 2.0, 2.0).node(9223372036854775807LL, 1.5, 1.5));
    QVERIFY(!huge.result.valid);
    QVERIFY(huge.error.contains(QStringLiteral("id")));

    // Entity declarations are refused; malformed and empty documents fail cleanly.
    const QByteArray entity = "<?xml version=\"1.0\"?>\n<!DOCTYPE osm [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
                              "<osm version=\"0.6\"><bounds minlat=\"1\" minlon=\"1\" maxlat=\"2\" maxlon=\"2\"/>"
                              "<node id=\"1\" lat=\"1\" lon=\"1\"><tag k=\"a\" v=\"&x;\"/></node></osm>";
    const OsmFileReader::Outcome refused = OsmFileReader::readBytes(entity);
    QVERIFY(!refused.result.valid);
    QVERIFY(!refused.error.isEmpty());
    // The text breaks off inside a start tag, so the XML itself is incomplete and there is nothing
    // to skip past.
    QVERIFY(!OsmFileReader::readBytes("<osm><node id=\"1\" lat=\"1\"").result.valid);
    QVERIFY(!OsmFileReader::readBytes(QByteArray()).result.valid);

    // A raised stop flag ends the read without a result.
    const std::atomic_bool stop{true};
    // The flag is raised before the read begins, so the result does not depend on timing. A
    // stopped read has a mark of its own, so a caller can tell it from a file that failed.
    const OsmFileReader::Outcome stopped = OsmFileReader::readBytes(bigCity(50).bytes(), &stop);
    QVERIFY(stopped.stopped);
    QVERIFY(!stopped.result.valid);
}

void tst_OsmParser::unreadableCoordinateIsSkippedAndCounted_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<bool>("kept");

    // Builds a node line from raw coordinate text. Id 40 is clear of the ids 1 to 4 of the square
    // that stands beside it in the document.
    const auto node = [](const char *lat, const char *lon) -> QByteArray {
        return QByteArray("  <node id=\"40\" version=\"1\" lat=\"") + lat + "\" lon=\"" + lon + "\"/>\n";
    };
    QTest::newRow("plain") << node("47.005", "8.005") << true;
    QTest::newRow("negative integer") << node("-47", "-8") << true;
    // Both ends of the ranges belong to them: 90 for latitude and -180 for longitude are kept,
    // while 90.0000001 and 180.5 further down are not.
    QTest::newRow("on the limits") << node("90.0", "-180") << true;
    // XML allows blanks, tabs and line breaks around the equals sign and either kind of quote, so
    // a correct node written this way must not be lost.
    QTest::newRow("single quotes and blanks around the equals sign")
        << QByteArray("  <node id='40' version='1' lat = '47.005' lon\n=\t'8.005'/>\n") << true;
    QTest::newRow("letters") << node("abc", "8.005") << false;
    QTest::newRow("exponent after an empty fraction") << node("47.E013", "8.005") << false;
    // The value would be 47 and in range, but exponents are not accepted in any form; a coordinate
    // is an optional minus sign, digits, and optionally a point with more digits.
    QTest::newRow("exponent") << node("4.7e1", "8.005") << false;
    QTest::newRow("longitude exponent") << node("47.005", "8.E0130000") << false;
    QTest::newRow("empty") << node("", "8.005") << false;
    QTest::newRow("leading blank") << node(" 47.005", "8.005") << false;
    QTest::newRow("plus sign") << node("+47.005", "8.005") << false;
    QTest::newRow("no integer part") << node(".5", "8.005") << false;
    QTest::newRow("no fraction digits") << node("47.", "8.005") << false;
    QTest::newRow("two points") << node("47.0.1", "8.005") << false;
    // The reference stands for the character 4, so after XML decoding the text would read 47.005.
    // It is still refused, because the coordinate is judged by its text as written in the file.
    QTest::newRow("character reference") << node("&#52;7.005", "8.005") << false;
    QTest::newRow("latitude out of range") << node("90.0000001", "8.005") << false;
    QTest::newRow("longitude out of range") << node("47.005", "180.5") << false;
    // The length counts as well as the value: leading zeros here and the long fraction in the next
    // row leave numbers near 47, and both are refused.
    QTest::newRow("many integer digits") << node("0000047", "8.005") << false;
    QTest::newRow("long fraction") << node("47.0050000000000000000001", "8.005") << false;
    QTest::newRow("very long text") << node(QByteArray(5000, '7').constData(), "8.005") << false;
}

// One bad node must cost that node and nothing more, so each row is read beside a sound building
// that does not use it.
void tst_OsmParser::unreadableCoordinateIsSkippedAndCounted()
{
    QFETCH(QByteArray, element);
    QFETCH(bool, kept);

    // The node in question and a building beside it: whatever the node's text, the file is read.
    OsmXmlBuilder xml;
    xml.bounds(47.0, 8.0, 47.01, 8.01).raw(element).square(7, 1, 47.001, 8.001, 0.0001, {{"building", "yes"}});
    const OsmFileReader::Outcome outcome = read(xml);
    QVERIFY2(outcome.result.valid, qPrintable(outcome.error));
    QVERIFY(outcome.result.buildings.contains(7));
    QCOMPARE(outcome.skipped.nodes, kept ? 0 : 1);
    // The square has 4 nodes and the tested node makes 5 if it is kept; a skipped node appears in
    // the skipped count and not in this one.
    QCOMPARE(outcome.nodeCount, kept ? 5 : 4);

    // In the bounds the same text leaves the region to the nodes.
    QByteArray bounds = element;
    // One of the two replacements matches, depending on the quotes the row uses. With the next
    // step, a node with lat="abc" becomes a bounds element with minlat="abc" and minlon. There is
    // no maximum pair, so even readable text gives no complete bounds.
    bounds.replace("<node id=\"40\" version=\"1\" ", "<bounds ").replace("<node id='40' version='1' ", "<bounds ");
    bounds.replace("lat", "minlat").replace("lon", "minlon");
    // No call to bounds() here, since the raw element takes its place. The read is valid because
    // the square's nodes can supply the region.
    const OsmFileReader::Outcome inBounds = read(OsmXmlBuilder().raw(bounds).square(7, 1, 47.001, 8.001, 0.0001, {{"building", "yes"}}));
    QVERIFY2(inBounds.result.valid, qPrintable(inBounds.error));
    QVERIFY(inBounds.result.buildings.contains(7));
}

// The filter keeps state from one block to the next. The document holds text that looks like a
// latitude in a comment, a processing instruction, a tag value and inside another attribute's
// quotes, so that a cut falls within each of them once.
void tst_OsmParser::coordinateFilterIsTheSameInAnyBlocks()
{
    // A document cut at every byte gives what the whole document gives.
    const QByteArray document = OsmXmlBuilder()
                                    .raw("<!-- lat=\"abc\" --><?pi lat=\"abc\"?>\n")
                                    .raw("<node id=\"1\" lat=\"47.E013\" lon=\"8.5\"><tag k=\"lat\" v=\"abc\"/></node>\n")
                                    .raw("<node id=\"2\" lat='47.25' lon=\"8.5\"/><x a=\"lat='x'\" lat=\"1\"/>")
                                    .bytes();
    OsmCoordinateFilter whole;
    std::string expected;
    QVERIFY(whole.filter(std::string_view(document.constData(), size_t(document.size())), expected));
    whole.finish(expected);
    // Only the latitude 47.E013 of node 1 is blanked. The other look-alikes are not coordinate
    // attributes and have to pass through unchanged.
    QCOMPARE(whole.blankedCount(), 1);
    // Blanking overwrites characters and removes none, so the output is exactly as long as the
    // input.
    QCOMPARE(expected.size(), size_t(document.size()));
    QVERIFY(expected.find("lat=\"47.E013\"") == std::string::npos);
    QVERIFY(expected.find("lat='47.25'") != std::string::npos);
    QVERIFY(expected.find("<!-- lat=\"abc\" -->") != std::string::npos);

    for (qsizetype cut = 1; cut < document.size(); ++cut) {
        // A new filter for each cut, because the state left by the last document would colour the
        // next. Both calls append to the same string, and the cut runs from 1 to one less than the
        // size, so neither block is empty.
        OsmCoordinateFilter parts;
        std::string out;
        QVERIFY(parts.filter(std::string_view(document.constData(), size_t(cut)), out));
        QVERIFY(parts.filter(std::string_view(document.constData() + cut, size_t(document.size() - cut)), out));
        parts.finish(out);
        QCOMPARE(out, expected);
    }
}

// The filter works on the bytes of the text, so documents are refused where an attribute could
// come from a declaration, or where the characters are not single bytes it can match.
void tst_OsmParser::documentsTheFilterCannotSeeAreRefused_data()
{
    QTest::addColumn<QByteArray>("document");

    const QByteArray body = "<osm version=\"0.6\"><node id=\"1\" lat=\"1\" lon=\"1\"/></osm>";
    QTest::newRow("attribute default in the document type")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE osm [<!ATTLIST node lat CDATA \"47.E013\">]>") + body;
    // The presence of an internal subset is enough for refusal; it need not declare anything.
    QTest::newRow("empty internal subset") << QByteArray("<!DOCTYPE osm []>") + body;
    // Two bytes of byte order mark for little-endian UTF-16, then each ASCII character followed by
    // a zero byte. The last row cuts the two mark bytes off, so the encoding has to be noticed
    // from the content.
    QByteArray utf16("\xff\xfe");
    for (const char c : body) {
        utf16 += c;
        utf16 += '\0';
    }
    QTest::newRow("UTF-16 with byte order mark") << utf16;
    QTest::newRow("UTF-16 without byte order mark") << utf16.mid(2);
}

void tst_OsmParser::documentsTheFilterCannotSeeAreRefused()
{
    QFETCH(QByteArray, document);
    const OsmFileReader::Outcome outcome = OsmFileReader::readBytes(document);
    QVERIFY(!outcome.result.valid);
    QVERIFY(!outcome.error.isEmpty());
    QVERIFY(outcome.result.buildings.isEmpty());

    // A document type without an internal subset is read.
    const OsmFileReader::Outcome plain = OsmFileReader::readBytes(
        "<!DOCTYPE osm SYSTEM \"a[b\"><osm version=\"0.6\"><node id=\"1\" lat=\"1\" lon=\"1\"/></osm>");
    QVERIFY2(plain.result.valid, qPrintable(plain.error));
}

// Compares counts and region with those of a separate program, osmium, so that a misreading shared
// by the reader and the expected values written in these cases would show.
void tst_OsmParser::matchesOsmiumFileinfo()
{
    const QString osmium = QStandardPaths::findExecutable(QStringLiteral("osmium"));
    if (osmium.isEmpty()) {
        QSKIP("osmium-tool is not installed (tools/install-deps.sh)");
    }
    OsmXmlBuilder xml;
    // This node belongs to no way and lies outside all the squares, so it sets the minimum of the
    // region. Its id 500 is clear of the squares' ids 1 to 160.
    xml.node(500, 46.5, 7.25);
    for (int i = 0; i < 40; ++i) {
        xml.square(100 + i, 1 + 4 * i, 47.0 + 0.001 * (i % 7), 8.0 + 0.0013 * i, 0.0004, {{"building", "yes"}});
    }
    const QString path = writeFile(QStringLiteral("oracle.OSM"), xml);

    QProcess process;
    // The extended report (-e) reads all the data, which the counts and the box need, and -j gives
    // it as JSON. The format is named outright, so osmium does not have to judge by the capital
    // suffix.
    process.start(osmium, {QStringLiteral("fileinfo"), QStringLiteral("-e"), QStringLiteral("-j"), QStringLiteral("-F"),
                           QStringLiteral("xml"), path});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    const QJsonObject data = QJsonDocument::fromJson(process.readAllStandardOutput()).object().value("data").toObject();
    const QJsonArray bbox = data.value("bbox").toArray();
    QCOMPARE(bbox.size(), 4);

    const OsmFileReader::Outcome outcome = OsmFileReader::readFile(path);
    QVERIFY(outcome.result.valid);
    QCOMPARE(outcome.nodeCount, data.value("count").toObject().value("nodes").toInteger());
    // The table can be compared with the number of ways because each way here is a closed square
    // with enough nodes to be kept.
    QCOMPARE(outcome.result.buildings.size(), data.value("count").toObject().value("ways").toInteger());
    // The box is listed as minimum longitude, minimum latitude, maximum longitude, maximum
    // latitude. The tolerance is one unit in the seventh decimal, the precision of OpenStreetMap
    // coordinates.
    QVERIFY(qAbs(outcome.result.regionMin.longitude() - bbox.at(0).toDouble()) < 1e-7);
    QVERIFY(qAbs(outcome.result.regionMin.latitude() - bbox.at(1).toDouble()) < 1e-7);
    QVERIFY(qAbs(outcome.result.regionMax.longitude() - bbox.at(2).toDouble()) < 1e-7);
    QVERIFY(qAbs(outcome.result.regionMax.latitude() - bbox.at(3).toDouble()) < 1e-7);
}

void tst_OsmParser::workerChecksPathAndSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("valid");

    QTest::newRow("osm") << "a.osm" << true << true;
    QTest::newRow("OSM capitals") << "b.OSM" << true << true;
    QTest::newRow("Xml mixed") << "c.Xml" << true << true;
    // The content is the same valid XML as in the rows above; the suffix alone has it refused.
    // Where "write" is false nothing is created, and "." leads to the temporary folder itself.
    QTest::newRow("pbf") << "d.pbf" << true << false;
    QTest::newRow("no suffix") << "e" << true << false;
    QTest::newRow("missing file") << "f.osm" << false << false;
    QTest::newRow("folder") << "." << false << false;
}

void tst_OsmParser::workerChecksPathAndSuffix()
{
    QFETCH(QString, name);
    QFETCH(bool, write);
    QFETCH(bool, valid);

    OsmXmlBuilder xml;
    xml.bounds(47.0, 8.0, 47.01, 8.01).square(1, 1, 47.001, 8.001, 0.0005, {{"building", "yes"}});
    const QString path = write ? writeFile(name, xml) : _dir.filePath(name);

    OsmParserThread worker;
    // The spy has to exist before the request, or an early answer would be missed. QTRY_COMPARE
    // then runs the event loop until the answer arrives or the wait times out.
    QSignalSpy parsed(&worker, &OsmParserThread::fileParsed);
    emit worker.startThread(path, 7);
    QTRY_COMPARE(parsed.count(), 1);
    QCOMPARE(parsed.at(0).at(0).toBool(), valid);
    const OsmParseResult result = parsed.at(0).at(1).value<OsmParseResult>();
    // The request number comes back on failure too, so the caller can match each answer to its
    // request.
    QCOMPARE(result.requestId, quint64(7));
    QCOMPARE(result.buildings.size(), valid ? 1 : 0);

    // The empty path clears without an answer; the next request is answered again.
    emit worker.startThread(QString(), 8);
    emit worker.startThread(path, 9);
    // Two answers in total with number 9 as the second show that request 8 got none; had it been
    // answered, its number would stand here.
    QTRY_COMPARE(parsed.count(), 2);
    QCOMPARE(parsed.at(1).at(1).value<OsmParseResult>().requestId, quint64(9));
}

// Follows one provider through a load and a clear. The comparisons placed directly after a
// request, with no wait between, check what the request does before it returns.
void tst_OsmParser::providerAnnouncesParsesInOrder()
{
    OsmXmlBuilder xml;
    xml.bounds(47.0, 8.0, 47.01, 8.01).square(1, 1, 47.001, 8.001, 0.0005, {{"building", "yes"}});
    const QString path = writeFile(QStringLiteral("announce.osm"), xml);

    OsmParser parser;
    QVERIFY(!parser.isMapLoaded());
    QVERIFY(!parser.mapBoundingBox().first.isValid());
    QSignalSpy refs(&parser, &Viewer3DMapProvider::gpsRefChanged);
    QSignalSpy maps(&parser, &Viewer3DMapProvider::mapChanged);

    parser.requestBuildingParse(path);
    // The old reference is withdrawn within the call itself: a zero coordinate, with false as the
    // second argument to mark it as not valid. mapChanged waits for the result.
    QCOMPARE(refs.count(), 1);
    QCOMPARE(refs.at(0).at(0).value<QGeoCoordinate>(), QGeoCoordinate(0.0, 0.0, 0.0));
    QCOMPARE(refs.at(0).at(1).toBool(), false);
    QCOMPARE(maps.count(), 0);
    QTRY_VERIFY(parser.isMapLoaded());
    QCOMPARE(refs.count(), 2);
    QCOMPARE(refs.at(1).at(0).value<QGeoCoordinate>(), QGeoCoordinate(47.005, 8.005, 0.0));
    QCOMPARE(refs.at(1).at(1).toBool(), true);
    QCOMPARE(maps.count(), 1);
    QCOMPARE(parser.mapBoundingBox().first, QGeoCoordinate(47.0, 8.0, 0.0));
    QCOMPARE(parser.buildings().size(), 1);

    // The empty path: the loaded state ends at once, with mapChanged before the withdrawn reference.
    parser.requestBuildingParse(QString());
    QVERIFY(!parser.isMapLoaded());
    QCOMPARE(maps.count(), 2);
    QCOMPARE(refs.count(), 3);
    QCOMPARE(refs.at(2).at(1).toBool(), false);
    // With no map loaded, building the mesh gives an empty result and needs no check by the
    // caller.
    QVERIFY(parser.buildBuildingMesh().isEmpty());
}

void tst_OsmParser::queuedSecondParseWins()
{
    // A second request queued behind a running parse: only its result is taken, whole.
    const QString first = writeFile(QStringLiteral("first.osm"), bigCity(4000));
    OsmXmlBuilder small;
    small.bounds(10.0, 20.0, 10.01, 20.01).square(77, 1, 10.001, 20.001, 0.0005, {{"building", "yes"}});
    const QString second = writeFile(QStringLiteral("second.osm"), small);

    OsmParser parser;
    QSignalSpy refs(&parser, &Viewer3DMapProvider::gpsRefChanged);
    QSignalSpy maps(&parser, &Viewer3DMapProvider::mapChanged);
    // Both requests are made without returning to the event loop, so the answer to the first
    // cannot be taken in before the second has replaced it. The 4000 buildings keep the first
    // parse busy for a while.
    parser.requestBuildingParse(first);
    parser.requestBuildingParse(second);
    QTRY_VERIFY(parser.isMapLoaded());
    QCOMPARE(parser.buildings().keys(), QList<qint64>{77});
    QCOMPARE(parser.gpsRef(), QGeoCoordinate(10.005, 20.005, 0.0));
    QCOMPARE(refs.count(), 3); // two withdrawals, one reference
    // The replaced parse announces nothing: one mapChanged for two requests.
    QCOMPARE(maps.count(), 1);

    // A held copy of a finished parse is not touched by the next one.
    const OsmBuildingTable held = parser.buildings();
    parser.requestBuildingParse(first);
    // The wait relies on the new request ending the loaded state at once. Were the old map still
    // reported as loaded, the size below would be read from the old table with its single
    // building.
    QTRY_VERIFY(parser.isMapLoaded());
    QCOMPARE(held.keys(), QList<qint64>{77});
    QCOMPARE(parser.buildings().size(), 4000);
}

void tst_OsmParser::levelHeightChangeNeedsNoReparse()
{
    SettingsFact *levelHeight = SettingsManager::instance()->viewer3DSettings()->buildingLevelHeight();
    // A known starting value, so that the later step to 2.5 is a real change whatever the stored
    // setting was.
    levelHeight->setRawValue(3.0);
    OsmParser parser;
    QCOMPARE(parser.levelHeight(), 3.0f);
    QSignalSpy heights(&parser, &OsmParser::buildingLevelHeightChanged);
    QSignalSpy maps(&parser, &Viewer3DMapProvider::mapChanged);
    levelHeight->setRawValue(2.5);
    QCOMPARE(heights.count(), 1);
    QCOMPARE(parser.levelHeight(), 2.5f);
    // The records hold storeys and not metres of them, so a new storey height is announced by its
    // own signal and the map is left alone.
    QCOMPARE(maps.count(), 0);
    // Puts back the value set at the start, since the settings outlive this case and are shared
    // with the ones that follow.
    levelHeight->setRawValue(3.0);
}

namespace {

// The nice values of this process's threads of one name (/proc/self/task/<id>/stat).
QList<int> threadNiceness(const QByteArray &name)
{
    QList<int> found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        // A thread may end between the listing of the folder and this open; it is passed over and
        // not treated as an error.
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        // The name may contain brackets itself. In "(Thread (pooled))" the first closing bracket
        // belongs to the name, so its end is found from the right.
        const qsizetype close = text.lastIndexOf(')');
        if ((open < 0) || (close < open) || (text.mid(open + 1, close - open - 1) != name)) {
            continue;
        }
        // After the name: state, then fields 4 to 19; the nice value is field 19.
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        // The split starts at the state, which is field 3 and has index 0, so field 19 has index
        // 16.
        if (fields.size() > 16) {
            found.append(fields.at(16).toInt());
        }
    }
    return found;
}

} // namespace

// The parse and the mesh build run below the frames' priority, on the threads that do them.
void tst_OsmParser::parseAndMeshGiveWayToTheFrames()
{
#ifndef Q_OS_LINUX
    QSKIP("thread nice values are read from /proc");
#endif
    // Taken before any work is requested, to be compared at the end: the nice value belongs to a
    // single thread on Linux, and the lowering must stay on the threads doing the work.
    const int callerNiceness = BackgroundThreadPriority::currentThreadNiceness();
    OsmXmlBuilder xml;
    xml.bounds(47.0, 8.0, 47.01, 8.01).square(1, 1, 47.001, 8.001, 0.0005, {{"building", "yes"}});
    const QString path = writeFile(QStringLiteral("niceness.osm"), xml);
    OsmParser parser;
    parser.requestBuildingParse(path);
    QTRY_VERIFY(parser.isMapLoaded());
    // Comparing with a list of one value also checks that exactly one thread has this name, so no
    // parser thread of an earlier case may still be running.
    QCOMPARE(threadNiceness("OsmParser"), QList<int>{BackgroundThreadPriority::kNiceness});

    // Pooled threads may already exist, with or without the lowered priority, so the check is on
    // the difference and not on the total. An idle pooled thread stays alive for a time after its
    // work, which lets it be found once the future has finished.
    const QList<int> pooledBefore = threadNiceness("Thread (pooled)");
    QFuture<OsmBuildingMesh::Pieces> pieces = parser.buildBuildingMeshPartsInBackground(1 << 20);
    pieces.waitForFinished();
    QVERIFY(!pieces.result().parts.isEmpty());
    QCOMPARE(threadNiceness("Thread (pooled)").count(BackgroundThreadPriority::kNiceness),
             pooledBefore.count(BackgroundThreadPriority::kNiceness) + 1);
    // The thread that asked keeps the priority it had: the test itself may run below normal.
    QCOMPARE(BackgroundThreadPriority::currentThreadNiceness(), callerNiceness);
}

// Destroying the provider during a parse must not wait for the parse to end. The time allowed is
// scaled by a whole parse measured on the same machine just before.
void tst_OsmParser::closingDuringBigParseIsBounded()
{
    const QString path = writeFile(QStringLiteral("big.osm"), bigCity(60000));
    QElapsedTimer timer;
    timer.start();
    const OsmFileReader::Outcome whole = OsmFileReader::readFile(path);
    const qint64 fullParse = timer.elapsed();
    QVERIFY(whole.result.valid);
    QCOMPARE(whole.result.buildings.size(), 60000);

    auto parser = std::make_unique<OsmParser>();
    parser->requestBuildingParse(path);
    // Restarted after the request, so that the destructor alone is timed.
    timer.restart();
    parser.reset();
    const qint64 closing = timer.elapsed();
    // For a whole parse of 400 ms the closing may take up to 250 ms. The fixed 50 ms keep the
    // bound reasonable where the whole parse is very short.
    QVERIFY2(closing < fullParse / 2 + 50, qPrintable(QStringLiteral("closing took %1 ms, a whole parse %2 ms").arg(closing).arg(fullParse)));
}

void tst_OsmParser::filesPastTheSizeLimitsAreRefused_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<qint64>("nodeLimit");
    QTest::addColumn<qint64>("cornerLimit");
    QTest::addColumn<QString>("message"); // empty: the file loads

    // 100 buildings of 4 nodes and 5 corners (the closing reference counts) each.
    const QByteArray city = bigCity(100).bytes();
    const QString tooManyNodes = QStringLiteral("The OpenStreetMap file is too large for the 3D view: it has more than "
                                                "399 nodes. Open an extract of a smaller area.");
    const QString tooManyCorners = QStringLiteral("The OpenStreetMap file is too large for the 3D view: its buildings have "
                                                  "more than 499 corners. Open an extract of a smaller area.");
    // 100 buildings make 400 nodes and 500 corners, so both limits are inclusive: equal values
    // load, and one less on either side is refused with the limit named in the message.
    QTest::newRow("at both limits") << city << qint64(400) << qint64(500) << QString();
    QTest::newRow("one node past") << city << qint64(399) << qint64(500) << tooManyNodes;
    QTest::newRow("one corner past") << city << qint64(400) << qint64(499) << tooManyCorners;
    QTest::newRow("default limits") << city << OsmBuildingCollector::Limits().nodes
                                    << OsmBuildingCollector::Limits().buildingCorners << QString();

    // Ways that are not buildings are kept for multipolygons but do not count as corners...
    OsmXmlBuilder plain;
    plain.bounds(47.0, 8.0, 47.2, 8.2);
    for (int i = 0; i < 100; ++i) {
        plain.square(1000 + i, 1 + 4 * i, 47.0 + 0.0002 * i, 8.0, 0.0001, {});
    }
    // The 100 untagged squares have 500 corners, far past the limit of 5, and load all the same.
    QTest::newRow("ways that are not buildings") << plain.bytes() << qint64(400) << qint64(5) << QString();
    // ...unless a building relation makes them one.
    OsmXmlBuilder relation = plain;
    // The building tag on the relation turns ways 1000 and 1001 into outlines of 5 corners each.
    // Their 10 corners are one past the limit of 9, while the other 98 ways still count for
    // nothing.
    relation.relation(1, {{"way", 1000, "outer"}, {"way", 1001, "outer"}}, {{"type", "multipolygon"}, {"building", "yes"}});
    QTest::newRow("building relation of untagged ways")
        << relation.bytes() << qint64(400) << qint64(9)
        << QStringLiteral("The OpenStreetMap file is too large for the 3D view: its buildings have more than 9 corners. "
                          "Open an extract of a smaller area.");
}

void tst_OsmParser::filesPastTheSizeLimitsAreRefused()
{
    QFETCH(QByteArray, document);
    QFETCH(qint64, nodeLimit);
    QFETCH(qint64, cornerLimit);
    QFETCH(QString, message);

    OsmBuildingCollector::Limits limits;
    limits.nodes = nodeLimit;
    limits.buildingCorners = cornerLimit;
    const OsmFileReader::Outcome outcome = OsmFileReader::readBytes(document, nullptr, limits);
    QCOMPARE(outcome.error, message);
    // Size has a flag of its own beside the message, so it can be told from other reasons for
    // refusal.
    QCOMPARE(outcome.tooLarge, !message.isEmpty());
    QCOMPARE(outcome.result.valid, message.isEmpty());
    if (message.isEmpty()) {
        // Each row that loads describes 100 ways, whether tagged as buildings or not, and the
        // table keeps them all. A refused file leaves no partial table.
        QCOMPARE(outcome.result.buildings.size(), 100);
    } else {
        QVERIFY(outcome.result.buildings.isEmpty());
    }
}

void tst_OsmParser::providerTellsWhyAFileIsRefused()
{
    // A file past the limits leaves no map and says why; the next file within them loads and the
    // message goes.
    const QString big = writeFile(QStringLiteral("limits-big.osm"), bigCity(101));
    const QString small = writeFile(QStringLiteral("limits-small.osm"), bigCity(100));
    OsmParser parser;
    OsmBuildingCollector::Limits limits;
    limits.buildingCorners = 500;
    parser.setLimits(limits);
    QSignalSpy errors(&parser, &Viewer3DMapProvider::loadErrorChanged);

    // Has to be set before the request that causes the warning. Qt Test also fails the case if the
    // announced message does not appear, so this checks the log line as well.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("OSM file refused:.*limits-big\\.osm.*more than 500 corners")));
    parser.requestBuildingParse(big);
    // Waits for the error signal, since the loaded state does not become true for a refused file.
    QTRY_COMPARE(errors.count(), 1);
    QVERIFY(parser.loadError().contains(QStringLiteral("more than 500 corners")));
    QVERIFY(!parser.isMapLoaded());
    QVERIFY(parser.buildings().isEmpty());

    parser.requestBuildingParse(small);
    // The request clears the old message before it returns, without waiting for the new file's
    // answer.
    QCOMPARE(parser.loadError(), QString());
    QTRY_VERIFY(parser.isMapLoaded());
    QCOMPARE(parser.buildings().size(), 100);
    // One signal for the message set and one for its clearing; the successful load adds none.
    QCOMPARE(errors.count(), 2);

    parser.requestBuildingParse(_dir.filePath(QStringLiteral("missing.osm")));
    QTRY_COMPARE(parser.loadError(), QStringLiteral("The OpenStreetMap file does not exist."));
}

void tst_OsmParser::providerTellsWhatWasLeftOut()
{
    // A file that loads says how many buildings it gave and what it left out, each kind with its
    // count written in full; the next request clears it until its own answer.
    OsmXmlBuilder leaky;
    leaky.bounds(47.0, 8.0, 47.01, 8.01)
        .square(10, 1, 47.001, 8.001, 0.0001, {{"building", "yes"}})
        .square(11, 5, 47.002, 8.001, 0.0001, {{"building:levels", "100000000"}})
        .node(20, 200.0, 8.0).node(21, 47.003, 8.003).node(22, 47.003, 8.004)
        .way(12, {20, 21, 22, 20}, {{"building", "yes"}});
    const QString leakyPath = writeFile(QStringLiteral("summary-leaky.osm"), leaky);
    const QString cleanPath = writeFile(QStringLiteral("summary-clean.osm"), bigCity(1));

    OsmParser parser;
    QSignalSpy summaries(&parser, &Viewer3DMapProvider::loadSummaryChanged);
    parser.requestBuildingParse(leakyPath);
    QTRY_VERIFY(parser.isMapLoaded());
    // Way 11 loses its storey tag but stays in the table, so it counts as loaded beside way 10.
    // The words follow the counts, with "1 node" but "2 references".
    QCOMPARE(parser.loadSummary(),
             QStringLiteral("2 buildings loaded. Left out: 1 node without a valid location; "
                            "2 references to nodes missing or left out; 1 outline of fewer than three corners; "
                            "1 height or storey tag beyond any building (read as absent)."));
    QCOMPARE(parser.loadError(), QString());

    parser.requestBuildingParse(cleanPath);
    QCOMPARE(parser.loadSummary(), QString());
    QTRY_VERIFY(parser.isMapLoaded());
    // With nothing left out the second sentence is missing altogether, and a single building is
    // named in the singular.
    QCOMPARE(parser.loadSummary(), QStringLiteral("1 building loaded."));
    // The summary changed three times: set by the first file, cleared by the second request, and
    // set again by its answer.
    QCOMPARE(summaries.count(), 3);

    parser.requestBuildingParse(_dir.filePath(QStringLiteral("missing.osm")));
    QTRY_VERIFY(!parser.loadError().isEmpty());
    // A file that fails has an error and no summary, so the two texts do not stand side by side.
    QCOMPARE(parser.loadSummary(), QString());
}

// Runs on a QCoreApplication, so no display is needed, yet signals and threads have an event loop.
// The moc output is included below because the class with Q_OBJECT is defined in a source file and
// not in a header.
QTEST_GUILESS_MAIN(tst_OsmParser)
#include "tst_OsmParser.moc"
