// Vehicle message intake: every message of every link reaches every vehicle, which keeps its own
// and feeds them to its managers, fact groups and handlers. Measured: a busy vehicle's mixed
// telemetry through its own vehicle, and the same traffic past a vehicle with another id.

#include "MAVLinkProtocol.h"
#include "Vehicle.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

#include <vector>

namespace bench_VehicleIntake_detail {

constexpr uint8_t benchChannel = 60;

// One second of telemetry: HEARTBEAT 1 Hz, ATTITUDE 50 Hz, GLOBAL_POSITION_INT 10 Hz,
// GPS_RAW_INT 5 Hz, SYS_STATUS 2 Hz, VFR_HUD 10 Hz.
std::vector<mavlink_message_t> oneSecond(uint8_t systemId)
{
    std::vector<mavlink_message_t> messages;
    mavlink_message_t message;
    (void) mavlink_msg_heartbeat_pack_chan(systemId, 1, benchChannel, &message, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA,
                                           MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, 0, MAV_STATE_STANDBY);
    messages.push_back(message);
    for (int i = 0; i < 50; ++i) {
        (void) mavlink_msg_attitude_pack_chan(systemId, 1, benchChannel, &message, i * 20, 0.01f * i, -0.02f * i, 0.5f, 0.1f, 0.1f, 0.1f);
        messages.push_back(message);
        if (i % 5 == 0) {
            (void) mavlink_msg_global_position_int_pack_chan(systemId, 1, benchChannel, &message, i * 20, 473977419 + i, 85455938 - i,
                                                             488000, 10000 + i, 100, -50, 0, 9000);
            messages.push_back(message);
            (void) mavlink_msg_vfr_hud_pack_chan(systemId, 1, benchChannel, &message, 12.0f, 11.5f, 90, 55, 488.0f, 0.5f);
            messages.push_back(message);
        }
        if (i % 10 == 0) {
            (void) mavlink_msg_gps_raw_int_pack_chan(systemId, 1, benchChannel, &message, i * 20000ULL, 3, 473977419, 85455938, 488000, 90,
                                                     120, 1200, 9000, 14, 0, 0, 0, 0, 0, 0);
            messages.push_back(message);
        }
        if (i % 25 == 0) {
            (void) mavlink_msg_sys_status_pack_chan(systemId, 1, benchChannel, &message, 0x3F, 0x3F, 0x3F, 250, 12400, 1500, 80, 0, 0, 0, 0,
                                                    0, 0, 0, 0, 0);
            messages.push_back(message);
        }
    }
    return messages;
}

void intake(benchmark::State &state, uint8_t senderId)
{
    Vehicle vehicle(nullptr, 1, MAV_COMP_ID_AUTOPILOT1, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    const std::vector<mavlink_message_t> messages = oneSecond(senderId);
    for (auto _ : state) {
        for (const mavlink_message_t &message : messages) {
            emit protocol->messageReceived(nullptr, message);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(messages.size()));
}

void BM_OwnVehicleTelemetry(benchmark::State &state)
{
    intake(state, 1);
}

void BM_OtherVehicleTelemetry(benchmark::State &state)
{
    intake(state, 2);
}

} // namespace bench_VehicleIntake_detail

BENCHMARK(bench_VehicleIntake_detail::BM_OwnVehicleTelemetry);
BENCHMARK(bench_VehicleIntake_detail::BM_OtherVehicleTelemetry);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_VehicleIntake"));
    // Only the intake is measured: no connect sequence.
    Vehicle::setInitialConnectEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
