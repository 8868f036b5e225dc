// Survey pattern: transect layout over polygons with known answers (counts, spacing, offsets,
// areas and photo counts checked against GeographicLib's tools), its mission items, bad
// polygons and spacings, the caps, presets, and the survey in plan files.

#include "FlightPathSegment.h"
#include "MissionController.h"
#include "MissionTestSupport.h"
#include "PatternTestSupport.h"
#include "QmlObjectListModel.h"
#include "SurveyComplexItem.h"
#include "TestLogCapture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

using MissionTestSupport::Plan;
using namespace PatternTestSupport;

// Each test builds its own Plan, and most let addSurvey put a survey into it through the mission
// controller. The tests then change facts on that survey and read back its transects, mission
// items or saved JSON. Expected lengths and directions mostly come from the geod helpers, so the
// layout is not checked against its own arithmetic. The tests share only the square, which is set
// once and then read, and the temporary directory.
class tst_SurveyComplexItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest calls this before each test function and again before each data row. Presets or other
    // settings stored by one run therefore cannot reach the next, and insertionAndPresets can
    // count on an empty preset list at its start.
    void init() { QSettings().clear(); }

    void squareKnownAnswers();
    void flightPathSegments();
    void photoCounts_data();
    void photoCounts();
    void gridAngle_data();
    void gridAngle();
    void entryLocationsAndRefly();
    void concaveSplit();
    void spacingCap();
    void badInput_data();
    void badInput();
    void missionItemCount_data();
    void missionItemCount();
    void insertionAndPresets();
    void planFileRoundTrip();
    void storedItemsMustFollowPattern();
    void droppedCameraLoadsAsCustom();
    void loadErrors_data();
    void loadErrors();

private:
    // Returns null when the insertion fails or yields an item of another type.
    SurveyComplexItem *addSurvey(Plan &plan, const QList<QGeoCoordinate> &polygon, double spacing, double trigger, double turnaround = 0);

    // The corners are in the order south-west, south-east, north-east, north-west. Tests pick
    // corners by index, so changing this order breaks their expectations.
    QList<QGeoCoordinate> _square; // 100 m x 100 m at 47 N, 8 E
    // Removed with everything in it when the test object is destroyed. The tests that write here
    // use different file names, so none reads another's plan.
    QTemporaryDir _dir;
};

void tst_SurveyComplexItem::initTestCase()
{
    MissionTestSupport::initApplication("tst_SurveyComplexItem");
    _square = geodRectangle(QGeoCoordinate(47.0, 8.0), 100, 100);
    // A failed check in initTestCase makes QtTest skip the test functions, so they can index the
    // four corners without checking again.
    QVERIFY2(_square.count() == 4 && _square.last().isValid(), "GeodSolve (geographiclib-tools) is needed");
    QVERIFY(_dir.isValid());
}

// Sets spacing, trigger distance and turnaround before the polygon, so these values are already in
// place when the survey first gets an area. Giving it the polygon also ends the wizard mode that a
// newly inserted survey starts in.
SurveyComplexItem *tst_SurveyComplexItem::addSurvey(Plan &plan, const QList<QGeoCoordinate> &polygon, double spacing, double trigger,
                                                    double turnaround)
{
    auto *survey = qobject_cast<SurveyComplexItem *>(
        plan.master->missionController()->insertComplexMissionItem(QStringLiteral("Survey"), QGeoCoordinate(47.0, 8.0), -1, false));
    if (!survey) {
        return nullptr;
    }
    survey->turnAroundDistance()->setRawValue(turnaround);
    survey->cameraCalc()->adjustedFootprintSide()->setRawValue(spacing);
    survey->cameraCalc()->adjustedFootprintFrontal()->setRawValue(trigger);
    survey->surveyAreaPolygon()->setPath(polygon);
    return survey;
}

// Checks the layout of a 10 m pattern with no turnaround. Without turnarounds, the first and last
// coordinates of each transect lie on the polygon's south and north edges, so distances between
// them can be compared directly with the square's measurements.
void tst_SurveyComplexItem::squareKnownAnswers()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem *survey = addSurvey(plan, _square, 10, 30);
    QVERIFY(survey);
    QVERIFY(!survey->wizardMode());
    QCOMPARE(survey->readyForSaveState(), VisualMissionItem::ReadyForSave);

    // The band of lines starts 0.75 diagonals west of the centre, so the first line inside lies
    // ceil(x0 / 10) * 10 - x0 east of the west edge, x0 = 0.75 * 100 * sqrt(2) - 50.
    const double x0 = (0.75 * 100 * std::sqrt(2.0)) - 50;
    // x0 is 106.066 - 50 = 56.066, and the next multiple of 10 is 60, which leaves 3.934. The
    // lines then lie 3.934, 13.934 and so on up to 93.934 m from the west edge. An eleventh would
    // be at 103.934, outside the square, hence the count of 10 below.
    const double firstOffset = (std::ceil(x0 / 10) * 10) - x0; // 3.934 m
    const auto &transects = survey->transects();
    QCOMPARE(transects.count(), 10);

    // The order in which pairs are added matters, because the loops below find results by index: 0
    // is the offset of the first line, 1 to 9 are the gaps between neighbours, and 10 to 19 are
    // the line lengths.
    QList<QPair<QGeoCoordinate, QGeoCoordinate>> pairs;
    pairs.append({_square.at(0), transects.first().first().coord}); // SW corner to the first entry
    for (int i = 0; i + 1 < transects.count(); i++) {
        // Neighbouring lines run in opposite directions, so the end of one and the start of the
        // next lie on the same edge, and the distance between them is the spacing.
        pairs.append({transects.at(i).last().coord, transects.at(i + 1).first().coord}); // neighbours' turning ends
    }
    for (const auto &transect : transects) {
        pairs.append({transect.first().coord, transect.last().coord});
    }
    const QList<double> distances = geodDistances(pairs);
    // Guards the fixed indexes below: a helper that returns too few distances fails here instead
    // of causing an out-of-range access.
    QCOMPARE(distances.count(), pairs.count());
    QVERIFY2(std::fabs(distances.at(0) - firstOffset) < 0.05, qPrintable(QString::number(distances.at(0))));
    for (int i = 1; i < 10; i++) {
        QVERIFY2(std::fabs(distances.at(i) - 10.0) < 0.05, qPrintable(QStringLiteral("gap %1: %2").arg(i).arg(distances.at(i))));
    }
    for (int i = 10; i < 20; i++) {
        QVERIFY2(std::fabs(distances.at(i) - 100.0) < 0.05, qPrintable(QStringLiteral("length %1: %2").arg(i).arg(distances.at(i))));
    }
    // Lines run south to north and alternate.
    for (int i = 0; i < 10; i++) {
        const double azimuth = geodAzimuth(transects.at(i).first().coord, transects.at(i).last().coord);
        const double expected = (i % 2 == 0) ? 0.0 : 180.0;
        // The remainder folds the difference into -180 to 180, so an azimuth of 359.95 counts as
        // 0.05 degrees from north and not as a full turn away.
        QVERIFY2(std::fabs(std::remainder(azimuth - expected, 360.0)) < 0.1, qPrintable(QString::number(azimuth)));
    }
    // Area of the polygon on the ellipsoid.
    const double area = planimeterArea(_square);
    // The tolerance is 0.2 percent, about 20 square metres for this 10000 square metre field.
    QVERIFY2(std::fabs(survey->coveredArea() - area) < area * 0.002, qPrintable(QStringLiteral("%1 vs %2").arg(survey->coveredArea()).arg(area)));
}

// The pattern's own legs follow its lines at the pattern's altitude, and the flown path when the
// altitudes are above terrain; they are rebuilt when the lines change.
void tst_SurveyComplexItem::flightPathSegments()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem *survey = addSurvey(plan, _square, 10, 30);
    QVERIFY(survey);
    survey->cameraCalc()->setDistanceMode(MOXAltitudeFrame::AltitudeFrameAbsolute);
    survey->cameraCalc()->distanceToSurface()->setRawValue(80.0);
    // The same model pointer is read after each change below, so the test also relies on the
    // survey refilling this model and not replacing it.
    QmlObjectListModel *segments = survey->flightPathSegments();
    const QVariantList points = survey->visualTransectPoints();
    QCOMPARE(points.count(), 20);
    // Ten lines with two ends each give 20 points, joined by 19 legs. The QTRY form keeps the
    // event loop running while it waits, so the check also holds when the legs are built after the
    // setter has returned.
    QTRY_COMPARE(segments->count(), 19);
    for (int i = 0; i < segments->count(); i++) {
        auto *segment = segments->value<FlightPathSegment *>(i);
        QCOMPARE(segment->segmentType(), FlightPathSegment::SegmentTypeGeneric);
        QCOMPARE(segment->coordinate1(), points.at(i).value<QGeoCoordinate>());
        QCOMPARE(segment->coordinate2(), points.at(i + 1).value<QGeoCoordinate>());
        QCOMPARE(segment->coord1AMSLAlt(), 80.0);
        QCOMPARE(segment->coord2AMSLAlt(), 80.0);
    }
    QVERIFY(!survey->patternTerrainCollision());

    // Narrower spacing: more lines, the legs follow.
    survey->cameraCalc()->adjustedFootprintSide()->setRawValue(20);
    QTRY_COMPARE(segments->count(), survey->visualTransectPoints().count() - 1);
    // At a spacing of 20 the lines lie 3.934, 23.934, 43.934, 63.934 and 83.934 m from the west
    // edge, which makes five lines with two points each.
    QCOMPARE(survey->visualTransectPoints().count(), 10);

    // Heights above terrain: legs of the flown path, marked as terrain-frame legs.
    survey->cameraCalc()->setDistanceMode(MOXAltitudeFrame::AltitudeFrameTerrain);
    // Waits for the segment type and not just for a count, because legs from the previous altitude
    // mode also make the model non-empty. The count is tested first so that an empty model is
    // never indexed.
    QTRY_VERIFY(segments->count() > 0 && segments->value<FlightPathSegment *>(0)->segmentType() == FlightPathSegment::SegmentTypeTerrainFrame);
    QCOMPARE(segments->count(), int(survey->flightPath().count()) - 1);
}

void tst_SurveyComplexItem::photoCounts_data()
{
    QTest::addColumn<double>("trigger");
    QTest::addColumn<bool>("imagesInTurnaround");
    QTest::addColumn<double>("turnaround");
    QTest::addColumn<bool>("hover");

    // The rows cover the branches that photoCounts uses for its expected value: photos counted per
    // line, photos counted along the whole path, hover points, and no photos at all.
    QTest::newRow("trigger 30, no turnaround images") << 30.0 << false << 0.0 << false;
    QTest::newRow("trigger 30, images in 10 m turnarounds") << 30.0 << true << 10.0 << false;
    QTest::newRow("trigger 7, images in turnaround, none") << 7.0 << true << 0.0 << false;
    QTest::newRow("hover and capture every 22 m") << 22.0 << false << 0.0 << true;
    QTest::newRow("no trigger distance") << 0.0 << true << 10.0 << false;
}

// Works out the expected number of photos from geodesic lengths and compares it with
// cameraShots(). The transects supply the points to measure, and the rounding rules are repeated
// here independently, so a change to the survey's counting must be made here too.
void tst_SurveyComplexItem::photoCounts()
{
    QFETCH(double, trigger);
    QFETCH(bool, imagesInTurnaround);
    QFETCH(double, turnaround);
    QFETCH(bool, hover);

    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem *survey = addSurvey(plan, _square, 10, trigger, turnaround);
    // Both settings are changed before the transects are read, since hover capture adds points to
    // the lines.
    survey->hoverAndCapture()->setRawValue(hover);
    survey->cameraTriggerInTurnAround()->setRawValue(imagesInTurnaround);

    // Expected from the geodesic lengths of the flown lines.
    const auto &transects = survey->transects();
    QList<QPair<QGeoCoordinate, QGeoCoordinate>> legs;
    QList<QPair<QGeoCoordinate, QGeoCoordinate>> surveyed;
    // Starts out invalid, so the first point only opens the chain. It is declared outside the loop
    // over transects so that the hops from one line to the next are measured as well.
    QGeoCoordinate previous;
    for (const auto &transect : transects) {
        for (const TransectCoordInfo &info : transect) {
            if (previous.isValid()) {
                legs.append({previous, info.coord});
            }
            previous = info.coord;
        }
        // Only the stretch between the entry and exit roles is kept here, so turnaround points
        // outside the polygon do not add to the photos counted per line.
        QGeoCoordinate entry;
        QGeoCoordinate exit;
        for (const TransectCoordInfo &info : transect) {
            if (info.role == TransectCoordRole::TransectEntry) {
                entry = info.coord;
            } else if (info.role == TransectCoordRole::TransectExit) {
                exit = info.coord;
            }
        }
        surveyed.append({entry, exit});
    }
    double pathLength = 0;
    for (double d : geodDistances(legs)) {
        pathLength += d;
    }
    QVERIFY(std::fabs(survey->complexDistance() - pathLength) < 0.5);

    int expected = 0;
    // Zero has to be handled first, because every other branch divides by the trigger distance.
    if (trigger == 0) {
        expected = 0;
    } else if (hover) {
        // Entry, exit and floor(100 / 22) = 4 hover points per line.
        expected = int(transects.count()) * (2 + int(std::floor(100.0 / trigger)));
        int hoverPoints = 0;
        for (const TransectCoordInfo &info : transects.first()) {
            hoverPoints += (info.role == TransectCoordRole::HoverCapture) ? 1 : 0;
        }
        // 100 / 22 is 4.5, which rounds down to 4. With entry and exit that gives 6 photos per
        // line and 60 for the ten lines.
        QCOMPARE(hoverPoints, 4);
    } else if (imagesInTurnaround) {
        // The path is counted as one piece and rounded once. With trigger 7 and no turnarounds it
        // is ten lines of 100 m plus nine hops of 10 m, so 1090 / 7 = 155.7 gives 156 photos.
        expected = int(std::ceil(pathLength / trigger));
    } else {
        for (double d : geodDistances(surveyed)) {
            // Each line is rounded up on its own and gets one more photo for its start. For 100 m
            // at trigger 30 that is 4 + 1 = 5, or 50 photos over ten lines.
            expected += int(std::ceil(d / trigger)) + 1;
        }
    }
    QCOMPARE(survey->cameraShots(), expected);
}

void tst_SurveyComplexItem::gridAngle_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("sameAs");

    // Lines at angles 180 degrees apart are parallel, and 100 - 180 is -80. The two settings must
    // give the same points in the same order, not just the same set of lines.
    QTest::newRow("100 is -80") << 100.0 << -80.0;
    QTest::newRow("-100 is 80") << -100.0 << 80.0;
}

void tst_SurveyComplexItem::gridAngle()
{
    QFETCH(double, angle);
    QFETCH(double, sameAs);

    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem *survey = addSurvey(plan, _square, 10, 30);
    survey->gridAngle()->setRawValue(angle);
    // A copy, not a reference, so it still holds the points of the first angle after the second
    // has been set.
    const QVariantList points = survey->visualTransectPoints();
    survey->gridAngle()->setRawValue(sameAs);
    QCOMPARE(survey->visualTransectPoints(), points);

    // At 45 degrees the lines run north-east.
    survey->gridAngle()->setRawValue(45.0);
    const auto &transect = survey->transects().at(survey->transects().count() / 2);
    const double azimuth = geodAzimuth(transect.first().coord, transect.last().coord);
    // Taken modulo 180, because the middle line may be flown in either direction: 45 and 225
    // degrees both pass.
    QVERIFY2(std::fabs(std::remainder(azimuth - 45.0, 180.0)) < 0.2, qPrintable(QString::number(azimuth)));
}

// The 5 m turnaround puts the first coordinate of a transect just outside the polygon. The start
// of a pattern is therefore matched to a corner by nearness, not by equality.
void tst_SurveyComplexItem::entryLocationsAndRefly()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem *survey = addSurvey(plan, _square, 10, 30, 5);
    const QGeoCoordinate sw = _square.at(0);
    QGeoCoordinate firstEntry = survey->transects().first().first().coord; // turnaround south of the west line

    // Entry locations 1..3 start at the other corners; 3 + 1 wraps to 0 and marks the item dirty.
    QList<QGeoCoordinate> starts{firstEntry};
    for (int i = 1; i <= 3; i++) {
        survey->rotateEntryPoint();
        QCOMPARE(survey->entryLocation(), i);
        starts.append(survey->transects().first().first().coord);
    }
    // Clears the flag left by the earlier rotations, so the dirty check below can only pass
    // because of the step that wraps from 3 to 0.
    survey->setDirty(false);
    survey->rotateEntryPoint();
    QCOMPARE(survey->entryLocation(), 0);
    QVERIFY(survey->dirty());
    QCOMPARE(survey->transects().first().first().coord, firstEntry);
    // The first line is 3.934 m in from the west edge and its turnaround 5 m south of the square,
    // about 6.4 m from the corner. The other corners are some 100 m away, so a limit of 20 m
    // cannot match the wrong one.
    QVERIFY(starts.at(0).distanceTo(sw) < 20);
    QVERIFY(starts.at(1).distanceTo(_square.at(1)) < 20); // reversed order: east line, still northbound
    QVERIFY(starts.at(2).distanceTo(_square.at(3)) < 20); // every line backwards: west line from the north
    QVERIFY(starts.at(3).distanceTo(_square.at(2)) < 20);

    // Refly: a second, perpendicular pass starting at the corner nearest the end of the first.
    const int firstPassCount = int(survey->transects().count());
    survey->refly90Degrees()->setRawValue(true);
    // The field is square, so the perpendicular pass needs as many lines as the first one: 10 +
    // 10. A field with unequal sides would not give a plain doubling.
    QCOMPARE(survey->transects().count(), 2 * firstPassCount);
    const QGeoCoordinate endOfFirst = survey->transects().at(firstPassCount - 1).last().coord;
    const QGeoCoordinate startOfSecond = survey->transects().at(firstPassCount).first().coord;
    QVERIFY2(endOfFirst.distanceTo(startOfSecond) < 25, qPrintable(QString::number(endOfFirst.distanceTo(startOfSecond))));
    const auto &cross = survey->transects().at(firstPassCount);
    // Index 0 is the turnaround point, so the entry and exit of the crossing line are at 1 and 2.
    // This holds only with a turnaround distance set and no hover points in between.
    const double azimuth = geodAzimuth(cross.at(1).coord, cross.at(2).coord);
    QVERIFY2(std::fabs(std::remainder(azimuth - 90.0, 180.0)) < 0.2, qPrintable(QString::number(azimuth)));
}

void tst_SurveyComplexItem::concaveSplit()
{
    // A U open to the north: two 40 m arms with a 20 m gap between them, 100 m high, a 30 m base.
    const QGeoCoordinate sw(47.0, 8.0);
    // Turns metres east and north of the south-west corner into a coordinate by going east first
    // and then north from there.
    const auto at = [&](double east, double north) { return geodDirect(geodDirect(sw, 90, east), 0, north); };
    const QList<QGeoCoordinate> u{at(0, 0), at(100, 0), at(100, 100), at(60, 100), at(60, 30), at(40, 30), at(40, 100), at(0, 100)};

    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem *survey = addSurvey(plan, u, 10, 30, 5);
    survey->gridAngle()->setRawValue(90.0); // west-east lines cross both arms
    // Stored as a number because switching on the split rebuilds the transects.
    const int joined = int(survey->transects().count());
    survey->splitConcavePolygons()->setRawValue(true);
    const int split = int(survey->transects().count());
    // Lines north of the base cross the gap: 7 of the 10 lines are split in two.
    QCOMPARE(joined, 10);
    // At 10 m spacing three lines fall within the 30 m base and stay whole. The other seven become
    // two pieces each, so 3 + 7 * 2 = 17.
    QCOMPARE(split, 17);
    // Turnarounds only before the first and after the last piece of a split line.
    int turnarounds = 0;
    for (const auto &transect : survey->transects()) {
        for (const TransectCoordInfo &info : transect) {
            turnarounds += (info.role == TransectCoordRole::Turnaround) ? 1 : 0;
        }
    }
    // Two for each of the ten original lines. If every piece had its own pair there would be 34,
    // with turnarounds reaching into the gap between the arms.
    QCOMPARE(turnarounds, 20);
}

void tst_SurveyComplexItem::spacingCap()
{
    // A 3.5 km square has a 4.95 km diagonal: spacing 0.01 m is raised to diagonal / 1000.
    const QList<QGeoCoordinate> big = geodRectangle(QGeoCoordinate(47.0, 8.0), 3500, 3500);
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // Must exist before addSurvey runs, since the message about the raised spacing is logged while
    // the survey's values are being set.
    TestLogCapture log;
    SurveyComplexItem *survey = addSurvey(plan, big, 0.01, 0);
    // This comes to about 4.95 m, and 3500 / 4.95 gives 707 whole spacings. Where the first line
    // falls inside the field decides whether one more fits, so the count may differ by one.
    const double spacing = 3500 * std::sqrt(2.0) / 1000;
    const int expected = int(std::floor(3500 / spacing));
    QVERIFY2(std::abs(int(survey->transects().count()) - expected) <= 1, qPrintable(QString::number(survey->transects().count())));
    const auto &t = survey->transects();
    const double gap = geodDistances({{t.at(0).last().coord, t.at(1).first().coord}}).value(0);
    QVERIFY2(std::fabs(gap - spacing) < 0.05, qPrintable(QString::number(gap)));
    QVERIFY(log.contains(QStringLiteral("raised to")));
}

void tst_SurveyComplexItem::badInput_data()
{
    QTest::addColumn<int>("shape"); // 0 bow tie, 1 collinear, 2 coincident, 3 square
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("trigger");
    QTest::addColumn<int>("transects"); // -1: none and an error
    QTest::addColumn<QString>("errorPart"); // a part of the error the user reads
    // For rows with -1, errorPart only has to occur somewhere in the message, so the rest of the
    // wording can change without breaking the test.
    QTest::newRow("edges cross (bow tie)") << 0 << 10.0 << 30.0 << -1 << "edges cross";
    QTest::newRow("vertices on one line") << 1 << 10.0 << 30.0 << -1 << "one line";
    QTest::newRow("all vertices at one point") << 2 << 10.0 << 30.0 << -1 << "three separate";
    QTest::newRow("negative spacing") << 3 << -10.0 << 30.0 << -1 << "spacing";
    QTest::newRow("spacing NaN") << 3 << qQNaN() << 30.0 << -1 << "spacing";
    QTest::newRow("negative trigger distance") << 3 << 10.0 << -5.0 << -1 << "trigger";
    QTest::newRow("spacing 0: one line through the middle") << 3 << 0.0 << 30.0 << 1 << "";
}

// Breaks a working survey, checks that nothing can be flown or saved, then restores it. Bad input
// must remove the old transects and not leave the last good layout in place, and the error must go
// away once the values are valid.
void tst_SurveyComplexItem::badInput()
{
    QFETCH(int, shape);
    QFETCH(double, spacing);
    QFETCH(double, trigger);
    QFETCH(int, transects);
    QFETCH(QString, errorPart);

    QList<QGeoCoordinate> polygon = _square;
    if (shape == 0) {
        // Going south-west, north-east, south-east, north-west makes the first and third edges the
        // two diagonals of the square, which cross in the middle.
        polygon = {_square.at(0), _square.at(2), _square.at(1), _square.at(3)};
    } else if (shape == 1) {
        // The middle vertex lies 50 m along the diagonal of about 141 m, so the three points
        // enclose practically no area.
        polygon = {_square.at(0), geodDirect(_square.at(0), 45, 50), _square.at(2)};
    } else if (shape == 2) {
        polygon = {_square.at(0), _square.at(0), _square.at(0)};
    }
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem *survey = addSurvey(plan, _square, 10, 30);
    // Proves that there were lines to lose; otherwise the empty transect list checked below would
    // say nothing.
    QCOMPARE(survey->transects().count(), 10);
    survey->cameraCalc()->adjustedFootprintSide()->setRawValue(spacing);
    survey->cameraCalc()->adjustedFootprintFrontal()->setRawValue(trigger);
    survey->surveyAreaPolygon()->setPath(polygon);

    QObject owner;
    const QList<MissionItem *> items = missionItemsOf(survey, &owner);
    if (transects < 0) {
        QVERIFY2(survey->patternError().contains(errorPart), qPrintable(survey->patternError()));
        QVERIFY(survey->transects().isEmpty());
        QVERIFY(items.isEmpty());
        QCOMPARE(survey->readyForSaveState(), VisualMissionItem::NotReadyForSaveData);
        // Mending the input clears the message.
        survey->cameraCalc()->adjustedFootprintSide()->setRawValue(10.0);
        survey->cameraCalc()->adjustedFootprintFrontal()->setRawValue(30.0);
        survey->surveyAreaPolygon()->setPath(_square);
        // All three inputs are put back before this check, whichever one the row had spoiled, so
        // the message must be gone and the ten lines back.
        QVERIFY(survey->patternError().isEmpty());
        QCOMPARE(survey->transects().count(), 10);
    } else {
        QVERIFY(survey->patternError().isEmpty());
        QCOMPARE(survey->transects().count(), transects);
        // The single line runs through the middle of the square.
        const QGeoCoordinate middle = survey->transects().first().first().coord;
        // With no turnaround the line starts on the south edge, so its distance from the
        // south-west corner is measured along that edge: half of 100 m.
        const double fromWest = geodDistances({{_square.at(0), middle}}).value(0);
        QVERIFY2(std::fabs(fromWest - 50.0) < 0.1, qPrintable(QString::number(fromWest)));
    }
}

void tst_SurveyComplexItem::missionItemCount_data()
{
    QTest::addColumn<double>("trigger");
    QTest::addColumn<double>("turnaround");
    QTest::addColumn<bool>("imagesInTurnaround");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<int>("firmware");

    // Two values for each of five settings give 32 rows. The row name holds all five, so a failure
    // can be traced to its exact combination.
    for (int firmware : {int(MAV_AUTOPILOT_PX4), int(MAV_AUTOPILOT_ARDUPILOTMEGA)}) {
        for (double trigger : {0.0, 30.0}) {
            for (double turnaround : {0.0, 10.0}) {
                for (bool images : {false, true}) {
                    for (bool hover : {false, true}) {
                        QTest::addRow("%s trigger %g turn %g images %d hover %d", firmware == MAV_AUTOPILOT_PX4 ? "PX4" : "APM", trigger,
                                      turnaround, images, hover)
                            << trigger << turnaround << images << hover << firmware;
                    }
                }
            }
        }
    }
}

// Checks that the number of items the survey announces agrees with the items it really creates.
// Items that come later in a mission are numbered from lastSequenceNumber(), so a mismatch would
// shift or repeat their numbers.
void tst_SurveyComplexItem::missionItemCount()
{
    QFETCH(double, trigger);
    QFETCH(double, turnaround);
    QFETCH(bool, imagesInTurnaround);
    QFETCH(bool, hover);
    QFETCH(int, firmware);

    Plan plan(static_cast<MAV_AUTOPILOT>(firmware), MAV_TYPE_QUADROTOR);
    SurveyComplexItem *survey = addSurvey(plan, _square, 20, trigger, turnaround);
    survey->cameraTriggerInTurnAround()->setRawValue(imagesInTurnaround);
    survey->hoverAndCapture()->setRawValue(hover);

    QObject owner;
    const QList<MissionItem *> items = missionItemsOf(survey, &owner);
    // The last number is inclusive: a survey starting at 2 with 5 items covers 2 to 6, hence the
    // minus one.
    QCOMPARE(survey->lastSequenceNumber(), survey->sequenceNumber() + int(items.count()) - 1);
    for (int i = 0; i < items.count(); i++) {
        QCOMPARE(items.at(i)->sequenceNumber(), survey->sequenceNumber() + i);
    }
    const QList<int> commands = commandsOf(items);
    if (trigger == 0) {
        QVERIFY(!commands.contains(206) && !commands.contains(2000));
    } else if (hover) {
        QVERIFY(!commands.contains(206));
        QVERIFY(commands.contains(2000));
        // Looks at the item just before the first 2000. The contains() check above is needed,
        // because indexOf() returns -1 when there is no match and the index would then be
        // negative.
        QCOMPARE(items.at(commands.indexOf(2000) - 1)->param1(), 4.0);
    } else {
        QVERIFY(commands.contains(206));
        // The pattern ends with the trigger switched off.
        const int lastTrigger = int(commands.lastIndexOf(206));
        // The last 206 must carry 0, otherwise the camera would go on triggering after the survey
        // is finished.
        QCOMPARE(items.at(lastTrigger)->param1(), 0.0);
        // Neither family offers the condition gate, so trigger points are waypoints.
        QCOMPARE(commands.contains(4501), false);
    }
    // The -1 makes an empty item list fail the comparison below instead of calling first() on it.
    const int frames = items.isEmpty() ? -1 : items.first()->frame();
    QCOMPARE(frames, 3); // relative altitude
}

void tst_SurveyComplexItem::insertionAndPresets()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    QVERIFY(mission->complexMissionItemNames().contains(QStringLiteral("Survey")));
    QVERIFY(!mission->insertComplexMissionItem(QStringLiteral("NoSuchPattern"), QGeoCoordinate(47, 8), -1, false));
    // Inserted directly and not with addSurvey, which would set the polygon at once and hide the
    // wizard state checked here.
    auto *survey = qobject_cast<SurveyComplexItem *>(mission->insertComplexMissionItem(QStringLiteral("Survey"), QGeoCoordinate(47, 8), -1, false));
    QVERIFY(survey);
    QVERIFY(survey->wizardMode());
    QCOMPARE(survey->readyForSaveState(), VisualMissionItem::NotReadyForSaveData);
    survey->surveyAreaPolygon()->setPath(_square);
    QVERIFY(!survey->wizardMode());
    // The mission start switched the camera to survey mode, which is one item of its own.
    QCOMPARE(survey->sequenceNumber(), plan.settingsItem->lastSequenceNumber() + 1);

    // Presets: saved under a clean name, listed once, loaded back, deleted.
    survey->gridAngle()->setRawValue(33.0);
    survey->cameraCalc()->adjustedFootprintSide()->setRawValue(12.5);
    QSignalSpy namesChanged(survey, &ComplexMissionItem::presetNamesChanged);
    survey->savePreset(QStringLiteral("  Fields  "));
    survey->savePreset(QStringLiteral("Fields"));
    QCOMPARE(survey->presetNames(), QStringList{QStringLiteral("Fields")});
    // Both saves signal a change, although the second only overwrites the entry that the trimmed
    // first name had created.
    QCOMPARE(namesChanged.count(), 2);
    // Moves both values away from the saved ones, so the checks after loading cannot pass on
    // values that were never changed.
    survey->gridAngle()->setRawValue(0.0);
    survey->cameraCalc()->adjustedFootprintSide()->setRawValue(40.0);
    survey->loadPreset(QStringLiteral("Fields"));
    QCOMPARE(survey->gridAngle()->rawValue().toDouble(), 33.0);
    QCOMPARE(survey->cameraCalc()->adjustedFootprintSide()->rawValue().toDouble(), 12.5);
    QCOMPARE(survey->surveyAreaPolygon()->count(), 4); // the polygon is not part of a preset

    // Names the settings store would split or that are blank are refused in the item itself.
    for (const QString &bad : {QStringLiteral("a/b"), QStringLiteral("   "), QStringLiteral("back\\slash")}) {
        QVERIFY(!ComplexMissionItem::presetNameError(bad).isEmpty());
        survey->savePreset(bad);
    }
    QCOMPARE(survey->presetNames(), QStringList{QStringLiteral("Fields")});
    survey->deletePreset(QStringLiteral("Fields"));
    QVERIFY(survey->presetNames().isEmpty());
}

// Saves a plan, loads it into a second Plan and compares the mission items of both, then saves
// again and compares the JSON. The first comparison shows that the flown mission survives, the
// second that saving and loading does not slowly alter the file.
void tst_SurveyComplexItem::planFileRoundTrip()
{
    const QString path = _dir.filePath(QStringLiteral("survey.plan"));
    QList<QJsonValue> savedItems;
    QList<QList<double>> flown;
    {
        Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
        plan.settingsItem->setCoordinate(QGeoCoordinate(46.999, 8.0, 430));
        SurveyComplexItem *survey = addSurvey(plan, _square, 15, 25, 8);
        survey->gridAngle()->setRawValue(20.0);
        (void) plan.master->missionController()->insertSimpleMissionItem(QGeoCoordinate(47.002, 8.002), -1, false);
        QVERIFY(plan.master->saveToFile(path));
        QList<MissionItem *> items;
        QObject owner;
        plan.master->missionController()->convertToMissionItems(items, &owner);
        for (const MissionItem *item : items) {
            // Plain numbers are kept because the plan and the owner of the items go out of scope
            // at the end of this block. Parameters 5 to 7 hold the position.
            flown.append({double(item->command()), item->param1(), item->param5(), item->param6(), item->param7()});
        }
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    // The survey is at 0 here but at 1 in visualItems below, because the model starts with the
    // settings item and this array does not.
    const QJsonObject surveyObject = saved["mission"].toObject()["items"].toArray().at(0).toObject();
    QCOMPARE(surveyObject["complexItemType"].toString(), QStringLiteral("survey"));
    QCOMPARE(surveyObject["version"].toInt(), 5);
    QVERIFY(!surveyObject["TransectStyleComplexItem"].toObject()["Items"].toArray().isEmpty());

    Plan loaded(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    loaded.master->loadFromFile(path);
    QmlObjectListModel *visualItems = loaded.master->missionController()->visualItems();
    // The settings item, the survey and the simple item inserted after it.
    QCOMPARE(visualItems->count(), 3);
    auto *survey = visualItems->value<SurveyComplexItem *>(1);
    QVERIFY(survey);
    QCOMPARE(survey->gridAngle()->rawValue().toDouble(), 20.0);
    QCOMPARE(survey->readyForSaveState(), VisualMissionItem::ReadyForSave);
    QList<MissionItem *> items;
    QObject owner;
    loaded.master->missionController()->convertToMissionItems(items, &owner);
    QList<QList<double>> reloaded;
    for (const MissionItem *item : items) {
        reloaded.append({double(item->command()), item->param1(), item->param5(), item->param6(), item->param7()});
    }
    QCOMPARE(reloaded.count(), flown.count());
    for (int i = 0; i < flown.count(); i++) {
        for (int p = 0; p < flown.at(i).count(); p++) {
            const double a = flown.at(i).at(p);
            const double b = reloaded.at(i).at(p);
            // NaN never equals NaN, so two unset values need their own test. For a latitude, 1e-7
            // degrees is about 1 cm.
            QVERIFY2((std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 1e-7, qPrintable(QStringLiteral("item %1 value %2").arg(i).arg(p)));
        }
    }
    // Saving the loaded plan writes the same mission section again.
    const QString again = _dir.filePath(QStringLiteral("again.plan"));
    QVERIFY(loaded.master->saveToFile(again));
    QFile againFile(again);
    QVERIFY(againFile.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(againFile.readAll()).object()["mission"].toObject()["items"], saved["mission"].toObject()["items"]);
}

// The plan file stores the survey's mission items next to its polygon, so the two can disagree.
// The polygon must win; otherwise the vehicle would fly a path other than the one displayed.
void tst_SurveyComplexItem::storedItemsMustFollowPattern()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem *survey = addSurvey(plan, _square, 10, 30);
    QJsonArray array;
    survey->save(array);
    QJsonObject object = array.at(0).toObject();

    // A hand-edited item list that flies somewhere else than the drawn transects.
    QJsonObject transectObject = object["TransectStyleComplexItem"].toObject();
    QJsonArray items = transectObject["Items"].toArray();
    QJsonObject first = items.at(0).toObject();
    QJsonArray params = first["params"].toArray();
    params[4] = params[4].toDouble() + 0.01; // about 1.1 km north
    // Reading from QJsonObject and QJsonArray gives copies, so the change has to be written back
    // level by level, from the innermost outwards, or it would be lost.
    first["params"] = params;
    items[0] = first;
    transectObject["Items"] = items;
    object["TransectStyleComplexItem"] = transectObject;

    Plan other(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem loaded(other.master, false, QString());
    QString errorString;
    QVERIFY2(loaded.load(object, 1, errorString), qPrintable(errorString));
    // The items are rebuilt from the polygon, so they fly the transects shown.
    QObject owner;
    const QList<MissionItem *> flown = missionItemsOf(&loaded, &owner);
    QVERIFY(!flown.isEmpty());
    // The edited item lay more than a kilometre off, so a limit of 1 cm clearly separates rebuilt
    // items from stored ones. The reference is the survey that was saved.
    QVERIFY(QGeoCoordinate(flown.first()->param5(), flown.first()->param6()).distanceTo(survey->transects().first().first().coord) < 0.01);
    QCOMPARE(loaded.visualTransectPoints().count(), survey->visualTransectPoints().count());
}

void tst_SurveyComplexItem::droppedCameraLoadsAsCustom()
{
    // A plan saved with a camera the known-camera list no longer carries.
    const QString path = _dir.filePath(QStringLiteral("dropped.plan"));
    {
        Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
        SurveyComplexItem *survey = addSurvey(plan, _square, 10, 30);
        survey->cameraCalc()->setCameraBrand(QStringLiteral("Sony"));
        survey->cameraCalc()->setCameraModel(QStringLiteral("a6000 16mm"));
        QVERIFY(plan.master->saveToFile(path));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject mission = root["mission"].toObject();
    QJsonArray items = mission["items"].toArray();
    qsizetype surveyIndex = 0;
    // Searches by type, so the test does not depend on the survey's place in the array. The check
    // after the loop catches an array without a survey.
    while ((surveyIndex < items.count()) && (items.at(surveyIndex).toObject()["complexItemType"].toString() != QLatin1String("survey"))) {
        surveyIndex++;
    }
    QVERIFY(surveyIndex < items.count());
    QJsonObject surveyObject = items.at(surveyIndex).toObject();
    QJsonObject transect = surveyObject["TransectStyleComplexItem"].toObject();
    QJsonObject calcObject = transect["CameraCalc"].toObject();
    // Confirms that the name is stored under this key as brand and model joined by a space, so the
    // replacement below changes a field that is really in use.
    QCOMPARE(calcObject["CameraName"].toString(), QStringLiteral("Sony a6000 16mm"));
    calcObject["CameraName"] = QStringLiteral("DJI Phantom 4 (FC330)");
    transect["CameraCalc"] = calcObject;
    surveyObject["TransectStyleComplexItem"] = transect;
    items[surveyIndex] = surveyObject;
    mission["items"] = items;
    root["mission"] = mission;
    // Truncating also moves the position back to the start, so the new text does not follow a gap
    // where the old one was.
    file.resize(0);
    QVERIFY(file.write(QJsonDocument(root).toJson()) > 0);
    // Closing flushes the buffered text to disk; the plan is loaded from the same path straight
    // afterwards.
    file.close();

    Plan loaded(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    loaded.master->loadFromFile(path);
    SurveyComplexItem *survey = nullptr;
    QmlObjectListModel *visualItems = loaded.master->missionController()->visualItems();
    // Stops at the first entry that is a survey; for other kinds of item the pointer stays null
    // and the search goes on.
    for (int i = 0; (i < visualItems->count()) && !survey; i++) {
        survey = visualItems->value<SurveyComplexItem *>(i);
    }
    QVERIFY(survey);
    CameraCalc *calc = survey->cameraCalc();
    QVERIFY(calc->isCustomCamera());
    // The stored sensor and footprints stay as saved.
    QCOMPARE(calc->sensorWidth()->rawValue().toDouble(), calcObject["SensorWidth"].toDouble());
    // calcObject still holds the values written to the file, so these checks show that the unknown
    // camera name did not cause the numbers to be replaced by defaults.
    QCOMPARE(calc->focalLength()->rawValue().toDouble(), calcObject["FocalLength"].toDouble());
    QCOMPARE(calc->adjustedFootprintFrontal()->rawValue().toDouble(), calcObject["AdjustedFootprintFrontal"].toDouble());
    QCOMPARE(survey->readyForSaveState(), VisualMissionItem::ReadyForSave);
}

void tst_SurveyComplexItem::loadErrors_data()
{
    // The change column is a small notation read by loadErrors: key=value sets a top-level field,
    // a leading minus removes one, and v3 replaces the whole object.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error");
    QTest::newRow("version 6") << "version=6" << "Survey items do not support version 6";
    QTest::newRow("version 1") << "version=1" << "Survey items do not support version 1";
    QTest::newRow("wrong type") << "complexItemType=CorridorScan" << "does not support loading this complex mission item type";
    QTest::newRow("entry location 7") << "entryLocation=7" << "entry location 7";
    QTest::newRow("no polygon") << "-polygon" << "polygon";
    QTest::newRow("no transect object") << "-TransectStyleComplexItem" << "TransectStyleComplexItem";
    QTest::newRow("v3 without camera") << "v3" << "manualGrid = false but camera object is missing";
}

// Saves a valid survey, spoils one thing in its JSON and expects load() to return false with a
// message naming the problem. Starting from a valid object means the row's change is the only
// reason for the failure.
void tst_SurveyComplexItem::loadErrors()
{
    QFETCH(QString, change);
    QFETCH(QString, error);

    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem *survey = addSurvey(plan, _square, 10, 30);
    QJsonArray array;
    survey->save(array);
    QJsonObject object = array.at(0).toObject();
    if (change == QStringLiteral("v3")) {
        // An older, flat layout built by hand, with only the polygon taken from the saved survey.
        // manualGrid is false but no camera object is given, which is the combination this row
        // expects to be refused.
        object = QJsonObject{{"version", 3},
                             {"type", "ComplexItem"},
                             {"complexItemType", "survey"},
                             {"polygon", object["polygon"]},
                             {"grid", QJsonObject{{"altitude", 50}, {"relativeAltitude", true}, {"angle", 0}, {"spacing", 10}, {"turnAroundDistance", 0}}},
                             {"cameraTriggerDistance", 25},
                             {"manualGrid", false},
                             {"fixedValueIsAltitude", true}};
    } else if (change.startsWith(QLatin1Char('-'))) {
        object.remove(change.mid(1));
    } else {
        const QStringList keyValue = change.split(QLatin1Char('='));
        bool isNumber = false;
        const int number = keyValue.at(1).toInt(&isNumber);
        // Numbers are stored as JSON numbers, so version=6 is refused for its value and not for
        // being a string. CorridorScan does not parse as a number and stays text.
        object[keyValue.at(0)] = isNumber ? QJsonValue(number) : QJsonValue(keyValue.at(1));
    }
    SurveyComplexItem loaded(plan.master, false, QString());
    QString errorString;
    QVERIFY(!loaded.load(object, 1, errorString));
    QVERIFY2(errorString.contains(error), qPrintable(errorString));
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_SurveyComplexItem)
#include "tst_SurveyComplexItem.moc"
