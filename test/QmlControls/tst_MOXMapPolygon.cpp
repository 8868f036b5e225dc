// The editable map polygon and the fence polygon: deferred notifications, drags, edits with
// their index checks, geometry, JSON and KML import.

#include "MOXFencePolygon.h"
#include "MOXMapPolygon.h"
#include "MOXQGeoCoordinate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The polygon puts off some of its change signals until the event loop runs, so a burst of edits
// ends in one signal. The tests therefore read a spy at once to show that nothing was sent yet,
// and use QTRY_COMPARE, which runs the event loop while it waits, to see the signal arrive.
class MOXMapPolygonTest : public QObject
{
    Q_OBJECT

private slots:
    void burstOfAppendsNotifiesOnce();
    void removeVertexKeepsTriangleAndShiftsSelection();
    void badIndicesAreRefused_data();
    void badIndicesAreRefused();
    void adjustVertexDuringDragAnnouncesDragPath();
    void centerDragAnnouncesOnceAtEnd();
    void splitLastSegmentAppendsClosingMidpoint();
    void centroidOfCollinearPointsIsMean();
    void areaAndContainment();
    void clockwiseWinding();
    void offsetKeepsOrRefuses();
    void jsonRoundTrip();
    void jsonErrors_data();
    void jsonErrors();
    void kmlImportTakesFirstPolygon();
    void fencePolygonJson();
    void fencePolygonInclusionDirty();

private:
    static QList<QGeoCoordinate> square(double sideMeters);
};

// Returns the corners in the order north-west, north-east, south-east, south-west, starting at
// (47, 8). Tests rely on this order: segment 0 is the north side, segment 3 closes the ring on the
// west side, and the winding is clockwise.
QList<QGeoCoordinate> MOXMapPolygonTest::square(double sideMeters)
{
    const QGeoCoordinate a(47.0, 8.0);
    const QGeoCoordinate b = a.atDistanceAndAzimuth(sideMeters, 90.0);
    const QGeoCoordinate c = b.atDistanceAndAzimuth(sideMeters, 180.0);
    const QGeoCoordinate d = a.atDistanceAndAzimuth(sideMeters, 180.0);
    return {a, b, c, d}; // clockwise seen from above
}

void MOXMapPolygonTest::burstOfAppendsNotifiesOnce()
{
    MOXMapPolygon polygon;
    QSignalSpy pathSpy(&polygon, &MOXMapPolygon::pathChanged);
    polygon.appendVertex(QGeoCoordinate(47.0, 8.0));
    polygon.appendVertex(QGeoCoordinate(47.0, 8.01));
    polygon.appendVertex(QGeoCoordinate(46.99, 8.01));
    // The vertices are stored already, but the signal waits for the event loop, which has not run
    // since the first append.
    QCOMPARE(pathSpy.count(), 0);
    QTRY_COMPARE(pathSpy.count(), 1);
    // QTRY_COMPARE stops as soon as the count is 1. The further 20 ms give a second signal the
    // time to show up, if one were queued.
    QTest::qWait(20);
    QCOMPARE(pathSpy.count(), 1);
    QCOMPARE(polygon.count(), 3);
    // The path and the model behind it hold the vertices separately, so both counts are checked
    // after edits.
    QCOMPARE(polygon.pathModel().count(), 3);
    QVERIFY(polygon.dirty());
    QVERIFY(polygon.isValid());
}

void MOXMapPolygonTest::removeVertexKeepsTriangleAndShiftsSelection()
{
    MOXMapPolygon polygon;
    polygon.appendVertices(square(100.0).mid(0, 3));
    // Three vertices are the least a polygon keeps, so this call changes nothing.
    polygon.removeVertex(0);
    QCOMPARE(polygon.count(), 3);

    polygon.appendVertex(square(100.0).at(3));
    polygon.appendVertex(QGeoCoordinate(46.999, 7.999));
    // There are five vertices now. With index 3 selected, removing index 1 moves the selected
    // vertex down to 2, and removing index 2 then takes away the selected vertex itself, which
    // leaves -1 for no selection.
    polygon.selectVertex(3);
    polygon.removeVertex(1);
    QCOMPARE(polygon.selectedVertex(), 2);
    polygon.removeVertex(2);
    QCOMPARE(polygon.selectedVertex(), -1);
    QCOMPARE(polygon.count(), 3);
    QCOMPARE(polygon.pathModel().count(), 3);
}

void MOXMapPolygonTest::badIndicesAreRefused_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("negative") << -1;
    // The square has indices 0 to 3, so 4 is the first one past the end.
    QTest::newRow("count") << 4;
    QTest::newRow("far") << 100;
}

void MOXMapPolygonTest::badIndicesAreRefused()
{
    QFETCH(int, index);
    MOXMapPolygon polygon;
    polygon.appendVertices(square(100.0));
    const QVariantList before = polygon.path();

    // ignoreMessage has to come before the call that warns. It also makes the warning a
    // requirement, as QTest fails the test if the message never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("adjustVertex with bad vertexIndex"));
    polygon.adjustVertex(index, QGeoCoordinate(1, 1));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("removePolygonCoordinate with bad vertexIndex"));
    polygon.removeVertex(index);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("vertexCoordinate bad vertex requested"));
    QVERIFY(!polygon.vertexCoordinate(index).isValid());
    // No warning is expected for a bad segment, so its refusal shows only in the unchanged path
    // compared at the end.
    polygon.splitPolygonSegment(index);
    // For selectVertex -1 is a proper value that clears the selection, so that row gives no
    // warning and must not wait for one.
    if (index != -1) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("out of bounds"));
    }
    polygon.selectVertex(index);
    QCOMPARE(polygon.selectedVertex(), -1);
    QCOMPARE(polygon.path(), before);
}

void MOXMapPolygonTest::adjustVertexDuringDragAnnouncesDragPath()
{
    MOXMapPolygon polygon;
    polygon.appendVertices(square(100.0));
    // Delivers what the append has queued before the spies are attached. Otherwise its pathChanged
    // could arrive during the drag and be counted there.
    QCoreApplication::processEvents();
    polygon.setVertexDrag(true);
    QSignalSpy pathSpy(&polygon, &MOXMapPolygon::pathChanged);
    QSignalSpy dragSpy(&polygon, &MOXMapPolygon::dragPathChanged);
    for (int i = 0; i < 20; ++i) {
        polygon.adjustVertex(1, QGeoCoordinate(47.0, 8.002 + i * 0.0001));
    }
    // Twenty moves in one go give a single dragPathChanged, while pathChanged is held back until
    // the drag ends.
    QTRY_COMPARE(dragSpy.count(), 1);
    QCOMPARE(pathSpy.count(), 0);
    // The signals are merged but the data is not delayed: the model holds the last move, with i =
    // 19, so the longitude is 8.002 + 0.0019 = 8.0039.
    QCOMPARE(polygon.pathModel().value<MOXQGeoCoordinate *>(1)->coordinate(), QGeoCoordinate(47.0, 8.002 + 19 * 0.0001));
    // Ending the drag sends pathChanged directly, so the count is right without waiting.
    polygon.setVertexDrag(false);
    QCOMPARE(pathSpy.count(), 1);
}

void MOXMapPolygonTest::centerDragAnnouncesOnceAtEnd()
{
    MOXMapPolygon polygon;
    polygon.appendVertices(square(100.0));
    const QGeoCoordinate start = polygon.center();
    QVERIFY(start.isValid());
    // The drag mode must be on before setCenter, as it decides that the move is announced through
    // the drag signals and not through pathChanged and centerChanged.
    polygon.setCenterDrag(true);
    QSignalSpy pathSpy(&polygon, &MOXMapPolygon::pathChanged);
    QSignalSpy dragPathSpy(&polygon, &MOXMapPolygon::dragPathChanged);
    QSignalSpy dragCenterSpy(&polygon, &MOXMapPolygon::dragCenterChanged);
    QSignalSpy centerSpy(&polygon, &MOXMapPolygon::centerChanged);
    const QGeoCoordinate moved = start.atDistanceAndAzimuth(50.0, 45.0);
    polygon.setCenter(moved);
    QTRY_COMPARE(dragPathSpy.count(), 1);
    QCOMPARE(dragCenterSpy.count(), 1);
    QCOMPARE(pathSpy.count(), 0);
    QCOMPARE(centerSpy.count(), 0);
    polygon.setCenterDrag(false);
    QCOMPARE(pathSpy.count(), 1);
    // The path is announced exactly once, but the centre may be announced more than once, so only
    // a lower bound is checked.
    QVERIFY(centerSpy.count() >= 1);
    // Moving the centre carries the vertices along: the first corner must have gone the same 50 m
    // to the north-east, give or take half a metre.
    QVERIFY(polygon.vertexCoordinate(0).distanceTo(square(100.0).at(0).atDistanceAndAzimuth(50.0, 45.0)) < 0.5);
}

void MOXMapPolygonTest::splitLastSegmentAppendsClosingMidpoint()
{
    MOXMapPolygon polygon;
    const QList<QGeoCoordinate> corners = square(100.0);
    polygon.appendVertices(corners);
    // Segment 3 runs from the last vertex back to vertex 0. Its midpoint therefore goes to the end
    // of the list, at index 4, and the indices before it stay as they are.
    polygon.splitPolygonSegment(3);
    QTRY_COMPARE(polygon.count(), 5);
    const QGeoCoordinate middle = polygon.vertexCoordinate(4);
    QVERIFY(qAbs(middle.distanceTo(corners[3]) - 50.0) < 0.1);
    QVERIFY(qAbs(middle.distanceTo(corners[0]) - 50.0) < 0.1);

    // Splitting segment 0 inserts the new vertex at index 1, so the selected vertex moves from 3
    // to 4 and the selection has to follow it.
    polygon.selectVertex(3);
    polygon.splitPolygonSegment(0);
    QCOMPARE(polygon.count(), 6);
    QCOMPARE(polygon.selectedVertex(), 4);
}

void MOXMapPolygonTest::centroidOfCollinearPointsIsMean()
{
    MOXMapPolygon polygon;
    const QGeoCoordinate a(47.0, 8.0);
    // Points on a line enclose no area, and the usual centroid formula divides by the area. The
    // centre must then be the plain mean: points at 0, 100 and 200 m give the one at 100 m.
    polygon.appendVertices({a, a.atDistanceAndAzimuth(100, 90), a.atDistanceAndAzimuth(200, 90)});
    QVERIFY(polygon.center().distanceTo(a.atDistanceAndAzimuth(100, 90)) < 0.5);
}

void MOXMapPolygonTest::areaAndContainment()
{
    MOXMapPolygon polygon;
    polygon.appendVertices(square(100.0));
    // Qt places the corners on a sphere, the local plane lies on the ellipsoid: allow 1 %.
    QVERIFY2(qAbs(polygon.area() - 10000.0) < 100.0, qPrintable(QString::number(polygon.area())));
    QVERIFY(polygon.containsCoordinate(polygon.center()));
    // A hundredth of a degree of latitude is about 1.1 km, far outside a square with sides of 100
    // m.
    QVERIFY(!polygon.containsCoordinate(QGeoCoordinate(47.01, 8.0)));
}

void MOXMapPolygonTest::clockwiseWinding()
{
    MOXMapPolygon polygon;
    QList<QGeoCoordinate> corners = square(100.0);
    polygon.appendVertices(corners);
    QVERIFY(polygon.isClockwise());
    QSignalSpy pathSpy(&polygon, &MOXMapPolygon::pathChanged);
    polygon.verifyClockwiseWinding();
    // A polygon that already runs clockwise is left alone. The event loop does not run between the
    // call and this check, so the count covers only signals sent directly.
    QCOMPARE(pathSpy.count(), 0);

    std::reverse(corners.begin(), corners.end());
    MOXMapPolygon reversed;
    reversed.appendVertices(corners);
    QVERIFY(!reversed.isClockwise());
    // Here the order is wrong and gets turned round, with the same number of vertices afterwards.
    reversed.verifyClockwiseWinding();
    QVERIFY(reversed.isClockwise());
    QCOMPARE(reversed.count(), 4);
}

void MOXMapPolygonTest::offsetKeepsOrRefuses()
{
    MOXMapPolygon polygon;
    polygon.appendVertices(square(100.0));
    const double area = polygon.area();
    // An offset of zero succeeds and may recompute the vertices, so the area is compared with a
    // tolerance and not exactly.
    QVERIFY(polygon.offset(0.0));
    QVERIFY(qAbs(polygon.area() - area) < 1.0);
    QVERIFY(polygon.offset(10.0));
    // A positive distance moves the outline outwards.
    QVERIFY(polygon.area() > area);

    MOXMapPolygon line;
    // Two points have no inside or outside, so the offset is refused and returns false.
    line.appendVertices(square(100.0).mid(0, 2));
    QVERIFY(!line.offset(10.0));
}

void MOXMapPolygonTest::jsonRoundTrip()
{
    MOXMapPolygon polygon;
    // One vertex has an altitude, to show that saving leaves it out: its JSON array still has two
    // values.
    polygon.appendVertices({QGeoCoordinate(47.1, 8.2, 500.0), QGeoCoordinate(47.2, 8.3), QGeoCoordinate(47.15, 8.4)});
    QJsonObject json;
    polygon.saveToJson(json);
    // Saving marks the polygon as clean, so a caller that saves only to get the JSON also loses
    // the dirty mark.
    QVERIFY(!polygon.dirty());
    const QJsonArray vertices = json.value(QStringLiteral("polygon")).toArray();
    QCOMPARE(vertices.size(), 3);
    QCOMPARE(vertices[0].toArray().size(), 2);
    QCOMPARE(vertices[0].toArray()[0].toDouble(), 47.1);

    MOXMapPolygon loaded;
    QSignalSpy pathSpy(&loaded, &MOXMapPolygon::pathChanged);
    QString errorString;
    QVERIFY2(loaded.loadFromJson(json, true, errorString), qPrintable(errorString));
    // Loading adds vertices too, but the result equals what was stored and so does not count as an
    // edit.
    QVERIFY(!loaded.dirty());
    QCOMPARE(loaded.count(), 3);
    QCOMPARE(loaded.pathModel().count(), 3);
    QCOMPARE(loaded.vertexCoordinate(1), QGeoCoordinate(47.2, 8.3));
    // The signal has been sent by the time the load returns. A lower bound is used because the
    // number of signals is not fixed here.
    QVERIFY(pathSpy.count() >= 1);
}

void MOXMapPolygonTest::jsonErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("missing key") << QByteArray(R"({"other": 1})") << QStringLiteral("polygon");
    // Vertices are read as latitude and longitude only, so a third value is an error and is not
    // skipped.
    QTest::newRow("altitude given") << QByteArray(R"({"polygon": [[47.1, 8.2, 10]]})") << QStringLiteral("2");
}

void MOXMapPolygonTest::jsonErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, errorPart);
    MOXMapPolygon polygon;
    polygon.appendVertices(square(100.0));
    QString errorString;
    QVERIFY(!polygon.loadFromJson(QJsonDocument::fromJson(json).object(), true, errorString));
    QVERIFY2(errorString.contains(errorPart), qPrintable(errorString));
    // Unlike the circle, the polygon does not keep its old content when a load fails: in both rows
    // the four vertices are gone.
    QCOMPARE(polygon.count(), 0);
}

void MOXMapPolygonTest::kmlImportTakesFirstPolygon()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("areas.kml"));
    QFile kml(file);
    QVERIFY(kml.open(QIODevice::WriteOnly));
    // KML gives longitude before latitude, and each ring repeats its first point at the end. The
    // second polygon lies a degree away from the first, so the position tells which one was taken.
    kml.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>
8.0,47.0,0 8.01,47.0,0 8.01,46.99,0 8.0,46.99,0 8.0,47.0,0
</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>
<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>
9.0,48.0,0 9.01,48.0,0 9.01,47.99,0 9.0,48.0,0
</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>
</Document></kml>)");
    // Closing writes the buffered text to disk, so that the import reads a whole file.
    kml.close();

    MOXMapPolygon polygon;
    QVERIFY(polygon.loadKMLOrSHPFile(file));
    // The ring lists five points, and the repeated closing point is dropped, which leaves four.
    QCOMPARE(polygon.count(), 4);
    // The tolerance of 0.02 degrees covers every corner of the first square, which is 0.01 wide.
    // The check thus holds whichever corner comes first after the import, but not for the polygon
    // at (48, 9).
    QVERIFY(qAbs(polygon.vertexCoordinate(0).latitude() - 47.0) < 0.02);
    QVERIFY(qAbs(polygon.vertexCoordinate(0).longitude() - 8.0) < 0.02);

    const QList<QGeoCoordinate> before = polygon.coordinateList();
    // The refused import must leave the polygon as it was.
    QVERIFY(!polygon.loadKMLOrSHPFile(dir.filePath(QStringLiteral("areas.txt"))));
    QCOMPARE(polygon.coordinateList(), before);
}

void MOXMapPolygonTest::fencePolygonJson()
{
    MOXFencePolygon fence(false);
    fence.appendVertices(square(100.0));
    QJsonObject json;
    // The fence polygon writes version and inclusion itself, beside the vertices.
    fence.saveToJson(json);
    QCOMPARE(json.value(QStringLiteral("version")).toInt(), 1);
    QCOMPARE(json.value(QStringLiteral("inclusion")).toBool(), false);
    QVERIFY(!fence.dirty());

    MOXFencePolygon loaded(true);
    QString errorString;
    QVERIFY2(loaded.loadFromJson(json, true, errorString), qPrintable(errorString));
    QCOMPARE(loaded.count(), 4);
    QVERIFY(!loaded.inclusion());
    QVERIFY(loaded.dirty()); // the loaded inclusion differs from the one it had

    QJsonObject wrongVersion = json;
    wrongVersion.insert(QStringLiteral("version"), 2);
    MOXFencePolygon other(true);
    other.appendVertices(square(50.0));
    // The version is checked before the old vertices are cleared, so this failure keeps all four,
    // unlike a bad vertex list in jsonErrors().
    QVERIFY(!other.loadFromJson(wrongVersion, true, errorString));
    QCOMPARE(errorString, QStringLiteral("GeoFence Polygon only supports version 1"));
    QCOMPARE(other.count(), 4);

    QJsonObject noInclusion = json;
    // The version is right again here, so only the missing key can cause the refusal, and the
    // vertices stay once more.
    noInclusion.remove(QStringLiteral("inclusion"));
    QVERIFY(!other.loadFromJson(noInclusion, true, errorString));
    QCOMPARE(other.count(), 4);
}

void MOXMapPolygonTest::fencePolygonInclusionDirty()
{
    MOXFencePolygon fence(true);
    QSignalSpy dirtySpy(&fence, &MOXMapPolygon::dirtyChanged);
    // Setting the value it already has is no change and sends nothing, so the one signal below
    // belongs to the real change.
    fence.setInclusion(true);
    QCOMPARE(dirtySpy.count(), 0);
    fence.setInclusion(false);
    QCOMPARE(dirtySpy.count(), 1);
    QVERIFY(fence.dirty());
}

QTEST_GUILESS_MAIN(MOXMapPolygonTest)
#include "tst_MOXMapPolygon.moc"
