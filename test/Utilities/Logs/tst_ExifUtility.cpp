// EXIF writing checked with exiftool and exiv2, and the JPEG segment structure around it.

#include "ExifUtility.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QTest>

#include <libexif/exif-loader.h>
#include <libexif/exif-utils.h>

#include <cmath>

namespace {

// Keeping the raw bytes lets a test notice a change anywhere in a segment, its length field
// included.
struct Segment
{
    uint8_t marker;
    QByteArray bytes; // the whole segment, marker and length included
};

// The marker segments in front of the scan data.
QList<Segment> segmentsOf(const QByteArray &jpeg)
{
    QList<Segment> segments;
    // Skips the two bytes of the start-of-image marker, which has no length field.
    qsizetype pos = 2;
    // Four bytes are needed to read a marker and its length. The walk also ends at a byte that
    // cannot begin a marker.
    while (pos + 4 <= jpeg.size() && uint8_t(jpeg.at(pos)) == 0xFF) {
        const uint8_t marker = uint8_t(jpeg.at(pos + 1));
        // Start of scan: compressed image data follows it, which cannot be walked by segment
        // lengths.
        if (marker == 0xDA) {
            break;
        }
        // The big-endian length counts its own two bytes but not the marker. A field of 00 10
        // means 16, so the segment takes 18 bytes.
        const int length = (uint8_t(jpeg.at(pos + 2)) << 8) | uint8_t(jpeg.at(pos + 3));
        segments.append({marker, jpeg.mid(pos, 2 + length)});
        pos += 2 + length;
    }
    return segments;
}

// The length field is the payload size plus its own two bytes: 12 bytes of text give 00 0E. A
// payload may have at most 65533 bytes to fit the 16-bit field.
QByteArray makeSegment(uint8_t marker, const QByteArray &payload)
{
    QByteArray s;
    s.append(char(0xFF)).append(char(marker));
    s.append(char(((payload.size() + 2) >> 8) & 0xFF)).append(char((payload.size() + 2) & 0xFF));
    return s + payload;
}

// XMP uses the same APP1 marker, so the signature after the 4 bytes of marker and length decides.
// The explicit size of 6 keeps both zero bytes in the comparison.
bool isExifSegment(const Segment &s)
{
    return s.marker == 0xE1 && s.bytes.mid(4, 6) == QByteArray("Exif\0\0", 6);
}

// QBuffer writes straight into bytes, so nothing has to be flushed before the return. Saving needs
// Qt's JPEG image plugin.
QByteArray plainJpeg()
{
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// JFIF APP0, XMP APP1, ICC-like APP2 and a comment, in that order.
QByteArray decoratedJpeg()
{
    QByteArray jpeg = plainJpeg();
    const QList<Segment> segments = segmentsOf(jpeg);
    // The tests count on JFIF APP0 being the first segment, so a different layout stops the run
    // here instead of giving misleading failures later.
    if (segments.isEmpty() || segments.first().marker != 0xE0) {
        qFatal("Qt's JPEG writer did not write a JFIF APP0 segment");
    }
    // Two bytes of start-of-image marker plus the whole APP0 segment.
    const qsizetype afterApp0 = 2 + segments.first().bytes.size();
    // The explicit size of 29 keeps the zero byte that separates the XMP signature from its
    // packet.
    const QByteArray xmp = makeSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29)
                                                  + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                                    "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\"/></rdf:RDF></x:xmpmeta>");
    // The signature is 10 characters and a zero byte; with 40 filler bytes the payload has 51
    // bytes and the length field reads 53. It stands for data the EXIF writer has to carry over
    // without understanding it.
    const QByteArray app2 = makeSegment(0xE2, QByteArray("DROVI_TEST\0", 11) + QByteArray(40, '\x5A'));
    const QByteArray comment = makeSegment(0xFE, "kept comment");
    jpeg.insert(afterApp0, xmp + app2 + comment);
    return jpeg;
}

// The sign goes into the reference letter, while setGpsCoordinate() stores the magnitude; both
// tags are needed to tell -8.5 from 8.5. The two ASCII components hold the letter and its
// terminator, and just the letter is set here. The casts are there because libexif defines the GPS
// tags as macros outside the ExifTag enum.
void addGps(ExifData *data, double lat, double lon)
{
    const ExifByteOrder order = exif_data_get_byte_order(data);
    ExifEntry *ref = ExifUtility::createTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF), EXIF_FORMAT_ASCII, 2);
    ref->data[0] = lat < 0 ? 'S' : 'N';
    ExifUtility::setGpsCoordinate(ExifUtility::createTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, 3), order, lat);
    ref = ExifUtility::createTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE_REF), EXIF_FORMAT_ASCII, 2);
    ref->data[0] = lon < 0 ? 'W' : 'E';
    ExifUtility::setGpsCoordinate(ExifUtility::createTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE), EXIF_FORMAT_RATIONAL, 3), order, lon);
}

// A program that is missing, crashes or takes over a minute gives a text in angle brackets instead
// of output, so the caller's comparison fails and shows the reason. The exit code is not looked
// at. Trimming removes the final newline, so single values can be compared directly.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        return QStringLiteral("<%1 failed to run>").arg(program);
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

// The two tests that write files run exiftool, and one of them exiv2 too. Without these programs
// on the path they fail; they are not skipped.
class TestExifUtility : public QObject
{
    Q_OBJECT

private slots:
    void rejectsNonJpeg();
    void gpsRationals();
    void createTagReturnsExisting();
    void dateTime();
    void writeKeepsEverySegmentAndReadsBack();
    void replacesExistingExifOnly();
};

void TestExifUtility::rejectsNonJpeg()
{
    ExifData *data = ExifUtility::createExifData();
    QVERIFY(data);
    // The explicit size of 8 keeps the zero byte that belongs to the little-endian TIFF signature.
    QByteArray tiff("II*\0rest", 8);
    QTest::ignoreMessage(QtWarningMsg, "TIFF/DNG format not supported for EXIF writing");
    QVERIFY(!ExifUtility::writeExifData(data, tiff));
    // A refused buffer must come back unchanged.
    QCOMPARE(tiff, QByteArray("II*\0rest", 8));
    QByteArray empty;
    QTest::ignoreMessage(QtWarningMsg, "Not a valid JPEG file");
    QVERIFY(!ExifUtility::writeExifData(data, empty));
    QTest::ignoreMessage(QtWarningMsg, "Null EXIF data");
    QByteArray jpeg = plainJpeg();
    // The image is valid here, so the null data is the one reason left to refuse it.
    QVERIFY(!ExifUtility::writeExifData(nullptr, jpeg));
    QVERIFY(ExifUtility::isTiffHeader(QByteArray("MM\0*x", 5)));
    // Three bytes are too few, as the TIFF signature has four.
    QVERIFY(!ExifUtility::isTiffHeader(QByteArray("II*", 3)));
    exif_data_unref(data);
}

void TestExifUtility::gpsRationals()
{
    ExifData *data = ExifUtility::createExifData();
    const ExifByteOrder order = exif_data_get_byte_order(data);
    ExifEntry *lat = ExifUtility::createTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, 3);
    QVERIFY(lat);
    // Three rationals of two 32-bit numbers each: 3 * 8 = 24 bytes.
    QCOMPARE(lat->size, 24u);
    ExifUtility::setGpsCoordinate(lat, order, 47.3977419);
    // 0.3977419 degrees are 23.864514 minutes, and 0.864514 minutes are 51.87084 seconds. The
    // seconds are cut to thousandths, not rounded: 51870.84 becomes 51870.
    const ExifRational expected[3] = {{47, 1}, {23, 1}, {51870, 1000}};
    for (int i = 0; i < 3; ++i) {
        const ExifRational r = exif_get_rational(lat->data + i * 8, order);
        QCOMPARE(r.numerator, expected[i].numerator);
        QCOMPARE(r.denominator, expected[i].denominator);
    }
    // Writing again into the same entry replaces all three rationals. The sign is dropped: 8.5
    // degrees are 8 degrees, 30 minutes and 0 seconds, and the seconds keep their denominator of
    // 1000.
    ExifUtility::setGpsCoordinate(lat, order, -8.5);
    QCOMPARE(exif_get_rational(lat->data, order).numerator, 8u);
    QCOMPARE(exif_get_rational(lat->data + 8, order).numerator, 30u);
    QCOMPARE(exif_get_rational(lat->data + 16, order).numerator, 0u);
    QCOMPARE(exif_get_rational(lat->data + 16, order).denominator, 1000u);

    ExifUtility::setGpsCoordinate(nullptr, order, 1.0); // no crash
    exif_data_unref(data);
}

void TestExifUtility::createTagReturnsExisting()
{
    ExifData *data = ExifUtility::createExifData();
    ExifEntry *first = ExifUtility::createTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE), EXIF_FORMAT_RATIONAL, 1);
    ExifEntry *second = ExifUtility::createTag(data, static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE), EXIF_FORMAT_RATIONAL, 1);
    QVERIFY(first);
    // Asking for the same tag again gives the same entry, and the GPS directory still counts one,
    // so callers cannot create duplicates.
    QCOMPARE(second, first);
    QCOMPARE(data->ifd[EXIF_IFD_GPS]->count, 1u);
    QVERIFY(!ExifUtility::createTag(nullptr, static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE), EXIF_FORMAT_RATIONAL, 1));
    exif_data_unref(data);
}

void TestExifUtility::dateTime()
{
    ExifData *data = ExifUtility::createExifData();
    // An invalid date is refused, as is null EXIF data.
    QVERIFY(!ExifUtility::setDateTime(data, QDateTime()));
    QVERIFY(!ExifUtility::setDateTime(nullptr, QDateTime::currentDateTime()));
    const QDateTime when(QDate(2024, 5, 17), QTime(14, 3, 9));
    QVERIFY(ExifUtility::setDateTime(data, when));
    QCOMPARE(ExifUtility::readCaptureTime(data), QStringLiteral("2024:05:17 14:03:09"));
    ExifEntry *original = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
    QVERIFY(original);
    // Building the QByteArray from a bare pointer reads up to a zero byte, so this also depends on
    // the stored text being terminated.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(original->data)), QByteArray("2024:05:17 14:03:09"));
    QVERIFY(ExifUtility::readCaptureTime(nullptr).isEmpty());
    exif_data_unref(data);
}

void TestExifUtility::writeKeepsEverySegmentAndReadsBack()
{
    const QByteArray source = decoratedJpeg();
    const QList<Segment> before = segmentsOf(source);

    ExifData *data = ExifUtility::createExifData();
    QVERIFY(ExifUtility::setDateTime(data, QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58))));
    addGps(data, 47.3977419, -8.5);
    QByteArray jpeg = source;
    QVERIFY(ExifUtility::writeExifData(data, jpeg));
    // The EXIF data can be released at once, because the image buffer holds its own serialized
    // copy.
    exif_data_unref(data);

    // Every original segment is still there, in order, and the Exif block follows JFIF.
    const QList<Segment> after = segmentsOf(jpeg);
    QCOMPARE(after.size(), before.size() + 1);
    QCOMPARE(after.at(0).bytes, before.at(0).bytes);
    QVERIFY(isExifSegment(after.at(1)));
    // The new block sits at index 1, so an original segment i is now at i + 1: the XMP segment
    // moves from 1 to 2. Index 0 was compared above.
    for (qsizetype i = 1; i < before.size(); ++i) {
        QCOMPARE(after.at(i + 1).bytes, before.at(i).bytes);
    }
    // From the start-of-scan marker to the end of the file, the image data must be the same bytes.
    QVERIFY(jpeg.endsWith(source.mid(source.indexOf(QByteArray("\xFF\xDA", 2)))));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tagged.jpg"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(jpeg);
    // Closing writes out buffered bytes before the external programs open the file.
    out.close();

    // -j gives JSON, -n plain numbers instead of formatted text, and -G puts the group in front of
    // each tag name, which gives the keys looked up below.
    const QString json = run(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-G"),
                                                          QStringLiteral("-GPSLatitude"), QStringLiteral("-GPSLongitude"),
                                                          QStringLiteral("-DateTimeOriginal"), QStringLiteral("-CreateDate"),
                                                          QStringLiteral("-XMP:Format"), QStringLiteral("-Comment"), file});
    // exiftool prints an array with one object per file. If it failed to run, its output is no
    // JSON, the object is empty, and the next line shows the raw text.
    const QJsonObject tags = QJsonDocument::fromJson(json.toUtf8()).array().at(0).toObject();
    QVERIFY2(!tags.isEmpty(), qPrintable(json));
    // The expected value is built from the stored rationals and not from 47.3977419. Cutting the
    // seconds moved the position by about 2.3e-7 degrees, far more than the tolerance of 1e-9.
    QVERIFY(std::fabs(tags.value("Composite:GPSLatitude").toDouble() - (47.0 + 23.0 / 60 + 51.87 / 3600)) < 1e-9);
    QVERIFY(std::fabs(tags.value("Composite:GPSLongitude").toDouble() - (-8.5)) < 1e-9);
    QCOMPARE(tags.value("EXIF:DateTimeOriginal").toString(), QStringLiteral("2023:12:31 23:59:58"));
    QCOMPARE(tags.value("EXIF:CreateDate").toString(), QStringLiteral("2023:12:31 23:59:58"));
    QCOMPARE(tags.value("XMP:Format").toString(), QStringLiteral("image/jpeg"));
    QCOMPARE(tags.value("File:Comment").toString(), QStringLiteral("kept comment"));

    // -K picks one key and -Pv prints just its value, so the raw rationals are checked by a
    // second, independent reader.
    QCOMPARE(run(QStringLiteral("exiv2"), {QStringLiteral("-q"), QStringLiteral("-K"), QStringLiteral("Exif.GPSInfo.GPSLatitude"), QStringLiteral("-Pv"),
                                           QStringLiteral("print"), file}),
             QStringLiteral("47/1 23/1 51870/1000"));
    QCOMPARE(run(QStringLiteral("exiv2"), {QStringLiteral("-q"), QStringLiteral("-K"), QStringLiteral("Exif.GPSInfo.GPSLongitudeRef"), QStringLiteral("-Pv"),
                                           QStringLiteral("print"), file}),
             QStringLiteral("W"));

    // libexif reads the capture time back from the written image.
    ExifData *loaded = exif_data_new_from_data(reinterpret_cast<const unsigned char *>(jpeg.constData()), static_cast<unsigned int>(jpeg.size()));
    QVERIFY(loaded);
    QCOMPARE(ExifUtility::readCaptureTime(loaded), QStringLiteral("2023:12:31 23:59:58"));
    exif_data_unref(loaded);
}

void TestExifUtility::replacesExistingExifOnly()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("camera.jpg"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(decoratedJpeg());
    out.close();
    // A camera's own Exif block, written by exiftool.
    const QString exiftoolOut = run(QStringLiteral("exiftool"), {QStringLiteral("-overwrite_original"), QStringLiteral("-Make=DroviCam"),
                                                                 QStringLiteral("-DateTimeOriginal=2001:02:03 04:05:06"), file});
    // Confirms that the starting image really got its Exif block; otherwise the replacement below
    // would test nothing.
    QVERIFY2(exiftoolOut.contains(QStringLiteral("1 image files updated")), qPrintable(exiftoolOut));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray source = in.readAll();
    in.close();
    // Taken from the file after exiftool has rewritten it, so the comparison does not depend on
    // how that program arranges segments.
    const QList<Segment> before = segmentsOf(source);
    qsizetype exifIndex = -1;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (isExifSegment(before.at(i))) {
            // Fails on a second Exif block: the image must start with exactly one, or the index
            // would be ambiguous.
            QCOMPARE(exifIndex, -1);
            exifIndex = i;
        }
    }
    QVERIFY(exifIndex >= 0);

    ExifData *data = ExifUtility::createExifData();
    QVERIFY(ExifUtility::setDateTime(data, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))));
    QByteArray jpeg = source;
    QVERIFY(ExifUtility::writeExifData(data, jpeg));
    exif_data_unref(data);

    const QList<Segment> after = segmentsOf(jpeg);
    // The same count and, below, the same index show that the block is replaced in place and not
    // added next to the old one.
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (i == exifIndex) {
            QVERIFY(isExifSegment(after.at(i)));
            // The bytes must differ, or a writer that did nothing would pass.
            QVERIFY(after.at(i).bytes != before.at(i).bytes);
        } else {
            QCOMPARE(after.at(i).bytes, before.at(i).bytes);
        }
    }

    // Opening for writing truncates the file, so nothing of the earlier image is left behind the
    // new one.
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(jpeg);
    out.close();
    const QJsonObject tags = QJsonDocument::fromJson(run(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-G"), QStringLiteral("-DateTimeOriginal"),
                                                                                       QStringLiteral("-Make"), QStringLiteral("-XMP:Format"), file})
                                                         .toUtf8())
                                 .array()
                                 .at(0)
                                 .toObject();
    QCOMPARE(tags.value("EXIF:DateTimeOriginal").toString(), QStringLiteral("2020:01:02 03:04:05"));
    QVERIFY(!tags.contains("EXIF:Make")); // the whole old Exif block was replaced
    QCOMPARE(tags.value("XMP:Format").toString(), QStringLiteral("image/jpeg"));
}

QTEST_MAIN(TestExifUtility)
#include "tst_ExifUtility.moc"
