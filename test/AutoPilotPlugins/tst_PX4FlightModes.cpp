// The PX4 flight modes component and page controller with the scripted vehicle in its PX4 flavour
// over UDP loopback: live RC_CHANNELS from the vehicle fill the channel values, which go stale
// two seconds after the last message and stop when monitoring ends; the summary for a mode
// channel, for mode buttons and for neither; the button channels of a mask; and the mode
// choices with external modes the vehicle reports or does not report.

#include "../Vehicle/VehicleTestSupport.h"
#include "Fact.h"
#include "PX4FlightModesController.h"
#include "ParameterManager.h"
#include "ScriptedVehicleParameters.h"
#include "VehicleComponent.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QtTest>

namespace {

// Turns each summary item into "caption: value", with a mark for muted ones, so that a whole
// summary can be compared as a list of strings. The items are read anew at each call, so it can be
// used inside a waiting check.
QStringList flightModeSummaryLines(const VehicleComponent *component)
{
    QStringList lines;
    for (const VehicleSummaryItem &item : component->summaryItems()) {
        lines << item.caption + QStringLiteral(": ") + item.value + (item.state == VehicleSummaryState::Muted ? QStringLiteral(" (muted)") : QString());
    }
    return lines;
}

} // namespace

// The tests share one linked vehicle and its flight modes component, so a test that changes
// parameters has to put back what later ones rely on. The controllers are made anew in each test
// and begin without monitoring.
class tst_PX4FlightModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void liveChannelsGoStale();
    void monitoringOffClearsAndStops();
    void summaryBySelectionMethod();
    void buttonChannelsOfAMask();
    void modeChoicesWithExternalModes_data();
    void modeChoicesWithExternalModes();

private:
    Fact *_fact(const QString &name) { return _linked.vehicle->parameterManager()->getParameter(-1, name); }
    // Sends one RC message with eight channels. Only channel 5, the mode channel of this vehicle,
    // varies; it is the fifth entry and so index 4 in the controller's list. The values are stored
    // first because the message is built from them.
    void _sendRc(uint16_t channel5)
    {
        _linked.scripted->flightState().rcChannels = {1500, 1500, 1100, 1500, channel5, 1000, 1500, 1500};
        _linked.scripted->sendRcChannels();
    }

    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleParameters *_params = nullptr;
    // Found by name in initTestCase() and only borrowed; the tests use it without a null check.
    VehicleComponent *_component = nullptr;
};

void tst_PX4FlightModes::initTestCase()
{
    VehicleTestSupport::initApplication("tst_PX4FlightModes");
    ScriptedVehicle::Options options;
    options.systemId = 75;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("PX4 flight modes link")));
    // Starts the vehicle without channel values; they are there only once a test calls _sendRc().
    _linked.scripted->flightState().rcChannels.clear();
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    // The six COM_FLTMODE values differ from each other, so the summary test would notice a slot
    // that shows its neighbour's mode. Slot 6 holds -1, the unassigned case.
    const QList<QPair<const char *, int>> ints = {{"SYS_AUTOSTART", 4001}, {"SYS_AUTOCONFIG", 0}, {"MAV_SYS_ID", 75},
                                                  {"RC_MAP_FLTMODE", 5},   {"RC_MAP_FLTM_BTN", 0}, {"RC5_MIN", 1000},
                                                  {"RC5_TRIM", 1500},      {"RC5_MAX", 2000},      {"COM_FLTMODE1", 2},
                                                  {"COM_FLTMODE2", 1},     {"COM_FLTMODE3", 0},    {"COM_FLTMODE4", 4},
                                                  {"COM_FLTMODE5", 5},     {"COM_FLTMODE6", -1}};
    for (const auto &[name, value] : ints) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
    }
    // Added apart from the others because the loop above declares everything as a 32-bit integer,
    // and this one is a float.
    _params->addParameter(QStringLiteral("RC5_REV"), MAV_PARAM_TYPE_REAL32, 1.0);
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
    // The controllers are built without being given a vehicle, so the linked one must have become
    // the active one first.
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == _linked.vehicle, 10000);
    for (const QVariant &entry : AutoPilotPlugin::forVehicle(_linked.vehicle)->vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(entry.value<QObject *>());
        if (component && component->name() == QLatin1String("Flight Modes")) {
            _component = component;
        }
    }
    // A failure here stops the whole run, which spares the later tests a null component.
    QVERIFY(_component);
    QCOMPARE(_component->setupSource(), QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4FlightModes.qml")));
}

void tst_PX4FlightModes::cleanupTestCase()
{
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_PX4FlightModes::liveChannelsGoStale()
{
    PX4FlightModesController controller;
    QVERIFY(controller.rcChannelValues().isEmpty());
    _sendRc(1900);
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives the
    // message time to arrive and be ignored.
    QTest::qWait(200);
    QVERIFY2(controller.rcChannelValues().isEmpty(), "values arrive only while monitoring");

    controller.setMonitorRc(true);
    // Sent again because the message from before monitoring was dropped, not kept for later.
    _sendRc(1900);
    // Until the message arrives the list is empty; value(4) is then an invalid variant that reads
    // as 0, and the check is simply repeated.
    QTRY_COMPARE_WITH_TIMEOUT(controller.rcChannelValues().value(4).toInt(), 1900, 10000);
    QCOMPARE(controller.rcChannelValues().count(), 8);
    QElapsedTimer sinceLast;
    // Started only after the values were seen, so slightly later than the message itself.
    sinceLast.start();
    // Two seconds without RC data: the values are gone; the next message brings them back.
    QTRY_VERIFY_WITH_TIMEOUT(controller.rcChannelValues().isEmpty(), 10000);
    // The late start makes the measured time a little shorter than the two seconds. The limit of
    // 1800 ms leaves 200 ms for that, and still fails if the values vanish much too soon.
    QVERIFY2(sinceLast.elapsed() >= 1800, qPrintable(QString::number(sinceLast.elapsed())));
    // Going stale does not end monitoring: setMonitorRc() is not called again, and the new value
    // still comes through.
    _sendRc(1200);
    QTRY_COMPARE_WITH_TIMEOUT(controller.rcChannelValues().value(4).toInt(), 1200, 10000);
}

void tst_PX4FlightModes::monitoringOffClearsAndStops()
{
    PX4FlightModesController controller;
    QSignalSpy monitorChanged(&controller, &PX4FlightModesController::monitorRcChanged);
    controller.setMonitorRc(true);
    // Setting the same state twice must not signal twice, hence the count of 1 below.
    controller.setMonitorRc(true);
    QCOMPARE(monitorChanged.count(), 1);
    _sendRc(1700);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.rcChannelValues().isEmpty(), 10000);
    // The list is emptied within this call, so the next line checks it without waiting.
    controller.setMonitorRc(false);
    QVERIFY(controller.rcChannelValues().isEmpty());
    _sendRc(1300);
    // Gives a message that was wrongly followed the time to show up.
    QTest::qWait(300);
    QVERIFY(controller.rcChannelValues().isEmpty());
}

void tst_PX4FlightModes::summaryBySelectionMethod()
{
    // Every slot shows its mode by name.
    QCOMPARE(flightModeSummaryLines(_component), QStringList({QStringLiteral("Mode selection: 5"), QStringLiteral("Flight Mode 1: Position"),
                                                              QStringLiteral("Flight Mode 2: Altitude"), QStringLiteral("Flight Mode 3: Manual"),
                                                              QStringLiteral("Flight Mode 4: Hold"), QStringLiteral("Flight Mode 5: Return"),
                                                              QStringLiteral("Flight Mode 6: Unassigned")}));
    // Buttons on channels 2, 4, ... 14: the first six are listed.
    QSignalSpy changed(_component, &VehicleComponent::summaryItemsChanged);
    // The mode channel has to be cleared, because it takes precedence over the buttons.
    _fact(QStringLiteral("RC_MAP_FLTMODE"))->setRawValue(0);
    // Bit n - 1 stands for channel n: 1 << 1 is channel 2 and 1 << 13 is channel 14. Seven bits
    // are set, one more than the six buttons that count, so channel 14 is missing from the line
    // below.
    _fact(QStringLiteral("RC_MAP_FLTM_BTN"))->setRawValue((1 << 1) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 11) | (1 << 13));
    // Two parameters were changed, so two change signals are awaited. After the first alone the
    // summary could still be that of neither method.
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 2, 5000);
    QCOMPARE(flightModeSummaryLines(_component).value(0), QStringLiteral("Mode selection: Buttons on Ch 2, Ch 4, Ch 6, Ch 8, Ch 10, Ch 12"));
    // Neither: only the muted line.
    _fact(QStringLiteral("RC_MAP_FLTM_BTN"))->setRawValue(0);
    QTRY_COMPARE_WITH_TIMEOUT(flightModeSummaryLines(_component), QStringList({QStringLiteral("Mode selection: Not assigned (muted)")}), 5000);
    // Puts the mode channel back to the value from initTestCase().
    _fact(QStringLiteral("RC_MAP_FLTMODE"))->setRawValue(5);
    // Seven lines again: one for the selection and one for each of the six slots.
    QTRY_COMPARE_WITH_TIMEOUT(flightModeSummaryLines(_component).count(), 7, 5000);
    // Looks at the value held by the vehicle, not the station's copy, so the test ends only when
    // the vehicle has the restored value.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("RC_MAP_FLTMODE")).toInt(), 5, 10000);
}

void tst_PX4FlightModes::buttonChannelsOfAMask()
{
    PX4FlightModesController controller;
    const int evenChannels = (1 << 1) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 11) | (1 << 13);
    // The channels come in rising order and stop after six; the seventh, 14, is reported by the
    // second method instead of being lost silently.
    QCOMPARE(controller.buttonChannels(evenChannels), QVariantList({2, 4, 6, 8, 10, 12}));
    QCOMPARE(controller.ignoredButtonChannels(evenChannels), QVariantList({14}));
    // Bits past channel 18 are ignored without a warning.
    QCOMPARE(controller.buttonChannels((1 << 18) | (1 << 20) | 1), QVariantList({1}));
    // Bits 18 and 20 would be channels 19 and 21. They are in neither list, so the user is not
    // warned about them; bit 0 is channel 1 and stays a button.
    QVERIFY(controller.ignoredButtonChannels((1 << 18) | (1 << 20) | 1).isEmpty());
    // The first argument is the mode channel, the second the button mask. With both set the
    // channel wins, and the mask matters only when the channel is 0.
    QCOMPARE(controller.selectionMethod(3, 5), QStringLiteral("switch"));
    QCOMPARE(controller.selectionMethod(0, 5), QStringLiteral("buttons"));
    QCOMPARE(controller.selectionMethod(0, 0), QStringLiteral("none"));
}

void tst_PX4FlightModes::modeChoicesWithExternalModes_data()
{
    QTest::addColumn<QString>("param");
    QTest::addColumn<QVariantList>("values");
    // The selected value decides whether an external mode that is not reported still gets a
    // choice.
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("expected");

    // For a flight mode slot, 100 is the first external mode, 101 the second and 102 the third.
    const QVariantList slotValues = {0, 100, 101, 102};
    // 100 takes the reported name "Survey". 101 has an empty name and 102 has no entry at all, and
    // as neither is selected both are left out.
    QTest::newRow("reported name replaces the text") << "COM_FLTMODE1" << slotValues << 0 << "Manual=0|Survey=100";
    // The selected 101 stays in the list with a note, so that the current setting can still be
    // shown; 102 is again left out.
    QTest::newRow("unreported, selected") << "COM_FLTMODE1" << slotValues << 101 << "Manual=0|Survey=100|External 2 (not running)=101";
    // For this parameter 23 is the first external mode and 24 the second. 100 is not an external
    // mode here, so it keeps its plain text "External 3" and is not dropped.
    QTest::newRow("boot mode counts from 23") << "COM_FLTMODE_BOOT" << QVariantList({0, 23, 24, 100}) << 24
                                              << "Manual=0|Survey=23|External 2 (not running)=24|External 3=100";
}

void tst_PX4FlightModes::modeChoicesWithExternalModes()
{
    QFETCH(QString, param);
    QFETCH(QVariantList, values);
    QFETCH(int, current);
    QFETCH(QString, expected);
    PX4FlightModesController controller;
    // Goes with the values by position: four texts for the four values of each case.
    const QStringList texts = {QStringLiteral("Manual"), QStringLiteral("External 1"), QStringLiteral("External 2"), QStringLiteral("External 3")};
    // The position is the number of the external mode, counted from 0. The second name is empty,
    // which stands for a mode that is not reported.
    const QStringList external = {QStringLiteral("Survey"), QString()};
    QStringList got;
    for (const QVariant &choice : controller.modeChoices(param, texts, values, external, current)) {
        // Label and value are joined into one string, so a single comparison covers the choices,
        // their order and their values.
        got << choice.toMap().value(QStringLiteral("label")).toString() + QLatin1Char('=') + choice.toMap().value(QStringLiteral("value")).toString();
    }
    QCOMPARE(got.join(QLatin1Char('|')), expected);
    // The name of the current value is its choice's label.
    const QString name = controller.modeName(param, texts, values, external, current);
    // Also holds for the selected mode that is not running: modeName() must add the same note as
    // the list, or a label looked up by name would not be found.
    QVERIFY(got.contains(name + QLatin1Char('=') + QString::number(current)));
}

QTEST_GUILESS_MAIN(tst_PX4FlightModes)
#include "tst_PX4FlightModes.moc"
