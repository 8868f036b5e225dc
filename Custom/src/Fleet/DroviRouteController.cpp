/*
 * Turns one leader mission into a translated route per follower, then writes those routes to the
 * aircraft one at a time. prepare() freezes positions, Homes and a fingerprint of the leader
 * mission. While the preview is ready, a repeating check compares that snapshot with the live
 * vehicles and withdraws the preview on a mismatch. upload() then cycles through _uploadNext(),
 * _sendComplete(), _readbackComplete() and _finishAircraft(), with _currentIndex naming the
 * follower in hand. _busy shuts out prepare() and invalidate() during that cycle, and a change of
 * _generation turns queued steps and late transfer signals into no-ops.
 */
#include "Fleet/DroviRouteController.h"

#include "DroviSettings.h"
#include "FirmwarePlugin.h"
#include "MAVLinkProtocol.h"
#include "MissionManager.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "QtRuntimeScheduler.h"
#include "SettingsFact.h"
#include "SettingsManager.h"
#include "Vehicle.h"
#include "VehicleGPSFactGroup.h"
#include "VehicleLinkManager.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(DroviRouteControllerLog, "Drovi.Fleet.DroviRouteController")

namespace {

// Any shape other than InitialPositions counts as a template, so a newly added shape gets template
// slots and separation checks without a change here.
bool isTemplate(int shape)
{
    return shape != DroviRoutePlan::InitialPositions;
}

// NaN equals nothing, itself included, and a coordinate without altitude reports NaN. Without the
// second test, two identical 2D positions would compare as different.
bool sameNumber(double a, double b)
{
    return (a == b) || (std::isnan(a) && std::isnan(b));
}

/// Bit-for-bit the same place: QGeoCoordinate's own comparison tolerates tiny differences, and a
/// Home the aircraft moved by any amount is a changed Home.
bool samePlace(const QGeoCoordinate &a, const QGeoCoordinate &b)
{
    return sameNumber(a.latitude(), b.latitude()) && sameNumber(a.longitude(), b.longitude()) && sameNumber(a.altitude(), b.altitude());
}

} // namespace

// An empty member list passes, so the result then depends on the leader part alone.
bool DroviRouteController::Validity::all() const
{
    return leader && !members.contains(false);
}

// A scheduler created here is parented to this object and goes away with it. Both timers take
// _scheduler in their own initializers, so it has to stay declared ahead of them in the class.
DroviRouteController::DroviRouteController(MultiVehicleManager *manager, QObject *parent, RuntimeScheduler *scheduler,
                                           DroviSettings *settings)
    : QObject(parent)
    , _vehicleManager(manager)
    , _settings(settings)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _transferTimer(_scheduler, this)
    , _checkTimer(_scheduler, this)
{
    // _settings may still be null after this lookup. Initial-position previews work without it,
    // while _separationIssue() rejects template previews.
    if (!_settings) {
        if (SettingsManager *const settingsManager = SettingsManager::instance()) {
            _settings = qobject_cast<DroviSettings *>(settingsManager->value(QStringLiteral("droviSettings")).value<QObject *>());
        }
    }
    // A changed minimum makes an earlier separation result meaningless, so both settings feed the
    // same handler.
    if (_settings) {
        (void) connect(_settings->fleetHorizontalSeparation(), &Fact::rawValueChanged, this,
                       &DroviRouteController::_separationSettingsChanged);
        (void) connect(_settings->fleetVerticalSeparation(), &Fact::rawValueChanged, this,
                       &DroviRouteController::_separationSettingsChanged);
    }
    if (manager) {
        (void) connect(manager, &MultiVehicleManager::vehicleAdded, this, &DroviRouteController::_vehicleAdded);
        (void) connect(manager, &MultiVehicleManager::vehicleRemoved, this, &DroviRouteController::_vehicleRemoved);
        // Vehicles that connected before this object existed give no vehicleAdded signal. Without
        // this loop they would have no position clock and aircraftIssue() would keep turning them
        // away.
        if (QmlObjectListModel *const vehicles = manager->vehicles()) {
            for (int i = 0; i < vehicles->count(); ++i) {
                _vehicleAdded(vehicles->value<Vehicle *>(i));
            }
        }
    }
}

DroviRouteController::~DroviRouteController()
{
    _stopTransfer();
}

// Calling this with true while the timer already runs leaves its schedule alone, so the check
// interval isn't restarted.
void DroviRouteController::_setReady(bool ready)
{
    _ready = ready;
    // A ready preview is checked against the conditions it was made in while it stays ready;
    // no other state needs the check (nor a wake-up of the thread for it).
    if (!ready) {
        _checkTimer.cancel();
    } else if (!_checkTimer.isValid()) {
        (void) _checkTimer.scheduleRepeating(std::chrono::milliseconds(kCheckIntervalMs), [this]() { checkPreview(); });
    }
}

qint64 DroviRouteController::_nowMs() const
{
    return _scheduler->nowUs() / 1000;
}

// Builds one map per follower in slot order; the leader has no row. The landing values come from
// the last route item whatever its command is, so hasLanding tells whether they describe a real
// landing.
QVariantList DroviRouteController::rows() const
{
    QVariantList result;
    for (const Member &member : _members) {
        // Stays null for an empty route, which gives NaN landing coordinates and hasLanding false
        // below.
        const MissionItem *const last = member.route.isEmpty() ? nullptr : &member.route.constLast();
        result.append(QVariantMap{
            {QStringLiteral("vehicleId"), member.vehicleId},
            {QStringLiteral("slot"), member.slot},
            {QStringLiteral("north"), member.north},
            {QStringLiteral("east"), member.east},
            {QStringLiteral("up"), member.up},
            {QStringLiteral("count"), static_cast<qint64>(std::max<qsizetype>(0, member.route.size() - 1))},
            {QStringLiteral("regenerate"), member.regenerate},
            {QStringLiteral("startLatitude"), member.startPosition.latitude()},
            {QStringLiteral("startLongitude"), member.startPosition.longitude()},
            {QStringLiteral("landingLatitude"), last ? last->param5() : qQNaN()},
            {QStringLiteral("landingLongitude"), last ? last->param6() : qQNaN()},
            {QStringLiteral("hasLanding"), last && (last->command() == MAV_CMD_NAV_LAND)},
            {QStringLiteral("status"), member.status},
        });
    }
    return result;
}

// Tests run from identity to live state, and the first failure is the one reported. The order
// matters: the null and registration test comes before anything that dereferences the vehicle.
QString DroviRouteController::aircraftIssue(Vehicle *vehicle) const
{
    // Comparing the pointer as well as the id rejects a vehicle object that the manager has
    // dropped, even if another one now uses the same id.
    if (!vehicle || !_vehicleManager || (_vehicleManager->getVehicleById(vehicle->id()) != vehicle)) {
        return tr("Formation member disconnected.");
    }
    const int id = static_cast<int>(vehicle->id());
    if (!vehicle->multiRotor() || !vehicle->firmwarePlugin() || !vehicle->firmwarePlugin()->missionHasHomeItem()) {
        return tr("Aircraft %1: route copying currently supports ArduPilot multirotor missions.").arg(id);
    }
    if (vehicle->armed() || vehicle->underway()) {
        return tr("Aircraft %1: prepare and upload copied routes while disarmed and on the ground.").arg(id);
    }
    const VehicleLinkManager *const links = vehicle->vehicleLinkManager();
    const MissionManager *const missions = vehicle->missionManager();
    // inProgress() makes an aircraft ineligible during its own transfer, which is why _validity()
    // leaves this method out while an upload runs.
    if (!vehicle->isInitialConnectComplete() || !links || links->communicationLost() || !missions || missions->inProgress()) {
        return tr("Aircraft %1: connection is not ready or a mission transfer is incomplete.").arg(id);
    }
    // An aircraft that has sent no usable position has no entry and counts as not fresh. With a
    // limit of 3000 ms, a position 3000 ms old still passes and one 3001 ms old doesn't.
    const auto clock = _positionClocks.constFind(vehicle);
    const bool fresh = (clock != _positionClocks.cend()) && ((_nowMs() - clock.value()) <= kPositionFreshMs);
    VehicleGPSFactGroup *const gps = vehicle->gpsFactGroup();
    const int fixType = gps ? gps->lock()->rawValue().toInt() : 0;
    if (!fresh || (fixType < 3) || !vehicle->coordinate().isValid() || !vehicle->homePosition().isValid()) {
        return tr("Aircraft %1: wait for fresh 3D GPS and Home data.").arg(id);
    }
    return QString();
}

// Always returns false, so a caller can report the text and leave in a single return statement.
// Dropping readiness also stops the periodic check.
bool DroviRouteController::_fail(const QString &text)
{
    _succeeded = false;
    _message = text;
    _setReady(false);
    emit changed();
    return false;
}

// Discards the previous preview before looking at the arguments, so a rejected call leaves no
// older preview to upload. During an upload it returns false and changes nothing.
bool DroviRouteController::prepare(Vehicle *leader, const QList<Vehicle *> &followers, const DroviRoutePlan::FormationParameters &parameters)
{
    if (_busy) {
        return false;
    }
    _currentIndex = -1;
    // Also advances _generation, so steps still queued from an earlier upload are dropped once the
    // members are replaced.
    invalidate();
    _members.clear();
    _tracks.clear();
    _leader.clear();
    _leaderItems.clear();
    _leaderFingerprint.clear();
    _previewStartMs = -1;
    _succeeded = false;
    _message.clear();
    _templateMode = isTemplate(parameters.shape);

    // The leader takes one of the 16 places: 15 followers pass and 16 are refused.
    if (followers.size() >= kMaximumAircraft) {
        return _fail(tr("A formation supports up to %1 aircraft: 1 leader and %2 followers.").arg(kMaximumAircraft).arg(kMaximumAircraft - 1));
    }
    // Also covers a null leader, so the code after it can dereference the pointer.
    if (const QString issue = aircraftIssue(leader); !issue.isEmpty()) {
        return _fail(issue);
    }
    if (followers.isEmpty()) {
        return _fail(tr("Select at least one follower; the leader will not be overwritten."));
    }
    QList<Vehicle *> ordered;
    for (Vehicle *follower : followers) {
        // Compares ids rather than pointers, so two entries with the same id are caught. Null
        // followers never reach `ordered`, so its elements can be dereferenced here and in the
        // sort.
        const bool repeated = follower && std::any_of(ordered.cbegin(), ordered.cend(), [follower](const Vehicle *earlier) {
            return earlier->id() == follower->id();
        });
        if (!follower || (follower == leader) || (follower->id() == leader->id()) || repeated) {
            return _fail(tr("Formation members must be distinct connected aircraft, excluding the leader."));
        }
        ordered.append(follower);
    }
    // Makes slots independent of selection order: followers 7, 3 and 5 become slot 1 for id 3,
    // slot 2 for id 5 and slot 3 for id 7.
    std::sort(ordered.begin(), ordered.end(), [](const Vehicle *a, const Vehicle *b) { return a->id() < b->id(); });

    QList<DroviRoutePlan::Offset> offsets;
    if (_templateMode) {
        QString error;
        // The count includes the leader at index 0. Three followers ask for four offsets, and
        // slots 1 to 3 index the list directly.
        offsets = DroviRoutePlan::formationOffsets(static_cast<int>(ordered.size()) + 1, parameters, error);
        if (!error.isEmpty()) {
            return _fail(error);
        }
    }

    // Copies the items by value, so the translation below works on a list of its own rather than
    // on the mission manager's pointers.
    for (const MissionItem *item : leader->missionManager()->missionItems()) {
        _leaderItems.append(MissionItem(*item));
    }
    _leader = leader;
    _leaderPosition = leader->coordinate();
    _leaderHome = leader->homePosition();
    // Compared later with the live mission, so an edit to the leader mission after this point
    // withdraws the preview.
    _leaderFingerprint = _fingerprint(leader);

    const QPair<double, double> leaderOffset = DroviRoutePlan::localOffset(_leaderPosition, _leaderHome);
    for (Vehicle *follower : std::as_const(ordered)) {
        // An ineligible follower discards the whole preview, including members already built; no
        // partial formation is kept.
        if (const QString issue = aircraftIssue(follower); !issue.isEmpty()) {
            _members.clear();
            return _fail(issue);
        }
        Member member;
        member.vehicle = follower;
        member.vehicleId = static_cast<int>(follower->id());
        member.slot = static_cast<int>(_members.size()) + 1;
        member.startPosition = follower->coordinate();
        member.home = follower->homePosition();
        // Stays default-constructed for initial positions. In that case translateMission() gets
        // the two start positions, and the offsets stored in the member are not passed to it.
        DroviRoutePlan::OffsetOverride override;
        if (_templateMode) {
            const DroviRoutePlan::Offset &slot = offsets.at(member.slot);
            member.north = slot.north;
            member.east = slot.east;
            member.up = slot.up;
            override = {slot.north, slot.east, slot.up, true};
        } else {
            // Both offsets are measured from the leader's Home, so their difference is the
            // follower's place relative to the leader. A follower at 10 m north, 5 m east and a
            // leader at 2 m north, 1 m east give 8 m north, 4 m east.
            const QPair<double, double> own = DroviRoutePlan::localOffset(member.startPosition, _leaderHome);
            member.north = own.first - leaderOffset.first;
            member.east = own.second - leaderOffset.second;
            member.up = member.startPosition.altitude() - _leaderPosition.altitude();
        }
        QString error;
        member.route = DroviRoutePlan::translateMission(_leaderItems, _leaderPosition, member.startPosition, _leaderHome, member.home,
                                                        error, override);
        // An empty route is the failure signal, and `error` carries the reason.
        if (member.route.isEmpty()) {
            _members.clear();
            return _fail(tr("Aircraft %1: %2").arg(member.vehicleId).arg(error));
        }
        member.status = tr("Preview generated; not uploaded");
        _members.append(member);
    }
    if (_members.isEmpty()) {
        return _fail(tr("Select at least one follower; the leader will not be overwritten."));
    }

    // The leader's track goes first, followed by the followers in slot order.
    _tracks.append(_track(static_cast<int>(leader->id()), _leaderPosition, _leaderItems));
    for (const Member &member : std::as_const(_members)) {
        _tracks.append(_track(member.vehicleId, member.startPosition, member.route));
    }

    // This failure leaves the members and tracks filled in, so the rejected routes can still be
    // displayed, but _ready stays false and upload() refuses them.
    if (const QString issue = _separationIssue(); !issue.isEmpty()) {
        return _fail(issue);
    }

    // The preview lifetime counts from here, after all checks have passed.
    _previewStartMs = _nowMs();
    _setReady(true);
    _succeeded = false;
    _message = _templateMode
                   ? tr("Formation preview passed static route separation checks. Slots follow ascending member IDs; the leader is slot 0. "
                        "Verify takeoff, transit, and landing paths before uploading. Uploading does not start flight or synchronize "
                        "aircraft.")
                   : tr("Initial offsets have been frozen for each aircraft. Verify the translated routes before uploading; regenerate "
                        "after position or mission changes. Uploading does not start missions or guarantee synchronized flight.");
    qCDebug(DroviRouteControllerLog) << "Preview ready for leader" << leader->id() << "with" << _members.size() << "followers";
    emit changed();
    return true;
}

// Lists the points of one aircraft's path as metres north and east of the leader's Home, a shared
// origin that lets tracks of different aircraft be drawn together.
QVariantMap DroviRouteController::_track(int vehicleId, const QGeoCoordinate &start, const QList<MissionItem> &items) const
{
    const auto point = [this](const QGeoCoordinate &coordinate, int sequence, int command) {
        const QPair<double, double> offset = DroviRoutePlan::localOffset(coordinate, _leaderHome);
        return QVariantMap{
            {QStringLiteral("north"), offset.first},           {QStringLiteral("east"), offset.second},
            {QStringLiteral("sequence"), sequence},            {QStringLiteral("command"), command},
            {QStringLiteral("latitude"), coordinate.latitude()}, {QStringLiteral("longitude"), coordinate.longitude()},
        };
    };
    QVariantList points;
    points.append(point(start, 0, 0));
    // Item 0 is passed over because the start position already stands in as sequence 0.
    for (int i = 1; i < items.size(); ++i) {
        const MissionItem &item = items.at(i);
        // Speed changes and items whose latitude and longitude are both zero have no place on the
        // map. Skipped items leave gaps in the sequence numbers: if item 2 is dropped, the points
        // read 0, 1, 3.
        if ((item.command() == MAV_CMD_DO_CHANGE_SPEED) || ((item.param5() == 0.0) && (item.param6() == 0.0))) {
            continue;
        }
        // Takeoff is drawn where the aircraft stands, not at the coordinates stored in the item.
        const QGeoCoordinate place = (item.command() == MAV_CMD_NAV_TAKEOFF) ? start : QGeoCoordinate(item.param5(), item.param6());
        points.append(point(place, i, static_cast<int>(item.command())));
    }
    return QVariantMap{{QStringLiteral("vehicleId"), vehicleId}, {QStringLiteral("points"), points}};
}

// Returns an empty string when the routes pass, or at once for initial positions, which have no
// separation rule. prepare() and upload() both call it, so the settings in force at upload time
// count too.
QString DroviRouteController::_separationIssue() const
{
    if (!_templateMode) {
        return QString();
    }
    if (!_settings || !_leader) {
        return tr("Formation separation settings or leader are unavailable.");
    }
    bool horizontalOk = false;
    bool verticalOk = false;
    const double horizontal = _settings->fleetHorizontalSeparation()->rawValue().toDouble(&horizontalOk);
    const double vertical = _settings->fleetVerticalSeparation()->rawValue().toDouble(&verticalOk);
    // The finite test is needed because NaN < 30 is false, so a NaN setting would slip past the
    // minimum. Exactly 30 m horizontal and 5 m vertical are accepted.
    if (!horizontalOk || !std::isfinite(horizontal) || (horizontal < kMinimumHorizontalSeparation) || !verticalOk ||
        !std::isfinite(vertical) || (vertical < kMinimumVerticalSeparation)) {
        return tr("Invalid fleet separation settings. Formation upload is blocked.");
    }

    QList<DroviSafetyPlan::Route> routes;
    QList<MissionItem> leaderItems;
    // Reads the leader's live mission rather than the copy in _leaderItems, so a call from
    // upload() judges what the leader holds at that moment.
    for (const MissionItem *item : _leader->missionManager()->missionItems()) {
        leaderItems.append(MissionItem(*item));
    }
    // Converts one mission into a Route and appends it only on success. The leader's Home is
    // passed for each aircraft alongside its own, as a common reference for comparing the routes.
    const auto validate = [this, &routes](int id, const QList<MissionItem> &items, const QGeoCoordinate &position,
                                          const QGeoCoordinate &home) {
        DroviSafetyPlan::Route route;
        QString message;
        if (!DroviSafetyPlan::validateMission(id, items, position, home, _leaderHome, route, message)) {
            return tr("Aircraft %1: %2").arg(id).arg(message);
        }
        routes.append(route);
        return QString();
    };
    if (const QString issue = validate(static_cast<int>(_leader->id()), leaderItems, _leaderPosition, _leaderHome); !issue.isEmpty()) {
        return issue;
    }
    for (const Member &member : _members) {
        if (const QString issue = validate(member.vehicleId, member.route, member.startPosition, member.home); !issue.isEmpty()) {
            return issue;
        }
    }
    // Each conflict becomes a line of the message; no conflicts join to an empty string, which
    // means a pass.
    return DroviSafetyPlan::checkSeparation(routes, horizontal, vertical).join(QLatin1Char('\n'));
}

// Serializes the mission to compact JSON so that two states can be compared byte by byte. A
// missing vehicle gives an empty array, while a mission without items gives "[]", so the two stay
// distinguishable.
QByteArray DroviRouteController::_fingerprint(const Vehicle *vehicle) const
{
    if (!vehicle || !vehicle->missionManager()) {
        return QByteArray();
    }
    QJsonArray array;
    for (const MissionItem *item : vehicle->missionManager()->missionItems()) {
        QJsonObject json;
        item->save(json);
        array.append(json);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// distanceTo() ignores altitude, so the 3 m tolerance is a distance over the ground. It absorbs
// GPS drift, unlike the exact comparison used for Home.
bool DroviRouteController::_standsAt(const Vehicle *vehicle, const QGeoCoordinate &position) const
{
    const QGeoCoordinate now = vehicle->coordinate();
    return now.isValid() && position.isValid() && (now.distanceTo(position) <= kStandingToleranceM);
}

// A start of -1 means no preview was completed, and nothing can expire. At exactly 120000 ms the
// preview still holds.
bool DroviRouteController::_previewExpired() const
{
    return (_previewStartMs >= 0) && ((_nowMs() - _previewStartMs) > kPreviewLifetimeMs);
}

// Compares the frozen snapshot with the live vehicles, keeping the leader's result apart from each
// member's so that checkPreview() can mark just the affected rows.
DroviRouteController::Validity DroviRouteController::_validity() const
{
    Validity validity;
    Vehicle *const leader = _leader.data();
    // The null test on the leader must come first, since the rest dereferences it. Eligibility is
    // skipped while busy because the running transfer itself would make aircraftIssue() object.
    validity.leader = leader && samePlace(leader->homePosition(), _leaderHome) && (_fingerprint(leader) == _leaderFingerprint) &&
                      (_busy || aircraftIssue(leader).isEmpty()) && _standsAt(leader, _leaderPosition) && !_previewExpired();
    for (const Member &member : _members) {
        Vehicle *const vehicle = member.vehicle.data();
        // Appended in _members order, so an index means the same follower in both lists.
        validity.members.append(vehicle && samePlace(vehicle->homePosition(), member.home) && (_busy || aircraftIssue(vehicle).isEmpty()) &&
                                _standsAt(vehicle, member.startPosition));
    }
    return validity;
}

void DroviRouteController::_setStale(const QString &text)
{
    _setReady(false);
    _succeeded = false;
    _message = text;
    emit changed();
}

// Runs from the repeating timer. Withdrawing the preview also cancels that timer, so a broken
// condition is reported once and not at each tick.
void DroviRouteController::checkPreview()
{
    if (!_ready || _busy) {
        return;
    }
    const Validity validity = _validity();
    if (validity.all()) {
        return;
    }
    for (int i = 0; i < _members.size(); ++i) {
        // A failed leader part marks all followers, since their routes derive from the leader's
        // mission. If only the second follower has moved 4 m, only its row is marked.
        _members[i].regenerate = !validity.leader || !validity.members.value(i, false);
    }
    qCDebug(DroviRouteControllerLog) << "Preview conditions changed; leader part holds:" << validity.leader;
    _setStale(tr("Preview conditions changed. Marked members require a new translated preview."));
}

// Unlike checkPreview(), this marks all members without testing any condition.
void DroviRouteController::invalidate()
{
    if (_busy) {
        return;
    }
    // Steps queued under the old number are discarded when they come to run.
    ++_generation;
    _setReady(false);
    for (Member &member : _members) {
        member.regenerate = true;
    }
    if (!_members.isEmpty()) {
        _succeeded = false;
        _message = tr("Preview conditions changed. Marked members require a new translated preview.");
    }
    emit changed();
}

// Starts recording when the vehicle last reported a position; aircraftIssue() uses that time to
// judge freshness.
void DroviRouteController::_vehicleAdded(Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    (void) vehicle->watchMessages(this, {MAVLINK_MSG_ID_GLOBAL_POSITION_INT}, [this, vehicle](const mavlink_message_t &message) {
        // Only the latest position's time is kept: a later one of the same block stamps it.
        if ((message.msgid != MAVLINK_MSG_ID_GLOBAL_POSITION_INT) || (message.compid != vehicle->defaultComponentId())
            || MAVLinkProtocol::deliveringSupersededState()) {
            return;
        }
        mavlink_global_position_int_t position;
        mavlink_msg_global_position_int_decode(&message, &position);
        // A latitude and longitude of both zero doesn't refresh the clock, so an aircraft sending
        // only such positions stays ineligible.
        if ((position.lat != 0) || (position.lon != 0)) {
            _positionClocks.insert(vehicle, _nowMs());
        }
    });
}

// The clock entry must go because the table is keyed by address: a later vehicle allocated at the
// same address would inherit the old time. The message watch must go because its callback holds
// the raw vehicle pointer.
void DroviRouteController::_vehicleRemoved(Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    _positionClocks.remove(vehicle);
    vehicle->disconnect(this);
    vehicle->unwatchMessages(this);
    // The loss of an aircraft outside the formation leaves the preview or upload untouched.
    const bool involved = (vehicle == _leader.data()) || std::any_of(_members.cbegin(), _members.cend(), [vehicle](const Member &member) {
                              return member.vehicle.data() == vehicle;
                          });
    if (!involved) {
        return;
    }
    if (_busy) {
        _finishAircraft(tr("A formation member disconnected. Stopping further uploads; verify transfers already started."));
    } else {
        invalidate();
    }
}

void DroviRouteController::_separationSettingsChanged()
{
    // Initial-position previews never use the separation minima, so they survive a change.
    if (!_templateMode) {
        return;
    }
    if (_busy) {
        _finishAircraft(tr("Separation settings changed. Stopping further uploads."));
    } else {
        invalidate();
    }
}

// Repeats the checks right away instead of relying on the last periodic one, which may be up to
// 500 ms old. True means the sequence was entered; a later failure is reported through message and
// succeeded.
bool DroviRouteController::upload()
{
    if (_busy || !_ready || _previewExpired() || !_previewValid()) {
        return _fail(tr("Preview expired, or mission/Home changed. Generate it again."));
    }
    if (const QString issue = _separationIssue(); !issue.isEmpty()) {
        return _fail(issue);
    }
    if (const QString issue = aircraftIssue(_leader.data()); !issue.isEmpty()) {
        return _fail(issue);
    }
    // All followers are checked before the first write, so a known problem with the last one stops
    // the upload while no aircraft has been changed.
    for (const Member &member : std::as_const(_members)) {
        if (const QString issue = aircraftIssue(member.vehicle.data()); !issue.isEmpty()) {
            return _fail(issue);
        }
    }
    // Must be set before _uploadNext(), which returns at once when no upload is running.
    _busy = true;
    _setReady(false);
    _currentIndex = 0;
    qCDebug(DroviRouteControllerLog) << "Uploading" << _members.size() << "follower routes";
    _uploadNext();
    return true;
}

// Runs a step on a later event loop pass. The conditions are tested when the step runs, not when
// it is queued, so an upload that stopped in between cancels it.
void DroviRouteController::_queue(int generation, const std::function<void()> &step)
{
    QTimer::singleShot(0, this, [this, generation, step]() {
        if (_busy && (generation == _generation)) {
            step();
        }
    });
}

// Handles one follower per call. With three followers, indexes 0, 1 and 2 are written, and the
// call that finds index 3 reports overall success.
void DroviRouteController::_uploadNext()
{
    if (!_busy) {
        return;
    }
    if (_currentIndex >= _members.size()) {
        _busy = false;
        _succeeded = true;
        _message = tr("All follower routes were uploaded and verified by readback. The leader mission is unchanged; formation keeping in "
                      "flight still requires progress synchronization and position feedback.");
        emit changed();
        return;
    }
    Member &member = _members[_currentIndex];
    // Checked again for each aircraft because earlier transfers take time. An empty result also
    // proves that the vehicle pointer is not null before it is used below.
    QString issue = aircraftIssue(member.vehicle.data());
    if (issue.isEmpty()) {
        issue = aircraftIssue(_leader.data());
    }
    if (!issue.isEmpty() || !_previewValid()) {
        _finishAircraft(issue.isEmpty() ? tr("Leader mission or Home changed. Stopping further uploads.") : issue);
        return;
    }
    member.status = tr("Uploading");
    _succeeded = false;
    _message = tr("Uploading and verifying each aircraft by readback. A failure stops further uploads; completed aircraft are not "
                  "rolled back automatically.");
    MissionManager *const missions = member.vehicle->missionManager();
    const int generation = _generation;
    // Connected before the write starts, so a completion signalled during the call is not missed.
    _transferConnections.append(
        connect(missions, &PlanManager::sendComplete, this, [this, generation](bool error) { _sendComplete(generation, error); }));
    // Sends separate copies because member.route is still needed for the readback comparison.
    QList<MissionItem *> items;
    items.reserve(member.route.size());
    for (const MissionItem &item : std::as_const(member.route)) {
        items.append(new MissionItem(item));
    }
    (void) _transferTimer.schedule(std::chrono::milliseconds(kTransferTimeoutMs), [this]() {
        _finishAircraft(tr("Transfer or readback timed out. Read this aircraft's mission again to confirm its state."));
    });
    emit changed();
    missions->writeMissionItems(items);
}

// The guard ignores a signal from an upload that has already ended or been replaced.
void DroviRouteController::_sendComplete(int generation, bool error)
{
    if (!_busy || (generation != _generation) || (_currentIndex < 0) || (_currentIndex >= _members.size())) {
        return;
    }
    if (error) {
        _finishAircraft(tr("Upload failed. Read this aircraft's mission again to confirm its state."));
        return;
    }
    // Drops the write listener and its timeout before the readback gets its own, so writing and
    // reading back have up to 60 s each.
    _stopTransfer();
    Member &member = _members[_currentIndex];
    Vehicle *const vehicle = member.vehicle.data();
    if (!vehicle) {
        _finishAircraft(tr("Aircraft disconnected."));
        return;
    }
    member.status = tr("Upload confirmed; verifying readback");
    MissionManager *const missions = vehicle->missionManager();
    _transferConnections.append(
        connect(missions, &PlanManager::newMissionItemsAvailable, this, [this, generation]() { _readbackComplete(generation); }));
    (void) _transferTimer.schedule(std::chrono::milliseconds(kTransferTimeoutMs), [this]() {
        _finishAircraft(tr("Transfer or readback timed out. Read this aircraft's mission again to confirm its state."));
    });
    // The vehicle may be destroyed before the queued step runs; the guarded pointer then reads
    // null and the load is skipped.
    QPointer<Vehicle> guarded(vehicle);
    _queue(generation, [guarded]() {
        if (guarded) {
            guarded->missionManager()->loadFromVehicle();
        }
    });
    emit changed();
}

// An acknowledged write is not enough: the aircraft counts as done only if the mission it returns
// matches the sent route and the preview snapshot still holds.
void DroviRouteController::_readbackComplete(int generation)
{
    if (!_busy || (generation != _generation) || (_currentIndex < 0) || (_currentIndex >= _members.size())) {
        return;
    }
    const Member &member = _members.at(_currentIndex);
    const Vehicle *const vehicle = member.vehicle.data();
    if (vehicle && DroviRoutePlan::compareMissions(member.route, vehicle->missionManager()->missionItems()).isEmpty() && _previewValid()) {
        _finishAircraft(QString());
    } else {
        _finishAircraft(tr("Readback mission or Home differs from the preview. Stopping further uploads."));
    }
}

// Ends the current aircraft's turn: empty text means success and moves on, any other text stops
// the whole sequence. After a stop _busy is false, so further reports of the same failure return
// at the guard.
void DroviRouteController::_finishAircraft(const QString &text)
{
    if (!_busy || (_currentIndex < 0) || (_currentIndex >= _members.size())) {
        return;
    }
    _stopTransfer();
    Member &member = _members[_currentIndex];
    if (text.isEmpty()) {
        member.status = tr("Uploaded; readback matches");
        // The index advances before the next step is queued, and the generation stays the same so
        // that this step is accepted.
        ++_currentIndex;
        _queue(_generation, [this]() { _uploadNext(); });
    } else {
        qCWarning(DroviRouteControllerLog) << "Route upload stopped at aircraft" << member.vehicleId << ":" << text;
        member.status = text;
        _succeeded = false;
        _message = text;
        _busy = false;
        // Invalidates signals and queued steps that still belong to the stopped upload.
        ++_generation;
    }
    emit changed();
}

// Stops listening and cancels the timeout, but doesn't abort a transfer the mission manager has
// already begun. Calling it with nothing pending does no harm, as the destructor may do.
void DroviRouteController::_stopTransfer()
{
    _transferTimer.cancel();
    for (const QMetaObject::Connection &connection : std::as_const(_transferConnections)) {
        (void) disconnect(connection);
    }
    _transferConnections.clear();
}
