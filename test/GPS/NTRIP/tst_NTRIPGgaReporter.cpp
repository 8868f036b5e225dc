/*
 * Checks when the reporter asks its position providers, which source it picks and what GGA
 * sentence it writes. Most tests register lambdas as providers, call configure() and start(),
 * which asks at once, and then move a manual clock that triggers the later sentences; the written
 * bytes land in a recorder. init() builds scheduler, reporter and recorder anew for each test.
 * Further tests pass sentences to a Node parser, send them through the real transport to a
 * loopback socket, and check the vehicle's position source with its age limit. Sockets and
 * processes run in real time, beside the manual clock.
 */
#include "ManualRuntimeScheduler.h"
#include "NMEAUtils.h"
#include "NTRIPGgaReporter.h"
#include "NTRIPTransport.h"
#include "NTRIPVehicleGgaSource.h"
#include "TestLogCapture.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

using Source = NTRIPGgaReporter::PositionSource;

/// Stands for the caster connection and records what the reporter writes to it.
class RecordingConnection : public QObject
{
public:
    // The closure holds a bare pointer to the recorder, so it must not be called once the recorder
    // is gone. The reporter gets the recorder itself next to the writer and can notice its
    // destruction that way.
    NTRIPGgaReporter::SentenceWriter writer()
    {
        return [this](const QByteArray &sentence) { sent.append(sentence); };
    }

    QList<QByteArray> sent;
};

namespace {

// Two clocks meet here: the position carries the wall-clock time, while receivedAtUs has to come
// from the manual scheduler, normally as nowUs().
GPSObservation observationAt(double lat, double lon, double alt, GPSFixQuality quality, qint64 receivedAtUs)
{
    return GPSObservation::fromPositionInfo(QGeoPositionInfo(QGeoCoordinate(lat, lon, alt), QDateTime::currentDateTimeUtc()), quality, receivedAtUs);
}

// Reads a sentence in two steps, the general NMEA form and then the GGA fields, and gives nothing
// if either fails. The tests pass sentences both with and without their line end.
std::optional<NMEAUtils::NMEAGGA> parsed(const QByteArray &sentence)
{
    const std::string_view text(sentence.constData(), static_cast<size_t>(sentence.size()));
    const std::optional<NMEAUtils::NMEASentence> parts = NMEAUtils::parseSentence(text);
    if (!parts) {
        return std::nullopt;
    }
    return NMEAUtils::parseGGA(*parts);
}

} // namespace

class NTRIPGgaReporterTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fixQualityToGgaQuality_data();
    void fixQualityToGgaQuality();
    void oneAtOnceThenEverySecondUntilFirstPositionThenInterval();
    void autoPrefersVehicleGpsAndFallsBackInOrder();
    void explicitSourceNeverFallsBack();
    void unfitPositionsAreNeverSent_data();
    void unfitPositionsAreNeverSent();
    void intervalChanges();
    void stopAndLostTransportEndSending();
    void selectionIsLoggedOnChangeOnly();
    void sentencesParseInAnIndependentParser();
    void sentencesReachTheCasterOverTheStreamTransport();

    void vehicleGnssProvider();
    void vehicleEkfProvider();
    void vehicleProvidersAnswerOnlyForALiveActiveVehicle();

private:
    qint64 nowUs() const { return _scheduler->nowUs(); }

    ManualRuntimeScheduler *_scheduler = nullptr;
    NTRIPGgaReporter *_reporter = nullptr;
    RecordingConnection *_transport = nullptr;
};

// The scheduler comes first because the reporter takes it in its constructor. Qt Test calls this
// before each test and before each data row, so no source or interval carries over.
void NTRIPGgaReporterTest::init()
{
    _scheduler = new ManualRuntimeScheduler();
    _reporter = new NTRIPGgaReporter(nullptr, _scheduler);
    _transport = new RecordingConnection();
}

// The reporter goes first, since it can still have a task in the scheduler and a writer into the
// recorder. A test that deletes the recorder itself sets the pointer to null, which makes the
// delete here do nothing.
void NTRIPGgaReporterTest::cleanup()
{
    delete _reporter;
    delete _transport;
    delete _scheduler;
}

// The left number is the GPSFixQuality value, the right one the quality digit of the GGA sentence.
// The digits do not rise with the quality: NMEA uses 5 for RTK float and 4 for RTK fixed, and 6
// for an estimated position.
void NTRIPGgaReporterTest::fixQualityToGgaQuality_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("gga");
    QTest::newRow("Unknown") << 0 << 6;
    QTest::newRow("NoFix") << 1 << 0;
    QTest::newRow("Fix2D") << 2 << 1;
    QTest::newRow("Fix3D") << 3 << 1;
    QTest::newRow("Differential") << 4 << 2;
    QTest::newRow("RTKFloat") << 5 << 5;
    QTest::newRow("RTKFixed") << 6 << 4;
    // Values without a known meaning must give 0, no fix, so that a caster never takes them for a
    // usable position.
    QTest::newRow("7") << 7 << 0;
    QTest::newRow("Extrapolated") << 8 << 6;
    QTest::newRow("99") << 99 << 0;
    QTest::newRow("-1") << -1 << 0;
}

void NTRIPGgaReporterTest::fixQualityToGgaQuality()
{
    QFETCH(int, quality);
    QFETCH(int, gga);
    // The columns are plain int so that rows can hold values such as 99 and -1; the cast brings
    // them into the enum type unchecked.
    QCOMPARE(NTRIPGgaReporter::ggaQuality(static_cast<GPSFixQuality>(quality)), gga);
}

void NTRIPGgaReporterTest::oneAtOnceThenEverySecondUntilFirstPositionThenInterval()
{
    std::optional<GPSObservation> position;
    int asked = 0;
    // The lambda refers to locals of the test, so the test can swap the position between two
    // ticks. The reporter lives on until cleanup(), so the clock must not move after this function
    // has returned.
    _reporter->setPositionProvider(Source::RTKReceiver, [&]() {
        ++asked;
        return position;
    });
    _reporter->configure(Source::Auto, 10000);
    _reporter->start(_transport, _transport->writer());
    QCOMPARE(asked, 1); // at once
    _scheduler->advanceMs(3000);
    // One question from start() and three from the ticks at 1, 2 and 3 s make 4.
    QCOMPARE(asked, 4); // every second while no position was sent
    QVERIFY(_transport->sent.isEmpty());

    // The fifth question, at 4 s, finds this position; from here on the 10 s interval counts.
    position = observationAt(47.5, 8.25, 410.0, GPSFixQuality::RTKFixed, nowUs());
    _scheduler->advanceMs(1000);
    QCOMPARE(_transport->sent.size(), 1);
    QCOMPARE(_reporter->currentSource(), QStringLiteral("RTK Receiver"));

    // Then one every interval; losing the position does not go back to the one-second rhythm.
    position.reset();
    _scheduler->advanceMs(9999);
    QCOMPARE(asked, 5);
    _scheduler->advanceMs(1);
    // The sixth question comes a full interval after the sentence and finds nothing, so the source
    // name is cleared and nothing is written.
    QCOMPARE(asked, 6);
    QCOMPARE(_reporter->currentSource(), QString());
    position = observationAt(47.5, 8.25, 410.0, GPSFixQuality::RTKFixed, nowUs());
    // Had the loss brought back the one-second rhythm, more than one sentence would have gone out
    // in these 10 s.
    _scheduler->advanceMs(10000);
    QCOMPARE(_transport->sent.size(), 2);
    const std::optional<NMEAUtils::NMEAGGA> gga = parsed(_transport->sent.last());
    QVERIFY(gga);
    QCOMPARE(gga->fixQuality, 4);
    // The sentence carries degrees and minutes as rounded decimal text, so the value is compared
    // within 1e-6 degrees, about 0.1 m, and not exactly.
    QVERIFY(std::abs(gga->latitude - 47.5) < 1e-6);
    QVERIFY(std::abs(gga->longitude - 8.25) < 1e-6);
    QCOMPARE(gga->altitudeMsl, 410.0);
}

void NTRIPGgaReporterTest::autoPrefersVehicleGpsAndFallsBackInOrder()
{
    // The GPS provider does answer, but with NoFix. That must count as no position, so the choice
    // goes on to the EKF although GPS comes before it.
    std::optional<GPSObservation> gps = observationAt(1, 2, 3, GPSFixQuality::NoFix, nowUs());
    std::optional<GPSObservation> ekf = observationAt(10, 20, 30, GPSFixQuality::Extrapolated, nowUs());
    std::optional<GPSObservation> gcs = observationAt(40, 50, 60, GPSFixQuality::Fix3D, nowUs());
    _reporter->setPositionProvider(Source::VehicleGPS, [&]() { return gps; });
    _reporter->setPositionProvider(Source::VehicleEKF, [&]() { return ekf; });
    _reporter->setPositionProvider(Source::GCSPosition, [&]() { return gcs; });
    // Listening starts before start(), so the first selection is counted too.
    QSignalSpy sourceChanged(_reporter, &NTRIPGgaReporter::sourceChanged);

    TestLogCapture log({QStringLiteral("GPS.NTRIPGgaProvider")});
    _reporter->configure(Source::Auto, 1000);
    _reporter->start(_transport, _transport->writer());
    QCOMPARE(_reporter->currentSource(), QStringLiteral("Vehicle EKF"));
    QCOMPARE(parsed(_transport->sent.last())->fixQuality, 6);
    QCOMPARE(log.count(QStringLiteral("GGA source selection: requested=Auto provider=VehicleEKF fallback=yes")), 1);

    gps = observationAt(1, 2, 3, GPSFixQuality::Fix3D, nowUs());
    _scheduler->advanceMs(1000);
    QCOMPARE(_reporter->currentSource(), QStringLiteral("Vehicle GPS"));
    QCOMPARE(log.count(QStringLiteral("GGA source selection: requested=Auto provider=VehicleGPS fallback=no")), 1);

    // With the first two sources gone, the GCS position is next in line; its Fix3D gives GGA
    // quality 1.
    gps.reset();
    ekf.reset();
    _scheduler->advanceMs(1000);
    QCOMPARE(_reporter->currentSource(), QStringLiteral("GCS Position"));
    QCOMPARE(parsed(_transport->sent.last())->fixQuality, 1);

    gcs.reset();
    _scheduler->advanceMs(1000);
    QCOMPARE(_reporter->currentSource(), QString());
    QCOMPARE(log.count(QStringLiteral("GGA source selection: requested=Auto no eligible source")), 1);
    // Four questions but three sentences: the last one found no source at all.
    QCOMPARE(_transport->sent.size(), 3);
    // The changes are EKF, GPS, GCS and then the empty name.
    QCOMPARE(sourceChanged.count(), 4);
    QCOMPARE(sourceChanged.last().first().toString(), QString());
}

void NTRIPGgaReporterTest::explicitSourceNeverFallsBack()
{
    int gcsAsked = 0;
    _reporter->setPositionProvider(Source::VehicleEKF, []() { return std::optional<GPSObservation>(); });
    _reporter->setPositionProvider(Source::GCSPosition, [&]() {
        ++gcsAsked;
        // This position would be fit to send, so only the explicit choice of the EKF keeps it from
        // being used.
        return std::optional<GPSObservation>(observationAt(40, 50, 60, GPSFixQuality::Fix3D, 1));
    });
    _reporter->configure(Source::VehicleEKF, 5000);
    _reporter->start(_transport, _transport->writer());
    // Covers the question at start() and the one-second retries after it; none of them may turn to
    // the GCS provider.
    _scheduler->advanceMs(5000);
    QVERIFY(_transport->sent.isEmpty());
    QCOMPARE(gcsAsked, 0);
    QCOMPARE(_reporter->currentSource(), QString());

    // A source without a provider at all sends nothing either.
    _reporter->configure(Source::RTKReceiver, 5000);
    _scheduler->advanceMs(5000);
    QVERIFY(_transport->sent.isEmpty());
}

// Each row spoils one property of an otherwise good position, so a sentence sent in a row points
// to the check that let it through.
void NTRIPGgaReporterTest::unfitPositionsAreNeverSent_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("alt");
    QTest::addColumn<int>("reference");
    QTest::addColumn<int>("quality");

    const int msl = int(GPSObservation::AltitudeReference::MeanSeaLevel);
    QTest::newRow("NaN latitude") << qQNaN() << 8.0 << 400.0 << msl << 3;
    QTest::newRow("NaN longitude") << 47.0 << qQNaN() << 400.0 << msl << 3;
    QTest::newRow("NaN altitude") << 47.0 << 8.0 << qQNaN() << msl << 3;
    QTest::newRow("infinite altitude") << 47.0 << 8.0 << qInf() << msl << 3;
    QTest::newRow("latitude 91") << 91.0 << 8.0 << 400.0 << msl << 3;
    // The altitude field of GGA is a height above mean sea level. An ellipsoid height differs from
    // it by the geoid separation, which can be tens of metres, so it must not be written there.
    QTest::newRow("ellipsoid height") << 47.0 << 8.0 << 400.0 << int(GPSObservation::AltitudeReference::Ellipsoid) << 3;
    QTest::newRow("no altitude reference") << 47.0 << 8.0 << 400.0 << int(GPSObservation::AltitudeReference::None) << 3;
    QTest::newRow("no fix") << 47.0 << 8.0 << 400.0 << msl << 1;
}

void NTRIPGgaReporterTest::unfitPositionsAreNeverSent()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, alt);
    QFETCH(int, reference);
    QFETCH(int, quality);

    // Filled field by field, because observationAt() takes no altitude reference and the rows need
    // to choose it.
    GPSObservation observation;
    observation.position = QGeoPositionInfo(QGeoCoordinate(lat, lon, alt), QDateTime::currentDateTimeUtc());
    observation.fixQuality = static_cast<GPSFixQuality>(quality);
    observation.altitudeReference = static_cast<GPSObservation::AltitudeReference>(reference);
    observation.receivedAtUs = nowUs();
    _reporter->setPositionProvider(Source::GCSPosition, [observation]() { return std::optional<GPSObservation>(observation); });
    // Started without configure(), so the default source and interval apply; the default must
    // reach the GCS provider for the rows to test anything.
    _reporter->start(_transport, _transport->writer());
    _scheduler->advanceMs(10000);
    QVERIFY(_transport->sent.isEmpty());
    QCOMPARE(_reporter->currentSource(), QString());
}

void NTRIPGgaReporterTest::intervalChanges()
{
    std::optional<GPSObservation> position;
    int asked = 0;
    _reporter->setPositionProvider(Source::GCSPosition, [&]() {
        ++asked;
        return position;
    });

    // 0 and negative intervals are replaced by 5000 ms; taken as they are, they would give no
    // usable period between two sentences.
    _reporter->configure(Source::Auto, 0);
    QCOMPARE(_reporter->intervalMs(), qint64(5000));
    _reporter->configure(Source::Auto, -3);
    QCOMPARE(_reporter->intervalMs(), qint64(5000));

    // While the first position is awaited a new interval keeps the one-second retry.
    _reporter->start(_transport, _transport->writer());
    _reporter->configure(Source::Auto, 20000);
    _scheduler->advanceMs(1000);
    // One question at start() and one after a second, although 20 s have been configured.
    QCOMPARE(asked, 2);

    position = observationAt(47, 8, 400, GPSFixQuality::Fix3D, nowUs());
    _scheduler->advanceMs(1000);
    QCOMPARE(_transport->sent.size(), 1); // now on the 20 s rhythm
    _scheduler->advanceMs(7000);
    // Only 7 of the 20 s have passed since the first sentence, so the count stays at 3.
    QCOMPARE(asked, 3);

    // After the first position a new interval counts from the moment of configure.
    _reporter->configure(Source::Auto, 2000);
    // 9 s after the last sentence. Counted from that sentence, the new 2 s would already be over
    // and the fourth question would come too early.
    _scheduler->advanceMs(1999);
    QCOMPARE(asked, 3);
    _scheduler->advanceMs(1);
    QCOMPARE(asked, 4);
    QCOMPARE(_transport->sent.size(), 2);

    // The same interval again changes nothing.
    _scheduler->advanceMs(1500);
    _reporter->configure(Source::Auto, 2000);
    // 1500 + 500 ms complete the running 2 s. If the repeated configure() restarted the interval,
    // the fifth question would come only after 3500 ms.
    _scheduler->advanceMs(500);
    QCOMPARE(asked, 5);
}

void NTRIPGgaReporterTest::stopAndLostTransportEndSending()
{
    int asked = 0;
    _reporter->setPositionProvider(Source::GCSPosition, [&]() {
        ++asked;
        return std::optional<GPSObservation>(observationAt(47, 8, 400, GPSFixQuality::Fix3D, nowUs()));
    });
    QSignalSpy sourceChanged(_reporter, &NTRIPGgaReporter::sourceChanged);
    // A position is ready at once, so start() sends immediately; the source appearing and stop()
    // clearing it are the two changes counted below.
    _reporter->start(_transport, _transport->writer());
    QCOMPARE(_reporter->currentSource(), QStringLiteral("GCS Position"));
    _reporter->stop();
    QCOMPARE(_reporter->currentSource(), QString());
    QCOMPARE(sourceChanged.count(), 2);
    _scheduler->advanceMs(60000);
    QCOMPARE(asked, 1);
    // No task may stay behind in the scheduler, or sending would go on after the connection has
    // ended.
    QCOMPARE(_scheduler->pendingTasks(), 0);

    // Starting without a transport sends nothing and schedules nothing.
    _reporter->start(nullptr, {});
    QCOMPARE(asked, 1);
    QCOMPARE(_scheduler->pendingTasks(), 0);

    // The transport destroyed between ticks: the next tick sends nothing and the task ends.
    _reporter->start(_transport, _transport->writer());
    QCOMPARE(asked, 2);
    // Only the recorder goes; the reporter is not told and still holds a writer that points into
    // it. The next tick therefore has to check the connection before it asks for a position or
    // writes.
    delete _transport;
    _transport = nullptr;
    _scheduler->advanceMs(5000);
    QCOMPARE(asked, 2);
    QCOMPARE(_scheduler->pendingTasks(), 0);

    // The connection ending while a sentence is written stops the reporter safely.
    RecordingConnection closing;
    // The writer calls stop() while start() is still running. Whatever follows the write must see
    // that: the source name has to stay empty and no further sentence may be scheduled, which the
    // checks after this call show.
    _reporter->start(&closing, [this](const QByteArray &) { _reporter->stop(); });
    QCOMPARE(asked, 3);
    QCOMPARE(_reporter->currentSource(), QString());
    _scheduler->advanceMs(5000);
    QCOMPARE(asked, 3);
}

void NTRIPGgaReporterTest::selectionIsLoggedOnChangeOnly()
{
    _reporter->setPositionProvider(Source::GCSPosition, [&]() {
        return std::optional<GPSObservation>(observationAt(47, 8, 400, GPSFixQuality::Fix3D, nowUs()));
    });
    TestLogCapture log({QStringLiteral("GPS.NTRIPGgaProvider")});
    _reporter->configure(Source::Auto, 1000);
    _reporter->start(_transport, _transport->writer());
    _scheduler->advanceMs(5000);
    // Six sentences went out, one at start() and five in 5 s, with a single log line.
    QCOMPARE(log.count(QStringLiteral("GGA source selection:")), 1);
    // A new start logs the selection again although it did not change.
    _reporter->start(_transport, _transport->writer());
    QCOMPARE(log.count(QStringLiteral("GGA source selection:")), 2);
    QCOMPARE(log.count(QStringLiteral("requested=Auto provider=GCSPosition fallback=yes")), 2);
}

// The sentences the reporter writes, with and without HDOP and satellites, read back alike in
// nmea-simple, an independent NMEA implementation, and in the station's own parser.
void NTRIPGgaReporterTest::sentencesParseInAnIndependentParser()
{
    // hdop and sats are what goes into the observation, gga is the quality digit expected in the
    // sentence.
    struct Case { double lat, lon, alt; GPSFixQuality quality; std::optional<double> hdop; std::optional<int> sats; int gga; };
    // Together the cases cover both signs of latitude and longitude, a height below sea level, and
    // HDOP and satellite counts that are good, absent, negative or NaN. A count of 0 is a real
    // value and has to be sent.
    const QList<Case> cases = {
        {47.397742, 8.545594, 488.1, GPSFixQuality::RTKFixed, 0.7, 21, 4},
        {-33.8688, 151.2093, 58.3, GPSFixQuality::Extrapolated, std::nullopt, std::nullopt, 6},
        {51.0, -0.5, 12.0, GPSFixQuality::RTKFloat, -1.0, -2, 5},
        {0.5, -179.5, -20.0, GPSFixQuality::Differential, qQNaN(), 0, 2},
    };
    QByteArray input;
    QList<QByteArray> sentences;
    for (const Case &c : cases) {
        GPSObservation observation = observationAt(c.lat, c.lon, c.alt, c.quality, nowUs());
        observation.hdop = c.hdop;
        observation.satellites = c.sats;
        // A fixed time makes the time field predictable; the peer must read it back as 12:34:56.
        const QByteArray sentence = NTRIPGgaReporter::composeSentence(observation, QTime(12, 34, 56));
        QVERIFY(sentence.endsWith("\r\n"));
        sentences.append(sentence);
        // The peer gets one sentence per line and must answer with one line each in the same
        // order, as the results are matched by index.
        input += sentence.trimmed() + '\n';
    }

    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QVERIFY2(!node.isEmpty(), "node is needed (tools/install-deps.sh)");
    const QString source = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
    QProcess peer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the script find its modules in the test folder, whatever directory it is run from.
    environment.insert(QStringLiteral("NODE_PATH"), source + QStringLiteral("/test/npm/node_modules"));
    peer.setProcessEnvironment(environment);
    peer.start(node, {source + QStringLiteral("/test/GPS/Protocols/gga_peer.js")});
    QVERIFY(peer.waitForStarted(30000));
    peer.write(input);
    // Tells the script that its input has ended; the wait that follows expects it to exit.
    peer.closeWriteChannel();
    QVERIFY(peer.waitForFinished(60000));
    const QList<QByteArray> lines = peer.readAllStandardOutput().trimmed().split('\n');
    // Has to hold before the loop, which reads lines[i] without a check of its own. On a mismatch
    // the script's error output explains the failure.
    QVERIFY2(lines.size() == cases.size(), peer.readAllStandardError().constData());

    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QJsonObject peerValues = QJsonDocument::fromJson(lines[i]).object();
        QVERIFY2(peerValues.value(QStringLiteral("ok")).toBool(), lines[i].constData());
        QVERIFY(std::abs(peerValues.value(QStringLiteral("lat")).toDouble() - c.lat) < 1e-6);
        QVERIFY(std::abs(peerValues.value(QStringLiteral("lon")).toDouble() - c.lon) < 1e-6);
        QCOMPARE(peerValues.value(QStringLiteral("alt")).toDouble(), c.alt);
        QCOMPARE(peerValues.value(QStringLiteral("time")).toString(), QStringLiteral("12:34:56"));

        const std::optional<NMEAUtils::NMEAGGA> ours = parsed(sentences[i]);
        QVERIFY(ours);
        QCOMPARE(ours->fixQuality, c.gga);
        // Mirrors the rule for the sentence: an absent, non-finite or negative HDOP leaves the
        // field empty, which the station's parser gives back as NaN. The satellite count follows
        // the same rule but comes back as an empty optional.
        const bool hdopSent = c.hdop && std::isfinite(*c.hdop) && (*c.hdop >= 0);
        QCOMPARE(std::isnan(ours->hdop), !hdopSent);
        const bool satsSent = c.sats && (*c.sats >= 0);
        QCOMPARE(ours->satellites.has_value(), satsSent);
        if (hdopSent) {
            QCOMPARE(peerValues.value(QStringLiteral("hdop")).toDouble(), *c.hdop);
        }
        if (satsSent) {
            QCOMPARE(peerValues.value(QStringLiteral("sats")).toInt(), *c.sats);
        }
        // The geoid separation is never known here: its field stays empty.
        const QList<QByteArray> fields = sentences[i].split(',');
        // Counted from $GPGGA as field 0: 9 is the altitude, 10 its unit and 11 the geoid
        // separation.
        QCOMPARE(fields.value(11), QByteArray());
    }
}

// The reporter writes through the real stream transport: a caster on loopback accepts the stream
// request and then receives one whole GGA sentence at once and another after each interval.
void NTRIPGgaReporterTest::sentencesReachTheCasterOverTheStreamTransport()
{
    QTcpServer caster;
    // Port 0 lets the system pick a free port, which the connection reads back through
    // serverPort().
    QVERIFY(caster.listen(QHostAddress::LocalHost, 0));
    QPointer<QTcpSocket> rover;
    QByteArray received;
    connect(&caster, &QTcpServer::newConnection, this, [&]() {
        rover = caster.nextPendingConnection();
        connect(rover, &QTcpSocket::readyRead, this, [&]() {
            // Taken before the new bytes are added, so the answer is written exactly once, when
            // the blank line that ends the request arrives. This holds even if the request comes
            // in several pieces.
            const bool answered = received.contains("\r\n\r\n");
            received += rover->readAll();
            if (!answered && received.contains("\r\n\r\n")) {
                rover->write("ICY 200 OK\r\n\r\n");
            }
        });
    });

    NTRIPConnectionConfig connection;
    connection.host = QStringLiteral("127.0.0.1");
    connection.port = caster.serverPort();
    connection.mountpoint = QStringLiteral("MNT");
    NTRIPHttpTransport transport(connection, {}, nullptr, _scheduler);
    _reporter->setPositionProvider(Source::GCSPosition, [this]() {
        return std::optional<GPSObservation>(observationAt(-33.8688, 151.2093, 58.3, GPSFixQuality::RTKFloat, nowUs()));
    });
    _reporter->configure(Source::Auto, 5000);
    // The reporter starts only when the caster has accepted the stream, so no sentence can get in
    // front of the answer. No writer is passed here; the sentences go through the transport.
    connect(&transport, &NTRIPTransport::connected, this, [&]() { _reporter->start(&transport); });
    transport.start();

    QTRY_VERIFY_WITH_TIMEOUT(received.contains("$GPGGA"), 20000);
    // TCP may deliver the sentence in pieces, so its line end is awaited before it is parsed.
    QTRY_VERIFY_WITH_TIMEOUT(received.endsWith("\r\n"), 20000);
    // The 4 skips the blank line itself; what follows is what the client sent after its request.
    const qsizetype requestEnd = received.indexOf("\r\n\r\n") + 4;
    QVERIFY(received.startsWith("GET /MNT "));
    QByteArray sentences = received.mid(requestEnd);
    // The manual clock has not moved, so only the sentence from start() can be there, however long
    // the waits above took.
    QCOMPARE(sentences.count("$GPGGA"), 1);
    const std::optional<NMEAUtils::NMEAGGA> gga = parsed(sentences.trimmed());
    QVERIFY(gga);
    QCOMPARE(gga->fixQuality, 5);
    QVERIFY(std::abs(gga->latitude + 33.8688) < 1e-6);

    // The interval runs on the manual clock, but the bytes still need the event loop to reach the
    // caster, hence the wait in the next line.
    _scheduler->advanceMs(5000);
    QTRY_COMPARE_WITH_TIMEOUT(received.mid(requestEnd).count("$GPGGA"), 2, 20000);
    // The transport is a local that ends with this function while the reporter lives until
    // cleanup(), so the reporter is stopped first.
    _reporter->stop();
    transport.stop();
}

void NTRIPGgaReporterTest::vehicleGnssProvider()
{
    NTRIPVehicleGgaSource source(nullptr, _scheduler);
    QVERIFY(!source.gpsObservation());

    const QGeoPositionInfo position(QGeoCoordinate(47.1, 8.2, 500.0), QDateTime::currentDateTimeUtc());
    struct Row { int fixType; GPSFixQuality quality; };
    // MAVLink fix types 7 and 8 have no quality of their own here and map to Fix3D and
    // Differential; 9, past the known types, counts as no fix.
    const QList<Row> rows = {{0, GPSFixQuality::NoFix}, {1, GPSFixQuality::NoFix}, {2, GPSFixQuality::Fix2D}, {3, GPSFixQuality::Fix3D},
                             {4, GPSFixQuality::Differential}, {5, GPSFixQuality::RTKFloat}, {6, GPSFixQuality::RTKFixed},
                             {7, GPSFixQuality::Fix3D}, {8, GPSFixQuality::Differential}, {9, GPSFixQuality::NoFix}};
    for (const Row &row : rows) {
        QCOMPARE(NTRIPVehicleGgaSource::fixQualityFromMavlink(row.fixType), row.quality);
        // Each record replaces the one before. The last row shows that a report without a fix also
        // hides the good position recorded just before it.
        source.recordGnssPosition(position, row.fixType, 0.9);
        const std::optional<GPSObservation> observation = source.gpsObservation();
        QCOMPARE(observation.has_value(), row.quality != GPSFixQuality::NoFix);
        if (observation) {
            QCOMPARE(observation->fixQuality, row.quality);
            // The fallback of -1 makes an absent HDOP fail the comparison.
            QCOMPARE(observation->hdop.value_or(-1), 0.9);
            QVERIFY(observation->hasFix.value_or(false));
            QCOMPARE(observation->altitudeReference, GPSObservation::AltitudeReference::MeanSeaLevel);
            QCOMPARE(observation->receivedAtUs, nowUs());
        }
    }

    // Fresh for less than five seconds; an unknown HDOP stays absent.
    source.recordGnssPosition(position, 3, qQNaN());
    QVERIFY(!source.gpsObservation()->hdop);
    // One microsecond below the limit is still fresh; reaching the limit is already too old.
    _scheduler->advanceUs(NTRIPVehicleGgaSource::kMaxAgeUs - 1);
    QVERIFY(source.gpsObservation());
    _scheduler->advanceUs(1);
    QVERIFY(!source.gpsObservation());

    // An invalid position is not handed out.
    source.recordGnssPosition(QGeoPositionInfo(), 3, 1.0);
    QVERIFY(!source.gpsObservation());
}

void NTRIPGgaReporterTest::vehicleEkfProvider()
{
    NTRIPVehicleGgaSource source(nullptr, _scheduler);
    mavlink_message_t message{};
    // Latitude and longitude are in 1e-7 degrees and altitude in millimetres: 473977420 is
    // 47.397742 degrees and 488100 is 488.1 m. The 12000 is the height above home, which must not
    // end up in the observation.
    mavlink_msg_global_position_int_pack(1, 1, &message, 1000, 473977420, 85455940, 488100, 12000, 0, 0, 0, 0);
    source.recordMavlinkMessage(message);
    std::optional<GPSObservation> observation = source.ekfObservation();
    QVERIFY(observation);
    QCOMPARE(observation->fixQuality, GPSFixQuality::Extrapolated);
    // The fix state is left unset, not false: the estimator's position says nothing about the
    // receiver's fix.
    QVERIFY(!observation->hasFix);
    QVERIFY(std::abs(observation->position.coordinate().latitude() - 47.397742) < 1e-9);
    QVERIFY(std::abs(observation->position.coordinate().longitude() - 8.545594) < 1e-9);
    QCOMPARE(observation->position.coordinate().altitude(), 488.1);
    QCOMPARE(NTRIPGgaReporter::ggaQuality(observation->fixQuality), 6);

    _scheduler->advanceMs(4999);
    QVERIFY(source.ekfObservation());
    _scheduler->advanceMs(1);
    QVERIFY(!source.ekfObservation());

    // A trimmed payload reads the missing bytes as zeros: altitude 0.
    mavlink_msg_global_position_int_pack(1, 1, &message, 1000, 473977420, 85455940, 488100, 0, 0, 0, 0, 0);
    // Time, latitude and longitude take 4 bytes each, so 12 bytes end just before the altitude.
    // The buffer still holds 488100 there, so reading past the length would give 488.1 instead of
    // 0.
    message.len = 12;
    source.recordMavlinkMessage(message);
    QCOMPARE(source.ekfObservation()->position.coordinate().altitude(), 0.0);

    // Latitude and longitude 0 forget the position at once.
    mavlink_msg_global_position_int_pack(1, 1, &message, 1000, 0, 0, 488100, 0, 0, 0, 0, 0);
    source.recordMavlinkMessage(message);
    QVERIFY(!source.ekfObservation());

    // Other messages are not read.
    mavlink_msg_global_position_int_pack(1, 1, &message, 1000, 473977420, 85455940, 488100, 0, 0, 0, 0, 0);
    // The payload is still a good position; only the id differs, so a reader that ignored the id
    // would store it.
    message.msgid = MAVLINK_MSG_ID_ATTITUDE;
    source.recordMavlinkMessage(message);
    QVERIFY(!source.ekfObservation());

    // Following another vehicle forgets both positions.
    mavlink_msg_global_position_int_pack(1, 1, &message, 1000, 473977420, 85455940, 488100, 0, 0, 0, 0, 0);
    source.recordMavlinkMessage(message);
    source.recordGnssPosition(QGeoPositionInfo(QGeoCoordinate(1, 2, 3), QDateTime::currentDateTimeUtc()), 3, 1.0);
    QVERIFY(source.ekfObservation() && source.gpsObservation());
    // No vehicle also counts as a change. Without this, the old vehicle's position could be sent
    // for the new one until it is five seconds old.
    source.setVehicle(nullptr);
    QVERIFY(!source.ekfObservation());
    QVERIFY(!source.gpsObservation());
}

void NTRIPGgaReporterTest::vehicleProvidersAnswerOnlyForALiveActiveVehicle()
{
    // Without an active vehicle the registered providers give nothing, whatever was recorded.
    auto *source = new NTRIPVehicleGgaSource(nullptr, _scheduler);
    // Registers the source's providers with the reporter, which keeps them beyond the life of the
    // source.
    source->attach(_reporter);
    source->recordGnssPosition(QGeoPositionInfo(QGeoCoordinate(1, 2, 3), QDateTime::currentDateTimeUtc()), 3, 1.0);
    // The source itself still answers, so the sentences below are held back by the provider's
    // check for an active vehicle and not by a lack of data.
    QVERIFY(source->gpsObservation());
    _reporter->start(_transport, _transport->writer());
    _scheduler->advanceMs(3000);
    QVERIFY(_transport->sent.isEmpty());

    // Destroying the source leaves providers that answer nothing.
    delete source;
    _scheduler->advanceMs(3000);
    QVERIFY(_transport->sent.isEmpty());
}

// Creates an application object without a GUI; the socket and process tests need its event
// handling.
QTEST_GUILESS_MAIN(NTRIPGgaReporterTest)
#include "tst_NTRIPGgaReporter.moc"
