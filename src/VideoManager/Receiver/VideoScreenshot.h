#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtMultimedia/QVideoFrame>
#include <QtPositioning/QGeoCoordinate>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(VideoScreenshotLog)

/// Writing one video frame to an image file: cropped to the frame's viewport, turned by the
/// frame's own rotation and mirror and then the caller's, and, for a JPEG path with a known
/// capture time or position, with EXIF GPS and date tags. Free functions without state: safe on
/// any thread for different paths.
namespace VideoScreenshot {

struct Exif
{
    QDateTime time;             ///< capture date and time; invalid when unknown
    QGeoCoordinate coordinate;  ///< position at capture; invalid when unknown
};

/// Writes the GPS tags of a position into a JPEG buffer; true when written. The analyze tools'
/// EXIF writer registers itself while statics are initialised.
using GpsTagWriter = bool (*)(QByteArray &jpeg, const QGeoCoordinate &coordinate);
/// Sets the writer (a later one replaces an earlier one); returns true so it can initialise a static.
bool registerGpsTagWriter(GpsTagWriter writer);

/// True when the file was written. A JPEG with EXIF data is committed atomically.
bool save(const QVideoFrame &frame, const QString &path, const Exif &exif,
          QVideoFrame::RotationAngle rotation = QVideoFrame::Rotation0, bool mirrored = false);

/// The suffix is "jpg" or "jpeg", in any letter case.
bool isJpegPath(const QString &path);

/// Rotates clockwise by `degrees` (when not 0), then mirrors left to right when asked.
QImage applyOrientation(const QImage &image, int degrees, bool mirror);

/// The frame as the screenshot shows it, before any EXIF: viewport crop and both orientations.
QImage frameImage(const QVideoFrame &frame, QVideoFrame::RotationAngle rotation, bool mirrored);

} // namespace VideoScreenshot
