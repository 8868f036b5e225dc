#pragma once

#include <functional>

class MOXApplication;

// The boot and shutdown list of the application. Every subsystem that takes part in start-up
// joins with one line in one of its own .cpp files:
//
//     MOX_BOOT_STEP(LinkManager, [](MOXApplication &app) { LinkManager::instance()->init(); return true; })
//
// The steps run in the order of the enumeration below, which is the fixed start-up order of the
// program; a step that no subsystem has registered yet is skipped. A step returns false to
// report a failure (only the boot test acts on it).
namespace MOXBoot {

enum class Step : int {
    // MOXApplication::init, before the QML set-up
    SettingsManager = 0,        // all settings groups
    SystemId,                   // command-line system id into "gcsMavlinkSystemID"
    LogManagerSettings,         // LogManager bound to its settings
    VideoBackendStart,          // video back end initialised in the background
    VideoBackendCheck,          // boot test: wait for the video back end and run its self-test

    // QML and core wiring (also in the boot test)
    MAVLinkProtocol,            // wired once to MultiVehicleManager
    MultiVehicleManager,        // offline vehicle, heartbeat wiring, 1000 ms GCS heartbeat
    ImageProviders,             // "MOXImages" and "coloredsvg" (the QML engine exists)

    // normal boot, after the main window is loaded
    AudioOutput,
    FollowMe,
    TerrainService,             // elevation service address for terrain tiles
    LinkManager,
    GPSManager,
    VideoManager,               // bound to the main window
    TelemetryLogCheck,          // telemetry logs left by an earlier run
    LinkConfigurations,         // saved link configurations
    LinksReady,                 // core plugin's links-ready hook
    JoystickManager,
    AutoConnect,                // runs after the settings-reset message
    ADSBVehicleManager,         // traffic list; starts the SBS-1 feed when it is enabled

    // MOXApplication::shutdown
    GPSManagerShutdown,         // receiver, NTRIP client, corrections and position sources stopped
    LinkManagerShutdown,        // links closed and their vehicles gone (once, whatever ended the loop)
    VideoShutdown,              // receivers detached, recorder and USB camera stopped
    MapEngineShutdown,          // after the QML engine is gone

    Count
};

using Function = std::function<bool(MOXApplication &app)>;

// Registers the function of a step; returns true so it can initialise a static.
bool registerStep(Step step, Function function);
bool hasStep(Step step);
// Runs the step when registered; true when it is absent or succeeded.
bool runStep(Step step, MOXApplication &app);
const char *stepName(Step step);

} // namespace MOXBoot

#define MOX_BOOT_STEP(stepName, ...) \
    namespace { \
    [[maybe_unused]] const bool moxBootStepRegistered_##stepName = MOXBoot::registerStep(MOXBoot::Step::stepName, __VA_ARGS__); \
    }
