#pragma once

/// The device setup controllers as QML types of the module MOX, for the reruzaraz GNSS
/// installation, device interface and DroneCAN modules pages.
namespace DeviceSetupQmlModule {

/// Registers the types once; later calls do nothing.
void ensureRegistered();

} // namespace DeviceSetupQmlModule
