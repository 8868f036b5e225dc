// The core plugin's hooks in the start-up order of the application.

#include "LinkManager.h"
#include "MOXApplication.h"
#include "MOXBootSteps.h"
#include "MOXCorePlugin.h"

MOX_BOOT_STEP(LinksReady, [](MOXApplication &app) {
    Q_UNUSED(app);
    if (MOXCorePlugin *const corePlugin = MOXCorePlugin::instance()) {
        corePlugin->linksReady(LinkManager::instance());
    }
    return true;
})
