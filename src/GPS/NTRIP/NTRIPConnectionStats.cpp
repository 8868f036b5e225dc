#include "NTRIPConnectionStats.h"

#include "QtRuntimeScheduler.h"

#include <algorithm>

MOX_LOGGING_CATEGORY(NTRIPConnectionStatsLog, "GPS.NTRIPConnectionStats")

NTRIPConnectionStats::NTRIPConnectionStats(qint64 staleThresholdMs, QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _staleThresholdMs(staleThresholdMs)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _tickTask(_scheduler, this)
    , _rate([s = QPointer<RuntimeScheduler>(_scheduler)]() { return s ? s->nowUs() : 0; })
{
}

NTRIPConnectionStats::~NTRIPConnectionStats() = default;

qint64 NTRIPConnectionStats::_nowMs() const
{
    return _scheduler->nowUs() / 1000;
}

void NTRIPConnectionStats::recordMessage(int bytes, int messageId, qint64 receivedAtMs)
{
    if (bytes <= 0) {
        return;
    }

    _rate.add(static_cast<quint64>(bytes));
    _rate.update();
    ++_messagesReceived;
    ++_counts[messageId];

    const qint64 now = _nowMs();
    if ((receivedAtMs <= 0) || (receivedAtMs > now)) {
        qCWarning(NTRIPConnectionStatsLog) << "Invalid RTCM receipt timestamp:" << receivedAtMs;
    } else {
        _lastMessageMs = std::max(_lastMessageMs, receivedAtMs);
    }

    const bool stale = _computeStale(now);
    if (stale != _dataStale) {
        _dataStale = stale;
        emit statsChanged();
    }
}

void NTRIPConnectionStats::reset()
{
    _rate = ByteRateMeter([s = QPointer<RuntimeScheduler>(_scheduler)]() { return s ? s->nowUs() : 0; });
    _messagesReceived = 0;
    _lastMessageMs = 0;
    _startedMs = 0;
    _counts.clear();
    _dataStale = false;
    emit statsChanged();
}

void NTRIPConnectionStats::start()
{
    _startedMs = _nowMs();
    // On the whole second of the shared clock, with the correction manager's tick: the figures
    // of both reach the views in one frame.
    _tickTask.scheduleOnPeriod(std::chrono::microseconds(kTickUs), [this]() { _tick(); });
}

void NTRIPConnectionStats::stop()
{
    _tickTask.cancel();
    _startedMs = 0;
    _rate.reset();
    emit statsChanged();
}

double NTRIPConnectionStats::correctionAgeSec() const
{
    const qint64 now = _nowMs();
    if ((_lastMessageMs <= 0) || (_lastMessageMs > now)) {
        return -1.0;
    }
    return double(now - _lastMessageMs) / 1000.0;
}

QList<RTCMMessageCount> NTRIPConnectionStats::messageCountsById() const
{
    QList<RTCMMessageCount> counts;
    counts.reserve(_counts.size());
    for (auto it = _counts.cbegin(); it != _counts.cend(); ++it) {
        counts.append(RTCMMessageCount{it.key(), it.value()});
    }
    std::sort(counts.begin(), counts.end(), [](const RTCMMessageCount &a, const RTCMMessageCount &b) { return a.messageId < b.messageId; });
    return counts;
}

bool NTRIPConnectionStats::_computeStale(qint64 nowMs) const
{
    const qint64 reference = (_lastMessageMs > 0) ? _lastMessageMs : ((_startedMs > 0) ? _startedMs : 0);
    if (reference <= 0) {
        return false;
    }
    return (reference <= nowMs) && ((nowMs - reference) >= _staleThresholdMs);
}

void NTRIPConnectionStats::_tick()
{
    _rate.update();
    _dataStale = _computeStale(_nowMs());
    emit statsChanged();
}
