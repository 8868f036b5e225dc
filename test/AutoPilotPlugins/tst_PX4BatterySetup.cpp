// The PX4 battery component and page controller with the scripted vehicle in its PX4 flavour over
// UDP loopback, which like PX4 leaves some battery parameters out of its list download: the
// set-up state and summary before and after those arrive, each missing name asked for once, a
// name the vehicle cannot answer never asked again on that connection, two batteries grouped in
// the summary, and DroneCAN filtering making the cell count and voltages matter.

#include "../Vehicle/VehicleTestSupport.h"
#include "Fact.h"
#include "PX4BatteryController.h"
#include "ParameterManager.h"
#include "ScriptedVehicleParameters.h"
#include "VehicleComponent.h"

#include <QtTest/QtTest>

namespace {

struct BatterySummaryEntry {
    QString value;
    VehicleSummaryState::State state = VehicleSummaryState::Normal;
    QString group;
};

BatterySummaryEntry batterySummaryEntry(const VehicleComponent *component, const QString &caption, const QString &group = QString())
{
    for (const VehicleSummaryItem &item : component->summaryItems()) {
        if (item.caption == caption && item.group == group) {
            return BatterySummaryEntry{item.value, item.state, item.group};
        }
    }
    return BatterySummaryEntry{QStringLiteral("<absent>"), VehicleSummaryState::Normal, QString()};
}

} // namespace

class tst_PX4BatterySetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void stateBeforeTheLateParameters();
    void missingNamesAskedForOnce();
    void lateParametersUpdateTheComponent();
    void twoBatteriesAreGrouped();
    void droneCanFilteringNeedsTheCells();
    void arrivalsHandedOnTogether();

private:
    Fact *_fact(const QString &name) { return _linked.vehicle->parameterManager()->getParameter(-1, name); }
    int _reads(const QString &name) const { return int(_params->readNames.count(name)); }

    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleParameters *_params = nullptr;
    VehicleComponent *_component = nullptr;
};

void tst_PX4BatterySetup::initTestCase()
{
    VehicleTestSupport::initApplication("tst_PX4BatterySetup");
    ScriptedVehicle::Options options;
    options.systemId = 74;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("PX4 battery link")));
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    const struct {
        const char *name;
        MAV_PARAM_TYPE type;
        QVariant value;
        bool listed;
    } parameters[] = {
        {"SYS_AUTOSTART", MAV_PARAM_TYPE_INT32, 4001, true}, {"SYS_AUTOCONFIG", MAV_PARAM_TYPE_INT32, 0, true},
        {"MAV_SYS_ID", MAV_PARAM_TYPE_INT32, 74, true},       {"BAT1_SOURCE", MAV_PARAM_TYPE_INT32, 0, true},
        {"BAT1_V_CHARGED", MAV_PARAM_TYPE_REAL32, 4.05, true}, {"BAT1_V_EMPTY", MAV_PARAM_TYPE_REAL32, 3.5, true},
        {"BAT2_SOURCE", MAV_PARAM_TYPE_INT32, -1, true},      {"BAT2_V_CHARGED", MAV_PARAM_TYPE_REAL32, 4.2, true},
        {"BAT2_V_EMPTY", MAV_PARAM_TYPE_REAL32, 3.6, true},   {"BAT2_N_CELLS", MAV_PARAM_TYPE_INT32, 4, true},
        {"UAVCAN_ENABLE", MAV_PARAM_TYPE_INT32, 0, true},     {"UAVCAN_SUB_BAT", MAV_PARAM_TYPE_INT32, 0, true},
        // Left out of the list download, as PX4 does for modules that are not running.
        {"BAT1_N_CELLS", MAV_PARAM_TYPE_INT32, 0, false},     {"BAT1_V_DIV", MAV_PARAM_TYPE_REAL32, 10.1, false},
        {"BAT1_A_PER_V", MAV_PARAM_TYPE_REAL32, 36.4, false},
    };
    for (const auto &parameter : parameters) {
        _params->addParameter(QString::fromLatin1(parameter.name), parameter.type, parameter.value);
        if (!parameter.listed) {
            _params->unlisted.insert(QString::fromLatin1(parameter.name));
        }
    }
    Vehicle *vehicle = _linked.vehicle;
    QVERIFY(vehicle);
    vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->parameterManager()->parametersReady(), 45000);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == vehicle, 10000);
    for (const QVariant &entry : AutoPilotPlugin::forVehicle(vehicle)->vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(entry.value<QObject *>());
        if (component && component->name() == QLatin1String("Battery")) {
            _component = component;
        }
    }
    QVERIFY(_component);
    QCOMPARE(_component->setupSource(), QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4BatteryComponent.qml")));
    QVERIFY(!vehicle->parameterManager()->parameterExists(-1, QStringLiteral("BAT1_N_CELLS")));
}

void tst_PX4BatterySetup::cleanupTestCase()
{
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_PX4BatterySetup::stateBeforeTheLateParameters()
{
    // Without a cell count the component counts as set up; one battery shown, captions without group.
    QVERIFY(_component->setupComplete());
    QVERIFY(batterySummaryEntry(_component, QStringLiteral("Battery Source")).value != QStringLiteral("<absent>"));
    QCOMPARE(batterySummaryEntry(_component, QStringLiteral("Battery Full")).value, formatFactValueWithUnits(_fact(QStringLiteral("BAT1_V_CHARGED"))));
    const BatterySummaryEntry cells = batterySummaryEntry(_component, QStringLiteral("Number of Cells"));
    QCOMPARE(cells.value, QStringLiteral("N/A"));
    QCOMPARE(cells.state, VehicleSummaryState::Muted);
    QCOMPARE(batterySummaryEntry(_component, QStringLiteral("Source"), QStringLiteral("Battery 2")).value, QStringLiteral("<absent>"));
}

void tst_PX4BatterySetup::missingNamesAskedForOnce()
{
    QSignalSpy setupChanged(_component, &VehicleComponent::setupCompleteChanged);
    PX4BatteryController controller;
    QSignalSpy pendingChanged(&controller, &PX4BatteryController::pendingParamsChanged);
    const QStringList names = {QStringLiteral("BAT1_SOURCE"), QStringLiteral("BAT1_N_CELLS"), QStringLiteral("BAT1_V_DIV"),
                               QStringLiteral("BAT1_A_PER_V"), QStringLiteral("BAT3_SOURCE")};
    controller.requestParameters(names);
    controller.requestParameters(names); // the same names again: nothing more is sent
    // A name the vehicle already has is not asked for.
    const QStringList pending = controller.pendingParams();
    QCOMPARE(QSet<QString>(pending.cbegin(), pending.cend()),
             QSet<QString>({QStringLiteral("BAT1_N_CELLS"), QStringLiteral("BAT1_V_DIV"), QStringLiteral("BAT1_A_PER_V"), QStringLiteral("BAT3_SOURCE")}));
    QVERIFY(!controller.parameterReady(QStringLiteral("BAT1_V_DIV")));
    QTRY_VERIFY_WITH_TIMEOUT(controller.parameterReady(QStringLiteral("BAT1_V_DIV")), 10000);
    // The unanswered one leaves the pending list after the read gives up.
    QTRY_VERIFY_WITH_TIMEOUT(controller.pendingParams().isEmpty(), 20000);
    QVERIFY(controller.addedParamCount() >= 3);
    QVERIFY(!controller.parameterReady(QStringLiteral("BAT3_SOURCE")));
    QVERIFY(PX4BatteryController::unansweredNames(_linked.vehicle->parameterManager()).contains(QStringLiteral("BAT3_SOURCE")));
    QCOMPARE(_reads(QStringLiteral("BAT1_SOURCE")), 0);
    QCOMPARE(_reads(QStringLiteral("BAT1_V_DIV")), 1);
    QCOMPARE(_reads(QStringLiteral("BAT1_N_CELLS")), 1);
    const int unansweredReads = _reads(QStringLiteral("BAT3_SOURCE"));
    QVERIFY(unansweredReads >= 1);
    QVERIFY(!pendingChanged.isEmpty());

    // The page opened again: nothing is asked for, the failed name neither.
    PX4BatteryController reopened;
    reopened.requestParameters(names);
    QVERIFY(reopened.pendingParams().isEmpty());
    QTest::qWait(200);
    QCOMPARE(_reads(QStringLiteral("BAT3_SOURCE")), unansweredReads);
    QCOMPARE(_reads(QStringLiteral("BAT1_V_DIV")), 1);

    // The late cell count (0 on a power module) makes battery 1 need setting up.
    QVERIFY(!setupChanged.isEmpty());
    QVERIFY(!_component->setupComplete());
}

void tst_PX4BatterySetup::lateParametersUpdateTheComponent()
{
    const BatterySummaryEntry cells = batterySummaryEntry(_component, QStringLiteral("Number of Cells"));
    QCOMPARE(cells.value, QStringLiteral("0"));
    QCOMPARE(cells.state, VehicleSummaryState::Attention);
    // A late parameter's later changes still reach the component.
    QSignalSpy setupChanged(_component, &VehicleComponent::setupCompleteChanged);
    _fact(QStringLiteral("BAT1_N_CELLS"))->setRawValue(4);
    QTRY_VERIFY_WITH_TIMEOUT(!setupChanged.isEmpty(), 5000);
    QVERIFY(_component->setupComplete());
    QCOMPARE(batterySummaryEntry(_component, QStringLiteral("Number of Cells")).state, VehicleSummaryState::Normal);
    _fact(QStringLiteral("BAT1_N_CELLS"))->setRawValue(0);
    QTRY_VERIFY_WITH_TIMEOUT(!_component->setupComplete(), 5000);
}

void tst_PX4BatterySetup::twoBatteriesAreGrouped()
{
    QSignalSpy summaryChanged(_component, &VehicleComponent::summaryItemsChanged);
    _fact(QStringLiteral("BAT2_SOURCE"))->setRawValue(2);
    QTRY_VERIFY_WITH_TIMEOUT(!summaryChanged.isEmpty(), 5000);
    QCOMPARE(batterySummaryEntry(_component, QStringLiteral("Battery Source")).value, QStringLiteral("<absent>"));
    QVERIFY(batterySummaryEntry(_component, QStringLiteral("Source"), QStringLiteral("Battery 1")).value != QStringLiteral("<absent>"));
    QCOMPARE(batterySummaryEntry(_component, QStringLiteral("Number of Cells"), QStringLiteral("Battery 1")).state, VehicleSummaryState::Attention);
    const BatterySummaryEntry second = batterySummaryEntry(_component, QStringLiteral("Number of Cells"), QStringLiteral("Battery 2"));
    QCOMPARE(second.value, QStringLiteral("4"));
    QCOMPARE(second.state, VehicleSummaryState::Normal);
    QCOMPARE(batterySummaryEntry(_component, QStringLiteral("Full"), QStringLiteral("Battery 2")).value, formatFactValueWithUnits(_fact(QStringLiteral("BAT2_V_CHARGED"))));
    _fact(QStringLiteral("BAT2_SOURCE"))->setRawValue(-1);
    QTRY_COMPARE_WITH_TIMEOUT(batterySummaryEntry(_component, QStringLiteral("Source"), QStringLiteral("Battery 2")).value, QStringLiteral("<absent>"), 5000);
}

void tst_PX4BatterySetup::droneCanFilteringNeedsTheCells()
{
    // An external battery is set up whatever its cells; filtered DroneCAN data needs them.
    _fact(QStringLiteral("BAT1_SOURCE"))->setRawValue(1);
    QTRY_VERIFY_WITH_TIMEOUT(_component->setupComplete(), 5000);
    _fact(QStringLiteral("UAVCAN_ENABLE"))->setRawValue(1);
    _fact(QStringLiteral("UAVCAN_SUB_BAT"))->setRawValue(2);
    QTRY_VERIFY_WITH_TIMEOUT(!_component->setupComplete(), 5000);
    // With filtering, a disabled battery 2 is listed too.
    QVERIFY(batterySummaryEntry(_component, QStringLiteral("Source"), QStringLiteral("Battery 2")).value != QStringLiteral("<absent>"));
    _fact(QStringLiteral("UAVCAN_SUB_BAT"))->setRawValue(1);
    QTRY_VERIFY_WITH_TIMEOUT(_component->setupComplete(), 5000);
}

void tst_PX4BatterySetup::arrivalsHandedOnTogether()
{
    // Settings arriving together reach the page as one change, not one change each (the page
    // rebuilds all its rows on every change).
    PX4BatteryController controller;
    QSignalSpy added(&controller, &PX4BatteryController::addedParamCountChanged);
    ParameterManager *manager = _linked.vehicle->parameterManager();
    const QStringList names = manager->parameterNames(_linked.vehicle->defaultComponentId());
    QVERIFY(names.size() >= 10);
    for (const QString &name : names) {
        emit manager->factAdded(_linked.vehicle->defaultComponentId(), manager->getParameter(-1, name));
    }
    QTRY_COMPARE_WITH_TIMEOUT(controller.addedParamCount(), int(names.size()), 5000);
    QCOMPARE(added.count(), 1);
}

QTEST_GUILESS_MAIN(tst_PX4BatterySetup)
#include "tst_PX4BatterySetup.moc"
