/*
 * Pairs two independent answers for each request, the command's ack and the message itself, which
 * may come in either order. A heap record carries the request from requestMessage, through the
 * component's queue if that component is busy, into the active map, where _cmdResultHandler and
 * handleReceivedMessage each mark their half. Whichever of them completes the request or finds it
 * failed calls _removeInfo, which deletes the record and starts the next queued request. The
 * result handler runs only after that, so it can ask for the same message again. There is no
 * timer: overdue requests are found while other messages pass through.
 */
#include "RequestMessageCoordinator.h"

#include "MOXMAVLink.h"
#include "MavCommandQueue.h"
#include "Vehicle.h"

#include <atomic>

MOX_LOGGING_CATEGORY(RequestMessageCoordinatorLog, "Vehicle.RequestMessageCoordinator")

namespace {

/// How many coordinators (one per vehicle) wait for a message now. Every message of every vehicle
/// passes handleReceivedMessage; while none waits, it returns without loading the coordinator
/// itself, which with many vehicles is a cache miss per message.
std::atomic<int> coordinatorsWaiting{0};

// Counts only changes, so a coordinator adds at most 1 however many components it waits for. The
// first request gives (false, true) and adds 1, a request to a second component gives (true, true)
// and adds nothing, and the last removal gives (true, false) and takes 1 away. Code that fills or
// empties _activeRequests has to call this, or the count drifts and handleReceivedMessage may
// return early while a request still waits.
void noteWaiting(bool wasWaiting, bool isWaiting)
{
    if (wasWaiting != isWaiting) {
        (void) coordinatorsWaiting.fetch_add(isWaiting ? 1 : -1, std::memory_order_relaxed);
    }
}

} // namespace

RequestMessageCoordinator::RequestMessageCoordinator(Vehicle *vehicle, MavCommandQueue *commandQueue)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _commandQueue(commandQueue)
{
}

RequestMessageCoordinator::~RequestMessageCoordinator()
{
    // Besides freeing the records this takes the coordinator out of the shared count, which would
    // otherwise stay above 0 for the other vehicles.
    stop();
}

// For log output; an id that the MAVLink message table does not know appears as its number.
QString RequestMessageCoordinator::_messageName(int msgId)
{
    if (const mavlink_message_info_t *info = mavlink_get_message_info_by_id(static_cast<uint32_t>(msgId))) {
        return QString::fromLatin1(info->name);
    }
    return QString::number(msgId);
}

QString RequestMessageCoordinator::failureCodeToString(VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode)
{
    switch (failureCode) {
    case VehicleTypes::NoFailure:
        return QStringLiteral("No Failure");
    case VehicleTypes::CommandError:
        return QStringLiteral("Command Error");
    case VehicleTypes::CommandNotAcked:
        return QStringLiteral("Command Not Acked");
    case VehicleTypes::MessageNotReceived:
        return QStringLiteral("Message Not Received");
    case VehicleTypes::DuplicateRequest:
        return QStringLiteral("Duplicate Request");
    default:
        return QStringLiteral("Unknown (%1)").arg(static_cast<int>(failureCode));
    }
}

int RequestMessageCoordinator::waitingCoordinators()
{
    // Relaxed order is enough because the count is only compared with 0 and guards no other data.
    return coordinatorsWaiting.load(std::memory_order_relaxed);
}

// value() gives an empty map for an unknown component, so the answer is 0 and no entry is created.
// An entry made by operator[] would make _activeRequests look non-empty.
int RequestMessageCoordinator::activeCount(int compId) const
{
    return static_cast<int>(_activeRequests.value(compId).count());
}

int RequestMessageCoordinator::queueDepth(int compId) const
{
    return static_cast<int>(_queuedRequests.value(compId).count());
}

// Refuses, queues or sends, tested in that order. The duplicate test comes first so that a
// repeated pair does not slip into the queue behind its twin.
void RequestMessageCoordinator::requestMessage(VehicleTypes::RequestMessageResultHandler resultHandler, void *resultHandlerData,
                                               int compId, int messageId, float param1, float param2, float param3, float param4,
                                               float param5)
{
    qCDebug(RequestMessageCoordinatorLog) << "incoming request compId:msgId" << compId << _messageName(messageId) << "activeCount"
                                          << activeCount(compId) << "queueDepth" << queueDepth(compId);

    auto *info = new RequestMessageInfo;
    info->vehicle = _vehicle;
    info->coordinator = this;
    info->compId = compId;
    info->msgId = messageId;
    info->param1 = param1;
    info->param2 = param2;
    info->param3 = param3;
    info->param4 = param4;
    info->param5 = param5;
    info->resultHandler = resultHandler;
    info->resultHandlerData = resultHandlerData;

    // The record is in no table yet, so it is deleted directly. The handler is called before
    // requestMessage returns, so a caller must have its own state ready before it asks.
    if (_duplicate(compId, messageId)) {
        qCWarning(RequestMessageCoordinatorLog) << "failing exact duplicate compId:msgId" << compId << _messageName(messageId);
        const mavlink_message_t emptyMessage{};
        delete info;
        if (resultHandler) {
            (*resultHandler)(resultHandlerData, MAV_RESULT_FAILED, VehicleTypes::DuplicateRequest, emptyMessage);
        }
        return;
    }

    // Any active request to this component holds the new one back, whatever message it asks for;
    // _removeInfo sends it later.
    if (activeCount(compId) > 0) {
        _queuedRequests[compId].append(info);
        qCDebug(RequestMessageCoordinatorLog) << "queued request compId:msgId" << compId << _messageName(messageId) << "newQueueDepth"
                                              << queueDepth(compId);
        return;
    }
    _sendNow(info);
}

// Compares the message id only, not the parameters: while AVAILABLE_MODES with index 1 is active,
// a request for index 2 from the same component is a duplicate.
bool RequestMessageCoordinator::_duplicate(int compId, int msgId) const
{
    if (_activeRequests.value(compId).contains(msgId)) {
        qCDebug(RequestMessageCoordinatorLog) << "duplicate in active map - compId:msgId" << compId << _messageName(msgId);
        return true;
    }
    for (const RequestMessageInfo *queued : _queuedRequests.value(compId)) {
        if (queued->msgId == msgId) {
            qCDebug(RequestMessageCoordinatorLog) << "duplicate in queue - compId:msgId" << compId << _messageName(msgId);
            return true;
        }
    }
    return false;
}

void RequestMessageCoordinator::_sendNow(RequestMessageInfo *info)
{
    // Has to be read before the insertion below, after which the map is never empty.
    const bool wasWaiting = !_activeRequests.isEmpty();
    // Entered before the command goes out, because _cmdResultHandler ends a request through
    // _removeInfo, which looks it up here.
    _activeRequests[info->compId][info->msgId] = info;
    noteWaiting(wasWaiting, true);
    qCDebug(RequestMessageCoordinatorLog) << "sending now compId:msgId" << info->compId << _messageName(info->msgId) << "queueDepth"
                                          << queueDepth(info->compId);

    VehicleTypes::MavCmdAckHandlerInfo_s handlerInfo;
    handlerInfo.resultHandler = &RequestMessageCoordinator::_cmdResultHandler;
    handlerInfo.resultHandlerData = info;
    // The message id takes the first command parameter, so the request's param1 to param5 move up
    // to places 2 to 6. MAVLink message ids have at most 24 bits, which a float holds exactly.
    _commandQueue->sendWorker(false, false, &handlerInfo, info->compId, MAV_CMD_REQUEST_MESSAGE, MAV_FRAME_GLOBAL,
                              static_cast<float>(info->msgId), info->param1, info->param2, info->param3, info->param4, info->param5,
                              0.0f);
}

// Handles the outcome of the command. Anything but ACCEPTED ends the request at once; ACCEPTED
// ends it only if the message is already here and otherwise starts the wait for it.
void RequestMessageCoordinator::_cmdResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                                  VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    Q_UNUSED(compId);
    auto *info = static_cast<RequestMessageInfo *>(resultHandlerData);
    if (!info->vehicle) {
        qCDebug(RequestMessageCoordinatorLog) << "Vehicle destroyed before callback - skipping";
        delete info;
        return;
    }

    RequestMessageCoordinator *coordinator = info->coordinator;
    info->commandAckReceived = true;
    qCDebug(RequestMessageCoordinatorLog) << "ack for requestMessage compId:msgId" << info->compId << _messageName(info->msgId) << "ack"
                                          << MOXMAVLink::mavResultToString(ack.result) << "failureCode"
                                          << MavCommandQueue::failureCodeToString(failureCode);

    // Copied out because _removeInfo deletes the record before the handler is called.
    const VehicleTypes::RequestMessageResultHandler handler = info->resultHandler;
    void *handlerData = info->resultHandlerData;
    const int requestCompId = info->compId;
    const int requestMsgId = info->msgId;

    if (ack.result != MAV_RESULT_ACCEPTED) {
        VehicleTypes::RequestMessageResultHandlerFailureCode_t requestFailure = VehicleTypes::NoFailure;
        // Tells the caller why there is no message: a refusal by the component becomes
        // CommandError, silence becomes CommandNotAcked. The ack's own result is passed on beside
        // it.
        switch (failureCode) {
        case VehicleTypes::CommandResultOnly:
            requestFailure = VehicleTypes::CommandError;
            break;
        case VehicleTypes::NoResponseToCommand:
            requestFailure = VehicleTypes::CommandNotAcked;
            break;
        case VehicleTypes::DuplicateCommand:
            requestFailure = VehicleTypes::DuplicateRequest;
            break;
        }
        coordinator->_removeInfo(requestCompId, requestMsgId);
        const mavlink_message_t emptyMessage{};
        if (handler) {
            (*handler)(handlerData, static_cast<MAV_RESULT>(ack.result), requestFailure, emptyMessage);
        }
        return;
    }

    // The message overtook its ack and was stored by handleReceivedMessage. It is copied to the
    // stack since the stored one goes away with the record.
    if (info->messageReceived) {
        const mavlink_message_t message = info->message;
        coordinator->_removeInfo(requestCompId, requestMsgId);
        if (handler) {
            (*handler)(handlerData, MAV_RESULT_ACCEPTED, VehicleTypes::NoFailure, message);
        }
        return;
    }

    // The wait is timed from the ack, not from the request. Until this start the timer is invalid,
    // so a request still without its ack cannot time out in handleReceivedMessage.
    info->messageWaitElapsedTimer.start();
}

// The shared count says only that some coordinator waits; the test of the own map then decides for
// this one. A message that answers an active request is consumed by it, and any other message
// serves as the occasion to look for an overdue request.
void RequestMessageCoordinator::handleReceivedMessage(const mavlink_message_t &message)
{
    // Every message of the vehicle passes here: with nothing asked for, the request tables are
    // not even looked at.
    if ((coordinatorsWaiting.load(std::memory_order_relaxed) == 0) || _activeRequests.isEmpty()) {
        return;
    }
    const auto compIt = _activeRequests.constFind(message.compid);
    if (compIt != _activeRequests.constEnd()) {
        const auto infoIt = compIt.value().constFind(static_cast<int>(message.msgid));
        if (infoIt != compIt.value().constEnd()) {
            RequestMessageInfo *info = infoIt.value();
            if (message.msgid == MAVLINK_MSG_ID_AVAILABLE_MODES) {
                mavlink_available_modes_t availableModes;
                mavlink_msg_available_modes_decode(&message, &availableModes);
                const int requestedIndex = static_cast<int>(info->param1);
                // Modes share one message id, so the index has to match as well. With index 3
                // requested, a message for mode 2 is passed over and the request goes on waiting;
                // a requested index of 0 takes any mode.
                if ((requestedIndex != 0) && (requestedIndex != availableModes.mode_index)) {
                    qCDebug(RequestMessageCoordinatorLog) << "ignoring AVAILABLE_MODES for other mode - received:"
                                                          << availableModes.mode_index << "requested:" << requestedIndex;
                    return;
                }
            }

            // Kept in the record in case the ack is still to come. If the message arrives again
            // before the ack, the later copy replaces the earlier one.
            info->messageReceived = true;
            info->message = message;
            qCDebug(RequestMessageCoordinatorLog) << "message received - compId:msgId" << info->compId << _messageName(info->msgId)
                                                  << "activeCount" << activeCount(info->compId) << "queueDepth"
                                                  << queueDepth(info->compId);
            if (info->commandAckReceived) {
                const VehicleTypes::RequestMessageResultHandler handler = info->resultHandler;
                void *handlerData = info->resultHandlerData;
                _removeInfo(info->compId, info->msgId);
                if (handler) {
                    (*handler)(handlerData, MAV_RESULT_ACCEPTED, VehicleTypes::NoFailure, message);
                }
            }
            return;
        }
    }

    // Looks through all components, not just the sender's. The limit itself is still in time: with
    // 1000 ms, an elapsed 1000 passes and 1001 fails.
    for (auto it = _activeRequests.cbegin(); it != _activeRequests.cend(); ++it) {
        for (RequestMessageInfo *info : it.value()) {
            if (info->messageWaitElapsedTimer.isValid() && (info->messageWaitElapsedTimer.elapsed() > _messageWaitTimeoutMs)) {
                qCDebug(RequestMessageCoordinatorLog) << "request message timed out - compId:msgId" << info->compId
                                                      << _messageName(info->msgId) << "queueDepth" << queueDepth(info->compId);
                const VehicleTypes::RequestMessageResultHandler handler = info->resultHandler;
                void *handlerData = info->resultHandlerData;
                _removeInfo(info->compId, info->msgId);
                const mavlink_message_t emptyMessage{};
                if (handler) {
                    (*handler)(handlerData, MAV_RESULT_FAILED, VehicleTypes::MessageNotReceived, emptyMessage);
                }
                // _removeInfo may have erased or added map entries, so the iterators of both loops
                // must not be used again. Another overdue request is found with a later message.
                return;
            }
        }
    }
}

// Ends an active request: deletes its record, then lets the component's next request go. Pointers
// to the record are invalid afterwards, so callers first copy the handler and its data.
void RequestMessageCoordinator::_removeInfo(int compId, int msgId)
{
    auto compIt = _activeRequests.find(compId);
    if ((compIt == _activeRequests.end()) || !compIt.value().contains(msgId)) {
        qCWarning(RequestMessageCoordinatorLog) << "compId:msgId not found" << compId << msgId;
        return;
    }
    delete compIt.value().take(msgId);
    qCDebug(RequestMessageCoordinatorLog) << "removed active request compId:msgId" << compId << _messageName(msgId) << "remainingActive"
                                          << compIt.value().count();
    // An emptied inner map must go, since _activeRequests.isEmpty() stands for "nothing is
    // awaited" both here and in handleReceivedMessage.
    if (compIt.value().isEmpty()) {
        _activeRequests.erase(compIt);
        noteWaiting(true, !_activeRequests.isEmpty());
    }
    _sendNextFromQueue(compId);
}

// Sends the oldest waiting request, provided the component has none active.
void RequestMessageCoordinator::_sendNextFromQueue(int compId)
{
    if (activeCount(compId) > 0) {
        qCDebug(RequestMessageCoordinatorLog) << "active request still in progress for compId" << compId << "activeCount"
                                              << activeCount(compId);
        return;
    }
    auto queueIt = _queuedRequests.find(compId);
    if ((queueIt != _queuedRequests.end()) && !queueIt.value().isEmpty()) {
        RequestMessageInfo *info = queueIt.value().takeFirst();
        qCDebug(RequestMessageCoordinatorLog) << "dequeued next request compId:msgId" << compId << _messageName(info->msgId)
                                              << "remainingQueue" << queueIt.value().count();
        // The empty queue is erased before sending; info was taken out of it already and is owned
        // by the active map from _sendNow on.
        if (queueIt.value().isEmpty()) {
            _queuedRequests.erase(queueIt);
        }
        _sendNow(info);
        return;
    }
    qCDebug(RequestMessageCoordinatorLog) << "no queued request for compId" << compId;
    _queuedRequests.remove(compId);
}

void RequestMessageCoordinator::stop()
{
    for (const QMap<int, RequestMessageInfo *> &requests : std::as_const(_activeRequests)) {
        qDeleteAll(requests);
    }
    // Must precede clear(): afterwards the map is empty, and the coordinator's share of the count
    // would not be taken back.
    noteWaiting(!_activeRequests.isEmpty(), false);
    _activeRequests.clear();
    for (const QList<RequestMessageInfo *> &requests : std::as_const(_queuedRequests)) {
        qDeleteAll(requests);
    }
    _queuedRequests.clear();
}
