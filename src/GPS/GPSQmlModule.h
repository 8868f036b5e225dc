#pragma once

// The GNSS views' QML module Aerivon.GPS lives in a static library; its native types (the fix
// quality and the receiver's and NTRIP client's value types) are registered by the module's
// generated registration, which this keeps linked into the program.
namespace GPSQmlModule {
void ensureRegistered();
}
