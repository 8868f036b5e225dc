/*
 * Maps the source for reading and a new frame for writing, copies the pixels plane by plane and
 * then carries the metadata over. When either mapping fails, the caller gets the source itself
 * back.
 */
#include "SharedVideoFrame.h"

#include <cstring>

QVideoFrame shareVideoFrame(const QVideoFrame &source)
{
    if (!source.isValid()) {
        return source;
    }
    QVideoFrame readable(source);
    if (!readable.map(QVideoFrame::ReadOnly)) {
        return source;
    }
    QVideoFrame copy(source.surfaceFormat());
    if (!copy.map(QVideoFrame::WriteOnly)) {
        // The first mapping has succeeded by now and must be released on this way out too.
        readable.unmap();
        return source;
    }
    const int planes = qMin(readable.planeCount(), copy.planeCount());
    for (int plane = 0; plane < planes; ++plane) {
        const qsizetype bytes = qMin(readable.mappedBytes(plane), copy.mappedBytes(plane));
        if (readable.bytesPerLine(plane) == copy.bytesPerLine(plane)) {
            std::memcpy(copy.bits(plane), readable.bits(plane), static_cast<size_t>(bytes));
            continue;
        }
        // Lines may be padded differently: with 640 and 704 bytes per line, 640 are copied per row
        // and each side advances by its own stride.
        const qsizetype rowBytes = qMin(readable.bytesPerLine(plane), copy.bytesPerLine(plane));
        const qsizetype rows = qMin(readable.mappedBytes(plane) / qMax(1, readable.bytesPerLine(plane)),
                                    copy.mappedBytes(plane) / qMax(1, copy.bytesPerLine(plane)));
        for (qsizetype row = 0; row < rows; ++row) {
            std::memcpy(copy.bits(plane) + row * copy.bytesPerLine(plane), readable.bits(plane) + row * readable.bytesPerLine(plane),
                        static_cast<size_t>(rowBytes));
        }
    }
    copy.unmap();
    readable.unmap();
    // The copy was built from the surface format alone, so these values have to be set one by one.
    copy.setStartTime(source.startTime());
    copy.setEndTime(source.endTime());
    copy.setRotationAngle(source.rotationAngle());
    copy.setMirrored(source.mirrored());
    copy.setSubtitleText(source.subtitleText());
    return copy;
}
