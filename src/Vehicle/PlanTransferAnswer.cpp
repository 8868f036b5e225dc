#include "PlanTransferAnswer.h"

#include <algorithm>

namespace {

QByteArray frameBytes(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

} // namespace

void PlanTransferAnswer::armList(const Ids &ids)
{
    QMutexLocker locker(&_mutex);
    _itemNotes.clear();
    _requestNotes.clear();
    _items.clear();
    _countNote.reset();
    _mode = Mode::List;
    _ids = ids;
    _inFlight = -1;
    _count = 0;
}

void PlanTransferAnswer::armDownload(const Ids &ids, int inFlight, int count)
{
    QMutexLocker locker(&_mutex);
    if (_mode != Mode::Download) {
        _itemNotes.clear();
        _requestNotes.clear();
        _items.clear();
        _countNote.reset();
    }
    _mode = Mode::Download;
    _ids = ids;
    _inFlight = inFlight;
    _count = count;
}

void PlanTransferAnswer::armUpload(const Ids &ids, std::vector<mavlink_mission_item_int_t> items)
{
    QMutexLocker locker(&_mutex);
    _itemNotes.clear();
    _requestNotes.clear();
    _countNote.reset();
    _mode = Mode::Upload;
    _ids = ids;
    _items = std::move(items);
    _count = int(_items.size());
    _inFlight = -1;
}

void PlanTransferAnswer::disarm()
{
    QMutexLocker locker(&_mutex);
    _mode = Mode::Idle;
    _items.clear();
    _itemNotes.clear();
    _requestNotes.clear();
    _countNote.reset();
    _inFlight = -1;
    _count = 0;
}

bool PlanTransferAnswer::_addressedToStation(const mavlink_message_t &message, uint8_t targetSystem, uint8_t targetComponent) const
{
    // The message path's and the manager's checks: the vehicle's own component, to this station
    // (or broadcast).
    if ((message.sysid != _ids.vehicleId) || (message.compid != _ids.vehicleCompId)) {
        return false;
    }
    const bool systemMatches = (targetSystem == 0) || (targetSystem == std::min<uint32_t>(_ids.stationId, 255));
    const bool componentMatches = (targetComponent == 0) || (targetComponent == _ids.stationCompId);
    return systemMatches && componentMatches;
}

QByteArray PlanTransferAnswer::answer(const mavlink_message_t &message)
{
    if ((message.msgid != MAVLINK_MSG_ID_MISSION_ITEM_INT) && (message.msgid != MAVLINK_MSG_ID_MISSION_REQUEST_INT)
        && (message.msgid != MAVLINK_MSG_ID_MISSION_REQUEST) && (message.msgid != MAVLINK_MSG_ID_MISSION_COUNT)) {
        return {};
    }
    QMutexLocker locker(&_mutex);
    switch (_mode) {
    case Mode::List:
        return (message.msgid == MAVLINK_MSG_ID_MISSION_COUNT) ? _answerCount(message) : QByteArray();
    case Mode::Download:
        return (message.msgid == MAVLINK_MSG_ID_MISSION_ITEM_INT) ? _answerItem(message) : QByteArray();
    case Mode::Upload:
        return (message.msgid != MAVLINK_MSG_ID_MISSION_ITEM_INT) ? _answerRequest(message) : QByteArray();
    case Mode::Idle:
        break;
    }
    return {};
}

QByteArray PlanTransferAnswer::_answerCount(const mavlink_message_t &message)
{
    mavlink_mission_count_t count;
    mavlink_msg_mission_count_decode(&message, &count);
    if (!_addressedToStation(message, count.target_system, count.target_component) || (count.mission_type != _ids.planType)) {
        return {};
    }
    const uint8_t targetSystem = static_cast<uint8_t>(std::min<uint32_t>(_ids.vehicleId, 255));
    mavlink_message_t outgoing{};
    if (count.count == 0) {
        // An empty plan: acknowledged at once, which ends the transfer; the manager takes the note.
        (void) mavlink_msg_mission_ack_pack_chan(_ids.stationId, _ids.stationCompId, _ids.channel, &outgoing, targetSystem,
                                                 MAV_COMP_ID_AUTOPILOT1, MAV_MISSION_ACCEPTED, _ids.planType, 0);
        _countNote = 0;
        _mode = Mode::Idle;
        ++_sentCount;
        return frameBytes(outgoing);
    }
    (void) mavlink_msg_mission_request_int_pack_chan(_ids.stationId, _ids.stationCompId, _ids.channel, &outgoing, targetSystem,
                                                     MAV_COMP_ID_AUTOPILOT1, 0, _ids.planType);
    _countNote = count.count;
    _mode = Mode::Download;
    _inFlight = 0;
    _count = count.count;
    ++_sentCount;
    return frameBytes(outgoing);
}

QByteArray PlanTransferAnswer::_answerItem(const mavlink_message_t &message)
{
    if ((_inFlight < 0) || (_inFlight >= _count) || (_itemNotes.size() >= maxNoted)) {
        return {};
    }
    mavlink_mission_item_int_t item;
    mavlink_msg_mission_item_int_decode(&message, &item);
    if (!_addressedToStation(message, item.target_system, item.target_component) || (item.mission_type != _ids.planType)
        || (item.seq != _inFlight)) {
        return {};
    }
    const uint8_t targetSystem = static_cast<uint8_t>(std::min<uint32_t>(_ids.vehicleId, 255));
    mavlink_message_t outgoing{};
    const int next = _inFlight + 1;
    if (next < _count) {
        (void) mavlink_msg_mission_request_int_pack_chan(_ids.stationId, _ids.stationCompId, _ids.channel, &outgoing, targetSystem,
                                                         MAV_COMP_ID_AUTOPILOT1, static_cast<uint16_t>(next), _ids.planType);
        _itemNotes.push_back(ItemNote{_inFlight, next});
        _inFlight = next;
    } else {
        (void) mavlink_msg_mission_ack_pack_chan(_ids.stationId, _ids.stationCompId, _ids.channel, &outgoing, targetSystem,
                                                 MAV_COMP_ID_AUTOPILOT1, MAV_MISSION_ACCEPTED, _ids.planType, 0);
        _itemNotes.push_back(ItemNote{_inFlight, ackSent});
        _inFlight = -1;
    }
    ++_sentCount;
    return frameBytes(outgoing);
}

PlanTransferAnswer::ItemRequest PlanTransferAnswer::readItemRequest(const mavlink_message_t &message)
{
    ItemRequest fields;
    if (message.msgid == MAVLINK_MSG_ID_MISSION_REQUEST_INT) {
        mavlink_mission_request_int_t request;
        mavlink_msg_mission_request_int_decode(&message, &request);
        fields = {request.target_system, request.target_component, request.mission_type, request.seq};
    } else {
        mavlink_mission_request_t request;
        mavlink_msg_mission_request_decode(&message, &request);
        fields = {request.target_system, request.target_component, request.mission_type, request.seq};
    }
    return fields;
}

QByteArray PlanTransferAnswer::_answerRequest(const mavlink_message_t &message)
{
    if (_requestNotes.size() >= maxNoted) {
        return {};
    }
    const ItemRequest request = readItemRequest(message);
    const int seq = request.seq;
    if (!_addressedToStation(message, request.targetSystem, request.targetComponent) || (request.missionType != _ids.planType) || (seq >= _count)) {
        return {};
    }
    mavlink_message_t outgoing{};
    (void) mavlink_msg_mission_item_int_encode_chan(_ids.stationId, _ids.stationCompId, _ids.channel, &outgoing, &_items[size_t(seq)]);
    _requestNotes.push_back(LinkEarlyAnswers::FrameKey::of(message));
    ++_sentCount;
    return frameBytes(outgoing);
}

bool PlanTransferAnswer::takeSentForCount(int count)
{
    QMutexLocker locker(&_mutex);
    const bool sent = (_countNote == count);
    _countNote.reset();
    return sent;
}

std::optional<int> PlanTransferAnswer::takeSentForItem(int seq)
{
    QMutexLocker locker(&_mutex);
    for (auto it = _itemNotes.begin(); it != _itemNotes.end(); ++it) {
        if (it->answered == seq) {
            const int asked = it->asked;
            (void) _itemNotes.erase(_itemNotes.begin(), it + 1);
            return asked;
        }
    }
    return std::nullopt;
}

bool PlanTransferAnswer::takeSentForRequest(const LinkEarlyAnswers::FrameKey &request)
{
    QMutexLocker locker(&_mutex);
    const auto it = std::find(_requestNotes.begin(), _requestNotes.end(), request);
    if (it == _requestNotes.end()) {
        return false;
    }
    (void) _requestNotes.erase(_requestNotes.begin(), it + 1);
    return true;
}

int PlanTransferAnswer::sentCount() const
{
    QMutexLocker locker(&_mutex);
    return _sentCount;
}
