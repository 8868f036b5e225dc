// The vehicle terrain protocol end to end against the scripted vehicle: TERRAIN_REQUEST
// answered with TERRAIN_DATA blocks from elevation tiles of a local elevation service,
// TERRAIN_CHECK answered by the vehicle with TERRAIN_REPORT, and the vehicle's own terrain
// lookups (set home at the terrain height, altitude above terrain).

#include "../Vehicle/VehicleTestSupport.h"
#include "FlightMapSettings.h"
#include "HttpTestServer.h"
#include "MOXMapEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "MapProviderFamilies.h"
#include "ScriptedVehicleTerrain.h"
#include "TerrainFactGroup.h"
#include "TerrainProtocolHandler.h"
#include "TerrainQueryCoordinator.h"
#include "TerrainTestSupport.h"
#include "TerrainTileManager.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace TerrainProtocolTest {

constexpr int kProtocolWait = 30000;

int32_t e7(double degrees)
{
    return static_cast<int32_t>(std::lround(degrees * 1e7));
}

/// The 16 heights the station must send for one block, computed from the block's place in the
/// request: 4 * column * spacing metres east and 4 * row * spacing north of the corner, then
/// point (i, j) j * spacing east and i * spacing north of that.
std::array<int16_t, 16> expectedBlock(const QGeoCoordinate &corner, int bit, double spacing)
{
    const int row = bit / 8;
    const int column = bit % 8;
    std::array<int16_t, 16> heights{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const QGeoCoordinate point = corner.atDistanceAndAzimuth(((4 * column) + j) * spacing, 90.0)
                                             .atDistanceAndAzimuth(((4 * row) + i) * spacing, 0.0);
            heights[(4 * i) + j] = static_cast<int16_t>(TerrainTestSupport::expectedHeight(point));
        }
    }
    return heights;
}

} // namespace TerrainProtocolTest

using namespace TerrainProtocolTest;

class tst_TerrainProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void requestedBlocksArriveInBitOrder();
    void requestsThatAskForNothing();
    void terrainCheckIsAnsweredByTheVehicle();
    void unavailableTerrainEndsTheRequest();
    void setHomeUsesTheTerrainHeight();
    void altitudeAboveTerrainFollowsTheVehicle();

private:
    QTemporaryDir _dir;
    HttpTestServer _server;
    std::unique_ptr<TerrainTestSupport::ElevationService> _service;
    VehicleTestSupport::LinkedVehicle _linked;
    std::unique_ptr<ScriptedVehicleTerrain> _terrain;
};

void tst_TerrainProtocol::initTestCase()
{
    VehicleTestSupport::initApplication("tst_TerrainProtocol");
    QVERIFY(_dir.isValid());
    QVERIFY(_server.listen());
    _service = std::make_unique<TerrainTestSupport::ElevationService>(_server);
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    CopernicusElevationProvider::setServiceBaseUrl(_server.url(QString()).toString());
    MOXTileNetworkAvailability::setForced(true);
    QLoggingCategory::setFilterRules(QStringLiteral("Terrain.*.warning=false\nQtLocationPlugin.*.warning=false"));

    ScriptedVehicle::Options options;
    options.systemId = 7;
    QVERIFY(_linked.start(options));
    QVERIFY(_linked.vehicle->terrainProtocolHandler());
    _terrain = std::make_unique<ScriptedVehicleTerrain>(*_linked.scripted);
}

void tst_TerrainProtocol::cleanupTestCase()
{
    _terrain.reset();
    QVERIFY(VehicleTestSupport::resetStation());
    _linked.scripted.reset();
    CopernicusElevationProvider::setServiceBaseUrl(QString());
    MOXTileNetworkAvailability::setForced(std::nullopt);
    MOXMapEngine::instance()->shutdown();
}

void tst_TerrainProtocol::init()
{
    _service->fault = nullptr;
    TerrainTileManager::instance()->clearTiles();
    _linked.scripted->clearReceived();
}

void tst_TerrainProtocol::requestedBlocksArriveInBitOrder()
{
    // A corner near a tile edge so the grid spans several tiles, none of them downloaded yet:
    // the blocks wait for their tiles and then come in bit order.
    const QGeoCoordinate corner(47.0089, 8.0052);
    const uint64_t mask = (uint64_t(1) << 0) | (uint64_t(1) << 9) | (uint64_t(1) << 30) | (uint64_t(1) << 55);
    _terrain->sendRequest(e7(corner.latitude()), e7(corner.longitude()), 30, mask);
    QTRY_COMPARE_WITH_TIMEOUT(_terrain->blocks().count(), 4, kProtocolWait);
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->terrainProtocolHandler()->requestActive(), kProtocolWait);

    const QGeoCoordinate sentCorner(e7(corner.latitude()) / 1e7, e7(corner.longitude()) / 1e7);
    const QList<int> order{0, 9, 30, 55};
    for (int index = 0; index < order.count(); ++index) {
        const ScriptedVehicleTerrain::Block &block = _terrain->blocks().at(index);
        QCOMPARE(int(block.gridBit), order.at(index));
        QVERIFY(block.heights == expectedBlock(sentCorner, block.gridBit, 30.0));
    }
    QCOMPARE(_terrain->strayBlocks(), 0);
    QCOMPARE(_linked.scripted->receivedCount(MAVLINK_MSG_ID_TERRAIN_DATA), 4);
}

void tst_TerrainProtocol::requestsThatAskForNothing()
{
    // Mask 0: nothing to send. Latitude and longitude 0: ignored. Latitude 0 alone is a real
    // place and is served.
    _terrain->sendRequest(e7(47.02), e7(8.02), 30, 0);
    _terrain->sendRequest(0, 0, 30, 1);
    _terrain->sendRequest(0, e7(8.5), 100, 1);
    QTRY_COMPARE_WITH_TIMEOUT(_terrain->blocks().count(), 1, kProtocolWait);
    QCOMPARE(int(_terrain->blocks().first().gridBit), 0);
    QVERIFY(_terrain->blocks().first().heights == expectedBlock(QGeoCoordinate(0, 8.5), 0, 100.0));
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->terrainProtocolHandler()->requestActive(), kProtocolWait);
    QCOMPARE(_linked.scripted->receivedCount(MAVLINK_MSG_ID_TERRAIN_DATA), 1);
}

void tst_TerrainProtocol::terrainCheckIsAnsweredByTheVehicle()
{
    const QGeoCoordinate corner(47.0305, 8.0305);
    _terrain->sendRequest(e7(corner.latitude()), e7(corner.longitude()), 50, (uint64_t(1) << 9) | (uint64_t(1) << 10));
    QTRY_COMPARE_WITH_TIMEOUT(_terrain->blocks().count(), 2, kProtocolWait);

    // A point of block 9 (row 1, column 1): grid point (i, j) = (5, 6).
    const QGeoCoordinate sentCorner(e7(corner.latitude()) / 1e7, e7(corner.longitude()) / 1e7);
    const QGeoCoordinate point = sentCorner.atDistanceAndAzimuth(6 * 50.0, 90.0).atDistanceAndAzimuth(5 * 50.0, 0.0);
    TerrainProtocolHandler *handler = _linked.vehicle->terrainProtocolHandler();
    QSignalSpy reports(handler, &TerrainProtocolHandler::terrainReportReceived);
    QVERIFY(handler->sendTerrainCheck(point));
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, kProtocolWait);
    QCOMPARE(reports.first().at(1).toDouble(), TerrainTestSupport::expectedHeight(point));
    TerrainFactGroup *facts = _linked.vehicle->terrainFactGroup();
    QCOMPARE(facts->blocksLoaded()->rawValue().toInt(), 2);
    QCOMPARE(facts->blocksPending()->rawValue().toInt(), 0);

    // A report of the vehicle's own accord sets the facts too.
    _terrain->sendReport(e7(47.0), e7(8.0), 0, 0.0f, 5, 100);
    QTRY_COMPARE_WITH_TIMEOUT(facts->blocksLoaded()->rawValue().toInt(), 100, kProtocolWait);
    QCOMPARE(facts->blocksPending()->rawValue().toInt(), 5);
    QVERIFY(std::isnan(reports.last().at(1).toDouble())); // spacing 0: no height
}

void tst_TerrainProtocol::unavailableTerrainEndsTheRequest()
{
    _service->fault = [](const HttpTestServer::Request &) { return HttpTestServer::Response::withStatus(404); };
    const int requests = _service->requestCount();
    _terrain->sendRequest(e7(46.5105), e7(7.5105), 30, 0x0F); // four blocks in one tile
    QTRY_COMPARE_WITH_TIMEOUT(_service->requestCount() - requests, 1, kProtocolWait);
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->terrainProtocolHandler()->requestActive(), kProtocolWait);
    QVERIFY(_terrain->blocks().isEmpty());
    QCOMPARE(_linked.scripted->receivedCount(MAVLINK_MSG_ID_TERRAIN_DATA), 0);
    // One download for the tile, not one per tick.
    QCOMPARE(_service->requestCount() - requests, 1);
}

void tst_TerrainProtocol::setHomeUsesTheTerrainHeight()
{
    const QGeoCoordinate home(47.0405, 8.0405);
    _linked.vehicle->doSetHome(home);
    const auto setHome = [this]() -> const mavlink_message_t * {
        for (const mavlink_message_t &message : _linked.scripted->received()) {
            if ((message.msgid == MAVLINK_MSG_ID_COMMAND_LONG) && (mavlink_msg_command_long_get_command(&message) == MAV_CMD_DO_SET_HOME)) {
                return &message;
            }
        }
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(setHome() != nullptr, kProtocolWait);
    mavlink_command_long_t command{};
    mavlink_msg_command_long_decode(setHome(), &command);
    QCOMPARE(command.param1, 0.0f);
    QCOMPARE(command.param5, static_cast<float>(home.latitude()));
    QCOMPARE(command.param6, static_cast<float>(home.longitude()));
    QCOMPARE(command.param7, static_cast<float>(TerrainTestSupport::expectedHeight(home)));
}

void tst_TerrainProtocol::altitudeAboveTerrainFollowsTheVehicle()
{
    ScriptedVehicle::FlightState &flight = _linked.scripted->flightState();
    flight.latitude = 47.0505;
    flight.longitude = 8.0505;
    flight.homeAltitudeAmsl = 2000.0;
    flight.altitudeAmsl = 2000.0;
    const double ground = TerrainTestSupport::expectedHeight(QGeoCoordinate(flight.latitude, flight.longitude));
    Fact *aboveTerrain = _linked.vehicle->altitudeAboveTerr();
    TerrainQueryCoordinator *coordinator = _linked.vehicle->terrainQueryCoordinator();
    // One position, sent once: the lookup is held back by the 500 ms throttle at first and
    // must still happen for the last position seen.
    _linked.scripted->sendTelemetry();
    QTRY_VERIFY2_WITH_TIMEOUT((std::fabs(aboveTerrain->rawValue().toDouble() - (2000.0 - ground)) < 0.01),
                              qPrintable(QStringLiteral("above terrain %1, AMSL %2, ground %3, coordinate %4")
                                             .arg(aboveTerrain->rawValue().toDouble())
                                             .arg(_linked.vehicle->altitudeAMSL()->rawValue().toDouble())
                                             .arg(ground)
                                             .arg(_linked.vehicle->coordinate().toString())),
                              kProtocolWait);

    // Holding still at one altitude asks no more.
    const int queries = coordinator->altitudeQueryCount();
    for (int tick = 0; tick < 8; ++tick) {
        _linked.scripted->sendTelemetry();
        QTest::qWait(150);
    }
    QCOMPARE(coordinator->altitudeQueryCount(), queries);
}

QTEST_GUILESS_MAIN(tst_TerrainProtocol)
#include "tst_TerrainProtocol.moc"
