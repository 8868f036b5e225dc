#pragma once

// Payload codec of the DroneCAN services the parameter session uses: uavcan.protocol.param.GetSet
// (requests out, responses in) and the identity part of uavcan.protocol.GetNodeInfo responses,
// with strict bounds on everything read. Stateless; usable from any thread.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>
#include <optional>

namespace DroviDroneCan {

/// Union tags of uavcan.protocol.param.Value (NumericValue uses 0..2 only).
enum ValueKind : uint8_t {
    KindEmpty = 0,
    KindInteger = 1, ///< qint64
    KindReal = 2,    ///< float
    KindBoolean = 3, ///< int (0 or 1 when sent; any byte when received)
    KindString = 4,  ///< QByteArray of at most 128 bytes
};

constexpr int kMaxIndex = 8191;
constexpr int kMaxNameBytes = 92;
constexpr int kMaxStringBytes = 128;
constexpr int kMaxGetSetResponseBytes = 370;
constexpr int kMinNodeInfoBytes = 42;
constexpr int kMaxNodeInfoBytes = 376;
constexpr int kMaxNodeNameBytes = 80;
constexpr int kUniqueIdBytes = 16;

struct Value {
    uint8_t kind = KindEmpty;
    QVariant value;
};

/// One decoded GetSet response.
struct Parameter {
    Value value;
    Value defaultValue;
    Value maxValue; ///< kinds 0..2
    Value minValue; ///< kinds 0..2
    QByteArray name; ///< empty past the end of the node's list
};

/// The identity part of a GetNodeInfo response.
struct NodeInfo {
    QByteArray uniqueId; ///< 16 bytes
    QByteArray name;     ///< 1..80 bytes
};

/// Request payload for index (by index: empty name and value; by name: index 0); nothing when an
/// argument is out of range (index above 8191, name over 92 bytes, a non-finite real, a boolean
/// other than 0 or 1, a string over 128 bytes, an unknown kind).
std::optional<QByteArray> encodeGetSetRequest(quint16 index, const QByteArray &name, const Value &value);
std::optional<Parameter> decodeGetSetResponse(const QByteArray &payload);
std::optional<NodeInfo> decodeNodeInfo(const QByteArray &payload);

/// True when both denote the same parameter value: same kind, and for reals equal floats (+0 == -0)
/// or both NaN.
bool sameValue(const Value &a, const Value &b);
/// The bytes as text when they are valid UTF-8 of printable characters only (no control, format,
/// unassigned or surrogate code points, no line or paragraph separator).
std::optional<QString> utf8Text(const QByteArray &bytes);
/// utf8Text of the bytes, else "0x" and the bytes in lower-case hexadecimal.
QString displayText(const QByteArray &bytes);

} // namespace DroviDroneCan
