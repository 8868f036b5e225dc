// The Femtomes family: the command lists and their raw acknowledgements, the start list run twice,
// refusals, the fixed base, and the receiver's own averaging ended by GGA fix quality 7, replayed
// through the real runtime against a scripted receiver on the fake clock.

#include <QtCore/QHash>
#include <QtTest/QTest>

#include "FemtoProtocol.h"
#include "GPSProtocolHarness.h"
#include "RTCMTestFrame.h"

namespace {

// GGA sentences encoded by nmea-simple (npm), an independent NMEA implementation: 47.5° N 8.5° E,
// 400.0 m above the geoid, geoid separation 47.3 m.
constexpr const char *kGgaSurveyDone = "$GNGGA,120000,4730.000000,N,00830.000000,E,7,12,0.8,400.0,M,47.3,M,,*5D";
// Only the talker differs from the GN sentence, so only the checksum moves with it: N is 0x4E and
// P is 0x50, their XOR is 0x1E, and 0x5D ^ 0x1E gives 0x43. Editing any character between $ and *
// means redoing the checksum the same way.
constexpr const char *kGgaSurveyDoneGP = "$GPGGA,120000,4730.000000,N,00830.000000,E,7,12,0.8,400.0,M,47.3,M,,*43";
constexpr const char *kGgaSingle = "$GNGGA,120000,4730.000000,N,00830.000000,E,1,12,0.8,400.0,M,47.3,M,,*5B";

/// Answers each command with its abbreviated reply; per command, the replies of its successive
/// sendings can be scripted ("" for silence).
struct FemtoScriptedReceiver
{
    // The hook captures this, so the object must stay at the address where it was built for as
    // long as the link is written to.
    explicit FemtoScriptedReceiver(GPSScriptedLink &link) : _link(link)
    {
        _link.afterWrite = [this](const QByteArray &bytes) { _onCommand(bytes); };
    }

    // The key is the first word alone, so LOG GPGGA 1 and LOG RTCM 1 draw from the same list under
    // LOG.
    QHash<QByteArray, QList<QByteArray>> scripted; ///< command word → replies of its successive sendings
    // Trimmed text of each write in sending order, repeats included, so tests can compare the
    // whole list or count how often a command went out.
    QList<QByteArray> commands;

private:
    // UNLOGALL THISPORT becomes "<UNLOGALL OK": the arguments are dropped and the line end is
    // added later by the caller.
    static QByteArray _defaultReply(const QByteArray &command)
    {
        return "<" + command.split(' ').value(0) + " OK";
    }

    void _onCommand(const QByteArray &bytes)
    {
        // Removes the line end and also the blank that some commands carry before it, so "POSAVE
        // ON \r\n" is recorded as "POSAVE ON".
        const QByteArray command = bytes.trimmed();
        commands.append(command);
        const QByteArray word = command.split(' ').value(0);
        QByteArray reply = _defaultReply(command);
        auto found = scripted.find(word);
        // An empty list counts as no script, and a used-up list falls back to the default reply. A
        // test therefore scripts just the first replies it wants to differ.
        if (found != scripted.end() && !found->isEmpty()) {
            // Taking the reply out of the list is what ties each entry to one sending; a silent
            // entry is used up as well.
            reply = found->takeFirst();
        }
        // With no reply the command is left to run into its timeout. Scripts omit the final line
        // end because it is added here, but one entry may hold two lines, such as "<ERROR\r\n<FIX
        // OK".
        if (!reply.isEmpty()) {
            _link.arrive(10'000, reply + "\r\n");
        }
    }

    GPSScriptedLink &_link;
};

// The base class is built before the members, so link already exists when receiver takes its
// reference and installs its hook.
struct FemtoHarness : GPSProtocolHarness<Femto::Protocol>
{
    FemtoHarness() : GPSProtocolHarness(gpsFamilyOf(GPSType::femto), std::make_unique<Femto::Protocol>()), receiver(link) {}

    // baud is both input and output: 0 leaves the choice to the protocol, and after success it
    // holds the rate chosen.
    bool configure(const GPSBaseStationConfig &base, quint32 &baud, quint32 linkBaudRate = 0)
    {
        GPSConfig config;
        config.baseStation = base;
        config.linkBaudRate = linkBaudRate;
        return protocol->configure(channel(), config, baud);
    }

    void receive(const QByteArray &bytes)
    {
        link.arrive(1000, bytes);
        channel().pump(5);
    }

    // All survey reports so far, oldest first. Calling last() on the result requires at least one
    // report.
    QList<GPSSurveyReport> surveys() const { return events<GPSSurveyReport>(); }

    FemtoScriptedReceiver receiver;
};

// Neither number shows up in the commands the tests expect: the survey list is built without
// arguments and sends a plain POSAVE ON.
GPSBaseStationConfig surveyIn()
{
    GPSBaseStationConfig base;
    base.mode = GPSBaseSurveyIn{2.0, 60};
    return base;
}

// The altitude has six decimals on purpose: the command text rounds it to five, while the survey
// report must still give the full value.
GPSBaseStationConfig fixedBaseConfig()
{
    GPSBaseStationConfig base;
    base.mode = GPSBaseFixed{-33.86881234, 151.20931234, 58.123456, 0.5f};
    return base;
}


} // namespace

// Qt Test runs the private slots in order and calls each _data slot to fill the rows for the slot
// of the same name. Tests that need a receiver build their own harness, so no link, clock or
// script state passes between them.
class tst_FemtoProtocol : public QObject
{
    Q_OBJECT

private slots:
    void commandTexts();
    void identification_data();
    void identification();
    void linkRate_data();
    void linkRate();
    void startListRunsTwice_data();
    void startListRunsTwice();
    void fixedBase_data();
    void fixedBase();
    void surveyEndsWithFixQualitySeven();
    void fixQualitySevenOutsideTheSurvey();
    void probe();
};

void tst_FemtoProtocol::commandTexts()
{
    // Latitude and longitude get eight decimals and altitude five, so 58.123456 is sent as
    // 58.12346. The 0.5 is not part of the command.
    QCOMPARE(Femto::Plan::fixPositionCommand(GPSBaseFixed{-33.86881234, 151.20931234, 58.123456, 0.5f}),
             QByteArray("FIX POSITION -33.86881234 151.20931234 58.12346\r\n"));
    QCOMPARE(Femto::Plan::fixPositionCommand(GPSBaseFixed{1.0, -0.5, -12.0, 0.5f}), QByteArray("FIX POSITION 1.00000000 -0.50000000 -12.00000\r\n"));

    const GPSCommandSequence start = Femto::Plan::startList();
    QCOMPARE(start.commands.size(), 2);
    QCOMPARE(start.commands[0].bytes, QByteArray("UNLOGALL THISPORT\r\n"));
    // The label is the command without its line end. It is the text quoted in failure messages
    // such as "rejected 'UNLOGALL THISPORT'".
    QCOMPARE(start.commands[0].label, QByteArray("UNLOGALL THISPORT"));
    QCOMPARE(start.commands[0].timeoutMs, 200);
    // std::get throws if the matcher holds another alternative, so this line also checks the kind
    // of matcher.
    const auto &ack = std::get<GPSCommandSequence::AckNak>(start.commands[0].matcher);
    QCOMPARE(ack.ack, QByteArray("<UNLOGALL OK"));
    // The colon and reason are left out so that "<ERROR:busy" and a bare "<ERROR" both count as
    // refusals.
    QCOMPARE(ack.nak, QByteArray("<ERROR"));

    const GPSCommandSequence survey = Femto::Plan::surveyInList();
    // The blank before the line end belongs to the bytes sent, but not to the label compared
    // below.
    QCOMPARE(survey.commands[0].bytes, QByteArray("POSAVE ON \r\n"));
    QCOMPARE(survey.commands[1].bytes, QByteArray("LOG GPGGA 1 \r\n"));
    QCOMPARE(survey.commands[1].label, QByteArray("LOG GPGGA 1"));

    const GPSCommandSequence fixed = Femto::Plan::fixedList(GPSBaseFixed{1.0, 2.0, 3.0, 0.5f});
    QCOMPARE(fixed.commands[0].bytes, QByteArray("UNDULATION USER 0\r\n"));
    // These acknowledgements have no leading <, so a receiver that answers "FIX OK" is accepted as
    // well as one that answers "<FIX OK".
    QCOMPARE(std::get<GPSCommandSequence::AckNak>(fixed.commands[0].matcher).ack, QByteArray("UNDULATION OK"));
    QCOMPARE(fixed.commands[1].label, QByteArray("FIX POSITION (fixed position)"));
    QCOMPARE(std::get<GPSCommandSequence::AckNak>(fixed.commands[1].matcher).ack, QByteArray("FIX OK"));
    QCOMPARE(Femto::Plan::rtcmOutput().commands[0].bytes, QByteArray("LOG RTCM 1\r\n"));
}

// An empty evidence string means the line must not identify the receiver.
void tst_FemtoProtocol::identification_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("evidence");

    QTest::newRow("reply") << QByteArray("<VERSION OK") << QStringLiteral("abbreviated ASCII replies");
    QTest::newRow("shortest reply") << QByteArray("< OK") << QStringLiteral("abbreviated ASCII replies");
    QTest::newRow("refusal") << QByteArray("<ERROR:Invalid") << QStringLiteral("abbreviated ASCII replies");
    QTest::newRow("bare refusal") << QByteArray("<ERROR") << QStringLiteral("abbreviated ASCII replies"); // six characters: enough
    QTest::newRow("reply without OK") << QByteArray("<VERSION") << QString();
    // Signed with python3-crcmod: the family's CRC-32 over the text between "#" and "*".
    QTest::newRow("log on a named port") << QByteArray("#LOGLISTA,COM1,GPS,FINE,2345,1000,0,0,18,20;1,x*68857d1f")
                                         << QStringLiteral("NovAtel-format ASCII logs");
    // The port field differs from the row above and the CRC is signed again to match, so the empty
    // result comes from the port and not from a checksum error.
    QTest::newRow("log on a numbered port") << QByteArray("#LOGLISTA,7,GPS,FINE,2345,1000,0,0,18,20;1,x*6316abbc") << QString();
    // Same text as the named-port row with the last CRC digit changed from f to e.
    QTest::newRow("log with bad CRC") << QByteArray("#LOGLISTA,COM1,GPS,FINE,2345,1000,0,0,18,20;1,x*68857d1e") << QString();
    QTest::newRow("NMEA") << QByteArray(kGgaSingle) << QString();
}

void tst_FemtoProtocol::identification()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, evidence);
    GPSFrame frame;
    frame.kind = GPSFrameKind::AsciiLine;
    frame.bytes = line;
    frame.payload = line;
    // A string_view need not end in a null byte, so its length is passed along. No evidence gives
    // an empty string, which compares equal to the default QString in the data rows.
    const std::string_view found = Femto::describeFrame(frame);
    QCOMPARE(QString::fromLatin1(found.data(), qsizetype(found.size())), evidence);
}

// Order of preference: the requested rate, then the known link rate, then 115200. The last row
// sets both of the first two to show that the request wins.
void tst_FemtoProtocol::linkRate_data()
{
    QTest::addColumn<quint32>("baud");
    QTest::addColumn<quint32>("linkBaudRate");
    QTest::addColumn<quint32>("chosen");

    QTest::newRow("default") << 0u << 0u << 115200u;
    QTest::newRow("known link rate") << 0u << 57600u << 57600u;
    QTest::newRow("requested") << 230400u << 57600u << 230400u;
}

void tst_FemtoProtocol::linkRate()
{
    QFETCH(quint32, baud);
    QFETCH(quint32, linkBaudRate);
    QFETCH(quint32, chosen);
    FemtoHarness harness;
    QVERIFY(harness.configure(fixedBaseConfig(), baud, linkBaudRate));
    QCOMPARE(baud, chosen);
    // The rate is set exactly once, even in the row where it equals the known link rate of 57600.
    QCOMPARE(harness.link.rateChanges, QList<quint32>{chosen});

    FemtoHarness failing;
    failing.link.failingRates = {115200};
    quint32 none = 0;
    QVERIFY(!failing.configure(fixedBaseConfig(), none));
    QCOMPARE(failing.channel().failureText(), QStringLiteral("Cannot set the receiver link to 115200 baud"));
    // Setting the rate comes before any command, so a link that refuses it must see no writes.
    QVERIFY(failing.link.writes.isEmpty());
}

// An empty message means that configuration must succeed. The last column counts UNLOGALL, the
// first command of the list, and so counts the runs.
void tst_FemtoProtocol::startListRunsTwice_data()
{
    QTest::addColumn<QList<QByteArray>>("unlogReplies");
    QTest::addColumn<QList<QByteArray>>("versionReplies");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("unlogSent");

    QTest::newRow("first run unanswered") << QList<QByteArray>{""} << QList<QByteArray>{} << QString() << 2;
    // UNLOGALL was acknowledged in the first run, yet it is sent again: a refusal of VERSION
    // repeats the whole list, not just the refused command.
    QTest::newRow("version refused once") << QList<QByteArray>{} << QList<QByteArray>{"<ERROR:busy"} << QString() << 2;
    // The two failing rows differ in their message: a refusal names the command, while silence
    // names the baud rate tried.
    QTest::newRow("refused twice") << QList<QByteArray>{"<ERROR", "<ERROR"} << QList<QByteArray>{} << QStringLiteral("Femtomes receiver rejected 'UNLOGALL THISPORT'")
                                   << 2;
    QTest::newRow("unanswered twice") << QList<QByteArray>{"", ""} << QList<QByteArray>{} << QStringLiteral("No Femtomes receiver answered at 115200 baud")
                                      << 2;
}

void tst_FemtoProtocol::startListRunsTwice()
{
    QFETCH(QList<QByteArray>, unlogReplies);
    QFETCH(QList<QByteArray>, versionReplies);
    QFETCH(QString, message);
    QFETCH(int, unlogSent);

    FemtoHarness harness;
    harness.receiver.scripted.insert("UNLOGALL", unlogReplies);
    harness.receiver.scripted.insert("VERSION", versionReplies);
    quint32 baud = 0;
    const bool configured = harness.configure(surveyIn(), baud);
    QCOMPARE(configured, message.isEmpty());
    QCOMPARE(harness.channel().failureText(), message);
    QCOMPARE(int(harness.receiver.commands.count("UNLOGALL THISPORT")), unlogSent);
    // A start list that fails twice must stop the configuration before the survey commands.
    if (!configured) {
        QVERIFY(!harness.receiver.commands.contains("POSAVE ON"));
    }
}

void tst_FemtoProtocol::fixedBase_data()
{
    QTest::addColumn<QByteArray>("fixReply");
    QTest::addColumn<QString>("message");

    QTest::newRow("reply with <") << QByteArray("<FIX OK") << QString();
    QTest::newRow("reply without <") << QByteArray("FIX OK") << QString();
    QTest::newRow("refused") << QByteArray("<ERROR:position") << QStringLiteral("Femtomes receiver rejected 'FIX POSITION (fixed position)'");
    // Both lines arrive in one delivery. The refusal comes first and decides the outcome, so the
    // later acknowledgement must not rescue the command.
    QTest::newRow("refused, then acknowledged") << QByteArray("<ERROR\r\n<FIX OK")
                                                << QStringLiteral("Femtomes receiver rejected 'FIX POSITION (fixed position)'");
}

void tst_FemtoProtocol::fixedBase()
{
    QFETCH(QByteArray, fixReply);
    QFETCH(QString, message);
    FemtoHarness harness;
    harness.receiver.scripted.insert("FIX", {fixReply});
    quint32 baud = 0;
    QCOMPARE(harness.configure(fixedBaseConfig(), baud), message.isEmpty());
    QCOMPARE(harness.channel().failureText(), message);
    if (!message.isEmpty()) {
        QVERIFY(!harness.protocol->isReady());
        QVERIFY(!harness.receiver.commands.contains("LOG RTCM 1"));
        return;
    }
    // The comparison fixes the full order: the start list, the undulation before the position, and
    // RTCM output last.
    QCOMPARE(harness.receiver.commands,
             (QList<QByteArray>{"UNLOGALL THISPORT", "VERSION", "UNDULATION USER 0", "FIX POSITION -33.86881234 151.20931234 58.12346", "LOG GPGGA 1",
                                "LOG RTCM 1"}));
    QVERIFY(harness.protocol->isReady());
    QVERIFY(harness.protocol->rtcmStarted());
    harness.feed({});
    const GPSSurveyReport report = harness.surveys().last();
    QVERIFY(report.valid);
    QVERIFY(!report.active);
    QCOMPARE(report.durationS, 0);
    QCOMPARE(report.latitude, -33.86881234);
    QCOMPARE(report.longitude, 151.20931234);
    // The reported altitude is the configured value, not the 58.12346 that was sent to the
    // receiver.
    QCOMPARE(report.altitude, 58.123456);

    harness.feed(rtcm1005Frame());
    QCOMPARE(harness.events<GPSRtcmFrameEvent>().size(), 1);
}

void tst_FemtoProtocol::surveyEndsWithFixQualitySeven()
{
    FemtoHarness harness;
    quint32 baud = 0;
    QVERIFY(harness.configure(surveyIn(), baud));
    QCOMPARE(harness.receiver.commands, (QList<QByteArray>{"UNLOGALL THISPORT", "VERSION", "POSAVE ON", "LOG GPGGA 1"}));
    harness.feed({});
    QVERIFY(harness.surveys().last().active);
    QCOMPARE(harness.surveys().last().durationS, 0);

    // Elapsed whole seconds are reported once each.
    for (int i = 0; i < 3; ++i) {
        // Three steps of 0.3 s make 0.9 s, which still counts as 0 whole seconds. The 2 s added
        // after the loop bring the total to about 2.9 s, reported as 2.
        harness.link.nowUs += 300'000;
        harness.receive(QByteArray(kGgaSingle) + "\r\n");
    }
    QCOMPARE(harness.surveys().last().durationS, 0);
    harness.link.nowUs += 2'000'000;
    harness.receive(QByteArray(kGgaSingle) + "\r\n");
    // Taken before the final sentence so that the check below can tell a new report from the last
    // one of the running survey.
    const qsizetype before = harness.surveys().size();
    QCOMPARE(harness.surveys().last().durationS, 2);
    QVERIFY(harness.surveys().last().active);

    // Fix quality 7: the survey ends with the ellipsoidal height; RTCM output waits for service.
    harness.link.arrive(1000, QByteArray(kGgaSurveyDone) + "\r\n");
    harness.channel().pump(5);
    QVERIFY(harness.protocol->rtcmPending());
    QVERIFY(!harness.receiver.commands.contains("LOG RTCM 1"));
    const GPSSurveyReport done = harness.surveys().last();
    QVERIFY(harness.surveys().size() > before);
    QVERIFY(done.valid);
    QVERIFY(!done.active);
    QCOMPARE(done.durationS, 2);
    QVERIFY(qAbs(done.latitude - 47.5) < 1e-9);
    QVERIFY(qAbs(done.longitude - 8.5) < 1e-9);
    // 400.0 m above the geoid plus 47.3 m of separation gives 447.3 m. Likewise 4730.000000 is 47
    // degrees and 30 minutes, or 47.5.
    QVERIFY(qAbs(done.altitude - 447.3) < 1e-9);

    // The output command goes out here, not while the sentence is being received; its
    // acknowledgement turns pending into started.
    harness.channel().runService();
    QCOMPARE(harness.receiver.commands.count("LOG RTCM 1"), 1);
    QVERIFY(harness.protocol->rtcmStarted());
    QVERIFY(!harness.protocol->rtcmPending());
    // Later fix-quality-7 sentences neither end a survey again nor send the command again.
    harness.receive(QByteArray(kGgaSurveyDone) + "\r\n");
    harness.channel().runService();
    QCOMPARE(harness.receiver.commands.count("LOG RTCM 1"), 1);
}

void tst_FemtoProtocol::fixQualitySevenOutsideTheSurvey()
{
    // Any talker: a GP sentence ends the survey like a GN one.
    {
        FemtoHarness harness;
        quint32 baud = 0;
        QVERIFY(harness.configure(surveyIn(), baud));
        // runService is not called in this block, so the pending state remains visible to the
        // check.
        harness.receive(QByteArray(kGgaSurveyDoneGP) + "\r\n");
        QVERIFY(harness.protocol->rtcmPending());
    }
    // A fixed base runs no survey timer: fix quality 7 changes nothing.
    {
        FemtoHarness harness;
        quint32 baud = 0;
        QVERIFY(harness.configure(fixedBaseConfig(), baud));
        harness.receive(QByteArray(kGgaSurveyDone) + "\r\n");
        QVERIFY(!harness.protocol->rtcmPending());
    }
    // A survey-in list that failed leaves no survey to end.
    {
        FemtoHarness harness;
        harness.receiver.scripted.insert("POSAVE", {"<ERROR"});
        quint32 baud = 0;
        // One refusal is enough to fail, so this list is not run twice like the start list: a
        // second POSAVE would have received the default OK.
        QVERIFY(!harness.configure(surveyIn(), baud));
        QCOMPARE(harness.channel().failureText(), QStringLiteral("Femtomes receiver rejected 'POSAVE ON'"));
    }
    // A broken GGA is ignored entirely.
    {
        FemtoHarness harness;
        quint32 baud = 0;
        QVERIFY(harness.configure(surveyIn(), baud));
        // The checksums of both sentences match their text, so they are rejected for their
        // content: an altitude that is not a number here, and missing fields in the next.
        harness.receive("$GNGGA,120000,4730.000000,N,00830.000000,E,7,12,0.8,abc,M,47.3,M,,*17\r\n");
        harness.receive("$GNGGA,1,2*4B\r\n");
        QVERIFY(!harness.protocol->rtcmPending());
        QVERIFY(!harness.channel().hasFailed());
    }
}

void tst_FemtoProtocol::probe()
{
    FemtoHarness harness;
    harness.receiver.scripted.insert("VERSION", {"", "<VERSION OK"});
    QVERIFY(harness.protocol->probe(harness.channel()));
    // The first VERSION meets silence and the second is answered, so one lost reply does not make
    // the probe fail.
    QCOMPARE(harness.receiver.commands.count("VERSION"), 2);

    FemtoHarness silent;
    // Three silences are scripted but two are used, which shows that the probe gives up after its
    // second try.
    silent.receiver.scripted.insert("VERSION", {"", "", ""});
    QVERIFY(!silent.protocol->probe(silent.channel()));
    QCOMPARE(silent.receiver.commands.count("VERSION"), 2);
}

QTEST_GUILESS_MAIN(tst_FemtoProtocol)
#include "tst_FemtoProtocol.moc"
