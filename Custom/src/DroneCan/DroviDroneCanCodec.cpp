#include "DroviDroneCanCodec.h"

#include <QtCore/QStringView>

#include <cmath>
#include <cstring>

namespace DroviDroneCan {

namespace {

void appendLittleEndian(QByteArray &out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.append(char((value >> (8 * i)) & 0xFF));
    }
}

uint64_t readLittleEndian(const QByteArray &in, qsizetype at, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= uint64_t(uint8_t(in.at(at + i))) << (8 * i);
    }
    return value;
}

/// Reads one Value (tagBits 3) or NumericValue (tagBits 2) union at pos; advances pos.
std::optional<Value> readUnion(const QByteArray &in, qsizetype &pos, int tagBits)
{
    if (pos >= in.size()) {
        return std::nullopt;
    }
    const uint8_t head = uint8_t(in.at(pos++));
    const uint8_t maxTag = (tagBits == 3) ? KindString : KindReal;
    if (((head >> tagBits) != 0) || (head > maxTag)) {
        return std::nullopt;
    }
    Value value;
    value.kind = head;
    qsizetype need = 0;
    switch (head) {
    case KindEmpty:
        return value;
    case KindInteger:
        need = 8;
        break;
    case KindReal:
        need = 4;
        break;
    case KindBoolean:
        need = 1;
        break;
    default:
        if (pos >= in.size()) {
            return std::nullopt;
        }
        need = uint8_t(in.at(pos++));
        if (need > kMaxStringBytes) {
            return std::nullopt;
        }
        break;
    }
    if (in.size() - pos < need) {
        return std::nullopt;
    }
    switch (head) {
    case KindInteger:
        value.value = qint64(readLittleEndian(in, pos, 8));
        break;
    case KindReal: {
        const uint32_t bits = uint32_t(readLittleEndian(in, pos, 4));
        float real = 0;
        std::memcpy(&real, &bits, sizeof real);
        value.value = real;
        break;
    }
    case KindBoolean:
        value.value = int(uint8_t(in.at(pos)));
        break;
    default:
        value.value = in.mid(pos, need);
        break;
    }
    pos += need;
    return value;
}

bool printable(char32_t codePoint)
{
    if ((codePoint == 0x2028) || (codePoint == 0x2029)) {
        return false;
    }
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return true;
    }
}

} // namespace

std::optional<QByteArray> encodeGetSetRequest(quint16 index, const QByteArray &name, const Value &value)
{
    if ((index > kMaxIndex) || (name.size() > kMaxNameBytes) || (value.kind > KindString)) {
        return std::nullopt;
    }
    QByteArray out;
    out.append(char(index & 0xFF));
    out.append(char(((index >> 5) & 0xF8) | value.kind));
    switch (value.kind) {
    case KindInteger:
        appendLittleEndian(out, uint64_t(value.value.toLongLong()), 8);
        break;
    case KindReal: {
        const float real = value.value.toFloat();
        if (!std::isfinite(real)) {
            return std::nullopt;
        }
        uint32_t bits = 0;
        std::memcpy(&bits, &real, sizeof bits);
        appendLittleEndian(out, bits, 4);
        break;
    }
    case KindBoolean: {
        bool ok = false;
        const qulonglong flag = value.value.toULongLong(&ok);
        if (!ok || (flag > 1) || (value.value.toLongLong() < 0)) {
            return std::nullopt;
        }
        out.append(char(flag));
        break;
    }
    case KindString: {
        const QByteArray bytes = value.value.toByteArray();
        if (bytes.size() > kMaxStringBytes) {
            return std::nullopt;
        }
        out.append(char(bytes.size()));
        out.append(bytes);
        break;
    }
    default:
        break;
    }
    out.append(name);
    return out;
}

std::optional<Parameter> decodeGetSetResponse(const QByteArray &payload)
{
    if (payload.size() > kMaxGetSetResponseBytes) {
        return std::nullopt;
    }
    qsizetype pos = 0;
    const std::optional<Value> value = readUnion(payload, pos, 3);
    const std::optional<Value> defaultValue = value ? readUnion(payload, pos, 3) : std::nullopt;
    const std::optional<Value> maxValue = defaultValue ? readUnion(payload, pos, 2) : std::nullopt;
    const std::optional<Value> minValue = maxValue ? readUnion(payload, pos, 2) : std::nullopt;
    if (!minValue || (payload.size() - pos > kMaxNameBytes)) {
        return std::nullopt;
    }
    return Parameter{*value, *defaultValue, *maxValue, *minValue, payload.mid(pos)};
}

std::optional<NodeInfo> decodeNodeInfo(const QByteArray &payload)
{
    if ((payload.size() < kMinNodeInfoBytes) || (payload.size() > kMaxNodeInfoBytes)) {
        return std::nullopt;
    }
    const qsizetype nameStart = 41 + uint8_t(payload.at(40));
    if ((nameStart >= payload.size()) || (payload.size() - nameStart > kMaxNodeNameBytes)) {
        return std::nullopt;
    }
    return NodeInfo{payload.mid(24, kUniqueIdBytes), payload.mid(nameStart)};
}

bool sameValue(const Value &a, const Value &b)
{
    if (a.kind != b.kind) {
        return false;
    }
    if (a.kind == KindReal) {
        const float x = a.value.toFloat();
        const float y = b.value.toFloat();
        return (x == y) || (std::isnan(x) && std::isnan(y));
    }
    return a.value == b.value;
}

std::optional<QString> utf8Text(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) {
        return std::nullopt;
    }
    for (const char32_t codePoint : text.toUcs4()) {
        if (!printable(codePoint)) {
            return std::nullopt;
        }
    }
    return text;
}

QString displayText(const QByteArray &bytes)
{
    if (const std::optional<QString> text = utf8Text(bytes)) {
        return *text;
    }
    return QStringLiteral("0x") + QString::fromLatin1(bytes.toHex());
}

} // namespace DroviDroneCan
