/*
 * Keeps a cache of the intervals that components report and sends the requests that fill or change
 * it. A MESSAGE_INTERVAL message handed to handleMessageInterval updates the cache and signals the
 * change, while requests and rate changes go out through the coordinator and the command queue,
 * each with a heap-allocated context for its answer. An accepted change leads to a fresh request,
 * whose result handler looks at failures alone and leaves the stored value to
 * handleMessageInterval. A pair whose request failed is remembered and not asked for again.
 */
#include "MessageIntervalManager.h"

#include "MavCommandQueue.h"
#include "RequestMessageCoordinator.h"
#include "Vehicle.h"

#include <QtCore/QPointer>
#include <QtCore/QtMath>

MOX_LOGGING_CATEGORY(MessageIntervalManagerLog, "Vehicle.MessageIntervalManager")

namespace MessageIntervalManagerDetail {

// Travels as a void pointer through the coordinator or the command queue and comes back to the
// static result handlers, which own it and delete it on every path. The QPointer turns null if the
// manager is destroyed before the answer comes.
struct CallbackContext {
    QPointer<MessageIntervalManager> manager;
    uint8_t compId = 0;
    uint16_t msgId = 0;
};

} // namespace MessageIntervalManagerDetail

using MessageIntervalManagerDetail::CallbackContext;

MessageIntervalManager::MessageIntervalManager(Vehicle *vehicle, MavCommandQueue *commandQueue, RequestMessageCoordinator *coordinator)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _commandQueue(commandQueue)
    , _coordinator(coordinator)
{
}

MessageIntervalManager::~MessageIntervalManager() = default;

int32_t MessageIntervalManager::rate(uint8_t compId, uint16_t msgId) const
{
    const Interval value = interval(compId, msgId);
    // A positive interval never reads as 0, which would mean "default rate".
    return (value.intervalUs > 0) ? qMax<int32_t>(1, static_cast<int32_t>(qRound(value.rateHz))) : value.intervalUs;
}

void MessageIntervalManager::handleMessageInterval(const mavlink_message_t &message)
{
    mavlink_message_interval_t payload;
    mavlink_msg_message_interval_decode(&message, &payload);
    Interval value;
    value.intervalUs = payload.interval_us;
    value.rateHz = (payload.interval_us > 0) ? (1000000.0 / payload.interval_us) : static_cast<double>(payload.interval_us);

    const uint8_t compId = static_cast<uint8_t>(message.compid);
    // Component 1 and message 33 give the key (1 << 16) | 33 = 65569, so two different pairs
    // cannot share a key.
    const quint32 key = _key(compId, payload.message_id);
    const auto it = _intervals.constFind(key);
    // A report that repeats the stored interval raises no signal. The lookup tests for presence,
    // so a first report of 0 is still stored and signalled, although a default Interval holds 0 as
    // well.
    if ((it != _intervals.cend()) && (it->intervalUs == value.intervalUs)) {
        return;
    }
    _intervals.insert(key, value);
    const int32_t reported = (value.intervalUs > 0) ? qMax<int32_t>(1, static_cast<int32_t>(value.rateHz)) : value.intervalUs;
    emit mavlinkMsgIntervalsChanged(compId, payload.message_id, reported);
}

void MessageIntervalManager::requestMessageInterval(uint8_t compId, uint16_t msgId)
{
    if (_unanswerable.contains(compId, msgId)) {
        return;
    }
    auto *context = new CallbackContext{QPointer<MessageIntervalManager>(this), compId, msgId};
    _coordinator->requestMessage(&MessageIntervalManager::_requestResult, context, compId, MAVLINK_MSG_ID_MESSAGE_INTERVAL,
                                 static_cast<float>(msgId));
}

void MessageIntervalManager::_requestResult(void *resultHandlerData, MAV_RESULT commandResult,
                                            VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                            const mavlink_message_t & /*message*/)
{
    auto *context = static_cast<CallbackContext *>(resultHandlerData);
    // A refused command and a request that failed in another way both mark the pair; nothing in
    // this class takes the mark away again.
    if (context->manager && ((commandResult != MAV_RESULT_ACCEPTED) || (failureCode != VehicleTypes::NoFailure))) {
        qCDebug(MessageIntervalManagerLog) << "MESSAGE_INTERVAL not available - compId:" << context->compId << "msgId:" << context->msgId;
        context->manager->_unanswerable.insert(context->compId, context->msgId);
    }
    delete context;
}

void MessageIntervalManager::setMessageInterval(uint8_t compId, uint16_t msgId, double rateHz)
{
    // 4 Hz becomes 1000000 / 4 = 250000 microseconds; 0 and -1 skip the division and go out
    // unchanged as special values.
    const float intervalUs = (rateHz <= 0.0) ? static_cast<float>(rateHz) : static_cast<float>(1000000.0 / rateHz);
    auto *context = new CallbackContext{QPointer<MessageIntervalManager>(this), compId, msgId};
    VehicleTypes::MavCmdAckHandlerInfo_s handlerInfo;
    handlerInfo.resultHandler = &MessageIntervalManager::_setResult;
    handlerInfo.resultHandlerData = context;
    _commandQueue->sendWorker(false, false, &handlerInfo, compId, MAV_CMD_SET_MESSAGE_INTERVAL, MAV_FRAME_GLOBAL,
                              static_cast<float>(msgId), intervalUs, 0, 0, 0, 0, 0);
}

void MessageIntervalManager::_setResult(void *resultHandlerData, int /*compId*/, const mavlink_command_ack_t &ack,
                                        VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    auto *context = static_cast<CallbackContext *>(resultHandlerData);
    if (context->manager && (ack.result == MAV_RESULT_ACCEPTED) && (failureCode == VehicleTypes::CommandResultOnly)) {
        context->manager->requestMessageInterval(context->compId, context->msgId);
    }
    delete context;
}
