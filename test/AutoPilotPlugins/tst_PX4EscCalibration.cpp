// The PX4 ESC calibration with the scripted vehicle in its PX4 flavour over UDP loopback playing
// "[cal] " status texts: the start command (MAV_CMD_PREFLIGHT_CALIBRATION with parameter 7 = 1),
// the signals of a full run with its configuration warning, a battery connected too early, a
// failure reason, start messages of the wrong form, texts to ignore, and a vehicle that falls
// silent; then the component's summary by output protocol.

#include "../Vehicle/VehicleTestSupport.h"
#include "Fact.h"
#include "PX4EscController.h"
#include "ParameterManager.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"
#include "VehicleComponent.h"

#include <QtTest/QtTest>

// One scripted vehicle and its link serve all tests, while each test builds its own controller.
// What the vehicle has received therefore adds up from test to test, and counts of commands must
// be taken relative to an earlier reading.
class tst_PX4EscCalibration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void fullRunWithWarning();
    void startMessageForm_data();
    void startMessageForm();
    void batteryConnectedTooEarly();
    void failureReasonAndIgnoredTexts();
    void silentVehicleTimesOut();
    void summaryByOutputProtocol();

private:
    /// The texts in order, each as its own STATUSTEXT.
    void _play(const QStringList &texts)
    {
        // Sending returns before the station has handled the texts, so callers wait for the signal
        // caused by the last text before they check the others.
        for (const QString &text : texts) {
            _linked.scripted->sendStatusText(text);
        }
    }

    VehicleTestSupport::LinkedVehicle _linked;
    // Both helpers are filled in by initTestCase() and are never deleted here.
    ScriptedVehicleParameters *_params = nullptr;
    ScriptedVehicleCommands *_commands = nullptr;
};

void tst_PX4EscCalibration::initTestCase()
{
    VehicleTestSupport::initApplication("tst_PX4EscCalibration");
    ScriptedVehicle::Options options;
    options.systemId = 76;
    // Makes the vehicle a PX4 one; the components it gets and the controller under test are PX4's.
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("PX4 ESC link")));
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    _commands = ScriptedVehicleCommands::install(*_linked.scripted);
    // The last four values feed the summary test: both timers start out as PWM, and the pole count
    // and the bidirectional setting appear only once DShot is in use.
    const QList<QPair<const char *, int>> ints = {{"SYS_AUTOSTART", 4001}, {"SYS_AUTOCONFIG", 0}, {"MAV_SYS_ID", 76},
                                                  {"PWM_MAIN_TIM0", -1},   {"PWM_MAIN_TIM1", 400}, {"MOT_POLE_COUNT", 14},
                                                  {"DSHOT_BIDIR_EN", 0}};
    for (const auto &[name, value] : ints) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
    }
    // The parameters must all be added before this request, or the station would load a set
    // without them.
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
    // The tests build the controller without naming a vehicle, so the linked one has to be the
    // active vehicle before the first of them runs.
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == _linked.vehicle, 10000);
}

void tst_PX4EscCalibration::cleanupTestCase()
{
    // Qt Test calls this even when initTestCase() has failed, and then there may be no scripted
    // vehicle to stop.
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_PX4EscCalibration::fullRunWithWarning()
{
    PX4EscController controller;
    // A spy records only what is emitted after it was made, so all five are in place before the
    // run starts.
    QSignalSpy connectBattery(&controller, &PX4EscController::connectBattery);
    QSignalSpy batteryConnected(&controller, &PX4EscController::batteryConnected);
    QSignalSpy success(&controller, &PX4EscController::calibrationSuccess);
    QSignalSpy failed(&controller, &PX4EscController::calibrationFailed);
    QSignalSpy wrongForm(&controller, &PX4EscController::incorrectFirmwareRevReporting);
    // Earlier tests may already have sent the same command, so the test looks for one more than
    // now.
    const int before = _commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION);
    controller.calibrateEsc();
    // The command travels over the link, so it has to be waited for; only then is the last entry
    // in the list the one just sent.
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION), before + 1, 10000);
    const ScriptedVehicle::Command &command = _commands->received().constLast();
    // The array counts from 0, so index 6 is parameter 7. The loop below checks that the other six
    // are 0, so that no other calibration is asked for along with the ESCs.
    QCOMPARE(command.params[6], 1.0f);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(command.params[i], 0.0f);
    }

    _play({QStringLiteral("[cal] calibration started: 2 esc"), QStringLiteral("[cal] Connect battery now"),
           QStringLiteral("[cal] Battery connected"), QStringLiteral("[cal] config warning: ESC 3 did not answer"),
           QStringLiteral("[cal] calibration done: esc")});
    // The closing text is sent last, so once it has taken effect the texts before it have been
    // handled, and the counts below can be checked without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, 10000);
    QCOMPARE(connectBattery.count(), 1);
    QCOMPARE(batteryConnected.count(), 1);
    // The warning is not signalled on its own: it is collected during the run, without its prefix,
    // and handed over with the success.
    QCOMPARE(success.constFirst().at(0).toStringList(), QStringList({QStringLiteral("ESC 3 did not answer")}));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(wrongForm.count(), 0);

    // The next run starts with no warnings; the earlier run stopped listening.
    controller.calibrateEsc();
    // The closing text is followed even though no start message came before it in this run.
    _play({QStringLiteral("[cal] calibration done: esc")});
    QTRY_COMPARE_WITH_TIMEOUT(success.count(), 2, 10000);
    QVERIFY(success.constLast().at(0).toStringList().isEmpty());
}

void tst_PX4EscCalibration::startMessageForm_data()
{
    QTest::addColumn<QString>("text");
    // The number of times the wrong-form signal is expected, so 0 stands for a good start message.
    QTest::addColumn<int>("wrongForm");
    // The good form is two words with a single blank between them. "esc" lacks the first word, and
    // a second blank in "2  esc" is not forgiven.
    QTest::newRow("version and type") << "[cal] calibration started: 2 esc" << 0;
    QTest::newRow("one word") << "[cal] calibration started: esc" << 1;
    QTest::newRow("double blank") << "[cal] calibration started: 2  esc" << 1;
}

void tst_PX4EscCalibration::startMessageForm()
{
    QFETCH(QString, text);
    QFETCH(int, wrongForm);
    PX4EscController controller;
    QSignalSpy wrong(&controller, &PX4EscController::incorrectFirmwareRevReporting);
    QSignalSpy connectBattery(&controller, &PX4EscController::connectBattery);
    controller.calibrateEsc();
    // A wrong form does not end the run: the later messages are still followed.
    _play({text, QStringLiteral("[cal] Connect battery now")});
    // The battery text comes after the start message, so its signal shows that the start message
    // has been judged. Without this wait, a count of 0 in the good case would prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(connectBattery.count(), 1, 10000);
    QCOMPARE(wrong.count(), wrongForm);
}

void tst_PX4EscCalibration::batteryConnectedTooEarly()
{
    PX4EscController controller;
    QSignalSpy disconnectBattery(&controller, &PX4EscController::disconnectBattery);
    QSignalSpy failed(&controller, &PX4EscController::calibrationFailed);
    controller.calibrateEsc();
    _play({QStringLiteral("[cal] calibration started: 2 esc"), QStringLiteral("[cal] calibration failed: Disconnect battery and try again")});
    // The text is worded as a failure, but this one reason has its own signal: the user is asked
    // to disconnect the battery, and calibrationFailed stays silent.
    QTRY_COMPARE_WITH_TIMEOUT(disconnectBattery.count(), 1, 10000);
    QCOMPARE(failed.count(), 0);
}

void tst_PX4EscCalibration::failureReasonAndIgnoredTexts()
{
    PX4EscController controller;
    QSignalSpy connectBattery(&controller, &PX4EscController::connectBattery);
    QSignalSpy failed(&controller, &PX4EscController::calibrationFailed);
    QSignalSpy success(&controller, &PX4EscController::calibrationSuccess);
    controller.calibrateEsc();
    // Trailing blank, capitals, no prefix: all ignored.
    _play({QStringLiteral("[cal] Connect battery now "), QStringLiteral("[CAL] Connect battery now"), QStringLiteral("Connect battery now"),
           QStringLiteral("[cal] CALIBRATION DONE: esc"), QStringLiteral("[cal] calibration failed: no battery seen")});
    // The failure is the only text of the five that should count. As it is sent last, the zero
    // counts below cover the four before it.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QCOMPARE(failed.constFirst().at(0).toString(), QStringLiteral("no battery seen"));
    QCOMPARE(connectBattery.count(), 0);
    QCOMPARE(success.count(), 0);
    // Listening ended with the failure.
    _play({QStringLiteral("[cal] calibration done: esc")});
    // There is no signal to wait for when nothing should happen, so a fixed pause gives a wrong
    // one time to arrive.
    QTest::qWait(300);
    QCOMPARE(success.count(), 0);
}

void tst_PX4EscCalibration::silentVehicleTimesOut()
{
    PX4EscController controller;
    // Has to be set before the run starts. One second keeps the test short and well inside the ten
    // seconds allowed for the failure below.
    controller.setCalibrationTimeoutMs(1000);
    QSignalSpy failed(&controller, &PX4EscController::calibrationFailed);
    controller.calibrateEsc();
    _play({QStringLiteral("[cal] calibration started: 2 esc")});
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    // The text gives the timeout in seconds, so 1000 ms appears as "1 s".
    QCOMPARE(failed.constFirst().at(0).toString(), QStringLiteral("No calibration message from the vehicle for 1 s."));
    // A late answer changes nothing.
    QSignalSpy success(&controller, &PX4EscController::calibrationSuccess);
    _play({QStringLiteral("[cal] calibration done: esc")});
    QTest::qWait(300);
    QCOMPARE(success.count(), 0);
}

void tst_PX4EscCalibration::summaryByOutputProtocol()
{
    VehicleComponent *esc = nullptr;
    for (const QVariant &entry : AutoPilotPlugin::forVehicle(_linked.vehicle)->vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(entry.value<QObject *>());
        // The cast gives null for an entry of another type, so the pointer is tested before its
        // name is read.
        if (component && component->name() == QLatin1String("ESC")) {
            esc = component;
        }
    }
    QVERIFY(esc);
    QCOMPARE(esc->setupSource(), QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4EscComponent.qml")));
    // Reads the items afresh at each call, which lets the waiting checks below see the summary
    // change.
    const auto lines = [esc]() {
        QStringList result;
        for (const VehicleSummaryItem &item : esc->summaryItems()) {
            result << item.caption + QStringLiteral(": ") + item.value + (item.state == VehicleSummaryState::Muted ? QStringLiteral(" (muted)") : QString());
        }
        return result;
    };
    // With PWM alone there is no line for bidirectional DShot or motor poles, though both
    // parameters exist.
    QCOMPARE(lines(), QStringList({QStringLiteral("Output: PWM")}));
    // Only the second timer changes. -5 counts as DShot while the first timer stays at -1 and
    // still counts as PWM, so the line names both.
    _linked.vehicle->parameterManager()->getParameter(-1, QStringLiteral("PWM_MAIN_TIM1"))->setRawValue(-5);
    // value(0) gives an empty string for an empty list, so a poll that comes too early just fails
    // and is repeated.
    QTRY_COMPARE_WITH_TIMEOUT(lines().value(0), QStringLiteral("Output: DShot and PWM"), 5000);
    QCOMPARE(lines().count(), 3);
    // Only the caption and the muted mark are checked, so the wording of the value in between is
    // left open.
    QVERIFY(lines().value(1).startsWith(QStringLiteral("Bidirectional DShot: ")));
    QVERIFY(lines().value(1).endsWith(QStringLiteral("(muted)")));
    QCOMPARE(lines().value(2), QStringLiteral("Motor Poles: 14"));
}

QTEST_GUILESS_MAIN(tst_PX4EscCalibration)
#include "tst_PX4EscCalibration.moc"
