/*
 * Converts between the heading, distance and height the user edits and the vehicle's X, Y and Z
 * follow offsets. The three settings facts are the shared state: loadPlacement fills them from the
 * vehicle, writeOffsets and writeHeight send them back, and setFollowMeParamDefaults resets them
 * before calling both. The static functions hold the arithmetic and touch no facts.
 */
#include "APMFollowComponentController.h"

#include "ArduRoverFirmwarePlugin.h"
#include "CommsSettings.h"
#include "Fact.h"
#include "FactMetaData.h"
#include "SettingsFact.h"
#include "Vehicle.h"

#include <QtCore/QtMath>

#include <cmath>

MOX_LOGGING_CATEGORY(APMFollowComponentControllerLog, "AutoPilotPlugins.APMFollowComponentController")

namespace {
constexpr int offsetTypeRelative = 1;
constexpr int altitudeTypeRelative = 1;
constexpr int yawBehaviourFaceStation = 1;
} // namespace

APMFollowComponentController::APMFollowComponentController(QObject *parent)
    : FactPanelController(parent)
{
    const FactMetaData::NameToMetaDataMap metaData = FactMetaData::createMapFromJsonFile(QLatin1String(metaDataFile), this);
    const QString group = QLatin1String(settingsGroup);
    _angle = new SettingsFact(group, metaData.value(QStringLiteral("angle")), this);
    _distance = new SettingsFact(group, metaData.value(QStringLiteral("distance")), this);
    _height = new SettingsFact(group, metaData.value(QStringLiteral("height")), this);
}

Fact *APMFollowComponentController::angle() const { return _angle; }
Fact *APMFollowComponentController::distance() const { return _distance; }
Fact *APMFollowComponentController::height() const { return _height; }

// Goes by the class of the firmware plugin. Without a vehicle the answer is false, so the callers
// then apply the non-rover rules.
bool APMFollowComponentController::roverFirmware() const
{
    return _vehicle && qobject_cast<ArduRoverFirmwarePlugin *>(_vehicle->firmwarePlugin()) != nullptr;
}

double APMFollowComponentController::headingFromRadians(double radians)
{
    // Mathematical angles run counterclockwise from the Y axis here and headings clockwise, hence
    // 90 minus the angle. For example, pi gives 90 - 180 = -90, which becomes 270. One turn of
    // correction is enough for the results of atan2, which stay within -pi to pi.
    double heading = 90.0 - qRadiansToDegrees(radians);
    if (heading < 0.0) {
        heading += 360.0;
    } else if (heading > 360.0) {
        heading -= 360.0;
    }
    return heading;
}

double APMFollowComponentController::radiansFromHeading(double heading)
{
    // The result is not normalised: heading 270 gives -pi. That does no harm to the sine and
    // cosine taken from it.
    return qDegreesToRadians(90.0 - heading);
}

APMFollowComponentController::Offsets APMFollowComponentController::offsetsFor(double heading, double distance)
{
    Offsets offsets;
    if (distance == 0.0) {
        return offsets;
    }
    const double radians = radiansFromHeading(heading);
    // Heading 90 is exactly 0 radians, so the whole distance lies on Y.
    if (radians == 0.0) {
        offsets.y = distance;
        return offsets;
    }
    // X takes the sine and Y the cosine: heading 0 at distance 10 is pi/2, giving X 10 and Y 0;
    // heading 180 gives X -10.
    offsets.x = std::sin(radians) * distance;
    offsets.y = std::cos(radians) * distance;
    // The cosine of pi/2 comes out near 6e-17 in floating point, so without this cut-off a tiny
    // remainder would be written to the vehicle in place of 0.
    if (std::abs(offsets.x) < 0.0001) {
        offsets.x = 0;
    }
    if (std::abs(offsets.y) < 0.0001) {
        offsets.y = 0;
    }
    return offsets;
}

APMFollowComponentController::Placement APMFollowComponentController::placementFor(double x, double y, double z)
{
    Placement placement;
    // One offset other than 0 is enough to leave the maintain state. X 0, Y 0, Z -5 gives distance
    // 0, height 5 and angle 90, because atan2(0, 0) is 0.
    if (x == 0.0 && y == 0.0 && z == 0.0) {
        return placement;
    }
    placement.maintain = false;
    // X comes first to match offsetsFor, where X is the sine. X -10, Y 0 gives -pi/2 and so
    // heading 180 again.
    const double radians = std::atan2(x, y);
    // The length of the offset: X / sin(atan2(X, Y)) would give 0 for a vehicle straight behind
    // the station (X 0, Y negative), whose distance would then be written back as no offset.
    placement.distance = std::hypot(x, y);
    placement.angle = headingFromRadians(radians);
    // Z counts downwards, so the sign is turned here and again in writeHeight.
    placement.height = -z;
    return placement;
}

Fact *APMFollowComponentController::_parameter(const char *name) const
{
    return getParameterFact(-1, QLatin1String(name), false);
}

// A missing parameter counts as unsupported, except that on a rover the altitude and yaw
// parameters are not judged at all.
bool APMFollowComponentController::validateSupportedParamSetup() const
{
    Fact *sysid = _parameter("FOLL_SYSID");
    Fact *offsetType = _parameter("FOLL_OFS_TYPE");
    Fact *altitudeType = _parameter("FOLL_ALT_TYPE");
    Fact *yaw = _parameter("FOLL_YAW_BEHAVE");
    const bool sysidOk = sysid && sysid->rawValue().toUInt() == CommsSettings::gcsMavlinkSystemID();
    const bool offsetOk = offsetType && offsetType->rawValue().toInt() == offsetTypeRelative;
    bool altitudeOk = true;
    bool yawOk = true;
    if (!roverFirmware()) {
        altitudeOk = altitudeType && altitudeType->rawValue().toInt() == altitudeTypeRelative;
        // The -1 for a missing yaw parameter matches none of the accepted values. The page accepts
        // 0, 1 and 3, while setFollowMeParamDefaults writes 1.
        const int behaviour = yaw ? yaw->rawValue().toInt() : -1;
        yawOk = behaviour == 0 || behaviour == 1 || behaviour == 3;
    }
    const bool supported = sysidOk && offsetOk && altitudeOk && yawOk;
    qCDebug(APMFollowComponentControllerLog) << "_supportedSetup" << sysidOk << offsetOk << altitudeOk << yawOk;
    return supported;
}

void APMFollowComponentController::writeOffsets()
{
    Fact *x = _parameter("FOLL_OFS_X");
    Fact *y = _parameter("FOLL_OFS_Y");
    // X and Y describe one position, so neither is written unless both exist; a new X beside an
    // old Y would be a place nobody chose.
    if (!x || !y) {
        return;
    }
    const Offsets offsets = offsetsFor(_angle->rawValue().toDouble(), _distance->rawValue().toDouble());
    x->setRawValue(offsets.x);
    y->setRawValue(offsets.y);
}

void APMFollowComponentController::writeHeight()
{
    if (Fact *z = _parameter("FOLL_OFS_Z")) {
        z->setRawValue(-_height->rawValue().toDouble());
    }
}

bool APMFollowComponentController::loadPlacement()
{
    Fact *x = _parameter("FOLL_OFS_X");
    Fact *y = _parameter("FOLL_OFS_Y");
    Fact *z = _parameter("FOLL_OFS_Z");
    // When an offset parameter is missing, the facts keep their values. The caller gets the same
    // false as for a vehicle that maintains its offsets.
    if (!x || !y || !z) {
        return false;
    }
    const Placement placement = placementFor(x->rawValue().toDouble(), y->rawValue().toDouble(), z->rawValue().toDouble());
    _distance->setRawValue(placement.distance);
    _angle->setRawValue(placement.angle);
    _height->setRawValue(placement.height);
    return !placement.maintain;
}

void APMFollowComponentController::setFollowMeParamDefaults()
{
    if (Fact *sysid = _parameter("FOLL_SYSID")) {
        sysid->setRawValue(CommsSettings::gcsMavlinkSystemID());
    }
    if (Fact *offsetType = _parameter("FOLL_OFS_TYPE")) {
        offsetType->setRawValue(offsetTypeRelative);
    }
    if (!roverFirmware()) {
        if (Fact *altitudeType = _parameter("FOLL_ALT_TYPE")) {
            altitudeType->setRawValue(altitudeTypeRelative);
        }
        if (Fact *yaw = _parameter("FOLL_YAW_BEHAVE")) {
            yaw->setRawValue(yawBehaviourFaceStation);
        }
    }
    // The facts must be reset before the two write calls below, which read the placement from
    // them.
    for (SettingsFact *fact : {_distance, _angle, _height}) {
        fact->setRawValue(fact->metaData()->rawDefaultValue());
    }
    writeOffsets();
    writeHeight();
}
