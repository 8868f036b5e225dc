#pragma once

// Makes a vehicle's gimbal controller. The gimbals are built above the vehicle; their folder
// registers the function while statics are initialised, and the vehicle asks for its controller
// through create().

class QObject;
class Vehicle;

namespace GimbalControllerFactory {

/// The vehicle's gimbal controller, a child of the vehicle.
using Function = QObject *(*)(Vehicle *vehicle);

/// Sets the function (a later one replaces an earlier one); returns true so it can initialise a static.
bool registerFunction(Function function);
/// The vehicle's controller; null when no gimbal support is in the build.
QObject *create(Vehicle *vehicle);

} // namespace GimbalControllerFactory
