#pragma once

#include <QtCore/QDeadlineTimer>
#include <QtCore/QString>

#include <cstdint>
#include <limits>
#include <span>

#include "GPSCancelToken.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSTransportLog)

enum class GPSIOStatus : qint32 {
    Ok = 0,
    TimedOut = 1,
    Cancelled = 2,
    Failed = 3,
    Closed = 4,
    Overflow = 5,
};

struct GPSOpenResult
{
    GPSIOStatus status = GPSIOStatus::Ok;
    QString message;
};

struct GPSReadResult
{
    GPSIOStatus status = GPSIOStatus::Ok;
    qint32 count = 0;
    QString message;
};

struct GPSWriteResult
{
    GPSIOStatus status = GPSIOStatus::Ok;
    qint32 accepted = 0;
    qint32 written = 0;
    QString message;
};

/// Absolute time in microseconds on the session clock; kGPSNoDeadline means none.
using GPSDeadline = quint64;
inline constexpr GPSDeadline kGPSNoDeadline = std::numeric_limits<quint64>::max();

/// One byte link to a receiver. Every call happens on the receiver worker thread, which has no
/// event loop of its own; every wait is bounded and ends at once when the token is cancelled.
class GPSTransport
{
public:
    /// Timeout value of read() that waits without limit.
    static constexpr qint64 kNoTimeout = std::numeric_limits<qint64>::max();

    explicit GPSTransport(GPSCancelToken token);
    virtual ~GPSTransport();

    GPSTransport(const GPSTransport &) = delete;
    GPSTransport &operator=(const GPSTransport &) = delete;

    virtual GPSOpenResult open() = 0;
    /// The link is broken or closed.
    virtual bool hasFailed() const = 0;
    /// The rate the link always runs at; 0 when the rate can be changed.
    virtual quint32 fixedBaudRate() const { return 0; }
    /// Reads what arrives within timeoutMs into buffer: 0 polls once, kNoTimeout waits for ever.
    virtual GPSReadResult read(std::span<char> buffer, qint64 timeoutMs) = 0;
    /// How long one write may block at most, in milliseconds.
    virtual qint64 writeTimeoutLimit() const { return 500; }
    virtual bool setBaudRate(quint32 rate);
    virtual GPSWriteResult write(std::span<const char> bytes, QDeadlineTimer deadline) = 0;

    const GPSCancelToken &cancelToken() const { return _cancelToken; }
    bool isCancelled() const { return _cancelToken.isCancelled(); }

private:
    GPSCancelToken _cancelToken;
};
