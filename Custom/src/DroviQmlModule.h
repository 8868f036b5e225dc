#pragma once

/// The vendor plugin's native types (fleet, connections, simulator, MQTT) as QML types of the
/// module MOX. They register themselves when the application object is made in a program that links
/// the vendor library; the call is there for code that needs them earlier.
namespace DroviQmlModule {

/// Registers the types once; later calls do nothing.
void ensureRegistered();

} // namespace DroviQmlModule
