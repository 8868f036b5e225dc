/*
 * Runs Ashtech::Protocol against a scripted link on a fake clock and checks the commands it
 * writes, the events it publishes and the failure text it leaves. A test queues the expected
 * exchanges, calls configure(), schedules receiver output with link.arrive() and lets run() pump
 * the time through; the decoder tests skip configuration and push bytes in with feed(). Expected
 * steps must be queued before the pump that triggers them. Events add up over the life of a
 * harness, so tests compare totals or look at the last one.
 */
#include <QtCore/QDateTime>
#include <QtTest/QTest>

#include <cmath>

#include "AshtechProtocol.h"
#include "GPSProtocolHarness.h"
#include "NMEATestSentences.h"

using NMEATest::sentence;

namespace {

using AshtechStep = GPSTranscriptStep;

QByteArray pashrAck()
{
    return sentence("PASHR,ACK");
}

QByteArray pashrNak()
{
    return sentence("PASHR,NAK");
}

// Start-up commands in the order the protocol has to send them; {port} stands for the letter from
// the PRT reply. A change to the protocol's start-up sequence must be mirrored here.
const QList<QByteArray> kStartup = {"$PASHS,POP,20",           "$PASHS,SNS,SOL",           "$PASHS,NME,ALL,{port},OFF",
                                    "$PASHS,ATM,ALL,{port},OFF", "$PASHS,OUT,{port},ON",   "$PASHS,NME,ZDA,{port},ON,3",
                                    "$PASHS,NME,GST,{port},ON,3", "$PASHS,NME,POS,{port},ON,0.05", "$PASHS,NME,GSV,{port},ON,1"};
// Expected only once the base position stands, after a fixed position is accepted or a survey has
// finished. Position output is first slowed from every 0.05 s to every 0.2 s, then the RTCM 3
// messages are switched on.
const QList<QByteArray> kCorrections = {"$PASHS,NME,POS,{port},ON,0.2", "$PASHS,RT3,1074,{port},ON,1", "$PASHS,RT3,1084,{port},ON,1",
                                        "$PASHS,RT3,1094,{port},ON,1",  "$PASHS,RT3,1114,{port},ON,1", "$PASHS,RT3,1124,{port},ON,1",
                                        "$PASHS,RT3,1006,{port},ON,1",  "$PASHS,RT3,1033,{port},ON,31", "$PASHS,RT3,1013,{port},ON,1",
                                        "$PASHS,RT3,1029,{port},ON,1",  "$PASHS,RT3,1230,{port},ON",   "$PASHS,RT3,1005,{port},ON,1",
                                        "$PASHS,RT3,1077,{port},ON,1",  "$PASHS,RT3,1087,{port},ON,1"};

// Turns a command table into steps that are each answered with an ACK. For port B,
// "$PASHS,NME,ZDA,{port},ON,3" is expected as "$PASHS,NME,ZDA,B,ON,3"; commands without the
// placeholder pass unchanged.
QList<AshtechStep> ashtechAcknowledged(const QList<QByteArray> &table, char port)
{
    QList<AshtechStep> steps;
    // Taken by value because replace() edits the string in place and the tables are const.
    for (QByteArray command : table) {
        steps.append(AshtechStep{command.replace("{port}", QByteArray(1, port)) + "\r\n", {pashrAck()}});
    }
    return steps;
}

/// Port query, identification and the start-up outputs of a receiver on the port.
QList<AshtechStep> ashtechConfiguration(char port = 'A', const QByteArray &identity = "MB2")
{
    // The port query has to come first, since its reply supplies the letter for all port commands.
    // The code behind the letter is 9 at 115200 baud; the slow receiver test uses 5 for 9600.
    QList<AshtechStep> steps = {
        AshtechStep{"$PASHQ,PRT\r\n", {sentence("PASHR,PRT," + QByteArray(1, port) + ",9")}},
        AshtechStep{"$PASHQ,RID\r\n", {sentence("PASHR,RID," + identity + ",1.02,,,")}},
    };
    return steps + ashtechAcknowledged(kStartup, port);
}

/// "$PASHR,POS," with 19 fields.
QByteArray pashrPos(int mode, const QByteArray &time, const QByteArray &latitude = "4724.0000000", const QByteArray &height = "450.123")
{
    // The default position is 47 degrees 24 minutes north, 8 degrees 32 minutes east, the same
    // point as ashtechFixedBase(). After the height come course 90.0, speed 1.0 knot, and further
    // on HDOP 0.9 and VDOP 1.2, which positionModes() checks.
    return sentence("PASHR,POS," + QByteArray::number(mode) + ",12," + time + "," + latitude + ",N,00832.0000000,E," + height
                    + ",,090.0,001.0,,,0.9,1.2,,1.02");
}

// The date is passed as three fields already joined by commas, day first, such as 16,12,2026. The
// zero zone offset makes the time UTC.
QByteArray zdaSentence(const QByteArray &time, const QByteArray &date)
{
    return sentence("GPZDA," + time + "," + date + ",00,00");
}

QByteArray receiptSentence(const QByteArray &fields)
{
    return sentence("PASHR,RECEIPT,POS,AVG," + fields);
}

qint64 utcUs(const QDate &date, const QTime &time)
{
    // Qt counts in milliseconds, so the half seconds and tenths used in the tables survive
    // exactly.
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() * 1000;
}

GPSConfig ashtechFixedBase()
{
    GPSConfig config;
    // The longitude is 8 degrees 32 minutes, so the position command must spell it as
    // 832.00000000.
    config.baseStation.mode = GPSBaseFixed{47.4, 8.0 + 32.0 / 60.0, 450.0, 0.5f};
    return config;
}

GPSConfig ashtechSurveyIn(qint64 seconds = 60)
{
    GPSConfig config;
    // The seconds reappear in the "$PASHS,POS,AVG" command, and receipts have to name the same
    // interval to count.
    config.baseStation.mode = GPSBaseSurveyIn{2.0, seconds};
    return config;
}

// Joins protocol, scripted link and transcript. The transcript starts empty and each test appends
// the exchanges it expects; it can take the link in the initialiser list because the base class is
// built first.
struct AshtechHarness : GPSProtocolHarness<Ashtech::Protocol>
{
    AshtechHarness() : GPSProtocolHarness(gpsFamilyOf(GPSType::trimble), std::make_unique<Ashtech::Protocol>()), transcript(link, {}) {}

    bool configure(const GPSConfig &config, quint32 requested = 115200)
    {
        // Kept in a member because configure() writes the rate it settled on back into it: a
        // request of 0 ends as 115200 in the slow receiver test.
        baud = requested;
        return protocol->configure(channel(), config, baud);
    }

    /// Pumps the fake clock on for the time, the way the worker does.
    void run(qint64 forUs)
    {
        const qint64 until = link.nowUs + forUs;
        while (link.nowUs < until && !channel().hasFailed()) {
            // The wait is in whole milliseconds and at least 1: with 400 us left the division
            // gives 0, and a zero wait might not move the clock towards the deadline. A failed
            // channel ends the loop early.
            protocol->pump(channel(), quint32(qMax<qint64>((until - link.nowUs) / 1000, 1)));
        }
    }

    // Compares beginnings only, so a short prefix such as "$PASHS,RT3" covers a whole group of
    // commands.
    bool wrote(const QByteArray &prefix) const
    {
        for (const QByteArray &line : writtenLines()) {
            if (line.startsWith(prefix)) {
                return true;
            }
        }
        return false;
    }

    GPSTranscriptRunner transcript;
    quint32 baud = 0;
};

} // namespace

// Qt Test calls a slot once per row of the table filled by its _data partner. Each run builds its
// own harness, so no state passes between rows or tests.
class AshtechProtocolTest : public QObject
{
    Q_OBJECT

private slots:
    void receiverAt115200GetsNoRateChangeAndItsPortLetter();
    void slowReceiverIsMovedTo115200();
    void portRepliesAndIdentities_data();
    void portRepliesAndIdentities();
    void fixedBaseRelaysCorrectionsOnlyOnceConfirmed();
    void surveyRunsOnReceiptsAndIgnoresEarlyAndStaleOnes();
    void failedSurveyEnablesNoCorrections();
    void positionModes_data();
    void positionModes();
    void fixTimeTakesTheDayOfTheLastZda_data();
    void fixTimeTakesTheDayOfTheLastZda();
    void gstPairsOnlyWithItsFix();
    void fixedPositionText_data();
    void fixedPositionText();
    void receipts_data();
    void receipts();
    void malformedSentencesAreIgnored_data();
    void malformedSentencesAreIgnored();
    void detectionEvidence();
};

// Port B rather than the usual A shows that the letter is taken from the reply. The identity
// carries a version behind the model name and must still be accepted.
void AshtechProtocolTest::receiverAt115200GetsNoRateChangeAndItsPortLetter()
{
    AshtechHarness h;
    h.transcript.append(ashtechConfiguration('B', "MB2 V1.02"));
    QVERIFY2(h.configure(ashtechFixedBase()), qPrintable(h.channel().failureText()));
    QVERIFY2(h.transcript.complete(), qPrintable(h.transcript.report()));
    QCOMPARE(h.baud, 115200u);
    QCOMPARE(h.protocol->portLetter(), 'B');
    QVERIFY(h.wrote("$PASHS,NME,ALL,B,OFF"));
    QVERIFY(!h.wrote("$PASHS,SPD"));
    // The link is set once to the requested rate and never again.
    QCOMPARE(h.link.rateChanges, QList<quint32>{115200});
    QCOMPARE(h.protocol->receiverIdentity(), QStringLiteral("MB2 V1.02"));
    QVERIFY(h.protocol->isReady());
    h.channel().flushEvents(); // timed events leave with the next pump
    const QList<GPSSurveyReport> reports = h.events<GPSSurveyReport>();
    QCOMPARE(reports.size(), 1);
    // A fixed base counts as active but not valid until the receiver has reported a position and
    // accepted the command.
    QVERIFY(reports[0].active && !reports[0].valid);
}

// A requested rate of 0 leaves the choice to the protocol, which starts at 9600. The speed command
// gets no answer, so the protocol must go on without an ACK and prove the new rate by asking for
// the port again.
void AshtechProtocolTest::slowReceiverIsMovedTo115200()
{
    AshtechHarness h;
    // Heard only at 9600 until it is told to switch, then only at 115200.
    QList<AshtechStep> steps = {AshtechStep{"$PASHQ,PRT\r\n", {sentence("PASHR,PRT,A,5")}, 5'000, AshtechStep::Fault::None, 1, 9600},
                         AshtechStep{"$PASHS,SPD,A,9\r\n", {}, 0, AshtechStep::Fault::NoReply}};
    steps.append(ashtechConfiguration());
    // Step 2 is that second port query, the first step of the regular configuration; it may be
    // answered only at the new rate.
    steps[2].baud = 115200;
    h.transcript.append(steps);
    QVERIFY2(h.configure(ashtechFixedBase(), 0), qPrintable(h.channel().failureText()));
    QVERIFY2(h.transcript.complete(), qPrintable(h.transcript.report()));
    QCOMPARE(h.link.rateChanges, (QList<quint32>{9600, 115200}));
    QCOMPARE(h.baud, 115200u);
    // The speed command itself has to leave at the old rate, the only one the receiver hears at
    // that point.
    QCOMPARE(h.link.writeRates[h.link.writes.indexOf("$PASHS,SPD,A,9\r\n")], 9600u);
}

void AshtechProtocolTest::portRepliesAndIdentities_data()
{
    QTest::addColumn<QByteArray>("portReply");
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<QString>("failure"); // empty: configured

    QTest::newRow("MB2 passes") << sentence("PASHR,PRT,A,9") << QByteArray("MB2") << QString();
    // The model name is compared with regard to case, and the failure text repeats the name as the
    // receiver sent it.
    QTest::newRow("lower-case mb2 does not")
        << sentence("PASHR,PRT,A,9") << QByteArray("mb2") << QStringLiteral("Trimble mb2 cannot run as an RTK base station; only the MB-Two can");
    QTest::newRow("another receiver") << sentence("PASHR,PRT,A,9") << QByteArray("ProFlex800")
                                      << QStringLiteral("Trimble ProFlex800 cannot run as an RTK base station; only the MB-Two can");
    // One field too many makes the reply unusable, so the result is the same as if nothing had
    // answered.
    QTest::newRow("port reply with four commas") << sentence("PASHR,PRT,A,9,1") << QByteArray("MB2")
                                                 << QStringLiteral("No Trimble receiver answered at 115200 baud");
    // A NAK proves that a receiver is there, so this is reported as a refusal and not as silence.
    QTest::newRow("port query refused") << pashrNak() << QByteArray("MB2") << QStringLiteral("Trimble receiver rejected '$PASHQ,PRT'");
}

void AshtechProtocolTest::portRepliesAndIdentities()
{
    QFETCH(QByteArray, portReply);
    QFETCH(QByteArray, identity);
    QFETCH(QString, failure);
    AshtechHarness h;
    // Standing replies replace the transcript here, because how far configuration gets differs
    // from row to row. The "$PASHS," entry answers every set command.
    h.link.reply("$PASHQ,PRT", portReply, 5'000);
    h.link.reply("$PASHQ,RID", sentence("PASHR,RID," + identity + ",1.02"), 5'000);
    h.link.reply("$PASHS,", pashrAck(), 5'000);
    // Success, an empty failure text and readiness have to agree in each row.
    QCOMPARE(h.configure(ashtechFixedBase()), failure.isEmpty());
    QCOMPARE(h.channel().failureText(), failure);
    QCOMPARE(h.protocol->isReady(), failure.isEmpty());
}

void AshtechProtocolTest::fixedBaseRelaysCorrectionsOnlyOnceConfirmed()
{
    AshtechHarness h;
    h.transcript.append(ashtechConfiguration('C'));
    QVERIFY(h.configure(ashtechFixedBase()));
    const QByteArray rtcm = NMEATest::rtcmFrame(1077, 20);

    // Before the receiver reports a position nothing is commanded and nothing relayed.
    h.link.arrive(10'000, rtcm);
    h.run(100'000);
    QVERIFY(h.events<GPSRtcmFrameEvent>().isEmpty());
    QVERIFY(!h.wrote("$PASHS,POS,"));

    // Degrees and minutes are run together: 47.4 becomes 47 * 100 + 0.4 * 60 = 4724. The position
    // has to be acknowledged before the correction outputs follow.
    h.transcript.append(AshtechStep{"$PASHS,POS,4724.00000000,N,832.00000000,E,450.00000,PC1\r\n", {pashrAck()}});
    h.transcript.append(ashtechAcknowledged(kCorrections, 'C'));
    h.link.arrive(10'000, pashrPos(0, "101010.00"));
    h.run(500'000);
    QVERIFY2(h.transcript.complete(), qPrintable(h.transcript.report()));
    QVERIFY(!h.channel().hasFailed());
    const QList<GPSSurveyReport> reports = h.events<GPSSurveyReport>();
    // One report comes from configure(), the second from the accepted position.
    QCOMPARE(reports.size(), 2);
    QVERIFY(reports[1].valid && !reports[1].active);
    QCOMPARE(reports[1].latitude, 47.4);
    // The receiver's own sentence says 450.123, so 450.0 shows that the report carries the
    // configured position and not the measured one.
    QCOMPARE(reports[1].altitude, 450.0);

    h.link.arrive(10'000, rtcm);
    h.run(100'000);
    QCOMPARE(h.events<GPSRtcmFrameEvent>().size(), 1);
    QCOMPARE(h.events<GPSRtcmFrameEvent>()[0].frame, rtcm);

    // A later position changes nothing: the base is applied once.
    const int writes = h.link.writes.size();
    h.link.arrive(10'000, pashrPos(0, "101011.00"));
    h.run(100'000);
    // The count of writes is compared, so any extra command would show, not just a repeated
    // position.
    QCOMPARE(h.link.writes.size(), writes);
}

// Runs the same survey twice, with a start receipt that is too old and with one that fits.
void AshtechProtocolTest::surveyRunsOnReceiptsAndIgnoresEarlyAndStaleOnes()
{
    for (const bool stale : {true, false}) {
        AshtechHarness h;
        h.transcript.append(ashtechConfiguration());
        QVERIFY(h.configure(ashtechSurveyIn(60)));

        // The ZDA sentence below puts the receiver's clock at 10:00:00. A start at 09:59:59 lies
        // before that and is stale; 10:00:01 lies after it.
        const QByteArray startTime = stale ? "095959.00" : "100001.00";
        h.transcript.append(AshtechStep{"$PASHS,POS,AVG,60\r\n", {receiptSentence("STARTED,INTERVAL,60," + startTime + ",16.12.2026")}});
        // The two further commands are expected only after an accepted start. In the stale case
        // the protocol has to stop at the receipt.
        if (!stale) {
            h.transcript.append(ashtechAcknowledged({"$PASHS,ANP,OWN,TRM55971.00", "$PASHS,STI,0001"}, 'A'));
        }
        // ZDA goes first because it supplies the clock the receipt is judged by; the position
        // behind it sets off the survey command.
        h.link.arrive(10'000, zdaSentence("100000.00", "16,12,2026") + pashrPos(0, "100000.00"));
        h.run(600'000);
        QVERIFY2(h.transcript.complete(), qPrintable(h.transcript.report()));
        if (stale) {
            // A receipt from before the receiver's own clock says now belongs to another command.
            QCOMPARE(h.channel().failureText(), QStringLiteral("No matching Ashtech survey-start receipt"));
            continue;
        }
        QVERIFY2(!h.channel().hasFailed(), qPrintable(h.channel().failureText()));

        // Seconds of averaging are reported as positions come in.
        h.link.arrive(1'000'000, zdaSentence("100002.00", "16,12,2026") + pashrPos(0, "100002.00"));
        h.run(1'100'000);
        QVERIFY(h.events<GPSSurveyReport>().last().durationS >= 1);
        QVERIFY(h.events<GPSSurveyReport>().last().active);

        // Finished 30 s after the start: earlier than the interval, so not the end.
        h.link.arrive(10'000, receiptSentence("60,FINISHED,100031.00,16.12.2026,4724.000,N,00832.000,E,450.1,OK,1,0.02"));
        h.run(100'000);
        QVERIFY(h.events<GPSSurveyReport>().last().active);
        QVERIFY(h.events<GPSRtcmFrameEvent>().isEmpty());

        h.transcript.append(ashtechAcknowledged(kCorrections, 'A'));
        // 10:01:02 is 61 s after the start at 10:00:01 and so covers the 60 s interval, which the
        // receipt at 10:00:31 did not.
        h.link.arrive(10'000, receiptSentence("60,FINISHED,100102.00,16.12.2026,4724.000,N,00832.000,E,450.1,OK,1,0.02"));
        h.run(500'000);
        QVERIFY2(h.transcript.complete(), qPrintable(h.transcript.report()));
        const GPSSurveyReport done = h.events<GPSSurveyReport>().last();
        QVERIFY(done.valid && !done.active);
        // 4724.000 is converted as 47 + 24 / 60, which need not give the same double as the
        // literal 47.4, hence the tolerance.
        QVERIFY(qAbs(done.latitude - 47.4) < 1e-12);
        // The receipt does contain a height of 450.1, but the report must leave the altitude open.
        QVERIFY(std::isnan(done.altitude));

        // The same kind of frame is relayed now that the survey is valid.
        h.link.arrive(10'000, NMEATest::rtcmFrame(1005));
        h.run(100'000);
        QCOMPARE(h.events<GPSRtcmFrameEvent>().size(), 1);
    }
}

void AshtechProtocolTest::failedSurveyEnablesNoCorrections()
{
    AshtechHarness h;
    h.transcript.append(ashtechConfiguration());
    h.transcript.append(AshtechStep{"$PASHS,POS,AVG,30\r\n", {receiptSentence("STARTED,INTERVAL,30,100001.00,16.12.2026")}});
    h.transcript.append(ashtechAcknowledged({"$PASHS,ANP,OWN,TRM55971.00", "$PASHS,STI,0001"}, 'A'));
    QVERIFY(h.configure(ashtechSurveyIn(30)));
    h.link.arrive(10'000, zdaSentence("100000.00", "16,12,2026") + pashrPos(0, "100000.00"));
    h.run(600'000);
    // A receipt for another interval is not ours.
    h.link.arrive(10'000, receiptSentence("45,FINISHED,100040.00,16.12.2026,ERR"));
    h.run(100'000);
    QVERIFY(h.events<GPSSurveyReport>().last().active);
    // 10:00:40 is 39 s after the start, past the 30 s interval, so it is ERR that decides the
    // outcome. The RTCM frame follows in the same read to show that a failed finish does not open
    // the relay.
    h.link.arrive(10'000, receiptSentence("30,FINISHED,100040.00,16.12.2026,ERR") + NMEATest::rtcmFrame(1005));
    h.run(500'000);
    QVERIFY2(h.transcript.complete(), qPrintable(h.transcript.report()));
    const GPSSurveyReport done = h.events<GPSSurveyReport>().last();
    // Neither flag set means the survey is over without a result, unlike a running one, which
    // stays active.
    QVERIFY(!done.valid && !done.active);
    QVERIFY(h.events<GPSRtcmFrameEvent>().isEmpty());
    QVERIFY(!h.wrote("$PASHS,RT3"));
}

// Maps the mode number of the position sentence to a fix quality and tells whether such a fix lets
// the fixed base be applied.
void AshtechProtocolTest::positionModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("latitude");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("startsBase");

    QTest::newRow("autonomous") << 0 << QByteArray("4724.0000000") << int(GPSFixQuality::Fix3D) << true;
    QTest::newRow("differential") << 1 << QByteArray("4724.0000000") << int(GPSFixQuality::Differential) << true;
    QTest::newRow("float") << 12 << QByteArray("4724.0000000") << int(GPSFixQuality::RTKFloat) << true;
    QTest::newRow("fixed") << 23 << QByteArray("4724.0000000") << int(GPSFixQuality::RTKFixed) << true;
    QTest::newRow("mode 5 dead reckoning") << 5 << QByteArray("4724.0000000") << int(GPSFixQuality::Extrapolated) << true;
    // A mode without a known meaning still carries a position and starts the base; only the row
    // without a latitude does not.
    QTest::newRow("mode 4 unknown") << 4 << QByteArray("4724.0000000") << int(GPSFixQuality::Unknown) << true;
    QTest::newRow("no latitude") << 0 << QByteArray() << int(GPSFixQuality::NoFix) << false;
}

void AshtechProtocolTest::positionModes()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, latitude);
    QFETCH(int, quality);
    QFETCH(bool, startsBase);
    AshtechHarness h;
    h.link.reply("$PASHQ,PRT", sentence("PASHR,PRT,A,9"), 5'000);
    h.link.reply("$PASHQ,RID", sentence("PASHR,RID,MB2,1.02"), 5'000);
    h.link.reply("$PASHS,", pashrAck(), 5'000);
    QVERIFY(h.configure(ashtechFixedBase()));
    h.link.arrive(10'000, pashrPos(mode, "101010.00", latitude));
    h.run(500'000);
    const QList<GPSPositionEvent> positions = h.events<GPSPositionEvent>();
    // The row without a latitude also yields an event, with its quality set to NoFix and the other
    // fields filled in.
    QCOMPARE(positions.size(), 1);
    QCOMPARE(positions[0].fixQuality, quality);
    QCOMPARE(positions[0].satellitesUsed, std::optional<quint8>(12));
    QCOMPARE(positions[0].hdop, 0.9f);
    QCOMPARE(positions[0].vdop, 1.2f);
    // The sentence gives 1.0 knot; one m/s is 1.9438446 knots, so about 0.514 m/s is expected.
    QCOMPARE(positions[0].groundSpeed, float(1.0 / 1.9438446));
    QVERIFY(positions[0].velocityValid);
    // The height in this sentence is taken as ellipsoidal, so the altitude above sea level stays
    // unset instead of repeating it.
    QVERIFY(std::isnan(positions[0].altitudeMsl));
    QCOMPARE(positions[0].ellipsoidHeight, 450.123);
    QCOMPARE(h.wrote("$PASHS,POS,4724"), startsBase);
}

// The position sentence has no date, so the day comes from the last ZDA and must be moved when
// midnight lies between the two. The ZDA at 00:00:01 on the 17th with a fix at 23:59:59 gives the
// 16th, two seconds earlier, and not a time nearly a day ahead.
void AshtechProtocolTest::fixTimeTakesTheDayOfTheLastZda_data()
{
    QTest::addColumn<QByteArray>("zdaTime");
    QTest::addColumn<QByteArray>("zdaDate");
    QTest::addColumn<QByteArray>("fixTime");
    QTest::addColumn<qint64>("utc");

    QTest::newRow("just before midnight, ZDA after it") << QByteArray("000001.00") << QByteArray("17,12,2026") << QByteArray("235959.00")
                                                        << utcUs(QDate(2026, 12, 16), QTime(23, 59, 59));
    QTest::newRow("just after midnight, ZDA before it") << QByteArray("235959.00") << QByteArray("16,12,2026") << QByteArray("000001.00")
                                                        << utcUs(QDate(2026, 12, 17), QTime(0, 0, 1));
    QTest::newRow("same day") << QByteArray("120000.00") << QByteArray("31,12,2026") << QByteArray("120000.50")
                              << utcUs(QDate(2026, 12, 31), QTime(12, 0, 0, 500));
    QTest::newRow("year end") << QByteArray("000000.20") << QByteArray("01,01,2027") << QByteArray("235959.80")
                              << utcUs(QDate(2026, 12, 31), QTime(23, 59, 59, 800));
    QTest::newRow("ZDA before 2009 gives no time") << QByteArray("120000.00") << QByteArray("01,01,2008") << QByteArray("120000.00")
                                                   << qint64(0);
}

void AshtechProtocolTest::fixTimeTakesTheDayOfTheLastZda()
{
    QFETCH(QByteArray, zdaTime);
    QFETCH(QByteArray, zdaDate);
    QFETCH(QByteArray, fixTime);
    QFETCH(qint64, utc);
    AshtechHarness h;
    // Fed without configure(), as decoding does not depend on it.
    h.feed(zdaSentence(zdaTime, zdaDate));
    h.feed(pashrPos(0, fixTime));
    QCOMPARE(h.events<GPSPositionEvent>().last().utcTimeUs, utc);

    // Five seconds later the ZDA no longer vouches for the day.
    h.link.nowUs += 5'100'000;
    h.feed(pashrPos(0, fixTime));
    QCOMPARE(h.events<GPSPositionEvent>().last().utcTimeUs, 0);
}

void AshtechProtocolTest::gstPairsOnlyWithItsFix()
{
    AshtechHarness h;
    h.feed(pashrPos(0, "101010.00"));
    QVERIFY(std::isnan(h.events<GPSPositionEvent>().last().horizontalAccuracy));

    // One second older than the fix, so it must not bring out a new position.
    const quint32 other = h.feed(sentence("GPGST,101009.00,1.0,0.5,0.4,10.0,0.30,0.40,0.60"));
    QCOMPARE(other & GPSEventBatch::PositionDecoded, 0u);
    QCOMPARE(h.events<GPSPositionEvent>().size(), 1);

    h.link.nowUs += 50'000;
    // The accuracy sentence comes after its fix, so the position is published a second time with
    // the accuracies filled in.
    const quint32 paired = h.feed(sentence("GPGST,101010.00,1.0,0.5,0.4,10.0,0.30,0.40,0.60"));
    QVERIFY(paired & GPSEventBatch::PositionDecoded);
    QCOMPARE(h.events<GPSPositionEvent>().last().horizontalAccuracy, 0.5f);
    QCOMPARE(h.events<GPSPositionEvent>().last().verticalAccuracy, 0.6f);

    // The next fix of the same second keeps them; one of the next second has none yet.
    h.feed(pashrPos(0, "101010.00"));
    QCOMPARE(h.events<GPSPositionEvent>().last().horizontalAccuracy, 0.5f);
    h.feed(pashrPos(0, "101011.00"));
    QVERIFY(std::isnan(h.events<GPSPositionEvent>().last().horizontalAccuracy));
    // GGA is read only until the receiver's own position sentence is seen.
    QCOMPARE(h.feed(sentence("GPGGA,101012.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")) & GPSEventBatch::PositionDecoded, 0u);
}

void AshtechProtocolTest::fixedPositionText_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("north east") << 47.4 << 8.5 << 450.0 << QByteArray("$PASHS,POS,4724.00000000,N,830.00000000,E,450.00000,PC1\r\n");
    // 0.8688 * 60 = 52.128 minutes. The sign moves into the letters S and W, while the altitude
    // keeps its own and is rounded to five decimals.
    QTest::newRow("south west") << -33.8688 << -151.2093 << -12.345678 << QByteArray("$PASHS,POS,3352.12800000,S,15112.55800000,W,-12.34568,PC1\r\n");
    // At eight decimals 59.999999999 rounds to 60, which has to carry into the degrees: 10 becomes
    // 11 and is written 1100, and 179 becomes 180.
    QTest::newRow("59.999999999 minutes carry") << (10.0 + 59.999999999 / 60.0) << -(179.0 + 59.9999999996 / 60.0) << 0.0
                                                << QByteArray("$PASHS,POS,1100.00000000,N,18000.00000000,W,0.00000,PC1\r\n");
    // This value has exactly eight decimals, so nothing is rounded up. The longitude 0.25 shows
    // that zero degrees leave only the minutes, without leading zeros.
    QTest::newRow("59.99999999 minutes stay") << (10.0 + 59.99999999 / 60.0) << 0.25 << 1.0
                                              << QByteArray("$PASHS,POS,1059.99999999,N,15.00000000,E,1.00000,PC1\r\n");
    QTest::newRow("equator and meridian") << 0.0 << 0.0 << 8848.86 << QByteArray("$PASHS,POS,0.00000000,N,0.00000000,E,8848.86000,PC1\r\n");
}

void AshtechProtocolTest::fixedPositionText()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, altitude);
    QFETCH(QByteArray, text);
    const QByteArray command = Ashtech::positionCommand(latitude, longitude, altitude);
    QCOMPARE(command, text);
    // Holds for every row: a missed carry would leave minutes of 60 in the text, as in
    // 1060.00000000.
    QVERIFY(!command.contains(",60.") && !command.contains("60.0000"));
}

void AshtechProtocolTest::receipts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");

    // A plus sign before the interval is accepted.
    QTest::newRow("started") << QByteArray("STARTED,INTERVAL,+60,100001.00,16.12.2026") << true;
    QTest::newRow("finished") << QByteArray("60,FINISHED,100101,16.12.2026,4724.000,N,00832.000,E,450.1,OK,1,0.02") << true;
    // A reported failure is still a well-formed receipt; failedSurveyEnablesNoCorrections() relies
    // on it being recognised.
    QTest::newRow("finished with error") << QByteArray("60,FINISHED,100101,16.12.2026,ERR") << true;
    QTest::newRow("interval 0") << QByteArray("STARTED,INTERVAL,0,100001.00,16.12.2026") << false;
    QTest::newRow("date 31 February") << QByteArray("STARTED,INTERVAL,60,100001.00,31.02.2026") << false;
    QTest::newRow("date before 1980") << QByteArray("STARTED,INTERVAL,60,100001.00,16.12.1979") << false;
    QTest::newRow("date with slashes") << QByteArray("STARTED,INTERVAL,60,100001.00,16/12/2026") << false;
    QTest::newRow("time is text") << QByteArray("STARTED,INTERVAL,60,ten,16.12.2026") << false;
    // The comma at the end adds an empty field, which is enough to refuse the receipt.
    QTest::newRow("one field too many") << QByteArray("STARTED,INTERVAL,60,100001.00,16.12.2026,") << false;
    // Minutes run up to but not including 60, even though the position as a whole would still be
    // on the globe.
    QTest::newRow("minutes of 60") << QByteArray("60,FINISHED,100101,16.12.2026,4760.000,N,00832.000,E,450.1,OK,1,0.02") << false;
    QTest::newRow("latitude beyond the pole") << QByteArray("60,FINISHED,100101,16.12.2026,9100.000,N,00832.000,E,450.1,OK,1,0.02") << false;
    QTest::newRow("height with blanks") << QByteArray("60,FINISHED,100101,16.12.2026,4724.000,N,00832.000,E, 450.1,OK,1,0.02") << false;
    QTest::newRow("not OK") << QByteArray("60,FINISHED,100101,16.12.2026,4724.000,N,00832.000,E,450.1,KO,1,0.02") << false;
    QTest::newRow("negative last") << QByteArray("60,FINISHED,100101,16.12.2026,4724.000,N,00832.000,E,450.1,OK,1,-0.02") << false;
    QTest::newRow("hemisphere X") << QByteArray("60,FINISHED,100101,16.12.2026,4724.000,X,00832.000,E,450.1,OK,1,0.02") << false;
}

void AshtechProtocolTest::receipts()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    // Kept in a named variable because the string view below does not own the bytes.
    const QByteArray line = receiptSentence(body);
    const std::optional<NMEAUtils::NMEASentence> parsed = NMEAUtils::parseSentence(std::string_view(line.constData(), size_t(line.size())));
    // The sentence itself has to parse in each row, so a refusal can come only from the receipt
    // check.
    QVERIFY(parsed);
    QCOMPARE(Ashtech::parseSurveyReceipt(*parsed).has_value(), valid);
}

void AshtechProtocolTest::malformedSentencesAreIgnored_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // The empty field before 1.02 is left out, giving 18 fields. The checksum is correct, so the
    // field count alone must cause the refusal.
    QTest::newRow("POS with a field missing") << sentence("PASHR,POS,0,12,101010.00,4724.0000000,N,00832.0000000,E,450.123,,090.0,001.0,,,0.9,1.2,1.02");
    QTest::newRow("POS with text for a number") << pashrPos(0, "101010.00", "47deg");
    // Just past 23, the highest mode positionModes() expects to be accepted.
    QTest::newRow("POS with mode 24") << pashrPos(24, "101010.00");
    // One more than the quint8 satellite count can hold; it must be refused, not wrapped to 0.
    QTest::newRow("POS with 256 satellites")
        << sentence("PASHR,POS,0,256,101010.00,4724.0000000,N,00832.0000000,E,450.123,,090.0,001.0,,,0.9,1.2,,1.02");
    QTest::newRow("POS latitude beyond 90") << pashrPos(0, "101010.00", "9100.0000000");
    // The inserted 0 shifts the checksum digits. A copy is edited because replace() works in
    // place.
    QTest::newRow("POS with a bad checksum") << QByteArray(pashrPos(0, "101010.00")).replace("*", "*0");
    QTest::newRow("over-long line") << QByteArray("$PASHR,POS," + QByteArray(5000, '1') + "\r\n");
    QTest::newRow("ZDA of year 1979") << zdaSentence("101010.00", "16,12,1979");
    QTest::newRow("GST with a field missing") << sentence("GPGST,101010.00,1.0,0.5,0.4,10.0,0.30,0.40");
    // The explicit length keeps the leading NUL byte, which would otherwise end the string at
    // once.
    QTest::newRow("binary noise") << QByteArray("\x00\xff$PASHR\x01,POS\r\n", 16);
}

void AshtechProtocolTest::malformedSentencesAreIgnored()
{
    QFETCH(QByteArray, bytes);
    AshtechHarness h;
    QCOMPARE(h.feed(bytes) & GPSEventBatch::PositionDecoded, 0u);
    QVERIFY(h.events<GPSPositionEvent>().isEmpty());
    // The stream goes on decoding after it.
    QVERIFY(h.feed(pashrPos(0, "101010.00")) & GPSEventBatch::PositionDecoded);
}

// Checks what counts as a sign of this receiver family when a line is examined for detection; an
// empty text means the line says nothing.
void AshtechProtocolTest::detectionEvidence()
{
    const auto evidence = [](const QByteArray &line) {
        GPSFrame frame;
        frame.kind = GPSFrameKind::AsciiLine;
        frame.bytes = line;
        frame.payload = line;
        return QByteArray(Ashtech::describeFrame(frame).data(), qsizetype(Ashtech::describeFrame(frame).size()));
    };
    QCOMPARE(evidence(pashrAck()), QByteArray("$PASHR sentences"));
    // Same text as above but with a checksum that does not match, so it is no evidence.
    QCOMPARE(evidence("$PASHR,ACK*00\r\n"), QByteArray());
    // GGA is common to NMEA receivers in general and cannot single out this family.
    QCOMPARE(evidence(sentence("GPGGA,101012.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")), QByteArray());
    // Ties the function tested above to the family entry, so that detection uses this one.
    QVERIFY(gpsFamilyOf(GPSType::trimble).identifyFrame == &Ashtech::describeFrame);
    QVERIFY(gpsFamilyOf(GPSType::trimble).createProtocol);
}

QTEST_GUILESS_MAIN(AshtechProtocolTest)
#include "tst_AshtechProtocol.moc"
