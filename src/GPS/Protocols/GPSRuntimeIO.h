#pragma once

#include <QtCore/QByteArray>

#include <functional>
#include <span>

#include "GPSEvents.h"
#include "GPSTransport.h"

/// Result of changing the receiver link's rate.
enum class GPSBaudStatus : qint32 {
    Applied = 0,     ///< the link now runs at the rate
    Unsupported = 1, ///< the link cannot run at it; skip the rate
    Cancelled = 2,
    Failed = 3,      ///< the change failed: a link failure
};

/// A family's answer when probed at one rate.
enum class GPSBaudProbe : qint32 {
    Answered = 0,
    NoAnswer = 1, ///< try the next rate
    Abort = 2,    ///< stop searching
};

/// How one command ended.
enum class GPSCommandOutcome : qint32 {
    Pending = 0,      ///< nothing decided yet
    Sent = 1,         ///< written, no reply awaited
    Acknowledged = 2,
    Verified = 3,     ///< read back as requested
    Rejected = 4,
    TimedOut = 5,
    Cancelled = 6,
    Failed = 7,       ///< the link failed
};

inline bool isSuccessfulOutcome(GPSCommandOutcome outcome)
{
    return outcome == GPSCommandOutcome::Acknowledged || outcome == GPSCommandOutcome::Verified;
}

/// One command of a configuration, as reported in its evidence.
struct GPSConfigurationStep
{
    QByteArray command; ///< normally the trimmed command or a label
    qint64 timeoutMs = 0;
    bool required = false;
};

/// What happened to one command: sent bytes and its first decided outcome.
struct GPSConfigurationEvidence
{
    QByteArray command;
    GPSCommandOutcome outcome = GPSCommandOutcome::Pending;
    qint64 startedAt = 0; ///< microseconds of the runtime clock
    qint32 bytesAccepted = 0;
    qint32 bytesWritten = 0;
    bool required = false;
};

/// The link as a protocol runtime sees it. Absent callables get defaults from the runtime;
/// `now` must always be given.
struct GPSRuntimeIO
{
    std::function<GPSReadResult(std::span<char>, GPSDeadline)> read;
    std::function<GPSWriteResult(std::span<const char>, GPSDeadline)> write;
    std::function<GPSBaudStatus(quint32)> setBaud;
    std::function<qint64()> now;
    std::function<bool(qint64)> sleep; ///< microseconds; false when cancelled
    GPSCancelToken cancel;
};

/// Where a runtime reports decoded events and configuration evidence; either may be empty.
struct GPSRuntimeObserver
{
    std::function<void(const GPSEventBatch &)> onEvents;
    std::function<void(const GPSConfigurationEvidence &)> onEvidence;
};

/// The status that stands for "no transport": reads and writes of a runtime without a link.
constexpr GPSIOStatus kGPSNoTransportStatus = GPSIOStatus::Closed;
