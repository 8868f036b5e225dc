#include "HostAddressValidation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtNetwork/QHostAddress>

namespace HostAddressValidation {

namespace {

bool isHostName(const QString &text)
{
    if (text.isEmpty() || text.size() > 253) {
        return false;
    }
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9.]+$"));
    if (digitsOnly.match(text).hasMatch()) {
        return false;  // digits and points only: a malformed IPv4 address, not a name
    }
    const QStringList labels = text.split(QLatin1Char('.'));
    for (const QString &part : labels) {
        if (!label.match(part).hasMatch()) {
            return false;
        }
    }
    return true;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("HostAddressValidation", text);
}

} // namespace

bool isHostAddress(const QString &text)
{
    QString host = text;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
        QHostAddress address;
        return address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    QHostAddress address;
    if (address.setAddress(host)) {
        // QHostAddress also takes shortened IPv4 forms ("10.1"); only the four-part form counts.
        return address.protocol() == QAbstractSocket::IPv6Protocol || host.count(QLatin1Char('.')) == 3;
    }
    return isHostName(host);
}

QString validateHost(const QVariant &cookedValue)
{
    const QString text = cookedValue.toString();
    if (text.isEmpty() || isHostAddress(text)) {
        return QString();
    }
    return tr("Enter an IP address or a host name");
}

QString validateHostAndPort(const QVariant &cookedValue)
{
    const QString text = cookedValue.toString();
    if (text.isEmpty()) {
        return QString();
    }
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&portOk) : 0;
    const QString host = colon > 0 ? text.left(colon) : QString();
    if (!portOk || port < 1 || port > 65535 || !isHostAddress(host) || (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))) {
        return tr("Enter a host and a port, e.g. localhost:14445");
    }
    return QString();
}

} // namespace HostAddressValidation
