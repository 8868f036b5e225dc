#pragma once

#include <QtCore/QObject>
#include <QtCore/QSemaphore>

#include <functional>

#include <gst/gst.h>

class QSocketNotifier;

/// Hands the messages of a pipeline's bus to the thread the pump lives on: a sync function runs
/// on whichever thread posts a message, and every message it passes on reaches the async
/// function through the bus's poll descriptor, watched by a socket notifier.
class GstBusPump : public QObject
{
    Q_OBJECT

public:
    using SyncFunction = std::function<GstBusSyncReply(GstMessage *)>;
    using AsyncFunction = std::function<void(GstMessage *)>;

    GstBusPump() = default;
    ~GstBusPump() override;

    bool attach(GstElement *pipeline, SyncFunction sync, AsyncFunction async);
    /// After this neither function runs again (waits for a sync call running elsewhere).
    void detach();
    GstBus *bus() const { return _bus; }

private:
    static GstBusSyncReply _syncTrampoline(GstBus *bus, GstMessage *message, gpointer self);
    static void _syncHandlerDropped(gpointer self);
    void _drain();

    GstBus *_bus = nullptr;
    SyncFunction _sync;
    AsyncFunction _async;
    QSocketNotifier *_notifier = nullptr;
    bool _syncInstalled = false;
    QSemaphore _syncReleased{0};
};
