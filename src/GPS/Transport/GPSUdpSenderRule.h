#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtNetwork/QHostAddress>

/// Where a UDP input listens and whose datagrams it takes, from two operator texts: the expected
/// sender ("address" or "address:port", "[v6]:port" for IPv6) and the local interface (an address
/// of this computer or an interface name such as "eth0"). With neither named the input listens
/// on the loopback address only, so that only programs on this computer reach it; naming a
/// sender opens every interface but takes that sender only; naming an interface opens that one.
class GPSUdpSenderRule
{
    Q_DECLARE_TR_FUNCTIONS(GPSUdpSenderRule)

public:
    static GPSUdpSenderRule parse(const QString &senderText, const QString &interfaceText);

    bool isValid() const { return _error.isEmpty(); }
    /// Why the texts cannot be used; empty when they can.
    QString errorString() const { return _error; }

    QHostAddress listenAddress() const { return _listenAddress; }
    /// Null when any sender that reaches the listen address is taken.
    QHostAddress sender() const { return _sender; }
    /// 0 when any port of the sender is taken.
    quint16 senderPort() const { return _senderPort; }

    bool accepts(const QHostAddress &address, quint16 port) const;

    /// For the operator: where the input listens and whom it takes, e.g.
    /// "Listening on 127.0.0.1 port 13320 (this computer only)".
    QString describe(quint16 localPort) const;

    /// "address:port", an IPv4-mapped IPv6 address in its plain IPv4 form.
    static QString endpointText(const QHostAddress &address, quint16 port);

    bool operator==(const GPSUdpSenderRule &other) const;

private:
    QHostAddress _listenAddress{QHostAddress::LocalHost};
    QHostAddress _sender;
    quint16 _senderPort = 0;
    QString _error;
};
