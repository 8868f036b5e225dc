// The aircraft gate and the fleet-wide checks of DroviPreflightController.

#include "DroviPreflightController.h"

#include <cmath>

#include "DroviFleetAudit.h"
#include "DroviRoutePlan.h"
#include "DroviSafetyPlan.h"
#include "DroviSettings.h"
#include "FirmwarePlugin.h"
#include "MissionManager.h"
#include "MultiVehicleManager.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"
#include "VehicleGPSFactGroup.h"
#include "VehicleLinkManager.h"
#include "VehicleReadiness.h"
#include "VehicleSupports.h"
#include "MOXNumberText.h"

namespace {
constexpr int kReturnToLaunchCommand = 20; // MAV_CMD_NAV_RETURN_TO_LAUNCH

// isValid() covers only latitude and longitude. A QGeoCoordinate built without an altitude holds
// NaN there, so the altitude is tested separately.
bool validPoint(const QGeoCoordinate &coordinate)
{
    return coordinate.isValid() && std::isfinite(coordinate.altitude());
}
} // namespace

// Returns false without a vehicle, without the parameter, or when its value does not convert to a
// number. A failed conversion still writes 0 to value, so a caller must test the result before it
// reads the number.
bool DroviPreflightController::_paramDouble(Vehicle *vehicle, const QString &name, double *value)
{
    ParameterManager *const parameters = vehicle ? vehicle->parameterManager() : nullptr;
    if (!parameters || !parameters->parameterExists(-1, name)) {
        return false;
    }
    const Fact *const fact = parameters->getParameter(-1, name);
    if (!fact) {
        return false;
    }
    bool ok = false;
    *value = fact->rawValue().toDouble(&ok);
    return ok;
}

// The result tells whether the parameter was found, not whether its value is acceptable.
// checkAircraft uses this to pass over a parameter that the aircraft does not have.
bool DroviPreflightController::_paramInt(Vehicle *vehicle, const QString &name, qint64 *value)
{
    ParameterManager *const parameters = vehicle ? vehicle->parameterManager() : nullptr;
    if (!parameters || !parameters->parameterExists(-1, name)) {
        return false;
    }
    const Fact *const fact = parameters->getParameter(-1, name);
    *value = fact ? fact->rawValue().toLongLong() : 0;
    return fact != nullptr;
}

// Returns the text of the first failed test, or an empty string when the aircraft passes. The
// order matters: later tests use pointers and the telemetry entry that earlier ones have
// established. allowArmed lifts only the disarmed condition; requireGround asks for the ground
// state separately, so an armed aircraft still on the ground can pass with both set.
QString DroviPreflightController::checkAircraft(Vehicle *vehicle, bool allowArmed, bool requireGround) const
{
    // The manager must still return this very object for the id. An aircraft that came back under
    // the same number as a new Vehicle fails here.
    if (!vehicle || !_manager || (_manager->getVehicleById(vehicle->id()) != vehicle)) {
        return tr("The connection has changed.");
    }
    const FirmwarePlugin *const plugin = vehicle->firmwarePlugin();
    if (!vehicle->multiRotor() || !plugin || !plugin->missionHasHomeItem() || !vehicle->supports() || !vehicle->supports()->guidedMode()) {
        return tr("Only ArduPilot multirotors are currently supported.");
    }
    const VehicleLinkManager *const links = vehicle->vehicleLinkManager();
    if (!vehicle->isInitialConnectComplete() || !links || links->communicationLost()) {
        return tr("Connection is not ready or has been lost.");
    }
    const auto telemetryIt = _telemetry.constFind(vehicle);
    // One old stamp is enough to refuse: with position, status and landed state 1 second old but
    // the GPS message 4 seconds old, the aircraft fails.
    if ((telemetryIt == _telemetry.cend()) || !_isFresh(telemetryIt->positionMs) || !_isFresh(telemetryIt->gpsMs)
        || !_isFresh(telemetryIt->statusMs) || !_isFresh(telemetryIt->landedMs)) {
        return tr("Position, health, or landed state is more than 3 seconds old.");
    }
    const Telemetry &telemetry = telemetryIt.value();
    if ((!allowArmed && vehicle->armed()) || (requireGround && (!telemetry.onGround || vehicle->airborne() || vehicle->underway()))) {
        return tr("Check aircraft while disarmed on the ground; airborne aircraft cannot join this takeoff batch.");
    }
    if (!validPoint(vehicle->coordinate()) || !validPoint(vehicle->homePosition())) {
        return tr("Invalid position or Home.");
    }
    VehicleGPSFactGroup *const gps = vehicle->gpsFactGroup();
    const double hdop = gps ? gps->hdop()->rawValue().toDouble() : qQNaN();
    // NaN compares false with both HDOP limits and would slip through them, so isfinite() has to
    // refuse it. A lock value of 3 is a 3D fix.
    if (!gps || (gps->lock()->rawValue().toInt() < 3) || (gps->count()->rawValue().toInt() < kMinimumSatellites) || !std::isfinite(hdop)
        || (hdop <= 0.0) || (hdop > kMaximumHdop)) {
        return tr("A 3D GPS fix, at least 6 satellites, and HDOP at most 2 are required.");
    }
    // MAVLink sends -1 for an unknown charge, which falls under the minimum, so unknown and low
    // share one message.
    if ((telemetry.batteryRemaining < kMinimumBattery) || (telemetry.batteryRemaining > 100)) {
        return tr("Main battery level is unknown or below 30%.");
    }
    const quint32 enabled = static_cast<quint32>(vehicle->sensorsEnabledBits());
    const quint32 health = static_cast<quint32>(vehicle->sensorsHealthBits());
    // The health bit counts only when the enabled bit is set too, so a controller that does not
    // report the pre-arm check is not taken as having passed it.
    const bool prearmPassed = (enabled & kPrearmCheckBit) && (health & kPrearmCheckBit) && vehicle->prearmError().isEmpty();
    // An armed aircraft needs no pre-arm result, but its sensors must still be healthy.
    if (!vehicle->allSensorsHealthy() || (!vehicle->armed() && !prearmPassed)) {
        const QString reason = vehicle->prearmError();
        return reason.isEmpty() ? tr("Flight controller arming checks failed or have not fully reported.")
                                : tr("Flight controller arming checks failed or have not fully reported: %1").arg(reason);
    }
    qint64 value = 0;
    // In ArduPilot the value 1 selects all arming checks, so a partial mask such as 6 is refused.
    // An aircraft without the parameter goes on to the next test.
    if (_paramInt(vehicle, QStringLiteral("ARMING_CHECK"), &value) && (value != 1)) {
        return tr("Enable complete ARMING_CHECK on the flight controller before checking again.");
    }
    if (_paramInt(vehicle, QStringLiteral("ARMING_SKIPCHK"), &value) && (value != 0)) {
        return tr("Flight controller configuration skips arming checks. Fleet takeoff is blocked.");
    }
    if (!vehicle->readiness() || !vehicle->readiness()->canStartMission()) {
        return tr("Flight controller is not ready or the preflight checklist is incomplete.");
    }
    return QString();
}

// Returns a text and leaves stopping to the caller, unlike checkMissionsAndSeparation. The ground
// is required whatever allowArmed says, so the recheck fails once a member has left it.
QString DroviPreflightController::recheckFleet(bool allowArmed)
{
    if (!_settings || planPageHasUnsentChanges()) {
        return tr("The planning page has changes that were not uploaded, or fleet settings are unavailable. Upload or discard the changes "
                  "first.");
    }
    for (const Member &member : std::as_const(_members)) {
        const QString gate = checkAircraft(member.vehicle, allowArmed, true);
        if (!gate.isEmpty()) {
            _recordPreflight(member.vehicleId, QStringLiteral("failed"), gate, -1, QGeoCoordinate());
            return _aircraftText(member.vehicleId, gate);
        }
        const MissionManager *const missions = member.vehicle ? member.vehicle->missionManager() : nullptr;
        // Compares the values taken from the upload record with the manager's present items, so a
        // mission that was replaced after its read-back is noticed.
        if (!missions || missions->inProgress() || !DroviRoutePlan::missionsMatch(member.expectedValues, missions->missionItems())) {
            return tr("Aircraft %1: mission changed or is being transferred. Run the checks again.").arg(member.vehicleId);
        }
        // Home must be exactly equal, while the position may drift by the tolerance, as GPS noise
        // moves even a parked aircraft. Both comparisons are dropped once armed aircraft are
        // allowed; ArduPilot can set Home anew on arming.
        if (!allowArmed
            && ((member.vehicle->coordinate().distanceTo(member.checkedPosition) > kPositionToleranceM)
                || (member.vehicle->homePosition() != member.checkedHome))) {
            return tr("Aircraft %1: position or Home changed. Run the checks again.").arg(member.vehicleId);
        }
    }
    return QString();
}

// Turns each member's recorded mission into a route, adds the unselected aircraft as parked
// routes, compares the start points and then the whole routes. On false, stop() has already ended
// the operation, so the caller only has to return.
bool DroviPreflightController::checkMissionsAndSeparation()
{
    const double horizontal = _settings ? _settings->fleetHorizontalSeparation()->rawValue().toDouble() : qQNaN();
    const double vertical = _settings ? _settings->fleetVerticalSeparation()->rawValue().toDouble() : qQNaN();
    // Without settings both values are NaN and are refused. The minimums are a floor under what
    // the operator may set.
    if (!_settings || !std::isfinite(horizontal) || (horizontal < kMinimumHorizontalSeparation) || !std::isfinite(vertical)
        || (vertical < kMinimumVerticalSeparation)) {
        return stop(tr("Invalid fleet separation settings. Takeoff is blocked."));
    }
    if (_members.isEmpty() || !_members.first().vehicle) {
        return stop(tr("Missing formation members or settings."));
    }
    // One common origin for all routes: offsets in metres north and east can be compared only when
    // they start from the same point.
    const QGeoCoordinate reference = _members.first().vehicle->homePosition();

    QList<DroviSafetyPlan::Route> routes;
    for (Member &member : _members) {
        Vehicle *const vehicle = member.vehicle;
        if (!vehicle) {
            return stop(tr("Aircraft %1 disconnected.").arg(member.vehicleId));
        }
        for (const MissionItem &item : std::as_const(member.expectedItems)) {
            if (item.command() != kReturnToLaunchCommand) {
                continue;
            }
            double rallyTotal = 0.0;
            // A value that cannot be read blocks just as a nonzero one does, since the return
            // destination is then unknown.
            if (!_paramDouble(vehicle, QStringLiteral("RALLY_TOTAL"), &rallyTotal) || (rallyTotal != 0.0)) {
                return stop(tr("Aircraft %1: RTL may use rally points, so its destination cannot be fully checked. Use an explicit landing "
                               "point, or verify that no rally points exist and check again.")
                                .arg(member.vehicleId));
            }
        }
        DroviSafetyPlan::Route route;
        QString text;
        int itemIndex = -1;
        if (!DroviSafetyPlan::validateMission(member.vehicleId, member.expectedItems, vehicle->coordinate(), vehicle->homePosition(),
                                              reference, route, text, &itemIndex)) {
            member.status = text;
            QGeoCoordinate issue;
            // An index of -1 leaves the coordinate invalid, so the failure is recorded without a
            // place.
            if ((itemIndex >= 0) && (itemIndex < member.expectedItems.size())) {
                issue = QGeoCoordinate(member.expectedItems.at(itemIndex).param5(), member.expectedItems.at(itemIndex).param6());
            }
            _recordPreflight(member.vehicleId, QStringLiteral("failed"), text, itemIndex, issue);
            return stop(_aircraftText(member.vehicleId, text));
        }
        member.takeoffAltitude = route.takeoffAltitude;
        routes.append(route);
    }
    // Routes before this index belong to members, those from it on to parked aircraft. The pair
    // loop below relies on this.
    const int memberRoutes = static_cast<int>(routes.size());

    if (_manager && _manager->vehicles()) {
        QmlObjectListModel *const vehicles = _manager->vehicles();
        for (int i = 0; i < vehicles->count(); ++i) {
            Vehicle *const vehicle = vehicles->value<Vehicle *>(i);
            if (!vehicle || _isMember(vehicle)) {
                continue;
            }
            const auto telemetry = _telemetry.constFind(vehicle);
            // An unselected aircraft must be shown to be parked. Without telemetry or with an old
            // landed state it counts as unknown and blocks the whole fleet.
            const bool known = (telemetry != _telemetry.cend()) && _isFresh(telemetry->positionMs) && validPoint(vehicle->coordinate())
                               && !vehicle->armed() && !vehicle->airborne() && _isFresh(telemetry->landedMs) && telemetry->onGround;
            if (!known) {
                return stop(tr("Unselected aircraft %1 has unknown status or is armed/airborne. Resolve its state first.").arg(vehicle->id()));
            }
            const QPair<double, double> offset = DroviRoutePlan::localOffset(vehicle->coordinate(), reference);
            DroviSafetyPlan::Segment parked;
            // A parked aircraft becomes a route with one segment of no length, so the same
            // separation code serves it. At 12 m north and 5 m west of the reference, start and
            // end are both (12, -5).
            parked.startNorth = parked.endNorth = offset.first;
            parked.startEast = parked.endEast = offset.second;
            parked.startAltitude = parked.endAltitude = vehicle->coordinate().altitude();
            parked.itemIndex = 0;
            parked.finalDescent = false;
            DroviSafetyPlan::Route route;
            route.aircraftId = static_cast<int>(vehicle->id());
            route.segments.append(parked);
            routes.append(route);
        }
    }

    for (int i = 0; i < memberRoutes; ++i) {
        // Starting at i + 1 visits a pair once, and i stays below memberRoutes so that two parked
        // aircraft are not compared. With two members and two parked aircraft the pairs are 0-1,
        // 0-2, 0-3, 1-2 and 1-3.
        for (int j = i + 1; j < routes.size(); ++j) {
            if (routes.at(i).segments.isEmpty() || routes.at(j).segments.isEmpty()) {
                continue;
            }
            const DroviSafetyPlan::Segment &a = routes.at(i).segments.first();
            const DroviSafetyPlan::Segment &b = routes.at(j).segments.first();
            // With a limit of 5 m, starts that differ by 3 m north and 4 m east are exactly 5 m
            // apart and pass; 3 m and 3 m give about 4.2 m and are refused.
            if (std::hypot(a.startNorth - b.startNorth, a.startEast - b.startEast) >= horizontal) {
                continue;
            }
            const int first = routes.at(i).aircraftId;
            const int second = routes.at(j).aircraftId;
            if (_audit) {
                const QString detail = tr("Takeoff/parking separation conflict: aircraft %1 and %2").arg(first).arg(second);
                for (const int id : {first, second}) {
                    const Vehicle *const vehicle = _manager ? _manager->getVehicleById(static_cast<uint>(id)) : nullptr;
                    _recordPreflight(id, QStringLiteral("failed"), detail, 0, vehicle ? vehicle->coordinate() : QGeoCoordinate());
                }
            }
            return stop(tr("Aircraft %1 and %2 have less than %3 m horizontal separation at their takeoff/parking positions. Altitude "
                           "differences do not waive this check.")
                            .arg(first)
                            .arg(second)
                            .arg(MOXNumberText::significant(horizontal, QLocale::FloatingPointShortest)));
        }
    }

    QList<DroviSafetyPlan::Conflict> conflicts;
    // This pass covers the whole routes and uses the vertical limit as well. Conflict positions
    // come back as offsets and are turned into coordinates with the reference they were measured
    // from.
    const QStringList messages = DroviSafetyPlan::checkSeparation(routes, horizontal, vertical, &conflicts);
    for (const DroviSafetyPlan::Conflict &conflict : std::as_const(conflicts)) {
        _recordPreflight(conflict.aircraftId, QStringLiteral("failed"), conflict.message, conflict.segmentIndex,
                         DroviRoutePlan::offsetToCoordinate(conflict.north, conflict.east, reference));
    }
    if (!messages.isEmpty()) {
        return stop(messages.join(QLatin1Char('\n')));
    }
    return true;
}
