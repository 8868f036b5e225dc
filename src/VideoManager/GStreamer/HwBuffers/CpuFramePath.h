#pragma once

#include <QtCore/QSize>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoFrameFormat>

#include <array>
#include <atomic>

#include <gst/gst.h>
#include <gst/video/video.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(CpuPoolLog)

/// The CPU frame path: a decoded GStreamer buffer copied into a Qt video frame.
///
/// This Qt offers no public way to give a QVideoFrame memory of one's own, so a frame cannot
/// wrap the GStreamer buffer (no map-through) and cannot be built over a pooled byte array.
/// Nor does it tell anyone when the last holder of a frame lets go of it: the video sink keeps
/// its current frame, the video output its newest, and the renderer one per frame in flight,
/// mapping each again whenever it uploads it. A frame handed to Qt must never be written again
/// (a write mapping makes the renderer's own mapping fail, and Qt 6.4's renderer then draws
/// with no texture and crashes), and since no one can learn when Qt is done with a frame, the
/// pool hands each picture a frame of its own and never takes one back. The memory of the frames
/// Qt drops returns to the allocator, which hands it out again for the next frames of that size.
/// The cost against map-through is one copy of every frame.
namespace GstMox {

struct PlaneLayout
{
    int planeCount = 0;
    std::array<int, 4> stride{};
    std::array<int, 4> rows{};
    std::array<qsizetype, 4> offset{};
    qsizetype size = 0;
};

PlaneLayout planeLayout(const GstVideoInfo &info);

class CpuFramePool
{
public:
    /// A new frame of the format, mapped for writing (the caller unmaps it), or an invalid frame.
    /// No frame is handed out twice.
    QVideoFrame acquireMapped(const QVideoFrameFormat &format);

    quint64 allocations() const { return _allocations.load(std::memory_order_relaxed); }

private:
    std::atomic<quint64> _allocations{0};
};

/// The process-wide pool.
CpuFramePool &cpuFramePool();

/// The buffer's planes copied into a pooled frame of `format` (row by row where the strides
/// differ); an invalid frame when the frame is dropped.
QVideoFrame copyFromBuffer(GstBuffer *buffer, const GstVideoInfo &info, const QVideoFrameFormat &format, CpuFramePool &pool);

} // namespace GstMox
