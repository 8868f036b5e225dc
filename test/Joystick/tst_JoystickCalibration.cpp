// The stick calibration engine driven by channel traces (radio value range), and calibrating a
// scripted joystick end to end into its stored settings. The settle wait runs on a test clock.

#include "CommsTestSupport.h"
#include "ScriptedJoystick.h"
#include "JoystickConfigController.h"

#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using RCC = RemoteControlCalibrationController;

namespace {

// The engine with the radio's value range, a clock the test advances and storage it can inspect.
class TraceEngine : public RemoteControlCalibrationController
{
public:
    // Milliseconds handed to the engine through _nowMsecs(); time passes only when a test adds to
    // it, so the settle wait can be tested to the millisecond.
    qint64 now = 0;
    int saves = 0;
    bool extensionsEnabled = false;

    using RCC::_channels;
    using RCC::_channelCount;
    using RCC::_validateAndAdjustCalibrationValues;

    void send(const QList<int> &values) { _rawChannelValuesChanged(values); }
    /// Moves to the values and holds them until the settle wait is over.
    void hold(const QList<int> &values)
    {
        // The first sample makes the move known, the second starts the settle wait, and the third,
        // 1001 ms later, ends it. With one sample fewer the wait would not have started when the
        // clock moves.
        send(values);
        send(values);
        now += 1001;
        send(values);
    }

protected:
    qint64 _nowMsecs() const override { return now; }
    bool _stickFunctionEnabled(StickFunction function) const override
    {
        // Relies on the enum placing the four sticks up to stickFunctionThrottle and the
        // additional axes after it; stickFunctionMax stands for no function and is never enabled.
        return function <= stickFunctionThrottle || (extensionsEnabled && function != stickFunctionMax);
    }
    // Counts instead of storing, so fullRadioTrace() can check that finishing a calibration saves
    // exactly once.
    void _saveStoredCalibrationValues() override { ++saves; }
    void _readStoredCalibrationValues() override {}
};

// Drives the real joystick controller with the test's clock. Saving and loading are not overridden
// here, unlike in TraceEngine, so a finished calibration reaches the joystick's settings.
class ClockedJoystickController : public JoystickConfigController
{
public:
    qint64 now = 0;
    void send(const QList<int> &values) { _rawChannelValuesChanged(values); }
    void hold(const QList<int> &values)
    {
        send(values);
        send(values);
        // 301 ms is enough to end the settle wait here, against 1001 in TraceEngine.
        now += 301;
        send(values);
    }

protected:
    qint64 _nowMsecs() const override { return now; }
};

// Channels 0 roll, 1 pitch, 2 throttle, 3 yaw; everything centred with the throttle low.
const QList<int> rest{1500, 1500, 1000, 1500};

// Takes the list by value, so the caller's list stays as it was and calls can be nested to
// displace two channels at once.
QList<int> with(QList<int> values, int channel, int value)
{
    values[channel] = value;
    return values;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a case with a matching _data slot
// once per row. TraceEngine serves the cases on the engine's own rules; the controllers with a
// ScriptedJoystick serve the last two.
class tst_JoystickCalibration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tooFewChannelsStaysIdle();
    void moveThreshold_data();
    void moveThreshold();
    void settleThreshold_data();
    void settleThreshold();
    void fullRadioTrace();
    void reversedThrottle();
    void skippedSteps_data();
    void skippedSteps();
    void validation_data();
    void validation();
    void invalidTransmitterMode();
    void joystickCalibrationWritesSettings();
    void joystickSetOnlyOnce();
};

void tst_JoystickCalibration::initTestCase()
{
    CommsTestSupport::initApplication("tst_JoystickCalibration");
}

void tst_JoystickCalibration::init()
{
    // Both groups go before each case and each data row, so no case starts from values another one
    // stored there; joystickCalibrationWritesSettings() relies on its joystick starting
    // uncalibrated.
    QSettings().remove(QStringLiteral("JoystickSettingsV2"));
    QSettings().remove(QStringLiteral("RadioCalibration"));
}

// Three channels are one short of the four sticks, so Next must not start a calibration; step
// index -1 means idle.
void tst_JoystickCalibration::tooFewChannelsStaysIdle()
{
    TraceEngine engine;
    engine.send({1500, 1500, 1000});
    QCOMPARE(engine.channelCount(), 3);
    engine.nextButtonClicked();
    QVERIFY(!engine.calibrating());
    QCOMPARE(engine.stepIndex(), -1);
}

void tst_JoystickCalibration::moveThreshold_data()
{
    QTest::addColumn<int>("move");
    QTest::addColumn<bool>("detected");
    QTest::newRow("300 is not movement") << 300 << false;
    QTest::newRow("301 is movement") << 301 << true;
}

// The move counts from the resting value: the throttle rests at 1000, so 1300 leaves step 1 open
// with no channel assigned, while 1301 assigns channel 2 and leads to step 2.
void tst_JoystickCalibration::moveThreshold()
{
    QFETCH(int, move);
    QFETCH(bool, detected);
    TraceEngine engine;
    engine.send(rest);
    engine.nextButtonClicked();
    engine.nextButtonClicked(); // trims saved, throttle-up step
    QCOMPARE(engine.stepIndex(), 1);
    engine.hold(with(rest, 2, 1000 + move));
    QCOMPARE(engine.stepIndex(), detected ? 2 : 1);
    QCOMPARE(engine.functionChannel(RCC::stickFunctionThrottle), detected ? 2 : int(RCC::noChannel));
}

void tst_JoystickCalibration::settleThreshold_data()
{
    QTest::addColumn<int>("jitter");
    QTest::addColumn<bool>("settled");
    QTest::newRow("20 keeps the wait") << 20 << true;
    QTest::newRow("21 restarts the wait") << 21 << false;
}

// The wait starts at 0 on the test clock, and the jittered value arrives at 900 and again at 1001.
// A jitter of 20 lets the first wait run out at 1001. A jitter of 21 makes the sample at 1001
// start a new wait, still open at 2001 and over at 2002.
void tst_JoystickCalibration::settleThreshold()
{
    QFETCH(int, jitter);
    QFETCH(bool, settled);
    TraceEngine engine;
    engine.send(rest);
    engine.nextButtonClicked();
    engine.nextButtonClicked();
    engine.send(with(rest, 2, 2000)); // detected
    engine.send(with(rest, 2, 2000)); // settle wait starts
    engine.now += 900;
    engine.send(with(rest, 2, 2000 - jitter));
    engine.now += 101;
    engine.send(with(rest, 2, 2000 - jitter));
    QCOMPARE(engine.stepIndex(), settled ? 2 : 1);
    if (!settled) {
        // The wait started again at the first steady sample after the jump; a full settle time later the step completes.
        engine.now += 1000;
        engine.send(with(rest, 2, 2000 - jitter));
        QCOMPARE(engine.stepIndex(), 1);
        engine.now += 1;
        engine.send(with(rest, 2, 2000 - jitter));
        QCOMPARE(engine.stepIndex(), 2);
    }
}

// Runs a whole radio calibration in step order; the checks after it use the channel mapping that
// the trace left behind.
void tst_JoystickCalibration::fullRadioTrace()
{
    TraceEngine engine;
    QSignalSpy completed(&engine, &RCC::calibrationCompleted);
    engine.send(rest);
    engine.nextButtonClicked();
    QVERIFY(engine.calibrating());
    QCOMPARE(engine.stickDisplayPositions(), (QList<int>{0, -1, 0, 0})); // mode 2, throttle low
    engine.nextButtonClicked();

    engine.hold(with(rest, 2, 2000)); // throttle up
    engine.hold(with(rest, 2, 1010)); // throttle down
    engine.hold(with(with(rest, 2, 1010), 3, 1990)); // yaw right
    engine.hold(with(with(rest, 2, 1010), 3, 1005)); // yaw left
    engine.hold(with(with(rest, 2, 1010), 0, 1995)); // roll right
    engine.hold(with(with(rest, 2, 1010), 0, 1002)); // roll left
    // 1020 lies below the centre on the step that asks for pitch up, and this marks the channel as
    // reversed; the limits are still stored in numeric order, 1020 and 1980.
    engine.hold(with(with(rest, 2, 1010), 1, 1020)); // pitch up lowers this channel
    engine.hold(with(with(rest, 2, 1010), 1, 1980)); // pitch down
    QCOMPARE(engine.stepIndex(), 25); // extensions disabled: the switches step
    engine.nextButtonClicked();
    QCOMPARE(engine.stepIndex(), 26);
    engine.nextButtonClicked();

    QCOMPARE(completed.size(), 1);
    QCOMPARE(engine.saves, 1);
    QVERIFY(!engine.calibrating());
    QVERIFY(engine.stickDisplayPositions().isEmpty());

    const auto &throttle = engine.channelCalibration(2);
    QCOMPARE(throttle.function, RCC::stickFunctionThrottle);
    QCOMPARE(throttle.rcMax, 2000);
    QCOMPARE(throttle.rcMin, 1010);
    QCOMPARE(throttle.rcTrim, 1010); // a radio's throttle trim is its low end
    QCOMPARE(engine.channelCalibration(3).rcMin, 1005);
    QCOMPARE(engine.channelCalibration(3).rcMax, 1990);
    QCOMPARE(engine.channelCalibration(0).rcTrim, 1500);
    const auto &pitch = engine.channelCalibration(1);
    QCOMPARE(pitch.function, RCC::stickFunctionPitch);
    QVERIFY(pitch.reversed);
    QCOMPARE(pitch.rcMin, 1020);
    QCOMPARE(pitch.rcMax, 1980);
    QCOMPARE(engine.channelReversed(RCC::stickFunctionPitch), 1);
    // The adjusted value of a reversed channel is mirrored.
    engine.send(with(rest, 1, 1100));
    // 1100 lies 400 below 1500 and comes out 400 above it; likewise 1200 becomes 1800 further
    // down.
    QCOMPARE(engine.adjustedChannelValue(RCC::stickFunctionPitch), 1900);

    // The pages bind to one property per function, each with its own change signal.
    QCOMPARE(engine.property("pitchChannelMapped").toBool(), true);
    QCOMPARE(engine.property("pitchChannelReversed").toInt(), 1);
    QCOMPARE(engine.property("rollChannelReversed").toInt(), 0);
    QCOMPARE(engine.property("adjustedPitchChannelValue").toInt(), 1900);
    QCOMPARE(engine.property("additionalAxis6ChannelMapped").toBool(), false);
    QCOMPARE(engine.property("adjustedAdditionalAxis6ChannelValue").toInt(), 1500);
    QSignalSpy pitchValue(&engine, &RCC::adjustedPitchChannelValueChanged);
    QSignalSpy rollValue(&engine, &RCC::adjustedRollChannelValueChanged);
    QSignalSpy yawValue(&engine, &RCC::adjustedYawChannelValueChanged);
    engine.send(with(rest, 1, 1200));
    QCOMPARE(pitchValue.count(), 1);
    QCOMPARE(pitchValue.at(0).at(0).toInt(), 1800);
    // Roll stayed at 1500 but is reported all the same: the sample emits once for each function
    // watched here, changed or not.
    QCOMPARE(rollValue.count(), 1);
    QCOMPARE(rollValue.at(0).at(0).toInt(), 1500);
    QCOMPARE(yawValue.count(), 1);
}

// The throttle starts at 2000 and falls to 1000 on the step that asks for up, so the channel is
// taken as reversed and 1000 as its minimum. The down step then has to find the maximum.
void tst_JoystickCalibration::reversedThrottle()
{
    TraceEngine engine;
    const QList<int> high = with(rest, 2, 2000);
    engine.send(high);
    engine.nextButtonClicked();
    engine.nextButtonClicked();
    engine.hold(with(rest, 2, 1000)); // "up" lowers the value
    // A reference into the engine, so the checks after later samples see the updated channel.
    const auto &throttle = engine.channelCalibration(2);
    QVERIFY(throttle.reversed);
    QCOMPARE(throttle.rcMin, 1000);
    // 1700 is only 200 above 1500 and leaves step 2 open; 1990 completes it and becomes the
    // maximum.
    engine.hold(with(rest, 2, 1700)); // not past the centre on the reversed side
    QCOMPARE(engine.stepIndex(), 2);
    engine.hold(with(rest, 2, 1990));
    QCOMPARE(engine.stepIndex(), 3);
    QCOMPARE(throttle.rcMax, 1990);
}

void tst_JoystickCalibration::skippedSteps_data()
{
    QTest::addColumn<bool>("joystickMode");
    QTest::addColumn<int>("afterPitch");
    QTest::newRow("radio: switches") << false << 25;
    QTest::newRow("joystick: switches skipped") << true << 26;
}

// Extensions are off in both rows, so the additional axes' steps drop out. A radio then stops at
// the switches step, 25, while joystick mode goes on to 26.
void tst_JoystickCalibration::skippedSteps()
{
    QFETCH(bool, joystickMode);
    QFETCH(int, afterPitch);
    TraceEngine engine;
    engine.setJoystickMode(joystickMode);
    QCOMPARE(engine.centeredThrottle(), joystickMode);
    const QList<int> start = joystickMode ? QList<int>{1500, 1500, 1500, 1500} : rest;
    engine.send(start);
    engine.nextButtonClicked();
    engine.nextButtonClicked();
    for (int channel : {2, 3, 0, 1}) {
        engine.hold(with(start, channel, 2000));
        engine.hold(with(start, channel, 1000));
    }
    QCOMPARE(engine.stepIndex(), afterPitch);
}

void tst_JoystickCalibration::validation_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<QList<int>>("minMaxTrim");
    QTest::addColumn<QList<int>>("expected");
    const int none = RCC::stickFunctionMax;
    // A minimum of 1350, or a maximum of 1699 in the next row, discards all three values,
    // including the limit that was in order.
    QTest::newRow("minimum 1350 resets") << int(RCC::stickFunctionRoll) << QList<int>{1350, 1900, 1600} << QList<int>{1000, 2000, 1500};
    QTest::newRow("maximum 1699 resets") << int(RCC::stickFunctionYaw) << QList<int>{1100, 1699, 1400} << QList<int>{1000, 2000, 1500};
    QTest::newRow("stick trim limited") << int(RCC::stickFunctionPitch) << QList<int>{1100, 1900, 1950} << QList<int>{1100, 1900, 1900};
    // (1100 + 1901) / 2 is 1500.5, and the integer result 1500 replaces the trim of 1000.
    QTest::newRow("switch gets midpoint") << none << QList<int>{1100, 1901, 1000} << QList<int>{1100, 1901, 1500};
    // An additional axis whose trim equals its minimum rests at one end and keeps that trim; with
    // 1200 in the next row it is taken as two-sided and gets the midpoint 1500.
    QTest::newRow("one-sided trigger kept") << int(RCC::stickFunctionAdditionalAxis1) << QList<int>{1000, 2000, 1000} << QList<int>{1000, 2000, 1000};
    QTest::newRow("two-sided axis midpoint") << int(RCC::stickFunctionAdditionalAxis2) << QList<int>{1000, 2000, 1200} << QList<int>{1000, 2000, 1500};
}

void tst_JoystickCalibration::validation()
{
    QFETCH(int, function);
    QFETCH(QList<int>, minMaxTrim);
    QFETCH(QList<int>, expected);
    TraceEngine engine;
    engine._channelCount = 5;
    auto &cal = engine._channels[4];
    cal.function = RCC::StickFunction(function);
    cal.rcMin = minMaxTrim[0];
    cal.rcMax = minMaxTrim[1];
    cal.rcTrim = minMaxTrim[2];
    // Holds a function, the reversed flag and a narrow range, so the checks at the end show the
    // entry going back to its defaults.
    engine._channels[7] = {RCC::stickFunctionRoll, true, 1400, 1500, 1450, 5}; // beyond the channel count
    engine._validateAndAdjustCalibrationValues();
    QCOMPARE((QList<int>{cal.rcMin, cal.rcMax, cal.rcTrim}), expected);
    const auto &unavailable = engine._channels[7];
    QCOMPARE(unavailable.function, RCC::stickFunctionMax);
    QVERIFY(!unavailable.reversed);
    QCOMPARE((QList<int>{unavailable.rcMin, unavailable.rcMax, unavailable.rcTrim}), (QList<int>{1000, 2000, 1500}));
}

void tst_JoystickCalibration::invalidTransmitterMode()
{
    {
        TraceEngine engine;
        // Starts from 1, so the 2 read after the invalid 5 is shown to be a fallback and not the
        // mode kept from before.
        engine.setTransmitterMode(1);
        QTest::ignoreMessage(QtWarningMsg, "Invalid transmitter mode set: 5");
        engine.setTransmitterMode(5);
        QCOMPARE(engine.transmitterMode(), 2);
        engine.setTransmitterMode(3);
    }
    TraceEngine later;
    QCOMPARE(later.transmitterMode(), 3); // stored when the page closed
}

void tst_JoystickCalibration::joystickCalibrationWritesSettings()
{
    // Declared before the controller, so it is destroyed after it and the controller's pointer
    // stays valid.
    ScriptedJoystick joystick(QStringLiteral("Calib Pad"), 5, 4, 0);
    QVERIFY(!joystick.settings()->calibrated()->rawValue().toBool());
    ClockedJoystickController controller;
    controller.setProperty("joystick", QVariant::fromValue(static_cast<Joystick *>(&joystick)));
    QCOMPARE(controller.joystick(), &joystick);
    QVERIFY(controller.joystickMode());
    // Switching an additional axis on in the joystick's settings reaches the page as that axis's signal.
    {
        QSignalSpy axis3(&controller, &RCC::additionalAxis3EnabledChanged);
        QSignalSpy axis4(&controller, &RCC::additionalAxis4EnabledChanged);
        QVERIFY(!controller.property("additionalAxis3Enabled").toBool());
        joystick.settings()->enableAdditionalAxis3()->setRawValue(true);
        QCOMPARE(axis3.count(), 1);
        QCOMPARE(axis3.at(0).at(0).toBool(), true);
        QVERIFY(controller.property("additionalAxis3Enabled").toBool());
        QCOMPARE(axis4.count(), 0);
        // Off again, so the trace below needs only the eight stick moves.
        joystick.settings()->enableAdditionalAxis3()->setRawValue(false);
        QCOMPARE(axis3.count(), 2);
        QCOMPARE(axis3.at(1).at(0).toBool(), false);
    }
    QSignalSpy completed(&controller, &RCC::calibrationCompleted);

    // Axes 0 roll, 1 pitch (up is negative), 2 yaw, 3 throttle, 4 unused; a little noise at rest.
    const QList<int> centre{200, -300, 100, 0, 0};
    controller.send(centre);
    controller.nextButtonClicked();
    controller.send(centre);
    controller.nextButtonClicked();
    const auto moved = [&](int axis, int value) { return with(centre, axis, value); };
    controller.hold(moved(3, 32767));
    controller.hold(moved(3, -32768));
    controller.hold(moved(2, 32000));
    controller.hold(moved(2, -32000));
    controller.hold(moved(0, 32767));
    controller.hold(moved(0, -32768));
    // Pitch up goes to the negative end, which is why axis 1 is expected as reversed in the store.
    controller.hold(moved(1, -32768));
    controller.hold(moved(1, 32767));
    QCOMPARE(controller.stepIndex(), 26);
    controller.nextButtonClicked();
    QCOMPARE(completed.size(), 1);

    QVERIFY(joystick.settings()->calibrated()->rawValue().toBool());
    QCOMPARE(joystick._getJoystickAxisForAxisFunction(Joystick::rollFunction), 0);
    QCOMPARE(joystick._getJoystickAxisForAxisFunction(Joystick::pitchFunction), 1);
    QCOMPARE(joystick._getJoystickAxisForAxisFunction(Joystick::yawFunction), 2);
    QCOMPARE(joystick._getJoystickAxisForAxisFunction(Joystick::throttleFunction), 3);
    QSettings store;
    // Read through a separate QSettings, so the check covers what was stored and not what the
    // joystick holds in memory. Entries are keyed by axis number from 0.
    store.beginGroup(QStringLiteral("JoystickSettingsV2/Calib Pad/JoystickAxisSettingsArray"));
    QCOMPARE(store.value(QStringLiteral("1/reversed")).toBool(), true);
    QCOMPARE(store.value(QStringLiteral("2/min")).toInt(), -32000);
    QCOMPARE(store.value(QStringLiteral("2/max")).toInt(), 32000);
    QCOMPARE(store.value(QStringLiteral("0/deadband")).toInt(), 220); // 1.1 x the resting offset
    QCOMPARE(store.value(QStringLiteral("0/center")).toInt(), 200);
    QVERIFY(!store.contains(QStringLiteral("4/function"))); // no function, not stored
}

void tst_JoystickCalibration::joystickSetOnlyOnce()
{
    ScriptedJoystick first(QStringLiteral("First"), 4, 0, 0);
    ScriptedJoystick second(QStringLiteral("Second"), 4, 0, 0);
    JoystickConfigController controller;
    controller.setProperty("joystick", QVariant::fromValue(static_cast<Joystick *>(&first)));
    QTest::ignoreMessage(QtWarningMsg, "Joystick should only be set a single time");
    // The second joystick is refused with a warning and the first stays in place.
    controller.setProperty("joystick", QVariant::fromValue(static_cast<Joystick *>(&second)));
    QCOMPARE(controller.joystick(), &first);
}

QTEST_GUILESS_MAIN(tst_JoystickCalibration)
#include "tst_JoystickCalibration.moc"
