/*
 * Completes a counter sample with uptime, reconnects and recording progress, then keeps the result
 * as published only if the meter accepts it and it differs from the last one. The supervisor is
 * not owned and may be null, which gives zero uptime and reconnects.
 */
#include "VideoStatsTracker.h"

#include "StreamSupervisor.h"

#include <chrono>

qint64 VideoStatsTracker::steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

VideoStatsTracker::VideoStatsTracker(const StreamSupervisor *supervisor, FrameRateMeter::Clock clock)
    : _supervisor(supervisor)
    , _clock(clock ? std::move(clock) : FrameRateMeter::Clock(&FrameRateMeter::steadyNowMs))
    , _meter(_clock)
{
}

bool VideoStatsTracker::reset()
{
    _meter.reset();
    // Compared before the overwrite, or the result would always be false.
    const bool changed = _published != VideoStreamStats();
    _published = VideoStreamStats();
    return changed;
}

bool VideoStatsTracker::fill(const FrameRateMeter::Sample &sample, VideoStreamStats stats, const RecordingProgress *recording)
{
    stats.uptimeMs = _supervisor ? _supervisor->streamingTimeMs() : 0;
    const int starts = _supervisor ? _supervisor->streamStarts() : 0;
    // The first start is no reconnect: 0 or 1 starts give 0, 3 give 2.
    stats.reconnects = qMax(0, starts - 1);
    if (recording) {
        // Nanoseconds become milliseconds: started at 5000000000 with the clock at 8000 gives
        // 3000. -1 means not recording or not yet started.
        stats.recordingMs = recording->startedNs ? qMax<qint64>(0, _clock() - (*recording->startedNs / 1000000)) : -1;
        stats.recordingBytes = stats.recordingMs >= 0 ? recordingTotalBytes(recording->basePath, recording->part) : -1;
    } else {
        stats.recordingMs = -1;
        stats.recordingBytes = -1;
    }
    if (!_meter.update(sample, stats)) {
        return false;
    }
    if (stats == _published) {
        return false;
    }
    _published = stats;
    return true;
}
