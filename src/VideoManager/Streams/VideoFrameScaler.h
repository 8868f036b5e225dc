#pragma once

#include <QtCore/QRect>
#include <QtCore/QSize>

class QImage;
class QVideoFrame;
struct _GstVideoConverter;

/// Draws video frames scaled (bilinear) into an image in one pass, as GStreamer's videoscale
/// does: packed RGB, NV12 or I420 in, the image's own packed 32-bit RGB out. Keeps its converter
/// while the frame's layout, the image's and the target stay the same. Not thread-safe.
class VideoFrameScaler
{
public:
    VideoFrameScaler() = default;
    ~VideoFrameScaler();
    VideoFrameScaler(const VideoFrameScaler &) = delete;
    VideoFrameScaler &operator=(const VideoFrameScaler &) = delete;

    /// The mapped frame's picture into `target` of the image (image pixels; it may overflow the
    /// image, whose part outside it is left out); the rest of the image is painted black. False
    /// when the frame's or the image's format is not one it takes (the image is then untouched).
    bool draw(const QVideoFrame &mappedFrame, QImage &image, const QRect &target);

private:
    struct Key
    {
        int inFormat = 0;
        QSize inSize;
        int inStrides[3] = {0, 0, 0};
        int outFormat = 0;
        QSize outSize;
        int outStride = 0;
        QRect source;
        QRect destination;
        bool operator==(const Key &other) const;
    };

    _GstVideoConverter *_converter = nullptr;
    Key _key;
};
