// Failure injection against the scripted PX4 vehicle: the unit and type catalogues, the instance
// rules of the page's script library, one MAV_CMD_INJECT_FAILURE in flight at a time with the
// parameters of each selection, acknowledgements becoming row texts, and "Reset all" finishing
// after the log moved on to another vehicle (the queue is process-wide), with the injected units
// kept per vehicle.

#include "../Vehicle/VehicleTestSupport.h"
#include "FailureInjection.h"
#include "Fact.h"
#include "MavCommandQueue.h"
#include "ParameterManager.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"

#include <QtCore/QFile>
#include <QtQml/QJSEngine>
#include <QtTest/QtTest>

#include <cmath>

// The tests share one vehicle and the process-wide injection log and run in the order declared,
// which matters: resetAllOutlivesTheLog expects the units 4, 3 and 2 that oneCommandInFlight and
// resultsBecomeRowTexts injected before it. Tests that count commands do so relative to the number
// already received when they start.
class tst_FailureInjection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void catalogues();
    void instanceRules_data();
    void instanceRules();
    void oneCommandInFlight();
    void resultsBecomeRowTexts_data();
    void resultsBecomeRowTexts();
    void resetAllOutlivesTheLog();
    void disabledInjectionDropsQueuedInjections();

private:
    // Row 0 is the newest injection: resultsBecomeRowTexts finds its refusal there although older,
    // accepted rows are in the log.
    QString _result(int row) const { return FailureInjection::instance()->activity().at(row).toMap().value(QStringLiteral("result")).toString(); }
    int _sent() const { return int(_commands.count()); }

    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleParameters *_params = nullptr;
    QList<ScriptedVehicle::Command> _commands; ///< first sends only (retries left out)
    // While set, the vehicle stays silent on an injection command and the test answers it itself
    // with sendCommandAck. It has to be cleared before that answer, since the next queued command
    // may arrive right after it.
    bool _hold = false;
    int _reply = MAV_RESULT_ACCEPTED;
    QJSEngine _engine;
};

void tst_FailureInjection::initTestCase()
{
    VehicleTestSupport::initApplication("tst_FailureInjection");
    ScriptedVehicle::Options options;
    options.systemId = 75;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("PX4 failure link")));
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    _params->addParameter(QStringLiteral("SYS_FAILURE_EN"), MAV_PARAM_TYPE_INT32, 1);
    _params->addParameter(QStringLiteral("MAV_SYS_ID"), MAV_PARAM_TYPE_INT32, 75);
    (void) ScriptedVehicleCommands::install(*_linked.scripted);
    _linked.scripted->setCommandHandler(FailureInjection::injectFailureCommand, [this](ScriptedVehicle &, const ScriptedVehicle::Command &command) {
        // The confirmation field is 0 on the first transmission and counts up on resends. Leaving
        // resends out keeps _sent() equal to the number of different commands, which the tests
        // compare exactly.
        if (command.confirmation == 0) {
            _commands.append(command);
        }
        if (_hold) {
            return ScriptedVehicle::CommandReply{0, true};
        }
        return ScriptedVehicle::CommandReply{_reply};
    });
    QVERIFY(_linked.vehicle);
    // A held command waits for the test's own answer, however slow the machine.
    _linked.vehicle->mavCommandQueue()->setTiming(200, 60000, 60000);
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
    FailureInjection::instance()->notifyActiveVehicle(75);

    QFile library(QStringLiteral(":/test/FailureInjectionInstances.js"));
    QVERIFY(library.open(QIODevice::ReadOnly));
    const QJSValue result = _engine.evaluate(QString::fromUtf8(library.readAll()).remove(QStringLiteral(".pragma library")));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
}

void tst_FailureInjection::cleanupTestCase()
{
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_FailureInjection::catalogues()
{
    // The units of the MAVLink dialect the program is built with, in its order.
    FailureInjection *injection = FailureInjection::instance();
    QStringList units;
    for (const QVariant &entry : injection->units()) {
        const QVariantMap map = entry.toMap();
        units.append(QStringLiteral("%1 %2").arg(map.value(QStringLiteral("name")).toString()).arg(map.value(QStringLiteral("unit")).toInt()));
    }
    QCOMPARE(units.join(QLatin1String(", ")),
             QStringLiteral("GYRO 0, ACCEL 1, MAG 2, BARO 3, GPS 4, OPTICAL_FLOW 5, VIO 6, DISTANCE_SENSOR 7, AIRSPEED 8, BATTERY 100, MOTOR 101, "
                            "SERVO 102, AVOIDANCE 103, RC_SIGNAL 104, MAVLINK_SIGNAL 105, ESC 106, TRAFFIC_AVOIDANCE 107"));
    QStringList types;
    for (const QVariant &entry : injection->types()) {
        types.append(entry.toMap().value(QStringLiteral("name")).toString());
    }
    QCOMPARE(types, QStringList({"OK", "OFF", "STUCK", "GARBAGE", "WRONG", "SLOW", "DELAYED", "INTERMITTENT", "DRIFT"}));
    // The arguments are the unit and the failure type, as numbers from the lists above: GPS has
    // one detail parameter with type 4 and none with type 1, and the battery, unit 100, names its
    // own.
    QCOMPARE(injection->detailParams(4, 4).count(), 1);
    QCOMPARE(injection->detailParams(100, 4).first().toMap().value(QStringLiteral("param")).toString(), QStringLiteral("SYS_FAIL_BAT_LVL"));
    QVERIFY(injection->detailParams(4, 1).isEmpty());
}

void tst_FailureInjection::instanceRules_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // Several instances go out as a bit mask in param4, instance n on bit n - 1: 1 and 3 give 1 +
    // 4 = 5. param3 is then not a number, which JSON.stringify writes as null; the next row tells
    // it from a real null.
    QTest::newRow("3 and 1: a mask") << "JSON.stringify(instanceSend([3, 1]))" << R"({"param3":null,"param4":5,"label":"1, 3"})";
    QTest::newRow("3 and 1: param3 not a number") << "String(isNaN(instanceSend([3, 1]).param3))" << "true";
    QTest::newRow("all") << "JSON.stringify(instanceSend([0]))" << R"({"param3":0,"param4":0,"label":"all"})";
    QTest::newRow("one") << "JSON.stringify(instanceSend([2]))" << R"({"param3":2,"param4":0,"label":"2"})";
    // 0 stands for all instances and does not mix with single ones, so choosing 4 replaces it.
    QTest::newRow("toggle drops all and adds") << "JSON.stringify(toggleInstance([0], 4))" << "[4]";
    QTest::newRow("toggle removes") << "JSON.stringify(toggleInstance([1, 4], 1))" << "[4]";
    QTest::newRow("unknown unit by value") << "unitName([{name: 'GPS', unit: 4}], 9)" << "9";
    QTest::newRow("unit index by value") << "String(indexOfUnit([{name: 'A', unit: 0}, {name: 'GPS', unit: 4}], 4))" << "1";
}

void tst_FailureInjection::instanceRules()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    const QJSValue value = _engine.evaluate(expression);
    QVERIFY2(!value.isError(), qPrintable(value.toString()));
    QCOMPARE(value.toString(), expected);
}

void tst_FailureInjection::oneCommandInFlight()
{
    FailureInjection *injection = FailureInjection::instance();
    const int before = _sent();
    _hold = true;
    injection->inject(_linked.vehicle, 4, 1, 1, 0, QStringLiteral("1"));
    // Unit 3 with the mask of instances 1 and 3. It has to wait: one command reaches the vehicle,
    // while queuedCount is 2 because it includes the one in flight.
    injection->inject(_linked.vehicle, 3, 2, std::nan(""), 5, QStringLiteral("1, 3"));
    QTRY_COMPARE_WITH_TIMEOUT(_sent(), before + 1, 10000);
    QCOMPARE(injection->queuedCount(), 2);
    QCOMPARE(_result(0), QStringLiteral("pending"));
    // A copy, since the handler appends to _commands when the second command arrives. The array
    // counts from 0, so params[0] is the unit, params[1] the failure type, and params[2] and
    // params[3] are param3 and param4.
    const ScriptedVehicle::Command first = _commands.at(before);
    QCOMPARE(first.params[0], 4.0f);
    QCOMPARE(first.params[1], 1.0f);
    QCOMPARE(first.params[2], 1.0f);
    QCOMPARE(first.params[3], 0.0f);
    QCOMPARE(first.params[4], 0.0f);

    // Answering the first lets the second go: param3 not a number, param4 the mask.
    _hold = false;
    _linked.scripted->sendCommandAck(first, MAV_RESULT_ACCEPTED);
    QTRY_COMPARE_WITH_TIMEOUT(_sent(), before + 2, 10000);
    const ScriptedVehicle::Command second = _commands.at(before + 1);
    QCOMPARE(second.params[0], 3.0f);
    QVERIFY(std::isnan(second.params[2]));
    QCOMPARE(second.params[3], 5.0f);
    QTRY_COMPARE_WITH_TIMEOUT(injection->queuedCount(), 0, 10000);
    QCOMPARE(_result(0), QStringLiteral("accepted"));
    QCOMPARE(_result(1), QStringLiteral("accepted"));
    QCOMPARE(injection->injectedUnits(), QVariantList({4, 3}));
}

void tst_FailureInjection::resultsBecomeRowTexts_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<QString>("text");
    QTest::newRow("denied") << int(MAV_RESULT_DENIED) << "Denied";
    QTest::newRow("unsupported") << int(MAV_RESULT_UNSUPPORTED) << "Unsupported";
    QTest::newRow("above cancelled: by its name") << 9 << "MAV_RESULT unknown 9";
}

void tst_FailureInjection::resultsBecomeRowTexts()
{
    QFETCH(int, reply);
    QFETCH(QString, text);
    FailureInjection *injection = FailureInjection::instance();
    _reply = reply;
    injection->inject(_linked.vehicle, 2, 1, 0, 0, QStringLiteral("all"));
    QTRY_COMPARE_WITH_TIMEOUT(injection->queuedCount(), 0, 20000);
    // Put back before the last check, because a failed check leaves the function at once and later
    // tests would then get refusals.
    _reply = MAV_RESULT_ACCEPTED;
    QVERIFY(_result(0).startsWith(text));
}

void tst_FailureInjection::resetAllOutlivesTheLog()
{
    FailureInjection *injection = FailureInjection::instance();
    // Unit 2 was not accepted in any row of the previous test and is listed all the same, once: an
    // injection is noted whatever the vehicle answers, so Reset all covers it too.
    QCOMPARE(injection->injectedUnits(), QVariantList({4, 3, 2}));
    const int before = _sent();
    _hold = true;
    injection->resetAll(_linked.vehicle);
    QTRY_COMPARE_WITH_TIMEOUT(_sent(), before + 1, 10000);
    // Another vehicle becomes active: its log is empty, the resets of the first still go out.
    injection->notifyActiveVehicle(76);
    QVERIFY(injection->activity().isEmpty());
    QVERIFY(injection->injectedUnits().isEmpty());
    _hold = false;
    _linked.scripted->sendCommandAck(_commands.at(before), MAV_RESULT_ACCEPTED);
    // One reset was held and two were waiting: three in all, one per injected unit and in the
    // order of injection.
    QTRY_COMPARE_WITH_TIMEOUT(_sent(), before + 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(injection->queuedCount(), 0, 10000);
    QList<int> units;
    for (qsizetype i = before; i < _commands.count(); ++i) {
        QCOMPARE(_commands.at(i).params[1], 0.0f); // FAILURE_TYPE_OK, all instances
        QCOMPARE(_commands.at(i).params[2], 0.0f);
        units.append(int(_commands.at(i).params[0]));
    }
    QCOMPARE(units, QList<int>({4, 3, 2}));
    // No row of the other vehicle's log was touched by those answers.
    QVERIFY(injection->activity().isEmpty());
    // Back on the first vehicle: its units were all reset.
    injection->notifyActiveVehicle(75);
    QVERIFY(injection->injectedUnits().isEmpty());
}

void tst_FailureInjection::disabledInjectionDropsQueuedInjections()
{
    FailureInjection *injection = FailureInjection::instance();
    const int before = _sent();
    _hold = true;
    injection->inject(_linked.vehicle, 4, 1, 1, 0, QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(_sent(), before + 1, 10000);
    injection->inject(_linked.vehicle, 3, 1, 1, 0, QStringLiteral("1"));
    injection->resetAll(_linked.vehicle); // GPS (injected) and BARO (queued)
    // Two injections and two resets: GPS in flight, BARO waiting, then the resets of both units.
    QCOMPARE(injection->queuedCount(), 4);
    Fact *enable = _linked.vehicle->parameterManager()->getParameter(-1, QStringLiteral("SYS_FAILURE_EN"));
    // The switch has to be off before the held command is answered, because that answer brings the
    // queued injection to its turn. Resets pass even then: the held GPS command and two resets
    // make 3, where a BARO injection would make 4.
    enable->setRawValue(0);
    _hold = false;
    _linked.scripted->sendCommandAck(_commands.at(before), MAV_RESULT_ACCEPTED);
    QTRY_COMPARE_WITH_TIMEOUT(injection->queuedCount(), 0, 10000);
    // The BARO injection was dropped; both resets were sent.
    QCOMPARE(_sent(), before + 3);
    QCOMPARE(_commands.at(before + 1).params[1], 0.0f);
    QCOMPARE(_commands.at(before + 2).params[1], 0.0f);
    // Switched on again and waited for, so that no parameter write is left open when the vehicle
    // is stopped.
    enable->setRawValue(1);
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
}

QTEST_GUILESS_MAIN(tst_FailureInjection)
#include "tst_FailureInjection.moc"
