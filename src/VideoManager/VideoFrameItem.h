#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtQuick/QQuickItem>

class VideoStream;
Q_MOC_INCLUDE("VideoStream.h")

// Shows the newest frame of a video stream, scaled to fit the item with its aspect ratio kept
// (letterboxed); `videoRect` is where the picture lands. Frames are uploaded as textures from
// CPU images.
class VideoFrameItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VideoStream *stream READ stream WRITE setStream NOTIFY streamChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)
    Q_PROPERTY(QRectF videoRect READ videoRect NOTIFY videoRectChanged)
    Q_PROPERTY(int framesShown READ framesShown NOTIFY framesShownChanged)

public:
    explicit VideoFrameItem(QQuickItem *parent = nullptr);

    VideoStream *stream() const { return _stream; }
    void setStream(VideoStream *stream);
    bool hasFrame() const { return _hasFrame; }
    QRectF videoRect() const { return _videoRect; }
    int framesShown() const { return _framesShown; }

    // The letterboxed rectangle of a `frame` sized picture in a `bounds` sized item.
    static QRectF fitRect(const QSizeF &frame, const QSizeF &bounds);

signals:
    void streamChanged();
    void hasFrameChanged();
    void videoRectChanged();
    void framesShownChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void _frameReady();
    void _updateVideoRect();

    QPointer<VideoStream> _stream;
    QMetaObject::Connection _frameConnection;
    QMetaObject::Connection _decodingConnection;
    QSize _frameSize;
    bool _hasFrame = false;
    bool _newFrame = false;
    QRectF _videoRect;
    int _framesShown = 0;
};
