#pragma once

// EXIF metadata over libexif: create a block, write capture date/time and GPS coordinates,
// read the capture time, and put the block into a JPEG as its Exif APP1 segment while keeping
// every other segment of the image.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <libexif/exif-data.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(ExifUtilityLog)

namespace ExifUtility {

// A new block (caller releases it with exif_data_unref): keeps to the Exif standard, JPEG data
// type, Intel byte order, mandatory entries added. Null when it cannot be allocated.
ExifData *createExifData();

// Replaces the image's Exif APP1 segment by the serialised block, or inserts one (after a
// leading JFIF APP0) when it has none. Every other segment (APP0, XMP, ICC, comments, ...) is
// kept byte for byte. False, with the image untouched, on any failure.
bool writeExifData(ExifData *data, QByteArray &jpeg);

bool isTiffHeader(const QByteArray &bytes);

// DateTimeDigitized as text ("yyyy:MM:dd HH:mm:ss"), or empty.
QString readCaptureTime(ExifData *data);

// Creates (or finds) an entry of the GPS IFD with zeroed data of components x format size.
ExifEntry *createTag(ExifData *data, ExifTag tag, ExifFormat format, unsigned long components);

// Degrees/1, minutes/1, seconds*1000/1000 of |value| into a 3-rational entry.
void setGpsCoordinate(ExifEntry *entry, ExifByteOrder byteOrder, double value);

// Writes DateTimeOriginal and DateTimeDigitized; true when at least one was written.
bool setDateTime(ExifData *data, const QDateTime &dateTime);

} // namespace ExifUtility
