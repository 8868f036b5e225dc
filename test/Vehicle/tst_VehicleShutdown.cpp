#include "VehicleTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The comms layer and the vehicles together: the telemetry log is saved once the last vehicle
// is gone, and the link manager's shutdown returns only when the vehicles are gone too. The
// shutdown case blocks new connections for good, so it runs last.
class tst_VehicleShutdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void telemetryLogSavedWhenLastVehicleGoes();
    void shutdownWaitsForVehicles();

private:
    QTemporaryDir _saveDir;
};

void tst_VehicleShutdown::initTestCase()
{
    VehicleTestSupport::initApplication("tst_VehicleShutdown");
    QVERIFY(_saveDir.isValid());
    QVERIFY(QDir(_saveDir.path()).mkpath(QStringLiteral("Telemetry")));
    SettingsManager *settings = SettingsManager::instance();
    settings->appSettings()->savePath()->setRawValue(_saveDir.path());
    settings->mavlinkSettings()->telemetrySave()->setRawValue(true);
    settings->mavlinkSettings()->telemetrySaveNotArmed()->setRawValue(false);
}

void tst_VehicleShutdown::telemetryLogSavedWhenLastVehicleGoes()
{
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    VehicleTestSupport::LinkedVehicle first;
    QVERIFY(first.start(options, QStringLiteral("First")));
    options.systemId = 2;
    VehicleTestSupport::LinkedVehicle second;
    QVERIFY(second.start(options, QStringLiteral("Second")));
    QCOMPARE(VehicleTestSupport::vehicles()->count(), 2);

    // An armed flight is worth keeping.
    first.scripted->setArmed(true);
    first.scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(first.vehicle->armed(), 10000);
    const QDir telemetry(QDir(_saveDir.path()).filePath(QStringLiteral("Telemetry")));

    // One vehicle left: the log goes on.
    LinkManager::instance()->disconnectLink(first.config->link());
    QTRY_COMPARE_WITH_TIMEOUT(VehicleTestSupport::vehicles()->count(), 1, 10000);
    QCoreApplication::processEvents();
    QVERIFY(telemetry.entryList({QStringLiteral("*.tlog")}, QDir::Files).isEmpty());

    // The last one gone: the log is saved.
    LinkManager::instance()->disconnectLink(second.config->link());
    QTRY_COMPARE_WITH_TIMEOUT(VehicleTestSupport::vehicles()->count(), 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(telemetry.entryList({QStringLiteral("*.tlog")}, QDir::Files).count(), 1, 10000);
    QVERIFY(QFileInfo(telemetry.filePath(telemetry.entryList({QStringLiteral("*.tlog")}, QDir::Files).first())).size() > 0);
    QVERIFY(VehicleTestSupport::resetStation());
}

void tst_VehicleShutdown::shutdownWaitsForVehicles()
{
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    QSignalSpy removed(MultiVehicleManager::instance(), &MultiVehicleManager::vehicleRemoved);

    LinkManager::instance()->shutdown();

    // The vehicle left the list inside the shutdown; its object follows.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(VehicleTestSupport::vehicles()->count(), 0);
    QVERIFY(LinkManager::instance()->links().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(linked.vehicle.isNull(), 5000);
}

QTEST_GUILESS_MAIN(tst_VehicleShutdown)
#include "tst_VehicleShutdown.moc"
