/*
 * Turns a video frame into an upright, cropped image and writes it to disk. Without tags to add,
 * Qt writes the image directly to the path; a JPEG with a time or position is first encoded into
 * memory, tagged there and then written through a temporary file. The position tags come from a
 * function registered at run time, so this code does not depend on the module that provides it.
 */
#include "VideoScreenshot.h"

#include "ExifUtility.h"

#include <QtCore/QBuffer>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtGui/QTransform>

#include <cstring>

#include <libexif/exif-data.h>

MOX_LOGGING_CATEGORY(VideoScreenshotLog, "Video.VideoScreenshot")

namespace {

// Constant-initialised, so it is null before the static initialisers of other files run and a
// writer registered by one of them is not overwritten later.
VideoScreenshot::GpsTagWriter gpsTagWriter = nullptr;

} // namespace

namespace VideoScreenshot {

bool registerGpsTagWriter(GpsTagWriter writer)
{
    gpsTagWriter = writer;
    return true;
}

bool isJpegPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    return (suffix.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0) || (suffix.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0);
}

QImage applyOrientation(const QImage &image, int degrees, bool mirror)
{
    QImage result = image;
    if (degrees != 0) {
        // Rotation comes before the mirror, and the order matters: a quarter turn followed by a
        // left-right mirror differs from the reverse order.
        QTransform transform;
        transform.rotate(degrees);
        result = result.transformed(transform, Qt::FastTransformation);
    }
    if (mirror) {
        result = result.mirrored(true, false);
    }
    return result;
}

namespace {

// The same pixels in a new frame of the same format, without rotation or mirror; invalid when
// the frame cannot be read.
QVideoFrame plainCopy(const QVideoFrame &frame)
{
    // Another handle to the same pixels, needed because map() is not const.
    QVideoFrame source = frame;
    QVideoFrame copy(frame.surfaceFormat());
    if (!source.map(QVideoFrame::ReadOnly)) {
        return QVideoFrame();
    }
    if (!copy.map(QVideoFrame::WriteOnly) || (copy.planeCount() != source.planeCount())) {
        source.unmap();
        return QVideoFrame();
    }
    for (int plane = 0; plane < source.planeCount(); ++plane) {
        const int from = source.bytesPerLine(plane);
        const int to = copy.bytesPerLine(plane);
        // The two frames may pad their rows differently, so rows are counted per frame and the
        // smaller count wins. With 2211840 bytes at a stride of 2048 and 2073600 at 1920, both
        // have 1080 rows and 1920 bytes of each are copied. A stride of 0 gives no rows instead of
        // a division by zero.
        const int rows = (from > 0) ? qMin(source.mappedBytes(plane) / from, (to > 0) ? copy.mappedBytes(plane) / to : 0) : 0;
        for (int row = 0; row < rows; ++row) {
            memcpy(copy.bits(plane) + qsizetype(row) * to, source.bits(plane) + qsizetype(row) * from, size_t(qMin(from, to)));
        }
    }
    copy.unmap();
    source.unmap();
    return copy;
}

} // namespace

QImage frameImage(const QVideoFrame &frame, QVideoFrame::RotationAngle rotation, bool mirrored)
{
    if (!frame.isValid()) {
        return QImage();
    }
    // This Qt's toImage() already turns and mirrors by the frame's own orientation, after which
    // the viewport no longer matches the picture: a frame with an orientation is read through a
    // plain copy of its pixels, cropped, and then turned here.
    const bool oriented = (frame.rotationAngle() != QVideoFrame::Rotation0) || frame.mirrored();
    QImage image = oriented ? plainCopy(frame).toImage() : frame.toImage();
    if (image.isNull()) {
        return image;
    }
    const QRect viewport = frame.surfaceFormat().viewport();
    // The viewport is in frame coordinates, so it is applied only while the image still has the
    // frame's size. The intersection keeps copy() from adding blank pixels outside the image.
    if (viewport.isValid() && (frame.size() == image.size()) && (image.rect() != viewport)) {
        image = image.copy(viewport.intersected(image.rect()));
    }
    // The frame's own orientation first makes the picture upright, then the caller's is applied on
    // top: a frame turned by 90 with a caller's 90 ends up turned by 180.
    image = applyOrientation(image, static_cast<int>(frame.rotationAngle()), frame.mirrored());
    return applyOrientation(image, static_cast<int>(rotation), mirrored);
}

bool save(const QVideoFrame &frame, const QString &path, const Exif &exif, QVideoFrame::RotationAngle rotation, bool mirrored)
{
    const QImage image = frameImage(frame, rotation, mirrored);
    if (image.isNull()) {
        qCWarning(VideoScreenshotLog) << "No video frame to take a screenshot from";
        return false;
    }

    // Only a JPEG with at least one valid tag value takes the longer route; for the rest QImage
    // picks the format from the path's suffix.
    if (!isJpegPath(path) || (!exif.time.isValid() && !exif.coordinate.isValid())) {
        if (!image.save(path)) {
            qCWarning(VideoScreenshotLog) << "Failed to save screenshot" << path;
            return false;
        }
        qCDebug(VideoScreenshotLog) << "Screenshot saved:" << path;
        return true;
    }

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPG")) {
            qCWarning(VideoScreenshotLog) << "Failed to encode screenshot" << path;
            return false;
        }
    }

    bool exifOk = true;
    if (exif.coordinate.isValid()) {
        if (gpsTagWriter) {
            exifOk = gpsTagWriter(bytes, exif.coordinate);
        } else {
            // A missing writer is no failure: exifOk stays true and the date tags are still added.
            qCDebug(VideoScreenshotLog) << "No GPS tag writer in this program: screenshot without position" << path;
        }
    }
    if (exifOk && exif.time.isValid()) {
        // Parses the bytes as the GPS writer left them, so that the position tags are carried into
        // the block that gets the date.
        ExifData *data = exif_data_new_from_data(reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned int>(bytes.size()));
        if (!data) {
            data = ExifUtility::createExifData();
        }
        exifOk = data && ExifUtility::setDateTime(data, exif.time) && ExifUtility::writeExifData(data, bytes);
        // The reference is released whether or not tagging succeeded.
        if (data) {
            exif_data_unref(data);
        }
    }
    if (!exifOk) {
        // The picture matters more than its tags: it is saved without them.
        qCWarning(VideoScreenshotLog) << "Failed to add EXIF data to screenshot" << path;
    }

    QSaveFile file(path);
    // An existing file at the path is replaced only by commit(); a failed open or a short write
    // leaves it as it was.
    if (!file.open(QIODevice::WriteOnly) || (file.write(bytes) != bytes.size()) || !file.commit()) {
        qCWarning(VideoScreenshotLog) << "Failed to save screenshot" << path << file.errorString();
        return false;
    }
    qCDebug(VideoScreenshotLog) << "Screenshot saved:" << path;
    return true;
}

} // namespace VideoScreenshot
