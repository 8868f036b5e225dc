// The receiver driver over a scripted transport whose clock moves only while a read waits:
// configuration checks, detection, what is reported while configuring, and poll results.

#include "GPSDriver.h"
#include "GPSProtocolHarness.h"
#include "GPSProtocolRuntime.h"
#include "GPSTransport.h"

#include <QtTest/QTest>

#include <deque>

namespace {

/// A transport with a scripted microsecond clock: bytes arrive at set times, a read that finds
/// nothing moves the clock to the next arrival or to the end of its timeout.
class ScriptedTransport : public GPSTransport
{
public:
    // A fixedRate of 0 stands for a link whose rate can be set freely. Each transport creates its
    // own cancel token, so cancelling one does not stop another.
    explicit ScriptedTransport(quint32 fixedRate = 0) : GPSTransport(GPSCancelToken::create()), _fixedRate(fixedRate) {}

    GPSOpenResult open() override { return {}; }
    bool hasFailed() const override { return failed; }
    quint32 fixedBaudRate() const override { return _fixedRate; }
    // Notes the rate before judging it, so rateChanges also holds refused requests. With a fixed
    // rate of 115200, asking for 38400 is recorded and returns false.
    bool setBaudRate(quint32 rate) override
    {
        rateChanges.append(rate);
        return (_fixedRate == 0) || (rate == _fixedRate);
    }

    // Failure is checked before cancellation, and both before the clock moves, so a broken or
    // cancelled link answers at once. Otherwise the clock jumps to the next arrival or the
    // deadline: at 10'000'000 with a 200 ms timeout and bytes due 10 ms later, it stops at
    // 10'010'000 and returns them.
    GPSReadResult read(std::span<char> buffer, qint64 timeoutMs) override
    {
        if (failed) {
            return {GPSIOStatus::Failed, 0, QStringLiteral("Receiver link lost")};
        }
        if (isCancelled()) {
            return {GPSIOStatus::Cancelled, 0, {}};
        }
        if (buffer.empty()) {
            return {GPSIOStatus::Ok, 0, {}};
        }
        _refill();
        // Comparing in milliseconds first keeps the multiplication by 1000 from overflowing for
        // very long timeouts, which are treated as having no deadline.
        const qint64 until = (timeoutMs >= kNoTimeout / 1000) ? kNoTimeout : nowUs + timeoutMs * 1000;
        if (_pending.isEmpty() && !_arrivals.empty()) {
            const qint64 next = _arrivals.front().first;
            // qMin stops at the deadline if the next bytes come later, and qMax keeps the clock
            // from running backwards on a negative timeout. The second refill then picks up what
            // has become due.
            nowUs = qMax(nowUs, qMin(next, until));
            _refill();
        } else if (_pending.isEmpty()) {
            // With nothing scheduled, a read without a deadline would have no time to jump to. It
            // advances one second and reports a timeout, so loops that watch the clock still make
            // progress.
            nowUs = (until == kNoTimeout) ? nowUs + 1'000'000 : qMax(nowUs, until);
        }
        if (_pending.isEmpty()) {
            return {GPSIOStatus::TimedOut, 0, {}};
        }
        // Bytes that do not fit the buffer stay in _pending, and the next read returns them
        // without moving the clock.
        const qsizetype count = qMin<qsizetype>(_pending.size(), qsizetype(buffer.size()));
        std::copy_n(_pending.constData(), count, buffer.data());
        _pending.remove(0, count);
        return {GPSIOStatus::Ok, qint32(count), {}};
    }

    // Accepts the whole block at once, ignores the deadline and leaves the clock alone. Link
    // failure and cancellation are modelled in read() only.
    GPSWriteResult write(std::span<const char> bytes, QDeadlineTimer) override
    {
        writes.append(QByteArray(bytes.data(), qsizetype(bytes.size())));
        return {GPSIOStatus::Ok, qint32(bytes.size()), qint32(bytes.size()), {}};
    }

    /// Bytes that arrive afterUs from now; repeated every periodUs up to untilUs when a period is given.
    void arrive(qint64 afterUs, const QByteArray &bytes, qint64 periodUs = 0, qint64 untilUs = 0)
    {
        // Times are offsets from the current clock, not absolute, and untilUs is inclusive. A
        // first arrival and period of 200'000 up to 5'000'000 give 25 copies.
        if (periodUs <= 0) {
            _arrivals.emplace_back(nowUs + afterUs, bytes);
        } else {
            for (qint64 at = afterUs; at <= untilUs; at += periodUs) {
                _arrivals.emplace_back(nowUs + at, bytes);
            }
        }
        // read() and _refill() look only at the front of the queue, so it must be ordered by time.
        // The stable sort keeps blocks due at the same moment in the order they were added.
        std::stable_sort(_arrivals.begin(), _arrivals.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    }

    // Tests that compute an end time from this starting value have to change with it, such as the
    // loop in the passive receiver test.
    qint64 nowUs = 10'000'000;
    bool failed = false;
    QList<quint32> rateChanges;
    QList<QByteArray> writes;

private:
    // Blocks that are already due are joined into one buffer, so two arrivals between reads come
    // out as one run of bytes.
    void _refill()
    {
        while (!_arrivals.empty() && _arrivals.front().first <= nowUs) {
            _pending.append(_arrivals.front().second);
            _arrivals.pop_front();
        }
    }

    quint32 _fixedRate;
    std::deque<std::pair<qint64, QByteArray>> _arrivals;
    QByteArray _pending;
};

/// Decodes "$GPGGA" lines into positions; its configuration can listen for a while or send a
/// command that is never answered.
class ListeningProtocol : public GPSFamilyProtocol
{
public:
    // Zero and an empty command make configure() succeed at once. TestFamilies::create() fills
    // both fields in.
    qint64 listenMs = 0;
    QByteArray unansweredCommand;

    bool configure(GPSCommandChannel &channel, GPSConfig, quint32 &) override
    {
        // The condition cannot become true, so the wait lasts the full listenMs while incoming
        // frames are still decoded. Its false result is expected and therefore dropped.
        if (listenMs > 0) {
            (void) channel.waitUntil([] { return false; }, listenMs);
        }
        if (!unansweredCommand.isEmpty()) {
            // The label is the command without its line end, which is how it appears in the
            // driver's error text. The wait lasts 500 ms.
            const GPSConfigurationStep step{unansweredCommand.trimmed(), 500, true};
            // No script in these tests sends a line starting with "$OK", so the step ends in a
            // timeout and configure() returns false.
            const auto evidence = channel._transact(step, unansweredCommand, GPSCommandChannel::TextMatcher([](QByteArrayView line) {
                return line.startsWith("$OK") ? GPSCommandOutcome::Acknowledged : GPSCommandOutcome::Pending;
            }));
            return isSuccessfulOutcome(evidence.outcome);
        }
        return true;
    }

    quint32 decodeFrame(const GPSFrame &frame, GPSEventSink &sink) override
    {
        // Text is offered for each frame, before the position check, because a command waiting for
        // a reply line is matched against what is offered here.
        sink.offerText(frame.bytes);
        if (frame.bytes.startsWith("$GPGGA")) {
            GPSPositionEvent position;
            // Stamped from the sink's clock, so a test can tell whether a position was decoded
            // before or after configuration ended.
            position.timeUs = sink.now();
            position.latitude = 1.0;
            position.longitude = 2.0;
            sink.addEvent(position);
            // The flag tells the caller what was decoded and turns up again in the flags of the
            // driver's poll result.
            return GPSEventBatch::PositionDecoded;
        }
        return 0;
    }

    void onInput(GPSEventSink &, QByteArrayView) override {}
    // The blanks at both ends matter: the detection test expects the identity without them, which
    // checks that the driver trims it.
    QString receiverIdentity() const override { return QStringLiteral(" Listening receiver "); }
};

// An empty view means the frame is not recognised. The returned text is a string literal, so the
// view stays valid, and the driver quotes it in its error message.
std::string_view signatureOf(const GPSFrame &frame)
{
    return frame.bytes.startsWith("$PSIGN,") ? std::string_view("$PSIGN sentences") : std::string_view();
}

/// Families for the tests: each is recognised by its own proprietary sentence and decoded by
/// ListeningProtocol; `protocolFor` reaches the protocol the last runtime created.
struct TestFamilies
{
    // createProtocol takes no arguments, so these statics carry the settings to the new protocol.
    // They must be set before the driver creates it, and init() resets them between tests.
    static inline ListeningProtocol *lastProtocol = nullptr;
    static inline qint64 listenMs = 0;
    static inline QByteArray unansweredCommand;

    static std::unique_ptr<GPSFamilyProtocol> create()
    {
        auto protocol = std::make_unique<ListeningProtocol>();
        // The settings are copied, so changing the statics later does not affect a protocol that
        // already exists.
        protocol->listenMs = listenMs;
        protocol->unansweredCommand = unansweredCommand;
        lastProtocol = protocol.get();
        return protocol;
    }

    static GPSReceiverFamily make(GPSType type, QList<quint32> rates, bool signed_)
    {
        GPSReceiverFamily family;
        family.type = type;
        family.probeBaudRates = std::move(rates);
        family.createProtocol = &create;
        // Without this function a family cannot be recognised by its frames. Tests leave it null
        // for receivers that are selected by type instead of detected.
        family.identifyFrame = signed_ ? &signatureOf : nullptr;
        return family;
    }
};

// Collects what the driver reports. The callbacks capture this object, so it must outlive the
// driver and must not be moved; the tests declare it before the driver for that reason.
struct Reports
{
    GPSDriverCallbacks callbacks()
    {
        // The callbacks are matched to the members of GPSDriverCallbacks by position, so their
        // order has to follow that struct.
        return {[this](const GPSPositionReport &report) { positions.append(report); },
                [this](const GPSSatelliteReport &report) { satellites.append(report); },
                [this](const QByteArray &frame) { rtcm.append(frame); },
                [this](const GPSSurveyReport &) { ++surveys; },
                [this](GPSType type) { families.append(type); }};
    }

    QList<GPSPositionReport> positions;
    QList<GPSSatelliteReport> satellites;
    QList<QByteArray> rtcm;
    int surveys = 0;
    QList<GPSType> families;
};

// Session settings for a base station that surveys itself in. A baud of 0 leaves the rate
// unselected; any other value must agree with a transport whose rate is fixed.
GPSSessionConfig surveyIn(bool compact, quint32 baud = 0)
{
    GPSSessionConfig config;
    config.baseStation.mode = GPSBaseSurveyIn{2.0, 60};
    config.baseStation.compactRtcm = compact;
    config.baudRate = baud;
    return config;
}

// Gives the driver the same clock that read() moves, so its timeouts pass in simulated time only.
// The transport is held by reference and has to outlive the driver.
GPSSessionClock clockOf(ScriptedTransport &transport)
{
    return {[&transport] { return transport.nowUs; }, {}};
}

} // namespace

class GPSDriverTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fixedRateTransportRefusesAnotherRate();
    void detectionOnAFixedRateLinkTriesOnlyThatRate();
    void detectedFamilyAndTheConfigurationMismatch_data();
    void detectedFamilyAndTheConfigurationMismatch();
    void positionsWhileConfiguringAreNotReported();
    void failedConfigurationNamesTheFamilyItLooksLike();
    void pollReportsTransportFailureAndCancellation();
    void passiveUsedCountHoldsWhileSatelliteTablesAreIncomplete();
};

// QtTest calls this before each test function and each data row, so the static settings of one
// test cannot leak into the next.
void GPSDriverTest::init()
{
    TestFamilies::listenMs = 0;
    TestFamilies::unansweredCommand.clear();
    TestFamilies::lastProtocol = nullptr;
}

void GPSDriverTest::fixedRateTransportRefusesAnotherRate()
{
    ScriptedTransport tcp(115200);
    Reports reports;
    static const GPSReceiverFamily family = TestFamilies::make(GPSType::trimble, {115200}, false);
    // The session asks for 57600 on a link fixed at 115200. The driver must refuse before it
    // writes anything, as the empty write list confirms.
    GPSDriver driver(GPSType::trimble, &tcp, surveyIn(false, 57600), reports.callbacks(), clockOf(tcp), {&family});
    // The expected warning is registered before configure() logs it. The pattern needs to match
    // only part of the message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Selected baud rate differs")));
    QVERIFY(!driver.configure());
    QCOMPARE(driver.errorText(), QStringLiteral("Selected baud rate differs from the transport's fixed baud rate"));
    QVERIFY(tcp.writes.isEmpty());
    QCOMPARE(driver.poll(100).status, quint8(4));
}

void GPSDriverTest::detectionOnAFixedRateLinkTriesOnlyThatRate()
{
    ScriptedTransport tcp(115200);
    Reports reports;
    static const GPSReceiverFamily family = TestFamilies::make(GPSType::septentrio, {115200, 38400}, true);
    GPSDriver driver(GPSType::automatic, &tcp, surveyIn(false), reports.callbacks(), clockOf(tcp), {&family});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Receiver detection failed")));
    QVERIFY(!driver.configure());
    // The transport also records refused rates, so a single entry shows that 38400 was not even
    // requested, although the family lists it.
    QCOMPARE(tcp.rateChanges, QList<quint32>{115200});
    QCOMPARE(driver.errorText(), QStringLiteral("No supported receiver answered at 115200 baud"));
}

void GPSDriverTest::detectedFamilyAndTheConfigurationMismatch_data()
{
    QTest::addColumn<GPSType>("family");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("text");

    QTest::newRow("u-blox sends compact corrections") << GPSType::ublox << true << true << QString();
    // A missing compact set does not stop configuration. It succeeds and leaves a notice, whereas
    // the survey-in mismatch in the next row makes it fail with an error.
    QTest::newRow("Septentrio has no compact set: said, not dropped silently")
        << GPSType::septentrio << true << true
        << QStringLiteral("Detected Septentrio receiver has no compact (MSM4) RTCM option; it sends its standard set");
    // The expected text comes from the same function that describes the mismatch, so this row
    // checks that the driver passes it on, not how it is worded.
    QTest::newRow("Unicore cannot survey in") << GPSType::unicore << false << false
                                             << GPSReceiverConfig::describeMismatch(GPSType::unicore, surveyIn(false));
}

void GPSDriverTest::detectedFamilyAndTheConfigurationMismatch()
{
    QFETCH(GPSType, family);
    QFETCH(bool, compact);
    QFETCH(bool, configured);
    QFETCH(QString, text);

    ScriptedTransport link;
    // One identifying sentence every 200 ms for five seconds, so detection has something to
    // recognise and the input continues after it.
    link.arrive(200'000, "$PSIGN,1*00\r\n", 200'000, 5'000'000);
    // Not static like in other tests, because the type changes with the row. The driver gets a
    // pointer to it, so it is declared first.
    const GPSReceiverFamily signedFamily = TestFamilies::make(family, {38400}, true);
    Reports reports;
    GPSDriver driver(GPSType::automatic, &link, surveyIn(compact), reports.callbacks(), clockOf(link), {&signedFamily});
    QCOMPARE(driver.configure(), configured);
    // The detected family is reported even if the configuration is then refused, as in the Unicore
    // row.
    QCOMPARE(reports.families, QList<GPSType>{family});
    QCOMPARE(link.rateChanges.first(), 38400u);
    if (configured) {
        QCOMPARE(driver.state().notice, text);
        QCOMPARE(driver.receiverIdentity(), QStringLiteral("Listening receiver"));
    } else {
        QVERIFY(!text.isEmpty());
        QCOMPARE(driver.errorText(), text);
    }
}

void GPSDriverTest::positionsWhileConfiguringAreNotReported()
{
    ScriptedTransport link;
    // A position every 100 ms for three seconds covers the 1000 ms of listening during
    // configuration and leaves enough for the poll that follows.
    link.arrive(100'000, "$GPGGA,1\r\n", 100'000, 3'000'000);
    TestFamilies::listenMs = 1000;
    static const GPSReceiverFamily family = TestFamilies::make(GPSType::trimble, {38400}, false);
    Reports reports;
    GPSDriver driver(GPSType::trimble, &link, surveyIn(false, 38400), reports.callbacks(), clockOf(link), {&family});
    QVERIFY(driver.configure());
    QVERIFY(reports.positions.isEmpty());
    const qint64 configuredAt = link.nowUs;

    const GPSDriverPollResult result = driver.poll(1200);
    QCOMPARE(result.status, quint8(GPSDriverPollResult::Running));
    QCOMPARE(result.activity, quint8(GPSDriverPollResult::GNSSOutput));
    QVERIFY(result.flags & GPSEventBatch::PositionDecoded);
    QVERIFY(!reports.positions.isEmpty());
    // Checks the time as well as the presence of a report: a position decoded during configuration
    // and delivered late would carry an earlier stamp.
    QVERIFY(reports.positions.first().timeUs >= configuredAt);
}

void GPSDriverTest::failedConfigurationNamesTheFamilyItLooksLike()
{
    ScriptedTransport link;
    link.arrive(50'000, "$PSIGN,1*00\r\n", 100'000, 2'000'000);
    TestFamilies::unansweredCommand = "$PASHS,NME,ALL,A,ON\r\n";
    static const GPSReceiverFamily trimble = TestFamilies::make(GPSType::trimble, {38400}, false);
    static const GPSReceiverFamily septentrio = TestFamilies::make(GPSType::septentrio, {115200}, true);
    Reports reports;
    // The receiver type is set to Trimble, but both families are passed in. The driver needs the
    // second to recognise the $PSIGN sentences that arrive while the command goes unanswered.
    GPSDriver driver(GPSType::trimble, &link, surveyIn(false, 38400), reports.callbacks(), clockOf(link), {&trimble, &septentrio});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Driver configuration failed")));
    QVERIFY(!driver.configure());
    QCOMPARE(driver.errorText(), QStringLiteral("Trimble receiver did not acknowledge '$PASHS,NME,ALL,A,ON'. $PSIGN sentences were received; "
                                                "this looks like a Septentrio receiver"));
    // The hint about another family only extends the error text; it must not turn the failure into
    // a request for consent.
    QVERIFY(!driver.consentRequired());
}

void GPSDriverTest::pollReportsTransportFailureAndCancellation()
{
    ScriptedTransport link;
    static const GPSReceiverFamily family = TestFamilies::make(GPSType::trimble, {38400}, false);
    Reports reports;
    GPSDriver driver(GPSType::trimble, &link, surveyIn(false, 38400), reports.callbacks(), clockOf(link), {&family});
    QVERIFY(driver.configure());

    // Nothing is scheduled, so the poll runs out its 200 ms and reports Idle. Running out of time
    // is not an error.
    GPSDriverPollResult result = driver.poll(200);
    QCOMPARE(result.status, quint8(GPSDriverPollResult::Running));
    QCOMPARE(result.activity, quint8(GPSDriverPollResult::Idle));

    // These bytes arrive but decode to no output. DataOnly separates such a link from a silent one
    // and from one that delivers positions.
    link.arrive(10'000, "noise\r\n");
    result = driver.poll(200);
    QCOMPARE(result.activity, quint8(GPSDriverPollResult::DataOnly));

    // A broken link fails the channel for good: every later poll says so.
    link.failed = true;
    result = driver.poll(200);
    QCOMPARE(result.status, quint8(GPSDriverPollResult::TransportFailed));
    QCOMPARE(result.message, QStringLiteral("Receiver link lost"));
    // The transport works again, yet the poll below must still fail, because the failure is kept
    // by the channel and not read from the transport each time.
    link.failed = false;
    QCOMPARE(driver.poll(200).status, quint8(GPSDriverPollResult::TransportFailed));

    // The first driver's channel has failed for good, so cancellation needs a new transport and
    // driver.
    ScriptedTransport other;
    GPSDriver stopped(GPSType::trimble, &other, surveyIn(false, 38400), reports.callbacks(), clockOf(other), {&family});
    QVERIFY(stopped.configure());
    other.cancelToken().cancel();
    result = stopped.poll(200);
    QCOMPARE(result.status, quint8(GPSDriverPollResult::Cancelled));
}

// A passive NMEA receiver whose satellite table never completes (the second sentence of each
// two-part GSV cycle is lost): the used count the GGA gives stands, and is never reported as
// unknown between two GGAs.
void GPSDriverTest::passiveUsedCountHoldsWhileSatelliteTablesAreIncomplete()
{
    ScriptedTransport link;
    // One second of output. The GGA states 08 satellites used while the GSA lists five, so an
    // expected count of 8 can only come from the GGA. The GSV is sentence 1 of 2 and carries four
    // of the eight satellites in view.
    const QByteArray second = "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69\r\n"
                              "$GPRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*44\r\n"
                              "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n"
                              "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n";
    // From 0.1 s on, once per second up to 12 s, which gives 12 copies.
    link.arrive(100'000, second, 1'000'000, 12'000'000);
    Reports reports;
    GPSSessionConfig config;
    config.baudRate = 38400;
    GPSDriver driver(GPSType::passive, &link, config, reports.callbacks(), clockOf(link), {&gpsFamilyOf(GPSType::passive)});
    QVERIFY2(driver.configure(), qPrintable(driver.errorText()));
    // 10'000'000 is the transport's starting clock, so the loop ends 12 simulated seconds after
    // the start, including the time spent in configure(). Polls that find no data advance the
    // clock too, so it terminates.
    while (link.nowUs < 10'000'000 + 12'000'000) {
        QCOMPARE(driver.poll(200).status, quint8(GPSDriverPollResult::Running));
    }
    QVERIFY(!reports.positions.isEmpty());
    // Reports before the first known count may lack one, because no GGA may have been decoded yet.
    // The strict check therefore starts at the first report that has a value.
    qsizetype firstKnown = -1;
    for (qsizetype i = 0; i < reports.satellites.size(); ++i) {
        if (reports.satellites[i].satellitesUsed) {
            firstKnown = i;
            break;
        }
    }
    QVERIFY2(firstKnown >= 0, "no used count reported");
    for (qsizetype i = firstKnown; i < reports.satellites.size(); ++i) {
        // Comparing with an optional that holds 8 fails both for a different count and for a
        // return to unknown.
        QCOMPARE(reports.satellites[i].satellitesUsed, std::optional<qint32>(8));
    }
}

// Starts the tests with a QCoreApplication, without a GUI. The .moc include has to follow the
// class, as its Q_OBJECT declaration is in this .cpp file.
QTEST_GUILESS_MAIN(GPSDriverTest)
#include "tst_GPSDriver.moc"
