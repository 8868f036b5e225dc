#pragma once

#include "MOXOptions.h"

class DroviCorePlugin;

/// The vendor's options: firmware upgrade is offered only while the advanced user interface is on.
/// Its change signal is relayed from the plugin's showAdvancedUIChanged.
class DroviOptions : public MOXOptions
{
    Q_OBJECT

public:
    explicit DroviOptions(DroviCorePlugin *plugin);

    bool showFirmwareUpgrade() const override;

private:
    DroviCorePlugin *const _plugin;
};
