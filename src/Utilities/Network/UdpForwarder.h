#pragma once

#include <QtCore/QObject>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QUdpSocket>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(UdpForwarderLog)

/// Sends byte blocks, one datagram each, to one configured UDP destination (an IP address and a
/// port; host names are not resolved). A block that cannot be sent is logged and dropped.
class UdpForwarder : public QObject
{
    Q_OBJECT

public:
    explicit UdpForwarder(QObject *parent = nullptr);
    ~UdpForwarder() override;

    /// Sets the destination. A failed configure leaves the forwarder unconfigured.
    bool configure(const QString &host, quint16 port);
    /// Closes the socket and forgets the destination.
    void clear();
    bool isConfigured() const { return _port != 0; }
    QHostAddress destinationAddress() const { return _address; }
    quint16 destinationPort() const { return _port; }

    /// Sends the data as one datagram when configured.
    void forward(const QByteArray &data);

private:
    QUdpSocket _socket;
    QHostAddress _address;
    quint16 _port = 0;
};
