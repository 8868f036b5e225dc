/*
 * Builds and edits EXIF blocks with libexif and splices them into JPEG bytes. A block is filled
 * through setDateTime, createTag and setGpsCoordinate and then handed to writeExifData, which
 * serialises it and puts it in place of the old Exif segment or at the insertion point
 * planSegments finds. The JPEG is treated as a chain of marker segments; its compressed image data
 * is copied, not decoded. Entries belong to the block they were added to, so a pointer from
 * createTag is usable only while that block lives.
 */
#include "ExifUtility.h"

#include <libexif/exif-entry.h>
#include <libexif/exif-mem.h>
#include <libexif/exif-utils.h>

#include <cstdlib>
#include <cstring>

MOX_LOGGING_CATEGORY(ExifUtilityLog, "Utilities.ExifUtility")

namespace ExifUtilityDetail {

// The 16-bit length field counts its own two bytes, which leaves 65533 for the payload.
constexpr int maxSegmentPayload = 0xFFFF - 2;

// JPEG lengths are big-endian whatever byte order the EXIF block uses: bytes 01 2C give 300. The
// caller must ensure that pos + 3 lies inside the image.
int segmentLength(const QByteArray &jpeg, qsizetype pos)
{
    return (static_cast<uint8_t>(jpeg.at(pos + 2)) << 8) | static_cast<uint8_t>(jpeg.at(pos + 3));
}

bool isStandaloneMarker(uint8_t marker)
{
    // TEM and RST0..RST7 carry no length.
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

struct SegmentPlan
{
    // The range is half open, and -1 means that no Exif segment was found. The default insertAt of
    // 2 is the position just behind the two-byte start-of-image marker.
    qsizetype exifStart = -1;
    qsizetype exifEnd = -1;
    qsizetype insertAt = 2;
};

// Walks the marker segments ahead of the image data and finds the Exif APP1 segment (an APP1
// whose payload starts with "Exif\0\0"; XMP also lives in APP1) and the place for a new one:
// after a leading JFIF/JFXX APP0 segment, else right after the start of image.
SegmentPlan planSegments(const QByteArray &jpeg)
{
    // The explicit size keeps the two zero bytes; without it the array would end at the first
    // zero.
    static const QByteArray exifHeader("Exif\0\0", 6);
    SegmentPlan plan;
    qsizetype pos = 2;
    bool leading = true;
    while (pos + 4 <= jpeg.size()) {
        if (static_cast<uint8_t>(jpeg.at(pos)) != 0xFF) {
            break; // not a marker: stop, the image is not well formed beyond this point
        }
        const uint8_t marker = static_cast<uint8_t>(jpeg.at(pos + 1));
        if (marker == 0xFF) {
            ++pos; // fill byte
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            break; // start of scan / end of image
        }
        if (isStandaloneMarker(marker)) {
            pos += 2;
            continue;
        }
        const int length = segmentLength(jpeg, pos);
        // A valid length is at least 2, since it counts itself. On a bad or overlong one the walk
        // ends, and what was found before it still stands.
        if (length < 2 || pos + 2 + length > jpeg.size()) {
            break;
        }
        const qsizetype end = pos + 2 + length;
        // The payload starts behind two marker and two length bytes. Only the first Exif segment
        // is recorded, so a second one would be kept as it is.
        if (marker == 0xE1 && plan.exifStart < 0 && jpeg.mid(pos + 4, 6) == exifHeader) {
            plan.exifStart = pos;
            plan.exifEnd = end;
        }
        // Moves on only through an unbroken run of APP0 segments at the start: one of length 16
        // ends at 2 + 2 + 16 = 20, which becomes the insertion point.
        if (leading && marker == 0xE0) {
            plan.insertAt = end;
        } else {
            leading = false;
        }
        pos = end;
    }
    return plan;
}

} // namespace ExifUtilityDetail

namespace ExifUtility {

ExifData *createExifData()
{
    ExifData *data = exif_data_new();
    if (!data) {
        return nullptr;
    }
    exif_data_set_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_data_type(data, EXIF_DATA_TYPE_COMPRESSED);
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    // Must come after the data type is set, because the entries it adds depend on that type.
    exif_data_fix(data);
    return data;
}

bool isTiffHeader(const QByteArray &bytes)
{
    if (bytes.size() <= 3) {
        return false;
    }
    // The number 42 follows the order letters in their own byte order: 2A 00 after "II", 00 2A
    // after "MM".
    return (bytes.startsWith("II") && static_cast<uint8_t>(bytes.at(2)) == 0x2A && bytes.at(3) == 0x00)
        || (bytes.startsWith("MM") && bytes.at(2) == 0x00 && static_cast<uint8_t>(bytes.at(3)) == 0x2A);
}

bool writeExifData(ExifData *data, QByteArray &jpeg)
{
    if (!data) {
        qCWarning(ExifUtilityLog) << "Null EXIF data";
        return false;
    }
    if (jpeg.size() < 2 || static_cast<uint8_t>(jpeg.at(0)) != 0xFF || static_cast<uint8_t>(jpeg.at(1)) != 0xD8) {
        if (isTiffHeader(jpeg)) {
            qCWarning(ExifUtilityLog) << "TIFF/DNG format not supported for EXIF writing";
        } else {
            qCWarning(ExifUtilityLog) << "Not a valid JPEG file";
        }
        return false;
    }

    unsigned char *buffer = nullptr;
    unsigned int size = 0;
    // libexif allocates the buffer and leaves it to the caller, so each path below frees it. The
    // bytes already begin with "Exif\0\0", which is why no such header is added to the segment.
    exif_data_save_data(data, &buffer, &size);
    if (!buffer || size == 0) {
        qCWarning(ExifUtilityLog) << "Failed to generate EXIF data";
        std::free(buffer);
        return false;
    }
    if (size > static_cast<unsigned int>(ExifUtilityDetail::maxSegmentPayload)) {
        qCWarning(ExifUtilityLog) << "EXIF data too large for one APP1 segment:" << size << "bytes";
        std::free(buffer);
        return false;
    }

    QByteArray segment;
    segment.reserve(static_cast<qsizetype>(size) + 4);
    segment.append(char(0xFF));
    segment.append(char(0xE1));
    // The length goes in high byte first and includes itself: 1000 bytes of EXIF give 1002,
    // written as 03 EA.
    segment.append(char(((size + 2) >> 8) & 0xFF));
    segment.append(char((size + 2) & 0xFF));
    segment.append(reinterpret_cast<const char *>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);

    const ExifUtilityDetail::SegmentPlan plan = ExifUtilityDetail::planSegments(jpeg);
    QByteArray result;
    result.reserve(jpeg.size() + segment.size());
    if (plan.exifStart >= 0) {
        result.append(jpeg.left(plan.exifStart));
        result.append(segment);
        result.append(jpeg.mid(plan.exifEnd));
    } else {
        result.append(jpeg.left(plan.insertAt));
        result.append(segment);
        result.append(jpeg.mid(plan.insertAt));
    }
    // The image is assigned only here, after every check, so the failing paths leave the caller's
    // bytes unchanged.
    jpeg = result;
    return true;
}

QString readCaptureTime(ExifData *data)
{
    if (!data) {
        return QString();
    }
    ExifEntry *entry = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_DIGITIZED);
    // The Exif IFD is the regular place for this tag; the other directories are searched only when
    // it is missing there.
    for (int i = 0; !entry && i < EXIF_IFD_COUNT; ++i) {
        entry = exif_content_get_entry(data->ifd[i], EXIF_TAG_DATE_TIME_DIGITIZED);
    }
    if (!entry) {
        return QString();
    }
    char value[256] = {};
    exif_entry_get_value(entry, value, sizeof(value));
    value[sizeof(value) - 1] = '\0';
    return QString::fromUtf8(value).trimmed();
}

ExifEntry *createTag(ExifData *data, ExifTag tag, ExifFormat format, unsigned long components)
{
    if (!data) {
        return nullptr;
    }
    ExifMem *mem = exif_mem_new_default();
    if (!mem) {
        return nullptr;
    }
    ExifEntry *entry = exif_entry_new_mem(mem);
    if (!entry) {
        exif_mem_unref(mem);
        return nullptr;
    }
    // Three rationals of 8 bytes give 24, the least setGpsCoordinate accepts.
    const size_t bytes = components * exif_format_get_size(format);
    void *buffer = exif_mem_alloc(mem, static_cast<ExifLong>(bytes));
    if (!buffer) {
        exif_entry_unref(entry);
        exif_mem_unref(mem);
        return nullptr;
    }
    std::memset(buffer, 0, bytes);
    entry->data = static_cast<unsigned char *>(buffer);
    entry->size = static_cast<unsigned int>(bytes);
    entry->tag = tag;
    entry->components = components;
    entry->format = format;

    exif_content_add_entry(data->ifd[EXIF_IFD_GPS], entry);
    // Drops the local references only: the directory keeps the entry and the entry keeps its
    // memory.
    exif_mem_unref(mem);
    exif_entry_unref(entry);

    // libexif does not add a tag twice to one directory. If the tag was there before, this returns
    // the older entry with its own data, format and size, and the new one has been released.
    return exif_content_get_entry(data->ifd[EXIF_IFD_GPS], tag);
}

void setGpsCoordinate(ExifEntry *entry, ExifByteOrder byteOrder, double value)
{
    if (!entry || !entry->data || entry->size < 24) {
        return;
    }
    // The sign is dropped, so the hemisphere has to be stored in its own tag. -12.5625 gives 12
    // degrees, m = 33.75, hence 33 minutes, and 0.75 * 60 * 1000 = 45000 over 1000.
    const double a = std::abs(value);
    const auto degrees = static_cast<ExifLong>(a);
    const double m = (a - degrees) * 60.0;
    const auto minutes = static_cast<ExifLong>(m);
    const auto seconds1000 = static_cast<ExifLong>((m - minutes) * 60.0 * 1000.0);
    const ExifRational parts[3] = {{degrees, 1}, {minutes, 1}, {seconds1000, 1000}};
    for (int i = 0; i < 3; ++i) {
        // The byte order must be that of the block holding the entry, since readers decode the
        // rationals with it.
        exif_set_rational(entry->data + i * 8, byteOrder, parts[i]);
    }
}

bool setDateTime(ExifData *data, const QDateTime &dateTime)
{
    if (!data || !dateTime.isValid()) {
        return false;
    }
    const QByteArray text = dateTime.toString(QStringLiteral("yyyy:MM:dd hh:mm:ss")).toLatin1();
    bool written = false;
    for (const ExifTag tag : {EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_DATE_TIME_DIGITIZED}) {
        ExifContent *ifd = data->ifd[EXIF_IFD_EXIF];
        ExifEntry *entry = exif_content_get_entry(ifd, tag);
        if (!entry) {
            ExifEntry *fresh = exif_entry_new();
            if (fresh) {
                fresh->tag = tag;
                // The entry must be in a directory before it is initialised: libexif takes the
                // byte order from the parent block and does nothing for an entry without one.
                exif_content_add_entry(ifd, fresh);
                exif_entry_initialize(fresh, tag);
                exif_entry_unref(fresh);
            }
            entry = exif_content_get_entry(ifd, tag);
        }
        if (!entry) {
            qCWarning(ExifUtilityLog) << "Failed to create DateTime tag:" << tag;
            continue;
        }
        // The text has 19 characters and needs a closing zero, hence 20 bytes. A shorter existing
        // entry is left as it is, and the other tag is still tried.
        if (entry->size > 19 && entry->data) {
            const qsizetype count = std::min<qsizetype>(text.size(), 19);
            std::memcpy(entry->data, text.constData(), static_cast<size_t>(count));
            entry->data[19] = '\0';
            written = true;
        } else {
            qCWarning(ExifUtilityLog) << "DateTime entry size mismatch:" << entry->size << "for tag" << tag;
        }
    }
    return written;
}

} // namespace ExifUtility
