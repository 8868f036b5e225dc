/*
 * Turns command requests into MAVLink messages and sees each one through to an answer or a
 * timeout. The send functions end in sendWorker, which checks the request, adds an entry to
 * _entries and has _sendFromList do the first send. From there either handleCommandAck matches an
 * acknowledgement to the entry, or the timer's _responseTimeoutCheck passes the overdue entry back
 * to _sendFromList, which resends it or gives up. Entries leave the list before their result is
 * reported, because callbacks may call back into the queue and change the list.
 * sendCommandWithFallback builds on the same path and remembers per command whether the vehicle
 * supports it.
 */
#include "MavCommandQueue.h"

#include "FirmwarePlugin.h"
#include "LinkInterface.h"
#include "MAVLinkProtocol.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"
#include "VehicleNotices.h"
#include "MOXNumberText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(MavCommandQueueLog, "Vehicle.MavCommandQueue")

namespace MavCommandQueueDetail {

// What the fallback result callback needs after the queue has forgotten the entry.
struct FallbackData
{
    // Weak, because the answer can arrive long after the request and the vehicle may be gone by
    // then.
    QPointer<Vehicle> vehicle;
    // The caller's wish to show errors. The queue entry itself is sent with showError false, so
    // this is where the wish survives.
    bool showError = false;
    std::function<void()> fallback;
};

// Builds the acknowledgement handed to a result callback when the vehicle sent none. The result is
// MAV_RESULT_FAILED; without withCommand the command field stays 0, so a callback must not rely on
// ack.command for such failures.
mavlink_command_ack_t madeUpAck(MAV_CMD command, bool withCommand)
{
    mavlink_command_ack_t ack{};
    ack.result = MAV_RESULT_FAILED;
    if (withCommand) {
        ack.command = static_cast<uint16_t>(command);
    }
    return ack;
}

// Converts param 5 or 6 to the integer field of COMMAND_INT. Latitude and longitude travel as
// degrees times 1e7, while values in MAV_FRAME_MISSION are no coordinates and are only rounded.
int32_t commandIntCoordinate(double value, MAV_FRAME frame)
{
    // NaN means "not set", for which MAVLink uses INT32_MAX in integer fields. It has to be caught
    // first, since converting NaN to an integer is undefined.
    if (std::isnan(value)) {
        return std::numeric_limits<int32_t>::max();
    }
    // Rounded, not truncated: 47.3977419 * 1e7 is 473977418.99999994 in binary floating point.
    // Clamped: a value outside the 32-bit range must not wrap into another position.
    const double scaled = std::round((frame == MAV_FRAME_MISSION) ? value : (value * 1e7));
    // Both limits are exactly representable as double, so the cast after the clamp stays in range.
    // For example 47.5 becomes 475000000, while -300 scales to -3000000000 and is held at
    // -2147483648.
    constexpr double lowest = static_cast<double>(std::numeric_limits<int32_t>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::clamp(scaled, lowest, highest));
}

// Log text for the seven parameters. Params 5 and 6 are doubles that may hold coordinates, hence
// the 10 digits: -122.1234567 needs all ten.
QString paramsText(float p1, float p2, float p3, float p4, double p5, double p6, float p7)
{
    return QStringList{MOXNumberText::shortest(p1), MOXNumberText::shortest(p2), MOXNumberText::shortest(p3), MOXNumberText::shortest(p4),
                       MOXNumberText::significant(p5, 10), MOXNumberText::significant(p6, 10), MOXNumberText::shortest(p7)}
        .join(QLatin1Char(' '));
}

} // namespace MavCommandQueueDetail

// The vehicle is also the QObject parent, so it owns the queue. _vehicle is used without null
// checks and must be valid.
MavCommandQueue::MavCommandQueue(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    _responseCheckTimer.setSingleShot(false);
    _responseCheckTimer.setInterval(responseCheckIntervalMs);
    (void) connect(&_responseCheckTimer, &QTimer::timeout, this, &MavCommandQueue::_responseTimeoutCheck);
    // The check ticks only while commands wait for their answers (see sendWorker).
}

MavCommandQueue::~MavCommandQueue()
{
    _responseCheckTimer.stop();
    (void) _responseCheckTimer.disconnect();
}

// The interval changes for the running timer too, but the timeouts apply to commands queued
// afterwards: sendWorker copies the timeout into each entry.
void MavCommandQueue::setTiming(int checkIntervalMs, int ackTimeout, int highLatencyAckTimeout)
{
    _ackTimeoutMs = ackTimeout;
    _highLatencyAckTimeoutMs = highLatencyAckTimeout;
    _responseCheckTimer.setInterval(checkIntervalMs);
}

QString MavCommandQueue::rawCommandName(MAV_CMD command)
{
    if (const char *name = mavlink_enum_value_name("MAV_CMD", command)) {
        return QString::fromLatin1(name);
    }
    // A value with no known name is still readable in logs, for example 12345 gives
    // "MAV_CMD(12345)".
    return QStringLiteral("MAV_CMD(%1)").arg(static_cast<int>(command));
}

QString MavCommandQueue::friendlyCommandName(MAV_CMD command)
{
    // The mission command tree's friendly names are not available here; the raw name stands in.
    return rawCommandName(command);
}

QString MavCommandQueue::commandText(MAV_CMD command, float param1)
{
    const QString raw = rawCommandName(command);
    const QString friendly = friendlyCommandName(command);
    // The bracketed form needs a friendly name that differs from the raw one; while
    // friendlyCommandName returns the raw name, the text is the raw name alone.
    QString text = (friendly.isEmpty() || (friendly == raw)) ? raw : QStringLiteral("%1 (%2)").arg(friendly, raw);
    if ((command == MAV_CMD_SET_MESSAGE_INTERVAL) || (command == MAV_CMD_REQUEST_MESSAGE)) {
        // For these two commands param1 is a MAVLink message ID. The cast goes through int because
        // converting a negative float straight to unsigned is undefined; -1 becomes 4294967295,
        // which matches no message, and the suffix is left out.
        if (const mavlink_message_info_t *info = mavlink_get_message_info_by_id(static_cast<uint32_t>(static_cast<int>(param1)))) {
            text += QStringLiteral(" [%1]").arg(QString::fromLatin1(info->name));
        }
    }
    return text;
}

QString MavCommandQueue::failureCodeToString(VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    switch (failureCode) {
    case VehicleTypes::CommandResultOnly:
        return QStringLiteral("Command Result Only");
    case VehicleTypes::NoResponseToCommand:
        return QStringLiteral("No Response To Command");
    case VehicleTypes::DuplicateCommand:
        return QStringLiteral("Duplicate Command");
    default:
        return QStringLiteral("Unknown (%1)").arg(static_cast<int>(failureCode));
    }
}

// Commands that may wait several times for one component. Acknowledgements are matched by
// component and command alone, so with two message intervals pending the first answer ends the
// older entry, whichever message it was meant for.
bool MavCommandQueue::_canBeDuplicated(MAV_CMD command)
{
    return (command == MAV_CMD_DO_MOTOR_TEST) || (command == MAV_CMD_SET_MESSAGE_INTERVAL);
}

// Total number of sends, the first included: 3 means one send and up to two resends. A command
// with 1 is never repeated, so a lost acknowledgement cannot make the vehicle carry it out twice.
int MavCommandQueue::_maxTries(MAV_CMD command)
{
    switch (command) {
    case MAV_CMD_PREFLIGHT_STORAGE:
    case MAV_CMD_RUN_PREARM_CHECKS:
    case MAV_CMD_REQUEST_MESSAGE:
    case MAV_CMD_REQUEST_AUTOPILOT_CAPABILITIES:
        return 3;
    default:
        return 1;
    }
}

// Compares component and command but not the parameters, so the same command with other values
// counts as pending too.
bool MavCommandQueue::isPending(int targetCompId, MAV_CMD command) const
{
    for (const Entry &entry : _entries) {
        if ((entry.targetCompId == targetCompId) && (entry.command == command)) {
            return true;
        }
    }
    return false;
}

void MavCommandQueue::sendCommandLong(int targetCompId, MAV_CMD command, bool showError, float param1, float param2, float param3,
                                      float param4, float param5, float param6, float param7)
{
    // The frame is a placeholder that COMMAND_LONG does not carry. Params 5 and 6 widen to double
    // here and are narrowed back when packed, without loss.
    sendWorker(false, showError, nullptr, targetCompId, command, MAV_FRAME_GLOBAL, param1, param2, param3, param4, param5, param6,
               param7);
}

void MavCommandQueue::sendCommandInt(int targetCompId, MAV_CMD command, MAV_FRAME frame, bool showError, float param1, float param2,
                                     float param3, float param4, double param5, double param6, float param7)
{
    sendWorker(true, showError, nullptr, targetCompId, command, frame, param1, param2, param3, param4, param5, param6, param7);
}

// Common path of all sends. A refused command, or one without a link, is reported before this
// function returns, so a result callback must be ready to run during the call.
void MavCommandQueue::sendWorker(bool commandInt, bool showError, const VehicleTypes::MavCmdAckHandlerInfo_s *ackHandlerInfo,
                                 int targetCompId, MAV_CMD command, MAV_FRAME frame, float param1, float param2, float param3,
                                 float param4, double param5, double param6, float param7)
{
    if (_stopped) {
        return;
    }

    // Filled before the checks because _reportFailure needs the target, the command and the
    // callback even for a command that is never queued.
    Entry entry;
    entry.targetCompId = targetCompId;
    entry.commandInt = commandInt;
    entry.command = command;
    entry.frame = frame;
    entry.rgParam1 = param1;
    entry.rgParam2 = param2;
    entry.rgParam3 = param3;
    entry.rgParam4 = param4;
    entry.rgParam5 = param5;
    entry.rgParam6 = param6;
    entry.rgParam7 = param7;
    entry.showError = showError;
    if (ackHandlerInfo) {
        // Copied, so the caller's struct may be a local variable. What its data pointers refer to
        // must live until the callback has run.
        entry.ackHandlerInfo = *ackHandlerInfo;
    }

    QString refusal;
    QString userReason;
    VehicleTypes::MavCmdResultFailureCode_t failureCode = VehicleTypes::CommandResultOnly;
    // An acknowledgement carries the ID of the component that answers, so an entry waiting on the
    // broadcast ID would never find its match.
    if (targetCompId == MAV_COMP_ID_ALL) {
        refusal = QStringLiteral("MAV_COMP_ID_ALL not supported");
        userReason = QCoreApplication::translate("MavCommandQueue", "Internal error - MAV_COMP_ID_ALL not supported");
    } else if (!_canBeDuplicated(command) && isPending(targetCompId, command)) {
        refusal = QStringLiteral("duplicate command");
        userReason = QCoreApplication::translate("MavCommandQueue", "Waiting on previous response to same command.");
        failureCode = VehicleTypes::DuplicateCommand;
    }
    if (!refusal.isEmpty()) {
        qCDebug(MavCommandQueueLog) << QStringLiteral("sendWorker failing %1").arg(refusal) << rawCommandName(command)
                                    << MavCommandQueueDetail::paramsText(param1, param2, param3, param4, param5, param6, param7);
        _reportFailure(entry, failureCode, false);
        if (showError) {
            VehicleNotices::showAppMessage(QCoreApplication::translate("MavCommandQueue", "Unable to send command: %1.").arg(userReason));
        }
        return;
    }

    // The shared pointer keeps the link alive while its configuration is read below.
    const SharedLinkInterfacePtr primaryLink = _vehicle->vehicleLinkManager()->primaryLink();
    if (!primaryLink) {
        qCDebug(MavCommandQueueLog) << "sendWorker: primary link gone!";
        // Reported at once as unanswered instead of being queued to wait for a link. Unlike the
        // refusals above, the made-up acknowledgement names the command.
        _reportFailure(entry, VehicleTypes::NoResponseToCommand, true);
        if (showError) {
            VehicleNotices::showAppMessage(QCoreApplication::translate("MavCommandQueue", "Unable to send command: Vehicle is not connected."));
        }
        return;
    }

    entry.maxTries = _maxTries(command);
    // Fixed when the command is queued: by default 1200 ms, or 120000 ms on a high latency link. A
    // later change of the primary link does not alter it.
    entry.ackTimeoutMSecs = primaryLink->linkConfiguration()->isHighLatency() ? _highLatencyAckTimeoutMs : _ackTimeoutMs;
    entry.elapsedTimer.start();
    _entries.append(entry);
    if (!_stopped && !_responseCheckTimer.isActive()) {
        // Expiry is noticed on a tick, not at the exact time. With the default 500 ms interval
        // started here, a 1200 ms timeout is seen on the third tick, at about 1500 ms.
        _responseCheckTimer.start();
    }
    qCDebug(MavCommandQueueLog) << "Sending" << commandText(command, param1) << "param1-7:"
                                << MavCommandQueueDetail::paramsText(param1, param2, param3, param4, param5, param6, param7);
    _sendFromList(static_cast<int>(_entries.count()) - 1);
}

// Reports to the callback or through the signal, never both. The result is MAV_RESULT_FAILED in
// either case; failureCode is what tells a duplicate from a missing answer.
void MavCommandQueue::_reportFailure(const Entry &entry, VehicleTypes::MavCmdResultFailureCode_t failureCode, bool commandInAck)
{
    if (entry.ackHandlerInfo.resultHandler) {
        const mavlink_command_ack_t ack = MavCommandQueueDetail::madeUpAck(entry.command, commandInAck);
        (*entry.ackHandlerInfo.resultHandler)(entry.ackHandlerInfo.resultHandlerData, entry.targetCompId, ack, failureCode);
    } else {
        emit commandResult(_vehicle->id(), entry.targetCompId, entry.command, MAV_RESULT_FAILED, failureCode);
    }
}

// Sends the entry at index once more, or removes and reports it when its tries are used up. After
// this call the index may be invalid or refer to another entry.
void MavCommandQueue::_sendFromList(int index)
{
    Entry &entry = _entries[index];
    const int previousTries = entry.tryCount;
    // Counted before the comparison: with maxTries 3 the calls that raise tryCount to 1, 2 and 3
    // send, and the one that raises it to 4 gives up.
    if (++entry.tryCount > entry.maxTries) {
        QString text = QStringLiteral("Giving up sending command after max retries: %1").arg(rawCommandName(entry.command));
        if ((entry.command == MAV_CMD_SET_MESSAGE_INTERVAL) || (entry.command == MAV_CMD_REQUEST_MESSAGE)) {
            const int messageId = static_cast<int>(entry.rgParam1);
            const mavlink_message_info_t *info = mavlink_get_message_info_by_id(static_cast<uint32_t>(messageId));
            text += QStringLiteral(" message: %1").arg(info ? QString::fromLatin1(info->name) : QString::number(messageId));
        }
        qCWarning(MavCommandQueueLog).noquote() << text;

        // Moved out of the list before reporting, so the callback can send the same command again
        // without being refused as a duplicate. The entry reference is dead from here on; use the
        // copy.
        const Entry removed = _entries.takeAt(index);
        _reportFailure(removed, VehicleTypes::NoResponseToCommand, false);
        if (removed.showError) {
            VehicleNotices::showAppMessage(QCoreApplication::translate("MavCommandQueue", "Vehicle did not respond to command: %1")
                                               .arg(friendlyCommandName(removed.command)));
        }
        return;
    }

    qCDebug(MavCommandQueueLog) << "Sending" << commandText(entry.command, entry.rgParam1) << "tryCount:param1-7" << previousTries
                                << MavCommandQueueDetail::paramsText(entry.rgParam1, entry.rgParam2, entry.rgParam3, entry.rgParam4,
                                                                     entry.rgParam5, entry.rgParam6, entry.rgParam7);

    const SharedLinkInterfacePtr primaryLink = _vehicle->vehicleLinkManager()->primaryLink();
    // The entry stays queued and the try has been counted, so later checks either send over a
    // returned link or give up with a report.
    if (!primaryLink) {
        qCDebug(MavCommandQueueLog) << "_sendFromList: primary link gone!";
        return;
    }

    mavlink_message_t message{};
    const uint32_t vehicleId = _vehicle->id();
    const uint8_t targetComponent = static_cast<uint8_t>(entry.targetCompId);
    // COMMAND_INT has no confirmation field, so a resend looks the same as the first send.
    if (entry.commandInt) {
        (void) mavlink_msg_command_int_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(),
                                                 primaryLink->mavlinkChannel(), &message, vehicleId, targetComponent,
                                                 static_cast<uint8_t>(entry.frame), static_cast<uint16_t>(entry.command), 0, 0,
                                                 entry.rgParam1, entry.rgParam2, entry.rgParam3, entry.rgParam4,
                                                 MavCommandQueueDetail::commandIntCoordinate(entry.rgParam5, entry.frame),
                                                 MavCommandQueueDetail::commandIntCoordinate(entry.rgParam6, entry.frame), entry.rgParam7);
    } else {
        // Tells the vehicle how often the command was sent before: 0 on the first send, 1 and 2 on
        // the resends. The field has 8 bits, so the count stops at 255 instead of wrapping to 0.
        const uint8_t confirmation = static_cast<uint8_t>(qMin(previousTries, 255));
        (void) mavlink_msg_command_long_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(),
                                                  primaryLink->mavlinkChannel(), &message, vehicleId, targetComponent,
                                                  static_cast<uint16_t>(entry.command), confirmation, entry.rgParam1, entry.rgParam2,
                                                  entry.rgParam3, entry.rgParam4, static_cast<float>(entry.rgParam5),
                                                  static_cast<float>(entry.rgParam6), entry.rgParam7);
    }
    (void) _vehicle->sendMessageOnLinkThreadSafe(primaryLink.get(), message);
}

void MavCommandQueue::_responseTimeoutCheck()
{
    if (_entries.isEmpty()) {
        // Nothing waits: a vehicle's queue is empty nearly all the time, and a hundred vehicles'
        // checks ticking for nothing each went through the thread's timer list.
        _responseCheckTimer.stop();
        return;
    }
    // Looked up first so that the receive queue is read at most once per tick, and not at all
    // while no command is overdue.
    const bool anyExpired = std::any_of(_entries.cbegin(), _entries.cend(),
                                        [](const Entry &entry) { return entry.elapsedTimer.elapsed() > entry.ackTimeoutMSecs; });
    if (anyExpired) {
        // The answer may have reached the station while the GUI thread was busy with other work
        // (a view, a burst of telemetry): it then waits in the link's receive queue behind that
        // work. It is read now, before any command is sent again or reported unanswered.
        const QPointer<MavCommandQueue> self(this);
        if (const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink()) {
            (void) link->deliverWaitingNow();
        }
        // Reading the waiting messages can run handleCommandAck and its callbacks, which may
        // answer the last entry, stop the queue or delete it. self is tested first because no
        // member may be touched after a deletion.
        if (!self || _stopped || _entries.isEmpty()) {
            return;
        }
    }
    // Walks from the back, so an entry removed by _sendFromList shifts only entries that were
    // already visited.
    for (int i = static_cast<int>(_entries.count()) - 1; i >= 0; --i) {
        if (_stopped) {
            return;
        }
        if (i >= _entries.count()) {
            // Entries went away during the walk (a callback may also have queued new ones).
            i = static_cast<int>(_entries.count());
            continue;
        }
        if (_entries[i].elapsedTimer.elapsed() > _entries[i].ackTimeoutMSecs) {
            _sendFromList(i);
        }
    }
}

// Matches an acknowledgement to the oldest entry with the same component and command. One
// acknowledgement affects one entry at most.
void MavCommandQueue::handleCommandAck(const mavlink_message_t &message, const mavlink_command_ack_t &ack)
{
    for (int i = 0; i < _entries.count(); ++i) {
        Entry &entry = _entries[i];
        if ((entry.targetCompId != message.compid) || (entry.command != ack.command)) {
            continue;
        }

        if (ack.result == MAV_RESULT_IN_PROGRESS) {
            // Copied before the entry may be removed, and because the progress callback may change
            // the list.
            const VehicleTypes::MavCmdAckHandlerInfo_s handlerInfo = entry.ackHandlerInfo;
            // On PX4 the autotune entry ends with its first progress report: the progress callback
            // still runs, but no timeout and no final result follow from this entry.
            if (_vehicle->px4Firmware() && (entry.command == MAV_CMD_DO_AUTOTUNE_ENABLE)) {
                _entries.removeAt(i);
            } else {
                // The vehicle has the command, so it must not be sent again. tryCount is already
                // at least 1, so the next expiry gives up instead of resending; the restarted
                // timer grants a full timeout from this report.
                entry.maxTries = 1;
                entry.elapsedTimer.restart();
            }
            if (handlerInfo.progressHandler) {
                (*handlerInfo.progressHandler)(handlerInfo.progressHandlerData, message.compid, ack);
            }
            return;
        }

        // Taken out before any callback runs, for the same reason as in _sendFromList: the
        // callback may queue this command anew.
        const Entry removed = _entries.takeAt(i);
        // A result callback replaces both the error message and the signal, so whoever passes one
        // has to show errors itself, as _fallbackResult does.
        if (removed.ackHandlerInfo.resultHandler) {
            (*removed.ackHandlerInfo.resultHandler)(removed.ackHandlerInfo.resultHandlerData, message.compid, ack,
                                                    VehicleTypes::CommandResultOnly);
        } else {
            if (removed.showError) {
                showCommandAckError(ack);
            }
            emit commandResult(_vehicle->id(), message.compid, ack.command, ack.result, VehicleTypes::CommandResultOnly);
        }
        return;
    }
    // Reached for example when an answer comes after the queue gave up on the command. It is
    // logged and has no other effect.
    qCDebug(MavCommandQueueLog) << "handleCommandAck Ack not in list" << rawCommandName(static_cast<MAV_CMD>(ack.command));
}

void MavCommandQueue::stop()
{
    qCDebug(MavCommandQueueLog) << "stop - clearing pending commands and halting response timer";
    // Set before the list is cleared and never reset, so stopping is final. Loops that call out to
    // callbacks test this flag before they touch the list again.
    _stopped = true;
    _responseCheckTimer.stop();
    (void) _responseCheckTimer.disconnect();
    _entries.clear();
}

void MavCommandQueue::showCommandAckError(const mavlink_command_ack_t &ack)
{
    const MAV_CMD command = static_cast<MAV_CMD>(ack.command);
    const QString raw = rawCommandName(command);
    const QString friendly = friendlyCommandName(command);
    const QString name = (friendly.isEmpty() || (friendly == raw)) ? raw : QStringLiteral("%1 (%2)").arg(friendly, raw);
    switch (ack.result) {
    case MAV_RESULT_TEMPORARILY_REJECTED:
        VehicleNotices::showAppMessage(QCoreApplication::translate("MavCommandQueue", "%1 command temporarily rejected").arg(name));
        break;
    case MAV_RESULT_DENIED:
        VehicleNotices::showAppMessage(QCoreApplication::translate("MavCommandQueue", "%1 command denied").arg(name));
        break;
    case MAV_RESULT_UNSUPPORTED:
        VehicleNotices::showAppMessage(QCoreApplication::translate("MavCommandQueue", "%1 command not supported").arg(name));
        break;
    case MAV_RESULT_FAILED:
        VehicleNotices::showAppMessage(QCoreApplication::translate("MavCommandQueue", "%1 command failed").arg(name));
        break;
    // Other results, such as accepted or in progress, are no errors for the user and stay silent.
    default:
        break;
    }
}

// Sends normally when support is known, runs the fallback at once without sending when the command
// is known to be unsupported, and otherwise sends it as a probe whose answer _fallbackResult
// evaluates.
void MavCommandQueue::sendCommandWithFallback(const std::function<void()> &fallback, bool commandInt, int targetCompId,
                                              MAV_CMD command, bool showError, float param1, float param2, float param3,
                                              float param4, double param5, double param6, float param7)
{
    FirmwarePluginInstanceData::CommandSupport support = FirmwarePluginInstanceData::Unknown;
    if (const FirmwarePluginInstanceData *instanceData = _vehicle->firmwarePluginInstanceData()) {
        // What the instance data itself rules out takes precedence over anything learned from
        // answers. Without instance data the support stays Unknown and the command is probed each
        // time.
        if (instanceData->commandSupport(command) == FirmwarePluginInstanceData::Unsupported) {
            support = FirmwarePluginInstanceData::Unsupported;
        } else {
            support = instanceData->learnedCommandSupport.value(command, FirmwarePluginInstanceData::Unknown);
        }
    }

    switch (support) {
    case FirmwarePluginInstanceData::Supported:
        // No callback is passed here, so the result arrives through commandResult and the queue
        // shows errors itself.
        if (commandInt) {
            sendCommandInt(targetCompId, command, MAV_FRAME_GLOBAL, showError, param1, param2, param3, param4, param5, param6, param7);
        } else {
            sendCommandLong(targetCompId, command, showError, param1, param2, param3, param4, static_cast<float>(param5),
                            static_cast<float>(param6), param7);
        }
        return;
    case FirmwarePluginInstanceData::Unsupported:
        if (fallback) {
            fallback();
        }
        return;
    case FirmwarePluginInstanceData::Unknown:
        break;
    }

    // On the heap because the callback is a plain function pointer that gets its state through a
    // void pointer, possibly long after this function has returned. _fallbackResult takes over
    // ownership.
    auto *data = new MavCommandQueueDetail::FallbackData{QPointer<Vehicle>(_vehicle), showError, fallback};
    VehicleTypes::MavCmdAckHandlerInfo_s handlerInfo;
    handlerInfo.resultHandler = &MavCommandQueue::_fallbackResult;
    handlerInfo.resultHandlerData = data;
    const int entriesBefore = pendingCount();
    // showError is false here: with true, a timeout would show one message from _sendFromList and
    // a second one from _fallbackResult.
    sendWorker(commandInt, false, &handlerInfo, targetCompId, command, MAV_FRAME_GLOBAL, param1, param2, param3, param4, param5, param6,
               param7);
    if (_stopped && (pendingCount() == entriesBefore)) {
        // A stopped queue neither queues nor reports: nobody will call the callback.
        delete data;
    }
}

void MavCommandQueue::_fallbackResult(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                      VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    Q_UNUSED(compId);
    Q_UNUSED(failureCode);
    // Takes ownership, so the data is freed on every path out. The callback must therefore not run
    // twice with the same pointer.
    std::unique_ptr<MavCommandQueueDetail::FallbackData> data(static_cast<MavCommandQueueDetail::FallbackData *>(resultHandlerData));
    FirmwarePluginInstanceData *instanceData = data->vehicle ? data->vehicle->firmwarePluginInstanceData() : nullptr;
    // Only an accepted or an unsupported result teaches something. A denial, a failure or a
    // timeout says nothing about support, so the next call probes again.
    if (ack.result == MAV_RESULT_ACCEPTED) {
        if (instanceData) {
            instanceData->learnedCommandSupport[ack.command] = FirmwarePluginInstanceData::Supported;
        }
    } else if (ack.result == MAV_RESULT_UNSUPPORTED) {
        if (instanceData) {
            // Stored before the fallback runs, so a fallback that requests the same command
            // through sendCommandWithFallback finds it unsupported and does not probe again.
            instanceData->learnedCommandSupport[ack.command] = FirmwarePluginInstanceData::Unsupported;
        }
        if (data->fallback) {
            data->fallback();
        }
    } else if (data->showError) {
        showCommandAckError(ack);
    }
}
