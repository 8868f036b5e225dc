#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

// Fills an item's area of the window with one colour by a clear at the start of each frame's
// pass, under everything the window then draws: what a plain opaque rectangle there would show,
// at the cost of a clear. A software rasteriser shades and depth-tests every pixel of a drawn
// rectangle, while it clears a whole tile at once. Only on OpenGL; active says when the fill is
// done this way, so that the caller can draw a rectangle itself elsewhere.
class GeoMapGroundClear : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    /// True once the window's frames are cleared by this: the window draws with OpenGL.
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    explicit GeoMapGroundClear(QObject *parent = nullptr);
    ~GeoMapGroundClear() override;

    QQuickItem *item() const { return _item; }
    void setItem(QQuickItem *item);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);
    bool active() const { return _active; }

signals:
    void itemChanged();
    void colorChanged();
    void enabledChanged();
    void activeChanged();

private:
    void _attachWindow(QQuickWindow *window);
    void _beforeSynchronizing();
    void _beforeRenderPassRecording();
    void _setActive(bool active);

    QPointer<QQuickItem> _item;
    QPointer<QQuickWindow> _window;
    QList<QMetaObject::Connection> _itemConnections;
    QList<QMetaObject::Connection> _windowConnections;
    QColor _color;
    bool _enabled = false;
    bool _active = false;

    // Render thread, taken at each sync while the GUI thread waits.
    QRect _pixels; ///< in the render target's pixels, its origin at the bottom left
    QColor _fill;
    bool _openGLChecked = false;
};
