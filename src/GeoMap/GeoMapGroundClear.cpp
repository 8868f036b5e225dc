/*
 * Fills the part of a window that an item covers with one opaque colour, at the start of the
 * window's render pass and only under OpenGL. Setters store the wanted state and ask for a frame;
 * the sync turns it into a pixel rectangle and a fill colour, which the render pass then uses
 * without touching the item. An empty rectangle means there is nothing to clear.
 */
#include "GeoMapGroundClear.h"

#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtQuick/QSGRendererInterface>

#include <cmath>

GeoMapGroundClear::GeoMapGroundClear(QObject *parent)
    : QObject(parent)
{
}

GeoMapGroundClear::~GeoMapGroundClear()
{
    // Cut while the members still exist; QObject's own destructor would do it only after they are
    // gone.
    for (const QMetaObject::Connection &connection : std::as_const(_windowConnections)) {
        QObject::disconnect(connection);
    }
}

void GeoMapGroundClear::setItem(QQuickItem *item)
{
    if (_item == item) {
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_itemConnections)) {
        QObject::disconnect(connection);
    }
    _itemConnections.clear();
    _item = item;
    if (_item) {
        _itemConnections << connect(_item, &QQuickItem::windowChanged, this, &GeoMapGroundClear::_attachWindow);
    }
    // The item may already be in a window, and windowChanged reports only later moves.
    _attachWindow(_item ? _item->window() : nullptr);
    emit itemChanged();
}

void GeoMapGroundClear::setColor(const QColor &color)
{
    if (_color == color) {
        return;
    }
    _color = color;
    emit colorChanged();
    // The new colour reaches the render side only at a sync, so a frame has to be requested.
    if (_window) {
        _window->update();
    }
}

void GeoMapGroundClear::setEnabled(bool enabled)
{
    if (_enabled == enabled) {
        return;
    }
    _enabled = enabled;
    emit enabledChanged();
    if (_window) {
        _window->update();
    }
}

void GeoMapGroundClear::_attachWindow(QQuickWindow *window)
{
    if (window == _window) {
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_windowConnections)) {
        QObject::disconnect(connection);
    }
    _windowConnections.clear();
    _window = window;
    // Nothing known about the old window carries over: the graphics API is checked again, and
    // active stays false until the new window's first pass has answered.
    _pixels = {};
    _openGLChecked = false;
    _setActive(false);
    if (_window) {
        // Direct: on the render thread; the sync while the GUI thread waits, the clear at the start
        // of the window's pass, before anything of the scene graph is drawn.
        _windowConnections << connect(_window, &QQuickWindow::beforeSynchronizing, this,
                                      &GeoMapGroundClear::_beforeSynchronizing, Qt::DirectConnection)
                           << connect(_window, &QQuickWindow::beforeRenderPassRecording, this,
                                      &GeoMapGroundClear::_beforeRenderPassRecording, Qt::DirectConnection);
    }
}

void GeoMapGroundClear::_beforeSynchronizing()
{
    QQuickWindow *window = _window;
    // A clear overwrites instead of blending, so a translucent colour is not drawn at all.
    if (!window || !_item || !_enabled || !_item->isVisible() || _color.alphaF() < 1.0) {
        _pixels = {};
        return;
    }
    const qreal dpr = window->effectiveDevicePixelRatio();
    const QRectF area = _item->mapRectToScene(QRectF(0.0, 0.0, _item->width(), _item->height())).intersected(
        QRectF(0.0, 0.0, window->width(), window->height()));
    const int targetHeight = int(std::lround(window->height() * dpr));
    const int left = int(std::lround(area.left() * dpr));
    const int right = int(std::lround(area.right() * dpr));
    const int top = int(std::lround(area.top() * dpr));
    const int bottom = int(std::lround(area.bottom() * dpr));
    // OpenGL counts rows from the bottom. With a window 600 high at ratio 2, an area from 100 to
    // 500 gives rows 200 to 1000 of 1200, so y is 1200 - 1000 = 200 and the height 800. Edges are
    // rounded, not sizes, so the rectangle ends on the rounded edges.
    _pixels = area.isEmpty() ? QRect() : QRect(left, targetHeight - bottom, right - left, bottom - top);
    _fill = _color;
}

void GeoMapGroundClear::_beforeRenderPassRecording()
{
    QQuickWindow *window = _window;
    if (!window) {
        return;
    }
    if (!_openGLChecked) {
        _openGLChecked = true;
        const bool openGL = window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
        // Queued, so that activeChanged is emitted on this object's thread and not on the render
        // thread.
        QMetaObject::invokeMethod(this, [this, openGL]() { _setActive(openGL); }, Qt::QueuedConnection);
    }
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (_pixels.isEmpty() || window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL || !context) {
        return;
    }
    // Tells Qt Quick that raw OpenGL calls follow, which may change state it tracks.
    window->beginExternalCommands();
    QOpenGLFunctions *f = context->functions();
    const GLboolean scissor = f->glIsEnabled(GL_SCISSOR_TEST);
    // glClear ignores the viewport but obeys the scissor; without it the whole target would be
    // filled.
    f->glEnable(GL_SCISSOR_TEST);
    f->glScissor(_pixels.x(), _pixels.y(), _pixels.width(), _pixels.height());
    f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f->glClearColor(float(_fill.redF()), float(_fill.greenF()), float(_fill.blueF()), 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    if (!scissor) {
        f->glDisable(GL_SCISSOR_TEST);
    }
    window->endExternalCommands();
}

void GeoMapGroundClear::_setActive(bool active)
{
    if (_active == active) {
        return;
    }
    _active = active;
    emit activeChanged();
}
