#pragma once

// The autopilot's side of the MAVLink terrain protocol for the scripted vehicle. The vehicle
// asks the station for terrain with TERRAIN_REQUEST (south-west corner, grid spacing, a mask of
// 4 x 4 blocks in a 7 x 8 arrangement) and keeps the TERRAIN_DATA blocks that answer its
// current request, as an autopilot does. TERRAIN_CHECK from the station is answered with
// TERRAIN_REPORT from the blocks held: the height at the nearest grid point when the position
// lies inside the requested grid and its block has arrived, and the counts of pending and
// loaded blocks.

#include "ScriptedVehicle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>

#include <array>
#include <memory>

class ScriptedVehicleTerrain
{
public:
    struct Block {
        uint8_t gridBit = 0;
        std::array<int16_t, 16> heights{};
        qint64 arrivalMs = 0; ///< since the request was sent
    };

    explicit ScriptedVehicleTerrain(ScriptedVehicle &vehicle);

    /// Sends TERRAIN_REQUEST and forgets the blocks of any earlier request.
    void sendRequest(int32_t latE7, int32_t lonE7, uint16_t gridSpacing, uint64_t mask);
    /// Sends TERRAIN_REPORT with the given counts (as an autopilot reports its progress).
    void sendReport(int32_t latE7, int32_t lonE7, uint16_t spacing, float terrainHeight, uint16_t pending, uint16_t loaded);

    /// Behaves like a terrain-following autopilot: every interval it asks for the 7 x 8 blocks
    /// around its position (100 m spacing) and reports its progress with TERRAIN_REPORT.
    void startRequesting(int intervalMs);

    /// Blocks of the current request in arrival order (a repeated block appears again).
    const QList<Block> &blocks() const { return _state->blocks; }
    /// TERRAIN_DATA that did not match the current request (other corner or spacing).
    int strayBlocks() const { return _state->strayBlocks; }
    int reportsSent() const { return _state->reportsSent; }

private:
    struct State {
        mavlink_terrain_request_t request{};
        bool requestSent = false;
        QElapsedTimer sinceRequest;
        QList<Block> blocks;
        int strayBlocks = 0;
        int reportsSent = 0;
    };

    ScriptedVehicle &_vehicle;
    std::shared_ptr<State> _state = std::make_shared<State>();
};
