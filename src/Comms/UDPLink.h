#pragma once

// The UDP transport. One link listens on one local port, sends every outgoing block as one
// datagram to each configured target and to each peer it has learned, and hands what it
// receives to the receiver in batches.
//
// A peer is learned only from a datagram that holds a valid MAVLink frame; the learned list is
// bounded and peers that stay silent age out. SETUP_SIGNING, which carries a signing key, goes
// only to the endpoint from which the addressed vehicle's own heartbeats arrive.

#include "LinkConfiguration.h"
#include "LinkInterface.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtNetwork/QAbstractSocket>
#include <QtNetwork/QHostAddress>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

class QThread;
class QUdpSocket;

MOX_DECLARE_LOGGING_CATEGORY(UDPLinkLog)

/// One remote endpoint, configured (with the host as entered) or learned (empty host).
struct UDPClient {
    QString host;
    QHostAddress address;
    quint16 port = 0;
};
using SharedUDPClientPtr = std::shared_ptr<UDPClient>;

class UDPConfiguration : public LinkConfiguration
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(quint16 localPort READ localPort WRITE setLocalPort NOTIFY localPortChanged)
    Q_PROPERTY(QStringList hostList READ hostList NOTIFY hostListChanged)

public:
    explicit UDPConfiguration(const QString &name, QObject *parent = nullptr);
    explicit UDPConfiguration(const UDPConfiguration *source, QObject *parent = nullptr);
    ~UDPConfiguration() override;

    quint16 localPort() const { return _localPort; }
    void setLocalPort(quint16 port);

    QStringList hostList() const { return _hostList; }

    /// "host" (the local port is used as the target port) or "host:port".
    Q_INVOKABLE void addHost(const QString &host);
    Q_INVOKABLE void addHost(const QString &host, quint16 port);
    Q_INVOKABLE void removeHost(const QString &host);
    Q_INVOKABLE void removeHost(const QString &host, quint16 port);

    bool requireResolvedHosts() const { return _requireResolvedHosts; }
    void setRequireResolvedHosts(bool require) { _requireResolvedHosts = require; }

    /// A consistent copy of the configured targets (any thread).
    QList<UDPClient> targets() const;
    /// Resolves every target host name (may block); the host texts that failed, in order.
    QStringList resolveTargets();

    /// The address text of a host text: an address literal unchanged, else the first IPv4
    /// address of a blocking lookup, empty when there is none.
    static QString lookupIPv4Address(const QString &host);

    void copyFrom(const LinkConfiguration *source) override;
    LinkType type() const override { return TypeUdp; }
    void loadSettings(QSettings &settings, const QString &root) override;
    void saveSettings(QSettings &settings, const QString &root) const override;
    QString settingsURL() const override { return QStringLiteral("UdpSettings.qml"); }
    QString settingsTitle() const override { return tr("UDP Link Settings"); }

signals:
    void localPortChanged();
    void hostListChanged();

private:
    void _updateHostList();

    quint16 _localPort = 0;
    mutable QMutex _targetsMutex;  ///< guards _targets and their records (GUI and worker threads)
    QList<SharedUDPClientPtr> _targets;
    QStringList _hostList;
    bool _requireResolvedHosts = true;
};

/// Owns the UDP socket; lives on the link's worker thread.
class UDPWorker : public QObject
{
    Q_OBJECT

public:
    explicit UDPWorker(const std::shared_ptr<UDPConfiguration> &config, QObject *parent = nullptr);
    ~UDPWorker() override;

    bool isConnected() const { return _connected.load(); }

    /// Most learned peers kept (the least recently heard goes first) and how long a peer may
    /// stay silent before it is forgotten. Process-wide; read at each datagram.
    static void setLearnedPeerLimits(int maxPeers, int silenceTimeoutMs);
    static int maxLearnedPeers();
    static int learnedPeerTimeoutMs();

    /// Thread-safe copy of the learned peers.
    QList<UDPClient> learnedPeers() const;

public slots:
    void setupSocket();
    void connectLink();
    void disconnectLink();
    void writeData(const QByteArray &data);

signals:
    void connected();
    void disconnected();
    void errorOccurred(const QString &errorString);
    void dataReceived(const QByteArray &data);
    void datagramReceived(const QByteArray &data, const QString &endpoint);
    void dataSent(const QByteArray &data);

private slots:
    void _onSocketConnected();
    void _onSocketDisconnected();
    void _onSocketReadyRead();
    void _onSocketErrorOccurred(QAbstractSocket::SocketError socketError);

private:
    struct LearnedPeer {
        QHostAddress address;
        quint16 port = 0;
        QElapsedTimer lastHeard;
    };

    /// Notes a datagram's sender: learned when the datagram holds a valid frame; heartbeats
    /// bind their system id to the sender.
    void _noteSender(const QHostAddress &address, quint16 port, const QByteArray &datagram);
    void _expirePeers();
    bool _sendDatagram(const QByteArray &data, const QHostAddress &address, quint16 port);
    /// The system id addressed by a SETUP_SIGNING block, or -1 when the block is not one.
    static qint64 _signingSetupTarget(const QByteArray &data);

    std::shared_ptr<UDPConfiguration> _config;
    QUdpSocket *_socket = nullptr;
    std::atomic<bool> _connected{false};
    bool _errorReported = false;
    QSet<QHostAddress> _ownAddresses;

    mutable QMutex _peersMutex;
    QList<LearnedPeer> _learnedPeers;
    QHash<uint32_t, QPair<QHostAddress, quint16>> _heartbeatEndpoints;  ///< system id -> its heartbeats' sender
};

class UDPLink : public LinkInterface
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit UDPLink(const SharedLinkConfigurationPtr &config, QObject *parent = nullptr);
    ~UDPLink() override;

    void disconnect() override;
    bool isConnected() const override;
    bool isSecureConnection() const override;

    qint64 receivedBytes() const { return _receivedBytes; }
    /// Heartbeats per vehicle id (1 to 255) seen on this link, restarted on each.
    const QMap<uint32_t, QElapsedTimer> &vehicleLastSeen() const { return _vehicleLastSeen; }
    void noteVehicleHeartbeat(uint32_t vehicleId);

    /// The worker's learned peers (for tests and status views).
    QList<UDPClient> learnedPeers() const;
    QThread *workerThread() const { return _workerThread; }

signals:
    void datagramReceived(const QByteArray &data, const QString &endpoint);

protected:
    bool _connect() override;

protected slots:
    void _writeBytes(const QByteArray &bytes) override;

private slots:
    void _onConnected();
    void _onDisconnected();
    void _onErrorOccurred(const QString &errorString);
    void _onDataReceived(const QByteArray &data);
    void _onDataSent(const QByteArray &data);

private:
    std::shared_ptr<UDPConfiguration> _udpConfig;
    UDPWorker *_worker = nullptr;
    QThread *_workerThread = nullptr;
    qint64 _receivedBytes = 0;
    QMap<uint32_t, QElapsedTimer> _vehicleLastSeen;
};
