#pragma once

// Which setup components an ArduPilot vehicle gets: decided from its MAV_TYPE, its firmware
// version and the parameters it has, before any component is built.

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

namespace APMComponentPlan {

enum class Role {
    Airframe,
    Radio,
    FlightModes,
    Sensors,
    Airspeed,
    Power,
    ESC,
    Motors,
    Servo,
    FlightSafety,
    Failsafes,
    Heli,
    Tuning,
    AdvancedTuning,
    Gimbal,
    Lights,
    SubFrame,
    WiFiBridge,
    Logging,
    RemoteSupport,
    Joystick,
    Scripting,
    /// Follow this ground station: offered when the vehicle has the follow parameters.
    Follow,
};

struct Inputs {
    int mavType = 0;
    /// Firmware version; -1 while unknown, which fails every at-least test.
    int major = -1;
    int minor = -1;
    int patch = -1;
    bool supportsRadio = true;
    /// Whether the given component (-1 the vehicle's default one) has the parameter.
    std::function<bool(int componentId, const QString &name)> parameterExists;
};

/// The roles to build, in building order (the plug-in sorts the built list by name).
QList<Role> roles(const Inputs &inputs);
/// Untranslated display name of a role.
QString roleName(Role role);
/// The ArduPilot vehicle-class tests on a MAV_TYPE.
bool isMultiRotor(int mavType);
bool isSubmarine(int mavType);
bool versionAtLeast(const Inputs &inputs, int major, int minor, int patch);

} // namespace APMComponentPlan
