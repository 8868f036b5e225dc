#include "NTRIPConnectionConfig.h"

#include <algorithm>

namespace {

// The C0 controls and DEL.
bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return (c.unicode() < 0x20) || (c.unicode() == 0x7f); });
}

bool hasWhiteSpace(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

} // namespace

QString NTRIPConnectionConfig::validateEndpoint() const
{
    if (host.isEmpty()) {
        return tr("No host address");
    }
    if (port < 1 || port > 65535) {
        return tr("Invalid port");
    }
    if (hasControlCharacter(host)) {
        return tr("Invalid host (contains control characters)");
    }
    if (host.contains(QLatin1Char(' '))) {
        return tr("Invalid host (contains spaces)");
    }
    if (hasControlCharacter(mountpoint)) {
        return tr("Invalid mountpoint name (contains control characters)");
    }
    if (hasWhiteSpace(mountpoint)) {
        return tr("Invalid mountpoint name (contains spaces)");
    }
    if (username.contains(QLatin1Char(':'))) {
        return tr("Invalid username (must not contain ':')");
    }
    return {};
}

QString NTRIPConnectionConfig::validate() const
{
    const QString endpointError = validateEndpoint();
    if (!endpointError.isEmpty()) {
        return endpointError;
    }
    if (mountpoint.isEmpty()) {
        return tr("Select a mountpoint before connecting");
    }
    return {};
}

QUrl NTRIPConnectionConfig::toUrl(bool withMountpoint) const
{
    QUrl url;
    url.setScheme(useTls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(host, QUrl::DecodedMode);
    url.setPort(static_cast<int>(port));
    url.setPath(withMountpoint ? QLatin1Char('/') + mountpoint : QStringLiteral("/"), QUrl::DecodedMode);
    return url;
}

QString NTRIPConnectionConfig::securityWarning() const
{
    if (useTls || (username.isEmpty() && password.isEmpty())) {
        return {};
    }
    return tr("Credentials are being sent without TLS encryption.");
}

QList<int> NTRIPConnectionConfig::parseRtcmWhitelist(const QString &text)
{
    QList<int> numbers;
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        bool ok = false;
        const int number = piece.trimmed().toInt(&ok, 10);
        if (ok && number > 0) {
            numbers.append(number);
        }
    }
    return numbers;
}
