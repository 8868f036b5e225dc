#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>

#include "GeoTagData.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(ExifParserLog)

/// The EXIF capture time and GPS tags of an image held in memory. Reentrant: no state between
/// calls.
namespace ExifParser {

/// The DateTimeDigitized tag as local time; invalid when the image has none.
QDateTime readTime(const QByteArray &image);

/// Puts the record's coordinate into the image's EXIF GPS block (version 2.3.0.0, latitude and
/// longitude with their references, altitude with its reference unless it is NaN, in which case
/// the altitude tags are removed). Only JPEG images are written. On failure the bytes are
/// unchanged.
bool write(QByteArray &image, const GeoTagData &geotag);

} // namespace ExifParser
