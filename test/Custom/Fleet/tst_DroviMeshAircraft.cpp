#include <QtTest/QTest>

#include "DroviSettings.h"
#include "Fleet/DroviMeshController.h"
#include "HttpTestServer.h"
#include "../../Vehicle/VehicleTestSupport.h"

// Mesh nodes on the map through their aircraft: two scripted aircraft on loopback UDP links carry
// nodes 3 and 4 by binding, the ground radio is node 1 at a configured position. A node is placed
// only while its aircraft has a 3-D fix and sent a position in the last 3 s; a link is on the map
// only while both ends are.
namespace MeshAircraftTest {

QByteArray mac(int n)
{
    return QByteArray("02:00:00:00:00:0") + QByteArray::number(n);
}

QByteArray node(int n)
{
    return "<node><index>" + QByteArray::number(n) + "</index><ip>10.10.10." + QByteArray::number(n + 20) + "</ip><mac>" + mac(n)
           + "</mac><online>1</online><ip_verified>1</ip_verified><age_seconds>0</age_seconds></node>";
}

QByteArray edge(int from, int to)
{
    return "<edge><from_node>" + QByteArray::number(from) + "</from_node><to_node>" + QByteArray::number(to) + "</to_node><from_mac>"
           + mac(from) + "</from_mac><to_mac>" + mac(to) + "</to_mac><snr>25</snr><age_seconds>0</age_seconds></edge>";
}

QList<int> column(const QVariantList &entries, const char *key)
{
    QList<int> out;
    for (const QVariant &entry : entries) {
        out << entry.toMap().value(QString::fromLatin1(key)).toInt();
    }
    return out;
}

class DroviMeshAircraftTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nodesFollowTheirAircraft();

private:
    HttpTestServer _server;
    VehicleTestSupport::LinkedVehicle _first;
    VehicleTestSupport::LinkedVehicle _second;
    qint64 _now = 500000;
};

void DroviMeshAircraftTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviMeshAircraft");
    QVERIFY(_server.listen());
    const QByteArray state = "<state><mode>MESH</mode><own_node_id>1</own_node_id><own_ip>10.10.10.21</own_ip><own_mac>" + mac(1)
                             + "</own_mac><nodes>" + node(3) + node(4) + "</nodes><topology>" + edge(1, 3) + edge(3, 4) + edge(4, 3)
                             + "</topology></state>";
    _server.setRoute(QStringLiteral("/cgi-bin/ipc.cgi"), HttpTestServer::Response::ok(state, "text/xml"));

    ScriptedVehicle::Options first;
    first.systemId = 7;
    QVERIFY(_first.start(first, QStringLiteral("Mesh link A")));
    ScriptedVehicle::Options second;
    second.systemId = 9;
    QVERIFY(_second.start(second, QStringLiteral("Mesh link B")));
}

void DroviMeshAircraftTest::cleanupTestCase()
{
    QVERIFY(VehicleTestSupport::resetStation());
}

void DroviMeshAircraftTest::nodesFollowTheirAircraft()
{
    DroviSettings settings;
    settings.meshBindings()->setRawValue(QStringLiteral("{\"3\":7,\"4\":9}"));
    settings.meshGroundNode()->setRawValue(1);
    settings.meshGroundPosition()->setRawValue(QStringLiteral("47.39,8.54"));
    DroviMeshController controller(MultiVehicleManager::instance(), &settings);
    controller.setClock([this]() { return _now; });
    settings.meshEndpoint()->setRawValue(_server.url(QStringLiteral("/")).toString());
    settings.networkMode()->setRawValue(DroviSettings::NetworkMesh);
    QTRY_COMPARE(column(controller.nodes(), "nodeId"), (QList<int>{1, 3, 4}));
    QCOMPARE(column(controller.nodes(), "vehicleId"), (QList<int>{0, 7, 9}));

    // Before any position message only the ground radio is on the map.
    QCOMPARE(column(controller.mapNodes(), "nodeId"), (QList<int>{1}));
    QVERIFY(controller.mapLinks().isEmpty());

    // Both aircraft report a 3-D fix and a position: every node and link is on the map.
    _first.scripted->flightState().latitude = 47.40;
    _second.scripted->flightState().latitude = 47.41;
    _first.scripted->sendTelemetry();
    _second.scripted->sendTelemetry();
    QTRY_COMPARE(column(controller.mapNodes(), "nodeId"), (QList<int>{1, 3, 4}));
    QCOMPARE(column(controller.mapLinks(), "from"), (QList<int>{1, 3}));
    QCOMPARE(column(controller.mapLinks(), "to"), (QList<int>{3, 4}));
    const QVariantMap third = controller.mapNodes().at(1).toMap();
    // (positions travel as 1e-7 degree integers)
    QVERIFY(qAbs(third.value(QStringLiteral("coordinate")).value<QGeoCoordinate>().latitude() - 47.40) < 1e-6);
    QVERIFY(qAbs(controller.mapLinks().at(1).toMap().value(QStringLiteral("toCoordinate")).value<QGeoCoordinate>().latitude() - 47.41) < 1e-6);

    // Aircraft 9 drops to a 2-D fix: node 4 and its link leave the map but stay in the lists.
    _second.scripted->flightState().gpsFixType = 2;
    _second.scripted->sendTelemetry();
    QTRY_COMPARE(column(controller.mapNodes(), "nodeId"), (QList<int>{1, 3}));
    QCOMPARE(column(controller.mapLinks(), "from"), (QList<int>{1}));
    QCOMPARE(column(controller.nodes(), "nodeId"), (QList<int>{1, 3, 4}));
    QCOMPARE(controller.links().size(), 2);

    // No position for 3 s: node 3 leaves the map as well (the state itself is still fresh).
    _now += DroviMeshController::kPositionLifetimeMs;
    QTRY_COMPARE(column(controller.mapNodes(), "nodeId"), (QList<int>{1}));
    QVERIFY(controller.mapLinks().isEmpty());
    QVERIFY(controller.fresh());
    _first.scripted->sendTelemetry();
    QTRY_COMPARE(column(controller.mapNodes(), "nodeId"), (QList<int>{1, 3}));

    // A node number is never taken for an aircraft id: without its binding node 3 has no position.
    QVERIFY(controller.bindVehicle(3, 0));
    QCOMPARE(column(controller.mapNodes(), "nodeId"), (QList<int>{1}));
    QCOMPARE(column(controller.nodes(), "vehicleId"), (QList<int>{0, 0, 9}));
    settings.networkMode()->setRawValue(DroviSettings::NetworkApSta);
}

} // namespace MeshAircraftTest

QTEST_GUILESS_MAIN(MeshAircraftTest::DroviMeshAircraftTest)
#include "tst_DroviMeshAircraft.moc"
