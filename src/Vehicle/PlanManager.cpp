/*
 * Runs the MAVLink mission protocol for one plan type of one vehicle: download, upload and clear.
 * One transaction runs at a time; within it _expectedAck names the message awaited and _ackTimer
 * limits the wait. The handlers consume the wait, update the lists of pending sequence numbers and
 * send the next step, while a timeout repeats the step or fails the transaction. Success and
 * failure both lead to _endTransaction, which clears the state and emits the result. Replies may
 * also go out as a frame is read, and the handlers then register them instead of sending again.
 */
#include "PlanManager.h"

#include "FirmwarePlugin.h"
#include "MAVLinkProtocol.h"
#include "MissionCommandTree.h"
#include "MissionItem.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"
#include "MOXNumberText.h"

#include <QtCore/QPointer>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(PlanManagerLog, "PlanManager.PlanManager")

namespace PlanManagerDetail {

// Latitude and longitude travel as degrees * 1e7 (rounded, so that a coordinate survives any
// number of download/upload cycles); in MAV_FRAME_MISSION they are plain numbers. A value that is
// not set (NaN) travels as INT32_MAX, MAVLink's "unused" marker, and comes back as NaN.
int32_t encodeCoordinate(double value, bool scaled)
{
    // Infinity is treated like NaN here, so both arrive as "not set" on the other side.
    if (!std::isfinite(value)) {
        return std::numeric_limits<int32_t>::max();
    }
    // In a global frame 47.3977419 degrees becomes 473977419; truncating instead could lose one
    // unit per cycle, because the product is seldom an exact integer. In MAV_FRAME_MISSION a value
    // of 12.9 goes out as 12.
    const double wire = scaled ? std::round(value * 1e7) : std::trunc(value);
    constexpr double low = std::numeric_limits<int32_t>::min();
    // The upper limit is 2147483646, one below INT32_MAX, so a finite value that is too large
    // cannot turn into the "unused" marker. A longitude of 180 degrees gives 1800000000 and fits.
    constexpr double high = std::numeric_limits<int32_t>::max() - 1.0;
    return static_cast<int32_t>(std::clamp(wire, low, high));
}

double decodeCoordinate(int32_t value, bool scaled)
{
    if (value == std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return scaled ? value * 1e-7 : static_cast<double>(value);
}

} // namespace PlanManagerDetail

using namespace PlanManagerDetail;

PlanManager::PlanManager(Vehicle *vehicle, MAV_MISSION_TYPE planType)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _planType(planType)
{
    // Single shot, because each wait is started on its own by _startAckTimeout(); a repeating
    // timer would fire again after the transaction had failed.
    _ackTimer.setSingleShot(true);
    (void) connect(&_ackTimer, &QTimer::timeout, this, &PlanManager::_ackTimeout);
}

PlanManager::~PlanManager()
{
    // (Not _setEarlyAnswers: the vehicle may be mid-destruction, its counters gone.)
    _earlyAnswerHold.release();
    // Both holds go before the items are deleted: the early-answer callback uses this object and
    // reads _writeItems.
    _transferAnswerHold.release();
    qDeleteAll(_missionItems);
    qDeleteAll(_writeItems);
}

QString PlanManager::_prefix() const
{
    switch (_planType) {
    case MAV_MISSION_TYPE_MISSION: return QStringLiteral("T:Mission");
    case MAV_MISSION_TYPE_FENCE: return QStringLiteral("T:GeoFence");
    case MAV_MISSION_TYPE_RALLY: return QStringLiteral("T:Rally");
    default:
        qCWarning(PlanManagerLog) << "Unknown plan type" << _planType;
        return QStringLiteral("T:Unknown");
    }
}

void PlanManager::setAckTimeouts(int itemTimeoutMs, int otherTimeoutMs)
{
    // A wait that is already running keeps its old length; the new values count from the next
    // _startAckTimeout().
    _itemAckTimeoutMs = itemTimeoutMs;
    _otherAckTimeoutMs = otherTimeoutMs;
}

bool PlanManager::_sendHomeAsFirstItem() const
{
    // Without a firmware plugin the answer is false, so a mission is then uploaded without its
    // first item and its jump targets are renumbered.
    return _vehicle->firmwarePlugin() && _vehicle->firmwarePlugin()->missionHasHomeItem();
}

uint8_t PlanManager::_targetSystem() const
{
    // The target field of the wire format is one byte, so an id of 300 is sent as 255 instead of
    // wrapping around to 44.
    return static_cast<uint8_t>(std::min<uint>(_vehicle->id(), 255));
}

bool PlanManager::_send(const char *operation, const Packer &packer)
{
    return _vehicle->sendStationMessage(operation, packer);
}

void PlanManager::_setTransactionInProgress(TransactionType_t type)
{
    if (_transaction != type) {
        qCDebug(PlanManagerLog) << _prefix() << "_setTransactionInProgress" << type;
        _transaction = type;
        // The holds are set up before the signal and before the caller sends its first frame, so
        // even the first reply can be answered early. Any type other than a read or a write takes
        // them down.
        _setEarlyAnswers((type == ReadTransaction) || (type == WriteTransaction));
        emit inProgressChanged(type != NoTransaction);
    }
}

void PlanManager::_startAckTimeout(AckType_t ack)
{
    // One wait exists at a time. Starting it again replaces the awaited type and restarts the
    // timer, so each step that expects a reply has to end here.
    _expectedAck = ack;
    _ackTimer.start((ack == AckItem) ? _itemAckTimeoutMs : _otherAckTimeoutMs);
}

bool PlanManager::_checkForExpectedAck(AckType_t type)
{
    // A match consumes the wait: the timer stops and nothing is expected any more. A caller that
    // goes on with the transfer must start a new wait, or the transfer would hang without a
    // timeout. On a mismatch the running wait is left untouched.
    if (_expectedAck == type) {
        _expectedAck = AckNone;
        _ackTimer.stop();
        return true;
    }
    if (_expectedAck != AckNone) {
        qCDebug(PlanManagerLog) << _prefix()
                                << QStringLiteral("Out of sequence ack %1 expected:received %2:%3")
                                       .arg(_prefix(), _ackTypeToString(_expectedAck), _ackTypeToString(type));
    }
    return false;
}

void PlanManager::_clearMissionItems()
{
    qDeleteAll(_missionItems);
    _missionItems.clear();
}

void PlanManager::_deleteWriteItems()
{
    qDeleteAll(_writeItems);
    _writeItems.clear();
}

// ---- read ----

void PlanManager::loadFromVehicle()
{
    if (_vehicle->isOfflineEditingVehicle()) {
        return;
    }
    if (inProgress()) {
        qCDebug(PlanManagerLog) << QStringLiteral("loadFromVehicle %1 called while transaction in progress").arg(_prefix());
        return;
    }
    qCDebug(PlanManagerLog) << "loadFromVehicle" << _prefix();
    _retryCount = 0;
    // Has to come before _requestList(), which arms the link's answer when the hold is in place,
    // and the hold is taken in here.
    _setTransactionInProgress(ReadTransaction);
    _requestList();
}

void PlanManager::_announceProgress(double fraction)
{
    // A return to 0 is announced even when the step is small, and so is every 1.0; in between,
    // changes below progressStep are swallowed to spare the listeners.
    const bool start = (fraction <= 0) && (_progressShown != 0);
    if (start || (fraction >= 1.0) || (std::abs(fraction - _progressShown) >= progressStep)) {
        _progressShown = fraction;
        emit progressPctChanged(fraction);
    }
}

void PlanManager::_requestList()
{
    // A retry of the list request passes here as well, so items and indices of an earlier attempt
    // cannot mix with the new ones.
    _pendingReadSeqs.clear();
    _clearMissionItems();
    if (_transferAnswerHold.isHeld()) {
        // The count is answered with the first item's request as it is read.
        _transferAnswer->armList(_transferAnswerIds());
    }
    (void) _send("PlanManager::_requestList", [this](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_mission_request_list_pack_chan(systemId, compId, channel, message, _targetSystem(), MAV_COMP_ID_AUTOPILOT1,
                                                          _planType);
    });
    _startAckTimeout(AckCount);
}

void PlanManager::_handleMissionCount(const mavlink_message_t &message)
{
    mavlink_mission_count_t count;
    mavlink_msg_mission_count_decode(&message, &count);
    if (!_isForThisStation(message, count.target_system, count.target_component)) {
        return;
    }
    if (count.mission_type != _planType) {
        qCDebug(PlanManagerLog) << "_handleMissionCount" << _prefix() << "Incorrect mission_type received expected:actual" << _planType
                                << count.mission_type;
        return;
    }
    if (!_checkForExpectedAck(AckCount)) {
        return;
    }
    // Retries are counted per step and not per transfer: each reply that moves the transfer on
    // gives the next step its full number of attempts.
    _retryCount = 0;
    qCDebug(PlanManagerLog) << "_handleMissionCount" << _prefix() << "count:" << count.count;
    if (count.count == 0) {
        // An empty plan is a valid result. There is no item to ask for, so the acknowledgement
        // closes the exchange and the read ends as a success with an empty list.
        if (_transferAnswer->takeSentForCount(0)) {
            // The link's reading thread acknowledged the empty plan already.
            _countSentAsRead();
        } else {
            _sendReadAck();
        }
        _endTransaction(true);
        return;
    }
    // A count of 3 gives the pending list 0, 1, 2. Its front is the item being asked for, and the
    // list runs empty when the last item has come.
    for (int seq = 0; seq < count.count; seq++) {
        _pendingReadSeqs.append(seq);
    }
    // Set before the next request, since arming the download answer passes it on, and used later
    // as the divisor of the progress.
    _readCount = count.count;
    if (_transferAnswer->takeSentForCount(count.count)) {
        // The link's reading thread asked for the first item already.
        _countSentAsRead();
        _startAckTimeout(AckItem);
        return;
    }
    _requestNextMissionItem();
}

void PlanManager::_requestNextMissionItem()
{
    if (_pendingReadSeqs.isEmpty()) {
        emit error(ErrorInternal, tr("Internal Error: Call to Vehicle _requestNextMissionItem with no more indices to read"));
        return;
    }
    // The index is read but not removed; _handleMissionItem() removes it when the item arrives. A
    // retry after a timeout therefore asks for the same item again.
    const uint16_t seq = static_cast<uint16_t>(_pendingReadSeqs.first());
    qCDebug(PlanManagerLog) << "_requestNextMissionItem" << _prefix() << "sequenceNumber:retry" << seq << _retryCount;
    // Armed before the request leaves, so the link can answer the item even if it arrives before
    // this method returns.
    _armDownloadAnswer(seq);
    _sendItemRequest(seq);
    _startAckTimeout(AckItem);
}

void PlanManager::_sendItemRequest(uint16_t seq)
{
    (void) _send("PlanManager::_requestNextMissionItem", [this, seq](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_mission_request_int_pack_chan(systemId, compId, channel, message, _targetSystem(), MAV_COMP_ID_AUTOPILOT1, seq,
                                                         _planType);
    });
}

void PlanManager::_setEarlyAnswers(bool on)
{
    // Everything from the previous transaction is taken down first, whether the new state is on or
    // off: the holds, the remembered early frame and the armed answer. A reply prepared for an old
    // plan must not go out in the next one.
    _earlyAnswerHold.release();
    _answeredEarly.reset();
    _transferAnswerHold.release();
    _transferAnswer->disarm();
    // Picks up frames the link sent since the last tally, including those of a transfer that has
    // just ended.
    _countFramesSentByLink();
    if (!on || !_vehicle->vehicleLinkManager()) {
        return;
    }
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    const std::shared_ptr<PlanTransferAnswer> answer = _transferAnswer;
    // The lambdas capture the shared pointer and not this manager, so the answer object stays
    // alive for as long as the link may still call them.
    if (_transferAnswerHold.hold(
            link, [answer](const mavlink_message_t &message) { return answer->answer(message); }, {}, {}, [answer]() { answer->unsent(); })) {
        return;
    }
    // A link that reads on this thread (or signs): answered as the frame is handed on.
    _earlyAnswerHold.hold(link, [this](const mavlink_message_t &message) { return _answerEarly(message); });
}

PlanTransferAnswer::Ids PlanManager::_transferAnswerIds() const
{
    PlanTransferAnswer::Ids ids;
    ids.vehicleId = _vehicle->id();
    ids.vehicleCompId = static_cast<uint8_t>(_vehicle->defaultComponentId());
    ids.stationId = MAVLinkProtocol::getSystemId();
    ids.stationCompId = static_cast<uint8_t>(MAVLinkProtocol::getComponentId());
    // With no primary link the channel falls back to 0, so the ids can be filled in at any time.
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager() ? _vehicle->vehicleLinkManager()->primaryLink() : SharedLinkInterfacePtr();
    ids.channel = link ? link->mavlinkChannel() : 0;
    ids.planType = static_cast<uint8_t>(_planType);
    return ids;
}

void PlanManager::_armDownloadAnswer(int seq)
{
    if (_transferAnswerHold.isHeld()) {
        _transferAnswer->armDownload(_transferAnswerIds(), seq, _readCount);
    }
}

void PlanManager::_armUploadAnswer()
{
    if (!_transferAnswerHold.isHeld()) {
        return;
    }
    // All frames are built on this side and ahead of the requests, so the armed answer works on
    // plain frames and does not touch MissionItem objects, which this manager owns and may delete.
    std::vector<mavlink_mission_item_int_t> frames;
    frames.reserve(size_t(_writeItems.count()));
    for (int seq = 0; seq < _writeItems.count(); ++seq) {
        frames.push_back(_itemFrame(seq));
    }
    _transferAnswer->armUpload(_transferAnswerIds(), std::move(frames));
}

bool PlanManager::_takeSentForItem(int seq, int step)
{
    // The step is the index that should have been asked for next, or ackSent after the last item.
    // For item 4 of a longer plan the answer matches when the link has already requested item 5;
    // any other result makes the caller send the step itself.
    const std::optional<int> sent = _transferAnswer->takeSentForItem(seq);
    if (!sent || (*sent != step)) {
        // Not what the manager sends now (nothing, or its plan moved meanwhile): it sends itself.
        return false;
    }
    _countSentAsRead();
    return true;
}

bool PlanManager::_takeSentForRequest(const mavlink_message_t &message)
{
    if (!_transferAnswer->takeSentForRequest(LinkEarlyAnswers::FrameKey::of(message))) {
        return false;
    }
    _countSentAsRead();
    return true;
}

void PlanManager::_countSentAsRead()
{
    ++_stepsSentAsRead;
    _countFramesSentByLink();
}

void PlanManager::_countFramesSentByLink()
{
    // Every frame the rule sent, the ones the manager did not take in as well.
    const int sent = _transferAnswer->sentCount();
    // sentCount() is a running total, so the difference is what is new: with 7 frames sent and 5
    // counted so far, 2 are added to the vehicle's counter.
    _vehicle->countMessagesSentByLink(uint(sent - _framesSentByLinkCounted));
    _framesSentByLinkCounted = sent;
}

bool PlanManager::_answerEarly(const mavlink_message_t &message)
{
    // The same checks as the message path's and the handlers' before they send: the vehicle's
    // own component, addressed to this station, this plan type, the step awaited. One frame at a
    // time is answered early: until it has come the usual way, a second one (a duplicate read in
    // the same go) is left to the usual way.
    if (_answeredEarly || (message.sysid != _vehicle->id()) || (message.compid != _vehicle->defaultComponentId())) {
        return false;
    }
    switch (message.msgid) {
    case MAVLINK_MSG_ID_MISSION_ITEM_INT: {
        // With fewer than two indices pending, the arriving item is the last one. It calls for the
        // acknowledgement instead of another request, and that is left to _handleMissionItem().
        if ((_transaction != ReadTransaction) || (_expectedAck != AckItem) || (_pendingReadSeqs.size() < 2)) {
            return false;
        }
        mavlink_mission_item_int_t in;
        mavlink_msg_mission_item_int_decode(&message, &in);
        if (!_isForThisStation(message, in.target_system, in.target_component) || (in.mission_type != _planType)
            || (in.seq != _pendingReadSeqs.first())) {
            return false;
        }
        // The front index belongs to the item just read and is still in the list, so the one to
        // ask for is the second. Neither the list nor the timer changes here; _handleMissionItem()
        // does that when the frame comes the usual way.
        _sendItemRequest(static_cast<uint16_t>(_pendingReadSeqs.at(1)));
        break;
    }
    case MAVLINK_MSG_ID_MISSION_REQUEST_INT:
    case MAVLINK_MSG_ID_MISSION_REQUEST: {
        if ((_transaction != WriteTransaction) || (_expectedAck != AckRequest)) {
            return false;
        }
        int seq = 0;
        bool asked = false;
        if (message.msgid == MAVLINK_MSG_ID_MISSION_REQUEST_INT) {
            mavlink_mission_request_int_t in;
            mavlink_msg_mission_request_int_decode(&message, &in);
            asked = _isForThisStation(message, in.target_system, in.target_component) && (in.mission_type == _planType);
            seq = in.seq;
        } else {
            mavlink_mission_request_t in;
            mavlink_msg_mission_request_decode(&message, &in);
            asked = _isForThisStation(message, in.target_system, in.target_component) && (in.mission_type == _planType);
            seq = in.seq;
        }
        if (!asked || (seq >= _writeItems.count())) {
            return false;
        }
        // Sends the bare item without starting a wait, because _handleMissionRequest() still has
        // to find AckRequest expected when it sees this request.
        _writeMissionItem(seq);
        break;
    }
    default:
        return false;
    }
    // The key is what the handler later compares through _takeAnsweredEarly(); without it the same
    // reply would go out a second time.
    _answeredEarly = LinkEarlyAnswers::FrameKey::of(message);
    return true;
}

bool PlanManager::_takeAnsweredEarly(const mavlink_message_t &message)
{
    // Consumed by the first match, so a repeat of the same frame later on is answered in the
    // normal way.
    if (_answeredEarly && (*_answeredEarly == LinkEarlyAnswers::FrameKey::of(message))) {
        _answeredEarly.reset();
        return true;
    }
    return false;
}

void PlanManager::_handleMissionItem(const mavlink_message_t &message)
{
    mavlink_mission_item_int_t in;
    mavlink_msg_mission_item_int_decode(&message, &in);
    if (!_isForThisStation(message, in.target_system, in.target_component)) {
        return;
    }
    if (in.mission_type != _planType) {
        qCDebug(PlanManagerLog) << "_handleMissionItem" << _prefix() << "Incorrect mission_type received expected:actual" << _planType
                                << in.mission_type;
        return;
    }

    const bool frameIsMission = (in.frame == MAV_FRAME_MISSION);
    // Decoded before the check of the expected message, since the home position taken from an
    // unrequested item 0 needs the values too.
    const double param5 = decodeCoordinate(in.x, !frameIsMission);
    const double param6 = decodeCoordinate(in.y, !frameIsMission);

    if (!_checkForExpectedAck(AckItem)) {
        if ((_vehicle->firmwareType() == MAV_AUTOPILOT_ARDUPILOTMEGA) && (in.seq == 0) && (_planType == MAV_MISSION_TYPE_MISSION)) {
            // ArduPilot announces its home position as item 0.
            if (std::isfinite(param5) && std::isfinite(param6)) {
                qCDebug(PlanManagerLog) << "_handleMissionItem ardupilotHomePositionUpdate";
                _vehicle->_setHomePosition(QGeoCoordinate(param5, param6, in.z));
            }
        } else {
            qCDebug(PlanManagerLog) << "_handleMissionItem" << _prefix() << "dropping spurious item seq:command:current" << in.seq << in.command
                                    << in.current;
        }
        return;
    }

    // Only the item asked for is taken, so the list keeps the vehicle's order; any other (a late
    // duplicate, a wrong sequence number) restarts the wait without counting a retry.
    const int seq = in.seq;
    // The check above has already cleared the wait and stopped the timer, so leaving without a new
    // one would stall the download. _retryCount stays as it is.
    if (_pendingReadSeqs.isEmpty() || (seq != _pendingReadSeqs.first())) {
        qCDebug(PlanManagerLog) << "_handleMissionItem" << _prefix()
                                << "mission item received item index which was not requested, disregarding:" << seq;
        _startAckTimeout(AckItem);
        return;
    }
    (void) _pendingReadSeqs.removeOne(seq);
    _retryCount = 0;
    // The next item is asked for before this one is taken in: the vehicle works on its answer
    // meanwhile.
    const bool last = _pendingReadSeqs.isEmpty();
    if (!last) {
        // When the request for the next item is already out, just its wait is started. Otherwise
        // _requestNextMissionItem() sends it and starts the wait itself.
        if (_takeSentForItem(seq, _pendingReadSeqs.first()) || _takeAnsweredEarly(message)) {
            _startAckTimeout(AckItem);
        } else {
            _requestNextMissionItem();
        }
    }

    int frame = in.frame;
    // The _INT frames differ from the plain ones in how the coordinates are coded. These are
    // degrees again by now, so the stored item gets the plain frame and an upload can scale them
    // anew.
    switch (frame) {
    case MAV_FRAME_GLOBAL_INT: frame = MAV_FRAME_GLOBAL; break;
    case MAV_FRAME_GLOBAL_RELATIVE_ALT_INT: frame = MAV_FRAME_GLOBAL_RELATIVE_ALT; break;
    case MAV_FRAME_GLOBAL_TERRAIN_ALT_INT: frame = MAV_FRAME_GLOBAL_TERRAIN_ALT; break;
    default: break;
    }
    auto *item = new MissionItem(seq, in.command, frame, in.param1, in.param2, in.param3, in.param4, param5, param6, in.z, in.autocontinue != 0,
                                 in.current != 0, this);
    // A vehicle without a home item numbers its plan from 0, while the station's list has home in
    // that place. A jump to vehicle item 3 is therefore stored as 4, and writeMissionItems() takes
    // the 1 off again.
    if ((item->command() == MAV_CMD_DO_JUMP) && !_sendHomeAsFirstItem()) {
        // Jump targets count the station's home item at 0.
        item->setParam1(std::trunc(item->param1()) + 1);
    }
    _missionItems.append(item);
    // The acknowledgement goes out once the last item is stored, and before _endTransaction() lets
    // the link's hold go.
    if (last && !_takeSentForItem(seq, PlanTransferAnswer::ackSent)) {
        _sendReadAck();
    }
    // Item 0 of 4 shows 0 and item 3 shows 0.75; the step to 1.0 comes from _endTransaction().
    _announceProgress(static_cast<double>(seq) / _readCount);
    if (last) {
        _endTransaction(true);
    }
}

void PlanManager::_sendReadAck()
{
    (void) _send("PlanManager::_sendReadAck", [this](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_mission_ack_pack_chan(systemId, compId, channel, message, _targetSystem(), MAV_COMP_ID_AUTOPILOT1,
                                                 MAV_MISSION_ACCEPTED, _planType, 0);
    });
}

// ---- write ----

void PlanManager::writeMissionItems(const QList<MissionItem *> &missionItems)
{
    // Nothing is sent for the offline-editing vehicle, and the items handed in are deleted here,
    // so the caller must not use them afterwards.
    if (_vehicle->isOfflineEditingVehicle()) {
        qDeleteAll(missionItems);
        return;
    }
    if (inProgress()) {
        qCDebug(PlanManagerLog) << QStringLiteral("writeMissionItems %1 called while transaction in progress").arg(_prefix());
        return;
    }
    // Items of an earlier write can still be here, because the end of a guided write leaves the
    // list alone.
    _deleteWriteItems();

    QList<MissionItem *> items = missionItems;
    for (MissionItem *item : std::as_const(items)) {
        item->setParent(this);
    }
    // Without a home item on the vehicle the station's home position (first in the list) stays
    // here; the numbering and the jump targets move down by one. An empty list has no home.
    if ((_planType == MAV_MISSION_TYPE_MISSION) && !_sendHomeAsFirstItem() && !items.isEmpty()) {
        delete items.takeFirst();
        // A list of home, A and B numbered 0, 1, 2 is sent as A = 0 and B = 1. A jump in it that
        // named item 2 now names 1, so it still points at B.
        for (MissionItem *item : std::as_const(items)) {
            item->setSequenceNumber(item->sequenceNumber() - 1);
            if (item->command() == MAV_CMD_DO_JUMP) {
                item->setParam1(std::trunc(item->param1()) - 1);
            }
        }
    }
    if (items.count() > maxItemCount) {
        // Told before the list is let go of: its items are gone by the time the answer is seen.
        _failOverlongWrite(items.count());
        qDeleteAll(items);
        return;
    }
    // Runs after the home item is gone, so the first item that is really sent carries the flag.
    for (int i = 0; i < items.count(); i++) {
        items[i]->setIsCurrentItem(i == 0);
    }
    _writeItems = items;
    _writeMissionItemsWorker();
}

bool PlanManager::refuseOverlongWrite(qsizetype count)
{
    // Predicts how many items a write would send, with the same rule for the home item as
    // writeMissionItems(). With home staying here, a list of maxItemCount + 1 entries is still
    // accepted.
    const bool homeStays = (_planType == MAV_MISSION_TYPE_MISSION) && !_sendHomeAsFirstItem() && (count > 0);
    const qsizetype sent = count - (homeStays ? 1 : 0);
    // A transaction in progress is not judged here and returns false. A result of true means that
    // the error and the end of the send have already been signalled.
    if (inProgress() || (sent <= maxItemCount)) {
        return false;
    }
    _failOverlongWrite(sent);
    return true;
}

void PlanManager::_failOverlongWrite(qsizetype count)
{
    const QString text = tr("The plan has %1 items; a vehicle accepts at most %2. Send to Vehicle failed.").arg(count).arg(maxItemCount);
    qCWarning(PlanManagerLog) << _prefix() << text;
    // No transaction has started at this point, so the two signals are emitted directly instead of
    // through _endTransaction(). The argument true reports a failed send.
    emit error(ErrorInternal, text);
    emit sendComplete(true);
}

void PlanManager::_writeMissionItemsWorker()
{
    // Forgets the request of an earlier upload, so an error text does not name an item the vehicle
    // has not asked for in this one.
    _lastRequestedSeq = -1;
    _announceProgress(0);
    _pendingWriteSeqs.clear();
    for (int i = 0; i < _writeItems.count(); i++) {
        _pendingWriteSeqs.append(i);
    }
    _retryCount = 0;
    // The order matters: starting the transaction takes the hold, arming needs the hold, and the
    // count invites the first request, which should find the answer armed.
    _setTransactionInProgress(WriteTransaction);
    _armUploadAnswer();
    _writeMissionCount();
}

void PlanManager::_writeMissionCount()
{
    qCDebug(PlanManagerLog) << "_writeMissionCount" << _prefix() << "count:retry" << _writeItems.count() << _retryCount;
    const uint16_t count = static_cast<uint16_t>(_writeItems.count());
    (void) _send("PlanManager::_writeMissionCount", [this, count](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_mission_count_pack_chan(systemId, compId, channel, message, _targetSystem(), MAV_COMP_ID_AUTOPILOT1, count,
                                                   _planType, 0);
    });
    // The vehicle answers the count with a request for an item. For an empty plan it has nothing
    // to request, and the same wait is ended by its MISSION_ACK.
    _startAckTimeout(AckRequest);
}

void PlanManager::_handleMissionRequest(const mavlink_message_t &message)
{
    const PlanTransferAnswer::ItemRequest request = PlanTransferAnswer::readItemRequest(message);
    const uint8_t missionType = request.missionType;
    const int seq = request.seq;
    if (!_isForThisStation(message, request.targetSystem, request.targetComponent)) {
        return;
    }
    if (missionType != _planType) {
        qCDebug(PlanManagerLog) << "_handleMissionRequest" << _prefix() << "Incorrect mission_type received expected:actual" << _planType
                                << missionType;
        return;
    }
    if (!_checkForExpectedAck(AckRequest)) {
        return;
    }
    const int count = static_cast<int>(_writeItems.count());
    // With 5 items the vehicle may ask for 0 to 4. A request for 5 ends the upload at once, before
    // the index could reach the list.
    if (seq >= count) {
        _fail(ErrorRequestRange, tr("Vehicle requested item outside range, count:request %1:%2. Send to Vehicle failed.").arg(count).arg(seq));
        return;
    }
    _retryCount = 0;
    _lastRequestedSeq = seq;
    // The vehicle sets the pace and may ask twice, for example when an item was lost on the way. A
    // repeat is answered like a first request; the pending list just records which items were
    // asked for at least once.
    if (!_pendingWriteSeqs.removeOne(seq)) {
        qCDebug(PlanManagerLog) << "_handleMissionRequest" << _prefix() << "sequence number requested which has already been sent, sending again:"
                                << seq;
    }
    // The item goes out first (unless it went out as the request was read); the progress shown
    // follows.
    if (_takeSentForRequest(message) || _takeAnsweredEarly(message)) {
        _startAckTimeout(AckRequest);
    } else {
        _sendMissionItem(seq);
    }
    _announceProgress(static_cast<double>(seq) / count);
}

void PlanManager::_sendMissionItem(int seq)
{
    _writeMissionItem(seq);
    _startAckTimeout(AckRequest);
}

// Sends without touching the wait, which is what _answerEarly() needs; _sendMissionItem() adds the
// timer for the normal path and for retries.
void PlanManager::_writeMissionItem(int seq)
{
    const mavlink_mission_item_int_t out = _itemFrame(seq);
    (void) _send("PlanManager::_sendMissionItem", [&out](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_mission_item_int_encode_chan(systemId, compId, channel, message, &out);
    });
}

mavlink_mission_item_int_t PlanManager::_itemFrame(int seq) const
{
    const MissionItem *item = _writeItems.at(seq);
    mavlink_mission_item_int_t out{};
    const bool frameIsMission = (item->frame() == MAV_FRAME_MISSION);
    out.param1 = static_cast<float>(item->param1());
    out.param2 = static_cast<float>(item->param2());
    out.param3 = static_cast<float>(item->param3());
    out.param4 = static_cast<float>(item->param4());
    out.x = encodeCoordinate(item->param5(), !frameIsMission);
    out.y = encodeCoordinate(item->param6(), !frameIsMission);
    // Altitude travels as a float in the item's own unit, unlike the two coordinates above, which
    // are scaled integers.
    out.z = static_cast<float>(item->param7());
    // The number on the wire is the position in _writeItems and not the item's own sequence
    // number, so it matches what the vehicle asks for.
    out.seq = static_cast<uint16_t>(seq);
    out.command = static_cast<uint16_t>(item->command());
    out.target_system = _targetSystem();
    out.target_component = MAV_COMP_ID_AUTOPILOT1;
    out.frame = static_cast<uint8_t>(item->frame());
    out.current = (seq == 0) ? 1 : 0;
    out.autocontinue = item->autoContinue() ? 1 : 0;
    out.mission_type = _planType;
    return out;
}

// ---- remove all ----

void PlanManager::removeAll()
{
    if (inProgress()) {
        return;
    }
    qCDebug(PlanManagerLog) << QStringLiteral("removeAll %1").arg(_prefix());
    // The local list is emptied before the vehicle has confirmed anything, so it stays empty even
    // if the removal then fails.
    _clearMissionItems();
    if (_planType == MAV_MISSION_TYPE_MISSION) {
        _currentIndex = -1;
        _lastCurrentIndex = -1;
        emit currentIndexChanged(-1);
        emit lastCurrentIndexChanged(-1);
    }
    _retryCount = 0;
    _setTransactionInProgress(RemoveAllTransaction);
    _removeAllWorker();
}

void PlanManager::_removeAllWorker()
{
    // Also the entry point for a retry, which sends the clear command again and starts a new wait;
    // _retryCount is left to the callers.
    _announceProgress(0);
    (void) _send("PlanManager::_removeAllWorker", [this](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_mission_clear_all_pack_chan(systemId, compId, channel, message, _targetSystem(), MAV_COMP_ID_AUTOPILOT1, _planType);
    });
    _startAckTimeout(AckClearAll);
}

// ---- acknowledgements ----

void PlanManager::_handleMissionAck(const mavlink_message_t &message)
{
    mavlink_mission_ack_t ack;
    mavlink_msg_mission_ack_decode(&message, &ack);
    if (!_isForThisStation(message, ack.target_system, ack.target_component)) {
        return;
    }
    if (ack.mission_type != _planType) {
        qCDebug(PlanManagerLog) << "_handleMissionAck" << _prefix() << "Incorrect mission_type received expected:actual" << _planType
                                << ack.mission_type;
        return;
    }
    const auto result = static_cast<MAV_MISSION_RESULT>(ack.type);
    // Returns before the wait is touched, so the transfer goes on and the timer still guards it if
    // the vehicle really has stopped.
    if ((_vehicle->firmwareType() == MAV_AUTOPILOT_ARDUPILOTMEGA) && (result == MAV_MISSION_INVALID_SEQUENCE)) {
        qCDebug(PlanManagerLog) << "_handleMissionAck ArduPilot sending possibly bogus MAV_MISSION_INVALID_SEQUENCE";
        return;
    }

    // Saved because the check resets the member to AckNone. A MISSION_ACK can answer every kind of
    // request, so it consumes whatever wait is active, and the switch then decides by the saved
    // value.
    const AckType_t savedExpectedAck = _expectedAck;
    (void) _checkForExpectedAck(savedExpectedAck);

    switch (savedExpectedAck) {
    case AckNone:
        qCDebug(PlanManagerLog) << "Vehicle sent unexpected MISSION_ACK message, error:" << missionResultToString(result);
        break;
    case AckCount:
    case AckItem:
        // While a count or an item is awaited, the vehicle should send data. An acknowledgement in
        // its place is taken as a refusal, whatever result it carries.
        _fail(ErrorVehicleRejected, missionResultToString(result));
        break;
    case AckRequest:
        // Acceptance counts as success when every item has been asked for. If it comes earlier,
        // with items still pending, it ends in the last branch as a failed upload.
        if ((result == MAV_MISSION_ACCEPTED) && _pendingWriteSeqs.isEmpty()) {
            qCDebug(PlanManagerLog) << "_handleMissionAck write sequence complete" << _prefix();
            _endTransaction(true);
        } else if ((result == MAV_MISSION_ERROR) && _pendingWriteSeqs.isEmpty() && (_retryCount > 0)) {
            // _retryCount returns to 0 with each request, so a higher value with nothing pending
            // means that the last item was repeated to obtain a lost acknowledgement. The vehicle
            // may hold the complete plan and reject just the repeat, so the text sends the user to
            // verify it.
            _fail(ErrorProtocol, tr("Mission write could not be confirmed, the vehicle never acknowledged the final item. The mission may have "
                                    "been uploaded, load it from the vehicle to verify."));
        } else {
            _fail(ErrorVehicleRejected, missionResultToString(result));
        }
        break;
    case AckClearAll:
        if (result == MAV_MISSION_ACCEPTED) {
            _endTransaction(true);
        } else {
            _fail(ErrorVehicleRejected, tr("Vehicle remove all failed. Error: %1").arg(missionResultToString(result)));
        }
        break;
    case AckGuided:
        if (result == MAV_MISSION_ACCEPTED) {
            qCDebug(PlanManagerLog) << "_handleMissionAck" << _prefix() << "guided mode item accepted";
            _endTransaction(true, true);
        } else {
            // A guided item ends without sendComplete, so this error is the one signal that tells
            // the listener of the refusal.
            emit error(ErrorVehicleRejected, tr("Vehicle returned error: %1. Vehicle did not accept guided item.").arg(missionResultToString(result)));
            _endTransaction(false, true);
        }
        break;
    }
}

void PlanManager::_ackTimeout()
{
    // Counts the repeats and not the first attempt: with a limit of 3, a step would be sent four
    // times before the transaction fails.
    const auto retry = [this](const char *what) {
        if (_retryCount < maxRetries) {
            _retryCount++;
            qCDebug(PlanManagerLog) << QStringLiteral("Retrying %1 %2 retry Count").arg(_prefix(), QString::fromLatin1(what)) << _retryCount;
            return true;
        }
        return false;
    };

    switch (_expectedAck) {
    case AckNone:
        break;
    case AckCount:
        if (retry("REQUEST_LIST")) {
            _requestList();
        } else {
            _fail(ErrorRetriesExhausted, tr("Mission request list failed, maximum retries exceeded."));
        }
        break;
    case AckItem:
        if (retry("MISSION_REQUEST")) {
            _requestNextMissionItem();
        } else {
            _fail(ErrorRetriesExhausted, tr("Mission read failed, maximum retries exceeded."));
        }
        break;
    case AckRequest:
        // Item 0 still pending means that the vehicle has not begun to ask, so the count may have
        // been lost and is sent again.
        if (!_pendingWriteSeqs.isEmpty() && (_pendingWriteSeqs.first() == 0)) {
            if (retry("MISSION_COUNT")) {
                _writeMissionCount();
            } else {
                _fail(ErrorRetriesExhausted, tr("Mission write mission count failed, maximum retries exceeded."));
            }
        } else if (!_pendingWriteSeqs.isEmpty()) {
            // The vehicle began to ask for items and then stopped. Requests come from its side, so
            // there is no message for the station to repeat, and the upload fails without a retry.
            _expectedAck = AckNone;
            _fail(ErrorProtocol, tr("Vehicle did not request all items from ground station: %1").arg(_ackTypeToString(AckRequest)));
        } else if ((_planType == MAV_MISSION_TYPE_MISSION) && !_writeItems.isEmpty()) {
            // The final ack may have been lost: the vehicle answers a repeated last item with it.
            if (retry("final ack by resending last item,")) {
                _sendMissionItem(static_cast<int>(_writeItems.count()) - 1);
            } else {
                _fail(ErrorRetriesExhausted, tr("Mission write failed, maximum retries exceeded waiting for final ack."));
            }
        } else {
            // Reached for fence and rally plans and for an empty mission, where no repeat of a
            // last item is tried.
            _fail(ErrorProtocol, tr("Mission write failed, vehicle failed to send final ack."));
        }
        break;
    case AckClearAll:
        if (retry("MISSION_CLEAR_ALL")) {
            _removeAllWorker();
        } else {
            _fail(ErrorRetriesExhausted, tr("Mission remove all, maximum retries exceeded."));
        }
        break;
    case AckGuided:
        _expectedAck = AckNone;
        _fail(ErrorNoResponse, tr("Vehicle did not respond to mission item communication: %1").arg(_ackTypeToString(AckGuided)));
        break;
    }
}

void PlanManager::_fail(ErrorCode_t code, const QString &text)
{
    qCDebug(PlanManagerLog) << _prefix() << "error" << code << text;
    // The wait is cleared before the error is emitted, so a slot that runs an event loop, such as
    // a message box, cannot be met by another timeout of this transaction.
    _expectedAck = AckNone;
    _ackTimer.stop();
    // A listener of the error may delete the vehicle (and this manager) only later; guard anyway.
    const QPointer<PlanManager> guard(this);
    emit error(code, text);
    if (guard) {
        _endTransaction(false);
    }
}

void PlanManager::_endTransaction(bool success, bool guidedWrite)
{
    _ackTimer.stop();
    _expectedAck = AckNone;
    // A failed transaction announces 1.0 as well. That closes the progress display and makes the 0
    // of the next transaction count as a new start.
    _announceProgress(1.0);
    _pendingReadSeqs.clear();
    _pendingWriteSeqs.clear();

    // Kept in a local, because the next call resets the member. By the time the result signals go
    // out the manager is idle, so a listener may start the next transfer from them.
    const TransactionType_t transaction = _transaction;
    _setTransactionInProgress(NoTransaction);

    switch (transaction) {
    case ReadTransaction:
        // A partial download is dropped, and listeners are still told that the list changed, so
        // they read an empty list and not half a plan.
        if (!success) {
            _clearMissionItems();
        }
        emit newMissionItemsAvailable(false);
        emit loadComplete();
        break;
    case WriteTransaction:
        // A guided item is not the vehicle's plan, so the stored mission items and the current
        // index stay as they are.
        if (guidedWrite) {
            break;
        }
        if (success) {
            if (_planType == MAV_MISSION_TYPE_MISSION) {
                _currentIndex = -1;
                _lastCurrentIndex = -1;
                emit currentIndexChanged(-1);
                emit lastCurrentIndexChanged(-1);
            }
            _clearMissionItems();
            // The uploaded items become the known plan of the vehicle. Ownership moves with the
            // pointers, and the list they came from is cleared without deleting them; otherwise
            // the next write would delete items that are still in use.
            _missionItems = _writeItems;
            _writeItems.clear();
        } else {
            _deleteWriteItems();
        }
        emit sendComplete(!success);
        break;
    case RemoveAllTransaction:
        emit removeAllComplete(!success);
        break;
    case NoTransaction:
        break;
    }

    // The flag is cleared before the signal, so the end of one transaction answers a pending
    // resume once.
    if (_resumeMissionPending) {
        _resumeMissionPending = false;
        if (success) {
            emit resumeMissionReady();
        } else {
            emit resumeMissionUploadFail();
        }
    }
}

// ---- intake ----

bool PlanManager::_isForThisStation(const mavlink_message_t &message, uint8_t targetSystem, uint8_t targetComponent) const
{
    // Answers from another component of the same system, such as a camera with a plan of its own,
    // are not part of this transfer.
    if (message.compid != _vehicle->defaultComponentId()) {
        return false;
    }
    const int ourSystem = MAVLinkProtocol::getSystemId();
    const int ourComponent = MAVLinkProtocol::getComponentId();
    // A target of 0 is MAVLink's broadcast and is accepted. The station's id is limited to 255
    // because the field holds one byte and could not match a larger number.
    const bool systemMatches = (targetSystem == 0) || (targetSystem == std::min(ourSystem, 255));
    const bool componentMatches = (targetComponent == 0) || (targetComponent == ourComponent);
    if (!systemMatches || !componentMatches) {
        qCDebug(PlanManagerLog) << _prefix() << "ignoring message" << message.msgid << "addressed to" << targetSystem << targetComponent;
        return false;
    }
    return true;
}

bool PlanManager::takesMessage(uint32_t messageId)
{
    // Lets a caller sort out messages by id before handing them over. The ids from HEARTBEAT on
    // pass here although the dispatcher of this class has no case for them.
    switch (messageId) {
    // The transfer protocol.
    case MAVLINK_MSG_ID_MISSION_COUNT:
    case MAVLINK_MSG_ID_MISSION_ITEM_INT:
    case MAVLINK_MSG_ID_MISSION_REQUEST:
    case MAVLINK_MSG_ID_MISSION_REQUEST_INT:
    case MAVLINK_MSG_ID_MISSION_ACK:
    // The mission manager's current item and heartbeat.
    case MAVLINK_MSG_ID_HEARTBEAT:
    case MAVLINK_MSG_ID_MISSION_CURRENT:
    case MAVLINK_MSG_ID_HIGH_LATENCY:
    case MAVLINK_MSG_ID_HIGH_LATENCY2:
        return true;
    default:
        return false;
    }
}

void PlanManager::mavlinkMessageReceived(const mavlink_message_t &message)
{
    // Outside a transaction everything is dropped here, so the handlers can rely on one being
    // active.
    if (_transaction == NoTransaction) {
        return;
    }
    switch (message.msgid) {
    case MAVLINK_MSG_ID_MISSION_COUNT:
        _handleMissionCount(message);
        break;
    case MAVLINK_MSG_ID_MISSION_ITEM_INT:
        _handleMissionItem(message);
        break;
    case MAVLINK_MSG_ID_MISSION_REQUEST:
    case MAVLINK_MSG_ID_MISSION_REQUEST_INT:
        _handleMissionRequest(message);
        break;
    case MAVLINK_MSG_ID_MISSION_ACK:
        _handleMissionAck(message);
        break;
    default:
        break;
    }
}

// ---- texts ----

QString PlanManager::_ackTypeToString(AckType_t type)
{
    switch (type) {
    case AckNone: return QStringLiteral("No Ack");
    case AckCount: return QStringLiteral("MISSION_COUNT");
    case AckItem: return QStringLiteral("MISSION_ITEM");
    case AckRequest: return QStringLiteral("MISSION_REQUEST");
    case AckGuided: return QStringLiteral("Guided Mode Item");
    default:
        qCWarning(PlanManagerLog) << QStringLiteral("Fell off end of switch statement %1").arg(type);
        return QStringLiteral("MOX Internal Error");
    }
}

QString PlanManager::_lastRequestDetail(MAV_MISSION_RESULT result) const
{
    // Gives no detail before the first request of an upload (-1), nor once the write list is
    // empty, for example when a remembered index 7 meets a count of 0.
    if ((_lastRequestedSeq < 0) || (_lastRequestedSeq >= _writeItems.count())) {
        return QString();
    }
    const MissionItem *item = _writeItems.at(_lastRequestedSeq);
    QString detail = tr("Item #%1 Command: %2").arg(_lastRequestedSeq).arg(MissionCommandTree::instance()->friendlyName(item->command()));
    if (result == MAV_MISSION_UNSUPPORTED_FRAME) {
        detail += QLatin1Char(' ') + tr("Frame: %1").arg(item->frame());
    } else if ((result >= MAV_MISSION_INVALID_PARAM1) && (result <= MAV_MISSION_INVALID_PARAM7)) {
        // Relies on the seven INVALID_PARAM results being consecutive: MAV_MISSION_INVALID_PARAM3
        // gives index 2 and so the value of param3.
        const double params[7] = {item->param1(), item->param2(), item->param3(), item->param4(), item->param5(), item->param6(), item->param7()};
        detail += QLatin1Char(' ') + tr("Value: %1").arg(MOXNumberText::significant(params[result - MAV_MISSION_INVALID_PARAM1], QLocale::FloatingPointShortest));
    }
    return detail;
}

QString PlanManager::missionResultToString(MAV_MISSION_RESULT result) const
{
    QString text;
    switch (result) {
    case MAV_MISSION_ACCEPTED: text = tr("Mission accepted."); break;
    case MAV_MISSION_ERROR: text = tr("Unspecified error."); break;
    case MAV_MISSION_UNSUPPORTED_FRAME: text = tr("Coordinate frame is not supported."); break;
    case MAV_MISSION_UNSUPPORTED: text = tr("Command is not supported."); break;
    case MAV_MISSION_NO_SPACE: text = tr("Mission item exceeds storage space."); break;
    case MAV_MISSION_INVALID: text = tr("One of the parameters has an invalid value."); break;
    case MAV_MISSION_INVALID_PARAM1: text = tr("Param 1 invalid value."); break;
    case MAV_MISSION_INVALID_PARAM2: text = tr("Param 2 invalid value."); break;
    case MAV_MISSION_INVALID_PARAM3: text = tr("Param 3 invalid value."); break;
    case MAV_MISSION_INVALID_PARAM4: text = tr("Param 4 invalid value."); break;
    case MAV_MISSION_INVALID_PARAM5_X: text = tr("Param 5 invalid value."); break;
    case MAV_MISSION_INVALID_PARAM6_Y: text = tr("Param 6 invalid value."); break;
    case MAV_MISSION_INVALID_PARAM7: text = tr("Param 7 invalid value."); break;
    case MAV_MISSION_INVALID_SEQUENCE: text = tr("Received mission item out of sequence."); break;
    case MAV_MISSION_DENIED: text = tr("Not accepting any mission commands."); break;
    default:
        qCWarning(PlanManagerLog) << QStringLiteral("Fell off end of switch statement %1 %2").arg(_prefix()).arg(result);
        text = tr("Unknown error: %1.").arg(result);
        break;
    }
    // Names the item last requested, which is the one the vehicle most likely objects to. With no
    // such item the text stands alone.
    const QString detail = _lastRequestDetail(result);
    if (!detail.isEmpty()) {
        text += QLatin1Char(' ') + detail;
    }
    return text;
}
