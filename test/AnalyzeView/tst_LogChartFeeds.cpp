// What the log chart draws: a line of a dense field is the thinned window (per pixel column its
// first, lowest, highest and last sample), worked out and painted away from the GUI thread,
// following the last window and size asked for; the event marks are at most one per pixel column
// and type, however many events the log holds, handed to their series in one piece.

#include "LogChartEventMarks.h"
#include "LogChartLine.h"
#include "LogFileParser.h"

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
    void lineAsWideAsAsked_data();
    void lineAsWideAsAsked();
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
    LogChartLine line;
    line.setSize(QSizeF(width, 120));
    line.setLogParser(&parser);
    line.setFieldName(field);
    line.setViewMin(viewMin);
    line.setViewMax(viewMax);
    line.setValueMin(-20);
    line.setValueMax(70);
    line.setColor(QColor(0, 0, 255));
    QVERIFY(!line.current());
    QTRY_VERIFY_WITH_TIMEOUT(line.current(), 10000);

    // The points of the window as the parser thins them, at most four per column.
    const QList<QPointF> expected = pointsOf(parser.fieldSamplesFiltered(field, viewMin, viewMax, width));
    QVERIFY(sameLinePoints(line.points(), expected));
    QVERIFY(line.pointCount() <= 4 * width);
    if (expected.isEmpty()) {
        QVERIFY(std::isnan(line.minY()) && std::isnan(line.maxY()));
        QVERIFY(line.image().isNull());
    } else {
        double low = INFINITY;
        double high = -INFINITY;
        for (const QPointF &point : expected) {
            low = std::isnan(point.y()) ? low : std::min(low, point.y());
            high = std::isnan(point.y()) ? high : std::max(high, point.y());
        }
        QCOMPARE(line.minY(), low);
        QCOMPARE(line.maxY(), high);
        // Painted where the points lie: the line's colour at (or beside) each point.
        const QImage image = line.image();
        QCOMPARE(image.size(), QSize(width, 120));
        for (const QPointF &point : expected) {
            if (std::isnan(point.y())) {
                continue;
            }
            const int x = std::clamp(int((point.x() - viewMin) / (viewMax - viewMin) * width), 0, width - 1);
            const int y = std::clamp(int((70 - point.y()) / 90.0 * 120), 0, 119);
            bool drawn = false;
            for (int dx = -1; dx <= 1 && !drawn; ++dx) {
                for (int dy = -1; dy <= 1 && !drawn; ++dy) {
                    const QPoint at(std::clamp(x + dx, 0, width - 1), std::clamp(y + dy, 0, 119));
                    drawn = qAlpha(image.pixel(at)) > 0 && qBlue(image.pixel(at)) > 0;
                }
            }
            QVERIFY2(drawn, qPrintable(QStringLiteral("nothing drawn at %1,%2").arg(x).arg(y)));
        }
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
    LogChartLine line;
    line.setSize(QSizeF(600, 100));
    line.setLogParser(&parser);
    line.setFieldName(QStringLiteral("IMU.GyrX"));
    line.setValueMin(-20);
    line.setValueMax(70);
    // A drag-zoom and two more while the first is being worked out: the last one is drawn.
    line.setViewMin(0);
    line.setViewMax(200);
    QCoreApplication::processEvents();
    line.setViewMin(10);
    line.setViewMax(90);
    line.setViewMin(30);
    line.setViewMax(31);
    QTRY_VERIFY_WITH_TIMEOUT(line.current(), 10000);
    QCOMPARE(line.points(), pointsOf(parser.fieldSamplesFiltered(QStringLiteral("IMU.GyrX"), 30, 31, 600)));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(line.points(), pointsOf(parser.fieldSamplesFiltered(QStringLiteral("IMU.GyrX"), 30, 31, 600)));

    // A wider plot draws the same window at its new width, in a picture of its new size.
    line.setWidth(1500.7);
    QTRY_VERIFY_WITH_TIMEOUT(line.current(), 10000);
    QCOMPARE(line.points(), pointsOf(parser.fieldSamplesFiltered(QStringLiteral("IMU.GyrX"), 30, 31, 1500)));
    QCOMPARE(line.image().width(), 1501);
    line.setHeight(250);
    QTRY_VERIFY_WITH_TIMEOUT(line.current(), 10000);
    QCOMPARE(line.image().height(), 250);

    // Cleared, the log's line and range are gone.
    parser.clear();
    QTRY_VERIFY_WITH_TIMEOUT(line.current() && line.pointCount() == 0 && line.image().isNull(), 10000);
    QVERIFY(std::isnan(line.fullMin()) && std::isnan(line.fullMax()));
}

void tst_LogChartFeeds::lineAsWideAsAsked_data()
{
    QTest::addColumn<qreal>("lineWidth");
    QTest::addColumn<qreal>("ratio");

    QTest::newRow("hairline") << qreal(1) << qreal(1);
    QTest::newRow("chart line") << qreal(2) << qreal(1);
    QTest::newRow("wide") << qreal(3) << qreal(1);
    QTest::newRow("chart line, double density") << qreal(2) << qreal(2);
}

// A level stretch, a gap, and a dense field's zigzag from edge to edge in every column: the level
// line is as wide as asked, and the zigzag leaves no column of its stretch unpainted.
void tst_LogChartFeeds::lineAsWideAsAsked()
{
    QFETCH(qreal, lineWidth);
    QFETCH(qreal, ratio);
    QList<QPointF> points{{0, 50}, {100, 50}, {101, std::numeric_limits<double>::quiet_NaN()}};
    for (int column = 110; column < 400; ++column) {
        points += {QPointF(column, 1), QPointF(column + 0.5, 99)};
    }
    const QImage image = LogChartLine::paint(points, 0, 400, 0, 100, QSizeF(400, 100), ratio, QColor(0, 0, 255), lineWidth);
    QCOMPARE(image.size(), QSize(int(400 * ratio), int(100 * ratio)));
    // The ink of a column across the level line: as many device pixels as the line is wide.
    double ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        ink += qAlpha(image.pixel(int(50 * ratio), y)) / 255.0;
    }
    QVERIFY2(std::abs(ink - lineWidth * ratio) <= 0.5, qPrintable(QStringLiteral("%1 pixels of ink").arg(ink)));
    // Nothing drawn in the gap.
    for (int y = 0; y < image.height(); ++y) {
        QCOMPARE(qAlpha(image.pixel(int(105 * ratio), y)), 0);
    }
    for (int x = int(112 * ratio); x < int(398 * ratio); ++x) {
        QVERIFY2(qAlpha(image.pixel(x, image.height() / 2)) >= 128, qPrintable(QStringLiteral("column %1 unpainted").arg(x)));
    }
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
