/*
 * Runs an autotune session as a polling loop: the enable command goes out at once and again on
 * timer ticks, and the acknowledgements come back through static handlers that update progress,
 * status text and run flag. The private helpers change this state without emitting; the handlers
 * emit autotuneChanged after them. A run that ends stops the timer and clears the flag.
 */
#include "Autotune.h"

#include "MOXAppMessage.h"
#include "MavCommandQueue.h"
#include "Vehicle.h"

MOX_LOGGING_CATEGORY(AutotuneLog, "Vehicle.Autotune")

Autotune::Autotune(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _autotuneStatus(tr("Autotune: Not performed"))
{
    _pollTimer.setInterval(pollIntervalMs);
    _pollTimer.setSingleShot(false);
    (void) connect(&_pollTimer, &QTimer::timeout, this, &Autotune::sendMavlinkRequest);
}

void Autotune::autotuneRequest()
{
    sendMavlinkRequest();
    // The timer first fires one interval from now, hence the direct send above.
    _pollTimer.start();
    _autotuneInProgress = true;
    _disarmMessageDisplayed = false;
    _autotuneStatus = tr("Autotune: In progress");
    emit autotuneChanged();
}

void Autotune::sendMavlinkRequest()
{
    if (requestPending()) {
        // Still waiting for the answer to the previous request: that is not a failure.
        return;
    }
    VehicleTypes::MavCmdAckHandlerInfo_s handlerInfo;
    handlerInfo.resultHandler = &Autotune::ackHandler;
    // The handlers are static, so the object travels along as an untyped pointer and is cast back
    // there; it must outlive the pending command.
    handlerInfo.resultHandlerData = this;
    handlerInfo.progressHandler = &Autotune::progressHandler;
    handlerInfo.progressHandlerData = this;
    _vehicle->mavCommandQueue()->sendWorker(false, false, &handlerInfo, MAV_COMP_ID_AUTOPILOT1, MAV_CMD_DO_AUTOTUNE_ENABLE,
                                            MAV_FRAME_GLOBAL, 1.0f, 0.0f, 0.0f, 0.0f, 0.0, 0.0, 0.0f);
}

void Autotune::ackHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                          VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    Q_UNUSED(compId);
    auto *autotune = static_cast<Autotune *>(resultHandlerData);
    // An answer can arrive after the run has ended; dropping it keeps the final status from being
    // overwritten.
    if (!autotune->_autotuneInProgress) {
        qCWarning(AutotuneLog) << "Ack received for a command different from MAV_CMD_DO_AUTOTUNE_ENABLE ot wrong UI state.";
        return;
    }

    switch (failureCode) {
    case VehicleTypes::CommandResultOnly:
        switch (ack.result) {
        case MAV_RESULT_ACCEPTED:
        case MAV_RESULT_IN_PROGRESS:
            autotune->_handleAckStatus(ack.progress);
            break;
        case MAV_RESULT_FAILED:
            autotune->_handleAckFailure();
            break;
        default:
            autotune->_handleAckError(ack.result);
            break;
        }
        break;
    case VehicleTypes::DuplicateCommand:
        // The same command still waits for its answer (sent from elsewhere, as this object never
        // sends while its own waits): the run goes on.
        return;
    default:
        autotune->_handleAckFailure();
        break;
    }
    emit autotune->autotuneChanged();
}

void Autotune::progressHandler(void *progressHandlerData, int compId, const mavlink_command_ack_t &ack)
{
    Q_UNUSED(compId);
    auto *autotune = static_cast<Autotune *>(progressHandlerData);
    if (!autotune->_autotuneInProgress) {
        qCWarning(AutotuneLog) << "Ack received for a command different from MAV_CMD_DO_AUTOTUNE_ENABLE ot wrong UI state.";
        return;
    }
    autotune->_handleAckStatus(ack.progress);
    emit autotune->autotuneChanged();
}

void Autotune::_stopRun()
{
    _pollTimer.stop();
    _autotuneInProgress = false;
}

// Picks the phase by the first range that fits: 45 gives a fraction of 0.45 and the pitch text.
// 100 ends the run as a success, 101 to 255 end it as an error.
void Autotune::_handleAckStatus(uint8_t progress)
{
    _autotuneProgress = progress / 100.0f;
    if (progress < 20) {
        _autotuneStatus = tr("Autotune: initializing");
    } else if (progress < 40) {
        _autotuneStatus = tr("Autotune: roll");
    } else if (progress < 60) {
        _autotuneStatus = tr("Autotune: pitch");
    } else if (progress < 80) {
        _autotuneStatus = tr("Autotune: yaw");
    } else if (progress == 95) {
        // 95 has to be tested before the range below 100, which would swallow it; 94 and 96 both
        // read as in progress.
        _autotuneStatus = tr("Wait for disarm");
        // Repeated polls can report 95 again and again, so the flag limits the prompt to once per
        // run.
        if (!_disarmMessageDisplayed) {
            MOX::showAppMessage(tr("Land and disarm the vehicle in order to apply the parameters."));
            _disarmMessageDisplayed = true;
        }
    } else if (progress < 100) {
        _autotuneStatus = tr("Autotune: in progress");
    } else if (progress == 100) {
        _autotuneStatus = tr("Autotune: Success");
        _stopRun();
        MOX::showAppMessage(tr("Autotune successful."));
    } else {
        _autotuneStatus = tr("Autotune: Unknown error");
        _stopRun();
    }
}

void Autotune::_handleAckFailure()
{
    _stopRun();
    _disarmMessageDisplayed = false;
    _autotuneStatus = tr("Autotune: Failed");
}

void Autotune::_handleAckError(uint8_t result)
{
    _stopRun();
    _disarmMessageDisplayed = false;
    // The number is the raw MAV_RESULT value: a denied command (2) reads as "Ack error 2".
    _autotuneStatus = tr("Autotune: Ack error %1").arg(result);
}

bool Autotune::requestPending() const
{
    // Component and command must match those in sendMavlinkRequest, or repeats are no longer held
    // back.
    return _vehicle->isMavCommandPending(MAV_COMP_ID_AUTOPILOT1, MAV_CMD_DO_AUTOTUNE_ENABLE);
}
