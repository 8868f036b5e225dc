// The ArduPilot sensor calibrations against a scripted vehicle over UDP loopback: what the vehicle
// receives for each calibration, how its answers drive the log, progress, orientation flags and
// the outcome, every cancel path, and communication-lost detection put back on by every ending
// (result, cancel, an unanswered calibration, the page going away). Also the sensor device-id
// names and the "needs calibration" rules.

#include "../Vehicle/VehicleTestSupport.h"
#include "APMSensorIds.h"
#include "APMSensorsComponent.h"
#include "APMSensorsComponentController.h"
#include "Fact.h"
#include "ParameterManager.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"
#include "TestLogCapture.h"
#include "VehicleLinkManager.h"

#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

#include <algorithm>
#include <cmath>

namespace {

// Tests count this exact text in _log and compare counts before and after, because the capture
// keeps running across all tests. One user-visible failure must add exactly one entry, and a
// success or a cancel none.
const QString calibrationFailed = QStringLiteral("Calibration failed. Calibration log will be displayed.");

// Stands in for the page's status text area: keeps every appended line.
class StatusLog : public QQuickItem
{
    Q_OBJECT
public:
    // Q_INVOKABLE lets append be called by name through the meta-object system, as a call on a
    // plain QQuickItem pointer needs; lines then holds the texts in arrival order.
    Q_INVOKABLE void append(const QString &text) { lines.append(text); }
    QStringList lines;
};

// A controller wired to stand-in page items, as the page wires it.
struct Page {
    Page()
    {
        controller = std::make_unique<APMSensorsComponentController>();
        // The address is wrapped as a QQuickItem pointer although log is a subclass, so all five
        // variants carry the same pointer type.
        controller->setProperty("statusLog", QVariant::fromValue<QQuickItem *>(&log));
        controller->setProperty("progressBar", QVariant::fromValue<QQuickItem *>(&progress));
        controller->setProperty("nextButton", QVariant::fromValue<QQuickItem *>(&next));
        controller->setProperty("cancelButton", QVariant::fromValue<QQuickItem *>(&cancel));
        controller->setProperty("orientationCalAreaHelpText", QVariant::fromValue<QQuickItem *>(&help));
        // QQuickItem declares no "value", so this creates a dynamic property that progressValue()
        // reads back. Starting at -1, outside the 0 to 1 range of the bar, keeps a test that waits
        // for 0.8 or 0.17 from passing on a leftover default.
        progress.setProperty("value", -1.0);
    }
    double progressValue() const { return progress.property("value").toDouble(); }

    // The items are declared before the controller because members are destroyed in reverse order:
    // the controller, which holds pointers to them, goes first and can still reach them from its
    // destructor.
    StatusLog log;
    QQuickItem progress;
    QQuickItem next;
    QQuickItem cancel;
    QQuickItem help;
    std::unique_ptr<APMSensorsComponentController> controller;
};

} // namespace

// Qt Test runs the private slots in order, pairs each name with its _data slot and calls init()
// before each row. One vehicle connection serves them all, so counters, parameters and log entries
// carry over and tests compare against baselines taken at their start.
class tst_APMSensorsCalibration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void preflightCalibrations_data();
    void preflightCalibrations();
    void vehicleTextsFiltered();
    void onboardCompass_data();
    void onboardCompass();
    void compassReportsBeforeStartIgnored();
    void fastCompass();
    void sixPositionAccelerometer();
    void cancelPaths_data();
    void cancelPaths();
    void unansweredCalibrationGivesUp();
    void leavingThePageRestoresDetection();
    void deviceIdNames_data();
    void deviceIdNames();
    void setupNeededRules_data();
    void setupNeededRules();

private:
    void _sendFromVehicle(const std::function<void(uint8_t sys, uint8_t comp, uint8_t chan, mavlink_message_t *message)> &pack);
    void _sendAccelPosition(int position);
    bool _commLostEnabled() const { return _linked.vehicle->vehicleLinkManager()->communicationLostEnabled(); }

    // The connected pair: the scripted side that plays the vehicle and the station's Vehicle
    // object that the controllers act on.
    VehicleTestSupport::LinkedVehicle _linked;
    // Both pointers come from install() on the scripted vehicle and are not deleted here; they
    // stay null until initTestCase() has started the link.
    ScriptedVehicleParameters *_params = nullptr;
    ScriptedVehicleCommands *_commands = nullptr;
    // Captures application messages, which is how a test sees the failure notice that the page
    // itself does not receive through its status log.
    std::unique_ptr<TestLogCapture> _log;
};

void tst_APMSensorsCalibration::initTestCase()
{
    VehicleTestSupport::initApplication("tst_APMSensorsCalibration");
    // The capture exists before the link is started, so messages raised during connection are
    // recorded too; this is another reason to count differences and not totals.
    _log = std::make_unique<TestLogCapture>(QStringList{QStringLiteral("API.MOXApplication.AppMessage")});

    ScriptedVehicle::Options options;
    options.systemId = 73;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("Sensors calibration link")));
    _commands = ScriptedVehicleCommands::install(*_linked.scripted);
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    // Compasses 1 and 2 in use (compass 1 is a QMC5883L on I2C bus 1), compass 3 absent.
    _params->addParameter(QStringLiteral("COMPASS_DEV_ID"), MAV_PARAM_TYPE_INT32, 855305);
    // By the id layout used in deviceIdNames_data(), 658953 is 0x0A0E09: type 0x0A, address 0x0E,
    // bus 1, bus type 1. What matters to the compass tests is that it is not zero, so compass 2
    // counts as present.
    _params->addParameter(QStringLiteral("COMPASS_DEV_ID2"), MAV_PARAM_TYPE_INT32, 658953);
    // The zero id alone takes compass 3 out of the calibration, since COMPASS_USE3 is set to 1
    // below like the others. The start command then carries mask 3 and compass 3 is reported as
    // succeeded.
    _params->addParameter(QStringLiteral("COMPASS_DEV_ID3"), MAV_PARAM_TYPE_INT32, 0);
    for (const char *name : {"COMPASS_USE", "COMPASS_USE2", "COMPASS_USE3"}) {
        _params->addParameter(QLatin1String(name), MAV_PARAM_TYPE_INT8, 1);
    }
    // The offsets are not zero, because a zero compass offset, or three zero accelerometer
    // offsets, reads as "needs calibration" in the setup rules.
    for (const char *name : {"COMPASS_OFS_X", "COMPASS_OFS_Y", "COMPASS_OFS_Z", "COMPASS_OFS2_X", "COMPASS_OFS2_Y", "COMPASS_OFS2_Z",
                             "INS_ACCOFFS_X", "INS_ACCOFFS_Y", "INS_ACCOFFS_Z"}) {
        _params->addParameter(QLatin1String(name), MAV_PARAM_TYPE_REAL32, 0.5);
    }
    // This is the threshold that every compass ending must restore; while a compass calibration
    // runs, the controller raises it to 100.
    _params->addParameter(QStringLiteral("COMPASS_CAL_FIT"), MAV_PARAM_TYPE_REAL32, 16.0);
    _params->addParameter(QStringLiteral("FRAME_CLASS"), MAV_PARAM_TYPE_INT8, 1);

    Vehicle *vehicle = _linked.vehicle;
    // The refresh comes after all addParameter() calls so that the station's parameter set
    // includes them before any controller looks them up.
    vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->parameterManager()->parametersReady(), 45000);
    QVERIFY(!AutoPilotPlugin::forVehicle(vehicle)->vehicleComponents().isEmpty());
}

void tst_APMSensorsCalibration::cleanupTestCase()
{
    _log.reset();
    // Qt Test also calls this slot when initTestCase() has failed, so the scripted vehicle may not
    // exist.
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_APMSensorsCalibration::init()
{
    // Runs before each data row, not just each function. Scripted answers left over from the
    // previous row would otherwise be consumed by the next one and shift its whole sequence of
    // replies.
    _commands->clearScripts();
    // Tests check both that a calibration asks for a reboot and that it does not, so the flag must
    // start cleared.
    _linked.vehicle->setRebootRequired(false);
    // A calibration that ended without turning detection back on shows up here, at the start of
    // the next test.
    QVERIFY(_commLostEnabled());
}

void tst_APMSensorsCalibration::_sendFromVehicle(const std::function<void(uint8_t, uint8_t, uint8_t, mavlink_message_t *)> &pack)
{
    // The scripted vehicle supplies its own system, component and channel, so a packed message is
    // addressed as coming from it. Callers capture their locals by reference, which relies on the
    // packing callback having run by the time send() returns.
    _linked.scripted->send([&](uint32_t sys, uint8_t comp, uint8_t chan, mavlink_message_t *message) {
        pack(static_cast<uint8_t>(sys), comp, chan, message);
    });
}

void tst_APMSensorsCalibration::_sendAccelPosition(int position)
{
    // The request travels from vehicle to station, so the target is the station's system id with
    // the Mission Planner component. The position goes in the first parameter: 1 to 6 ask for a
    // side, 16777215 reports success and 16777216 failure. Both large values (2^24 - 1 and 2^24)
    // are exact in a float, so the conversion keeps them apart.
    const uint8_t station = static_cast<uint8_t>(_linked.scripted->stationSystemId());
    _sendFromVehicle([&](uint8_t sys, uint8_t comp, uint8_t chan, mavlink_message_t *message) {
        (void) mavlink_msg_command_long_pack_chan(sys, comp, chan, message, station, MAV_COMP_ID_MISSIONPLANNER, MAV_CMD_ACCELCAL_VEHICLE_POS,
                                                  0, static_cast<float>(position), 0, 0, 0, 0, 0, 0);
    });
}

void tst_APMSensorsCalibration::preflightCalibrations_data()
{
    QTest::addColumn<QString>("start");
    // The index is zero-based: 4 means the fifth command parameter, which level horizon (2) and
    // the simple accelerometer calibration (4) share and tell apart by value alone.
    QTest::addColumn<int>("paramIndex"); ///< which of the seven parameters carries the kind
    QTest::addColumn<float>("paramValue");
    // True where communication-lost detection has to be off while the calibration runs; only the
    // simple accelerometer row keeps it on.
    QTest::addColumn<bool>("detectionOff");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<int>("finalResult");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("calType");

    QTest::newRow("gyro") << "calibrateGyro" << 0 << 1.0f << true << "Requesting gyro calibration..." << int(MAV_RESULT_ACCEPTED) << true
                          << int(MOXMAVLink::CalibrationGyro);
    QTest::newRow("level") << "levelHorizon" << 4 << 2.0f << true << "Hold the vehicle in its level flight position." << int(MAV_RESULT_ACCEPTED)
                           << true << int(MOXMAVLink::CalibrationLevel);
    QTest::newRow("pressure") << "calibratePressure" << 2 << 1.0f << true << "Requesting pressure calibration..." << int(MAV_RESULT_ACCEPTED)
                              << true << int(MOXMAVLink::CalibrationAPMPressureAirspeed);
    // The same start as the row above with a refusing final answer, so any difference in the
    // outcome comes from the vehicle's result.
    QTest::newRow("pressure refused") << "calibratePressure" << 2 << 1.0f << true << "Requesting pressure calibration..." << int(MAV_RESULT_FAILED)
                                      << false << int(MOXMAVLink::CalibrationAPMPressureAirspeed);
    // No request line is expected here: the first text in the log is already the vehicle's "In
    // progress".
    QTest::newRow("simple accel") << "calibrateAccelSimple" << 4 << 4.0f << false << "In progress" << int(MAV_RESULT_ACCEPTED) << true
                                  << int(MOXMAVLink::CalibrationAPMAccelSimple);
}

void tst_APMSensorsCalibration::preflightCalibrations()
{
    QFETCH(QString, start);
    QFETCH(int, paramIndex);
    QFETCH(float, paramValue);
    QFETCH(bool, detectionOff);
    QFETCH(QString, firstLine);
    QFETCH(int, finalResult);
    QFETCH(bool, succeeds);
    QFETCH(int, calType);

    Page page;
    // The spies are connected before the start because the controller changes buttons and
    // detection inside the start call itself; a later spy would miss the first signal of each.
    QSignalSpy complete(page.controller.get(), &APMSensorsComponentController::calibrationComplete);
    QSignalSpy buttons(page.controller.get(), &APMSensorsComponentController::setAllCalButtonsEnabled);
    QSignalSpy detection(_linked.vehicle->vehicleLinkManager(), &VehicleLinkManager::communicationLostEnabledChanged);
    const int failuresBefore = _log->count(calibrationFailed);
    const int before = _commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION);
    // The vehicle answers "in progress" first and finalResult afterwards, so one command exercises
    // both the intermediate log line and the ending.
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, {MAV_RESULT_IN_PROGRESS}, finalResult);

    // calibrateAccel takes an argument and is called directly; the other starts take none and can
    // be invoked by the name in the row. invokeMethod returns false for an unknown name, so a
    // misspelled row fails instead of testing nothing.
    if (start == QLatin1String("calibrateAccelSimple")) {
        page.controller->calibrateAccel(true);
    } else {
        QVERIFY(QMetaObject::invokeMethod(page.controller.get(), start.toLatin1().constData()));
    }
    // These three checks run without a wait: the active state, the disabled buttons and the
    // detection switch must all be in place when the start call returns.
    QVERIFY(page.controller->calibrationActive());
    QCOMPARE(buttons.first().first().toBool(), false);
    QCOMPARE(_commLostEnabled(), !detectionOff);

    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION), before + 1, 10000);
    const ScriptedVehicle::Command sent = _commands->lastReceived(MAV_CMD_PREFLIGHT_CALIBRATION);
    // Exactly one parameter may be set. For "level" that is params[4] == 2 with the other six
    // zero; a second value would ask for another calibration as well, and seven zeros would be a
    // cancel.
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(sent.params[i], i == paramIndex ? paramValue : 0.0f);
    }

    QTRY_VERIFY_WITH_TIMEOUT(!page.controller->calibrationActive(), 10000);
    QCOMPARE(page.log.lines.first(), firstLine);
    QVERIFY(page.log.lines.contains(QStringLiteral("In progress")));
    QCOMPARE(page.log.lines.last(), succeeds ? QStringLiteral("Successfully completed") : QStringLiteral("Failed"));
    QCOMPARE(complete.count(), succeeds ? 1 : 0);
    // A refusal shows one notice and emits no calibrationComplete; a success does the reverse.
    QCOMPARE(_log->count(calibrationFailed) - failuresBefore, succeeds ? 0 : 1);
    QCOMPARE(buttons.last().first().toBool(), true);
    QVERIFY(_commLostEnabled());
    // Two changes mean off once and on once. A count above that would show detection being toggled
    // more than needed, and the simple accelerometer calibration must not touch it at all.
    QCOMPARE(detection.count(), detectionOff ? 2 : 0);
    // The simple accelerometer calibration asks for no reboot and shows no accelerometer result.
    QVERIFY(!_linked.vehicle->rebootRequired());
    if (succeeds) {
        QCOMPARE(complete.first().first().value<MOXMAVLink::CalibrationType>(), static_cast<MOXMAVLink::CalibrationType>(calType));
    }
}

void tst_APMSensorsCalibration::vehicleTextsFiltered()
{
    Page page;
    // The command gets no answer, so the calibration stays active while the texts arrive and no
    // result line mixes into the log.
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, {ScriptedVehicleCommands::noAnswer});
    page.controller->calibrateGyro();
    // Five texts that must be dropped, then one that must be kept. As the accepted text is sent
    // last, its arrival shows the earlier ones have been handled, and a leaked one would change
    // the list compared below. "prearm: x" checks that case is ignored.
    for (const char *text : {"PreArm: Gyros inconsistent", "prearm: x", "EKF3 IMU0 initialised", "Arming checks", "Initialising ArduPilot",
                             "Calibrating gyros"}) {
        _linked.scripted->sendStatusText(QLatin1String(text));
    }
    QTRY_COMPARE_WITH_TIMEOUT(page.log.lines.size(), 2, 10000);
    QCOMPARE(page.log.lines, QStringList({"Requesting gyro calibration...", "Calibrating gyros"}));
    // Shortening the timeout while the calibration is running ends it at once, so the test does
    // not wait out the default period.
    page.controller->setAnswerTimeoutMs(1);
    QTRY_VERIFY_WITH_TIMEOUT(!page.controller->calibrationActive(), 10000);
}

void tst_APMSensorsCalibration::onboardCompass_data()
{
    // Reports as (compass, status, fitness); compass 3 is not in use and counts as done.
    QTest::addColumn<QList<QList<float>>>("reports");
    // The log lines expected after the first compass has finished, in full and in order.
    QTest::addColumn<QStringList>("ending");
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("both good") << QList<QList<float>>{{0, 4, 5.5f}, {1, 4, 12.0f}}
                               << QStringList{"Compass 1 calibration complete", "All compasses calibrated successfully",
                                              "YOU MUST REBOOT YOUR VEHICLE NOW FOR NEW SETTINGS TO TAKE AFFECT"}
                               << true;
    // Status 5 is MAVLink's failed calibration and 4 its success. Compass ids in reports count
    // from zero, so "Compass 1" in the text is the second compass, whose results the controller
    // exposes as compass2.
    QTest::newRow("second below threshold") << QList<QList<float>>{{0, 4, 5.5f}, {1, 5, 40.0f}}
                                            << QStringList{"Compass 1 calibration below quality threshold", "Compass calibration failed",
                                                           "YOU MUST REBOOT YOUR VEHICLE NOW AND RETRY COMPASS CALIBRATION PRIOR TO FLIGHT"}
                                            << false;
    // The status says success, but a fitness that is not a number cannot be compared with a
    // threshold, so the compass must be treated as failed.
    QTest::newRow("fitness not a number") << QList<QList<float>>{{0, 4, 5.5f}, {1, 4, std::nanf("")}}
                                          << QStringList{"Compass 1 calibration below quality threshold", "Compass calibration failed",
                                                         "YOU MUST REBOOT YOUR VEHICLE NOW AND RETRY COMPASS CALIBRATION PRIOR TO FLIGHT"}
                                          << false;
}

void tst_APMSensorsCalibration::onboardCompass()
{
    QFETCH(QList<QList<float>>, reports);
    QFETCH(QStringList, ending);
    QFETCH(bool, succeeds);

    Page page;
    QSignalSpy complete(page.controller.get(), &APMSensorsComponentController::calibrationComplete);
    // The stop sent when an earlier calibration failed has been answered.
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->isMavCommandPending(_linked.vehicle->defaultComponentId(), MAV_CMD_DO_CANCEL_MAG_CAL), 10000);
    // The baselines are taken only after the pending stop has been answered; a late arrival would
    // otherwise be counted as this calibration's own and break the "+ 1" checks.
    const int cancelsBefore = _commands->receivedCount(MAV_CMD_DO_CANCEL_MAG_CAL);
    const int startsBefore = _commands->receivedCount(MAV_CMD_DO_START_MAG_CAL);
    const int failuresBefore = _log->count(calibrationFailed);
    _commands->script(MAV_CMD_DO_CANCEL_MAG_CAL, {MAV_RESULT_ACCEPTED});
    _commands->script(MAV_CMD_DO_START_MAG_CAL, {MAV_RESULT_ACCEPTED});

    page.controller->calibrateCompass();
    // Unlike the gyro, level and pressure calibrations, the onboard compass calibration leaves
    // detection on, and Cancel is available from the start.
    QVERIFY(_commLostEnabled());
    QVERIFY(page.cancel.isEnabled());
    // The stale calibration is cancelled first; its answer starts the real one, once.
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_DO_START_MAG_CAL), startsBefore + 1, 10000);
    QCOMPARE(_commands->receivedCount(MAV_CMD_DO_CANCEL_MAG_CAL), cancelsBefore + 1);
    const ScriptedVehicle::Command start = _commands->lastReceived(MAV_CMD_DO_START_MAG_CAL);
    // One bit for each compass to calibrate: (1 << 0) | (1 << 1) = 3. The absent third compass
    // would have added 4.
    QCOMPARE(start.params[0], 3.0f);
    QCOMPARE(start.params[1], 0.0f);
    QCOMPARE(start.params[2], 1.0f);
    // The vehicle's own threshold is raised for the run, which leaves the quality judgement to the
    // station when the reports come in.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("COMPASS_CAL_FIT")).toDouble(), 100.0, 10000);

    // Both compasses at 80 %: 40 + 40 of the bar.
    for (uint8_t compass : {0, 1}) {
        // Mask 0b011 names the two compasses taking part, and 80 is the completion percentage of
        // the one being reported.
        _sendFromVehicle([&](uint8_t sys, uint8_t comp, uint8_t chan, mavlink_message_t *message) {
            const float direction[3] = {};
            (void) mavlink_msg_mag_cal_progress_pack_chan(sys, comp, chan, message, compass, 0b011, 1, 1, 80, nullptr, direction[0],
                                                          direction[1], direction[2]);
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(page.progressValue(), 0.8, 10000);

    // The entry holds compass, status and fitness in that order. Offsets and scale values are
    // fixed fillers, as the outcome depends on the first three alone.
    const auto report = [this](const QList<float> &entry) {
        _sendFromVehicle([&](uint8_t sys, uint8_t comp, uint8_t chan, mavlink_message_t *message) {
            (void) mavlink_msg_mag_cal_report_pack_chan(sys, comp, chan, message, static_cast<uint8_t>(entry[0]), 0b011, static_cast<uint8_t>(entry[1]),
                                                        1, entry[2], 1, 2, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0);
        });
    };
    // With one of two compasses done the calibration must go on, so the log ends with the prompt
    // to keep rotating, just after the completion line.
    report(reports[0]);
    QTRY_COMPARE_WITH_TIMEOUT(page.log.lines.last(), QStringLiteral("Continue rotating..."), 10000);
    QCOMPARE(page.log.lines.at(page.log.lines.size() - 2), QStringLiteral("Compass 0 calibration complete"));
    // A second report for the same compass is ignored.
    const int linesBefore = page.log.lines.size();
    report(reports[0]);
    report(reports[1]);
    QTRY_VERIFY_WITH_TIMEOUT(!page.controller->calibrationActive(), 10000);
    // The list starts with the second compass's line, which proves the repeated report added
    // nothing: had it been taken, an extra line would come first or the calibration would have
    // ended early.
    QCOMPARE(page.log.lines.mid(linesBefore), ending);

    QCOMPARE(page.controller->compass1CalSucceeded(), true);
    QCOMPARE(page.controller->compass2CalSucceeded(), succeeds);
    // The unused third compass counts as succeeded; otherwise a two-compass vehicle could never
    // finish with success.
    QCOMPARE(page.controller->compass3CalSucceeded(), true);
    QCOMPARE(page.controller->compass1CalFitness(), 5.5);
    // This holds for the row that sends a fitness of not-a-number too: the controller must not
    // hand that value on to the page.
    QVERIFY(std::isfinite(page.controller->compass2CalFitness()));
    // A reboot is asked for after a failure as well as after a success.
    QVERIFY(_linked.vehicle->rebootRequired());
    QCOMPARE(complete.count(), succeeds ? 1 : 0);
    QCOMPARE(_log->count(calibrationFailed) - failuresBefore, succeeds ? 0 : 1);
    // A failure tells the vehicle to stop; the fitness threshold goes back either way.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("COMPASS_CAL_FIT")).toDouble(), 16.0, 10000);
    // Success leaves the bar where the last progress message put it (0.8), while failure clears
    // it.
    QCOMPARE(page.progressValue(), succeeds ? 0.8 : 0.0);
}

void tst_APMSensorsCalibration::compassReportsBeforeStartIgnored()
{
    Page page;
    // The start is never answered: progress and reports are not taken.
    _commands->script(MAV_CMD_DO_CANCEL_MAG_CAL, {MAV_RESULT_ACCEPTED});
    // Four silent entries cover the resends of an unanswered start, so none of them gets an answer
    // that would open the calibration to reports.
    _commands->script(MAV_CMD_DO_START_MAG_CAL, {ScriptedVehicleCommands::noAnswer, ScriptedVehicleCommands::noAnswer,
                                                 ScriptedVehicleCommands::noAnswer, ScriptedVehicleCommands::noAnswer});
    const int startsBefore = _commands->receivedCount(MAV_CMD_DO_START_MAG_CAL);
    page.controller->calibrateCompass();
    // A "greater than" check, since the unanswered start may already have been sent more than
    // once.
    QTRY_VERIFY_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_DO_START_MAG_CAL) > startsBefore, 10000);
    _sendFromVehicle([&](uint8_t sys, uint8_t comp, uint8_t chan, mavlink_message_t *message) {
        (void) mavlink_msg_mag_cal_report_pack_chan(sys, comp, chan, message, 0, 1, 4, 1, 3.0f, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0);
    });
    // A later message shows the report was through the station before the cancel.
    _linked.scripted->sendStatusText(QStringLiteral("marker"));
    QTRY_COMPARE_WITH_TIMEOUT(page.log.lines.last(), QStringLiteral("marker"), 10000);
    // The report carried status 4 with a fitness of 3.0 and would have been logged as complete had
    // the start been accepted.
    QVERIFY(!page.log.lines.contains(QStringLiteral("Compass 0 calibration complete")));
    page.controller->cancelCalibration();
    QVERIFY(!page.controller->calibrationActive());
}

void tst_APMSensorsCalibration::fastCompass()
{
    Page page;
    _commands->script(MAV_CMD_FIXED_MAG_CAL_YAW, {MAV_RESULT_ACCEPTED});
    QSignalSpy complete(page.controller.get(), &APMSensorsComponentController::calibrationComplete);
    // The mask is the last argument here but the second command parameter; latitude and longitude
    // follow it, and the first parameter, the yaw, is 0 for north. Mask 5 selects compasses 0 and
    // 2, so a mix-up with a count or an index would show.
    page.controller->calibrateCompassNorth(47.5f, 8.25f, 5);
    QTRY_VERIFY_WITH_TIMEOUT(!page.controller->calibrationActive(), 10000);
    const ScriptedVehicle::Command sent = _commands->lastReceived(MAV_CMD_FIXED_MAG_CAL_YAW);
    QCOMPARE(sent.params[0], 0.0f);
    QCOMPARE(sent.params[1], 5.0f);
    QCOMPARE(sent.params[2], 47.5f);
    QCOMPARE(sent.params[3], 8.25f);
    QCOMPARE(page.log.lines.last(), QStringLiteral("Successfully completed"));
    QCOMPARE(complete.count(), 1);
}

void tst_APMSensorsCalibration::sixPositionAccelerometer()
{
    Page page;
    APMSensorsComponentController *controller = page.controller.get();
    QSignalSpy complete(controller, &APMSensorsComponentController::calibrationComplete);
    QSignalSpy inProgress(controller, &APMSensorsComponentController::orientationCalSidesInProgressChanged);
    // The acceptance only confirms the start. Unlike the other preflight calibrations, this one
    // stays active until the vehicle reports success through the position message.
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, {MAV_RESULT_ACCEPTED});

    controller->calibrateAccel(false);
    QVERIFY(!_commLostEnabled());
    QVERIFY(controller->property("showOrientationCalArea").toBool());
    QCOMPARE(page.help.property("text").toString(), QStringLiteral("Hold still in the current orientation and press Next when ready"));
    QVERIFY(!page.next.isEnabled());
    // Until the vehicle asks for a position (it may never), Cancel is the way out.
    QVERIFY(page.cancel.isEnabled());
    QVERIFY(controller->property("orientationCalUpsideDownSideVisible").toBool());
    QVERIFY(!controller->property("orientationCalDownSideDone").toBool());

    // The first request marks Down as in progress and enables Next; nothing is done yet, so no
    // side is marked complete.
    _sendAccelPosition(1);
    QTRY_VERIFY_WITH_TIMEOUT(controller->property("orientationCalDownSideInProgress").toBool(), 10000);
    QVERIFY(page.next.isEnabled());

    // Next: COMMAND_ACK (command 0, result 1) from the station's component 190.
    _linked.scripted->clearReceived();
    // Next is not a new command: the station acknowledges the vehicle's position request, which is
    // why the test looks for a COMMAND_ACK among the messages the vehicle received.
    controller->nextClicked();
    QTRY_COMPARE_WITH_TIMEOUT(_linked.scripted->receivedCount(MAVLINK_MSG_ID_COMMAND_ACK), 1, 10000);
    for (const mavlink_message_t &message : _linked.scripted->received()) {
        if (message.msgid == MAVLINK_MSG_ID_COMMAND_ACK) {
            mavlink_command_ack_t ack{};
            mavlink_msg_command_ack_decode(&message, &ack);
            QCOMPARE(ack.command, uint16_t(0));
            QCOMPARE(ack.result, uint8_t(1));
            QCOMPARE(message.compid, uint8_t(MAV_COMP_ID_MISSIONPLANNER));
        }
    }

    // Asking for position n completes side n - 1 and opens side n. The bar moves 0.17 for each
    // completed side: position 2 gives 0.17, position 6 gives 5 x 0.17 = 0.85, and the success
    // message sets it to 1.
    const struct {
        int position;
        const char *done;
        const char *inProgress;
        double progress;
    } steps[] = {{2, "Down", "Left", 0.17}, {3, "Left", "Right", 0.34}, {4, "Right", "NoseDown", 0.51},
                 {5, "NoseDown", "TailDown", 0.68}, {6, "TailDown", "UpsideDown", 0.85}};
    for (const auto &step : steps) {
        _sendAccelPosition(step.position);
        QTRY_COMPARE_WITH_TIMEOUT(page.progressValue(), step.progress, 10000);
        // The property name is built from the side, for example "orientationCalDownSideDone".
        QVERIFY(controller->property(QStringLiteral("orientationCal%1SideDone").arg(QLatin1String(step.done)).toLatin1()).toBool());
        QVERIFY(!controller->property(QStringLiteral("orientationCal%1SideInProgress").arg(QLatin1String(step.done)).toLatin1()).toBool());
        QVERIFY(controller->property(QStringLiteral("orientationCal%1SideInProgress").arg(QLatin1String(step.inProgress)).toLatin1()).toBool());
        if (step.position == 2) {
            // The same position again changes nothing and emits nothing.
            const int signalsBefore = inProgress.count();
            // The marker text is sent after the repeated position, so once it arrives the
            // repetition has been processed and the signal count is final.
            QSignalSpy texts(_linked.vehicle, &Vehicle::textMessageReceived);
            _sendAccelPosition(2);
            _linked.scripted->sendStatusText(QStringLiteral("marker"));
            QVERIFY(texts.wait(10000));
            QCOMPARE(inProgress.count(), signalsBefore);
        }
    }
    // The success value also completes the last side, UpsideDown, for which no further position
    // request exists.
    _sendAccelPosition(16777215);
    QTRY_VERIFY_WITH_TIMEOUT(!controller->calibrationActive(), 10000);
    QCOMPARE(complete.count(), 1);
    // The type differs from that of the simple accelerometer calibration, and so does the reboot
    // flag checked below, which the simple one must leave clear.
    QCOMPARE(complete.first().first().value<MOXMAVLink::CalibrationType>(), MOXMAVLink::CalibrationAccel);
    QCOMPARE(page.progressValue(), 1.0);
    QCOMPARE(page.help.property("text").toString(), QStringLiteral("Calibration complete"));
    QVERIFY(controller->property("orientationCalUpsideDownSideDone").toBool());
    QVERIFY(_linked.vehicle->rebootRequired());
    QVERIFY(_commLostEnabled());
}

void tst_APMSensorsCalibration::cancelPaths_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cancelCommand");
    // True for calibrations that the controller ends inside cancelCalibration() itself, without
    // waiting for the vehicle.
    QTest::addColumn<bool>("endsAtOnce"); ///< else it ends on the vehicle's answer to the cancel
    QTest::addColumn<int>("cancelAnswer"); ///< of the all-zero calibration command

    QTest::newRow("onboard compass") << "calibrateCompass" << int(MAV_CMD_DO_CANCEL_MAG_CAL) << true << int(MAV_RESULT_ACCEPTED);
    // This cancel is the same command as for the gyro, yet the calibration ends at once, so the
    // command alone does not decide whether the page waits.
    QTest::newRow("motor interference") << "calibrateMotorInterference" << int(MAV_CMD_PREFLIGHT_CALIBRATION) << true
                                        << int(MAV_RESULT_ACCEPTED);
    // A refused cancel must still free the page; otherwise it would stay in the waiting state.
    QTest::newRow("gyro, cancel refused") << "calibrateGyro" << int(MAV_CMD_PREFLIGHT_CALIBRATION) << false << int(MAV_RESULT_FAILED);
    // The vehicle acknowledges the cancel and never reports a failed position.
    QTest::newRow("six-position accel, cancel acknowledged") << "calibrateAccel" << int(MAV_CMD_PREFLIGHT_CALIBRATION) << false
                                                             << int(MAV_RESULT_ACCEPTED);
    QTest::newRow("six-position accel, cancel refused") << "calibrateAccel" << int(MAV_CMD_PREFLIGHT_CALIBRATION) << false
                                                        << int(MAV_RESULT_UNSUPPORTED);
}

void tst_APMSensorsCalibration::cancelPaths()
{
    QFETCH(QString, start);
    QFETCH(int, cancelCommand);
    QFETCH(bool, endsAtOnce);
    QFETCH(int, cancelAnswer);

    Page page;
    APMSensorsComponentController *controller = page.controller.get();
    // The start is taken in silently; the cancel (all-zero calibration) gets its answer.
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, {ScriptedVehicleCommands::noAnswer, cancelAnswer});
    // Two answers are needed for the compass row: one for the cancel that clears a stale
    // calibration before the start, one for the user's own.
    _commands->script(MAV_CMD_DO_CANCEL_MAG_CAL, {MAV_RESULT_ACCEPTED, MAV_RESULT_ACCEPTED});
    _commands->script(MAV_CMD_DO_START_MAG_CAL, {MAV_RESULT_ACCEPTED});
    const int cancelsBefore = _commands->receivedCount(static_cast<uint16_t>(cancelCommand));
    const int startsBefore = _commands->receivedCount(MAV_CMD_DO_START_MAG_CAL);
    const int failuresBefore = _log->count(calibrationFailed);
    // Connected before the start so that the answer to the stale-calibration cancel cannot be
    // missed; the compass branch below searches these results for it.
    QSignalSpy results(_linked.vehicle, &Vehicle::mavCommandResult);
    if (start == QLatin1String("calibrateAccel")) {
        controller->calibrateAccel(false);
        // The vehicle asks for the first position: the user is at work when he cancels.
        _sendAccelPosition(1);
        QTRY_VERIFY_WITH_TIMEOUT(controller->property("orientationCalDownSideInProgress").toBool(), 10000);
    } else {
        QVERIFY(QMetaObject::invokeMethod(controller, start.toLatin1().constData()));
    }
    QVERIFY(controller->calibrationActive());
    // Created after the start, so any reset belongs to the cancel, of which exactly one is
    // expected.
    QSignalSpy reset(controller, &APMSensorsComponentController::resetStatusTextArea);

    controller->cancelCalibration();
    // Checked straight after the call, before any event is processed: it tells an immediate end
    // from one that depends on the vehicle's answer.
    QCOMPARE(!controller->calibrationActive(), endsAtOnce);
    if (!endsAtOnce) {
        QVERIFY(controller->waitingForCancel());
        // Nothing else from the vehicle: its answer to the cancel frees the page.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->calibrationActive(), 10000);
    }
    QVERIFY(!controller->waitingForCancel());
    QVERIFY(_commLostEnabled());
    QVERIFY(!page.cancel.isEnabled());
    QVERIFY(!page.next.isEnabled());
    QCOMPARE(reset.count(), 1);
    // A cancel by the user is not a failure, even when the vehicle refuses it, so no notice
    // appears.
    QCOMPARE(_log->count(calibrationFailed), failuresBefore);
    QVERIFY(!controller->property("showOrientationCalArea").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(_commands->receivedCount(static_cast<uint16_t>(cancelCommand)) > cancelsBefore, 10000);
    if (cancelCommand != MAV_CMD_PREFLIGHT_CALIBRATION) {
        // The user's cancel came before the answer to the stale-calibration cancel: once that
        // answer is in, no start follows.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(results.cbegin(), results.cend(),
                                             [](const QList<QVariant> &result) { return result.at(2).toInt() == MAV_CMD_DO_CANCEL_MAG_CAL; }),
                                 10000);
        // The stale-calibration answer normally triggers the start. After a user cancel it must
        // not, or the vehicle would begin a calibration the page no longer follows.
        QCOMPARE(_commands->receivedCount(MAV_CMD_DO_START_MAG_CAL), startsBefore);
        QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("COMPASS_CAL_FIT")).toDouble(), 16.0, 10000);
    } else if (!endsAtOnce) {
        // A failed position that comes after all changes nothing.
        const int resetsBefore = reset.count();
        // The vehicle's failure value, arriving when the calibration is already over. The marker
        // sent after it shows when it has been handled; a second reset or a failure notice would
        // mean the controller still reacted to it.
        _sendAccelPosition(16777216);
        QSignalSpy texts(_linked.vehicle, &Vehicle::textMessageReceived);
        _linked.scripted->sendStatusText(QStringLiteral("marker"));
        QVERIFY(texts.wait(10000));
        QCOMPARE(reset.count(), resetsBefore);
        QCOMPARE(_log->count(calibrationFailed), failuresBefore);
    }
}

void tst_APMSensorsCalibration::unansweredCalibrationGivesUp()
{
    Page page;
    const int failuresBefore = _log->count(calibrationFailed);
    _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, {ScriptedVehicleCommands::noAnswer});
    // Set before the start so the calibration's timer uses the short period from the beginning.
    page.controller->setAnswerTimeoutMs(20);
    page.controller->levelHorizon();
    // No events are processed between the start and this check, so the 20 ms timer cannot have
    // fired yet.
    QVERIFY(!_commLostEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!page.controller->calibrationActive(), 10000);
    QVERIFY(_commLostEnabled());
    // Giving up counts as a failure and shows one notice, unlike a cancel.
    QCOMPARE(_log->count(calibrationFailed) - failuresBefore, 1);
}

void tst_APMSensorsCalibration::leavingThePageRestoresDetection()
{
    // One start that turns detection off and one that leaves it on but changes a vehicle
    // parameter, so both kinds of cleanup are covered.
    for (const char *start : {"calibratePressure", "calibrateCompass"}) {
        auto page = std::make_unique<Page>();
        _commands->script(MAV_CMD_PREFLIGHT_CALIBRATION, {ScriptedVehicleCommands::noAnswer});
        _commands->script(MAV_CMD_DO_CANCEL_MAG_CAL, {MAV_RESULT_ACCEPTED, MAV_RESULT_ACCEPTED});
        _commands->script(MAV_CMD_DO_START_MAG_CAL, {MAV_RESULT_ACCEPTED});
        QVERIFY(QMetaObject::invokeMethod(page->controller.get(), start));
        const int cancels = _commands->receivedCount(MAV_CMD_DO_CANCEL_MAG_CAL);
        // Destroys the page in the middle of the calibration, controller first. The check that
        // follows does not wait, so detection must be back on by the time the controller's
        // destructor returns.
        page.reset();
        QVERIFY(_commLostEnabled());
        if (QByteArray(start) == "calibrateCompass") {
            // The vehicle is told to stop, and the fitness threshold goes back.
            QTRY_VERIFY_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_DO_CANCEL_MAG_CAL) > cancels, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("COMPASS_CAL_FIT")).toDouble(), 16.0, 10000);
        }
    }
}

void tst_APMSensorsCalibration::deviceIdNames_data()
{
    QTest::addColumn<QString>("parameter");
    // A QVariant, because an id may come as a number or as text; text that is no number gives an
    // empty name, the same as zero.
    QTest::addColumn<QVariant>("id");
    QTest::addColumn<QString>("text");

    // (type << 16) | (address << 8) | (bus << 3) | bus type
    QTest::newRow("compass QMC5883L") << "COMPASS_DEV_ID" << QVariant(855305) << "QMC5883L (I2C1)";
    // 855305 is (0x0D << 16) | (0x0D << 8) | (1 << 3) | 1: type 0x0D is the QMC5883L, bus number
    // 1, and bus type 1 is I2C, hence "I2C1". The address does not appear in the text.
    QTest::newRow("id as text") << "COMPASS_PRIO1_ID" << QVariant(QStringLiteral("855305")) << "QMC5883L (I2C1)";
    QTest::newRow("zero") << "COMPASS_DEV_ID" << QVariant(0) << "";
    QTest::newRow("not a number") << "COMPASS_DEV_ID" << QVariant(QStringLiteral("abc")) << "";
    // An unknown device type keeps its bus: (2 << 3) | 2 is bus 2 of type SPI.
    QTest::newRow("unknown compass") << "COMPASS_DEV_ID" << QVariant((0x7F << 16) | (2 << 3) | 2) << "? (SPI2)";
    // On bus type 3 the device type is not looked up: 0x0D would be a QMC5883L on I2C, but here
    // the name is just UAVCAN.
    QTest::newRow("UAVCAN compass") << "COMPASS_DEV_ID2" << QVariant((0x0D << 16) | (1 << 3) | 3) << "UAVCAN (UAVCAN1)";
    QTest::newRow("IMU") << "INS_ACC_ID" << QVariant((0x34 << 16) | (0 << 8) | (1 << 3) | 2) << "INS_ICM42688 (SPI1)";
    QTest::newRow("last IMU") << "INS_ACC3_ID" << QVariant((0x44 << 16) | 2) << "INS_ICM56686 (SPI0)";
    // The parameter name selects the table of device types, since the same number means different
    // sensors: 0x0A and 0x0B are looked up among the airspeed sensors and barometers in these
    // rows, not among the compasses.
    QTest::newRow("barometer") << "BARO1_DEVID" << QVariant((0x0B << 16) | (0x77 << 8) | (2 << 3) | 1) << "MS5611 (I2C2)";
    QTest::newRow("ground barometer") << "GND_BARO2_DEVID" << QVariant((0x18 << 16) | 1) << "MS5837_02BA (I2C0)";
    QTest::newRow("airspeed") << "ARSP_DEVID" << QVariant((0x0A << 16) | 1) << "ASP5033 (I2C0)";
    // A parameter that belongs to no known sensor kind has no table, so only the bus part can be
    // named.
    QTest::newRow("unknown parameter") << "GPS_DEV_ID" << QVariant((0x01 << 16) | 4) << "? (SITL0)";
    // The bus type fills the lowest three bits, so 7 is its largest value. The device is still
    // named; only the bus name is replaced by a question mark.
    QTest::newRow("bus type 7") << "COMPASS_DEV_ID" << QVariant((0x0D << 16) | 7) << "QMC5883L (?0)";
}

void tst_APMSensorsCalibration::deviceIdNames()
{
    QFETCH(QString, parameter);
    QFETCH(QVariant, id);
    QFETCH(QString, text);
    QCOMPARE(APMSensorIds::decode(parameter, id), text);
}

void tst_APMSensorsCalibration::setupNeededRules_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<bool>("compassNeeded");
    QTest::addColumn<bool>("accelNeeded");

    // Two of the three accelerometer offsets are zero here and still no setup is needed: that rule
    // needs all three at zero. For the compass a single zero offset is enough, as the next row
    // shows.
    const QVariantMap calibrated{{"COMPASS_DEV_ID", 855305}, {"COMPASS_USE", 1}, {"COMPASS_OFS_X", 1.0}, {"COMPASS_OFS_Y", 2.0},
                                 {"COMPASS_OFS_Z", 3.0}, {"INS_ACCOFFS_X", 0.0}, {"INS_ACCOFFS_Y", 0.0}, {"INS_ACCOFFS_Z", 0.1}};
    QTest::newRow("calibrated") << calibrated << false << false;
    QVariantMap zeroOffset = calibrated;
    zeroOffset["COMPASS_OFS_Y"] = 0.0;
    QTest::newRow("compass offset zero") << zeroOffset << true << false;
    // Built on the map with the zero offset, which would need setup, so the row shows that an
    // unused compass is left out. The missing device below works the same way.
    QVariantMap unused = zeroOffset;
    unused["COMPASS_USE"] = 0;
    QTest::newRow("unused compass") << unused << false << false;
    QVariantMap noDevice = zeroOffset;
    noDevice["COMPASS_DEV_ID"] = 0;
    QTest::newRow("no device") << noDevice << false << false;
    QVariantMap accel = calibrated;
    accel["INS_ACCOFFS_Z"] = 0.0;
    QTest::newRow("accel offsets zero") << accel << false << true;
    // Parameters that are absent must not be read as zero, or a vehicle without them would be
    // reported as needing calibration.
    QTest::newRow("no parameters") << QVariantMap() << false << false;
}

void tst_APMSensorsCalibration::setupNeededRules()
{
    QFETCH(QVariantMap, values);
    QFETCH(bool, compassNeeded);
    QFETCH(bool, accelNeeded);
    // The rules take a lookup function, so they run here without a vehicle. A missing name returns
    // an invalid QVariant, which is how the rules can tell absent from zero.
    const auto value = [&values](const QString &name) { return values.value(name); };
    QCOMPARE(APMSensorsComponent::compassSetupNeeded(value), compassNeeded);
    QCOMPARE(APMSensorsComponent::accelSetupNeeded(value), accelNeeded);
}

// The generated moc code is included after this line because classes with Q_OBJECT are defined in
// this source and not in a header.
QTEST_MAIN(tst_APMSensorsCalibration)
#include "tst_APMSensorsCalibration.moc"
