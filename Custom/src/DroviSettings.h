#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

/// The vendor settings group "Drovi": the radio network mode, the flight view's aircraft list, the
/// advanced user interface, the fleet separation minima, the bounds of the fleet operation journal's folder and the
/// mesh-radio view. Created by the
/// vendor core plugin and handed to the settings manager, which owns it from then on.
class DroviSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Settings are owned by SettingsManager")
    Q_PROPERTY(Fact *networkMode READ networkMode CONSTANT)
    Q_PROPERTY(Fact *showFleetPanel READ showFleetPanel CONSTANT)
    Q_PROPERTY(Fact *advancedSettings READ advancedSettings CONSTANT)
    Q_PROPERTY(Fact *fleetHorizontalSeparation READ fleetHorizontalSeparation CONSTANT)
    Q_PROPERTY(Fact *fleetVerticalSeparation READ fleetVerticalSeparation CONSTANT)
    Q_PROPERTY(Fact *meshEndpoint READ meshEndpoint CONSTANT)
    Q_PROPERTY(Fact *meshShowTopology READ meshShowTopology CONSTANT)
    Q_PROPERTY(Fact *meshMapLinks READ meshMapLinks CONSTANT)
    Q_PROPERTY(Fact *meshBindings READ meshBindings CONSTANT)
    Q_PROPERTY(Fact *meshGroundNode READ meshGroundNode CONSTANT)
    Q_PROPERTY(Fact *meshGroundPosition READ meshGroundPosition CONSTANT)
    Q_PROPERTY(Fact *fleetJournalMaximumAge READ fleetJournalMaximumAge CONSTANT)
    Q_PROPERTY(Fact *fleetJournalMaximumSize READ fleetJournalMaximumSize CONSTANT)

public:
    /// Values of networkMode.
    enum NetworkMode { NetworkApSta = 0, NetworkMesh = 1 };
    Q_ENUM(NetworkMode)

    DroviSettings();

    SettingsFact *networkMode();
    SettingsFact *showFleetPanel();
    SettingsFact *advancedSettings();
    SettingsFact *fleetHorizontalSeparation();
    SettingsFact *fleetVerticalSeparation();
    SettingsFact *meshEndpoint();
    SettingsFact *meshShowTopology();
    SettingsFact *meshMapLinks();
    SettingsFact *meshBindings();
    SettingsFact *meshGroundNode();
    SettingsFact *meshGroundPosition();
    /// The fleet operation journal's files in the telemetry folder: removed, oldest first, once
    /// older than this many days or beyond this many megabytes together.
    SettingsFact *fleetJournalMaximumAge();
    SettingsFact *fleetJournalMaximumSize();

private:
    SettingsFact *_networkModeFact = nullptr;
    SettingsFact *_showFleetPanelFact = nullptr;
    SettingsFact *_advancedSettingsFact = nullptr;
    SettingsFact *_fleetHorizontalSeparationFact = nullptr;
    SettingsFact *_fleetVerticalSeparationFact = nullptr;
    SettingsFact *_meshEndpointFact = nullptr;
    SettingsFact *_meshShowTopologyFact = nullptr;
    SettingsFact *_meshMapLinksFact = nullptr;
    SettingsFact *_meshBindingsFact = nullptr;
    SettingsFact *_meshGroundNodeFact = nullptr;
    SettingsFact *_meshGroundPositionFact = nullptr;
    SettingsFact *_fleetJournalMaximumAgeFact = nullptr;
    SettingsFact *_fleetJournalMaximumSizeFact = nullptr;
};
