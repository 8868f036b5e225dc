// The device preset tool against a scripted ArduPilot aircraft on UDP loopback: the rows each
// preset builds, the apply seen from the aircraft (per row: a read, the write, its echo and a
// separate read-back), a row already at its target, an aircraft that clamps a value after
// accepting it, one that is armed or falls silent mid-run, the operator stopping, and the step
// time limit.

#include "DeviceSetupTestSupport.h"
#include "DroviDeviceSetupController.h"
#include "Fact.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"

#include <QtTest/QtTest>

#include <memory>

using DeviceSetupTestSupport::Parameter;
using DeviceSetupTestSupport::ParameterAircraft;

namespace {

// Reads one key from each row, in row order, so a whole column can be compared with a list. A bool
// turns into "true" or "false" through QVariant::toString(), and a key that a row lacks gives an
// empty string, so a wrong key shows up as a list mismatch and not as a crash.
QStringList rowTexts(const DroviDeviceSetupController &controller, const char *key)
{
    QStringList texts;
    for (const QVariant &row : controller.rows()) {
        texts << row.toMap().value(QLatin1String(key)).toString();
    }
    return texts;
}

} // namespace

// One aircraft, system 60, serves the whole suite, while each test builds its own controller.
// State left on the aircraft therefore carries over from test to test unless init() or the test
// itself puts it back.
class tst_DroviDeviceSetupController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in declaration order and calls init() before each data row as well
    // as before each plain test.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void previewRows_data();
    void previewRows();
    void applyReadsWritesAndReadsBack();
    void clampedValueFailsReadback();
    void foreignChangeBlocksApply();
    void armedRefusesAndStopsRun();
    void operatorStop();
    void stepTimeLimit();
    void otherActiveAircraftEndsRun();
    void linkLossStopsRun();

private:
    /// The parameters back to the values the presets change, on the aircraft and the station.
    bool _resetValues();
    /// The aircraft's traffic of the run: "read NAME" and "set NAME" as the aircraft receives
    /// them, "value NAME" as the station receives the aircraft's PARAM_VALUE.
    void _startLog();

    // Started once in initTestCase() and stopped once in cleanupTestCase().
    ParameterAircraft _aircraft;
    // Stays unused until otherActiveAircraftEndsRun() starts it, so the tests before that see one
    // aircraft only.
    VehicleTestSupport::LinkedVehicle _otherAircraft;
    // Filled by two connections, one at each end of the link. The entries stand in the order in
    // which the handlers ran, which is what makes the sequence comparison in
    // applyReadsWritesAndReadsBack() possible.
    QStringList _log;
    // The context object of these connections is the test object, which outlives a single test.
    // They must be dropped by hand, or a later _startLog() would log each message twice.
    QList<QMetaObject::Connection> _logConnections;
};

void tst_DroviDeviceSetupController::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviDeviceSetupController");
    // The gaps in this list matter as much as its entries: BATT2_MONITOR and CAN_P3_DRIVER are
    // absent, which the "missing" preview rows need, and receiver 1 exists only as GPS_TYPE.
    // BATT_MONITOR starts at 4, the value that _resetValues() restores and that the "before"
    // column is checked against.
    const QList<Parameter> parameters = {
        {QStringLiteral("CAN_D1_PROTOCOL"), MAV_PARAM_TYPE_INT8, 0}, {QStringLiteral("CAN_D2_PROTOCOL"), MAV_PARAM_TYPE_INT8, 0},
        {QStringLiteral("CAN_D3_PROTOCOL"), MAV_PARAM_TYPE_INT8, 0}, {QStringLiteral("CAN_P1_DRIVER"), MAV_PARAM_TYPE_INT8, 0},
        {QStringLiteral("CAN_P2_DRIVER"), MAV_PARAM_TYPE_INT8, 0},   {QStringLiteral("BATT_MONITOR"), MAV_PARAM_TYPE_INT8, 4},
        {QStringLiteral("GPS_TYPE"), MAV_PARAM_TYPE_INT8, 1},        {QStringLiteral("GPS_TYPE2"), MAV_PARAM_TYPE_INT8, 0},
    };
    QVERIFY(_aircraft.start(60, parameters));
    // Limits as the firmware's metadata gives them.
    _aircraft.vehicle()->parameterManager()->getParameter(ParameterManager::defaultComponentId, QStringLiteral("CAN_D2_PROTOCOL"))->metaData()->setRawMax(0);
}

void tst_DroviDeviceSetupController::cleanupTestCase()
{
    QVERIFY(_aircraft.stop());
}

void tst_DroviDeviceSetupController::init()
{
    // Old connections go before the values are reset; otherwise the traffic of the reset would end
    // up in the log.
    for (const QMetaObject::Connection &connection : std::as_const(_logConnections)) {
        QObject::disconnect(connection);
    }
    _logConnections.clear();
    _log.clear();
    QVERIFY(_resetValues());
}

bool tst_DroviDeviceSetupController::_resetValues()
{
    // Disarming comes first because armedRefusesAndStopsRun() leaves the aircraft armed, and a
    // controller refuses to preview in that state.
    if (!_aircraft.setArmed(false)) {
        return false;
    }
    // The scripted misbehaviour is switched off before values change, so that a clamp or held echo
    // from an earlier test cannot disturb the reset itself.
    _aircraft.params->clampAfterEcho.clear();
    _aircraft.params->holdEchoes = false;
    _aircraft.params->ignoreSets = false;
    // These three suffice because the runs that are started in this suite use preview(0, 1, 1, 1),
    // which writes just these parameters. The starting values must match initTestCase().
    const QList<QPair<QString, int>> values = {{QStringLiteral("CAN_D1_PROTOCOL"), 0}, {QStringLiteral("CAN_P1_DRIVER"), 0}, {QStringLiteral("BATT_MONITOR"), 4}};
    for (const auto &[name, value] : values) {
        if (!_aircraft.changeOnAircraft(name, value)) {
            return false;
        }
    }
    // Waits up to 10 seconds for the station to finish outstanding writes. A write still open from
    // the previous test could otherwise complete in the middle of the next one; on timeout the
    // result is false and init() fails.
    return QTest::qWaitFor([this]() { return !_aircraft.vehicle()->parameterManager()->pendingWrites(); }, 10000);
}

void tst_DroviDeviceSetupController::_startLog()
{
    // A MAVLink param_id has 16 characters and carries no terminating zero when the name fills
    // them all, so the length is bounded by qstrnlen(). CAN_D1_PROTOCOL has 15 characters and just
    // leaves room for the zero.
    const auto nameOf = [](const char *id) { return QString::fromLatin1(id, static_cast<int>(qstrnlen(id, 16))); };
    // Listens at the aircraft's end, so a request is logged when it has arrived there and not when
    // the station decides to send it.
    _logConnections << connect(&_aircraft.scripted(), &ScriptedVehicle::messageReceived, this, [this, nameOf](const mavlink_message_t &message) {
        if (message.msgid == MAVLINK_MSG_ID_PARAM_REQUEST_READ) {
            mavlink_param_request_read_t read;
            mavlink_msg_param_request_read_decode(&message, &read);
            _log << QStringLiteral("read ") + nameOf(read.param_id);
        } else if (message.msgid == MAVLINK_MSG_ID_PARAM_SET) {
            mavlink_param_set_t set;
            mavlink_msg_param_set_decode(&message, &set);
            _log << QStringLiteral("set ") + nameOf(set.param_id);
        }
    });
    // Copied by value into the handler, which then needs no access to the vehicle while messages
    // come in.
    const uint32_t systemId = _aircraft.vehicle()->id();
    _logConnections << connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                               [this, nameOf, systemId](LinkInterface *, const mavlink_message_t &message) {
                                   // The protocol object is shared by the station's links, so the
                                   // system id keeps PARAM_VALUE messages of another aircraft out
                                   // of the log.
                                   if ((message.msgid == MAVLINK_MSG_ID_PARAM_VALUE) && (message.sysid == systemId)) {
                                       mavlink_param_value_t value;
                                       mavlink_msg_param_value_decode(&message, &value);
                                       _log << QStringLiteral("value ") + nameOf(value.param_id);
                                   }
                               });
}

void tst_DroviDeviceSetupController::previewRows_data()
{
    // The four numbers go to preview() in this order: profile (0 battery monitor, 1 GNSS), CAN
    // port, CAN driver, instance.
    QTest::addColumn<QList<int>>("arguments");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("message");

    // Given when the selection itself is refused. It is the same text that an armed aircraft
    // produces in armedRefusesAndStopsRun().
    const QString unsupported = QStringLiteral("Connect a disarmed aircraft, wait for parameters and select a supported interface.");
    const QString review = QStringLiteral("Review the proposed values. A CAN protocol driver can be shared by several ports.");
    const QStringList notSent = {"Not sent", "Not sent", "Not sent"};
    // Port 1 picks CAN_P1_DRIVER, driver 1 picks CAN_D1_PROTOCOL, and instance 1 picks
    // BATT_MONITOR. The second target, 1, is the driver number that the port is assigned to.
    QTest::newRow("battery monitor 1 on CAN 1") << QList<int>{0, 1, 1, 1} << QStringList{"CAN_D1_PROTOCOL", "CAN_P1_DRIVER", "BATT_MONITOR"}
                                                << QStringList{"1", "1", "8"} << notSent << true << review;
    // Port and driver differ here, which shows that they are independent: port 2 gives the name
    // CAN_P2_DRIVER, while driver 1 gives both the name CAN_D1_PROTOCOL and the value 1 written to
    // the port.
    QTest::newRow("GNSS 2 on CAN 2, driver 1") << QList<int>{1, 2, 1, 2} << QStringList{"CAN_D1_PROTOCOL", "CAN_P2_DRIVER", "GPS_TYPE2"}
                                               << QStringList{"1", "1", "9"} << notSent << true << review;
    // The aircraft lists GPS_TYPE for receiver 1, so the row must carry that name.
    QTest::newRow("GNSS 1 under its older name") << QList<int>{1, 1, 1, 1} << QStringList{"CAN_D1_PROTOCOL", "CAN_P1_DRIVER", "GPS_TYPE"}
                                                 << QStringList{"1", "1", "9"} << notSent << true << review;
    // One missing parameter makes the whole plan not ready. The other two rows are still listed,
    // so the operator sees what the preset would have changed.
    QTest::newRow("missing battery monitor 2") << QList<int>{0, 1, 1, 2} << QStringList{"CAN_D1_PROTOCOL", "CAN_P1_DRIVER", "BATT2_MONITOR"}
                                               << QStringList{"1", "1", "8"} << QStringList{"Not sent", "Not sent", "Unavailable"} << false
                                               << "Required parameter BATT2_MONITOR is unavailable or read-only.";
    // The gap is in the middle row this time. The driver number 3 reaches both the first name and
    // the second target, and the rows after the gap are still built.
    QTest::newRow("missing port driver") << QList<int>{1, 3, 3, 2} << QStringList{"CAN_D3_PROTOCOL", "CAN_P3_DRIVER", "GPS_TYPE2"}
                                         << QStringList{"1", "3", "9"} << QStringList{"Not sent", "Unavailable", "Not sent"} << false
                                         << "Required parameter CAN_P3_DRIVER is unavailable or read-only.";
    // All three parameters exist, so no row is marked "Unavailable"; the maximum of 0 set in
    // initTestCase() is what blocks the plan. The expected message ends after the dash because the
    // text that follows is not checked.
    QTest::newRow("target outside the limits") << QList<int>{0, 1, 2, 1} << QStringList{"CAN_D2_PROTOCOL", "CAN_P1_DRIVER", "BATT_MONITOR"}
                                               << QStringList{"1", "2", "8"} << notSent << false << "CAN_D2_PROTOCOL — ";
    // A selection outside the supported range yields no rows at all, in contrast to a missing
    // parameter. Each of the four rows from here on breaks one argument and keeps the others
    // valid.
    QTest::newRow("port 4") << QList<int>{0, 4, 1, 1} << QStringList() << QStringList() << QStringList() << false << unsupported;
    QTest::newRow("driver 0") << QList<int>{0, 1, 0, 1} << QStringList() << QStringList() << QStringList() << false << unsupported;
    QTest::newRow("instance 3") << QList<int>{1, 1, 1, 3} << QStringList() << QStringList() << QStringList() << false << unsupported;
    QTest::newRow("profile 2") << QList<int>{2, 1, 1, 1} << QStringList() << QStringList() << QStringList() << false << unsupported;
}

void tst_DroviDeviceSetupController::previewRows()
{
    QFETCH(QList<int>, arguments);
    QFETCH(QStringList, names);
    QFETCH(QStringList, targets);
    QFETCH(QStringList, statuses);
    QFETCH(bool, ready);
    QFETCH(QString, message);

    DroviDeviceSetupController controller;
    QVERIFY(controller.available());
    // The return value of preview() and canApply() below must agree, since nothing has changed in
    // between.
    QCOMPARE(controller.preview(arguments.at(0), arguments.at(1), arguments.at(2), arguments.at(3)), ready);
    QCOMPARE(rowTexts(controller, "name"), names);
    QCOMPARE(rowTexts(controller, "target"), targets);
    QCOMPARE(rowTexts(controller, "status"), statuses);
    // Compared as a prefix, because the limits row gives only the beginning of its message.
    QVERIFY2(controller.message().startsWith(message), qPrintable(controller.message()));
    QCOMPARE(controller.canApply(), ready);
    // A plan belongs to aircraft 60 as soon as it has rows, even if it cannot be applied. Without
    // rows the id is 0.
    QCOMPARE(controller.planAircraft(), names.isEmpty() ? 0 : 60);
    // The generation passed here is the current one, so the refusal comes from the plan not being
    // ready. The refused apply also replaces the message that the preview left.
    if (!ready) {
        QVERIFY(!controller.apply(controller.generation()));
        QCOMPARE(controller.message(), QStringLiteral("The aircraft or parameter values changed. Prepare a new preview before applying."));
    }
}

void tst_DroviDeviceSetupController::applyReadsWritesAndReadsBack()
{
    DroviDeviceSetupController controller;
    QVERIFY(controller.preview(0, 1, 1, 1));
    // The values from before the run are kept with the rows; the run compares its first read with
    // them, as foreignChangeBlocksApply() shows.
    QCOMPARE(rowTexts(controller, "before"), QStringList({"0", "0", "4"}));
    // A button pressed for an older preview does nothing.
    const quint64 generation = controller.generation();
    // A generation other than the current one is refused even though the plan is otherwise ready.
    QVERIFY(!controller.apply(generation - 1));
    QVERIFY(controller.preview(0, 1, 1, 1));
    // Preparing the same preset again still gives a new generation, so a number taken from the
    // first preview no longer fits.
    QVERIFY(controller.generation() != generation);

    // Started only after the previews, so that the log holds the traffic of the run alone.
    _startLog();
    QVERIFY(controller.apply(controller.generation()));
    QVERIFY(controller.busy());
    // A second apply during a run is refused and must not disturb the run, which the full log
    // comparison below would reveal.
    QVERIFY(!controller.apply(controller.generation()));
    QTRY_VERIFY(!controller.busy());
    QCOMPARE(controller.message(), QStringLiteral("All 3 parameters verified. Follow any flight-controller restart notice."));
    QCOMPARE(rowTexts(controller, "status"), QStringList({"Verified", "Verified", "Verified"}));
    QCOMPARE(rowTexts(controller, "writeSent"), QStringList({"true", "true", "true"}));
    QCOMPARE(rowTexts(controller, "observed"), QStringList({"1", "1", "8"}));
    // Six entries per row, 18 in all. The first value answers the read, the second is the echo of
    // the write, and the third answers the separate read-back. The exact order also proves that a
    // row is finished before the next one begins.
    QStringList expected;
    for (const QString name : {"CAN_D1_PROTOCOL", "CAN_P1_DRIVER", "BATT_MONITOR"}) {
        expected << "read " + name << "value " + name << "set " + name << "value " + name << "read " + name << "value " + name;
    }
    QCOMPARE(_log, expected);
    // Checked on the aircraft's own store, independently of what the controller reports.
    QCOMPARE(_aircraft.params->value(QStringLiteral("CAN_D1_PROTOCOL")).toInt(), 1);
    QCOMPARE(_aircraft.params->value(QStringLiteral("CAN_P1_DRIVER")).toInt(), 1);
    QCOMPARE(_aircraft.params->value(QStringLiteral("BATT_MONITOR")).toInt(), 8);
    // A finished run uses up its preview; another apply needs a new one.
    QVERIFY(!controller.canApply());

    // Once more: every value is already at its target, so each row is verified by its read alone.
    QVERIFY(controller.preview(0, 1, 1, 1));
    // Only the list is emptied, since the connections made by _startLog() are still active and a
    // second call would add duplicates.
    _log.clear();
    QVERIFY(controller.apply(controller.generation()));
    QTRY_VERIFY(!controller.busy());
    QCOMPARE(rowTexts(controller, "status"), QStringList({"Verified", "Verified", "Verified"}));
    // "Verified" does not imply a write. The writeSent flag is what tells a row that was already
    // right from one that the run changed.
    QCOMPARE(rowTexts(controller, "writeSent"), QStringList({"false", "false", "false"}));
    QCOMPARE(_log, QStringList({"read CAN_D1_PROTOCOL", "value CAN_D1_PROTOCOL", "read CAN_P1_DRIVER", "value CAN_P1_DRIVER", "read BATT_MONITOR",
                                "value BATT_MONITOR"}));
}

void tst_DroviDeviceSetupController::clampedValueFailsReadback()
{
    // The aircraft confirms BATT_MONITOR = 8 but keeps 4.
    _aircraft.params->clampAfterEcho.insert(QStringLiteral("BATT_MONITOR"), 4);
    DroviDeviceSetupController controller;
    QVERIFY(controller.preview(0, 1, 1, 1));
    QVERIFY(controller.apply(controller.generation()));
    QTRY_VERIFY(!controller.busy());
    QCOMPARE(controller.message(), QStringLiteral("Readback differs for BATT_MONITOR. Review the results."));
    // The echo said 8, so acceptance by echo alone would have passed this row. The read-back
    // returns 4 and leaves the sent write unconfirmed, while the two finished rows keep their
    // results.
    QCOMPARE(rowTexts(controller, "status"), QStringList({"Verified", "Verified", "Write unconfirmed"}));
    QCOMPARE(rowTexts(controller, "observed").last(), QStringLiteral("4"));
    QVERIFY(!controller.canApply());
}

void tst_DroviDeviceSetupController::foreignChangeBlocksApply()
{
    DroviDeviceSetupController controller;
    QVERIFY(controller.preview(0, 1, 1, 1));
    QVERIFY(controller.canApply());
    // The counter runs on through the suite, so only the difference from here is meaningful.
    const int setsBefore = _aircraft.params->setRequests;
    QSignalSpy changed(&controller, &DroviDeviceSetupController::changed);
    QVERIFY(_aircraft.changeOnAircraft(QStringLiteral("CAN_P1_DRIVER"), 2));
    // The signal is needed because the page learns through it that canApply() has turned false.
    QVERIFY(changed.count() > 0);
    QVERIFY(!controller.canApply());
    QVERIFY(!controller.apply(controller.generation()));
    QCOMPARE(controller.message(), QStringLiteral("The aircraft or parameter values changed. Prepare a new preview before applying."));
    // The refusal happens before any traffic: no further PARAM_SET has reached the aircraft.
    QCOMPARE(_aircraft.params->setRequests, setsBefore);

    // A change that reaches the aircraft while the run is under way is caught by the row's read.
    QVERIFY(controller.preview(0, 1, 1, 1));
    // Changes the aircraft's store without telling the station, which still believes the value is
    // 4. The apply is therefore accepted, and the difference appears only when the third row is
    // read: 3 instead of 4.
    _aircraft.params->setValue(QStringLiteral("BATT_MONITOR"), 3);
    QVERIFY(controller.apply(controller.generation()));
    QTRY_VERIFY(!controller.busy());
    QCOMPARE(controller.message(), QStringLiteral("BATT_MONITOR changed on the aircraft. Prepare a new preview."));
    // The third row ends as "Not verified" and not as "Write unconfirmed", because its read
    // stopped the run before a write was sent.
    QCOMPARE(rowTexts(controller, "status"), QStringList({"Verified", "Verified", "Not verified"}));
    QCOMPARE(_aircraft.params->value(QStringLiteral("BATT_MONITOR")).toInt(), 3);
}

void tst_DroviDeviceSetupController::armedRefusesAndStopsRun()
{
    DroviDeviceSetupController controller;
    QVERIFY(_aircraft.setArmed(true));
    // available() turns false with arming alone; the connection and the parameters are unchanged.
    QVERIFY(!controller.available());
    QVERIFY(!controller.preview(0, 1, 1, 1));
    QCOMPARE(controller.message(), QStringLiteral("Connect a disarmed aircraft, wait for parameters and select a supported interface."));
    QVERIFY(_aircraft.setArmed(false));

    // A preview made while disarmed cannot be applied once armed.
    QVERIFY(controller.preview(0, 1, 1, 1));
    // The plan itself is untouched and its generation is current, so the armed state is the only
    // reason for the refusal that follows.
    QVERIFY(_aircraft.setArmed(true));
    QVERIFY(!controller.canApply());
    QVERIFY(!controller.apply(controller.generation()));
    QVERIFY(_aircraft.setArmed(false));

    // Armed in the middle of the run: right after it took the second row's write.
    auto armOnce = std::make_shared<bool>(true);
    // The flag is held by a shared pointer, so copies of this handler see the same value and it
    // lives as long as they do. Once it is false, writes to CAN_P1_DRIVER in later tests no longer
    // arm the aircraft.
    _aircraft.scripted().addHandler(MAVLINK_MSG_ID_PARAM_SET, [armOnce](ScriptedVehicle &scripted, const mavlink_message_t &message) {
        mavlink_param_set_t set;
        mavlink_msg_param_set_decode(&message, &set);
        if (*armOnce && (qstrncmp(set.param_id, "CAN_P1_DRIVER", 16) == 0)) {
            *armOnce = false;
            // The armed state travels in the heartbeat, so one is sent at once; otherwise the run
            // could go on until the next regular heartbeat.
            scripted.setArmed(true);
            scripted.sendHeartbeat();
        }
    });
    QVERIFY(controller.preview(0, 1, 1, 1));
    const int setsBefore = _aircraft.params->setRequests;
    QVERIFY(controller.apply(controller.generation()));
    QTRY_VERIFY(!controller.busy());
    QCOMPARE(controller.message(), QStringLiteral("Configuration stopped because the aircraft became unavailable or armed. Review the results."));
    // The three rows show three stages: finished, written but not read back, and not reached.
    QCOMPARE(rowTexts(controller, "status"), QStringList({"Verified", "Write unconfirmed", "Not sent"}));
    // Two writes, one for each of the first two rows. BATT_MONITOR therefore keeps its value of 4.
    QCOMPARE(_aircraft.params->setRequests - setsBefore, 2);
    QCOMPARE(_aircraft.params->value(QStringLiteral("BATT_MONITOR")).toInt(), 4);
    QVERIFY(!controller.canApply());
}

void tst_DroviDeviceSetupController::operatorStop()
{
    DroviDeviceSetupController controller;
    // Stopping without a run must leave no message behind.
    controller.stop();
    QCOMPARE(controller.message(), QString());

    // The aircraft takes the first write and keeps its echo back; the operator stops.
    _aircraft.params->holdEchoes = true;
    QVERIFY(controller.preview(0, 1, 1, 1));
    // The list keeps sets from earlier tests, so this size is also the index of the first set that
    // the coming run sends.
    const qsizetype setsBefore = _aircraft.params->receivedSets.size();
    QVERIFY(controller.apply(controller.generation()));
    QTRY_VERIFY(_aircraft.params->receivedSets.size() > setsBefore);
    QCOMPARE(_aircraft.params->receivedSets.at(setsBefore).name, QStringLiteral("CAN_D1_PROTOCOL"));
    // The row stays in this state for as long as the echo is held, which gives the test a fixed
    // point to stop at.
    QCOMPARE(rowTexts(controller, "status").first(), QStringLiteral("Waiting for write acknowledgement"));
    // The page's combo boxes clear the preview, but not in the middle of a run.
    controller.clearPreview();
    // The three rows survive because the results of a running apply must not vanish under the
    // operator.
    QCOMPARE(controller.rows().size(), 3);
    controller.stop();
    // Checked without waiting: stop() ends the run before it returns.
    QVERIFY(!controller.busy());
    QCOMPARE(controller.message(), QStringLiteral("Stopped. Sent parameters may still complete through the parameter manager. Review the results."));
    QCOMPARE(rowTexts(controller, "status"), QStringList({"Write unconfirmed", "Not sent", "Not sent"}));
    // Stopping the controller does not withdraw the write from the parameter manager. The echo
    // must still arrive for it to finish and leave nothing pending for the next test.
    _aircraft.params->releaseHeldEchoes();
    QTRY_VERIFY(!_aircraft.vehicle()->parameterManager()->pendingWrites());
    // The late echo changes no result.
    QCOMPARE(rowTexts(controller, "status").first(), QStringLiteral("Write unconfirmed"));
}

void tst_DroviDeviceSetupController::stepTimeLimit()
{
    // The aircraft never answers reads of BATT_MONITOR: the run gives up after the step limit.
    DroviDeviceSetupController controller(300, nullptr);
    QVERIFY(controller.preview(0, 1, 1, 1));
    // Silence begins after the preview, which needs nothing from the aircraft, and before the
    // first read of the run, so that read is the step that runs out of time.
    _aircraft.params->silent = true;
    QVERIFY(controller.apply(controller.generation()));
    QTRY_VERIFY(!controller.busy());
    // Answers are switched on again before the comparisons, because a failed QCOMPARE returns from
    // the test and would leave the aircraft silent for those that follow.
    _aircraft.params->silent = false;
    QCOMPARE(controller.message(), QStringLiteral("Timed out while verifying CAN_D1_PROTOCOL. Review the results before preparing another preset."));
    // The limit was reached while waiting for the first read, before any write, hence "Not
    // verified" and not "Write unconfirmed".
    QCOMPARE(rowTexts(controller, "status"), QStringList({"Not verified", "Not sent", "Not sent"}));
}

void tst_DroviDeviceSetupController::otherActiveAircraftEndsRun()
{
    ScriptedVehicle::Options options;
    // Must differ from 60, the id of the first aircraft, for the station to see two vehicles.
    options.systemId = 61;
    QVERIFY(_otherAircraft.start(options, QStringLiteral("Other aircraft link")));
    MultiVehicleManager *const manager = MultiVehicleManager::instance();
    // Selected explicitly so that the test does not depend on which vehicle is active after a
    // second one connects. The change is waited for, as it may take a turn of the event loop.
    manager->setActiveVehicle(_aircraft.vehicle());
    QTRY_COMPARE(manager->activeVehicle(), _aircraft.vehicle());

    DroviDeviceSetupController controller;
    _aircraft.params->holdEchoes = true;
    QVERIFY(controller.preview(0, 1, 1, 1));
    const quint64 generation = controller.generation();
    QVERIFY(controller.apply(generation));
    // The switch has to come after the write was sent and before its echo, or the first row would
    // not end as "Write unconfirmed".
    QTRY_VERIFY2(rowTexts(controller, "status").first() == QStringLiteral("Waiting for write acknowledgement"), qPrintable(controller.message()));

    // The operator picks the other aircraft: the run ends, the results stay under the first one.
    manager->setActiveVehicle(_otherAircraft.vehicle);
    QTRY_COMPARE(controller.vehicle(), _otherAircraft.vehicle.data());
    QVERIFY(!controller.busy());
    QCOMPARE(controller.message(), QStringLiteral("The selected aircraft changed. Review the results for aircraft 60."));
    // The controller now follows aircraft 61 while the plan still names 60, so the old results
    // cannot be mistaken for those of the new aircraft.
    QCOMPARE(controller.planAircraft(), 60);
    QCOMPARE(rowTexts(controller, "status"), QStringList({"Write unconfirmed", "Not sent", "Not sent"}));
    // The generation of the ended run is of no use for the newly selected aircraft.
    QVERIFY(!controller.apply(generation));

    // Lets the open write finish and hands the selection back to the first aircraft, which the
    // following test expects its new controller to follow.
    _aircraft.params->releaseHeldEchoes();
    manager->setActiveVehicle(_aircraft.vehicle());
    QTRY_COMPARE(controller.vehicle(), _aircraft.vehicle());
    QTRY_VERIFY(!_aircraft.vehicle()->parameterManager()->pendingWrites());
}

void tst_DroviDeviceSetupController::linkLossStopsRun()
{
    // Called before the run so that the loss of the link is noticed within the time that
    // QTRY_VERIFY waits.
    _aircraft.shortenLinkLoss();
    DroviDeviceSetupController controller;
    _aircraft.params->holdEchoes = true;
    QVERIFY(controller.preview(0, 1, 1, 1));
    const qsizetype setsBefore = _aircraft.params->receivedSets.size();
    QVERIFY(controller.apply(controller.generation()));
    // Going silent only after the aircraft has received the write makes sure that the first row
    // has something unconfirmed.
    QTRY_VERIFY(_aircraft.params->receivedSets.size() > setsBefore);
    QVERIFY(_aircraft.setSilent(true));
    QTRY_VERIFY(!controller.busy());
    QCOMPARE(controller.message(), QStringLiteral("Configuration stopped because the aircraft became unavailable or armed. Review the results."));
    QCOMPARE(rowTexts(controller, "status").first(), QStringLiteral("Write unconfirmed"));
    QVERIFY(!controller.available());
    // Without a link even a new preview is refused, so the operator cannot plan on values that may
    // be out of date.
    QVERIFY(!controller.preview(0, 1, 1, 1));
    _aircraft.params->releaseHeldEchoes();
    // Brings the link back before cleanupTestCase() stops the aircraft.
    QVERIFY(_aircraft.setSilent(false));
}

// Needs no display, since the suite drives the controller directly and not through its page. The
// .moc include below is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_DroviDeviceSetupController)
#include "tst_DroviDeviceSetupController.moc"
