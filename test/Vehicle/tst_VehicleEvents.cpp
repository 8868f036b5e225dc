// A vehicle's events end to end: the vehicle's events arrive over the link, are shown as its
// messages, and its health and arming checks fill the report the views read.

#include "MoxTestPaths.h"
#include "HealthAndArmingCheckReport.h"
#include "ScriptedVehicleEvents.h"
#include "Vehicle.h"
#include "VehicleTestSupport.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using ScriptedEventArgs::eventId;
using ScriptedEventArgs::logLevels;
using ScriptedEventArgs::put;

class VehicleEventsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VehicleTestSupport::initApplication("tst_VehicleEvents"); }
    void cleanup() { QVERIFY(VehicleTestSupport::resetStation()); }
    void eventsReachTheVehicle();
};

void VehicleEventsTest::eventsReachTheVehicle()
{
    ScriptedVehicle::Options options;
    options.autopilot = MAV_AUTOPILOT_PX4;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    const QString metadata = QStringLiteral(QT_TESTCASE_SOURCEDIR "/Comms/data/events_metadata.json");
    QVERIFY(!metadata.isEmpty());
    ScriptedVehicleEvents events(*linked.scripted, metadata);
    Vehicle *vehicle = linked.vehicle;
    HealthAndArmingCheckReport *report = vehicle->healthAndArmingCheckReport();
    QVERIFY(report);
    QSignalSpy texts(vehicle, &Vehicle::textMessageReceived);
    vehicle->setEventsMetadata(MAV_COMP_ID_AUTOPILOT1, metadata);

    // An ordinary event becomes one of the vehicle's messages.
    QByteArray counter;
    put<uint16_t>(counter, 7);
    events.sendEvent(eventId(104), logLevels(6), counter);
    QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty(), 10000);
    QCOMPARE(texts.last().at(3).toString(), QStringLiteral("Event number 7"));

    // The health and arming checks fill the report: GPS fails.
    QByteArray health;
    put<uint8_t>(health, 0);
    put<uint8_t>(health, 1);
    put<uint64_t>(health, 0x89);
    put<uint64_t>(health, 0x8);
    put<uint64_t>(health, 0);
    events.sendEvent(eventId(301), logLevels(6), health);
    QByteArray summary;
    put<uint8_t>(summary, 0);
    put<uint8_t>(summary, 1);
    put<uint64_t>(summary, 0x8);
    put<uint64_t>(summary, 0x80);
    put<uint32_t>(summary, 0x1);
    put<uint32_t>(summary, 0x3);
    events.sendEvent(eventId(300), logLevels(6), summary);
    // The report may be refreshed between the two events (a heartbeat's mode refresh): wait
    // for the state the whole report gives, not for its first refresh.
    QTRY_COMPARE_WITH_TIMEOUT(report->gpsState(), QStringLiteral("red"), 10000);
    QVERIFY(report->supported());

    linked.scripted.reset();
}

QTEST_GUILESS_MAIN(VehicleEventsTest)
#include "tst_VehicleEvents.moc"
