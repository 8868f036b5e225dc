#pragma once

#include <QtCore/QtGlobal>

#include <atomic>
#include <optional>

#include "TeeBranchHead.h"

/// How far ahead of the pipeline clock a live stream's pictures arrive, gathered over windows of
/// clock time, and the running-time offset that puts them back on time for display.
///
/// Some senders stamp their pictures well ahead of their own clock reference: ffmpeg's MPEG-TS
/// muxer leads its PCR by its mux delay (0.7 s by default), so after the demuxer maps the PCR onto
/// the arrival clock every picture is due that long after it came. A synchronising display sink
/// then holds a second or more of pictures, more than the display branch's short leaky queue keeps,
/// and the stream shows only the few pictures left between key frames. An offset of minus the
/// smallest lead seen in a window makes the least early picture due on arrival; streams that arrive
/// on time or late keep offset zero.
class DisplayLeadEstimator
{
public:
    static constexpr qint64 windowNs = 1000LL * 1000 * 1000;
    static constexpr int minimumSamples = 5;
    /// A change of the offset by less than this is not made (jitter, not a lead).
    static constexpr qint64 hysteresisNs = 150LL * 1000 * 1000;

    /// Adds one picture that is `leadNs` early (negative: late) at clock time `nowNs`. Returns the
    /// new offset when a window closed and the offset should change.
    std::optional<qint64> add(qint64 leadNs, qint64 nowNs);
    qint64 offsetNs() const { return _offsetNs; }
    void reset();

private:
    qint64 _windowStartNs = -1;
    qint64 _windowMinLeadNs = 0;
    int _samples = 0;
    qint64 _offsetNs = 0;
};

/// Watches the pictures entering the display branch (`measuredPad`, before any offset) and moves
/// the running time of `retimedPad` by the estimator's offset. Only the display is moved: the
/// recording branch keeps the stream's own times.
class DisplayRetimer
{
public:
    DisplayRetimer() = default;
    DisplayRetimer(const DisplayRetimer &) = delete;
    DisplayRetimer &operator=(const DisplayRetimer &) = delete;

    bool install(GstPad *measuredPad, GstPad *retimedPad);
    void reset();
    /// The offset in force on the display branch (0 or negative), any thread.
    qint64 offsetNs() const { return _offsetNs.load(std::memory_order_relaxed); }

private:
    static GstPadProbeReturn _probe(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    void _onBuffer(GstPad *pad, GstBuffer *buffer);

    ScopedPadProbe _probeOwner;
    GstPad *_retimedPad = nullptr;
    DisplayLeadEstimator _estimator;
    std::atomic<qint64> _offsetNs{0};
};
