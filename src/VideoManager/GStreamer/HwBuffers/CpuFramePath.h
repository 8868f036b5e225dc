#pragma once

#include <QtCore/QSize>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoFrameFormat>

#include <array>
#include <atomic>
#include <mutex>

#include <gst/gst.h>
#include <gst/video/video.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(CpuPoolLog)

/// The CPU frame path: a decoded GStreamer buffer copied into a Qt video frame.
///
/// This Qt offers no public way to give a QVideoFrame memory of one's own, so a frame cannot
/// wrap the GStreamer buffer (no map-through) and cannot be built over a pooled byte array.
/// Instead the pool keeps, per frame size and pixel format, up to four QVideoFrames that it
/// hands out in turn; each is mapped for writing while it is filled. Qt's readers map a frame
/// before they read it and a frame mapped by one side cannot be mapped by the other, so a frame
/// is never written while it is read: a frame still mapped elsewhere is skipped, and when all
/// four are, one of them is left to its reader and a new frame takes its slot. So the pool holds
/// at most four frames per key and eight keys; frames beyond that live only as long as a reader
/// keeps them (Qt's renderer keeps the frame on display mapped while it draws it, so refusing a
/// fifth frame would stall the picture). A frame a reader keeps without mapping it (the
/// QVideoSink's current frame) may be refilled with a newer picture, never a torn one.
/// The cost against map-through is one copy of every frame (map-through would have saved that
/// copy while fewer than four wrapped buffers were alive); against a byte-array pool nothing once
/// the frames of a key exist.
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
    static constexpr int keyCount = 8;
    static constexpr int framesPerKey = 4;

    /// A frame of the format, mapped for writing (the caller unmaps it), or an invalid frame.
    QVideoFrame acquireMapped(const QVideoFrameFormat &format);

    quint64 allocations() const { return _allocations.load(std::memory_order_relaxed); }
    quint64 reuses() const { return _reuses.load(std::memory_order_relaxed); }
    /// Frames made because every frame of their key was still being read.
    quint64 busyReplacements() const { return _busyReplacements.load(std::memory_order_relaxed); }
    /// Frames currently held for a key (tests).
    int framesFor(QSize size, QVideoFrameFormat::PixelFormat pixelFormat);
    void clear();

private:
    struct Entry
    {
        QSize size;
        QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_Invalid;
        std::array<QVideoFrame, framesPerKey> frames;
        int count = 0;
        int next = 0;
    };

    Entry *_entryFor(const QVideoFrameFormat &format);
    QVideoFrame _fillSlot(Entry &entry, int slot, const QVideoFrameFormat &format);

    std::mutex _mutex;
    std::array<Entry, keyCount> _entries;
    int _evictionCursor = 0;
    std::atomic<quint64> _allocations{0};
    std::atomic<quint64> _reuses{0};
    std::atomic<quint64> _busyReplacements{0};
};

/// The process-wide pool.
CpuFramePool &cpuFramePool();

/// The buffer's planes copied into a pooled frame of `format` (row by row where the strides
/// differ); an invalid frame when the frame is dropped.
QVideoFrame copyFromBuffer(GstBuffer *buffer, const GstVideoInfo &info, const QVideoFrameFormat &format, CpuFramePool &pool);

} // namespace GstMox
