/*
 * Turns one text line of an SBS-1 feed into a VehicleInfo_t by cutting it at the commas and
 * converting the fields that its transmission type carries. The work is done on views into the
 * caller's buffer, so no text is copied until the callsign becomes a QString. Numbers go through
 * one strict helper, and feet, knots and feet per minute leave as metres and metres per second.
 * The functions keep no state between calls; the position check also serves the MAVLink source and
 * the merging of records.
 */
#include "ADSB.h"

#include <QtCore/QVarLengthArray>

#include <charconv>
#include <cmath>

namespace ADSBParseDetail {

constexpr double feetToMeters = 0.3048;
constexpr double knotsToMetersPerSecond = 0.514444;
constexpr double feetPerMinuteToMetersPerSecond = 0.00508;

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.chop(1);
    }
    return text;
}

// Succeeds when the whole field is a number: "12x", an empty field and a value too large for
// Number all fail. std::from_chars takes neither leading blanks nor a plus sign, hence the
// trimming and the skipped '+'. value may already be written when the result is false, as with
// "12x", so callers must not use it then.
template<typename Number>
bool parseNumber(QByteArrayView field, Number &value, int base = 10)
{
    field = trimmed(field);
    if (field.isEmpty()) {
        return false;
    }
    if (field.front() == '+') {
        field = field.sliced(1);
    }
    const char *const begin = field.data();
    const char *const end = begin + field.size();
    std::from_chars_result result;
    if constexpr (std::is_floating_point_v<Number>) {
        Q_UNUSED(base);
        result = std::from_chars(begin, end, value);
    } else {
        result = std::from_chars(begin, end, value, base);
    }
    return (result.ec == std::errc()) && (result.ptr == end);
}

} // namespace ADSBParseDetail

namespace ADSB {

bool isPlausiblePosition(double latitude, double longitude)
{
    // NaN fails as well, which covers the coordinates of an unset QGeoCoordinate.
    return std::isfinite(latitude) && std::isfinite(longitude) && (std::fabs(latitude) <= 90.0) && (std::fabs(longitude) <= 180.0);
}

Sbs1Result parseSbs1Line(QByteArrayView line, VehicleInfo_t &info)
{
    using namespace ADSBParseDetail;

    line = trimmed(line);
    // The type digit is read at index 4, just after "MSG,", so at least five characters are
    // needed.
    if ((line.size() <= 4) || !line.startsWith("MSG")) {
        return Sbs1Result::Ignored;
    }
    const char typeChar = line.at(4);
    if ((typeChar < '0') || (typeChar > '9')) {
        return Sbs1Result::InvalidMessageType;
    }
    const int type = typeChar - '0';
    if ((type == 0) || (type == 2) || (type > 6)) {
        return Sbs1Result::Ignored;
    }

    // SBS-1 lines have 22 fields; a few more are tolerated, the rest ignored.
    constexpr qsizetype maxFields = 32;
    QVarLengthArray<QByteArrayView, maxFields> fields;
    qsizetype start = 0;
    while (fields.size() < maxFields) {
        const qsizetype comma = line.indexOf(',', start);
        if (comma < 0) {
            // After a trailing comma start equals the line's size, and sliced() then yields an
            // empty last field.
            fields.append(line.sliced(start));
            break;
        }
        fields.append(line.sliced(start, comma - start));
        start = comma + 1;
    }
    if (fields.size() <= 4) {
        return Sbs1Result::Malformed;
    }

    // Flags from an earlier line must not survive in a reused info. A failure further down can
    // leave it half filled, so its content counts only when Record is returned.
    info = VehicleInfo_t();
    // The address is hexadecimal without a prefix: "4CA2D6" gives 5022422.
    if (!parseNumber(fields[4], info.icaoAddress, 16)) {
        return Sbs1Result::Malformed;
    }

    switch (type) {
    case 1:
    case 5:
    case 6: {
        if (fields.size() <= 10) {
            return Sbs1Result::Malformed;
        }
        const QByteArrayView callsign = trimmed(fields[10]);
        if (callsign.isEmpty()) {
            return Sbs1Result::Ignored;
        }
        info.callsign = QString::fromLocal8Bit(callsign);
        info.availableFlags = CallsignAvailable;
        return Sbs1Result::Record;
    }
    case 3: {
        if (fields.size() <= 19) {
            return Sbs1Result::Malformed;
        }
        QByteArrayView altitudeField = trimmed(fields[11]);
        if (altitudeField.endsWith('H')) {
            altitudeField.chop(1);
        }
        int altitudeFeet = 0;
        double latitude = 0.0;
        double longitude = 0.0;
        int emergency = 0;
        // One unreadable field refuses the whole position. Altitude is parsed as an integer, so
        // "35000" passes and becomes 10668 m, while an empty altitude is Malformed.
        if (!parseNumber(altitudeField, altitudeFeet) || !parseNumber(fields[14], latitude) || !parseNumber(fields[15], longitude)
            || !parseNumber(fields[19], emergency)) {
            return Sbs1Result::Malformed;
        }
        if (!isPlausiblePosition(latitude, longitude) || ((std::fabs(latitude) <= 1e-12) && (std::fabs(longitude) <= 1e-12))) {
            return Sbs1Result::Malformed;
        }
        info.location = QGeoCoordinate(latitude, longitude, altitudeFeet * feetToMeters);
        info.alert = (emergency == 1);
        info.availableFlags = LocationAvailable | AltitudeAvailable | AlertAvailable;
        return Sbs1Result::Record;
    }
    case 4: {
        if (fields.size() < 14) {
            return Sbs1Result::Malformed;
        }
        double groundSpeed = 0.0;
        double track = 0.0;
        // std::from_chars reads "nan" and "inf" as valid doubles, so finiteness is checked
        // separately.
        if (!parseNumber(fields[12], groundSpeed) || !parseNumber(fields[13], track) || !std::isfinite(groundSpeed) || !std::isfinite(track)) {
            return Sbs1Result::Malformed;
        }
        info.heading = track;
        info.velocity = groundSpeed * knotsToMetersPerSecond;
        info.availableFlags = HeadingAvailable | VelocityAvailable;
        double verticalRate = 0.0;
        // The vertical rate is optional. With -640 ft/min the record carries -3.2512 m/s and flags
        // 0x4C; without a usable value it still goes out, with flags 0x0C.
        if ((fields.size() > 16) && parseNumber(fields[16], verticalRate) && std::isfinite(verticalRate)) {
            info.verticalVel = verticalRate * feetPerMinuteToMetersPerSecond;
            info.availableFlags |= VerticalVelAvailable;
        }
        return Sbs1Result::Record;
    }
    default:
        return Sbs1Result::Ignored;
    }
}

} // namespace ADSB
