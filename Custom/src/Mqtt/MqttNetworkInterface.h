#pragma once

#include <QtCore/QObject>
#include <QtNetwork/QAbstractSocket>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslError>

#include "MqttFrame.h"

namespace QMQTT {

/// The byte transport under an MQTT client: it connects, sends whole frames and hands whole
/// received frames back. The client owns its network interface.
class NetworkInterface : public QObject
{
    Q_OBJECT

public:
    explicit NetworkInterface(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~NetworkInterface() override = default;

    virtual void sendFrame(const Frame &frame) = 0;
    virtual bool isConnectedToHost() const = 0;
    virtual bool autoReconnect() const = 0;
    virtual void setAutoReconnect(bool autoReconnect) = 0;
    virtual int autoReconnectInterval() const = 0;
    virtual void setAutoReconnectInterval(int intervalMs) = 0;
    virtual QAbstractSocket::SocketState state() const = 0;

public slots:
    virtual void ignoreSslErrors() = 0;

public:
    virtual void ignoreSslErrors(const QList<QSslError> &errors) = 0;
    virtual QSslConfiguration sslConfiguration() const = 0;
    virtual void setSslConfiguration(const QSslConfiguration &configuration) = 0;

public slots:
    virtual void connectToHost(const QString &hostName, quint16 port) = 0;
    virtual void connectToHost(const QHostAddress &host, quint16 port) = 0;
    virtual void disconnectFromHost() = 0;
    /// Closes after what was sent has left, for a client that ends the connection itself. Without
    /// an override it is disconnectFromHost().
    virtual void disconnectAfterSending() { disconnectFromHost(); }

signals:
    void connected();
    void disconnected();
    void received(const QMQTT::Frame &frame);
    void error(QAbstractSocket::SocketError error);
    void sslErrors(const QList<QSslError> &errors);
};

} // namespace QMQTT
