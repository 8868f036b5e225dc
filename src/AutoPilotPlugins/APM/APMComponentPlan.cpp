/*
 * Decides which setup components a vehicle gets, working on plain values and a parameter lookup so
 * that no vehicle object is needed. roles() walks through the candidates in a fixed order and
 * appends each at most once, which lets the caller keep one component per role. The vehicle-class
 * and version tests feed its conditions, and roleName() supplies the English text the caller
 * translates.
 */
#include "APMComponentPlan.h"

#include <tuple>

namespace APMComponentPlan {

namespace {
constexpr int planWifiBridgeComponentId = 240;
constexpr int planMavTypeHelicopter = 4;
} // namespace

// Type 4, the helicopter, is included, so a helicopter gets the advanced tuning role besides its
// own.
bool isMultiRotor(int mavType)
{
    switch (mavType) {
    case 2: case 3: case 4: case 13: case 14: case 15:
        return true;
    default:
        return false;
    }
}

bool isSubmarine(int mavType)
{
    return mavType == 12;
}

bool versionAtLeast(const Inputs &inputs, int major, int minor, int patch)
{
    // One unknown part makes the whole version unknown, so even a known major number does not
    // pass.
    if (inputs.major < 0 || inputs.minor < 0 || inputs.patch < 0) {
        return false;
    }
    // Compares major first, then minor, then patch: 4.0.0 is at least 3.5.3 although its patch
    // number is smaller.
    return std::tie(inputs.major, inputs.minor, inputs.patch) >= std::tie(major, minor, patch);
}

QList<Role> roles(const Inputs &inputs)
{
    const auto exists = [&inputs](int componentId, const char *name) {
        // An unset lookup counts as "parameter missing"; calling an empty std::function would
        // throw.
        return inputs.parameterExists && inputs.parameterExists(componentId, QString::fromLatin1(name));
    };
    const bool sub = isSubmarine(inputs.mavType);
    QList<Role> result;
    result.append(Role::Airframe);
    if (inputs.supportsRadio) {
        result.append(Role::Radio);
    }
    // The test is negated, so a submarine of unknown version keeps flight modes. At 3.4.9 it has
    // them too; from 3.5.0 on it gets the SubFrame role below instead.
    if (!(sub && versionAtLeast(inputs, 3, 5, 0))) {
        result.append(Role::FlightModes);
    }
    result.append(Role::Sensors);
    if (exists(-1, "ARSPD_TYPE")) {
        result.append(Role::Airspeed);
    }
    result.append(Role::Power);
    if (exists(-1, "MOT_PWM_TYPE") || exists(-1, "Q_M_PWM_TYPE")) {
        result.append(Role::ESC);
    }
    // Here an unknown version leaves the role out for a submarine: 3.5.2 has no motors entry,
    // 3.5.3 has one. Other vehicles have it whatever their version.
    if (!sub || versionAtLeast(inputs, 3, 5, 3)) {
        result.append(Role::Motors);
    }
    if (exists(-1, "SERVO1_MIN")) {
        result.append(Role::Servo);
    }
    result.append(Role::FlightSafety);
    result.append(Role::Failsafes);
    if (inputs.mavType == planMavTypeHelicopter && versionAtLeast(inputs, 4, 0, 0)) {
        result.append(Role::Heli);
    }
    if (!sub) {
        result.append(Role::Tuning);
    }
    if (isMultiRotor(inputs.mavType)) {
        result.append(Role::AdvancedTuning);
    }
    result.append(Role::Gimbal);
    if (sub) {
        result.append(Role::Lights);
    }
    if (sub && versionAtLeast(inputs, 3, 5, 0)) {
        result.append(Role::SubFrame);
    }
    // Asks the bridge's own component id, not the vehicle's default component.
    if (exists(planWifiBridgeComponentId, "SW_VER")) {
        result.append(Role::WiFiBridge);
    }
    result.append(Role::Logging);
    result.append(Role::RemoteSupport);
    result.append(Role::Joystick);
    result.append(Role::Scripting);
    if (exists(-1, "FOLL_ENABLE")) {
        result.append(Role::Follow);
    }
    return result;
}

// These strings are translation keys, so changing one detaches its translations. Airframe and
// SubFrame share "Frame", so a name does not identify a role.
QString roleName(Role role)
{
    switch (role) {
    case Role::Airframe: return QStringLiteral("Frame");
    case Role::Radio: return QStringLiteral("Radio");
    case Role::FlightModes: return QStringLiteral("Flight Modes");
    case Role::Sensors: return QStringLiteral("Sensors");
    case Role::Airspeed: return QStringLiteral("Airspeed");
    case Role::Power: return QStringLiteral("Power");
    case Role::ESC: return QStringLiteral("ESC");
    case Role::Motors: return QStringLiteral("Motors");
    case Role::Servo: return QStringLiteral("Servo Outputs");
    case Role::FlightSafety: return QStringLiteral("Flight Safety");
    case Role::Failsafes: return QStringLiteral("Failsafes");
    case Role::Heli: return QStringLiteral("Heli");
    case Role::Tuning: return QStringLiteral("Tuning");
    case Role::AdvancedTuning: return QStringLiteral("Tuning - Advanced");
    case Role::Gimbal: return QStringLiteral("Gimbal");
    case Role::Lights: return QStringLiteral("Lights");
    case Role::SubFrame: return QStringLiteral("Frame");
    case Role::WiFiBridge: return QStringLiteral("WiFi Bridge");
    case Role::Logging: return QStringLiteral("Logging");
    case Role::RemoteSupport: return QStringLiteral("Remote Support");
    case Role::Joystick: return QStringLiteral("Joystick");
    case Role::Scripting: return QStringLiteral("Scripting");
    case Role::Follow: return QStringLiteral("Follow Me");
    }
    return QString();
}

} // namespace APMComponentPlan
