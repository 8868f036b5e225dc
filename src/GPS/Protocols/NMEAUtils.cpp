/*
 * Reads and writes NMEA sentences. Incoming text passes through framing, checksum and comma
 * splitting in parseSentence, and the resulting fields are then decoded by one parser per sentence
 * type on top of shared strict number, time and coordinate parsers. Fields are views into the
 * caller's text, so that text must outlive the sentence. Failures come back as empty optionals or
 * NaN rather than exceptions. In the other direction, composeGGA builds a body and
 * finalizeSentence frames it with the same checksum function that verification uses.
 */
#include "NMEAUtils.h"

#include <QtCore/QtNumeric>

#include <charconv>
#include <cmath>
#include <limits>

namespace NMEAUtils {

namespace {

// One knot is 1852 metres per hour, and 1852 / 3600 gives this factor.
constexpr double kKnotsToMps = 0.5144444444444445;

bool isDigit(char c)
{
    return (c >= '0') && (c <= '9');
}

bool isSpace(char c)
{
    return (c == ' ') || (c == '\t') || (c == '\n') || (c == '\v') || (c == '\f') || (c == '\r');
}

int hexValue(char c)
{
    if (isDigit(c)) {
        return c - '0';
    }
    if ((c >= 'a') && (c <= 'f')) {
        return c - 'a' + 10;
    }
    if ((c >= 'A') && (c <= 'F')) {
        return c - 'A' + 10;
    }
    return -1;
}

/// Strips one leading "+"; refuses a lone "+" and "+" followed by a sign.
std::optional<std::string_view> stripPlus(std::string_view field)
{
    // std::from_chars accepts no leading plus sign, so the number parsers remove it here. An empty
    // field comes back as empty, not as a failure, and callers must test for that.
    if (field.empty() || (field.front() != '+')) {
        return field;
    }
    field.remove_prefix(1);
    if (field.empty() || (field.front() == '+') || (field.front() == '-')) {
        return std::nullopt;
    }
    return field;
}

/// Latitude (maxDegrees 90, "N"/"S") or longitude (180, "E"/"W") from a number and hemisphere.
std::optional<double> parseCoordinate(std::string_view number, std::string_view hemisphere, double maxDegrees, char positive,
                                      char negative)
{
    const std::optional<double> value = parseDouble(number);
    if (!value || (*value < 0) || (hemisphere.size() != 1)) {
        return std::nullopt;
    }
    // The number packs degrees and minutes together: 4807.038 splits into 48 and 7.038, giving 48
    // + 7.038 / 60 = 48.1173. Minutes of 60 or more are refused, and so is 9000.5 as a latitude,
    // because the limit applies to the combined result.
    const double degrees = std::trunc(*value / 100.0);
    const double minutes = *value - degrees * 100.0;
    if (minutes >= 60.0) {
        return std::nullopt;
    }
    const double result = degrees + minutes / 60.0;
    if (result > maxDegrees) {
        return std::nullopt;
    }
    if (hemisphere[0] == positive) {
        return result;
    }
    if (hemisphere[0] == negative) {
        return -result;
    }
    return std::nullopt;
}

bool isType(const NMEASentence &sentence, std::string_view type)
{
    return sentence.type() == type;
}

QByteArray fixed(double value, int decimals)
{
    return QByteArray::number(value, 'f', decimals);
}

} // namespace

quint8 checksum(std::string_view bytes)
{
    quint8 sum = 0;
    for (const char c : bytes) {
        sum ^= static_cast<quint8>(c);
    }
    return sum;
}

// The returned parts are views into text. A carriage return is removed only in front of a line
// feed; left over otherwise, it makes the checksum too long to verify. A missing "*" is no failure
// here but leaves the checksum empty, which verifyChecksum refuses.
std::optional<NMEASentenceParts> splitSentence(std::string_view text)
{
    if (!text.empty() && (text.back() == '\n')) {
        text.remove_suffix(1);
        if (!text.empty() && (text.back() == '\r')) {
            text.remove_suffix(1);
        }
    }
    if (text.empty() || (text.front() != '$')) {
        return std::nullopt;
    }
    text.remove_prefix(1);
    const size_t star = text.find('*');
    NMEASentenceParts parts;
    parts.body = text.substr(0, star);
    if (star != std::string_view::npos) {
        parts.checksum = text.substr(star + 1);
    }
    if (parts.body.empty()) {
        return std::nullopt;
    }
    for (const char c : parts.body) {
        // Bytes above 0x7F fail whether char is signed or not, being either negative or greater
        // than 0x7E. A second "$" means another sentence begins inside this one.
        if ((c < 0x20) || (c > 0x7E) || (c == '$')) {
            return std::nullopt;
        }
    }
    return parts;
}

bool verifyChecksum(const NMEASentenceParts &parts)
{
    // Exactly two hex digits of either case are needed, so an absent checksum fails. "4" and "7"
    // combine to 0x47.
    if (parts.checksum.size() != 2) {
        return false;
    }
    const int high = hexValue(parts.checksum[0]);
    const int low = hexValue(parts.checksum[1]);
    if ((high < 0) || (low < 0)) {
        return false;
    }
    return ((high << 4) | low) == checksum(parts.body);
}

// Returns 0 when the text has more than room fields; entries already written must then be ignored.
// Otherwise the count is at least 1, as empty fields count too: "A,,B" gives 3 and a trailing
// comma adds an empty last field.
int splitFields(std::string_view text, std::string_view *fields, int room)
{
    int count = 0;
    size_t start = 0;
    while (true) {
        if (count >= room) {
            return 0;
        }
        const size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            fields[count++] = text.substr(start);
            return count;
        }
        fields[count++] = text.substr(start, comma - start);
        start = comma + 1;
    }
}

std::optional<NMEASentence> parseSentence(std::string_view text)
{
    const std::optional<NMEASentenceParts> parts = splitSentence(text);
    if (!parts || !verifyChecksum(*parts)) {
        return std::nullopt;
    }
    // "$" + body is contiguous in the caller's text, right before the body.
    const std::string_view withDollar(parts->body.data() - 1, parts->body.size() + 1);
    NMEASentence sentence;
    sentence.fieldCount = splitFields(withDollar, sentence.fields.data(), kMaxFields);
    // Six characters are "$", a two-letter talker and a three-letter type, as in "$GPGGA". Code
    // that cuts the talker out of the first field relies on this length.
    if ((sentence.fieldCount == 0) || (sentence.fields[0].size() != 6)) {
        return std::nullopt;
    }
    return sentence;
}

std::optional<quint32> parseUnsigned(std::string_view field)
{
    const std::optional<std::string_view> digits = stripPlus(field);
    if (!digits || digits->empty()) {
        return std::nullopt;
    }
    quint32 value = 0;
    // The whole field must be consumed, so "12a" fails instead of giving 12. A value above
    // 4294967295 is reported as an error, not wrapped.
    const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), value, 10);
    if ((error != std::errc()) || (end != digits->data() + digits->size()) || !isDigit(digits->front())) {
        return std::nullopt;
    }
    return value;
}

// The sign is taken off by hand and the magnitude read as 32 bits, so negating it as qint64 cannot
// overflow. The test of the first digit refuses a second sign. In base 16, "1F" gives 31, but
// "0x1F" fails because reading stops at the "x".
std::optional<qint64> parseInt(std::string_view field, int base)
{
    std::optional<std::string_view> digits = stripPlus(field);
    if (!digits || digits->empty()) {
        return std::nullopt;
    }
    bool negative = false;
    if (digits->front() == '-') {
        negative = true;
        digits->remove_prefix(1);
    }
    if (digits->empty() || (hexValue(digits->front()) < 0) || (hexValue(digits->front()) >= base)) {
        return std::nullopt;
    }
    quint32 magnitude = 0;
    const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), magnitude, base);
    if ((error != std::errc()) || (end != digits->data() + digits->size())) {
        return std::nullopt;
    }
    return negative ? -static_cast<qint64>(magnitude) : static_cast<qint64>(magnitude);
}

std::optional<double> parseDouble(std::string_view field)
{
    const std::optional<std::string_view> number = stripPlus(field);
    // The emptiness tests must come first, since front and back need at least one character. A
    // non-empty number also implies a non-empty field, which makes the last test valid.
    if (!number || number->empty() || isSpace(number->front()) || isSpace(number->back()) || isSpace(field.front())) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number->data(), number->data() + number->size(), value, std::chars_format::general);
    // std::from_chars ignores the locale, so the decimal separator is the point. It also reads
    // "inf" and "nan", which the finite test turns away.
    if ((error != std::errc()) || (end != number->data() + number->size()) || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Gives milliseconds since midnight: "123519.5" becomes 43200000 + 2100000 + 19000 + 500 =
// 45319500. Second 60 is refused, and so is a point without digits after it.
std::optional<int> parseTimeOfDay(std::string_view field)
{
    if (field.size() < 6) {
        return std::nullopt;
    }
    for (size_t i = 0; i < 6; ++i) {
        if (!isDigit(field[i])) {
            return std::nullopt;
        }
    }
    const auto two = [&field](size_t at) { return (field[at] - '0') * 10 + (field[at + 1] - '0'); };
    const int hours = two(0);
    const int minutes = two(2);
    const int seconds = two(4);
    if ((hours >= 24) || (minutes >= 60) || (seconds >= 60)) {
        return std::nullopt;
    }
    int milliseconds = 0;
    if (field.size() > 6) {
        if ((field[6] != '.') || (field.size() == 7)) {
            return std::nullopt;
        }
        const std::string_view fraction = field.substr(7);
        int scale = 100;
        for (const char c : fraction) {
            if (!isDigit(c)) {
                return std::nullopt;
            }
            milliseconds += (c - '0') * scale;
            // scale runs 100, 10, 1 and then 0, so digits after the third are cut off without
            // rounding, yet still have to be digits. ".1239" gives 123.
            scale /= 10;
        }
    }
    return hours * 3600000 + minutes * 60000 + seconds * 1000 + milliseconds;
}

std::optional<QDate> makeDate(int day, int month, int year)
{
    // The month must be checked before it indexes kDays.
    if ((month < 1) || (month > 12) || (day < 1)) {
        return std::nullopt;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = ((year % 4 == 0) && (year % 100 != 0)) || (year % 400 == 0);
    const int length = ((month == 2) && leap) ? 29 : kDays[month - 1];
    if (day > length) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    // QDate has no year 0, so a date that passed the length check can still be refused here.
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

std::optional<QDate> parseDate(std::string_view field)
{
    if (field.size() != 6) {
        return std::nullopt;
    }
    for (const char c : field) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
    }
    const auto two = [&field](size_t at) { return (field[at] - '0') * 10 + (field[at + 1] - '0'); };
    // Two-digit years map to 2000 through 2099, so "010224" is 1 February 2024.
    return makeDate(two(0), two(2), 2000 + two(4));
}

// Takes a signed value without a hemisphere. Truncation goes towards zero, so degrees and minutes
// keep the same sign: -4807.038 splits into -48 and -7.038 and gives -48.1173. Failure is NaN, so
// callers must test for it before using the result.
double parseDegreesMinutes(double value)
{
    if (!std::isfinite(value) || (std::abs(value) > 18000.0)) {
        return qQNaN();
    }
    const double degrees = std::trunc(value / 100.0);
    const double minutes = value - degrees * 100.0;
    if (std::abs(minutes) >= 60.0) {
        return qQNaN();
    }
    return degrees + minutes / 60.0;
}

// A bad quality, a satellite count above 255 or a bad position refuses the sentence. An unreadable
// satellite count or a bad dilution value only leaves that member at its default.
std::optional<NMEAGGA> parseGGA(const NMEASentence &sentence)
{
    if (!isType(sentence, "GGA") || (sentence.fieldCount < 13)) {
        return std::nullopt;
    }
    NMEAGGA gga;
    const std::optional<quint32> quality = parseUnsigned(sentence.field(6));
    if (!quality || (*quality > 8)) {
        return std::nullopt;
    }
    gga.fixQuality = static_cast<int>(*quality);

    if (const std::optional<quint32> satellites = parseUnsigned(sentence.field(7))) {
        if (*satellites > 255) {
            return std::nullopt;
        }
        gga.satellites = static_cast<int>(*satellites);
    }

    // Without a fix the position may be blank and keeps its defaults. The lambda reads
    // gga.fixQuality, so quality must be parsed before this is called.
    const auto emptyPositionAllowed = [&gga](std::string_view number, std::string_view hemisphere, char a, char b) {
        return (gga.fixQuality == 0) && number.empty()
               && (hemisphere.empty() || ((hemisphere.size() == 1) && ((hemisphere[0] == a) || (hemisphere[0] == b))));
    };
    if (const std::optional<double> latitude = parseCoordinate(sentence.field(2), sentence.field(3), 90.0, 'N', 'S')) {
        gga.latitude = *latitude;
    } else if (!emptyPositionAllowed(sentence.field(2), sentence.field(3), 'N', 'S')) {
        return std::nullopt;
    }
    if (const std::optional<double> longitude = parseCoordinate(sentence.field(4), sentence.field(5), 180.0, 'E', 'W')) {
        gga.longitude = *longitude;
    } else if (!emptyPositionAllowed(sentence.field(4), sentence.field(5), 'E', 'W')) {
        return std::nullopt;
    }

    if (const std::optional<double> hdop = parseDouble(sentence.field(8)); hdop && (*hdop >= 0)) {
        gga.hdop = *hdop;
    }
    // The value is taken only when its unit field is "M"; with any other unit the member keeps its
    // default.
    if (sentence.field(10) == "M") {
        gga.altitudeMsl = parseDouble(sentence.field(9)).value_or(qQNaN());
    }
    if (sentence.field(12) == "M") {
        gga.geoidSeparation = parseDouble(sentence.field(11)).value_or(qQNaN());
    }
    return gga;
}

// Only status "A" with both coordinates gives a result. Time, speed and course may each be missing
// without refusing the position; a speed of 10 knots becomes about 5.14 metres per second. The
// date in field 9 is not read here.
std::optional<NMEARMC> parseRMC(const NMEASentence &sentence)
{
    if (!isType(sentence, "RMC") || (sentence.fieldCount < 10) || (sentence.field(2) != "A")) {
        return std::nullopt;
    }
    const std::optional<double> latitude = parseCoordinate(sentence.field(3), sentence.field(4), 90.0, 'N', 'S');
    const std::optional<double> longitude = parseCoordinate(sentence.field(5), sentence.field(6), 180.0, 'E', 'W');
    if (!latitude || !longitude) {
        return std::nullopt;
    }
    NMEARMC rmc;
    rmc.latitude = *latitude;
    rmc.longitude = *longitude;
    rmc.timeOfDayMs = parseTimeOfDay(sentence.field(1));
    if (const std::optional<double> knots = parseDouble(sentence.field(7)); knots && (*knots >= 0)) {
        rmc.speedMps = *knots * kKnotsToMps;
    }
    if (const std::optional<double> course = parseDouble(sentence.field(8)); course && (*course >= 0) && (*course <= 360)) {
        rmc.courseDeg = *course;
    }
    return rmc;
}

std::optional<NMEAGLL> parseGLL(const NMEASentence &sentence)
{
    if (!isType(sentence, "GLL") || (sentence.fieldCount < 7) || (sentence.field(6) != "A")) {
        return std::nullopt;
    }
    const std::optional<double> latitude = parseCoordinate(sentence.field(1), sentence.field(2), 90.0, 'N', 'S');
    const std::optional<double> longitude = parseCoordinate(sentence.field(3), sentence.field(4), 180.0, 'E', 'W');
    if (!latitude || !longitude) {
        return std::nullopt;
    }
    return NMEAGLL{*latitude, *longitude, parseTimeOfDay(sentence.field(5))};
}

std::optional<NMEAZDA> parseZDA(const NMEASentence &sentence)
{
    if (!isType(sentence, "ZDA") || (sentence.fieldCount < 5)) {
        return std::nullopt;
    }
    const std::optional<quint32> day = parseUnsigned(sentence.field(2));
    const std::optional<quint32> month = parseUnsigned(sentence.field(3));
    const std::optional<qint64> year = parseInt(sentence.field(4), 10);
    // The ranges are checked before the casts to int and before makeDate, which handles month
    // lengths, day 0 and month 0.
    if (!day || !month || !year || (*day > 31) || (*month > 12) || (*year < -9999) || (*year > 9999)
        || !makeDate(int(*day), int(*month), int(*year))) {
        return std::nullopt;
    }
    return NMEAZDA{parseTimeOfDay(sentence.field(1)), int(*year), int(*month), int(*day)};
}

std::optional<NMEAGST> parseGST(const NMEASentence &sentence)
{
    if (!isType(sentence, "GST") || (sentence.fieldCount < 8)) {
        return std::nullopt;
    }
    NMEAGST gst;
    const std::optional<double> latitudeSigma = parseDouble(sentence.field(6));
    const std::optional<double> longitudeSigma = parseDouble(sentence.field(7));
    if (latitudeSigma && longitudeSigma && (*latitudeSigma >= 0) && (*longitudeSigma >= 0)) {
        // Combines the two deviations as the sides of a right triangle: 3 and 4 give 5. If either
        // is missing or negative, the horizontal value keeps its default, and the result is still
        // returned.
        gst.horizontalAccuracy = std::hypot(*latitudeSigma, *longitudeSigma);
    }
    if (sentence.fieldCount >= 9) {
        if (const std::optional<double> vertical = parseDouble(sentence.field(8)); vertical && (*vertical >= 0)) {
            gst.verticalAccuracy = *vertical;
        }
    }
    return gst;
}

// Asks for fewer fields than the full parsers, so a GGA with 7 fields still tells whether there is
// a fix although parseGGA needs 13. An empty result means the status is unknown, which differs
// from a known lack of fix. GSA carries no time, so its time is empty.
std::optional<NMEAFixStatus> parseFixStatus(const NMEASentence &sentence)
{
    if (isType(sentence, "GGA") && (sentence.fieldCount >= 7)) {
        const std::optional<quint32> code = parseUnsigned(sentence.field(6));
        if (!code || (*code > 8)) {
            return std::nullopt;
        }
        return NMEAFixStatus{*code != 0, parseTimeOfDay(sentence.field(1))};
    }
    if (isType(sentence, "RMC") && (sentence.fieldCount > 2)) {
        if ((sentence.field(2) != "A") && (sentence.field(2) != "V")) {
            return std::nullopt;
        }
        return NMEAFixStatus{sentence.field(2) == "A", parseTimeOfDay(sentence.field(1))};
    }
    if (isType(sentence, "GLL") && (sentence.fieldCount > 6)) {
        if ((sentence.field(6) != "A") && (sentence.field(6) != "V")) {
            return std::nullopt;
        }
        return NMEAFixStatus{sentence.field(6) == "A", parseTimeOfDay(sentence.field(5))};
    }
    if (isType(sentence, "GSA") && (sentence.fieldCount >= 3)) {
        const std::optional<quint32> mode = parseUnsigned(sentence.field(2));
        if (!mode || (*mode < 1) || (*mode > 3)) {
            return std::nullopt;
        }
        return NMEAFixStatus{*mode != 1, std::nullopt};
    }
    return std::nullopt;
}

GPSFixQuality fixQualityFromGGA(int code)
{
    switch (code) {
    case 0:
        return GPSFixQuality::NoFix;
    case 1:
    case 7:
        return GPSFixQuality::Fix3D;
    case 2:
        return GPSFixQuality::Differential;
    case 4:
        return GPSFixQuality::RTKFixed;
    case 5:
        return GPSFixQuality::RTKFloat;
    case 6:
        return GPSFixQuality::Extrapolated;
    // Codes 3 and 8 end here although parseGGA accepts them.
    default:
        return GPSFixQuality::Unknown;
    }
}

// Expects the body without "$" and "*", because the checksum covers only what lies between them.
// The 6 extra bytes are "$", "*", two hex digits and the line end. Padding keeps a small checksum
// such as 5 at two digits, "05".
QByteArray finalizeSentence(std::string_view body)
{
    QByteArray sentence;
    sentence.reserve(static_cast<qsizetype>(body.size()) + 6);
    sentence.append('$');
    sentence.append(body.data(), static_cast<qsizetype>(body.size()));
    sentence.append('*');
    sentence.append(QByteArray::number(checksum(body), 16).rightJustified(2, '0').toUpper());
    sentence.append("\r\n");
    return sentence;
}

// The sign is dropped, so the caller must add the hemisphere. Degrees are padded to two digits for
// latitude and three for longitude: 48.1173 becomes "4807.0380".
QByteArray formatDegreesMinutes(double angle, bool isLatitude)
{
    const double magnitude = std::abs(angle);
    double degrees = std::trunc(magnitude);
    // Rounding to four decimals has to come before the carry. For 12.9999999 the minutes round to
    // 60, and the carry turns that into "1300.0000"; without it the text would be "1260.0000",
    // which parseCoordinate refuses.
    double minutes = std::floor((magnitude - degrees) * 60.0 * 10000.0 + 0.5) / 10000.0;
    if (minutes >= 60.0) {
        minutes -= 60.0;
        degrees += 1.0;
    }
    QByteArray minutesText = fixed(minutes, 4);
    if (minutes < 10.0) {
        minutesText.prepend('0');
    }
    return QByteArray::number(static_cast<qint64>(degrees)).rightJustified(isLatitude ? 2 : 3, '0') + minutesText;
}

// Returns an empty array when the time, position or quality is out of range. NaN is allowed for
// altitude, geoid separation and dilution and is written as an empty field, whereas infinity is
// refused. The time is written in whole seconds.
QByteArray composeGGA(const GGAInput &input, const QTime &utcTime)
{
    if (!utcTime.isValid() || !std::isfinite(input.latitude) || (std::abs(input.latitude) > 90.0) || !std::isfinite(input.longitude)
        || (std::abs(input.longitude) > 180.0) || std::isinf(input.altitude) || std::isinf(input.geoidSeparation)
        || std::isinf(input.hdop) || (input.hdop < 0) || (input.fixQuality > 8)) {
        return {};
    }
    const auto optionalFixed = [](double value) { return std::isnan(value) ? QByteArray() : fixed(value, 1); };
    QByteArray body = "GPGGA,";
    body += utcTime.toString(QStringLiteral("HHmmss")).toLatin1();
    body += ',' + formatDegreesMinutes(input.latitude, true) + ',' + (input.latitude >= 0 ? 'N' : 'S');
    body += ',' + formatDegreesMinutes(input.longitude, false) + ',' + (input.longitude >= 0 ? 'E' : 'W');
    body += ',' + QByteArray::number(input.fixQuality);
    body += ',' + (input.satellites ? QByteArray::number(*input.satellites) : QByteArray());
    body += ',' + optionalFixed(input.hdop);
    body += ',' + optionalFixed(input.altitude) + ",M";
    // The two closing commas leave the last two fields empty, which brings the sentence to 15
    // fields.
    body += ',' + optionalFixed(input.geoidSeparation) + ",M,,";
    return finalizeSentence(std::string_view(body.constData(), static_cast<size_t>(body.size())));
}

} // namespace NMEAUtils
