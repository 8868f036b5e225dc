#pragma once

#include <QtCore/QString>

#include <array>
#include <atomic>

#include "DisplayAdmission.h"
#include "DisplayRetimer.h"
#include "GstHwBuffers.h"
#include "TeeBranchHead.h"

/// The display half of a pipeline session: behind the tee a leaky "display" queue and valve, a
/// decodebin3 inserted only once the stream flows, and the display sink. Restarts a failing
/// decoder a bounded number of times, lets coded pictures into the queue whole or not at all (and
/// after a dropped one no delta picture until the next key picture), and keeps the display's frame statistics across sink changes. Lives on the
/// receiver worker's thread; streaming threads only touch atomics and post tasks.
class DecodingBranch
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void decodingChanged(bool decoding) = 0;
        virtual void decoderChanged(const QString &factoryName) = 0;
        virtual void decoderFailing() = 0;
    };

    struct Stats
    {
        quint64 framesDelivered = 0;
        quint64 framesDropped = 0;
        QString lastPath;
        quint64 gpuFallbacks = 0;
        quint64 decoderRestarts = 0;
    };

    struct GpuPathSummary
    {
        QString text;
        quint64 gpuFrames = 0;
    };

    static constexpr int maxRestartsInARow = 3;

    DecodingBranch(const BranchContext &context, Listener *listener, bool lowLatency);
    ~DecodingBranch();
    DecodingBranch(const DecodingBranch &) = delete;
    DecodingBranch &operator=(const DecodingBranch &) = delete;

    bool build();
    void setVideoSink(GstElement *sink);
    void restartDecoder(const QString &reason);
    void _insertDecoder();
    void teardown();

    Stats stats();
    GpuPathSummary gpuPathSummary() const;

    void setStreaming() { _streaming = true; }
    bool streaming() const { return _streaming; }
    bool decoding() const { return _decoding; }
    QString decoderName() const { return _decoderName; }
    bool hardwareDecoder() const { return _hardwareDecoder; }
    int restartCount() const { return _restartCount; }
    GstElement *sink() const { return _sink; }
    GstElement *decoder() const { return _decoder; }
    const TeeBranchHead &head() const { return _head; }
    /// How far the display's running time is moved back for a stream stamped ahead of the clock.
    qint64 displayOffsetNs() const { return _retimer.offsetNs(); }
    quint64 queueDrops() const { return _queueDrops.load(); }

private:
    struct Delta
    {
        quint64 delivered = 0;
        quint64 dropped = 0;
        quint64 fallbacks = 0;
    };

    static GstPadProbeReturn _sinkProbe(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    static GstPadProbeReturn _admissionGate(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    static void _onQueueOverrun(GstElement *queue, gpointer self);
    static void _onDecoderElementAdded(GstBin *bin, GstBin *subBin, GstElement *element, gpointer self);
    static void _onDecoderPadAdded(GstElement *decoder, GstPad *pad, gpointer self);

    void _removeDecoder();
    void _linkDecoderPad(GstPad *pad);
    void _setDecoding(bool decoding);
    void _accumulateStats();
    Delta _delta(const GstStructure *current) const;

    BranchContext _context;
    Listener *_listener = nullptr;
    bool _lowLatency = false;
    TeeBranchHead _head;
    GstElement *_sink = nullptr;
    GstElement *_decoder = nullptr;
    GstStructure *_baseline = nullptr;
    GstHwBuffers::TelemetrySnapshot _telemetryBaseline{};
    std::array<quint64, 8> _lastSeen{};
    quint64 _totalDelivered = 0;
    quint64 _totalDropped = 0;
    quint64 _totalGpuFallbacks = 0;
    QString _lastPathName;
    ScopedPadProbe _sinkProbeOwner;
    ScopedPadProbe _gateProbe;
    DisplayRetimer _retimer;
    ScopedSignalConnection _padAdded;
    ScopedSignalConnection _deepElementAdded;
    // Touched by the streaming thread that feeds the queue only; the flags below reach it.
    DisplayAdmission _admission;
    std::atomic_bool _admissionReset{false};
    std::atomic_bool _overrun{false};
    std::atomic<quint64> _queueDrops{0};
    std::atomic<quint64> _generation{0};
    bool _streaming = false;
    bool _decoding = false;
    int _restartCount = 0;
    quint64 _decoderRestarts = 0;
    QString _decoderName;
    bool _hardwareDecoder = false;
};
