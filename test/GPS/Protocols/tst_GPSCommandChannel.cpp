/*
 * Drives a GPS command channel over a scripted link with a simulated microsecond clock, and checks
 * what the channel concludes from replies, silence, link errors and cancellation. Each case builds
 * its own GPSRuntimeHarness, scripts the link with delayed replies or hooks, and then sends single
 * commands, runs sequences, probes baud rates or pumps input. Results are read back from three
 * places: the outcome returned, the evidence records the harness collects, and the channel's
 * failure kind and text. A failure stays on its channel for good, so a case that needs a working
 * channel after one needs a fresh harness. Scripts must be in place before the channel call that
 * consumes them.
 */
#include "GPSCommandChannel.h"

#include <QtTest/QTest>

#include "GPSTestFamilies.h"

// Both types are columns in the data tables below, so QTest::addColumn and QFETCH need them in
// Qt's meta-type system. The macro specialises a Qt template and therefore has to stay outside the
// unnamed namespace.
Q_DECLARE_METATYPE(GPSCommandOutcome)
Q_DECLARE_METATYPE(GPSCommandChannel::Failure)

namespace {

using Outcome = GPSCommandOutcome;

// Builds a matcher that compares whole lines without their line end: for "ELM" only
// "$PASHR,ACK,ELM" acknowledges and only "$PASHR,NAK,ELM" rejects. The command is captured by
// value because the matcher is used after this call has returned.
GPSCommandChannel::TextMatcher ccReplyMatcher(const QByteArray &command)
{
    return [command](QByteArrayView line) {
        if (line == QByteArray("$PASHR,ACK," + command)) {
            return Outcome::Acknowledged;
        }
        if (line == QByteArray("$PASHR,NAK," + command)) {
            return Outcome::Rejected;
        }
        // Pending keeps the wait going, so position output, boot text or the answer to another
        // command neither confirms nor rejects this one.
        return Outcome::Pending;
    };
}

// The default timeout of 250 ms is what the reply delays in the tests are chosen against: an
// answer after 50 ms is in time, one after 400 ms is late. A required command that fails ends its
// sequence; an optional one does not.
GPSCommandSequence::Command ccCommand(const QByteArray &name, bool required = true, qint64 timeoutMs = 250)
{
    return GPSCommandSequence::makeCommand("$PASHS," + name + "\r\n", timeoutMs, ccReplyMatcher(name), {required, {}});
}

QByteArray ccAck(const QByteArray &name)
{
    return "$PASHR,ACK," + name + "\r\n";
}

QByteArray ccNak(const QByteArray &name)
{
    return "$PASHR,NAK," + name + "\r\n";
}

// Reduces the records to their outcomes, so that one comparison checks both the order of the steps
// and that no step was reported twice or left out.
QList<Outcome> ccOutcomes(const QList<GPSConfigurationEvidence> &evidence)
{
    QList<Outcome> outcomes;
    for (const GPSConfigurationEvidence &record : evidence) {
        outcomes.append(record.outcome);
    }
    return outcomes;
}

} // namespace

// QtTest runs the private slots as test functions. A slot whose name ends in _data fills the table
// for the slot of the same name without that ending, which then runs once per row.
class GPSCommandChannelTest : public QObject
{
    Q_OBJECT

private slots:
    void evidenceReportedOncePerStep();
    void replyInTheSameChunkAsOutput();
    void writeFailures_data();
    void writeFailures();
    void failureIsStickyAndFirstMessageWins();
    void rawMatcher_data();
    void rawMatcher();
    void sequences_data();
    void sequences();
    void retriedCommandSucceedsOnLaterAttempt();
    void receiverRejectingEverything();
    void lateAnswerTimesOutAndIsStillDecoded();
    void receiverResetInMidConfiguration();
    void linkBreakingWhileWaiting();
    void cancellationInMidConfiguration();
    void baudProbing_data();
    void baudProbing();
    void baudProbingLinkFailure();
    void pumpAndWaitUntil();
};

void GPSCommandChannelTest::evidenceReportedOncePerStep()
{
    GPSRuntimeHarness h;
    h.link.reply("$PASHS,B", ccAck("B"), 50'000);

    // send() writes without waiting for an answer, so the step has no outcome at this point. Its
    // record is expected as Sent once the next step has run and the evidence has been closed.
    QVERIFY(h.channel().send({"$PASHS,A", 250, false}, "$PASHS,A\r\n"));
    QVERIFY(h.evidence.isEmpty()); // still open: no reply awaited

    // Taken directly before the call, so startedAt can be compared exactly: the simulated clock
    // does not move between the two lines.
    const qint64 startB = h.link.nowUs;
    const GPSConfigurationEvidence b = h.channel().execute(ccCommand("B"));
    QCOMPARE(b.outcome, Outcome::Acknowledged);
    QCOMPARE(b.command, QByteArray("$PASHS,B"));
    QCOMPARE(b.startedAt, startB);
    // Ten bytes are the eight characters of "$PASHS,B" plus CR and LF. The label in the evidence
    // leaves the line end out, while the byte counts include it.
    QCOMPARE(b.bytesAccepted, 10);
    QCOMPARE(b.bytesWritten, 10);
    QVERIFY(b.required);

    // The second call must find nothing open. If closing were not idempotent, the list below would
    // hold more than one entry per step.
    h.channel().closeEvidence();
    h.channel().closeEvidence();
    QCOMPARE(ccOutcomes(h.evidence), (QList<Outcome>{Outcome::Sent, Outcome::Acknowledged}));
    QCOMPARE(h.evidence.at(0).command, QByteArray("$PASHS,A"));
    QCOMPARE(h.evidence.at(0).bytesWritten, 10);
}

void GPSCommandChannelTest::replyInTheSameChunkAsOutput()
{
    GPSRuntimeHarness h;
    // The position sentence and the acknowledgement arrive as one block 20 ms after the write. The
    // channel has to pass the first on to the decoder and still find the second in the same read.
    h.link.reply("$PASHS,ELM", "$GPGGA,120000.00,4700.0,N,00800.0,E,1,08,0.9,400.0,M,48.0,M,,*4A\r\n" + ccAck("ELM"), 20'000);

    const GPSConfigurationEvidence evidence = h.channel().execute(ccCommand("ELM"));
    QCOMPARE(evidence.outcome, Outcome::Acknowledged);
    QCOMPARE(h.positions(), 1); // the output around the reply is decoded, not swallowed
}

// Each row is one result of the link's write and what the channel must make of it. The status is
// stored as an int so that the GPSIOStatus values and kGPSNoTransportStatus fit the same column. A
// text from the link is kept as it is; with an empty one the channel words its own message.
void GPSCommandChannelTest::writeFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<QString>("linkText");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<GPSCommandChannel::Failure>("failure");
    QTest::addColumn<QString>("failureText");

    using F = GPSCommandChannel::Failure;
    QTest::newRow("link text kept") << int(GPSIOStatus::Failed) << 0 << "Input/output error" << Outcome::Failed << F::LinkFailed
                                    << "Input/output error";
    QTest::newRow("nothing accepted") << int(GPSIOStatus::Failed) << 0 << "" << Outcome::Failed << F::LinkFailed
                                      << "Could not write '$PASHS,RST' to the Trimble receiver";
    // Four of the twelve bytes of "$PASHS,RST" with its line end went out, so the receiver holds a
    // broken command. That makes this timeout a link failure, while the timeout below with nothing
    // accepted leaves the channel without one.
    QTest::newRow("part accepted") << int(GPSIOStatus::TimedOut) << 4 << "" << Outcome::Failed << F::LinkFailed
                                   << "Trimble receiver did not accept the full '$PASHS,RST' command";
    // The step itself fails, yet the channel records no failure. The empty text in this row and
    // the next is not compared, because the test looks at the text only when a failure is set.
    QTest::newRow("no transport") << int(kGPSNoTransportStatus) << 0 << "" << Outcome::Failed << F::None << "";
    QTest::newRow("write timed out") << int(GPSIOStatus::TimedOut) << 0 << "" << Outcome::TimedOut << F::None << "";
    // Cancellation does set a failure kind, so here the empty text is compared: a cancelled write
    // must not produce an error message.
    QTest::newRow("write cancelled") << int(GPSIOStatus::Cancelled) << 0 << "" << Outcome::Cancelled << F::Cancelled << "";
}

void GPSCommandChannelTest::writeFailures()
{
    QFETCH(int, status);
    QFETCH(int, accepted);
    QFETCH(QString, linkText);
    QFETCH(Outcome, outcome);
    QFETCH(GPSCommandChannel::Failure, failure);
    QFETCH(QString, failureText);

    GPSRuntimeHarness h;
    // Answers the write with the row's result in place of a normal one. The lambda refers to the
    // fetched values, which are declared before the harness and so outlive it.
    h.link.writeHook = [&](const QByteArray &) {
        return std::optional<GPSWriteResult>(GPSWriteResult{GPSIOStatus(status), accepted, accepted, linkText});
    };
    const GPSConfigurationEvidence evidence = h.channel().execute(ccCommand("RST"));
    QCOMPARE(evidence.outcome, outcome);
    QCOMPARE(evidence.bytesAccepted, accepted);
    QCOMPARE(h.channel().failure(), failure);
    if (failure != GPSCommandChannel::Failure::None) {
        QCOMPARE(h.channel().failureText(), failureText);
    }
    // A write that fails still yields exactly one record, with the same outcome that execute()
    // returned.
    QCOMPARE(ccOutcomes(h.evidence), QList<Outcome>{outcome});
}

void GPSCommandChannelTest::failureIsStickyAndFirstMessageWins()
{
    GPSRuntimeHarness h;
    h.link.writeHook = [](const QByteArray &) {
        return std::optional<GPSWriteResult>(GPSWriteResult{GPSIOStatus::Failed, 0, 0, QStringLiteral("device unplugged")});
    };
    QCOMPARE(h.channel().execute(ccCommand("A")).outcome, Outcome::Failed);
    QCOMPARE(h.channel().failure(), GPSCommandChannel::Failure::LinkFailed);

    // The channel has already failed with LinkFailed, so this call must change neither the kind
    // nor the text. Otherwise a follow-up error would hide the cause.
    h.channel().fail(GPSCommandChannel::Failure::ProtocolFailed, QStringLiteral("a later reason"));
    QCOMPARE(h.channel().failure(), GPSCommandChannel::Failure::LinkFailed);
    QCOMPARE(h.channel().failureText(), QStringLiteral("device unplugged"));

    // Every further operation returns at once, without touching the link or reporting evidence.
    const int writes = h.link.writes.size();
    const int reads = h.link.reads;
    // Together with the write and read counts this shows that the refused calls are immediate: if
    // one of them waited out its timeout, the clock would have moved on.
    const qint64 before = h.link.nowUs;
    std::array<char, 16> buffer{};
    QCOMPARE(h.channel().read(buffer, 1000), -1);
    QCOMPARE(h.channel().setBaud(38400), GPSBaudStatus::Failed);
    QCOMPARE(h.channel().execute(ccCommand("B")).outcome, Outcome::Failed);
    QVERIFY(!h.channel().runSequence({{ccCommand("C")}}));
    QVERIFY(!h.channel().send({"D", 100, true}, "D"));
    QCOMPARE(h.link.writes.size(), writes);
    QCOMPARE(h.link.reads, reads);
    QCOMPARE(h.link.nowUs, before);
    // The single record belongs to command A. The refused calls return Failed or false but leave
    // no evidence, since nothing was sent.
    QCOMPARE(h.evidence.size(), 1);
    QCOMPARE(h.channel().failureText(), QStringLiteral("device unplugged"));

    // An empty command is a failure of its own kind.
    GPSRuntimeHarness empty;
    // Needs its own harness, because the channel above would refuse the call for its earlier link
    // failure before the empty command could matter.
    QVERIFY(!empty.channel().send({"", 100, true}, ""));
    QCOMPARE(empty.channel().failure(), GPSCommandChannel::Failure::EmptyCommand);
    QVERIFY(empty.link.writes.isEmpty());
}

// Rows for matching on raw bytes instead of lines. A pattern may be cut across reads or follow a
// long run of noise. If both patterns are in the same chunk the rejection wins, whichever comes
// first.
void GPSCommandChannelTest::rawMatcher_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("ack") << QList<QByteArray>{"noise\r\n$OK\r\n"} << Outcome::Acknowledged;
    // The pattern is complete only with the third chunk, at 30 ms, so the matcher has to keep the
    // end of earlier chunks. It is also complete without a line feed.
    QTest::newRow("ack split over chunks") << QList<QByteArray>{"xx$", "O", "K\r"} << Outcome::Acknowledged;
    QTest::newRow("nak after ack in one chunk") << QList<QByteArray>{"$OK\r\n$NAK\r\n"} << Outcome::Rejected;
    QTest::newRow("ack after nak stays rejected") << QList<QByteArray>{"$NAK\r\n$OK\r\n"} << Outcome::Rejected;
    QTest::newRow("ack after 300 noise bytes") << QList<QByteArray>{QByteArray(300, 'z') + "$OK\r"} << Outcome::Acknowledged;
    QTest::newRow("no reply") << QList<QByteArray>{"$PASHR,POS\r\n"} << Outcome::TimedOut;
}

void GPSCommandChannelTest::rawMatcher()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(Outcome, outcome);

    GPSRuntimeHarness h;
    // The offset grows by 10 ms per chunk, so the chunks of a row arrive at 10, 20 and 30 ms and
    // are not merged into one read.
    qint64 delay = 10'000;
    h.link.afterWrite = [&](const QByteArray &) {
        for (const QByteArray &chunk : chunks) {
            h.link.arrive(delay, chunk);
            delay += 10'000;
        }
    };
    const qint64 start = h.link.nowUs;
    // The patterns end in CR, so "$OK" counts only at the end of a line. The label is derived from
    // the command without its CR and LF, as the next check confirms.
    const auto command = GPSCommandSequence::makeCommand("$PASHS,X\r\n", 400, GPSCommandSequence::AckNak{"$OK\r", "$NAK\r"});
    QCOMPARE(command.label, QByteArray("$PASHS,X"));
    QCOMPARE(h.channel().execute(command).outcome, outcome);
    if (outcome == Outcome::TimedOut) {
        // 400 ms is 400'000 on the microsecond clock. The unrelated line that arrives after 10 ms
        // must not extend the wait.
        QCOMPARE(h.link.nowUs - start, 400'000); // ended at the step deadline, not later
    }
}

// The first command fails in each row, by silence or by rejection, and its required flag decides
// whether the second is still sent. The outcomes column has one entry per command written, so its
// length also serves as the expected number of writes.
void GPSCommandChannelTest::sequences_data()
{
    QTest::addColumn<bool>("firstRequired");
    QTest::addColumn<QByteArray>("firstReply");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<Outcome>>("outcomes");

    QTest::newRow("optional timeout continues") << false << QByteArray() << true << QString()
                                                << QList<Outcome>{Outcome::TimedOut, Outcome::Acknowledged};
    QTest::newRow("optional rejection continues") << false << ccNak("ONE") << true << QString()
                                                  << QList<Outcome>{Outcome::Rejected, Outcome::Acknowledged};
    QTest::newRow("required timeout stops") << true << QByteArray() << false << "Trimble receiver did not acknowledge '$PASHS,ONE'"
                                            << QList<Outcome>{Outcome::TimedOut};
    QTest::newRow("required rejection stops") << true << ccNak("ONE") << false << "Trimble receiver rejected '$PASHS,ONE'"
                                              << QList<Outcome>{Outcome::Rejected};
}

void GPSCommandChannelTest::sequences()
{
    QFETCH(bool, firstRequired);
    QFETCH(QByteArray, firstReply);
    QFETCH(bool, result);
    QFETCH(QString, message);
    QFETCH(QList<Outcome>, outcomes);

    GPSRuntimeHarness h;
    if (!firstReply.isEmpty()) {
        h.link.reply("$PASHS,ONE", firstReply, 30'000);
    }
    // The second command would be answered in every row. If it is missing from the evidence, that
    // is because the sequence stopped, not because the receiver was silent.
    h.link.reply("$PASHS,TWO", ccAck("TWO"), 30'000);
    const GPSCommandSequence sequence{{ccCommand("ONE", firstRequired), ccCommand("TWO")}};
    QCOMPARE(h.channel().runSequence(sequence), result);
    QCOMPARE(h.channel().failureText(), message);
    // An unanswered or rejected required command is a ProtocolFailed, as opposed to the LinkFailed
    // of a broken link. An optional one leaves the channel without failure or text.
    QCOMPARE(h.channel().failure(), result ? GPSCommandChannel::Failure::None : GPSCommandChannel::Failure::ProtocolFailed);
    QCOMPARE(ccOutcomes(h.evidence), outcomes);
    QCOMPARE(h.link.writes.size(), outcomes.size());
}

void GPSCommandChannelTest::retriedCommandSucceedsOnLaterAttempt()
{
    GPSRuntimeHarness h;
    int seen = 0;
    h.link.afterWrite = [&](const QByteArray &) {
        // The first two writes get no reply and time out; the third is acknowledged after 20 ms,
        // so two of the five attempts stay unused. Each attempt has its own evidence record, and
        // the early timeouts must not fail the channel although the command is required.
        if (++seen == 3) {
            h.link.arrive(20'000, ccAck("SLOW"));
        }
    };
    GPSCommandSequence::Command command = ccCommand("SLOW");
    command.attempts = 5;
    QVERIFY(h.channel().runSequence({{command}}));
    QCOMPARE(h.link.writes.size(), 3); // stops at the first acknowledgement
    QCOMPARE(ccOutcomes(h.evidence), (QList<Outcome>{Outcome::TimedOut, Outcome::TimedOut, Outcome::Acknowledged}));
}

void GPSCommandChannelTest::receiverRejectingEverything()
{
    GPSRuntimeHarness h;
    for (const QByteArray &name : {QByteArray("A"), QByteArray("B"), QByteArray("C")}) {
        h.link.reply("$PASHS," + name, ccNak(name), 10'000);
    }
    // A is optional, so its rejection is passed over. B is required and ends the run, which leaves
    // two writes and C unsent.
    QVERIFY(!h.channel().runSequence({{ccCommand("A", false), ccCommand("B"), ccCommand("C")}}));
    QCOMPARE(h.channel().failureText(), QStringLiteral("Trimble receiver rejected '$PASHS,B'"));
    QCOMPARE(h.link.writes.size(), 2);

    // A protocol that carries on regardless keeps the first message.
    QVERIFY(!h.channel().runSequence({{ccCommand("C")}}));
    QCOMPARE(h.channel().failureText(), QStringLiteral("Trimble receiver rejected '$PASHS,B'"));
    QCOMPARE(h.link.writes.size(), 2);
}

void GPSCommandChannelTest::lateAnswerTimesOutAndIsStillDecoded()
{
    GPSRuntimeHarness h;
    // The answer comes 400 ms after the write, 150 ms past the timeout. By then the channel is
    // past this command, and because the matcher compares names the late line cannot confirm NEXT.
    h.link.reply("$PASHS,LATE", ccAck("LATE"), 400'000);
    h.link.reply("$PASHS,NEXT", ccAck("NEXT"), 10'000);
    QVERIFY(h.channel().runSequence({{ccCommand("LATE", false), ccCommand("NEXT", true, 1000)}}));
    QCOMPARE(ccOutcomes(h.evidence), (QList<Outcome>{Outcome::TimedOut, Outcome::Acknowledged}));
    // NEXT is answered 10 ms after its write, so the late line is still on its way. Pumping 500 ms
    // reaches it; the result is 0 because an acknowledgement decodes to no output, but the
    // protocol still sees the line.
    QCOMPARE(h.channel().pump(500), 0u);
    QVERIFY(h.protocol->lines.contains("$PASHR,ACK,LATE"));
}

void GPSCommandChannelTest::receiverResetInMidConfiguration()
{
    GPSRuntimeHarness h;
    for (const QByteArray &name : {QByteArray("A"), QByteArray("C")}) {
        h.link.reply("$PASHS," + name, ccAck(name), 10'000);
    }
    h.link.afterWrite = [&](const QByteArray &written) {
        if (written.startsWith("$PASHS,B")) { // the receiver restarts instead of answering, and forgets everything
            // From here on C would get no answer either. The boot text does not match B's reply,
            // so B runs into its timeout and, being required, ends the sequence before C.
            h.link.clearReplies();
            h.link.arrive(5'000, "\r\nBOOT LOADER v2\r\n");
        }
    };
    QVERIFY(!h.channel().runSequence({{ccCommand("A"), ccCommand("B"), ccCommand("C")}}));
    QCOMPARE(h.channel().failureText(), QStringLiteral("Trimble receiver did not acknowledge '$PASHS,B'"));
    QCOMPARE(ccOutcomes(h.evidence), (QList<Outcome>{Outcome::Acknowledged, Outcome::TimedOut}));
}

void GPSCommandChannelTest::linkBreakingWhileWaiting()
{
    GPSRuntimeHarness h;
    h.link.afterWrite = [&](const QByteArray &) {
        // The hook is installed only after the write has gone out, so the write succeeds and the
        // link breaks during the wait for the reply.
        h.link.readHook = [] { return std::optional<GPSReadResult>(GPSReadResult{GPSIOStatus::Closed, 0, QStringLiteral("Device removed")}); };
    };
    // Must stand before the call that logs the warning. The text has to match exactly, and QtTest
    // fails the test if the message does not appear.
    QTest::ignoreMessage(QtWarningMsg, "Receiver read failed (status 4): Device removed");
    QVERIFY(!h.channel().runSequence({{ccCommand("A")}}));
    QCOMPARE(h.channel().failure(), GPSCommandChannel::Failure::LinkFailed);
    QCOMPARE(h.channel().failureText(), QStringLiteral("Device removed"));
    QCOMPARE(ccOutcomes(h.evidence), QList<Outcome>{Outcome::Failed});
}

void GPSCommandChannelTest::cancellationInMidConfiguration()
{
    GPSRuntimeHarness h;
    h.link.reply("$PASHS,A", ccAck("A"), 10'000);
    h.link.afterWrite = [&](const QByteArray &written) {
        if (written.startsWith("$PASHS,B")) {
            // Cancels once B is written, so the command is out but its wait ends as Cancelled. A
            // keeps its acknowledgement and C is not sent.
            h.link.cancel.cancel();
        }
    };
    QVERIFY(!h.channel().runSequence({{ccCommand("A"), ccCommand("B"), ccCommand("C")}}));
    QCOMPARE(h.channel().failure(), GPSCommandChannel::Failure::Cancelled);
    QVERIFY(h.channel().failureText().isEmpty());
    QCOMPARE(ccOutcomes(h.evidence), (QList<Outcome>{Outcome::Acknowledged, Outcome::Cancelled}));

    // Later commands report Cancelled rather than Failed, so a caller can tell a stop from an
    // error. setBaud() has no such distinction here and returns Failed, still without a message.
    QCOMPARE(h.channel().execute(ccCommand("D")).outcome, Outcome::Cancelled);
    QCOMPARE(h.channel().setBaud(9600), GPSBaudStatus::Failed);
    QVERIFY(h.channel().failureText().isEmpty());
    QCOMPARE(h.link.writes.size(), 2);
}

// Zero means no known current rate, no preferred rate, or a receiver that answers at no rate; an
// empty linkRates sets no limit. The last column holds the expected failure text for the rows
// where nothing is found.
void GPSCommandChannelTest::baudProbing_data()
{
    QTest::addColumn<QList<quint32>>("rates");
    QTest::addColumn<quint32>("current");
    QTest::addColumn<quint32>("preferred");
    QTest::addColumn<QList<quint32>>("linkRates");
    QTest::addColumn<quint32>("answerAt");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QList<quint32>>("tried");
    QTest::addColumn<QString>("noAnswer");

    using L = QList<quint32>;
    QTest::newRow("current rate first though not listed") << L{38400, 9600} << 57600u << 0u << L{} << 9600u << true << false
                                                           << L{57600, 38400, 9600} << QString();
    // 9600 is both current and listed. It moves to the front and is dropped from its old place,
    // giving 9600, 38400.
    QTest::newRow("current rate not repeated") << L{38400, 9600} << 9600u << 0u << L{} << 38400u << true << false << L{9600, 38400}
                                               << QString();
    // 460800 is not among the link's rates, so it is neither tried nor named in the message.
    QTest::newRow("unsupported rates skipped") << L{460800, 38400, 9600} << 0u << 0u << L{9600, 38400} << 0u << false << false
                                               << L{38400, 9600} << "No Trimble receiver answered at 38400, 9600 baud";
    // A preferred rate that the link lacks is an error and not a reason to fall back to the list:
    // nothing is tried, although the receiver would answer at 9600.
    QTest::newRow("preferred rate the link cannot run at") << L{38400, 9600} << 0u << 230400u << L{9600, 38400} << 9600u << false
                                                           << true << L{} << "The Trimble receiver link cannot run at the requested baud rate";
    // A preferred rate replaces the whole list. The receiver would answer at 38400, but only 9600
    // is tried.
    QTest::newRow("preferred rate only") << L{38400, 9600} << 0u << 9600u << L{} << 38400u << false << false << L{9600}
                                         << "No Trimble receiver answered at 9600 baud";
}

void GPSCommandChannelTest::baudProbing()
{
    QFETCH(QList<quint32>, rates);
    QFETCH(quint32, current);
    QFETCH(quint32, preferred);
    QFETCH(QList<quint32>, linkRates);
    QFETCH(quint32, answerAt);
    QFETCH(bool, found);
    QFETCH(bool, failed);
    QFETCH(QList<quint32>, tried);
    QFETCH(QString, noAnswer);

    GPSRuntimeHarness h;
    h.link.supportedRates = linkRates;
    if (answerAt != 0) {
        // The reply is tied to one rate, so the probe succeeds only while the link runs at
        // answerAt.
        h.link.reply("$PASHQ,RID", "$PASHR,RID,MB2\r\n", 20'000, answerAt);
    }
    // Has to precede the search, which puts this rate in front of the listed ones.
    h.channel().setCurrentBaud(current);
    const GPSBaudSearch search = h.channel().probeBauds(rates, preferred, [&] {
        return h.protocol->probe(h.channel()) ? GPSBaudProbe::Answered : GPSBaudProbe::NoAnswer;
    });
    QCOMPARE(search.found, found);
    QCOMPARE(search.failed, failed);
    QCOMPARE(search.tried, tried);
    if (found) {
        QCOMPARE(search.baud, answerAt);
        // A successful search leaves the link at the rate that answered, ready for the commands
        // that follow.
        QCOMPARE(h.link.baud, answerAt);
    } else {
        // For the row that already failed, this call must not replace the earlier message, so one
        // comparison covers both kinds of row.
        h.channel().reportNoAnswer(search.tried);
        QCOMPARE(h.channel().failureText(), noAnswer);
    }
}

void GPSCommandChannelTest::baudProbingLinkFailure()
{
    GPSRuntimeHarness h;
    h.link.failingRates = {38400};
    // The probe finds nothing, so only the refused rate can end the search. 38400 does not count
    // as tried, and 115200 is not reached.
    const GPSBaudSearch search = h.channel().probeBauds({9600, 38400, 115200}, 0, [] { return GPSBaudProbe::NoAnswer; });
    QVERIFY(search.failed);
    QCOMPARE(search.tried, QList<quint32>{9600});
    QCOMPARE(h.channel().failure(), GPSCommandChannel::Failure::LinkFailed);
    QCOMPARE(h.channel().failureText(), QStringLiteral("Cannot set the receiver link to 38400 baud"));

    GPSRuntimeHarness aborted;
    int probes = 0;
    const GPSBaudSearch stopped = aborted.channel().probeBauds({9600, 38400}, 0, [&] {
        ++probes;
        // Abort ends the search after the first probe. It counts neither as found nor as failed,
        // so a caller has to check for this third case.
        return GPSBaudProbe::Abort;
    });
    QVERIFY(!stopped.found);
    QVERIFY(!stopped.failed);
    QCOMPARE(probes, 1);
}

void GPSCommandChannelTest::pumpAndWaitUntil()
{
    GPSRuntimeHarness h;
    h.link.arrive(300'000, "$GPGGA,1*00\r\n");
    const qint64 start = h.link.nowUs;
    QCOMPARE(h.channel().pump(1000), quint32(GPSEventBatch::PositionDecoded));
    QCOMPARE(h.link.nowUs - start, 300'000); // a pump ends with the first decoded output
    // Pumping the channel directly does not run the protocol's service step; pumping through the
    // protocol, as below, runs it once.
    QCOMPARE(h.protocol->serviceCalls, 0);

    QCOMPARE(h.runtime->protocol()->pump(h.channel(), 200), 0u);
    QCOMPARE(h.protocol->serviceCalls, 1);

    // The line arrives after 700 ms. The first wait gives up at 500 ms, and the second meets it
    // 200 ms into its own time, so a wait that timed out leaves the channel usable.
    h.link.arrive(700'000, "$PASHR,READY\r\n");
    QVERIFY(!h.channel().waitUntil([&] { return h.protocol->lines.contains("$PASHR,READY"); }, 500));
    QVERIFY(h.channel().waitUntil([&] { return h.protocol->lines.contains("$PASHR,READY"); }, 500));
}

// Runs the tests with a QCoreApplication and no GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(GPSCommandChannelTest)
#include "tst_GPSCommandChannel.moc"
