#pragma once

// The QML module Aerivon.Viewer3D lives in a static library: the program calls this once before
// loading QML, so that the module's type registration is linked in and runs.
namespace Viewer3DQmlModule {
void ensureRegistered();
}
