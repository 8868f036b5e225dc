/*
 * Passes each byte block on as a single UDP datagram to the one destination that configure()
 * accepted; port 0 is the shared mark for having no destination, and forward() tests it first.
 */
#include "UdpForwarder.h"

MOX_LOGGING_CATEGORY(UdpForwarderLog, "Utilities.UdpForwarder")

UdpForwarder::UdpForwarder(QObject *parent)
    : QObject(parent)
    , _socket(this)
{
}

UdpForwarder::~UdpForwarder() = default;

void UdpForwarder::clear()
{
    _socket.close();
    _port = 0;
    _address.clear();
}

bool UdpForwarder::configure(const QString &host, quint16 port)
{
    // Cleared before the new values are checked, so rejected input also drops the former
    // destination.
    clear();

    QHostAddress address;
    const bool parsed = !host.isEmpty() && address.setAddress(host);
    if (parsed && (port != 0)) {
        _address = address;
        _port = port;
        qCDebug(UdpForwarderLog) << "UDP forwarding configured:" << host << ":" << port;
        return true;
    }

    qCWarning(UdpForwarderLog) << "Invalid UDP forward config:" << host << port;
    return false;
}

void UdpForwarder::forward(const QByteArray &data)
{
    if (_port == 0) {
        return;
    }
    if (_socket.writeDatagram(data, _address, _port) < 0) {
        qCWarning(UdpForwarderLog) << "UDP forward failed:" << _socket.errorString();
    }
}
