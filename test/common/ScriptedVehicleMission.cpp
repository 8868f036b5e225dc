#include "ScriptedVehicleMission.h"

ScriptedVehicleMission *ScriptedVehicleMission::install(ScriptedVehicle &vehicle)
{
    if (auto *existing = vehicle.findChild<ScriptedVehicleMission *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new ScriptedVehicleMission(vehicle);
}

ScriptedVehicleMission::ScriptedVehicleMission(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
{
    _uploadTimer.setInterval(1000);
    (void) connect(&_uploadTimer, &QTimer::timeout, this, [this]() {
        if (++_uploadRetries > 5) {
            _uploadTimer.stop();
            _uploadType = -1;
            return;
        }
        _requestUploadItem();
    });

    const auto forMe = [](ScriptedVehicle &v, uint8_t targetSystem) { return targetSystem == std::min<uint32_t>(v.options().systemId, 255); };

    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_REQUEST_LIST, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_request_list_t in;
        mavlink_msg_mission_request_list_decode(&message, &in);
        if (!forMe(v, in.target_system)) {
            return;
        }
        ++listRequests;
        if (dropListRequests > 0) {
            --dropListRequests;
            return;
        }
        const uint16_t count = static_cast<uint16_t>(_items.value(in.mission_type).count());
        v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_mission_count_pack_chan(s, c, ch, m, message.sysid, message.compid, count, in.mission_type, 0);
        });
    });
    const auto answerItem = [this](ScriptedVehicle &v, const mavlink_message_t &message, uint16_t seq, uint8_t type) {
        ++itemRequests;
        if (dropItemRequests > 0) {
            --dropItemRequests;
            return;
        }
        const QList<mavlink_mission_item_int_t> &list = _items[type];
        if (seq >= list.count()) {
            v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
                (void) mavlink_msg_mission_ack_pack_chan(s, c, ch, m, message.sysid, message.compid, MAV_MISSION_INVALID_SEQUENCE, type, 0);
            });
            return;
        }
        mavlink_mission_item_int_t item = list.at(seq);
        item.target_system = static_cast<uint8_t>(std::min<uint32_t>(message.sysid, 255));
        item.target_component = static_cast<uint8_t>(message.compid);
        item.seq = seq;
        item.mission_type = type;
        v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) { (void) mavlink_msg_mission_item_int_encode_chan(s, c, ch, m, &item); });
    };
    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_REQUEST_INT, [forMe, answerItem](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_request_int_t in;
        mavlink_msg_mission_request_int_decode(&message, &in);
        if (forMe(v, in.target_system)) {
            answerItem(v, message, in.seq, in.mission_type);
        }
    });
    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_ACK, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_ack_t in;
        mavlink_msg_mission_ack_decode(&message, &in);
        if (forMe(v, in.target_system)) {
            ++acksReceived;
        }
    });
    // Upload: the station announces the count; the vehicle pulls the items.
    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_COUNT, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_count_t in;
        mavlink_msg_mission_count_decode(&message, &in);
        if (!forMe(v, in.target_system)) {
            return;
        }
        _uploadType = in.mission_type;
        _uploadCount = in.count;
        _uploadItems.clear();
        _uploadRetries = 0;
        if (_uploadCount == 0) {
            _items[_uploadType].clear();
            v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
                (void) mavlink_msg_mission_ack_pack_chan(s, c, ch, m, message.sysid, message.compid, MAV_MISSION_ACCEPTED, in.mission_type, 0);
            });
            _uploadType = -1;
            return;
        }
        _requestUploadItem();
        _uploadTimer.start();
    });
    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_ITEM_INT, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_item_int_t in;
        mavlink_msg_mission_item_int_decode(&message, &in);
        if (!forMe(v, in.target_system) || (in.mission_type != _uploadType) || (in.seq != _uploadItems.count())) {
            return;
        }
        _uploadItems.append(in);
        _uploadRetries = 0;
        if (_uploadItems.count() < _uploadCount) {
            _requestUploadItem();
            _uploadTimer.start();
            return;
        }
        _uploadTimer.stop();
        _items[_uploadType] = _uploadItems;
        const uint8_t type = static_cast<uint8_t>(_uploadType);
        _uploadType = -1;
        v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_mission_ack_pack_chan(s, c, ch, m, message.sysid, message.compid, MAV_MISSION_ACCEPTED, type, 0);
        });
    });
    // MISSION_CURRENT follows a changed current item.
    vehicle.setCommandHandler(MAV_CMD_DO_SET_MISSION_CURRENT, [this](ScriptedVehicle &v, const ScriptedVehicle::Command &c) {
        const int seq = static_cast<int>(c.params[0]);
        if (seq < 0 || seq >= _items[MAV_MISSION_TYPE_MISSION].count()) {
            return ScriptedVehicle::CommandReply{MAV_RESULT_DENIED};
        }
        v.send([&](uint32_t s, uint8_t comp, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_mission_current_pack_chan(s, comp, ch, m, static_cast<uint16_t>(seq), static_cast<uint16_t>(_items[0].count()), 0,
                                                         0, 0, 0, 0);
        });
        return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
    });
}

void ScriptedVehicleMission::_requestUploadItem()
{
    const uint16_t seq = static_cast<uint16_t>(_uploadItems.count());
    const uint32_t station = _vehicle.stationSystemId();
    const uint8_t type = static_cast<uint8_t>(_uploadType);
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_mission_request_int_pack_chan(s, c, ch, m, station, MAV_COMP_ID_MISSIONPLANNER, seq, type);
    });
}

void ScriptedVehicleMission::addWaypoints(int count)
{
    const ScriptedVehicle::FlightState &f = _vehicle.flightState();
    QList<mavlink_mission_item_int_t> &list = _items[MAV_MISSION_TYPE_MISSION];
    for (int i = 0; i < count; ++i) {
        mavlink_mission_item_int_t item{};
        item.seq = static_cast<uint16_t>(list.count());
        item.frame = MAV_FRAME_GLOBAL_RELATIVE_ALT_INT;
        item.command = (i == 0) ? MAV_CMD_NAV_TAKEOFF : MAV_CMD_NAV_WAYPOINT;
        item.autocontinue = 1;
        item.x = static_cast<int32_t>((f.latitude + 0.0005 * i) * 1e7);
        item.y = static_cast<int32_t>((f.longitude + 0.0003 * i) * 1e7);
        item.z = 30.0f;
        item.mission_type = MAV_MISSION_TYPE_MISSION;
        list.append(item);
    }
}
