#pragma once

// Process-wide owner of the station's links. For now it holds the MAVLink channel allocator:
// every live link parses and finalises on a channel of its own, a number 0 to 63 that
// selects the channel's status and receive buffer in the frame layer. Channel 0 is kept for
// the telemetry-log replay reader; 255 means "no channel".

#include "MOXLoggingCategory.h"

#include <QtCore/QObject>

#include <cstdint>

MOX_DECLARE_LOGGING_CATEGORY(LinkManagerLog)

class LinkManager : public QObject
{
    Q_OBJECT

public:
    /// The process-wide link manager, created on first use and destroyed with the
    /// application object.
    static LinkManager *instance();

    explicit LinkManager(QObject *parent = nullptr);
    ~LinkManager() override;

    /// No channel held.
    static constexpr uint8_t invalidMavlinkChannel = 255;

    /// The lowest free channel with its parser idle and set to send MAVLink 1 (the link
    /// switches to MAVLink 2 right after), or 255 when all are in use.
    uint8_t allocateMavlinkChannel();
    /// Gives a channel back; channel 0 and numbers of 64 or more change nothing.
    void freeMavlinkChannel(uint8_t channel);

private:
    uint64_t _channelMask = 1;  ///< bit n: channel n in use; channel 0 is never handed out
};
