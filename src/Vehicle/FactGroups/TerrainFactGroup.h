#pragma once

// Progress of the vehicle's terrain data: blocks pending and loaded, written by the terrain
// protocol handler from TERRAIN_REPORT.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class TerrainFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *blocksPending READ blocksPending CONSTANT)
    Q_PROPERTY(Fact *blocksLoaded READ blocksLoaded CONSTANT)

public:
    explicit TerrainFactGroup(QObject *parent = nullptr);
    bool handlesMessage(uint32_t messageId) const override;

    Fact *blocksPending() { return &_blocksPendingFact; }
    Fact *blocksLoaded() { return &_blocksLoadedFact; }

private:
    Fact _blocksPendingFact;
    Fact _blocksLoadedFact;
};
