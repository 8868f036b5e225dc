#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslConfiguration>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "DroviSettings.h"
#include "Fleet/DroviMeshController.h"
#include "HttpTestServer.h"
#include "SettingsTestHelpers.h"
#include "TestCertificate.h"

// The mesh poller against a radio played by a local HTTP(S) server on 127.0.0.1: the request it
// sends, the lists and the status it derives from the state document, failures that keep the last
// good state, ageing on an injected clock, the ground radio's position and the aircraft bindings.
// Polling is off with the default settings; every case points the endpoint at loopback first.
Q_DECLARE_METATYPE(HttpTestServer::Response)

namespace MeshControllerTest {

const QString kFailed = QStringLiteral("Failed to read Mesh state. Check the node address and connection");
const QString kBadAddress = QStringLiteral("Enter a valid HTTP / HTTPS address for a Mesh node");
const QString kDisabled = QStringLiteral("Mesh topology is disabled");
const QString kWaiting = QStringLiteral("Waiting for Mesh state; expired links will be removed");
const QString kSummary = QStringLiteral("3 / 16 nodes \u00b7 2 radio links \u00b7 Source N1");

QByteArray mac(int n)
{
    return QByteArray("02:00:00:00:00:") + QByteArray::number(n, 16).rightJustified(2, '0');
}

QByteArray node(int n, int age = 0)
{
    return QStringLiteral("<node><index>%1</index><ip>10.10.10.%2</ip><mac>%3</mac><online>1</online><ip_verified>1</ip_verified>"
                          "<age_seconds>%4</age_seconds></node>")
        .arg(n)
        .arg(n + 20)
        .arg(QString::fromLatin1(mac(n)))
        .arg(age)
        .toUtf8();
}

QByteArray edge(int from, int to, int snr, int age = 0)
{
    return QStringLiteral("<edge><from_node>%1</from_node><to_node>%2</to_node><from_mac>%3</from_mac><to_mac>%4</to_mac>"
                          "<snr>%5</snr><age_seconds>%6</age_seconds></edge>")
        .arg(from)
        .arg(to)
        .arg(QString::fromLatin1(mac(from)), QString::fromLatin1(mac(to)))
        .arg(snr)
        .arg(age)
        .toUtf8();
}

QByteArray stateXml(const QByteArray &nodes, const QByteArray &edges = QByteArray(""))
{
    QByteArray out = "<?xml version=\"1.0\"?>\n<state><mode>MESH</mode><own_node_id>1</own_node_id><own_ip>10.10.10.21</own_ip>"
                     "<own_mac>" + mac(1) + "</own_mac><nodes>" + nodes + "</nodes>";
    if (!edges.isNull()) {
        out += "<topology>" + edges + "</topology>";
    }
    return out + "</state>\n";
}

/// Source node 1 with nodes 2 and 3: both directions between 1 and 2, and 3 to 2 only.
QByteArray threeNodes()
{
    return stateXml(node(2) + node(3), edge(1, 2, 35) + edge(2, 1, 8) + edge(3, 2, 15));
}

QList<int> column(const QVariantList &entries, const char *key)
{
    QList<int> out;
    for (const QVariant &entry : entries) {
        out << entry.toMap().value(QString::fromLatin1(key)).toInt();
    }
    return out;
}


class DroviMeshControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void disabledByDefault();
    void pollsTheStateAndDerivesTheLists();
    void httpsEndpointKeepsSchemeHostAndPort();
    void invalidAddressSendsNothing_data();
    void invalidAddressSendsNothing();
    void failedPollKeepsTheLastState_data();
    void failedPollKeepsTheLastState();
    void refusedStateKeepsTheLastState();
    void recordsAgeOut();
    void missingTopologyIsReported();
    void disablingAbortsThePendingPoll();
    void groundNodePosition_data();
    void groundNodePosition();
    void bindVehicle();
    void bindVehicleRefusals_data();
    void bindVehicleRefusals();
    void invalidStoredBindingsLoadAsNone();

private:
    void start(const QUrl &endpoint);
    DroviSettings *settings() { return _settings.get(); }

    HttpTestServer _server;
    HttpTestServer::Response _answer;
    std::unique_ptr<DroviSettings> _settings;
    std::unique_ptr<DroviMeshController> _controller;
    qint64 _now = 100000;
};

void DroviMeshControllerTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_DroviMeshController"));
    SettingsTestHelpers::createCorePlugin();
    QVERIFY(_server.listen());
    _server.setRoute(QStringLiteral("/cgi-bin/ipc.cgi"), [this](const HttpTestServer::Request &) { return _answer; });
}

void DroviMeshControllerTest::init()
{
    SettingsTestHelpers::resetStore();
    _answer = HttpTestServer::Response::ok(threeNodes(), "text/xml");
    _now = 100000;
    _settings = std::make_unique<DroviSettings>();
    _controller = std::make_unique<DroviMeshController>(nullptr, _settings.get());
    _controller->setClock([this]() { return _now; });
}

void DroviMeshControllerTest::cleanup()
{
    _controller.reset();
    _settings.reset();
    SettingsTestHelpers::resetStore();
}

/// Points the endpoint at the address, switches the mesh mode on and waits for the first answer.
void DroviMeshControllerTest::start(const QUrl &endpoint)
{
    settings()->meshEndpoint()->setRawValue(endpoint.toString());
    settings()->networkMode()->setRawValue(DroviSettings::NetworkMesh);
    QVERIFY(_controller->enabled());
    QTRY_VERIFY(!_controller->busy());
}

void DroviMeshControllerTest::disabledByDefault()
{
    // The default endpoint is a radio-LAN address: nothing is sent while the mode is AP/STA.
    QCOMPARE(settings()->networkMode()->rawValue().toInt(), int(DroviSettings::NetworkApSta));
    QVERIFY(!_controller->enabled());
    QVERIFY(!_controller->busy());
    QCOMPARE(_controller->status(), kDisabled);
    _controller->refresh();
    QVERIFY(!_controller->busy());
    QVERIFY(_controller->nodes().isEmpty());

    // The topology switch is needed as well.
    settings()->meshEndpoint()->setRawValue(_server.url(QStringLiteral("/")).toString());
    settings()->meshShowTopology()->setRawValue(false);
    settings()->networkMode()->setRawValue(DroviSettings::NetworkMesh);
    QVERIFY(!_controller->enabled());
    QVERIFY(!_controller->busy());
    QCOMPARE(_controller->status(), kDisabled);
}

void DroviMeshControllerTest::pollsTheStateAndDerivesTheLists()
{
    const int before = _server.requestCount(QStringLiteral("/cgi-bin/ipc.cgi"));
    QSignalSpy changed(_controller.get(), &DroviMeshController::changed);
    settings()->meshEndpoint()->setRawValue(QStringLiteral("  %1  ").arg(_server.url(QStringLiteral("/other/path?x=1")).toString()));
    settings()->networkMode()->setRawValue(DroviSettings::NetworkMesh);
    QVERIFY(_controller->busy());
    QCOMPARE(_controller->status(), kWaiting);
    QTRY_COMPARE(_controller->status(), kSummary);
    QVERIFY(_controller->fresh());
    QVERIFY(!changed.isEmpty());

    const HttpTestServer::Request request = _server.lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QStringLiteral("/cgi-bin/ipc.cgi?req=get_state"));
    QCOMPARE(request.headers.value("cache-control"), QByteArray("no-cache, no-store"));

    QCOMPARE(column(_controller->nodes(), "nodeId"), (QList<int>{1, 2, 3}));
    const QVariantMap second = _controller->nodes().at(1).toMap();
    QCOMPARE(second.value(QStringLiteral("ip")).toString(), QStringLiteral("10.10.10.22"));
    QCOMPARE(second.value(QStringLiteral("mac")).toString(), QStringLiteral("02:00:00:00:00:02"));
    QCOMPARE(second.value(QStringLiteral("vehicleId")).toInt(), 0);
    QCOMPARE(second.value(QStringLiteral("ground")).toBool(), false);
    QCOMPARE(second.value(QStringLiteral("positionValid")).toBool(), false);
    QVERIFY(!second.value(QStringLiteral("coordinate")).value<QGeoCoordinate>().isValid());

    const QVariantList links = _controller->links();
    QCOMPARE(column(links, "from"), (QList<int>{1, 2}));
    QCOMPARE(column(links, "to"), (QList<int>{2, 3}));
    QCOMPARE(column(links, "forwardSnr"), (QList<int>{35, -1}));
    QCOMPARE(column(links, "reverseSnr"), (QList<int>{8, 15}));
    QCOMPARE(column(links, "forwardPresent"), (QList<int>{1, 0}));
    QCOMPARE(column(links, "reversePresent"), (QList<int>{1, 1}));
    QVERIFY(_controller->mapNodes().isEmpty());
    QVERIFY(_controller->mapLinks().isEmpty());

    // Polled again by its own timer, without a call.
    QTRY_VERIFY_WITH_TIMEOUT(_server.requestCount(QStringLiteral("/cgi-bin/ipc.cgi")) >= before + 2, 10000);

    // Rebuilds of an unchanged state announce nothing: only polls do.
    QTRY_VERIFY(!_controller->busy());
    const int polls = _server.requestCount(QStringLiteral("/cgi-bin/ipc.cgi"));
    changed.clear();
    QTest::qWait(600);
    if (!_controller->busy() && (_server.requestCount(QStringLiteral("/cgi-bin/ipc.cgi")) == polls)) {
        QCOMPARE(changed.count(), 0);
    }
}

void DroviMeshControllerTest::httpsEndpointKeepsSchemeHostAndPort()
{
    QTemporaryDir certDir;
    QSslCertificate certificate;
    QSslKey key;
    QVERIFY2(TestCertificate::make(certDir, certificate, key), "openssl is installed by tools/install-deps.sh");
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusted = previous;
    trusted.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusted);
    const auto restore = qScopeGuard([&previous]() { QSslConfiguration::setDefaultConfiguration(previous); });

    HttpTestServer tls;
    QVERIFY(tls.listenTls(certificate, key));
    tls.setRoute(QStringLiteral("/cgi-bin/ipc.cgi"), HttpTestServer::Response::ok(threeNodes(), "text/xml"));
    QUrl endpoint = tls.url(QStringLiteral("/admin/index.html?lang=en&req=other"));
    QCOMPARE(endpoint.scheme(), QStringLiteral("https"));
    start(endpoint);
    QCOMPARE(_controller->status(), kSummary);
    QCOMPARE(tls.lastRequest().target, QStringLiteral("/cgi-bin/ipc.cgi?req=get_state"));

    // The same failures over TLS.
    tls.setRoute(QStringLiteral("/cgi-bin/ipc.cgi"), HttpTestServer::Response::redirect(301, tls.url(QStringLiteral("/state.xml"))));
    _controller->refresh();
    QTRY_COMPARE(_controller->status(), kFailed);
    QCOMPARE(tls.requestCount(QStringLiteral("/state.xml")), 0);
}

void DroviMeshControllerTest::invalidAddressSendsNothing_data()
{
    QTest::addColumn<QString>("endpoint");

    const QString port = QString::number(_server.port());
    QTest::newRow("ftp scheme") << QStringLiteral("ftp://127.0.0.1:%1/").arg(port);
    QTest::newRow("user name") << QStringLiteral("http://admin@127.0.0.1:%1/").arg(port);
    QTest::newRow("user and password") << QStringLiteral("http://admin:secret@127.0.0.1:%1/").arg(port);
    QTest::newRow("fragment") << QStringLiteral("http://127.0.0.1:%1/#state").arg(port);
    QTest::newRow("empty fragment") << QStringLiteral("http://127.0.0.1:%1/#").arg(port);
    QTest::newRow("bare host") << QStringLiteral("127.0.0.1:%1").arg(port);
    QTest::newRow("no host") << QStringLiteral("http:///cgi-bin/ipc.cgi");
    QTest::newRow("empty") << QString();
    QTest::newRow("bad port") << QStringLiteral("http://127.0.0.1:99999/");
}

void DroviMeshControllerTest::invalidAddressSendsNothing()
{
    QFETCH(QString, endpoint);
    const int before = _server.requests().size();
    settings()->meshEndpoint()->setRawValue(endpoint);
    settings()->networkMode()->setRawValue(DroviSettings::NetworkMesh);
    QVERIFY(_controller->enabled());
    QVERIFY(!_controller->busy());
    QCOMPARE(_controller->status(), kBadAddress);
    _controller->refresh();
    QVERIFY(!_controller->busy());
    QTest::qWait(100);
    QCOMPARE(_server.requests().size(), before);

    // A valid address clears the message with the settings change.
    settings()->meshEndpoint()->setRawValue(_server.url(QStringLiteral("/")).toString());
    QVERIFY(_controller->busy());
    QTRY_COMPARE(_controller->status(), kSummary);
}

void DroviMeshControllerTest::failedPollKeepsTheLastState_data()
{
    QTest::addColumn<HttpTestServer::Response>("answer");

    const QByteArray big = threeNodes() + QByteArray(DroviMeshLimits::kMaxBodyBytes + 1 - threeNodes().size(), ' ');
    QTest::newRow("301 redirect") << HttpTestServer::Response::redirect(301, _server.url(QStringLiteral("/state.xml")));
    QTest::newRow("302 redirect") << HttpTestServer::Response::redirect(302, _server.url(QStringLiteral("/state.xml")));
    QTest::newRow("404") << HttpTestServer::Response::withStatus(404, "<state/>");
    QTest::newRow("500 with a good body") << [] {
        HttpTestServer::Response r = HttpTestServer::Response::ok(threeNodes());
        r.status = 500;
        return r;
    }();
    QTest::newRow("131073 bytes") << HttpTestServer::Response::ok(big);
    QTest::newRow("answer after 3.5 s") << [] {
        HttpTestServer::Response r = HttpTestServer::Response::ok(threeNodes());
        r.delayMs = 3500;
        return r;
    }();
    QTest::newRow("body stalls") << [] {
        HttpTestServer::Response r = HttpTestServer::Response::ok(threeNodes());
        r.stallAfterBytes = 40;
        return r;
    }();
    QTest::newRow("connection dropped") << [] {
        HttpTestServer::Response r;
        r.dropConnection = true;
        return r;
    }();
}

void DroviMeshControllerTest::failedPollKeepsTheLastState()
{
    QFETCH(HttpTestServer::Response, answer);
    start(_server.url(QStringLiteral("/")));
    QCOMPARE(_controller->status(), kSummary);
    const QVariantList nodes = _controller->nodes();
    const QVariantList links = _controller->links();

    _answer = answer;
    _now += 1000;
    QTRY_VERIFY(!_controller->busy());
    _controller->refresh();
    QVERIFY(_controller->busy());
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->busy(), 10000);
    _server.releaseStalled();
    QCOMPARE(_controller->status(), kFailed);
    QVERIFY(_controller->fresh());
    QCOMPARE(_controller->nodes(), nodes);
    QCOMPARE(_controller->links(), links);
    QCOMPARE(_server.requestCount(QStringLiteral("/state.xml")), 0);

    // The next good answer clears the message (a poll tick may still wait on the old answer).
    _answer = HttpTestServer::Response::ok(threeNodes());
    _controller->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(_controller->status(), kSummary, 10000);
}

void DroviMeshControllerTest::refusedStateKeepsTheLastState()
{
    start(_server.url(QStringLiteral("/")));
    const QVariantList nodes = _controller->nodes();

    _answer = HttpTestServer::Response::ok("<state><mode>AP</mode></state>");
    _controller->refresh();
    QTRY_COMPARE(_controller->status(), QStringLiteral("The selected node is not in Mesh mode"));
    QCOMPARE(_controller->nodes(), nodes);

    _answer = HttpTestServer::Response::ok("<!DOCTYPE x [<!ENTITY a \"b\">]><state/>");
    _controller->refresh();
    QTRY_COMPARE(_controller->status(), QStringLiteral("Mesh state is empty, too large, or contains an unsupported XML declaration"));
    QCOMPARE(_controller->nodes(), nodes);

    // Still refused, and expired 6 s after the last good state.
    _now += DroviMeshController::kStateLifetimeMs;
    QTRY_VERIFY(_controller->nodes().isEmpty());
    QVERIFY(_controller->links().isEmpty());
    QVERIFY(!_controller->fresh());
}

void DroviMeshControllerTest::recordsAgeOut()
{
    _answer = HttpTestServer::Response::ok(stateXml(node(2, 5) + node(3), edge(1, 3, 20) + edge(3, 1, 21, 5)));
    start(_server.url(QStringLiteral("/")));
    // Stop the radio answering so that nothing newer arrives.
    _answer = HttpTestServer::Response::withStatus(503);
    QCOMPARE(column(_controller->nodes(), "nodeId"), (QList<int>{1, 2, 3}));
    QCOMPARE(column(_controller->links(), "reversePresent"), (QList<int>{1}));

    _now += 999;
    QTest::qWait(300);
    QCOMPARE(column(_controller->nodes(), "nodeId"), (QList<int>{1, 2, 3}));

    // Node 2 and the 3-to-1 direction were reported 5 s old: gone 1 s after the state arrived.
    _now += 1;
    QTRY_COMPARE(column(_controller->nodes(), "nodeId"), (QList<int>{1, 3}));
    QCOMPARE(column(_controller->links(), "reversePresent"), (QList<int>{0}));
    QCOMPARE(column(_controller->links(), "forwardSnr"), (QList<int>{20}));

    // The rest 6 s after it.
    _now += 4999;
    QTest::qWait(300);
    QCOMPARE(_controller->nodes().size(), 2);
    _now += 1;
    QTRY_VERIFY(_controller->nodes().isEmpty());
    QVERIFY(_controller->links().isEmpty());
    QVERIFY(!_controller->fresh());
    QVERIFY(_controller->status() == kWaiting || _controller->status() == kFailed);
}

void DroviMeshControllerTest::missingTopologyIsReported()
{
    _answer = HttpTestServer::Response::ok(stateXml(node(2), QByteArray()));
    start(_server.url(QStringLiteral("/")));
    QCOMPARE(_controller->status(), QStringLiteral("The node has not reported directed topology. Check its Mesh firmware version"));
    QCOMPARE(column(_controller->nodes(), "nodeId"), (QList<int>{1, 2}));
}

void DroviMeshControllerTest::disablingAbortsThePendingPoll()
{
    start(_server.url(QStringLiteral("/")));
    _answer.delayMs = 2000;
    _controller->refresh();
    QVERIFY(_controller->busy());
    settings()->networkMode()->setRawValue(DroviSettings::NetworkApSta);
    QVERIFY(!_controller->busy());
    QVERIFY(!_controller->enabled());
    QCOMPARE(_controller->status(), kDisabled);
    QVERIFY(_controller->nodes().isEmpty());
    QVERIFY(_controller->links().isEmpty());
    QTest::qWait(2300);
    QCOMPARE(_controller->status(), kDisabled);

    // Switched on again it starts from an empty state.
    _answer.delayMs = 0;
    settings()->networkMode()->setRawValue(DroviSettings::NetworkMesh);
    QVERIFY(_controller->nodes().isEmpty());
    QCOMPARE(_controller->status(), kWaiting);
    QTRY_COMPARE(_controller->status(), kSummary);
}

void DroviMeshControllerTest::groundNodePosition_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("valid");

    QTest::newRow("latitude,longitude") << "47.3977,8.5456" << true;
    QTest::newRow("spaces") << " -33.9 , 151.2 " << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("one number") << "47.3977" << false;
    QTest::newRow("three parts") << "47.3,8.5,400" << false;
    QTest::newRow("empty part") << "47.3," << false;
    QTest::newRow("latitude 95") << "95,8.5" << false;
    QTest::newRow("longitude 181") << "47,181" << false;
    QTest::newRow("words") << "north,east" << false;
}

void DroviMeshControllerTest::groundNodePosition()
{
    QFETCH(QString, position);
    QFETCH(bool, valid);
    settings()->meshBindings()->setRawValue(QStringLiteral("{\"2\":7,\"3\":9}"));
    settings()->meshGroundNode()->setRawValue(2);
    settings()->meshGroundPosition()->setRawValue(position);
    start(_server.url(QStringLiteral("/")));

    const QVariantMap ground = _controller->nodes().at(1).toMap();
    QCOMPARE(ground.value(QStringLiteral("nodeId")).toInt(), 2);
    QCOMPARE(ground.value(QStringLiteral("ground")).toBool(), true);
    QCOMPARE(ground.value(QStringLiteral("vehicleId")).toInt(), 0);  // a stale binding of the ground node is not shown
    QCOMPARE(ground.value(QStringLiteral("positionValid")).toBool(), valid);
    QCOMPARE(ground.value(QStringLiteral("coordinate")).value<QGeoCoordinate>().isValid(), valid);
    QCOMPARE(column(_controller->nodes(), "vehicleId"), (QList<int>{0, 0, 9}));  // node 3's aircraft has no vehicle here
    QCOMPARE(column(_controller->mapNodes(), "nodeId"), valid ? QList<int>{2} : QList<int>{});
    QVERIFY(_controller->mapLinks().isEmpty());  // no link has two positioned ends

    // A position change follows at once.
    settings()->meshGroundPosition()->setRawValue(valid ? QString() : QStringLiteral("10,20"));
    QCOMPARE(column(_controller->mapNodes(), "nodeId"), valid ? QList<int>{} : QList<int>{2});
}

void DroviMeshControllerTest::bindVehicle()
{
    start(_server.url(QStringLiteral("/")));
    QSignalSpy bindingsChanged(_controller.get(), &DroviMeshController::bindingsChanged);
    QCOMPARE(column(_controller->bindings(), "nodeId"), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    QCOMPARE(column(_controller->bindings(), "vehicleId"), QList<int>(16, 0));

    QVERIFY(_controller->bindVehicle(3, 7));
    QCOMPARE(settings()->meshBindings()->rawValue().toString(), QStringLiteral("{\"3\":7}"));
    QCOMPARE(bindingsChanged.count(), 1);
    QCOMPARE(_controller->bindings().at(2).toMap().value(QStringLiteral("vehicleId")).toInt(), 7);
    QCOMPARE(column(_controller->nodes(), "vehicleId"), (QList<int>{0, 0, 7}));

    // Aircraft 7 is node 3's: binding it to node 4 fails, shows why and stores nothing.
    QVERIFY(!_controller->bindVehicle(4, 7));
    QCOMPARE(_controller->status(), QStringLiteral("Aircraft 7 is already bound to N3. Remove that binding first"));
    QCOMPARE(settings()->meshBindings()->rawValue().toString(), QStringLiteral("{\"3\":7}"));
    QCOMPARE(bindingsChanged.count(), 1);

    // Binding it again to node 3 succeeds and clears the message.
    QVERIFY(_controller->bindVehicle(3, 7));
    QCOMPARE(_controller->status(), kSummary);
    QCOMPARE(settings()->meshBindings()->rawValue().toString(), QStringLiteral("{\"3\":7}"));

    // Unbind node 3, then node 4 takes the aircraft.
    QVERIFY(_controller->bindVehicle(3, 0));
    QCOMPARE(settings()->meshBindings()->rawValue().toString(), QStringLiteral("{}"));
    QVERIFY(_controller->bindVehicle(4, 7));
    QVERIFY(_controller->bindVehicle(12, 255));
    QCOMPARE(settings()->meshBindings()->rawValue().toString(), QStringLiteral("{\"12\":255,\"4\":7}"));
    QVERIFY(bindingsChanged.count() >= 4);
    QCOMPARE(column(_controller->nodes(), "vehicleId"), (QList<int>{0, 0, 0}));

    // The ground node takes no aircraft, but an old binding of it can be removed.
    settings()->meshBindings()->setRawValue(QStringLiteral("{\"2\":5}"));
    settings()->meshGroundNode()->setRawValue(2);
    QVERIFY(!_controller->bindVehicle(2, 6));
    QCOMPARE(settings()->meshBindings()->rawValue().toString(), QStringLiteral("{\"2\":5}"));
    QCOMPARE(_controller->bindings().at(1).toMap().value(QStringLiteral("vehicleId")).toInt(), 5);
    QVERIFY(_controller->bindVehicle(2, 0));
    QCOMPARE(settings()->meshBindings()->rawValue().toString(), QStringLiteral("{}"));
}

void DroviMeshControllerTest::bindVehicleRefusals_data()
{
    QTest::addColumn<int>("nodeId");
    QTest::addColumn<int>("vehicleId");

    QTest::newRow("node 0") << 0 << 7;
    QTest::newRow("node 17") << 17 << 7;
    QTest::newRow("aircraft 256") << 3 << 256;
    QTest::newRow("aircraft -1") << 3 << -1;
}

void DroviMeshControllerTest::bindVehicleRefusals()
{
    QFETCH(int, nodeId);
    QFETCH(int, vehicleId);
    settings()->meshBindings()->setRawValue(QStringLiteral("{\"5\":9}"));
    QSignalSpy changed(_controller.get(), &DroviMeshController::changed);
    QVERIFY(!_controller->bindVehicle(nodeId, vehicleId));
    QCOMPARE(settings()->meshBindings()->rawValue().toString(), QStringLiteral("{\"5\":9}"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(_controller->status(), kDisabled);

    // Without a settings group nothing is bound at all.
    DroviMeshController orphan(nullptr, nullptr);
    QVERIFY(!orphan.bindVehicle(3, 7));
    QCOMPARE(orphan.bindings().size(), 16);
    QCOMPARE(orphan.status(), kDisabled);
}

void DroviMeshControllerTest::invalidStoredBindingsLoadAsNone()
{
    settings()->meshBindings()->setRawValue(QStringLiteral("{\"3\":7,\"4\":7.5}"));
    QCOMPARE(column(_controller->bindings(), "vehicleId"), QList<int>(16, 0));
    // The next bind replaces the whole text with that one binding.
    QVERIFY(_controller->bindVehicle(6, 8));
    QCOMPARE(settings()->meshBindings()->rawValue().toString(), QStringLiteral("{\"6\":8}"));
}

} // namespace MeshControllerTest

QTEST_GUILESS_MAIN(MeshControllerTest::DroviMeshControllerTest)
#include "tst_DroviMeshController.moc"
