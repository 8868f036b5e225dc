#pragma once

#include <QtMultimedia/QVideoFrame>

#include <memory>
#include <mutex>

class QVideoSink;

/// Hands the newest frame to a QVideoSink on the sink's own thread: one pending frame and at
/// most one queued call, so a slow GUI thread drops frames instead of queueing them and the
/// streaming thread never waits for it. Lock order: the delivery's mutex, then the slot's.
namespace GstMox {

class FrameDelivery
{
public:
    struct Slot
    {
        std::mutex mutex;
        QVideoFrame pending;
        bool scheduled = false;
    };

    struct Result
    {
        bool hasSink = false;
        bool replacedPending = false;
    };

    FrameDelivery();

    /// Streaming thread.
    Result deliver(const QVideoFrame &frame);
    /// Drops the pending frame (flush); a queued call then finds nothing.
    void clear();
    /// A new target drops the old target's pending frame; the sink is never owned.
    void setSink(QVideoSink *sink);
    QVideoSink *sink() const;
    bool hasSink() const;

private:
    mutable std::mutex _mutex;
    QVideoSink *_sink = nullptr;
    std::shared_ptr<Slot> _slot;
};

} // namespace GstMox
