/*
 * Draws video frames into a raster window through a backing store. `showFrame` keeps the newest
 * frame and its place, and `_draw` scales it straight into the store's pixels and flushes them. An
 * expose event draws the kept frame again, so one handed over before the window is exposed is not
 * lost.
 */
#include "VideoChildWindow.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

VideoChildWindow::VideoChildWindow(QWindow *parent)
    : QWindow(parent)
    , _store(this)
{
    setSurfaceType(QSurface::RasterSurface);
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
}

VideoChildWindow::~VideoChildWindow() = default;

void VideoChildWindow::showFrame(const QVideoFrame &frame, const QRectF &picture)
{
    _frame = frame;
    _picture = picture;
    _draw();
}

void VideoChildWindow::exposeEvent(QExposeEvent *event)
{
    Q_UNUSED(event)
    _draw();
}

void VideoChildWindow::_draw()
{
    if (!isExposed() || !_frame.isValid()) {
        return;
    }
    const QRect all(QPoint(0, 0), size());
    if (_store.size() != size()) {
        _store.resize(size());
    }
    _store.beginPaint(all);
    auto *image = dynamic_cast<QImage *>(_store.paintDevice());
    const qreal ratio = devicePixelRatio();
    // The store's image is measured in device pixels: at a ratio of 2 a picture 100 wide becomes
    // 200. The painter below scales by itself and takes `_picture` unchanged.
    const QRect target(qRound(_picture.x() * ratio), qRound(_picture.y() * ratio), qRound(_picture.width() * ratio), qRound(_picture.height() * ratio));
    bool drawn = false;
    if (image && _frame.map(QVideoFrame::ReadOnly)) {
        drawn = _scaler.draw(_frame, *image, target);
        _frame.unmap();
    }
    if (!drawn) {
        // Not a format the scaler takes: Qt's own conversion, at a higher cost.
        QPainter painter(_store.paintDevice());
        painter.fillRect(all, Qt::black);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(_picture, _frame.toImage());
    }
    _store.endPaint();
    _store.flush(all);
    ++_framesDrawn;
}
