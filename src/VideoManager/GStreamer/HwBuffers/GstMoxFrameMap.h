#pragma once

#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoFrameFormat>

#include <atomic>
#include <string>

#include <gst/gst.h>
#include <gst/video/video.h>

#include "CpuFramePath.h"
#include "GpuBinKind.h"
#include "GstHwBuffers.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(FrameMapLog)

/// The per-frame and per-negotiation work of the station's video sink: a GstBuffer becomes a
/// QVideoFrame, unmapped frames are counted, orientation and colorimetry are applied, allocation
/// queries are answered and the offered caps are built.
namespace GstMox::FrameMap {

struct FormatRow
{
    GstVideoFormat gstFormat;
    QVideoFrameFormat::PixelFormat pixelFormat;
    const char *capsName;  ///< null: accepted but never offered
    bool glTexture;
};

/// The 19 formats the sink takes, in table order.
const std::array<FormatRow, 19> &sinkFormatTable();
/// The row of a GStreamer format, or null.
const FormatRow *formatRow(GstVideoFormat format);

/// "{ NV12, NV21, ... }": the rows with a caps name, only GL-texture rows when asked.
std::string formatList(bool glTextureOnly = false);
/// "video/x-raw(memory:D3D11Memory), format=<list>; " when the Direct3D 11 memory entry applies.
std::string gpuCapsPrefix(bool zeroCopy, GstHwBuffers::RendererBackend backend);
std::string sinkCapsString(bool zeroCopy, GpuBinKind kind, GstHwBuffers::RendererBackend backend, bool squarePixels);
/// What the sink offers while the picture is drawn on the CPU (the software scene graph, or OpenGL
/// on a CPU rasteriser): packed 32-bit RGB only, which the painted video output shows as an image
/// and Qt's video output draws from one texture (the bin's converter turns YUV into it).
std::string paintedSinkCapsString(bool squarePixels);

struct MappedFrame
{
    QVideoFrame frame;
    HwVideoBufferPath path = HwVideoBufferPath::Cpu;
    bool zeroCopyFailed = false;
    bool tiledDropped = false;
};

MappedFrame buildFrame(GstBuffer *buffer, GstCaps *caps, const GstVideoInfo &info, const QVideoFrameFormat &format, const bool &zeroCopyAllowed,
                       CpuFramePool &pool, GstHwBuffers::HwPathState &state);

/// Counts one more frame in a row that could not be mapped; true from the 120th on (the stream
/// must end with an error).
bool noteMapFailure(GstHwBuffers::HwPathState &state, const MappedFrame &result, std::atomic<quint64> &tiledDrops);
constexpr quint64 errorOutAfter = 120;

void applyOrientation(QVideoFrame &frame, GstVideoOrientationMethod method);
void applyColorimetry(QVideoFrameFormat &format, const GstVideoInfo &info, GstCaps *caps);
bool videoInfoFromCaps(GstCaps *caps, GstVideoInfo *info);
/// The rows of a plane: the (field) height divided by the vertical subsampling, rounded up.
int componentHeight(const GstVideoInfo &info, int plane);
/// At least MOX_GST_PROPOSE_ALLOCATION_MIN_BUFFERS (default 5) buffers.
int proposeAllocationMinBuffers();
void proposeAllocation(GstQuery *query);
void addVideoMetas(GstQuery *query);

} // namespace GstMox::FrameMap
