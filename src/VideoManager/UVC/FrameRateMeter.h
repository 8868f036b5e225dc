#pragma once

#include <QtCore/QtGlobal>

#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "VideoStreamStats.h"

/// Turns cumulative counters sampled about once a second (frames shown, bytes received, frames
/// dropped, packets passed on and lost) into the rates of VideoStreamStats: frames per second
/// and bit rate over the last three intervals, dropped frames per second and packet loss over
/// the last one. A counter that restarts from a smaller value is taken as a new count.
class FrameRateMeter
{
public:
    using Clock = std::function<qint64()>;

    struct Sample
    {
        quint64 frames = 0;
        std::optional<quint64> bytes;
        quint64 dropped = 0;
        std::optional<std::pair<quint64, quint64>> packets; ///< (received, lost)
    };

    /// An empty clock is the steady clock in milliseconds.
    explicit FrameRateMeter(Clock clock = {});

    /// Accepts one sample; true when it wrote the rate fields of `stats` (the first sample after
    /// a reset, or one at the same time as the previous, only records).
    bool update(const Sample &sample, VideoStreamStats &stats);
    void reset();

    qsizetype historySize() const { return static_cast<qsizetype>(_history.size()); }

    static qint64 steadyNowMs();

private:
    struct Entry
    {
        qint64 timeMs = 0;
        quint64 frames = 0;
        quint64 bytes = 0;
    };

    Clock _clock;
    std::optional<qint64> _lastTimeMs;
    Sample _previous;
    quint64 _totalFrames = 0;
    quint64 _totalBytes = 0;
    quint64 _totalDropped = 0;
    quint64 _totalLost = 0;
    std::deque<Entry> _history;
};
