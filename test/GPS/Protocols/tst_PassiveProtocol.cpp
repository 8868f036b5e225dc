// The passive protocol on a scripted link: which output selects the source, when another decoder
// takes over, corrections before any source, and a rate the link cannot run at.

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtTest/QTest>

#include "GPSProtocolHarness.h"
#include "GPSFixQuality.h"
#include "NMEATestSentences.h"
#include "PassiveProtocol.h"
#include "SBFTestBlocks.h"
#include "UBXTestFrames.h"

namespace PassiveProtocolTests {

// Microseconds, the unit of the scripted link's nowUs clock; the literals added to it, such as
// 10'000 for 10 ms, are in the same unit.
constexpr qint64 kSecond = 1'000'000;

struct PassiveHarness : GPSProtocolHarness<PassiveProtocol>
{
    PassiveHarness() : GPSProtocolHarness(gpsFamilyOf(GPSType::passive), std::make_unique<PassiveProtocol>()) {}

    bool configure(quint32 baud)
    {
        quint32 rate = baud;
        return protocol->configure(channel(), GPSConfig{}, rate);
    }

    /// Feeds the bytes as received at the offset from the start.
    void feedAt(qint64 offsetUs, const QByteArray &bytes)
    {
        // The clock is set before the bytes go in, so the protocol handles them at that time. The
        // value is absolute, not a step, so a test has to pass growing offsets itself. Empty bytes
        // move time on without any input.
        link.nowUs = kStart + offsetUs;
        feed(bytes);
    }

    // Keeps one entry per event in the order they came, duplicates included. A list with a single
    // entry therefore proves that the source was announced once and never announced again.
    QList<GPSType> families() const
    {
        QList<GPSType> types;
        for (const GPSFamilyEvent &event : events<GPSFamilyEvent>()) {
            types.append(event.type);
        }
        return types;
    }

    static constexpr qint64 kStart = 10 * kSecond;
};

/// A GGA and an RMC of one epoch at the whole second, at a latitude that tells the source apart.
QByteArray nmeaEpoch(int second, const char *latitude = "4724.000")
{
    // 101000 plus the second reads as hhmmss, so second 9 gives 101009.00, which is 10:10:09. This
    // holds for 0 to 59 only. Latitude 4724.000 means 47 degrees and 24 minutes, or 47 + 24/60 =
    // 47.4 degrees.
    const QByteArray time = QByteArray::number(101000 + second) + ".00";
    return NMEATest::sentence("GNGGA," + time + "," + latitude + ",N,00832.000,E,1,12,0.7,410.0,M,48.0,M,,")
           + NMEATest::sentence("GNRMC," + time + ",A," + latitude + ",N,00832.000,E,0.5,90.0,171224,,,A");
}

// The position frame and the end-of-epoch frame carry the same time of week in milliseconds, so
// they belong to one epoch: second 6 gives 106,000 in both.
QByteArray ubxEpoch(int second)
{
    UBXTestFrames::Pvt pvt;
    pvt.itow = quint32(100'000 + 1000 * second);
    pvt.lat = 470'000'000; // 47.0 degrees, not the NMEA receiver's 47.4
    return UBXTestFrames::navPvt(pvt) + UBXTestFrames::navEoe(pvt.itow);
}

// A millionth of a degree is about 0.1 m of latitude, far finer than the 0.4 degrees between the
// two simulated sources. A NaN coordinate compares false and fails the check.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// Each test builds its own harness, so no source, clock or event list carries over from one slot
// to the next.
class PassiveProtocolTest : public QObject
{
    Q_OBJECT

private slots:
    void standardNmeaSelectsThePlainDecoderOnce();
    void recordedLogGivesItsPositionsAndSatellites();
    void outputThatNoDecoderAdmitsIsIgnored();
    void correctionsPassBeforeAnySource();
    void sourceHoldsWhileItProducesPositions();
    void sbfBlocksDecode();
    void configureAtARateTheLinkCannotRun();
    void configureStartsAfresh();
};

void PassiveProtocolTest::standardNmeaSelectsThePlainDecoderOnce()
{
    PassiveHarness h;
    QVERIFY(h.configure(4800));
    QVERIFY(h.protocol->isReady());
    QCOMPARE(h.link.baud, 4800u);

    for (int second = 0; second < 4; ++second) {
        h.feedAt(second * kSecond, nmeaEpoch(second));
        // Satellite data follows 10 ms after the position sentences of its epoch and must not
        // cause a second source announcement.
        h.feedAt(second * kSecond + 10'000,
                 NMEATest::sentence("GPGSV,1,1,03,01,40,083,46,02,17,308,41,12,07,344,39")
                     + NMEATest::sentence("GNGSA,A,3,01,02,12,,,,,,,,,,1.4,0.7,1.2"));
    }
    // No bytes, only time: the protocol gets one more run 2 s after the last epoch, before the
    // events are counted.
    h.feedAt(5 * kSecond, {});

    QCOMPARE(h.families(), QList<GPSType>{GPSType::passive});
    QCOMPARE(h.protocol->sourceType(), GPSType::passive);
    const QList<GPSPositionEvent> positions = h.events<GPSPositionEvent>();
    // A lower bound, because one epoch can give more than one position: the recorded log below
    // yields two for each.
    QVERIFY2(positions.size() >= 4, qPrintable(QString::number(positions.size())));
    QVERIFY(near(positions.last().latitude, 47.4));
    QVERIFY(near(positions.last().longitude, 8.0 + 32.0 / 60.0));
    QCOMPARE(positions.last().fixQuality, qint32(GPSFixQuality::Fix3D));
    QVERIFY(!h.events<GPSSatelliteEvent>().isEmpty());
    // The protocol listens and never commands, so even configuring it must leave nothing written
    // to the link.
    QVERIFY(h.link.writes.isEmpty());
}

// A six-epoch log written by nmea-simple (an independent NMEA implementation), as a receiver that
// nobody configured would send it.
void PassiveProtocolTest::recordedLogGivesItsPositionsAndSatellites()
{
    QProcess peer;
    // setProcessEnvironment replaces the whole environment, so the new variable is added to a copy
    // of the current one; otherwise the peer would lose PATH and the rest.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE_PATH"), qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/npm/node_modules"));
    peer.setProcessEnvironment(environment);
    peer.start(QStringLiteral("node"), {qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/GPS/Protocols/nmea_log_peer.js")});
    // A peer that cannot start, runs longer than 60 s or exits with an error stops the test here,
    // with its error output as the message.
    QVERIFY2(peer.waitForFinished(60000) && peer.exitCode() == 0, peer.readAllStandardError().constData());
    QList<QByteArray> lines = peer.readAllStandardOutput().trimmed().split('\n');
    // The last line holds the expected values as JSON behind one marker character, which mid(1)
    // drops. takeLast also removes it from the list, so it is never fed to the decoder as part of
    // the log.
    const QJsonObject truth = QJsonDocument::fromJson(lines.takeLast().mid(1)).object();
    const QJsonArray epochs = truth.value(QStringLiteral("epochs")).toArray();
    // Text that does not parse as JSON gives an empty array, so this check also stops the loops
    // below from passing with nothing to compare.
    QCOMPARE(epochs.size(), 6);

    PassiveHarness h;
    QVERIFY(h.configure(38400));
    qint64 at = 0;
    for (const QByteArray &line : std::as_const(lines)) {
        if (line.startsWith("$GNZDA")) {
            // Each ZDA line opens an epoch and moves to the next whole second: from 1,080,000 the
            // division gives 1, plus 1 is 2, so the line arrives at 2,000,000. The lines after it
            // follow 10 ms apart.
            at = (at / kSecond + 1) * kSecond;
        }
        h.feedAt(at, line.trimmed() + "\r\n");
        at += 10'000;
    }
    h.feedAt(at + kSecond, {});

    QCOMPARE(h.families(), QList<GPSType>{GPSType::passive});
    const QList<GPSPositionEvent> positions = h.events<GPSPositionEvent>();
    QCOMPARE(positions.size(), 2 * epochs.size()); // each epoch's GGA, then its accuracy completion
    for (int i = 0; i < epochs.size(); ++i) {
        const QJsonObject epoch = epochs[i].toObject();
        // The second of each pair is the completed fix: epoch 0 is checked at index 1 and epoch 5
        // at index 11.
        const GPSPositionEvent &fix = positions[2 * i + 1];
        QVERIFY(std::abs(fix.latitude - epoch.value(QStringLiteral("latitude")).toDouble()) < 1e-8);
        QVERIFY(std::abs(fix.longitude - epoch.value(QStringLiteral("longitude")).toDouble()) < 1e-8);
        // Comparing optionals makes a missing satellite count fail instead of passing as zero.
        QCOMPARE(fix.satellitesUsed, std::optional<quint8>(epoch.value(QStringLiteral("satellites")).toInt()));
        QCOMPARE(fix.fixQuality, qint32(GPSFixQuality::RTKFixed));
    }
    QMap<int, int> inView;
    for (const GPSSatelliteEvent &event : h.events<GPSSatelliteEvent>()) {
        // A later event for the same group overwrites the earlier one, so the map ends with the
        // last in-view count of each group.
        inView[event.items[0].groupId] = event.items[0].inView;
    }
    const QJsonObject expectedInView = truth.value(QStringLiteral("inView")).toObject();
    // The sizes are compared first because the loop only walks the expected groups and would not
    // notice an extra one.
    QCOMPARE(inView.size(), expectedInView.size());
    for (auto it = expectedInView.begin(); it != expectedInView.end(); ++it) {
        QCOMPARE(inView.value(it.key().toInt()), it.value().toInt());
    }
}

void PassiveProtocolTest::outputThatNoDecoderAdmitsIsIgnored()
{
    PassiveHarness h;
    QVERIFY(h.configure(115200));
    QByteArray corruptSbf = SBFTest::pvtBlock({});
    // The block was complete before this change, so its CRC no longer fits. Byte 20 lies behind
    // the 8-byte header, which leaves the block's sync, ID and length as they were.
    corruptSbf[20] = char(corruptSbf[20] ^ 0x5A);
    for (int second = 0; second < 5; ++second) {
        h.feedAt(second * kSecond, NMEATest::sentence("PASHR,POS,0,12,101010.00,4724.000,N,00832.000,E,410.0,,0.0,0.0,0.0,1.1,0.7,0.9,1.0")
                                       + NMEATest::sentence("PQTMVER,MODULE_LG290P03AANR01A01S,2024/01/01,12:00:00")
                                       + corruptSbf + "plain text line\r\n");
    }
    QVERIFY(!h.protocol->sourceSelected());
    // No batch at all may come out, and output that nobody understands is not a failure of the
    // channel either.
    QVERIFY(h.batches.isEmpty());
    QVERIFY(!h.channel().hasFailed());
}

void PassiveProtocolTest::correctionsPassBeforeAnySource()
{
    PassiveHarness h;
    QVERIFY(h.configure(115200));
    const QByteArray station = NMEATest::rtcmFrame(1005, 19);
    const QByteArray observations = NMEATest::rtcmFrame(1077, 300);
    h.feedAt(0, station + observations);
    QVERIFY(!h.protocol->sourceSelected());
    const QList<GPSRtcmFrameEvent> frames = h.events<GPSRtcmFrameEvent>();
    QCOMPARE(frames.size(), 2);
    // The frames must come through byte for byte and in the order they arrived, header and CRC
    // included.
    QCOMPARE(frames[0].frame, station);
    QCOMPARE(frames[1].frame, observations);

    // Once NMEA is the source, corrections still pass exactly once each.
    h.feedAt(kSecond, nmeaEpoch(1) + station);
    // Two frames from before plus this one make 3; a frame passed on by two decoders would make 4.
    QCOMPARE(h.events<GPSRtcmFrameEvent>().size(), 3);
}

void PassiveProtocolTest::sourceHoldsWhileItProducesPositions()
{
    PassiveHarness h;
    QVERIFY(h.configure(115200));

    // Both outputs, NMEA first: NMEA stays the source while it keeps producing positions.
    for (int second = 0; second < 4; ++second) {
        h.feedAt(second * kSecond, nmeaEpoch(second));
        // UBX arrives 200 ms after NMEA in each second, so both decoders have positions to offer
        // throughout. A single one from UBX would show as 47.0 in the loop below.
        h.feedAt(second * kSecond + 200'000, ubxEpoch(second));
    }
    QCOMPARE(h.families(), QList<GPSType>{GPSType::passive});
    for (const GPSPositionEvent &position : h.events<GPSPositionEvent>()) {
        QVERIFY(near(position.latitude, 47.4));
    }

    // NMEA falls silent after 3 s; UBX positions 2.9 s later do not take over yet, at 3 s they do.
    h.feedAt(3 * kSecond + 2'900'000, ubxEpoch(6));
    QCOMPARE(h.families(), QList<GPSType>{GPSType::passive});
    h.feedAt(3 * kSecond + 3'000'000, ubxEpoch(7));
    // The parentheses keep the preprocessor from splitting the braced list at its comma into extra
    // macro arguments.
    QCOMPARE(h.families(), (QList<GPSType>{GPSType::passive, GPSType::ublox}));
    QCOMPARE(h.protocol->sourceType(), GPSType::ublox);
    h.feedAt(3 * kSecond + 4'000'000, ubxEpoch(8));
    QVERIFY(near(h.events<GPSPositionEvent>().last().latitude, 47.0));

    // NMEA coming back does not win while UBX keeps producing.
    const qsizetype positionsBefore = h.events<GPSPositionEvent>().size();
    // This comes 0.5 s after the last UBX epoch, well inside the 3 s of silence that a takeover
    // needs, so the NMEA position is dropped and the count stays.
    h.feedAt(3 * kSecond + 4'500'000, nmeaEpoch(9));
    QCOMPARE(h.events<GPSPositionEvent>().size(), positionsBefore);
    QCOMPARE(h.protocol->sourceType(), GPSType::ublox);
}

void PassiveProtocolTest::sbfBlocksDecode()
{
    PassiveHarness h;
    QVERIFY(h.configure(115200));
    SBFTest::Pvt pvt;
    for (int second = 0; second < 3; ++second) {
        // Time of week in milliseconds: 345,600,000 is four full days, and each block is 1,000
        // later, in step with the link clock.
        pvt.tow = 345'600'000 + quint32(second) * 1000;
        h.feedAt(second * kSecond, SBFTest::pvtBlock(pvt));
    }
    QCOMPARE(h.families(), QList<GPSType>{GPSType::septentrio});
    const QList<GPSPositionEvent> positions = h.events<GPSPositionEvent>();
    QVERIFY(!positions.isEmpty());
    QVERIFY(near(positions.last().latitude, 47.25));
}

void PassiveProtocolTest::configureAtARateTheLinkCannotRun()
{
    PassiveHarness h;
    h.link.supportedRates = {9600, 115200};
    QVERIFY(!h.configure(921600));
    QVERIFY(!h.protocol->isReady());
    QVERIFY(h.channel().hasFailed());
    // A rate the link does not offer counts as a protocol failure, while the 57600 case below,
    // where setting the rate itself fails, must stay a link failure.
    QCOMPARE(h.channel().failure(), GPSCommandChannel::Failure::ProtocolFailed);
    QCOMPARE(h.channel().failureText(), QStringLiteral("The link cannot run at 921600 baud"));

    // A link failure keeps its own text.
    PassiveHarness failing;
    failing.link.failingRates = {57600};
    QVERIFY(!failing.configure(57600));
    QCOMPARE(failing.channel().failure(), GPSCommandChannel::Failure::LinkFailed);
    QVERIFY(!failing.channel().failureText().contains(QStringLiteral("cannot run")));
}

void PassiveProtocolTest::configureStartsAfresh()
{
    PassiveHarness h;
    QVERIFY(h.configure(115200));
    h.feedAt(0, ubxEpoch(0));
    QCOMPARE(h.protocol->sourceType(), GPSType::ublox);
    // Half a UBX frame is pending when the link is configured again: it must not join later bytes.
    h.feedAt(kSecond, ubxEpoch(1).left(20));
    QVERIFY(h.configure(115200));
    QVERIFY(!h.protocol->sourceSelected());
    h.feedAt(2 * kSecond, nmeaEpoch(2));
    // The harness keeps events across configurations, so the source of the first run still leads
    // the list.
    QCOMPARE(h.families(), (QList<GPSType>{GPSType::ublox, GPSType::passive}));
}

} // namespace PassiveProtocolTests

QTEST_GUILESS_MAIN(PassiveProtocolTests::PassiveProtocolTest)
#include "tst_PassiveProtocol.moc"
