/*
 * Runs the encoder through the vehicle's primary link on entry and maps the outcome to advance or
 * error. Both constructors end in one encoder type that returns bool, so _sendMessage() has a
 * single path. _runCount grows with each entry and is not reset, which bounds loops that come back
 * to this state.
 */
#include "SendMavlinkMessageState.h"

#include "MAVLinkStateVehicle.h"
#include "MOXStateMachine.h"

// An empty encoder is passed on empty: wrapped in the lambda it would pass the check in
// _sendMessage() and throw when called.
SendMavlinkMessageState::SendMavlinkMessageState(QState *parent, MessageEncoder encoder)
    : SendMavlinkMessageState(parent, OptionalMessageEncoder(
                                          encoder ? OptionalMessageEncoder([encoder](uint32_t systemId, uint8_t channel, mavlink_message_t *message) {
                                              encoder(systemId, channel, message);
                                              return true;
                                          })
                                                  : OptionalMessageEncoder()))
{
}

SendMavlinkMessageState::SendMavlinkMessageState(QState *parent, OptionalMessageEncoder encoder)
    : MOXState(QStringLiteral("SendMavlinkMessageState"), parent)
    , _encoder(std::move(encoder))
{
    (void) connect(this, &QAbstractState::entered, this, &SendMavlinkMessageState::_sendMessage);
}

SendMavlinkMessageState::~SendMavlinkMessageState() = default;

void SendMavlinkMessageState::_sendMessage()
{
    // With _maxRetries 2 the limit is 3: entries 1 to 3 go on, and entry 4 gives 4 > 3 and error.
    // Entries that send nothing count too.
    if (++_runCount > (_maxRetries + 1)) {
        qCDebug(MOXStateMachineLog) << "Exceeded maximum retries" << logName();
        emit error();
        return;
    }
    if (!_encoder) {
        qCDebug(MOXStateMachineLog) << "No MAVLink message encoder configured" << logName();
        emit error();
        return;
    }

    const MAVLinkStateVehicle *access = MAVLinkStateVehicle::instance();
    Vehicle *vehicle = this->vehicle();
    // A missing vehicle or access object is treated like a missing link.
    switch (vehicle && access ? access->sendOnPrimaryLink(vehicle, _encoder) : MAVLinkStateVehicle::NoLink) {
    case MAVLinkStateVehicle::NoLink:
        qCWarning(MOXStateMachineLog) << "No active link available to send MAVLink message" << logName();
        emit error();
        return;
    case MAVLinkStateVehicle::NothingEncoded:
        qCDebug(MOXStateMachineLog) << "Encoder produced no message, nothing sent" << logName();
        emit advance();
        return;
    case MAVLinkStateVehicle::SendFailed:
        qCWarning(MOXStateMachineLog) << "Failed to send MAVLink message" << logName();
        emit error();
        return;
    case MAVLinkStateVehicle::Sent:
        break;
    }
    emit advance();
}
