/*
 * Runs the receiver detector against a scripted link with a simulated clock and checks both the
 * verdict and what the search did to the link. A typical test builds a DetectorRun, scripts what
 * the link sends or how it fails, calls detect(), and then compares the result with the rates set,
 * the bytes written and the evidence collected. The script has to be in place before detect(),
 * which returns when the search has ended. The sweep order and the signature matcher are tested
 * directly, without a link.
 */
#include "GPSReceiverDetector.h"

#include <QtTest/QTest>

#include "GPSTestFamilies.h"
#include "NMEAUtils.h"

Q_DECLARE_METATYPE(GPSDetectionStatus)

namespace {

// The checksum is the XOR of the bytes between $ and *, so the body must be passed without either.
// For PQTMVERNO it comes to 0x58, the value in the query expected further down. Sums below 16 are
// padded, giving 0B rather than B.
QByteArray rdSentence(const QByteArray &body)
{
    quint8 sum = 0;
    for (char c : body) {
        sum ^= quint8(c);
    }
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

struct DetectorRun
{
    GPSScriptedLink link;
    QList<GPSConfigurationEvidence> evidence;

    // Rate 0 sweeps the rates of the families, any other value limits the search to that rate. The
    // detector lives for one call, while link and evidence stay in the run for the test to
    // inspect; a second call would append to the same evidence.
    GPSDetectionResult detect(quint32 rate = 0, QList<const GPSReceiverFamily *> families = GPSTestFamilies::all())
    {
        GPSReceiverDetector detector(families, link.io(), [this](const GPSConfigurationEvidence &record) { evidence.append(record); });
        return detector.detect(rate);
    }
};

} // namespace

class GPSReceiverDetectorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sweepOrder();
    void familyFoundFromItsSignature();
    void standardOutputWithoutAnswerEndsTheSearch();
    void identityQueryAtRequestedRate();
    void probeReplyBetraysAnotherFamily();
    void endingMessages_data();
    void endingMessages();
    void cancelledDuringProbe();
    void signaturesIgnoreProprietaryAndMatchOnce();
};

void GPSReceiverDetectorTest::initTestCase()
{
    // The test family without a protocol says so each time it is probed.
    QLoggingCategory::setFilterRules(QStringLiteral("GPS.Protocols.Runtime.warning=false"));
}

void GPSReceiverDetectorTest::sweepOrder()
{
    QCOMPARE(GPSReceiverDetector::baudSweep(gpsDetectionFamilies()),
             (QList<quint32>{115200, 38400, 460800, 9600, 230400, 921600, 57600, 19200}));
    QCOMPARE(GPSReceiverDetector::baudSweep(GPSTestFamilies::all()), (QList<quint32>{115200, 38400, 460800, 9600}));

    GPSReceiverFamily odd;
    odd.type = GPSType::unicore;
    odd.probeBaudRates = {4800, 38400, 1200};
    // 38400 leads as one of the usual rates; the other two follow in ascending order, not in the
    // order the family lists them.
    QCOMPARE(GPSReceiverDetector::baudSweep({&odd}), (QList<quint32>{38400, 1200, 4800}));
}

void GPSReceiverDetectorTest::familyFoundFromItsSignature()
{
    DetectorRun run;
    // Scripted for 38400 baud, the second rate of the sweep, so 115200 has to be passed without a
    // match first.
    run.link.stream(rdSentence("PASHR,POS,0,08,120000.00,4700.0,N,00800.0,E,400.0,,0.0,0.0,0.0,0.0,0.9,0.6,0.7,,MB2"), 200'000, 38400);
    const GPSDetectionResult result = run.detect();

    QCOMPARE(result.status, GPSDetectionStatus::Detected);
    QCOMPARE(result.family, &GPSTestFamilies::ashtech());
    QCOMPARE(result.baud, 38400u);
    QCOMPARE(result.evidence, QStringLiteral("$PASHR sentences"));
    QVERIFY(result.message.isEmpty());
    QCOMPARE(run.link.rateChanges, (QList<quint32>{115200, 38400}));
    QVERIFY(!run.link.writeRates.contains(38400u)); // recognised while listening, no command at that rate
}

void GPSReceiverDetectorTest::standardOutputWithoutAnswerEndsTheSearch()
{
    DetectorRun run;
    run.link.stream(rdSentence("GPGGA,120000.00,4700.0000,N,00800.0000,E,1,08,0.9,400.0,M,48.0,M,,"), 100'000);
    const GPSDetectionResult result = run.detect();

    QCOMPARE(result.status, GPSDetectionStatus::NotFound);
    QCOMPARE(result.message, QStringLiteral("The receiver sends standard NMEA or RTCM at 115200 baud, but no supported receiver family "
                                            "answered its identification query"));
    // Readable standard output shows that 115200 is the right rate, so the sweep stops there
    // instead of trying 38400.
    QCOMPARE(run.link.rateChanges, QList<quint32>{115200});
    QCOMPARE(run.link.writes, QList<QByteArray>{"$PQTMVERNO*58\r\n"}); // the one candidate with a protocol at that rate
    QCOMPARE(run.evidence.size(), 1);
    QCOMPARE(run.evidence.first().outcome, GPSCommandOutcome::TimedOut);
}

void GPSReceiverDetectorTest::identityQueryAtRequestedRate()
{
    DetectorRun run;
    // The link answers this one command, so the $PASHQ query sent before it runs into its timeout.
    run.link.reply("$PQTMVERNO", "$PQTMVERNO,LG290P03AANR01A03S,2024/06/20,10:00:00*2A\r\n", 40'000, 57600);
    const GPSDetectionResult result = run.detect(57600);

    QCOMPARE(result.status, GPSDetectionStatus::Detected);
    QCOMPARE(result.family, &GPSTestFamilies::quectelLike());
    QCOMPARE(result.baud, 57600u);
    QCOMPARE(result.evidence, QStringLiteral("identity query"));
    QCOMPARE(run.link.rateChanges, QList<quint32>{57600});
    // A requested rate probes every family with rates, though none lists 57600.
    QCOMPARE(run.link.writes, (QList<QByteArray>{"$PASHQ,RID\r\n", "$PQTMVERNO*58\r\n"}));
    QCOMPARE(run.evidence.size(), 2);
    QCOMPARE(run.evidence.at(0).command, QByteArray("$PASHQ,RID"));
    QCOMPARE(run.evidence.at(0).outcome, GPSCommandOutcome::TimedOut);
    QCOMPARE(run.evidence.at(1).outcome, GPSCommandOutcome::Acknowledged);
}

void GPSReceiverDetectorTest::probeReplyBetraysAnotherFamily()
{
    DetectorRun run;
    // $PASHQ,RID is not among the writes expected at 115200 in the standard output test, so this
    // family is found through the reply to another family's query. The evidence therefore names
    // the sentences, not an identity query.
    run.link.reply("$PQTMVERNO", rdSentence("PASHR,NAK"), 30'000, 115200);
    const GPSDetectionResult result = run.detect();

    QCOMPARE(result.status, GPSDetectionStatus::Detected);
    QCOMPARE(result.family, &GPSTestFamilies::ashtech());
    QCOMPARE(result.baud, 115200u);
    QCOMPARE(result.evidence, QStringLiteral("$PASHR sentences"));
}

void GPSReceiverDetectorTest::endingMessages_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<GPSDetectionStatus>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("silent receiver") << "silent" << GPSDetectionStatus::NotFound << "No supported receiver answered at 115200, 38400, 460800, 9600 baud";
    QTest::newRow("link without rate changes") << "fixed" << GPSDetectionStatus::NotFound
                                               << "The receiver link cannot run at any rate a supported receiver uses";
    QTest::newRow("link refusing every rate") << "refusing" << GPSDetectionStatus::NotFound
                                              << "The receiver link cannot run at any rate a supported receiver uses";
    QTest::newRow("search limit") << "slow" << GPSDetectionStatus::NotFound << "Receiver detection timed out after 45 s";
    // A rate change that fails is a link error and ends the search at the first rate, unlike a
    // rate the link does not support, which counts as not found.
    QTest::newRow("rate change fails") << "rate failure" << GPSDetectionStatus::LinkFailed << "Cannot set the receiver link to 115200 baud";
    QTest::newRow("read fails") << "read failure" << GPSDetectionStatus::LinkFailed << "Input/output error";
    QTest::newRow("cancelled read") << "cancelled" << GPSDetectionStatus::Cancelled << "";
}

void GPSReceiverDetectorTest::endingMessages()
{
    QFETCH(QString, scenario);
    QFETCH(GPSDetectionStatus, status);
    QFETCH(QString, message);

    DetectorRun run;
    // The silent scenario has no branch: it uses the link as constructed, which sends nothing.
    if (scenario == "fixed") {
        run.link.canChangeRate = false;
    } else if (scenario == "refusing") {
        run.link.supportedRates = {4800};
    } else if (scenario == "slow") {
        // Moves the simulated clock instead of waiting; the hook refers to run, which outlives the
        // detect() call.
        run.link.readHook = [&] {
            run.link.nowUs += 10'000'000;
            return std::optional<GPSReadResult>(GPSReadResult{GPSIOStatus::TimedOut, 0, QString()});
        };
    } else if (scenario == "rate failure") {
        run.link.failingRates = {115200};
    } else if (scenario == "read failure") {
        run.link.readHook = [] { return std::optional<GPSReadResult>(GPSReadResult{GPSIOStatus::Failed, 0, QStringLiteral("Input/output error")}); };
    } else if (scenario == "cancelled") {
        run.link.readHook = [] { return std::optional<GPSReadResult>(GPSReadResult{GPSIOStatus::Cancelled, 0, QString()}); };
    }
    const qint64 start = run.link.nowUs;
    const GPSDetectionResult result = run.detect();
    QCOMPARE(result.status, status);
    QCOMPARE(result.message, message);
    QVERIFY(!result.family);
    QCOMPARE(result.baud, 0u);
    // The limit is 45 s and a read in the slow scenario takes 10 s, so a read begun just before
    // the limit may end near 55 s.
    QVERIFY(run.link.nowUs - start <= 55'000'000);
    // With no usable rate the search has to end before the first read or write.
    if (scenario == "fixed" || scenario == "refusing") {
        QCOMPARE(run.link.reads, 0);
        QVERIFY(run.link.writes.isEmpty());
    }
}

void GPSReceiverDetectorTest::cancelledDuringProbe()
{
    DetectorRun run;
    // Cancelling from the write hook lands in the wait for the first reply, so neither a second
    // query nor another rate may follow.
    run.link.afterWrite = [&](const QByteArray &) { run.link.cancel.cancel(); };
    const GPSDetectionResult result = run.detect();
    QCOMPARE(result.status, GPSDetectionStatus::Cancelled);
    QVERIFY(result.message.isEmpty());
    QCOMPARE(run.link.writes.size(), 1);
    QCOMPARE(run.link.rateChanges, QList<quint32>{115200});
}

void GPSReceiverDetectorTest::signaturesIgnoreProprietaryAndMatchOnce()
{
    GPSReceiverSignatures signatures(GPSTestFamilies::all());
    auto push = [&](const QByteArray &bytes) {
        signatures.push(bytes);
    };
    push(rdSentence("PQTMVER,1"));
    QVERIFY(!signatures.sawStandard()); // proprietary sentences are not standard output
    QVERIFY(!signatures.matched());
    push(rdSentence("PASHR,POS,1"));
    QVERIFY(signatures.matched());
    // A standard sentence after the match sets sawStandard() but leaves the matched family and its
    // evidence as they were.
    push(rdSentence("GNGGA,,,,,,0,,,,,,,,"));
    QVERIFY(signatures.sawStandard());
    QCOMPARE(signatures.matchedFamily(), &GPSTestFamilies::ashtech());
    QCOMPARE(QByteArray(signatures.evidence().data(), qsizetype(signatures.evidence().size())), QByteArray("$PASHR sentences"));

    signatures.restart();
    QVERIFY(!signatures.matched());
    QVERIFY(!signatures.sawStandard());
    push("$PASHR,PO"); // a partial line from before a rate change is forgotten
    signatures.restart();
    // Joined to the earlier piece this would read $PASHR,POS and a line end, a line of the family
    // matched above.
    push("S\r\n");
    QVERIFY(!signatures.matched());
}

QTEST_GUILESS_MAIN(GPSReceiverDetectorTest)
#include "tst_GPSReceiverDetector.moc"
