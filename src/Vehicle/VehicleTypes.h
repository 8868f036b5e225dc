#pragma once

// Result types shared by the vehicle's command queue and message requests, and by everything
// that sends commands or requests messages through a vehicle.

#include "MAVLinkLib.h"

class VehicleTypes
{
public:
    /// How a queued command ended when no acknowledgement result tells it.
    enum MavCmdResultFailureCode_t {
        CommandResultOnly = 0,    ///< the result is an acknowledgement result
        NoResponseToCommand = 1,  ///< no acknowledgement after the last try, or no link
        DuplicateCommand = 2,     ///< the same command to the same component was still waiting
    };

    using MavCmdResultHandler = void (*)(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                         MavCmdResultFailureCode_t failureCode);
    using MavCmdProgressHandler = void (*)(void *progressHandlerData, int compId, const mavlink_command_ack_t &ack);

    /// Result and progress callbacks of one command; copied into the queue's entry.
    struct MavCmdAckHandlerInfo_s {
        MavCmdResultHandler resultHandler = nullptr;
        void *resultHandlerData = nullptr;
        MavCmdProgressHandler progressHandler = nullptr;
        void *progressHandlerData = nullptr;
    };

    enum RequestMessageResultHandlerFailureCode_t {
        NoFailure = 0,
        CommandError = 1,
        CommandNotAcked = 2,
        MessageNotReceived = 3,
        DuplicateRequest = 4,
    };

    using RequestMessageResultHandler = void (*)(void *resultHandlerData, MAV_RESULT commandResult,
                                                 RequestMessageResultHandlerFailureCode_t failureCode,
                                                 const mavlink_message_t &message);
};
