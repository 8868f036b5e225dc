/*
 * Feeds NMEA sentences and RTCM frames through a minimal protocol family and checks the events
 * that come out. Bytes enter by the harness's feed, are framed and decoded, pass the family's
 * hooks and leave in batches that the harness collects for the whole test, so event counts are
 * cumulative. The clock is scripted: it stands still until a test sets it or a pump waits.
 * Satellite rows are held back for a while, so a test must advance the clock and feed again, if
 * only an empty chunk, to receive them. The last test compares the results with those of external
 * programs.
 */
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include <algorithm>
#include <map>

#include <cmath>

#include "GPSNMEAFamilyProtocol.h"
#include "GPSProtocolHarness.h"
#include "NMEATestSentences.h"

using NMEATest::sentence;

namespace {

/// The smallest NMEA family: the base's decoding, with the family's hooks recorded.
class RecordingNMEAFamily : public GPSNMEAFamilyProtocol
{
public:
    explicit RecordingNMEAFamily(NMEADecoder::Mode mode) : GPSNMEAFamilyProtocol(mode) {}

    // Always fails: the tests feed sentences directly and need no configured receiver.
    bool configure(GPSCommandChannel &, GPSConfig, quint32 &) override { return false; }
    quint32 decodeSentence(const GPSFrame &frame, GPSEventSink &) override
    {
        // Copied, because the frame only views its bytes and the list outlives it.
        familyLines.append(frame.bytes.toByteArray());
        // Adds no flags, so those that feed returns come from the base's decoding.
        return 0;
    }
    void tick(GPSEventSink &, QByteArrayView chunk) override { ticks.append(chunk.toByteArray()); }

    void setForwardRtcm(bool on) { _forwardRtcm = on; }
    NMEADecoder &decoder() { return _nmea; }

    QList<QByteArray> familyLines;
    QList<QByteArray> ticks;
    SurveyTimer survey;
};

struct NMEAFamilyHarness : GPSProtocolHarness<RecordingNMEAFamily>
{
    // The receiver type only selects the family description; the protocol that runs is the
    // recording one.
    explicit NMEAFamilyHarness(NMEADecoder::Mode mode = NMEADecoder::Mode::FullEpochs)
        : GPSProtocolHarness(gpsFamilyOf(GPSType::unicore), std::make_unique<RecordingNMEAFamily>(mode))
    {
    }

    // The offset counts from kStart, not from the previous call. The body comes without its
    // leading dollar sign and checksum, which sentence() adds.
    quint32 feedAt(qint64 offsetUs, const QByteArray &body)
    {
        link.nowUs = kStart + offsetUs;
        return feed(sentence(body));
    }

    static constexpr qint64 kStart = 5'000'000;
};

/// Runs a program with the input on stdin; its stdout, or empty with the reason in `error`.
QByteArray runPeer(const QString &program, const QStringList &arguments, const QByteArray &input, QString &error)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        error = program + QStringLiteral(" is needed (tools/install-deps.sh)");
        return {};
    }
    QProcess peer;
    // Starts from the inherited environment so that the peer keeps its usual settings and only
    // gains the module path.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE_PATH"), qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/npm/node_modules"));
    peer.setProcessEnvironment(environment);
    peer.start(path, arguments);
    if (!peer.waitForStarted(30000)) {
        error = program + QStringLiteral(" did not start");
        return {};
    }
    peer.write(input);
    // A peer that reads its input to the end would otherwise wait for more until the timeout.
    peer.closeWriteChannel();
    // The exit code means something only once the process has finished, hence the order of the two
    // tests. After a timeout the peer is still running; QProcess's destructor kills it on return.
    if (!peer.waitForFinished(60000) || (peer.exitCode() != 0)) {
        error = program + QStringLiteral(" failed: ") + QString::fromUtf8(peer.readAllStandardError());
        return {};
    }
    return peer.readAllStandardOutput();
}

// Both sentences carry the UTC time 101010.00, which is what joins them into one epoch. Changing
// it in one of them would separate the speed from the position.
const QByteArray kGga = "GNGGA,101010.00,4724.000,N,00832.000,E,1,12,0.7,410.0,M,48.0,M,,";
const QByteArray kRmc = "GNRMC,101010.00,A,4724.000,N,00832.000,E,001.0,090.0,161226,,,A";

} // namespace

class GPSNMEAFamilyProtocolTest : public QObject
{
    Q_OBJECT

private slots:
    void rtcmIsForwardedOnlyWhileAllowed();
    void badChecksumStillReachesTheFamily();
    void satellitesOnlyModePublishesNoPosition();
    void noFixEpochPublishesNoFixWithUsedCount();
    void positionFollowsGgaAndAccuracyNotRmcAlone();
    void staleVdopLeavesThePositionSilently();
    void satelliteRowsBecomeGroupEvents();
    void pumpIsCutWhileSatelliteRowsArePending();
    void surveyTimerReportsEachNewSecondOnce();
    void recordedLogAgreesWithGpsdecode();
};

void GPSNMEAFamilyProtocolTest::rtcmIsForwardedOnlyWhileAllowed()
{
    NMEAFamilyHarness h;
    const QByteArray frame = NMEATest::rtcmFrame(1005);
    QCOMPARE(h.feed(frame) & GPSEventBatch::OtherDataDecoded, 0u);
    QVERIFY(h.events<GPSRtcmFrameEvent>().isEmpty());

    h.protocol->setForwardRtcm(true);
    QVERIFY(h.feed(frame) & GPSEventBatch::OtherDataDecoded);
    const QList<GPSRtcmFrameEvent> forwarded = h.events<GPSRtcmFrameEvent>();
    // The list covers the whole test, so a single entry also shows that the first frame was
    // dropped and not merely delayed.
    QCOMPARE(forwarded.size(), 1);
    QCOMPARE(forwarded[0].frame, frame);
}

void GPSNMEAFamilyProtocolTest::badChecksumStillReachesTheFamily()
{
    NMEAFamilyHarness h;
    QByteArray broken = sentence(kGga);
    // The third character from the end is the last checksum digit, ahead of CR and LF. Choosing
    // between 0 and 1 guarantees that it really changes.
    broken[broken.size() - 3] = (broken[broken.size() - 3] == '0') ? '1' : '0';
    // The base decodes nothing from the line, yet the family's hook still receives it.
    QCOMPARE(h.feed(broken), 0u);
    QCOMPARE(h.protocol->familyLines.size(), 1);
    QVERIFY(h.events<GPSPositionEvent>().isEmpty());
    // Every chunk, also the flushing empty one, runs the family's hook first.
    h.feed({});
    QCOMPARE(h.protocol->ticks.size(), 2);
}

void GPSNMEAFamilyProtocolTest::satellitesOnlyModePublishesNoPosition()
{
    NMEAFamilyHarness h(NMEADecoder::Mode::SatellitesOnly);
    // The sentence is recognised, but only as other data: neither a position nor a used count may
    // follow from it.
    QCOMPARE(h.feedAt(0, kGga), quint32(GPSEventBatch::OtherDataDecoded));
    QVERIFY(h.events<GPSPositionEvent>().isEmpty());
    QVERIFY(h.events<GPSSatellitesUsedEvent>().isEmpty());
}

void GPSNMEAFamilyProtocolTest::noFixEpochPublishesNoFixWithUsedCount()
{
    NMEAFamilyHarness h;
    h.feedAt(0, "GNGGA,101011.00,,,,,0,,,,M,,M,,");
    const QList<GPSPositionEvent> positions = h.events<GPSPositionEvent>();
    QCOMPARE(positions.size(), 1);
    QCOMPARE(positions[0].fixQuality, qint32(GPSFixQuality::NoFix));
    // The empty fields must give NaN, since zeros would name a real place.
    QVERIFY(std::isnan(positions[0].latitude) && std::isnan(positions[0].longitude));
    // The sentence leaves the satellite count empty; without a fix it is published as 0 and not as
    // unknown.
    QCOMPARE(positions[0].satellitesUsed, std::optional<quint8>(0));
    QCOMPARE(positions[0].timeUs, NMEAFamilyHarness::kStart);
    const QList<GPSSatellitesUsedEvent> used = h.events<GPSSatellitesUsedEvent>();
    QCOMPARE(used.size(), 1);
    QCOMPARE(used[0].satellitesUsed, std::optional<qint32>(0));
}

void GPSNMEAFamilyProtocolTest::positionFollowsGgaAndAccuracyNotRmcAlone()
{
    NMEAFamilyHarness h;
    // The RMC has coordinates of its own, but they are not published; its speed and course wait
    // for the GGA of the same epoch.
    QCOMPARE(h.feedAt(0, kRmc) & GPSEventBatch::PositionDecoded, 0u);
    QVERIFY(h.events<GPSPositionEvent>().isEmpty());

    QVERIFY(h.feedAt(10'000, kGga) & GPSEventBatch::PositionDecoded);
    QList<GPSPositionEvent> positions = h.events<GPSPositionEvent>();
    QCOMPARE(positions.size(), 1);
    // Refers into the list, so it must not be used once positions is assigned again below.
    const GPSPositionEvent &fix = positions[0];
    // NMEA packs degrees and minutes together: 4724.000 is 47 degrees and 24 minutes, or 47.4
    // degrees.
    QCOMPARE(fix.latitude, 47.0 + 24.0 / 60.0);
    QCOMPARE(fix.longitude, 8.0 + 32.0 / 60.0);
    QCOMPARE(fix.altitudeMsl, 410.0);
    // The height above sea level plus the geoid separation from the GGA: 410 + 48.
    QCOMPARE(fix.ellipsoidHeight, 458.0);
    QCOMPARE(fix.hdop, 0.7f);
    QCOMPARE(fix.satellitesUsed, std::optional<quint8>(12));
    QCOMPARE(fix.fixQuality, qint32(GPSFixQuality::Fix3D));
    QVERIFY(fix.velocityValid); // the RMC's speed and course of the same epoch
    // The RMC gives 1.0 knot, which is 1852 m in 3600 s; the course goes from degrees to radians.
    QCOMPARE(fix.groundSpeed, float(0.5144444444444445));
    QCOMPARE(fix.course, float(90.0 * 0.017453292519943295));
    QCOMPARE(fix.timeUs, NMEAFamilyHarness::kStart + 10'000);
    QCOMPARE(h.events<GPSSatellitesUsedEvent>().last().satellitesUsed, std::optional<qint32>(12));

    // The same UTC time again, so this completes the open epoch, which is published a second time
    // with its accuracies filled in.
    QVERIFY(h.feedAt(20'000, "GNGST,101010.00,1.0,0.5,0.4,10.0,0.30,0.40,0.60") & GPSEventBatch::PositionDecoded);
    positions = h.events<GPSPositionEvent>();
    QCOMPARE(positions.size(), 2);
    QCOMPARE(positions[1].horizontalAccuracy, float(0.5));
    QCOMPARE(positions[1].verticalAccuracy, float(0.6));
}

void GPSNMEAFamilyProtocolTest::staleVdopLeavesThePositionSilently()
{
    NMEAFamilyHarness h;
    h.feedAt(0, kGga);
    h.feedAt(10'000, "GNGSA,A,3,01,02,03,,,,,,,,,,1.2,0.7,0.9,1");
    // The GSA publishes no position by itself; its VDOP of 0.9 goes out with the one that the GST
    // triggers.
    h.feedAt(20'000, "GNGST,101010.00,1.0,0.5,0.4,10.0,0.30,0.40,0.60");
    QCOMPARE(h.events<GPSPositionEvent>().last().vdop, 0.9f);
    const int batches = h.batches.size();
    // The VDOP is now 2.59 s old, and the empty feed below is enough to drop it.
    h.link.nowUs = NMEAFamilyHarness::kStart + 2'600'000;
    h.feed({});
    // The value is held twice, in the decoder's position and in the current epoch, and both must
    // lose it.
    QVERIFY(std::isnan(h.protocol->decoder().position.vdop));
    QVERIFY(!h.protocol->decoder().epochs.currentEpoch()->vdop);
    // Still the two from the GGA and the GST: losing a value is not a new fix.
    QCOMPARE(h.events<GPSPositionEvent>().size(), 2);
    // Only due satellite rows may have been delivered, no position.
    for (int i = batches; i < h.batches.size(); ++i) {
        QCOMPARE(h.batches[i].flags & GPSEventBatch::PositionDecoded, 0u);
    }
}

void GPSNMEAFamilyProtocolTest::satelliteRowsBecomeGroupEvents()
{
    NMEAFamilyHarness h;
    // Satellites 05 and 12 are in view and the GSA below lists only 05 as used, which gives the
    // counts 2 and 1.
    h.feedAt(0, "GPGSV,1,1,02,05,40,100,45,12,20,200,38");
    h.feedAt(10'000, "GPGSA,A,3,05,,,,,,,,,,,,1.2,0.7,0.9");
    QVERIFY(h.events<GPSSatelliteEvent>().isEmpty());
    // The last change came at 10 ms, so the rows have been quiet for 150 ms and are due.
    h.link.nowUs = NMEAFamilyHarness::kStart + 160'000;
    QVERIFY(h.feed({}) & GPSEventBatch::SatellitesDecoded);
    const QList<GPSSatelliteEvent> groups = h.events<GPSSatelliteEvent>();
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0].count, quint8(1));
    QVERIFY(!groups[0].replaceAll);
    QCOMPARE(groups[0].items[0].groupId, 1);
    QCOMPARE(groups[0].items[0].inView, 2);
    // The times are those at which the sentences arrived, not the time of delivery 160 ms after
    // the start.
    QCOMPARE(groups[0].items[0].seenTimeUs, NMEAFamilyHarness::kStart);
    QCOMPARE(groups[0].items[0].used, std::optional<qint32>(1));
    QCOMPARE(groups[0].items[0].usedTimeUs, NMEAFamilyHarness::kStart + 10'000);
    QCOMPARE(groups[1].items[0].groupId, 6); // SBAS rides on the GPS talker
    // No SBAS satellite was listed, yet the group is reported with zero instead of being left out.
    QCOMPARE(groups[1].items[0].inView, 0);
}

void GPSNMEAFamilyProtocolTest::pumpIsCutWhileSatelliteRowsArePending()
{
    NMEAFamilyHarness h;
    // This is message 1 of 2 and the second never comes, so the rows become due by time alone.
    h.feedAt(0, "GPGSV,2,1,05,05,40,100,45,12,20,200,38,13,20,200,38,14,20,200,38");
    // A new row restarts the 150 ms of quiet, which would end at 1040 ms, but not the limit of 1 s
    // since the first row, which ends at 1000 ms and wins.
    h.feedAt(890'000, "GPGSV,2,1,05,05,40,100,45,12,20,200,38,13,20,200,38,14,20,200,38");
    // Pending since 900 ms, last change 10 ms ago: the rows are due in 100 ms, not 140 ms.
    h.link.nowUs = NMEAFamilyHarness::kStart + 900'000;
    QCOMPARE(h.protocol->decoder().pumpBudget(h.channel(), 1000), qint64(100));
    // A budget that ends before the rows are due is left as it is.
    QCOMPARE(h.protocol->decoder().pumpBudget(h.channel(), 40), qint64(40));
    h.link.nowUs = NMEAFamilyHarness::kStart + 1'000'005;
    // 5 us past the due time the budget is 0 and does not turn negative.
    QCOMPARE(h.protocol->decoder().pumpBudget(h.channel(), 1000), qint64(0));

    h.link.nowUs = NMEAFamilyHarness::kStart + 900'000;
    h.protocol->pump(h.channel(), 1000);
    // Of the 1000 ms asked for, the pump used only the 100 ms up to the due time.
    QCOMPARE(h.link.nowUs, NMEAFamilyHarness::kStart + 1'000'000);
    // The pump's service step took the due rows: nothing is pending any more.
    QCOMPARE(h.protocol->decoder().pumpBudget(h.channel(), 1000), qint64(1000));
}

void GPSNMEAFamilyProtocolTest::surveyTimerReportsEachNewSecondOnce()
{
    NMEAFamilyHarness h;
    SurveyTimer &timer = h.protocol->survey;
    GPSEventSink &sink = h.sink();
    h.link.nowUs = 1'000'000;
    timer.start(sink);
    // Measured from the start at 1 s, these are 0.2, 1.1, 1.5, 1.999999 and 2.0 s. The whole
    // seconds are 0, 1, 1, 1 and 2, so only the second and the last tick report.
    for (const qint64 at : {1'200'000, 2'100'000, 2'500'000, 2'999'999, 3'000'000}) {
        h.link.nowUs = at;
        timer.tick(sink);
    }
    // 3.7 s after the start, which the final report cuts to 3 whole seconds.
    h.link.nowUs = 4'700'000;
    timer.finish(sink, true, 47.0, 8.0, qQNaN());
    timer.tick(sink); // not running any more
    // The timer only puts its reports into the sink; a feed hands them over.
    h.feed({});
    const QList<GPSSurveyReport> reports = h.events<GPSSurveyReport>();
    QCOMPARE(reports.size(), 4);
    QCOMPARE(reports[0].durationS, 0);
    QVERIFY(reports[0].active && !reports[0].valid);
    QCOMPARE(reports[1].durationS, 1);
    QCOMPARE(reports[2].durationS, 2);
    QCOMPARE(reports[3].durationS, 3);
    QVERIFY(!reports[3].active && reports[3].valid);
    QCOMPARE(reports[3].latitude, 47.0);
    QCOMPARE(reports[3].timeUs, 4'700'000);
}

// A six-epoch log written with nmea-simple goes through the decoder and through gpsd's decoder
// (gpsdecode); both must read the same positions and satellites.
void GPSNMEAFamilyProtocolTest::recordedLogAgreesWithGpsdecode()
{
    QString error;
    const QByteArray generated =
        runPeer(QStringLiteral("node"), {qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/GPS/Protocols/nmea_log_peer.js")}, {}, error);
    QVERIFY2(!generated.isEmpty(), qPrintable(error));
    QList<QByteArray> lines = generated.trimmed().split('\n');
    // The last line holds the expected values as JSON behind one marker character. Taking it off
    // the list here keeps it out of the log built below.
    const QJsonObject truth = QJsonDocument::fromJson(lines.takeLast().mid(1)).object();
    const QJsonArray epochs = truth.value(QStringLiteral("epochs")).toArray();
    QCOMPARE(epochs.size(), 6);

    QByteArray log;
    for (const QByteArray &line : lines) {
        log += line.trimmed() + "\r\n";
    }
    const QByteArray decoded = runPeer(QStringLiteral("gpsdecode"), {}, log, error);
    QVERIFY2(!decoded.isEmpty(), qPrintable(error));
    QList<QJsonObject> tpv;
    QJsonObject sky;
    for (const QByteArray &line : decoded.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("class")) == QStringLiteral("TPV")) {
            tpv.append(object);
        } else if (object.value(QStringLiteral("class")) == QStringLiteral("SKY")) {
            // Each report replaces the one before, so the counts compared below are gpsd's last.
            sky = object;
        }
    }
    // gpsd may print fewer reports than there are epochs, but each one it prints is checked below.
    QVERIFY(tpv.size() >= 4);

    // One sentence every 10 ms, each epoch a second after the last.
    NMEAFamilyHarness h;
    qint64 at = 0;
    for (const QByteArray &line : lines) {
        if (line.startsWith("$GNZDA")) {
            // Moves to the next whole second, even from an exact one: 120'000 and 0 both become
            // 1'000'000.
            at = (at / 1'000'000 + 1) * 1'000'000;
        }
        h.link.nowUs = NMEAFamilyHarness::kStart + at;
        h.feed(line.trimmed() + "\r\n");
        at += 10'000;
    }
    // Far enough past the last sentence for the remaining satellite rows to be due.
    h.link.nowUs += 1'000'000;
    h.feed({});

    // Each epoch: its GGA, then its accuracy completion.
    const QList<GPSPositionEvent> positions = h.events<GPSPositionEvent>();
    QCOMPARE(positions.size(), 2 * epochs.size());
    for (int i = 0; i < epochs.size(); ++i) {
        const QJsonObject epoch = epochs[i].toObject();
        // The odd index picks the second event of the epoch, the one that has the accuracies.
        const GPSPositionEvent &fix = positions[2 * i + 1];
        // 1e-8 degrees of latitude is about a millimetre on the ground.
        QVERIFY(qAbs(fix.latitude - epoch.value(QStringLiteral("latitude")).toDouble()) < 1e-8);
        QVERIFY(qAbs(fix.longitude - epoch.value(QStringLiteral("longitude")).toDouble()) < 1e-8);
        QVERIFY(qAbs(fix.altitudeMsl - epoch.value(QStringLiteral("altitude")).toDouble()) < 1e-9);
        QCOMPARE(fix.satellitesUsed, std::optional<quint8>(epoch.value(QStringLiteral("satellites")).toInt()));
        QCOMPARE(fix.fixQuality, qint32(GPSFixQuality::RTKFixed));
        QCOMPARE(fix.horizontalAccuracy, 0.5f);
        QCOMPARE(fix.vdop, 1.1f);
        QCOMPARE(fix.groundSpeed, float(2.78 * 0.2777777777777778)); // VTG's km/h over RMC's knots
    }
    for (const QJsonObject &report : tpv) {
        // Compared by place and not by index, because the two lists need not have the same length.
        const auto same = [&report](const GPSPositionEvent &fix) {
            return (qAbs(fix.latitude - report.value(QStringLiteral("lat")).toDouble()) < 1e-8)
                   && (qAbs(fix.longitude - report.value(QStringLiteral("lon")).toDouble()) < 1e-8)
                   && (qAbs(fix.ellipsoidHeight - report.value(QStringLiteral("altHAE")).toDouble()) < 1e-3);
        };
        QVERIFY2(std::any_of(positions.cbegin(), positions.cend(), same), QJsonDocument(report).toJson().constData());
    }

    // Satellites per constellation, from gpsd's system ids to ours.
    const std::map<int, int> constellationOfGnssId = {{0, 1}, {1, 6}, {2, 3}, {3, 4}, {5, 5}, {6, 2}};
    std::map<int, int> gpsdInView;
    std::map<int, int> gpsdUsed;
    for (const QJsonValue &satellite : sky.value(QStringLiteral("satellites")).toArray()) {
        // at() throws on an id that the table lacks, so an unexpected constellation stops the test
        // instead of being counted under a wrong key.
        const int constellation = constellationOfGnssId.at(satellite.toObject().value(QStringLiteral("gnssid")).toInt());
        ++gpsdInView[constellation];
        // Adding 0 still creates the entry, so a constellation with no satellite used compares as
        // 0.
        gpsdUsed[constellation] += satellite.toObject().value(QStringLiteral("used")).toBool() ? 1 : 0;
    }
    std::map<int, GPSSatelliteGroupCount> ours;
    for (const GPSSatelliteEvent &event : h.events<GPSSatelliteEvent>()) {
        // Events come in order of time, so what remains for each group is its last count.
        ours[event.items[0].groupId] = event.items[0];
    }
    const QJsonObject inView = truth.value(QStringLiteral("inView")).toObject();
    const QJsonObject used = truth.value(QStringLiteral("used")).toObject();
    for (const auto &[constellation, count] : gpsdInView) {
        QCOMPARE(ours[constellation].inView, count);
        QCOMPARE(inView.value(QString::number(constellation)).toInt(), count);
    }
    // gpsd 3.22 marks no Galileo satellite used from an NMEA 4.1 GSA; GPS and GLONASS agree.
    for (const int constellation : {1, 2}) {
        QCOMPARE(ours[constellation].used, std::optional<qint32>(gpsdUsed[constellation]));
    }
    // Galileo's used count is therefore held against the log generator's own figure.
    QCOMPARE(ours[3].used, std::optional<qint32>(used.value(QStringLiteral("3")).toInt()));
}

QTEST_GUILESS_MAIN(GPSNMEAFamilyProtocolTest)
#include "tst_GPSNMEAFamilyProtocol.moc"
