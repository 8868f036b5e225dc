/*
 * Scales a mapped video frame into a rectangle of a 32-bit image with GStreamer's video converter,
 * cutting off what lies outside the image and making the rest of it black. `draw` gathers the
 * formats, sizes, strides and rectangles of a call into a key and builds a new converter when the
 * key differs from the last one. The caller maps the frame before the call and unmaps it
 * afterwards. False means that nothing was drawn, so the caller can still draw the frame in
 * another way.
 */
#include "VideoFrameScaler.h"

#include <QtGui/QImage>
#include <QtMultimedia/QVideoFrame>

#include <gst/video/video.h>

#include <algorithm>
#include <cmath>

namespace {

// UNKNOWN makes `draw` return false. The formats listed have at most three planes (I420), which is
// as many strides as `draw` puts in the key.
GstVideoFormat gstFormatOfFrame(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_BGRX8888:
        return GST_VIDEO_FORMAT_BGRx;
    case QVideoFrameFormat::Format_BGRA8888:
        return GST_VIDEO_FORMAT_BGRA;
    case QVideoFrameFormat::Format_RGBX8888:
        return GST_VIDEO_FORMAT_RGBx;
    case QVideoFrameFormat::Format_RGBA8888:
        return GST_VIDEO_FORMAT_RGBA;
    case QVideoFrameFormat::Format_NV12:
        return GST_VIDEO_FORMAT_NV12;
    case QVideoFrameFormat::Format_YUV420P:
        return GST_VIDEO_FORMAT_I420;
    default:
        return GST_VIDEO_FORMAT_UNKNOWN;
    }
}

// The image's 32-bit pixels as GStreamer names their bytes in memory (little-endian words).
GstVideoFormat gstFormatOfImage(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
        return GST_VIDEO_FORMAT_BGRx;
    // Plain and premultiplied alpha have the same byte order, and for opaque pixels the same
    // values.
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return GST_VIDEO_FORMAT_BGRA;
    case QImage::Format_RGBX8888:
        return GST_VIDEO_FORMAT_RGBx;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return GST_VIDEO_FORMAT_RGBA;
    default:
        return GST_VIDEO_FORMAT_UNKNOWN;
    }
}

} // namespace

bool VideoFrameScaler::Key::operator==(const Key &other) const
{
    // A converter is built for fixed formats, sizes, strides and rectangles, so a difference in
    // any of them calls for a new one.
    return (inFormat == other.inFormat) && (inSize == other.inSize) && std::equal(std::begin(inStrides), std::end(inStrides), std::begin(other.inStrides))
           && (outFormat == other.outFormat) && (outSize == other.outSize) && (outStride == other.outStride) && (source == other.source)
           && (destination == other.destination);
}

VideoFrameScaler::~VideoFrameScaler()
{
    if (_converter) {
        gst_video_converter_free(_converter);
    }
}

bool VideoFrameScaler::draw(const QVideoFrame &mappedFrame, QImage &image, const QRect &target)
{
    const GstVideoFormat inFormat = gstFormatOfFrame(mappedFrame.pixelFormat());
    const GstVideoFormat outFormat = gstFormatOfImage(image.format());
    const QSize inSize = mappedFrame.size();
    if ((inFormat == GST_VIDEO_FORMAT_UNKNOWN) || (outFormat == GST_VIDEO_FORMAT_UNKNOWN) || inSize.isEmpty() || image.isNull()
        || (mappedFrame.planeCount() < 1)) {
        return false;
    }
    // The part of the picture inside the image, and the part of the frame it shows.
    const QRect visible = target.intersected(image.rect());
    Key key;
    key.inFormat = int(inFormat);
    key.inSize = inSize;
    for (int plane = 0; plane < std::min(3, mappedFrame.planeCount()); ++plane) {
        key.inStrides[plane] = mappedFrame.bytesPerLine(plane);
    }
    key.outFormat = int(outFormat);
    key.outSize = image.size();
    key.outStride = int(image.bytesPerLine());
    key.destination = visible;
    if (!visible.isEmpty()) {
        // Frame pixels for each target pixel. With a frame 1920 wide, a target 960 wide at x -100
        // and an image 800 wide, the scale is 2 and the visible part runs from 0 to 800, so the
        // source starts at 200 and is 1600 wide.
        const double sx = double(inSize.width()) / target.width();
        const double sy = double(inSize.height()) / target.height();
        // The start is held to the last pixel at most, so at least one pixel remains for the width
        // and the upper bound of its clamp cannot fall below 1. Rounding can therefore neither
        // empty the source nor push it past the frame's edge.
        const int left = std::clamp(int(std::lround((visible.x() - target.x()) * sx)), 0, inSize.width() - 1);
        const int top = std::clamp(int(std::lround((visible.y() - target.y()) * sy)), 0, inSize.height() - 1);
        const int width = std::clamp(int(std::lround(visible.width() * sx)), 1, inSize.width() - left);
        const int height = std::clamp(int(std::lround(visible.height() * sy)), 1, inSize.height() - top);
        key.source = QRect(left, top, width, height);
    }
    // A picture wholly outside the image counts as drawn: the image is black and no converter is
    // needed.
    if (visible.isEmpty()) {
        image.fill(Qt::black);
        return true;
    }

    GstVideoInfo in;
    GstVideoInfo out;
    if (!gst_video_info_set_format(&in, inFormat, guint(inSize.width()), guint(inSize.height()))
        || !gst_video_info_set_format(&out, outFormat, guint(image.width()), guint(image.height()))) {
        return false;
    }
    for (int plane = 0; plane < int(GST_VIDEO_INFO_N_PLANES(&in)); ++plane) {
        // A frame with fewer planes than its format needs is refused before any plane is read.
        if (plane >= mappedFrame.planeCount()) {
            return false;
        }
        // `gst_video_info_set_format` fills in strides of its own reckoning; the real ones replace
        // them, since rows may be padded. With a wrong stride each row would start at the wrong
        // byte and the picture would slant.
        GST_VIDEO_INFO_PLANE_STRIDE(&in, plane) = mappedFrame.bytesPerLine(plane);
    }
    GST_VIDEO_INFO_PLANE_STRIDE(&out, 0) = key.outStride;

    // Setting up a converter is costly beside scaling one frame, so a steady stream at a fixed
    // size and place keeps using the same one.
    if (!_converter || !(key == _key)) {
        if (_converter) {
            gst_video_converter_free(_converter);
            // Set to null so that, if the new converter cannot be made, neither the next call nor
            // the destructor touches the freed one.
            _converter = nullptr;
        }
        // Bilinear, as videoscale scales by default; the image outside the picture is made black.
        GstStructure *config = gst_structure_new("GstVideoConverter",
                                                 GST_VIDEO_CONVERTER_OPT_RESAMPLER_METHOD, GST_TYPE_VIDEO_RESAMPLER_METHOD, GST_VIDEO_RESAMPLER_METHOD_LINEAR,
                                                 GST_VIDEO_CONVERTER_OPT_SRC_X, G_TYPE_INT, key.source.x(),
                                                 GST_VIDEO_CONVERTER_OPT_SRC_Y, G_TYPE_INT, key.source.y(),
                                                 GST_VIDEO_CONVERTER_OPT_SRC_WIDTH, G_TYPE_INT, key.source.width(),
                                                 GST_VIDEO_CONVERTER_OPT_SRC_HEIGHT, G_TYPE_INT, key.source.height(),
                                                 GST_VIDEO_CONVERTER_OPT_DEST_X, G_TYPE_INT, visible.x(),
                                                 GST_VIDEO_CONVERTER_OPT_DEST_Y, G_TYPE_INT, visible.y(),
                                                 GST_VIDEO_CONVERTER_OPT_DEST_WIDTH, G_TYPE_INT, visible.width(),
                                                 GST_VIDEO_CONVERTER_OPT_DEST_HEIGHT, G_TYPE_INT, visible.height(),
                                                 GST_VIDEO_CONVERTER_OPT_FILL_BORDER, G_TYPE_BOOLEAN, TRUE,
                                                 GST_VIDEO_CONVERTER_OPT_BORDER_ARGB, G_TYPE_UINT, 0xff000000U, nullptr);
        // The converter takes ownership of `config`, so it is not freed here.
        _converter = gst_video_converter_new(&in, &out, config);
        if (!_converter) {
            // `_key` keeps its old value, but the null converter makes the next call try again
            // whatever the key.
            return false;
        }
        _key = key;
    }

    // Frames over the mapped planes and the image's pixels: the converter reads only their
    // video info and plane pointers.
    GstVideoFrame source{};
    source.info = in;
    for (int plane = 0; plane < int(GST_VIDEO_INFO_N_PLANES(&in)); ++plane) {
        // The cast merely fits the field's type; the source planes are read, not written. No
        // GstBuffer stands behind these frames, so there is nothing to unmap on GStreamer's side.
        source.data[plane] = const_cast<uchar *>(mappedFrame.bits(plane));
    }
    GstVideoFrame destination{};
    destination.info = out;
    // The 32-bit image formats have a single plane. `bits()` detaches an image that shares its
    // pixels, so the drawing does not show up in other copies.
    destination.data[0] = image.bits();
    gst_video_converter_frame(_converter, &source, &destination);
    return true;
}
