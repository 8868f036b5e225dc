/*
 * Turns the camera_capture samples of a ULog into GeoTagData entries, in the order the reader
 * hands them over. The lambda handles one sample at a time and appends a tag only when none of its
 * reads recorded an error. A failed parse and a log that yields no tags both end in false with an
 * empty list.
 */
#include "ULogCaptureReader.h"

#include "PX4ULogUtility.h"

#include <cmath>

namespace ULogParser {

bool getTagsFromLog(const char *data, qint64 size, QList<GeoTagData> &tags, QString &errorMessage)
{
    tags.clear();
    const bool parsed = PX4ULogUtility::parseULog(data, size, QStringLiteral("camera_capture"), [&tags](const ULogTypedDataView &sample) {
        const ULogMessageFormat &format = sample.format();
        GeoTagData tag;
        // Required fields: a sample without one of them is dropped (the view records why).
        tag.timestamp = qint64(sample.valueUInt64(QStringLiteral("timestamp")) / 1000000);
        tag.imageSequence = sample.value<quint32>(QStringLiteral("seq"));
        const double latitude = sample.value<double>(QStringLiteral("lat"));
        const double longitude = sample.value<double>(QStringLiteral("lon"));
        const float altitude = sample.value<float>(QStringLiteral("alt"));
        // The reads above carry on past a missing field, so one test after them covers them all.
        if (sample.hasError()) {
            return true;
        }
        // Into [-180, 180): 190 becomes -170 and -181 becomes 179.
        double wrapped = std::fmod(longitude + 180.0, 360.0);
        // fmod keeps the sign of its first operand: -181 arrives here as -1, becomes 359, and ends
        // as 179 after the subtraction below.
        if (wrapped < 0) {
            wrapped += 360.0;
        }
        tag.coordinate = QGeoCoordinate(latitude, wrapped - 180.0, altitude);

        // Optional fields are looked up in the format first, because reading an absent one would
        // count as an error and drop the sample.
        if (format.field(QStringLiteral("timestamp_utc"))) {
            tag.timestampUtc = qint64(sample.valueUInt64(QStringLiteral("timestamp_utc")) / 1000000);
        }
        if (format.field(QStringLiteral("ground_distance"))) {
            tag.groundDistance = sample.value<float>(QStringLiteral("ground_distance"));
        }
        if (format.field(QStringLiteral("q"))) {
            // Element 0 is the scalar part, followed by x, y and z.
            tag.attitude = QQuaternion(float(sample.element(QStringLiteral("q"), 0)), float(sample.element(QStringLiteral("q"), 1)),
                                       float(sample.element(QStringLiteral("q"), 2)), float(sample.element(QStringLiteral("q"), 3)));
        }
        // Without a result field the capture counts as successful, so isUsable then depends on the
        // position alone.
        tag.captureResult = format.field(QStringLiteral("result")) ? sample.value<qint8>(QStringLiteral("result")) : qint8(1);
        if (sample.hasError()) {
            return true;
        }
        tags.append(tag);
        return true;
    }, errorMessage);
    if (!parsed) {
        // Some samples may already have been appended when the reader failed.
        tags.clear();
        return false;
    }
    if (tags.isEmpty()) {
        errorMessage = QStringLiteral("Could not detect camera_capture packets in ULog");
        return false;
    }
    return true;
}

} // namespace ULogParser
