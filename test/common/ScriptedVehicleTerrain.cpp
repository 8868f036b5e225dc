/*
 * Plays the vehicle's part in the MAVLink terrain protocol: it requests a grid of heights,
 * collects the blocks the station sends and answers position checks from them. sendRequest()
 * defines the one current grid; incoming blocks are matched against it, and both the check answers
 * and the periodic reports count what has arrived. All of this sits in one shared state that the
 * message handlers and the methods use together.
 */
#include "ScriptedVehicleTerrain.h"

#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>

namespace ScriptedVehicleTerrainDetail {

// A request covers 7 rows by 8 columns of blocks, one mask bit each (56), and a block holds 4 by 4
// heights, so the grid has 28 by 32 points.
constexpr int kRows = 7;
constexpr int kColumns = 8;

} // namespace ScriptedVehicleTerrainDetail

ScriptedVehicleTerrain::ScriptedVehicleTerrain(ScriptedVehicle &vehicle)
    : _vehicle(vehicle)
{
    // The handlers hold the state by shared pointer and not through this object, so the state
    // lives as long as they do.
    const std::shared_ptr<State> state = _state;
    vehicle.addHandler(MAVLINK_MSG_ID_TERRAIN_DATA, [state](ScriptedVehicle &, const mavlink_message_t &message) {
        mavlink_terrain_data_t data{};
        mavlink_msg_terrain_data_decode(&message, &data);
        // A block must repeat the request's corner and spacing exactly. One that belongs to an
        // earlier request with another corner is counted as stray and not stored.
        if (!state->requestSent || (data.lat != state->request.lat) || (data.lon != state->request.lon)
            || (data.grid_spacing != state->request.grid_spacing) || (data.gridbit >= 56)) {
            ++state->strayBlocks;
            return;
        }
        Block block;
        block.gridBit = data.gridbit;
        std::copy(std::begin(data.data), std::end(data.data), block.heights.begin());
        // The clock has been started by then, because blocks without a request were turned away
        // above.
        block.arrivalMs = state->sinceRequest.elapsed();
        state->blocks.append(block);
    });

    vehicle.addHandler(MAVLINK_MSG_ID_TERRAIN_CHECK, [state](ScriptedVehicle &scripted, const mavlink_message_t &message) {
        using namespace ScriptedVehicleTerrainDetail;
        mavlink_terrain_check_t check{};
        mavlink_msg_terrain_check_decode(&message, &check);

        // Keyed by grid bit, so a block sent twice counts once and its last arrival wins.
        QHash<int, Block> latest;
        for (const Block &block : std::as_const(state->blocks)) {
            latest.insert(block.gridBit, block);
        }
        int requested = 0;
        for (int bit = 0; bit < 56; ++bit) {
            requested += ((state->request.mask >> bit) & 1) ? 1 : 0;
        }
        const uint16_t loaded = static_cast<uint16_t>(latest.count());
        // With 56 blocks requested and 50 different ones here, 6 are pending. The floor of 0
        // matters because blocks outside the mask are counted too, and a negative result would
        // wrap to a huge unsigned number.
        const uint16_t pending = static_cast<uint16_t>(std::max(0, requested - static_cast<int>(latest.count())));

        // The nearest grid point of the request to the checked position (flat-earth offsets are
        // good enough over a grid of a few kilometres).
        uint16_t spacing = 0;
        float height = 0.0f;
        if (state->requestSent && (state->request.grid_spacing > 0)) {
            const QGeoCoordinate corner(state->request.lat / 1e7, state->request.lon / 1e7);
            const QGeoCoordinate point(check.lat / 1e7, check.lon / 1e7);
            // distanceTo() has no sign, so the comparison adds it: points south or west of the
            // corner come out negative and fall outside the grid.
            const double north = corner.distanceTo(QGeoCoordinate(point.latitude(), corner.longitude())) * ((point.latitude() >= corner.latitude()) ? 1 : -1);
            const double east = corner.distanceTo(QGeoCoordinate(corner.latitude(), point.longitude())) * ((point.longitude() >= corner.longitude()) ? 1 : -1);
            const int i = static_cast<int>(std::lround(north / state->request.grid_spacing));
            const int j = static_cast<int>(std::lround(east / state->request.grid_spacing));
            if ((i >= 0) && (j >= 0) && (i < (4 * kRows)) && (j < (4 * kColumns))) {
                // With 100 m spacing, a point 920 m north and 1340 m east gives i = 9 and j = 13:
                // block 2 * 8 + 3 = 19 and, within it, height 1 * 4 + 1 = 5.
                const int bit = ((i / 4) * kColumns) + (j / 4);
                // Without the block, spacing stays 0, which tells the station that there is no
                // terrain data for this position.
                if (latest.contains(bit)) {
                    spacing = state->request.grid_spacing;
                    height = latest.value(bit).heights.at(((i % 4) * 4) + (j % 4));
                }
            }
        }
        scripted.send([&](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *out) {
            (void) mavlink_msg_terrain_report_pack_chan(systemId, componentId, channel, out, check.lat, check.lon, spacing, height,
                                                        static_cast<float>(scripted.flightState().relativeAltitude), pending, loaded);
        });
        ++state->reportsSent;
    });
}

void ScriptedVehicleTerrain::sendRequest(int32_t latE7, int32_t lonE7, uint16_t gridSpacing, uint64_t mask)
{
    _state->request = mavlink_terrain_request_t{};
    _state->request.lat = latE7;
    _state->request.lon = lonE7;
    _state->request.grid_spacing = gridSpacing;
    _state->request.mask = mask;
    _state->requestSent = true;
    // The old blocks go and the clock restarts before the request is sent, so an answer is
    // measured against the new request.
    _state->blocks.clear();
    _state->sinceRequest.start();
    _vehicle.send([&](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *out) {
        (void) mavlink_msg_terrain_request_pack_chan(systemId, componentId, channel, out, latE7, lonE7, gridSpacing, mask);
    });
}

void ScriptedVehicleTerrain::startRequesting(int intervalMs)
{
    // The vehicle owns the timer, but its callback uses this object, which must therefore live as
    // long as the timer runs. Each call adds another timer.
    auto *timer = new QTimer(&_vehicle);
    QObject::connect(timer, &QTimer::timeout, &_vehicle, [this]() {
        const ScriptedVehicle::FlightState &flight = _vehicle.flightState();
        // The grid's south-west corner a little south-west of the vehicle, so it sits inside.
        const QGeoCoordinate corner = QGeoCoordinate(flight.latitude, flight.longitude).atDistanceAndAzimuth(1200.0, 225.0);
        QSet<int> received;
        for (const Block &block : std::as_const(_state->blocks)) {
            received.insert(block.gridBit);
        }
        // The report goes first, since a new request clears the blocks it counts.
        sendReport(static_cast<int32_t>(std::lround(flight.latitude * 1e7)), static_cast<int32_t>(std::lround(flight.longitude * 1e7)), 0, 0.0f,
                   static_cast<uint16_t>(56 - received.count()), static_cast<uint16_t>(received.count()));
        // A new grid is requested on the first tick and again once all 56 blocks are in; until
        // then missing blocks are waited for, not requested again.
        if (!_state->requestSent || (received.count() == 56)) {
            sendRequest(static_cast<int32_t>(std::lround(corner.latitude() * 1e7)), static_cast<int32_t>(std::lround(corner.longitude() * 1e7)), 100,
                        (uint64_t(1) << 56) - 1);
        }
    });
    timer->start(intervalMs);
}

void ScriptedVehicleTerrain::sendReport(int32_t latE7, int32_t lonE7, uint16_t spacing, float terrainHeight, uint16_t pending, uint16_t loaded)
{
    // These reports are not added to reportsSent, which counts the answers to checks.
    _vehicle.send([&](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *out) {
        (void) mavlink_msg_terrain_report_pack_chan(systemId, componentId, channel, out, latE7, lonE7, spacing, terrainHeight, 0.0f, pending, loaded);
    });
}
