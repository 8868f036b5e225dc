// The log file parser: asynchronous reads with generation and cancel, what a read publishes,
// the series, mode, event and GPS queries, and the choice of ArduPilot parameter metadata.

#include "LogFileParser.h"
#include "LogFixtures.h"
#include "LogViewerParamMetaData.h"

#include <QtCore/QProcess>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>

namespace {

// One point given to one of two series: raw / divisor for a scaled one (divisor 0: the value).
struct SeriesStep
{
    // Index into the pair of series that the test builds, 0 or 1.
    int series = 0;
    double t = 0;
    double value = 0;
    // With a divisor of 100 a value of 1234 has to read back as 12.34.
    double divisor = 0;
};

bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// Lets a list of steps travel in a QVariant, which is how a test table carries its cells. It
// specialises a Qt template, so it has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<SeriesStep>)

class tst_LogFileParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void asyncReadPublishesOnce();
    void clearDuringReadGivesNoFinish();
    void progressReachesTheGuiInSteps();
    void failedReadKeepsEverythingEmpty();
    void compactSeriesReadBackExactly_data();
    void compactSeriesReadBackExactly();
    void filteredSamples_data();
    void filteredSamples();
    void thinningKeepsEveryBucketsExtremes();
    void nearestValueTies();
    void modesAndColours();
    void eventsNear_data();
    void eventsNear();
    void eventsNearWithinALimit_data();
    void eventsNearWithinALimit();
    void modeAtAmongThousandsOfSegments();
    void gpsTrackAndPosition();
    void longTrackIsThinnedForTheMap();
    void apmMetaDataWalk_data();
    void apmMetaDataWalk();
    void parametersGetMetadata();

private:
    // Paths of the generated logs, set once in initTestCase and only read after that.
    QString _series;
    QString _copter;
    // Owns the directory that the logs are written to and removes it with its contents when the
    // test object is destroyed.
    QTemporaryDir _dir;
};

// Qt Test runs this slot before the others and skips them if it fails, so the tests can use both
// paths without checking them again.
void tst_LogFileParser::initTestCase()
{
    QVERIFY(_dir.isValid());
    QVERIFY2(!LogFixtures::sourceDir().isEmpty(), "MOX_TEST_SOURCE_DIR is not set (run through ctest)");
    _series = LogFixtures::make(_dir, QStringLiteral("dataflash"), QStringLiteral("series"), QStringLiteral("series.bin"));
    _copter = LogFixtures::make(_dir, QStringLiteral("dataflash"), QStringLiteral("copter"), QStringLiteral("copter.bin"));
    QVERIFY(!_series.isEmpty());
    QVERIFY(!_copter.isEmpty());
}

// A second read started while the first is under way replaces it: one finish arrives, and it names
// the second file. The copter log is the one with ERR.ECode, so the absence of that field shows
// whose data was published.
void tst_LogFileParser::asyncReadPublishesOnce()
{
    LogFileParser parser;
    QSignalSpy finished(&parser, &LogFileParser::parseFileFinished);
    QSignalSpy complete(&parser, &LogFileParser::parseCompleteChanged);
    parser.startParsingAsync(_copter);
    // True as soon as the start call returns, before the event loop has run.
    QVERIFY(parser.parsing());
    parser.startParsingAsync(_series);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.first().at(0).toString(), _series);
    QCOMPARE(finished.first().at(1).toBool(), true);
    QVERIFY(!parser.parsing());
    QCOMPARE(parser.parseProgress(), 1.0f);
    QVERIFY(parser.parseComplete());
    QCOMPARE(parser.plottableFields().contains(QStringLiteral("ATT.Roll")), true);
    QVERIFY(!parser.availableFields().contains(QStringLiteral("ERR.ECode"))); // the copter log never got adopted
    // Give a superseded read every chance to report late: it must not.
    QThreadPool::globalInstance()->waitForDone();
    // Waiting for the pool only ends the work on its threads. Whatever was queued for this thread
    // is delivered here, so the count below is final only after both steps.
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
}

// A log of half a million records is reported to the GUI thread a step of the bar at a time, not
// once every thousand records (hundreds of queued calls, tens of thousands for a gigabyte).
void tst_LogFileParser::progressReachesTheGuiInSteps()
{
    const QString path = _dir.filePath(QStringLiteral("progress.bin"));
    QProcess writer;
    writer.start(QStringLiteral("python3"), {LogFixtures::sourceDir() + QStringLiteral("/test/AnalyzeView/fixtures-tools/make_logs.py"),
                                             QStringLiteral("big-dataflash"), path, QStringLiteral("12")});
    QVERIFY(writer.waitForFinished(120000) && writer.exitCode() == 0);
    LogFileParser parser;
    QList<float> reported;
    // Reads the property on each notification, so the list holds the values in the order in which
    // a progress bar would show them.
    connect(&parser, &LogFileParser::parseProgressChanged, &parser, [&]() { reported.append(parser.parseProgress()); });
    QSignalSpy finished(&parser, &LogFileParser::parseFileFinished);
    parser.startParsingAsync(path);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QVERIFY(finished.first().at(1).toBool());
    // The two bounds keep the number of notifications between a few steps and a few hundred,
    // however many records the log has.
    QVERIFY2(reported.size() <= 258, qPrintable(QString::number(reported.size())));
    QVERIFY(reported.size() >= 3);
    // Equal neighbours pass this check, but a bar that moves back does not.
    QVERIFY(std::is_sorted(reported.cbegin(), reported.cend()));
    QCOMPARE(reported.last(), 1.0f);
}

// Clearing the parser ends a running read from the caller's point of view at once, and the
// worker's result must not turn up afterwards, neither as a signal nor as fields.
void tst_LogFileParser::clearDuringReadGivesNoFinish()
{
    LogFileParser parser;
    QSignalSpy finished(&parser, &LogFileParser::parseFileFinished);
    QSignalSpy parsing(&parser, &LogFileParser::parsingChanged);
    parser.startParsingAsync(_series);
    parser.clear();
    QVERIFY(!parser.parsing());
    // One change for the start and one for clear(), both emitted before any event is processed.
    QCOMPARE(parsing.size(), 2);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 0);
    QVERIFY(!parser.parseComplete());
    QVERIFY(parser.availableFields().isEmpty());
}

// A good log is read first, so that the empty answers at the end show that a failed read also
// drops what the earlier one had published.
void tst_LogFileParser::failedReadKeepsEverythingEmpty()
{
    LogFileParser parser;
    QVERIFY(parser.parseFile(_copter));
    QVERIFY(!parser.events().isEmpty());
    const QString bad = _dir.filePath(QStringLiteral("notes.txt"));
    // One byte of content is enough, as the expected error is about the file's suffix.
    QVERIFY(LogFixtures::writeBytes(bad, "x"));
    QSignalSpy finished(&parser, &LogFileParser::parseFileFinished);
    parser.startParsingAsync(bad);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.first().at(1).toBool(), false);
    QVERIFY(parser.parseError().startsWith(QStringLiteral("Unsupported file type (.txt)")));
    QVERIFY(!parser.parseComplete());
    QVERIFY(parser.events().isEmpty());
    // Without data the start of the range is -1 rather than 0, which could be a real time.
    QCOMPARE(parser.minTimestamp(), -1.0);
    QVERIFY(!parser.startTime().isValid());
    QVERIFY(std::isnan(parser.fieldValueAt(QStringLiteral("ATT.Roll"), 1)));
}

void tst_LogFileParser::compactSeriesReadBackExactly_data()
{
    QTest::addColumn<QList<SeriesStep>>("steps");
    QTest::addColumn<bool>("shareTimes");      // the second series takes the first one's times
    QTest::addColumn<bool>("floats");          // the first series keeps its values as float
    QTest::addColumn<bool>("stillShared");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // These values all pass through float unchanged, NaN included, so the series can stay narrow.
    // The -0.0 stands last because the test compares the sign of the last value only.
    QTest::newRow("float fields and small integers") << QList<SeriesStep>{{0, 0, 1.5}, {0, 1, -2}, {0, 2, 40000}, {0, 3, nan}, {0, 4, -0.0}}
                                                      << false << true << false;
    // 0.1 has no exact float and 1e300 is beyond the range of float, so the series has to change
    // its storage midway without altering the 1.5 it already holds.
    QTest::newRow("a double widens the series") << QList<SeriesStep>{{0, 0, 1.5}, {0, 1, 0.1}, {0, 2, 3}, {0, 3, 1e300}}
                                                << false << false << false;
    // 12.34 is not exact as a float. The series can keep floats and still read back exactly only
    // if it stores 1234 and divides on reading.
    QTest::newRow("centi-units kept raw") << QList<SeriesStep>{{0, 0, 1234, 100}, {0, 1, -5, 100}, {0, 2, 32767, 100}}
                                          << false << true << false;
    // A fix read by name until the start time is known, then from its payload.
    QTest::newRow("by name, then raw") << QList<SeriesStep>{{0, 1, -350000000 / 1e7}, {0, 2, -351000000, 1e7}, {0, 3, -352000000, 1e7}}
                                       << false << false << false;
    // The middle value comes without a divisor between two that have one. All three must still
    // read back as 12.34, 0.5 and 0.77.
    QTest::newRow("raw, then by name") << QList<SeriesStep>{{0, 1, 1234, 100}, {0, 2, 0.5}, {0, 3, 77, 100}}
                                       << false << false << false;
    // Both series get the times 0.5, 1.5 and 2.5 in step. The divisor on the last value of the
    // second one concerns its values only and must not end the sharing.
    QTest::newRow("a record's fields share its times")
        << QList<SeriesStep>{{0, 0.5, 1}, {1, 0.5, 5}, {0, 1.5, 2}, {1, 1.5, 6}, {0, 2.5, 3}, {1, 2.5, 7, 100}}
        << true << true << true;
    // The second sample is at 1 in one series and at 1.25 in the other, which ends the sharing.
    // From there on each has to keep its own times, also when one runs ahead of the other.
    QTest::newRow("a field with times of its own")
        << QList<SeriesStep>{{0, 0, 1}, {1, 0, 5}, {0, 1, 2}, {1, 1.25, 6}, {0, 2, 3}, {1, 2, 7}, {1, 3, 8}, {0, 4, 4}}
        << true << true << false;
    // The first series already has the times 0 and 1 when the second gets its first value at 1.
    // That does not match the first shared time, so the second series cannot share.
    QTest::newRow("the second series starts later")
        << QList<SeriesStep>{{0, 0, 1}, {0, 1, 2}, {1, 1, 6}, {0, 2, 3}, {1, 2, 7}}
        << true << true << false;
}

// Applies the steps to the compact series and to plain point lists side by side, then compares the
// two point by point without any tolerance.
void tst_LogFileParser::compactSeriesReadBackExactly()
{
    QFETCH(QList<SeriesStep>, steps);
    QFETCH(bool, shareTimes);
    QFETCH(bool, floats);
    QFETCH(bool, stillShared);

    LogSeries series[2];
    QList<QPointF> expected[2];
    // The steps run in table order, so the two series grow interleaved, as the fields of a log do
    // while its records are read.
    for (const SeriesStep &step : steps) {
        LogSeries &target = series[step.series];
        // Sharing is asked for once, while the series is still empty and just before its first
        // value.
        if (step.series == 1 && shareTimes && target.isEmpty()) {
            target.shareTimesWith(series[0]);
        }
        if (step.divisor != 0) {
            target.appendScaled(step.t, step.value, step.divisor);
            // The division is done in double here, so the series has to arrive at the very same
            // double and not merely at a close one.
            expected[step.series].append(QPointF(step.t, step.value / step.divisor));
        } else {
            target.append(step.t, step.value);
            expected[step.series].append(QPointF(step.t, step.value));
        }
    }
    for (int s = 0; s < 2; ++s) {
        // Squeezing comes before the comparison, so the values are checked as they stand after it.
        series[s].squeeze();
        QCOMPARE(series[s].size(), expected[s].size());
        for (qsizetype i = 0; i < expected[s].size(); ++i) {
            const QPointF point = series[s].at(i);
            // The message prints 17 significant digits, enough to tell any two different doubles
            // apart.
            QVERIFY2(point.x() == expected[s].at(i).x() && sameValue(point.y(), expected[s].at(i).y()),
                     qPrintable(QStringLiteral("series %1 point %2: (%3, %4) instead of (%5, %6)")
                                    .arg(s).arg(i).arg(point.x(), 0, 'g', 17).arg(point.y(), 0, 'g', 17)
                                    .arg(expected[s].at(i).x(), 0, 'g', 17).arg(expected[s].at(i).y(), 0, 'g', 17)));
        }
    }
    // == cannot tell 0.0 from -0.0, so the sign bit is compared on its own.
    QVERIFY(std::signbit(series[0].last().y()) == std::signbit(expected[0].constLast().y()));
    QCOMPARE(series[0].keepsFloats(), floats);
    // In the rows that use one series only, the second stays empty and has to report that it
    // shares nothing.
    QCOMPARE(series[1].sharesTimesWith(series[0]), stillShared);
}

void tst_LogFileParser::filteredSamples_data()
{
    QTest::addColumn<double>("minX");
    QTest::addColumn<double>("maxX");
    QTest::addColumn<int>("pixelWidth");
    QTest::addColumn<int>("expected"); // -1: thinned to at most 4 per pixel
    // A column can show four points, so 100 pixels take 400. The series has one sample per unit of
    // time, and 0 to 399 holds exactly 400 of them, which are returned unthinned.
    QTest::newRow("400 points fit 100 pixels") << 0.0 << 399.0 << 100 << 400;
    QTest::newRow("401 points are thinned") << 0.0 << 400.0 << 100 << -1;
    // The samples at 11 to 20 lie inside, ten in all.
    QTest::newRow("window inside the series") << 10.5 << 20.5 << 100 << 10;
    QTest::newRow("empty window") << 1000.0 << 2000.0 << 100 << 0;
    // There is a sample at exactly 5, but a window without width still gives nothing.
    QTest::newRow("minX equals maxX") << 5.0 << 5.0 << 100 << 0;
    QTest::newRow("no pixels") << 0.0 << 400.0 << 0 << 0;
}

void tst_LogFileParser::filteredSamples()
{
    QFETCH(double, minX);
    QFETCH(double, maxX);
    QFETCH(int, pixelWidth);
    QFETCH(int, expected);
    LogFileParser parser;
    QVERIFY(parser.parseFile(_series));
    const QVariantList points = parser.fieldSamplesFiltered(QStringLiteral("ATT.Pitch"), minX, maxX, pixelWidth);
    // Rows with an exact count end here; what follows holds for the thinned row only.
    if (expected >= 0) {
        QCOMPARE(points.size(), expected);
        return;
    }
    QVERIFY(points.size() <= 4 * pixelWidth);
    // With 401 samples spread evenly over 100 columns no column is empty, so each gives at least
    // one point.
    QVERIFY(points.size() >= pixelWidth);
    // Lies before the first sample at 0, so the first comparison passes.
    double lastX = -1;
    for (const QVariant &point : points) {
        QVERIFY(point.toPointF().x() > lastX);
        lastX = point.toPointF().x();
    }
    // Pitch falls steadily: each bucket's first point is its highest and its last the lowest,
    // so a bucket gives at most two points, and the ends of the window are kept.
    QCOMPARE(points.first().toPointF(), QPointF(0, 0));
    QCOMPARE(points.last().toPointF(), QPointF(400, -400));
    QVERIFY(points.size() <= 2 * pixelWidth);
    QCOMPARE(parser.fieldSamplesFiltered(QStringLiteral("nope"), 0, 1, 10).size(), 0);
}

namespace {

// The thinning as a plain walk over the window: first, lowest, highest and last point per pixel
// column, in time order.
QList<QPointF> referenceThinning(const QList<QPointF> &series, double minX, double maxX, int pixelWidth)
{
    QList<QPointF> out;
    // No column has been opened yet.
    qsizetype bucket = -1;
    // Indices into the series of the open column's first, lowest, highest and last sample.
    qsizetype f = 0, lo = 0, hi = 0, la = 0;
    const auto flush = [&]() {
        qsizetype idx[4] = {f, lo, hi, la};
        // Sorting the indices restores time order and puts repeats side by side, so a sample that
        // fills several places goes out once. For example 5, 9, 5, 12 sorts to 5, 5, 9, 12 and
        // gives three points.
        std::sort(idx, idx + 4);
        for (int k = 0; k < 4; ++k) {
            if (k == 0 || idx[k] != idx[k - 1]) {
                out.append(series.at(idx[k]));
            }
        }
    };
    for (qsizetype i = 0; i < series.size(); ++i) {
        const double x = series.at(i).x();
        if (x < minX || x > maxX) {
            continue;
        }
        // A sample exactly at maxX would land one past the last column. With a window of 0 to 400
        // and 100 columns, 399 gives 99.75 and so column 99, while 400 gives 100 and is clamped to
        // 99.
        const qsizetype b = std::clamp<qsizetype>(qsizetype((x - minX) / (maxX - minX) * pixelWidth), 0, pixelWidth - 1);
        if (b != bucket) {
            // The first sample in the window opens a column with nothing before it to write out.
            if (bucket >= 0) {
                flush();
            }
            bucket = b;
            // The first sample of a column fills all four places until a later one takes over.
            f = lo = hi = la = i;
            continue;
        }
        // Strict comparisons keep the first of equal extremes. A comparison with NaN is false, so
        // a NaN never replaces an extreme, and one that opens a column keeps both places, leaving
        // just the column's first and last sample.
        if (series.at(i).y() < series.at(lo).y()) lo = i;
        if (series.at(i).y() > series.at(hi).y()) hi = i;
        la = i;
    }
    // The last column has no successor to write it out. If no sample fell in the window, nothing
    // is open and the result stays empty.
    if (bucket >= 0) {
        flush();
    }
    return out;
}

// Exact equality, with a NaN value equal to a NaN value.
bool samePoints(const QList<QPointF> &a, const QList<QPointF> &b)
{
    const auto same = [](double u, double v) { return u == v || (std::isnan(u) && std::isnan(v)); };
    // Sizes are compared first, since the loop below indexes both lists by the length of one.
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(a.at(i).x(), b.at(i).x()) || !same(a.at(i).y(), b.at(i).y())) {
            return false;
        }
    }
    return true;
}

} // namespace

// Compares the parser's thinning with the plain walk above, over three series, three windows and
// three widths. The series are handed over through adoptResult, so no log file is involved.
void tst_LogFileParser::thinningKeepsEveryBucketsExtremes()
{
    // Repeated times, plateaus (ties keep the first extreme) and spikes, and a clock that goes
    // backwards once; values missing (NaN) here and there, also first in a bucket.
    QList<QPointF> ascending;
    for (int i = 0; i < 5000; ++i) {
        // Each thirteenth sample is 0, 100 or 200 in turn, and the others lie between 0 and 16.
        // This gives both sharp spikes and many equal values within a column.
        const double y = (i % 13 == 0) ? 100.0 * ((i / 13) % 3) : double((i * 7919) % 17);
        // The integer division gives three samples in a row the same time: 3, 4 and 5 all fall on
        // 0.01. The last index, 4999, gives 16.66, the end of the first window below.
        ascending.append(QPointF((i / 3) * 0.01, y));
    }
    // The time runs from 0 to 8.33 and then starts again at 0.
    QList<QPointF> backwards = ascending.mid(0, 2500);
    backwards += ascending.mid(0, 2500);
    QList<QPointF> gaps = ascending;
    for (int i = 0; i < gaps.size(); ++i) {
        // Single holes, and a run of 400 samples long enough to leave whole columns without a
        // value at the larger widths.
        if (i % 11 == 0 || (i >= 3000 && i < 3400)) {
            gaps[i].setY(std::numeric_limits<double>::quiet_NaN());
        }
    }
    const struct {
        const char *name;
        QList<QPointF> series;
    } cases[] = {{"ascending", ascending}, {"backwards", backwards}, {"gaps", gaps}};
    for (const auto &c : cases) {
        LogFileParser parser;
        LogParseResult result;
        result.ok = true;
        result.samples.insert(QStringLiteral("S.y"), c.series);
        QVERIFY(parser.adoptResult(std::move(result)));
        // The exact span of the ascending series, a part inside it, and a window reaching past
        // both ends.
        for (const auto &window : {std::make_pair(0.0, 16.66), std::make_pair(1.234, 9.87), std::make_pair(-5.0, 100.0)}) {
            // Even 333 columns take at most 1332 points. The ascending series has about 2590
            // samples in its smallest window, so it is thinned in each combination and never
            // returned whole.
            for (int width : {7, 64, 333}) {
                const QVariantList ours = parser.fieldSamplesFiltered(QStringLiteral("S.y"), window.first, window.second, width);
                QList<QPointF> points;
                for (const QVariant &p : ours) {
                    points.append(p.toPointF());
                }
                if (qstrcmp(c.name, "backwards") != 0) {
                    QVERIFY2(samePoints(points, referenceThinning(c.series, window.first, window.second, width)),
                             qPrintable(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.name)).arg(window.first).arg(width)));
                } else {
                    QVERIFY(!points.isEmpty()); // no order is promised, only an answer
                }
            }
        }
    }
}

// A query between samples gives the value of the nearest one, without interpolation, and a time
// outside the log gives the sample at that end. An unknown field gives NaN, or an empty map for
// its range.
void tst_LogFileParser::nearestValueTies()
{
    LogFileParser parser;
    QVERIFY(parser.parseFile(_series));
    const QString pitch = QStringLiteral("ATT.Pitch"); // y = -t
    QCOMPARE(parser.fieldValueAt(pitch, 2.5), -2.0);   // halfway: the earlier sample
    QCOMPARE(parser.fieldValueAt(pitch, 2.6), -3.0);
    QCOMPARE(parser.fieldValueAt(pitch, -10), 0.0);
    QCOMPARE(parser.fieldValueAt(pitch, 1e9), -400.0);
    QVERIFY(std::isnan(parser.fieldValueAt(QStringLiteral("nope"), 1)));
    const QVariantMap range = parser.fieldMinMax(pitch);
    QCOMPARE(range.value("min").toDouble(), -400.0);
    QCOMPARE(range.value("max").toDouble(), 0.0);
    QVERIFY(parser.fieldMinMax(QStringLiteral("nope")).isEmpty());
    QCOMPARE(parser.fieldSamples(pitch).size(), 401);
}

void tst_LogFileParser::modesAndColours()
{
    LogFileParser parser;
    QVERIFY(parser.parseFile(_series));
    // Thirteen modes are one more than there are colours, so the log reaches the point where the
    // colours start over.
    QCOMPARE(parser.modeNames().size(), 13);
    QCOMPARE(parser.modeNames().at(2), QStringLiteral("AltHold"));
    QCOMPARE(parser.modeColor(parser.modeNames().at(2)), QStringLiteral("#FDD835"));
    QCOMPARE(parser.modeColor(parser.modeNames().at(12)), QStringLiteral("#E53935")); // the thirteenth wraps
    QCOMPARE(parser.modeColor(parser.modeNames().at(11)), QStringLiteral("#546E7A"));
    // A name that is not in the log still gets a colour, not an empty string.
    QCOMPARE(parser.modeColor(QStringLiteral("never seen")), QStringLiteral("#E53935"));
    // At a boundary shared by two segments the earlier one wins.
    QCOMPARE(parser.modeAt(11.0), QStringLiteral("Stabilize"));
    QCOMPARE(parser.modeAt(11.5), QStringLiteral("Acro"));
    // The time lies before the first segment, where no mode is known.
    QCOMPARE(parser.modeAt(5.0), QString());
}

void tst_LogFileParser::eventsNear_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<QStringList>("expected");
    // A negative threshold counts as zero, so both events at exactly 6 s are found.
    QTest::newRow("negative threshold: exactly t") << 6.0 << -5.0 << QStringList({"Disarmed", "Auto Armed"});
    QTest::newRow("zero threshold between events") << 5.5 << 0.0 << QStringList();
    // Both ends of the window belong to it: Armed at 5 s and Land Complete at 7 s are exactly one
    // second away.
    QTest::newRow("window of one second") << 6.0 << 1.0 << QStringList({"Armed", "Disarmed", "Auto Armed", "Land Complete"});
    QTest::newRow("window after all events") << 100.0 << 10.0 << QStringList();
}

void tst_LogFileParser::eventsNear()
{
    QFETCH(double, t);
    QFETCH(double, threshold);
    QFETCH(QStringList, expected);
    LogFileParser parser;
    QVERIFY(parser.parseFile(_series));
    QStringList found;
    for (const QVariant &event : parser.eventsNear(t, threshold)) {
        // Entries of another type are passed over, so the comparison covers descriptions of plain
        // events only, in the order in which the parser returns them.
        if (event.toMap().value("type") == QLatin1String("event")) {
            found.append(event.toMap().value("description").toString());
        }
    }
    QCOMPARE(found, expected);
}

void tst_LogFileParser::eventsNearWithinALimit_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    // Events of the series log: Armed at 5 s, Disarmed and Auto Armed at 6 s, Land Complete at 7 s.
    QTest::newRow("the two at the cursor") << 6.0 << 2 << QStringList({"Disarmed", "Auto Armed"});
    // Armed and Land Complete are both one second away from 6 s, and the third place goes to the
    // earlier.
    QTest::newRow("a tie: the earlier") << 6.0 << 3 << QStringList({"Armed", "Disarmed", "Auto Armed"});
    // Land Complete is 0.1 s ahead and the pair at 6 s is 0.9 s behind.
    QTest::newRow("nearest after") << 6.9 << 1 << QStringList({"Land Complete"});
    QTest::newRow("more than there are") << 6.0 << 10 << QStringList({"Armed", "Disarmed", "Auto Armed", "Land Complete"});
    // A limit of zero means no events, not an unlimited list.
    QTest::newRow("none") << 6.0 << 0 << QStringList();
}

// The popup asks for what it has room for: the events nearest to the cursor, in log order, and
// how many there are in all.
void tst_LogFileParser::eventsNearWithinALimit()
{
    QFETCH(double, t);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    LogFileParser parser;
    QVERIFY(parser.parseFile(_series));
    QStringList found;
    for (const QVariant &event : parser.eventsNear(t, 1.5, limit)) {
        found.append(event.toMap().value("description").toString());
    }
    QCOMPARE(found, expected);
    // The count takes no limit and has to agree with the list asked for without one. At 6.9 s the
    // window starts at 5.4 s, so Armed is not in either.
    QCOMPARE(parser.eventCountNear(t, 1.5), parser.eventsNear(t, 1.5).size());
}

// The mode at a time among thousands of segments, zero-length ones and shared boundaries among
// them, is the first segment holding it, as a walk of the list finds it.
void tst_LogFileParser::modeAtAmongThousandsOfSegments()
{
    QVariantList segments;
    double t = 0;
    for (int i = 0; i < 3000; ++i) {
        // One segment in seven has no length; the others last between 0.25 and 0.65 s.
        const double length = (i % 7 == 3) ? 0.0 : 0.25 + (i % 5) * 0.1;
        segments.append(QVariantMap{{QStringLiteral("mode"), QStringLiteral("Mode %1").arg(i % 9)},
                                    {QStringLiteral("start"), t}, {QStringLiteral("end"), t + length}});
        t += length + ((i % 11 == 0) ? 0.5 : 0.0); // now and then a gap without a mode
    }
    // The same segments are tried twice, first sorted by time and then with the first one moved to
    // the end of the list.
    for (const bool inOrder : {true, false}) {
        LogParseResult result;
        result.ok = true;
        result.parameters.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("P")}, {QStringLiteral("value"), 1}});
        result.modeSegments = segments;
        if (!inOrder) {
            // A clock that went backwards once: the list's own order still decides.
            result.modeSegments.move(0, result.modeSegments.size() - 1);
        }
        LogFileParser parser;
        QVERIFY(parser.adoptResult(std::move(result)));
        QCOMPARE(parser.modeNames().size(), 9);
        struct Segment { double start; double end; QString mode; };
        // Unpacked once, so that the many walks below need not convert a map for each segment.
        QList<Segment> listed;
        for (const QVariant &entry : parser.modeSegments()) {
            const QVariantMap segment = entry.toMap();
            listed.append({segment.value(QStringLiteral("start")).toDouble(), segment.value(QStringLiteral("end")).toDouble(),
                           segment.value(QStringLiteral("mode")).toString()});
        }
        // Both ends belong to a segment and the walk stops at the first hit, so at a shared
        // boundary the earlier entry in the list wins, also when the list is out of time order.
        const auto reference = [&listed](double at) {
            for (const Segment &segment : listed) {
                if (segment.start <= at && at <= segment.end) {
                    return segment.mode;
                }
            }
            return QString();
        };
        // Out of order the parser walks its list, which is slow: a sample of the times does.
        const qsizetype stride = inOrder ? 1 : 29;
        for (qsizetype k = 0; k < segments.size(); k += stride) {
            const QVariantMap segment = segments.at(k).toMap();
            // The start and the end fall on shared boundaries. A little past the end lies the next
            // segment or a gap, and 0.3 s before the start can reach back beyond a segment of 0.25
            // s.
            for (const double at : {segment.value(QStringLiteral("start")).toDouble(), segment.value(QStringLiteral("end")).toDouble(),
                                    segment.value(QStringLiteral("end")).toDouble() + 0.01, segment.value(QStringLiteral("start")).toDouble() - 0.3}) {
                QCOMPARE(parser.modeAt(at), reference(at));
            }
        }
        QCOMPARE(parser.modeAt(-1.0), QString());
        // After the loop t is the end of the last segment or later, so one second more is past
        // them all.
        QCOMPARE(parser.modeAt(t + 1.0), QString());
    }
}

// gpsCoordAt answers from the track that gpsPath prepares, so the order of the calls matters: the
// same query at 1.5 s is empty before gpsPath and gives a position after it.
void tst_LogFileParser::gpsTrackAndPosition()
{
    LogFileParser parser;
    QVERIFY(parser.parseFile(_series));
    QVERIFY(parser.gpsCoordAt(1.5).isEmpty()); // before any gpsPath
    const QVariantList path = parser.gpsPath();
    QCOMPARE(path.size(), 3);
    QCOMPARE(path.first().value<QGeoCoordinate>().latitude(), -35.1);
    QCOMPARE(parser.gpsAltitudeFieldName(), QStringLiteral("GPS.Alt"));
    // Halfway between two fixes: the later one.
    QCOMPARE(parser.gpsCoordAt(1.5).value("latitude").toDouble(), -35.2);
    // Nearer to the first fix than to the second.
    QCOMPARE(parser.gpsCoordAt(1.4).value("latitude").toDouble(), -35.1);
    // Long after the last fix the position stays at the end of the track.
    QCOMPARE(parser.gpsCoordAt(99).value("longitude").toDouble(), 151.0);

    // Fixes below 3D are dropped, and so are 0/0 positions: this log has no track.
    QVERIFY(parser.parseFile(LogFixtures::make(_dir, QStringLiteral("dataflash"), QStringLiteral("twogps"), QStringLiteral("twogps.bin"))));
    // The parser is used again, so the new read also has to replace the track and the altitude
    // field of the first log. One fix is left, and the altitude field belongs to GPS[1].
    const QVariantList second = parser.gpsPath();
    QCOMPARE(second.size(), 1);
    QCOMPARE(second.first().value<QGeoCoordinate>().latitude(), -36.0);
    QCOMPARE(parser.gpsAltitudeFieldName(), QStringLiteral("GPS[1].Alt"));
}

void tst_LogFileParser::longTrackIsThinnedForTheMap()
{
    // Tens of thousands of fixes: the map gets a few thousand coordinates, from the first fix to
    // the last.
    const QString path = _dir.filePath(QStringLiteral("long.bin"));
    QProcess writer;
    writer.start(QStringLiteral("python3"), {LogFixtures::sourceDir() + QStringLiteral("/test/AnalyzeView/fixtures-tools/make_logs.py"),
                                             QStringLiteral("big-dataflash"), path, QStringLiteral("4")});
    QVERIFY(writer.waitForFinished(120000) && writer.exitCode() == 0);
    LogFileParser parser;
    QVERIFY(parser.parseFile(path));
    const QVariantList track = parser.gpsPath();
    // At least two points, so that the first and the last can differ, and an upper bound that does
    // not grow with the log.
    QVERIFY2(track.size() >= 2 && track.size() <= 8194, qPrintable(QString::number(track.size())));
    const QGeoCoordinate first = track.constFirst().value<QGeoCoordinate>();
    const QGeoCoordinate last = track.constLast().value<QGeoCoordinate>();
    QVERIFY(first.isValid() && last.isValid());
    QVERIFY(std::abs(first.latitude() - (-35.0)) < 1e-4);
    // The track runs north along one meridian, so a higher latitude at the end shows that the
    // thinned track goes on past its start.
    QVERIFY(last.latitude() > first.latitude());
    QCOMPARE(last.longitude(), 149.0);
}

void tst_LogFileParser::apmMetaDataWalk_data()
{
    QTest::addColumn<QString>("present"); // the 4.x files that exist, as minor numbers
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact version") << "0,1,2,3,4,5,6,7,8" << 4 << 5 << "4.5";
    QTest::newRow("newer than every file") << "0,1,2,3,4,5,6,7,8" << 4 << 9 << "4.8";
    // -1 stands for a version that could not be told. The missing 4.3 must not end the search for
    // the newest file.
    QTest::newRow("unknown version: newest") << "0,1,2,4,5" << -1 << -1 << "4.5";
    // No 5.x file is listed, so the answer is the newest 4.x file, 4.6, across the gap between 1
    // and 6.
    QTest::newRow("5.2 walks down into 4.x") << "0,1,6" << 5 << 2 << "4.6";
    // The asked minor number 0 applies to 5.x only. Carried over into 4.x it would pick 4.0 in
    // place of 4.3.
    QTest::newRow("5.0: newest 4.x, not oldest") << "0,1,2,3" << 5 << 0 << "4.3";
    QTest::newRow("4.0 exists") << "0" << 4 << 0 << "4.0";
    QTest::newRow("nothing") << "" << 4 << 5 << "";
}

void tst_LogFileParser::apmMetaDataWalk()
{
    QFETCH(QString, present);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, expected);
    QSet<QString> files;
    // Skipping empty parts makes the empty string mean no files at all, rather than one file
    // without a number.
    for (const QString &m : present.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        files.insert(QStringLiteral(":/FirmwarePlugin/APM/APMParameterFactMetaData.Copter.4.%1.json").arg(m));
    }
    // The lookup is passed in, so only the files named in the row exist for this call, whatever
    // the resources hold.
    const QString found = LogViewerParamMetaData::findAPMMetaDataFile(QStringLiteral("Copter"), major, minor,
                                                                      [&files](const QString &path) { return files.contains(path); });
    QCOMPARE(found, expected.isEmpty() ? QString() : QStringLiteral(":/FirmwarePlugin/APM/APMParameterFactMetaData.Copter.%1.json").arg(expected));
    // With the shipped resources the walk finds a file too.
    if (!expected.isEmpty()) {
        // Without a lookup of its own the function searches the real resources. Only a hit is
        // checked, as the version found depends on what is shipped.
        QVERIFY(!LogViewerParamMetaData::findAPMMetaDataFile(QStringLiteral("Copter"), major, minor).isEmpty());
    }
    QCOMPARE(LogViewerParamMetaData::apmVehicleStem(QStringLiteral("ArduSub")), QStringLiteral("Sub"));
    // The vehicle name is matched with its case, so the lower-case form gives no stem.
    QCOMPARE(LogViewerParamMetaData::apmVehicleStem(QStringLiteral("arducopter")), QString());
}

// The map of a parameter has to carry a description and a units entry next to its name. The
// description must have text, while for the units the presence of the key is enough.
void tst_LogFileParser::parametersGetMetadata()
{
    LogFileParser parser;
    QVERIFY(parser.parseFile(_copter));
    QCOMPARE(parser.parameters().size(), 1);
    const QVariantMap angle = parser.parameters().first().toMap();
    QCOMPARE(angle.value("name").toString(), QStringLiteral("ANGLE_MAX"));
    QVERIFY(angle.contains(QStringLiteral("shortDescription")));
    QVERIFY(!angle.value("shortDescription").toString().isEmpty());
    QVERIFY(angle.contains(QStringLiteral("units")));
}

// Runs on a QCoreApplication without a display, which still provides the event loop that the QTRY
// waits and queued signals need.
QTEST_GUILESS_MAIN(tst_LogFileParser)
#include "tst_LogFileParser.moc"
