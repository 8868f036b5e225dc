#include "PaintedVideoOutput.h"

#include "MOXLoggingCategory.h"
#include "VideoFrameTextureNode.h"

#include <QtGui/QOpenGLContext>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGRendererInterface>

MOX_LOGGING_CATEGORY(PaintedVideoOutputLog, "Video.PaintedVideoOutput")

namespace {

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

} // namespace

PaintedVideoOutput::PaintedVideoOutput(QQuickItem *parent)
    : QQuickItem(parent)
    , _sink(new QVideoSink(this))
{
    setFlag(ItemHasContents, true);
    (void) connect(_sink, &QVideoSink::videoFrameChanged, this, &PaintedVideoOutput::_onFrame);
}

PaintedVideoOutput::~PaintedVideoOutput() = default;

void PaintedVideoOutput::setFillMode(int mode)
{
    if (mode == _fillMode) {
        return;
    }
    _fillMode = mode;
    emit fillModeChanged();
    _updateContentRect();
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
    if (frame.isValid() && (frame.size() != _frameSize)) {
        _frameSize = frame.size();
        emit sourceRectChanged();
        _updateContentRect();
    }
    update();
}

void PaintedVideoOutput::_updateContentRect()
{
    const QRectF rect = fittedRect(size(), _frameSize, _fillMode);
    if (rect != _contentRect) {
        _contentRect = rect;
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
        _frameChanged = false;
        QVideoFrame frame = _frame;
        if (!frame.isValid()) {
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
        node->setRect(_contentRect);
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
    node->setRect(_contentRect);
    return node;
}
