// The station's parameter and mission downloads against a vehicle of another implementation:
// vehicle_peer.js on node-mavlink (bench/Main), over UDP loopback, streaming telemetry while it
// serves a parameter list with values left out (read again by index) and a mission.

#include "MissionItem.h"
#include "MissionManager.h"
#include "ParameterManager.h"
#include "VehicleTestSupport.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>

class tst_IndependentVehicle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VehicleTestSupport::initApplication("tst_IndependentVehicle"); }
    void cleanup()
    {
        _peer.kill();
        (void) _peer.waitForFinished(5000);
        QVERIFY(VehicleTestSupport::resetStation());
    }

    void parametersAndMissionDownloaded();

private:
    QProcess _peer;
};

void tst_IndependentVehicle::parametersAndMissionDownloaded()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString source = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
    QVERIFY2(!node.isEmpty() && !source.isEmpty(), "node and MOX_TEST_SOURCE_DIR are needed");
    const quint16 port = VehicleTestSupport::freeUdpPort();
    QVERIFY(CommsTestSupport::connectUdp(QStringLiteral("Independent vehicle link"), port));

    // 150 parameters, every 7th left out of the list once; 40 mission items.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE_PATH"), source + QStringLiteral("/test/npm/node_modules"));
    _peer.setProcessEnvironment(environment);
    _peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _peer.start(node, {source + QStringLiteral("/bench/Main/vehicle_peer.js"), QString::number(port), QStringLiteral("150"),
                       QStringLiteral("7"), QStringLiteral("40")});
    QVERIFY(_peer.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(1) != nullptr, 15000);
    Vehicle *vehicle = MultiVehicleManager::instance()->getVehicleById(1);

    ParameterManager *parameters = vehicle->parameterManager();
    parameters->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(parameters->parametersReady(), 45000);
    QVERIFY(!parameters->missingParameters());
    QCOMPARE(parameters->parameterNames(-1).count(), 150);
    // A value that came in the list and one that was read again by index (index 6 was left out).
    QCOMPARE(parameters->getParameter(-1, QStringLiteral("PEER_P0005"))->rawValue().toFloat(), 3.5f);
    QCOMPARE(parameters->getParameter(-1, QStringLiteral("PEER_P0006"))->rawValue().toFloat(), 4.0f);
    QCOMPARE(parameters->getParameter(-1, QStringLiteral("PEER_P0146"))->rawValue().toFloat(), 74.0f);

    MissionManager *mission = vehicle->missionManager();
    QSignalSpy loaded(mission, &PlanManager::loadComplete);
    mission->loadFromVehicle();
    QVERIFY(loaded.wait(20000));
    QVERIFY(!mission->inProgress());
    const QList<MissionItem *> &items = mission->missionItems();
    QCOMPARE(items.count(), 40);
    QCOMPARE(items.last()->sequenceNumber(), 39);
    QCOMPARE(items.last()->command(), MAV_CMD_NAV_WAYPOINT);
    QVERIFY(qAbs(items.last()->param5() - (47.3977 + 39 * 1e-5)) < 1e-7);

    // The vehicle saw every left-out value asked for again.
    const auto peerSaw = [this]() {
        const QList<QByteArray> lines = _peer.peek(1 << 16).split('\n');
        return std::any_of(lines.cbegin(), lines.cend(), [](const QByteArray &line) {
            return QJsonDocument::fromJson(line).object().value(QStringLiteral("reReads")).toInt() == 21;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(peerSaw(), 5000);
}

QTEST_GUILESS_MAIN(tst_IndependentVehicle)
#include "tst_IndependentVehicle.moc"
