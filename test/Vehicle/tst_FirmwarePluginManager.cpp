/*
 * Checks which plugin FirmwarePluginManager picks for an autopilot and vehicle type, and that a
 * linked vehicle passes its traffic through that plugin. A factory made for the test adds one
 * autopilot class, served for quadrotors, and its plugin records the vehicles and message ids it
 * is handed. initTestCase creates the factory ahead of the application set-up, and the slots share
 * it and its plugin for the whole run. What the plugin has recorded therefore builds up until a
 * slot clears it.
 */
#include "FirmwarePlugin.h"
#include "FirmwarePluginManager.h"
#include "VehicleTestSupport.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace tst_FirmwarePluginManager_helpers {

// A family of its own autopilot class (one that no shipped factory serves) that serves copters
// only; it drops ATTITUDE messages and counts what it prepares and sends.
constexpr MAV_AUTOPILOT familyAutopilot = MAV_AUTOPILOT_SMACCMPILOT;

// Each override records or decides first and then calls the base class, so apart from the dropped
// message a vehicle gets the base plugin's behaviour.
class CopterOnlyPlugin : public FirmwarePlugin
{
    Q_OBJECT

public:
    using FirmwarePlugin::FirmwarePlugin;

    void prepareVehicle(Vehicle *vehicle) override
    {
        prepared.append(vehicle);
        FirmwarePlugin::prepareVehicle(vehicle);
    }
    bool filterIncomingMessage(Vehicle *vehicle, mavlink_message_t *message) override
    {
        if (message->msgid == MAVLINK_MSG_ID_ATTITUDE) {
            // Returning false drops the message. For other ids the base class decides.
            return false;
        }
        return FirmwarePlugin::filterIncomingMessage(vehicle, message);
    }
    void rewriteOutgoingMessage(Vehicle *vehicle, LinkInterface *outgoingLink, mavlink_message_t *message) override
    {
        // Noted before the base class may rewrite the message, so the list holds the ids as the
        // vehicle passed them in.
        outgoing.append(message->msgid);
        FirmwarePlugin::rewriteOutgoingMessage(vehicle, outgoingLink, message);
    }

    // These pointers serve for comparison and are not followed, as a vehicle may be gone while the
    // plugin lives on.
    QList<Vehicle *> prepared;
    QList<uint32_t> outgoing;
};

class CopterOnlyFactory : public FirmwarePluginFactory
{
    Q_OBJECT

public:
    FirmwarePlugin *firmwarePluginForAutopilot(MAV_AUTOPILOT autopilotType, MAV_TYPE vehicleType) override
    {
        // Null means that this family does not serve the vehicle type. The rover row in
        // choice_data expects the manager to answer with its generic plugin then.
        if ((autopilotType != familyAutopilot) || (vehicleType != MAV_TYPE_QUADROTOR)) {
            return nullptr;
        }
        // Made on the first request and kept, so later requests get the same pointer. The factory
        // owns it as its QObject parent.
        if (!plugin) {
            plugin = new CopterOnlyPlugin(this);
        }
        return plugin;
    }
    QList<MAV_AUTOPILOT> supportedFirmwareClasses() const override { return {familyAutopilot}; }

    // Stays null until the first quadrotor request of this family, so code that compares against
    // it has to allow for null.
    CopterOnlyPlugin *plugin = nullptr;
};

} // namespace tst_FirmwarePluginManager_helpers

class tst_FirmwarePluginManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void choice_data();
    void choice();
    void pluginHooksSeeTheVehicleTraffic();

private:
    tst_FirmwarePluginManager_helpers::CopterOnlyFactory *_factory = nullptr;
};

void tst_FirmwarePluginManager::initTestCase()
{
    // Registered before the manager first lists the families.
    _factory = new tst_FirmwarePluginManager_helpers::CopterOnlyFactory;
    VehicleTestSupport::initApplication("tst_FirmwarePluginManager");
}

void tst_FirmwarePluginManager::cleanup()
{
    // Runs after each slot and each data row, so no row starts with vehicles or links of the one
    // before.
    QVERIFY(VehicleTestSupport::resetStation());
}

void tst_FirmwarePluginManager::choice_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<bool>("familyPlugin");

    QTest::addColumn<bool>("genericPlugin");

    using tst_FirmwarePluginManager_helpers::familyAutopilot;
    QTest::newRow("family copter") << int(familyAutopilot) << int(MAV_TYPE_QUADROTOR) << true << false;
    QTest::newRow("family rover: not served") << int(familyAutopilot) << int(MAV_TYPE_GROUND_ROVER) << false << true;
    // False in both columns means a third plugin: neither the test's own nor the generic one.
    QTest::newRow("ArduPilot copter: its own family") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_QUADROTOR) << false << false;
    QTest::newRow("ArduPilot generic type") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_GENERIC) << false << true;
    QTest::newRow("PX4") << int(MAV_AUTOPILOT_PX4) << int(MAV_TYPE_QUADROTOR) << false << false;
    QTest::newRow("generic") << int(MAV_AUTOPILOT_GENERIC) << int(MAV_TYPE_FIXED_WING) << false << true;
}

void tst_FirmwarePluginManager::choice()
{
    QFETCH(int, autopilot);
    QFETCH(int, vehicleType);
    QFETCH(bool, familyPlugin);
    QFETCH(bool, genericPlugin);

    // The shipped families register at start-up, the test's own one after them.
    FirmwarePluginManager *manager = FirmwarePluginManager::instance();
    // The order counts too: the generic class comes last, even after the family that was
    // registered latest.
    QCOMPARE(manager->supportedFirmwareClasses(), (QList<MAV_AUTOPILOT>{MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_AUTOPILOT_PX4,
                                                                        tst_FirmwarePluginManager_helpers::familyAutopilot, MAV_AUTOPILOT_GENERIC}));
    QVERIFY(manager->isFirmwareClassSupported(MAV_AUTOPILOT_PX4));
    QVERIFY(!manager->isFirmwareClassSupported(MAV_AUTOPILOT_SLUGS));

    FirmwarePlugin *plugin = manager->firmwarePluginForAutopilot(static_cast<MAV_AUTOPILOT>(autopilot), static_cast<MAV_TYPE>(vehicleType));
    QVERIFY(plugin);
    // The same object on every call.
    QCOMPARE(manager->firmwarePluginForAutopilot(static_cast<MAV_AUTOPILOT>(autopilot), static_cast<MAV_TYPE>(vehicleType)), plugin);
    // Before the first family request _factory->plugin is null and matches no valid plugin, so
    // rows of other families give false in any order.
    const bool isFamily = (plugin == _factory->plugin) && plugin;
    QCOMPARE(isFamily, familyPlugin);
    // The generic plugin is recognised by asking for the generic pair and comparing pointers.
    QCOMPARE(plugin == manager->firmwarePluginForAutopilot(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC), genericPlugin);
}

// The vehicle takes its plugin from the manager: the plugin prepares it, may drop incoming
// messages before any handler sees them, and sees every message the vehicle sends.
void tst_FirmwarePluginManager::pluginHooksSeeTheVehicleTraffic()
{
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    options.autopilot = tst_FirmwarePluginManager_helpers::familyAutopilot;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    Vehicle *vehicle = linked.vehicle;
    tst_FirmwarePluginManager_helpers::CopterOnlyPlugin *plugin = _factory->plugin;
    QVERIFY(plugin);
    QCOMPARE(vehicle->firmwarePlugin(), plugin);
    // Exactly one entry: the vehicle was prepared once, and no slot before this one linked a
    // vehicle of this family.
    QCOMPARE(plugin->prepared, QList<Vehicle *>{vehicle});

    // Dropped by the plugin: the roll fact keeps its value and nobody hears of the message.
    QSignalSpy messages(vehicle, &Vehicle::mavlinkMessageReceived);
    const QVariant rollBefore = vehicle->roll()->rawValue();
    linked.scripted->sendAttitude(1.0f);
    // The text serves as a marker. It is sent after the attitude, so once it has arrived the
    // attitude has had its turn, and its absence from the list is proof and not a matter of
    // timing.
    linked.scripted->sendStatusText(QStringLiteral("after the attitude"));
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(messages.cbegin(), messages.cend(), [](const QList<QVariant> &args) {
                                 return args.at(0).value<mavlink_message_t>().msgid == MAVLINK_MSG_ID_STATUSTEXT;
                             }), 10000);
    for (const QList<QVariant> &args : std::as_const(messages)) {
        QVERIFY(args.at(0).value<mavlink_message_t>().msgid != MAVLINK_MSG_ID_ATTITUDE);
    }
    QCOMPARE(vehicle->roll()->rawValue(), rollBefore);

    // Connecting has already sent messages. Clearing the list ensures that a COMMAND_LONG found
    // below was sent after this point.
    plugin->outgoing.clear();
    vehicle->sendCommandLong(1, MAV_CMD_DO_SET_SERVO, false, 1.0f);
    QTRY_VERIFY_WITH_TIMEOUT(plugin->outgoing.contains(MAVLINK_MSG_ID_COMMAND_LONG), 10000);
}

QTEST_GUILESS_MAIN(tst_FirmwarePluginManager)
#include "tst_FirmwarePluginManager.moc"
