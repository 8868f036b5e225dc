// How terrain joins the program: the map engine's elevation provider converts the elevation
// service's replies into binary terrain tiles, and takes the service address from the
// "elevationServiceUrl" setting (followed while the program runs).

#include "FlightMapSettings.h"
#include "MOXBootSteps.h"
#include "MapProviderFamilies.h"
#include "SettingsManager.h"
#include "TerrainTileCopernicus.h"

namespace TerrainBootDetail {

[[maybe_unused]] const bool converterInstalled = [] {
    CopernicusElevationProvider::setTerrainTileConverter(&TerrainTileCopernicus::serializeFromData);
    return true;
}();

} // namespace TerrainBootDetail

MOX_BOOT_STEP(TerrainService, [](MOXApplication &) {
    SettingsManager *settings = SettingsManager::instance();
    FlightMapSettings *flightMap = settings ? settings->flightMapSettings() : nullptr;
    if (!flightMap) {
        return false;
    }
    SettingsFact *address = flightMap->elevationServiceUrl();
    const auto apply = [address]() { CopernicusElevationProvider::setServiceBaseUrl(address->rawValue().toString().trimmed()); };
    apply();
    (void) QObject::connect(address, &Fact::rawValueChanged, address, apply);
    return true;
})
