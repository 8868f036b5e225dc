/*
 * Decodes the CAM records of a DataFlash log in memory and turns those with a position into
 * geotagging triggers. visitCaptures checks the header, collects the message formats, finds the
 * type number of CAM and walks the log, passing each decoded record to a callback. getTagsFromLog
 * is such a callback plus a final check that something was found. Fields pass through helpers that
 * answer "absent" for a missing or unfitting value, so one odd field does not spoil its record. No
 * state is kept between calls.
 */
#include "DataFlashCaptureReader.h"

#include "APMDataFlashUtility.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaType>
#include <QtGui/QQuaternion>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(DataFlashParserLog, "AnalyzeView.DataFlashParser")

namespace {

using FieldMap = QMap<QString, QVariant>;

// An unsigned whole number no larger than `maximum`; absent for anything else.
std::optional<quint64> unsignedField(const FieldMap &fields, const QString &name, quint64 maximum)
{
    // The type comes from the log's own format definition, so one field may arrive as any integer
    // width or as a floating value; negative numbers and fractions count as absent.
    const auto it = fields.constFind(name);
    if (it == fields.constEnd()) {
        return std::nullopt;
    }
    const QVariant &value = it.value();
    std::optional<quint64> result;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar: {
        const qint64 v = value.toLongLong();
        if (v >= 0) {
            result = quint64(v);
        }
        break;
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        result = value.toULongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        // The cast is defined only below 2^64, so the bound is tested first. 7.0 becomes 7, while
        // 7.5, NaN and infinity are refused.
        if (std::isfinite(v) && v >= 0.0 && v < 18446744073709551616.0 && std::trunc(v) == v) {
            result = quint64(v);
        }
        break;
    }
    default:
        break;
    }
    // Callers narrow the result to the type whose maximum they pass. An instance of 300 against
    // 255 is therefore absent and does not wrap to 44.
    if (result && *result > maximum) {
        return std::nullopt;
    }
    return result;
}

// NaN and infinity count as absent too, so a caller's value_or() covers every unusable number.
std::optional<double> doubleField(const FieldMap &fields, const QString &name)
{
    const auto it = fields.constFind(name);
    if (it == fields.constEnd()) {
        return std::nullopt;
    }
    bool ok = false;
    const double v = it.value().toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::optional<double> angleField(const FieldMap &fields, const QString &shortName, const QString &longName)
{
    // Presence alone selects the name: if the short field exists but holds no number, the long one
    // is not tried.
    return doubleField(fields, fields.contains(shortName) ? shortName : longName);
}

DataFlashParser::CameraCapture captureFromFields(const FieldMap &fields)
{
    DataFlashParser::CameraCapture capture;
    capture.timeBootUs = unsignedField(fields, QStringLiteral("TimeUS"), std::numeric_limits<quint64>::max());
    if (const auto v = unsignedField(fields, QStringLiteral("Img"), std::numeric_limits<quint32>::max())) {
        capture.imageSequence = quint32(*v);
    }
    if (const auto v = unsignedField(fields, QStringLiteral("I"), std::numeric_limits<quint8>::max())) {
        capture.cameraInstance = quint8(*v);
    }
    if (const auto v = unsignedField(fields, QStringLiteral("GPSWeek"), std::numeric_limits<quint16>::max())) {
        capture.gpsWeek = quint16(*v);
    }
    if (const auto v = unsignedField(fields, QStringLiteral("GPSTime"), std::numeric_limits<quint32>::max())) {
        capture.gpsTimeMs = quint32(*v);
    }
    capture.relativeAltitude = doubleField(fields, QStringLiteral("RelAlt"));
    capture.gpsAltitude = doubleField(fields, QStringLiteral("GPSAlt"));
    capture.rollDeg = angleField(fields, QStringLiteral("R"), QStringLiteral("Roll"));
    capture.pitchDeg = angleField(fields, QStringLiteral("P"), QStringLiteral("Pitch"));
    capture.yawDeg = angleField(fields, QStringLiteral("Y"), QStringLiteral("Yaw"));

    // NaN stands for a missing part. A NaN latitude or longitude makes the coordinate invalid,
    // whereas a NaN altitude alone leaves a valid two-dimensional position.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double latitude = doubleField(fields, QStringLiteral("Lat")).value_or(nan);
    const double longitude = doubleField(fields, QStringLiteral("Lng")).value_or(nan);
    const QString altitudeKey = fields.contains(QStringLiteral("Alt")) ? QStringLiteral("Alt") : QStringLiteral("GPSAlt");
    const double altitude = doubleField(fields, altitudeKey).value_or(nan);
    capture.coordinate = QGeoCoordinate(latitude, longitude, altitude);
    return capture;
}

QString dataFlashText(const char *text)
{
    return QCoreApplication::translate("DataFlashParser", text);
}

} // namespace

namespace DataFlashParser {

// The formula takes half angles in radians, hence the factor 0.5. A yaw of 90 degrees alone gives
// about (0.707, 0, 0, 0.707), scalar part first.
QQuaternion attitudeFromEuler(float rollDeg, float pitchDeg, float yawDeg)
{
    constexpr float pi = 3.1415927f;
    const float hr = rollDeg * 0.5f * pi / 180.0f;
    const float hp = pitchDeg * 0.5f * pi / 180.0f;
    const float hy = yawDeg * 0.5f * pi / 180.0f;
    const float cr = std::cos(hr), sr = std::sin(hr);
    const float cp = std::cos(hp), sp = std::sin(hp);
    const float cy = std::cos(hy), sy = std::sin(hy);
    return QQuaternion(cr * cp * cy + sr * sp * sy, sr * cp * cy - cr * sp * sy, cr * sp * cy + sr * cp * sy, cr * cp * sy - sr * sp * cy);
}

// A log that defines CAM but holds no such record still succeeds, without a call to the visitor;
// getTagsFromLog reports that case itself.
bool visitCaptures(const char *data, qint64 size, const CaptureVisitor &visitor, QString &errorMessage, const CancelCheck &isCancelled,
                   const ProgressReport &progress)
{
    errorMessage.clear();
    if (!visitor) {
        return false;
    }
    if (isCancelled && isCancelled()) {
        return false;
    }
    // The size test comes before the two header bytes are read, so a null or very short buffer
    // ends here.
    if (!data || size < 3 || uchar(data[0]) != APMDataFlashUtility::headerByte1 || uchar(data[1]) != APMDataFlashUtility::headerByte2) {
        errorMessage = dataFlashText("Invalid DataFlash log format");
        return false;
    }
    QMap<uint8_t, APMDataFlashUtility::MessageFormat> formats;
    if (!APMDataFlashUtility::parseFmtMessages(data, size, formats)) {
        errorMessage = dataFlashText("No message formats found in log");
        return false;
    }
    if (isCancelled && isCancelled()) {
        return false;
    }
    // Message types are unsigned bytes, so -1 cannot collide with a real one and marks "not found"
    // after the loop.
    int camType = -1;
    for (auto it = formats.cbegin(); it != formats.cend(); ++it) {
        if (it.value().name == QLatin1String("CAM")) {
            camType = it.key();
            break;
        }
    }
    if (camType < 0) {
        errorMessage = dataFlashText("No CAM (camera) messages found in log");
        return false;
    }
    if (progress) {
        progress(0.0f);
    }

    bool result = true;
    (void) APMDataFlashUtility::iterateMessages(
        data, size, formats,
        [&](uint8_t type, const char *payload, int length, const APMDataFlashUtility::MessageFormat &format) {
            // Asked for every message, not just CAM, so that a long stretch without camera records
            // can still be cancelled.
            if (isCancelled && isCancelled()) {
                result = false;
                return false;
            }
            if (type != camType) {
                return true;
            }
            // An empty map means the payload could not be decoded. This ends the whole walk with
            // an error instead of passing over the record.
            const FieldMap fields = APMDataFlashUtility::parseMessage(payload, length, format);
            if (fields.isEmpty()) {
                errorMessage = dataFlashText("Invalid CAM record");
                result = false;
                return false;
            }
            result = visitor(captureFromFields(fields));
            return result;
        },
        progress);
    return result;
}

// On failure the list is left empty, even when records before the bad one had been collected.
bool getTagsFromLog(const char *data, qint64 size, QList<GeoTagData> &tags, QString &errorMessage)
{
    tags.clear();
    const bool ok = visitCaptures(data, size, [&tags](const CameraCapture &capture) {
        if (!capture.coordinate.isValid()) {
            return true;
        }
        GeoTagData tag;
        // Whole seconds since boot, cut off: 12,999,999 microseconds become 12. The matching
        // against photo times also works in seconds. A record without a time gets 0.
        tag.timestamp = qint64(capture.timeBootUs.value_or(0) / 1000000);
        tag.imageSequence = capture.imageSequence.value_or(0);
        tag.coordinate = capture.coordinate;
        tag.attitude = attitudeFromEuler(float(capture.rollDeg.value_or(0.0)), float(capture.pitchDeg.value_or(0.0)),
                                         float(capture.yawDeg.value_or(0.0)));
        tag.captureResult = 1;
        tags.append(tag);
        return true;
    }, errorMessage);
    if (!ok) {
        tags.clear();
        return false;
    }
    if (tags.isEmpty()) {
        errorMessage = dataFlashText("No valid camera capture events found in log");
        return false;
    }
    qCDebug(DataFlashParserLog) << "Parsed" << tags.size() << "camera capture events";
    return true;
}

} // namespace DataFlashParser
