/*
 * Drives a scripted vehicle over a link and checks which position, GNSS or fused, reaches the GGA
 * sentences handed to the reporter's callback. Both tests start the linked vehicle, wait until it
 * is the active one, and then attach a source to a reporter that shares its manual scheduler.
 * Vehicle messages travel in real time, so their arrival is polled for, while the reporting clock
 * moves when a test advances the scheduler. The linked vehicle is shared state, which cleanup()
 * drops after each test.
 */
#include "MAVLinkProtocol.h"
#include "ManualRuntimeScheduler.h"
#include "NMEAUtils.h"
#include "NTRIPGgaReporter.h"
#include "NTRIPVehicleGgaSource.h"
#include "VehicleLinkManager.h"
#include "../../Vehicle/VehicleTestSupport.h"

#include <QtTest/QTest>

#include <cmath>

// The vehicle GGA providers over a real vehicle: a scripted vehicle on a UDP link reports its GNSS
// and fused positions, and the GGA reporter sends what the active vehicle reported.
class NTRIPVehicleGgaSourceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void reportsTheActiveVehiclesPositions();
    void aBlockOfPositionsLeavesItsLatest();

private:
    void sendGps(ScriptedVehicle &scripted, uint8_t fixType, int32_t lat, int32_t lon, int32_t altMm);
    void sendGlobalPosition(ScriptedVehicle &scripted, int32_t lat, int32_t lon, int32_t altMm);

    VehicleTestSupport::LinkedVehicle _linked;
};

void NTRIPVehicleGgaSourceTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_NTRIPVehicleGgaSource");
}

void NTRIPVehicleGgaSourceTest::cleanup()
{
    // Qt Test calls this even after a failed check has left a test early, so the next start()
    // doesn't meet the previous vehicle.
    _linked.scripted.reset();
    _linked.config.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

void NTRIPVehicleGgaSourceTest::sendGps(ScriptedVehicle &scripted, uint8_t fixType, int32_t lat, int32_t lon, int32_t altMm)
{
    // Latitude and longitude are in units of 1e-7 degrees and the altitude is in millimetres. The
    // 80 is the horizontal dilution times 100, read back below as an hdop of 0.8.
    scripted.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_gps_raw_int_pack_chan(s, c, ch, m, 1000000, fixType, lat, lon, altMm, 80, 120, 0, 0, 14, 0, 0, 0, 0, 0, 0);
    });
}

void NTRIPVehicleGgaSourceTest::sendGlobalPosition(ScriptedVehicle &scripted, int32_t lat, int32_t lon, int32_t altMm)
{
    scripted.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_global_position_int_pack_chan(s, c, ch, m, 1000, lat, lon, altMm, 0, 0, 0, 0, 0);
    });
}

void NTRIPVehicleGgaSourceTest::reportsTheActiveVehiclesPositions()
{
    ScriptedVehicle::Options options;
    options.systemId = 1;
    QVERIFY(_linked.start(options));
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle(), _linked.vehicle.data(), 10000);

    ManualRuntimeScheduler scheduler;
    NTRIPGgaReporter reporter(nullptr, &scheduler);
    NTRIPVehicleGgaSource source(nullptr, &scheduler);
    source.attach(&reporter);
    reporter.configure(NTRIPGgaReporter::PositionSource::Auto, 1000);

    QObject connection;
    QList<QByteArray> sent;
    reporter.start(&connection, [&sent](const QByteArray &sentence) { sent.append(sentence); });
    QVERIFY(sent.isEmpty()); // nothing reported yet

    // The vehicle's RTK fixed GNSS position is reported with quality 4.
    sendGps(*_linked.scripted, 6, 473977420, 85455940, 488100);
    // The message must have arrived before the clock moves, or the one-second report would find no
    // position and send nothing.
    QTRY_VERIFY_WITH_TIMEOUT(source.gpsObservation().has_value(), 10000);
    scheduler.advanceMs(1000);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(reporter.currentSource(), QStringLiteral("Vehicle GPS"));
    // The view borrows the bytes of the last sentence, so it is parsed before another advance can
    // append to the list.
    const std::string_view text(sent.last().constData(), static_cast<size_t>(sent.last().size()));
    std::optional<NMEAUtils::NMEAGGA> gga = NMEAUtils::parseGGA(*NMEAUtils::parseSentence(text));
    QVERIFY(gga);
    QCOMPARE(gga->fixQuality, 4);
    // 473977420 times 1e-7 is 47.397742. The tolerance leaves room for the rounding of the
    // sentence's degrees and minutes.
    QVERIFY(std::abs(gga->latitude - 47.397742) < 1e-6);
    QVERIFY(std::abs(gga->longitude - 8.545594) < 1e-6);
    QCOMPARE(gga->altitudeMsl, 488.1);
    QCOMPARE(gga->hdop, 0.8);

    // Without a GNSS fix the fused position is reported instead, as an estimate (quality 6).
    sendGps(*_linked.scripted, 1, 473977420, 85455940, 488100);
    // Fix type 1 means no fix in MAVLink. The fused coordinates differ from the GNSS ones on
    // purpose, so a leftover GNSS position would show up as 47.397742 instead of 47.3.
    sendGlobalPosition(*_linked.scripted, 473000000, 85000000, 500000);
    QTRY_VERIFY_WITH_TIMEOUT(!source.gpsObservation().has_value() && source.ekfObservation().has_value(), 10000);
    scheduler.advanceMs(1000);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(reporter.currentSource(), QStringLiteral("Vehicle EKF"));
    const std::string_view ekfText(sent.last().constData(), static_cast<size_t>(sent.last().size()));
    gga = NMEAUtils::parseGGA(*NMEAUtils::parseSentence(ekfText));
    QVERIFY(gga);
    QCOMPARE(gga->fixQuality, 6);
    QVERIFY(std::abs(gga->latitude - 47.3) < 1e-6);

    // Five seconds without news: nothing is reported.
    scheduler.advanceMs(5000);
    QCOMPARE(reporter.currentSource(), QString());
    // Counted after the five seconds, because sentences may still go out before the position is
    // too old. The next three seconds must add none.
    const qsizetype sentBefore = sent.size();
    scheduler.advanceMs(3000);
    QCOMPARE(sent.size(), sentBefore);

    // A vehicle whose link went silent is not reported, though its last position is recent.
    _linked.vehicle->vehicleLinkManager()->setCommLostTiming(100, 500);
    // A new position has to arrive before the vehicle stops, otherwise the age of the old one
    // would explain the silence and the link check would prove nothing.
    sendGlobalPosition(*_linked.scripted, 473000000, 85000000, 500000);
    QTRY_VERIFY_WITH_TIMEOUT(source.ekfObservation().has_value(), 10000);
    _linked.scripted->stop();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->vehicleLinkManager()->communicationLost(), 10000);
    scheduler.advanceMs(1000);
    // The manual clock has moved by one second, so the observation is still held and the missing
    // sentence is due to the lost link.
    QVERIFY(source.ekfObservation().has_value());
    QCOMPARE(sent.size(), sentBefore);
    QCOMPARE(reporter.currentSource(), QString());

    // No active vehicle: the positions are forgotten at once.
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!MultiVehicleManager::instance()->activeVehicle(), 10000);
    // Checked before the scheduler moves again, so the clearing comes from the vehicle change and
    // not from a timeout.
    QVERIFY(!source.ekfObservation());
    scheduler.advanceMs(1000);
    QCOMPARE(sent.size(), sentBefore);
}

void NTRIPVehicleGgaSourceTest::aBlockOfPositionsLeavesItsLatest()
{
    // A busy link's block holds several fused positions; the one reported is its last, also when
    // that one says the vehicle has none or an earlier one did.
    ScriptedVehicle::Options options;
    options.systemId = 1;
    QVERIFY(_linked.start(options));
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle(), _linked.vehicle.data(), 10000);
    // The blocks below are packed as coming from this component, so the vehicle must have settled
    // on it first.
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->defaultComponentId() == MAV_COMP_ID_AUTOPILOT1, 10000);

    ManualRuntimeScheduler scheduler;
    NTRIPGgaReporter reporter(nullptr, &scheduler);
    NTRIPVehicleGgaSource source(nullptr, &scheduler);
    source.attach(&reporter);

    const uint8_t channel = _linked.scripted->channel();
    // Joins the packed messages and passes them to the protocol in a single call, which makes them
    // one block whatever the socket would have done.
    const auto receiveBlock = [&](std::initializer_list<double> latitudes) {
        QByteArray block;
        for (const double latitude : latitudes) {
            // Rounding matters: a product such as 47.1 * 1e7 may land just below the whole number,
            // and a plain cast would cut it. A latitude of 0.0 also gets longitude 0, and that
            // pair stands for no position.
            mavlink_message_t message;
            (void) mavlink_msg_global_position_int_pack_chan(1, MAV_COMP_ID_AUTOPILOT1, channel, &message, 1000, int32_t(std::lround(latitude * 1e7)),
                                                             (latitude == 0.0) ? 0 : 85000000, 500000, 0, 0, 0, 0, 0);
            uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
            block.append(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
        }
        MAVLinkProtocol::instance()->receiveBytes(_linked.config->link(), block);
    };
    const auto reportedLatitude = [&source]() {
        const std::optional<GPSObservation> observation = source.ekfObservation();
        return observation ? observation->position.coordinate().latitude() : 0.0;
    };

    struct Case {
        const char *name;
        std::initializer_list<double> latitudes;
        double reported;  ///< 0: none
    };
    // The cases share one source and run in order: the second starts with 47.3 still held and must
    // lose it, the third starts from none.
    const Case cases[] = {
        {"three positions", {47.1, 47.2, 47.3}, 47.3},
        {"the last without a position", {47.4, 47.5, 0.0}, 0.0},
        {"a position after none", {0.0, 47.6}, 47.6},
    };
    for (const Case &c : cases) {
        receiveBlock(c.latitudes);
        // Read without polling, so the block must be fully handled by the time receiveBytes()
        // returns.
        QVERIFY2(std::abs(reportedLatitude() - c.reported) < 1e-6, c.name);
    }
}

// A core application is enough: it supplies the event loop the polled waits need, without a
// display.
QTEST_GUILESS_MAIN(NTRIPVehicleGgaSourceTest)
#include "tst_NTRIPVehicleGgaSource.moc"
