#pragma once

// Per-message codec functions of the generated MAVLink code, reached by message id: decode a
// message with mavlink_msg_<name>_decode into JSON field values, and build one from JSON field
// values with mavlink_msg_<name>_pack_chan or mavlink_msg_<name>_encode_chan. The JSON follows the
// test peer's conventions: integers up to 32 bits as numbers, 64-bit integers as decimal text,
// char arrays as text up to the first zero, other arrays as lists.

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace CodecJson {

template<typename T>
QJsonValue value(T v)
{
    if constexpr (std::is_same_v<T, uint64_t>) {
        return QString::number(v);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return QString::number(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        return double(v);
    } else if constexpr (sizeof(T) >= 4) {
        return double(v);
    } else {
        return int(v);
    }
}

inline QJsonValue character(char v)
{
    return int(uint8_t(v));
}

template<typename T, size_t N>
QJsonValue array(const T (&values)[N])
{
    QJsonArray out;
    for (size_t i = 0; i < N; ++i) {
        if constexpr (std::is_same_v<T, char>) {
            out.append(character(values[i]));
        } else {
            out.append(value(values[i]));
        }
    }
    return out;
}

template<size_t N>
QJsonValue text(const char (&values)[N])
{
    return QString::fromLatin1(values, qsizetype(qstrnlen(values, N)));
}

template<typename T>
T fromJson(const QJsonValue &v)
{
    if constexpr (std::is_same_v<T, uint64_t>) {
        return v.isString() ? v.toString().toULongLong() : uint64_t(v.toDouble());
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return v.isString() ? v.toString().toLongLong() : int64_t(v.toDouble());
    } else if constexpr (std::is_floating_point_v<T>) {
        return T(v.toDouble());
    } else {
        return T(int64_t(v.toDouble()));
    }
}

template<typename T>
T get(const QJsonObject &fields, const char *key)
{
    return fromJson<T>(fields.value(QLatin1String(key)));
}

template<typename T, size_t N>
struct Array
{
    T data[N] {};
    Array(const QJsonObject &fields, const char *key)
    {
        const QJsonArray values = fields.value(QLatin1String(key)).toArray();
        for (size_t i = 0; i < N && i < size_t(values.size()); ++i) {
            data[i] = fromJson<T>(values.at(qsizetype(i)));
        }
    }
};

template<size_t N>
struct Text
{
    char data[N] {};
    Text(const QJsonObject &fields, const char *key)
    {
        const QByteArray bytes = fields.value(QLatin1String(key)).toString().toLatin1();
        std::memcpy(data, bytes.constData(), std::min(size_t(bytes.size()), N));
    }
};

} // namespace CodecJson

namespace MAVLinkCodecDispatch {

using Decode = QJsonObject (*)(const mavlink_message_t &message);
using Encode = uint16_t (*)(const QJsonObject &fields, uint32_t systemId, uint8_t componentId, uint8_t channel,
                            mavlink_message_t *message);

struct Entry
{
    uint32_t msgid;
    Decode decode;  ///< through mavlink_msg_<name>_decode
    Encode pack;    ///< through mavlink_msg_<name>_pack_chan
    Encode encode;  ///< through mavlink_msg_<name>_encode_chan
};

/// The entry of a message id, or null for an id the XML does not define.
const Entry *find(uint32_t msgid);

} // namespace MAVLinkCodecDispatch
