/*
 * Checks FollowMe from a device position to the MAVLink messages that vehicles receive. A scripted
 * position source feeds PositionManager, FollowMe turns the selected observation into reports, and
 * two scripted vehicles record what reaches them. The followTarget setting drives the reporting: 0
 * is off, 1 reports regardless of vehicles, and 2 reports while a vehicle is in its follow mode.
 * The test functions share the FollowMe singleton, the source and the vehicles, and they run in
 * declaration order, so each one has to leave a state that the next can start from.
 */
#include "AppSettings.h"
#include "FollowMe.h"
#include "GPSManager.h"
#include "LocationPermission.h"
#include "PositionManager.h"
#include "SettingsManager.h"
#include "../../Vehicle/VehicleTestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtPositioning/QGeoPositionInfoSource>
#include <QtTest/QTest>

#include <cmath>

namespace {

constexpr uint8_t kAutopilotPx4 = 12;
constexpr uint8_t kAutopilotArduPilot = 3;
// PX4 packs its custom mode with the main mode in bits 16 to 23 and the sub mode in bits 24 to 31,
// which makes this 0x08040000. ArduPilot uses a plain mode number instead.
constexpr uint32_t kPx4FollowMode = (8u << 24) | (4u << 16);  // auto, follow target
constexpr uint32_t kPx4HoldMode = (3u << 24) | (4u << 16);    // auto, loiter
constexpr uint32_t kCopterFollowMode = 23;
constexpr uint32_t kCopterLoiterMode = 5;

/// The platform position the test moves by hand: a walker heading due east at 2 m/s.
class WalkingPositionSource : public QGeoPositionInfoSource
{
public:
    explicit WalkingPositionSource(QObject *parent) : QGeoPositionInfoSource(parent)
    {
        _timer.setInterval(200);
        QObject::connect(&_timer, &QTimer::timeout, this, [this]() { deliver(); });
    }

    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 200; }
    Error error() const override { return NoError; }
    void startUpdates() override
    {
        // The first position goes out at once, so a listener need not wait for the first 200 ms
        // tick.
        deliver();
        _timer.start();
    }
    void stopUpdates() override { _timer.stop(); }
    void requestUpdate(int) override {}

    // Emits one update from the current field values. The coordinate stays fixed, with the motion
    // expressed through Direction and GroundSpeed, so tests can compare exact latitudes and
    // longitudes. A test can also call this to publish a changed field without waiting for the
    // timer.
    void deliver()
    {
        QGeoPositionInfo info(QGeoCoordinate(latitude, 8.5456789, 500.0), QDateTime::currentDateTimeUtc());
        info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 2.0);
        info.setAttribute(QGeoPositionInfo::VerticalAccuracy, 3.0);
        info.setAttribute(QGeoPositionInfo::Direction, 90.0);
        info.setAttribute(QGeoPositionInfo::GroundSpeed, speed);
        emit positionUpdated(info);
    }

    // Both fields are read anew for each update, so a change takes effect with the next tick or a
    // direct deliver().
    double latitude = 47.3977123;
    double speed = 2.0;

private:
    QTimer _timer;
};

/// Collects the follow messages one scripted vehicle receives, with their arrival times.
struct FollowRecorder
{
    QList<mavlink_follow_target_t> followTargets;
    QList<mavlink_global_position_int_t> globalPositions;
    // Shared by both message types, so count() is the total of the two lists.
    QList<qint64> arrivalsMs;
    QElapsedTimer clock;

    // The handlers capture this recorder, so it must stay alive and in place for as long as the
    // scripted vehicle can call them. Call it after the link has started, when the scripted
    // vehicle exists.
    void install(ScriptedVehicle &scripted)
    {
        clock.start();
        scripted.addHandler(MAVLINK_MSG_ID_FOLLOW_TARGET, [this](ScriptedVehicle &, const mavlink_message_t &message) {
            mavlink_follow_target_t follow;
            mavlink_msg_follow_target_decode(&message, &follow);
            followTargets.append(follow);
            arrivalsMs.append(clock.elapsed());
        });
        scripted.addHandler(MAVLINK_MSG_ID_GLOBAL_POSITION_INT, [this](ScriptedVehicle &, const mavlink_message_t &message) {
            mavlink_global_position_int_t position;
            mavlink_msg_global_position_int_decode(&message, &position);
            globalPositions.append(position);
            arrivalsMs.append(clock.elapsed());
        });
    }
    int count() const { return int(arrivalsMs.size()); }
    // Leaves the handlers and the clock running, so later arrival times remain comparable with
    // earlier ones.
    void clear()
    {
        followTargets.clear();
        globalPositions.clear();
        arrivalsMs.clear();
    }
};

// Builds an observation with fixed altitude, accuracies and vertical speed. A direction or speed
// of NaN means that the attribute is left out entirely, as with a receiver that does not report
// it.
GPSObservation observationAt(double latitude, double longitude, double direction, double speed)
{
    QGeoPositionInfo info(QGeoCoordinate(latitude, longitude, 12.5), QDateTime::currentDateTimeUtc());
    info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 1.5);
    info.setAttribute(QGeoPositionInfo::VerticalAccuracy, 2.5);
    info.setAttribute(QGeoPositionInfo::VerticalSpeed, -0.5);
    if (!std::isnan(direction)) {
        info.setAttribute(QGeoPositionInfo::Direction, direction);
    }
    if (!std::isnan(speed)) {
        info.setAttribute(QGeoPositionInfo::GroundSpeed, speed);
    }
    return GPSObservation::fromPositionInfo(info, GPSFixQuality::Fix3D, 1);
}

} // namespace

class FollowMeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void reportFromObservation_data();
    void reportFromObservation();
    void vehiclesInFollowModeGetTheirFirmwaresMessage();
    void alwaysModeRunsWithoutVehicles();

private:
    static Fact *followTarget() { return SettingsManager::instance()->appSettings()->followTarget(); }
    void setVehicleMode(VehicleTestSupport::LinkedVehicle &linked, uint32_t customMode);

    // The source is created under the parent handed to the factory. The QPointer turns null if
    // that parent deletes it.
    QPointer<WalkingPositionSource> _source;
    VehicleTestSupport::LinkedVehicle _px4;
    VehicleTestSupport::LinkedVehicle _copter;
    FollowRecorder _px4Messages;
    FollowRecorder _copterMessages;
};

void FollowMeTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_FollowMe");
    followTarget()->setRawValue(2);

    PositionManager *positions = GPSManager::instance()->positionManager();
    positions->setPermissionProvider(std::make_unique<GrantedLocationPermission>());
    // The permission and the factory are set before start(), so that the manager begins with the
    // scripted source and not with one of the platform's.
    positions->setSourceFactory([this](QObject *parent) -> QGeoPositionInfoSource * {
        _source = new WalkingPositionSource(parent);
        return _source;
    });
    positions->setSourceMode(2);  // this device
    positions->start();
    // Waits until an observation is selected for heading use, so FollowMe has a usable position
    // from its first report on.
    QTRY_VERIFY_WITH_TIMEOUT(positions->selectedObservation(GPSObservationUse::Heading).has_value(), 10000);

    FollowMe::instance()->init(followTarget());
}

void FollowMeTest::cleanupTestCase()
{
    followTarget()->setRawValue(0);
    // Assigning an empty object drops each linked vehicle. This happens before the station is
    // reset.
    _px4 = {};
    _copter = {};
    QVERIFY(VehicleTestSupport::resetStation());
}

void FollowMeTest::reportFromObservation_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("latitudeField");
    QTest::addColumn<int>("capabilities");
    QTest::addColumn<double>("north");
    QTest::addColumn<double>("east");
    QTest::addColumn<double>("heading");

    const double none = qQNaN();
    // The capabilities are a sum of bits: 1 for position, 2 for velocity and 16 for heading, so 19
    // has all three. Velocity is the speed split by direction: 4 m/s at 315 degrees gives 4 * cos
    // = 2.828 north and 4 * sin = -2.828 east. Without a direction the speed cannot be split, so
    // neither velocity nor heading is reported.
    QTest::newRow("moving due east at 2 m/s") << 47.3977123 << 90.0 << 2.0 << 473977123 << 19 << 0.0 << 2.0 << 90.0;
    QTest::newRow("moving north-west") << 47.3977123 << 315.0 << 4.0 << 473977123 << 19 << 2.8284271 << -2.8284271 << 315.0;
    QTest::newRow("direction without speed") << 47.3977123 << 90.0 << none << 473977123 << 17 << 0.0 << 0.0 << 90.0;
    QTest::newRow("no direction") << 47.3977123 << none << 2.0 << 473977123 << 1 << 0.0 << 0.0 << 0.0;
    // Truncated toward zero, not rounded down: -33.86881239 gives -338688123.
    QTest::newRow("southern latitude") << -33.86881239 << none << none << -338688123 << 1 << 0.0 << 0.0 << 0.0;
}

void FollowMeTest::reportFromObservation()
{
    QFETCH(double, latitude);
    QFETCH(double, direction);
    QFETCH(double, speed);
    QFETCH(int, latitudeField);
    QFETCH(int, capabilities);
    QFETCH(double, north);
    QFETCH(double, east);
    QFETCH(double, heading);

    quint8 bits = 0;
    const FollowMe::GCSMotionReport report = FollowMe::motionReport(observationAt(latitude, 151.20934567, direction, speed), bits);
    QCOMPARE(report.lat_int, latitudeField);
    // 151.20934567 degrees times 1e7 is 1512093456.7, and the fraction is cut off. Rounding would
    // give 1512093457.
    QCOMPARE(report.lon_int, 1512093456);
    QCOMPARE(int(bits), capabilities);
    // The components come from sine and cosine, and the cosine of 90 degrees is not exactly zero
    // in floating point, hence the tolerance.
    QVERIFY(std::abs(report.vxMetersPerSec - north) < 1e-6);
    QVERIFY(std::abs(report.vyMetersPerSec - east) < 1e-6);
    QCOMPARE(report.headingDegrees, heading);
    QCOMPARE(report.altMetersAMSL, 12.5);
    QCOMPARE(report.vzMetersPerSec, -0.5);
    // The single horizontal accuracy fills both the north and east entries, and the vertical
    // accuracy fills the third.
    QCOMPARE(report.pos_std_dev[0], 1.5);
    QCOMPARE(report.pos_std_dev[1], 1.5);
    QCOMPARE(report.pos_std_dev[2], 2.5);
}

// Changes the scripted vehicle's mode and announces it with a heartbeat right away. The station
// learns of it when that heartbeat arrives, so callers wait for the effect before they check it.
void FollowMeTest::setVehicleMode(VehicleTestSupport::LinkedVehicle &linked, uint32_t customMode)
{
    linked.scripted->flightState().customMode = customMode;
    linked.scripted->sendHeartbeat();
}

// A PX4 vehicle and an ArduPilot copter enter and leave their follow modes: only the vehicles in
// follow mode get reports, four a second, each in its firmware's message, and reporting stops
// when the last one leaves.
void FollowMeTest::vehiclesInFollowModeGetTheirFirmwaresMessage()
{
    FollowMe *followMe = FollowMe::instance();
    // The vehicles arrive while reporting is off; switching it on afterwards still follows
    // their flight modes.
    followTarget()->setRawValue(0);
    ScriptedVehicle::Options px4Options;
    // The two vehicles need different system ids, since the station tells them apart by id.
    px4Options.systemId = 1;
    px4Options.autopilot = kAutopilotPx4;
    px4Options.heartbeatIntervalMs = 0;
    QVERIFY(_px4.start(px4Options, QStringLiteral("PX4 follow link")));
    ScriptedVehicle::Options copterOptions;
    copterOptions.systemId = 2;
    copterOptions.autopilot = kAutopilotArduPilot;
    copterOptions.heartbeatIntervalMs = 0;
    QVERIFY(_copter.start(copterOptions, QStringLiteral("ArduPilot follow link")));
    _px4Messages.install(*_px4.scripted);
    _copterMessages.install(*_copter.scripted);
    followTarget()->setRawValue(2);
    // The copter's home position: ArduPilot's follow message carries its altitude.
    _copter.scripted->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(_copter.vehicle->homePosition().isValid(), 10000);

    setVehicleMode(_px4, kPx4HoldMode);
    setVehicleMode(_copter, kCopterLoiterMode);
    QTRY_VERIFY_WITH_TIMEOUT(!_px4.vehicle->flightMode().isEmpty() && !_copter.vehicle->flightMode().isEmpty(), 10000);
    QVERIFY(!FollowMe::isInFollowMode(_px4.vehicle));
    QVERIFY(!followMe->isReporting());

    // PX4 enters follow mode: FOLLOW_TARGET with position, velocity and heading.
    setVehicleMode(_px4, kPx4FollowMode);
    QTRY_VERIFY_WITH_TIMEOUT(FollowMe::isInFollowMode(_px4.vehicle), 10000);
    QVERIFY(followMe->isReporting());
    // Five reports give four gaps to measure below, about one second of reporting.
    QTRY_VERIFY_WITH_TIMEOUT(_px4Messages.count() >= 5, 10000);
    const mavlink_follow_target_t follow = _px4Messages.followTargets.last();
    QCOMPARE(int(follow.est_capabilities), 19);
    QCOMPARE(follow.lat, 473977123);
    QCOMPARE(follow.lon, 85456789);
    QCOMPARE(follow.alt, 500.0f);
    QVERIFY(std::abs(follow.vel[0]) < 1e-5f);
    QVERIFY(std::abs(follow.vel[1] - 2.0f) < 1e-5f);
    // These fields carry the source's accuracies of 2 m and 3 m as they are, not squared.
    QCOMPARE(follow.position_cov[0], 2.0f);
    QCOMPARE(follow.position_cov[2], 3.0f);
    // Four a second: never closer than the 250 ms period allows (timer jitter aside).
    for (int i = 1; i < _px4Messages.count(); ++i) {
        // The limit of 150 ms leaves 100 ms of jitter below the 250 ms period.
        QVERIFY2(_px4Messages.arrivalsMs[i] - _px4Messages.arrivalsMs[i - 1] >= 150,
                 qPrintable(QStringLiteral("reports %1 ms apart").arg(_px4Messages.arrivalsMs[i] - _px4Messages.arrivalsMs[i - 1])));
    }
    QCOMPARE(_copterMessages.count(), 0);

    // The copter follows too: GLOBAL_POSITION_INT with home altitude, cm/s and centidegrees.
    setVehicleMode(_copter, kCopterFollowMode);
    QTRY_VERIFY_WITH_TIMEOUT(_copterMessages.globalPositions.size() >= 2, 10000);
    const mavlink_global_position_int_t position = _copterMessages.globalPositions.last();
    QCOMPARE(position.lat, 473977123);
    QCOMPARE(position.lon, 85456789);
    // The altitude is the copter's home altitude in millimetres, not the walker's 500 m, and the
    // relative altitude is therefore 0.
    QCOMPARE(position.alt, int32_t(std::lround(_copter.vehicle->homePosition().altitude() * 1000)));
    QCOMPARE(position.relative_alt, 0);
    QCOMPARE(int(position.vx), 0);
    // 2 m/s becomes 200 cm/s, and 90 degrees becomes 9000 centidegrees.
    QCOMPARE(int(position.vy), 200);
    QCOMPARE(int(position.hdg), 9000);
    QVERIFY(_copterMessages.followTargets.isEmpty());

    // PX4 leaves follow mode: its reports stop while the copter's go on.
    setVehicleMode(_px4, kPx4HoldMode);
    QTRY_VERIFY_WITH_TIMEOUT(!FollowMe::isInFollowMode(_px4.vehicle), 10000);
    QTest::qWait(50);  // a report already on the wire may still arrive
    _px4Messages.clear();
    const int copterBefore = _copterMessages.count();
    // Three more copter reports take roughly 750 ms, long enough for a PX4 report to show up if
    // its reports had not stopped.
    QTRY_VERIFY_WITH_TIMEOUT(_copterMessages.count() >= copterBefore + 3, 10000);
    QCOMPARE(_px4Messages.count(), 0);
    QVERIFY(followMe->isReporting());

    // The copter standing still: position only, no heading, no velocity.
    _source->speed = 0.2;
    _source->deliver();
    const int stillFrom = _copterMessages.count();
    // Waiting for two further reports passes over one that may have been under way with the old
    // speed.
    QTRY_VERIFY_WITH_TIMEOUT(_copterMessages.count() >= stillFrom + 2, 10000);
    const mavlink_global_position_int_t still = _copterMessages.globalPositions.last();
    QCOMPARE(int(still.vx), 0);
    QCOMPARE(int(still.vy), 0);
    QCOMPARE(int(still.hdg), 0);
    _source->speed = 2.0;

    // The last follower leaves: reporting stops.
    setVehicleMode(_copter, kCopterLoiterMode);
    QTRY_VERIFY_WITH_TIMEOUT(!followMe->isReporting(), 10000);

    // Switched off while a vehicle follows: nothing is sent from then on.
    setVehicleMode(_px4, kPx4FollowMode);
    QTRY_VERIFY_WITH_TIMEOUT(followMe->isReporting(), 10000);
    followTarget()->setRawValue(0);
    // Checked without running the event loop, so changing the setting must stop the reporting
    // directly.
    QVERIFY(!followMe->isReporting());
    QTest::qWait(50);
    _px4Messages.clear();
    // 600 ms covers more than two report periods, so a timer still running would be noticed.
    QTest::qWait(600);
    QCOMPARE(_px4Messages.count(), 0);
    // Back to follow-mode tracking: the PX4 vehicle is still following, so reports resume.
    followTarget()->setRawValue(2);
    QVERIFY(followMe->isReporting());
    QTRY_VERIFY_WITH_TIMEOUT(_px4Messages.count() >= 1, 10000);
    setVehicleMode(_px4, kPx4HoldMode);
    QTRY_VERIFY_WITH_TIMEOUT(!followMe->isReporting(), 10000);
}

void FollowMeTest::alwaysModeRunsWithoutVehicles()
{
    // Removes the vehicles left by the previous test, since this one is about reporting with none
    // connected.
    _px4 = {};
    _copter = {};
    QVERIFY(VehicleTestSupport::resetStation());
    followTarget()->setRawValue(1);
    QVERIFY(FollowMe::instance()->isReporting());
    followTarget()->setRawValue(0);
    QVERIFY(!FollowMe::instance()->isReporting());
    followTarget()->setRawValue(2);
    // The same setting that reported for the PX4 vehicle earlier stays idle here, because there is
    // no vehicle in follow mode.
    QVERIFY(!FollowMe::instance()->isReporting());
}

QTEST_GUILESS_MAIN(FollowMeTest)
#include "tst_FollowMe.moc"
