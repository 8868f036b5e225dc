// The MAVLink inspector: its message model fed with packed messages (instance entries, fields,
// decoding, selection, components, rates), the chart buckets and value axis on a manual clock,
// and the whole inspector against the scripted vehicle on UDP loopback: the streams it shows, the
// rate request round trip, and a vehicle that goes away while one of its fields is charted.

#include "MAVLinkChartBuckets.h"
#include "MAVLinkChartController.h"
#include "MAVLinkInspectorController.h"
#include "MOXMAVLinkMessage.h"
#include "MOXMAVLinkMessageField.h"
#include "MOXMAVLinkSystem.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleInspectorStreams.h"
#include "ScriptedVehicleMessages.h"
#include "../Vehicle/VehicleTestSupport.h"

#include <QtCharts/QLineSeries>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstring>
#include <random>
#include <memory>

namespace {

// The pack functions take a message's sequence number from the send state of the channel they are
// given. The helpers and tests here share this one channel, so the numbers run on across systems
// and tests; no check may rely on a sequence number.
constexpr uint8_t channel = MAVLINK_COMM_0;

// Packs a BATTERY_STATUS whose instance is `id`. The initializer sets the first voltage to 16000
// and leaves the other nine at zero. fieldValues reads that 16000 and the temperature of 2500
// back, so a change to either must be made there too.
mavlink_message_t battery(uint32_t sysId, uint8_t id)
{
    mavlink_message_t message{};
    uint16_t voltages[10] = {16000};
    uint16_t voltagesExt[4] = {};
    mavlink_msg_battery_status_pack_chan(sysId, 1, channel, &message, id, 0, 0, 2500, voltages, 1000, 500, 100, 80, 0, 1,
                                         voltagesExt, 0, 0);
    return message;
}

// The name is taken as a reference to exactly ten characters because the packer copies all ten. A
// shorter literal does not compile, which rules out reading past its end. No terminating zero is
// needed: the caller chooses the padding.
mavlink_message_t namedFloat(uint32_t sysId, const char (&name)[10], float value)
{
    mavlink_message_t message{};
    mavlink_msg_named_value_float_pack_chan(sysId, 1, channel, &message, 10, name, value);
    return message;
}

mavlink_message_t heartbeat(uint32_t sysId, uint8_t compId)
{
    mavlink_message_t message{};
    mavlink_msg_heartbeat_pack_chan(sysId, compId, channel, &message, 2, 3, 0, 0, 3);
    return message;
}

// Roll and boot time are what the tests vary. Pitch 0.25 and yaw 0.125 stay fixed and the three
// angular rates are zero, so a charted yaw is a flat line.
mavlink_message_t attitude(uint32_t sysId, float roll = 0.5f, uint32_t timeBootMs = 100)
{
    mavlink_message_t message{};
    mavlink_msg_attitude_pack_chan(sysId, 1, channel, &message, timeBootMs, roll, 0.25f, 0.125f, 0, 0, 0);
    return message;
}

// The buffer starts as zeros and takes at most 50 bytes. "hello" is thus followed by 45 zeros,
// while a text of 50 characters fills the field and has no terminating zero, the case one row of
// fieldValues is about. Longer text is cut at 50.
mavlink_message_t statusText(uint32_t sysId, const QByteArray &text)
{
    char bytes[50] = {};
    std::memcpy(bytes, text.constData(), qMin<qsizetype>(text.size(), 50));
    mavlink_message_t message{};
    mavlink_msg_statustext_pack_chan(sysId, 1, channel, &message, 6, bytes, 0, 0);
    return message;
}

// Linear search by exact name, null when there is none. An array element is asked for with its
// index, as in "q[0]". The message itself must not be null, unlike the system passed to
// messageNamed, so tests that are not sure of the entry check it first.
MOXMAVLinkMessageField *fieldNamed(const MOXMAVLinkMessage *message, const QString &name)
{
    for (int i = 0; i < message->fields()->count(); ++i) {
        auto *field = static_cast<MOXMAVLinkMessageField *>(message->fields()->objectAt(i));
        if (field->name() == name) {
            return field;
        }
    }
    return nullptr;
}

// Finds an entry by its full shown name, instance included, as in "BATTERY_STATUS [1]". A null
// system gives null instead of a crash, which lets a test poll with
// `messageNamed(controller._findSystem(22), ...)` before the system has appeared. When two
// components send a message of the same name, the first row wins.
MOXMAVLinkMessage *messageNamed(const MOXMAVLinkSystem *system, const QString &name)
{
    if (!system) {
        return nullptr;
    }
    for (QObject *object : system->messages()->objectList()) {
        auto *message = static_cast<MOXMAVLinkMessage *>(object);
        if (message->name() == name) {
            return message;
        }
    }
    return nullptr;
}

// Names in list order, so comparing the result with a full list checks the order and the absence
// of extra entries as well as the names.
QStringList messageNames(const MOXMAVLinkSystem *system)
{
    QStringList names;
    for (QObject *object : system->messages()->objectList()) {
        names.append(static_cast<MOXMAVLinkMessage *>(object)->name());
    }
    return names;
}

/// A clock the charts read in tests; moved by hand.
struct ManualChartClock {
    double nowMs = 1000.0;
    // The callback holds `this`, so the object must stay where it is while charts can read the
    // clock. The setter is static: one clock serves all charts in the process, and two of these
    // objects must not be alive together, since the end of one would take the other's callback
    // away.
    ManualChartClock() { MAVLinkChartController::setClockForTesting([this]() { return nowMs; }); }
    // An empty function replaces the callback, so that no later chart calls into a destroyed
    // object.
    ~ManualChartClock() { MAVLinkChartController::setClockForTesting({}); }
};

/// An inspector that has seen one ATTITUDE of system 1, and a chart 600 pixels wide with its roll
/// field charted, on a manual clock.
struct ChartedRoll {
    // Member order matters. The clock is in place before the chart is built and goes after it, and
    // the chart is destroyed before the inspector that holds the field it draws.
    ManualChartClock clock;
    MAVLinkInspectorController inspector;
    MOXMAVLinkMessageField *roll = nullptr;
    MAVLinkChartController chart;
    QLineSeries series;

    // The message has to come first, because the field to be charted exists only once an ATTITUDE
    // has arrived. That message's roll of 0.5 precedes addSeries and so is not part of the line.
    // The "constant" row of valueAxis depends on this: three samples of 3 must give an axis from 2
    // to 4, which a 0.5 in the data would stretch downwards.
    ChartedRoll()
    {
        inspector._receiveMessage(nullptr, attitude(1));
        roll = fieldNamed(messageNamed(inspector._findSystem(1), QStringLiteral("ATTITUDE")), QStringLiteral("roll"));
        chart.setInspectorController(&inspector);
        chart.setPlotPixelWidth(600);
        chart.addSeries(roll, &series);
    }

    /// One ATTITUDE with `rollValue`, `afterMs` after the previous one.
    void receive(float rollValue, double afterMs)
    {
        // The clock moves before the message is handed over, so the sample falls at the new time.
        // The other way round it would be charted `afterMs` too early.
        clock.nowMs += afterMs;
        inspector._receiveMessage(nullptr, attitude(1, rollValue));
    }
};

} // namespace

// Three groups of tests share this class. The model and chart tests call `_receiveMessage`
// directly with a null first argument, so no socket is involved, and they move time or rate ticks
// by hand. The vehicle tests go through a UDP link and wait with timeouts. Each test builds its
// own controller; what outlives a test function is `_linked`.
class tst_MAVLinkInspector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after each test function and, for a test with data, after each row. The
    // four rows of setRateRoundTrip can therefore all use system 22 and start without rates left
    // over from the row before.
    void cleanup();

    // Message model.
    void instanceEntries();
    void fieldsOfArraysAndStrings();
    void fieldValues_data();
    void fieldValues();
    void selectionFollowsItsMessage();
    void componentsInArrivalOrder();
    void ratesSmoothOverTicks();
    void systemsAndActiveSystem();

    // Charts.
    void bucketLayout_data();
    void bucketLayout();
    void valueAxis_data();
    void valueAxis();
    void fixedRangeStopsTracking();
    void widthOrScaleChangeRestartsLines();
    void lastFieldRemovedStopsRefresh();
    void extentForgetsPointsThatLeftTheRing();
    void largeValuesBesideSmallOnes();

    // With the scripted vehicle.
    void vehicleStreams();
    void setRateRoundTrip_data();
    void setRateRoundTrip();
    void vehicleGoneWhileCharted();
    void vehicleArrivesForInspectedSystem();

private:
    /// A scripted vehicle that answers commands and message-rate requests and sends the inspector
    /// streams; the controller must exist before it, so that the vehicle's rate reports reach it.
    VehicleTestSupport::LinkedVehicle *_startVehicle(uint32_t systemId);
    /// The scripted vehicle of `_startVehicle` on its own UDP link, before its first heartbeat;
    /// null when the link or the vehicle's socket could not be set up.
    static std::unique_ptr<VehicleTestSupport::LinkedVehicle> _scriptedOnLink(const ScriptedVehicle::Options &options);

    // Holds the vehicles until cleanup(), which runs after the test function has returned, so a
    // controller on the test's stack is gone before them. The elements are pointers, so what
    // `_startVehicle` returned stays valid when the vector grows.
    std::vector<std::unique_ptr<VehicleTestSupport::LinkedVehicle>> _linked;
};

void tst_MAVLinkInspector::initTestCase()
{
    VehicleTestSupport::initApplication("tst_MAVLinkInspector");
}

void tst_MAVLinkInspector::cleanup()
{
    // The scripted vehicles go first, so that they no longer send to the station while it is being
    // reset.
    _linked.clear();
    QVERIFY(VehicleTestSupport::resetStation());
}

void tst_MAVLinkInspector::instanceEntries()
{
    MAVLinkInspectorController controller;
    // The two names are padded in the two ways a sender may choose, spaces and zeros. Both must
    // end up bare in the entry's name, "[rpm]" and "[temp]"; a kept space would show in the name
    // and would make a separate instance of the same value.
    const char rpm[10] = {'r', 'p', 'm', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    const char temp[10] = {'t', 'e', 'm', 'p', 0, 0, 0, 0, 0, 0};
    controller._receiveMessage(nullptr, battery(7, 0));
    controller._receiveMessage(nullptr, battery(7, 1));
    controller._receiveMessage(nullptr, battery(7, 1));
    controller._receiveMessage(nullptr, namedFloat(7, rpm, 1.0f));
    controller._receiveMessage(nullptr, namedFloat(7, temp, 2.0f));
    controller._receiveMessage(nullptr, namedFloat(7, rpm, 3.0f));

    MOXMAVLinkSystem *system = controller._findSystem(7);
    QVERIFY(system);
    QCOMPARE(messageNames(system), (QStringList{QStringLiteral("BATTERY_STATUS [0]"), QStringLiteral("BATTERY_STATUS [1]"),
                                                QStringLiteral("NAMED_VALUE_FLOAT [rpm]"), QStringLiteral("NAMED_VALUE_FLOAT [temp]")}));
    // Two, because the message that creates an entry counts as its first and the repeat updates
    // the same entry. The rpm count below has a message of another instance between its two, so
    // entries are matched by instance and not by the last one seen.
    QCOMPARE(messageNamed(system, QStringLiteral("BATTERY_STATUS [1]"))->count(), 2u);
    QCOMPARE(messageNamed(system, QStringLiteral("NAMED_VALUE_FLOAT [rpm]"))->count(), 2u);
    QCOMPARE(messageNamed(system, QStringLiteral("NAMED_VALUE_FLOAT [rpm]"))->instanceValue(), QStringLiteral("rpm"));

    mavlink_message_t debug{};
    mavlink_msg_debug_pack_chan(7, 1, channel, &debug, 1, 4, 2.0f);
    QCOMPARE(MOXMAVLinkMessage::computeInstanceValue(debug), QStringLiteral("4"));
    // A message type without an instance field gives an empty string, so repeated ATTITUDE
    // messages of one component share one entry, without brackets in its name.
    QCOMPARE(MOXMAVLinkMessage::computeInstanceValue(attitude(7)), QString());
}

void tst_MAVLinkInspector::fieldsOfArraysAndStrings()
{
    mavlink_message_t target{};
    const float q[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    mavlink_msg_attitude_target_pack_chan(1, 1, channel, &target, 5, 0, q, 0, 0, 0, 0.5f);
    MOXMAVLinkMessage message(target, QString());
    for (int i = 0; i < 4; ++i) {
        MOXMAVLinkMessageField *element = fieldNamed(&message, QStringLiteral("q[%1]").arg(i));
        QVERIFY2(element, qPrintable(QStringLiteral("q[%1]").arg(i)));
        QCOMPARE(element->type(), QStringLiteral("float"));
    }
    // A numeric array is split into elements and has no field for the whole, since a chart line
    // needs a single number per message. A char array is the opposite case: one field holding the
    // whole text, as checked below.
    QVERIFY(!fieldNamed(&message, QStringLiteral("q")));
    QCOMPARE(fieldNamed(&message, QStringLiteral("q[0]"))->label(), QStringLiteral("ATTITUDE_TARGET: q[0]"));

    MOXMAVLinkMessage text(statusText(1, "hello"), QString());
    MOXMAVLinkMessageField *field = fieldNamed(&text, QStringLiteral("text"));
    QVERIFY(field);
    QCOMPARE(field->type(), QStringLiteral("char"));
    QVERIFY(field->selectable());
    // Selecting the message decodes it. The text field counts as selectable before this and as not
    // selectable after it, so the check on the line above has to stay ahead of this call.
    text.setSelected(true);
    QVERIFY(!field->selectable());
    QCOMPARE(field->value(), QStringLiteral("hello"));

    // An id the tables do not know: an entry without name or fields that still counts.
    mavlink_message_t unknown = attitude(1);
    // The message is packed as a normal ATTITUDE and its id replaced afterwards, as there is no
    // pack function for an id without a definition. The payload stays in place but cannot be
    // interpreted.
    unknown.msgid = 0xFFFFF0;
    MOXMAVLinkMessage nameless(unknown, QString());
    QVERIFY(nameless.name().isEmpty());
    QCOMPARE(nameless.fields()->count(), 0);
    nameless.update(unknown);
    QCOMPARE(nameless.count(), 2u);
}

// `messageKind` tells fieldValues which message to pack. A kind beginning with "attitude" carries
// the roll value in the rest of its text, so a new float case needs just a row here and no new
// branch there.
void tst_MAVLinkInspector::fieldValues_data()
{
    QTest::addColumn<QByteArray>("messageKind");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("value");

    // A string that fills its array carries no terminating zero and is shown whole.
    QTest::newRow("statustext of 50 characters") << QByteArray("statustext50") << QStringLiteral("text")
                                                 << QStringLiteral("12345678901234567890123456789012345678901234567890");
    QTest::newRow("statustext with markup") << QByteArray("statustextMarkup") << QStringLiteral("text")
                                            << QStringLiteral("<b>x</b>");
    QTest::newRow("param id of 16 characters") << QByteArray("param16") << QStringLiteral("param_id")
                                               << QStringLiteral("ABCDEFGHIJKLMNOP");
    // The expected text is in UTC, whatever the time zone of the machine: 2023-11-14 22:13:20 is
    // 1,700,000,000 seconds after the start of 1970. The boot time row reads 01:02:03, which is
    // 3600 + 120 + 3 = 3723 seconds. Both depend on the constants of
    // ScriptedVehicleInspectorStreams, which vehicleStreams expects to see as well.
    QTest::newRow("system time as UTC date") << QByteArray("systemTime") << QStringLiteral("time_unix_usec")
                                             << QStringLiteral("2023 11 14 22:13:20");
    QTest::newRow("boot time as UTC time of day") << QByteArray("systemTime") << QStringLiteral("time_boot_ms")
                                                  << QStringLiteral("01:02:03");
    // A float32 reads with the fewest digits that give the same float back.
    QTest::newRow("float one third") << QByteArray("attitude0.33333334") << QStringLiteral("roll") << QStringLiteral("0.33333334");
    // 0.1 has no exact float. Widened to double and printed with a double's digits it would read
    // 0.10000000149011612, which is what this row guards against.
    QTest::newRow("float one tenth") << QByteArray("attitude0.1") << QStringLiteral("roll") << QStringLiteral("0.1");
    QTest::newRow("float of seven digits") << QByteArray("attitude123456.7") << QStringLiteral("roll") << QStringLiteral("123456.7");
    QTest::newRow("float negative") << QByteArray("attitude-2.5") << QStringLiteral("roll") << QStringLiteral("-2.5");
    // In plain notation, as the operator reads a number.
    QTest::newRow("float ten") << QByteArray("attitude10") << QStringLiteral("roll") << QStringLiteral("10");
    // The usual general format would give 2e-05 here, and could give 1e+01 for the ten above.
    QTest::newRow("float small") << QByteArray("attitude0.00002") << QStringLiteral("roll") << QStringLiteral("0.00002");
    QTest::newRow("battery voltages element") << QByteArray("battery") << QStringLiteral("voltages[0]") << QStringLiteral("16000");
    // The raw integer as sent, with no scaling to a unit.
    QTest::newRow("signed integer") << QByteArray("battery") << QStringLiteral("temperature") << QStringLiteral("2500");
}

void tst_MAVLinkInspector::fieldValues()
{
    QFETCH(QByteArray, messageKind);
    QFETCH(QString, fieldName);
    QFETCH(QString, value);

    mavlink_message_t packed{};
    if (messageKind == "statustext50") {
        packed = statusText(1, "12345678901234567890123456789012345678901234567890");
    } else if (messageKind == "statustextMarkup") {
        packed = statusText(1, "<b>x</b>");
    } else if (messageKind == "param16") {
        // Sixteen characters with no room for a terminating zero. A string literal of this length
        // would not fit the array, hence the list of characters.
        const char id[16] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
        mavlink_msg_param_value_pack_chan(1, 1, channel, &packed, id, 1.0f, 9, 1, 0);
    } else if (messageKind == "systemTime") {
        mavlink_msg_system_time_pack_chan(1, 1, channel, &packed, ScriptedVehicleInspectorStreams::unixTimeUs,
                                          ScriptedVehicleInspectorStreams::bootTimeMs);
    } else if (messageKind.startsWith("attitude")) {
        // "attitude" has eight characters, so `mid(8)` leaves the number: "attitude-2.5" gives
        // "-2.5" and a roll of -2.5. Text that is not a number would become 0 without an error.
        packed = attitude(1, messageKind.mid(8).toFloat());
    } else {
        // This branch also takes any kind not matched above. A misspelt kind in a new row thus
        // packs a battery message and normally shows up as a field that cannot be found.
        packed = battery(1, 0);
    }
    MOXMAVLinkMessage message(packed, QString());
    // Must come before the value is read: fields of an unselected message are not decoded and
    // their value is empty, as selectionFollowsItsMessage checks.
    message.setSelected(true);
    MOXMAVLinkMessageField *field = fieldNamed(&message, fieldName);
    QVERIFY(field);
    QCOMPARE(field->value(), value);
}

void tst_MAVLinkInspector::selectionFollowsItsMessage()
{
    MAVLinkInspectorController controller;
    controller._receiveMessage(nullptr, statusText(3, "a"));
    MOXMAVLinkSystem *system = controller._findSystem(3);
    QVERIFY(system);
    // The first message of a system is selected without any call, so a new system shows values at
    // once.
    QCOMPARE(system->selected(), 0);
    QVERIFY(system->selectedMsg()->selected());
    QCOMPARE(fieldNamed(system->selectedMsg(), QStringLiteral("text"))->value(), QStringLiteral("a"));

    // ATTITUDE sorts before STATUSTEXT: the selection stays on STATUSTEXT, one row further down.
    QSignalSpy selectedChanges(system, &MOXMAVLinkSystem::selectedChanged);
    controller._receiveMessage(nullptr, attitude(3));
    // The selection is reported as a row number. ATTITUDE is inserted at row 0 and pushes
    // STATUSTEXT from 0 to 1, so the number has to change for the selected message to stay the
    // same. The spy expects one signal for that, not one for the insertion and another for the
    // correction.
    QCOMPARE(system->selected(), 1);
    QCOMPARE(system->selectedMsg()->name(), QStringLiteral("STATUSTEXT"));
    QCOMPARE(selectedChanges.count(), 1);

    // Only the selected message is decoded as it arrives.
    controller._receiveMessage(nullptr, attitude(3, 0.75f));
    controller._receiveMessage(nullptr, statusText(3, "b"));
    QCOMPARE(fieldNamed(system->selectedMsg(), QStringLiteral("text"))->value(), QStringLiteral("b"));
    MOXMAVLinkMessage *attitudeEntry = messageNamed(system, QStringLiteral("ATTITUDE"));
    // Two ATTITUDE messages have arrived by now, yet the value is still empty: the entry was not
    // selected at either time.
    QVERIFY(fieldNamed(attitudeEntry, QStringLiteral("roll"))->value().isEmpty());

    // No message arrives between this call and the checks. The 0.75 comes from the last ATTITUDE
    // received, so an unselected entry must keep its latest message and decode it when selected.
    system->setSelected(0);
    QVERIFY(attitudeEntry->selected());
    QCOMPARE(fieldNamed(attitudeEntry, QStringLiteral("roll"))->value(), QStringLiteral("0.75"));
    QVERIFY(!messageNamed(system, QStringLiteral("STATUSTEXT"))->selected());

    // Out of range: ignored.
    system->setSelected(5);
    system->setSelected(-1);
    QCOMPARE(system->selected(), 0);
}

void tst_MAVLinkInspector::componentsInArrivalOrder()
{
    MAVLinkInspectorController controller;
    // Components 1, 191 and 1 again. The third heartbeat updates the entry of the first, so two
    // entries and two component ids are expected, not three.
    controller._receiveMessage(nullptr, heartbeat(4, 1));
    controller._receiveMessage(nullptr, heartbeat(4, 191));
    controller._receiveMessage(nullptr, heartbeat(4, 1));
    MOXMAVLinkSystem *system = controller._findSystem(4);
    QCOMPARE(system->messages()->count(), 2);
    QCOMPARE(system->compIDs(), (QList<int>{1, 191}));
    // "Comp All" takes the first place, so this list is one longer than `compIDs()`: the text at
    // index i + 1 belongs to the id at index i.
    QCOMPARE(system->compIDsStr(), (QStringList{QStringLiteral("Comp All"), QStringLiteral("Comp 1"), QStringLiteral("Comp 191")}));
    // The newer stream of an equal name goes first.
    QCOMPARE(static_cast<MOXMAVLinkMessage *>(system->messages()->objectAt(0))->compId(), 191u);
}

void tst_MAVLinkInspector::ratesSmoothOverTicks()
{
    MAVLinkInspectorController controller;
    controller._receiveMessage(nullptr, attitude(1));
    MOXMAVLinkMessage *message = messageNamed(controller._findSystem(1), QStringLiteral("ATTITUDE"));
    // The first tick sees the ten messages of the first second (the first one made the entry).
    for (int i = 0; i < 9; ++i) {
        controller._receiveMessage(nullptr, attitude(1));
    }
    // Each tick keeps a fifth of the old rate and adds four fifths of the messages counted since
    // the last tick. With ten messages a tick: 0.8 x 10 = 8, then 0.2 x 8 + 8 = 9.6, then 0.2 x
    // 9.6 + 8 = 9.92, closing in on 10.
    const QList<double> expected{8.0, 9.6, 9.92};
    for (int tick = 0; tick < expected.size(); ++tick) {
        if (tick > 0) {
            for (int i = 0; i < 10; ++i) {
                controller._receiveMessage(nullptr, attitude(1));
            }
        }
        // The tick is called by hand. The test does not run the event loop, so no timer can add a
        // tick of its own and upset the sequence.
        controller._refreshFrequency();
        QVERIFY2(qAbs(message->actualRateHz() - expected.at(tick)) < 1e-9,
                 qPrintable(QStringLiteral("tick %1: %2").arg(tick).arg(message->actualRateHz())));
    }
    // A stream that stops decays by a factor of five each second.
    controller._refreshFrequency();
    QVERIFY(qAbs(message->actualRateHz() - 9.92 * 0.2) < 1e-9);
}

void tst_MAVLinkInspector::systemsAndActiveSystem()
{
    MAVLinkInspectorController controller;
    QSignalSpy activeChanges(&controller, &MAVLinkInspectorController::activeSystemChanged);
    controller._receiveMessage(nullptr, attitude(2));
    // The first system seen becomes the active one by itself. System 9 below must not take its
    // place, so up to the count check there has been one change signal.
    QCOMPARE(controller.activeSystem(), controller._findSystem(2));
    controller._receiveMessage(nullptr, attitude(9));
    QCOMPARE(controller.activeSystem()->id(), 2u);
    QCOMPARE(controller.systemNames(), (QStringList{QStringLiteral("System 2"), QStringLiteral("System 9")}));
    QCOMPARE(activeChanges.count(), 1);

    // Choosing the system that is already active is not a change and sends no signal.
    controller.setActiveSystem(2);
    QCOMPARE(activeChanges.count(), 1);
    controller.setActiveSystem(9);
    QCOMPARE(controller.activeSystem()->id(), 9u);
    QCOMPARE(activeChanges.count(), 2);
    // An unknown id is not ignored: it leaves no active system, where an out-of-range row given to
    // `setSelected` keeps the old selection.
    controller.setActiveSystem(77);
    QVERIFY(!controller.activeSystem());

    // Nothing to ask without an active system or vehicle: no crash, nothing sent.
    controller.setMessageInterval(4);
}

void tst_MAVLinkInspector::bucketLayout_data()
{
    QTest::addColumn<int>("plotWidth");
    QTest::addColumn<int>("scaleIndex");
    QTest::addColumn<double>("bucketMs");
    QTest::addColumn<int>("maxPoints");

    // A bucket covers one pixel of the plot, so its length is the window divided by the width:
    // 10000 / 600 = 16.67 ms. A closed bucket stores two points, hence 2 x 600 = 1200 at most. The
    // last row is the extreme case, a single bucket of 300000 ms with two points.
    QTest::newRow("600 px, 10 s") << 600 << 1 << 10000.0 / 600 << 1200;
    QTest::newRow("3840 px, 5 s") << 3840 << 0 << 5000.0 / 3840 << 7680;
    QTest::newRow("1 px, 5 min") << 1 << 5 << 300000.0 << 2;
}

void tst_MAVLinkInspector::bucketLayout()
{
    QFETCH(int, plotWidth);
    QFETCH(int, scaleIndex);
    QFETCH(double, bucketMs);
    QFETCH(int, maxPoints);

    ManualChartClock clock;
    MAVLinkInspectorController inspector;
    inspector._receiveMessage(nullptr, attitude(1));
    MOXMAVLinkMessage *message = messageNamed(inspector._findSystem(1), QStringLiteral("ATTITUDE"));
    MOXMAVLinkMessageField *roll = fieldNamed(message, QStringLiteral("roll"));

    MAVLinkChartController chart;
    chart.setInspectorController(&inspector);
    chart.setPlotPixelWidth(plotWidth);
    chart.setRangeXIndex(static_cast<quint32>(scaleIndex));
    QLineSeries series;
    chart.addSeries(roll, &series);
    QCOMPARE(roll->series(), &series);
    QVERIFY(message->fieldSelected());
    QVERIFY(qAbs(roll->buckets().bucketDurationMs() - bucketMs) < 1e-9);
    QCOMPARE(roll->buckets().bucketCount(), plotWidth);

    // Samples at 1 kHz for twice the window: never more than two points per pixel (plus the open
    // bucket's two in the series).
    const int samples = static_cast<int>(2 * inspector.timeScaleSpanMs(scaleIndex));
    // The window of 10 s gives 20000 steps of 1 ms. The 5 minute window would give 600000, so
    // there both the index and the clock advance by 37 at a time, about 16200 messages for the
    // same span. As 37 and 100 have no common divisor, `i % 100` still runs through all values
    // from 0 to 99.
    for (int i = 0; i < samples; i += (samples > 100000 ? 37 : 1)) {
        clock.nowMs += (samples > 100000 ? 37.0 : 1.0);
        inspector._receiveMessage(nullptr, attitude(1, static_cast<float>(i % 100)));
    }
    // Twice the window has filled the ring, and it holds no more.
    QCOMPARE(roll->buckets().storedPointCount(), maxPoints);
    chart._refreshSeries();
    QVERIFY(series.count() <= maxPoints + 2);
    QVERIFY(series.count() > 0);
    // Oldest first.
    const QList<QPointF> points = series.points();
    for (qsizetype i = 1; i < points.size(); ++i) {
        // Equal times are allowed, since a bucket contributes two points; going back in time is
        // not.
        QVERIFY(points.at(i).x() >= points.at(i - 1).x());
    }
}

void tst_MAVLinkInspector::valueAxis_data()
{
    QTest::addColumn<QList<float>>("values");
    QTest::addColumn<double>("axisMin");
    QTest::addColumn<double>("axisMax");

    // The axis leaves 5 % of the data's span free at both ends. From 0 to 100 that is 5, giving -5
    // to 105; from -30 to -10 the span is 20 and the margin 1, giving -31 to -9. A constant 3 has
    // no span to take a share of, and gets 1 on both sides.
    QTest::newRow("0 to 100") << QList<float>{0.0f, 25.0f, 100.0f, 50.0f} << -5.0 << 105.0;
    QTest::newRow("constant") << QList<float>{3.0f, 3.0f, 3.0f} << 2.0 << 4.0;
    QTest::newRow("negative") << QList<float>{-10.0f, -30.0f} << -31.0 << -9.0;
}

void tst_MAVLinkInspector::valueAxis()
{
    QFETCH(QList<float>, values);
    QFETCH(double, axisMin);
    QFETCH(double, axisMax);

    ChartedRoll charted;
    MAVLinkChartController &chart = charted.chart;
    for (float value : values) {
        // At 600 pixels and the initial 5 s window a bucket lasts 8.33 ms, so samples 100 ms apart
        // fall in different buckets. In the "negative" row the lowest value comes last and its
        // bucket is still open at the refresh; the axis has to include it all the same.
        charted.receive(value, 100.0);
    }
    chart._refreshSeries();
    QVERIFY2(qAbs(chart.rangeYMin() - axisMin) < 1e-6, qPrintable(QString::number(chart.rangeYMin())));
    QVERIFY2(qAbs(chart.rangeYMax() - axisMax) < 1e-6, qPrintable(QString::number(chart.rangeYMax())));
}

void tst_MAVLinkInspector::fixedRangeStopsTracking()
{
    ChartedRoll charted;
    MAVLinkChartController &chart = charted.chart;

    chart.setRangeYIndex(4);  // "10"
    QCOMPARE(chart.rangeYMin(), -10.0);
    QCOMPARE(chart.rangeYMax(), 10.0);
    // Both 500 and -200 lie far outside the fixed range, so an axis that still followed the data
    // would be sure to move.
    for (float value : {0.0f, 500.0f, -200.0f}) {
        charted.receive(value, 50.0);
    }
    chart._refreshSeries();
    QCOMPARE(chart.rangeYMin(), -10.0);
    QCOMPARE(chart.rangeYMax(), 10.0);

    // Back to "Auto": nothing at once, the next samples and refresh scale the axis again.
    chart.setRangeYIndex(0);
    QCOMPARE(chart.rangeYMax(), 10.0);
    for (float value : {0.0f, 100.0f}) {
        charted.receive(value, 50.0);
    }
    chart._refreshSeries();
    QVERIFY(chart.rangeYMax() > 10.0);

    // An index past the table is refused.
    chart.setRangeYIndex(42);
    QCOMPARE(chart.rangeYIndex(), 0u);
}

void tst_MAVLinkInspector::widthOrScaleChangeRestartsLines()
{
    ChartedRoll charted;
    MAVLinkChartController &chart = charted.chart;
    MOXMAVLinkMessageField *roll = charted.roll;
    // Feeds 200 samples 20 ms apart, 4 s in all, which fits in the 5 s window. The spacing is
    // longer than a bucket of 8.33 ms or 16.67 ms, so buckets close and there are stored points
    // for the next change to drop.
    auto feed = [&charted]() {
        for (int i = 0; i < 200; ++i) {
            charted.receive(static_cast<float>(i), 20.0);
        }
    };

    feed();
    QVERIFY(roll->buckets().storedPointCount() > 0);
    chart.setPlotPixelWidth(300);
    // The width is checked after a refresh, while the new time scale below is checked straight
    // after the call. The refresh must not bring old points back: they were gathered in buckets of
    // 8.33 ms and the new ones last 5000 / 300 = 16.67 ms.
    chart._refreshSeries();
    QCOMPARE(roll->buckets().storedPointCount(), 0);
    QCOMPARE(roll->buckets().bucketCount(), 300);
    QVERIFY(qAbs(roll->buckets().bucketDurationMs() - 5000.0 / 300) < 1e-9);

    feed();
    QVERIFY(roll->buckets().storedPointCount() > 0);
    QSignalSpy windowChanges(&chart, &MAVLinkChartController::rangeXMinChanged);
    chart.setRangeXIndex(2);
    QCOMPARE(chart.rangeXMs(), 30000u);
    QCOMPARE(chart.rangeXMax() - chart.rangeXMin(), 30000.0);
    // One signal for the whole change of scale, although it moves the window and restarts the
    // lines.
    QCOMPARE(windowChanges.count(), 1);
    QCOMPARE(roll->buckets().storedPointCount(), 0);
}

void tst_MAVLinkInspector::lastFieldRemovedStopsRefresh()
{
    MAVLinkInspectorController inspector;
    inspector._receiveMessage(nullptr, attitude(1));
    MOXMAVLinkMessage *message = messageNamed(inspector._findSystem(1), QStringLiteral("ATTITUDE"));
    MAVLinkChartController chart;
    chart.setInspectorController(&inspector);
    chart.setPlotPixelWidth(100);
    QLineSeries rollSeries;
    QLineSeries pitchSeries;
    chart.addSeries(fieldNamed(message, QStringLiteral("roll")), &rollSeries);
    chart.addSeries(fieldNamed(message, QStringLiteral("pitch")), &pitchSeries);
    QCOMPARE(chart.chartFields().size(), 2);
    QVERIFY(chart.refreshing());

    chart.delSeries(fieldNamed(message, QStringLiteral("roll")));
    // Both fields belong to the same message. Removing roll must leave the refresh running and the
    // message marked, because pitch is still charted; both flags drop with the last field.
    QVERIFY(chart.refreshing());
    QVERIFY(message->fieldSelected());
    chart.delSeries(fieldNamed(message, QStringLiteral("pitch")));
    QVERIFY(!chart.refreshing());
    QVERIFY(!message->fieldSelected());
    QCOMPARE(chart.chartFields().size(), 0);
    QVERIFY(!fieldNamed(message, QStringLiteral("pitch"))->series());
}

void tst_MAVLinkInspector::extentForgetsPointsThatLeftTheRing()
{
    // Every sample closes a bucket; the extent must always be that of the points still stored
    // plus the new sample, also after a spike has left the ring.
    MAVLinkChartBuckets buckets;
    // Eight buckets of 1 ms each, the same length as the step of `now` below. That is why a sample
    // closes a bucket every time and the ring turns over after about eight samples.
    buckets.reset(8, 1.0);
    // A fixed seed, so a failing index can be reproduced with the same standard library.
    std::mt19937 random(4711);
    std::uniform_real_distribution<double> values(-50.0, 50.0);
    double now = 0.0;
    for (int i = 0; i < 2000; ++i) {
        now += 1.0;
        // One spike of a million among values within 50 of zero. A few samples past index 300 it
        // has left the ring, and an extent that merely grew would keep showing it and fail from
        // there on.
        const double value = (i == 300) ? 1e6 : values(random);
        buckets.addSample(now, value, true);
        // The reference is worked out the slow way: start from the new sample, then go through all
        // points the ring returns. The running extent of the buckets has to agree within their own
        // tolerance, which allows it small differences but not a stale extreme.
        double lo = value;
        double hi = value;
        for (const QPointF &point : buckets.points(now)) {
            lo = qMin(lo, point.y());
            hi = qMax(hi, point.y());
        }
        QVERIFY2(qAbs(buckets.yMinimum() - lo) <= MAVLinkChartBuckets::tolerance, qPrintable(QString::number(i)));
        QVERIFY2(qAbs(buckets.yMaximum() - hi) <= MAVLinkChartBuckets::tolerance, qPrintable(QString::number(i)));
        QVERIFY(buckets.storedPointCount() <= 16);
    }
}

void tst_MAVLinkInspector::largeValuesBesideSmallOnes()
{
    // A boot time counter of about two thousand million milliseconds charted next to angles near
    // zero: the value axis spans both and every line keeps its points.
    ManualChartClock clock;
    MAVLinkInspectorController inspector;
    inspector._receiveMessage(nullptr, attitude(1));
    MOXMAVLinkMessage *message = messageNamed(inspector._findSystem(1), QStringLiteral("ATTITUDE"));
    MAVLinkChartController chart;
    chart.setInspectorController(&inspector);
    chart.setPlotPixelWidth(600);
    QLineSeries rollSeries;
    QLineSeries timeSeries;
    QLineSeries yawSeries;
    chart.addSeries(fieldNamed(message, QStringLiteral("roll")), &rollSeries);
    chart.addSeries(fieldNamed(message, QStringLiteral("time_boot_ms")), &timeSeries);
    chart.addSeries(fieldNamed(message, QStringLiteral("yaw")), &yawSeries);
    // As in the chart view: wide value labels leave a narrower plot.
    auto followLabels = [&chart]() {
        const bool wideLabels = qMax(qAbs(chart.rangeYMin()), qAbs(chart.rangeYMax())) > 1e6;
        chart.setPlotPixelWidth(wideLabels ? 562 : 600);
    };
    // The slot runs directly inside the call that moves the axis, so the plot width can change in
    // the middle of a refresh. A new width drops the stored points, so the lines can fill up only
    // if the width settles: once the axis passes a million it stays at 562. Flipping between 562
    // and 600 would keep emptying them and fail the check for 20 points.
    connect(&chart, &MAVLinkChartController::rangeYMinChanged, &chart, followLabels);
    connect(&chart, &MAVLinkChartController::rangeYMaxChanged, &chart, followLabels);
    constexpr uint32_t bootMs = 2079270932u;
    for (uint32_t i = 0; i < 40; ++i) {
        clock.nowMs += 100.0;
        inspector._receiveMessage(nullptr, attitude(1, 0.0f, bootMs + 100u * i));
        chart._refreshSeries();
    }
    QVERIFY2(chart.rangeYMin() <= 0.0, qPrintable(QString::number(chart.rangeYMin(), 'f')));
    // The last of the 40 samples has i = 39 and so a boot time of bootMs + 3900, the largest value
    // charted.
    QVERIFY2(chart.rangeYMax() >= bootMs + 3900.0, qPrintable(QString::number(chart.rangeYMax(), 'f')));
    QVERIFY(chart.rangeYMin() < chart.rangeYMax());
    for (QLineSeries *series : {&rollSeries, &timeSeries, &yawSeries}) {
        QVERIFY2(series->count() >= 20, qPrintable(series->name() + QString::number(series->count())));
        for (const QPointF &point : series->points()) {
            QVERIFY(point.y() >= chart.rangeYMin());
            QVERIFY(point.y() <= chart.rangeYMax());
        }
    }
    // Exact equality is intended. Around two thousand million a float can step only by 128, so
    // 2079274832 would become 2079274880; the value has to travel from message to chart without
    // passing through a float.
    QCOMPARE(timeSeries.points().last().y(), static_cast<double>(bootMs + 3900u));
}

std::unique_ptr<VehicleTestSupport::LinkedVehicle> tst_MAVLinkInspector::_scriptedOnLink(const ScriptedVehicle::Options &options)
{
    auto linked = std::make_unique<VehicleTestSupport::LinkedVehicle>();
    // The link comes first because the scripted vehicle needs its local port below. The handlers
    // are installed before the socket starts, so they are there for the first message exchanged.
    linked->config = VehicleTestSupport::connectUdp(QStringLiteral("Inspector link %1").arg(options.systemId));
    if (!linked->config) {
        return nullptr;
    }
    linked->scripted = std::make_unique<ScriptedVehicle>(options);
    (void) ScriptedVehicleCommands::install(*linked->scripted);
    (void) ScriptedVehicleMessages::install(*linked->scripted);
    (void) ScriptedVehicleInspectorStreams::install(*linked->scripted);
    // On failure the local pointer is destroyed on return, so the caller gets null and nothing
    // half set up.
    if (!linked->scripted->startUdp(static_cast<UDPConfiguration *>(linked->config.get())->localPort())) {
        return nullptr;
    }
    return linked;
}

VehicleTestSupport::LinkedVehicle *tst_MAVLinkInspector::_startVehicle(uint32_t systemId)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    std::unique_ptr<VehicleTestSupport::LinkedVehicle> linked = _scriptedOnLink(options);
    if (!linked) {
        return nullptr;
    }
    // The first heartbeat is sent by hand, so the wait does not depend on the vehicle's own
    // interval. qWaitFor keeps processing events meanwhile, which the link needs to deliver it.
    linked->scripted->sendHeartbeat();
    if (!QTest::qWaitFor([systemId]() { return MultiVehicleManager::instance()->getVehicleById(systemId) != nullptr; }, 10000)) {
        return nullptr;
    }
    linked->vehicle = MultiVehicleManager::instance()->getVehicleById(systemId);
    // Ownership passes to `_linked` only once the station knows the vehicle. After an earlier
    // return the scripted vehicle is destroyed and the caller must check for null. The returned
    // pointer is valid until `_linked` is cleared.
    _linked.push_back(std::move(linked));
    return _linked.back().get();
}

void tst_MAVLinkInspector::vehicleStreams()
{
    MAVLinkInspectorController controller;
    VehicleTestSupport::LinkedVehicle *linked = _startVehicle(21);
    QVERIFY(linked);
    QTRY_VERIFY_WITH_TIMEOUT(controller._findSystem(21), 10000);
    MOXMAVLinkSystem *system = controller._findSystem(21);
    QTRY_VERIFY_WITH_TIMEOUT(messageNamed(system, QStringLiteral("BATTERY_STATUS [0]")) && messageNamed(system, QStringLiteral("BATTERY_STATUS [1]"))
                                 && messageNamed(system, QStringLiteral("NAMED_VALUE_FLOAT [rpm]"))
                                 && messageNamed(system, QStringLiteral("SYSTEM_TIME")) && messageNamed(system, QStringLiteral("STATUSTEXT")),
                             10000);
    QCOMPARE(controller.activeSystem(), system);

    // Rows shift when a message of a new name is inserted, so the row is looked up right before it
    // is used. No events are processed between the two lines, and the index cannot go out of date.
    const int timeIndex = static_cast<int>(system->messages()->objectList().indexOf(messageNamed(system, QStringLiteral("SYSTEM_TIME"))));
    system->setSelected(timeIndex);
    MOXMAVLinkMessage *systemTime = system->selectedMsg();
    QCOMPARE(systemTime->name(), QStringLiteral("SYSTEM_TIME"));
    QCOMPARE(fieldNamed(systemTime, QStringLiteral("time_unix_usec"))->value(), QStringLiteral("2023 11 14 22:13:20"));
    QCOMPARE(fieldNamed(systemTime, QStringLiteral("time_boot_ms"))->value(), QStringLiteral("01:02:03"));

    // Vehicle text reaches the model untouched (the page shows it as plain text), all 50 characters.
    MOXMAVLinkMessage *text = messageNamed(system, QStringLiteral("STATUSTEXT"));
    system->setSelected(static_cast<int>(system->messages()->objectList().indexOf(text)));
    QCOMPARE(fieldNamed(text, QStringLiteral("text"))->value(), QString::fromLatin1(ScriptedVehicleInspectorStreams::statusText));

    // ATTITUDE at 10 Hz: after a few ticks the smoothed rate is near 10 (a loaded machine may
    // shift a message or two across a tick).
    MOXMAVLinkMessage *attitudeEntry = messageNamed(system, QStringLiteral("ATTITUDE"));
    QVERIFY(attitudeEntry);
    // Smoothing starts from zero: a full second of ten messages brings the rate to 8, the next to
    // 9.6. The lower limit of 7 can thus be met after one full tick even if a message falls into
    // the next one.
    QTRY_VERIFY_WITH_TIMEOUT(attitudeEntry->actualRateHz() > 7.0 && attitudeEntry->actualRateHz() < 13.0, 15000);
}

void tst_MAVLinkInspector::setRateRoundTrip_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<float>("intervalUs");
    QTest::addColumn<int>("targetRate");

    // The command carries an interval in microseconds, one million divided by the rate: 4 Hz is
    // 250000 and 3 Hz is 333333.34 as a float. The vehicle reports an interval back, which must
    // turn into the whole rates 4 and 3 again.
    QTest::newRow("4 Hz") << 4 << 250000.0f << 4;
    QTest::newRow("3 Hz") << 3 << 333333.34f << 3;
    // The vehicle's default ATTITUDE interval is 250 ms.
    QTest::newRow("default") << 0 << 0.0f << 4;
    // Zero and -1 are not divided but sent as they are, for the default rate and for no messages.
    // The answer to the default is a real interval, so its target rate is 4 and not 0; a disabled
    // stream keeps -1.
    QTest::newRow("disabled") << -1 << -1.0f << -1;
}

void tst_MAVLinkInspector::setRateRoundTrip()
{
    QFETCH(int, rate);
    QFETCH(float, intervalUs);
    QFETCH(int, targetRate);

    MAVLinkInspectorController controller;
    VehicleTestSupport::LinkedVehicle *linked = _startVehicle(22);
    QVERIFY(linked);
    // The handler was installed without keeping the result. It is found again as a child object of
    // the scripted vehicle.
    auto *commands = linked->scripted->findChild<ScriptedVehicleCommands *>();
    QVERIFY(commands);
    QTRY_VERIFY_WITH_TIMEOUT(messageNamed(controller._findSystem(22), QStringLiteral("ATTITUDE")), 10000);
    MOXMAVLinkSystem *system = controller._findSystem(22);
    MOXMAVLinkMessage *attitudeEntry = messageNamed(system, QStringLiteral("ATTITUDE"));
    system->setSelected(static_cast<int>(system->messages()->objectList().indexOf(attitudeEntry)));
    controller.setActiveSystem(22);

    // The station sets rates of its own while it connects; look for the one asked for ATTITUDE.
    auto attitudeRequests = [commands]() {
        QList<ScriptedVehicle::Command> found;
        for (const ScriptedVehicle::Command &command : commands->received()) {
            // Command parameters are floats, so the message id is converted for the comparison.
            // Small whole numbers such as this id are exact in a float.
            if ((command.command == MAV_CMD_SET_MESSAGE_INTERVAL) && (command.params[0] == static_cast<float>(MAVLINK_MSG_ID_ATTITUDE))) {
                found.append(command);
            }
        }
        return found;
    };
    // This baseline makes the count below meaningful: none of the station's own requests concerned
    // ATTITUDE, so the one that follows comes from setMessageInterval.
    QVERIFY(attitudeRequests().isEmpty());
    controller.setMessageInterval(rate);
    QTRY_COMPARE_WITH_TIMEOUT(attitudeRequests().size(), 1, 10000);
    const ScriptedVehicle::Command command = attitudeRequests().first();
    QVERIFY(!command.isCommandInt);
    QCOMPARE(command.senderComponent, MAVLinkProtocol::getComponentId());
    QCOMPARE(command.params[1], intervalUs);
    // The vehicle's MESSAGE_INTERVAL answer sets the target rate.
    QTRY_COMPARE_WITH_TIMEOUT(attitudeEntry->targetRateHz(), targetRate, 10000);
}

void tst_MAVLinkInspector::vehicleGoneWhileCharted()
{
    // On the heap, so that the end of the test can delete the controller while the chart that was
    // given it is still alive.
    auto controller = std::make_unique<MAVLinkInspectorController>();
    VehicleTestSupport::LinkedVehicle *linked = _startVehicle(23);
    QVERIFY(linked);
    QTRY_VERIFY_WITH_TIMEOUT(messageNamed(controller->_findSystem(23), QStringLiteral("ATTITUDE")), 10000);
    MOXMAVLinkSystem *system = controller->_findSystem(23);
    QTRY_COMPARE_WITH_TIMEOUT(controller->activeSystem(), system, 10000);
    MOXMAVLinkMessage *attitudeEntry = messageNamed(system, QStringLiteral("ATTITUDE"));
    QPointer<MOXMAVLinkMessageField> roll = fieldNamed(attitudeEntry, QStringLiteral("roll"));

    MAVLinkChartController chart;
    chart.setInspectorController(controller.get());
    chart.setPlotPixelWidth(400);
    // The chart is the parent of the series and deletes it. The series must outlive the field,
    // since it is handed back when the field goes.
    auto *series = new QLineSeries(&chart);
    chart.addSeries(roll, series);
    QSignalSpy orphaned(&chart, &MAVLinkChartController::seriesOrphaned);
    QTRY_VERIFY_WITH_TIMEOUT(series->count() > 0, 10000);

    // The link goes: the vehicle is removed, its system and fields are deleted. The active
    // system is cleared at once, and the chart lets go of the field and hands its series back.
    QPointer<MOXMAVLinkSystem> systemGuard = system;
    // The vehicle is silenced before the links are closed, so that no late message makes the
    // system appear again and upsets the waits below.
    linked->scripted->stop();
    LinkManager::instance()->disconnectAllLinks();
    QTRY_VERIFY_WITH_TIMEOUT(!controller->activeSystem(), 10000);
    // A separate wait, because the deletion may come after the active system has been cleared. The
    // guarded pointers turn null when their objects are deleted; from here `system` and
    // `attitudeEntry` must not be used.
    QTRY_VERIFY_WITH_TIMEOUT(!systemGuard, 10000);
    QVERIFY(!roll);
    QCOMPARE(chart.fieldCount(), 0);
    QCOMPARE(orphaned.count(), 1);
    QCOMPARE(orphaned.first().first().value<QAbstractSeries *>(), series);
    QVERIFY(!chart.refreshing());
    // A refresh with no field left must do nothing, as one may still be due when the last field
    // goes.
    chart._refreshSeries();

    // The same vehicle comes back: a fresh system, its messages arrive again.
    _linked.clear();
    // Clearing `_linked` has deleted the object behind `linked`. The station is reset as well
    // because `_startVehicle(23)` sets up a link of the same name and waits for a vehicle with the
    // same id, which a leftover one would satisfy at once.
    QVERIFY(VehicleTestSupport::resetStation());
    QVERIFY(_startVehicle(23));
    QTRY_VERIFY_WITH_TIMEOUT(messageNamed(controller->_findSystem(23), QStringLiteral("ATTITUDE")), 10000);
    controller.reset();
}

void tst_MAVLinkInspector::vehicleArrivesForInspectedSystem()
{
    // A system inspected before it becomes a vehicle (its streams come before its first heartbeat).
    MAVLinkInspectorController controller;
    ScriptedVehicle::Options options;
    options.systemId = 24;
    // No heartbeat at intervals, so the one sent by hand further down decides when the system
    // becomes a vehicle. For the same reason the test uses `_scriptedOnLink`: `_startVehicle`
    // would send a heartbeat straight away.
    options.heartbeatIntervalMs = 0;
    std::unique_ptr<VehicleTestSupport::LinkedVehicle> linked = _scriptedOnLink(options);
    QVERIFY(linked);
    QTRY_VERIFY_WITH_TIMEOUT(messageNamed(controller._findSystem(24), QStringLiteral("ATTITUDE")), 10000);
    QVERIFY(!MultiVehicleManager::instance()->getVehicleById(24));
    MOXMAVLinkSystem *system = controller._findSystem(24);
    QPointer<MOXMAVLinkMessage> attitudeEntry = messageNamed(system, QStringLiteral("ATTITUDE"));
    system->setSelected(static_cast<int>(system->messages()->objectList().indexOf(attitudeEntry)));
    MAVLinkChartController chart;
    chart.setInspectorController(&controller);
    chart.setPlotPixelWidth(200);
    QLineSeries series;
    chart.addSeries(fieldNamed(attitudeEntry, QStringLiteral("pitch")), &series);
    QVERIFY(chart.refreshing());

    // The heartbeat makes it a vehicle: the system keeps its place, its old streams go (the charted
    // field leaves its chart), and the next message is selected.
    linked->scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(24), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!attitudeEntry, 10000);
    // The same object as before, not a new system with the same id, so a page that shows it need
    // not look it up again. Its message entries, by contrast, are new ones.
    QCOMPARE(controller._findSystem(24), system);
    QCOMPARE(chart.fieldCount(), 0);
    QVERIFY(!chart.refreshing());
    QTRY_VERIFY_WITH_TIMEOUT(system->messages()->count() > 0, 10000);
    QVERIFY(system->selectedMsg() && system->selectedMsg()->selected());
    // Until here the vehicle belongs to this function, and a failed check would destroy it before
    // the controller. Moved into `_linked` it outlives the controller and is taken down by
    // cleanup() like the others.
    _linked.push_back(std::move(linked));
}

QTEST_MAIN(tst_MAVLinkInspector)

#include "tst_MAVLinkInspector.moc"
