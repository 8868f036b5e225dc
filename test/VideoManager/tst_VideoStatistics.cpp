// Stream statistics from sampled counters with a clock the test moves, and the names and total
// size of a recording's part files.

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include "FrameRateMeter.h"
#include "RecordingParts.h"
#include "StreamSupervisor.h"
#include "VideoStatsTracker.h"

namespace {

// One sample: clock time and the cumulative counters; bytes -1 and received -1 mean absent.
struct MeterStep
{
    qint64 timeMs;
    quint64 frames;
    qint64 bytes;
    qint64 received;
    quint64 lost;
};

} // namespace

Q_DECLARE_METATYPE(QList<MeterStep>)

class VideoStatisticsTest : public QObject
{
    Q_OBJECT

private slots:
    void meter_data();
    void meter();
    void partPath_data();
    void partPath();
    void totalSizeOfParts();
    void trackerWithItsClock();
};

void VideoStatisticsTest::meter_data()
{
    QTest::addColumn<QList<MeterStep>>("steps");
    QTest::addColumn<bool>("updated");       // the last step wrote the rates
    QTest::addColumn<double>("fps");
    QTest::addColumn<double>("bitrateKbps");
    QTest::addColumn<double>("lossPercent");
    QTest::addColumn<int>("history");

    QTest::newRow("first sample only records") << QList<MeterStep>{{0, 30, 1000, -1, 0}} << false << 0.0 << 0.0 << 0.0 << 1;
    QTest::newRow("30 frames a second, over the last 3 s")
        << QList<MeterStep>{{0, 0, -1, -1, 0}, {1000, 30, -1, -1, 0}, {2000, 60, -1, -1, 0}, {3000, 90, -1, -1, 0}, {4000, 120, -1, -1, 0}} << true
        << 30.0 << -1.0 << -1.0 << 4;
    QTest::newRow("same clock value twice") << QList<MeterStep>{{0, 0, -1, -1, 0}, {1000, 30, -1, -1, 0}, {1000, 90, -1, -1, 0}} << false << 30.0
                                            << -1.0 << -1.0 << 2;
    QTest::newRow("counter restarted from a smaller value")
        << QList<MeterStep>{{0, 0, -1, -1, 0}, {1000, 500, -1, -1, 0}, {2000, 20, -1, -1, 0}} << true << 260.0 << -1.0 << -1.0 << 3;
    QTest::newRow("bytes give the bit rate") << QList<MeterStep>{{0, 0, 0, -1, 0}, {1000, 30, 125000, -1, 0}} << true << 30.0 << 1000.0 << -1.0 << 2;
    QTest::newRow("a sample without bytes has no bit rate")
        << QList<MeterStep>{{0, 0, 0, -1, 0}, {1000, 30, 125000, -1, 0}, {2000, 60, -1, -1, 0}} << true << 30.0 << -1.0 << -1.0 << 3;
    QTest::newRow("nothing passed on, no loss") << QList<MeterStep>{{0, 0, -1, 0, 0}, {1000, 30, -1, 0, 0}} << true << 30.0 << -1.0 << 0.0 << 2;
    QTest::newRow("5 lost of 105") << QList<MeterStep>{{0, 0, -1, 0, 0}, {1000, 30, -1, 100, 5}} << true << 30.0 << -1.0 << (500.0 / 105.0) << 2;
}

void VideoStatisticsTest::meter()
{
    QFETCH(QList<MeterStep>, steps);
    QFETCH(bool, updated);
    QFETCH(double, fps);
    QFETCH(double, bitrateKbps);
    QFETCH(double, lossPercent);
    QFETCH(int, history);

    qint64 now = 0;
    FrameRateMeter meter([&now]() { return now; });
    VideoStreamStats stats;
    bool lastUpdated = false;
    for (const MeterStep &step : steps) {
        now = step.timeMs;
        FrameRateMeter::Sample sample;
        sample.frames = step.frames;
        if (step.bytes >= 0) {
            sample.bytes = quint64(step.bytes);
        }
        if (step.received >= 0) {
            sample.packets = std::pair<quint64, quint64>(quint64(step.received), step.lost);
        }
        lastUpdated = meter.update(sample, stats);
    }
    QCOMPARE(lastUpdated, updated);
    QCOMPARE(meter.historySize(), qsizetype(history));
    if (stats.valid) {
        QCOMPARE(stats.fps, fps);
        QCOMPARE(stats.bitrateKbps, bitrateKbps);
        QVERIFY(qAbs(stats.lossPercent - lossPercent) < 1e-9);
    }
}

void VideoStatisticsTest::partPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("expected");
    QTest::newRow("part 1 is the file itself") << "clip.mp4" << 1 << "clip.mp4";
    QTest::newRow("part 2 before the extension") << "/v/clip.mkv" << 2 << "/v/clip_part2.mkv";
    QTest::newRow("dot in a folder name") << "a.b/clip" << 3 << "a.b/clip_part3";
    QTest::newRow("no extension") << "clip" << 4 << "clip_part4";
}

void VideoStatisticsTest::partPath()
{
    QFETCH(QString, path);
    QFETCH(int, part);
    QFETCH(QString, expected);
    QCOMPARE(recordingPartPath(path, part), expected);
}

void VideoStatisticsTest::totalSizeOfParts()
{
    // Parts 1 and 3 on disk, part 2 missing: it counts nothing.
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("clip.mkv"));
    for (const auto &[part, size] : {std::pair{1, 10}, std::pair{3, 32}}) {
        QFile file(recordingPartPath(first, part));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(size, 'x')), qint64(size));
    }
    QCOMPARE(recordingTotalBytes(first, 1), qint64(10));
    QCOMPARE(recordingTotalBytes(first, 3), qint64(42));
}

void VideoStatisticsTest::trackerWithItsClock()
{
    // The published figures with a clock the test moves: starts counted by the supervisor,
    // the recording's length from its start on the same clock and the size of all its parts.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("clip.mkv"));
    const QList<std::pair<QString, int>> files = {{base, 100}, {recordingPartPath(base, 2), 50}};
    for (const auto &[path, bytes] : files) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    }
    qint64 now = 10000;
    StreamSupervisor supervisor;
    VideoStatsTracker tracker(&supervisor, [&now]() { return now; });
    FrameRateMeter::Sample sample;

    // Right after a reset a sample only records.
    QVERIFY(!tracker.reset());
    QVERIFY(!tracker.fill(sample, VideoStreamStats(), nullptr));
    QCOMPARE(tracker.stats(), VideoStreamStats());

    for (int run = 0; run < 3; ++run) {
        supervisor.markStreaming();
        (void) supervisor.reportFailure(QStringLiteral("gone"), false, false);
    }
    supervisor.markStreaming();
    RecordingProgress recording;
    recording.basePath = base;
    recording.part = 2;
    recording.startedNs = qint64(7500) * 1000000;
    now = 11000;
    sample.frames = 30;
    QVERIFY(tracker.fill(sample, VideoStreamStats(), &recording));
    QCOMPARE(tracker.stats().reconnects, 3);
    QCOMPARE(tracker.stats().fps, 30.0);
    QCOMPARE(tracker.stats().recordingMs, qint64(3500));
    QCOMPARE(tracker.stats().recordingBytes, qint64(150));

    // Not recording: both figures are "none".
    now = 12000;
    sample.frames = 60;
    QVERIFY(tracker.fill(sample, VideoStreamStats(), nullptr));
    QCOMPARE(tracker.stats().recordingMs, qint64(-1));
    QCOMPARE(tracker.stats().recordingBytes, qint64(-1));
    QVERIFY(tracker.reset());
}

QTEST_GUILESS_MAIN(VideoStatisticsTest)
#include "tst_VideoStatistics.moc"
