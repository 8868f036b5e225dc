/*
 * Shows the newest frame of a video sink in a Qt Quick item, either as a texture in the scene or
 * through a native child window laid over it. `_onFrame` keeps each frame and passes it to the way
 * now in use; `_followScene` chooses the way and keeps the child window's place, mask and picture
 * in step with the item. The scene side runs later, in `updatePaintNode`, which takes the kept
 * frame when `_frameChanged` is set. Both ways share `_childShown`, and `_coveredParts` tells the
 * OpenGL node which parts are left for it to draw.
 */
#include "PaintedVideoOutput.h"

#include "MOXLoggingCategory.h"
#include "VideoChildWindow.h"
#include "VideoFrameTextureNode.h"
#include "VideoOverlap.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QOpenGLContext>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGRendererInterface>

MOX_LOGGING_CATEGORY(PaintedVideoOutputLog, "Video.PaintedVideoOutput")

namespace {

// Maps the packed 32-bit layouts that a QImage can wrap without conversion: BGRX bytes, for one,
// read as a little-endian word are the 0xffRRGGBB of RGB32. Format_Invalid makes
// `_updateImageNode` draw nothing.
QImage::Format imageFormatOf(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_BGRX8888:
        return QImage::Format_RGB32;
    case QVideoFrameFormat::Format_BGRA8888:
        return QImage::Format_ARGB32;
    case QVideoFrameFormat::Format_RGBX8888:
        return QImage::Format_RGBX8888;
    case QVideoFrameFormat::Format_RGBA8888:
        return QImage::Format_RGBA8888;
    default:
        return QImage::Format_Invalid;
    }
}

/// Child windows that the display server composes: those of an X server. MOX_VIDEO_CHILD_WINDOW=0
/// keeps every frame in the scene (to measure one way against the other).
bool platformComposesChildWindows()
{
    return (QGuiApplication::platformName() == QLatin1String("xcb")) && (qEnvironmentVariable("MOX_VIDEO_CHILD_WINDOW") != QLatin1String("0"));
}

} // namespace

PaintedVideoOutput::PaintedVideoOutput(QQuickItem *parent)
    : QQuickItem(parent)
    , _sink(new QVideoSink(this))
    , _childWindowAllowed(platformComposesChildWindows())
{
    // Without this flag Qt Quick does not call `updatePaintNode` for the item.
    setFlag(ItemHasContents, true);
    (void) connect(_sink, &QVideoSink::videoFrameChanged, this, &PaintedVideoOutput::_onFrame);
}

PaintedVideoOutput::~PaintedVideoOutput()
{
    // The child window's parent is the Quick window, not this item, so it is deleted here. If the
    // Quick window went first and took it along, the QPointer is null and the delete does nothing.
    QObject::disconnect(_afterAnimating);
    delete _child.data();
}

void PaintedVideoOutput::setChildWindowAllowed(bool allowed)
{
    if (allowed == _childWindowAllowed) {
        return;
    }
    _childWindowAllowed = allowed;
    emit childWindowAllowedChanged();
    // Applied at once, without waiting for the scene's next frame.
    _followScene();
}

VideoChildWindow *PaintedVideoOutput::childWindow() const
{
    return _child.data();
}

void PaintedVideoOutput::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        QObject::disconnect(_afterAnimating);
        // A child window belongs to the window it was made in, so it cannot move with the item to
        // another one. Hiding it first also resets `_childShown` and the covered parts;
        // `_followScene` makes a new one when it is wanted.
        if (_window != value.window) {
            _hideChildWindow();
            delete _child.data();
        }
        _window = value.window;
        // Each frame of the scene may have moved the output or what lies over it.
        if (_window) {
            _afterAnimating = connect(_window, &QQuickWindow::afterAnimating, this, &PaintedVideoOutput::_followScene);
        }
    }
    // A native window does not follow the item's visibility or opacity by itself.
    if ((change == ItemVisibleHasChanged) || (change == ItemOpacityHasChanged)) {
        _followScene();
    }
}

void PaintedVideoOutput::_hideChildWindow()
{
    if (_child) {
        _child->hide();
    }
    // The signal and the redraw belong to the change from shown to hidden; a further call leaves
    // them out. The child window itself is kept for the next time.
    if (_childShown) {
        _childShown = false;
        _covered = QRegion();
        _coveredParts.clear();
        emit childWindowShownChanged();
        // The scene draws the whole picture again.
        update();
    }
}

void PaintedVideoOutput::_followScene()
{
    QQuickWindow *window = _window.data();
    // The child window shows an opaque picture, so an output that is even slightly faded is left
    // to the scene, which can blend it.
    const bool wanted = _childWindowAllowed && window && window->isVisible() && (window->visibility() != QWindow::Minimized) && isVisible()
                        && _frame.isValid() && (VideoOverlap::effectiveOpacity(this) >= 1.0);
    // Rounded outwards to whole pixels, then cut to the window: an x range of 10.4 to 20.6 becomes
    // 10 to 21.
    const QRect visible = wanted ? VideoOverlap::visibleSceneRect(this).toAlignedRect().intersected(QRect(QPoint(0, 0), window->size())) : QRect();
    const QRegion covered = visible.isEmpty() ? QRegion() : VideoOverlap::coveredAbove(this, QRectF(visible));
    if (visible.isEmpty() || (QRegion(visible) - covered).isEmpty()) {
        _hideChildWindow();
        return;
    }
    if (!_child) {
        _child = new VideoChildWindow(window);
    }
    // The picture is placed relative to the child window's corner. If it starts at scene x -20 and
    // the visible part at 0, it starts at -20 in the child window too, and its left 20 units are
    // cut off.
    const QRectF picture = mapRectToScene(_contentRect).translated(-QPointF(visible.topLeft()));
    const bool moved = (visible != _childGeometry) || (picture != _childPicture);
    if (moved) {
        _childGeometry = visible;
        _childPicture = picture;
        _child->setGeometry(visible);
    }
    if (moved || (covered != _covered) || !_childShown) {
        const QRegion shown = QRegion(visible) - covered;
        // The mask is in the child window's coordinates: with the child window at (100, 50), a
        // cover at (110, 60) is cut out at (10, 10). An empty region means no mask at all, so it
        // stands for "nothing covered".
        _child->setMask(covered.isEmpty() ? QRegion() : shown.translated(-visible.topLeft()));
        _covered = covered;
        // The scene draws the picture only where something lies over it.
        _coveredParts.clear();
        // Kept in item coordinates, because the scene node draws in the item's own space.
        for (const QRect &part : covered) {
            _coveredParts.append(mapRectFromScene(QRectF(part)));
        }
        update();
    }
    if (!_childShown) {
        // The frame goes in before `show()`: the child window keeps it while it is not exposed and
        // draws it at its first expose event.
        _child->showFrame(_frame, _childPicture);
        _child->show();
        _childShown = true;
        emit childWindowShownChanged();
    } else if (moved) {
        // The same frame again at its new place. A change of the cover alone needs just the new
        // mask set above.
        _child->showFrame(_frame, _childPicture);
    }
}

void PaintedVideoOutput::setFillMode(int mode)
{
    if (mode == _fillMode) {
        return;
    }
    _fillMode = mode;
    emit fillModeChanged();
    _updateContentRect();
    // The node takes its rectangle in `updatePaintNode`, and the scene frame asked for here also
    // brings the `afterAnimating` by which the child window learns of the new picture.
    update();
}

QRectF PaintedVideoOutput::fittedRect(const QSizeF &box, const QSize &frame, int fillMode)
{
    if (frame.isEmpty() || box.isEmpty() || (fillMode == Stretch)) {
        return QRectF(QPointF(0, 0), box);
    }
    const QSizeF scaled = QSizeF(frame).scaled(box, (fillMode == PreserveAspectCrop) ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return QRectF(QPointF((box.width() - scaled.width()) / 2.0, (box.height() - scaled.height()) / 2.0), scaled);
}

void PaintedVideoOutput::_onFrame(const QVideoFrame &frame)
{
    _frame = frame;
    _frameChanged = true;
    // An invalid frame keeps the last size, so the content rectangle does not jump when the stream
    // ends.
    if (frame.isValid() && (frame.size() != _frameSize)) {
        _frameSize = frame.size();
        emit sourceRectChanged();
        _updateContentRect();
    }
    // A valid frame may be what the child window was waiting for, and an invalid one has to take
    // it away. `_followScene` can change `_childShown`, which is why it is tested again below.
    if (!_childShown || !frame.isValid()) {
        _followScene();
    }
    if (!_childShown) {
        update();
        return;
    }
    _child->showFrame(frame, _childPicture);
    // What covers the picture is drawn over an older frame, refreshed now and then.
    if (!_covered.isEmpty() && (!_sinceSceneFrame.isValid() || (_sinceSceneFrame.elapsed() >= coveredRefreshMs))) {
        // Measured from the last redraw: at 25 frames a second, one every 40 ms, about every fifth
        // frame reaches the scene.
        _sinceSceneFrame.start();
        update();
    }
}

void PaintedVideoOutput::_updateContentRect()
{
    const QRectF rect = fittedRect(size(), _frameSize, _fillMode);
    if (rect != _contentRect) {
        _contentRect = rect;
        // The ratio turns the size into device pixels for the log message; `_contentRect` stays in
        // item units.
        const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        qCDebug(PaintedVideoOutputLog).noquote() << QStringLiteral("video picture %1x%2").arg(qRound(rect.width() * ratio)).arg(qRound(rect.height() * ratio));
        emit contentRectChanged();
    }
}

void PaintedVideoOutput::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    _updateContentRect();
}

// Qt Quick calls this while the GUI thread is blocked or on that thread itself, so the members can
// be read without a lock. Both helpers delete an old node of the other's type before making their
// own.
QSGNode *PaintedVideoOutput::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    Q_UNUSED(data)
    const bool openGl = (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) && (QOpenGLContext::currentContext() != nullptr);
    if (openGl) {
        return _updateTextureNode(oldNode);
    }
    return _updateImageNode(oldNode);
}

QSGNode *PaintedVideoOutput::_updateTextureNode(QSGNode *oldNode)
{
    auto *node = dynamic_cast<VideoFrameTextureNode *>(oldNode);
    if (oldNode && !node) {
        delete oldNode;
    }
    if (_frameChanged) {
        // Cleared whatever comes of the upload, so a frame that cannot be drawn is not tried
        // again. Without a new frame the node keeps its texture and just gets its rectangles.
        _frameChanged = false;
        QVideoFrame frame = _frame;
        if (!frame.isValid()) {
            // The old node is this item's to delete; returning null then leaves the item without a
            // picture in the scene.
            delete node;
            return nullptr;
        }
        if (!node) {
            node = new VideoFrameTextureNode(window());
        }
        if (!node->upload(frame)) {
            qCDebug(PaintedVideoOutputLog) << "frame not drawn: pixel format" << frame.pixelFormat();
            delete node;
            return nullptr;
        }
    }
    if (node) {
        // Under the child window only what lies over the picture is seen.
        node->setRect(_contentRect, _childShown ? &_coveredParts : nullptr);
    }
    return node;
}

QSGNode *PaintedVideoOutput::_updateImageNode(QSGNode *oldNode)
{
    auto *node = dynamic_cast<QSGImageNode *>(oldNode);
    if (oldNode && !node) {
        delete oldNode;
    }
    if (_frameChanged) {
        _frameChanged = false;
        QImage image;
        QVideoFrame frame = _frame;
        const QImage::Format format = imageFormatOf(frame.pixelFormat());
        if (frame.isValid() && (format != QImage::Format_Invalid) && frame.map(QVideoFrame::ReadOnly)) {
            // The copy detaches the picture from the frame's memory before it is unmapped.
            image = QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), format).copy();
            frame.unmap();
        } else if (frame.isValid()) {
            // Reached for a format without a QImage counterpart, and also when mapping the frame
            // fails.
            qCDebug(PaintedVideoOutputLog) << "frame not drawn: pixel format" << frame.pixelFormat();
        }
        if (image.isNull()) {
            delete node;
            return nullptr;
        }
        if (!node) {
            node = window()->createImageNode();
            node->setOwnsTexture(true);
            node->setFiltering(QSGTexture::Linear);
        }
        // The node owns its texture and deletes the one it replaces.
        node->setTexture(window()->createTextureFromImage(image));
    }
    if (!node) {
        return nullptr;
    }
    // This node draws the whole picture even under the child window; `_coveredParts` is used by
    // the texture node alone.
    node->setRect(_contentRect);
    return node;
}
