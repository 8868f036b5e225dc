/*
 * Keeps process-wide records of how Qt Quick draws and how video frames travel, and serves them to
 * sinks on other threads. A window given to attachWindow reports its scene graph through signals;
 * the render thread captures the renderer into atomics, and rendererBackend reads them, falling
 * back to a tag refreshed on the GUI thread. createBuffer declines every buffer here, so its
 * caller always gets an invalid frame and copies on the CPU, and it counts the reason. The
 * counters are plain atomics that snapshotTelemetry flattens into one array for later comparison.
 * The remaining helpers read a sink's frame statistics and turn two readings into a text of
 * differences.
 */
#include "GstHwBuffers.h"

#include "GstMoxQVideoSink.h"
#include "GstMoxVideoSinkBin.h"
#include "GraphicsSetup.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QRunnable>
#include <QtCore/QThread>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <cstring>

MOX_LOGGING_CATEGORY(HwBuffersFacadeLog, "Video.GStreamer.HwBuffers.Facade")
MOX_LOGGING_CATEGORY(HwBuffersRhiCaptureLog, "Video.GStreamer.HwBuffers.RhiCapture")
MOX_LOGGING_CATEGORY(HwBuffersFactoryLog, "Video.GStreamer.HwBuffers.Factory")

const char *hwVideoBufferPathName(int path)
{
    // Indexed by the numeric value of HwVideoBufferPath, so the order here must follow the enum,
    // and a new path needs an entry here, in frameStatsKey and in pathCount.
    static const char *const names[] = {"CPU", "DMABuf", "GL", "D3D11", "D3D12", "IOSurface", "AHWBuf", "Vulkan"};
    if ((path < 0) || (path >= GstHwBuffers::pathCount)) {
        return "Unknown";
    }
    return names[path];
}

namespace GstHwBuffers {

namespace {

// Both tables start at zero and only ever grow. Readers work with differences between two
// snapshots, so nothing needs to reset them.
std::atomic<quint64> pathCounters[pathCount][PathCounterCount];
std::atomic<quint64> fallbackCounters[pathCount][FallbackReasonCount];

// The tag Qt Quick reports, refreshed on the GUI thread and read per frame on streaming
// threads.
std::atomic<int> cachedRendererTag{static_cast<int>(RendererBackend::Unknown)};
// True only for Qt Quick's own software scene graph. OpenGL drawn by a CPU rasteriser is a
// separate case with its own flag below.
std::atomic_bool cachedSoftwareScene{false};
// Written on the render thread when its OpenGL context comes up.
std::atomic_bool cachedSoftwareRasteriser{false};

// Written from the render thread and from attachWindow, read from streaming threads, hence atomics
// and no lock.
RhiSnapshot snapshotInstance;

// The one window being followed, with the signal connections made to it. The QPointer turns null
// by itself when the window is deleted, so a later attachWindow never compares against a dangling
// address.
struct AttachedWindow
{
    QMutex mutex;
    QPointer<QQuickWindow> window;
    QList<QMetaObject::Connection> connections;
};

// Built on first use, which C++ makes thread-safe for a function-local static.
AttachedWindow &attached()
{
    static AttachedWindow instance;
    return instance;
}

// Maps Qt Quick's public API enum. Values without a case of their own, the software scene graph
// among them, become Null, which differs from Unknown: an answer was given, but it names none of
// the listed APIs.
RendererBackend _tagOfGraphicsApi(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::Unknown:
        return RendererBackend::Unknown;
    case QSGRendererInterface::OpenGL:
        return RendererBackend::OpenGL;
    case QSGRendererInterface::Direct3D11:
        return RendererBackend::Direct3D11;
    case QSGRendererInterface::Metal:
        return RendererBackend::Metal;
    case QSGRendererInterface::Vulkan:
        return RendererBackend::Vulkan;
    default:
        return RendererBackend::Null;
    }
}

// The numbering differs from RendererBackend, so a plain cast would be wrong: 4 means Metal here,
// while the enum value 4 is Direct3D12.
RendererBackend _tagOfRhiImplementation(int implementation)
{
    switch (implementation) {
    case 0:
        return RendererBackend::Null;
    case 1:
        return RendererBackend::Vulkan;
    case 2:
        return RendererBackend::OpenGL;
    case 3:
        return RendererBackend::Direct3D11;
    case 4:
        return RendererBackend::Metal;
    case 5:
        return RendererBackend::Direct3D12;
    default:
        return RendererBackend::Unknown;
    }
}

// The QRhi implementation number of a window's renderer, or -1 without a QRhi.
int _rhiImplementationOf(QQuickWindow *window)
{
    QSGRendererInterface *renderer = window ? window->rendererInterface() : nullptr;
    if (!renderer) {
        return -1;
    }
    // Goes from the public API enum to the numbers that _tagOfRhiImplementation decodes; the two
    // switches must agree. OpenGL gives 2, which decodes back to OpenGL. Software and unknown APIs
    // give -1, which captureRhi treats as a request to clear.
    switch (renderer->graphicsApi()) {
    case QSGRendererInterface::Null:
        return 0;
    case QSGRendererInterface::Vulkan:
        return 1;
    case QSGRendererInterface::OpenGL:
        return 2;
    case QSGRendererInterface::Direct3D11:
        return 3;
    case QSGRendererInterface::Metal:
        return 4;
    default:
        return -1;
    }
}

// The renderer string of the OpenGL context current on this thread (the render thread while
// the scene graph initialises or runs a render job); empty without one.
QByteArray _currentOpenGlRenderer()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context || !context->functions()) {
        return {};
    }
    // glGetString may return null, and constructing from the pointer copies the text, so the
    // result does not depend on the context staying alive.
    const auto *name = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
    return name ? QByteArray(name) : QByteArray();
}

// Runs on the thread that draws the window. The OpenGL string is read only for implementation 2,
// since another API need not have a current context to ask.
void _captureWindow(QQuickWindow *window)
{
    const int implementation = _rhiImplementationOf(window);
    noteOpenGlRenderer(implementation == 2 ? _currentOpenGlRenderer() : QByteArray());
    captureRhi(implementation);
}

// Captures a window whose scene graph was already running when it was attached. The QPointer
// covers a window deleted before the job runs: _captureWindow then receives null, gets -1 and
// clears the snapshot. Qt deletes the job after running it.
class CaptureJob : public QRunnable
{
public:
    explicit CaptureJob(QQuickWindow *window)
        : _window(window)
    {
    }
    void run() override { _captureWindow(_window); }

private:
    QPointer<QQuickWindow> _window;
};

// False when no application object exists, so a caller that got true may dereference
// QCoreApplication::instance().
bool _isGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && (QThread::currentThread() == app->thread());
}

} // namespace

const char *rendererBackendName(RendererBackend backend)
{
    switch (backend) {
    case RendererBackend::Null:
        return "null";
    case RendererBackend::OpenGL:
        return "OpenGL";
    case RendererBackend::Direct3D11:
        return "Direct3D11";
    case RendererBackend::Direct3D12:
        return "Direct3D12";
    case RendererBackend::Metal:
        return "Metal";
    case RendererBackend::Vulkan:
        return "Vulkan";
    case RendererBackend::Unknown:
    default:
        return "unknown";
    }
}

RhiSnapshot &rhiSnapshot()
{
    return snapshotInstance;
}

RendererInfo rendererBackend()
{
    // The window settings are queried only on the GUI thread of a GUI application. Every other
    // caller skips this block and gets the values cached by the last such call, or the initial
    // Unknown.
    if (_isGuiThread() && QCoreApplication::instance()->inherits("QGuiApplication")) {
        const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
        // Qt 6.4 reports the API of its QRhi here; the software scene graph shows only as the backend name.
        const bool software = (api == QSGRendererInterface::Software) || (QQuickWindow::sceneGraphBackend() == QLatin1String("software"));
        cachedSoftwareScene.store(software, std::memory_order_release);
        cachedRendererTag.store(static_cast<int>(_tagOfGraphicsApi(api)), std::memory_order_release);
    }
    RendererInfo info;
    info.softwareScene = cachedSoftwareScene.load(std::memory_order_acquire);
    // The start-up probe answers before the scene graph runs, so the first stream is packed too.
    info.softwareRasteriser = cachedSoftwareRasteriser.load(std::memory_order_acquire) || GraphicsSetup::cpuRasterisedScene();
    const int backend = snapshotInstance.backend.load(std::memory_order_acquire);
    // A captured renderer wins over the tag because it comes from the live scene graph. With 3
    // captured the answer is Direct3D11 whatever the tag says; with -1 the cached tag is cast back
    // to the enum.
    if (backend >= 0) {
        info.backend = _tagOfRhiImplementation(backend);
    } else {
        info.backend = static_cast<RendererBackend>(cachedRendererTag.load(std::memory_order_acquire));
    }
    return info;
}

void noteOpenGlRenderer(const QByteArray &glRenderer)
{
    const bool software = GraphicsSetup::isSoftwareRasterizerName(QString::fromLatin1(glRenderer));
    // The exchange returns the old flag together with storing the new one, so the log line appears
    // only when the answer changes, not at each scene graph start.
    const bool before = cachedSoftwareRasteriser.exchange(software, std::memory_order_acq_rel);
    if (software != before) {
        qCInfo(HwBuffersRhiCaptureLog) << "OpenGL renderer" << glRenderer << (software ? "rasterises on the CPU: frames go packed RGB" : "is a GPU");
    }
}

void captureRhi(int rhiImplementation)
{
    if (rhiImplementation < 0) {
        clearRhiSnapshot();
        return;
    }
    // No Direct3D device or adapter on this platform; the backend goes last.
    snapshotInstance.d3d11Device.store(nullptr, std::memory_order_relaxed);
    // These two fields may be stored relaxed only because the release store of the backend follows
    // them. Moving the backend store up would let a reader see a new backend with old fields.
    snapshotInstance.adapterLuid.store(0, std::memory_order_relaxed);
    snapshotInstance.backend.store(rhiImplementation, std::memory_order_release);
    qCDebug(HwBuffersRhiCaptureLog) << "renderer captured:" << rendererBackendName(_tagOfRhiImplementation(rhiImplementation));
}

void clearRhiSnapshot()
{
    // The flag describes an OpenGL context that is going away, so it is dropped with the rest. The
    // start-up probe in rendererBackend can still report a software rasteriser afterwards.
    cachedSoftwareRasteriser.store(false, std::memory_order_release);
    snapshotInstance.backend.store(-1, std::memory_order_release);
    snapshotInstance.d3d11Device.store(nullptr, std::memory_order_relaxed);
    snapshotInstance.adapterLuid.store(0, std::memory_order_relaxed);
}

void attachWindow(QQuickWindow *window)
{
    AttachedWindow &state = attached();
    QMutexLocker locker(&state.mutex);
    // Attaching the same window twice changes nothing, so its handlers are never connected twice.
    // Null is ignored too and does not detach the current window.
    if (!window || (window == state.window)) {
        return;
    }
    // Refreshes the scene graph kind the sinks read on their streaming threads.
    (void) rendererBackend();
    // The previous window is still alive, so its renderer must be forgotten here. Had it been
    // deleted, the pointer would be null and its destroyed handler would have cleared the snapshot
    // already.
    if (state.window) {
        clearRhiSnapshot();
        resetBridges();
    }
    // Without this the old window would go on reporting, and its scene graph going down would wipe
    // what was captured from the new one.
    for (const QMetaObject::Connection &connection : std::as_const(state.connections)) {
        QObject::disconnect(connection);
    }
    state.connections.clear();
    state.window = window;
    // The direct connection makes the handler run on the thread that emits the signal, where the
    // OpenGL context is current. A queued call would land on the GUI thread and find no renderer
    // string under a threaded render loop.
    state.connections << QObject::connect(window, &QQuickWindow::sceneGraphInitialized, window,
                                          [window]() { _captureWindow(window); }, Qt::DirectConnection);
    state.connections << QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, window, []() {
        clearRhiSnapshot();
        resetBridges();
    }, Qt::DirectConnection);
    // Covers a window that is deleted without its scene graph reporting the end first. Clearing
    // twice does no harm.
    state.connections << QObject::connect(window, &QObject::destroyed, []() {
        clearRhiSnapshot();
        resetBridges();
    });
    // The initialised signal has already passed for such a window, so the capture is scheduled as
    // a render job. The update asks for a frame, because the job runs only when one is rendered
    // and an idle window might not draw for a long time.
    if (window->isSceneGraphInitialized()) {
        window->scheduleRenderJob(new CaptureJob(window), QQuickWindow::BeforeSynchronizingStage);
        window->update();
    }
}

void resetBridges()
{
    // No context bridge is compiled on this platform: nothing to reset or re-arm.
}

void countPath(HwVideoBufferPath path, PathCounter counter)
{
    const int index = static_cast<int>(path);
    // A path value outside 0..7, for instance one cast from a number, is dropped instead of
    // indexing past the table.
    if ((index >= 0) && (index < pathCount)) {
        pathCounters[index][counter].fetch_add(1, std::memory_order_relaxed);
    }
}

void countFallback(HwVideoBufferPath path, FallbackReason reason)
{
    const int index = static_cast<int>(path);
    if ((index >= 0) && (index < pathCount)) {
        fallbackCounters[index][reason].fetch_add(1, std::memory_order_relaxed);
    }
}

quint64 fallbackCount(HwVideoBufferPath path, FallbackReason reason)
{
    return fallbackCounters[static_cast<int>(path)][reason].load(std::memory_order_relaxed);
}

TelemetrySnapshot snapshotTelemetry()
{
    // Row-major layout, with the fallback block after the path block. Path 2 with counter 3 lands
    // at 2 × 7 + 3 = 17, and fallback reason 3 of the same path at 56 + 17 = 73. Each value is
    // loaded separately, so counters moving meanwhile may differ by a few events within one
    // snapshot.
    TelemetrySnapshot snapshot{};
    for (int path = 0; path < pathCount; ++path) {
        for (int i = 0; i < 7; ++i) {
            snapshot[static_cast<size_t>(path * 7 + i)] = pathCounters[path][i].load(std::memory_order_relaxed);
            snapshot[static_cast<size_t>(pathCount * 7 + path * 7 + i)] = fallbackCounters[path][i].load(std::memory_order_relaxed);
        }
    }
    return snapshot;
}

QString telemetryText(const TelemetrySnapshot &previous)
{
    const TelemetrySnapshot now = snapshotTelemetry();
    QString text;
    // Each compiled path would add its counters here; none is compiled on this platform.
    const size_t unknownMem = static_cast<size_t>(pathCount * 7 + static_cast<int>(HwVideoBufferPath::Cpu) * 7 + UnknownMem);
    // The index is 56 + 0 × 7 + 3 = 59. This is the counter that createBuffer raises through
    // countFallback.
    if (now[unknownMem] != previous[unknownMem]) {
        text += QStringLiteral(" None-fallback[unknown-mem=%1]").arg(now[unknownMem] - previous[unknownMem]);
    }
    return text;
}

QVideoFrame createBuffer(SampleContext &context, GstBuffer *buffer, const GstVideoInfo &info, const QVideoFrameFormat &format,
                         const bool &zeroCopyAllowed, HwVideoBufferPath &pathOut, HwPathState *state)
{
    Q_UNUSED(context);
    Q_UNUSED(info);
    Q_UNUSED(format);
    pathOut = HwVideoBufferPath::Cpu;
    // Neither case counts as a fallback: with zero-copy switched off or without a buffer there was
    // nothing to refuse.
    if (!zeroCopyAllowed || !buffer) {
        return QVideoFrame();
    }
    // Only the first memory block is looked at, and peeking takes no reference, so nothing has to
    // be released.
    GstMemory *memory = gst_buffer_peek_memory(buffer, 0);
    if (!memory) {
        return QVideoFrame();
    }
    const void *allocatorType = memory->allocator ? static_cast<const void *>(G_OBJECT_GET_CLASS(memory->allocator)) : nullptr;
    // Remembers the class of the allocator last refused, so a steady stream is counted and logged
    // once and not per frame: 300 buffers from one allocator add 1. Only the last class is kept,
    // so a stream alternating between two allocators counts at every switch. Memory without an
    // allocator never matches and counts each time, as does a call without a state.
    if (state && allocatorType && (allocatorType == state->rejectedAllocator)) {
        return QVideoFrame();
    }
    // No path is compiled on this platform, so none accepts the memory.
    if (state) {
        state->rejectedAllocator = allocatorType;
        state->selected = false;
    }
    qCDebug(HwBuffersFactoryLog) << "no zero-copy path for memory type"
                                 << ((memory->allocator && memory->allocator->mem_type) ? memory->allocator->mem_type : "<no-allocator>")
                                 << "— falling back to CPU";
    countFallback(HwVideoBufferPath::Cpu, UnknownMem);
    return QVideoFrame();
}

// Passing the message on leaves it on the bus, where other code may still answer the request.
GstBusSyncReply handleNeedContext(GstMessage *message)
{
    Q_UNUSED(message);
    // No context bridge serves any context type on this platform.
    return GST_BUS_PASS;
}

void noteGstError(const GError *error, const gchar *debugText)
{
    // The match is case-sensitive, so both spellings are listed. Message and debug text are
    // searched separately, since either may be null or carry the driver's wording alone.
    static const char *const markers[] = {"DEVICE_REMOVED", "DEVICE_RESET", "device removed", "device reset"};
    const auto names = [](const gchar *text) {
        if (!text) {
            return false;
        }
        for (const char *marker : markers) {
            if (std::strstr(text, marker)) {
                return true;
            }
        }
        return false;
    };
    if (names(error ? error->message : nullptr) || names(debugText)) {
        resetBridges();
    }
}

bool announceZeroCopy(bool enabled)
{
    if (enabled) {
        // No zero-copy path is compiled on this platform.
        qCDebug(HwBuffersFacadeLog).noquote() << "zero-copy paths compiled: none — actual path chosen at caps negotiation";
    }
    return enabled;
}

const char *frameStatsKey(int path)
{
    // Field names of the sink's statistics structure, in the same order as the path enum;
    // frameStatsDelta looks them up by path number.
    static const char *const keys[] = {"frames-cpu", "frames-dmabuf", "frames-gl", "frames-d3d11", "frames-d3d12", "frames-iosurface", "frames-ahwbuf",
                                       "frames-vulkan"};
    if ((path < 0) || (path >= pathCount)) {
        return nullptr;
    }
    return keys[path];
}

GstStructure *readFrameStats(GstElement *element)
{
    if (!element) {
        return nullptr;
    }
    GstElement *sink = nullptr;
    if (GST_IS_MOX_VIDEO_SINK_BIN(element)) {
        // This getter hands over a reference, which the unref below gives back. The other branch
        // takes one of its own so that both end the same way.
        sink = gst_mox_video_sink_bin_get_qvideosink(element);
        if (!sink) {
            return nullptr;
        }
    } else if (GST_IS_MOX_Q_VIDEO_SINK(element)) {
        sink = static_cast<GstElement *>(gst_object_ref(element));
    } else {
        return nullptr;
    }
    GstStructure *stats = nullptr;
    // Reading the property yields a copy owned by the caller, so it stays valid after the sink's
    // reference is dropped. It stays null when the sink has no statistics.
    g_object_get(sink, "frame-stats", &stats, nullptr);
    gst_object_unref(sink);
    return stats;
}

FrameStatsDelta frameStatsDelta(const GstStructure *current, const GstStructure *previous)
{
    FrameStatsDelta delta;
    if (!current) {
        return delta;
    }
    // A missing structure or field reads as 0, so the first call, with no previous reading,
    // reports the totals so far.
    const auto field = [](const GstStructure *structure, const char *name) {
        guint64 value = 0;
        if (structure) {
            (void) gst_structure_get_uint64(structure, name, &value);
        }
        return static_cast<quint64>(value);
    };
    for (int path = 0; path < pathCount; ++path) {
        const quint64 now = field(current, frameStatsKey(path));
        const quint64 before = field(previous, frameStatsKey(path));
        // The counters are unsigned, and a restarted sink may begin again at 0. Requiring growth
        // avoids a wrapped, huge difference. Going from 90 to 120 on path 0 gives " CPU:30".
        if (now > before) {
            delta.text += QStringLiteral(" %1:%2").arg(QLatin1String(hwVideoBufferPathName(path))).arg(now - before);
            // Path 0 is the CPU copy; only frames on the other paths count as GPU frames.
            if (path >= 1) {
                delta.gpuFrames += now - before;
            }
        }
    }
    for (const char *name : {"gpu-fallbacks", "stream-demotions", "tiled-drops"}) {
        const quint64 now = field(current, name);
        const quint64 before = field(previous, name);
        if (now > before) {
            delta.text += QStringLiteral(" %1:%2").arg(QLatin1String(name)).arg(now - before);
        }
    }
    return delta;
}

} // namespace GstHwBuffers
