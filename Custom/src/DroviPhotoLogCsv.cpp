/*
 * Turns one capture into one CSV line by appending fourteen fields in the order of the header's
 * columns. Numbers go through std::to_chars, which ignores the locale, so a decimal comma can't
 * split a field. A value that is missing adds no characters, but its comma is still written, so
 * the column count stays the same on each line. Changing a column means changing kHeader and row()
 * together.
 */
#include "DroviPhotoLogCsv.h"

#include "DataFlashCaptureReader.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace DroviPhotoLogCsv {
namespace {

// Room for the longest field: 17 significant digits with sign, point and exponent, or a 64-bit
// integer.
constexpr int kFieldCapacity = 32;

void appendChars(QByteArray &row, const char *begin, const std::to_chars_result &converted)
{
    // A failed conversion adds nothing and leaves the field empty. std::to_chars writes no
    // terminating zero, so the length has to come from its end pointer.
    if (converted.ec == std::errc()) {
        row.append(begin, converted.ptr - begin);
    }
}

template<typename Integer>
void appendInteger(QByteArray &row, Integer value)
{
    char buffer[kFieldCapacity];
    appendChars(row, buffer, std::to_chars(buffer, buffer + sizeof(buffer), value));
}

template<typename Integer>
void appendOptionalInteger(QByteArray &row, const std::optional<Integer> &value)
{
    if (value) {
        appendInteger(row, *value);
    }
}

// Printf's "%.17g": enough digits to read back exactly, trailing zeros dropped.
void appendReal(QByteArray &row, double value)
{
    // Without this test std::to_chars would write words such as "nan" or "inf" into a numeric
    // column.
    if (!std::isfinite(value)) {
        return;
    }
    char buffer[kFieldCapacity];
    // For example, 120.5 gives "120.5" and 0.1 gives "0.10000000000000001".
    appendChars(row, buffer, std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 17));
}

void appendOptionalReal(QByteArray &row, const std::optional<double> &value)
{
    if (value) {
        appendReal(row, *value);
    }
}

// Fixed notation keeps small angles free of exponents: 47.5 gives "47.5000000". There is no test
// for non-finite values here, so the caller passes valid coordinates only.
void appendDegrees(QByteArray &row, double value)
{
    char buffer[kFieldCapacity];
    appendChars(row, buffer, std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 7));
}

} // namespace

QByteArray row(qint64 captureIndex, const DataFlashParser::CameraCapture &capture)
{
    QByteArray line;
    // A starting size that saves regrowth; a longer line would still fit, as the array grows when
    // needed.
    line.reserve(256);
    appendInteger(line, captureIndex);
    line.append(',');
    appendOptionalInteger(line, capture.timeBootUs);
    line.append(',');
    appendOptionalInteger(line, capture.imageSequence);
    line.append(',');
    appendDegrees(line, capture.coordinate.latitude());
    line.append(',');
    appendDegrees(line, capture.coordinate.longitude());
    line.append(',');
    appendReal(line, capture.coordinate.altitude());
    line.append(',');
    if (capture.cameraInstance) {
        appendInteger(line, unsigned(*capture.cameraInstance));
    }
    line.append(',');
    appendOptionalInteger(line, capture.gpsTimeMs);
    line.append(',');
    if (capture.gpsWeek) {
        appendInteger(line, unsigned(*capture.gpsWeek));
    }
    line.append(',');
    appendOptionalReal(line, capture.relativeAltitude);
    line.append(',');
    appendOptionalReal(line, capture.gpsAltitude);
    line.append(',');
    appendOptionalReal(line, capture.rollDeg);
    line.append(',');
    appendOptionalReal(line, capture.pitchDeg);
    line.append(',');
    appendOptionalReal(line, capture.yawDeg);
    line.append("\r\n", 2);
    return line;
}

} // namespace DroviPhotoLogCsv
