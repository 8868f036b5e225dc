/*
 * Turns two operator texts into a listen address and a sender filter for UDP input. parse() starts
 * from a loopback-only rule, lets the sender text widen the listen address, and then lets the
 * interface text replace it. A text that cannot be used leaves an error in the rule, after which
 * accepts() refuses every datagram and describe() returns that error.
 */
#include "GPSUdpSenderRule.h"

#include <QtNetwork/QNetworkInterface>

namespace {

/// Splits "host", "host:port", "[v6]" or "[v6]:port"; false when the port part is not a port.
bool splitHostPort(const QString &text, QString &host, quint16 &port)
{
    port = 0;
    QString portText;
    // Example: "[::1]:5000" has its bracket at index 4, so the host is the 3 characters "::1" and
    // the rest is ":5000". Anything but a colon after the bracket is rejected.
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return false;
        }
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) {
                return false;
            }
            portText = rest.mid(1);
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        // Exactly one colon means host and port. A bare IPv6 address has at least two and falls to
        // the last branch as a whole, so its port can only be given with brackets.
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        host = text.left(colon);
        portText = text.mid(colon + 1);
    } else {
        host = text;
    }
    // Null means that no colon introduced a port. "host:" gives an empty but non-null text, which
    // toUInt() rejects, so a dangling colon is an error and not "any port".
    if (!portText.isNull()) {
        bool ok = false;
        const uint number = portText.toUInt(&ok);
        if (!ok || (number == 0) || (number > 65535)) {
            return false;
        }
        port = static_cast<quint16>(number);
    }
    return true;
}

QHostAddress addressOf(const QString &host)
{
    // QHostAddress parses literal addresses only and looks up no names, so this one name is mapped
    // by hand to the IPv4 loopback. Other host names come out null, which parse() relies on.
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        return QHostAddress(QHostAddress::LocalHost);
    }
    return QHostAddress(host);
}

} // namespace

GPSUdpSenderRule GPSUdpSenderRule::parse(const QString &senderText, const QString &interfaceText)
{
    GPSUdpSenderRule rule;
    const QString senderTrimmed = senderText.trimmed();
    const QString interfaceTrimmed = interfaceText.trimmed();

    if (!senderTrimmed.isEmpty()) {
        QString host;
        if (!splitHostPort(senderTrimmed, host, rule._senderPort) || addressOf(host).isNull()) {
            rule._error = tr("\"%1\" is not a sender address (an IP address, optionally with \":port\").").arg(senderTrimmed);
            return rule;
        }
        rule._sender = addressOf(host);
        // A sender on this computer needs no open interface, so the rule stays on loopback for it.
        rule._listenAddress = rule._sender.isLoopback() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Any);
        // An IPv6 loopback sender cannot reach a socket bound to the IPv4 loopback, so the listen
        // address follows its family.
        if (rule._sender.protocol() == QAbstractSocket::IPv6Protocol) {
            rule._listenAddress = rule._sender.isLoopback() ? QHostAddress(QHostAddress::LocalHostIPv6) : QHostAddress(QHostAddress::Any);
        }
    }

    if (!interfaceTrimmed.isEmpty()) {
        QHostAddress local = addressOf(interfaceTrimmed);
        // Not a literal address, so the text is tried as an interface name. An IPv4 entry is
        // preferred; failing that, the first entry of whatever family is used. An unknown name has
        // no entries and leaves local null.
        if (local.isNull()) {
            const QNetworkInterface networkInterface = QNetworkInterface::interfaceFromName(interfaceTrimmed);
            for (const QNetworkAddressEntry &entry : networkInterface.addressEntries()) {
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                    local = entry.ip();
                    break;
                }
            }
            if (local.isNull() && !networkInterface.addressEntries().isEmpty()) {
                local = networkInterface.addressEntries().constFirst().ip();
            }
        }
        if (local.isNull()) {
            rule._error = tr("\"%1\" is neither an address nor a network interface of this computer.").arg(interfaceTrimmed);
            return rule;
        }
        // Set after the sender block on purpose: a named interface wins over the address derived
        // from the sender, while the sender filter stays in force.
        rule._listenAddress = local;
    }
    return rule;
}

bool GPSUdpSenderRule::accepts(const QHostAddress &address, quint16 port) const
{
    if (!isValid()) {
        return false;
    }
    // The tolerant comparison matches an IPv4 sender with its IPv4-mapped IPv6 form, which a
    // socket listening on both families can report.
    if (!_sender.isNull() && !address.isEqual(_sender, QHostAddress::TolerantConversion)) {
        return false;
    }
    return (_senderPort == 0) || (port == _senderPort);
}

QString GPSUdpSenderRule::endpointText(const QHostAddress &address, quint16 port)
{
    bool isMapped = false;
    const quint32 ipv4 = address.toIPv4Address(&isMapped);
    // The conversion also succeeds for a plain IPv4 address, so the protocol is checked to single
    // out the mapped form.
    const bool plainIPv4 = isMapped && (address.protocol() == QAbstractSocket::IPv6Protocol);
    const QString host = plainIPv4 ? QHostAddress(ipv4).toString() : address.toString();
    // Brackets keep the port apart from the colons of the address, in the form splitHostPort()
    // reads back.
    if (!plainIPv4 && (address.protocol() == QAbstractSocket::IPv6Protocol)) {
        return QStringLiteral("[%1]:%2").arg(host).arg(port);
    }
    return host + QLatin1Char(':') + QString::number(port);
}

QString GPSUdpSenderRule::describe(quint16 localPort) const
{
    if (!isValid()) {
        return _error;
    }
    const QString where = _listenAddress.isEqual(QHostAddress::Any, QHostAddress::TolerantConversion)
                              ? tr("every network interface")
                              : _listenAddress.toString();
    QString whom;
    // Without a sender filter the listen address alone decides who can get through, so the wording
    // follows it.
    if (_sender.isNull()) {
        whom = _listenAddress.isLoopback() ? tr("this computer only") : tr("any sender on that interface");
    } else if (_senderPort == 0) {
        whom = tr("only from %1").arg(_sender.toString());
    } else {
        whom = tr("only from %1").arg(endpointText(_sender, _senderPort));
    }
    return tr("Listening on %1 port %2 (%3)").arg(where).arg(localPort).arg(whom);
}

bool GPSUdpSenderRule::operator==(const GPSUdpSenderRule &other) const
{
    // Strict comparison, unlike accepts(): an IPv4 address and its mapped form count as different.
    // Two unusable rules are equal only if their error texts match too.
    return (_listenAddress == other._listenAddress) && (_sender == other._sender) && (_senderPort == other._senderPort)
           && (_error == other._error);
}
