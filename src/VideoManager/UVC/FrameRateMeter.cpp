/*
 * Turns counter readings into rates by adding up their increases, so that a restarted counter does
 * not break the totals. update() compares each sample with the previous one, then averages frames
 * and bytes over a short history of totals. reset() drops previous sample, totals and history
 * together, and the next sample again just sets the starting point.
 */
#include "FrameRateMeter.h"

#include <chrono>

namespace FrameRateMeterDetail {

// Four entries enclose three intervals: samples at 0, 1, 2 and 3 s give a 3 s window.
constexpr size_t historyLimit = 4;

quint64 increase(quint64 previous, quint64 current)
{
    // From 500 to 20 the increase is 20; a plain unsigned subtraction would wrap to a huge number.
    return current >= previous ? current - previous : current;
}

} // namespace FrameRateMeterDetail

qint64 FrameRateMeter::steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

FrameRateMeter::FrameRateMeter(Clock clock)
    : _clock(clock ? std::move(clock) : Clock(&FrameRateMeter::steadyNowMs))
{
}

void FrameRateMeter::reset()
{
    _lastTimeMs.reset();
    _previous = Sample();
    _totalFrames = 0;
    _totalBytes = 0;
    _totalDropped = 0;
    _totalLost = 0;
    _history.clear();
}

bool FrameRateMeter::update(const Sample &sample, VideoStreamStats &stats)
{
    using FrameRateMeterDetail::increase;
    const qint64 now = _clock();
    // Returns before anything is recorded, so window and interval below stay above zero and the
    // skipped counts fall into the next accepted sample.
    if (_lastTimeMs && (now <= *_lastTimeMs)) {
        return false;
    }

    const quint64 frames = increase(_previous.frames, sample.frames);
    const quint64 dropped = increase(_previous.dropped, sample.dropped);
    const quint64 bytes = increase(_previous.bytes.value_or(0), sample.bytes.value_or(0));
    _totalFrames += frames;
    _totalDropped += dropped;
    _totalBytes += bytes;
    quint64 received = 0;
    quint64 lost = 0;
    if (sample.packets) {
        const std::pair<quint64, quint64> before = _previous.packets.value_or(std::pair<quint64, quint64>(0, 0));
        received = increase(before.first, sample.packets->first);
        lost = increase(before.second, sample.packets->second);
        _totalLost += lost;
    }

    const std::optional<qint64> previousTime = _lastTimeMs;
    _lastTimeMs = now;
    _previous = sample;
    _history.push_back(Entry{now, _totalFrames, _totalBytes});
    if (_history.size() > FrameRateMeterDetail::historyLimit) {
        _history.pop_front();
    }
    if (!previousTime) {
        return false;
    }

    const Entry &oldest = _history.front();
    const double window = static_cast<double>(now - oldest.timeMs) / 1000.0;
    const double interval = static_cast<double>(now - *previousTime) / 1000.0;
    stats.valid = true;
    stats.fps = static_cast<double>(_totalFrames - oldest.frames) / window;
    // 250000 more bytes over 2 s give 1000 kbit/s; -1 stands for a source that reports no bytes.
    stats.bitrateKbps = sample.bytes ? static_cast<double>(_totalBytes - oldest.bytes) * 8.0 / 1000.0 / window : -1.0;
    stats.framesDropped = static_cast<qint64>(_totalDropped);
    stats.droppedFps = static_cast<double>(dropped) / interval;
    if (sample.packets) {
        stats.packetsLost = static_cast<qint64>(_totalLost);
        const quint64 passed = received + lost;
        // 95 packets received and 5 lost in the interval give 5 percent.
        stats.lossPercent = passed == 0 ? 0.0 : static_cast<double>(lost) * 100.0 / static_cast<double>(passed);
    } else {
        stats.packetsLost = -1;
        stats.lossPercent = -1;
    }
    return true;
}
