// Camera and gimbal dispatch: four vehicles, each with a listed camera (component 100) and a
// complete gimbal (manager 1, device 154), receive one second of mixed camera and gimbal traffic
// at 1 kHz in all (250 messages per vehicle: heartbeats, camera settings and capture status,
// gimbal manager status and device attitude, plus the vehicle's own attitude). Measured: the cost
// per message of handing it to the vehicles' camera managers and gimbal controllers.

#include "GimbalController.h"
#include "MOXCameraManager.h"
#include "Vehicle.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

#include <cstring>
#include <memory>
#include <vector>

namespace bench_CameraDispatch_detail {

constexpr uint8_t benchChannel = 61;
constexpr int vehicleCount = 4;

mavlink_message_t heartbeat(uint8_t systemId, uint8_t componentId, uint8_t type)
{
    mavlink_message_t message;
    (void) mavlink_msg_heartbeat_pack_chan(systemId, componentId, benchChannel, &message, type, MAV_AUTOPILOT_INVALID, 0, 0, MAV_STATE_ACTIVE);
    return message;
}

mavlink_message_t cameraInformation(uint8_t systemId)
{
    mavlink_camera_information_t info{};
    std::memcpy(info.vendor_name, "Aerivon", 7);
    std::memcpy(info.model_name, "Bench Camera", 12);
    info.flags = CAMERA_CAP_FLAGS_CAPTURE_VIDEO | CAMERA_CAP_FLAGS_CAPTURE_IMAGE | CAMERA_CAP_FLAGS_HAS_MODES | CAMERA_CAP_FLAGS_HAS_BASIC_ZOOM;
    info.resolution_h = 1920;
    info.resolution_v = 1080;
    mavlink_message_t message;
    (void) mavlink_msg_camera_information_encode_chan(systemId, MAV_COMP_ID_CAMERA, benchChannel, &message, &info);
    return message;
}

std::vector<mavlink_message_t> gimbalDiscovery(uint8_t systemId)
{
    std::vector<mavlink_message_t> messages;
    mavlink_message_t message;
    mavlink_gimbal_manager_information_t info{};
    info.gimbal_device_id = MAV_COMP_ID_GIMBAL;
    (void) mavlink_msg_gimbal_manager_information_encode_chan(systemId, 1, benchChannel, &message, &info);
    messages.push_back(message);
    return messages;
}

mavlink_message_t gimbalStatus(uint8_t systemId)
{
    mavlink_gimbal_manager_status_t status{};
    status.gimbal_device_id = MAV_COMP_ID_GIMBAL;
    mavlink_message_t message;
    (void) mavlink_msg_gimbal_manager_status_encode_chan(systemId, 1, benchChannel, &message, &status);
    return message;
}

mavlink_message_t gimbalAttitude(uint8_t systemId, int i)
{
    mavlink_gimbal_device_attitude_status_t attitude{};
    attitude.q[0] = 1.0f;
    attitude.q[3] = 0.001f * i;
    attitude.flags = GIMBAL_DEVICE_FLAGS_YAW_IN_VEHICLE_FRAME;
    attitude.delta_yaw = std::numeric_limits<float>::quiet_NaN();
    mavlink_message_t message;
    (void) mavlink_msg_gimbal_device_attitude_status_encode_chan(systemId, MAV_COMP_ID_GIMBAL, benchChannel, &message, &attitude);
    return message;
}

// 250 messages: a camera and an autopilot heartbeat, then gimbal attitude, vehicle attitude,
// camera capture status and gimbal manager status in turn.
std::vector<mavlink_message_t> oneSecond(uint8_t systemId)
{
    std::vector<mavlink_message_t> messages;
    messages.push_back(heartbeat(systemId, MAV_COMP_ID_CAMERA, MAV_TYPE_CAMERA));
    messages.push_back(heartbeat(systemId, 1, MAV_TYPE_QUADROTOR));
    mavlink_message_t message;
    for (int i = 0; i < 248; ++i) {
        switch (i % 4) {
        case 0:
            messages.push_back(gimbalAttitude(systemId, i));
            break;
        case 1: {
            (void) mavlink_msg_attitude_pack_chan(systemId, 1, benchChannel, &message, i, 0.01f, 0.02f, 0.5f, 0, 0, 0);
            messages.push_back(message);
            break;
        }
        case 2: {
            mavlink_camera_capture_status_t capture{};
            capture.available_capacity = 1000.0f;
            (void) mavlink_msg_camera_capture_status_encode_chan(systemId, MAV_COMP_ID_CAMERA, benchChannel, &message, &capture);
            messages.push_back(message);
            break;
        }
        default:
            messages.push_back(gimbalStatus(systemId));
            break;
        }
    }
    return messages;
}

void BM_CameraAndGimbalDispatch(benchmark::State &state)
{
    std::vector<std::unique_ptr<Vehicle>> vehicles;
    std::vector<mavlink_message_t> traffic;
    for (int v = 0; v < vehicleCount; ++v) {
        const uint8_t id = static_cast<uint8_t>(v + 1);
        vehicles.push_back(std::make_unique<Vehicle>(nullptr, id, MAV_COMP_ID_AUTOPILOT1, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR));
        Vehicle *vehicle = vehicles.back().get();
        // Discovery first: the camera is listed, the gimbal complete.
        emit vehicle->mavlinkMessageReceived(heartbeat(id, MAV_COMP_ID_CAMERA, MAV_TYPE_CAMERA));
        emit vehicle->mavlinkMessageReceived(cameraInformation(id));
        for (const mavlink_message_t &message : gimbalDiscovery(id)) {
            emit vehicle->mavlinkMessageReceived(message);
        }
        emit vehicle->mavlinkMessageReceived(gimbalStatus(id));
        emit vehicle->mavlinkMessageReceived(gimbalAttitude(id, 0));
        const std::vector<mavlink_message_t> second = oneSecond(id);
        traffic.insert(traffic.end(), second.begin(), second.end());
    }
    if (MOXCameraManager::forVehicle(vehicles.front().get())->cameraLabels() != QStringList{QStringLiteral("Bench Camera")}
        || !GimbalController::forVehicle(vehicles.front().get())->activeGimbal()) {
        state.SkipWithError("camera or gimbal not discovered");
        return;
    }
    for (auto _ : state) {
        for (const mavlink_message_t &message : traffic) {
            // Each message goes to the vehicle with its system id, as the intake does.
            emit vehicles[message.sysid - 1]->mavlinkMessageReceived(message);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(traffic.size()));
}

} // namespace bench_CameraDispatch_detail

BENCHMARK(bench_CameraDispatch_detail::BM_CameraAndGimbalDispatch);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_CameraDispatch"));
    Vehicle::setInitialConnectEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
