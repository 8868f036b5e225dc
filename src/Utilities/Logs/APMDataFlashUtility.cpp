/*
 * Decodes DataFlash logs in two passes over one memory buffer. parseFmtMessages first builds a map
 * from message type to layout out of records the log itself carries; iterateMessages then uses
 * that map to cut the buffer into messages and hands each payload to a handler, which can pass it
 * to parseMessage for named values. The caller owns the map and must fill it before the walk. Both
 * passes move on byte by byte where the two header bytes are missing, so a damaged stretch does
 * not end them.
 */
#include "APMDataFlashUtility.h"

#include <QtCore/QHash>
#include <QtCore/qfloat16.h>

#include <cstring>

MOX_LOGGING_CATEGORY(APMDataFlashUtilityLog, "Utilities.APMDataFlashUtility")

namespace APMDataFlashDetail {

template<typename T>
T readLE(const char *data)
{
    // The logs are little-endian, as is every platform the station runs on.
    T value;
    // Fields are packed without padding, so the address may be unaligned; a byte copy works there,
    // where a cast pointer would be undefined behaviour.
    std::memcpy(&value, data, sizeof(T));
    return value;
}

// A text that fills its field has no terminating zero, so the scan is bounded by maxLength: a
// four-byte field "ATT\0" gives "ATT", while "GYRO" gives all four characters.
QString latin1Field(const char *data, qsizetype maxLength)
{
    qsizetype length = 0;
    while (length < maxLength && data[length] != '\0') {
        ++length;
    }
    return QString::fromLatin1(data, length);
}

// Reads the bytes at p and p + 1; both walks ensure p + 3 <= size before they call it.
bool isHeaderAt(const char *data, qint64 p)
{
    return static_cast<uint8_t>(data[p]) == APMDataFlashUtility::headerByte1
        && static_cast<uint8_t>(data[p + 1]) == APMDataFlashUtility::headerByte2;
}

// The caller must provide 86 payload bytes: type 1, length 1, name 4, format 16, columns 64. With
// the 3 header bytes that is fmtMessageLength, 89.
APMDataFlashUtility::MessageFormat parseFmtPayload(const char *payload)
{
    APMDataFlashUtility::MessageFormat format;
    format.type = static_cast<uint8_t>(payload[0]);
    format.length = static_cast<uint8_t>(payload[1]);
    format.name = latin1Field(payload + 2, 4);
    format.format = latin1Field(payload + 6, 16);
    const QString columns = latin1Field(payload + 22, 64).trimmed();
    format.columns = columns.split(QLatin1Char(','));
    return format;
}

} // namespace APMDataFlashDetail

namespace APMDataFlashUtility {

// parseMessage advances by this width and _decodeValue reads by it, so a new format character
// needs matching entries in both switches.
int formatCharSize(char c)
{
    switch (c) {
    case 'b': case 'B': case 'M':
        return 1;
    case 'h': case 'H': case 'c': case 'C': case 'g':
        return 2;
    case 'i': case 'I': case 'e': case 'E': case 'L': case 'f': case 'n':
        return 4;
    case 'd': case 'q': case 'Q':
        return 8;
    case 'N':
        return 16;
    case 'Z': case 'a':
        return 64;
    default:
        return 0;
    }
}

QVariant _decodeValue(const char *data, qint64 available, char c)
{
    namespace D = APMDataFlashDetail;
    const int width = formatCharSize(c);
    if (width == 0) {
        qCWarning(APMDataFlashUtilityLog) << "Unsupported DataFlash format character:" << c;
        return QVariant();
    }
    if (!data || available < width) {
        qCWarning(APMDataFlashUtilityLog) << "Missing or truncated DataFlash value for format:" << c;
        return QVariant();
    }

    switch (c) {
    case 'b': return QVariant(static_cast<int32_t>(D::readLE<int8_t>(data)));
    case 'B':
    case 'M': return QVariant(static_cast<int32_t>(D::readLE<uint8_t>(data)));
    case 'h': return QVariant(static_cast<int32_t>(D::readLE<int16_t>(data)));
    case 'H': return QVariant(static_cast<int32_t>(D::readLE<uint16_t>(data)));
    // The raw integer counts hundredths, here and for 'C', 'e' and 'E': 1234 becomes 12.34.
    case 'c': return QVariant(D::readLE<int16_t>(data) / 100.0);
    case 'C': return QVariant(D::readLE<uint16_t>(data) / 100.0);
    case 'g': return QVariant(static_cast<double>(static_cast<float>(D::readLE<qfloat16>(data))));
    case 'i': return QVariant(D::readLE<int32_t>(data));
    case 'I': return QVariant(D::readLE<uint32_t>(data));
    case 'e': return QVariant(D::readLE<int32_t>(data) / 100.0);
    case 'E': return QVariant(D::readLE<uint32_t>(data) / 100.0);
    // Raw 473977420 becomes 47.397742; the division is done in double, which holds any 32-bit
    // integer exactly.
    case 'L': return QVariant(D::readLE<int32_t>(data) / 10000000.0);
    case 'f': return QVariant(static_cast<double>(D::readLE<float>(data)));
    case 'd': return QVariant(D::readLE<double>(data));
    case 'q': return QVariant(static_cast<qint64>(D::readLE<int64_t>(data)));
    case 'Q': return QVariant(static_cast<quint64>(D::readLE<uint64_t>(data)));
    case 'n':
    case 'N':
    case 'Z': return QVariant(D::latin1Field(data, width));
    // Kept as all 64 raw bytes, zeros included, where 'Z' of the same width ends at its first
    // zero.
    case 'a': return QVariant(QByteArray(data, 64));
    default: return QVariant();
    }
}

QMap<QString, QVariant> parseMessage(const char *data, qint64 size, const MessageFormat &format)
{
    QMap<QString, QVariant> values;
    if (!data || size < 0) {
        qCWarning(APMDataFlashUtilityLog) << "Invalid DataFlash message payload";
        return values;
    }
    qint64 position = 0;
    for (qsizetype i = 0; i < format.format.size(); ++i) {
        const char16_t code = format.format.at(i).unicode();
        // Narrowing alone could turn a wide character into a valid code (0x0162 would become 'b');
        // mapping it to '\0' makes the decoding fail instead.
        const char c = (code > 255) ? '\0' : static_cast<char>(code);
        const QVariant value = _decodeValue(data + position, size - position, c);
        if (!value.isValid()) {
            // The width of an unsupported field is unknown, so no later field could be located;
            // the values decoded so far are dropped as well.
            return {};
        }
        // A field without a column name is left out of the map but still moves the position. For a
        // repeated name the last value stays.
        if (i < format.columns.size()) {
            values.insert(format.columns.at(i), value);
        }
        // With format "QBf" the fields start at 0, 8 and 9.
        position += formatCharSize(c);
    }
    return values;
}

bool parseFmtMessages(const char *data, qint64 size, QMap<uint8_t, MessageFormat> &formats)
{
    namespace D = APMDataFlashDetail;
    formats.clear();
    if (!data || size < 3 || !D::isHeaderAt(data, 0)) {
        return false;
    }

    QHash<uint8_t, QString> unitIds;
    qint64 p = 0;
    while (p + 3 <= size) {
        if (!D::isHeaderAt(data, p)) {
            ++p;
            continue;
        }
        const uint8_t type = static_cast<uint8_t>(data[p + 2]);
        if (type == fmtMessageType) {
            if (p + fmtMessageLength > size) {
                break;
            }
            const MessageFormat format = D::parseFmtPayload(data + p + 3);
            // The length is later used as the step through the log; a stored zero would leave p in
            // place for ever, and 1 or 2 would not cover the header.
            if (format.length < 3) {
                qCWarning(APMDataFlashUtilityLog) << "Ignoring FMT with invalid length:" << format.name << int(format.length);
            } else {
                formats.insert(format.type, format);
            }
            p += fmtMessageLength;
            continue;
        }
        const auto it = formats.constFind(type);
        if (it == formats.constEnd()) {
            p += 4;
            continue;
        }
        // FMTU has no fixed type number here: it is recognised by the name its own FMT record
        // gave, so that record must come earlier in the log.
        if (it->name == QLatin1String("FMTU") && p + it->length <= size) {
            const QMap<QString, QVariant> fmtu = parseMessage(data + p + 3, it->length - 3, *it);
            const QVariant fmtType = fmtu.value(QStringLiteral("FmtType"));
            if (fmtType.isValid()) {
                unitIds.insert(static_cast<uint8_t>(fmtType.toUInt()), fmtu.value(QStringLiteral("UnitIds")).toString());
            }
        }
        p += it->length;
    }

    // Applied after the walk, since an FMTU record may precede the FMT it refers to, and a
    // repeated FMT would overwrite an instance column set earlier.
    for (auto it = unitIds.constBegin(); it != unitIds.constEnd(); ++it) {
        auto formatIt = formats.find(it.key());
        if (formatIt == formats.end()) {
            continue;
        }
        // UnitIds holds one character per column, so the index of '#' is the column index: "s#-"
        // selects columns[1].
        const qsizetype k = it.value().indexOf(QLatin1Char('#'));
        if (k >= 0 && k < formatIt->columns.size()) {
            formatIt->instanceColumn = formatIt->columns.at(k);
        }
    }
    return !formats.isEmpty();
}

int iterateMessages(const char *data, qint64 size, const QMap<uint8_t, MessageFormat> &formats, const MessageHandler &handler,
                    const ProgressCallback &progress)
{
    namespace D = APMDataFlashDetail;
    int count = 0;
    if (!data || !handler) {
        return count;
    }
    qint64 p = 0;
    while (p + 3 <= size) {
        if (!D::isHeaderAt(data, p)) {
            ++p;
            continue;
        }
        const uint8_t type = static_cast<uint8_t>(data[p + 2]);
        const auto it = formats.constFind(type);
        // The map comes from the caller, so the length is checked again: below 3 the payload
        // length would be negative, and 0 would stop the walk advancing.
        if (it == formats.constEnd() || it->length < 3) {
            p += 3;
            continue;
        }
        if (p + it->length > size) {
            break;
        }
        ++count;
        // The payload points into the caller's buffer. The message is already counted, so one on
        // which the handler returns false is part of the result.
        const bool goOn = handler(type, data + p + 3, it->length - 3, *it);
        p += it->length;
        if (!goOn) {
            break;
        }
        if (progress && count % 1000 == 0) {
            progress(static_cast<float>(p) / static_cast<float>(size));
        }
    }
    return count;
}

} // namespace APMDataFlashUtility
