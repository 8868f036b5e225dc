// The links' place in the application's boot list.

#include "LinkManager.h"
#include "MAVLinkProtocol.h"
#include "MAVLinkSigningKeys.h"
#include "MOXBootSteps.h"

MOX_BOOT_STEP(MAVLinkProtocol, [](MOXApplication &) { MAVLinkProtocol::instance()->init(); return true; })
MOX_BOOT_STEP(LinkManager, [](MOXApplication &) {
    LinkManager::instance()->init();
    // The signing key store: key detection and the timestamps of signing links from the start.
    (void) MAVLinkSigningKeys::instance();
    return true;
})
MOX_BOOT_STEP(TelemetryLogCheck, [](MOXApplication &) { MAVLinkProtocol::instance()->checkForLostLogFiles(); return true; })
MOX_BOOT_STEP(LinkConfigurations, [](MOXApplication &) { LinkManager::instance()->loadLinkConfigurationList(); return true; })
MOX_BOOT_STEP(AutoConnect, [](MOXApplication &) { LinkManager::instance()->connectAutoConnectConfigurations(); return true; })
MOX_BOOT_STEP(LinkManagerShutdown, [](MOXApplication &) {
    if (LinkManager *manager = LinkManager::instance()) {
        manager->shutdown();
    }
    return true;
})
