/*
 * Reads the capture time from an image's EXIF block and writes GPS tags into it, working on bytes
 * in memory through libexif. Both public functions load the block into an ExifData object, work on
 * it and release it before returning. Writing starts a new block when none can be loaded, and
 * replaces the caller's bytes only after the complete result has been built.
 */
#include "ExifParser.h"

#include "ExifUtility.h"

#include <libexif/exif-data.h>
#include <libexif/exif-entry.h>
#include <libexif/exif-utils.h>

#include <cmath>
#include <cstring>

MOX_LOGGING_CATEGORY(ExifParserLog, "AnalyzeView.ExifParser")

namespace ExifParserDetail {

// The caller owns the result and must release it with exif_data_unref. Null is a normal answer for
// an empty image: readTime reports it, write starts a new block instead.
ExifData *load(const QByteArray &image)
{
    if (image.isEmpty()) {
        return nullptr;
    }
    return exif_data_new_from_data(reinterpret_cast<const unsigned char *>(image.constData()), static_cast<unsigned int>(image.size()));
}

// Stores the first letter of the text and a terminating zero, which EXIF counts as part of an
// ASCII value; hence the length of 2 for "N" or "W".
void setAscii(ExifData *data, ExifTag tag, const char *text)
{
    if (ExifEntry *entry = ExifUtility::createTag(data, tag, EXIF_FORMAT_ASCII, 2)) {
        if (entry->data && entry->size >= 2) {
            entry->data[0] = static_cast<unsigned char>(text[0]);
            entry->data[1] = 0;
        }
    }
}

// Removing the entry drops the block's reference to it, so the entry must not be used afterwards.
void removeGpsTag(ExifData *data, ExifTag tag)
{
    ExifContent *gps = data->ifd[EXIF_IFD_GPS];
    if (ExifEntry *entry = exif_content_get_entry(gps, tag)) {
        exif_content_remove_entry(gps, entry);
    }
}

} // namespace ExifParserDetail

namespace ExifParser {

QDateTime readTime(const QByteArray &image)
{
    ExifData *data = ExifParserDetail::load(image);
    if (!data) {
        qCWarning(ExifParserLog) << "Failed to parse EXIF data";
        return QDateTime();
    }
    const QString text = ExifUtility::readCaptureTime(data).trimmed();
    // The text is already a separate string, so the block can go before either return below.
    exif_data_unref(data);
    if (text.isEmpty()) {
        qCWarning(ExifParserLog) << "DateTimeDigitized tag not found";
        return QDateTime();
    }
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    // The EXIF text carries no time zone, so the clock reading is taken as local time. Text in
    // another layout has already given an invalid time, and it stays invalid.
    time.setTimeSpec(Qt::LocalTime);
    return time;
}

bool write(QByteArray &image, const GeoTagData &geotag)
{
    using namespace ExifParserDetail;
    ExifData *data = load(image);
    if (!data) {
        data = ExifUtility::createExifData();
    }
    if (!data) {
        qCWarning(ExifParserLog) << "Failed to create EXIF data";
        return false;
    }
    // Rationals are stored in the byte order of the block they belong to; writing them in another
    // order would garble the numbers.
    const ExifByteOrder order = exif_data_get_byte_order(data);
    const QGeoCoordinate &coordinate = geotag.coordinate;

    if (ExifEntry *version = ExifUtility::createTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_VERSION_ID), EXIF_FORMAT_BYTE, 4)) {
        if (version->data && version->size >= 4) {
            const unsigned char value[4] = {2, 3, 0, 0};
            std::memcpy(version->data, value, 4);
        }
    }
    const double latitude = coordinate.latitude();
    const double longitude = coordinate.longitude();
    // EXIF coordinates are unsigned: the sign goes into the reference letter and the size into the
    // number. -33.5 becomes "S" with 33.5, and exactly 0 counts as "N".
    setAscii(data, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF), latitude >= 0 ? "N" : "S");
    ExifUtility::setGpsCoordinate(ExifUtility::createTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, 3), order,
                                  std::fabs(latitude));
    setAscii(data, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE_REF), longitude >= 0 ? "E" : "W");
    ExifUtility::setGpsCoordinate(ExifUtility::createTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE), EXIF_FORMAT_RATIONAL, 3), order,
                                  std::fabs(longitude));

    const double altitude = coordinate.altitude();
    // An image may already hold an altitude from earlier. Leaving it would pair the new position
    // with an old height.
    if (std::isnan(altitude)) {
        removeGpsTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE_REF));
        removeGpsTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE));
    } else {
        if (ExifEntry *ref = ExifUtility::createTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE_REF), EXIF_FORMAT_BYTE, 1)) {
            if (ref->data && ref->size >= 1) {
                // Reference 1 means below sea level, because the altitude itself is stored without
                // a sign.
                ref->data[0] = altitude < 0 ? 1 : 0;
            }
        }
        if (ExifEntry *entry = ExifUtility::createTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE), EXIF_FORMAT_RATIONAL, 1)) {
            if (entry->data && entry->size >= sizeof(ExifRational)) {
                // Hundredths of a metre, cut off: 123.456 is stored as 12345/100, and -5.5 as
                // 550/100 with reference 1.
                const ExifRational value{static_cast<ExifLong>(std::trunc(std::fabs(altitude) * 100.0)), 100};
                exif_set_rational(entry->data, order, value);
            }
        }
    }

    // The block is written into a copy, so a failure halfway leaves the caller's image as it was.
    QByteArray result = image;
    const bool ok = ExifUtility::writeExifData(data, result);
    exif_data_unref(data);
    if (ok) {
        image = result;
    }
    return ok;
}

} // namespace ExifParser
