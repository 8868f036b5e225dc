// Radio calibration end to end: the scripted vehicle sends RC_CHANNELS as the sticks move, the
// radio calibration controller runs the stick calibration on them (its settle wait on a test
// clock) and stores the result as PARAM_SETs the vehicle receives.

#include "../../src/AutoPilotPlugins/Common/RadioComponentController.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "ParameterManager.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

class ClockedRadioController : public RadioComponentController
{
public:
    qint64 now = 0;
    using RadioComponentController::_stickFunctionToParamName;

protected:
    qint64 _nowMsecs() const override { return now; }
};

// Channels 1 roll, 2 pitch, 3 throttle, 4 yaw, 5-8 switches; sticks centred, throttle low.
const QList<int> radioRest{1500, 1500, 1000, 1500, 1500, 1500, 1500, 1500};

QList<int> withChannel(QList<int> values, int channel, int value)
{
    values[channel] = value;
    return values;
}

struct Radio
{
    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicleParameters *params = nullptr;
    QList<float> calibrationRadioParams; ///< param4 of every MAV_CMD_PREFLIGHT_CALIBRATION received

    bool connect(uint8_t autopilot, uint8_t mavType, bool boolReversal)
    {
        ScriptedVehicle::Options options;
        options.systemId = 42;
        options.autopilot = autopilot;
        options.mavType = mavType;
        if (!linked.start(options, QStringLiteral("Radio calibration link"))) {
            return false;
        }
        (void) ScriptedVehicleCommands::install(*linked.scripted);
        linked.scripted->setCommandHandler(MAV_CMD_PREFLIGHT_CALIBRATION, [this](ScriptedVehicle &, const ScriptedVehicle::Command &c) {
            calibrationRadioParams.append(c.params[3]);
            return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
        });
        params = ScriptedVehicleParameters::install(*linked.scripted);
        const bool px4 = autopilot == MAV_AUTOPILOT_PX4;
        const MAV_PARAM_TYPE intType = px4 ? MAV_PARAM_TYPE_INT32 : MAV_PARAM_TYPE_INT16;
        for (int channel = 1; channel <= 8; ++channel) {
            params->addParameter(QStringLiteral("RC%1_MIN").arg(channel), px4 ? MAV_PARAM_TYPE_REAL32 : intType, 1100);
            params->addParameter(QStringLiteral("RC%1_MAX").arg(channel), px4 ? MAV_PARAM_TYPE_REAL32 : intType, 1900);
            params->addParameter(QStringLiteral("RC%1_TRIM").arg(channel), px4 ? MAV_PARAM_TYPE_REAL32 : intType, 1500);
            if (boolReversal) {
                params->addParameter(QStringLiteral("RC%1_REVERSED").arg(channel), MAV_PARAM_TYPE_INT8, 0);
            } else {
                params->addParameter(QStringLiteral("RC%1_REV").arg(channel), MAV_PARAM_TYPE_REAL32, 1.0f);
            }
        }
        if (px4) {
            for (const char *name : {"RC_MAP_ROLL", "RC_MAP_PITCH", "RC_MAP_YAW", "RC_MAP_THROTTLE"}) {
                params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, 0);
            }
            params->addParameter(QStringLiteral("RC_CHAN_CNT"), MAV_PARAM_TYPE_INT32, 0);
        } else {
            // Already as the trace moves them: nothing to write.
            params->addParameter(QStringLiteral("RCMAP_ROLL"), MAV_PARAM_TYPE_INT8, 1);
            params->addParameter(QStringLiteral("RCMAP_PITCH"), MAV_PARAM_TYPE_INT8, 2);
            params->addParameter(QStringLiteral("RCMAP_THROTTLE"), MAV_PARAM_TYPE_INT8, 3);
            params->addParameter(QStringLiteral("RCMAP_YAW"), MAV_PARAM_TYPE_INT8, 4);
        }
        VehicleTestSupport::shortenUnansweredFtp(linked.vehicle);
        // Each unanswered round of FTP requests is followed by the wait for the list request's
        // reply before the next attempt; a shorter wait, the other timings as they are.
        linked.vehicle->parameterManager()->setTiming(1500, ParameterManager::waitingParamTimeoutMs,
                                                      ParameterManager::paramResponseTimeoutMs);
        linked.vehicle->parameterManager()->refreshAllParameters();
        return QTest::qWaitFor([this] { return linked.vehicle->parameterManager()->parametersReady(); }, 45000)
            && QTest::qWaitFor([this] { return MultiVehicleManager::instance()->activeVehicle() == linked.vehicle; }, 10000);
    }

    /// The vehicle sends the values once; returns when the station has them.
    bool send(const QList<int> &values)
    {
        QSignalSpy received(linked.vehicle.data(), &Vehicle::rcChannelsClampedChanged);
        linked.scripted->flightState().rcChannels.clear();
        for (const int value : values) {
            linked.scripted->flightState().rcChannels.append(static_cast<uint16_t>(value));
        }
        linked.scripted->sendRcChannels();
        return received.wait(10000) || !received.isEmpty();
    }

    /// Moves the sticks there and holds them until the settle wait is over.
    bool hold(ClockedRadioController &controller, const QList<int> &values)
    {
        const bool sent = send(values) && send(values);
        controller.now += 1001;
        return sent && send(values);
    }
};

} // namespace

class tst_RadioCalibration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VehicleTestSupport::initApplication("tst_RadioCalibration"); }
    void cleanup() { QVERIFY(VehicleTestSupport::resetStation()); }
    void calibrationWritesParameters_data();
    void calibrationWritesParameters();
    void stickFunctionParameterNames();
};

void tst_RadioCalibration::calibrationWritesParameters_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("mavType");
    QTest::addColumn<bool>("boolReversal");
    QTest::addColumn<bool>("throttleReversed");
    // Expected parameter values after the calibration; a name mapped to an invalid value must
    // never have been written.
    QTest::addColumn<QVariantMap>("expected");

    const QVariantMap rangeAndTrim{{"RC3_MIN", 1010}, {"RC3_MAX", 2000}, {"RC3_TRIM", 1010}, {"RC4_MIN", 1005}, {"RC4_MAX", 1990},
                                   {"RC4_TRIM", 1500}, {"RC2_MIN", 1020}, {"RC2_MAX", 1980}};
    QVariantMap copter = rangeAndTrim;
    // The pitch channel moved the normal way round is stored reversed; the others stay normal.
    copter.insert({{"RC2_REVERSED", 1}, {"RC1_REVERSED", 0}, {"RCMAP_YAW", QVariant()}, {"RCMAP_THROTTLE", QVariant()}});
    QTest::newRow("ArduPilot multirotor") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_QUADROTOR) << true << false << copter;

    QVariantMap plane = rangeAndTrim;
    plane.insert({{"RC2_REV", QVariant()}, {"RC1_REV", QVariant()}, {"RCMAP_PITCH", QVariant()}});
    QTest::newRow("ArduPilot plane") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_FIXED_WING) << false << false << plane;

    QVariantMap px4 = rangeAndTrim;
    px4.insert({{"RC2_REV", 1.0}, {"RC_MAP_ROLL", 1}, {"RC_MAP_PITCH", 2}, {"RC_MAP_THROTTLE", 3}, {"RC_MAP_YAW", 4}, {"RC_CHAN_CNT", 8}});
    QTest::newRow("PX4") << int(MAV_AUTOPILOT_PX4) << int(MAV_TYPE_QUADROTOR) << false << false << px4;

    // A reversed throttle on an ArduPilot multirotor is refused: nothing at all is written.
    QTest::newRow("ArduPilot multirotor, throttle reversed")
        << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_HEXAROTOR) << true << true
        << QVariantMap{{"RC3_MIN", QVariant()}, {"RC2_REVERSED", QVariant()}};
}

void tst_RadioCalibration::calibrationWritesParameters()
{
    QFETCH(int, autopilot);
    QFETCH(int, mavType);
    QFETCH(bool, boolReversal);
    QFETCH(bool, throttleReversed);
    QFETCH(QVariantMap, expected);

    Radio radio;
    QVERIFY(radio.connect(uint8_t(autopilot), uint8_t(mavType), boolReversal));
    const int setsBefore = int(radio.params->receivedSets.size());
    {
        ClockedRadioController controller;
        QCOMPARE(controller.vehicle(), radio.linked.vehicle.data());
        QSignalSpy completed(&controller, &RemoteControlCalibrationController::calibrationCompleted);
        QSignalSpy refused(&controller, &RadioComponentController::throttleReversedCalFailure);
        controller.start();
        // The stored mapping is read at start.
        QVERIFY(controller.channelMapped(RadioComponentController::stickFunctionYaw) == (autopilot != MAV_AUTOPILOT_PX4));

        const int low = throttleReversed ? 2000 : 1000;
        const QList<int> start = withChannel(radioRest, 2, low);
        QVERIFY(radio.send(start));
        QCOMPARE(controller.channelCount(), 8);
        controller.nextButtonClicked();
        QVERIFY(controller.calibrating());
        controller.nextButtonClicked(); // trims taken with the sticks centred

        const int down = throttleReversed ? 1990 : 1010;
        QVERIFY(radio.hold(controller, withChannel(radioRest, 2, throttleReversed ? 1000 : 2000))); // throttle up
        QVERIFY(radio.hold(controller, withChannel(radioRest, 2, down)));                           // throttle down
        const QList<int> idle = withChannel(radioRest, 2, down);
        QVERIFY(radio.hold(controller, withChannel(idle, 3, 1990))); // yaw right
        QVERIFY(radio.hold(controller, withChannel(idle, 3, 1005))); // yaw left
        QVERIFY(radio.hold(controller, withChannel(idle, 0, 1995))); // roll right
        QVERIFY(radio.hold(controller, withChannel(idle, 0, 1002))); // roll left
        QVERIFY(radio.hold(controller, withChannel(idle, 1, 1980))); // pitch up
        QVERIFY(radio.hold(controller, withChannel(idle, 1, 1020))); // pitch down
        controller.nextButtonClicked(); // switches
        controller.nextButtonClicked(); // done
        QVERIFY(!controller.calibrating());
        QCOMPARE(completed.size(), 1);
        QCOMPARE(refused.size(), throttleReversed ? 1 : 0);
    }
    // The vehicle was told that an RC calibration runs, and that it ended with the page.
    QTRY_COMPARE_WITH_TIMEOUT(radio.calibrationRadioParams, (QList<float>{1.0f, 0.0f}), 10000);

    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (it.value().isValid()) {
            QTRY_COMPARE_WITH_TIMEOUT(radio.params->value(it.key()).toDouble(), it.value().toDouble(), 10000);
        }
    }
    for (int i = setsBefore; i < radio.params->receivedSets.size(); ++i) {
        const QString &name = radio.params->receivedSets.at(i).name;
        QVERIFY2(!expected.contains(name) || expected.value(name).isValid(), qPrintable(name + QStringLiteral(" was written")));
    }
    if (throttleReversed) {
        QCOMPARE(radio.params->receivedSets.size(), setsBefore);
    }
    radio.linked.scripted->stop();
}

void tst_RadioCalibration::stickFunctionParameterNames()
{
    Radio radio;
    QVERIFY(radio.connect(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR, true));
    ClockedRadioController controller;
    QCOMPARE(controller._stickFunctionToParamName(RadioComponentController::stickFunctionThrottle), QStringLiteral("RCMAP_THROTTLE"));
    QTest::ignoreMessage(QtWarningMsg, "Internal Error: Invalid stick function");
    QCOMPARE(controller._stickFunctionToParamName(RadioComponentController::stickFunctionPitchExtension), QString());
    // Binding a Spektrum receiver in DSMX mode with 8 or more channels.
    controller.spektrumBindMode(RadioComponentController::DSMX8);
    const auto bindSent = [&radio] {
        for (const mavlink_message_t &message : radio.linked.scripted->received()) {
            if (message.msgid == MAVLINK_MSG_ID_COMMAND_LONG && mavlink_msg_command_long_get_command(&message) == MAV_CMD_START_RX_PAIR) {
                return mavlink_msg_command_long_get_param1(&message) == 0.0f && mavlink_msg_command_long_get_param2(&message) == 2.0f;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(bindSent(), 10000);
    radio.linked.scripted->stop();
}

QTEST_GUILESS_MAIN(tst_RadioCalibration)
#include "tst_RadioCalibration.moc"
