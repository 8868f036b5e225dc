/*
 * Drives the UBX protocol's configure() against a scripted receiver and checks what reached that
 * receiver: the order of the configuration keys, the values left in its store, the link rates used
 * and the failure text. Each test sets the receiver's rate and identity in a fresh UBXHarness,
 * calls configure(), then reads the recorded traffic. The key lists below are joined into the full
 * sequence a survey-in base should receive. Work that follows configuration takes two steps: a
 * message arrives through pump() or feed(), and runService() then sends what it calls for.
 */
#include <QtTest/QTest>

#include "UBXTestFrames.h"
#include "UBXTestHarness.h"

namespace {

/// Keys as the receiver sees them: per-port output keys become their UART1 and USB forms.
QList<quint32> keys(std::initializer_list<quint32> plain, std::initializer_list<quint32> perPort = {})
{
    // Plain keys stay ahead of the per-port ones, and each per-port base yields base + 1, then
    // base + 3: 0x20910006 becomes 0x20910007 and 0x20910009. The order counts, because the tests
    // compare whole sequences.
    QList<quint32> out(plain);
    for (quint32 key : perPort) {
        out << key + 1 << key + 3;
    }
    return out;
}

const QList<quint32> kPortStep = keys({0x20520002, 0x20520003, 0x20520004, 0x10730001, 0x10730002, 0x10740001, 0x10740002});
const QList<quint32> kBaud = keys({0x40520001});
const QList<quint32> kPlanA = keys({0x10730004, 0x10770001, 0x10770004, 0x10770002, 0x10780001, 0x10780002, 0x10740004, 0x10780004,
                                    0x10730005, 0x10770005, 0x20110011, 0x2011001C, 0x20110021, 0x30210001, 0x30210002, 0x20210003,
                                    0x10220001, 0x10220002, 0x10220003, 0x10220004, 0x20140011});
// Kept apart from plan A because a receiver may refuse this key by itself; the fallback test
// expects 0x1041000D in this place, between plans A and B.
const QList<quint32> kJamming = keys({0x10F60051});
// Twelve per-port bases, so twenty-four keys. The last base, 0x209102A4, belongs to the raw
// measurement message that unwantedRawMessagesSwitchedOffOnce() feeds in.
const QList<quint32> kPlanB = keys({}, {0x20910006, 0x20910033, 0x2091008D, 0x20910038, 0x20910015, 0x2091001A, 0x20910359})
                              + keys({}, {0x2091015F}) + keys({}, {0x20910634}) + keys({}, {0x20910047, 0x20910231, 0x209102A4});
const QList<quint32> kRtcmOff = keys({}, {0x209102BD, 0x209102CC, 0x209102D1, 0x20910303, 0x20910318, 0x209102D6, 0x2091035E, 0x20910363,
                                          0x20910368, 0x2091036D});
// Mode, minimum duration and accuracy limit, followed by the output rate of NAV-SVIN, which
// carries the survey's progress. The expected sequences write the mode key 0x20030001 once by
// itself just before this list and again as its first entry.
const QList<quint32> kSurveyStart = keys({0x20030001, 0x40030010, 0x40030011}, {0x20910088});

GPSConfig surveyIn(double accuracyM = 2.0, qint64 durationS = 60)
{
    GPSConfig config;
    config.baseStation.mode = GPSBaseSurveyIn{accuracyM, durationS};
    return config;
}

// The coordinates are chosen to split into a coarse and a fine part: the latitude leaves a
// negative remainder, the altitude a positive one and the longitude none.
GPSConfig fixedBase(bool compact = false, float accuracyMetres = 0.5f)
{
    GPSConfig config;
    config.baseStation.mode = GPSBaseFixed{-33.123456789, 151.2093, 58.1234, accuracyMetres};
    config.baseStation.compactRtcm = compact;
    return config;
}

// A key missing from the store gives 0xDEADBEEF instead of 0, so a comparison with 0 passes only
// when the key is really there with that value.
quint32 storedValue(const UBXScriptedReceiver &receiver, quint32 key)
{
    const auto found = receiver.store.find(key);
    return found == receiver.store.end() ? 0xDEADBEEF : found->second;
}

} // namespace

class UBXConfigurationTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. The filter rule holds for the whole process, so warnings
    // provoked on purpose by the refusal tests stay out of the log.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("GPS.Protocols.UBX.warning=false")); }
    void surveyInBaseFoundAt9600RunsPlansAandB();
    void surveyValidStartsRtcmOutput();
    void jammingKeyRefusedTakesTheFallback();
    void refusedReceivers_data();
    void refusedReceivers();
    void silentReceiverIsReportedWithTheRatesTried();
    void fixedBaseSplitsHighPrecisionParts();
    void fixedBaseAccuracyIsRounded();
    void compactCorrectionsSwapTheObservationSet();
    void receiverAveragingFails();
    void lateAcknowledgementAfterRateChangeIsReadBack();
    void legacyReceiverSurveyIn();
    void unwantedRawMessagesSwitchedOffOnce();
};

void UBXConfigurationTest::surveyInBaseFoundAt9600RunsPlansAandB()
{
    UBXHarness h;
    h.receiver.rate = 9600;
    // In and out parameter: 0 leaves the search order to the protocol, and on success it holds the
    // rate the link ended on.
    quint32 baud = 0;
    QVERIFY(h.protocol->configure(h.channel(), surveyIn(2.0, 90), baud));
    QVERIFY(!h.channel().hasFailed());
    QCOMPARE(baud, 115200u);
    // The first three are the search, which ends when the receiver answers at 9600. The last is
    // the link following the receiver to the rate set by the kBaud step.
    QCOMPARE(h.link.rateChanges, (QList<quint32>{38400, 57600, 9600, 115200}));
    QCOMPARE(int(h.protocol->boardCode()), 10);
    QCOMPARE(h.receiver.valsetKeys(), kPortStep + kBaud + kPlanA + kJamming + kPlanB + kRtcmOff + keys({0x20030001}) + kSurveyStart);
    QCOMPARE(storedValue(h.receiver, 0x30210001), 200u);  // the F9P's measurement period
    QCOMPARE(storedValue(h.receiver, 0x40030010), 90u);   // minimum duration
    QCOMPARE(storedValue(h.receiver, 0x40030011), 20000u); // 2 m in 0.1 mm
    QVERIFY(h.protocol->isReady());
    QVERIFY(h.protocol->decoding());
    QCOMPARE(h.protocol->receiverIdentity(), QStringLiteral("ZED-F9P HPG 1.32"));
}

void UBXConfigurationTest::surveyValidStartsRtcmOutput()
{
    UBXHarness h;
    h.receiver.rate = 38400;
    quint32 baud = 0;
    QVERIFY(h.protocol->configure(h.channel(), surveyIn(), baud));
    // Baseline count: configure() has already sent many writes, so the later checks look at the
    // difference.
    const int before = h.receiver.valsets.size();
    h.channel().runService();
    QCOMPARE(h.receiver.valsets.size(), before); // nothing to activate yet

    // The arguments are duration, active and valid: 91 s observed, survey no longer running,
    // result valid.
    h.receiver.send(UBX::buildFrame(UBX::Msg::NavSvin, UBXScriptedReceiver::surveyPayload(91, 0, 1)), 0);
    h.channel().pump(50);
    // Decoding the message just marks the activation as pending. The writes wait for runService(),
    // so both calls are needed, in this order.
    QVERIFY(h.protocol->activationPending());
    QVERIFY(!h.events<GPSSurveyReport>().isEmpty());
    h.channel().runService();
    QVERIFY(!h.protocol->activationPending());
    // The whole switch from surveying to sending corrections travels in one write, including the
    // measurement period, which goes from 200 to 1000.
    QCOMPARE(h.receiver.valsets.size(), before + 1);
    QCOMPARE(storedValue(h.receiver, 0x30210001), 1000u);
    for (quint32 key : {0x209102BEu, 0x209102CDu, 0x209102D2u, 0x20910304u, 0x20910319u, 0x209102D7u}) {
        QCOMPARE(storedValue(h.receiver, key), 1u); // 1005, MSM7, 1230 on UART1
    }
    QCOMPARE(storedValue(h.receiver, 0x2091035F), 0u); // MSM4 off
    QCOMPARE(storedValue(h.receiver, 0x20910089), 0u); // NAV-SVIN off
    QCOMPARE(storedValue(h.receiver, 0x20910016), 2u); // NAV-SAT every second solution
}

void UBXConfigurationTest::jammingKeyRefusedTakesTheFallback()
{
    UBXHarness h;
    h.receiver.rate = 38400;
    h.receiver.nakKeys = {0x10F60051};
    quint32 baud = 0;
    QVERIFY(h.protocol->configure(h.channel(), surveyIn(), baud));
    const QList<quint32> sent = h.receiver.valsetKeys();
    // indexOf() gives -1 when the key was never sent, which the next check catches before the
    // position is used to cut out the neighbouring plans.
    const qsizetype itfm = sent.indexOf(0x1041000D);
    QVERIFY(itfm > 0);
    QCOMPARE(sent.mid(itfm - kPlanA.size(), kPlanA.size()), kPlanA); // right after plan A
    QCOMPARE(sent.mid(itfm + 1, kPlanB.size()), kPlanB);
}

void UBXConfigurationTest::refusedReceivers_data()
{
    QTest::addColumn<QByteArray>("hw");
    QTest::addColumn<QList<QByteArray>>("extensions");
    QTest::addColumn<QString>("failure");

    // Rows with a MOD entry name the model in the failure text; the others get the general
    // wording. The bare literals in the last column are stored as QString by QTestData, matching
    // the type QFETCH asks for.
    QTest::newRow("NEO-M8N") << QByteArray("00080000") << QList<QByteArray>{"FWVER=SPG 3.01", "PROTVER=18.00", "MOD=NEO-M8N"}
                             << "NEO-M8N cannot run as an RTK base station";
    // The hardware version is the one an accepted ZED-F9P also reports, so here the SPG firmware
    // string decides the refusal.
    QTest::newRow("F9 standard precision") << QByteArray("00190000") << QList<QByteArray>{"FWVER=SPG 1.13", "PROTVER=27.12"}
                                           << "This u-blox receiver cannot run as an RTK base station";
    QTest::newRow("M7") << QByteArray("00070000") << QList<QByteArray>{} << "This u-blox receiver cannot run as an RTK base station";
    QTest::newRow("unknown hardware") << QByteArray("00990000") << QList<QByteArray>{"PROTVER=27.10"}
                                      << "Unsupported u-blox receiver: hardware version 00990000, protocol version 27.10";
    QTest::newRow("unknown hardware, no protocol") << QByteArray("00990000") << QList<QByteArray>{}
                                                   << "Unsupported u-blox receiver: hardware version 00990000";
}

void UBXConfigurationTest::refusedReceivers()
{
    QFETCH(QByteArray, hw);
    QFETCH(QList<QByteArray>, extensions);
    QFETCH(QString, failure);
    UBXHarness h;
    h.receiver.hwVersion = hw;
    h.receiver.extensions = extensions;
    quint32 baud = 0;
    QVERIFY(!h.protocol->configure(h.channel(), surveyIn(), baud));
    QCOMPARE(h.channel().failure(), GPSCommandChannel::Failure::ProtocolFailed);
    QCOMPARE(h.channel().failureText(), failure);
    // Both interfaces are checked, because an older receiver is configured through legacy messages
    // and an empty valsets list alone would prove nothing for it.
    QVERIFY(h.receiver.valsets.isEmpty() && h.receiver.legacy.isEmpty()); // nothing configured
}

void UBXConfigurationTest::silentReceiverIsReportedWithTheRatesTried()
{
    UBXHarness h;
    // Without this hook the scripted receiver does not react to what is written, so each rate
    // tried ends without an answer.
    h.link.afterWrite = nullptr;
    quint32 baud = 0;
    QVERIFY(!h.protocol->configure(h.channel(), surveyIn(), baud));
    QVERIFY(h.channel().failureText().startsWith(QStringLiteral("No u-blox receiver answered at")));
    QCOMPARE(h.link.rateChanges.size(), 7);
}

void UBXConfigurationTest::fixedBaseSplitsHighPrecisionParts()
{
    UBXHarness h;
    h.receiver.rate = 115200; // found at the requested rate: no rate change
    quint32 baud = 115200;
    QVERIFY(h.protocol->configure(h.channel(), fixedBase(), baud));
    QCOMPARE(h.link.rateChanges, (QList<quint32>{115200}));
    QVERIFY(!h.receiver.valsetKeys().contains(0x40520001));
    // The store holds unsigned words, hence the cast for signed values. -33.123456789 degrees is
    // -33'123'456'789 in 1e-9 degrees; dividing by 100 gives -331'234'567 and leaves -89, stored
    // as the byte 256 - 89 = 167 = 0xA7.
    QCOMPARE(qint32(storedValue(h.receiver, 0x40030009)), -331234567); // 1e-7 degrees, toward zero
    QCOMPARE(storedValue(h.receiver, 0x2003000C), 0xA7u);              // -89 in 1e-9 degrees
    QCOMPARE(qint32(storedValue(h.receiver, 0x4003000A)), 1512093000);
    // 58.1234 m is 581'234 tenths of a millimetre: 5812 whole centimetres and 34 left over.
    QCOMPARE(qint32(storedValue(h.receiver, 0x4003000B)), 5812);        // centimetres
    QCOMPARE(storedValue(h.receiver, 0x2003000E), 34u);                 // 0.1 mm
    QCOMPARE(storedValue(h.receiver, 0x4003000F), 5000u);               // 0.5 m in 0.1 mm
    QCOMPARE(storedValue(h.receiver, 0x20030001), 2u);                  // fixed mode
    QCOMPARE(storedValue(h.receiver, 0x209102BE), 1u);                  // RTCM on at once
    // A fixed position needs no survey, so correction output is part of configure() itself and no
    // later activation is due.
    QVERIFY(!h.protocol->activationPending());
}

void UBXConfigurationTest::fixedBaseAccuracyIsRounded()
{
    // 0.02 m entered by the operator is 200 tenths of a millimetre, not the 199 that truncating
    // the float's binary value would give.
    UBXHarness h;
    h.receiver.rate = 115200;
    quint32 baud = 115200;
    // The default of 0.5f is exact in binary and could not show the difference; 0.02f lies
    // slightly below 0.02.
    QVERIFY(h.protocol->configure(h.channel(), fixedBase(false, 0.02f), baud));
    QCOMPARE(storedValue(h.receiver, 0x4003000F), 200u);
}

void UBXConfigurationTest::compactCorrectionsSwapTheObservationSet()
{
    UBXHarness h;
    h.receiver.rate = 38400;
    quint32 baud = 0;
    QVERIFY(h.protocol->configure(h.channel(), fixedBase(true), baud));
    // These are the UART1 forms of the last four bases in kRtcmOff. Compact mode turns on MSM4 in
    // place of the MSM7 set checked below, one message per satellite system.
    for (quint32 key : {0x2091035Fu, 0x20910364u, 0x20910369u, 0x2091036Eu}) {
        QCOMPARE(storedValue(h.receiver, key), 1u); // 1074, 1084, 1094, 1124
    }
    for (quint32 key : {0x209102CDu, 0x209102D2u, 0x20910319u, 0x209102D7u}) {
        QCOMPARE(storedValue(h.receiver, key), 0u); // 1077, 1087, 1097, 1127
    }
}

void UBXConfigurationTest::receiverAveragingFails()
{
    UBXHarness h;
    h.receiver.rate = 38400;
    GPSConfig config;
    config.baseStation.mode = GPSBaseReceiverAveraging{60};
    quint32 baud = 0;
    QVERIFY(!h.protocol->configure(h.channel(), config, baud));
    // This mode is valid in GPSConfig but not supported by this protocol, so configure() must fail
    // and leave the protocol not ready.
    QVERIFY(!h.protocol->isReady());
}

void UBXConfigurationTest::lateAcknowledgementAfterRateChangeIsReadBack()
{
    UBXHarness h;
    h.receiver.rate = 38400;
    h.receiver.lateBaudAckUs = 600'000; // arrives at the new rate, long after the wait ended
    quint32 baud = 0;
    QVERIFY(h.protocol->configure(h.channel(), surveyIn(), baud));
    QCOMPARE(baud, 115200u);
    // The rate change was proven by a read-back at the new rate.
    QVERIFY(!h.receiver.valgetPolls.isEmpty());
    // The keys of a poll start at offset 4, after its header, so this reads the first key asked
    // for: the baud rate key.
    QCOMPARE(UBX::u32(h.receiver.valgetPolls.first(), 4), 0x40520001u);
    // The same sequence as for a prompt acknowledgement: the baud key appears once, so it was not
    // sent again, and the late answer did not disturb the steps after it.
    QCOMPARE(h.receiver.valsetKeys(), kPortStep + kBaud + kPlanA + kJamming + kPlanB + kRtcmOff + keys({0x20030001}) + kSurveyStart);
}

void UBXConfigurationTest::legacyReceiverSurveyIn()
{
    UBXHarness h;
    h.receiver.rate = 38400;
    h.receiver.hwVersion = "00080000";
    // Same hardware version as the refused NEO-M8N row; the HPG firmware and the NEO-M8P-2 model
    // make this one acceptable as a base.
    h.receiver.extensions = {"FWVER=HPG 1.40", "PROTVER=20.30", "MOD=NEO-M8P-2"};
    quint32 baud = 0;
    QVERIFY(h.protocol->configure(h.channel(), surveyIn(3.0, 120), baud));
    QVERIFY(h.receiver.valsets.isEmpty()); // no key/value interface
    QCOMPARE(baud, 115200u);
    QCOMPARE(h.receiver.messageRates[UBX::Msg::NavSvin], 5);
    QCOMPARE(h.receiver.messageRates[UBX::Msg::NavPvt], 1);

    // The survey completes: RTCM output is switched on message by message, each confirmed.
    h.receiver.send(UBX::buildFrame(UBX::Msg::NavSvin, UBXScriptedReceiver::surveyPayload(130, 0, 1)), 0);
    h.channel().pump(50);
    QVERIFY(h.protocol->activationPending());
    // Activation may need several service rounds here. The limit of five keeps a stuck activation
    // from looping forever; the check after the loop then fails.
    for (int i = 0; i < 5 && h.protocol->activationPending(); ++i) {
        h.channel().runService();
    }
    QVERIFY(!h.protocol->activationPending());
    QVERIFY(!h.channel().hasFailed());
    QCOMPARE(h.receiver.messageRates[UBX::Msg::Rtcm1005], 5);
    QCOMPARE(h.receiver.messageRates[UBX::Msg::Rtcm1077], 1);
    QCOMPARE(h.receiver.messageRates[UBX::Msg::Rtcm1127], 1);
    QCOMPARE(h.receiver.messageRates[UBX::Msg::NavSvin], 0);
}

void UBXConfigurationTest::unwantedRawMessagesSwitchedOffOnce()
{
    UBXHarness h;
    h.receiver.rate = 38400;
    quint32 baud = 0;
    QVERIFY(h.protocol->configure(h.channel(), surveyIn(), baud));
    const int before = h.receiver.valsets.size();
    const QByteArray rawx = UBX::buildFrame(UBX::Msg::RxmRawx, QByteArray(16, '\0'));
    h.feed(rawx);
    h.channel().runService();
    // The second message arrives 300 ms later and gets its own service round, yet the total must
    // still be one extra write.
    h.link.nowUs += 300'000;
    h.feed(rawx);
    h.channel().runService();
    h.channel().pump(20);
    QCOMPARE(h.receiver.valsets.size(), before + 1);
    // Base 0x209102A4 in its UART1 and USB forms, both set to 0. The outer parentheses keep the
    // preprocessor from splitting the braced list at its commas.
    QCOMPARE(h.receiver.valsets.last(), (UBXScriptedReceiver::Pairs{{0x209102A5, 0}, {0x209102A7, 0}}));
}

// Provides main() with a QCoreApplication, so no display is needed. The .moc include must follow
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(UBXConfigurationTest)
#include "tst_UBXConfiguration.moc"
