/*
 * Decodes tile bytes to an image, with a null image standing for empty, unreadable or oversized
 * input.
 */
#include "MapTileImage.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>

namespace MapTileImage {

QImage decode(const QByteArray &bytes, int maxSide)
{
    if (bytes.isEmpty()) {
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return QImage();
    }
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && ((size.width() > maxSide) || (size.height() > maxSide))) {
        return QImage();
    }
    QImage image;
    // Some formats give no size before decoding, so the limit is tested again on the decoded
    // image.
    if (!reader.read(&image) || (image.width() > maxSide) || (image.height() > maxSide)) {
        return QImage();
    }
    return image;
}

} // namespace MapTileImage
