#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include "GPSCorrectionManager.h"
#include "MOXLoggingCategory.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(NTRIPConnectionStatsLog)

class RuntimeScheduler;

/// How many frames of one RTCM message number arrived.
struct RTCMMessageCount
{
    Q_GADGET
    Q_PROPERTY(int messageId MEMBER messageId)
    Q_PROPERTY(quint64 count MEMBER count)

public:
    int messageId = 0;
    quint64 count = 0;
    bool operator==(const RTCMMessageCount &) const = default;
};

/// Summary of the RTCM stream of the current caster connection: bytes, frames, data rate, age of
/// the newest correction, a stale-stream flag, a data-usage warning and a count per message number.
/// Times are the scheduler's monotonic clock. GUI thread.
class NTRIPConnectionStats : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the NTRIP manager")
    Q_PROPERTY(quint64 bytesReceived READ bytesReceived NOTIFY statsChanged)
    Q_PROPERTY(quint32 messagesReceived READ messagesReceived NOTIFY statsChanged)
    Q_PROPERTY(double dataRateBytesPerSec READ dataRateBytesPerSec NOTIFY statsChanged)
    Q_PROPERTY(double correctionAgeSec READ correctionAgeSec NOTIFY statsChanged)
    Q_PROPERTY(bool dataStale READ dataStale NOTIFY statsChanged)
    Q_PROPERTY(bool dataUsageHigh READ dataUsageHigh NOTIFY statsChanged)
    Q_PROPERTY(QList<RTCMMessageCount> messageCountsById READ messageCountsById NOTIFY statsChanged)

public:
    static constexpr qint64 kDefaultStaleThresholdMs = 5000;
    static constexpr quint64 kDataUsageWarningBytes = 52428800; // 50 MiB
    static constexpr qint64 kTickUs = 1000000;

    explicit NTRIPConnectionStats(qint64 staleThresholdMs = kDefaultStaleThresholdMs, QObject *parent = nullptr,
                                  RuntimeScheduler *scheduler = nullptr);
    ~NTRIPConnectionStats() override;

    /// One decoded frame of `bytes` bytes with its message number, received at receivedAtMs.
    void recordMessage(int bytes, int messageId, qint64 receivedAtMs);
    /// Forgets everything: a new connection attempt begins.
    void reset();
    /// The caster accepted the request: the stale clock starts and the once-a-second refresh runs.
    void start();
    /// The connection ended: the refresh stops and the rate drops to 0; the totals stay readable.
    void stop();

    quint64 bytesReceived() const { return _rate.totalBytes(); }
    quint32 messagesReceived() const { return _messagesReceived; }
    double dataRateBytesPerSec() const { return _rate.bytesPerSecond(); }
    double correctionAgeSec() const;
    bool dataStale() const { return _dataStale; }
    bool dataUsageHigh() const { return bytesReceived() > kDataUsageWarningBytes; }
    QList<RTCMMessageCount> messageCountsById() const;

signals:
    void statsChanged();

private:
    qint64 _nowMs() const;
    bool _computeStale(qint64 nowMs) const;
    void _tick();

    const qint64 _staleThresholdMs;
    RuntimeScheduler *_scheduler = nullptr;
    ScheduledTask _tickTask;
    ByteRateMeter _rate;
    quint32 _messagesReceived = 0;
    bool _dataStale = false;
    qint64 _lastMessageMs = 0;
    qint64 _startedMs = 0;
    QHash<int, quint32> _counts;
};
