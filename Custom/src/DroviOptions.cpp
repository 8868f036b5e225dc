/*
 * Reads the plugin's state on each call and caches nothing; a null plugin means no upgrade offer.
 */
#include "DroviOptions.h"

#include "DroviCorePlugin.h"

DroviOptions::DroviOptions(DroviCorePlugin *plugin)
    : MOXOptions(plugin)
    , _plugin(plugin)
{
}

bool DroviOptions::showFirmwareUpgrade() const
{
    return _plugin && _plugin->showAdvancedUI();
}
