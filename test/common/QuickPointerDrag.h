#pragma once

// A pointer drag sent straight to a Qt Quick window, with the keyboard modifiers held on every
// event and from the pointing device given: Qt Quick Test's own mouse moves carry no modifiers
// and always come from the primary mouse.

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPointingDevice>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

class QuickPointerDrag
{
public:
    /// Press at `from`, `steps` moves to `to` a frame apart, release at `to` (item coordinates).
    void drag(const QPointingDevice *device, QQuickItem *item, const QPointF &from, const QPointF &to, int steps, int button,
              int modifiers)
    {
        if (!item || !item->window() || (steps < 1)) {
            return;
        }
        QQuickWindow *window = item->window();
        const auto send = [&](QEvent::Type type, const QPointF &p, Qt::MouseButton changed, Qt::MouseButtons held) {
            const QPointF scenePoint = item->mapToScene(p);
            QMouseEvent event(type, scenePoint, scenePoint, window->mapToGlobal(scenePoint), changed, held,
                              Qt::KeyboardModifiers(modifiers), device);
            event.setTimestamp(++_timestamp);
            QCoreApplication::sendEvent(window, &event);
        };
        const auto pressed = Qt::MouseButton(button);
        send(QEvent::MouseButtonPress, from, pressed, pressed);
        for (int i = 1; i <= steps; ++i) {
            _timestamp += 16;
            send(QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton, pressed);
        }
        send(QEvent::MouseButtonRelease, to, pressed, Qt::NoButton);
    }

private:
    ulong _timestamp = 1000;
};
