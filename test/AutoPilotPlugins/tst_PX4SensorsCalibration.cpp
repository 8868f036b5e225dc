// The PX4 sensor calibration with the scripted vehicle in its PX4 flavour over UDP loopback
// playing "[cal] " status texts: the start command of each calibration, a table of text
// sequences and the controller state they leave (sides, visibility, progress, result, failure
// text, log, inline finish), a compass success asking for a reboot, a cancel, texts of another
// system, the calibration parameters refreshed after a run, the factory reset, and the compass
// calibration of a large vehicle (answered by text, refused, or timed out); a cancel the vehicle
// never confirms gives the run up; the Sensors component's set-up state and summary follow the
// calibration ids, and sensor devices are named from their ids.

#include "../Vehicle/VehicleTestSupport.h"
#include "Fact.h"
#include "MavCommandQueue.h"
#include "ParameterManager.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"
#include "SensorsComponent.h"
#include "SensorsComponentController.h"

#include <QtTest/QSignalSpy>
#include "AutoPilotPlugin.h"

#include <QtTest/QtTest>

// Drives SensorsComponentController against one simulated vehicle that is linked once in
// initTestCase() and shared by all cases. Commands travel from a controller to the vehicle, which
// answers from a scripted list; texts go the other way through _play(), and _state() condenses
// what the controller made of them into one comparable line. Most cases build their own
// controller, so its state starts afresh, while received-command counts, parameter values and the
// scripted answers carry over. Counts are therefore compared with a value taken beforehand, and
// several cases put a long list of accepting answers back when they are done.
class tst_PX4SensorsCalibration : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order of this declaration, not in the order in which the
    // bodies follow below.
    void initTestCase();
    void cleanupTestCase();

    void startCommand_data();
    void startCommand();
    void refusedStartSaysWhatTheVehicleAnswered_data();
    void refusedStartSaysWhatTheVehicleAnswered();
    void textSequence_data();
    void textSequence();
    void compassSuccessNeedsReboot();
    void cancelEndsWithoutResult_data();
    void cancelEndsWithoutResult();
    void otherSystemIgnored();
    void calibrationParametersRefreshedAfterRun();
    void factoryReset();
    void largeVehicleCompass_data();
    void largeVehicleCompass();
    void unconfirmedCancelGivesTheRunUp();
    void cancelWaitsForTheStartsAnswer();
    // Leaves the calibration ids at nonzero values. Only the device descriptions run after it, and
    // they neither read those parameters nor talk to the vehicle.
    void componentFollowsCalibrationIds();
    void deviceDescription_data();
    void deviceDescription();

private:
    /// Sends the texts and waits until the station has handed each one on.
    void _play(const QStringList &texts)
    {
        // Created before the first text is sent, so none can be missed, and anew for each call, so
        // earlier texts do not count.
        QSignalSpy received(_linked.vehicle, &Vehicle::textMessageReceived);
        for (const QString &text : texts) {
            _linked.scripted->sendStatusText(text);
        }
        // Waiting runs the event loop, without which nothing would arrive over the link. The count
        // must match exactly, so an extra text from elsewhere would also fail the case. An empty
        // list passes at once.
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), texts.size(), 10000);
    }

    /// The state in one line: active calibration, orientation area, progress, result, side states
    /// (down, upside down, left, right, nose down, tail down: - idle, i incomplete, p in progress,
    /// c completed), side visibility and whether the vehicle said the side was already done.
    static QString _state(const SensorsComponentController &controller)
    {
        using PX4SensorsCalibrationText::Side;
        // This order fixes the meaning of each position in the sides and visible strings, so
        // changing it would invalidate the expected states of the whole table.
        static const Side sides[] = {Side::Down, Side::UpsideDown, Side::Left, Side::Right, Side::NoseDown, Side::TailDown};
        QString states;
        QString visible;
        for (Side side : sides) {
            // The side state serves as an index into the four letters, which relies on its values
            // running from 0 to 3 in the order idle, incomplete, in progress, completed.
            states += QStringLiteral("-ipc").at(controller.sideState(side));
            visible += controller.sideVisible(side) ? QLatin1Char('1') : QLatin1Char('0');
        }
        // The meta-enum gives the full name of the value. Its prefix is cut off below, so
        // ActiveCalibrationAccel appears as Accel.
        const char *active = QMetaEnum::fromType<SensorsComponentController::ActiveCalibration>().valueToKey(controller.activeCalibration());
        const char *result = QMetaEnum::fromType<SensorsComponentController::CalibrationResult>().valueToKey(controller.calibrationResult());
        // Each call fills the lowest placeholders still open: the first three take one each, the
        // call with three strings fills %4 to %6 together, and the last one fills %7.
        return QStringLiteral("%1 area=%2 progress=%3 %4 sides=%5 visible=%6 already=%7")
            .arg(QString::fromLatin1(active).remove(QStringLiteral("ActiveCalibration")))
            .arg(int(controller.showOrientationCalArea()))
            .arg(controller.calibrationProgress())
            .arg(QString::fromLatin1(result).remove(QStringLiteral("CalibrationResult")), states, visible)
            .arg(int(controller.sideAlreadyDone()));
    }

    // Holds both ends of the link: the simulated vehicle as scripted and the station's object for
    // it as vehicle.
    VehicleTestSupport::LinkedVehicle _linked;
    // This and the next pointer are set in initTestCase() once the link is up, and are not deleted
    // in this class.
    ScriptedVehicleParameters *_params = nullptr;
    ScriptedVehicleCommands *_commands = nullptr;
};

// Brings the station to the point where a controller can work: application, link, simulated
// services, parameters loaded, vehicle active. A failure on the way keeps all cases from running.
void tst_PX4SensorsCalibration::initTestCase()
{
    VehicleTestSupport::initApplication("tst_PX4SensorsCalibration");
    ScriptedVehicle::Options options;
    // The same number is served as MAV_SYS_ID, and otherSystemIgnored() relies on it when it
    // passes 78 as its own system and 79 as a foreign one.
    options.systemId = 78;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("PX4 sensors link")));
    // The parameter service is needed before the parameters are added and before the station is
    // told to load them below.
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    _commands = ScriptedVehicleCommands::install(*_linked.scripted);
    // Ids of 0 make the sensors count as not calibrated. The side mask 34 is 2 + 32, two bits set,
    // which is why the compass rows of the text table show exactly two visible sides.
    const QList<QPair<const char *, int>> ints = {{"SYS_AUTOSTART", 4001}, {"SYS_AUTOCONFIG", 0}, {"MAV_SYS_ID", 78},
                                                  {"CAL_MAG0_ID", 0},      {"CAL_GYRO0_ID", 0},  {"CAL_ACC0_ID", 0},
                                                  {"SENS_MAG_SIDES", 34}};
    for (const auto &[name, value] : ints) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
    }
    // The parameters were added after the link had started, so the station is asked to read the
    // whole list again.
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
    // The controllers are created without being given a vehicle, so the cases wait until this one
    // is the active one.
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == _linked.vehicle, 10000);
    // The vehicle acknowledges the calibration commands (a cancel is queued and waits for it).
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, QList<int>(200, MAV_RESULT_ACCEPTED));
}

void tst_PX4SensorsCalibration::cleanupTestCase()
{
    // Qt Test calls this slot even when initTestCase() failed, in which case there may be no
    // simulated vehicle to stop.
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_PX4SensorsCalibration::startCommand_data()
{
    QTest::addColumn<QByteArray>("method");
    // The parameter number counts from 1 as in the MAVLink command, while the params array counts
    // from 0.
    QTest::addColumn<int>("param");
    QTest::addColumn<float>("value");
    QTest::newRow("gyro") << QByteArray("calibrateGyro") << 1 << 1.0f;
    QTest::newRow("compass") << QByteArray("calibrateCompass") << 2 << 1.0f;
    QTest::newRow("baro") << QByteArray("calibrateBaro") << 3 << 1.0f;
    QTest::newRow("accel") << QByteArray("calibrateAccel") << 5 << 1.0f;
    // Level and accelerometer use the same parameter 5 and differ only in its value, 2 against 1,
    // so the value has to be compared as well as the position.
    QTest::newRow("level") << QByteArray("calibrateLevel") << 5 << 2.0f;
    QTest::newRow("airspeed") << QByteArray("calibrateAirspeed") << 6 << 2.0f;
}

void tst_PX4SensorsCalibration::startCommand()
{
    QFETCH(QByteArray, method);
    QFETCH(int, param);
    QFETCH(float, value);
    SensorsComponentController controller;
    // The count runs on through all cases, so the check is for one more than before, not for a
    // total of one.
    const int before = _commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION);
    // Calls the method by its name through the meta-object. A name that cannot be invoked returns
    // false and fails here instead of waiting for a command that never comes.
    QVERIFY(QMetaObject::invokeMethod(&controller, method.constData()));
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION), before + 1, 10000);
    const ScriptedVehicle::Command command = _commands->lastReceived(MAV_CMD_PREFLIGHT_CALIBRATION);
    // All seven parameters are checked: the chosen one must carry its value and the other six must
    // be zero, so a command that starts two calibrations at once would fail.
    for (int i = 1; i <= 7; ++i) {
        QCOMPARE(command.params[i - 1], i == param ? value : 0.0f);
    }
    // Started but not yet announced by the vehicle: nothing is active.
    QCOMPARE(controller.activeCalibration(), SensorsComponentController::ActiveCalibrationNone);
    QCOMPARE(controller.calibrationResult(), SensorsComponentController::CalibrationResultNone);
    // Its acknowledgement is taken in here, not by the next case's command.
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->mavCommandQueue()->isPending(MAV_COMP_ID_AUTOPILOT1, MAV_CMD_PREFLIGHT_CALIBRATION), 10000);
}

void tst_PX4SensorsCalibration::refusedStartSaysWhatTheVehicleAnswered_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("unsupported") << int(MAV_RESULT_UNSUPPORTED)
                                 << QStringLiteral("The vehicle does not support this calibration (it answered: unsupported).");
    QTest::newRow("temporarily rejected") << int(MAV_RESULT_TEMPORARILY_REJECTED)
                                          << QStringLiteral("The vehicle cannot calibrate now (it answered: temporarily rejected). It may be busy or armed.");
    // The empty message selects the other branch of the test, where a cancel follows the
    // unanswered start and no refusal may be reported.
    QTest::newRow("no answer, then a refused cancel") << int(ScriptedVehicleCommands::noAnswer) << QString();
}

void tst_PX4SensorsCalibration::refusedStartSaysWhatTheVehicleAnswered()
{
    QFETCH(int, answer);
    QFETCH(QString, message);
    SensorsComponentController controller;
    QSignalSpy refused(&controller, &SensorsComponentController::calibrationStartRefused);
    // Replaces the long list of accepting answers, so that the very next calibration command gets
    // this one.
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, {answer});
    const int before = _commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION);
    controller.calibrateCompass();
    // The answer is sent only once the command has arrived, so both branches begin from a start
    // that the vehicle has received.
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION), before + 1, 10000);
    if (message.isEmpty()) {
        // The cancel is the same command: its answer is not read as the start's.
        _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, {MAV_RESULT_DENIED});
        controller.cancelCalibration();
        QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION), before + 2, 10000);
        // There is no signal to wait for when nothing should happen, so the refused cancel gets
        // 300 ms in which a wrong report would show up.
        QTest::qWait(300);
        QCOMPARE(refused.count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 10000);
        // The text belongs to the particular answer: unsupported and temporarily rejected are
        // worded differently, so a general refusal message would not pass.
        QCOMPARE(refused.at(0).at(0).toString(), message);
    }
    // Puts the accepting answers back for the cases that follow and do not script their own.
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, QList<int>(200, MAV_RESULT_ACCEPTED));
}

// Each row gives the texts to play and everything they should leave behind: the line from
// _state(), the failure text, the log and the inline signal. Texts that change nothing visible are
// checked through the log.
void tst_PX4SensorsCalibration::textSequence_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("failureText");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("inlineFinished"); ///< "" when not emitted, else "success|message"

    // The form is a version number, one space and the sensor name; the rows marked as unsupported
    // vary exactly these parts.
    const QString accel = QStringLiteral("[cal] calibration started: 2 accel");
    // This line does not come from the vehicle. The controller adds it to the log right after a
    // start text it cannot follow.
    const QString unsupported = QStringLiteral("Unsupported calibration firmware version, using log");
    // The state right after an accepted accelerometer start, reused by rows whose further texts
    // must change nothing.
    const QString started = QStringLiteral("Accel area=1 progress=0 None sides=iiiiii visible=111111 already=0");

    // The vehicle reports percent and the controller keeps a fraction, so 42 becomes 0.42.
    // Progress texts are left out of the log, which holds the start line alone.
    QTest::newRow("progress") << QStringList{accel, QStringLiteral("[cal] progress <42>")}
                              << "Accel area=1 progress=0.42 None sides=iiiiii visible=111111 already=0" << QString() << QStringList{accel}
                              << QString();
    // The angle brackets may arrive as HTML entities and have to give the same progress.
    QTest::newRow("progress escaped") << QStringList{accel, QStringLiteral("[cal] progress &lt;42&gt;")}
                                      << "Accel area=1 progress=0.42 None sides=iiiiii visible=111111 already=0" << QString()
                                      << QStringList{accel} << QString();
    // The number is taken whole or not at all: 4x does not count as 4, and the progress stays at
    // 0. The text is still recognised as progress and kept out of the log.
    QTest::newRow("progress not a number") << QStringList{accel, QStringLiteral("[cal] progress <4x>")} << started << QString()
                                           << QStringList{accel} << QString();
    // 250 percent would be 2.5; the value is limited to 1.
    QTest::newRow("progress above 100") << QStringList{accel, QStringLiteral("[cal] progress <250>")}
                                        << "Accel area=1 progress=1 None sides=iiiiii visible=111111 already=0" << QString()
                                        << QStringList{accel} << QString();
    // The side mask limits what is shown, not the states: all six sides are incomplete, but only
    // down and nose down are visible.
    QTest::newRow("mag side mask 34") << QStringList{QStringLiteral("[cal] calibration started: 2 mag")}
                                      << "Compass area=1 progress=0 None sides=iiiiii visible=100010 already=0" << QString()
                                      << QStringList{QStringLiteral("[cal] calibration started: 2 mag")} << QString();
    QTest::newRow("gyro shows down only") << QStringList{QStringLiteral("[cal] calibration started: 2 gyro")}
                                          << "Gyro area=1 progress=0 None sides=iiiiii visible=100000 already=0" << QString()
                                          << QStringList{QStringLiteral("[cal] calibration started: 2 gyro")} << QString();
    // Level has no sides to turn to, so the orientation area stays closed, although the side
    // states are set to incomplete as for any start.
    QTest::newRow("level shows no sides") << QStringList{QStringLiteral("[cal] calibration started: 2 level")}
                                          << "Level area=0 progress=0 None sides=iiiiii visible=000000 already=0" << QString()
                                          << QStringList{QStringLiteral("[cal] calibration started: 2 level")} << QString();
    // A supported version with an unfamiliar sensor still resets the sides to incomplete, but no
    // calibration becomes active and no area opens.
    QTest::newRow("unknown sensor") << QStringList{QStringLiteral("[cal] calibration started: 2 esc")}
                                    << "None area=0 progress=0 None sides=iiiiii visible=000000 already=0" << QString()
                                    << QStringList{QStringLiteral("[cal] calibration started: 2 esc")} << QString();
    // The four forms are a wrong version, a missing sensor name, a double space and a number
    // written as a word. After any of them the controller only logs, so the later done text gives
    // neither a success nor completed sides.
    for (const QString &form : {QStringLiteral("3 accel"), QStringLiteral("2"), QStringLiteral("2  accel"), QStringLiteral("two accel")}) {
        const QString start = QStringLiteral("[cal] calibration started: ") + form;
        const QString done = QStringLiteral("[cal] calibration done: accel");
        QTest::addRow("unsupported '%s' then only logs", qPrintable(form))
            << QStringList{start, done} << "None area=0 progress=0 None sides=------ visible=000000 already=0" << QString()
            << QStringList{start, unsupported, done} << QString();
    }
    // The vehicle's words map to other side names: up is upside down, front is nose down and back
    // is tail down. In the order of _state() that gives i p i i c p. A newly detected side does
    // not reset one still in progress.
    QTest::newRow("sides") << QStringList{accel, QStringLiteral("[cal] up orientation detected"),
                                          QStringLiteral("[cal] front side done, rotate to a different side"),
                                          QStringLiteral("[cal] back orientation detected")}
                           << "Accel area=1 progress=0 None sides=ipiicp visible=111111 already=0" << QString()
                           << QStringList{accel, QStringLiteral("[cal] up orientation detected"),
                                          QStringLiteral("[cal] front side done, rotate to a different side"),
                                          QStringLiteral("[cal] back orientation detected")}
                           << QString();
    // The text raises the flag alone; the down side itself stays incomplete.
    QTest::newRow("already completed") << QStringList{accel, QStringLiteral("[cal] down side already completed")}
                                       << "Accel area=1 progress=0 None sides=iiiiii visible=111111 already=1" << QString()
                                       << QStringList{accel, QStringLiteral("[cal] down side already completed")} << QString();
    // Side words are matched with their case, so Down changes no side. The text still counts as a
    // detected orientation and clears the flag left by the one before.
    QTest::newRow("capital side word clears already done")
        << QStringList{accel, QStringLiteral("[cal] down side already completed"), QStringLiteral("[cal] Down orientation detected")}
        << started << QString()
        << QStringList{accel, QStringLiteral("[cal] down side already completed"), QStringLiteral("[cal] Down orientation detected")}
        << QString();
    // Success sets all sides to completed and the progress to 1, although no side was reported and
    // the last progress was 50. The orientation area stays open with the finished sides.
    QTest::newRow("accel done") << QStringList{accel, QStringLiteral("[cal] progress <50>"), QStringLiteral("[cal] calibration done: accel")}
                                << "None area=1 progress=1 Success sides=cccccc visible=111111 already=0" << QString()
                                << QStringList{accel, QStringLiteral("[cal] calibration done: accel")} << QString();
    // The last plain text before the failure often names the cause, so it is put in front with a
    // colon. The failure also closes the area and sets sides and progress back, while the
    // visibility remains.
    QTest::newRow("failed after a plain text")
        << QStringList{accel, QStringLiteral("Accel 0 fail"), QStringLiteral("[cal] calibration failed: timeout")}
        << "None area=0 progress=0 Failed sides=------ visible=111111 already=0" << QStringLiteral("Accel 0 fail: calibration failed: timeout")
        << QStringList{accel, QStringLiteral("Accel 0 fail"), QStringLiteral("[cal] calibration failed: timeout")} << QString();
    QTest::newRow("failed alone") << QStringList{accel, QStringLiteral("[cal] calibration failed: timeout")}
                                  << "None area=0 progress=0 Failed sides=------ visible=111111 already=0"
                                  << QStringLiteral("calibration failed: timeout")
                                  << QStringList{accel, QStringLiteral("[cal] calibration failed: timeout")} << QString();
    // The result depends on who asked: without a request from this controller the same text means
    // a failure, with an empty failure text. After cancelCalibration() it ends the run without a
    // result.
    QTest::newRow("cancelled without a cancel fails")
        << QStringList{accel, QStringLiteral("[cal] calibration cancelled")}
        << "None area=0 progress=0 Failed sides=------ visible=111111 already=0" << QString()
        << QStringList{accel, QStringLiteral("[cal] calibration cancelled")} << QString();
    // A cut-off start, an unknown side word and the bare prefix are logged but must not disturb
    // the running calibration.
    QTest::newRow("truncated and unknown texts change nothing")
        << QStringList{accel, QStringLiteral("[cal] calibration sta"), QStringLiteral("[cal] wobble detected"), QStringLiteral("[cal]")}
        << started << QString()
        << QStringList{accel, QStringLiteral("[cal] calibration sta"), QStringLiteral("[cal] wobble detected"), QStringLiteral("[cal]")}
        << QString();
    // The part after the bar is the message of the signal, which is empty on success.
    QTest::newRow("gyro done finishes inline")
        << QStringList{QStringLiteral("[cal] calibration started: 2 gyro"), QStringLiteral("[cal] calibration done: gyro")}
        << "None area=1 progress=1 Success sides=cccccc visible=100000 already=0" << QString()
        << QStringList{QStringLiteral("[cal] calibration started: 2 gyro"), QStringLiteral("[cal] calibration done: gyro")}
        << QStringLiteral("true|");
    // A failure carries the same text twice: as the controller's failure text and as the message
    // of the inline signal.
    QTest::newRow("level failure finishes inline")
        << QStringList{QStringLiteral("[cal] calibration started: 2 level"), QStringLiteral("[cal] calibration failed: not level")}
        << "None area=0 progress=0 Failed sides=------ visible=000000 already=0" << QStringLiteral("calibration failed: not level")
        << QStringList{QStringLiteral("[cal] calibration started: 2 level"), QStringLiteral("[cal] calibration failed: not level")}
        << QStringLiteral("false|calibration failed: not level");
    // The sides become completed on success even here, where none of them is visible and the area
    // never opened.
    QTest::newRow("baro done finishes inline")
        << QStringList{QStringLiteral("[cal] calibration started: 2 baro"), QStringLiteral("[cal] calibration done: baro")}
        << "None area=0 progress=1 Success sides=cccccc visible=000000 already=0" << QString()
        << QStringList{QStringLiteral("[cal] calibration started: 2 baro"), QStringLiteral("[cal] calibration done: baro")}
        << QStringLiteral("true|");
    // Ends in the same state as the barometer row. Only the missing inline signal tells the two
    // apart.
    QTest::newRow("airspeed done is not inline")
        << QStringList{QStringLiteral("[cal] calibration started: 2 airspeed"), QStringLiteral("[cal] calibration done: airspeed")}
        << "None area=0 progress=1 Success sides=cccccc visible=000000 already=0" << QString()
        << QStringList{QStringLiteral("[cal] calibration started: 2 airspeed"), QStringLiteral("[cal] calibration done: airspeed")}
        << QString();
}

void tst_PX4SensorsCalibration::textSequence()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, state);
    QFETCH(QString, failureText);
    QFETCH(QStringList, log);
    QFETCH(QString, inlineFinished);
    SensorsComponentController controller;
    QSignalSpy finished(&controller, &SensorsComponentController::inlineCalibrationFinished);
    // Every row starts through the accelerometer method, also those for other sensors. The active
    // calibration is taken from the vehicle's start text, not from the method that was called.
    controller.calibrateAccel();
    _play(texts);
    QCOMPARE(_state(controller), state);
    QCOMPARE(controller.calibrationFailureText(), failureText);
    // The log is one string with a line break between entries, so the expected list is joined the
    // same way.
    QCOMPARE(controller.calibrationLog(), log.join(QLatin1Char('\n')));
    QString finishedText;
    // Without the signal the text stays empty and matches the empty column. With it, exactly one
    // emission is allowed, and its two arguments are joined with a bar.
    if (!finished.isEmpty()) {
        QCOMPARE(finished.count(), 1);
        finishedText = QStringLiteral("%1|%2").arg(finished.constFirst().at(0).toBool() ? QStringLiteral("true") : QStringLiteral("false"),
                                                    finished.constFirst().at(1).toString());
    }
    QCOMPARE(finishedText, inlineFinished);
}

void tst_PX4SensorsCalibration::compassSuccessNeedsReboot()
{
    // Cleared first, so that the flag found set further down can only come from this run.
    _linked.vehicle->setRebootRequired(false);
    SensorsComponentController controller;
    QSignalSpy complete(&controller, &SensorsComponentController::magCalComplete);
    QSignalSpy finished(&controller, &SensorsComponentController::inlineCalibrationFinished);
    controller.calibrateCompass();
    _play({QStringLiteral("[cal] calibration started: 2 mag"), QStringLiteral("[cal] front orientation detected"),
           QStringLiteral("[cal] front side done, rotate to a different side"), QStringLiteral("[cal] calibration done: mag")});
    // The compass has a completion signal of its own, which takes the place of the inline one
    // checked two lines below.
    QCOMPARE(complete.count(), 1);
    QVERIFY(_linked.vehicle->rebootRequired());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(controller.calibrationResult(), SensorsComponentController::CalibrationResultSuccess);
    // The run is over: a later end text is not followed.
    _play({QStringLiteral("[cal] calibration failed: late")});
    QCOMPARE(controller.calibrationResult(), SensorsComponentController::CalibrationResultSuccess);
    // The vehicle object is shared, so the request for a reboot is taken back before the next
    // case.
    _linked.vehicle->setRebootRequired(false);
}

void tst_PX4SensorsCalibration::cancelEndsWithoutResult_data()
{
    // Varies the answer to the cancel, not to the start, which is accepted in all rows.
    QTest::addColumn<int>("cancelAnswer");
    QTest::addColumn<QStringList>("texts"); ///< after the cancel went out

    // The calibration acknowledges the cancel; its text may be lost on the way.
    QTest::newRow("acknowledged, no text") << int(MAV_RESULT_ACCEPTED) << QStringList{};
    QTest::newRow("acknowledged, then its text") << int(MAV_RESULT_ACCEPTED) << QStringList{QStringLiteral("[cal] calibration cancelled")};
    // The commander, busy with the calibration, answers first; the calibration's text ends it.
    QTest::newRow("busy answer, then the text") << int(MAV_RESULT_TEMPORARILY_REJECTED)
                                                << QStringList{QStringLiteral("[cal] calibration cancelled")};
}

void tst_PX4SensorsCalibration::cancelEndsWithoutResult()
{
    QFETCH(int, cancelAnswer);
    QFETCH(QStringList, texts);
    // The start (taken in outside the command queue), then the cancel.
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, {MAV_RESULT_ACCEPTED, cancelAnswer});
    SensorsComponentController controller;
    controller.calibrateAccel();
    // The second text puts a side in progress, so the idle sides expected at the end prove that
    // the cancel reset them.
    _play({QStringLiteral("[cal] calibration started: 2 accel"), QStringLiteral("[cal] down orientation detected")});
    QVERIFY(controller.calibrationActive());
    const int before = _commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION);
    controller.cancelCalibration();
    // The flag is set within the call itself, before any answer can have come in.
    QVERIFY(controller.waitingForCancel());
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION), before + 1, 10000);
    const ScriptedVehicle::Command command = _commands->lastReceived(MAV_CMD_PREFLIGHT_CALIBRATION);
    // A cancel is the calibration command with all seven parameters at zero; any other value would
    // start something.
    for (float param : command.params) {
        QCOMPARE(param, 0.0f);
    }
    if (!texts.isEmpty()) {
        _play(texts);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!controller.waitingForCancel(), 10000);
    // The result is None and not Failed, which sets a requested cancel apart from a calibration
    // that the vehicle broke off.
    QCOMPARE(_state(controller), QStringLiteral("None area=0 progress=0 None sides=------ visible=111111 already=0"));
    QVERIFY(!controller.calibrationActive());
    // The two scripted answers are used up by now, so the accepting list is put back.
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, QList<int>(200, MAV_RESULT_ACCEPTED));
}

void tst_PX4SensorsCalibration::otherSystemIgnored()
{
    SensorsComponentController controller;
    controller.calibrateAccel();
    // The handler is called directly because the simulated vehicle speaks only as system 78. The
    // first argument is the system id, here one that is not the controller's vehicle.
    QVERIFY(QMetaObject::invokeMethod(&controller, "_handleUASTextMessage", Q_ARG(uint, 79), Q_ARG(int, 1), Q_ARG(int, 6),
                                      Q_ARG(QString, QStringLiteral("[cal] calibration started: 2 accel")), Q_ARG(QString, QString())));
    QCOMPARE(controller.calibrationLog(), QString());
    QCOMPARE(controller.activeCalibration(), SensorsComponentController::ActiveCalibrationNone);
    // The same text from system 78 is the counter-check: it must start the calibration, so the
    // first call was ignored for its id and not for its content.
    QVERIFY(QMetaObject::invokeMethod(&controller, "_handleUASTextMessage", Q_ARG(uint, 78), Q_ARG(int, 1), Q_ARG(int, 6),
                                      Q_ARG(QString, QStringLiteral("[cal] calibration started: 2 accel")), Q_ARG(QString, QString())));
    QCOMPARE(controller.activeCalibration(), SensorsComponentController::ActiveCalibrationAccel);
}

void tst_PX4SensorsCalibration::calibrationParametersRefreshedAfterRun()
{
    SensorsComponentController controller;
    controller.calibrateGyro();
    _play({QStringLiteral("[cal] calibration started: 2 gyro")});
    // Cleared while the calibration is running, so the names found below were read again because
    // the run ended.
    _params->readNames.clear();
    _play({QStringLiteral("[cal] calibration done: gyro")});
    for (const char *name : {"CAL_MAG0_ID", "CAL_GYRO0_ID", "CAL_ACC0_ID", "SENS_MAG_SIDES"}) {
        // Names are waited for one at a time, since the reads arrive one after another; the name
        // is passed along so that a failure says which one is missing.
        QTRY_VERIFY2_WITH_TIMEOUT(_params->readNames.contains(QString::fromLatin1(name)), name, 10000);
    }
}

void tst_PX4SensorsCalibration::cancelWaitsForTheStartsAnswer()
{
    // The start's final answer comes after the calibration's first text and after the operator
    // cancelled; the cancel itself is never answered. A cancel sent at once took the start's
    // answer for its own and freed the page with the vehicle still calibrating.
    constexpr int silent = ScriptedVehicleCommands::noAnswer;
    // The start gets an answer that is not final, and everything after it meets silence, including
    // the cancel and any repeats.
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, {MAV_RESULT_IN_PROGRESS, silent, silent, silent, silent, silent});
    SensorsComponentController controller;
    // Shortens the wait for a confirmation, so that giving up happens well within the ten seconds
    // allowed below.
    controller.setCancelTimeout(1000);
    const int before = _commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION);
    controller.calibrateAccel();
    _play({QStringLiteral("[cal] calibration started: 2 accel")});
    controller.cancelCalibration();
    QTRY_VERIFY_WITH_TIMEOUT(!controller.waitingForCancel(), 10000);
    // An unconfirmed cancel counts as a failure, because nothing shows that the vehicle has
    // stopped.
    QCOMPARE(controller.calibrationResult(), SensorsComponentController::CalibrationResultFailed);
    // The start and at least one cancel. An unanswered command may be sent again, so the exact
    // number is not fixed.
    QVERIFY(_commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION) >= before + 2);
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, QList<int>(200, MAV_RESULT_ACCEPTED));
}

void tst_PX4SensorsCalibration::unconfirmedCancelGivesTheRunUp()
{
    SensorsComponentController controller;
    // Applies to both runs of this case; the final wait at its end is chosen to be longer than
    // this.
    controller.setCancelTimeout(300);
    // The first answer is for the start and the second for the cancel. A busy answer does not
    // confirm a cancel, so the controller goes on waiting for the text.
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, {MAV_RESULT_ACCEPTED, MAV_RESULT_TEMPORARILY_REJECTED});
    controller.calibrateAccel();
    _play({QStringLiteral("[cal] calibration started: 2 accel")});
    QVERIFY(controller.calibrationActive());
    // The commander answers the cancel as busy, and the calibration never reports its end.
    controller.cancelCalibration();
    QVERIFY(controller.waitingForCancel());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.waitingForCancel(), 10000);
    QVERIFY(!controller.calibrationActive());
    QCOMPARE(controller.calibrationResult(), SensorsComponentController::CalibrationResultFailed);
    QCOMPARE(controller.calibrationFailureText(),
             QStringLiteral("The vehicle did not confirm the cancel. Check the vehicle before calibrating again."));
    // The message is also appended to the log, so it stays readable below the vehicle's own texts.
    QVERIFY(controller.calibrationLog().endsWith(controller.calibrationFailureText()));
    // A cancel the vehicle does confirm is not given up afterwards.
    controller.calibrateAccel();
    _play({QStringLiteral("[cal] calibration started: 2 accel")});
    controller.cancelCalibration();
    _play({QStringLiteral("[cal] calibration cancelled")});
    QCOMPARE(controller.calibrationResult(), SensorsComponentController::CalibrationResultNone);
    // Twice the cancel timeout. If the confirmed cancel had left the timer running, it would have
    // fired by now and turned the result into Failed.
    QTest::qWait(600);
    QCOMPARE(controller.calibrationResult(), SensorsComponentController::CalibrationResultNone);
}

void tst_PX4SensorsCalibration::componentFollowsCalibrationIds()
{
    SensorsComponent *sensors = nullptr;
    // The component is found by its type, so the case does not depend on its place in the list or
    // on its title.
    for (const QVariant &entry : AutoPilotPlugin::forVehicle(_linked.vehicle)->vehicleComponents()) {
        if (auto *component = qobject_cast<SensorsComponent *>(entry.value<QObject *>())) {
            sensors = component;
        }
    }
    QVERIFY(sensors);
    QCOMPARE(sensors->setupSource(), QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/PX4/SensorsComponent.qml")));
    ParameterManager *params = _linked.vehicle->parameterManager();
    // Writes through the station's parameter object, as the user interface would, so the value
    // also travels to the vehicle. The -1 asks for the default component.
    const auto setId = [params](const char *name, int value) {
        params->getParameter(-1, QString::fromLatin1(name))->setRawValue(value);
    };
    // Turns the summary into one line such as Gyro=Ready, so that captions, values and their order
    // are compared together.
    const auto summary = [sensors]() {
        QStringList rows;
        for (const VehicleSummaryItem &item : sensors->summaryItems()) {
            rows << item.caption + QLatin1Char('=') + item.value;
        }
        return rows.join(QLatin1String(", "));
    };
    // Starts from a known state whatever the earlier cases left in the parameters.
    setId("CAL_MAG0_ID", 0);
    setId("CAL_GYRO0_ID", 0);
    setId("CAL_ACC0_ID", 0);
    QTRY_VERIFY(!sensors->setupComplete());
    QCOMPARE(summary(), QStringLiteral("Compass 0=Setup required, Gyro=Setup required, Accelerometer=Setup required"));
    QVERIFY(!sensors->airspeedCalSupported());
    // Created after the reset to zero, so that only the changes made below are counted.
    QSignalSpy changed(sensors, &VehicleComponent::setupCompleteChanged);
    setId("CAL_GYRO0_ID", 2490378);
    setId("CAL_ACC0_ID", 2490378);
    // At least one signal for each of the two ids. It is sent although the answer stays false,
    // because the compass is still missing.
    QTRY_VERIFY(changed.count() >= 2);
    QVERIFY(!sensors->setupComplete());  // the compass is still required
    setId("CAL_MAG0_ID", 396809);
    QTRY_VERIFY(sensors->setupComplete());
    QCOMPARE(summary(), QStringLiteral("Compass 0=Ready, Gyro=Ready, Accelerometer=Ready"));
    // The local value changes before the vehicle has it. Waiting for the simulated vehicle's copy
    // shows that the writes went out.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("CAL_MAG0_ID")).toInt(), 396809, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("CAL_ACC0_ID")).toInt(), 2490378, 10000);
}

void tst_PX4SensorsCalibration::deviceDescription_data()
{
    QTest::addColumn<int>("deviceId");
    QTest::addColumn<QString>("expected");
    // The id 0 means that there is no sensor, so the text is empty instead of a hexadecimal zero.
    QTest::newRow("none") << 0 << QString();
    // The chip code is in bits 16 to 23 and the bus type in the lowest three bits, so 0x260001 is
    // chip 0x26 on bus type 1.
    QTest::newRow("ICM42688P on I2C") << ((0x26 << 16) | 1) << QStringLiteral("ICM42688P · I2C");
    // The id is 0x66121A: chip 0x66, address 0x12, bus number 3 and bus type 2. Address and bus
    // number do not appear in the text.
    QTest::newRow("BMI088 on SPI, address bits ignored") << ((0x66 << 16) | (0x12 << 8) | (3 << 3) | 2) << QStringLiteral("BMI088 · SPI");
    // The code 0x14 is listed for more than one device; the first entry gives the name.
    QTest::newRow("first of a repeated code") << ((0x14 << 16) | 4) << QStringLiteral("SIM · Simulation");
    // Bus type 7 has no name, so the chip stands alone without the separator.
    QTest::newRow("chip only") << ((0xF2 << 16) | 7) << QStringLiteral("AK09940A");
    QTest::newRow("bus only") << ((0x02 << 16) | 6) << QStringLiteral("MAVLink");
    // Neither part has a name, so the whole id is printed with eight hexadecimal digits, leading
    // zeros included.
    QTest::newRow("neither") << ((0x02 << 16) | 0x0100) << QStringLiteral("0x00020100");
    // The value does not fit a positive int and arrives negative. It has to be printed as
    // unsigned, or a minus sign would appear.
    QTest::newRow("top byte set, negative as int") << int(0xAB000000u) << QStringLiteral("0xab000000");
}

void tst_PX4SensorsCalibration::deviceDescription()
{
    QFETCH(int, deviceId);
    QFETCH(QString, expected);
    // No calibration is started: the description is worked out from the id alone.
    SensorsComponentController controller;
    QCOMPARE(controller.deviceDescription(deviceId), expected);
}

void tst_PX4SensorsCalibration::factoryReset()
{
    // The reset uses the storage command, which needs its own scripted answer; the calibration
    // answers are not touched.
    _commands->script(MAV_CMD_PREFLIGHT_STORAGE, {MAV_RESULT_ACCEPTED});
    SensorsComponentController controller;
    // Cleared before the reset, so that a read of the compass id below belongs to the refresh that
    // follows it.
    _params->readNames.clear();
    const int before = _commands->receivedCount(MAV_CMD_PREFLIGHT_STORAGE);
    // The timer stays invalid until the acknowledgement starts it, so isValid() also tells whether
    // the acknowledgement came.
    QElapsedTimer sinceAck;
    (void) connect(_linked.vehicle, &Vehicle::sensorsParametersResetAck, &controller, [&sinceAck](bool) { sinceAck.start(); });
    controller.resetFactoryParameters();
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_PREFLIGHT_STORAGE), before + 1, 10000);
    const ScriptedVehicle::Command command = _commands->lastReceived(MAV_CMD_PREFLIGHT_STORAGE);
    QCOMPARE(command.params[0], 3.0f);
    QCOMPARE(command.params[1], -1.0f);
    // The acknowledgement has to come before the parameter is looked for, since the elapsed time
    // is measured from it.
    QTRY_VERIFY_WITH_TIMEOUT(sinceAck.isValid(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_params->readNames.contains(QStringLiteral("CAL_MAG0_ID")), 10000);
    // The refresh waits a second after the acknowledgement (a coarse timer may fire 5 % early).
    QVERIFY(sinceAck.elapsed() >= 900);
}

void tst_PX4SensorsCalibration::largeVehicleCompass_data()
{
    // The answers script the command, the text is played after the final answer, and refreshed
    // says whether the calibration parameters must be read again afterwards.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("refreshed");
    const QString timedOut = QStringLiteral("No result from the vehicle. Check the compass offsets, or try again.");
    // The text is matched without regard to case but passed on exactly as it was received.
    QTest::newRow("in progress, then success text in any case")
        << QList<int>{MAV_RESULT_IN_PROGRESS} << QStringLiteral("MAG QUICK CALIBRATION FINISHED") << true
        << QStringLiteral("MAG QUICK CALIBRATION FINISHED") << true;
    // The command itself was accepted, so the failure is known from the text alone.
    QTest::newRow("failure text passed on") << QList<int>{MAV_RESULT_ACCEPTED} << QStringLiteral("Mag quick cal: no position") << false
                                            << QStringLiteral("Mag quick cal: no position") << true;
    // The empty text means that nothing is played, and the controller's own timeout has to end the
    // wait.
    QTest::newRow("in progress, then silence") << QList<int>{MAV_RESULT_IN_PROGRESS} << QString() << false << timedOut << true;
    // With a refusal nothing has changed on the vehicle, so the parameters are not read again.
    QTest::newRow("refused") << QList<int>{MAV_RESULT_DENIED} << QString() << false
                             << QStringLiteral("The vehicle did not accept the calibration. It may be armed or busy, or its firmware may not support it.")
                             << false;
}

void tst_PX4SensorsCalibration::largeVehicleCompass()
{
    QFETCH(QList<int>, answers);
    QFETCH(QString, text);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(bool, refreshed);
    _commands->script(MAV_CMD_FIXED_MAG_CAL_YAW, answers);
    SensorsComponentController controller;
    QSignalSpy finished(&controller, &SensorsComponentController::largeVehicleCalibrationFinished);
    QSignalSpy results(_linked.vehicle, &Vehicle::mavCommandResult);
    _params->readNames.clear();
    // Started before the call, so the measured time covers at least the controller's whole wait.
    QElapsedTimer sinceStart;
    sinceStart.start();
    const int before = _commands->receivedCount(MAV_CMD_FIXED_MAG_CAL_YAW);
    controller.calibrateCompassLargeVehicle(123.5);
    // The wait begins within the call, before the vehicle has answered.
    QVERIFY(controller.largeVehicleCalibrationPending());
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_FIXED_MAG_CAL_YAW), before + 1, 10000);
    const ScriptedVehicle::Command command = _commands->lastReceived(MAV_CMD_FIXED_MAG_CAL_YAW);
    // The heading goes into the first parameter. 123.5 has an exact float value, so a plain
    // comparison is enough.
    QCOMPARE(command.params[0], 123.5f);
    for (int i = 1; i < 7; ++i) {
        QCOMPARE(command.params[i], 0.0f);
    }
    if (!text.isEmpty()) {
        // Once the vehicle's final answer is in, a plain text does not end the wait; the result text does.
        QTRY_VERIFY_WITH_TIMEOUT(!results.isEmpty() && !_linked.vehicle->isMavCommandPending(_linked.vehicle->defaultComponentId(),
                                                                                           MAV_CMD_FIXED_MAG_CAL_YAW), 10000);
        // The first text is unrelated and must not finish the calibration; if it did, the message
        // compared below would be the wrong one.
        _play({QStringLiteral("Heading set"), text});
    }
    // This limit has to stay above the controller's own timeout, or the row with the silent
    // vehicle would fail before its result arrives.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
    QCOMPARE(finished.constFirst().at(0).toBool(), success);
    QCOMPARE(finished.constFirst().at(1).toString(), message);
    QVERIFY(!controller.largeVehicleCalibrationPending());
    // Picks out the timeout row by its message and makes sure that the controller really waited
    // and did not give up early.
    if (message.startsWith(QLatin1String("No result"))) {
        // A coarse timer may fire up to 5 % early.
        QVERIFY(sinceStart.elapsed() >= SensorsComponentController::largeVehicleCalibrationTimeoutMs * 9 / 10);
    }
    if (refreshed) {
        QTRY_VERIFY_WITH_TIMEOUT(_params->readNames.contains(QStringLiteral("CAL_MAG0_ID")), 10000);
    } else {
        // A read that must not happen can only be ruled out by waiting a while, here 300 ms.
        QTest::qWait(300);
        QVERIFY(!_params->readNames.contains(QStringLiteral("CAL_MAG0_ID")));
    }
    // Nothing more arrives once the wait is over.
    _play({QStringLiteral("Mag quick calibration finished")});
    // The late success text would be a valid result during the wait. The count staying at 1 shows
    // that it is no longer followed.
    QCOMPARE(finished.count(), 1);
}

// Needs no display, but does provide the application object and event loop on which the link, the
// timers and the waiting macros depend.
QTEST_GUILESS_MAIN(tst_PX4SensorsCalibration)
#include "tst_PX4SensorsCalibration.moc"
