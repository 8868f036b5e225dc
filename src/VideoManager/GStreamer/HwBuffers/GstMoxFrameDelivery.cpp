/*
 * Passes frames from a streaming thread to the sink's thread through a shared slot holding one
 * frame. deliver overwrites the slot and queues a call only if none is waiting; the call empties
 * the slot and shows what it found. The slot is shared, so a waiting call can outlive a change of
 * sink.
 */
#include "GstMoxFrameDelivery.h"

#include <QtMultimedia/QVideoSink>

namespace GstMox {

FrameDelivery::FrameDelivery()
    : _slot(std::make_shared<Slot>())
{
}

FrameDelivery::Result FrameDelivery::deliver(const QVideoFrame &frame)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_sink) {
        return Result{false, false};
    }
    std::shared_ptr<Slot> slot = _slot;
    QVideoFrame previous;
    bool wasScheduled = false;
    {
        std::lock_guard<std::mutex> slotLock(slot->mutex);
        previous = slot->pending;
        slot->pending = frame;
        // Three frames before the GUI thread runs queue one call: the second and third only
        // replace the pending frame and report replacedPending, and the sink shows the third.
        wasScheduled = slot->scheduled;
        slot->scheduled = true;
    }
    if (!wasScheduled) {
        QVideoSink *sink = _sink;
        // The sink is the context: a call still queued when the sink goes is dropped with it.
        (void) QMetaObject::invokeMethod(
            sink,
            [sink, slot]() {
                QVideoFrame frame;
                {
                    std::lock_guard<std::mutex> slotLock(slot->mutex);
                    frame = slot->pending;
                    slot->pending = QVideoFrame();
                    slot->scheduled = false;
                }
                // After clear() the waiting call finds no frame and leaves the sink's picture
                // alone.
                if (frame.isValid()) {
                    sink->setVideoFrame(frame);
                }
            },
            Qt::QueuedConnection);
    }
    return Result{true, previous.isValid()};
}

void FrameDelivery::clear()
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::lock_guard<std::mutex> slotLock(_slot->mutex);
    _slot->pending = QVideoFrame();
}

void FrameDelivery::setSink(QVideoSink *sink)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (sink != _sink) {
        {
            std::lock_guard<std::mutex> slotLock(_slot->mutex);
            _slot->pending = QVideoFrame();
        }
        // A call still on its way keeps the old slot and finds it empty.
        _slot = std::make_shared<Slot>();
    }
    _sink = sink;
}

QVideoSink *FrameDelivery::sink() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _sink;
}

bool FrameDelivery::hasSink() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _sink != nullptr;
}

} // namespace GstMox
