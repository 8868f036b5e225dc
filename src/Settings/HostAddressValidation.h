#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>

// Checks of the host addresses typed into settings (forwarding targets, servers, casters). The
// messages are the settings' own: a text field shows them and stores nothing.
namespace HostAddressValidation {

/// An IPv4 address, an IPv6 address (bare or in brackets) or a host name of letters, digits and
/// hyphens in dot-separated labels.
bool isHostAddress(const QString &text);

/// "" when `cookedValue` is a host address (or empty), else the reason.
QString validateHost(const QVariant &cookedValue);

/// "" when `cookedValue` is "host:port" with a port of 1 to 65535 (or empty), else the reason.
QString validateHostAndPort(const QVariant &cookedValue);

} // namespace HostAddressValidation
