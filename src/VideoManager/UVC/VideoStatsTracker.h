#pragma once

#include "FrameRateMeter.h"
#include "RecordingParts.h"
#include "VideoStreamStats.h"

class StreamSupervisor;

/// The statistics a network receiver publishes, from its counter sample, its reconnect
/// supervisor (uptime, reconnects) and its running recording (length, size of all parts).
class VideoStatsTracker
{
public:
    /// `clock` gives steady milliseconds (the steady clock when empty); the rates and the
    /// recording's length are measured with it.
    VideoStatsTracker(const StreamSupervisor *supervisor, FrameRateMeter::Clock clock = {});

    /// Back to the defaults; true when the published figures were not the defaults.
    bool reset();
    /// True when the result differs from the figures published last; stats() then holds it.
    bool fill(const FrameRateMeter::Sample &sample, VideoStreamStats stats, const RecordingProgress *recording);

    const VideoStreamStats &stats() const { return _published; }

    static qint64 steadyNowNs();

private:
    const StreamSupervisor *_supervisor = nullptr;
    FrameRateMeter::Clock _clock;
    FrameRateMeter _meter;
    VideoStreamStats _published;
};
