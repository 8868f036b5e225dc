#pragma once

#include "MAVLinkLib.h"
#include "MOXState.h"

#include <functional>

/// Encodes one message and sends it on the primary link of the machine's vehicle, then emits
/// advance. It sends at most three times over its whole life: re-entering it (for instance from a
/// wait state's timeout) re-sends, and the fourth entry ends in error.
class SendMavlinkMessageState : public MOXState
{
    Q_OBJECT

public:
    /// Fills the zeroed message, packed with the station's system id on the link's channel.
    using MessageEncoder = std::function<void(uint32_t systemId, uint8_t channel, mavlink_message_t *message)>;

    SendMavlinkMessageState(QState *parent, MessageEncoder encoder);
    /// An encoder that may decline (false): nothing is sent this time and the state still
    /// advances, so that the following wait ends the attempt by its timeout.
    using OptionalMessageEncoder = std::function<bool(uint32_t systemId, uint8_t channel, mavlink_message_t *message)>;
    SendMavlinkMessageState(QState *parent, OptionalMessageEncoder encoder);
    ~SendMavlinkMessageState() override;

    int sendCount() const { return _runCount; }
    static constexpr int maxRetries = 2;

private slots:
    void _sendMessage();

private:
    OptionalMessageEncoder _encoder;
    int _maxRetries = maxRetries;
    int _runCount = 0;
};
