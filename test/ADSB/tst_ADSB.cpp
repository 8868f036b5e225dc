// ADS-B traffic: the SBS-1 line decoder, merging of records into aircraft, the ADSB_VEHICLE
// intake, expiry, and the SBS-1 feed read over TCP from a recorded fixture served on loopback.

#include "ADSB.h"
#include "ADSBTCPLink.h"
#include "ADSBVehicle.h"
#include "ADSBVehicleManager.h"
#include "ADSBVehicleManagerSettings.h"
#include "MAVLinkLib.h"
#include "MoxTestMain.h"
#include "QmlObjectListModel.h"
#include "SettingsTestHelpers.h"

#include <QtCore/QFile>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>

namespace ADSBTestDetail {

// Builds a type 3 line of 22 comma-separated fields. Counted from one, the address is field 5, the
// altitude in feet field 12, latitude and longitude fields 15 and 16. The values are passed as
// text so that rows can also hold input that is not a number.
QByteArray positionLine(const char *icao, const char *altitude, const char *latitude, const char *longitude, const char *emergency = "0")
{
    return QByteArrayLiteral("MSG,3,1,1,") + icao + ",1,2024/05/01,12:00:00.000,2024/05/01,12:00:00.000,," + altitude + ",,,"
           + latitude + "," + longitude + ",,,0,0," + emergency + ",0";
}

// A record as the decoder would deliver it for a position line, at a fixed altitude of 1000 m.
// AlertAvailable is set while the alert itself is left at its default, so a test that wants an
// emergency has to set info.alert.
ADSB::VehicleInfo_t positionRecord(uint32_t icao, double latitude, double longitude)
{
    ADSB::VehicleInfo_t info;
    info.icaoAddress = icao;
    info.location = QGeoCoordinate(latitude, longitude, 1000.0);
    info.availableFlags = ADSB::LocationAvailable | ADSB::AltitudeAvailable | ADSB::AlertAvailable;
    return info;
}

mavlink_message_t adsbVehicleFrame(uint32_t icao, uint8_t tslc, uint16_t flags, int32_t lat = 471234567, int32_t lon = 81234567)
{
    mavlink_adsb_vehicle_t adsb{};
    adsb.ICAO_address = icao;
    adsb.lat = lat;
    adsb.lon = lon;
    adsb.altitude = 1500000;
    adsb.heading = 9050;
    adsb.hor_velocity = 12345;
    adsb.ver_velocity = -250;
    adsb.squawk = 7000;
    adsb.tslc = tslc;
    adsb.flags = flags;
    // Fills eight bytes of the nine-byte field; the ninth stays zero from the initialisation
    // above.
    memcpy(adsb.callsign, "DLH123  ", 8);
    mavlink_message_t message{};
    (void) mavlink_msg_adsb_vehicle_encode(1, 1, &message, &adsb);
    return message;
}

} // namespace ADSBTestDetail

using namespace ADSBTestDetail;

// Qt Test runs the private slots in the order of their declaration, initTestCase first, and calls
// a slot ending in _data to fill the table for the test of the same name. The decoder, the
// aircraft and the manager are tested directly; the last tests go through real loopback sockets,
// so they poll with generous timeouts instead of expecting an instant result.
class ADSBTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseLine_data();
    void parseLine();
    void everyRecordIsMergedNotificationsAreRateLimited();
    void alertChangePassesAtOnce();
    void recordsWithoutPositionCreateNothing();
    void adsbVehicleMessage_data();
    void adsbVehicleMessage();
    void staleAircraftExpire();
    void feedFromRecordedFixture();
    void feedWithEmptyHostStartsNothing();
    void overlongLinesAreDroppedAndReadingGoesOn();
};

void ADSBTest::initTestCase()
{
    // The feed tests further down take their settings from SettingsManager::instance(), so the
    // store is reset and a new manager made before the first test runs.
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_ADSB"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    (void) SettingsTestHelpers::freshManager();
}

void ADSBTest::parseLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("result");
    QTest::addColumn<uint>("flags");
    // The three value columns change their meaning with the kind of record; parseLine picks the
    // reading from the flags. In rows that yield no record they are not looked at.
    QTest::addColumn<double>("value1"); // latitude, heading or vertical speed
    QTest::addColumn<double>("value2"); // longitude or velocity
    QTest::addColumn<double>("value3"); // altitude

    const int record = int(ADSB::Sbs1Result::Record);
    const int ignored = int(ADSB::Sbs1Result::Ignored);
    const int malformed = int(ADSB::Sbs1Result::Malformed);
    // 35000 ft times 0.3048 gives 10668 m. The flags 0x83 are location, altitude and alert
    // together.
    QTest::newRow("position") << positionLine("4CA2D6", "35000", "53.1", "-6.2") << record << 0x83u << 53.1 << -6.2 << 10668.0;
    // A trailing H on the altitude is accepted and changes nothing, whereas the fraction two rows
    // below makes the whole line malformed.
    QTest::newRow("position with H") << positionLine("4CA2D6", "35000H", "53.1", "-6.2") << record << 0x83u << 53.1 << -6.2 << 10668.0;
    QTest::newRow("position with CRLF") << positionLine("4CA2D6", "35000", "53.1", "-6.2") + "\r\n" << record << 0x83u << 53.1 << -6.2 << 10668.0;
    QTest::newRow("fractional altitude") << positionLine("4CA2D6", "35000.5", "53.1", "-6.2") << malformed << 0u << 0.0 << 0.0 << 0.0;
    // Latitude and longitude both 0 count as no position, although each is within its range.
    QTest::newRow("zero position") << positionLine("4CA2D6", "35000", "0", "0") << malformed << 0u << 0.0 << 0.0 << 0.0;
    QTest::newRow("latitude beyond pole") << positionLine("4CA2D6", "35000", "91.5", "10") << malformed << 0u << 0.0 << 0.0 << 0.0;
    QTest::newRow("longitude out of range") << positionLine("4CA2D6", "35000", "10", "-181") << malformed << 0u << 0.0 << 0.0 << 0.0;
    // A text-to-number conversion can accept "nan", and a NaN passes simple "greater than" range
    // checks, so this needs a row of its own.
    QTest::newRow("not a number latitude") << positionLine("4CA2D6", "35000", "nan", "10") << malformed << 0u << 0.0 << 0.0 << 0.0;
    // The position itself is complete here; the line is refused for its length, 19 fields against
    // the 22 of positionLine.
    QTest::newRow("19 fields") << QByteArray("MSG,3,1,1,4CA2D6,1,d,t,d,t,,35000,,,53.1,-6.2,,,0") << malformed << 0u << 0.0 << 0.0 << 0.0;
    QTest::newRow("bad address") << positionLine("XYZ", "35000", "53.1", "-6.2") << malformed << 0u << 0.0 << 0.0 << 0.0;
    // Fourteen fields are just enough, since speed and track are the 13th and 14th. 420 knots
    // times 0.514444 gives 216.06648 m/s. Without a climb rate the flags are 0x0C.
    QTest::newRow("velocity 14 fields") << QByteArray("MSG,4,1,1,4CA2D6,1,d,t,d,t,,,420,271.5") << record << 0x0Cu << 271.5 << 420 * 0.514444 << 0.0;
    // The climb rate is the 17th field and adds 0x40 to the flags. Its value has no column;
    // parseLine checks it against a constant.
    QTest::newRow("velocity with climb") << QByteArray("MSG,4,1,1,4CA2D6,1,d,t,d,t,,,420,271.5,,,1000") << record << 0x4Cu << 271.5
                                        << 420 * 0.514444 << 0.0;
    // One field fewer than the shortest accepted line: the speed is there but the track is
    // missing.
    QTest::newRow("velocity 13 fields") << QByteArray("MSG,4,1,1,4CA2D6,1,d,t,d,t,,,420") << malformed << 0u << 0.0 << 0.0 << 0.0;
    // Blanks alone are ignored rather than malformed: the line is well formed but carries nothing
    // to store.
    QTest::newRow("blank callsign") << QByteArray("MSG,1,1,1,4CA2D6,1,d,t,d,t,   ,,,,,,,,,,,0") << ignored << 0u << 0.0 << 0.0 << 0.0;
    // The blanks around the name must be gone from the decoded callsign.
    QTest::newRow("callsign") << QByteArray("MSG,1,1,1,4CA2D6,1,d,t,d,t, RYR4TK ,,,,,,,,,,,0") << record << 0x10u << 0.0 << 0.0 << 0.0;
    QTest::newRow("surface position") << QByteArray("MSG,2,1,1,4CA2D6,1,d,t,d,t,,0,5,90,51.4,-0.4,,,,,,0") << ignored << 0u << 0.0 << 0.0 << 0.0;
    QTest::newRow("type 8") << QByteArray("MSG,8,1,1,4CA2D6,1,d,t,d,t,,,,,,,,,,,,0") << ignored << 0u << 0.0 << 0.0 << 0.0;
    // A type that is not a digit has a result of its own, and it is given even though this line is
    // also too short for a record.
    QTest::newRow("letter type") << QByteArray("MSG,X,1,1,4CA2D6") << int(ADSB::Sbs1Result::InvalidMessageType) << 0u << 0.0 << 0.0 << 0.0;
    QTest::newRow("short") << QByteArray("MSG,") << ignored << 0u << 0.0 << 0.0 << 0.0;
    QTest::newRow("not MSG") << QByteArray("STA,,5,179,400AE7,10103,2008/11/28,14:58:51.153") << ignored << 0u << 0.0 << 0.0 << 0.0;
    // The same few fields as a line cut off in transit; a known type with its data missing is
    // malformed, not ignored.
    QTest::newRow("truncated") << QByteArray("MSG,3,1,1,4CA2D6") << malformed << 0u << 0.0 << 0.0 << 0.0;
}

void ADSBTest::parseLine()
{
    QFETCH(QByteArray, line);
    QFETCH(int, result);
    QFETCH(uint, flags);
    QFETCH(double, value1);
    QFETCH(double, value2);
    QFETCH(double, value3);

    ADSB::VehicleInfo_t info;
    QCOMPARE(int(ADSB::parseSbs1Line(line, info)), result);
    // Lines without a record end here, as the contents of info are not specified by the table.
    if (result != int(ADSB::Sbs1Result::Record)) {
        return;
    }
    // Compares the whole mask, so a flag too many fails just like a missing one.
    QCOMPARE(info.availableFlags, flags);
    QCOMPARE(info.icaoAddress, 0x4CA2D6u);
    if (flags & ADSB::LocationAvailable) {
        QCOMPARE(info.location.latitude(), value1);
        QCOMPARE(info.location.longitude(), value2);
        // The altitude went through a conversion from feet, so a small tolerance is allowed.
        QVERIFY(qAbs(info.location.altitude() - value3) < 1e-6);
        QCOMPARE(info.alert, false);
    }
    if (flags & ADSB::HeadingAvailable) {
        QCOMPARE(info.heading, value1);
        QVERIFY(qAbs(info.velocity - value2) < 1e-9);
    }
    if (flags & ADSB::VerticalVelAvailable) {
        // 1000 ft/min times 0.3048 divided by 60 gives 5.08 m/s.
        QVERIFY(qAbs(info.verticalVel - 5.08) < 1e-9);
    }
    if (flags & ADSB::CallsignAvailable) {
        QCOMPARE(info.callsign, QStringLiteral("RYR4TK"));
    }
}

void ADSBTest::everyRecordIsMergedNotificationsAreRateLimited()
{
    ADSBVehicle aircraft(positionRecord(0xABCDEF, 47.0, 8.0));
    // The spies are attached after construction, so the first position is not among the counted
    // notifications.
    QSignalSpy coordinate(&aircraft, &ADSBVehicle::coordinateChanged);
    QSignalSpy heading(&aircraft, &ADSBVehicle::headingChanged);

    // A second position and a velocity record well inside the notify interval: both are stored
    // at once, their notifications wait.
    aircraft.update(positionRecord(0xABCDEF, 47.001, 8.001));
    ADSB::VehicleInfo_t velocity;
    velocity.icaoAddress = 0xABCDEF;
    velocity.heading = 123.0;
    velocity.velocity = 200.0;
    velocity.availableFlags = ADSB::HeadingAvailable | ADSB::VelocityAvailable;
    aircraft.update(velocity);
    QCOMPARE(aircraft.coordinate().latitude(), 47.001);
    QCOMPARE(aircraft.heading(), 123.0);
    QCOMPARE(aircraft.velocity(), 200.0);
    // The getters already return the new values while no signal has been sent: storing and
    // notifying are separate steps.
    QCOMPARE(coordinate.count(), 0);
    QCOMPARE(heading.count(), 0);
    QVERIFY(aircraft.hasPendingNotifications());

    aircraft.flushPendingNotifications(); // too early: nothing yet
    QCOMPARE(coordinate.count(), 0);
    // The comma expression flushes on each poll, so the loop ends as soon as the notify interval
    // has passed, without the test knowing its length.
    QTRY_VERIFY_WITH_TIMEOUT((aircraft.flushPendingNotifications(), coordinate.count() == 1), 5000);
    // The heading needed no flush of its own; what was pending for both values has gone out by
    // now.
    QCOMPARE(heading.count(), 1);
    QVERIFY(!aircraft.hasPendingNotifications());

    ADSB::VehicleInfo_t wrong = positionRecord(0x123456, 1.0, 1.0);
    // Has to be announced before the update. Qt Test also fails the test if the expected warning
    // does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ICAO address mismatch")));
    aircraft.update(wrong);
    // A record for another address must leave the aircraft untouched: the latitude stays 47.001
    // and does not become 1.0.
    QCOMPARE(aircraft.coordinate().latitude(), 47.001);
}

void ADSBTest::alertChangePassesAtOnce()
{
    ADSBVehicle aircraft(positionRecord(0x111111, 47.0, 8.0));
    QSignalSpy alert(&aircraft, &ADSBVehicle::alertChanged);
    QSignalSpy coordinate(&aircraft, &ADSBVehicle::coordinateChanged);
    ADSB::VehicleInfo_t emergency = positionRecord(0x111111, 47.5, 8.5);
    emergency.alert = true;
    // Comes right after construction, inside the interval that held the position back in the test
    // above. The changed alert lets both signals out at once, so the position shown with the
    // emergency is the current one.
    aircraft.update(emergency);
    QCOMPARE(alert.count(), 1);
    QCOMPARE(coordinate.count(), 1);
    QVERIFY(aircraft.alert());
}

void ADSBTest::recordsWithoutPositionCreateNothing()
{
    // Without settings the manager has no feed to run; records are handed to it directly.
    ADSBVehicleManager manager(nullptr);
    ADSB::VehicleInfo_t callsign;
    callsign.icaoAddress = 0x222222;
    callsign.callsign = QStringLiteral("ABC");
    callsign.availableFlags = ADSB::CallsignAvailable;
    // The address is still unknown and the record has no position to place an aircraft at, so it
    // is dropped.
    manager.adsbVehicleUpdate(callsign);
    QCOMPARE(manager.adsbVehicles()->count(), 0);
    manager.adsbVehicleUpdate(positionRecord(0x222222, 10.0, 20.0));
    QCOMPARE(manager.adsbVehicles()->count(), 1);
    // The same record now finds its aircraft and is merged into it: the count stays 1 and the
    // callsign is set.
    manager.adsbVehicleUpdate(callsign);
    QCOMPARE(manager.adsbVehicles()->count(), 1);
    QCOMPARE(manager.vehicleForAddress(0x222222)->callsign(), QStringLiteral("ABC"));
}

void ADSBTest::adsbVehicleMessage_data()
{
    QTest::addColumn<int>("tslc");
    QTest::addColumn<int>("lat");
    QTest::addColumn<bool>("created");

    // The age limit in seconds is inclusive: 15 is still used, 16 is too old.
    QTest::newRow("tslc 15 used") << 15 << 471234567 << true;
    QTest::newRow("tslc 16 ignored") << 16 << 471234567 << false;
    // 950000000 stands for 95 degrees. With an age of 0 the latitude is the only reason left to
    // refuse the message.
    QTest::newRow("latitude beyond pole") << 0 << 950000000 << false;
}

void ADSBTest::adsbVehicleMessage()
{
    QFETCH(int, tslc);
    QFETCH(int, lat);
    QFETCH(bool, created);

    ADSBVehicleManager manager(nullptr);
    // With every validity flag set, each field below is expected to be taken over from the
    // message.
    const uint16_t allFlags = ADSB_FLAGS_VALID_COORDS | ADSB_FLAGS_VALID_ALTITUDE | ADSB_FLAGS_VALID_HEADING | ADSB_FLAGS_VALID_VELOCITY
                              | ADSB_FLAGS_VALID_CALLSIGN | ADSB_FLAGS_VALID_SQUAWK | ADSB_FLAGS_VERTICAL_VELOCITY_VALID;
    manager.mavlinkMessageReceived(adsbVehicleFrame(0x333333, static_cast<uint8_t>(tslc), allFlags, lat));
    QCOMPARE(manager.adsbVehicles()->count(), created ? 1 : 0);
    if (!created) {
        return;
    }
    ADSBVehicle *aircraft = manager.vehicleForAddress(0x333333);
    // From here on the integer units of the frame must have become degrees, metres and metres per
    // second, for example 9050 to 90.5.
    QCOMPARE(aircraft->coordinate().latitude(), 47.1234567);
    QCOMPARE(aircraft->altitude(), 1500.0);
    QCOMPARE(aircraft->heading(), 90.5);
    QCOMPARE(aircraft->velocity(), 123.45);
    QCOMPARE(aircraft->verticalVel(), -2.5);
    QCOMPARE(aircraft->squawk(), quint16(7000));
    QCOMPARE(aircraft->callsign().size(), 9); // all nine bytes, padding included
    QVERIFY(aircraft->callsign().startsWith(QStringLiteral("DLH123")));
}

void ADSBTest::staleAircraftExpire()
{
    ADSBVehicleManager manager(nullptr);
    // The clean-up runs only while there are aircraft to age.
    const auto *cleanup = manager.findChild<QTimer *>(QStringLiteral("adsbVehicleCleanupTimer"));
    QVERIFY(cleanup);
    QVERIFY(!cleanup->isActive());
    // Shortens the expiry to 300 ms so that the test need not wait for the normal one. The wait
    // below is far longer because removal also depends on when the clean-up timer fires.
    manager.setExpiryMs(300);
    manager.adsbVehicleUpdate(positionRecord(0x444444, 10.0, 20.0));
    manager.adsbVehicleUpdate(positionRecord(0x555555, 11.0, 21.0));
    QCOMPARE(manager.adsbVehicles()->count(), 2);
    QVERIFY(cleanup->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(manager.adsbVehicles()->count(), 0, 10000);
    // The lookup by address must forget the aircraft together with the list; a leftover entry
    // would keep the second half of this test from creating it anew.
    QVERIFY(!manager.vehicleForAddress(0x444444));
    QVERIFY(!cleanup->isActive());

    // An aircraft heard again after the list emptied is aged (and expires) as before.
    manager.adsbVehicleUpdate(positionRecord(0x444444, 10.0, 20.0));
    QVERIFY(cleanup->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(manager.adsbVehicles()->count(), 0, 10000);
}

void ADSBTest::feedFromRecordedFixture()
{
    QFile fixture(QStringLiteral(MOX_ADSB_FIXTURES "/sbs1_feed.txt"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray feed = fixture.readAll();

    // The server sends the recording in odd-sized pieces, so lines arrive split.
    QTcpServer server;
    // Port 0 lets the system choose a free port, so parallel test runs do not collide. The chosen
    // number is passed to the settings below.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    (void) connect(&server, &QTcpServer::newConnection, &server, [&server, feed]() {
        QTcpSocket *client = server.nextPendingConnection();
        // Pieces of 37 bytes bear no relation to the line lengths; the flush hands each piece to
        // the socket before the next one is written.
        for (qsizetype offset = 0; offset < feed.size(); offset += 37) {
            client->write(feed.mid(offset, 37));
            client->flush();
        }
    });

    ADSBVehicleManagerSettings *settings = SettingsManager::instance()->adsbVehicleManagerSettings();
    settings->adsbServerHostAddress()->setRawValue(QStringLiteral("127.0.0.1"));
    settings->adsbServerPort()->setRawValue(server.serverPort());
    // Host and port are set before the manager exists, while the connection is enabled afterwards:
    // this checks that a running manager follows the setting.
    ADSBVehicleManager manager(settings);
    settings->adsbServerConnectEnabled()->setRawValue(true);
    QVERIFY(manager.feedRunning());

    // Valid positions: 4CA2D6, 3C6444, A00004, A00005. The truncated last line, the malformed,
    // impossible and 0,0 positions, and the other message kinds create nothing.
    QTRY_COMPARE_WITH_TIMEOUT(manager.adsbVehicles()->count(), 4, 15000);
    ADSBVehicle *ryanair = manager.vehicleForAddress(0x4CA2D6);
    QVERIFY(ryanair);
    QCOMPARE(ryanair->coordinate().latitude(), 53.1);
    QVERIFY(qAbs(ryanair->altitude() - 10668.0) < 1e-6);
    // The velocity record that followed the position within the same second is kept too.
    QCOMPARE(ryanair->heading(), 271.3);
    // The recorded climb rate is negative: -5.08 m/s corresponds to a descent of 1000 ft/min.
    QVERIFY(qAbs(ryanair->verticalVel() + 5.08) < 1e-9);
    QVERIFY(manager.vehicleForAddress(0x3C6444)->alert());
    QVERIFY(!manager.vehicleForAddress(0xA00001));
    QVERIFY(!manager.vehicleForAddress(0xA00006));

    // Aircraft from MAVLink join the same list; turning the feed off clears both kinds.
    manager.mavlinkMessageReceived(adsbVehicleFrame(0x666666, 1, ADSB_FLAGS_VALID_COORDS));
    QCOMPARE(manager.adsbVehicles()->count(), 5);
    settings->adsbServerConnectEnabled()->setRawValue(false);
    QVERIFY(!manager.feedRunning());
    QCOMPARE(manager.adsbVehicles()->count(), 0);
}

void ADSBTest::feedWithEmptyHostStartsNothing()
{
    ADSBVehicleManagerSettings *settings = SettingsManager::instance()->adsbVehicleManagerSettings();
    // The connection must be off first, so that switching it on below is a real change of the
    // setting.
    settings->adsbServerConnectEnabled()->setRawValue(false);
    settings->adsbServerHostAddress()->setRawValue(QString());
    ADSBVehicleManager manager(settings);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No ADSB server host address set")));
    settings->adsbServerConnectEnabled()->setRawValue(true);
    QVERIFY(!manager.feedRunning());
    // The settings object is shared by the tests, so the connection is not left enabled.
    settings->adsbServerConnectEnabled()->setRawValue(false);
}

void ADSBTest::overlongLinesAreDroppedAndReadingGoesOn()
{
    // A feed that sends megabytes without a line end must not make the link hold them: the
    // over-long line is dropped and reported once, and the lines after it still count. An
    // over-long line that does end (kept whole in one read) is dropped the same way.
    const QByteArray before = positionLine("A10001", "35000", "50.5", "8.5") + "\r\n";
    const QByteArray after = positionLine("A10002", "36000", "51.5", "9.5") + "\r\n";
    // Twice the limit plus the six bytes of the prefix, closed by a line end. It begins like a
    // position line, so it must be refused for its length.
    const QByteArray endedLongLine = "MSG,3," + QByteArray(ADSBTCPLink::kMaxLineBytes * 2, '7') + "\n";
    // 4 MiB without a single line end, written below as 64 blocks of 64 KiB.
    const QByteArray noLineEnd(4 * 1024 * 1024, 'x');

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // Null until the server has accepted the connection, which is what the wait below tests for.
    QPointer<QTcpSocket> client;
    (void) connect(&server, &QTcpServer::newConnection, &server, [&server, &client]() { client = server.nextPendingConnection(); });

    ADSBTCPLink link(QStringLiteral("127.0.0.1"), server.serverPort());
    QSignalSpy records(&link, &ADSBTCPLink::adsbVehicleUpdate);
    QSignalSpy errors(&link, &ADSBTCPLink::errorOccurred);
    link.start();
    QTRY_VERIFY_WITH_TIMEOUT(client, 15000);

    client->write(before + endedLongLine);
    QTRY_COMPARE_WITH_TIMEOUT(link.droppedLineCount(), quint64(1), 15000);
    // The valid line stood in front of the long one in the same write, so its record has already
    // been counted when the drop shows.
    QCOMPARE(records.count(), 1);
    for (qsizetype offset = 0; offset < noLineEnd.size(); offset += 64 * 1024) {
        client->write(noLineEnd.mid(offset, 64 * 1024));
    }
    // The second drop is counted while the line is still going on, since no line end has been sent
    // yet. The link therefore acts on the length and does not wait for the end.
    QTRY_COMPARE_WITH_TIMEOUT(link.droppedLineCount(), quint64(2), 15000);
    QVERIFY(link.pendingLineBytes() <= ADSBTCPLink::kMaxLineBytes);
    // The text up to the line end still belongs to the dropped line. It must be skipped without
    // being counted as a third drop, and the valid line directly behind it must be read.
    client->write("still the same line\r\n" + after);
    QTRY_COMPARE_WITH_TIMEOUT(records.count(), 2, 15000);
    QCOMPARE(records.at(0).at(0).value<ADSB::VehicleInfo_t>().icaoAddress, 0xA10001u);
    QCOMPARE(records.at(1).at(0).value<ADSB::VehicleInfo_t>().icaoAddress, 0xA10002u);
    QCOMPARE(link.droppedLineCount(), quint64(2));
    // Nothing is held back after the last complete line, so the skipped line left no remainder
    // behind.
    QCOMPARE(link.pendingLineBytes(), qsizetype(0));
    // Reported to the operator once for the connection, not for every line.
    QCOMPARE(errors.count(), 1);
    // The message names the limit in bytes.
    QVERIFY(errors.at(0).at(0).toString().contains(QString::number(ADSBTCPLink::kMaxLineBytes)));
}

QTEST_GUILESS_MAIN(ADSBTest)
#include "tst_ADSB.moc"
