/*
 * Drives the protocol runtime, which connects the byte link, the framing, a family's protocol and
 * the command channel. Bytes given to feed are cut into frames, the protocol decodes them, and the
 * resulting events go to the observer as a batch. The first tests use a scripted link to check
 * this path, also while a command waits for its reply. The others leave out the protocol or parts
 * of the link and check the defaults that step in, including a sleep that another thread can end.
 */
#include "GPSProtocolRuntime.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include "GPSTestFamilies.h"

class GPSProtocolRuntimeTest : public QObject
{
    Q_OBJECT

private slots:
    void chunkIsFramedAcrossBoundariesAndDelivered();
    void emptyFeedDeliversServiceEvents();
    void frameMatcherSeesFramesAfterDecoding();
    void familyWithoutProtocolStaysSilent();
    void defaultLinkCallables();
    void defaultSleepEndsOnCancellation();
};

void GPSProtocolRuntimeTest::chunkIsFramedAcrossBoundariesAndDelivered()
{
    GPSRuntimeHarness h;
    // One whole line and the start of the next: only the first is decoded, and "$GPG" waits in the
    // framer.
    QCOMPARE(h.runtime->feed("$GPGGA,1*00\r\n$GPG"), quint32(GPSEventBatch::PositionDecoded));
    QCOMPARE(h.batches.size(), 1);
    QCOMPARE(h.runtime->feed("GA,2*00"), 0u); // a partial line waits for its end
    QCOMPARE(h.runtime->feed("\r\n"), quint32(GPSEventBatch::PositionDecoded));
    QCOMPARE(h.positions(), 2);
    QCOMPARE(h.protocol->lines, (QList<QByteArray>{"$GPGGA,1*00", "$GPGGA,2*00"}));
    // Each batch is handed over once: the sink starts empty again.
    QCOMPARE(h.runtime->feed({}), 0u);
    // Neither the partial line nor the empty feed produced a batch of its own.
    QCOMPARE(h.batches.size(), 2);
}

void GPSProtocolRuntimeTest::emptyFeedDeliversServiceEvents()
{
    GPSRuntimeHarness h;
    // The service step puts a survey event into the sink without any received bytes, so only a
    // feed can deliver it.
    h.protocol->serviceReportsSurvey = true;
    h.link.nowUs = 5'000'000;
    h.channel().runService(); // ends with an empty feed
    QCOMPARE(h.protocol->serviceCalls, 1);
    QCOMPARE(h.batches.size(), 1);
    const auto *survey = std::get_if<GPSSurveyReport>(&h.batches.first().events.first());
    QVERIFY(survey);
    QCOMPARE(survey->timeUs, 5'000'000); // stamped with the runtime clock
    QVERIFY(survey->active);
}

void GPSProtocolRuntimeTest::frameMatcherSeesFramesAfterDecoding()
{
    GPSRuntimeHarness h;
    // -1 would show that the matcher never accepted a frame.
    int positionsWhenMatched = -1;
    // The reply brings a position ahead of the answer, as a receiver does that keeps reporting
    // while it is being asked.
    h.link.reply("$PASHQ,PRT", "$GPGGA,1*00\r\n$PASHR,PRT,115200\r\n", 10'000);
    const auto evidence = h.channel()._transact({"$PASHQ,PRT", 250, true}, "$PASHQ,PRT\r\n",
                                                GPSCommandChannel::FrameMatcher([&](const GPSFrame &frame) {
                                                    const QByteArrayView line = frame.bytes;
                                                    if (!line.startsWith("$PASHR,PRT")) {
                                                        // The position frame reaches the matcher too;
                                                        // Pending lets the wait go on to the next frame.
                                                        return GPSCommandOutcome::Pending;
                                                    }
                                                    positionsWhenMatched = h.protocol->lines.size();
                                                    return GPSCommandOutcome::Verified;
                                                }));
    QCOMPARE(evidence.outcome, GPSCommandOutcome::Verified);
    QCOMPARE(positionsWhenMatched, 2); // the reply was decoded before the matcher saw it
    // The position that arrived during the command is still delivered.
    QCOMPARE(h.positions(), 1);
}

void GPSProtocolRuntimeTest::familyWithoutProtocolStaysSilent()
{
    GPSScriptedLink link;
    QList<GPSEventBatch> batches;
    // Must be set before the runtime is built. It also makes the test fail if the warning does not
    // appear.
    QTest::ignoreMessage(QtWarningMsg, "No protocol for receiver family femto");
    GPSProtocolRuntime runtime(GPSTestFamilies::withoutProtocol(), link.io(),
                               GPSRuntimeObserver{[&](const GPSEventBatch &batch) { batches.append(batch); }, {}});
    QVERIFY(!runtime.protocol());
    QCOMPARE(runtime.feed("$GPGGA,1*00\r\n"), 0u);
    // A batch may be handed over here as long as it carries no events.
    for (const GPSEventBatch &batch : batches) {
        QVERIFY(batch.events.isEmpty());
    }
    QCOMPARE(runtime.channel().pump(100), 0u);
    QVERIFY(link.writes.isEmpty());
}

void GPSProtocolRuntimeTest::defaultLinkCallables()
{
    qint64 now = 0;
    // Only the clock is supplied; every other callable is left to the runtime's default.
    GPSRuntimeIO io;
    io.now = [&] { return now; };
    GPSProtocolRuntime runtime(GPSTestFamilies::ashtech(), io, {});
    GPSCommandChannel &channel = runtime.channel();

    QCOMPARE(channel.setBaud(38400), GPSBaudStatus::Unsupported);
    // The probe would answer at once, so an empty list of tried rates shows that the search gives
    // up before probing when the rate cannot be set.
    const GPSBaudSearch search = channel.probeBauds({9600, 38400}, 0, [] { return GPSBaudProbe::Answered; });
    QVERIFY(!search.found);
    QVERIFY(search.tried.isEmpty());

    // Without a link a command fails as that step's outcome, and the channel carries on.
    QCOMPARE(channel.execute(GPSCommandSequence::makeCommand("$PASHQ,RID\r\n", 100, GPSCommandSequence::AckNak{"OK", ""})).outcome,
             GPSCommandOutcome::Failed);
    // A failed command leaves the channel usable, while the direct read below marks the link
    // itself as failed.
    QCOMPARE(channel.failure(), GPSCommandChannel::Failure::None);
    std::array<char, 8> buffer{};
    QTest::ignoreMessage(QtWarningMsg, "Receiver read failed (status 4): ");
    QCOMPARE(channel.read(buffer, 10), -1);
    QCOMPARE(channel.failure(), GPSCommandChannel::Failure::LinkFailed);
}

void GPSProtocolRuntimeTest::defaultSleepEndsOnCancellation()
{
    GPSRuntimeIO io;
    // This clock never advances, so the sleep has to end by a time source of its own.
    io.now = [] { return qint64(0); };
    io.cancel = GPSCancelToken::create();
    GPSProtocolRuntime runtime(GPSTestFamilies::ashtech(), io, {});

    QVERIFY(runtime.io().sleep(1000)); // a short sleep runs out

    // Copies of a token share one state, so cancelling this one reaches the runtime's sleep.
    GPSCancelToken cancel = io.cancel;
    QThread *canceller = QThread::create([cancel]() mutable {
        QThread::msleep(50);
        cancel.cancel();
    });
    QElapsedTimer timer;
    timer.start();
    canceller->start();
    // The sleep blocks this thread, which is why the cancellation comes from another; false means
    // that it was cut short.
    QVERIFY(!runtime.io().sleep(60'000'000)); // a minute, ended by the cancellation
    // Half the full minute: ample time for a slow machine, yet too short for a sleep that ran to
    // its end.
    QVERIFY2(timer.elapsed() < 30'000, "the sleep did not notice the cancellation");
    // A QThread must not be destroyed while it is still running.
    canceller->wait();
    delete canceller;
}

QTEST_GUILESS_MAIN(GPSProtocolRuntimeTest)
#include "tst_GPSProtocolRuntime.moc"
