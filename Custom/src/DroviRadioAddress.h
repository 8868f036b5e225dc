#pragma once

#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>

/// The checks of what the operator types into the reruzaraz radio panels: whole numbers in a
/// range and the radios' dotted IPv4 addresses. Pure functions, no state.
namespace DroviRadioAddress {

/// A whole number from 1 to `upperBound` held by an integer or floating-point variant (finite,
/// no fractional part); a text, a boolean or anything else is refused.
std::optional<int> acceptedCount(const QVariant &value, int upperBound);

/// The four parts of a dotted IPv4 text: each "0" or 1 to 3 digits without a leading zero, and
/// at most 255. Blanks around the text are ignored.
std::optional<QList<int>> dottedQuad(const QString &text);

/// The hosts of a TCP batch: `count` (1 to 16) addresses starting at `firstHost` with the last
/// part counting up. The host must be a text, `connectNow` a boolean and `port` 1 to 65535; the
/// first part is neither 0 nor 224 or more, the last part is at least 1 and the range ends at
/// .254 at most. Empty on any failure.
QStringList tcpBatchHosts(const QVariant &firstHost, const QVariant &count, const QVariant &port, const QVariant &connectNow);

/// Whether a text is the unicast IPv4 address of a radio in station mode: first part neither 0
/// nor 224 or more, last part not 255.
bool isStaAddress(const QString &text);

} // namespace DroviRadioAddress
