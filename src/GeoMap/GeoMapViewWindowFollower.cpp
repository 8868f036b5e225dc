/*
 * Merges the windowChanged signals of view and owner into one signal, sent only when the view's
 * window differs from the last known one.
 */
#include "GeoMapViewWindowFollower.h"

GeoMapViewWindowFollower::GeoMapViewWindowFollower(QObject *parent)
    : QObject(parent)
{
}

void GeoMapViewWindowFollower::follow(QQuickItem *view, QQuickItem *owner)
{
    for (QQuickItem *item : {_view.data(), _owner.data()}) {
        if (item) {
            (void) disconnect(item, &QQuickItem::windowChanged, this, nullptr);
        }
    }
    _view = view;
    _owner = owner;
    // Without a view the owner is not watched either, and _update then reports nullptr if a window
    // was known.
    if (_view) {
        for (QQuickItem *item : {_view.data(), _owner.data()}) {
            if (item) {
                (void) connect(item, &QQuickItem::windowChanged, this, &GeoMapViewWindowFollower::_update);
            }
        }
    }
    _update();
}

void GeoMapViewWindowFollower::_update()
{
    QQuickWindow *window = _view ? _view->window() : nullptr;
    if (window == _window) {
        return;
    }
    _window = window;
    emit windowChanged(window);
}
