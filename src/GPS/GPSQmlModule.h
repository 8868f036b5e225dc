#pragma once

// The GNSS subsystem's QML types. The views' module Aerivon.GPS lives in a static library linked
// into this one; its native types (the fix quality and the receiver's and NTRIP client's value
// types) are registered by the module's generated registration, which this keeps linked. The
// subsystem's classes that QML names (GPSManager, GPSReceiver, NTRIPManager, …) are registered into
// the module MOX beside the core's types when the application object is made.
namespace GPSQmlModule {
void ensureRegistered();
}
