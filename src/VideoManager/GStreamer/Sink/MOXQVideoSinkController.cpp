/*
 * Steers a sink element through its "qvideosink" and "active" properties as the QML side changes.
 * A new or destroyed video sink arrives through setVideoSink, while item and window changes run
 * through _watchWindow and _updateActive to setActive. Both paths share _released: it is true
 * while the element is detached, and setActive then leaves the element alone. Calls belong on the
 * thread the controller lives in.
 */
#include "MOXQVideoSinkController.h"

#include <QtCore/QThread>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

MOX_LOGGING_CATEGORY(MOXQVideoSinkControllerLog, "Video.GStreamer.MOXQVideoSinkController")

MOXQVideoSinkController::MOXQVideoSinkController(GstElement *element, QObject *parent)
    : QObject(parent)
    , _element(element ? static_cast<GstElement *>(gst_object_ref(element)) : nullptr)
{
}

MOXQVideoSinkController::~MOXQVideoSinkController()
{
    // The element must be detached while the controller still holds its reference, which is
    // dropped last.
    _detach();
    QObject::disconnect(_itemConnection);
    QObject::disconnect(_windowConnection);
    if (_element) {
        gst_object_unref(_element);
        _element = nullptr;
    }
}

bool MOXQVideoSinkController::_checkThread(const char *function) const
{
    // A call from another thread is logged and dropped, not queued for later.
    if (QThread::currentThread() != thread()) {
        qCCritical(MOXQVideoSinkControllerLog) << function << "called from wrong thread";
        return false;
    }
    return true;
}

void MOXQVideoSinkController::setVideoSink(const QPointer<QVideoSink> &sink)
{
    if (!_checkThread("setVideoSink") || !_element) {
        return;
    }
    // A former sink must not stay connected: its destruction would call this method with null and
    // detach the element from the new sink.
    QObject::disconnect(_sinkConnection);
    _sinkConnection = {};
    if (QVideoSink *live = sink.data()) {
        g_object_set(_element, "qvideosink", static_cast<gpointer>(live), nullptr);
        // The element already points to the new sink when the old one is cleared. Handing over the
        // same sink again keeps its picture.
        if (live != _sink.data()) {
            _releaseSink();
        }
        _sink = live;
        // QObject emits destroyed() after QPointers to it have become null, so the null branch
        // detaches the element and releaseFrame() finds no sink to touch.
        _sinkConnection = connect(live, &QObject::destroyed, this, [this]() { setVideoSink(QPointer<QVideoSink>()); });
        _released = false;
    } else {
        // Properties are set in the order listed, so the element is inactive before it loses its
        // sink.
        g_object_set(_element, "active", FALSE, "qvideosink", static_cast<gpointer>(nullptr), nullptr);
        _released = true;
        _releaseSink();
    }
}

void MOXQVideoSinkController::_releaseSink()
{
    releaseFrame();
    _sink.clear();
}

void MOXQVideoSinkController::releaseFrame()
{
    if (!_checkThread("releaseFrame")) {
        return;
    }
    if (QVideoSink *sink = _sink.data()) {
        sink->setVideoFrame(QVideoFrame());
    }
}

void MOXQVideoSinkController::_detach()
{
    // Makes a second call harmless, as when prepareForRelease() is followed by the destructor.
    if (!_element || _released) {
        return;
    }
    QObject::disconnect(_sinkConnection);
    _sinkConnection = {};
    g_object_set(_element, "active", FALSE, "qvideosink", static_cast<gpointer>(nullptr), nullptr);
    _released = true;
    if (QVideoSink *sink = _sink.data()) {
        sink->setVideoFrame(QVideoFrame());
    }
    _sink.clear();
}

void MOXQVideoSinkController::prepareForRelease()
{
    if (!_checkThread("prepareForRelease")) {
        return;
    }
    _detach();
}

void MOXQVideoSinkController::setOutputItem(QQuickItem *item)
{
    QObject::disconnect(_itemConnection);
    _itemConnection = {};
    _outputItem = item;
    if (item) {
        // The item may be put into (or moved to another) window after it was handed over.
        _itemConnection = connect(item, &QQuickItem::windowChanged, this, &MOXQVideoSinkController::_watchWindow);
    }
    // The signal reports later changes only, so the window the item already has is picked up here.
    _watchWindow();
}

void MOXQVideoSinkController::_watchWindow()
{
    // After a move, the previous window must no longer switch the element.
    QObject::disconnect(_windowConnection);
    _windowConnection = {};
    QQuickItem *item = _outputItem.data();
    if (item && item->window()) {
        _windowConnection = connect(item->window(), &QWindow::visibilityChanged, this, &MOXQVideoSinkController::_updateActive);
    }
    // Also needed without an item or window, since that case has to turn the element off.
    _updateActive();
}

void MOXQVideoSinkController::_updateActive()
{
    QQuickItem *item = _outputItem.data();
    QQuickWindow *window = item ? item->window() : nullptr;
    // A maximised or full-screen window gives true; a minimised or hidden one, or an item in no
    // window, gives false.
    const bool active = window && (window->visibility() != QWindow::Hidden) && (window->visibility() != QWindow::Minimized);
    setActive(active);
}

void MOXQVideoSinkController::setActive(bool active)
{
    if (!_checkThread("setActive")) {
        return;
    }
    if (_element && !_released) {
        g_object_set(_element, "active", active ? TRUE : FALSE, nullptr);
    }
}
