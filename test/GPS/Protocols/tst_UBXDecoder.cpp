/*
 * Feeds hand-built UBX and RTCM frames into the protocol and checks the events that come out,
 * without running configure(). Decoding of navigation data starts off; calling setRtcmRelay(),
 * even with false, switches it on, so most tests begin with it. Navigation messages are gathered
 * into epochs by their time of week, and a position event appears when an epoch closes. Events
 * pile up in the harness until batches is cleared, so counts are cumulative within a test. Time is
 * h.link.nowUs, which the tests advance by hand.
 */
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QtEndian>
#include <QtTest/QTest>

#include "GPSFixQuality.h"
#include "RTCMFrameDecoder.h"
#include "UBXTestFrames.h"
#include "UBXTestHarness.h"

using namespace UBXTestFrames;

// Open epochs, the last closed epoch and the source of the jamming state persist inside a protocol
// object, so each test and each data row starts with a new UBXHarness. A slot ending in _data
// fills the table for the test of the same name.
class UBXDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("GPS.Protocols.UBX.warning=false")); }
    void fixQuality_data();
    void fixQuality();
    void highPrecisionPositionWinsWithinAnEpoch();
    void epochEndsAtEndOfEpochOrAfterItsWait();
    void epochWithoutPvtAndStaleEpochGiveNoReport();
    void satellitesCountedPerConstellation();
    void malformedSatelliteMessagesIgnored();
    void healthFromSecSigOverridesMonHw();
    void surveyProgressAndActivation();
    void surveyPositionAgreesWithCartConvert_data();
    void surveyPositionAgreesWithCartConvert();
    void identification_data();
    void identification();
    void navigationIgnoredWhileConfiguring();
    void rtcmFramesPassUnchanged();
    void badChecksumAndOversizedFramesAreDropped();
};

void UBXDecoderTest::fixQuality_data()
{
    // QFETCH requires the exact column type, which is why the rows spell out quint8 and int.
    QTest::addColumn<quint8>("fixType");
    QTest::addColumn<quint8>("flags");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("velocityValid");

    // In flags, bit 0 says the fix is usable, bit 1 that differential corrections were applied,
    // and the top two bits hold the carrier solution: 0x40 float, 0x80 fixed.
    QTest::newRow("rtk fixed") << quint8(3) << quint8(0x01 | 0x80) << int(GPSFixQuality::RTKFixed) << true;
    QTest::newRow("rtk float") << quint8(3) << quint8(0x01 | 0x40) << int(GPSFixQuality::RTKFloat) << true;
    QTest::newRow("differential") << quint8(3) << quint8(0x03) << int(GPSFixQuality::Differential) << true;
    QTest::newRow("3d") << quint8(4) << quint8(0x01) << int(GPSFixQuality::Fix3D) << true;
    QTest::newRow("2d") << quint8(2) << quint8(0x01) << int(GPSFixQuality::Fix2D) << true;
    QTest::newRow("dead reckoning") << quint8(1) << quint8(0x01) << int(GPSFixQuality::Extrapolated) << true;
    QTest::newRow("time only") << quint8(5) << quint8(0x01) << int(GPSFixQuality::Fix3D) << true;
    // The carrier bits say fixed, but without bit 0 the result is still no fix and the velocity is
    // not valid.
    QTest::newRow("no gnssFixOK") << quint8(3) << quint8(0x80) << int(GPSFixQuality::NoFix) << false;
    QTest::newRow("fix type 0") << quint8(0) << quint8(0x01) << int(GPSFixQuality::NoFix) << false;
    QTest::newRow("fix type 6") << quint8(6) << quint8(0x01) << int(GPSFixQuality::Unknown) << false;
}

void UBXDecoderTest::fixQuality()
{
    QFETCH(quint8, fixType);
    QFETCH(quint8, flags);
    QFETCH(int, quality);
    QFETCH(bool, velocityValid);
    UBXHarness h;
    h.protocol->setRtcmRelay(false, h.sink());
    Pvt pvt;
    pvt.fixType = fixType;
    pvt.flags = flags;
    // The end-of-epoch message must carry the same time of week as the NAV-PVT; it closes the
    // epoch and so releases the event at once.
    h.feed(navPvt(pvt) + navEoe(pvt.itow));
    const auto positions = h.events<GPSPositionEvent>();
    QCOMPARE(positions.size(), 1);
    QCOMPARE(positions[0].fixQuality, quality);
    QCOMPARE(positions[0].velocityValid, velocityValid);
    QCOMPARE(positions[0].satellitesUsed, std::optional<quint8>(12));
    QCOMPARE(positions[0].latitude, 47.397742);
    QCOMPARE(positions[0].altitudeMsl, 452.0);
    QCOMPARE(positions[0].groundSpeed, 1.25f);
    // The course is in radians: due east, 90 degrees, is pi / 2. The tolerance covers the rounding
    // to float.
    QVERIFY(qAbs(positions[0].course - float(M_PI / 2)) < 1e-6f);
    // 2024-05-17 12:30:15.25 UTC
    QCOMPARE(positions[0].utcTimeUs, 1'715'949'015'250'000LL);
}

void UBXDecoderTest::highPrecisionPositionWinsWithinAnEpoch()
{
    UBXHarness h;
    h.protocol->setRtcmRelay(false, h.sink());
    Pvt pvt;
    // The high-precision message comes first on purpose: the NAV-PVT that follows in the same
    // epoch must not overwrite its position. NAV-DOP takes the vertical value before the
    // horizontal one, in hundredths, so 150 and 87 become 1.5 and 0.87.
    h.feed(navHpPosLlh(pvt.itow, 473'977'420, 37, 85'455'940, -12, 142) + navPvt(pvt) + navDop(pvt.itow, 150, 87) + navEoe(pvt.itow));
    const auto positions = h.events<GPSPositionEvent>();
    QCOMPARE(positions.size(), 1);
    // QCOMPARE on doubles allows a relative difference of about 1e-12, here some 5e-11 degrees, so
    // losing the 37e-9 part would still be noticed.
    QCOMPARE(positions[0].latitude, 473'977'420 * 1e-7 + 37 * 1e-9);
    QCOMPARE(positions[0].longitude, 85'455'940 * 1e-7 - 12 * 1e-9);
    QCOMPARE(positions[0].horizontalAccuracy, float(142 * 0.0001));
    QCOMPARE(positions[0].altitudeMsl, 452.0 + 4 * 0.0001);
    QCOMPARE(positions[0].hdop, 0.87f);
    QCOMPARE(positions[0].vdop, 1.5f);

    // Invalid high-precision flags leave the NAV-PVT position.
    const Pvt next{.itow = pvt.itow + 200};
    // The final 1 is the invalid flag. The other ones would put the position near 0 degrees, so
    // any use of them would show. The time of week moves on by 200 ms because the earlier epoch is
    // already closed.
    h.feed(navHpPosLlh(next.itow, 1, 1, 1, 1, 1, 1) + navPvt(next) + navEoe(next.itow));
    QCOMPARE(h.events<GPSPositionEvent>().last().latitude, 47.397742);
}

void UBXDecoderTest::epochEndsAtEndOfEpochOrAfterItsWait()
{
    UBXHarness h;
    h.protocol->setRtcmRelay(false, h.sink());
    h.feed(navPvt(Pvt{}));
    QCOMPARE(h.events<GPSPositionEvent>().size(), 0); // waits for the rest of its epoch
    // Still within the 200 ms an epoch may wait for its remaining messages.
    h.link.nowUs += 150'000;
    h.feed(navPvt(Pvt{.itow = 100'200}));
    QCOMPARE(h.events<GPSPositionEvent>().size(), 0); // two epochs open at once
    h.link.nowUs += 60'000;                            // the first has waited more than 200 ms
    // No bytes, just a chance for the decoder to look at the clock. The first epoch is now 150 +
    // 60 = 210 ms old and closes; the second is 60 ms old and stays open.
    h.feed({});
    QCOMPARE(h.events<GPSPositionEvent>().size(), 1);
    // The harness clock starts at 1'000'000 us. The event keeps that arrival time, not the
    // 1'210'000 at which the epoch closed.
    QCOMPARE(h.events<GPSPositionEvent>()[0].timeUs, 1'000'000); // stamped with its arrival
    h.feed(navEoe(100'200));
    QCOMPARE(h.events<GPSPositionEvent>().size(), 2);
    // A third epoch while two are open closes the older one.
    h.feed(navPvt(Pvt{.itow = 100'400}) + navPvt(Pvt{.itow = 100'600}) + navPvt(Pvt{.itow = 100'800}));
    // Just 100'400 was pushed out by the third arrival; 100'600 and 100'800 are still waiting.
    QCOMPARE(h.events<GPSPositionEvent>().size(), 3);
}

void UBXDecoderTest::epochWithoutPvtAndStaleEpochGiveNoReport()
{
    UBXHarness h;
    h.protocol->setRtcmRelay(false, h.sink());
    // An epoch with accuracy figures but no NAV-PVT closes silently, yet it still counts as the
    // last closed one for the next check.
    h.feed(navDop(100'000, 100, 100) + navEoe(100'000));
    QCOMPARE(h.events<GPSPositionEvent>().size(), 0);
    h.feed(navPvt(Pvt{.itow = 99'800}) + navEoe(99'800)); // not after the epoch already closed
    QCOMPARE(h.events<GPSPositionEvent>().size(), 0);
    // A week has 7 * 86'400'000 = 604'800'000 ms, so the largest valid time of week is one less.
    h.feed(navPvt(Pvt{.itow = 604'800'000}) + navEoe(604'800'000)); // beyond a week
    QCOMPARE(h.events<GPSPositionEvent>().size(), 0);
    // Also shows that the rejected time left no trace: had 604'800'000 been recorded as the last
    // closed epoch, 100'200 would now look stale.
    h.feed(navPvt(Pvt{.itow = 100'200}) + navEoe(100'200));
    QCOMPARE(h.events<GPSPositionEvent>().size(), 1);
}

void UBXDecoderTest::satellitesCountedPerConstellation()
{
    UBXHarness h;
    h.protocol->setRtcmRelay(false, h.sink());
    // Each pair is the receiver's system number and whether the satellite is used. Seven
    // satellites fall into six groups, since two share system 0.
    QCOMPARE(h.feed(navSat({{0, true}, {0, false}, {6, true}, {2, true}, {3, false}, {5, true}, {9, true}})),
             quint32(GPSEventBatch::SatellitesDecoded));
    const auto events = h.events<GPSSatelliteEvent>();
    QCOMPARE(events.size(), 1);
    const GPSSatelliteEvent &e = events[0];
    QVERIFY(e.replaceAll);
    QCOMPARE(e.count, 6);
    // Looks a group up by its id, so the test does not depend on their order. The ids differ from
    // the receiver's numbers: 0, 6, 2, 3, 5 become 1, 2, 3, 4, 5, and the unknown 9 becomes 0.
    const auto group = [&e](qint32 id) {
        for (int i = 0; i < e.count; ++i) {
            if (e.items[size_t(i)].groupId == id) {
                return e.items[size_t(i)];
            }
        }
        return GPSSatelliteGroupCount{-1};
    };
    QCOMPARE(group(1).inView, 2);  // GPS
    QCOMPARE(group(1).used, 1);
    QCOMPARE(group(2).inView, 1);  // GLONASS
    QCOMPARE(group(3).used, 1);    // Galileo
    QCOMPARE(group(4).used, 0);    // BeiDou
    QCOMPARE(group(5).inView, 1);  // QZSS
    QCOMPARE(group(0).inView, 1);  // an unknown system counts as other
    QCOMPARE(group(1).seenTimeUs, h.link.nowUs);
    QCOMPARE(group(1).usedTimeUs, h.link.nowUs);

    // Without this, index 0 below would still be the event from the first message.
    h.batches.clear();
    h.feed(navSat({}));
    // With replaceAll semantics a message without satellites has to produce an event, or the
    // previous counts would stay on show.
    QCOMPARE(h.events<GPSSatelliteEvent>()[0].count, 1); // an empty sky still reports
    QCOMPARE(h.events<GPSSatelliteEvent>()[0].items[0].inView, 0);
}

void UBXDecoderTest::malformedSatelliteMessagesIgnored()
{
    UBXHarness h;
    h.protocol->setRtcmRelay(false, h.sink());
    QCOMPARE(h.feed(navSat({{0, true}}, 0)), 0u); // version 0
    // A NAV-SAT payload is an 8-byte header plus 12 bytes per satellite, with the version at
    // offset 4 and the count at 5. Two satellites need 32 bytes; this one has 20.
    QByteArray wrongCount(8 + 12, '\0');
    wrongCount[4] = 1;
    wrongCount[5] = 2; // says two satellites, carries one
    QCOMPARE(h.feed(UBX::buildFrame(UBX::Msg::NavSat, wrongCount)), 0u);
    QVERIFY(h.events<GPSSatelliteEvent>().isEmpty());
}

void UBXDecoderTest::healthFromSecSigOverridesMonHw()
{
    UBXHarness h;
    h.protocol->setRtcmRelay(false, h.sink());
    // The arguments are the raw antenna status and the jamming state. The antenna value is
    // translated, 4 to 2 here and 2 to 1 further down, while jamming passes through as it is.
    h.feed(monHw(4, 2));
    auto health = h.events<GPSReceiverHealth>();
    QCOMPARE(health.last().antenna, 2); // open
    QCOMPARE(health.last().jamming, 2);
    h.feed(secSigV2(3));
    QCOMPARE(h.events<GPSReceiverHealth>().last().jamming, 3);
    // Reports jamming 1 after SEC-SIG has reported 3. The antenna must follow this message, the
    // jamming state must not.
    h.feed(monHw(2, 1));
    health = h.events<GPSReceiverHealth>();
    QCOMPARE(health.last().antenna, 1);
    QCOMPARE(health.last().jamming, 3); // SEC-SIG owns the jamming state now

    // A warning with this text is how the receiver reports a full output buffer. The field holds
    // the clock value at which it was decoded, not a running tally.
    h.feed(infWarning("txbuf alloc"));
    QCOMPARE(h.events<GPSReceiverHealth>().last().outputOverflowCount, h.link.nowUs);
}

void UBXDecoderTest::surveyProgressAndActivation()
{
    UBXHarness h;
    h.protocol->setRtcmRelay(false, h.sink());
    // The last argument is the accuracy in 0.1 mm, so 31'000 is 3.1 m. The survey is still active,
    // so nothing may be activated yet.
    h.feed(UBX::buildFrame(UBX::Msg::NavSvin, UBXScriptedReceiver::surveyPayload(42, 1, 0, 31'000)));
    QVERIFY(!h.protocol->activationPending());
    h.feed(UBX::buildFrame(UBX::Msg::NavSvin, UBXScriptedReceiver::surveyPayload(60, 0, 1, 19'000)));
    QVERIFY(h.protocol->activationPending());
    const auto reports = h.events<GPSSurveyReport>();
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports[0].durationS, 42);
    QVERIFY(reports[0].active && !reports[0].valid);
    QCOMPARE(*reports[0].accuracyM, 3.1);
    QVERIFY(reports[1].valid && !reports[1].active);
    // Reference from an independent iterative ECEF to WGS 84 conversion.
    QVERIFY(qAbs(reports[1].latitude - 47.39770004017833) < 1e-9);
    // 1e-9 degrees is about 0.1 mm on the ground, which matches the resolution of the message and
    // the altitude tolerance of 1e-4 m.
    QVERIFY(qAbs(reports[1].longitude - 8.545599980914767) < 1e-9);
    QVERIFY(qAbs(reports[1].altitude - 499.9994893083349) < 1e-4);
}

void UBXDecoderTest::surveyPositionAgreesWithCartConvert_data()
{
    // NAV-SVIN's mean position: whole centimetres plus a 0.1 mm part per axis.
    QTest::addColumn<QList<qint32>>("cm");
    QTest::addColumn<QList<qint8>>("tenthMm");

    // The fine part has its own sign, which may oppose that of the centimetres: 318'906'851 cm
    // with -3 is 3'189'068.5097 m.
    QTest::newRow("equator") << QList<qint32>{552'361'312, 318'906'851, 12'345} << QList<qint8>{7, -3, 0};
    QTest::newRow("near the north pole") << QList<qint32>{1'234'500, -2'345'678, 635'675'012} << QList<qint8>{-99, 99, 5};
    QTest::newRow("southern hemisphere") << QList<qint32>{-464'670'123, 255'310'456, -353'580'789} << QList<qint8>{1, 2, -4};
    // About 19'200 km from the earth's centre, to exercise the conversion far from the ellipsoid
    // while each axis still fits in a qint32.
    QTest::newRow("high altitude") << QList<qint32>{1'500'000'000, -800'000'000, 900'000'000} << QList<qint8>{42, -42, 0};
}

void UBXDecoderTest::surveyPositionAgreesWithCartConvert()
{
    QFETCH(QList<qint32>, cm);
    QFETCH(QList<qint8>, tenthMm);

    // GeographicLib's CartConvert (geographiclib-tools) converts the same point back to WGS 84.
    const QString cartConvert = QStandardPaths::findExecutable(QStringLiteral("CartConvert"));
    // The tool is optional on a development machine, so its absence skips the row instead of
    // failing it.
    if (cartConvert.isEmpty()) {
        QSKIP("CartConvert not found: install geographiclib-tools (tools/install-deps.sh)");
    }
    QString point;
    for (int axis = 0; axis < 3; ++axis) {
        // Joins both parts in units of 0.1 mm before dividing down to metres. The qint64 is
        // needed: 1'500'000'000 * 100 does not fit in 32 bits. Four decimals keep the full
        // resolution.
        point += QString::number((qint64(cm[axis]) * 100 + tenthMm[axis]) / 10000.0, 'f', 4) + QLatin1Char(' ');
    }
    QProcess oracle;
    // -r asks for the reverse direction, geocentric to geodetic, and -p 9 for enough digits to
    // support the tolerances below.
    oracle.start(cartConvert, {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("9")});
    QVERIFY(oracle.waitForStarted(10000));
    oracle.write(point.toLatin1() + '\n');
    // Signals the end of input. Otherwise the tool would keep waiting for another line and
    // waitForFinished() would time out.
    oracle.closeWriteChannel();
    QVERIFY(oracle.waitForFinished(10000));
    const QList<QByteArray> expected = oracle.readAllStandardOutput().simplified().split(' ');
    // Expects latitude, longitude and height. An error message from the tool would normally split
    // into another number of words, and the input point is then printed.
    QVERIFY2(expected.size() == 3, qPrintable(point));

    QByteArray payload = UBXScriptedReceiver::surveyPayload(60, 0, 1, 19'000);
    for (int axis = 0; axis < 3; ++axis) {
        // X, Y and Z are little-endian words at offsets 12, 16 and 20, with their fine parts in
        // the bytes 24 to 26. They are patched before buildFrame(), so the frame's checksum covers
        // the new position.
        qToLittleEndian<qint32>(cm[axis], payload.data() + 12 + 4 * axis);
        payload[24 + axis] = char(tenthMm[axis]);
    }
    UBXHarness h;
    h.protocol->setRtcmRelay(false, h.sink());
    h.feed(UBX::buildFrame(UBX::Msg::NavSvin, payload));
    const auto reports = h.events<GPSSurveyReport>();
    QCOMPARE(reports.size(), 1);
    const auto near = [](double actual, const QByteArray &reference, double tolerance) {
        return qAbs(actual - reference.toDouble()) < tolerance;
    };
    QVERIFY2(near(reports[0].latitude, expected[0], 1e-9), qPrintable(QString::number(reports[0].latitude, 'f', 12)));
    QVERIFY2(near(reports[0].longitude, expected[1], 1e-9), qPrintable(QString::number(reports[0].longitude, 'f', 12)));
    QVERIFY2(near(reports[0].altitude, expected[2], 1e-4), qPrintable(QString::number(reports[0].altitude, 'f', 6)));
}

void UBXDecoderTest::identification_data()
{
    QTest::addColumn<QByteArray>("hw");
    QTest::addColumn<QList<QByteArray>>("extensions");
    QTest::addColumn<int>("board");
    QTest::addColumn<bool>("configInterface");
    QTest::addColumn<bool>("baseIncapable");
    QTest::addColumn<QString>("identity");

    // The identity is the MOD entry followed by FWVER. A row without MOD expects the firmware
    // alone, as in the next one.
    QTest::newRow("ZED-F9P") << QByteArray("00190000") << QList<QByteArray>{"FWVER=HPG 1.32", "PROTVER=27.31", "MOD=ZED-F9P"} << 10 << true
                             << false << "ZED-F9P HPG 1.32";
    QTest::newRow("F9 L1L5") << QByteArray("00190000") << QList<QByteArray>{"FWVER=HPGL1L5 1.40", "PROTVER=33.40"} << 12 << true << false
                             << "HPGL1L5 1.40";
    QTest::newRow("F9 SPG") << QByteArray("00190000") << QList<QByteArray>{"FWVER=SPG 1.13", "PROTVER=27.12", "MOD=ZED-F9N"} << 9 << true
                            << true << "ZED-F9N SPG 1.13";
    QTest::newRow("NEO-M8N") << QByteArray("00080000") << QList<QByteArray>{"FWVER=SPG 3.01", "PROTVER=18.00", "MOD=NEO-M8N"} << 8 << false
                             << true << "NEO-M8N SPG 3.01";
    QTest::newRow("NEO-M8P") << QByteArray("00080000") << QList<QByteArray>{"FWVER=HPG 1.40", "PROTVER=20.30", "MOD=NEO-M8P-2"} << 8 << false
                             << false << "NEO-M8P-2 HPG 1.40";
    // With no FWVER entry, the general software version from the MON-VER message takes its place
    // in the identity.
    QTest::newRow("DAN-F10N") << QByteArray("000A0000") << QList<QByteArray>{"PROTVER=34.00", "MOD=DAN-F10N"} << 13 << true << false
                              << "DAN-F10N ROM CORE 1.00";
    QTest::newRow("X20") << QByteArray("000B0000") << QList<QByteArray>{"PROTVER=50.10"} << 14 << true << false << "";
    // A protocol version that is not a positive number leaves the board unknown (0), while the
    // hardware version alone still establishes the key/value interface. The next two rows do the
    // same with a double sign and with zero.
    QTest::newRow("protocol abc") << QByteArray("00190000") << QList<QByteArray>{"PROTVER=abc"} << 0 << true << false << "";
    QTest::newRow("protocol +-1") << QByteArray("00190000") << QList<QByteArray>{"PROTVER=+-1.0"} << 0 << true << false << "";
    QTest::newRow("protocol 0") << QByteArray("00190000") << QList<QByteArray>{"PROTVER=0.0"} << 0 << true << false << "";
    QTest::newRow("unknown hw") << QByteArray("00990000") << QList<QByteArray>{} << 0 << false << false << "";
}

void UBXDecoderTest::identification()
{
    QFETCH(QByteArray, hw);
    QFETCH(QList<QByteArray>, extensions);
    QFETCH(int, board);
    QFETCH(bool, configInterface);
    QFETCH(bool, baseIncapable);
    QFETCH(QString, identity);
    UBXHarness h;
    // No setRtcmRelay() here: identification has to work while navigation decoding is still off,
    // because configure() depends on it.
    QCOMPARE(h.feed(UBXScriptedReceiver::monVer("ROM CORE 1.00", hw, extensions)), quint32(GPSEventBatch::OtherDataDecoded));
    QCOMPARE(int(h.protocol->boardCode()), board);
    QCOMPARE(h.protocol->configInterface(), configInterface);
    QCOMPARE(h.protocol->baseIncapable(), baseIncapable);
    // An empty string in the table means the identity is not checked for that row.
    if (!identity.isEmpty()) {
        QCOMPARE(h.protocol->receiverIdentity(), identity);
    }
    QCOMPARE(h.protocol->hardwareVersion(), hw);
}

void UBXDecoderTest::navigationIgnoredWhileConfiguring()
{
    UBXHarness h; // decoding starts off
    // Complete, valid messages, including an end of epoch, so the zero result comes from decoding
    // being off and not from the input.
    QCOMPARE(h.feed(navPvt(Pvt{}) + navEoe(100'000) + monHw(2, 1)), 0u);
    QVERIFY(h.batches.isEmpty());
    // An unwanted message is remembered for switching off; an ACK without a wait is ignored.
    QCOMPARE(h.feed(UBXScriptedReceiver::ack(UBX::Msg::CfgValset, true)), 0u);
}

void UBXDecoderTest::rtcmFramesPassUnchanged()
{
    UBXHarness h;
    h.protocol->setRtcmRelay(true, h.sink());
    // An RTCM 1005 frame: a 19-byte body whose first 12 bits are the message number.
    QByteArray body(19, '\0');
    // 1005 is 0x3ED: the first byte takes the upper eight bits, 0x3E, and the next one starts with
    // the remaining four, giving 0xD0.
    body[0] = char(1005 >> 4);
    body[1] = char((1005 & 0xF) << 4);
    // Preamble 0xD3, then the length 0x0013 = 19. The explicit size of 3 is needed because the
    // zero byte would otherwise end the literal.
    QByteArray frame = QByteArray("\xD3\x00\x13", 3) + body;
    const quint32 crc = rtcmCrc24q(frame);
    // The checksum covers header and body and is appended with its highest byte first.
    frame.append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    // Placing the frame between two UBX messages makes the parser change protocol in both
    // directions within a single feed.
    h.feed(UBXTestFrames::navEoe(1) + frame + UBXTestFrames::navEoe(2));
    QCOMPARE(h.events<GPSRtcmFrameEvent>().size(), 1);
    QCOMPARE(h.events<GPSRtcmFrameEvent>()[0].frame, frame);
    h.protocol->setRtcmRelay(false, h.sink());
    h.batches.clear();
    h.feed(frame);
    QVERIFY(h.events<GPSRtcmFrameEvent>().isEmpty()); // output off: not even framed
}

void UBXDecoderTest::badChecksumAndOversizedFramesAreDropped()
{
    UBXHarness h;
    h.protocol->setRtcmRelay(false, h.sink());
    QByteArray broken = navPvt(Pvt{});
    // Flipping the last checksum byte guarantees a mismatch while the length stays right, so the
    // end-of-epoch message that follows is still found and closes nothing reportable.
    broken[broken.size() - 1] = char(broken[broken.size() - 1] ^ 0xFF);
    h.feed(broken + navEoe(100'000));
    QVERIFY(h.events<GPSPositionEvent>().isEmpty());
    // buildFrame() supplies a correct checksum, so the size alone is the reason for refusal.
    QByteArray huge = UBX::buildFrame(UBX::Msg::NavPvt, QByteArray(4000, '\1'));
    h.feed(huge + navPvt(Pvt{.itow = 100'200}) + navEoe(100'200));
    QCOMPARE(h.events<GPSPositionEvent>().size(), 1); // the oversized one was refused, the next decoded
}

QTEST_GUILESS_MAIN(UBXDecoderTest)
#include "tst_UBXDecoder.moc"
