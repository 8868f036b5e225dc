#include "MOXBootSteps.h"

#include <array>

#include "MOXLoggingCategory.h"

// The program entry's category "Main" (defined with the application object).
MOX_DECLARE_LOGGING_CATEGORY(MainLog)

namespace {

std::array<MOXBoot::Function, size_t(MOXBoot::Step::Count)> &moxBootStepTable()
{
    static std::array<MOXBoot::Function, size_t(MOXBoot::Step::Count)> table;
    return table;
}

} // namespace

bool MOXBoot::registerStep(Step step, Function function)
{
    moxBootStepTable()[size_t(step)] = std::move(function);
    return true;
}

bool MOXBoot::hasStep(Step step)
{
    return bool(moxBootStepTable()[size_t(step)]);
}

bool MOXBoot::runStep(Step step, MOXApplication &app)
{
    const Function &function = moxBootStepTable()[size_t(step)];
    if (!function) {
        return true;
    }
    qCDebug(MainLog) << "Boot step" << stepName(step);
    return function(app);
}

const char *MOXBoot::stepName(Step step)
{
    switch (step) {
    case Step::SettingsManager: return "SettingsManager";
    case Step::SystemId: return "SystemId";
    case Step::LogManagerSettings: return "LogManagerSettings";
    case Step::VideoBackendStart: return "VideoBackendStart";
    case Step::VideoBackendCheck: return "VideoBackendCheck";
    case Step::MAVLinkProtocol: return "MAVLinkProtocol";
    case Step::MultiVehicleManager: return "MultiVehicleManager";
    case Step::ImageProviders: return "ImageProviders";
    case Step::AudioOutput: return "AudioOutput";
    case Step::FollowMe: return "FollowMe";
    case Step::TerrainService: return "TerrainService";
    case Step::LinkManager: return "LinkManager";
    case Step::GPSManager: return "GPSManager";
    case Step::VideoManager: return "VideoManager";
    case Step::TelemetryLogCheck: return "TelemetryLogCheck";
    case Step::LinkConfigurations: return "LinkConfigurations";
    case Step::LinksReady: return "LinksReady";
    case Step::JoystickManager: return "JoystickManager";
    case Step::AutoConnect: return "AutoConnect";
    case Step::ADSBVehicleManager: return "ADSBVehicleManager";
    case Step::LinkManagerShutdown: return "LinkManagerShutdown";
    case Step::GPSManagerShutdown: return "GPSManagerShutdown";
    case Step::VideoShutdown: return "VideoShutdown";
    case Step::MapEngineShutdown: return "MapEngineShutdown";
    case Step::Count: break;
    }
    return "?";
}
