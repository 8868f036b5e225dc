// The editable polyline: edits and their index checks, drag notifications, geometry and JSON.

#include "MOXMapPolyline.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The polyline follows the polygon's rules with two differences: two vertices are enough, and no
// segment joins the last vertex to the first. Drag signals are merged here too, so the drag test
// waits with QTRY_COMPARE.
class MOXMapPolylineTest : public QObject
{
    Q_OBJECT

private slots:
    void removeKeepsTwoVerticesAndShiftsSelection();
    void badIndicesAreRefused();
    void dragBurstGivesOneDragPath();
    void splitSegment();
    void validityAndEmpty();
    void localPolylineAndLength();
    void jsonRoundTrip();
    void jsonRejectsAltitude();
};

void MOXMapPolylineTest::removeKeepsTwoVerticesAndShiftsSelection()
{
    MOXMapPolyline polyline;
    polyline.appendVertices({QGeoCoordinate(47.0, 8.0), QGeoCoordinate(47.1, 8.0)});
    // Two vertices are the least a line keeps, so this call changes nothing.
    polyline.removeVertex(0);
    QCOMPARE(polyline.count(), 2);

    polyline.appendVertex(QGeoCoordinate(47.2, 8.0));
    // The last of three vertices is selected. Removing index 0 moves it from 2 to 1, and the
    // selection has to move with it.
    polyline.selectVertex(2);
    polyline.removeVertex(0);
    QCOMPARE(polyline.count(), 2);
    QCOMPARE(polyline.selectedVertex(), 1);
    QCOMPARE(polyline.pathModel().count(), 2);
}

void MOXMapPolylineTest::badIndicesAreRefused()
{
    MOXMapPolyline polyline;
    polyline.appendVertices({QGeoCoordinate(47.0, 8.0), QGeoCoordinate(47.1, 8.0), QGeoCoordinate(47.2, 8.0)});
    const QVariantList before = polyline.path();
    // The message names the bad index first and then the number of vertices, here 5 and 3. It has
    // to be announced before the call, and the test fails if it does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("removeVertex with bad vertexIndex:count 5 3"));
    polyline.removeVertex(5);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("adjustVertex with bad vertexIndex"));
    // Index 3 equals the count and is the first one past the end.
    polyline.adjustVertex(3, QGeoCoordinate(1, 1));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("vertexCoordinate bad vertex requested"));
    QVERIFY(!polyline.vertexCoordinate(-1).isValid());
    // The range in the message is inclusive, so three vertices give 0 to 2. The brackets and dots
    // are escaped because the text is a regular expression.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Selected vertex index \\(7\\) is out of bounds.*\\[0\\.\\.2\\]"));
    polyline.selectVertex(7);
    QCOMPARE(polyline.selectedVertex(), -1);
    // Three vertices have only the segments 0 and 1. Index 2 is a proper vertex but starts no
    // segment, so the call is refused; a polygon would split its closing side here.
    polyline.splitSegment(2);
    QCOMPARE(polyline.path(), before);
}

void MOXMapPolylineTest::dragBurstGivesOneDragPath()
{
    MOXMapPolyline polyline;
    polyline.appendVertices({QGeoCoordinate(47.0, 8.0), QGeoCoordinate(47.1, 8.0)});
    polyline.setVertexDrag(true);
    QSignalSpy pathSpy(&polyline, &MOXMapPolyline::pathChanged);
    QSignalSpy dragSpy(&polyline, &MOXMapPolyline::dragPathChanged);
    for (int i = 0; i < 20; ++i) {
        polyline.adjustVertex(1, QGeoCoordinate(47.1 + i * 0.001, 8.0));
    }
    QTRY_COMPARE(dragSpy.count(), 1);
    // The event loop ran during the wait above, so this also shows that the append before the drag
    // left no late pathChanged behind.
    QCOMPARE(pathSpy.count(), 0);
    // The held-back pathChanged is sent directly when the drag ends, so no wait is needed.
    polyline.setVertexDrag(false);
    QCOMPARE(pathSpy.count(), 1);
}

void MOXMapPolylineTest::splitSegment()
{
    MOXMapPolyline polyline;
    const QGeoCoordinate start(47.0, 8.0);
    polyline.appendVertices({start, start.atDistanceAndAzimuth(1000.0, 0.0)});
    polyline.splitSegment(0);
    QCOMPARE(polyline.count(), 3);
    // The new vertex goes between the two ends at index 1, half of the 1000 m along and still due
    // north of the start.
    QVERIFY(qAbs(polyline.vertexCoordinate(1).distanceTo(start) - 500.0) < 0.5);
    QVERIFY(qAbs(start.azimuthTo(polyline.vertexCoordinate(1))) < 0.01);
}

void MOXMapPolylineTest::validityAndEmpty()
{
    MOXMapPolyline polyline;
    // A single point is stored but is not yet a valid line.
    polyline.appendVertex(QGeoCoordinate(47.0, 8.0));
    QVERIFY(!polyline.isValid());
    polyline.appendVertex(QGeoCoordinate(47.1, 8.0));
    QVERIFY(polyline.isValid());
    polyline.clear();
    QVERIFY(polyline.empty());
    // Emptying the line is an edit too and leaves it dirty.
    QVERIFY(polyline.dirty());
}

void MOXMapPolylineTest::localPolylineAndLength()
{
    MOXMapPolyline polyline;
    const QGeoCoordinate start(47.0, 8.0);
    // The line goes 100 m east and then 50 m north, so that the two local axes and the total
    // length can be told apart.
    polyline.appendVertices({start, start.atDistanceAndAzimuth(100.0, 90.0), start.atDistanceAndAzimuth(100.0, 90.0).atDistanceAndAzimuth(50.0, 0.0)});
    const QList<QPointF> local = polyline.localPolyline();
    QCOMPARE(local.size(), 3);
    // The first vertex is the origin of the local plane, with x pointing east.
    QCOMPARE(local[0], QPointF(0, 0));
    // Qt's spherical distances against the ellipsoidal local plane: allow 1 %.
    QVERIFY2(qAbs(local[1].x() - 100.0) < 1.0, qPrintable(QString::number(local[1].x())));
    QVERIFY(qAbs(local[1].y()) < 0.1);
    // The length is the sum of both legs, 100 + 50, and not the distance between the ends, which
    // would be about 112 m.
    QVERIFY(qAbs(polyline.length() - 150.0) < 0.5);
    const QList<QGeoCoordinate> side = polyline.offsetPolyline(10.0);
    // Checks only that an offset line comes back, not where it runs.
    QVERIFY(!side.isEmpty());
}

void MOXMapPolylineTest::jsonRoundTrip()
{
    const QJsonObject json = QJsonDocument::fromJson(R"({"polyline": [[47.1, 8.5], [47.2, 8.6]]})").object();
    MOXMapPolyline polyline;
    QSignalSpy pathSpy(&polyline, &MOXMapPolyline::pathChanged);
    QString errorString;
    QVERIFY2(polyline.loadFromJson(json, true, errorString), qPrintable(errorString));
    QCOMPARE(polyline.count(), 2);
    QCOMPARE(polyline.vertexCoordinate(0), QGeoCoordinate(47.1, 8.5));
    QVERIFY(!polyline.dirty());
    // The load has announced the path by the time it returns.
    QVERIFY(pathSpy.count() >= 1);

    // Adds a third vertex, so that the saved array can be told from the one loaded.
    polyline.appendVertex(QGeoCoordinate(47.3, 8.7));
    QJsonObject saved;
    polyline.saveToJson(saved);
    QVERIFY(!polyline.dirty());
    QCOMPARE(saved.value(QStringLiteral("polyline")).toArray().size(), 3);
}

void MOXMapPolylineTest::jsonRejectsAltitude()
{
    // Only the first vertex has a third value, and that is enough to refuse the whole load.
    const QJsonObject json = QJsonDocument::fromJson(R"({"polyline": [[47.1, 8.5, 12], [47.2, 8.6]]})").object();
    MOXMapPolyline polyline;
    QString errorString;
    QVERIFY(!polyline.loadFromJson(json, true, errorString));
    QVERIFY(!errorString.isEmpty());
}

QTEST_GUILESS_MAIN(MOXMapPolylineTest)
#include "tst_MOXMapPolyline.moc"
