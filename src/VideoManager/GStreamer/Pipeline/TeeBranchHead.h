#pragma once

#include <QtCore/QString>

#include <atomic>
#include <functional>

#include <gst/gst.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GstVideoReceiverLog)

class PipelineDotDumper;

/// The pieces a pipeline session, its display and recording branches and the receiver worker
/// share: the activity record the streaming threads report to the worker's watchdog through,
/// the context a session hands each branch, the queue and valve at the head of each tee branch,
/// the branch tag that routes bus messages, and owners of probes and signal handlers.
namespace GStreamer {

/// The branch an element belongs to, stored as qdata on the element.
enum class PipelineBranch : int {
    None = 0,
    Display = 1,
    Recording = 2,
};

/// Tags `object` with `branch`.
void tagPipelineBranch(gpointer object, PipelineBranch branch);
/// The tag of the object or of its nearest tagged ancestor; None when there is none.
PipelineBranch pipelineBranchOf(GstObject *object);
/// Buffer probe: a buffer without PTS gets its DTS as PTS; one without both is dropped.
GstPadProbeReturn ptsFromDtsProbe(GstPad *pad, GstPadProbeInfo *info, gpointer userData);
/// Milliseconds of the monotonic clock; the one clock of the probes and the worker's watchdog.
qint64 steadyNowMs();

} // namespace GStreamer

/// What the streaming threads of one session tell the receiver worker's watchdog. The worker
/// owns it and resets it before every session start.
struct StreamActivity
{
    qint64 timeoutMs = 0;        ///< written by the worker before the session starts
    qint64 startupGraceMs = 0;   ///< extra allowance before the first buffer
    std::atomic<quint64> sourceBuffers{0};
    std::atomic<qint64> lastSourceMs{0};  ///< 0 = no buffer at the tee yet
    std::atomic<qint64> lastFrameMs{0};   ///< last frame at the display sink or last decoder insertion
    std::atomic_bool frameSeen{false};

    void resetFor(qint64 timeout, qint64 grace)
    {
        timeoutMs = timeout;
        startupGraceMs = grace;
        sourceBuffers.store(0);
        lastSourceMs.store(0);
        lastFrameMs.store(0);
        frameSeen.store(false);
    }
};

/// What a session hands each of its branches (the branch keeps a copy).
struct BranchContext
{
    GstElement *pipeline = nullptr;          ///< not owned
    GstElement *tee = nullptr;               ///< not owned
    QString name;                            ///< log label (the redacted address)
    const PipelineDotDumper *dotDumper = nullptr;
    StreamActivity *activity = nullptr;
    std::function<void(std::function<void()>)> post;  ///< runs a task later on the session's thread
};

/// Owns one pad probe.
class ScopedPadProbe
{
public:
    ScopedPadProbe() = default;
    ~ScopedPadProbe() { reset(); }
    ScopedPadProbe(const ScopedPadProbe &) = delete;
    ScopedPadProbe &operator=(const ScopedPadProbe &) = delete;

    bool install(GstPad *pad, GstPadProbeType mask, GstPadProbeCallback callback, gpointer userData = nullptr,
                 GDestroyNotify destroy = nullptr);
    void reset();
    bool installed() const { return _id != 0; }
    GstPad *pad() const { return _pad; }

private:
    GstPad *_pad = nullptr;
    gulong _id = 0;
};

/// Owns one signal handler; the instance is held weakly.
class ScopedSignalConnection
{
public:
    ScopedSignalConnection() { g_weak_ref_init(&_instance, nullptr); }
    ~ScopedSignalConnection()
    {
        disconnect();
        g_weak_ref_clear(&_instance);
    }
    ScopedSignalConnection(const ScopedSignalConnection &) = delete;
    ScopedSignalConnection &operator=(const ScopedSignalConnection &) = delete;

    bool connect(gpointer instance, const char *signal, GCallback callback, gpointer userData);
    void disconnect();
    bool connected() const { return _id != 0; }

private:
    GWeakRef _instance;
    gulong _id = 0;
};

/// The queue and the valve at the start of one tee branch. The valve starts closed.
struct TeeBranchHead
{
    GstElement *queue = nullptr;  ///< owned by the pipeline once added
    GstElement *valve = nullptr;
    ScopedSignalConnection overrunSignal;

    bool build(GstElement *bin, GstElement *tee, GStreamer::PipelineBranch branch, const QString &label);
    void reset();
    /// Lets buffers through and asks upstream for a key frame.
    void open();
    void close();
    /// An upstream force-key-unit event from the valve's sink pad.
    void requestKeyUnit();
};
