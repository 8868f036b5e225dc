/*
 * Copies decoded GStreamer buffers into Qt video frames through main memory. copyFromBuffer() maps
 * the buffer for reading, gets a writable frame from the pool, copies the planes one by one and
 * unmaps both sides. Whatever goes wrong on the way, the result is an invalid QVideoFrame, which
 * callers must check for. planeLayout() describes the same plane geometry for callers that need
 * only the numbers.
 */
#include "CpuFramePath.h"

#include "GstMoxFrameMap.h"

#include <cstring>

MOX_LOGGING_CATEGORY(CpuPoolLog, "Video.GStreamer.HwBuffers.CpuPool")

namespace GstMox {

namespace {

// Shared by all streams of the process and atomic, so concurrent copies can update them. The two
// flags limit their warnings to one per run.
std::atomic<quint64> mapFailures{0};
std::atomic_bool planeMismatchWarned{false};
std::atomic_bool strideWarned{false};

// The bytes of one row that carry pixels: the widest of the plane's components.
int _activeRowBytes(const GstVideoInfo &info, int plane, int sourceStride)
{
    const GstVideoFormatInfo *format = info.finfo;
    int active = 0;
    for (guint component = 0; component < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(format); ++component) {
        if (static_cast<int>(GST_VIDEO_FORMAT_INFO_PLANE(format, component)) != plane) {
            continue;
        }
        const int pixelStride = GST_VIDEO_FORMAT_INFO_PSTRIDE(format, component);
        // Such a format has no fixed number of bytes per pixel, so the whole source stride counts
        // as active.
        if (pixelStride <= 0) {
            return sourceStride;
        }
        const int width = GST_VIDEO_INFO_WIDTH(&info);
        // Rounds up so that an odd width keeps its last chroma sample. For NV12 at width 1919 the
        // chroma plane has 960 samples: U ends at byte 1 + 0 + 2 * 959 = 1919 and V at 1 + 1 +
        // 1918 = 1920, so 1920 bytes are active.
        const int subsampled = (width + (1 << GST_VIDEO_FORMAT_INFO_W_SUB(format, component)) - 1) >> GST_VIDEO_FORMAT_INFO_W_SUB(format, component);
        const int bytes = ((GST_VIDEO_FORMAT_INFO_SHIFT(format, component) + GST_VIDEO_FORMAT_INFO_DEPTH(format, component) + 7) >> 3)
                          + static_cast<int>(GST_VIDEO_FORMAT_INFO_POFFSET(format, component)) + pixelStride * (subsampled - 1);
        active = qMax(active, bytes);
    }
    return active;
}

} // namespace

PlaneLayout planeLayout(const GstVideoInfo &info)
{
    PlaneLayout layout;
    layout.planeCount = static_cast<int>(GST_VIDEO_INFO_N_PLANES(&info));
    layout.size = static_cast<qsizetype>(GST_VIDEO_INFO_SIZE(&info));
    for (int plane = 0; plane < qMin(layout.planeCount, 4); ++plane) {
        layout.stride[plane] = GST_VIDEO_INFO_PLANE_STRIDE(&info, plane);
        layout.offset[plane] = static_cast<qsizetype>(GST_VIDEO_INFO_PLANE_OFFSET(&info, plane));
        layout.rows[plane] = FrameMap::componentHeight(info, plane);
    }
    return layout;
}

// Created on first use and shared by all callers.
CpuFramePool &cpuFramePool()
{
    static CpuFramePool pool;
    return pool;
}

QVideoFrame CpuFramePool::acquireMapped(const QVideoFrameFormat &format)
{
    if (!format.isValid()) {
        return QVideoFrame();
    }
    QVideoFrame frame(format);
    // Every call creates a new frame, and the count includes frames that then fail to map.
    _allocations.fetch_add(1, std::memory_order_relaxed);
    if (!frame.isValid() || !frame.map(QVideoFrame::WriteOnly)) {
        return QVideoFrame();
    }
    return frame;
}

QVideoFrame copyFromBuffer(GstBuffer *buffer, const GstVideoInfo &info, const QVideoFrameFormat &format, CpuFramePool &pool)
{
    if (!buffer || !format.isValid()) {
        return QVideoFrame();
    }
    GstVideoInfo sourceInfo = info;
    GstVideoFrame source;
    if (!gst_video_frame_map(&source, &sourceInfo, buffer, GST_MAP_READ)) {
        const quint64 count = mapFailures.fetch_add(1, std::memory_order_relaxed) + 1;
        // Logs failures 1, 65, 129 and so on, so a stream that keeps failing does not flood the
        // log.
        if ((count % 64) == 1) {
            qCWarning(CpuPoolLog).nospace() << "copyFromBuffer: gst_video_frame_map failed (count=" << count << ")";
        }
        return QVideoFrame();
    }
    QVideoFrame frame = pool.acquireMapped(format);
    // From here on the source is mapped, so each exit has to unmap it.
    if (!frame.isValid() || !frame.isMapped()) {
        gst_video_frame_unmap(&source);
        return QVideoFrame();
    }
    const int sourcePlanes = static_cast<int>(GST_VIDEO_FRAME_N_PLANES(&source));
    if (sourcePlanes != frame.planeCount()) {
        if (!planeMismatchWarned.exchange(true)) {
            qCWarning(CpuPoolLog) << "copyFromBuffer: plane-count mismatch src" << sourcePlanes << "dst" << frame.planeCount() << "— dropping frame";
        }
        frame.unmap();
        gst_video_frame_unmap(&source);
        return QVideoFrame();
    }
    for (int plane = 0; plane < sourcePlanes; ++plane) {
        const int destinationStride = frame.bytesPerLine(plane);
        // Taken from the mapped frame, not from the caller's info: a buffer can carry its own
        // strides, and mapping applies them.
        const int sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(&source, plane);
        const int rows = FrameMap::componentHeight(source.info, plane);
        const int active = _activeRowBytes(source.info, plane, sourceStride);
        // Copying anyway would run each row into the next one and the last row past the plane, so
        // the frame is dropped.
        if (destinationStride < active) {
            if (!strideWarned.exchange(true)) {
                qCWarning(CpuPoolLog) << "copyFromBuffer: plane" << plane << "activeRowBytes" << active << "> dstStride" << destinationStride
                                      << "— dropping frame";
            }
            frame.unmap();
            gst_video_frame_unmap(&source);
            return QVideoFrame();
        }
        uchar *destination = frame.bits(plane);
        const auto *from = static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&source, plane));
        if (!destination || !from) {
            continue;
        }
        // One block copy is possible only if neither side has padding. With 1918 active bytes, a
        // source stride of 2048 and a destination stride of 1920, each row copies 1918 bytes and
        // both paddings are left alone.
        if ((destinationStride == sourceStride) && (sourceStride == active)) {
            std::memcpy(destination, from, static_cast<size_t>(sourceStride) * static_cast<size_t>(rows));
        } else {
            for (int row = 0; row < rows; ++row) {
                std::memcpy(destination + static_cast<qsizetype>(row) * destinationStride, from + static_cast<qsizetype>(row) * sourceStride,
                            static_cast<size_t>(active));
            }
        }
    }
    // The frame is returned unmapped and holds its own pixels, so the buffer can be released after
    // the call.
    frame.unmap();
    gst_video_frame_unmap(&source);
    return frame;
}

} // namespace GstMox
