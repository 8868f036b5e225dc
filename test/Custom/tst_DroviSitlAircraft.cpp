// Simulated aircraft end to end: the component manifest's rules, the downloads into the cache
// from an HTTPS server on loopback, the session folder and its "session.json", and aircraft
// started through the runner program. The simulator is a stand-in script (a cached component
// like the real one) that starts the scripted vehicle on the announced TCP port; what it does is
// chosen per case through its environment.

#include "../Vehicle/VehicleTestSupport.h"
#include "DroviSitlComponents.h"
#include "DroviSitlController.h"
#include "DroviSitlSession.h"
#include "HttpTestServer.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "TestCertificate.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslConfiguration>
#include <QtTest/QSignalSpy>

#include <csignal>

namespace {

const QStringList kNames = {"ArduCopter", "ArduPlane", "cygwin1", "cygstdc++-6", "cyggcc_s-seh-1", "cygiconv-2", "cygintl-8",
                            "copter.parm", "quadplane.parm"};

// The stand-in simulator: reads the runner's arguments as the real simulator would.
const QByteArray kStandIn = R"(#!/bin/sh
port=""; sysid=""
while [ $# -gt 0 ]; do
    case "$1" in
        --serial0) port=${2#tcp:}; port=${port%:wait}; shift ;;
        --sysid) sysid=$2; shift ;;
    esac
    shift
done
vehicle="$MOX_TEST_BINARY_DIR/test/common/scripted_vehicle"
case "$DROVI_TEST_SIMULATOR" in
    exit3) echo "stand-in: giving up"; exit 3 ;;
    silent) exec sleep 300 ;;
    wrongport) echo "SERIAL0 on TCP port 1${port}"; echo "SERIAL0 on TCP port 1"; exec sleep 300 ;;
    split)
        "$vehicle" --tcp "$port" --sysid "$sysid" --flavour ardupilot --type quad 2>/dev/null &
        sleep 1; printf 'SERIAL0 on TCP '; sleep 0.3; printf 'port %s\n' "$port"; wait ;;
    *) exec "$vehicle" --tcp "$port" --sysid "$sysid" --flavour ardupilot --type quad --announce 2>/dev/null ;;
esac
)";

QByteArray componentContent(const QString &name)
{
    if (name == QLatin1String("ArduCopter") || name == QLatin1String("ArduPlane")) {
        return kStandIn;
    }
    return QStringLiteral("stand-in component %1\n").arg(name).toUtf8().repeated(50);
}

QJsonObject manifestEntry(const QString &name, const QUrl &url, qint64 bytes, const QByteArray &digest)
{
    return QJsonObject{{"name", name}, {"url", url.toString()}, {"bytes", bytes}, {"sha256", QString::fromLatin1(digest.toHex())}};
}

QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

} // namespace

class DroviSitlAircraftTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void manifestRules_data();
    void manifestRules();
    void startPositionsAndIds_data();
    void startPositionsAndIds();
    void sessionJsonShape();
    void downloadFailures_data();
    void downloadFailures();
    void stopDuringDownloadKeepsNoPartialFile();
    void fleetOfThreeConnectsFromTheCache();
    void startFailures_data();
    void startFailures();
    void foreignAircraftStopsTheStart();

private:
    void _writeManifest(const QHash<QString, QJsonObject> &overrides = {});
    void _cacheAll();
    static QString _cached(const QString &name) { return DroviSitlComponents::cacheRoot() + QLatin1Char('/') + name; }
    static bool _allStopped(const DroviSitlController &controller);

    QTemporaryDir _work;
    QTemporaryDir _certDir;
    HttpTestServer _server;
    QSslConfiguration _previousSsl;
};

void DroviSitlAircraftTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviSitlAircraft");
    QStandardPaths::setTestModeEnabled(true);
    QSslCertificate certificate;
    QSslKey key;
    QVERIFY2(TestCertificate::make(_certDir, certificate, key), "openssl is installed by tools/install-deps.sh");
    _previousSsl = QSslConfiguration::defaultConfiguration();
    QSslConfiguration ssl = _previousSsl;
    ssl.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(ssl);
    QVERIFY(_server.listenTls(certificate, key));
    for (const QString &name : kNames) {
        _server.setRoute(QStringLiteral("/sitl/") + name, HttpTestServer::Response::ok(componentContent(name)));
    }
    const QString binaries = qEnvironmentVariable("MOX_TEST_BINARY_DIR");
    QVERIFY2(!binaries.isEmpty(), "run through ctest");
    DroviSitlSession::setRunnerPathForTesting(binaries + QStringLiteral("/src/main/DroviSitlRunner"));
    QVERIFY(QFile::exists(DroviSitlSession::runnerPath()));
}

void DroviSitlAircraftTest::init()
{
    QVERIFY(QDir(DroviSitlComponents::cacheRoot()).removeRecursively());
    _writeManifest();
    qunsetenv("DROVI_TEST_SIMULATOR");
}

void DroviSitlAircraftTest::cleanup()
{
    QVERIFY(VehicleTestSupport::resetStation());
}

void DroviSitlAircraftTest::cleanupTestCase()
{
    DroviSitlComponents::setManifestPathForTesting(QString());
    DroviSitlSession::setRunnerPathForTesting(QString());
    QSslConfiguration::setDefaultConfiguration(_previousSsl);
    (void) QDir(DroviSitlComponents::cacheRoot()).removeRecursively();
}

void DroviSitlAircraftTest::_writeManifest(const QHash<QString, QJsonObject> &overrides)
{
    QJsonArray entries;
    for (const QString &name : kNames) {
        const QByteArray content = componentContent(name);
        entries.append(overrides.value(name, manifestEntry(name, _server.url(QStringLiteral("/sitl/") + name), content.size(), sha256(content))));
    }
    const QString path = _work.filePath(QStringLiteral("manifest.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(entries).toJson());
    file.close();
    DroviSitlComponents::setManifestPathForTesting(path);
}

void DroviSitlAircraftTest::_cacheAll()
{
    QVERIFY(QDir().mkpath(DroviSitlComponents::cacheRoot()));
    for (const QString &name : kNames) {
        QFile file(_cached(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(componentContent(name));
    }
}

bool DroviSitlAircraftTest::_allStopped(const DroviSitlController &controller)
{
    for (const QVariant &entry : controller.aircraft()) {
        if (entry.toMap().value("state").toString() != QLatin1String("stopped")) {
            return false;
        }
    }
    return true;
}

void DroviSitlAircraftTest::manifestRules_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("components");

    const auto entry = [](const QString &name, const QString &url, double bytes, int digestBytes) {
        return QJsonObject{{"name", name}, {"url", url}, {"bytes", bytes}, {"sha256", QString::fromLatin1(QByteArray(digestBytes, '\x11').toHex())}};
    };
    const auto manifest = [&](const QJsonObject &changed, const QString &replacing, int extra = 0, bool dropLibrary = false) {
        QJsonArray entries;
        for (const QString &name : kNames) {
            if (dropLibrary && name == QLatin1String("cygintl-8")) {
                continue;
            }
            entries.append(name == replacing ? changed : entry(name, QStringLiteral("https://example.invalid/%1").arg(name), 100, 32));
        }
        for (int i = 0; i < extra; ++i) {
            entries.append(entry(QStringLiteral("extra%1").arg(i), QStringLiteral("https://example.invalid/x"), 1, 32));
        }
        return QJsonDocument(entries).toJson();
    };
    using S = DroviSitlComponents::ManifestStatus;
    const QString https = QStringLiteral("https://example.invalid/f");
    QTest::newRow("sound, quadrotor") << manifest({}, QString()) << 0 << int(S::Ok) << 7;
    QTest::newRow("sound, quadplane") << manifest({}, QString()) << 1 << int(S::Ok) << 7;
    QTest::newRow("32 MiB accepted") << manifest(entry("cygwin1", https, 33554432, 32), "cygwin1") << 0 << int(S::Ok) << 7;
    QTest::newRow("bytes 0") << manifest(entry("cygwin1", https, 0, 32), "cygwin1") << 0 << int(S::Invalid) << 0;
    QTest::newRow("bytes over 32 MiB") << manifest(entry("cygwin1", https, 33554433, 32), "cygwin1") << 0 << int(S::Invalid) << 0;
    QTest::newRow("bytes not integral") << manifest(entry("cygwin1", https, 10.5, 32), "cygwin1") << 0 << int(S::Invalid) << 0;
    QTest::newRow("slash in name") << manifest(entry("a/cygwin1", https, 1, 32), "cygwin1") << 0 << int(S::Invalid) << 0;
    QTest::newRow("backslash in name") << manifest(entry("a\\cygwin1", https, 1, 32), "cygwin1") << 0 << int(S::Invalid) << 0;
    QTest::newRow("digest of 31 bytes") << manifest(entry("cygwin1", https, 1, 31), "cygwin1") << 0 << int(S::Invalid) << 0;
    QTest::newRow("http address") << manifest(entry("cygwin1", "http://example.invalid/f", 1, 32), "cygwin1") << 0 << int(S::Invalid) << 0;
    // An entry the model skips is not checked.
    QTest::newRow("skipped entry unchecked") << manifest(entry("ArduPlane", "http://x", 0, 1), "ArduPlane") << 0 << int(S::Ok) << 7;
    QTest::newRow("skipped entry checked for the other model") << manifest(entry("ArduPlane", "http://x", 0, 1), "ArduPlane") << 1
                                                              << int(S::Invalid) << 0;
    QTest::newRow("six components") << manifest({}, QString(), 0, true) << 0 << int(S::WrongCount) << 6;
    QTest::newRow("eight components") << manifest({}, QString(), 1) << 0 << int(S::WrongCount) << 8;
    QTest::newRow("not an array") << QByteArray("{\"name\": 1}") << 0 << int(S::WrongCount) << 0;
    QTest::newRow("garbage") << QByteArray("\xff\xfe[[[") << 0 << int(S::WrongCount) << 0;
}

void DroviSitlAircraftTest::manifestRules()
{
    QFETCH(QByteArray, manifest);
    QFETCH(int, model);
    QFETCH(int, status);
    QFETCH(int, components);
    QList<DroviSitlComponent> parsed;
    qint64 total = -1;
    QCOMPARE(int(DroviSitlComponents::parseManifest(manifest, model, parsed, total)), status);
    QCOMPARE(parsed.size(), components);
    if (status == int(DroviSitlComponents::ManifestStatus::Ok)) {
        qint64 sum = 0;
        for (const DroviSitlComponent &component : parsed) {
            sum += component.bytes;
            QVERIFY(component.name != QLatin1String(model == 0 ? "ArduPlane" : "ArduCopter"));
        }
        QCOMPARE(total, sum);
    }
}

void DroviSitlAircraftTest::startPositionsAndIds_data()
{
    QTest::addColumn<int>("groundStationId");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("ids");

    QTest::newRow("usual station id") << 255 << 16 << QList<int>{230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245};
    QTest::newRow("station 232") << 232 << 4 << QList<int>{230, 231, 233, 234};
    QTest::newRow("station 230") << 230 << 2 << QList<int>{231, 232};
}

void DroviSitlAircraftTest::startPositionsAndIds()
{
    QFETCH(int, groundStationId);
    QFETCH(int, count);
    QFETCH(QList<int>, ids);
    QCOMPARE(DroviSitlSession::systemIds(count, groundStationId), ids);

    // A line to the right of the heading: east for heading 0, south for heading 90.
    const QGeoCoordinate home(47.0, 8.0, 500.0);
    for (const double heading : {0.0, 90.0}) {
        for (int index = 0; index < 3; ++index) {
            const QGeoCoordinate start = DroviSitlSession::startPosition(home, heading, 20.0, index);
            QVERIFY(qAbs(home.distanceTo(start) - 20.0 * index) < 0.01);
            if (index > 0) {
                QVERIFY(qAbs(home.azimuthTo(start) - (heading + 90.0)) < 0.01);
            }
        }
    }
    QCOMPARE(DroviSitlSession::homeText(QGeoCoordinate(-33.123456789, 151.5), 12.345, 7.0),
             QStringLiteral("-33.1234568,151.5000000,12.35,7.00"));
    const QStringList arguments = DroviSitlSession::runnerArguments(1, QStringLiteral("1,2,3,4"), 231, 1, 5760);
    QCOMPARE(arguments.size(), 19);
    QCOMPARE(arguments.mid(1), (QStringList{"--model", "quadplane", "--speedup", "1", "--defaults", DroviSitlComponents::parameterFilePath(1),
                                            "--home", "1,2,3,4", "--sysid", "231", "--instance", "1", "--serial0", "tcp:5760:wait",
                                            "--serial1", "none", "--serial2", "none"}));
    QCOMPARE(arguments.first(), DroviSitlComponents::simulatorPath(1));
}

void DroviSitlAircraftTest::sessionJsonShape()
{
    const QList<DroviSitlComponent> components{{QStringLiteral("a"), QUrl("https://h/a"), 3, QByteArray(32, '\xab')}};
    const DroviSitlAircraftPlan first{230, 0, {}, {}, QStringLiteral("/s"), {"x", "y"}};
    const DroviSitlAircraftPlan second{231, 1, {}, {}, QStringLiteral("/s/aircraft-231"), {"z"}};

    const QByteArray one = DroviSitlSession::sessionJson(QStringLiteral("/r"), 0, components, {first});
    QVERIFY(one.contains("\n    \"arguments\""));  // four spaces a level
    const QJsonObject single = QJsonDocument::fromJson(one).object();
    QCOMPARE(single.keys(), (QStringList{"arguments", "components", "instance", "model", "runner", "sysid", "working_directory"}));
    QCOMPARE(single.value("components").toArray().first().toObject().value("sha256").toString(), QString(32, 'a').replace("a", "ab"));
    QCOMPARE(single.value("sysid").toInt(), 230);

    const QJsonObject fleet = QJsonDocument::fromJson(DroviSitlSession::sessionJson(QStringLiteral("/r"), 1, components, {first, second})).object();
    QCOMPARE(fleet.keys(), (QStringList{"aircraft", "components", "model", "runner"}));
    QCOMPARE(fleet.value("aircraft").toArray().at(1).toObject().value("working_directory").toString(), QStringLiteral("/s/aircraft-231"));

    // Two sessions in the same second get different folders.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(DroviSitlSession::sessionFolder(now, QUuid::createUuid()) != DroviSitlSession::sessionFolder(now, QUuid::createUuid()));
    QVERIFY(DroviSitlSession::sessionFolder(now, QUuid::createUuid()).contains(QStringLiteral("/sessions/") + now.toString(QStringLiteral("yyyyMMdd-hhmmss-"))));
}

void DroviSitlAircraftTest::downloadFailures_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");

    // How the server answers for "cygwin1": 0 one byte more, 1 one byte less, 2 not found,
    // 3 a changed byte (right size), 4 a redirect to another origin.
    QTest::newRow("one byte more") << "cygwin1" << 0 << "A simulation download exceeded its size limit or could not be saved.";
    QTest::newRow("short") << "cygwin1" << 1 << "Simulation download failed: ";
    QTest::newRow("404") << "cygwin1" << 2 << "Simulation download failed: ";
    QTest::newRow("digest mismatch") << "cygwin1" << 3
                                     << "Simulation component verification failed. The official download may have changed; update this app and retry.";
    QTest::newRow("redirect to another origin") << "cygwin1" << 4 << "Simulation download failed: ";
}

void DroviSitlAircraftTest::downloadFailures()
{
    QFETCH(QString, route);
    QFETCH(int, mode);
    QFETCH(QString, message);

    // What stood in the cache under that name stays (or, for a failed check, is removed).
    QVERIFY(QDir().mkpath(DroviSitlComponents::cacheRoot()));
    {
        QFile old(_cached(route));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older content");
    }
    const QByteArray good = componentContent(route);
    QByteArray changed = good;
    changed[5] = 'X';
    HttpTestServer other;
    QVERIFY(other.listen());
    const QList<HttpTestServer::Response> answers{HttpTestServer::Response::ok(good + "!"), HttpTestServer::Response::ok(good.chopped(1)),
                                                  HttpTestServer::Response::withStatus(404),
                                                  HttpTestServer::Response::ok(changed),
                                                  HttpTestServer::Response::redirect(302, other.url("/elsewhere"))};
    other.setRoute("/elsewhere", HttpTestServer::Response::ok(good));
    _server.setRoute(QStringLiteral("/sitl/") + route, answers.at(mode));

    DroviSitlController controller;
    QVERIFY(controller.start(0, 47.0, 8.0, 500.0, 0.0));
    QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("failed"), 15000);
    QVERIFY2(controller.message().startsWith(message), qPrintable(controller.message()));
    QVERIFY(!controller.active());
    QCOMPARE(other.requestCount("/elsewhere"), 0);
    if (mode == 3) {
        QVERIFY(!QFile::exists(_cached(route)));
    } else {
        QFile old(_cached(route));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("older content"));
    }
    _server.setRoute(QStringLiteral("/sitl/") + route, HttpTestServer::Response::ok(good));
}

void DroviSitlAircraftTest::stopDuringDownloadKeepsNoPartialFile()
{
    const QByteArray content = componentContent(QStringLiteral("ArduCopter"));
    HttpTestServer::Response stalled = HttpTestServer::Response::ok(content);
    stalled.stallAfterBytes = 10;
    _server.setRoute(QStringLiteral("/sitl/ArduCopter"), stalled);
    DroviSitlController controller;
    QVERIFY(controller.start(0, 47.0, 8.0, 500.0, 0.0));
    QTRY_COMPARE(controller.state(), QStringLiteral("downloading"));
    QCOMPARE(controller.message(), QStringLiteral("Downloading simulation component: ArduCopter"));
    QTRY_VERIFY(controller.progress() > 0.0);
    controller.stop();
    QCOMPARE(controller.state(), QStringLiteral("idle"));
    QCOMPARE(controller.message(), QStringLiteral("Simulation stopped."));
    QVERIFY(!QFile::exists(_cached(QStringLiteral("ArduCopter"))));
    QCOMPARE(QDir(DroviSitlComponents::cacheRoot()).entryList(QDir::Files), QStringList());
    _server.releaseStalled();
    _server.setRoute(QStringLiteral("/sitl/ArduCopter"), HttpTestServer::Response::ok(content));
}

void DroviSitlAircraftTest::fleetOfThreeConnectsFromTheCache()
{
    // First a start that downloads everything for model 0, then stops once the first aircraft is up.
    {
        DroviSitlController controller;
        QVERIFY(controller.start(0, 47.0, 8.0, 500.0, 0.0));
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("ready"), 30000);
        QCOMPARE(controller.message(), QStringLiteral("Simulated aircraft connected. Open Flight or Missions to continue."));
        QCOMPARE(controller.vehicleId(), 230);
        // One aircraft: its folder is the session folder, its keys at the top of "session.json".
        QFile session(controller.sessionFolder() + QStringLiteral("/session.json"));
        QVERIFY(session.open(QIODevice::ReadOnly));
        const QJsonObject single = QJsonDocument::fromJson(session.readAll()).object();
        QCOMPARE(single.value("working_directory").toString(), controller.sessionFolder());
        QCOMPARE(single.value("arguments").toArray().size(), 19);
        QVERIFY(!single.contains("aircraft"));
        controller.stop();
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("idle"), 10000);
        QTRY_COMPARE(VehicleTestSupport::vehicles()->count(), 0);
    }
    const int requestsBefore = _server.requests().size();

    DroviSitlController controller;
    QList<double> progress;
    QStringList states;
    (void) connect(&controller, &DroviSitlController::changed, this, [&]() {
        progress.append(controller.progress());
        if (states.isEmpty() || states.constLast() != controller.state()) {
            states.append(controller.state());
        }
    });
    QVERIFY(controller.startFleet(0, 47.0, 8.0, 500.0, 0.0, 3, 20.0));
    QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("ready"), 60000);
    QCOMPARE(controller.message(), QStringLiteral("All 3 simulated aircraft are connected. Open Fleet control to continue."));
    // From the cache: no request, progress straight from 0 to 1, no download state.
    QCOMPARE(_server.requests().size(), requestsBefore);
    QVERIFY(!states.contains(QStringLiteral("downloading")));
    QCOMPARE(states.mid(0, 2), (QStringList{"preparing", "starting"}));
    for (const double value : progress) {
        QVERIFY(value == 0.0 || value == 1.0);
    }

    const QVariantList aircraft = controller.aircraft();
    QCOMPARE(aircraft.size(), 3);
    QSet<int> ports;
    for (int i = 0; i < 3; ++i) {
        const QVariantMap entry = aircraft.at(i).toMap();
        QCOMPARE(entry.value("id").toInt(), 230 + i);
        QCOMPARE(entry.value("state").toString(), QStringLiteral("ready"));
        QVERIFY(entry.value("connected").toBool());
        QCOMPARE(entry.value("folder").toString(), controller.sessionFolder() + QStringLiteral("/aircraft-%1").arg(230 + i));
        ports.insert(entry.value("port").toInt());
        Vehicle *const vehicle = MultiVehicleManager::instance()->getVehicleById(uint(230 + i));
        QVERIFY(vehicle);
        QCOMPARE(vehicle->vehicleLinkManager()->linkNames(), QStringList{QStringLiteral("DROVI SITL %1").arg(230 + i)});
    }
    QCOMPARE(ports.size(), 3);
    QVERIFY(controller.output().contains(QStringLiteral("[231] SERIAL0 on TCP port")));
    QFile session(controller.sessionFolder() + QStringLiteral("/session.json"));
    QVERIFY(session.open(QIODevice::ReadOnly));
    const QJsonArray recorded = QJsonDocument::fromJson(session.readAll()).object().value("aircraft").toArray();
    QCOMPARE(recorded.size(), 3);
    QCOMPARE(recorded.at(2).toObject().value("sysid").toInt(), 232);

    // Stopping closes each runner's input: every simulator ends, the vehicles go, no failure.
    controller.stop();
    QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("idle"), 10000);
    QCOMPARE(controller.message(), QStringLiteral("Simulation stopped."));
    QVERIFY(_allStopped(controller));
    QTRY_COMPARE(VehicleTestSupport::vehicles()->count(), 0);
    QCOMPARE(controller.vehicleId(), 0);
}

void DroviSitlAircraftTest::startFailures_data()
{
    QTest::addColumn<QString>("simulator");
    QTest::addColumn<QString>("message");

    QTest::newRow("exits during the start") << "exit3" << "Simulated aircraft 230 exited unexpectedly (3).";
    QTest::newRow("never announces") << "silent" << "Simulation startup timed out.";
    QTest::newRow("announces another port") << "wrongport" << "Simulation startup timed out.";
    QTest::newRow("announcement split over two reads") << "split" << QString();
}

void DroviSitlAircraftTest::startFailures()
{
    QFETCH(QString, simulator);
    QFETCH(QString, message);
    _cacheAll();
    qputenv("DROVI_TEST_SIMULATOR", simulator.toUtf8());
    DroviSitlController controller(nullptr, 4000, 2000);
    QVERIFY(controller.start(0, 47.0, 8.0, 500.0, 0.0));
    if (message.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("ready"), 20000);
        controller.stop();
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("idle"), 10000);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("failed"), 20000);
    QCOMPARE(controller.message(), message);
    QVERIFY(_allStopped(controller));
    QCOMPARE(VehicleTestSupport::vehicles()->count(), 0);
}

void DroviSitlAircraftTest::foreignAircraftStopsTheStart()
{
    _cacheAll();
    qputenv("DROVI_TEST_SIMULATOR", "silent");
    DroviSitlController controller;
    QVERIFY(controller.start(0, 47.0, 8.0, 500.0, 0.0));
    QTRY_COMPARE(controller.state(), QStringLiteral("starting"));
    VehicleTestSupport::LinkedVehicle foreign;
    QVERIFY(foreign.start(ScriptedVehicle::Options{}, QStringLiteral("Foreign aircraft")));
    QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("failed"), 15000);
    QCOMPARE(controller.message(), QStringLiteral("Another aircraft connected. The simulation has been stopped."));
    QVERIFY(_allStopped(controller));
}

QTEST_MAIN(DroviSitlAircraftTest)
#include "tst_DroviSitlAircraft.moc"
