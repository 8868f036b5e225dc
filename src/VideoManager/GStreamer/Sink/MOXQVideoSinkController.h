#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <gst/gst.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXQVideoSinkControllerLog)

class QQuickItem;
class QVideoSink;

/// The GUI-thread owner of the link between one "moxqvideosink" element and the QVideoSink of a
/// QML video output: it sets the element's "qvideosink", switches its "active" on only while
/// the output item is in a visible, not minimised window, clears the picture when asked, and
/// detaches the element before the controller, the sink or the bin goes away.
class MOXQVideoSinkController : public QObject
{
    Q_OBJECT

public:
    /// Keeps its own reference to `element`.
    MOXQVideoSinkController(GstElement *element, QObject *parent);
    ~MOXQVideoSinkController() override;

    void setVideoSink(const QPointer<QVideoSink> &sink);
    void setOutputItem(QQuickItem *item);
    /// An empty frame to the held sink, which clears its picture.
    void releaseFrame();
    /// Detaches the element for good (before the bin is dropped).
    void prepareForRelease();
    void setActive(bool active);

    GstElement *element() const { return _element; }
    bool released() const { return _released; }

private:
    bool _checkThread(const char *function) const;
    void _releaseSink();
    void _watchWindow();
    void _updateActive();
    void _detach();

    GstElement *_element = nullptr;
    QPointer<QVideoSink> _sink;
    QMetaObject::Connection _sinkConnection;
    bool _released = false;
    QPointer<QQuickItem> _outputItem;
    QMetaObject::Connection _itemConnection;
    QMetaObject::Connection _windowConnection;
};
