// How the map tile engine joins the program: the providers read their tokens from the
// application settings, and the engine's worker stops during the application's shutdown.

#include "AppSettings.h"
#include "MOXBootSteps.h"
#include "MOXMapEngine.h"
#include "MapProviderSettings.h"
#include "SettingsManager.h"

namespace MapTileEngineBootDetail {

// Looks the value up anew on each call, so a changed token takes effect at the next read. An
// unknown name and settings that do not exist yet both give an empty string, just like a value
// left empty. Names must match exactly, including case, and a new setting needs its own branch
// here.
QString appSettingValue(const QString &name)
{
    SettingsManager *settings = SettingsManager::instance();
    AppSettings *app = settings ? settings->appSettings() : nullptr;
    if (!app) {
        return QString();
    }
    SettingsFact *fact = nullptr;
    if (name == QLatin1String("tiandituToken")) {
        fact = app->tiandituToken();
    } else if (name == QLatin1String("mapboxToken")) {
        fact = app->mapboxToken();
    } else if (name == QLatin1String("mapboxAccount")) {
        fact = app->mapboxAccount();
    } else if (name == QLatin1String("mapboxStyle")) {
        fact = app->mapboxStyle();
    } else if (name == QLatin1String("esriToken")) {
        fact = app->esriToken();
    } else if (name == QLatin1String("customURL")) {
        fact = app->customURL();
    } else if (name == QLatin1String("vworldToken")) {
        fact = app->vworldToken();
    } else if (name == QLatin1String("openaipToken")) {
        fact = app->openaipToken();
    } else if (name == QLatin1String("linzToken")) {
        fact = app->linzToken();
    }
    return fact ? fact->rawValue().toString() : QString();
}

// The initializer runs during static initialization, before main. It only hands over the function;
// the settings are first touched when that function is called.
[[maybe_unused]] const bool providerSettingsInstalled = [] {
    MapProviderSettings::setReader(&appSettingValue);
    return true;
}();

} // namespace MapTileEngineBootDetail

using namespace MapTileEngineBootDetail;

MOX_BOOT_STEP(MapEngineShutdown, [](MOXApplication &) {
    // Null when there is no engine; the step then has nothing to stop and still returns true.
    if (MOXMapEngine *engine = MOXMapEngine::existingInstance()) {
        engine->setShuttingDown(true);
        engine->shutdown();
    }
    return true;
})
