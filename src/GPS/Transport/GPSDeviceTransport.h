#pragma once

#include <functional>

#include "GPSTransport.h"

class QIODevice;

/// Runs the transport interface over a QIODevice. Waits are short local event loops that wake
/// on the device's notifications, the deadline and cancellation.
class GPSDeviceTransport : public GPSTransport
{
public:
    using Predicate = std::function<bool()>;

    /// Bytes handed to the device at once; a slow link never queues more than this.
    static constexpr qint64 kWriteChunk = 4096;

    using GPSTransport::GPSTransport;

    GPSReadResult read(std::span<char> buffer, qint64 timeoutMs) override;
    GPSWriteResult write(std::span<const char> bytes, QDeadlineTimer deadline) override;

    virtual QIODevice *device() const = 0;
    virtual bool deviceMissing() const { return device() == nullptr; }
    /// True when bytes are available to readAvailable().
    virtual bool waitReadable(QDeadlineTimer deadline);
    /// Copies what is available; negative on error.
    virtual qint64 readAvailable(std::span<char> buffer);
    virtual GPSReadResult lastError() const;
    /// Waits until the device has written what it holds.
    virtual void waitWritten(QDeadlineTimer deadline);
    /// Bytes confirmed written, given the bytes accepted and the written notifications counted.
    virtual qint64 confirmWritten(qint64 accepted, qint64 counted);
    /// Discards the device's state after a failed write.
    virtual void abortWrite() {}

protected:
    /// Runs a local event loop until the predicate holds, the deadline passes or the token is
    /// cancelled. False when cancelled, else the predicate.
    bool waitUntil(const Predicate &predicate, QDeadlineTimer deadline);
    /// waitUntil, ended early by a failed link; true only when the predicate holds on a live link.
    bool waitForDevice(const Predicate &predicate, QDeadlineTimer deadline);
};
