// An ArduPilot vehicle with a camera beside its gimbal, started as the scripted vehicle program
// with the switches an operator types (the camera at component 100 speaks extended parameters
// only): the gimbal page's parameters are the autopilot's, with the mount's full set.

#include "../Vehicle/VehicleTestSupport.h"
#include "FactPanelController.h"
#include "MOXCameraManager.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"

#include <QtCore/QProcess>
#include <QtTest/QtTest>

class tst_APMGimbalWithCamera : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mountParametersBesideCamera_data();
    void mountParametersBesideCamera();

private:
    QProcess _process;
    QPointer<Vehicle> _vehicle;
};

void tst_APMGimbalWithCamera::initTestCase()
{
    VehicleTestSupport::initApplication("tst_APMGimbalWithCamera");
    // The whole connect sequence, as the program runs it: parameters, then camera discovery.
    Vehicle::setInitialConnectEnabled(true);
    const SharedLinkConfigurationPtr config = VehicleTestSupport::connectUdp(QStringLiteral("Gimbal with camera link"));
    QVERIFY(config);
    const quint16 stationPort = static_cast<UDPConfiguration *>(config.get())->localPort();
    const QString program = qEnvironmentVariable("MOX_TEST_BINARY_DIR") + QStringLiteral("/test/common/scripted_vehicle");
    _process.setProcessChannelMode(QProcess::ForwardedChannels);
    _process.start(program, {QStringLiteral("--udp"), QString::number(stationPort), QStringLiteral("--sysid"), QStringLiteral("93"),
                             QStringLiteral("--flavour"), QStringLiteral("ardupilot"), QStringLiteral("--type"), QStringLiteral("quad"),
                             QStringLiteral("--camera"), QStringLiteral("--gimbal")});
    QVERIFY2(_process.waitForStarted(10000), qPrintable(program));
    QVERIFY(QTest::qWaitFor([this]() { return (_vehicle = MultiVehicleManager::instance()->getVehicleById(93)) != nullptr; }, 15000));
    QVERIFY(QTest::qWaitFor([this]() { return !_vehicle || _vehicle->parameterManager()->parametersReady(); }, 60000));
    QVERIFY(_vehicle);
}

void tst_APMGimbalWithCamera::cleanupTestCase()
{
    if (_process.state() != QProcess::NotRunning) {
        _process.terminate();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            (void) _process.waitForFinished(5000);
        }
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_APMGimbalWithCamera::mountParametersBesideCamera_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::newRow("type: MAVLink gimbal protocol v2") << QStringLiteral("MNT1_TYPE") << 6;
    QTest::newRow("default mode: RC targeting") << QStringLiteral("MNT1_DEFLT_MODE") << 3;
    QTest::newRow("pitch lower limit") << QStringLiteral("MNT1_PITCH_MIN") << -90;
    QTest::newRow("second mount off") << QStringLiteral("MNT2_TYPE") << 0;
}

void tst_APMGimbalWithCamera::mountParametersBesideCamera()
{
    QFETCH(QString, name);
    QFETCH(int, value);

    // The camera is there, and is no parameter component of the autopilot's kind.
    auto *cameras = qobject_cast<MOXCameraManager *>(_vehicle->cameraManager());
    QVERIFY(cameras);
    QTRY_VERIFY_WITH_TIMEOUT(cameras->cameras()->count() > 0, 15000);
    QCOMPARE(_vehicle->defaultComponentId(), int(MAV_COMP_ID_AUTOPILOT1));
    QCOMPARE(_vehicle->parameterManager()->componentIds(), QList<int>{MAV_COMP_ID_AUTOPILOT1});

    // What the page asks for, as the page asks for it.
    FactPanelController controller;
    QVERIFY2(controller.parameterExists(ParameterManager::defaultComponentId, name), qPrintable(name));
    Fact *fact = controller.getParameterFact(ParameterManager::defaultComponentId, name);
    QVERIFY(fact);
    QCOMPARE(fact->rawValue().toInt(), value);
}

QTEST_GUILESS_MAIN(tst_APMGimbalWithCamera)
#include "tst_APMGimbalWithCamera.moc"
