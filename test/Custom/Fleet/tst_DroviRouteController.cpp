// The route controller of the fleet with scripted ArduPilot multirotors on loopback UDP links and
// a manual clock: a leader (aircraft 1) and followers 3, 5 and 7 standing 40 m apart. Previews
// translate the leader's mission for the followers, a 500 ms check withdraws them when their
// conditions change, and the upload writes, reads back and compares each follower in slot order.
// Positions and Home come only when a test sends them, so that the clock decides their age.
// Formation-template cases first move the followers onto their slots, so that the routes keep
// the separation; hanging transfers are made by aircraft 5 ignoring the write or the read-back.

#include "../../Vehicle/VehicleTestSupport.h"
#include "DroviFleetController.h"
#include "DroviSettings.h"
#include "Fact.h"
#include "Fleet/DroviRouteController.h"
#include "ManualRuntimeScheduler.h"
#include "MissionManager.h"
#include "ScriptedVehicleMission.h"
#include "SettingsManager.h"
#include "VehicleGPSFactGroup.h"
#include "VehicleLinkManager.h"

#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>

#include <cmath>
#include <map>

namespace RouteControllerTest {

constexpr double kLatitude = 47.397742;
constexpr double kLongitude = 8.545594;
constexpr double kAltitude = 488.0;
constexpr int kLeader = 1;
const QList<int> kFollowers = {7, 3, 5};

const QString kPreviewChanged = QStringLiteral("Preview conditions changed. Marked members require a new translated preview.");
const QString kNotUploaded = QStringLiteral("Preview generated; not uploaded");
const QString kMatches = QStringLiteral("Uploaded; readback matches");
const QString kUploadFailed = QStringLiteral("Upload failed. Read this aircraft's mission again to confirm its state.");
const QString kDiffers = QStringLiteral("Readback mission or Home differs from the preview. Stopping further uploads.");
const QString kLeaderChanged = QStringLiteral("Leader mission or Home changed. Stopping further uploads.");
const QString kAllUploaded = QStringLiteral("All follower routes were uploaded and verified by readback. The leader mission is unchanged; "
                                            "formation keeping in flight still requires progress synchronization and position feedback.");
const QString kUploading = QStringLiteral("Uploading");
const QString kVerifying = QStringLiteral("Upload confirmed; verifying readback");
const QString kTimedOut = QStringLiteral("Transfer or readback timed out. Read this aircraft's mission again to confirm its state.");
const QString kSeparationChanged = QStringLiteral("Separation settings changed. Stopping further uploads.");

/// The template of the formation cases: a triangle 20 m deep and 80 m wide, 5 m higher per slot,
/// facing north. Its slots 1 to 3 (aircraft 3, 5 and 7) as north, east and up metres from the leader.
constexpr double kRowDepth = 20.0;
constexpr double kRowWidth = 80.0;
constexpr double kHeightStep = 5.0;
const QList<QList<double>> kTriangleSlots = {{-20.0, -40.0, 5.0}, {-20.0, 40.0, 10.0}, {-40.0, -80.0, 15.0}};

/// Where an aircraft stands: metres east of the leader's place.
double eastOf(int id)
{
    return (id == kLeader) ? 0.0 : 40.0 * (kFollowers.indexOf(id) + 1);
}

/// The point `north`/`east` metres from the leader's place (small distances, flat earth).
QGeoCoordinate place(double north, double east)
{
    const double metresPerDegree = 111319.49;
    return QGeoCoordinate(kLatitude + north / metresPerDegree,
                          kLongitude + east / (metresPerDegree * std::cos(qDegreesToRadians(kLatitude))), kAltitude);
}

class DroviRouteControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void slotsFollowAscendingIds();
    void previewRefusals_data();
    void previewRefusals();
    void changedConditionsMarkMembers_data();
    void changedConditionsMarkMembers();
    void uploadOutcomes_data();
    void uploadOutcomes();
    void uploadRefusedAfterExpiry();
    void readBackHandsOffToTheRoutes();
    void thousandItemLeaderMission();
    void templatePreview_data();
    void templatePreview();
    void transferTimesOut_data();
    void transferTimesOut();
    void separationSettingsChange_data();
    void separationSettingsChange();
    void followerDisconnectsDuringUpload();

private:
    struct Aircraft {
        VehicleTestSupport::LinkedVehicle link;
        ScriptedVehicleMission *store = nullptr;
    };

    bool _startAircraft(int id);
    /// Home at the aircraft's place, a 3D fix and its position `north`/`east` metres from there.
    bool _report(int id, double north = 0.0, double east = 0.0, uint8_t fixType = 3);
    void _reportAll();
    /// A position report of the aircraft handed to the station at once, without its link.
    void _deliverPosition(int id, double north, double east);
    /// Home, takeoff, `waypoints` waypoints 300 m north of the leader and a landing.
    static QList<MissionItem *> _leaderMission(int waypoints = 3);
    bool _writeLeaderMission(int waypoints = 3);
    bool _prepare(int shape = DroviRoutePlan::InitialPositions);
    /// The followers stand at their slots of the triangle (or, without `atSlots`, where they
    /// always stand) and the triangle's preview is asked for.
    bool _prepareTriangle(bool atSlots = true);
    /// Starts the upload with aircraft 5 ignoring the write (`stage` "write") or the read-back
    /// ("read-back") and returns once that transfer hangs; its mission manager gives up only
    /// after some seconds.
    bool _uploadUntilStuck(const QString &stage);
    QStringList _statuses() const;
    Vehicle *_vehicle(int id) const { return _aircraft.at(id)->link.vehicle.data(); }
    DroviRouteController *_routes() const { return _fleet->routeController(); }

    ManualRuntimeScheduler _clock;
    DroviSettings *_settings = nullptr;
    std::map<int, std::unique_ptr<Aircraft>> _aircraft;
    std::unique_ptr<DroviFleetController> _fleet;
};

bool DroviRouteControllerTest::_startAircraft(int id)
{
    auto aircraft = std::make_unique<Aircraft>();
    ScriptedVehicle::Options options;
    options.systemId = static_cast<uint32_t>(id);
    if (!aircraft->link.start(options, QStringLiteral("Route link %1").arg(id))) {
        return false;
    }
    aircraft->store = ScriptedVehicleMission::install(*aircraft->link.scripted);
    aircraft->link.vehicle->missionManager()->setAckTimeouts(100, 300);
    _aircraft[id] = std::move(aircraft);
    return true;
}

void DroviRouteControllerTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviRouteController");
    CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
    SettingsManager *const settingsManager = SettingsManager::instance();
    if (!settingsManager->contains(QStringLiteral("droviSettings"))) {
        settingsManager->registerCustomSettingsGroup(QStringLiteral("droviSettings"), new DroviSettings());
    }
    _settings = qobject_cast<DroviSettings *>(settingsManager->value(QStringLiteral("droviSettings")).value<QObject *>());
    QVERIFY(_settings);

    for (const int id : {kLeader, 7, 3, 5}) {
        QVERIFY(_startAircraft(id));
    }
    _fleet = std::make_unique<DroviFleetController>(MultiVehicleManager::instance(), nullptr, &_clock);
    QCOMPARE(_fleet->leaderId(), kLeader);
    QVERIFY(_writeLeaderMission());
}

void DroviRouteControllerTest::init()
{
    _settings->fleetHorizontalSeparation()->setRawValue(30.0);
    _settings->fleetVerticalSeparation()->setRawValue(5.0);
    _fleet->selectAll(false);
    for (auto &[id, aircraft] : _aircraft) {
        aircraft->store->faults = ScriptedVehicleMission::Faults();
    }
    _reportAll();
}

void DroviRouteControllerTest::cleanupTestCase()
{
    _fleet.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

bool DroviRouteControllerTest::_report(int id, double north, double east, uint8_t fixType)
{
    ScriptedVehicle &scripted = *_aircraft.at(id)->link.scripted;
    Vehicle *const vehicle = _vehicle(id);
    // The controller listens to the vehicle's messages since it was made, so it has taken a
    // position report before the test sees it.
    int positions = 0;
    const QMetaObject::Connection counter = connect(vehicle, &Vehicle::mavlinkMessageReceived, this, [&positions](const mavlink_message_t &message) {
        positions += (message.msgid == MAVLINK_MSG_ID_GLOBAL_POSITION_INT) ? 1 : 0;
    });
    const auto stopCounting = qScopeGuard([counter]() { disconnect(counter); });
    const QGeoCoordinate home = place(0.0, eastOf(id));
    const QGeoCoordinate position = place(north, eastOf(id) + east);
    const auto lat = [](const QGeoCoordinate &c) { return static_cast<int32_t>(std::lround(c.latitude() * 1e7)); };
    const auto lon = [](const QGeoCoordinate &c) { return static_cast<int32_t>(std::lround(c.longitude() * 1e7)); };
    scripted.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        const float q[4] = {1, 0, 0, 0};
        (void) mavlink_msg_home_position_pack_chan(s, c, ch, m, lat(home), lon(home), static_cast<int32_t>(kAltitude * 1000), 0, 0, 0, q,
                                                   0, 0, 0, 0);
    });
    scripted.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_gps_raw_int_pack_chan(s, c, ch, m, 0, fixType, lat(position), lon(position),
                                                 static_cast<int32_t>(kAltitude * 1000), 80, 120, 0, 0, 12, 0, 0, 0, 0, 0, 0);
    });
    scripted.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_global_position_int_pack_chan(s, c, ch, m, 0, lat(position), lon(position),
                                                         static_cast<int32_t>(kAltitude * 1000), 0, 0, 0, 0, 0);
    });
    const QGeoCoordinate expected(lat(position) / 1e7, lon(position) / 1e7);
    return QTest::qWaitFor(
        [vehicle, expected, fixType, &positions]() {
            return (positions > 0) && vehicle->homePosition().isValid() && (vehicle->gpsFactGroup()->lock()->rawValue().toInt() == fixType) &&
                   (vehicle->coordinate().distanceTo(expected) < 0.01);
        },
        10000);
}

void DroviRouteControllerTest::_reportAll()
{
    for (const auto &[id, aircraft] : _aircraft) {
        if (aircraft->link.vehicle) {
            QVERIFY(_report(id));
        }
    }
}

void DroviRouteControllerTest::_deliverPosition(int id, double north, double east)
{
    const QGeoCoordinate position = place(north, eastOf(id) + east);
    mavlink_message_t message;
    (void) mavlink_msg_global_position_int_pack(static_cast<uint8_t>(id), 1, &message, 0, static_cast<int32_t>(std::lround(position.latitude() * 1e7)),
                                                static_cast<int32_t>(std::lround(position.longitude() * 1e7)),
                                                static_cast<int32_t>(kAltitude * 1000), 0, 0, 0, 0, 0);
    emit MAVLinkProtocol::instance()->messageReceived(_aircraft.at(id)->link.config->link(), message);
}

QList<MissionItem *> DroviRouteControllerTest::_leaderMission(int waypoints)
{
    const QGeoCoordinate home = place(0.0, 0.0);
    QList<MissionItem *> items;
    items << new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, home.latitude(), home.longitude(), kAltitude, true, false);
    items << new MissionItem(1, MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 0, 0, 20, true, false);
    for (int i = 0; i < waypoints; ++i) {
        const QGeoCoordinate point = place(300.0 + (i % 100), 5.0 * (i / 100));
        items << new MissionItem(2 + i, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, point.latitude(),
                                 point.longitude(), 30, true, false);
    }
    const QGeoCoordinate landing = place(320.0, 0.0);
    items << new MissionItem(2 + waypoints, MAV_CMD_NAV_LAND, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, landing.latitude(),
                             landing.longitude(), 0, true, false);
    return items;
}

bool DroviRouteControllerTest::_writeLeaderMission(int waypoints)
{
    MissionManager *const missions = _vehicle(kLeader)->missionManager();
    QSignalSpy done(missions, &PlanManager::sendComplete);
    missions->writeMissionItems(_leaderMission(waypoints));
    return done.wait(60000) && !done.constFirst().constFirst().toBool() && (missions->missionItems().size() == waypoints + 3);
}

bool DroviRouteControllerTest::_prepare(int shape)
{
    for (const int id : kFollowers) {
        _fleet->setSelected(id, true);
    }
    const bool prepared = _fleet->prepareLeaderRoute(kLeader, shape, 60, 60, 0, 0);
    if (!prepared) {
        qWarning() << "Preview refused:" << _routes()->message();
    }
    return prepared;
}

bool DroviRouteControllerTest::_prepareTriangle(bool atSlots)
{
    const QList<int> ids = {3, 5, 7};
    for (int slot = 0; slot < ids.size(); ++slot) {
        const int id = ids.at(slot);
        const bool reported = atSlots ? _report(id, kTriangleSlots.at(slot).at(0), kTriangleSlots.at(slot).at(1) - eastOf(id)) : _report(id);
        if (!reported) {
            return false;
        }
        _fleet->setSelected(id, true);
    }
    const bool prepared = _fleet->prepareLeaderRoute(kLeader, DroviRoutePlan::Triangle, kRowDepth, kRowWidth, kHeightStep, 0);
    if (!prepared) {
        qWarning() << "Preview refused:" << _routes()->message();
    }
    return prepared;
}

bool DroviRouteControllerTest::_uploadUntilStuck(const QString &stage)
{
    ScriptedVehicleMission *const store = _aircraft.at(5)->store;
    _vehicle(5)->missionManager()->setAckTimeouts(1000, 1000);
    const bool writing = (stage == QStringLiteral("write"));
    if (writing) {
        store->faults.neverRequest = true;
    } else {
        store->faults.dropListRequests = 1000;
    }
    const int counts = store->countsReceived;
    const int lists = store->listRequests;
    if (!_routes()->upload()) {
        return false;
    }
    return QTest::qWaitFor(
        [&]() {
            return writing ? ((_statuses().value(1) == kUploading) && (store->countsReceived > counts))
                           : ((_statuses().value(1) == kVerifying) && (store->listRequests > lists));
        },
        10000);
}

QStringList DroviRouteControllerTest::_statuses() const
{
    QStringList statuses;
    for (const QVariant &row : _routes()->rows()) {
        statuses << row.toMap().value(QStringLiteral("status")).toString();
    }
    return statuses;
}

void DroviRouteControllerTest::slotsFollowAscendingIds()
{
    QVERIFY(_prepare());
    QVERIFY(_routes()->ready());
    QVERIFY(_routes()->message().startsWith(QStringLiteral("Initial offsets have been frozen for each aircraft.")));

    const QVariantList rows = _routes()->rows();
    QCOMPARE(rows.size(), 3);
    const QList<int> ids = {3, 5, 7};
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        const int id = ids.at(i);
        QCOMPARE(row.value(QStringLiteral("vehicleId")).toInt(), id);
        QCOMPARE(row.value(QStringLiteral("slot")).toInt(), i + 1);
        // Measured from where each aircraft stands: straight east of the leader.
        // (place() is a flat-earth approximation: a few parts per thousand.)
        QVERIFY2(std::abs(row.value(QStringLiteral("east")).toDouble() - eastOf(id)) < 0.5,
                 qPrintable(QStringLiteral("aircraft %1 east %2").arg(id).arg(row.value(QStringLiteral("east")).toDouble())));
        QVERIFY(std::abs(row.value(QStringLiteral("north")).toDouble()) < 0.5);
        QCOMPARE(row.value(QStringLiteral("count")).toLongLong(), 5LL);
        QCOMPARE(row.value(QStringLiteral("hasLanding")).toBool(), true);
        QCOMPARE(row.value(QStringLiteral("regenerate")).toBool(), false);
        QCOMPARE(row.value(QStringLiteral("status")).toString(), kNotUploaded);
    }

    // The leader's track first, then the members in slot order; takeoff at each start position.
    const QVariantList tracks = _routes()->tracks();
    QCOMPARE(tracks.size(), 4);
    QList<int> trackIds;
    for (const QVariant &track : tracks) {
        trackIds << track.toMap().value(QStringLiteral("vehicleId")).toInt();
    }
    QCOMPARE(trackIds, QList<int>({kLeader, 3, 5, 7}));
    // The start, then the items with a position: the takeoff without coordinates has none.
    const QVariantList points = tracks.at(3).toMap().value(QStringLiteral("points")).toList();
    QList<int> sequences;
    for (const QVariant &point : points) {
        sequences << point.toMap().value(QStringLiteral("sequence")).toInt();
    }
    QCOMPARE(sequences, QList<int>({0, 2, 3, 4, 5}));
    QCOMPARE(points.constFirst().toMap().value(QStringLiteral("command")).toInt(), 0);
    QVERIFY(std::abs(points.constFirst().toMap().value(QStringLiteral("east")).toDouble() - eastOf(7)) < 0.5);
    QCOMPARE(points.constLast().toMap().value(QStringLiteral("command")).toInt(), int(MAV_CMD_NAV_LAND));

    // A selection change makes the preview stale.
    _fleet->setSelected(7, false);
    QVERIFY(!_routes()->ready());
    QCOMPARE(_routes()->message(), kPreviewChanged);
}

void DroviRouteControllerTest::previewRefusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("message");

    const QString settings = QStringLiteral("Invalid fleet separation settings. Formation upload is blocked.");
    QTest::newRow("template below 30 m") << "horizontal 20" << 1 << settings;
    QTest::newRow("initial positions below 30 m") << "horizontal 20" << 0 << QString();
    QTest::newRow("vertical below 5 m") << "vertical 4" << 3 << settings;
    QTest::newRow("unknown leader") << "leader 99" << 0 << QStringLiteral("Formation member disconnected.");
    QTest::newRow("no follower") << "no follower" << 0 << QStringLiteral("Select at least one follower; the leader will not be overwritten.");
    QTest::newRow("stale position") << "stale 5" << 0 << QStringLiteral("Aircraft 5: wait for fresh 3D GPS and Home data.");
    QTest::newRow("2D fix") << "2d 3" << 0 << QStringLiteral("Aircraft 3: wait for fresh 3D GPS and Home data.");
    QTest::newRow("armed follower") << "armed 7" << 0
                                    << QStringLiteral("Aircraft 7: prepare and upload copied routes while disarmed and on the ground.");
    QTest::newRow("sixteen followers") << "16 followers" << 0
                                       << QStringLiteral("A formation supports up to 16 aircraft: 1 leader and 15 followers.");
    QTest::newRow("same aircraft twice") << "15 followers" << 0
                                         << QStringLiteral("Formation members must be distinct connected aircraft, excluding the leader.");
    QTest::newRow("leader among followers") << "leader follows" << 0
                                            << QStringLiteral("Formation members must be distinct connected aircraft, excluding the leader.");
}

void DroviRouteControllerTest::previewRefusals()
{
    QFETCH(QString, situation);
    QFETCH(int, shape);
    QFETCH(QString, message);

    bool prepared = false;
    const QStringList words = situation.split(QLatin1Char(' '));
    DroviRoutePlan::FormationParameters parameters;
    parameters.shape = shape;
    if (situation == QStringLiteral("horizontal 20")) {
        _settings->fleetHorizontalSeparation()->setRawValue(20.0);
        prepared = _prepare(shape);
    } else if (situation == QStringLiteral("vertical 4")) {
        _settings->fleetVerticalSeparation()->setRawValue(4.0);
        prepared = _prepare(shape);
    } else if (situation == QStringLiteral("leader 99")) {
        _fleet->setSelected(3, true);
        prepared = _fleet->prepareLeaderRoute(99);
        QCOMPARE(_fleet->leaderId(), kLeader);
    } else if (situation == QStringLiteral("no follower")) {
        _fleet->setSelected(kLeader, true);
        prepared = _fleet->prepareLeaderRoute(kLeader);
    } else if (words.first() == QStringLiteral("stale")) {
        // The others report again after the clock moved on; this one's last report is too old.
        _clock.advanceMs(3500);
        for (const int id : {kLeader, 3, 7}) {
            QVERIFY(_report(id));
        }
        prepared = _prepare(shape);
    } else if (words.first() == QStringLiteral("2d")) {
        QVERIFY(_report(words.last().toInt(), 0.0, 0.0, 2));
        prepared = _prepare(shape);
    } else if (words.first() == QStringLiteral("armed")) {
        ScriptedVehicle &scripted = *_aircraft.at(7)->link.scripted;
        scripted.setArmed(true);
        scripted.sendHeartbeat();
        QTRY_VERIFY(_vehicle(7)->armed());
        prepared = _prepare(shape);
        scripted.setArmed(false);
        scripted.sendHeartbeat();
        QTRY_VERIFY(!_vehicle(7)->armed());
    } else {
        const int copies = (words.first() == QStringLiteral("leader")) ? 1 : words.first().toInt();
        const QList<Vehicle *> followers(copies, (words.first() == QStringLiteral("leader")) ? _vehicle(kLeader) : _vehicle(3));
        prepared = _routes()->prepare(_vehicle(kLeader), followers, parameters);
    }

    QCOMPARE(prepared, message.isEmpty());
    QCOMPARE(_routes()->ready(), message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(_routes()->message(), message);
    }
}

void DroviRouteControllerTest::changedConditionsMarkMembers_data()
{
    QTest::addColumn<int>("moved");
    QTest::addColumn<qint64>("waitMs");
    QTest::addColumn<QList<bool>>("regenerate");

    QTest::newRow("leader moved 4 m") << kLeader << qint64(0) << QList<bool>({true, true, true});
    QTest::newRow("follower 5 moved 4 m") << 5 << qint64(0) << QList<bool>({false, true, false});
    QTest::newRow("nothing moved") << 0 << qint64(0) << QList<bool>({false, false, false});
    QTest::newRow("121 s passed") << 0 << qint64(121000) << QList<bool>({true, true, true});
}

void DroviRouteControllerTest::changedConditionsMarkMembers()
{
    QFETCH(int, moved);
    QFETCH(qint64, waitMs);
    QFETCH(QList<bool>, regenerate);

    // The preview's conditions are checked only while it is ready: a task of its own then, none
    // before or after.
    const int tasksUnready = _clock.pendingTasks();
    QVERIFY(_prepare());
    QCOMPARE(_clock.pendingTasks(), tasksUnready + 1);
    if (moved) {
        QVERIFY(_report(moved, 4.0, 0.0));
    }
    // Everyone keeps reporting: only the move and the preview's age count.
    for (qint64 passed = 0; passed < waitMs; passed += 2000) {
        _clock.advanceMs(2000);
        _reportAll();
    }
    _clock.advanceMs(DroviRouteController::kCheckIntervalMs);

    const bool changed = regenerate.contains(true);
    QCOMPARE(_routes()->ready(), !changed);
    QCOMPARE(_clock.pendingTasks(), changed ? tasksUnready : tasksUnready + 1);
    QList<bool> marks;
    for (const QVariant &row : _routes()->rows()) {
        marks << row.toMap().value(QStringLiteral("regenerate")).toBool();
    }
    QCOMPARE(marks, regenerate);
    if (changed) {
        QCOMPARE(_routes()->message(), kPreviewChanged);
        QVERIFY(!_routes()->upload());
        QCOMPARE(_routes()->message(), QStringLiteral("Preview expired, or mission/Home changed. Generate it again."));
    }
}

void DroviRouteControllerTest::uploadOutcomes_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QString>("message");

    QTest::newRow("all verified") << QString() << QStringList({kMatches, kMatches, kMatches}) << kAllUploaded;
    QTest::newRow("second write fails") << "reject 5" << QStringList({kMatches, kUploadFailed, kNotUploaded}) << kUploadFailed;
    QTest::newRow("altitude 0.01 m off") << "altitude 3" << QStringList({kDiffers, kNotUploaded, kNotUploaded}) << kDiffers;
    QTest::newRow("follower moved meanwhile") << "move 5" << QStringList({kMatches, kLeaderChanged, kNotUploaded}) << kLeaderChanged;
}

void DroviRouteControllerTest::uploadOutcomes()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, statuses);
    QFETCH(QString, message);

    const QList<MissionItem> leaderBefore = [this]() {
        QList<MissionItem> items;
        for (const MissionItem *item : _vehicle(kLeader)->missionManager()->missionItems()) {
            items << MissionItem(*item);
        }
        return items;
    }();
    QVERIFY(_prepare());

    // Faults take effect while the first aircraft's write completes, before its read-back.
    const QStringList words = fault.split(QLatin1Char(' '));
    const int faulty = fault.isEmpty() ? 0 : words.last().toInt();
    QMetaObject::Connection hook;
    bool moved = false;
    if (words.first() == QStringLiteral("reject")) {
        _aircraft.at(faulty)->store->faults.rejectSeq = 2;
    } else if (words.first() == QStringLiteral("altitude")) {
        hook = connect(_vehicle(3)->missionManager(), &PlanManager::sendComplete, this,
                       [this, faulty]() { _aircraft.at(faulty)->store->items(MAV_MISSION_TYPE_MISSION)[3].z += 0.01f; });
    } else if (words.first() == QStringLiteral("move")) {
        // Once the first aircraft is verified and before the next one starts, the follower's
        // position report reaches the station as the link would hand it over.
        hook = connect(_routes(), &DroviRouteController::changed, this, [this, faulty, &moved]() {
            if (!moved && (_statuses().value(0) == kMatches)) {
                moved = true;
                _deliverPosition(faulty, 0.0, 4.0);
            }
        });
    }

    QVERIFY(_routes()->upload());
    QVERIFY(_routes()->busy());
    QVERIFY(_fleet->busy());
    QVERIFY(!_routes()->ready());
    QTRY_VERIFY_WITH_TIMEOUT(!_routes()->busy(), 60000);
    disconnect(hook);
    QCOMPARE(moved, words.first() == QStringLiteral("move"));

    QCOMPARE(_statuses(), statuses);
    QCOMPARE(_routes()->message(), message);
    // Only the upload of every follower verified is a success (the page shows it so).
    QCOMPARE(_routes()->succeeded(), message == kAllUploaded);
    QVERIFY(!_routes()->ready());
    QVERIFY(!_fleet->busy());
    QVERIFY(DroviRoutePlan::missionsMatch(leaderBefore, _vehicle(kLeader)->missionManager()->missionItems()));
    // A finished upload is not repeated without a new preview.
    QVERIFY(!_routes()->upload());
}

void DroviRouteControllerTest::uploadRefusedAfterExpiry()
{
    QVERIFY(!_routes()->upload());
    QVERIFY(_prepare());
    const int counts = _aircraft.at(3)->store->countsReceived;
    for (int passed = 0; passed < 121; passed += 2) {
        _clock.advanceMs(2000);
        _reportAll();
    }
    QVERIFY(!_routes()->upload());
    QCOMPARE(_routes()->message(), QStringLiteral("Preview expired, or mission/Home changed. Generate it again."));
    QCOMPARE(_aircraft.at(3)->store->countsReceived, counts);
    QCOMPARE(_statuses(), QStringList({kNotUploaded, kNotUploaded, kNotUploaded}));
}

void DroviRouteControllerTest::readBackHandsOffToTheRoutes()
{
    QVERIFY(!_fleet->readSelectedMissions());
    QCOMPARE(_fleet->lastError(), QStringLiteral("Select aircraft and wait for the current operation to finish."));

    // Aircraft 5 never answers a list request: its read-back ends with the mission manager's error.
    _aircraft.at(5)->store->faults.dropListRequests = 1000;
    for (const int id : {kLeader, 5}) {
        _fleet->setSelected(id, true);
    }
    QSignalSpy leaderRead(_vehicle(kLeader)->missionManager(), &PlanManager::newMissionItemsAvailable);
    QSignalSpy failed(_vehicle(5)->missionManager(), &PlanManager::error);
    QVERIFY(_fleet->readSelectedMissions());
    QVERIFY(_fleet->readbackBusy());
    QVERIFY(_fleet->lastError().isEmpty());
    QVERIFY(!_fleet->readSelectedMissions());
    QCOMPARE(_fleet->lastError(), QStringLiteral("Select aircraft and wait for the current operation to finish."));
    QVERIFY(!_fleet->prepareLeaderRoute(kLeader));
    QCOMPARE(_fleet->lastError(), QStringLiteral("Wait for the current operation to finish."));

    // Whenever one has answered, the read-back stays outstanding exactly as long as the other has not.
    QTRY_VERIFY_WITH_TIMEOUT(!leaderRead.isEmpty(), 10000);
    QCOMPARE(_fleet->readbackBusy(), failed.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!_fleet->readbackBusy(), 30000);
    QVERIFY(!failed.isEmpty());

    // The mission read from the leader is what the route controller translates.
    QCOMPARE(_vehicle(kLeader)->missionManager()->missionItems().size(), 6);
    _aircraft.at(5)->store->faults = ScriptedVehicleMission::Faults();
    _reportAll();
    QVERIFY(_fleet->prepareLeaderRoute(kLeader));
    QCOMPARE(_routes()->rows().size(), 1);
    QCOMPARE(_routes()->rows().constFirst().toMap().value(QStringLiteral("count")).toLongLong(), 5LL);
}

void DroviRouteControllerTest::thousandItemLeaderMission()
{
    QVERIFY(_writeLeaderMission(997));
    _reportAll();
    _fleet->setSelected(3, true);
    QVERIFY(_fleet->prepareLeaderRoute(kLeader, DroviRoutePlan::InitialPositions));
    QCOMPARE(_routes()->rows().constFirst().toMap().value(QStringLiteral("count")).toLongLong(), 999LL);
    _clock.advanceMs(DroviRouteController::kCheckIntervalMs);
    QVERIFY(_routes()->ready());

    QVERIFY(_routes()->upload());
    QTRY_VERIFY_WITH_TIMEOUT(!_routes()->busy(), 120000);
    QCOMPARE(_statuses(), QStringList({kMatches}));
    QCOMPARE(_vehicle(3)->missionManager()->missionItems().size(), 1000);
    QVERIFY(_writeLeaderMission());
}

void DroviRouteControllerTest::templatePreview_data()
{
    QTest::addColumn<bool>("atSlots");
    // Standing at their slots, every aircraft flies a copy of the leader's route 40 m or more to
    // its side. Standing in their line east of the leader, they cross the leader's route to reach
    // their slots and land back in line: landing legs get no credit for height.
    QTest::newRow("aircraft at their slots") << true;
    QTest::newRow("aircraft in a line east") << false;
}

void DroviRouteControllerTest::templatePreview()
{
    QFETCH(bool, atSlots);

    // The horizontal separation stands at its least allowed value, 30 m.
    QCOMPARE(_settings->fleetHorizontalSeparation()->rawValue().toDouble(), 30.0);
    QCOMPARE(_prepareTriangle(atSlots), atSlots);
    QCOMPARE(_routes()->ready(), atSlots);
    if (!atSlots) {
        const QStringList conflicts = _routes()->message().split(QLatin1Char('\n'));
        QCOMPARE(conflicts.constFirst(),
                 QStringLiteral("Aircraft 1 segment 2 overlaps or is too close to aircraft 3 segment 2 (horizontal 30 m / vertical 5 m)."));
        // The routes stay visible for inspection; nothing may be uploaded.
        QCOMPARE(_routes()->rows().size(), 3);
        QCOMPARE(_routes()->tracks().size(), 4);
        QVERIFY(!_routes()->upload());
        return;
    }
    QVERIFY(_routes()->message().startsWith(QStringLiteral("Formation preview passed static route separation checks.")));

    const QList<MissionItem *> leader = _vehicle(kLeader)->missionManager()->missionItems();
    const QGeoCoordinate leaderHome = _vehicle(kLeader)->homePosition();
    const auto local = [&leaderHome](const MissionItem &item) { return DroviRoutePlan::localOffset(QGeoCoordinate(item.param5(), item.param6()), leaderHome); };
    const QList<DroviRouteController::Member> &members = _routes()->members();
    QCOMPARE(members.size(), 3);
    for (int i = 0; i < members.size(); ++i) {
        const DroviRouteController::Member &member = members.at(i);
        const QList<double> &slot = kTriangleSlots.at(i);
        QCOMPARE(member.slot, i + 1);
        QCOMPARE(member.north, slot.at(0));
        QCOMPARE(member.east, slot.at(1));
        QCOMPARE(member.up, slot.at(2));
        QCOMPARE(member.route.size(), leader.size());
        // Takeoff where the aircraft stands, climbing by its slot's step more.
        const MissionItem &takeoff = member.route.at(1);
        QCOMPARE(takeoff.param5(), member.startPosition.latitude());
        QCOMPARE(takeoff.param6(), member.startPosition.longitude());
        QCOMPARE(takeoff.param7(), leader.at(1)->param7() + slot.at(2));
        // Every waypoint at the slot's offset from the leader's, as high above Home as the
        // leader's plus the step (all Homes lie equally high).
        for (int index = 2; index < member.route.size() - 1; ++index) {
            const QPair<double, double> copied = local(member.route.at(index));
            const QPair<double, double> original = local(*leader.at(index));
            QVERIFY2((std::abs(copied.first - original.first - slot.at(0)) < 0.01) && (std::abs(copied.second - original.second - slot.at(1)) < 0.01),
                     qPrintable(QStringLiteral("aircraft %1 item %2 at N %3 / E %4").arg(member.vehicleId).arg(index).arg(copied.first).arg(copied.second)));
            QCOMPARE(member.route.at(index).param7(), leader.at(index)->param7() + slot.at(2));
        }
        // The landing keeps the aircraft's own ground offset, which is its slot here, at the
        // leader's landing height.
        const QPair<double, double> landing = local(member.route.constLast());
        const QPair<double, double> leaderLanding = local(*leader.constLast());
        QVERIFY(std::abs(landing.first - leaderLanding.first - slot.at(0)) < 0.5);
        QVERIFY(std::abs(landing.second - leaderLanding.second - slot.at(1)) < 0.5);
        QCOMPARE(member.route.constLast().param7(), leader.constLast()->param7());
    }

    QVERIFY(_routes()->upload());
    QTRY_VERIFY_WITH_TIMEOUT(!_routes()->busy(), 60000);
    QCOMPARE(_statuses(), QStringList({kMatches, kMatches, kMatches}));
    QCOMPARE(_routes()->message(), kAllUploaded);
    QVERIFY(DroviRoutePlan::missionsMatch(members.constLast().route, _vehicle(7)->missionManager()->missionItems()));
}

void DroviRouteControllerTest::transferTimesOut_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("hanging");
    QTest::newRow("write never answered") << QStringLiteral("write") << kUploading;
    QTest::newRow("read-back never answered") << QStringLiteral("read-back") << kVerifying;
}

void DroviRouteControllerTest::transferTimesOut()
{
    QFETCH(QString, stage);
    QFETCH(QString, hanging);

    MissionManager *const missions = _vehicle(5)->missionManager();
    const auto restore = qScopeGuard([missions]() { missions->setAckTimeouts(100, 300); });
    QVERIFY(_prepare());
    QSignalSpy late(missions, (stage == QStringLiteral("write")) ? &PlanManager::sendComplete : &PlanManager::newMissionItemsAvailable);
    const int writesOfLast = _aircraft.at(7)->store->countsReceived;
    QVERIFY(_uploadUntilStuck(stage));
    QCOMPARE(_statuses(), QStringList({kMatches, hanging, kNotUploaded}));

    // The limit runs from the start of the write or of the read-back, whichever hangs.
    _clock.advanceMs(DroviRouteController::kTransferTimeoutMs - 1);
    QVERIFY(_routes()->busy());
    QCOMPARE(_statuses(), QStringList({kMatches, hanging, kNotUploaded}));
    _clock.advanceMs(1);
    QVERIFY(!_routes()->busy());
    QVERIFY(!_fleet->busy());
    QCOMPARE(_statuses(), QStringList({kMatches, kTimedOut, kNotUploaded}));
    QCOMPARE(_routes()->message(), kTimedOut);

    // The mission manager gives up later; its signal changes nothing, and the last aircraft is
    // never written.
    QTRY_VERIFY_WITH_TIMEOUT(!late.isEmpty(), 30000);
    QVERIFY(!missions->inProgress());
    QCOMPARE(_statuses(), QStringList({kMatches, kTimedOut, kNotUploaded}));
    QCOMPARE(_routes()->message(), kTimedOut);
    QCOMPARE(_aircraft.at(7)->store->countsReceived, writesOfLast);
    QVERIFY(!_routes()->upload());
}

void DroviRouteControllerTest::separationSettingsChange_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("uploading");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("message");

    const QString initial = QStringLiteral("Initial offsets have been frozen for each aircraft. Verify the translated routes before uploading; "
                                           "regenerate after position or mission changes. Uploading does not start missions or guarantee "
                                           "synchronized flight.");
    const QStringList previewed({kNotUploaded, kNotUploaded, kNotUploaded});
    QTest::newRow("template preview ready") << int(DroviRoutePlan::Triangle) << false << previewed << true << kPreviewChanged;
    QTest::newRow("initial-positions preview ready") << int(DroviRoutePlan::InitialPositions) << false << previewed << false << initial;
    QTest::newRow("template upload running") << int(DroviRoutePlan::Triangle) << true
                                             << QStringList({kMatches, kSeparationChanged, kNotUploaded}) << false << kSeparationChanged;
    QTest::newRow("initial-positions upload running") << int(DroviRoutePlan::InitialPositions) << true
                                                      << QStringList({kMatches, kMatches, kMatches}) << false << kAllUploaded;
}

void DroviRouteControllerTest::separationSettingsChange()
{
    QFETCH(int, shape);
    QFETCH(bool, uploading);
    QFETCH(QStringList, statuses);
    QFETCH(bool, marked);
    QFETCH(QString, message);

    MissionManager *const missions = _vehicle(5)->missionManager();
    const auto restore = qScopeGuard([missions]() { missions->setAckTimeouts(100, 300); });
    QVERIFY((shape == DroviRoutePlan::InitialPositions) ? _prepare() : _prepareTriangle());
    const int readsOfStopped = _aircraft.at(5)->store->listRequests;
    if (uploading) {
        // Aircraft 5's write hangs until the settings have changed; its mission manager then
        // repeats the count and the write goes through.
        QVERIFY(_uploadUntilStuck(QStringLiteral("write")));
    }
    _settings->fleetHorizontalSeparation()->setRawValue(40.0);
    _aircraft.at(5)->store->faults.neverRequest = false;
    QTRY_VERIFY_WITH_TIMEOUT(!_routes()->busy() && !missions->inProgress(), 30000);

    QCOMPARE(_statuses(), statuses);
    QList<bool> marks;
    for (const QVariant &row : _routes()->rows()) {
        marks << row.toMap().value(QStringLiteral("regenerate")).toBool();
    }
    QCOMPARE(marks, QList<bool>(3, marked));
    QCOMPARE(_routes()->message(), message);
    // Only an initial-positions preview that was never uploaded may still be uploaded.
    QCOMPARE(_routes()->ready(), !uploading && !marked);
    if (uploading && (shape != DroviRoutePlan::InitialPositions)) {
        // The write that was cut off completed afterwards and is not read back or reported.
        QCOMPARE(_aircraft.at(5)->store->listRequests, readsOfStopped);
    }
}

void DroviRouteControllerTest::followerDisconnectsDuringUpload()
{
    // Aircraft 3 takes the write but never asks for an item, so its transfer is still running
    // when aircraft 7 leaves.
    _aircraft.at(3)->store->faults.neverRequest = true;
    _vehicle(3)->missionManager()->setAckTimeouts(30000, 30000);
    QVERIFY(_prepare());
    QVERIFY(_routes()->upload());
    QTRY_COMPARE(_aircraft.at(3)->store->countsReceived > 0, true);
    QCOMPARE(_statuses(), QStringList({QStringLiteral("Uploading"), kNotUploaded, kNotUploaded}));

    // The aircraft being written carries the stop, whichever member left; the fleet's own
    // reaction to the removal then marks the preview stale.
    LinkManager::instance()->disconnectLinkConfiguration(_aircraft.at(7)->link.config.get());
    QTRY_VERIFY_WITH_TIMEOUT(!_routes()->busy(), 10000);
    const QString disconnected = QStringLiteral("A formation member disconnected. Stopping further uploads; verify transfers already started.");
    QCOMPARE(_statuses(), QStringList({disconnected, kNotUploaded, kNotUploaded}));
    QCOMPARE(_routes()->message(), kPreviewChanged);
    QVERIFY(!_routes()->upload());
    _aircraft.erase(7);
}

} // namespace RouteControllerTest

QTEST_MAIN(RouteControllerTest::DroviRouteControllerTest)
#include "tst_DroviRouteController.moc"
