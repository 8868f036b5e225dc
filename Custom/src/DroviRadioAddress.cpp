/*
 * Checks typed radio values and expands a TCP batch into its host list. acceptedCount and
 * dottedQuad are the basic checks and give nullopt on refusal; tcpBatchHosts and isStaAddress
 * build on them and add their own address ranges. A batch is never partly accepted: the result is
 * the full list or an empty one.
 */
#include "DroviRadioAddress.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace DroviRadioAddress {

namespace {

constexpr int kMaxBatchHosts = 16;
constexpr int kMaxPort = 65535;
constexpr int kFirstMulticastPart = 224;
constexpr int kLastBatchHostPart = 254;
constexpr int kBroadcastPart = 255;

// Tested by stored type because QVariant would convert the text "5" or the boolean true to a
// number without complaint.
bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

/// The first part of a unicast address a radio can have.
bool isUnicastFirstPart(int part)
{
    return (part != 0) && (part < kFirstMulticastPart);
}

} // namespace

std::optional<int> acceptedCount(const QVariant &value, int upperBound)
{
    if (!isNumeric(value)) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // Both range tests come before the cast, since converting a double outside int's range is
    // undefined. 3.0 gives 3, while 3.5, 0 and NaN are refused.
    if (!std::isfinite(number) || (std::trunc(number) != number) || (number < 1) || (number > upperBound)) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

std::optional<QList<int>> dottedQuad(const QString &text)
{
    // At most three digits get through, so toInt() below can't overflow; "007" is refused and
    // "999" is left to the 255 test.
    static const QRegularExpression partPattern(QStringLiteral("^(0|[1-9][0-9]{0,2})$"));
    // split() keeps empty parts, so "10..0.1" still has four, and the pattern then refuses the
    // empty one.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    QList<int> values;
    for (const QString &part : parts) {
        if (!partPattern.match(part).hasMatch()) {
            return std::nullopt;
        }
        const int value = part.toInt();
        if (value > kBroadcastPart) {
            return std::nullopt;
        }
        values.append(value);
    }
    return values;
}

QStringList tcpBatchHosts(const QVariant &firstHost, const QVariant &count, const QVariant &port, const QVariant &connectNow)
{
    // Only the type of `connectNow` is checked; its value has no influence on the hosts.
    if ((firstHost.typeId() != QMetaType::QString) || (connectNow.typeId() != QMetaType::Bool)) {
        return {};
    }
    const std::optional<int> hostCount = acceptedCount(count, kMaxBatchHosts);
    if (!hostCount || !acceptedCount(port, kMaxPort)) {
        return {};
    }
    const std::optional<QList<int>> parts = dottedQuad(firstHost.toString());
    if (!parts || !isUnicastFirstPart(parts->at(0))) {
        return {};
    }
    const int first = parts->at(3);
    // The last address is first + count - 1: starting at 250, five hosts end at 254 and pass,
    // while six would reach 255 and are refused.
    if ((first < 1) || (first + *hostCount - 1 > kLastBatchHostPart)) {
        return {};
    }
    QStringList hosts;
    for (int i = 0; i < *hostCount; ++i) {
        hosts.append(QStringLiteral("%1.%2.%3.%4").arg(parts->at(0)).arg(parts->at(1)).arg(parts->at(2)).arg(first + i));
    }
    return hosts;
}

bool isStaAddress(const QString &text)
{
    const std::optional<QList<int>> parts = dottedQuad(text);
    // The test of `parts` comes first, so a refused text is never dereferenced.
    return parts && isUnicastFirstPart(parts->at(0)) && (parts->at(3) != kBroadcastPart);
}

} // namespace DroviRadioAddress
