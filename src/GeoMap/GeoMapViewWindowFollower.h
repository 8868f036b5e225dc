#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

// Follows the window a 3D view is shown in, for the helpers that hook into that window's
// rendering. A 3D view does not announce its window itself: the item the helper belongs to does,
// so both are watched. windowChanged is emitted once per change, after a new view is followed and
// when the window goes (with nullptr).
class GeoMapViewWindowFollower : public QObject
{
    Q_OBJECT

public:
    explicit GeoMapViewWindowFollower(QObject *parent = nullptr);

    /// Follows view, shown in (or under) owner; either may be nullptr.
    void follow(QQuickItem *view, QQuickItem *owner);
    QQuickItem *view() const { return _view; }
    QQuickWindow *window() const { return _window; }

signals:
    void windowChanged(QQuickWindow *window);

private:
    void _update();

    QPointer<QQuickItem> _view;
    QPointer<QQuickItem> _owner;
    QPointer<QQuickWindow> _window;
};
