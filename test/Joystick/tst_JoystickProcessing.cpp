// Axis shaping, throttle modes, button events and bits, the action list and the stored
// calibration of a joystick, all with a scripted device.

#include "CommsTestSupport.h"
#include "QmlObjectListModel.h"
#include "ScriptedJoystick.h"

#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

// Checks how raw axis and button readings become a manual-control frame, first through the static
// shaping functions alone and then through whole frames built from a ScriptedJoystick. A frame
// test calibrates the sticks, writes settings, sets raw axis values and calls
// buildManualControlFrame; with throttle smoothing on, each such call also advances an accumulator
// held by the joystick. The persistence tests fill QSettings before constructing a joystick,
// because construction is what loads them. The last two tests run the polling thread and receive
// its signals on the test's own thread.
class tst_JoystickProcessing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void adjustRange_data();
    void adjustRange();
    void adjustRangeToPwm_data();
    void adjustRangeToPwm();
    void shaping_data();
    void shaping();
    void throttleModes_data();
    void throttleModes();
    void throttleAccumulator();
    void accumulatorIsPerPolledVehicle();
    void missingFunctionDropsFrame();
    void buttonEventStates();
    void buttonBitsAndHats();
    void actionListAndAssignments();
    void transmitterModeSavedAndLoaded();
    void corruptStoredSettings();
    void enablingAnAxisNeedsCalibration();
    void pollSleep_data();
    void pollSleep();
    void deviceWithoutAxes();
    void settingsChangedWhilePolling();
};

void tst_JoystickProcessing::initTestCase()
{
    CommsTestSupport::initApplication("tst_JoystickProcessing");
}

void tst_JoystickProcessing::init()
{
    // This runs before each test function and each data row. Settings are stored under the device
    // name, and the rows of shaping and throttleModes reuse one name each, so without the removal
    // a row would start from what the previous one stored.
    QSettings().remove(QStringLiteral("JoystickSettingsV2"));
}

void tst_JoystickProcessing::adjustRange_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("center");
    QTest::addColumn<int>("deadband");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<bool>("withDeadband");
    QTest::addColumn<int>("value");
    QTest::addColumn<float>("expected");

    // Each side of the centre is scaled by its own length, so both ends of an uneven raw range
    // reach full output: 32767 / 32767 = 1 and -32768 / 32768 = -1.
    QTest::newRow("full up") << -32768 << 32767 << 0 << 0 << false << false << 32767 << 1.0f;
    QTest::newRow("full down") << -32768 << 32767 << 0 << 0 << false << false << -32768 << -1.0f;
    QTest::newRow("centre") << -32768 << 32767 << 0 << 0 << false << false << 0 << 0.0f;
    QTest::newRow("inside deadband") << -32768 << 32767 << 0 << 1000 << false << true << 1000 << 0.0f;
    // Output grows from zero at the edge of the deadband instead of jumping: (1001 - 1000) /
    // (32767 - 1000) = 1 / 31767. A value of exactly 1000 still counts as inside, as the row above
    // shows.
    QTest::newRow("just past deadband") << -32768 << 32767 << 0 << 1000 << false << true << 1001 << 1.0f / 31767.0f;
    QTest::newRow("deadband ignored") << -32768 << 32767 << 0 << 1000 << false << false << 1000 << 1000.0f / 32767.0f;
    // With the centre at min there is no lower side, so the axis yields 0 to 1. With the centre at
    // max, two rows down, it yields -1 to 0.
    QTest::newRow("trigger at rest") << -32768 << 32767 << -32768 << 0 << false << false << -32768 << 0.0f;
    QTest::newRow("trigger pressed") << -32768 << 32767 << -32768 << 0 << false << false << 32767 << 1.0f;
    QTest::newRow("resting at max") << -32768 << 32767 << 32767 << 0 << false << false << -32768 << -1.0f;
    // With min, max and centre all equal, neither side has any length to divide by, and the result
    // has to be 0 whether the reading lies above (5000) or below (-5000).
    QTest::newRow("zero length") << 100 << 100 << 100 << 0 << false << false << 5000 << 0.0f;
    QTest::newRow("zero length reversed") << 100 << 100 << 100 << 0 << true << false << -5000 << 0.0f;
    QTest::newRow("reversed") << -32768 << 32767 << 0 << 0 << true << false << 32767 << -1.0f;
    // A reading outside the calibrated range is clamped: 32767 / 20000 would be about 1.64.
    QTest::newRow("beyond calibrated max") << -20000 << 20000 << 0 << 0 << false << false << 32767 << 1.0f;
    // The deadband uses up the whole half range, leaving 1000 - 1000 = 0 to scale by. A reading
    // beyond it must come out as full deflection, not as infinity or NaN.
    QTest::newRow("deadband as wide as half") << -1000 << 1000 << 0 << 1000 << false << true << 1001 << 1.0f;
}

void tst_JoystickProcessing::adjustRange()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, center);
    QFETCH(int, deadband);
    QFETCH(bool, reversed);
    QFETCH(bool, withDeadband);
    QFETCH(int, value);
    QFETCH(float, expected);
    const Joystick::AxisCalibration_t calibration{min, max, center, deadband, reversed};
    // QCOMPARE on floats allows a relative error, which shrinks to nothing at zero, so the rows
    // that expect 0.0f need an exact zero.
    QCOMPARE(Joystick::_adjustRange(value, calibration, withDeadband), expected);
}

// An axis with its centre in the middle maps to 1000 to 2000 around 1500. An axis that rests at
// one end has a single side, and that side is stretched over the full 1000 to 2000, so rest is
// 1000 for a trigger and not 1500.
void tst_JoystickProcessing::adjustRangeToPwm_data()
{
    QTest::addColumn<int>("center");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("pwm");

    QTest::newRow("trigger rest") << -32768 << false << -32768 << 1000;
    QTest::newRow("trigger full") << -32768 << false << 32767 << 2000;
    QTest::newRow("stick centre") << 0 << false << 0 << 1500;
    QTest::newRow("stick low") << 0 << false << -32768 << 1000;
    // 16384 / 32767 is slightly over one half, giving 1500 + 500 * 0.500015 = 1750.008, which ends
    // up as the integer 1750.
    QTest::newRow("stick half") << 0 << false << 16384 << 1750;
    // Far from its rest position this axis normalizes to -1, the low end of its -1 to 0 range,
    // hence 1000. Reversed, the same reading becomes +1, the high end of 0 to 1, hence 2000.
    QTest::newRow("resting at max") << 32767 << false << -32768 << 1000;
    QTest::newRow("resting at max reversed") << 32767 << true << -32768 << 2000;
}

void tst_JoystickProcessing::adjustRangeToPwm()
{
    QFETCH(int, center);
    QFETCH(bool, reversed);
    QFETCH(int, value);
    QFETCH(int, pwm);
    const Joystick::AxisCalibration_t calibration{-32768, 32767, center, 0, reversed};
    QCOMPARE(Joystick::_adjustRangeToPwm(value, calibration, false), pwm);
}

void tst_JoystickProcessing::shaping_data()
{
    QTest::addColumn<bool>("circle");
    QTest::addColumn<float>("expo");
    QTest::addColumn<float>("input");
    QTest::addColumn<float>("expected");

    // The expected values follow x / sqrt(1 - x * x): 0.5 / sqrt(0.75) = 0.57735, with the sign
    // kept for negative input.
    QTest::newRow("circle 0.5") << true << 0.0f << 0.5f << 0.57735f;
    QTest::newRow("circle -0.5") << true << 0.0f << -0.5f << -0.57735f;
    // The formula passes 1 at sqrt(0.5), about 0.70711. An input of 0.7072 would already give
    // about 1.0003, so this row sits just beyond the point where clamping starts.
    QTest::newRow("circle 0.7072") << true << 0.0f << 0.7072f << 1.0f;
    QTest::newRow("circle past limit") << true << 0.0f << 0.9f << 1.0f;
    // Expo blends a cubic with the linear input by percentage: 0.5 * 0.5^3 + 0.5 * 0.5 = 0.0625 +
    // 0.25 = 0.3125. Full deflection stays 1 for any blend, and 0 percent returns the input
    // unchanged.
    QTest::newRow("expo 50 half") << false << 50.0f << 0.5f << 0.3125f;
    QTest::newRow("expo 50 full") << false << 50.0f << 1.0f << 1.0f;
    QTest::newRow("expo 0") << false << 0.0f << 0.5f << 0.5f;
}

void tst_JoystickProcessing::shaping()
{
    QFETCH(bool, circle);
    QFETCH(float, expo);
    QFETCH(float, input);
    QFETCH(float, expected);
    const float shaped = circle ? Joystick::circleCorrected(input) : Joystick::exponential(input, expo);
    QVERIFY2(std::fabs(shaped - expected) < 1e-5f, qPrintable(QString::number(shaped)));

    // The same shaping on the roll stick of a whole frame.
    ScriptedJoystick joystick(QStringLiteral("Shaping"), 4, 0, 0);
    joystick.calibrateSticks();
    // Both settings are written for each row so that only one shaping acts on the frame: circle
    // rows carry expo 0, which is neutral, and expo rows switch the circle correction off.
    joystick.settings()->circleCorrection()->setRawValue(circle);
    joystick.settings()->exponentialPct()->setRawValue(expo);
    // The device reports integers, so 0.5 * 32767 = 16383.5 is rounded to 16384 and reads back as
    // about 0.500015. Circle correction enlarges that error to roughly 2e-5, which is why the
    // frame is compared with 1e-4 and the direct call with 1e-5.
    joystick.setAxis(0, int(std::lround(input * 32767.0f)));
    const auto frame = joystick.buildManualControlFrame(false, false);
    QVERIFY(frame);
    QVERIFY2(std::fabs(frame->roll - expected) < 1e-4f, qPrintable(QString::number(frame->roll)));
}

void tst_JoystickProcessing::throttleModes_data()
{
    QTest::addColumn<bool>("centerZero");
    QTest::addColumn<bool>("vehicleCenterZero");
    QTest::addColumn<bool>("negativeThrust");
    QTest::addColumn<bool>("vehicleNegative");
    QTest::addColumn<int>("stick");
    QTest::addColumn<float>("throttle");

    // Without centre-zero the whole stick travel maps to 0 to 1 as (x + 1) / 2, so the centre
    // gives 0.5.
    QTest::newRow("normal low") << false << false << false << false << -32768 << 0.0f;
    QTest::newRow("normal high") << false << false << false << false << 32767 << 1.0f;
    QTest::newRow("normal centre") << false << false << false << false << 0 << 0.5f;
    // In centre-zero mode the lower half of the stick is negative thrust and is clamped to 0
    // unless it is allowed.
    QTest::newRow("centre-zero low clamps") << true << true << false << false << -32768 << 0.0f;
    QTest::newRow("centre-zero high") << true << true << false << false << 32767 << 1.0f;
    // Negative thrust takes both the joystick setting and the vehicle's support. The next row
    // removes only the support, and the same stick position falls back to 0.
    QTest::newRow("centre-zero reverse") << true << true << true << true << -32768 << -1.0f;
    QTest::newRow("reverse unsupported") << true << true << true << false << -32768 << 0.0f;
    QTest::newRow("vehicle lacks centre-zero") << true << false << false << false << -32768 << 0.0f;
}

void tst_JoystickProcessing::throttleModes()
{
    QFETCH(bool, centerZero);
    QFETCH(bool, vehicleCenterZero);
    QFETCH(bool, negativeThrust);
    QFETCH(bool, vehicleNegative);
    QFETCH(int, stick);
    QFETCH(float, throttle);

    ScriptedJoystick joystick(QStringLiteral("Throttle"), 4, 0, 0);
    joystick.calibrateSticks();
    joystick.settings()->throttleModeCenterZero()->setRawValue(centerZero);
    joystick.settings()->negativeThrust()->setRawValue(negativeThrust);
    joystick.setAxis(3, stick);
    const auto frame = joystick.buildManualControlFrame(vehicleCenterZero, vehicleNegative);
    QVERIFY(frame);
    QCOMPARE(frame->throttle, throttle);
}

// With smoothing on, the stick sets the rate of change of the throttle and not its value. Each
// buildManualControlFrame call is one step, so the number of calls in this test is part of what it
// checks.
void tst_JoystickProcessing::throttleAccumulator()
{
    ScriptedJoystick joystick(QStringLiteral("Accumulator"), 4, 0, 0);
    joystick.calibrateSticks();
    joystick.settings()->throttleSmoothing()->setRawValue(true);
    joystick.settings()->throttleModeCenterZero()->setRawValue(true);
    joystick.setAxis(3, 32767);
    float last = 0.0f;
    for (int cycle = 1; cycle <= 25; ++cycle) {
        const auto frame = joystick.buildManualControlFrame(true, false);
        QVERIFY(frame);
        // Full stick adds 0.04 per call: cycle 10 expects 0.4 and cycle 25 reaches 1.0, the upper
        // limit.
        QVERIFY2(std::fabs(frame->throttle - std::min(1.0f, 0.04f * float(cycle))) < 1e-4f, qPrintable(QString::number(frame->throttle)));
        last = frame->throttle;
    }
    QVERIFY(std::fabs(last - 1.0f) < 1e-4f);
    // Back at centre the value holds.
    joystick.setAxis(3, 0);
    // This call is a step as well, but a centred stick adds nothing, so the value stays at the
    // last one from the loop.
    QVERIFY(std::fabs(joystick.buildManualControlFrame(true, false)->throttle - last) < 1e-6f);

    // Without centre-zero the accumulator is mapped to [0, 1].
    joystick.settings()->throttleModeCenterZero()->setRawValue(false);
    // The accumulator still holds 1, which maps to (1 + 1) / 2 = 1. The stick is at centre and
    // would give 0.5 if it were read directly, so the result shows that the accumulator is the
    // source.
    QVERIFY(std::fabs(joystick.buildManualControlFrame(true, false)->throttle - 1.0f) < 1e-4f);
}

void tst_JoystickProcessing::accumulatorIsPerPolledVehicle()
{
    // Two joysticks do not share a throttle accumulator.
    ScriptedJoystick first(QStringLiteral("First"), 4, 0, 0);
    ScriptedJoystick second(QStringLiteral("Second"), 4, 0, 0);
    for (ScriptedJoystick *joystick : {&first, &second}) {
        joystick->calibrateSticks();
        joystick->settings()->throttleSmoothing()->setRawValue(true);
        joystick->settings()->throttleModeCenterZero()->setRawValue(true);
    }
    first.setAxis(3, 32767);
    for (int i = 0; i < 10; ++i) {
        (void) first.buildManualControlFrame(true, false);
    }
    // Ten steps of 0.04 make 0.4; comparing with 0.39 leaves room for float rounding over the
    // additions.
    QVERIFY(first.throttleAccumulator() > 0.39f);
    QCOMPARE(second.buildManualControlFrame(true, false)->throttle, 0.0f);
}

// An axis function that is enabled but not mapped to an axis must yield no frame at all, rather
// than a frame with a made-up value in that place.
void tst_JoystickProcessing::missingFunctionDropsFrame()
{
    // Six axes leave two beyond the four sticks, so axis 5 is free to be mapped to the additional
    // function below.
    ScriptedJoystick joystick(QStringLiteral("Missing"), 6, 0, 0);
    joystick.calibrateSticks();
    QVERIFY(joystick.buildManualControlFrame(false, false));

    joystick.settings()->enableAdditionalAxis2()->setRawValue(true);
    // The expected message has to be registered before the call that logs it. QTest fails the test
    // if the message never arrives, so this also proves the reason for the missing frame.
    QTest::ignoreMessage(QtWarningMsg, "Internal Error: Missing additional axis 2 function mapping!");
    QVERIFY(!joystick.buildManualControlFrame(false, false));

    // Additional axis 2 as RC override: NaN in the manual-control slot, its PWM in slot 1.
    joystick._setJoystickAxisForAxisFunction(Joystick::additionalAxis2Function, 5);
    joystick.settings()->additionalAxesFunction()->setRawValue(1);
    joystick.setAxis(5, 32767);
    const auto frame = joystick.buildManualControlFrame(false, false);
    QVERIFY(frame);
    QVERIFY(std::isnan(frame->aux[1]));
    // Axis 5 is at its maximum, so the PWM is the top of the range, 2000. Slot 0 stays disabled
    // because additional axis 1 was never enabled.
    QCOMPARE(frame->overridePwm[1], uint16_t(2000));
    QVERIFY(frame->overrideEnabled[1]);
    QVERIFY(!frame->overrideEnabled[0]);
    QVERIFY(frame->overrideActive);

    joystick.clearAxisFunctions();
    QTest::ignoreMessage(QtWarningMsg, "Internal Error: Missing attitude control axis function mapping!");
    QVERIFY(!joystick.buildManualControlFrame(false, false));
}

void tst_JoystickProcessing::buttonEventStates()
{
    using B = Joystick::ButtonEvent_t;
    // The four states are crossed with pressed and released. DOWN lasts a single update, moving on
    // to REPEAT or UP, and UP returns to NONE on a released reading. Each row starts from its own
    // state, so no row depends on another.
    const struct { B from; bool pressed; B to; } table[] = {
        {Joystick::BUTTON_NONE, true, Joystick::BUTTON_DOWN},   {Joystick::BUTTON_NONE, false, Joystick::BUTTON_NONE},
        {Joystick::BUTTON_DOWN, true, Joystick::BUTTON_REPEAT}, {Joystick::BUTTON_DOWN, false, Joystick::BUTTON_UP},
        {Joystick::BUTTON_REPEAT, true, Joystick::BUTTON_REPEAT}, {Joystick::BUTTON_REPEAT, false, Joystick::BUTTON_UP},
        {Joystick::BUTTON_UP, true, Joystick::BUTTON_UP},       {Joystick::BUTTON_UP, false, Joystick::BUTTON_NONE},
    };
    for (const auto &row : table) {
        B state = row.from;
        Joystick::_updateButtonEventState(0, row.pressed, state);
        QCOMPARE(state, row.to);
    }
}

void tst_JoystickProcessing::buttonBitsAndHats()
{
    ScriptedJoystick joystick(QStringLiteral("Buttons"), 4, 41, 2);
    // Each hat adds four pseudo-buttons, one per direction, numbered after the real buttons: 0 to
    // 40 are real, 41 to 44 belong to hat 0 and 45 to 48 to hat 1.
    QCOMPARE(joystick.buttonCount(), 41 + 8);
    joystick.calibrateSticks();
    joystick.setButton(5, true);
    joystick.setButton(20, true);
    joystick.setButton(40, true);
    joystick.setHat(1, 2 | 1); // right-up
    joystick._updateButtonEventStates();
    const auto frame = joystick.buildManualControlFrame(false, false);
    QVERIFY(frame);
    // The frame has two 16-bit words: button 5 is bit 5 of the first, and button 20 is bit 20 - 16
    // = 4 of the second. Button 40 is also held but lies past bit 31, so it must appear in neither
    // word.
    QCOMPARE(frame->buttons, uint16_t(1u << 5));
    QCOMPARE(frame->buttons2, uint16_t(1u << 4));
    // Hat 1: up (direction 0) and right (direction 3) are pseudo-buttons 41 + 4 + 0 and + 3.
    QCOMPARE(joystick.buttonEventState(45), Joystick::BUTTON_DOWN);
    QCOMPARE(joystick.buttonEventState(48), Joystick::BUTTON_DOWN);
    QCOMPARE(joystick.buttonEventState(46), Joystick::BUTTON_NONE);

    // A held button repeats, a released one comes up.
    joystick.setButton(5, false);
    // This is the second update: button 20 was DOWN and is still held, so it goes to REPEAT, while
    // button 5 goes from DOWN to UP.
    joystick._updateButtonEventStates();
    QCOMPARE(joystick.buttonEventState(5), Joystick::BUTTON_UP);
    QCOMPARE(joystick.buttonEventState(20), Joystick::BUTTON_REPEAT);
}

void tst_JoystickProcessing::actionListAndAssignments()
{
    ScriptedJoystick joystick(QStringLiteral("Actions"), 4, 10, 0);
    const QStringList titles = joystick.assignableActionTitles();
    QCOMPARE(titles.size(), 37);
    QCOMPARE(titles.first(), QStringLiteral("No Action"));
    QCOMPARE(titles.mid(1, 3), (QStringList{QStringLiteral("Arm"), QStringLiteral("Disarm"), QStringLiteral("Toggle Arm")}));
    QCOMPARE(titles.last(), QStringLiteral("Motor Interlock disable"));

    // The spy is attached before the first assignment because the count at the end covers all of
    // them.
    QSignalSpy changed(&joystick, &Joystick::buttonActionsChanged);
    joystick.setButtonAction(3, QStringLiteral("Step Zoom In"));
    joystick.setButtonRepeat(3, true);
    QVERIFY(joystick.getButtonRepeat(3));
    // Another repeatable action keeps the flag; one that cannot repeat clears it.
    joystick.setButtonAction(3, QStringLiteral("Step Focus Out"));
    QVERIFY(joystick.getButtonRepeat(3));
    joystick.setButtonAction(3, QStringLiteral("Trigger Camera"));
    QVERIFY(!joystick.getButtonRepeat(3));
    QCOMPARE(joystick.buttonActions().at(3), QStringLiteral("Trigger Camera"));

    // With ten buttons the valid indexes are 0 to 9, so -1 and 10 are the nearest invalid ones on
    // each side. Both warn and read as unassigned.
    QTest::ignoreMessage(QtWarningMsg, "Invalid button index -1");
    QCOMPARE(joystick.getButtonAction(-1), QStringLiteral("No Action"));
    QTest::ignoreMessage(QtWarningMsg, "Invalid button index 10");
    QCOMPARE(joystick.getButtonAction(10), QStringLiteral("No Action"));

    joystick.setButtonAction(3, QStringLiteral("No Action"));
    QCOMPARE(joystick.getButtonAction(3), QStringLiteral("No Action"));
    // Clearing an assignment writes the explicit name "No Action" to the store; the entry for
    // button 3 is still there to be read.
    QCOMPARE(QSettings().value(QStringLiteral("JoystickSettingsV2/Actions/JoystickButtonActionSettingsArray/3/actionName")).toString(),
             QStringLiteral("No Action"));
    // The four setButtonAction calls on button 3 each emit once. Setting the repeat flag and the
    // rejected lookups add nothing.
    QCOMPARE(changed.count(), 4);

    // An assignment to an action not offered now survives as a placeholder, listed once.
    QSettings store;
    store.setValue(QStringLiteral("JoystickSettingsV2/Orphans/JoystickButtonActionSettingsArray/1/actionName"), QStringLiteral("Loiter"));
    store.setValue(QStringLiteral("JoystickSettingsV2/Orphans/JoystickButtonActionSettingsArray/2/actionName"), QStringLiteral("Loiter"));
    store.sync();
    // The device name selects the settings group, so the constructor finds the entries written
    // above. Buttons 1 and 2 share the same unknown action, which tests that the placeholder is
    // not added twice.
    ScriptedJoystick orphans(QStringLiteral("Orphans"), 4, 4, 0);
    QCOMPARE(orphans.assignableActionTitles().count(QStringLiteral("Loiter")), 1);
    QCOMPARE(orphans.getButtonAction(2), QStringLiteral("Loiter"));
}

// The inner scope destroys the first joystick before a second one with the same name is
// constructed, so the values checked at the end can only have come through the settings.
void tst_JoystickProcessing::transmitterModeSavedAndLoaded()
{
    {
        ScriptedJoystick joystick(QStringLiteral("Mode 1"), 4, 2, 0);
        joystick.settings()->transmitterMode()->setRawValue(1);
        joystick.settings()->calibrated()->setRawValue(true);
        joystick._setJoystickAxisForAxisFunction(Joystick::rollFunction, 2);
        joystick._setJoystickAxisForAxisFunction(Joystick::pitchFunction, 1);
        joystick._setJoystickAxisForAxisFunction(Joystick::yawFunction, 0);
        joystick._setJoystickAxisForAxisFunction(Joystick::throttleFunction, 3);
        // The fields are min, max, centre, deadband and reversed. Their uneven values differ from
        // one another, so a mix-up between fields on the way through the store would show.
        joystick.setAxisCalibration(1, {-30000, 31000, 500, 200, true});
        joystick._saveFromCalibrationDataIntoSettings();
    }
    QSettings store;
    store.beginGroup(QStringLiteral("JoystickSettingsV2/Mode 1/JoystickAxisSettingsArray"));
    // Under transmitter mode 1 the stored mapping has throttle and pitch exchanged: in memory axis
    // 1 is pitch and axis 3 is throttle, while the store holds the reverse. The calibration is not
    // exchanged, so axis 1 keeps its deadband of 200.
    QCOMPARE(store.value(QStringLiteral("1/function")).toInt(), int(Joystick::throttleFunction));
    QCOMPARE(store.value(QStringLiteral("3/function")).toInt(), int(Joystick::pitchFunction));
    QCOMPARE(store.value(QStringLiteral("1/deadband")).toInt(), 200);
    store.endGroup();

    ScriptedJoystick loaded(QStringLiteral("Mode 1"), 4, 2, 0);
    // Loading applies the exchange again using the saved mode, which brings back the mapping set
    // before saving. Leaving it out on either the save or the load side would swap pitch and
    // throttle.
    QCOMPARE(loaded._getJoystickAxisForAxisFunction(Joystick::rollFunction), 2);
    QCOMPARE(loaded._getJoystickAxisForAxisFunction(Joystick::pitchFunction), 1);
    QCOMPARE(loaded._getJoystickAxisForAxisFunction(Joystick::yawFunction), 0);
    QCOMPARE(loaded._getJoystickAxisForAxisFunction(Joystick::throttleFunction), 3);
    const Joystick::AxisCalibration_t calibration = loaded.axisCalibration(1);
    QCOMPARE(calibration.min, -30000);
    QCOMPARE(calibration.max, 31000);
    QCOMPARE(calibration.center, 500);
    QVERIFY(calibration.reversed);
}

// One unreadable function entry must void the whole stored calibration, including entries that are
// valid by themselves, since a partial mapping would leave a control without an axis.
void tst_JoystickProcessing::corruptStoredSettings()
{
    QSettings store;
    const QString base = QStringLiteral("JoystickSettingsV2/Corrupt/");
    store.setValue(base + QStringLiteral("calibrated"), true);
    const QString axes = base + QStringLiteral("JoystickAxisSettingsArray/");
    store.setValue(axes + QStringLiteral("0/function"), 0);
    store.setValue(axes + QStringLiteral("1/function"), 1);
    store.setValue(axes + QStringLiteral("2/function"), QStringLiteral("yaw please"));
    store.setValue(axes + QStringLiteral("3/function"), 3);
    store.setValue(axes + QStringLiteral("4/function"), 12);
    store.setValue(axes + QStringLiteral("4/min"), 5);
    store.setValue(base + QStringLiteral("JoystickButtonActionSettingsArray/0/actionName"), QString());
    // Index 99 lies beyond the two buttons of the device constructed below.
    store.setValue(base + QStringLiteral("JoystickButtonActionSettingsArray/99/actionName"), QStringLiteral("Arm"));
    store.sync();

    // Loading happens in the constructor, so all the expected warnings must be registered before
    // it runs.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid function")));
    QTest::ignoreMessage(QtWarningMsg, "Yaw axis function not assigned");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Missing control axis function")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("has empty action name")));
    ScriptedJoystick joystick(QStringLiteral("Corrupt"), 5, 2, 0);
    QVERIFY(!joystick.settings()->calibrated()->rawValue().toBool());
    // The entry for axis 0 was readable, yet roll ends up unassigned because yaw was not. In the
    // same way the stored min of 5 for axis 4 is dropped in favour of the default -32768.
    QCOMPARE(joystick._getJoystickAxisForAxisFunction(Joystick::rollFunction), int(Joystick::kJoystickAxisNotAssigned));
    QCOMPARE(joystick.axisCalibration(4).min, -32768);
    QSettings after;
    // The store as a whole must still have groups. Without this, the two absence checks below
    // would also pass on a store that was simply empty.
    QVERIFY(!after.childGroups().isEmpty());
    after.beginGroup(QStringLiteral("JoystickSettingsV2/Corrupt"));
    QVERIFY(!after.childGroups().contains(QStringLiteral("JoystickAxisSettingsArray")));
    QVERIFY(!after.childGroups().contains(QStringLiteral("JoystickButtonActionSettingsArray")));
}

void tst_JoystickProcessing::enablingAnAxisNeedsCalibration()
{
    ScriptedJoystick joystick(QStringLiteral("Enable"), 4, 0, 0);
    joystick.calibrateSticks();
    joystick.settings()->enableAdditionalAxis3()->setRawValue(true);
    // A calibration made without this axis function does not cover it, so enabling it clears the
    // calibrated flag. The flag is read right after the write with no event loop in between, so
    // the reset has to be immediate.
    QVERIFY(!joystick.settings()->calibrated()->rawValue().toBool());
}

void tst_JoystickProcessing::pollSleep_data()
{
    QTest::addColumn<double>("axisHz");
    QTest::addColumn<double>("buttonHz");
    QTest::addColumn<int>("sleepMs");
    // The sleep is half of the shorter period: 25 Hz is 40 ms and 5 Hz is 200 ms, so 40 / 2 = 20.
    // The fastest row has 5 ms and 20 ms, and half of 5 is cut to 2.
    QTest::newRow("defaults") << 25.0 << 5.0 << 20;
    QTest::newRow("fastest") << 200.0 << 50.0 << 2;
    QTest::newRow("slowest") << 0.25 << 0.25 << 2000;
    // A zero axis rate has no period and is treated like 25 Hz, giving 20 again. The button rate
    // alone would give 200 / 2 = 100.
    QTest::newRow("corrupt zero rate") << 0.0 << 5.0 << 20;
}

void tst_JoystickProcessing::pollSleep()
{
    QFETCH(double, axisHz);
    QFETCH(double, buttonHz);
    QFETCH(int, sleepMs);
    QCOMPARE(Joystick::pollSleepMs(axisHz, buttonHz), sleepMs);
}

void tst_JoystickProcessing::deviceWithoutAxes()
{
    // No axes, 64 buttons: configuration polling reports buttons and the thread ends cleanly.
    ScriptedJoystick joystick(QStringLiteral("Buttons only"), 0, 64, 0);
    QCOMPARE(joystick.buttonCount(), 64);
    // The polling thread emits: the presses are collected on this thread through a queued
    // connection (a signal spy would be written by the polling thread while this one reads it).
    QList<std::pair<int, bool>> pressed;
    // Declared after the list, the receiver is destroyed first, which ends the connection before
    // the list the lambda writes to goes away. The next test orders its counter and receiver the
    // same way.
    QObject receiver;
    (void) connect(&joystick, &Joystick::rawButtonPressedChanged, &receiver,
                   [&pressed](int button, bool down) { pressed.append({button, down}); }, Qt::QueuedConnection);
    joystick.startConfiguration();
    joystick.setButton(63, true);
    // The waiting macro runs this thread's event loop, and that is what delivers the queued calls;
    // a plain sleep would leave the list empty.
    QTRY_VERIFY_WITH_TIMEOUT(!pressed.isEmpty(), 10000);
    QCOMPARE(pressed.first(), std::make_pair(63, true));
    joystick.stopConfiguration();
    // There is no wait between the two lines, so stopConfiguration has to return only after the
    // thread has finished.
    QVERIFY(!joystick.isRunning());
}

void tst_JoystickProcessing::settingsChangedWhilePolling()
{
    // The operator changes settings on the owner thread while the polling thread runs: the
    // polling thread works from a copy of them (a ThreadSanitizer run of this case reports any
    // setting it still reads directly) and picks each change up.
    ScriptedJoystick joystick(QStringLiteral("Busy Stick"), 4, 2, 0);
    int cycles = 0;
    QObject receiver;
    (void) connect(&joystick, &Joystick::rawChannelValuesChanged, &receiver, [&cycles]() { ++cycles; }, Qt::QueuedConnection);
    joystick.startConfiguration();
    for (int round = 0; round < 10; ++round) {
        const int seen = cycles;
        // Frequency and circle correction alternate between two values, so each round really
        // changes them while the thread is polling.
        joystick.settings()->axisFrequencyHz()->setRawValue(round % 2 ? 50.0 : 100.0);
        joystick.settings()->circleCorrection()->setRawValue(round % 2 == 0);
        joystick.settings()->exponentialPct()->setRawValue(round * 5);
        // Two more signals are required because the first may belong to a cycle that began before
        // these settings were written.
        QTRY_VERIFY_WITH_TIMEOUT(cycles > seen + 1, 10000);
    }
    joystick.stopConfiguration();
    // Round 9 is the last and is odd, which leaves 50 Hz, circle correction off and expo 9 * 5 =
    // 45. The copy is read only after polling has stopped, so the thread is no longer updating it.
    QCOMPARE(joystick.pollingSettings().axisFrequencyHz, 50.0);
    QCOMPARE(joystick.pollingSettings().exponentialPct, 45.0f);
    QVERIFY(!joystick.pollingSettings().circleCorrection);
}

QTEST_GUILESS_MAIN(tst_JoystickProcessing)
#include "tst_JoystickProcessing.moc"
