// Telemetry fact groups: decoding of their messages with the fields' invalid markers, the
// battery and ESC lists that grow from messages, and their registration on a live vehicle.

#include "DisplayUpdates.h"
#include "BatteryFactGroup.h"
#include "EscStatusFactGroup.h"
#include "MoxTestMain.h"
#include "RadioStatusFactGroup.h"
#include "TelemetryListModels.h"
#include "VehicleDistanceSensorFactGroup.h"
#include "VehicleClockFactGroup.h"
#include "VehicleEFIFactGroup.h"
#include "VehicleGPSFactGroup.h"
#include "VehicleGeneratorFactGroup.h"
#include "VehicleHygrometerFactGroup.h"
#include "VehicleLocalPositionFactGroup.h"
#include "VehicleLocalPositionSetpointFactGroup.h"
#include "VehicleRPMFactGroup.h"
#include "VehicleSetpointFactGroup.h"
#include "VehicleTestSupport.h"
#include "VehicleWindFactGroup.h"
#include "MAVLinkTables.h"
#include "MOXGeo.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <algorithm>
#include <cmath>

namespace TelemetryFactGroupsTestDetail {

// Packs a payload struct with one of the generated MAVLink encoders, which share the signature
// used here (system id, component id, message, payload). Sender 1/1 suits the groups fed directly.
// The radio test passes its own ids, because its decoding depends on the sender. The live-vehicle
// tests use the _chan variants instead.
template<typename Struct, typename Encoder>
mavlink_message_t encode(Encoder encoder, const Struct &payload, uint8_t sysid = 1, uint8_t compid = 1)
{
    mavlink_message_t message{};
    (void) encoder(sysid, compid, &message, &payload);
    return message;
}

// Reads a fact as a double. A name the group doesn't have gives -12345.0, which is neither NaN nor
// a value expected in these tests, so a misspelled fact name fails both the equality checks and
// the isnan checks.
double raw(FactGroup *group, const char *name)
{
    Fact *fact = group->getFact(QString::fromLatin1(name));
    return fact ? fact->rawValue().toDouble() : -12345.0;
}

// Baseline fix in which the fields set here hold valid values, so a test can spoil one field and
// blame the outcome on it. Values are in message units: latitude and longitude in 1e-7 degrees,
// altitude and accuracies in millimetres, angles in hundredths of a degree.
mavlink_gps_raw_int_t gpsRaw()
{
    mavlink_gps_raw_int_t gps{};
    gps.lat = 473977420;
    gps.lon = 85455940;
    gps.alt = 488000;
    // Dilution is sent in hundredths, so 120 stands for 1.2.
    gps.eph = 120;
    gps.epv = 180;
    gps.cog = 9000;
    gps.fix_type = 3;
    gps.satellites_visible = 12;
    gps.h_acc = 1500;
    gps.v_acc = 2500;
    gps.yaw = 4500;
    return gps;
}

// One reading a vehicle could send: the message carrying the value (in the field's own units)
// and the fact that shows it.
struct ReadingCase {
    // Name handed to Vehicle::getFact: "group.fact" for a fact inside a group, the bare name for
    // one of the vehicle's own.
    const char *fact;
    // Takes the scripted vehicle because the message must carry its system id and be packed for
    // its channel.
    std::function<mavlink_message_t(const ScriptedVehicle &vehicle, double value)> message;
};

// Built once and keyed by the text in the "reading" column of
// impossibleReadingsShowAsUnknown_data. Lookup in a const QMap returns a default-built case for an
// unknown key, with a null fact name and an empty function, so both spellings must match exactly.
const QMap<QString, ReadingCase> &readingCases()
{
    static const QMap<QString, ReadingCase> cases = {
        {QStringLiteral("battery remaining"), {"battery0.percentRemaining", [](const ScriptedVehicle &v, double value) {
             // Zero initialisation also leaves the battery id at 0, which is why the fact is
             // looked up under battery0.
             mavlink_battery_status_t status{};
             // UINT16_MAX marks a cell as absent. Left at zero, the entries would claim ten cells
             // of 0 V.
             std::fill(std::begin(status.voltages), std::end(status.voltages), UINT16_MAX);
             // The field is a signed byte, so -22, -79 and 120 all arrive as such. -1 is the
             // message's own marker for an unknown charge and would not test the range check.
             status.battery_remaining = static_cast<int8_t>(value);
             mavlink_message_t message;
             (void) mavlink_msg_battery_status_encode_chan(static_cast<uint8_t>(v.options().systemId), 1, v.channel(), &message, &status);
             return message;
         }}},
        {QStringLiteral("climb rate"), {"climbRate", [](const ScriptedVehicle &v, double value) {
             // The last argument of VFR_HUD is the climb rate. The airspeed, ground speed,
             // heading, throttle and altitude before it stay at zero.
             mavlink_message_t message;
             (void) mavlink_msg_vfr_hud_pack_chan(static_cast<uint8_t>(v.options().systemId), 1, v.channel(), &message, 0, 0, 0, 0, 0,
                                                  static_cast<float>(value));
             return message;
         }}},
        {QStringLiteral("ground speed"), {"groundSpeed", [](const ScriptedVehicle &v, double value) {
             // Ground speed is the second VFR_HUD argument, right after the airspeed.
             mavlink_message_t message;
             (void) mavlink_msg_vfr_hud_pack_chan(static_cast<uint8_t>(v.options().systemId), 1, v.channel(), &message, 0,
                                                  static_cast<float>(value), 0, 0, 0, 0);
             return message;
         }}},
        {QStringLiteral("pitch"), {"pitch", [](const ScriptedVehicle &v, double value) {
             // ATTITUDE takes the boot time, roll, pitch and yaw and then the three rates, so the
             // value lands in pitch. It is sent in radians while the fact shows degrees.
             mavlink_message_t message;
             (void) mavlink_msg_attitude_pack_chan(static_cast<uint8_t>(v.options().systemId), 1, v.channel(), &message, 0, 0,
                                                   static_cast<float>(value), 0, 0, 0, 0);
             return message;
         }}},
        {QStringLiteral("heading of a high-latency link"), {"heading", [](const ScriptedVehicle &v, double value) {
             mavlink_high_latency2_t latency{};
             latency.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
             latency.heading = static_cast<uint8_t>(value);  // degrees / 2
             // -1 says the charge is unknown, so this message doesn't report an empty battery
             // besides the heading.
             latency.battery = -1;
             mavlink_message_t message;
             (void) mavlink_msg_high_latency2_encode_chan(static_cast<uint8_t>(v.options().systemId), 1, v.channel(), &message, &latency);
             return message;
         }}},
        {QStringLiteral("wind speed"), {"wind.speed", [](const ScriptedVehicle &v, double value) {
             // The arguments are direction, speed and vertical speed. Only the speed varies, and
             // the direction stays at a valid 90 degrees.
             mavlink_message_t message;
             (void) mavlink_msg_wind_pack_chan(static_cast<uint8_t>(v.options().systemId), 1, v.channel(), &message, 90, static_cast<float>(value), 0);
             return message;
         }}},
        {QStringLiteral("humidity"), {"hygrometer.humidity", [](const ScriptedVehicle &v, double value) {
             // Sensor id 0, then the temperature and the humidity, both in hundredths: 2000 is 20
             // degrees, and a humidity of 4500 is 45 %.
             mavlink_message_t message;
             (void) mavlink_msg_hygrometer_sensor_pack_chan(static_cast<uint8_t>(v.options().systemId), 1, v.channel(), &message, 0, 2000,
                                                            static_cast<uint16_t>(value));
             return message;
         }}},
    };
    return cases;
}

} // namespace TelemetryFactGroupsTestDetail

using namespace TelemetryFactGroupsTestDetail;

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row. Most tests build groups on
// the stack and call handleMessage directly with a null vehicle. Two go through a scripted vehicle
// on a link, where results arrive later and have to be waited for.
class TelemetryFactGroupsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gpsRawSolution_data();
    void gpsRawSolution();
    void gpsMessagesReachTheirInstance();
    void gpsGridReferenceFollowsTheLatestPosition();
    void gpsPositionIsReadWhenAsked();
    void gpsIntegrityAndReset();
    void gpsSystemErrorText();
    void batteryStatus_data();
    void batteryStatus();
    void batteryTimeRemainingText();
    void batteryListOrderAndHighLatency();
    void escListAndSlots();
    void radioStatus_data();
    void radioStatus();
    void furtherGroups();
    void localNedGroups();
    void liveVehicleRegistersEveryGroup();
    void clockTextsOncePerSecondAndLocale_data();
    void clockTextsOncePerSecondAndLocale();
    void impossibleReadingsShowAsUnknown_data();
    void impossibleReadingsShowAsUnknown();
    void groupsLeaveAloneWhatTheyDoNotTake();
};

// Qt Test calls this once before the first test, so the application is set up before any fact
// group is created.
void TelemetryFactGroupsTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_TelemetryFactGroups");
}

// Each row overwrites one field of gpsRaw() and names the fact to read. The int column holds every
// raw value used here, including the 65535 markers.
void TelemetryFactGroupsTest::gpsRawSolution_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("fact");
    QTest::addColumn<double>("expected"); // NaN: not a number expected

    const double nan = std::nan("");
    // An unknown satellite count shows as 0, unlike the other unknown fields in this table, which
    // become NaN.
    QTest::newRow("satellites unknown") << "satellites" << 255 << "count" << 0.0;
    QTest::newRow("satellites") << "satellites" << 9 << "count" << 9.0;
    QTest::newRow("eph unknown") << "eph" << 65535 << "hdop" << nan;
    QTest::newRow("eph") << "eph" << 150 << "hdop" << 1.5;
    QTest::newRow("cog unknown") << "cog" << 65535 << "courseOverGround" << nan;
    // Zero means that the receiver gives no yaw, so a yaw of exactly north has to be sent as
    // 36000. The next rows pin down that end of the range: 36000 wraps to 0.0 and 36001 is
    // rejected.
    QTest::newRow("yaw not reported") << "yaw" << 0 << "yaw" << nan;
    QTest::newRow("yaw north") << "yaw" << 36000 << "yaw" << 0.0;
    QTest::newRow("yaw above range") << "yaw" << 36001 << "yaw" << nan;
    // For both accuracies a zero means "not sent". It must not show as a perfect 0 m.
    QTest::newRow("no h_acc") << "h_acc" << 0 << "horizontalAccuracy" << nan;
    QTest::newRow("no v_acc") << "v_acc" << 0 << "verticalAccuracy" << nan;
    QTest::newRow("v_acc") << "v_acc" << 2500 << "verticalAccuracy" << 2.5;
}

void TelemetryFactGroupsTest::gpsRawSolution()
{
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(QString, fact);
    QFETCH(double, expected);

    mavlink_gps_raw_int_t gps = gpsRaw();
    // One of these conditions matches per row. A field name missing from this chain would leave
    // the baseline untouched, so a new field in the table needs its own line here.
    if (field == QLatin1String("satellites")) gps.satellites_visible = static_cast<uint8_t>(value);
    if (field == QLatin1String("eph")) gps.eph = static_cast<uint16_t>(value);
    if (field == QLatin1String("cog")) gps.cog = static_cast<uint16_t>(value);
    if (field == QLatin1String("yaw")) gps.yaw = static_cast<uint16_t>(value);
    if (field == QLatin1String("h_acc")) gps.h_acc = static_cast<uint32_t>(value);
    if (field == QLatin1String("v_acc")) gps.v_acc = static_cast<uint32_t>(value);

    VehicleGPSFactGroup group(nullptr, 0);
    // Connected before the message is handled, because a position is built for positionReported
    // only while that signal has a receiver.
    QSignalSpy positions(&group, &VehicleGPSFactGroup::positionReported);
    group.handleMessage(nullptr, encode(mavlink_msg_gps_raw_int_encode, gps));

    const double actual = raw(&group, fact.toLatin1().constData());
    // NaN compares unequal to everything, itself included, so these rows ask isnan and print the
    // number that came instead.
    if (std::isnan(expected)) {
        QVERIFY2(std::isnan(actual), qPrintable(QString::number(actual)));
    } else {
        QCOMPARE(actual, expected);
    }
    // Whichever field is invalid, the message still counts as one position, and the fix type,
    // latitude and grid reference are decoded as usual. A bad field must not discard the rest.
    QCOMPARE(positions.count(), 1);
    QVERIFY(group.telemetryAvailable());
    QCOMPARE(raw(&group, "lock"), 3.0);
    // 473977420 times 1e-7 is 47.397742. The tolerance of 1e-6 degrees is about 0.1 m on the
    // ground.
    QVERIFY(qAbs(raw(&group, "lat") - 47.397742) < 1e-6);
    QVERIFY(!group.getFact(QStringLiteral("mgrs"))->rawValue().toString().isEmpty());
}

// The second constructor argument picks the receiver. Both groups are offered the same messages
// and have to sort out their own: GPS2_RAW belongs to instance 1, HIGH_LATENCY2 to instance 0.
void TelemetryFactGroupsTest::gpsMessagesReachTheirInstance()
{
    VehicleGPSFactGroup gps(nullptr, 0);
    VehicleGPSFactGroup gps2(nullptr, 1);
    QSignalSpy positions(&gps, &VehicleGPSFactGroup::positionReported);

    mavlink_gps2_raw_t second{};
    second.lat = 100000000;
    second.fix_type = 5;
    const mavlink_message_t gps2Message = encode(mavlink_msg_gps2_raw_encode, second);
    gps.handleMessage(nullptr, gps2Message);
    gps2.handleMessage(nullptr, gps2Message);
    // The first receiver must not even count as available after a message meant for the second.
    QVERIFY(!gps.telemetryAvailable());
    QCOMPARE(raw(&gps2, "lock"), 5.0);
    QCOMPARE(raw(&gps2, "lat"), 10.0);

    // HIGH_LATENCY2 only reaches instance 0 and reports fix type 0 with its position.
    mavlink_high_latency2_t highLatency{};
    highLatency.latitude = 200000000;
    highLatency.longitude = 300000000;
    // 255 marks the horizontal error as unknown here, a different marker from the 65535 of
    // GPS_RAW_INT. The vertical error is in decimetres, so 30 becomes 3.0 m.
    highLatency.eph = 255;
    highLatency.epv = 30;
    const mavlink_message_t hl2 = encode(mavlink_msg_high_latency2_encode, highLatency);
    gps.handleMessage(nullptr, hl2);
    gps2.handleMessage(nullptr, hl2);
    // A count of one also shows that the earlier GPS2_RAW made this instance report no position.
    // The signal's second argument is the fix type.
    QCOMPARE(positions.count(), 1);
    QCOMPARE(positions.at(0).at(1).toInt(), 0);
    QCOMPARE(raw(&gps, "lat"), 20.0);
    // Still the 10 degrees from GPS2_RAW: the 20 degrees of the high-latency message went past
    // this group.
    QCOMPARE(raw(&gps2, "lat"), 10.0);
    QVERIFY(std::isnan(raw(&gps, "horizontalAccuracy")));
    QCOMPARE(raw(&gps, "verticalAccuracy"), 3.0);
}

void TelemetryFactGroupsTest::gpsPositionIsReadWhenAsked()
{
    // Followers hear of each position and read the latest when they need it; the position is
    // made for every message only for a receiver of positionReported, and both tell the same.
    VehicleGPSFactGroup group(nullptr, 0);
    QVERIFY(!group.lastPosition().isValid());
    // Only positionUpdated has a receiver so far, so this first half checks lastPosition() with
    // nobody listening to positionReported. The second spy is added further down on purpose.
    QSignalSpy updated(&group, &VehicleGPSFactGroup::positionUpdated);
    mavlink_gps_raw_int_t gps = gpsRaw();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    group.handleMessage(nullptr, encode(mavlink_msg_gps_raw_int_encode, gps));
    QCOMPARE(updated.count(), 1);
    const QGeoPositionInfo latest = group.lastPosition();
    QVERIFY(latest.isValid());
    // The raw 473977420, 85455940 and 488000 scaled to degrees and metres. The accuracies below go
    // from millimetres to metres, and the course from 9000 to 90 degrees.
    QCOMPARE(latest.coordinate(), QGeoCoordinate(47.397742, 8.545594, 488.0));
    QCOMPARE(latest.attribute(QGeoPositionInfo::HorizontalAccuracy), 1.5);
    QCOMPARE(latest.attribute(QGeoPositionInfo::VerticalAccuracy), 2.5);
    QCOMPARE(latest.attribute(QGeoPositionInfo::Direction), 90.0);
    // The time stamp has to lie between the moment noted before the message and now. The extra
    // millisecond at the lower end allows for rounding to whole milliseconds.
    QVERIFY(latest.timestamp() >= before.addMSecs(-1) && latest.timestamp() <= QDateTime::currentDateTimeUtc());
    QCOMPARE(group.lastFixType(), 3);

    // Unsent accuracies and course are absent; the receiver of each position gets what a later
    // reader gets.
    QSignalSpy reported(&group, &VehicleGPSFactGroup::positionReported);
    gps.h_acc = 0;
    gps.v_acc = 0;
    gps.cog = UINT16_MAX;
    gps.fix_type = 6;
    group.handleMessage(nullptr, encode(mavlink_msg_gps_raw_int_encode, gps));
    QCOMPARE(reported.count(), 1);
    const auto sent = reported.at(0).at(0).value<QGeoPositionInfo>();
    // Equality of QGeoPositionInfo covers the time stamp as well as coordinate and attributes, so
    // the stamp has to belong to the message. One taken at each reading could differ between the
    // signal and the later call.
    QCOMPARE(sent, group.lastPosition());
    QCOMPARE(reported.at(0).at(1).toInt(), 6);
    // The attributes must be missing altogether. A NaN or zero stored under them would still make
    // hasAttribute() true.
    for (const auto attribute : {QGeoPositionInfo::HorizontalAccuracy, QGeoPositionInfo::VerticalAccuracy, QGeoPositionInfo::Direction}) {
        QVERIFY(!sent.hasAttribute(attribute));
    }
    QCOMPARE(group.lastFixType(), 6);
}

void TelemetryFactGroupsTest::gpsGridReferenceFollowsTheLatestPosition()
{
    // A burst of positions: the grid reference is made at most once a display frame, yet it is
    // there from the first position on and ends on the last one.
    VehicleGPSFactGroup group(nullptr, 0);
    Fact *mgrs = group.getFact(QStringLiteral("mgrs"));
    mavlink_gps_raw_int_t gps = gpsRaw();
    QGeoCoordinate last;
    for (int step = 0; step < 20; ++step) {
        gps.lat += 1000;  // about 11 m north each
        group.handleMessage(nullptr, encode(mavlink_msg_gps_raw_int_encode, gps));
        // Scaled the same way as the decoded position. The altitude is left out because a grid
        // reference doesn't depend on it.
        last = QGeoCoordinate(gps.lat * 1e-7, gps.lon * 1e-7);
        // Checks presence only: inside the burst the text may lag behind the position just sent.
        QVERIFY(!mgrs->rawValue().toString().isEmpty());
    }
    const QString expected = MOXGeo::convertGeoToMGRS(last);
    // Guards the comparison below, which two empty strings would also pass.
    QVERIFY(!expected.isEmpty());
    // The latest one is converted just before the display's next frame announces its changes
    // (no timer of the group's own wakes the thread for it).
    DisplayUpdates *const updates = DisplayUpdates::instance();
    QVERIFY(updates);
    // Runs a display frame by hand. The next line compares without waiting, so the pending
    // conversion has to be finished when this call returns.
    updates->announceNow();
    QCOMPARE(mgrs->rawValue().toString(), expected);
    // Another burst, left to the display's own timer.
    for (int step = 0; step < 5; ++step) {
        gps.lat += 1000;
        group.handleMessage(nullptr, encode(mavlink_msg_gps_raw_int_encode, gps));
    }
    // The QTRY macro keeps the event loop running, which the display's timer needs in order to
    // fire. After 25 steps of 1000 the raw latitude is 474002420, or 47.400242 degrees.
    QTRY_COMPARE_WITH_TIMEOUT(mgrs->rawValue().toString(), MOXGeo::convertGeoToMGRS(QGeoCoordinate(gps.lat * 1e-7, gps.lon * 1e-7)), 10000);
}

void TelemetryFactGroupsTest::gpsIntegrityAndReset()
{
    VehicleGPSFactGroup gps(nullptr, 0);
    VehicleGPSFactGroup gps2(nullptr, 1);
    // Before any integrity message the states read 255 and the severity 0, while the unknown RTK
    // satellite count is -1. The end of this test waits for the same values to return.
    QCOMPARE(raw(&gps2, "authenticationState"), 255.0);
    QVERIFY(!gps2.authenticationReported());
    QCOMPARE(gps2.authenticationSeverity(), 0);
    QCOMPARE(raw(&gps, "rtkSatellites"), -1.0);

    mavlink_gnss_integrity_t integrity{};
    // The id in the message selects the receiver: 1 is the group built with instance 1, so the
    // first group has to ignore this message and keep its 255.
    integrity.id = 1;
    // Non-zero so that the later return to 0 is a visible change.
    integrity.system_errors = 2;
    integrity.jamming_state = 3;
    integrity.spoofing_state = 2;
    integrity.authentication_state = 2;
    QSignalSpy resilience(&gps2, &VehicleGPSFactGroup::resilienceChanged);
    const mavlink_message_t message = encode(mavlink_msg_gnss_integrity_encode, integrity);
    gps.handleMessage(nullptr, message);
    gps2.handleMessage(nullptr, message);
    QCOMPARE(raw(&gps, "jammingState"), 255.0);
    QCOMPARE(raw(&gps2, "jammingState"), 3.0);
    // At least one, because several states change with this message and may be announced
    // separately.
    QVERIFY(resilience.count() >= 1);
    // With jamming at 3 and spoofing at 2 the combined state equals the higher one.
    QCOMPARE(gps2.interferenceState(), 3);
    // Severity has a scale of its own and is not the raw state: authentication state 2 gives 4,
    // while the unreported state above gave 0.
    QCOMPARE(gps2.authenticationSeverity(), 4);
    QVERIFY(gps2.jammingReported());

    mavlink_gps_rtk_t rtk{};
    // The baseline is the length of the vector: the root of 3000² + 4000² + 0² is 5000 mm, shown
    // as 5.0 m. The third component stays zero from the initialiser.
    rtk.baseline_a_mm = 3000;
    rtk.baseline_b_mm = 4000;
    rtk.nsats = 14;
    rtk.rtk_rate = 1;
    gps.handleMessage(nullptr, encode(mavlink_msg_gps_rtk_encode, rtk));
    QCOMPARE(raw(&gps, "rtkBaseline"), 5.0);
    QCOMPARE(raw(&gps, "rtkSatellites"), 14.0);

    // Both sets return to their unknown values 5 s after their last message.
    QTRY_COMPARE_WITH_TIMEOUT(raw(&gps2, "jammingState"), 255.0, 15000);
    // Read without another wait, so the whole integrity set has to fall back together with
    // jammingState. This fact returns to 0, not 255.
    QCOMPARE(raw(&gps2, "systemErrors"), 0.0);
    QVERIFY(!gps2.jammingReported());
    QTRY_COMPARE_WITH_TIMEOUT(raw(&gps, "rtkSatellites"), -1.0, 15000);
    QVERIFY(std::isnan(raw(&gps, "rtkBaseline")));
}

void TelemetryFactGroupsTest::gpsSystemErrorText()
{
    VehicleGPSFactGroup gps(nullptr, 0);
    QSignalSpy changed(&gps, &VehicleGPSFactGroup::systemErrorTextChanged);
    QCOMPARE(gps.systemErrorText(), QString());
    // 0x85 is 0x80 + 0x04 + 0x01. The two low bits have names of their own, and the bit without
    // one is listed in hexadecimal under "Other". Setting the fact directly shows that the text
    // follows its value, whoever wrote it.
    gps.systemErrors()->setRawValue(0x85);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(gps.systemErrorText(), QStringLiteral("Incoming correction, Software, Other (0x80)"));
}

void TelemetryFactGroupsTest::batteryStatus_data()
{
    QTest::addColumn<QList<int>>("cells");
    QTest::addColumn<QList<int>>("extendedCells");
    QTest::addColumn<double>("voltage");

    QTest::newRow("three cells") << QList<int>{ 4100, 4100, 4100 } << QList<int>{} << 12.3;
    // A cell in the extended array doesn't give a voltage while the first ten are all marked
    // absent: the sum would cover only part of the pack, so it stays unknown.
    QTest::newRow("all cells missing") << QList<int>{} << QList<int>{ 4000 } << std::nan("");
    // Ten cells of 4000 mV and two of 3500 mV add up to 47000 mV, or 47.0 V.
    QTest::newRow("ten cells and two extended") << QList<int>(10, 4000) << QList<int>{ 3500, 3500 } << 47.0;
}

void TelemetryFactGroupsTest::batteryStatus()
{
    QFETCH(QList<int>, cells);
    QFETCH(QList<int>, extendedCells);
    QFETCH(double, voltage);

    mavlink_battery_status_t status{};
    status.id = 1;
    // The two arrays mark unused cells differently: UINT16_MAX in the first ten, zero in the
    // extended ones, which the initialiser above has already set.
    for (int i = 0; i < 10; ++i) {
        status.voltages[i] = (i < cells.count()) ? static_cast<uint16_t>(cells[i]) : UINT16_MAX;
    }
    // Writes straight into a fixed array of four entries, so a data row may list at most four
    // extended cells.
    for (int i = 0; i < extendedCells.count(); ++i) {
        status.voltages_ext[i] = static_cast<uint16_t>(extendedCells[i]);
    }
    // The current is in hundredths of an ampere, so 1000 is 10 A. The consumed charge, temperature
    // and remaining time that follow carry their unknown markers (-1, INT16_MAX and 0) and have to
    // come out as NaN.
    status.current_battery = 1000;
    status.current_consumed = -1;
    status.battery_remaining = 55;
    status.temperature = INT16_MAX;
    status.time_remaining = 0;
    status.charge_state = 2;

    // Both groups get the message with id 1, so the group for battery 0 must stay unavailable.
    BatteryFactGroup other(0);
    BatteryFactGroup battery(1);
    const mavlink_message_t message = encode(mavlink_msg_battery_status_encode, status);
    other.handleMessage(nullptr, message);
    battery.handleMessage(nullptr, message);

    QVERIFY(!other.telemetryAvailable());
    QVERIFY(battery.telemetryAvailable());
    if (std::isnan(voltage)) {
        QVERIFY(std::isnan(raw(&battery, "voltage")));
        // Power is voltage times current, so it is unknown when the voltage is, although the
        // current of 10 A is known.
        QVERIFY(std::isnan(raw(&battery, "instantPower")));
    } else {
        QVERIFY(qAbs(raw(&battery, "voltage") - voltage) < 1e-9);
        // For the three-cell row 12.3 V times 10 A gives 123 W. The tolerance absorbs rounding
        // from adding up the scaled cells.
        QVERIFY(qAbs(raw(&battery, "instantPower") - voltage * 10.0) < 1e-9);
    }
    QCOMPARE(raw(&battery, "current"), 10.0);
    QVERIFY(std::isnan(raw(&battery, "mahConsumed")));
    QVERIFY(std::isnan(raw(&battery, "temperature")));
    QVERIFY(std::isnan(raw(&battery, "timeRemaining")));
    QCOMPARE(raw(&battery, "percentRemaining"), 55.0);
    QCOMPARE(raw(&battery, "chargeState"), 2.0);
}

void TelemetryFactGroupsTest::batteryTimeRemainingText()
{
    BatteryFactGroup battery(0);
    // 3725 s is 3600 + 120 + 5. The text is derived from this fact, so no message is needed, and
    // NaN turns every digit into a dash.
    battery.timeRemaining()->setRawValue(3725);
    QCOMPARE(battery.timeRemainingStr()->rawValue().toString(), QStringLiteral("01H:02M:05S"));
    battery.timeRemaining()->setRawValue(std::nan(""));
    QCOMPARE(battery.timeRemainingStr()->rawValue().toString(), QStringLiteral("\u2013\u2013:\u2013\u2013:\u2013\u2013"));
}

void TelemetryFactGroupsTest::batteryListOrderAndHighLatency()
{
    BatteryFactGroupListModel batteries;
    // Ids arrive out of order and one of them twice. The repeated 1 must reuse its group, and the
    // list must sort by id, so that row and id agree below.
    for (const uint8_t id : { 2, 0, 1, 1 }) {
        mavlink_battery_status_t status{};
        status.id = id;
        batteries.handleMessage(nullptr, encode(mavlink_msg_battery_status_encode, status));
    }
    QCOMPARE(batteries.count(), 3);
    for (int index = 0; index < 3; ++index) {
        QCOMPARE(qobject_cast<BatteryFactGroup *>(batteries.get(index))->id()->rawValue().toInt(), index);
    }

    // HIGH_LATENCY2 creates battery 0 on an empty list and updates every battery's charge.
    mavlink_high_latency2_t highLatency{};
    highLatency.battery = 42;
    const mavlink_message_t hl2 = encode(mavlink_msg_high_latency2_encode, highLatency);
    BatteryFactGroupListModel fresh;
    fresh.handleMessage(nullptr, hl2);
    QCOMPARE(fresh.count(), 1);
    for (int index = 0; index < batteries.count(); ++index) {
        // Handed to each group directly, since the list was only asked to create groups from it
        // above.
        qobject_cast<FactGroup *>(batteries.get(index))->handleMessage(nullptr, hl2);
        QCOMPARE(raw(qobject_cast<FactGroup *>(batteries.get(index)), "percentRemaining"), 42.0);
    }
}

void TelemetryFactGroupsTest::escListAndSlots()
{
    EscStatusFactGroupListModel escs;
    mavlink_esc_status_t status{};
    // The index is the first ESC the message covers, and one message covers four. Index 4
    // therefore creates the ids 4 to 7, even though only one entry carries values.
    status.index = 4;
    status.rpm[1] = 5000;
    status.voltage[1] = 15.5f;
    const mavlink_message_t statusMessage = encode(mavlink_msg_esc_status_encode, status);
    escs.handleMessage(nullptr, statusMessage);
    QCOMPARE(escs.count(), 4);
    QCOMPARE(qobject_cast<EscStatusFactGroup *>(escs.get(0))->id()->rawValue().toInt(), 4);
    QCOMPARE(qobject_cast<EscStatusFactGroup *>(escs.get(3))->id()->rawValue().toInt(), 7);

    mavlink_esc_info_t info{};
    info.index = 4;
    // The total number of ESCs, not the number in this message. Each ESC group shows it as its own
    // "count".
    info.count = 5;
    info.temperature[1] = 32767;
    info.failure_flags[1] = 0x4;
    const mavlink_message_t infoMessage = encode(mavlink_msg_esc_info_encode, info);
    // ESC 5 reads slot 5 - 4 = 1, the entry filled in both messages.
    EscStatusFactGroup fifth(5);
    // ESC 0 lies below the first index 4. Its slot would be 0 - 4, outside the arrays, so the
    // range has to be checked before anything is read.
    EscStatusFactGroup outside(0);
    // The casts give the list a single element type. Without them the two pointers could not be
    // deduced to a common one.
    for (FactGroup *group : { static_cast<FactGroup *>(&fifth), static_cast<FactGroup *>(&outside) }) {
        group->handleMessage(nullptr, statusMessage);
        group->handleMessage(nullptr, infoMessage);
    }
    QCOMPARE(raw(&fifth, "rpm"), 5000.0);
    QCOMPARE(raw(&fifth, "voltage"), 15.5);
    QCOMPARE(raw(&fifth, "count"), 5.0);
    QCOMPARE(raw(&fifth, "temperature"), 32767.0);
    QCOMPARE(raw(&fifth, "failureFlags"), 4.0);
    QVERIFY(!outside.telemetryAvailable());
    // The untouched speed is 0 here, not NaN as in many of the other groups.
    QCOMPARE(raw(&outside, "rpm"), 0.0);
}

void TelemetryFactGroupsTest::radioStatus_data()
{
    QTest::addColumn<int>("sysid");
    QTest::addColumn<int>("compid");
    QTest::addColumn<int>("rssi");
    QTest::addColumn<int>("lrssi");

    // System 51 with component 68 identifies a SiK radio, whose strength is converted and kept
    // within limits: the raw extremes 0 and 255 come out as -120 and 0.
    QTest::newRow("SiK 180") << 51 << 68 << 180 << -32;
    QTest::newRow("SiK 0") << 51 << 68 << 0 << -120;
    QTest::newRow("SiK 255") << 51 << 68 << 255 << 0;
    // Same component id but another system id, so the byte is read as a signed number: 200 - 256 =
    // -56.
    QTest::newRow("other radio 200") << 1 << 68 << 200 << -56;
}

void TelemetryFactGroupsTest::radioStatus()
{
    QFETCH(int, sysid);
    QFETCH(int, compid);
    QFETCH(int, rssi);
    QFETCH(int, lrssi);

    mavlink_radio_status_t status{};
    status.rssi = static_cast<uint8_t>(rssi);
    status.noise = 200;
    status.rxerrors = 7;
    RadioStatusFactGroup group;
    group.handleMessage(nullptr, encode(mavlink_msg_radio_status_encode, status, static_cast<uint8_t>(sysid), static_cast<uint8_t>(compid)));
    QCOMPARE(raw(&group, "lrssi"), double(lrssi));
    // The same for every row, SiK or not: 200 - 256 = -56. Only the sender-dependent strength
    // differs between the rows.
    QCOMPARE(raw(&group, "lNoise"), -56.0);
    QCOMPARE(raw(&group, "rxErrors"), 7.0);
}

void TelemetryFactGroupsTest::furtherGroups()
{
    VehicleDistanceSensorFactGroup distance;
    mavlink_distance_sensor_t sensor{};
    // Orientation 25 is the sensor facing down, shown as rotationPitch270. Distances are sent in
    // centimetres, so 150 is 1.5 m.
    sensor.orientation = 25;
    sensor.current_distance = 150;
    sensor.max_distance = 4000;
    distance.handleMessage(nullptr, encode(mavlink_msg_distance_sensor_encode, sensor));
    QCOMPARE(raw(&distance, "rotationPitch270"), 1.5);
    // A second sensor pointing elsewhere must leave the downward reading alone. The maximum
    // distance is shared by the group and follows the latest message, here 2000 cm.
    sensor.orientation = 8;
    sensor.current_distance = 300;
    sensor.max_distance = 2000;
    distance.handleMessage(nullptr, encode(mavlink_msg_distance_sensor_encode, sensor));
    QCOMPARE(raw(&distance, "rotationPitch270"), 1.5);
    QCOMPARE(raw(&distance, "maxDistance"), 20.0);

    VehicleEFIFactGroup efi;
    mavlink_efi_status_t efiStatus{};
    // 127 must not be shown as a health value, yet the rest of the message still counts, as the
    // speed read below proves.
    efiStatus.health = 127;
    efiStatus.rpm = 3000.0f;
    efi.handleMessage(nullptr, encode(mavlink_msg_efi_status_encode, efiStatus));
    QCOMPARE(raw(&efi, "rpm"), 3000.0);
    QVERIFY(efi.health()->rawValue().toInt() != 127);
    efiStatus.health = 1;
    efi.handleMessage(nullptr, encode(mavlink_msg_efi_status_encode, efiStatus));
    QCOMPARE(raw(&efi, "health"), 1.0);

    VehicleGeneratorFactGroup generator;
    // Counts changes across both messages. The first has no status bits and must not signal, so
    // exactly one change is expected after the second.
    QSignalSpy flags(&generator, &VehicleGeneratorFactGroup::flagsListGeneratorChanged);
    mavlink_generator_status_t generatorStatus{};
    generator.handleMessage(nullptr, encode(mavlink_msg_generator_status_encode, generatorStatus));
    QVERIFY(generator.flagsListGenerator().isEmpty());
    generatorStatus.status = 5;
    generatorStatus.generator_speed = UINT16_MAX;
    generator.handleMessage(nullptr, encode(mavlink_msg_generator_status_encode, generatorStatus));
    QCOMPARE(flags.count(), 1);
    // Status 5 is binary 101, which sets the entries for bits 0 and 2. The list has one entry for
    // each of 23 bits once something is set, whereas a status of zero gives an empty list and not
    // 23 zeros.
    QVariantList expectedFlags(23, 0);
    expectedFlags[0] = 1;
    expectedFlags[2] = 1;
    QCOMPARE(generator.flagsListGenerator(), expectedFlags);

    VehicleRPMFactGroup rpm;
    mavlink_raw_rpm_t rawRpm{};
    // There are four speed facts, so index 7 has nowhere to go. The message makes the group
    // available but must not write into any of them.
    rawRpm.index = 7;
    rawRpm.frequency = 100.0f;
    rpm.handleMessage(nullptr, encode(mavlink_msg_raw_rpm_encode, rawRpm));
    QVERIFY(rpm.telemetryAvailable());
    for (const char *name : { "rpm1", "rpm2", "rpm3", "rpm4" }) {
        QVERIFY(std::isnan(raw(&rpm, name)));
    }
    // The index counts from zero, so 2 is rpm3.
    rawRpm.index = 2;
    rpm.handleMessage(nullptr, encode(mavlink_msg_raw_rpm_encode, rawRpm));
    QCOMPARE(raw(&rpm, "rpm3"), 100.0);

    VehicleSetpointFactGroup setpoint;
    mavlink_attitude_target_t target{};
    // A turn about the vertical axis has the quaternion (cos(a/2), 0, 0, sin(a/2)), hence half of
    // -90 degrees. Yaw is shown from 0 to 360, which makes it 270.
    const float halfAngle = static_cast<float>(-M_PI / 4.0); // yaw -90 degrees
    target.q[0] = std::cos(halfAngle);
    target.q[3] = std::sin(halfAngle);
    setpoint.handleMessage(nullptr, encode(mavlink_msg_attitude_target_encode, target));
    QVERIFY(qAbs(raw(&setpoint, "yaw") - 270.0) < 0.01);

    VehicleWindFactGroup wind;
    mavlink_wind_cov_t windCov{};
    // North 0 and east -3 give an angle of -90 degrees, wrapped to 270. The speed is the length of
    // the horizontal vector, 3.0.
    windCov.wind_y = -3.0f;
    wind.handleMessage(nullptr, encode(mavlink_msg_wind_cov_encode, windCov));
    QVERIFY(qAbs(raw(&wind, "direction") - 270.0) < 0.001);
    QCOMPARE(raw(&wind, "speed"), 3.0);

    VehicleHygrometerFactGroup hygrometer;
    mavlink_hygrometer_sensor_t humidity{};
    humidity.humidity = 4550;
    humidity.temperature = 2150;
    hygrometer.handleMessage(nullptr, encode(mavlink_msg_hygrometer_sensor_encode, humidity));
    QCOMPARE(raw(&hygrometer, "humidity"), 45.5);
    QCOMPARE(raw(&hygrometer, "temperature"), 21.5);
}

void TelemetryFactGroupsTest::localNedGroups()
{
    // The estimate and the target share their fact names; each takes only its own message.
    VehicleLocalPositionFactGroup position;
    VehicleLocalPositionSetpointFactGroup target;
    const char *const names[] = { "x", "y", "z", "vx", "vy", "vz" };
    for (FactGroup *group : { static_cast<FactGroup *>(&position), static_cast<FactGroup *>(&target) }) {
        // Comparing the lists checks the order of the names too, not just their presence.
        QCOMPARE(group->factNames(), QStringList({ "x", "y", "z", "vx", "vy", "vz" }));
        for (const char *name : names) {
            QVERIFY(std::isnan(raw(group, name)));
        }
    }

    // Six different values, so two swapped fields would show. They are exact in binary, so
    // widening float to double loses nothing and plain QCOMPARE is enough. The downward z keeps
    // its sign.
    mavlink_local_position_ned_t ned{};
    ned.x = 1.0f;
    ned.y = 2.0f;
    ned.z = -3.0f;
    ned.vx = 0.5f;
    ned.vy = -0.25f;
    ned.vz = 0.125f;
    const mavlink_message_t positionMessage = encode(mavlink_msg_local_position_ned_encode, ned);
    position.handleMessage(nullptr, positionMessage);
    target.handleMessage(nullptr, positionMessage);
    QVERIFY(position.telemetryAvailable());
    QVERIFY(!target.telemetryAvailable());
    QCOMPARE(position.x()->rawValue().toDouble(), 1.0);
    QCOMPARE(position.y()->rawValue().toDouble(), 2.0);
    QCOMPARE(position.z()->rawValue().toDouble(), -3.0);
    QCOMPARE(position.vx()->rawValue().toDouble(), 0.5);
    QCOMPARE(position.vy()->rawValue().toDouble(), -0.25);
    QCOMPARE(position.vz()->rawValue().toDouble(), 0.125);
    QVERIFY(std::isnan(raw(&target, "x")));

    mavlink_position_target_local_ned_t setpoint{};
    setpoint.x = -4.0f;
    setpoint.y = 5.0f;
    setpoint.z = -6.0f;
    setpoint.vx = 1.5f;
    setpoint.vy = 2.5f;
    setpoint.vz = -0.5f;
    const mavlink_message_t targetMessage = encode(mavlink_msg_position_target_local_ned_encode, setpoint);
    position.handleMessage(nullptr, targetMessage);
    target.handleMessage(nullptr, targetMessage);
    QVERIFY(target.telemetryAvailable());
    QCOMPARE(target.x()->rawValue().toDouble(), -4.0);
    QCOMPARE(target.y()->rawValue().toDouble(), 5.0);
    QCOMPARE(target.z()->rawValue().toDouble(), -6.0);
    QCOMPARE(target.vx()->rawValue().toDouble(), 1.5);
    QCOMPARE(target.vy()->rawValue().toDouble(), 2.5);
    QCOMPARE(target.vz()->rawValue().toDouble(), -0.5);
    // The target's message has left the estimate at its earlier value.
    QCOMPARE(position.x()->rawValue().toDouble(), 1.0);
}

void TelemetryFactGroupsTest::liveVehicleRegistersEveryGroup()
{
    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicle::Options options;
    // The messages below are packed with system id 7 and must match this, as the vehicle is the
    // one with that id.
    options.systemId = 7;
    QVERIFY(linked.start(options));
    Vehicle *vehicle = linked.vehicle;

    const QStringList names = vehicle->factGroupNames();
    for (const char *name : { "gps", "gps2", "wind", "vibration", "temperature", "clock", "setpoint", "distanceSensor", "localPosition",
                              "localPositionSetpoint", "estimatorStatus", "terrain", "hygrometer", "generator", "efi", "rpm", "radioStatus" }) {
        QVERIFY2(names.contains(QLatin1String(name)), name);
    }
    // The accessor and the lookup by name must lead to the same object, or users of one would miss
    // updates of the other.
    QVERIFY(vehicle->gpsFactGroup() == vehicle->getFactGroup(QStringLiteral("gps")));

    mavlink_battery_status_t status{};
    status.id = 1;
    status.voltages[0] = 3900;
    // Starts at the second cell, leaving one cell of 3900 mV and thus a pack of 3.9 V.
    std::fill(std::begin(status.voltages) + 1, std::end(status.voltages), UINT16_MAX);
    mavlink_message_t message;
    (void) mavlink_msg_battery_status_encode_chan(7, 1, linked.scripted->channel(), &message, &status);
    linked.scripted->sendMessage(message);

    // The message crosses the link while the event loop runs, so the group appears some time after
    // sendMessage returns. Its name is "battery" plus the id from the message.
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->factGroupNames().contains(QStringLiteral("battery1")), 10000);
    // One group only: receiving id 1 doesn't create a battery 0 as well.
    QCOMPARE(vehicle->batteries()->count(), 1);
    // The group created for the message has already decoded that same message.
    QCOMPARE(vehicle->getFact(QStringLiteral("battery1.voltage"))->rawValue().toDouble(), 3.9);

    mavlink_gps_raw_int_t gps = gpsRaw();
    (void) mavlink_msg_gps_raw_int_encode_chan(7, 1, linked.scripted->channel(), &message, &gps);
    linked.scripted->sendMessage(message);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->getFact(QStringLiteral("gps.count"))->rawValue().toInt(), 12, 10000);

    QVERIFY(VehicleTestSupport::resetStation());
}

void TelemetryFactGroupsTest::clockTextsOncePerSecondAndLocale_data()
{
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QString>("firstLocale");
    QTest::addColumn<QDateTime>("then");
    QTest::addColumn<QString>("thenLocale");
    QTest::addColumn<bool>("madeAgain");

    // Starts 100 ms into a second. Adding 850 ms reaches 07.950, still the same second, and 50 ms
    // more reaches 08.000, which needs new texts although hardly any time has passed.
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7, 100), Qt::UTC);
    QTest::newRow("same second") << moment << "en_US" << moment.addMSecs(850) << "en_US" << false;
    QTest::newRow("next second") << moment.addMSecs(850) << "en_US" << moment.addMSecs(900) << "en_US" << true;
    // Same minute and second an hour later: the texts must be tied to the full time, not to the
    // seconds shown. The last row does the same for the date.
    QTest::newRow("an hour later") << moment << "en_US" << moment.addSecs(3600) << "en_US" << true;
    QTest::newRow("other locale, same second") << moment << "en_US" << moment.addMSecs(10) << "de_DE" << true;
    QTest::newRow("next day") << moment << "de_DE" << moment.addDays(1) << "de_DE" << true;
}

void TelemetryFactGroupsTest::clockTextsOncePerSecondAndLocale()
{
    QFETCH(QDateTime, first);
    QFETCH(QString, firstLocale);
    QFETCH(QDateTime, then);
    QFETCH(QString, thenLocale);
    QFETCH(bool, madeAgain);

    // Works out the expected texts anew from the given time and locale, so texts kept from the
    // previous call would be caught.
    const auto expect = [](const VehicleClockTexts &texts, const QDateTime &now, const QLocale &locale) {
        QCOMPARE(texts.localTime, now.toLocalTime().time().toString());
        QCOMPARE(texts.utcTime, now.toUTC().time().toString());
        QCOMPARE(texts.localDate, now.toLocalTime().date().toString(locale.dateFormat(QLocale::ShortFormat)));
    };
    // A copy, not a reference, because the next call may replace the shared texts. Copied strings
    // keep sharing their buffers, which the checks at the end rely on.
    const VehicleClockTexts before = VehicleClockTexts::forSecond(first, QLocale(firstLocale));
    expect(before, first, QLocale(firstLocale));
    const VehicleClockTexts &after = VehicleClockTexts::forSecond(then, QLocale(thenLocale));
    expect(after, then, QLocale(thenLocale));
    // Within the second (and locale) of the texts made, every clock gets those very strings.
    QCOMPARE(after.localTime.isSharedWith(before.localTime), !madeAgain);
    // isSharedWith compares buffers, not contents. For "next second" the date text reads the same
    // as before, so only the buffer tells whether it was made again.
    QCOMPARE(after.localDate.isSharedWith(before.localDate), !madeAgain);
}

void TelemetryFactGroupsTest::impossibleReadingsShowAsUnknown_data()
{
    QTest::addColumn<QString>("reading");
    QTest::addColumn<double>("possible");   // a value the field can have, as sent
    QTest::addColumn<double>("shown");      // and as the fact shows it
    QTest::addColumn<double>("impossible"); // a value it cannot have: shown as unknown
    QTest::newRow("battery remaining -22 %") << "battery remaining" << 40.0 << 40.0 << -22.0;
    QTest::newRow("battery remaining -79 %") << "battery remaining" << 100.0 << 100.0 << -79.0;
    // Zero is a genuine charge and has to show as 0, just as 100 above is still in range.
    QTest::newRow("battery remaining 120 %") << "battery remaining" << 0.0 << 0.0 << 120.0;
    QTest::newRow("climb rate 1e10 m/s") << "climb rate" << -3.0 << -3.0 << 1e10;
    QTest::newRow("ground speed -5 m/s") << "ground speed" << 12.0 << 12.0 << -5.0;
    // 0.5 rad is about 28.65 degrees. 4 rad would be about 229 degrees, beyond straight up.
    QTest::newRow("pitch 4 rad") << "pitch" << 0.5 << 0.5 * 180.0 / M_PI << 4.0;
    // The float nearest to a right angle is slightly larger than pi/2 (1.57079637 against
    // 1.57079633). A strict limit in double precision would reject a vehicle pointing straight up.
    QTest::newRow("pitch straight up") << "pitch" << double(1.5707964f) << 90.0 << -2.0;
    // Sent as half degrees: 45 is 90 degrees and 200 would be 400.
    QTest::newRow("heading 400 degrees") << "heading of a high-latency link" << 45.0 << 90.0 << 200.0;
    QTest::newRow("wind speed -3 m/s") << "wind speed" << 4.0 << 4.0 << -3.0;
    QTest::newRow("humidity 150 %") << "humidity" << 4500.0 << 45.0 << 15000.0;
}

// Values a vehicle could never have show as unknown, as the vehicle's own "unknown" markers do,
// instead of as received: checked end to end through a live vehicle.
void TelemetryFactGroupsTest::impossibleReadingsShowAsUnknown()
{
    QFETCH(QString, reading);
    QFETCH(double, possible);
    QFETCH(double, shown);
    QFETCH(double, impossible);
    const ReadingCase &row = readingCases()[reading];

    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicle::Options options;
    options.systemId = 8;
    // Frequent heartbeats keep the wait for the component id below short.
    options.heartbeatIntervalMs = 200;
    QVERIFY(linked.start(options));
    Vehicle *vehicle = linked.vehicle;
    // The attitude is taken from the component whose heartbeat the vehicle follows.
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->heartbeatComponentId() == 1, 10000);
    // Looked up afresh on every use, because a fact such as battery0.percentRemaining doesn't
    // exist until its first message has created the group. Hence the null check in the first wait.
    const auto fact = [vehicle, &row]() { return vehicle->getFact(QString::fromLatin1(row.fact)); };

    // The possible value goes first. Many facts start as NaN, so only after a number has been
    // shown does the later NaN prove that the impossible value was turned into unknown.
    linked.scripted->sendMessage(row.message(*linked.scripted, possible));
    QTRY_VERIFY_WITH_TIMEOUT(fact() && (qAbs(fact()->rawValue().toDouble() - shown) < 1e-3), 10000);
    linked.scripted->sendMessage(row.message(*linked.scripted, impossible));
    QTRY_VERIFY_WITH_TIMEOUT(std::isnan(fact()->rawValue().toDouble()), 10000);
    // The text the user sees must be the fact's placeholder for unknown values too, not a
    // formatted NaN.
    QCOMPARE(fact()->valueString(), fact()->invalidValueString(fact()->decimalPlaces()));
    QVERIFY(VehicleTestSupport::resetStation());
}

// A vehicle hands a group only the message ids the group says it takes: every other message of
// the dialect, with a payload full of values, must leave the group's facts as they were.
void TelemetryFactGroupsTest::groupsLeaveAloneWhatTheyDoNotTake()
{
    // The switch is static and affects vehicles created later, so its previous value is kept and
    // put back right after the constructor.
    const bool initialConnect = Vehicle::initialConnectEnabled();
    Vehicle::setInitialConnectEnabled(false);
    Vehicle vehicle(nullptr, 1, MAV_COMP_ID_AUTOPILOT1, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    Vehicle::setInitialConnectEnabled(initialConnect);

    // Flattens a group's state into text. Facts holding NaN then compare equal when nothing has
    // changed, which the raw doubles would not.
    const auto snapshot = [](const FactGroup *group) {
        QStringList values{QString::number(group->telemetryAvailable())};
        for (auto it = group->factMap().cbegin(); it != group->factMap().cend(); ++it) {
            values << it.key() + QLatin1Char('=') + it.value()->rawValue().toString();
        }
        return values;
    };
    size_t infoCount = 0;
    const mavlink_message_info_t *infos = mavlink_get_message_infos(&infoCount);
    // Makes sure a full dialect table is being walked, as a nearly empty one would let the test
    // pass without checking much.
    QVERIFY(infoCount > 100);
    int checked = 0;
    for (FactGroup *group : vehicle.factGroups()) {
        for (size_t i = 0; i < infoCount; ++i) {
            const uint32_t id = infos[i].msgid;
            // Uses the group's own statement of what it takes, so a group that decodes an id it
            // doesn't announce is caught below.
            if (group->handlesMessage(id)) {
                continue;
            }
            mavlink_message_t message{};
            message.msgid = id;
            message.sysid = 1;
            message.compid = MAV_COMP_ID_AUTOPILOT1;
            // Full length, so a decoder copies the whole payload and doesn't fill a missing tail
            // with zeros.
            message.len = MAVLINK_MAX_PAYLOAD_LEN;
            // No byte of the pattern is zero, so a field decoded by mistake would hardly match a
            // fact's initial value. The message goes straight to the group, so it needs no
            // checksum.
            std::fill(std::begin(message.payload64), std::end(message.payload64), UINT64_C(0x1122334455667788));
            // Taken anew for every message, so a change is reported against the id that caused it.
            const QStringList before = snapshot(group);
            group->handleMessage(&vehicle, message);
            QVERIFY2(snapshot(group) == before, qPrintable(group->objectName() + QStringLiteral(" changed on message ") + QString::number(id)));
            ++checked;
        }
    }
    // Fails if there were no groups, or if every message was skipped as handled and nothing was
    // compared.
    QVERIFY(checked > 0);
}

// Runs the tests with a core application and no GUI. The include that follows brings in moc's
// output, which a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TelemetryFactGroupsTest)
#include "tst_TelemetryFactGroups.moc"
