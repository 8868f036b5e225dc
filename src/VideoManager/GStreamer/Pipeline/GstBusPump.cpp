/*
 * Connects a GStreamer bus to the Qt event loop of the thread the pump lives on. The sync handler
 * runs on the posting thread, and what it passes on makes the poll descriptor readable, which
 * wakes _drain() to empty the bus. Detaching first ends the sync calls and only then clears the
 * stored functions.
 */
#include "GstBusPump.h"

#include "TeeBranchHead.h"

#include <QtCore/QSocketNotifier>

GstBusPump::~GstBusPump()
{
    detach();
}

GstBusSyncReply GstBusPump::_syncTrampoline(GstBus *bus, GstMessage *message, gpointer self)
{
    Q_UNUSED(bus);
    auto *pump = static_cast<GstBusPump *>(self);
    return pump->_sync ? pump->_sync(message) : GST_BUS_PASS;
}

void GstBusPump::_syncHandlerDropped(gpointer self)
{
    static_cast<GstBusPump *>(self)->_syncReleased.release();
}

bool GstBusPump::attach(GstElement *pipeline, SyncFunction sync, AsyncFunction async)
{
    detach();
    // The bus comes with a reference of its own, which detach() gives back.
    GstBus *bus = pipeline ? gst_pipeline_get_bus(GST_PIPELINE(pipeline)) : nullptr;
    if (!bus) {
        qCCritical(GstVideoReceiverLog) << "gst_pipeline_get_bus() failed";
        return false;
    }
    _bus = bus;
    _sync = std::move(sync);
    _async = std::move(async);
    gst_bus_set_sync_handler(_bus, &GstBusPump::_syncTrampoline, this, &GstBusPump::_syncHandlerDropped);
    _syncInstalled = true;
    GPollFD poll = {0, 0, 0};
    gst_bus_get_pollfd(_bus, &poll);
    _notifier = new QSocketNotifier(poll.fd, QSocketNotifier::Read, this);
    (void) connect(_notifier, &QSocketNotifier::activated, this, &GstBusPump::_drain);
    // Messages posted before the notifier existed.
    QMetaObject::invokeMethod(this, &GstBusPump::_drain, Qt::QueuedConnection);
    return true;
}

void GstBusPump::_drain()
{
    // The bus is tested again after each message because the callback may have detached the pump.
    while (_bus) {
        GstMessage *message = gst_bus_pop(_bus);
        if (!message) {
            return;
        }
        // The callback may detach the pump and with it the stored function.
        const AsyncFunction async = _async;
        if (async) {
            async(message);
        }
        gst_message_unref(message);
    }
}

void GstBusPump::detach()
{
    delete _notifier;
    _notifier = nullptr;
    if (!_bus) {
        return;
    }
    if (_syncInstalled) {
        gst_bus_set_sync_handler(_bus, nullptr, nullptr, nullptr);
        // The destroy notify releases this once the old handler is no longer in use, so _sync
        // cannot be cleared under a call still running on another thread.
        _syncReleased.acquire();
        _syncInstalled = false;
    }
    gst_bus_set_flushing(_bus, TRUE);
    gst_object_unref(_bus);
    _bus = nullptr;
    _sync = nullptr;
    _async = nullptr;
}
