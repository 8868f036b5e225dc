/*
 * Keeps the state behind early answers to plan transfers under one mutex, shared by the GUI
 * thread, which arms it and collects notes, and the reading thread, which calls answer(). The mode
 * picks the handler: a count moves List on to Download, and an answered item advances _inFlight
 * until the ACK ends the sequence. With an answer a handler records a note, raises _sentCount and
 * sets _notedLast, which unsent() uses to take the latest one back. Upload frames are packed when
 * armed, so a reply normally needs just a sequence number and a checksum.
 */
#include "PlanTransferAnswer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Copies the serialized frame out of the stack buffer, which is gone on return; the length counts
// header, payload, checksum and, if there is one, the signature.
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
    // Sequence numbers start at 0 in each transfer, so a leftover note for item 0 would pass for
    // an answer given in the new one.
    _itemNotes.clear();
    _requestNotes.clear();
    _items.clear();
    _prepared.clear();
    _preparedLengths.clear();
    _countNote.reset();
    _mode = Mode::List;
    _ids = ids;
    _inFlight = -1;
    _count = 0;
}

void PlanTransferAnswer::armDownload(const Ids &ids, int inFlight, int count)
{
    QMutexLocker locker(&_mutex);
    // _answerCount may have entered Download already, with notes still waiting for the manager.
    // Clearing them here would make it send those steps a second time, so they go only when coming
    // from another mode.
    if (_mode != Mode::Download) {
        _itemNotes.clear();
        _requestNotes.clear();
        _items.clear();
        _prepared.clear();
        _preparedLengths.clear();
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
    // Taken from the list itself, so that the check seq < _count in _answerRequest also bounds the
    // index into _items and the prepared tables.
    _count = int(_items.size());
    _inFlight = -1;
    // Failing here does not fail the upload: with _preparedLengths empty, _answerRequest packs
    // from _items instead. A half-filled table must not stay, because a non-empty one counts as
    // ready for all items.
    if (!_prepareUploadFrames()) {
        _prepared.clear();
        _preparedLengths.clear();
    }
}

// Fills a table of complete frames indexed by item. The sequence number and checksum written here
// are provisional; _preparedFrame replaces both for each send.
bool PlanTransferAnswer::_prepareUploadFrames()
{
    const mavlink_status_t *status = mavlink_get_channel_status(_ids.channel);
    // The version is left out of this check because _preparedMavlink1 does not describe this
    // upload until it is set below.
    if (!status || !_preparedFitChannel(false)) {
        return false;
    }
    // Packed with a copy of the channel's state, so that the channel's sequence numbers are
    // taken only as frames leave.
    mavlink_status_t packing = *status;
    const bool mavlink1 = (packing.flags & MAVLINK_STATUS_FLAG_OUT_MAVLINK1) != 0;
    _prepared.assign(_items.size() * preparedStride, 0);
    _preparedLengths.assign(_items.size(), 0);
    _preparedMavlink1 = mavlink1;
    // In MAVLink 1 the sequence byte follows the start marker and the length, at index 2; MAVLink
    // 2 puts two flag bytes before it, which makes it index 4.
    _preparedSeqOffset = mavlink1 ? 2 : 4;
    for (size_t seq = 0; seq < _items.size(); ++seq) {
        mavlink_message_t outgoing{};
        // Copying the struct as the payload relies on its fields being packed in wire order and on
        // a little-endian host.
        std::memcpy(_MAV_PAYLOAD_NON_CONST(&outgoing), &_items[seq], MAVLINK_MSG_ID_MISSION_ITEM_INT_LEN);
        outgoing.msgid = MAVLINK_MSG_ID_MISSION_ITEM_INT;
        if (mavlink_finalize_message_buffer(&outgoing, _ids.stationId, _ids.stationCompId, &packing, MAVLINK_MSG_ID_MISSION_ITEM_INT_MIN_LEN,
                                            MAVLINK_MSG_ID_MISSION_ITEM_INT_LEN, MAVLINK_MSG_ID_MISSION_ITEM_INT_CRC, _items[seq].target_system)
            == 0) {
            return false;
        }
        uint8_t frame[MAVLINK_MAX_PACKET_LEN];
        const uint16_t length = mavlink_msg_to_send_buffer(frame, &outgoing);
        // A longer frame would run into the next item's slot. With a stride of 50 bytes, item 3
        // owns bytes 150 to 199.
        if ((length == 0) || (length > preparedStride)) {
            return false;
        }
        std::memcpy(&_prepared[seq * preparedStride], frame, length);
        // MAVLink 2 drops trailing zero bytes of the payload, so frames differ in length and the
        // real one has to be kept per item.
        _preparedLengths[seq] = uint8_t(length);
    }
    // Lets the resize in _preparedFrame stay within memory already held while the buffer is not
    // shared.
    _reply.reserve(qsizetype(preparedStride));
    return true;
}

bool PlanTransferAnswer::_preparedFitChannel(bool sameVersion) const
{
    // The channel may have begun signing, or turned to the other MAVLink version, since.
    const mavlink_status_t *status = mavlink_get_channel_status(_ids.channel);
    // Prepared frames carry no signature, so a signing setup rules them out. The pointer is loaded
    // atomically because another thread may set it while this one reads.
    return status && !std::atomic_ref<mavlink_signing_t *>(const_cast<mavlink_status_t *>(status)->signing).load(std::memory_order_acquire)
           && (!sameVersion || (((status->flags & MAVLINK_STATUS_FLAG_OUT_MAVLINK1) != 0) == _preparedMavlink1));
}

// The caller holds _mutex, has checked seq against _count and has just seen _preparedFitChannel
// succeed; the channel status is not tested for null again.
const QByteArray &PlanTransferAnswer::_preparedFrame(int seq)
{
    const uint8_t *frame = &_prepared[size_t(seq) * preparedStride];
    const uint8_t length = _preparedLengths[size_t(seq)];
    _reply.resize(length);
    // data() detaches if the previous answer is still shared, so writing here does not change
    // bytes already handed out.
    auto *bytes = reinterpret_cast<uint8_t *>(_reply.data());
    std::memcpy(bytes, frame, length);
    mavlink_status_t *status = mavlink_get_channel_status(_ids.channel);
    // The addition returns the old value and advances the channel's own counter in one step, so
    // two atomic senders cannot take the same number. The byte wraps from 255 to 0.
    bytes[_preparedSeqOffset] = std::atomic_ref<uint8_t>(status->current_tx_seq).fetch_add(1, std::memory_order_relaxed);
    // The checksum covers the header after the start marker and the payload, then CRC_EXTRA.
    const uint8_t covered = uint8_t(length - MAVLINK_NUM_CHECKSUM_BYTES);
    // For a 50-byte frame covered is 48: the 47 bytes at indexes 1 to 47 are summed, and the
    // result goes to indexes 48 and 49, low byte first.
    uint16_t checksum = X25_INIT_CRC;
    crc_accumulate_buffer(&checksum, reinterpret_cast<const char *>(bytes + 1), covered - 1);
    crc_accumulate(MAVLINK_MSG_ID_MISSION_ITEM_INT_CRC, &checksum);
    bytes[covered] = uint8_t(checksum & 0xFF);
    bytes[covered + 1] = uint8_t(checksum >> 8);
    return _reply;
}

void PlanTransferAnswer::disarm()
{
    QMutexLocker locker(&_mutex);
    // An answer() in progress holds the mutex, so once disarm() returns no further frame is
    // answered until the next arming. _sentCount is a running total and stays.
    _mode = Mode::Idle;
    _items.clear();
    _prepared.clear();
    _preparedLengths.clear();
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
    // The target field has 8 bits, so a larger station ID is compared as 255: with station ID 300,
    // a frame for system 255 matches.
    const bool systemMatches = (targetSystem == 0) || (targetSystem == std::min<uint32_t>(_ids.stationId, 255));
    const bool componentMatches = (targetComponent == 0) || (targetComponent == _ids.stationCompId);
    return systemMatches && componentMatches;
}

QByteArray PlanTransferAnswer::answer(const mavlink_message_t &message)
{
    // Sorted out before locking, so that other traffic on the reading thread does not wait for the
    // GUI thread.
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
        _notedLast = Noted::Count;
        return frameBytes(outgoing);
    }
    (void) mavlink_msg_mission_request_int_pack_chan(_ids.stationId, _ids.stationCompId, _ids.channel, &outgoing, targetSystem,
                                                     MAV_COMP_ID_AUTOPILOT1, 0, _ids.planType);
    _countNote = count.count;
    // Moving on here, without waiting for armDownload, lets item 0 be answered even if it arrives
    // before the GUI thread has seen the count.
    _mode = Mode::Download;
    _inFlight = 0;
    _count = count.count;
    ++_sentCount;
    _notedLast = Noted::Count;
    return frameBytes(outgoing);
}

QByteArray PlanTransferAnswer::_answerItem(const mavlink_message_t &message)
{
    // _inFlight is -1 when no item is expected. A full note queue means no answer at all, since an
    // answer without a note would be sent again by the manager.
    if ((_inFlight < 0) || (_inFlight >= _count) || (_itemNotes.size() >= maxNoted)) {
        return {};
    }
    mavlink_mission_item_int_t item;
    mavlink_msg_mission_item_int_decode(&message, &item);
    // Requiring exactly the item in flight leaves duplicates and items out of order unanswered,
    // and they do not advance the download.
    if (!_addressedToStation(message, item.target_system, item.target_component) || (item.mission_type != _ids.planType)
        || (item.seq != _inFlight)) {
        return {};
    }
    const uint8_t targetSystem = static_cast<uint8_t>(std::min<uint32_t>(_ids.vehicleId, 255));
    mavlink_message_t outgoing{};
    const int next = _inFlight + 1;
    // With _count 3, item 1 leads to the request for 2 and the note {1, 2}. Item 2 makes next 3,
    // so the ACK goes out, the note is {2, ackSent} and _inFlight becomes -1, which refuses later
    // items.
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
    _notedLast = Noted::Item;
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
    // Noted by the frame's key and not by sequence number, because the vehicle may ask for the
    // same item several times.
    _requestNotes.push_back(LinkEarlyAnswers::FrameKey::of(message));
    ++_sentCount;
    _notedLast = Noted::Request;
    // Tested for each request, since the channel can change in the middle of an upload; the
    // fallback below packs with the channel's state as it is now.
    if (!_preparedLengths.empty() && _preparedFitChannel()) {
        return _preparedFrame(seq);
    }
    mavlink_message_t outgoing{};
    (void) mavlink_msg_mission_item_int_encode_chan(_ids.stationId, _ids.stationCompId, _ids.channel, &outgoing, &_items[size_t(seq)]);
    return frameBytes(outgoing);
}

bool PlanTransferAnswer::takeSentForCount(int count)
{
    QMutexLocker locker(&_mutex);
    // An empty note equals no count, and a note for another count is dropped as well.
    const bool sent = (_countNote == count);
    _countNote.reset();
    return sent;
}

std::optional<int> PlanTransferAnswer::takeSentForItem(int seq)
{
    QMutexLocker locker(&_mutex);
    // With notes 3 to 4, 4 to 5 and 5 to 6, taking item 4 returns 5 and leaves just the last note.
    // When nothing matches, the notes stay as they are.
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
    // Finds the oldest match, so equal requests are taken in one after the other.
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

void PlanTransferAnswer::unsent()
{
    QMutexLocker locker(&_mutex);
    // Tells whether the note was still there; an answer the manager has already taken in, or that
    // a new arming cleared, stays in _sentCount.
    bool forgot = false;
    switch (_notedLast) {
    case Noted::Count:
        forgot = _countNote.has_value();
        _countNote.reset();
        break;
    case Noted::Item:
        // Taking in a note also erases the older ones, so if the latest was taken the queue is
        // empty and pop_back cannot hit a different answer.
        forgot = !_itemNotes.empty();
        if (forgot) {
            _itemNotes.pop_back();
        }
        break;
    case Noted::Request:
        forgot = !_requestNotes.empty();
        if (forgot) {
            _requestNotes.pop_back();
        }
        break;
    case Noted::Nothing:
        break;
    }
    if (forgot) {
        --_sentCount;
    }
    // Makes a second call without an answer in between do nothing.
    _notedLast = Noted::Nothing;
}
