// The ArduPilot flight-mode and radio components against the scripted vehicle: PWM bands of
// the mode switch, live RC moving the active slot, simple-mode masks written by user actions,
// and the radio's set-up state following its channel mapping.

#include "../Vehicle/VehicleTestSupport.h"
#include "APMAutoPilotPlugin.h"
#include "APMFlightModesComponentController.h"
#include "Fact.h"
#include "ParameterManager.h"
#include "ScriptedVehicleParameters.h"
#include "VehicleComponent.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Runs against one scripted quadrotor that keeps its parameters between cases. Values are set
// through setOnVehicle, stick positions through sendRc, and results are read either from a
// controller or from _params, the vehicle's own store. Order matters for the last case,
// radioSetupFollowsMapping: it leaves throttle on channel 5 and yaw unmapped, which is harmless
// only while no other case follows it.
class tst_APMFlightModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pwmBands_data();
    void pwmBands();
    void liveRcMovesActiveSlot();
    void simpleModeWrites_data();
    void simpleModeWrites();
    void radioSetupFollowsMapping();

private:
    // Gives the station's copy of the parameter. What the vehicle holds is read from _params, and
    // the two can differ while a write is under way.
    Fact *parameter(const QString &name) const { return _linked.vehicle->parameterManager()->getParameter(-1, name); }
    /// Sets the parameter and waits until the vehicle has it.
    bool setOnVehicle(const QString &name, int value)
    {
        parameter(name)->setRawValue(value);
        // Settled on both ends: the vehicle holds the value and the station has its answer, so a
        // late answer to an earlier write cannot land in the next case.
        return QTest::qWaitFor([this, name, value] {
            // Compares as whole numbers, so the helper suits only the integer parameters used
            // here.
            return _params->value(name).toInt() == value && !_linked.vehicle->parameterManager()->pendingWrites()
                   && parameter(name)->rawValue().toInt() == value;
        }, 10000);
    }
    // Sends one set of channel values, the first entry being channel 1, and returns once the
    // station has reported new RC values. The length of the list sets how many channels the
    // vehicle reports.
    bool sendRc(const QList<uint16_t> &values)
    {
        // The spy has to exist before the message is sent, or a quick answer would go unrecorded.
        QSignalSpy received(_linked.vehicle.data(), &Vehicle::rcChannelsClampedChanged);
        _linked.scripted->flightState().rcChannels = values;
        _linked.scripted->sendRcChannels();
        // wait() reacts only to signals that arrive while it is running. The second test covers
        // one that came in before it started.
        return received.wait(10000) || !received.isEmpty();
    }

    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleParameters *_params = nullptr;
};

void tst_APMFlightModes::initTestCase()
{
    VehicleTestSupport::initApplication("tst_APMFlightModes");
    ScriptedVehicle::Options options;
    options.systemId = 23;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("Flight modes link")));
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    for (int slot = 1; slot <= 6; ++slot) {
        _params->addParameter(QStringLiteral("FLTMODE%1").arg(slot), MAV_PARAM_TYPE_INT8, slot - 1);
    }
    _params->addParameter(QStringLiteral("FLTMODE_CH"), MAV_PARAM_TYPE_INT8, 5);
    _params->addParameter(QStringLiteral("SIMPLE"), MAV_PARAM_TYPE_INT8, 0);
    _params->addParameter(QStringLiteral("SUPER_SIMPLE"), MAV_PARAM_TYPE_INT8, 0);
    const char *maps[] = {"RCMAP_ROLL", "RCMAP_PITCH", "RCMAP_THROTTLE", "RCMAP_YAW"};
    // Only the first four channels are mapped to sticks. Channel 5 gets a range as well because
    // radioSetupFollowsMapping later moves the throttle there. The values 1100, 1900 and 1500 are
    // the untouched ones that case treats as not calibrated.
    for (int channel = 1; channel <= 5; ++channel) {
        if (channel <= 4) {
            _params->addParameter(QString::fromLatin1(maps[channel - 1]), MAV_PARAM_TYPE_INT8, channel);
        }
        _params->addParameter(QStringLiteral("RC%1_MIN").arg(channel), MAV_PARAM_TYPE_INT16, 1100);
        _params->addParameter(QStringLiteral("RC%1_MAX").arg(channel), MAV_PARAM_TYPE_INT16, 1900);
        _params->addParameter(QStringLiteral("RC%1_TRIM").arg(channel), MAV_PARAM_TYPE_INT16, 1500);
    }
    _params->addParameter(QStringLiteral("FRAME_CLASS"), MAV_PARAM_TYPE_INT8, 1);
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
    // The controllers in the cases are created without being given a vehicle, so this one has to
    // be the active vehicle before the first of them is built.
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == _linked.vehicle, 10000);
}

void tst_APMFlightModes::cleanupTestCase()
{
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

// Rows sit on both sides of each band's edge: 1230 is still slot 1 and 1231 is slot 2. The fifth
// band ends at 1749, so 1750 already belongs to slot 6. A value of -1 means no signal and gives
// slot 0, no slot.
void tst_APMFlightModes::pwmBands_data()
{
    QTest::addColumn<int>("pwm");
    QTest::addColumn<int>("slot");
    const QList<QPair<int, int>> rows{{-1, 0},   {1000, 1}, {1230, 1}, {1231, 2}, {1360, 2}, {1361, 3}, {1490, 3},
                                      {1491, 4}, {1620, 4}, {1621, 5}, {1749, 5}, {1750, 6}, {2000, 6}};
    for (const auto &[pwm, slot] : rows) {
        QTest::addRow("%d", pwm) << pwm << slot;
    }
}

void tst_APMFlightModes::pwmBands()
{
    QFETCH(int, pwm);
    QFETCH(int, slot);
    QCOMPARE(APMFlightModesComponentController::slotForPwm(pwm), slot);
}

void tst_APMFlightModes::liveRcMovesActiveSlot()
{
    APMFlightModesComponentController controller;
    QCOMPARE(controller.property("modeParamPrefix").toString(), QStringLiteral("FLTMODE"));
    // No RC values have been sent yet, so no slot is active.
    QCOMPARE(controller.activeFlightMode(), 0);
    QSignalSpy active(&controller, &APMFlightModesComponentController::activeFlightModeChanged);

    // Channel 5 (FLTMODE_CH 5) in the fourth band; channel 7 above 1800 switches its option on.
    QVERIFY(sendRc({1500, 1500, 1000, 1500, 1500, 1000, 1900, 1000}));
    QCOMPARE(controller.activeFlightMode(), 4);
    QCOMPARE(controller.channelOptionEnabled().size(), 11);
    // Entry 0 stands for channel 6, so entry 1 is channel 7 with its 1900, and entry 10 is channel
    // 16. Channel 6 at 1000 stays off.
    QCOMPARE(controller.channelOptionEnabled().at(1).toBool(), true);
    QCOMPARE(controller.channelOptionEnabled().at(0).toBool(), false);
    // Beyond the eight channels sent nothing is read and nothing is on.
    QCOMPARE(controller.channelOptionEnabled().at(10).toBool(), false);

    QVERIFY(sendRc({1500, 1500, 1000, 1500, 1750, 1000, 1000, 1000}));
    QCOMPARE(controller.activeFlightMode(), 6);

    // The mode switch on channel 8, the last one sent.
    QVERIFY(setOnVehicle(QStringLiteral("FLTMODE_CH"), 8));
    QVERIFY(sendRc({1500, 1500, 1000, 1500, 1750, 1000, 1000, 1100}));
    // Channel 8 at 1100 lies in the first band. Channel 5 still carries 1750, which would give
    // slot 6 if the old assignment were still in use.
    QCOMPARE(controller.activeFlightMode(), 1);
    // Channel 9 is not among the eight: nothing changes.
    QVERIFY(setOnVehicle(QStringLiteral("FLTMODE_CH"), 9));
    // Cleared after the parameter change, so that only the RC message that follows can add a
    // signal. Its 1900 on channel 8 would move the slot to 6 if that channel were still read.
    active.clear();
    QVERIFY(sendRc({1500, 1500, 1000, 1500, 1750, 1000, 1000, 1900}));
    QCOMPARE(active.size(), 0);
    QCOMPARE(controller.activeFlightMode(), 1);
    // "Not assigned" selects no channel: no slot, and no list is read before its start.
    QVERIFY(setOnVehicle(QStringLiteral("FLTMODE_CH"), 0));
    QVERIFY(sendRc({1500, 1500, 1000, 1500, 1750, 1000, 1000, 1900}));
    QCOMPARE(controller.activeFlightMode(), 0);
    // Puts back the channel from initTestCase for the cases that follow.
    QVERIFY(setOnVehicle(QStringLiteral("FLTMODE_CH"), 5));
}

// Both parameters are bit masks with one bit per slot, so 63 has all six set. The numbers in the
// action count slots from 0, and mode 0, 1 and 2 stand for off, simple and super-simple.
void tst_APMFlightModes::simpleModeWrites_data()
{
    QTest::addColumn<int>("simple");
    QTest::addColumn<int>("superSimple");
    QTest::addColumn<int>("shownMode");
    QTest::addColumn<QString>("action");   // "mode N", "simple I on|off", "super I on|off"
    QTest::addColumn<int>("simpleAfter");
    QTest::addColumn<int>("superSimpleAfter");

    using C = APMFlightModesComponentController;
    QTest::newRow("Off to Simple") << 0 << 0 << int(C::SimpleModeStandard) << "mode 1" << 63 << 0;
    QTest::newRow("Simple to Super-Simple") << 63 << 0 << int(C::SimpleModeSimple) << "mode 2" << 0 << 63;
    QTest::newRow("Super-Simple to Off") << 0 << 63 << int(C::SimpleModeSuperSimple) << "mode 0" << 0 << 0;
    QTest::newRow("both set is custom; custom clears both") << 63 << 63 << int(C::SimpleModeCustom) << "mode 0" << 0 << 0;
    // 5 has bits 0 and 2 set. Index 3 adds bit 3, worth 8, and 5 + 8 = 13.
    QTest::newRow("custom: slot 3 simple on") << 5 << 0 << int(C::SimpleModeCustom) << "simple 3 on" << 13 << 0;
    // 3 has bits 0 and 1 set; taking out bit 0 leaves 2.
    QTest::newRow("custom: slot 1 super-simple off") << 0 << 3 << int(C::SimpleModeCustom) << "super 0 off" << 0 << 2;
    // Index 6 lies past the six slots. Setting it would add 64 and give 69, so the mask must stay
    // at 5.
    QTest::newRow("slot 7 is ignored") << 5 << 0 << int(C::SimpleModeCustom) << "simple 6 on" << 5 << 0;
}

void tst_APMFlightModes::simpleModeWrites()
{
    QFETCH(int, simple);
    QFETCH(int, superSimple);
    QFETCH(int, shownMode);
    QFETCH(QString, action);
    QFETCH(int, simpleAfter);
    QFETCH(int, superSimpleAfter);

    QVERIFY(setOnVehicle(QStringLiteral("SIMPLE"), simple));
    QVERIFY(setOnVehicle(QStringLiteral("SUPER_SIMPLE"), superSimple));
    // Created after both masks have settled, so the mode it shows is derived from this row's
    // values.
    APMFlightModesComponentController controller;
    QVERIFY(controller.property("simpleModesSupported").toBool());
    QCOMPARE(controller.simpleMode(), shownMode);
    QCOMPARE(controller.simpleModeEnabled().at(0).toBool(), bool(simple & 1));

    const QStringList words = action.split(QLatin1Char(' '));
    if (words.at(0) == QLatin1String("mode")) {
        // Goes through the property system, the way a QML binding would, while the branches below
        // call the per-slot setters directly.
        controller.setProperty("simpleMode", words.at(1).toInt());
    } else if (words.at(0) == QLatin1String("simple")) {
        controller.setSimpleMode(words.at(1).toInt(), words.at(2) == QLatin1String("on"));
    } else {
        controller.setSuperSimpleMode(words.at(1).toInt(), words.at(2) == QLatin1String("on"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("SIMPLE")).toInt(), simpleAfter, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("SUPER_SIMPLE")).toInt(), superSimpleAfter, 10000);
    // Lets the last answers arrive before the next row writes the same two parameters.
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
}

void tst_APMFlightModes::radioSetupFollowsMapping()
{
    AutoPilotPlugin *plugin = AutoPilotPlugin::forVehicle(_linked.vehicle);
    VehicleComponent *radio = nullptr;
    VehicleComponent *flightModes = nullptr;
    for (const QVariant &entry : plugin->vehicleComponents()) {
        auto *component = entry.value<VehicleComponent *>();
        if (component->name() == QLatin1String("Radio")) {
            radio = component;
        } else if (component->name() == QLatin1String("Flight Modes")) {
            flightModes = component;
        }
    }
    // Either pointer stays null when no component has the expected name, and both are used without
    // further checks from here on.
    QVERIFY(radio && flightModes);
    QCOMPARE(radio->setupSource().toString(), QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/Common/RadioComponent.qml"));
    QCOMPARE(flightModes->setupSource().toString(), QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMFlightModesComponent.qml"));
    QVERIFY(flightModes->setupComplete());

    // Every mapped channel at the firmware's untouched range: never calibrated.
    QVERIFY(!radio->setupComplete());
    QSignalSpy changed(radio, &VehicleComponent::setupCompleteChanged);
    QVERIFY(setOnVehicle(QStringLiteral("RC3_TRIM"), 1501));
    // One changed value on one mapped channel is enough: a trim of 1501 on channel 3, the
    // throttle, sets the radio as done while the other three keep their untouched ranges.
    QTRY_VERIFY_WITH_TIMEOUT(radio->setupComplete(), 10000);
    QVERIFY(!changed.isEmpty());

    // Throttle moved to channel 5: the watch moves with it, channel 3 no longer counts.
    QVERIFY(setOnVehicle(QStringLiteral("RCMAP_THROTTLE"), 5));
    // Channel 5 still has its untouched range, and the trim of 1501 on channel 3 no longer belongs
    // to a mapped channel, so the state falls back.
    QTRY_VERIFY_WITH_TIMEOUT(!radio->setupComplete(), 10000);
    // Drops the signals of the remapping. The next one can then only come from the change to
    // RC5_MAX, which shows that the new throttle channel is being watched.
    changed.clear();
    QVERIFY(setOnVehicle(QStringLiteral("RC5_MAX"), 1950));
    QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 10000);
    QVERIFY(radio->setupComplete());

    // An unmapped yaw: not set up whatever the ranges.
    QVERIFY(setOnVehicle(QStringLiteral("RCMAP_YAW"), 0));
    QTRY_VERIFY_WITH_TIMEOUT(!radio->setupComplete(), 10000);
}

// No display is needed: the page addresses are only compared as text and the QML is not loaded.
QTEST_GUILESS_MAIN(tst_APMFlightModes)
#include "tst_APMFlightModes.moc"
