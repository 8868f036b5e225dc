#pragma once

class Fact;

// Where the GeoMap surface finds the station's debug switch for terrain diagnostics: the
// fly-view setting "geoMapDebugUI". Null once the settings manager is gone.
namespace GeoMapDebugSetting {
Fact *fact();
}
