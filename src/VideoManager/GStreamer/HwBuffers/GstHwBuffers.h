#pragma once

#include <QtCore/QString>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoFrameFormat>

#include <array>
#include <atomic>

#include <gst/gst.h>
#include <gst/video/video.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(HwBuffersFacadeLog)
MOX_DECLARE_LOGGING_CATEGORY(HwBuffersRhiCaptureLog)
MOX_DECLARE_LOGGING_CATEGORY(HwBuffersFactoryLog)

class QQuickWindow;

/// How a decoded frame reaches the Qt renderer. Only the CPU path exists on this platform; the
/// other values keep their names, counters and frame-statistics fields so that statistics and
/// their texts stay the same everywhere.
enum class HwVideoBufferPath : qint32 {
    Cpu = 0,
    DmaBuf = 1,
    GL = 2,
    D3D11 = 3,
    D3D12 = 4,
    IOSurface = 5,
    AHWBuf = 6,
    Vulkan = 7,
};

/// "CPU", "DMABuf", "GL", "D3D11", "D3D12", "IOSurface", "AHWBuf", "Vulkan"; "Unknown" otherwise.
const char *hwVideoBufferPathName(int path);

/// The seam between the station's video sink and the Qt renderer: the choice of a zero-copy path
/// per frame (none is compiled here, so every frame takes the CPU path), the renderer's graphics
/// API, the path telemetry and the helpers that read the sink's frame statistics.
namespace GstHwBuffers {

constexpr int pathCount = 8;

enum class RendererBackend : int {
    Unknown = 0,
    Null = 1,
    OpenGL = 2,
    Direct3D11 = 3,
    Direct3D12 = 4,
    Metal = 5,
    Vulkan = 6,
};

const char *rendererBackendName(RendererBackend backend);

struct RendererInfo
{
    RendererBackend backend = RendererBackend::Unknown;
    bool eglAvailable = false;
    /// Qt Quick draws with its software scene graph (no QRhi; Qt's VideoOutput shows nothing).
    bool softwareScene = false;
    /// Qt Quick draws through OpenGL on a CPU rasteriser (llvmpipe and the like): one packed RGB
    /// texture per frame costs it far less to draw than three YUV planes and the shader joining them.
    bool softwareRasteriser = false;
};

/// Records the renderer string of the scene graph's OpenGL context (empty when it has none).
/// Any thread; the sinks read the outcome on their streaming threads.
void noteOpenGlRenderer(const QByteArray &glRenderer);

/// The renderer's graphics API: the captured renderer when there is one, else the tag Qt Quick
/// reports (refreshed when asked on the GUI thread). Any thread.
RendererInfo rendererBackend();

/// The captured renderer, one per process. The backend is the renderer's QRhi implementation
/// number (Null 0, Vulkan 1, OpenGLES2 2, D3D11 3, Metal 4, D3D12 5), -1 when nothing is
/// captured; it is written last with release order and read with acquire order, so a reader
/// that sees a backend also sees the fields written before it.
struct RhiSnapshot
{
    std::atomic<int> backend{-1};
    std::atomic<void *> d3d11Device{nullptr};
    std::atomic<qint64> adapterLuid{0};
};
RhiSnapshot &rhiSnapshot();
/// Stores a renderer of the given QRhi implementation number (below 0 clears).
void captureRhi(int rhiImplementation);
void clearRhiSnapshot();
/// Follows the window's scene graph: captured when it is initialised, cleared when it goes.
void attachWindow(QQuickWindow *window);
/// Resets every path's context bridge and re-arms its warnings (none compiled here).
void resetBridges();

enum PathCounter : int {
    Failures = 0,
    Reuse = 1,
    WaitGpu = 2,
    WaitCpu = 3,
    CacheHit = 4,
    CacheMiss = 5,
    FenceTimeouts = 6,
    PathCounterCount = 7,
};

enum FallbackReason : int {
    NoExt = 0,
    EglBadMatch = 1,
    Validate = 2,
    UnknownMem = 3,
    MapFailed = 4,
    VulkanNoSync = 5,
    ImportUnsupported = 6,
    FallbackReasonCount = 7,
};

void countPath(HwVideoBufferPath path, PathCounter counter);
void countFallback(HwVideoBufferPath path, FallbackReason reason);
quint64 fallbackCount(HwVideoBufferPath path, FallbackReason reason);

/// 56 path counters (path × 7 + counter), then 56 fallback counters.
using TelemetrySnapshot = std::array<quint64, 2 * pathCount * 7>;
TelemetrySnapshot snapshotTelemetry();
/// The changes since `previous`, as " D3D12-reuse:240 ..." pieces; empty without change.
QString telemetryText(const TelemetrySnapshot &previous);

/// The sink stream's path choice and its per-stream flags; touched only on the sink's
/// streaming thread.
struct HwPathState
{
    HwVideoBufferPath path = HwVideoBufferPath::Cpu;
    bool selected = false;
    const void *rejectedAllocator = nullptr;
    bool validationWarned = false;
    bool tiledWarned = false;
    quint64 consecutiveFailures = 0;
    bool demoted = false;  ///< the sink's stream-demotion flag of this caps epoch

    void clear() { *this = HwPathState(); }
};

struct SampleContext
{
    GstBuffer *buffer = nullptr;
    GstCaps *caps = nullptr;
    GstSample *sample = nullptr;  ///< made on first need; the caller releases it
};

/// A zero-copy frame for the buffer, or an invalid frame when the CPU path must copy it
/// (`pathOut` then says CPU). Streaming thread.
QVideoFrame createBuffer(SampleContext &context, GstBuffer *buffer, const GstVideoInfo &info, const QVideoFrameFormat &format,
                         const bool &zeroCopyAllowed, HwVideoBufferPath &pathOut, HwPathState *state);

/// Part of a pipeline's bus sync handler: answers NEED_CONTEXT for the zero-copy paths.
GstBusSyncReply handleNeedContext(GstMessage *message);
/// A bus error naming a removed or reset device resets the bridges.
void noteGstError(const GError *error, const gchar *debugText);
/// Logs the compiled zero-copy paths when enabled; returns `enabled`.
bool announceZeroCopy(bool enabled);

/// "frames-cpu", "frames-dmabuf", ... for paths 0..7; null above.
const char *frameStatsKey(int path);
/// The "frame-stats" of a moxqvideosink (a moxvideosinkbin gives its inner sink's); caller
/// frees; null for other elements.
GstStructure *readFrameStats(GstElement *element);

struct FrameStatsDelta
{
    QString text;
    quint64 gpuFrames = 0;
};
FrameStatsDelta frameStatsDelta(const GstStructure *current, const GstStructure *previous);

} // namespace GstHwBuffers
