#include "ScriptedVehicleRtcm.h"

#include <memory>

ScriptedVehicleRtcm *ScriptedVehicleRtcm::install(ScriptedVehicle &vehicle)
{
    auto shared = std::make_shared<ScriptedVehicleRtcm>();
    ScriptedVehicleRtcm *rtcm = shared.get();
    vehicle.addHandler(MAVLINK_MSG_ID_GPS_RTCM_DATA,
                       [shared](ScriptedVehicle &, const mavlink_message_t &message) { shared->_handle(message); });
    return rtcm;
}

void ScriptedVehicleRtcm::_handle(const mavlink_message_t &message)
{
    mavlink_gps_rtcm_data_t packet{};
    mavlink_msg_gps_rtcm_data_decode(&message, &packet);
    const int length = qMin<int>(packet.len, sizeof(packet.data));
    const QByteArray data(reinterpret_cast<const char *>(packet.data), length);

    if ((packet.flags & 1) == 0) {
        if (!_partial.isEmpty()) {
            ++_droppedFragments;
        }
        _partial.clear();
        _nextFragment = 0;
        _injected.append(data);
        return;
    }
    const int fragment = (packet.flags >> 1) & 3;
    const int sequence = packet.flags >> 3;
    if (fragment == 0) {
        if (!_partial.isEmpty()) {
            ++_droppedFragments;
        }
        _partial.clear();
        _sequence = sequence;
        _nextFragment = 0;
    }
    if ((fragment != _nextFragment) || (sequence != _sequence)) {
        ++_droppedFragments;
        _partial.clear();
        _nextFragment = 0;
        return;
    }
    _partial.append(data);
    ++_nextFragment;
    if ((length < int(sizeof(packet.data))) || (fragment == 3)) {
        _injected.append(_partial);
        _partial.clear();
        _nextFragment = 0;
    }
}
