#pragma once

// One MAVLink channel's signing state: the signing record and stream table that the frame
// layer uses while signing is on, the installed key's name, the detection back-off and the
// pending-verification mark, all under one read/write lock. While enabled, the channel's
// status in the frame layer points at the record and the table.

#include "MAVLinkFrame.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QReadWriteLock>
#include <QtCore/QString>

#include <atomic>

MOX_DECLARE_LOGGING_CATEGORY(SigningChannelLog)

class SigningChannel
{
public:
    struct DetectInfo {
        QString keyName;
        bool backoffRunning = false;
        bool pendingVerification = false;
    };

    SigningChannel();
    ~SigningChannel();
    SigningChannel(const SigningChannel &) = delete;
    SigningChannel &operator=(const SigningChannel &) = delete;

    /// Installs signing on a channel (a key of at least 32 bytes and a rule are needed), or
    /// removes it with an empty key (rule, floor and signOutgoing are then ignored).
    /// timestampFloor is the key's last persisted timestamp (or 0); the channel's clock starts
    /// at least 60 s above it. Every refusal leaves the channel as it was and gives false.
    bool init(uint8_t channel, QByteArrayView key, mavlink_accept_unsigned_t acceptUnsigned,
              uint64_t timestampFloor, const QString &keyName, bool signOutgoing);
    /// Changes the accept-unsigned rule of an enabled channel; false when not enabled.
    bool setAcceptUnsignedCallback(mavlink_accept_unsigned_t acceptUnsigned);

    DetectInfo detectInfo() const;
    void setDetectBackoff(int milliseconds);
    void clearDetectBackoff();

    /// Lock-free: asked for every received frame.
    bool enabled() const;
    QString keyName() const;
    uint64_t timestamp() const;
    int streamCount() const;
    uint8_t lastStatus() const;
    uint8_t channel() const;
    bool signsOutgoing() const;
    bool pendingVerification() const;
    void setPendingVerification(bool pending);

    /// Raises the channel's signing clock to the current time when the clock is ahead.
    void tickTimestamp();

    /// Signs a finalised message for sending when the channel is enabled and signs outgoing
    /// frames (the signature that goes on the wire). True when the message was signed.
    bool signOutgoingMessage(mavlink_message_t &message);

    /// The lock guarding this channel; the frame layer takes it through the record.
    QReadWriteLock &lock() { return _lock; }

private:
    void _detach();
    void _clearRecord();

    mutable QReadWriteLock _lock;
    mavlink_signing_t _signing{};
    mavlink_signing_streams_t _streams{};
    QString _keyName;
    // Written under the write lock, read without it: every received frame asks.
    std::atomic<bool> _enabled{false};
    bool _pendingVerification = false;
    QDeadlineTimer _detectBackoff{QDeadlineTimer::Forever};
    bool _detectBackoffSet = false;
    uint8_t _channel = 255;
};
