/*
 * Draws the newest image of a video stream as one scene graph texture, letterboxed in the item. A
 * ready frame only sets a flag and requests an update; updatePaintNode() later uploads the latest
 * image, so frames arriving between two paints collapse into one. Painting runs on the render
 * thread while the GUI thread is blocked, which is why it may read the members directly but queues
 * its notifications. When decoding stops, the frame flag falls and the next paint removes the
 * node.
 */
#include "VideoFrameItem.h"

#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGSimpleTextureNode>
#include <QtQuick/QSGTexture>

#include "VideoStream.h"

VideoFrameItem::VideoFrameItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void VideoFrameItem::setStream(VideoStream *stream)
{
    if (_stream == stream) {
        return;
    }
    QObject::disconnect(_frameConnection);
    QObject::disconnect(_decodingConnection);
    _stream = stream;
    if (_stream) {
        _frameConnection = connect(_stream, &VideoStream::frameReady, this, &VideoFrameItem::_frameReady);
        _decodingConnection = connect(_stream, &VideoStream::decodingChanged, this, [this]() {
            if (_stream && !_stream->decoding() && _hasFrame) {
                _hasFrame = false;
                emit hasFrameChanged();
                update();
            }
        });
    }
    emit streamChanged();
    // A stream that is already decoding has an image to show now, without waiting for its next
    // frameReady.
    if (_stream && _stream->decoding()) {
        _frameReady();
    }
}

QRectF VideoFrameItem::fitRect(const QSizeF &frame, const QSizeF &bounds)
{
    if ((frame.width() <= 0) || (frame.height() <= 0) || (bounds.width() <= 0) || (bounds.height() <= 0)) {
        return QRectF();
    }
    // A 1920x1080 frame in an 800x600 item scales to 800x450 and lands at (0, 75), leaving equal
    // bars above and below.
    const QSizeF scaled = frame.scaled(bounds, Qt::KeepAspectRatio);
    return QRectF(QPointF((bounds.width() - scaled.width()) / 2, (bounds.height() - scaled.height()) / 2), scaled);
}

void VideoFrameItem::_frameReady()
{
    _newFrame = true;
    if (!_hasFrame) {
        _hasFrame = true;
        emit hasFrameChanged();
    }
    update();
}

void VideoFrameItem::_updateVideoRect()
{
    const QRectF rect = _hasFrame ? fitRect(QSizeF(_frameSize), size()) : QRectF();
    if (rect != _videoRect) {
        _videoRect = rect;
        emit videoRectChanged();
    }
}

void VideoFrameItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    _updateVideoRect();
    update();
}

QSGNode *VideoFrameItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    Q_UNUSED(data);
    auto *node = static_cast<QSGSimpleTextureNode *>(oldNode);
    if (!_hasFrame || !_stream || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new QSGSimpleTextureNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A fresh node has no texture, so the current image must be uploaded even if no new frame
        // has come.
        _newFrame = true;
    }
    if (_newFrame) {
        const QImage frame = _stream->latestFrame();
        if (!frame.isNull()) {
            node->setTexture(window()->createTextureFromImage(frame));
            if (frame.size() != _frameSize) {
                _frameSize = frame.size();
                // Queued so that videoRectChanged is emitted on the item's own thread.
                QMetaObject::invokeMethod(this, &VideoFrameItem::_updateVideoRect, Qt::QueuedConnection);
            }
            ++_framesShown;
            QMetaObject::invokeMethod(this, &VideoFrameItem::framesShownChanged, Qt::QueuedConnection);
        }
        _newFrame = false;
    }
    if (!node->texture()) {
        delete node;
        return nullptr;
    }
    node->setRect(fitRect(QSizeF(_frameSize), size()));
    return node;
}
