// The Unicore family: line checks against independently signed lines, the firmware gate, the
// command plans, and configuration and base supervision transcripts replayed through the real
// runtime against a scripted receiver on the fake clock.

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include "GPSProtocolHarness.h"
#include "RTCMTestFrame.h"
#include "UnicoreProtocol.h"
#include "UnicoreScriptedReceiver.h"

using Fault = UnicoreScriptedReceiver::Fault;
using namespace UnicoreTestLines;

namespace {

// Signed with python3-crcmod (mkCrcFun(0x104C11DB7, initCrc=0, rev=True, xorOut=0)) and a plain
// XOR in Python, independently of the code under test.
constexpr const char *kCrcmodVersion
    = "#VERSIONA,97,GPS,FINE,2345,123456000,0,0,18,20;\"UM980\",\"R4.10Build7923\",\"PART-A\",\"SERIAL-1\",\"KEY-1\",\"2026/01/01\"*4db810d4";
// The second supported model, so that the CRC check is exercised on more than one identity line.
constexpr const char *kCrcmodVersion982
    = "#VERSIONA,97,GPS,FINE,2345,123456000,0,0,18,20;\"UM982\",\"R4.10Build7650\",\"PART-B\",\"SERIAL-2\",\"KEY-2\",\"2026/01/02\"*fd57ceb4";
// A complete status line: ten header fields before the semicolon and 28 body fields after it. The
// rows with 27 and 29 fields in badInputDropped_data() are measured against this count.
constexpr const char *kCrcmodStatus
    = "#BESTNAVXYZA,97,GPS,FINE,2345,123456000,0,0,18,20;SOL_COMPUTED,FIXEDPOS,4331297.3480,567555.6390,4633133.7180,0.0,0.0,0.0,"
      "SOL_COMPUTED,NONE,0,0,0,0,0,0,\"0\",0,0,0,30,28,28,20,0,0,0,0*3a1f0f55";
// Correctly signed but with a log name no command waits for, so it must pass the CRC check and
// still leave a pending command open.
constexpr const char *kCrcmodOtherLog = "#LOGLISTA,7,GPS,FINE,2345,1000,0,0,18,20;1,x*6316abbc";
// This line starts with '#' like the CRC-signed logs but ends in a two-digit XOR checksum, so the
// first character does not tell which check applies.
constexpr const char *kPythonMode = "#MODE,97,GPS,FINE,2345,123456000,0,0,18,20;MODE BASE,0,0*73";
// The form of a command echo: the command's own text, then "response:" and the result.
constexpr const char *kPythonEcho = "$command,MODE ROVER,response: OK*21";

// The commands that precede the base command, in sending order. With VERSIONA at index 0 of the
// transcript they take indices 1 to 7, which puts the base command at index 8; many tests rely on
// that index.
const QList<QByteArray> kFixedModeList = {"UNLOG", "MODE ROVER", "MODE", "GPGGA 1", "GPGST 1", "GPGSV 1", "GPGSA 1"};
// The periodic outputs, requested last for both kinds of base.
const QList<QByteArray> kOutputList = {"BESTNAVXYZA 1", "RTCM1005 1", "RTCM1033 10", "RTCM1074 1", "RTCM1084 1", "RTCM1094 1", "RTCM1124 1"};

// The defaults are the point that fixedBaseConfiguration() and the assumed configuration later
// compare against, so changing them means changing those tests too.
GPSConfig fixedBaseConfig(double latitude = 47.5, double longitude = 8.5, double altitude = 400.0)
{
    GPSConfig config;
    config.baseStation.mode = GPSBaseFixed{latitude, longitude, altitude, 0.5f};
    return config;
}

// The duration ends up in the command text: 60 gives "MODE BASE TIME 60 0". The protocol's own
// message names 1 to 3600 seconds as the accepted range.
GPSConfig averagingConfig(qint64 seconds)
{
    GPSConfig config;
    config.baseStation.mode = GPSBaseReceiverAveraging{seconds};
    return config;
}

/// Geocentric coordinates from CartConvert (geographiclib-tools), an independent converter.
std::optional<std::array<double, 3>> cartConvert(double latitude, double longitude, double altitude)
{
    // An empty result means that the tool is absent, did not finish in time or printed something
    // unexpected. Callers skip the test in that case instead of failing it.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("CartConvert"));
    if (tool.isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    process.start(tool, {QStringLiteral("-p"), QStringLiteral("6")});
    process.write(QByteArray::number(latitude, 'f', 9) + ' ' + QByteArray::number(longitude, 'f', 9) + ' ' + QByteArray::number(altitude, 'f', 4)
                  + '\n');
    // The tool reads its input until the end. Without closing the channel it would keep waiting
    // and the call below would run into its 10 second limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        return std::nullopt;
    }
    // simplified() drops the line end and reduces runs of blanks to one, so a good answer splits
    // into exactly X, Y and Z.
    const QList<QByteArray> parts = process.readAllStandardOutput().simplified().split(' ');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    return std::array<double, 3>{parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble()};
}

// Couples the protocol, the shared harness with its fake link and clock, and a scripted receiver
// that answers what the protocol writes. Each test builds its own instance, so no receiver state
// carries over.
struct UnicoreHarness : GPSProtocolHarness<Unicore::Protocol>
{
    // The base class is constructed before the members, so link already exists when the receiver
    // is attached to it.
    UnicoreHarness() : GPSProtocolHarness(gpsFamilyOf(GPSType::unicore), std::make_unique<Unicore::Protocol>()), receiver(link) {}

    // Works on a local copy of the rate, so the rate that was found is lost to the caller. Tests
    // that check it call protocol->configure() with their own variable. A rate of 0 leads to a
    // search through the known rates.
    bool configure(const GPSConfig &config, quint32 baud = 0)
    {
        quint32 rate = baud;
        return protocol->configure(channel(), config, rate);
    }

    /// Sends a line from the receiver and runs the pump until it has arrived.
    void receive(const QByteArray &line, qint64 afterUs = 1000)
    {
        // The delay is in microseconds while the pump takes milliseconds, hence the division. The
        // extra 5 ms leave room for the line to be processed: the default of 1000 gives 6 ms.
        link.arrive(afterUs, line + "\r\n");
        channel().pump(afterUs / 1000 + 5);
    }

    /// The time passes with nothing received, then the runtime sees an empty chunk.
    void idle(qint64 us)
    {
        // Only the fake clock moves, so a minute of silence costs no real time.
        link.nowUs += us;
        feed({});
    }

    // Reports come in the order they were sent, so last() is the current state. It needs at least
    // one report; configuration produces one even when it fails, which the fault tests depend on.
    QList<GPSSurveyReport> surveys() const { return events<GPSSurveyReport>(); }
    // Counts the correction frames that were passed on, not those fed in. The difference shows
    // whether forwarding was held back.
    int rtcmFrames() const { return int(events<GPSRtcmFrameEvent>().size()); }

    UnicoreScriptedReceiver receiver;
};


} // namespace

// Slots ending in _data supply the rows for the slot of the same name. The first group checks
// parsing and planning by themselves; the later ones run whole configurations and then the
// supervision of a configured base.
class tst_UnicoreProtocol : public QObject
{
    Q_OBJECT

private slots:
    void lineChecks_data();
    void lineChecks();
    void testSigningAgreesWithCrcmod();
    void firmwareGate_data();
    void firmwareGate();
    void modeTexts_data();
    void modeTexts();
    void replyMatcher();
    void plans();
    void fixedBaseCommandFromCartConvert();
    void identification_data();
    void identification();

    void fixedBaseConfiguration();
    void averagingBaseConfiguration();
    void configurationFaults_data();
    void configurationFaults();
    void surveyInRefusedBeforeWriting();
    void firmwareGateStopsBaudSearch();
    void noAnswerAtAnyRate();

    void supervision_data();
    void supervision();
    void staleness();
    void radiusLimits();
    void badInputDropped_data();
    void badInputDropped();
    void assumeConfiguredAndReadTimeout();
};

// Every line goes through both checks, and no row passes both. A line signed one way must not be
// taken for the other kind.
void tst_UnicoreProtocol::lineChecks_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("crc");
    QTest::addColumn<bool>("xorSum");

    QTest::newRow("crcmod VERSIONA") << QByteArray(kCrcmodVersion) << true << false;
    QTest::newRow("crcmod VERSIONA UM982") << QByteArray(kCrcmodVersion982) << true << false;
    QTest::newRow("crcmod BESTNAVXYZA") << QByteArray(kCrcmodStatus) << true << false;
    QTest::newRow("crcmod other log") << QByteArray(kCrcmodOtherLog) << true << false;
    // Hexadecimal digits are compared without regard to case.
    QTest::newRow("upper-case CRC digits") << QByteArray(kCrcmodOtherLog).replace("6316abbc", "6316ABBC") << true << false;
    // Only the last digit of X differs, yet the old checksum must no longer match.
    QTest::newRow("CRC of a changed body") << QByteArray(kCrcmodStatus).replace("4331297.3480", "4331297.3481") << false << false;
    QTest::newRow("CRC with seven digits") << QByteArray(kCrcmodOtherLog).chopped(1) << false << false;
    // The checksum has to end the line; a single trailing blank is enough to refuse it.
    QTest::newRow("CRC with text after it") << QByteArray(kCrcmodOtherLog) + ' ' << false << false;
    QTest::newRow("CRC not hexadecimal") << QByteArray(kCrcmodOtherLog).replace("6316abbc", "6316abbg") << false << false;
    QTest::newRow("python MODE") << QByteArray(kPythonMode) << false << true;
    QTest::newRow("python echo") << QByteArray(kPythonEcho) << false << true;
    QTest::newRow("lower-case XOR digits") << QByteArray("#MODE,97,GPS,FINE,2345,123456000,0,0,18,20;MODE BASE,0,0*73") << false << true;
    QTest::newRow("XOR wrong") << QByteArray(kPythonEcho).replace("*21", "*22") << false << false;
    // The same holds for the XOR form: the line end must be stripped before a line is checked, or
    // a good line fails.
    QTest::newRow("XOR not last") << QByteArray(kPythonEcho) + "\r" << false << false;
    QTest::newRow("no star") << QByteArray("$command,MODE,response: OK") << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
}

void tst_UnicoreProtocol::lineChecks()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, crc);
    QFETCH(bool, xorSum);
    QCOMPARE(Unicore::Lines::crcValid(line), crc);
    QCOMPARE(Unicore::Lines::xorChecksumValid(line), xorSum);
}

void tst_UnicoreProtocol::testSigningAgreesWithCrcmod()
{
    // The scripted receiver signs with the helpers below; they must agree with crcmod's lines.
    const auto unsigned_ = [](const char *line) {
        // Cuts a line down to the part that is signed, dropping the first character and everything
        // from the last star. For "#AB*12" the star is at 3, so mid(1, 2) gives "AB".
        const QByteArray text(line);
        return text.mid(1, text.lastIndexOf('*') - 1);
    };
    QCOMPARE(signLog(unsigned_(kCrcmodVersion)), QByteArray(kCrcmodVersion));
    QCOMPARE(signLog(unsigned_(kCrcmodStatus)), QByteArray(kCrcmodStatus));
    // Builds the status line from its parts. 4331297.348 must come out as "4331297.3480", since a
    // different number of decimals would change the CRC.
    QCOMPARE(status(2345, 123456000, {4331297.348, 567555.639, 4633133.718}), QByteArray(kCrcmodStatus));
    // The helper stamps its line with time 1000. Replacing that after signing makes the checksum
    // stale, so the last three characters, the star and two digits, are cut from both sides before
    // comparing.
    QCOMPARE(mode("MODE BASE").replace("2345,1000,", "2345,123456000,").chopped(3), QByteArray(kPythonMode).chopped(3));
    QCOMPARE(echo("MODE ROVER"), QByteArray(kPythonEcho));
}

// The minimum build depends on the model, and each limit is tested at its value and one below it.
void tst_UnicoreProtocol::firmwareGate_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("firmware");
    QTest::addColumn<bool>("passes");

    QTest::newRow("UM980 7923") << QByteArray("UM980") << QByteArray("R4.10Build7923") << true;
    QTest::newRow("UM980 7922") << QByteArray("UM980") << QByteArray("R4.10Build7922") << false;
    // 12000 passes only when builds are compared as numbers. As text, "12000" would sort before
    // "7923".
    QTest::newRow("UM980 later") << QByteArray("UM980") << QByteArray("R4.10Build12000") << true;
    QTest::newRow("UM982 7650") << QByteArray("UM982") << QByteArray("R4.10Build7650") << true;
    QTest::newRow("UM982 7649") << QByteArray("UM982") << QByteArray("R4.10Build7649") << false;
    // One plus sign before the digits is accepted, while two signs or a minus are not.
    QTest::newRow("one plus sign") << QByteArray("UM980") << QByteArray("R4.10Build+7923") << true;
    QTest::newRow("two signs") << QByteArray("UM980") << QByteArray("R4.10Build++7923") << false;
    QTest::newRow("minus sign") << QByteArray("UM980") << QByteArray("R4.10Build-7923") << false;
    QTest::newRow("trailing letters") << QByteArray("UM980") << QByteArray("R4.10Build7923a") << false;
    QTest::newRow("no digits") << QByteArray("UM980") << QByteArray("R4.10Build") << false;
    QTest::newRow("other series") << QByteArray("UM980") << QByteArray("R4.11Build9999") << false;
    QTest::newRow("other model") << QByteArray("UM960") << QByteArray("R4.10Build9999") << false;
    QTest::newRow("model case") << QByteArray("um980") << QByteArray("R4.10Build9999") << false;
    // The build number has to fit its integer type. This one exceeds 32 bits and must be refused,
    // not wrapped to some smaller number.
    QTest::newRow("build overflow") << QByteArray("UM980") << QByteArray("R4.10Build99999999999") << false;
}

void tst_UnicoreProtocol::firmwareGate()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, firmware);
    QFETCH(bool, passes);
    const QString failure = Unicore::firmwareFailure(model, firmware);
    // An empty failure text means that the receiver is supported.
    QCOMPARE(failure.isEmpty(), passes);
    if (!passes) {
        QCOMPARE(failure, QStringLiteral("Unsupported Unicore receiver '%1' firmware '%2'; requires UM980 R4.10Build7923+ or UM982 R4.10Build7650+")
                              .arg(QString::fromLatin1(model), QString::fromLatin1(firmware)));
    }
}

// The mode text must match whole words: parameters may follow "MODE ROVER" and "MODE BASE TIME"
// after a blank, but a further letter makes it another mode.
void tst_UnicoreProtocol::modeTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("rover");
    QTest::addColumn<bool>("averaging");
    QTest::addColumn<bool>("fixed");

    QTest::newRow("rover") << QByteArray("MODE ROVER") << true << false << false;
    QTest::newRow("rover with parameters") << QByteArray("MODE ROVER UAV") << true << false << false;
    QTest::newRow("rover and a letter") << QByteArray("MODE ROVERX") << false << false << false;
    QTest::newRow("fixed base") << QByteArray("MODE BASE") << false << false << true;
    // A fixed base is matched by the bare "MODE BASE" only. The coordinates belong to the command
    // that sets the mode, not to the text expected from the mode query.
    QTest::newRow("base with coordinates") << QByteArray("MODE BASE 4269718.6162 638113.7227 4679792.6569") << false << false << false;
    QTest::newRow("averaging") << QByteArray("MODE BASE TIME") << false << true << false;
    QTest::newRow("averaging with parameters") << QByteArray("MODE BASE TIME 60 0") << false << true << false;
    QTest::newRow("averaging and a letter") << QByteArray("MODE BASE TIMES") << false << false << false;
    QTest::newRow("empty") << QByteArray() << false << false << false;
}

// Each text is held against all three expectations, so a row also shows that no mode is mistaken
// for another.
void tst_UnicoreProtocol::modeTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, rover);
    QFETCH(bool, averaging);
    QFETCH(bool, fixed);
    QCOMPARE(Unicore::Plan::modeMatches(text, Unicore::Plan::RoverMode), rover);
    QCOMPARE(Unicore::Plan::modeMatches(text, Unicore::Plan::AveragingBaseMode), averaging);
    QCOMPARE(Unicore::Plan::modeMatches(text, Unicore::Plan::FixedBaseMode), fixed);
}

// The matcher is called directly and nothing is sent. Pending means that the line does not concern
// the command, so the wait goes on until a better line or the timeout.
void tst_UnicoreProtocol::replyMatcher()
{
    UnicoreHarness harness;
    Unicore::Protocol &protocol = *harness.protocol;
    // The echo is compared without regard to case; another command's echo leaves the wait open.
    QCOMPARE(protocol._matchReply(echo("mode rover"), "MODE ROVER", Unicore::Plan::Acknowledge), GPSCommandOutcome::Acknowledged);
    QCOMPARE(protocol._matchReply(echo("GPGGA 1"), "MODE ROVER", Unicore::Plan::Acknowledge), GPSCommandOutcome::Pending);
    // The echo names the awaited command but its response is not OK, which ends the wait as a
    // refusal instead of leaving it to time out.
    QCOMPARE(protocol._matchReply(echo("MODE ROVER", "PARSING FAILED"), "MODE ROVER", Unicore::Plan::Acknowledge),
             GPSCommandOutcome::Rejected);
    // A query's "OK" echo does not complete it; its log does.
    QCOMPARE(protocol._matchReply(echo("MODE"), "MODE", Unicore::Plan::RoverMode), GPSCommandOutcome::Pending);
    QCOMPARE(protocol._matchReply(echo("VERSIONA"), "VERSIONA", Unicore::Plan::Identity), GPSCommandOutcome::Pending);
    // A line shorter than 20 characters is no echo.
    QCOMPARE(protocol._matchReply("$command,A,resp", "A", Unicore::Plan::Acknowledge), GPSCommandOutcome::Pending);
    // A valid log with another name says nothing about UNLOG.
    QCOMPARE(protocol._matchReply(kCrcmodOtherLog, "UNLOG", Unicore::Plan::Acknowledge), GPSCommandOutcome::Pending);
}

void tst_UnicoreProtocol::plans()
{
    // All outputs are settled by their echo alone; none of them waits for a log.
    const QList<Unicore::Plan::Command> outputs = Unicore::Plan::outputCommands();
    QList<QByteArray> texts;
    for (const auto &command : outputs) {
        texts.append(command.text);
        QCOMPARE(command.reply, quint8(Unicore::Plan::Acknowledge));
    }
    QCOMPARE(texts, kOutputList);

    // The input has five decimals to show the rounding to four: 4269718.61616 becomes 4269718.6162
    // and 4679792.65694 becomes 4679792.6569. The negative Y checks that the sign survives.
    const Unicore::Plan::FixedBasePlan plan = Unicore::Plan::fixedBase({4269718.61616, -638113.72266, 4679792.65694});
    // Seven preparing commands, the base command and a closing MODE query. VERSIONA is not part of
    // the plan, so indices here are one lower than in the receiver's transcript.
    QCOMPARE(plan.modeCommands.size(), 9);
    QCOMPARE(plan.modeCommands[2].reply, quint8(Unicore::Plan::RoverMode));
    QCOMPARE(plan.modeCommands[7].text, QByteArray("MODE BASE 4269718.6162 -638113.7227 4679792.6569"));
    // The label stands in for the text in evidence and failure messages, which therefore do not
    // contain the coordinates.
    QCOMPARE(plan.modeCommands[7].label, QByteArray("MODE BASE (fixed position)"));
    QCOMPARE(plan.modeCommands[8].text, QByteArray("MODE"));
    // The query after the base command has to report the base mode. An acknowledged command alone
    // does not prove that the mode was taken.
    QCOMPARE(plan.modeCommands[8].reply, quint8(Unicore::Plan::FixedBaseMode));
    // One status query that must show the fixed position, followed by the seven periodic outputs.
    QCOMPARE(plan.outputCommands.size(), 8);
    QCOMPARE(plan.outputCommands[0].text, QByteArray("BESTNAVXYZA"));
    QCOMPARE(plan.outputCommands[0].reply, quint8(Unicore::Plan::FixedPosition));

    UnicoreHarness harness;
    // Turning a plan into a sequence appends the line end to the bytes but not to the label. A
    // command without its own label, such as UNLOG, uses its text.
    const GPSCommandSequence sequence = harness.protocol->_sequence(plan.modeCommands);
    QCOMPARE(sequence.commands[7].bytes, QByteArray("MODE BASE 4269718.6162 -638113.7227 4679792.6569\r\n"));
    QCOMPARE(sequence.commands[7].label, QByteArray("MODE BASE (fixed position)"));
    QCOMPARE(sequence.commands[0].label, QByteArray("UNLOG"));
    QCOMPARE(sequence.commands[0].timeoutMs, 1500);
    QVERIFY(sequence.commands[0].required);
}

void tst_UnicoreProtocol::fixedBaseCommandFromCartConvert()
{
    struct Case
    {
        double latitude, longitude, altitude;
    };
    // The points cover both signs of latitude and longitude, a negative altitude, a longitude next
    // to 180 degrees and a latitude next to the pole.
    for (const Case &c : {Case{47.5, 8.5, 400.0}, Case{-33.8688, 151.2093, 58.25}, Case{0.0, -179.9999, -20.0}, Case{89.9, 45.0, 1000.0}}) {
        const std::optional<std::array<double, 3>> expected = cartConvert(c.latitude, c.longitude, c.altitude);
        if (!expected) {
            QSKIP("CartConvert (geographiclib-tools) is not installed");
        }
        UnicoreHarness harness;
        harness.receiver.replyDelayUs = 1000;
        QVERIFY(harness.configure(fixedBaseConfig(c.latitude, c.longitude, c.altitude)));
        // value(8) gives an empty array when configuration sent fewer commands, so the check of
        // the five parts fails with the whole transcript instead of an index assertion.
        const QByteArray command = harness.receiver.commands.value(8);
        const QList<QByteArray> parts = command.split(' ');
        QVERIFY2(parts.size() == 5, harness.receiver.commands.join('|').constData());
        for (int axis = 0; axis < 3; ++axis) {
            QCOMPARE(parts[axis + 2].size() - parts[axis + 2].indexOf('.') - 1, 4);
            // The command is rounded to four decimals, so it may be off by half a unit of the last
            // one, 0.00005 m. The added 1e-6 allows for the six decimals printed by the converter.
            QVERIFY2(qAbs(parts[axis + 2].toDouble() - (*expected)[size_t(axis)]) <= 0.00005 + 1e-6, command.constData());
        }
    }
}

// An empty evidence text means that the line does not identify the receiver. A valid checksum is
// necessary but not sufficient.
void tst_UnicoreProtocol::identification_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("evidence");

    QTest::newRow("command reply") << QByteArray(kPythonEcho) << QStringLiteral("Unicore command replies");
    QTest::newRow("reply with bad XOR") << QByteArray(kPythonEcho).replace("*21", "*20") << QString();
    QTest::newRow("log") << QByteArray(kCrcmodStatus) << QStringLiteral("Unicore ASCII logs");
    QTest::newRow("log with bad CRC") << QByteArray(kCrcmodStatus).replace("*3a", "*3b") << QString();
    // Signed correctly, but its second header field is "COM1" where the recognised log has a
    // number, so it is no evidence.
    QTest::newRow("log with a letter port") << signLog("BESTNAVXYZA,COM1,GPS,FINE,2345,1000,0,0,18,20;x") << QString();
    QTest::newRow("NMEA") << QByteArray("$GPGGA,,,,,,0,,,,,,,,*66") << QString();
}

void tst_UnicoreProtocol::identification()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, evidence);
    GPSFrame frame;
    frame.kind = GPSFrameKind::AsciiLine;
    frame.bytes = line;
    frame.payload = line;
    const std::string_view found = Unicore::describeFrame(frame);
    QCOMPARE(QString::fromLatin1(found.data(), qsizetype(found.size())), evidence);
    // The bytes stay the same and only the frame kind changes. A frame already classed as NMEA
    // must not be claimed, whatever its text.
    frame.kind = GPSFrameKind::NMEA;
    QVERIFY(Unicore::describeFrame(frame).empty());
}

void tst_UnicoreProtocol::fixedBaseConfiguration()
{
    UnicoreHarness harness;
    harness.receiver.splitReplies = true; // every reply split across two reads
    // Zero starts the rate search, and the rate at which the receiver answered is written back.
    // The scripted receiver is found at the first one tried, 115200.
    quint32 baud = 0;
    QVERIFY2(harness.protocol->configure(harness.channel(), fixedBaseConfig(), baud),
             qPrintable(harness.channel().failureText() + QLatin1Char('|') + QString::fromLatin1(harness.receiver.commands.join('|'))));
    QCOMPARE(baud, 115200u);
    QVERIFY(harness.protocol->isReady());
    QCOMPARE(harness.protocol->receiverIdentity(), QStringLiteral("UM980 R4.10Build7923"));

    // The full transcript is compared, so a missing, additional or reordered command fails the
    // test.
    QList<QByteArray> expected{"VERSIONA"};
    expected += kFixedModeList;
    // Copied from the transcript itself, so the comparison proves nothing for this entry. The
    // startsWith() check further down makes sure that it is the base command.
    expected += harness.receiver.commands.value(8); // the base command, checked in plans()
    expected += QByteArray("MODE");
    // Sent without a period, unlike the "BESTNAVXYZA 1" that opens the output list: it asks for
    // the status that confirms the position before the outputs are started.
    expected += QByteArray("BESTNAVXYZA");
    expected += kOutputList;
    QCOMPARE(harness.receiver.commands, expected);
    QVERIFY(harness.receiver.commands[8].startsWith("MODE BASE "));

    // Evidence is recorded in sending order, so an index means the same command here as in the
    // transcript.
    for (const GPSConfigurationEvidence &record : harness.evidence) {
        QVERIFY2(isSuccessfulOutcome(record.outcome), record.command.constData());
    }
    QCOMPARE(harness.evidence[3].outcome, GPSCommandOutcome::Verified); // the rover MODE query
    QCOMPARE(harness.evidence[8].command, QByteArray("MODE BASE (fixed position)"));
    QCOMPARE(harness.evidence[10].outcome, GPSCommandOutcome::Verified); // BESTNAVXYZA at the position

    // The fixed position was confirmed during configuration: corrections pass at once.
    QVERIFY(harness.protocol->positionConfirmed());
    QVERIFY(harness.protocol->forwardingRtcm());
    harness.feed(rtcm1005Frame());
    QCOMPARE(harness.rtcmFrames(), 1);
    const GPSSurveyReport last = harness.surveys().last();
    QVERIFY(last.valid);
    QVERIFY(!last.active);
    // A tolerance of 1e-7 degrees is about 1 cm on the ground.
    QVERIFY(qAbs(last.latitude - 47.5) < 1e-7);
    QVERIFY(qAbs(last.longitude - 8.5) < 1e-7);
    QVERIFY(qAbs(last.altitude - 400.0) < 1e-3);
}

void tst_UnicoreProtocol::averagingBaseConfiguration()
{
    UnicoreHarness harness;
    QVERIFY(harness.configure(averagingConfig(60)));
    QCOMPARE(harness.receiver.commands.value(8), QByteArray("MODE BASE TIME 60 0"));
    // The outputs start at index 10, one earlier than for a fixed base. There is no position to
    // confirm yet, so no single status query comes before them.
    QCOMPARE(harness.receiver.commands.mid(10), kOutputList);
    QVERIFY(harness.protocol->isReady());
    // Being ready and forwarding are separate states: the configuration has finished, but
    // corrections wait for the averaged position.
    QVERIFY(!harness.protocol->forwardingRtcm());
    QVERIFY(harness.surveys().last().active);

    // Before the average is done, corrections are held back and the survey stays active.
    harness.feed(rtcm1005Frame());
    QCOMPARE(harness.rtcmFrames(), 0);
    harness.receiver.position = {4269718.6162, 638113.7227, 4679792.6569};
    // The status already holds good coordinates. Its position type "NONE" is what keeps the survey
    // going.
    harness.receive(harness.receiver.nextStatus("NONE"));
    QVERIFY(harness.surveys().last().active);
    QVERIFY(!harness.surveys().last().valid);
    QVERIFY(!harness.protocol->forwardingRtcm());

    // The same coordinates with the type "FIXEDPOS" end the survey and open the way for
    // corrections.
    harness.receive(harness.receiver.nextStatus("FIXEDPOS"));
    const GPSSurveyReport done = harness.surveys().last();
    QVERIFY(done.valid);
    QVERIFY(!done.active);
    QVERIFY(qAbs(done.latitude - 47.5) < 1e-6);
    QVERIFY(qAbs(done.longitude - 8.5) < 1e-6);
    QVERIFY(harness.protocol->forwardingRtcm());
    harness.feed(rtcm1005Frame());
    QCOMPARE(harness.rtcmFrames(), 1);
}

// An empty command stands for the base command, whose text depends on the computed coordinates and
// is filled in by the test. A refusal and a missing echo must lead to different messages.
void tst_UnicoreProtocol::configurationFaults_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("stayInRover");
    QTest::addColumn<QString>("message");

    QTest::newRow("refused output") << QByteArray("GPGSA 1") << int(Fault::Refuse) << false << QStringLiteral("Unicore receiver rejected 'GPGSA 1'");
    QTest::newRow("silent") << QByteArray("RTCM1033 10") << int(Fault::Silent) << false
                            << QStringLiteral("Unicore receiver did not acknowledge 'RTCM1033 10'");
    QTest::newRow("wrong echo") << QByteArray("UNLOG") << int(Fault::WrongEcho) << false << QStringLiteral("Unicore receiver did not acknowledge 'UNLOG'");
    QTest::newRow("refused base") << QByteArray() << int(Fault::Refuse) << false
                                  << QStringLiteral("Unicore receiver rejected 'MODE BASE (fixed position)'");
    // The base command is acknowledged but the receiver stays in rover mode, so the failure is
    // reported for the MODE query that follows.
    QTest::newRow("base mode not taken") << QByteArray() << int(Fault::None) << true << QStringLiteral("Unicore receiver rejected 'MODE'");
}

void tst_UnicoreProtocol::configurationFaults()
{
    QFETCH(QByteArray, command);
    QFETCH(int, fault);
    QFETCH(bool, stayInRover);
    QFETCH(QString, message);

    UnicoreHarness harness;
    const GPSConfig config = fixedBaseConfig();
    // A separate successful run reveals the exact text of the base command, which the receiver
    // needs as the key of the fault.
    if (command.isEmpty() && fault != int(Fault::None)) {
        UnicoreHarness probe;
        QVERIFY(probe.configure(config));
        command = probe.receiver.commands[8];
    }
    harness.receiver.faults.insert(command, Fault(fault));
    harness.receiver.stayInRover = stayInRover;
    QVERIFY(!harness.configure(config));
    QCOMPARE(harness.channel().failureText(), message);
    // A failed configuration must leave nothing behind that looks like a working base: neither
    // ready nor commanded, nothing forwarded, and a last survey report that is neither active nor
    // valid.
    QVERIFY(!harness.protocol->isReady());
    QVERIFY(!harness.protocol->baseCommanded());
    QVERIFY(!harness.protocol->forwardingRtcm());
    QVERIFY(!harness.surveys().last().valid);
    QVERIFY(!harness.surveys().last().active);
}

void tst_UnicoreProtocol::surveyInRefusedBeforeWriting()
{
    UnicoreHarness harness;
    GPSConfig config;
    // A survey with an accuracy limit cannot be expressed by the averaging command, so it is
    // refused before even VERSIONA is sent.
    config.baseStation.mode = GPSBaseSurveyIn{2.0, 60};
    QVERIFY(!harness.configure(config));
    QVERIFY(harness.link.writes.isEmpty());
    QCOMPARE(harness.channel().failureText(), QStringLiteral("Unicore requires receiver-managed averaging with a duration between 1 and 3600 seconds"));
    // The refusal also holds on the path that skips writing the configuration.
    QVERIFY(!harness.protocol->assumeConfigured(config.baseStation, harness.sink()));
}

void tst_UnicoreProtocol::firmwareGateStopsBaudSearch()
{
    UnicoreHarness harness;
    harness.receiver.firmware = "R4.10Build7922";
    QVERIFY(!harness.configure(fixedBaseConfig()));
    // A receiver that answered but is too old ends the search. Trying further rates would only
    // replace the useful message with one saying that nobody answered.
    QCOMPARE(harness.link.rateChanges, QList<quint32>{115200});
    QCOMPARE(harness.channel().failureText(),
             QStringLiteral("Unsupported Unicore receiver 'UM980' firmware 'R4.10Build7922'; requires UM980 R4.10Build7923+ or UM982 R4.10Build7650+"));
    QCOMPARE(harness.receiver.commands, QList<QByteArray>{"VERSIONA"});
}

void tst_UnicoreProtocol::noAnswerAtAnyRate()
{
    UnicoreHarness harness;
    // 4800 is not among the eight rates tried, so the sweep runs to its end and the message lists
    // them in the order of trying.
    harness.receiver.baud = 4800; // never probed
    QVERIFY(!harness.configure(fixedBaseConfig()));
    QCOMPARE(harness.channel().failureText(),
             QStringLiteral("No Unicore receiver answered at 115200, 230400, 460800, 921600, 57600, 38400, 19200, 9600 baud"));

    // A receiver found at a later rate of the sweep.
    UnicoreHarness later;
    // 38400 is sixth in the sweep, so five silent rates must be passed without giving up.
    later.receiver.baud = 38400;
    later.receiver.model = "UM982";
    later.receiver.firmware = "R4.10Build+7650";
    quint32 baud = 0;
    QVERIFY(later.protocol->configure(later.channel(), fixedBaseConfig(), baud));
    QCOMPARE(baud, 38400u);
}

// Each row sends one line to a confirmed base. An empty message means that the base must carry on;
// the neighbouring rows mark the limits of 1 ms and 0.02 m.
void tst_UnicoreProtocol::supervision_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("message");

    QTest::newRow("same time is a repeat") << QByteArray("repeat") << QString();
    QTest::newRow("1 ms back") << QByteArray("back") << QStringLiteral("Unicore base status went back in time; the receiver may have restarted");
    QTest::newRow("0.019 m") << QByteArray("near") << QString();
    QTest::newRow("0.02 m") << QByteArray("moved") << QStringLiteral("Unicore base position was lost or changed");
    QTest::newRow("solution lost") << QByteArray("lost") << QStringLiteral("Unicore base position was lost or changed");
    QTest::newRow("identity unasked") << QByteArray("identity")
                                      << QStringLiteral("Unicore receiver reported its identity unasked; it may have restarted");
    QTest::newRow("rover mode") << QByteArray("rover") << QStringLiteral("Unicore receiver left the configured base mode");
    QTest::newRow("base mode kept") << QByteArray("mode") << QString();
}

void tst_UnicoreProtocol::supervision()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, message);

    UnicoreHarness harness;
    QVERIFY(harness.configure(fixedBaseConfig()));
    UnicoreScriptedReceiver &receiver = harness.receiver;
    // A copy, because the "near" and "moved" rows change receiver.position afterwards.
    const std::array<double, 3> confirmed = receiver.position;
    // One regular status first, so that the rows have a known latest time to repeat or to step
    // back from.
    harness.receive(receiver.nextStatus());
    const int reportsBefore = int(harness.surveys().size());

    if (kind == "repeat") {
        // The position {0, 0, 0} would count as moved if it were looked at. A status with a time
        // already seen has to be dropped before its position is judged.
        harness.receive(status(receiver.week, receiver.milliseconds, {0, 0, 0}));
        QCOMPARE(int(harness.surveys().size()), reportsBefore);
    } else if (kind == "back") {
        harness.receive(status(receiver.week, receiver.milliseconds - 1, confirmed));
    } else if (kind == "near" || kind == "moved") {
        // Only X changes, so the distance from the confirmed point equals the shift: 0.019 m is
        // tolerated and 0.02 m ends the base.
        receiver.position[0] = confirmed[0] + (kind == "near" ? 0.019 : 0.02);
        harness.receive(receiver.nextStatus());
    } else if (kind == "lost") {
        harness.receive(receiver.nextStatus("NONE"));
    } else if (kind == "identity") {
        // The same line that configuration asks for is an error here, since nobody requested it.
        harness.receive(version("UM980", "R4.10Build7923"));
    } else if (kind == "rover") {
        harness.receive(mode("MODE ROVER"));
    } else if (kind == "mode") {
        harness.receive(mode("MODE BASE"));
    }

    QCOMPARE(harness.channel().failureText(), message);
    QCOMPARE(harness.protocol->isReady(), message.isEmpty());
    QCOMPARE(harness.protocol->forwardingRtcm(), message.isEmpty());
    if (!message.isEmpty()) {
        QVERIFY(!harness.surveys().last().valid);
        QVERIFY(!harness.surveys().last().active);
        // No correction was fed before this point, so a count of 0 shows that forwarding stopped
        // together with the base.
        harness.feed(rtcm1005Frame());
        QCOMPARE(harness.rtcmFrames(), 0);
    }
}

void tst_UnicoreProtocol::staleness()
{
    // Exactly five seconds of silence are still accepted; one microsecond more is not.
    for (const qint64 silenceUs : {qint64(5'000'000), qint64(5'000'001)}) {
        UnicoreHarness harness;
        QVERIFY(harness.configure(fixedBaseConfig()));
        // The zero delay makes the silence count from the arrival of the status, which a limit
        // tested to the microsecond needs.
        harness.receive(harness.receiver.nextStatus(), 0);
        harness.idle(silenceUs);
        const bool stale = silenceUs > 5'000'000;
        QCOMPARE(harness.channel().failureText(), stale ? QStringLiteral("Unicore base status stopped arriving") : QString());
        QCOMPARE(harness.protocol->isReady(), !stale);
    }
    // Without a confirmed position, silence is not judged.
    UnicoreHarness averaging;
    // During averaging there is no confirmed position to lose, so a minute without a status is no
    // failure.
    QVERIFY(averaging.configure(averagingConfig(30)));
    averaging.idle(60'000'000);
    QVERIFY(!averaging.channel().hasFailed());
}

void tst_UnicoreProtocol::radiusLimits()
{
    // Positions straight above the equator at 0° E: valid only from 6000 km to 7000 km from the centre.
    for (const auto &[radius, valid] : {std::pair{5'999'999.0, false}, std::pair{6'000'000.0, true}, std::pair{7'000'000.0, true},
                                        std::pair{7'000'000.001, false}}) {
        UnicoreHarness harness;
        // Averaging is used because no configured position exists to compare with, so the radius
        // decides by itself. Both limits are included; 1 mm beyond 7000 km is already refused.
        QVERIFY(harness.configure(averagingConfig(30)));
        harness.receiver.position = {radius, 0.0, 0.0};
        harness.receive(harness.receiver.nextStatus());
        QCOMPARE(harness.surveys().last().valid, valid);
        QCOMPARE(harness.protocol->forwardingRtcm(), valid);
    }
}

// Each line must be ignored without ending a configured base. Several would do harm if they got
// through, for example by reporting a moved position or rover mode.
void tst_UnicoreProtocol::badInputDropped_data()
{
    QTest::addColumn<QByteArray>("line");

    // A point a few metres from the earth's centre, far from the configured base and outside the
    // accepted radius.
    const std::array<double, 3> nowhere{1.0, 2.0, 3.0};
    QTest::newRow("CRC error") << status(2345, 500000, nowhere).replace("FIXEDPOS", "FIXEDPOZ");
    // Signed after assembly, so the CRC is good and the field count alone must cause the refusal:
    // 5 + 22 = 27 here and 5 + 24 = 29 in the next row, against 28.
    QTest::newRow("27 fields") << signLog(header("BESTNAVXYZA", 2345, 500000) + "SOL_COMPUTED,FIXEDPOS,1,2,3" + QByteArray(",0").repeated(22));
    QTest::newRow("29 fields") << signLog(header("BESTNAVXYZA", 2345, 500000) + "SOL_COMPUTED,FIXEDPOS,1,2,3" + QByteArray(",0").repeated(24));
    QTest::newRow("text for X") << status(2345, 500000, nowhere).replace("1.0000", "abc");
    QTest::newRow("nine header fields") << signLog("BESTNAVXYZA,97,GPS,FINE,2345,500000,0,0,18;x");
    QTest::newRow("no body") << signLog("BESTNAVXYZA,97,GPS,FINE,2345,500000,0,0,18,20");
    // The first number that no longer fits 16 bits.
    QTest::newRow("week too large") << status(65536, 500000, nowhere);
    // A week has 7 * 24 * 3600 * 1000 = 604800000 ms, so valid times end one below this value.
    QTest::newRow("milliseconds of a week") << status(2345, 604800000, nowhere);
    QTest::newRow("signed week") << status(2345, 500000, nowhere).replace(",2345,", ",-2345,");
    QTest::newRow("coarse time") << signLog(header("BESTNAVXYZA", 2345, 500000).replace("FINE", "COARSE") + "x");
    QTest::newRow("over-long line") << status(2345, 500000, nowhere).replace("SOL_COMPUTED,NONE", QByteArray(5000, 'A'));
    // A real identity has six fields. Taken as genuine, this line would end the base as an unasked
    // identity, as in supervision().
    QTest::newRow("VERSIONA with five fields") << signLog(header("VERSIONA", 2345, 1000) + "\"UM980\",\"R4.10Build7923\",\"a\",\"b\",\"c\"");
    QTest::newRow("MODE with bad XOR") << mode("MODE ROVER").chopped(2) + "00";
    QTest::newRow("echo with bad XOR") << echo("MODE").chopped(2) + "00";
    QTest::newRow("garbage") << QByteArray("#\x01\x02,;*");
}

void tst_UnicoreProtocol::badInputDropped()
{
    QFETCH(QByteArray, line);
    UnicoreHarness harness;
    QVERIFY(harness.configure(fixedBaseConfig()));
    harness.receive(harness.receiver.nextStatus());
    // Counting the reports shows that the line had no effect at all, not merely that it caused no
    // failure.
    const int reports = int(harness.surveys().size());
    harness.receive(line);
    QVERIFY2(!harness.channel().hasFailed(), qPrintable(harness.channel().failureText()));
    QVERIFY(harness.protocol->isReady());
    QCOMPARE(int(harness.surveys().size()), reports);
}

void tst_UnicoreProtocol::assumeConfiguredAndReadTimeout()
{
    UnicoreHarness harness;
    // The read timeout is capped at 1000 ms and shorter ones pass unchanged. Regular turns are
    // needed to notice that status lines have stopped.
    QCOMPARE(harness.protocol->pumpReadTimeout(2500), 1000);
    QCOMPARE(harness.protocol->pumpReadTimeout(300), 300);
    // The base counts as commanded and ready without a configuration run, but its position is
    // still unproven.
    QVERIFY(harness.protocol->assumeConfigured(fixedBaseConfig().baseStation, harness.sink()));
    QVERIFY(harness.protocol->isReady());
    QVERIFY(harness.protocol->baseCommanded());
    // Not yet confirmed: corrections wait for a status at the configured position.
    QVERIFY(!harness.protocol->forwardingRtcm());
    // The converter is needed only from here on. Skipping this late lets the checks above run on
    // machines without it.
    const std::optional<std::array<double, 3>> configured = cartConvert(47.5, 8.5, 400.0);
    if (!configured) {
        QSKIP("CartConvert (geographiclib-tools) is not installed");
    }
    harness.receiver.position = *configured;
    // The first status at the configured position is the confirmation that lets corrections
    // through.
    harness.receive(harness.receiver.nextStatus());
    QVERIFY(harness.protocol->forwardingRtcm());
}

// No GUI is needed; the fake clock and the link take the place of a real device. The .moc include
// has to follow the class because its Q_OBJECT declaration is in this source file.
QTEST_GUILESS_MAIN(tst_UnicoreProtocol)
#include "tst_UnicoreProtocol.moc"
