// The terrain profile under the plan map: the vertical range, the four chart series built from
// the mission's flight path legs (terrain, flight line, missing terrain, collisions) and where
// each item sits along the path.

#include "../MissionManager/MissionTestSupport.h"
#include "FlightPathSegment.h"
#include "QmlObjectListModel.h"
#include "SurveyComplexItem.h"
#include "SimpleMissionItem.h"
#include "TerrainProfile.h"
#include "TerrainProfileMarkPainter.h"
#include "TerrainProfileMarks.h"
#include "PacedCall.h"

#include <QtCharts/QLineSeries>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using MissionTestSupport::Plan;

namespace TerrainProfileTest {

const QGeoCoordinate profileOrigin(47.3977, 8.5456);

int countGaps(const QList<QPointF> &points)
{
    int gaps = 0;
    for (const QPointF &point : points) {
        if (std::isnan(point.y())) {
            gaps++;
        }
    }
    return gaps;
}

/// How many connections `signal` of `object` has (QObject::receivers(), read from outside).
struct SignalReceivers : QObject
{
    static int of(const QObject *object, const char *signal) { return (object->*(&SignalReceivers::receivers))(signal); }
};


/// Counts the texts a painter draws (and nothing else).
class TextCountingDevice : public QPaintDevice
{
public:
    int texts = 0;

    QPaintEngine *paintEngine() const override { return &_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 2000;
        case PdmHeight: return 100;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return 0;
        case PdmWidthMM: return 529;
        case PdmHeightMM: return 26;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(TextCountingDevice &device) : _device(device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &) override { ++_device.texts; }
        Type type() const override { return User; }

    private:
        TextCountingDevice &_device;
    };
    mutable Engine _engine{*this};
};

/// Marks along a profile as the marks item lays them out: `count` simple items from x 40 on,
/// `spacing` pixels apart, item `current` the current one, and from item `patternAt` on (if not
/// negative) a pattern 30 pixels long in place of one item.
struct MarkLayout
{
    QList<TerrainProfileMarkPainter::Mark> marks;
    QList<TerrainProfileMarkPainter::Label> labels;

    MarkLayout(const QFont &font, double labelHeight, double markHeight, int count, double spacing, int current, int patternAt)
    {
        const QFontMetricsF metrics(font);
        const auto addLabel = [&](double centreX, int number) {
            const QString text = QString::number(number);
            const double width = metrics.horizontalAdvance(text);
            const double labelWidth = std::max(width + 4.0, labelHeight);
            labels.append({QRectF(centreX - labelWidth / 2.0, 0.0, labelWidth, labelHeight), text, width, number, number == current});
        };
        double x = 40.0;
        for (int number = 1; number <= count; ++number) {
            TerrainProfileMarkPainter::Mark mark;
            mark.leftEdge = x;
            mark.sequenceNumber = number;
            mark.firstLabel = int(labels.size());
            addLabel(x, number);
            if (number == patternAt) {
                mark.stretch = QRectF(x, 0.0, 30.0, markHeight);
                mark.patternName = QStringLiteral("Survey");
                mark.rightEdge = x + 29.0;
                addLabel(x + 30.0, number + 20);
                x += 30.0;
            }
            mark.labelCount = int(labels.size()) - mark.firstLabel;
            marks.append(mark);
            x += spacing;
        }
    }
};

/// The marks as they were painted before stacks were painted as one: each mark and label in
/// turn, every text drawn.
void paintOneByOne(QPainter &painter, const MarkLayout &layout, const TerrainProfileMarkPainter::Colours &colours, const QFont &font, const QSizeF &size)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font);
    const QRectF bounds(QPointF(0, 0), size);
    for (const TerrainProfileMarkPainter::Mark &mark : layout.marks) {
        if (!mark.stretch.isEmpty()) {
            painter.fillRect(mark.stretch, colours.pattern);
            painter.setPen(colours.patternName);
            painter.drawText(mark.stretch, Qt::AlignCenter, mark.patternName);
        }
        painter.fillRect(QRectF(mark.leftEdge, 0.0, 1.0, size.height()), colours.edge);
        if (mark.rightEdge >= 0.0) {
            painter.fillRect(QRectF(mark.rightEdge, 0.0, 1.0, size.height()), colours.edge);
        }
        for (int index = mark.firstLabel; index < mark.firstLabel + mark.labelCount; ++index) {
            const TerrainProfileMarkPainter::Label &label = layout.labels.at(index);
            if (!label.rect.intersects(bounds)) {
                continue;
            }
            const double radius = label.rect.height() / 2.0;
            painter.setPen(Qt::NoPen);
            painter.setBrush(label.current ? colours.currentLabel : colours.label);
            painter.drawRoundedRect(label.rect, radius, radius);
            painter.setPen(colours.labelText);
            painter.drawText(label.rect, Qt::AlignCenter, label.text);
        }
    }
}

/// A mission's profile 800 pixels wide and its marks, the path starting 50 pixels in.
struct MarkedProfile
{
    explicit MarkedProfile(MissionController *mission)
    {
        profile.setVisibleWidth(800);
        profile.setMissionController(mission);
        marks.setProfile(&profile);
        marks.setSize(QSizeF(900, 100));
        marks.setOriginX(50);
        marks.setLabelHeight(12);
    }
    TerrainProfile profile;
    TerrainProfileMarks marks;
};

} // namespace TerrainProfileTest


class tst_TerrainProfile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutTerrain();
    void seriesWrittenAsTheProfileChanges();
    void flatPlanShowsItsHeight();
    void terrainAndCollision();
    void returnLegAndScales();
    void distanceAxisFollowsEveryChange();
    void marksOfSimpleItemsAndPatterns();
    void labelsOfALongMissionCoverNoneShown();
    void linesOfItemsWithoutLabelLieBeneathTheLabels();
    void marksWatchEachItemOnce_data();
    void marksWatchEachItemOnce();
    void longLinesAreDecimated_data();
    void longLinesAreDecimated();
    void stackedMarksPaintAsDrawnOneByOne_data();
    void stackedMarksPaintAsDrawnOneByOne();

private:
    MissionTestSupport::TerrainDouble *_terrain = nullptr;
};

void tst_TerrainProfile::initTestCase()
{
    MissionTestSupport::initApplication("tst_TerrainProfile");
    MissionTestSupport::appSettings()->defaultMissionItemAltitude()->setRawValue(50.0);
    _terrain = new MissionTestSupport::TerrainDouble(this);
    TerrainAtCoordinateBatchManager::instance()->setProvider(_terrain);
}

void tst_TerrainProfile::withoutTerrain()
{
    // Terrain answers fail: every leg lacks terrain heights.
    _terrain->fail = true;
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(QGeoCoordinate(TerrainProfileTest::profileOrigin.latitude(), TerrainProfileTest::profileOrigin.longitude(), 400));
    mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(100, 180), -1, false);
    VisualMissionItem *a = mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(300, 0), -1, false);
    VisualMissionItem *b = mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(300, 90), -1, false);
    qobject_cast<SimpleMissionItem *>(b)->altitude()->setRawValue(100.0);

    TerrainProfile profile;
    QSignalSpy changed(&profile, &TerrainProfile::profileChanged);
    profile.setVisibleWidth(800);
    profile.setMissionController(mission);
    // Legs: first -> a -> b (a multirotor without takeoff does not start from home).
    QTRY_COMPARE(mission->simpleFlightPathSegments()->count(), 2);
    QTRY_VERIFY(mission->maxAMSLAltitude() > 499.0);
    QTRY_VERIFY(changed.count() > 0 && profile.maxAMSLAlt() > 500.0);

    // Range: the mission's AMSL altitudes (400 home .. 500) with a 10 % margin.
    const double low = mission->minAMSLAltitude();
    const double high = mission->maxAMSLAltitude();
    QCOMPARE(profile.maxAMSLAlt(), high + (high - low) * 0.1);
    QCOMPARE(profile.minAMSLAlt(), std::max(low - (high - low) * 0.1, 0.0));
    QVERIFY(std::abs(profile.pixelsPerMeter() - 800.0 / mission->missionTotalDistance()) < 1e-9);
    QCOMPARE(profile.width(), 800.0);

    const TerrainProfile::SeriesPoints points = profile.seriesPoints();
    QVERIFY(points.terrain.isEmpty());
    // A line along the floor under each of the two legs, broken between them.
    QCOMPARE(points.missing.count(), 2 * 2 + 1);
    QCOMPARE(TerrainProfileTest::countGaps(points.missing), 1);
    for (const QPointF &point : points.missing) {
        QVERIFY(std::isnan(point.y()) || point.y() == profile.minAMSLAlt());
    }
    // The flight line: two points per leg, starting where the previous leg ended.
    QCOMPARE(points.flight.count(), 4);
    QCOMPARE(points.flight.at(2).x(), points.flight.at(1).x());
    QVERIFY(std::abs(points.flight.last().x() - mission->missionTotalDistance()) < 0.01);
    QCOMPARE(points.flight.last().y(), 500.0);
    QVERIFY(points.collision.isEmpty());

    // Marks: the first waypoint, a and b at their distances along the path.
    const QList<TerrainProfile::ItemMark> marks = profile.marks();
    QCOMPARE(marks.count(), 3);
    QCOMPARE(marks.at(1).item.data(), a);
    QVERIFY(std::abs(marks.at(2).entryDistance - mission->missionTotalDistance()) < 0.01);
    // The model the chart draws from holds the same.
    QAbstractItemModel *model = profile.itemMarks();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->data(model->index(1, 0), TerrainProfileMarkModel::ItemRole).value<QObject *>(), a);
    _terrain->fail = false;
}

// The chart writes its series each time the profile changes: they are the points of the path as
// it is then, the floor line of missing terrain at the new range.
void tst_TerrainProfile::seriesWrittenAsTheProfileChanges()
{
    _terrain->fail = true;
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(QGeoCoordinate(TerrainProfileTest::profileOrigin.latitude(), TerrainProfileTest::profileOrigin.longitude(), 400));
    mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(100, 180), -1, false);
    mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(300, 0), -1, false);

    TerrainProfile profile;
    QLineSeries terrain;
    QLineSeries flight;
    QLineSeries missing;
    int written = 0;
    (void) connect(&profile, &TerrainProfile::profileChanged, this, [&]() {
        profile.updateSeries(&terrain, &flight, &missing, nullptr);
        ++written;
    });
    profile.setVisibleWidth(800);
    profile.setMissionController(mission);
    QTRY_COMPARE(mission->simpleFlightPathSegments()->count(), 1);
    QTRY_VERIFY(written > 0 && profile.minAMSLAlt() > 0.0);
    // A third leg, further up: the range and the floor move.
    const double floorBefore = profile.minAMSLAlt();
    VisualMissionItem *far = mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(300, 90), -1, false);
    qobject_cast<SimpleMissionItem *>(far)->altitude()->setRawValue(400.0);
    QTRY_COMPARE(mission->simpleFlightPathSegments()->count(), 2);
    QTRY_VERIFY(profile.minAMSLAlt() != floorBefore);
    // Past any update still paced.
    QTest::qWait(PacedCall::defaultMaxPauseMs + 50);

    const TerrainProfile::SeriesPoints points = profile.seriesPoints();
    // A gap (NaN) matches a gap.
    const auto same = [](const QLineSeries &series, const QList<QPointF> &expected) {
        const QList<QPointF> written = series.points();
        if (written.count() != expected.count()) {
            return false;
        }
        for (qsizetype i = 0; i < written.count(); i++) {
            const auto equal = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || (a == b); };
            if (!equal(written.at(i).x(), expected.at(i).x()) || !equal(written.at(i).y(), expected.at(i).y())) {
                return false;
            }
        }
        return true;
    };
    QVERIFY(same(flight, points.flight));
    QVERIFY(same(missing, points.missing));
    QCOMPARE(terrain.count(), 0);
    QCOMPARE(missing.at(0).y(), profile.minAMSLAlt());
    _terrain->fail = false;
}

void tst_TerrainProfile::flatPlanShowsItsHeight()
{
    // Every item at the default 50 m above a home at 400 m and no takeoff (as a vehicle's mission
    // comes down): the path does not start at home, the mission's range is one height.
    _terrain->fail = true;
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(QGeoCoordinate(TerrainProfileTest::profileOrigin.latitude(), TerrainProfileTest::profileOrigin.longitude(), 400));
    for (const double azimuth : {180.0, 0.0, 90.0}) {
        mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(300, azimuth), -1, false);
    }

    TerrainProfile profile;
    QSignalSpy changed(&profile, &TerrainProfile::profileChanged);
    profile.setVisibleWidth(800);
    profile.setMissionController(mission);
    QTRY_COMPARE(mission->simpleFlightPathSegments()->count(), 2);
    QTRY_VERIFY(mission->maxAMSLAltitude() > 449.0);
    QCOMPARE(mission->minAMSLAltitude(), mission->maxAMSLAltitude());
    QTRY_VERIFY(changed.count() > 0 && profile.maxAMSLAlt() > 0.0);

    // An axis around the plan's height: the height inside, not at an edge, and a span of metres,
    // not the hundreds of an axis from the ground.
    QVERIFY2(profile.minAMSLAlt() < 450.0 && profile.maxAMSLAlt() > 450.0,
             qPrintable(QStringLiteral("%1 .. %2").arg(profile.minAMSLAlt()).arg(profile.maxAMSLAlt())));
    QVERIFY(profile.maxAMSLAlt() - profile.minAMSLAlt() <= 20.0);
    QCOMPARE(profile.seriesPoints().flight.last().y(), 450.0);
    _terrain->fail = false;
}

void tst_TerrainProfile::terrainAndCollision()
{
    // Ground 0 m west of the TerrainProfileTest::profileOrigin and 120 m east of it; waypoints 100 m above home (at 0 m).
    _terrain->heightAt = [](const QGeoCoordinate &coordinate) { return (coordinate.longitude() > TerrainProfileTest::profileOrigin.longitude() + 0.002) ? 120.0 : 0.0; };
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(QGeoCoordinate(TerrainProfileTest::profileOrigin.latitude(), TerrainProfileTest::profileOrigin.longitude(), 0));
    VisualMissionItem *west = mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(300, 270), -1, false);
    VisualMissionItem *east = mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(400, 90), -1, false);
    qobject_cast<SimpleMissionItem *>(west)->altitude()->setRawValue(100.0);
    qobject_cast<SimpleMissionItem *>(east)->altitude()->setRawValue(100.0);

    FlightPathSegment *leg = nullptr;
    QTRY_VERIFY((leg = mission->flightPathSegment(west, east)) != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(leg->terrainCollision() && !leg->amslTerrainHeights().isEmpty(), 10000);

    TerrainProfile profile;
    profile.setVisibleWidth(400);
    profile.setMissionController(mission);
    QTRY_VERIFY(profile.maxAMSLAlt() >= 120.0);

    const TerrainProfile::SeriesPoints points = profile.seriesPoints();
    // One terrain point per sampled height, x rising from 0 to the leg's length.
    QCOMPARE(points.terrain.count(), leg->amslTerrainHeights().count());
    QCOMPARE(points.terrain.first(), QPointF(0.0, 0.0));
    QVERIFY(std::abs(points.terrain.last().x() - leg->totalDistance()) < 0.01);
    QCOMPARE(points.terrain.last().y(), 120.0);
    for (int i = 1; i < points.terrain.count(); i++) {
        QVERIFY(points.terrain.at(i).x() > points.terrain.at(i - 1).x());
    }
    QVERIFY(points.missing.isEmpty());
    // The whole colliding leg is marked.
    QCOMPARE(points.collision, (QList<QPointF>{{0.0, 100.0}, {leg->totalDistance(), 100.0}}));
    // The range covers the ridge: terrain 0..120 with a 10 % margin above.
    QCOMPARE(profile.minAMSLAlt(), 0.0);
    QCOMPARE(profile.maxAMSLAlt(), 132.0);
    _terrain->heightAt = [](const QGeoCoordinate &) { return 100.0; };
}

void tst_TerrainProfile::returnLegAndScales()
{
    _terrain->heightAt = [](const QGeoCoordinate &) { return 10.0; };
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(QGeoCoordinate(TerrainProfileTest::profileOrigin.latitude(), TerrainProfileTest::profileOrigin.longitude(), 10));
    VisualMissionItem *a = mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(200, 0), -1, false);
    VisualMissionItem *b = mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(200, 90), -1, false);
    mission->insertLandItem(TerrainProfileTest::profileOrigin, -1, false); // a return to launch
    mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(900, 180), -1, false); // never flown

    QTRY_COMPARE(mission->simpleFlightPathSegments()->count(), 2);
    FlightPathSegment *homeLeg = nullptr;
    QTRY_VERIFY((homeLeg = mission->flightPathSegment(b, mission->visualItems()->value<VisualMissionItem *>(0))) != nullptr);

    TerrainProfile profile;
    profile.setMissionController(mission);
    QList<TerrainProfile::PlacedSegment> segments;
    QList<TerrainProfile::ItemMark> marks;
    profile.walkPath(segments, marks);
    // a -> b, then b -> home; the item after the return is not on the path.
    QCOMPARE(segments.count(), 2);
    QCOMPARE(segments.at(0).segment, mission->flightPathSegment(a, b));
    QCOMPARE(segments.at(1).segment, homeLeg);
    QCOMPARE(segments.at(1).startDistance, a->coordinate().distanceTo(b->coordinate()));
    QCOMPARE(marks.count(), 2);

    // Scales apply to every point written into the series.
    QTRY_VERIFY_WITH_TIMEOUT(!homeLeg->amslTerrainHeights().isEmpty(), 10000);
    profile.setHorizontalScale(0.001);
    profile.setVerticalScale(2.0);
    QLineSeries terrain;
    QLineSeries flight;
    QLineSeries missing;
    terrain.append(-1, -1); // old content goes
    profile.updateSeries(&terrain, &flight, &missing, nullptr);
    const TerrainProfile::SeriesPoints points = profile.seriesPoints();
    QCOMPARE(flight.count(), points.flight.count());
    QCOMPARE(terrain.count(), points.terrain.count());
    QCOMPARE(flight.at(1), QPointF(points.flight.at(1).x() * 0.001, points.flight.at(1).y() * 2.0));
    QCOMPARE(terrain.at(0).y(), 20.0);
    QCOMPARE(missing.count(), 0);
    _terrain->heightAt = [](const QGeoCoordinate &) { return 100.0; };
}

// The distance axis spans the path as drawn, after every change of the plan: a return to launch
// added (its leg home drawn too), a waypoint moved, the return taken out again.
void tst_TerrainProfile::distanceAxisFollowsEveryChange()
{
    _terrain->heightAt = [](const QGeoCoordinate &) { return 10.0; };
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    const QGeoCoordinate home = TerrainProfileTest::profileOrigin;
    mission->setHomePosition(QGeoCoordinate(home.latitude(), home.longitude(), 10));
    auto *a = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(home.atDistanceAndAzimuth(200, 0), -1, false));
    auto *b = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(home.atDistanceAndAzimuth(200, 90), -1, false));

    TerrainProfile profile;
    profile.setVisibleWidth(600);
    profile.setMissionController(mission);
    const auto expectSpan = [&](double metres, const char *step) {
        QTRY_VERIFY2(std::abs(profile.totalDistance() - metres) < 0.01, step);
        QVERIFY2(std::abs(profile.pixelsPerMeter() - 600.0 / metres) < 1e-9, step);
        // The line ends at the axis' end.
        QVERIFY2(std::abs(profile.seriesPoints().flight.last().x() - metres) < 0.01, step);
    };
    const auto legAB = [&]() { return a->coordinate().distanceTo(b->coordinate()); };
    expectSpan(legAB(), "two waypoints");

    QSignalSpy spanChanged(&profile, &TerrainProfile::totalDistanceChanged);
    auto *rtl = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(QGeoCoordinate(), -1, false));
    rtl->setCommand(MAV_CMD_NAV_RETURN_TO_LAUNCH);
    expectSpan(legAB() + b->coordinate().distanceTo(home), "return to launch added");
    QVERIFY(profile.totalDistance() > mission->missionTotalDistance() + 1.0);
    QVERIFY(spanChanged.count() >= 1);

    b->setCoordinate(home.atDistanceAndAzimuth(500, 90));
    expectSpan(legAB() + b->coordinate().distanceTo(home), "waypoint moved");

    mission->removeVisualItem(mission->visualItemIndexForObject(rtl));
    expectSpan(legAB(), "return to launch removed");
    _terrain->heightAt = [](const QGeoCoordinate &) { return 100.0; };
}

using PointList = QList<QPointF>;

void tst_TerrainProfile::marksOfSimpleItemsAndPatterns()
{
    // A waypoint and a survey: one label for the waypoint, the survey's first and last numbers
    // at its entry and exit with its stretch between them.
    _terrain->fail = true;
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(QGeoCoordinate(TerrainProfileTest::profileOrigin.latitude(), TerrainProfileTest::profileOrigin.longitude(), 400));
    VisualMissionItem *waypoint = mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(300, 0), -1, false);
    const QGeoCoordinate surveyCentre = TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(600, 90);
    auto *survey = qobject_cast<SurveyComplexItem *>(mission->insertComplexMissionItem(QStringLiteral("Survey"), surveyCentre, -1, false));
    QVERIFY(survey);
    survey->surveyAreaPolygon()->setPath({surveyCentre.atDistanceAndAzimuth(100, 315), surveyCentre.atDistanceAndAzimuth(100, 45),
                                          surveyCentre.atDistanceAndAzimuth(100, 135), surveyCentre.atDistanceAndAzimuth(100, 225)});

    TerrainProfileTest::MarkedProfile marked(mission);
    TerrainProfile &profile = marked.profile;
    TerrainProfileMarks &marks = marked.marks;
    QTRY_COMPARE(profile.marks().count(), 2);
    QTRY_VERIFY(profile.pixelsPerMeter() > 0);
    QTRY_COMPARE(marks.labelCount(), 3);
    QTRY_VERIFY(survey->lastSequenceNumber() > survey->sequenceNumber());

    const TerrainProfile::ItemMark surveyMark = profile.marks().last();
    QVERIFY(surveyMark.complex);
    const auto centreX = [&](int index) {
        const QVariantMap label = marks.labels().value(index).toMap();
        return label.value(QStringLiteral("x")).toDouble() + label.value(QStringLiteral("width")).toDouble() / 2;
    };
    const auto text = [&](int index) { return marks.labels().value(index).toMap().value(QStringLiteral("text")).toString(); };
    QCOMPARE(text(1), QString::number(survey->sequenceNumber()));
    QCOMPARE(text(2), QString::number(survey->lastSequenceNumber()));
    QVERIFY(std::abs(centreX(1) - (50 + surveyMark.entryDistance * profile.pixelsPerMeter())) < 0.01);
    QVERIFY(std::abs(centreX(2) - (50 + surveyMark.exitDistance * profile.pixelsPerMeter())) < 0.01);
    QVERIFY(std::abs(centreX(0) - (50 + profile.marks().first().entryDistance * profile.pixelsPerMeter())) < 0.01);

    // What a click hits: a label, the pattern's stretch below its labels, or nothing.
    QCOMPARE(marks.sequenceNumberAt(QPointF(centreX(0), 6)), waypoint->sequenceNumber());
    QCOMPARE(marks.sequenceNumberAt(QPointF(centreX(2), 6)), survey->sequenceNumber());
    QCOMPARE(marks.sequenceNumberAt(QPointF((centreX(1) + centreX(2)) / 2, 60)), survey->sequenceNumber());
    QCOMPARE(marks.sequenceNumberAt(QPointF(centreX(0), 60)), -1);

    // The current item's labels change colour; numbers follow a renumbering.
    mission->setCurrentPlanViewSeqNum(survey->sequenceNumber(), true);
    QTRY_VERIFY(marks.labels().value(2).toMap().value(QStringLiteral("current")).toBool());
    QVERIFY(marks.labels().value(1).toMap().value(QStringLiteral("current")).toBool());
    QVERIFY(!marks.labels().value(0).toMap().value(QStringLiteral("current")).toBool());
    mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(200, 0), 1, false);
    QTRY_COMPARE(marks.labelCount(), 4);
    QCOMPARE(text(2), QString::number(survey->sequenceNumber()));
    QCOMPARE(text(3), QString::number(survey->lastSequenceNumber()));
    _terrain->fail = false;
}

void tst_TerrainProfile::labelsOfALongMissionCoverNoneShown()
{
    // Four hundred waypoints 10 m apart on an 800 pixel profile, a few pixels apart: only labels
    // that cover no other are shown, the current item's among them, and far enough apart every
    // label shows again.
    _terrain->fail = true;
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(QGeoCoordinate(TerrainProfileTest::profileOrigin.latitude(), TerrainProfileTest::profileOrigin.longitude(), 400));
    constexpr int count = 400;
    for (int i = 1; i <= count; ++i) {
        (void) mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(10.0 * i, 0), -1, false);
    }
    mission->setCurrentPlanViewSeqNum(201, true);

    TerrainProfileTest::MarkedProfile marked(mission);
    TerrainProfile &profile = marked.profile;
    TerrainProfileMarks &marks = marked.marks;
    QTRY_COMPARE(profile.marks().count(), count);
    QTRY_VERIFY(marks.labelCount() > 0);
    const auto shown = [&marks]() {
        QList<QRectF> rects;
        bool current = false;
        for (const QVariant &value : marks.labels()) {
            const QVariantMap label = value.toMap();
            rects.append(QRectF(label.value(QStringLiteral("x")).toDouble(), label.value(QStringLiteral("y")).toDouble(),
                                label.value(QStringLiteral("width")).toDouble(), label.value(QStringLiteral("height")).toDouble()));
            current = current || (label.value(QStringLiteral("current")).toBool() && label.value(QStringLiteral("sequenceNumber")).toInt() == 201);
        }
        return qMakePair(rects, current);
    };
    const auto [rects, currentShown] = shown();
    QVERIFY2(rects.size() < count, qPrintable(QString::number(rects.size())));
    QVERIFY(currentShown);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        for (qsizetype j = i + 1; j < rects.size(); ++j) {
            QVERIFY2(!rects.at(i).intersects(rects.at(j)), qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
        }
    }
    // Twenty times as wide: 40 px between items, room for every number.
    profile.setVisibleWidth(16000);
    QTRY_COMPARE(marks.labelCount(), count);
    _terrain->fail = false;
}

void tst_TerrainProfile::linesOfItemsWithoutLabelLieBeneathTheLabels()
{
    // An item's label, and the line of the next item (its label left out) passing under it.
    QFont font;
    font.setPixelSize(10);
    const TerrainProfileMarkPainter::Colours colours{Qt::white, Qt::gray, TerrainProfileMarks::kLabelColor, TerrainProfileMarks::kCurrentLabelColor,
                                                     TerrainProfileMarks::kPatternColor, Qt::white};
    TerrainProfileMarkPainter::Mark labelled;
    labelled.leftEdge = 50;
    labelled.firstLabel = 0;
    labelled.labelCount = 1;
    TerrainProfileMarkPainter::Mark unlabelled;
    unlabelled.leftEdge = 57;
    unlabelled.firstLabel = 1;
    unlabelled.labelCount = 0;
    const QList<TerrainProfileMarkPainter::Label> labels{{QRectF(36, 0, 28, 14), QStringLiteral("100"), 18, 1, false}};
    QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        TerrainProfileMarkPainter(font, colours).paint(&painter, {labelled, unlabelled}, labels, QSizeF(120, 60));
    }
    QCOMPARE(image.pixelColor(57, 2), QColor(TerrainProfileMarks::kLabelColor));
    QCOMPARE(image.pixelColor(57, 40), QColor(Qt::gray));
}

using RowSpans = QList<QPair<int, int>>;

// Marks arriving in batches (a long mission coming down): the items of new rows get their
// connections, those already watched none again, so that a batch costs what it brings and not
// the whole mission. Checked before the event loop runs again, while connections let go of
// would still be held.
void tst_TerrainProfile::marksWatchEachItemOnce_data()
{
    QTest::addColumn<RowSpans>("steps");  // each step: the marks are items [first, last)
    QTest::addColumn<int>("finalFirst");
    QTest::addColumn<int>("finalLast");
    QTest::addColumn<int>("watchedAfter");  // items [0, watchedAfter) watched once at the end
    QTest::newRow("batch appended") << RowSpans{{0, 120}, {0, 150}} << 0 << 150 << 150;
    QTest::newRow("several batches appended") << RowSpans{{0, 80}, {0, 120}, {0, 160}, {0, 200}} << 0 << 200 << 200;
    QTest::newRow("batch put in front") << RowSpans{{40, 160}, {0, 160}} << 0 << 160 << 160;
    // Items that left the marks stay watched, once, and are not watched twice when they return.
    QTest::newRow("items leave and return") << RowSpans{{0, 160}, {0, 100}, {0, 160}} << 0 << 160 << 160;
}

void tst_TerrainProfile::marksWatchEachItemOnce()
{
    QFETCH(RowSpans, steps);
    QFETCH(int, finalFirst);
    QFETCH(int, finalLast);
    QFETCH(int, watchedAfter);
    _terrain->fail = true;
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    QList<VisualMissionItem *> items;
    for (int i = 0; i < 200; ++i) {
        items.append(mission->insertSimpleMissionItem(TerrainProfileTest::profileOrigin.atDistanceAndAzimuth(10.0 * i, 0), -1, false));
    }
    const auto connectionsOf = [&](int i) { return TerrainProfileTest::SignalReceivers::of(items.at(i), SIGNAL(sequenceNumberChanged(int))); };
    QList<int> before;
    for (int i = 0; i < items.size(); ++i) {
        before.append(connectionsOf(i));
    }
    // A plan's items are followed through the plan's one announcement of their changes.
    QObject *announcer = items.first()->sharedChangeAnnouncer();
    QVERIFY(announcer);
    const int announcerBefore = TerrainProfileTest::SignalReceivers::of(announcer, SIGNAL(objectsChanged()));
    // The marks are driven here, not by a walk of the mission.
    TerrainProfile profile;
    auto *model = qobject_cast<TerrainProfileMarkModel *>(profile.itemMarks());
    QVERIFY(model);
    TerrainProfileMarks marks;
    marks.setProfile(&profile);
    const auto marksOf = [&](int first, int last) {
        QList<TerrainProfileMark> list;
        for (int i = first; i < last; ++i) {
            list.append({items.at(i), false, 10.0 * i, 10.0 * i});
        }
        return list;
    };
    for (const QPair<int, int> &step : std::as_const(steps)) {
        model->update(marksOf(step.first, step.second));
    }
    QCOMPARE(model->rowCount(), finalLast - finalFirst);
    for (int i = 0; i < watchedAfter; ++i) {
        const int added = connectionsOf(i) - before.at(i);
        QVERIFY2(added == 0, qPrintable(QStringLiteral("item %1: %2 connections").arg(i).arg(added)));
    }
    QCOMPARE(TerrainProfileTest::SignalReceivers::of(announcer, SIGNAL(objectsChanged())) - announcerBefore, 1);
    // A change of an item reaches the marks.
    QSignalSpy changed(announcer, SIGNAL(objectsChanged()));
    items.at(0)->setIsCurrentItem(!items.at(0)->isCurrentItem());
    QCOMPARE(changed.count(), 1);
    _terrain->fail = false;
}

void tst_TerrainProfile::longLinesAreDecimated_data()
{
    QTest::addColumn<PointList>("points");
    QTest::addColumn<double>("bucket");
    QTest::addColumn<PointList>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("one point per bucket stays") << PointList{{0, 1}, {1, 2}, {2, 3}} << 1.0 << PointList{{0, 1}, {1, 2}, {2, 3}};
    // First, lowest, highest and last of a bucket, in their order.
    QTest::newRow("a bucket keeps its extremes") << PointList{{0, 5}, {0.2, 9}, {0.4, 1}, {0.6, 4}, {0.8, 6}} << 1.0
                                                 << PointList{{0, 5}, {0.2, 9}, {0.4, 1}, {0.8, 6}};
    QTest::newRow("a gap stays") << PointList{{0, 1}, {0.5, 2}, {0.6, nan}, {0.7, 3}, {0.9, 4}} << 1.0
                                 << PointList{{0, 1}, {0.5, 2}, {0.6, nan}, {0.7, 3}, {0.9, 4}};
    QTest::newRow("no bucket width keeps all") << PointList{{0, 1}, {0.1, 2}, {0.2, 3}} << 0.0 << PointList{{0, 1}, {0.1, 2}, {0.2, 3}};
    PointList many;
    for (int i = 0; i < 10000; i++) {
        many.append(QPointF(i * 0.01, (i % 7) * 10.0));
    }
    // 100 buckets of 100 points: at most four points each (an empty expectation: checked below).
    QTest::newRow("ten thousand points in a hundred buckets") << many << 1.0 << PointList();
}

void tst_TerrainProfile::longLinesAreDecimated()
{
    QFETCH(PointList, points);
    QFETCH(double, bucket);
    QFETCH(PointList, expected);
    const PointList result = TerrainProfile::decimated(points, bucket);
    if (!expected.isEmpty()) {
        QCOMPARE(result.count(), expected.count());
        for (int i = 0; i < result.count(); i++) {
            QCOMPARE(result.at(i).x(), expected.at(i).x());
            QVERIFY((std::isnan(result.at(i).y()) && std::isnan(expected.at(i).y())) || (result.at(i).y() == expected.at(i).y()));
        }
        return;
    }
    // A long line: bounded by the buckets, its range and ends kept.
    QVERIFY(result.count() <= 4 * 100);
    QCOMPARE(result.first(), points.first());
    QCOMPARE(result.last(), points.last());
    double low = result.first().y();
    double high = low;
    for (const QPointF &point : result) {
        low = std::min(low, point.y());
        high = std::max(high, point.y());
    }
    QCOMPARE(low, 0.0);
    QCOMPARE(high, 60.0);
}

// A long mission stacks hundreds of labels on a few pixels, each over the one before: what shows
// of the stack is painted, not every label, and the picture is the one every label drawn in turn
// would give (up to the blending of a few edge pixels).
void tst_TerrainProfile::stackedMarksPaintAsDrawnOneByOne_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("patternAt");
    QTest::addColumn<qreal>("pixelRatio");
    QTest::addColumn<int>("minTexts");  // the texts painted; -1: one per label, painted as one by one
    QTest::addColumn<int>("maxTexts");
    QTest::newRow("labels apart") << 12 << 40.0 << 5 << -1 << qreal(1) << -1 << -1;
    QTest::newRow("labels touching") << 60 << 14.0 << 30 << -1 << qreal(1) << -1 << -1;
    // Each text still shows a sliver beside the next label: all painted but where a wider label
    // follows a narrower one (999, 1000).
    QTest::newRow("a thousand items on 1 100 pixels") << 1000 << 1.1 << -1 << -1 << qreal(1) << 990 << 1000;
    QTest::newRow("five thousand items on 1 100 pixels") << 5000 << 0.22 << -1 << -1 << qreal(1) << 1 << 5;
    QTest::newRow("the current item amid a stack") << 5000 << 0.22 << 2500 << -1 << qreal(1) << 3 << 8;
    QTest::newRow("a pattern amid a stack") << 5000 << 0.22 << -1 << 2500 << qreal(1) << 3 << 8;
    QTest::newRow("a stack on a high density screen") << 5000 << 0.22 << 4000 << 1200 << qreal(2) << 5 << 12;
}

void tst_TerrainProfile::stackedMarksPaintAsDrawnOneByOne()
{
    QFETCH(int, count);
    QFETCH(double, spacing);
    QFETCH(int, current);
    QFETCH(int, patternAt);
    QFETCH(qreal, pixelRatio);
    QFETCH(int, minTexts);
    QFETCH(int, maxTexts);
    QFont font;
    font.setPixelSize(10);
    const double labelHeight = 14.0;
    const QSizeF size(1200, 60);
    const TerrainProfileMarkPainter::Colours colours{Qt::white, Qt::gray, TerrainProfileMarks::kLabelColor, TerrainProfileMarks::kCurrentLabelColor,
                                                     TerrainProfileMarks::kPatternColor, Qt::white};
    const TerrainProfileTest::MarkLayout layout(font, labelHeight, size.height(), count, spacing, current, patternAt);
    const TerrainProfileMarkPainter markPainter(font, colours);

    const auto picture = [&](const std::function<void(QPainter &)> &paint) {
        QImage image((size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(QColor(0x22, 0x22, 0x22));
        QPainter painter(&image);
        paint(painter);
        return image;
    };
    const QImage expected = picture([&](QPainter &painter) { TerrainProfileTest::paintOneByOne(painter, layout, colours, font, size); });
    const QImage painted = picture([&](QPainter &painter) { markPainter.paint(&painter, layout.marks, layout.labels, size); });
    int differing = 0;
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(painted.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            const int difference = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])), std::abs(qBlue(a[x]) - qBlue(b[x]))});
            worst = std::max(worst, difference);
            differing += (difference > 48) ? 1 : 0;
        }
    }
    // Texts not covered, every line and label edge: a missing text or line, or a stack filled
    // wrongly, changes hundreds of pixels.
    QVERIFY2(differing <= 6, qPrintable(QStringLiteral("%1 pixels differ by more than 48 (worst %2)").arg(differing).arg(worst)));
    if (minTexts < 0) {
        QCOMPARE(painted, expected);
    }

    TerrainProfileTest::TextCountingDevice device;
    {
        QPainter painter(&device);
        markPainter.paint(&painter, layout.marks, layout.labels, size);
    }
    if (minTexts < 0) {
        QCOMPARE(device.texts, int(layout.labels.size()));
    } else {
        QVERIFY2((device.texts >= minTexts) && (device.texts <= maxTexts), qPrintable(QStringLiteral("%1 texts painted").arg(device.texts)));
    }
}

QTEST_MAIN(tst_TerrainProfile)
#include "tst_TerrainProfile.moc"
