// What the log chart's series are given: a line of a dense field is the thinned window (per pixel
// column its first, lowest, highest and last sample) worked out away from the GUI thread and
// handed over in one piece, following the last window asked for; the event marks are at most one
// per pixel column and type, however many events the log holds.

#include "LogChartEventMarks.h"
#include "LogChartLine.h"
#include "LogFileParser.h"

#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <set>

namespace tst_LogChartFeeds_detail {

constexpr int kDenseSamples = 200000;

// A parser holding a dense field (1 kHz for 200 s, a slow sine with a spike now and then), a
// field with a NaN, and a log's worth of events: a mode change every 5 ms and a few errors.
void adoptDenseLog(LogFileParser &parser)
{
    LogParseResult result;
    result.ok = true;
    LogSeries dense;
    for (int i = 0; i < kDenseSamples; ++i) {
        const double t = i / 1000.0;
        const double spike = (i % 9973 == 0) ? 50.0 : 0.0;
        dense.append(t, 10.0 * std::sin(t / 7.0) + spike);
    }
    result.samples.insert(QStringLiteral("IMU.GyrX"), dense);
    result.samples.insert(QStringLiteral("BAT.Volt"), LogSeries(QList<QPointF>{{1, 16.4}, {2, std::nan("")}, {3, 16.2}}));
    for (int i = 0; i < 40000; ++i) {
        result.events.append(QVariantMap{{QStringLiteral("time"), i * 0.005}, {QStringLiteral("type"), QStringLiteral("mode")},
                                         {QStringLiteral("description"), QStringLiteral("Mode: Loiter")}});
        if (i % 10000 == 5000) {
            result.events.append(QVariantMap{{QStringLiteral("time"), i * 0.005}, {QStringLiteral("type"), QStringLiteral("error")},
                                             {QStringLiteral("description"), QStringLiteral("GPS (11): Code 2")}});
        }
    }
    result.plottableFields = result.samples.keys();
    result.minTimestamp = 0;
    result.maxTimestamp = (kDenseSamples - 1) / 1000.0;
    QVERIFY(parser.adoptResult(std::move(result)));
}

QList<QPointF> pointsOf(const QVariantList &values)
{
    QList<QPointF> points;
    for (const QVariant &value : values) {
        points.append(value.toPointF());
    }
    return points;
}

// Point lists equal point by point, a NaN value equal to a NaN value.
bool sameLinePoints(const QList<QPointF> &a, const QList<QPointF> &b)
{
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return a.size() == b.size()
           && std::equal(a.cbegin(), a.cend(), b.cbegin(), [&](const QPointF &p, const QPointF &q) { return same(p.x(), q.x()) && same(p.y(), q.y()); });
}

} // namespace tst_LogChartFeeds_detail

using namespace tst_LogChartFeeds_detail;

class tst_LogChartFeeds : public QObject
{
    Q_OBJECT

private slots:
    void lineShowsWhatItsPixelsCan_data();
    void lineShowsWhatItsPixelsCan();
    void lineFollowsTheLastWindow();
    void eventMarksOnePerColumn();
};

void tst_LogChartFeeds::lineShowsWhatItsPixelsCan_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("viewMin");
    QTest::addColumn<double>("viewMax");
    QTest::addColumn<int>("width");
    QTest::newRow("the whole log") << QStringLiteral("IMU.GyrX") << -5.0 << 205.0 << 1200;
    QTest::newRow("zoomed in") << QStringLiteral("IMU.GyrX") << 20.0 << 21.5 << 800;
    QTest::newRow("fewer samples than columns") << QStringLiteral("IMU.GyrX") << 50.0 << 50.2 << 800;
    QTest::newRow("one column") << QStringLiteral("IMU.GyrX") << 0.0 << 200.0 << 1;
    QTest::newRow("after the log") << QStringLiteral("IMU.GyrX") << 300.0 << 400.0 << 500;
    QTest::newRow("a NaN in the field") << QStringLiteral("BAT.Volt") << 0.0 << 4.0 << 500;
}

void tst_LogChartFeeds::lineShowsWhatItsPixelsCan()
{
    QFETCH(QString, field);
    QFETCH(double, viewMin);
    QFETCH(double, viewMax);
    QFETCH(int, width);
    LogFileParser parser;
    adoptDenseLog(parser);
    QLineSeries series;
    QSignalSpy added(&series, &QXYSeries::pointAdded);
    LogChartLine line;
    line.setLogParser(&parser);
    line.setSeries(&series);
    line.setFieldName(field);
    line.setViewMin(viewMin);
    line.setViewMax(viewMax);
    line.setPixelWidth(width);
    QVERIFY(!line.current());
    QTRY_VERIFY_WITH_TIMEOUT(line.current(), 10000);

    // The points of the window as the parser thins them, at most four per column, given at once.
    const QList<QPointF> expected = pointsOf(parser.fieldSamplesFiltered(field, viewMin, viewMax, width));
    QVERIFY(sameLinePoints(series.points(), expected));
    QVERIFY(series.count() <= 4 * width);
    QCOMPARE(line.pointCount(), int(expected.size()));
    QCOMPARE(added.size(), 0);
    if (expected.isEmpty()) {
        QVERIFY(std::isnan(line.minY()) && std::isnan(line.maxY()));
    } else {
        double low = INFINITY;
        double high = -INFINITY;
        for (const QPointF &point : expected) {
            low = std::isnan(point.y()) ? low : std::min(low, point.y());
            high = std::isnan(point.y()) ? high : std::max(high, point.y());
        }
        QCOMPARE(line.minY(), low);
        QCOMPARE(line.maxY(), high);
    }
    // The whole log's range, as the parser gives it.
    const QVariantMap range = parser.fieldMinMax(field);
    QCOMPARE(line.fullMin(), range.value(QStringLiteral("min")).toDouble());
    QCOMPARE(line.fullMax(), range.value(QStringLiteral("max")).toDouble());
}

void tst_LogChartFeeds::lineFollowsTheLastWindow()
{
    LogFileParser parser;
    adoptDenseLog(parser);
    QLineSeries series;
    LogChartLine line;
    line.setLogParser(&parser);
    line.setSeries(&series);
    line.setFieldName(QStringLiteral("IMU.GyrX"));
    line.setPixelWidth(600);
    // A drag-zoom and two more while the first is being worked out: the last one is shown.
    line.setViewMin(0);
    line.setViewMax(200);
    QCoreApplication::processEvents();
    line.setViewMin(10);
    line.setViewMax(90);
    line.setViewMin(30);
    line.setViewMax(31);
    QTRY_VERIFY_WITH_TIMEOUT(line.current(), 10000);
    QCOMPARE(series.points(), pointsOf(parser.fieldSamplesFiltered(QStringLiteral("IMU.GyrX"), 30, 31, 600)));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(series.points(), pointsOf(parser.fieldSamplesFiltered(QStringLiteral("IMU.GyrX"), 30, 31, 600)));

    // A wider plot draws the same window at its new width.
    line.setPixelWidth(1500);
    QTRY_VERIFY_WITH_TIMEOUT(line.current(), 10000);
    QCOMPARE(series.points(), pointsOf(parser.fieldSamplesFiltered(QStringLiteral("IMU.GyrX"), 30, 31, 1500)));

    // Cleared, the log's line and range are gone.
    parser.clear();
    QTRY_VERIFY_WITH_TIMEOUT(line.current() && series.count() == 0, 10000);
    QVERIFY(std::isnan(line.fullMin()) && std::isnan(line.fullMax()));
}

void tst_LogChartFeeds::eventMarksOnePerColumn()
{
    LogFileParser parser;
    adoptDenseLog(parser);
    QCOMPARE(parser.eventTypes(), (QStringList{QStringLiteral("mode"), QStringLiteral("error")}));
    QCOMPARE(parser.eventCount(), 40004);
    for (const QString &type : {QStringLiteral("mode"), QStringLiteral("error")}) {
        QScatterSeries series;
        QSignalSpy added(&series, &QXYSeries::pointAdded);
        LogChartEventMarks marks;
        marks.setLogParser(&parser);
        marks.setEventType(type);
        marks.setSeries(&series);
        // Column edges clear of the events' times, so that no event sits on an edge.
        const double viewMin = -5.0001;
        const double viewMax = 205.0001;
        marks.setViewMin(viewMin);
        marks.setViewMax(viewMax);
        marks.setPixelWidth(700);
        marks.setMarkY(3.5);
        QTRY_VERIFY_WITH_TIMEOUT(marks.markCount() > 0, 10000);
        // One mark for each column that holds an event of the type, at the first of them.
        std::set<int> columns;
        QList<QPointF> expected;
        for (const QVariant &entry : parser.events()) {
            const QVariantMap event = entry.toMap();
            if (event.value(QStringLiteral("type")).toString() != type) {
                continue;
            }
            const double t = event.value(QStringLiteral("time")).toDouble();
            const int column = int(std::floor((t - viewMin) / (viewMax - viewMin) * 700));
            if (columns.insert(column).second) {
                expected.append(QPointF(t, 3.5));
            }
        }
        QCOMPARE(series.points(), expected);
        QCOMPARE(marks.markCount(), int(expected.size()));
        QVERIFY(marks.markCount() <= 700);
        QCOMPARE(added.size(), 0);
    }
}

QTEST_MAIN(tst_LogChartFeeds)
#include "tst_LogChartFeeds.moc"
