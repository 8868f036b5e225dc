#pragma once

// The QML module Aerivon.GeoMap lives in a static library: a program that imports it calls this
// once before loading QML, so that the module's type registration is linked in and runs.
namespace GeoMapQmlModule {
void ensureRegistered();
}
