#include "ADSBTCPLink.h"

#include <QtNetwork/QTcpSocket>

MOX_LOGGING_CATEGORY(ADSBTCPLinkLog, "ADSB.ADSBTCPLink")

ADSBTCPLink::ADSBTCPLink(const QString &hostAddress, quint16 port, QObject *parent)
    : QObject(parent)
    , _hostAddress(hostAddress)
    , _port(port)
    , _socket(new QTcpSocket(this))
{
    (void) connect(_socket, &QTcpSocket::readyRead, this, &ADSBTCPLink::_readBytes);
    (void) connect(_socket, &QTcpSocket::errorOccurred, this, &ADSBTCPLink::_socketError);

    if (ADSBTCPLinkLog().isDebugEnabled()) {
        (void) connect(_socket, &QTcpSocket::stateChanged, this, [](QAbstractSocket::SocketState state) {
            switch (state) {
            case QAbstractSocket::UnconnectedState:
                qCDebug(ADSBTCPLinkLog) << "ADSB Socket disconnected";
                break;
            case QAbstractSocket::ConnectingState:
                qCDebug(ADSBTCPLinkLog) << "ADSB Socket connecting...";
                break;
            case QAbstractSocket::ConnectedState:
                qCDebug(ADSBTCPLinkLog) << "ADSB Socket connected";
                break;
            case QAbstractSocket::ClosingState:
                qCDebug(ADSBTCPLinkLog) << "ADSB Socket closing...";
                break;
            default:
                break;
            }
        });
    }
}

ADSBTCPLink::~ADSBTCPLink() = default;

void ADSBTCPLink::start()
{
    if (_hostAddress.isEmpty()) {
        return;
    }
    _socket->connectToHost(_hostAddress, _port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void ADSBTCPLink::_readBytes()
{
    // A partial line stays in the socket's buffer until its terminator arrives.
    while (_socket->canReadLine()) {
        const QByteArray line = _socket->readLine();
        _parseLine(line);
    }
}

void ADSBTCPLink::_parseLine(QByteArrayView line)
{
    ADSB::VehicleInfo_t info;
    switch (ADSB::parseSbs1Line(line, info)) {
    case ADSB::Sbs1Result::Record:
        qCDebug(ADSBTCPLinkLog) << "ADSB SBS-1" << line.trimmed();
        emit adsbVehicleUpdate(info);
        break;
    case ADSB::Sbs1Result::InvalidMessageType:
        qCDebug(ADSBTCPLinkLog) << "ADSB Invalid message type" << -1;
        break;
    case ADSB::Sbs1Result::Ignored:
    case ADSB::Sbs1Result::Malformed:
        break;
    }
}

void ADSBTCPLink::_socketError(QAbstractSocket::SocketError error)
{
    qCDebug(ADSBTCPLinkLog) << error << _socket->errorString();
    emit errorOccurred(_socket->errorString());
}
