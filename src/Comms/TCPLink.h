#pragma once

// The TCP client transport: connects to one MAVLink server given by host and port. The
// worker owns the socket on the link's own thread and never blocks that thread: the connect
// time-out runs on a timer, so the thread always stops on request. Blocks written while the
// connection is still being made wait in the worker and go out once it is up.

#include "LinkConfiguration.h"
#include "LinkInterface.h"

#include <QtCore/QMutex>
#include <QtNetwork/QAbstractSocket>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

class QThread;
class QTcpSocket;
class QTimer;

MOX_DECLARE_LOGGING_CATEGORY(TCPLinkLog)

class TCPConfiguration : public LinkConfiguration
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(quint16 port READ port WRITE setPort NOTIFY portChanged)

public:
    static constexpr quint16 defaultPort = 5760;

    explicit TCPConfiguration(const QString &name, QObject *parent = nullptr);
    explicit TCPConfiguration(const TCPConfiguration *source, QObject *parent = nullptr);
    ~TCPConfiguration() override;

    QString host() const;
    /// Stores the trimmed text; signals only a change.
    void setHost(const QString &host);
    quint16 port() const;
    void setPort(quint16 port);

    void copyFrom(const LinkConfiguration *source) override;
    LinkType type() const override { return TypeTcp; }
    void loadSettings(QSettings &settings, const QString &root) override;
    void saveSettings(QSettings &settings, const QString &root) const override;
    QString settingsURL() const override { return QStringLiteral("TcpSettings.qml"); }
    QString settingsTitle() const override { return tr("TCP Link Settings"); }

signals:
    void hostChanged();
    void portChanged();

private:
    mutable QMutex _mutex;  ///< host and port are read on the worker thread
    QString _host;
    quint16 _port = defaultPort;
};

class TCPWorker : public QObject
{
    Q_OBJECT

public:
    TCPWorker(const std::shared_ptr<TCPConfiguration> &config, const std::shared_ptr<LinkReceiveQueue> &received, QObject *parent = nullptr);
    ~TCPWorker() override;

    bool isConnected() const { return _connected.load(); }
    /// The socket's own port while connected, else 0 (any thread).
    quint16 localPort() const { return _localPort.load(); }

    /// How long a connection may take before it is given up (3000 ms).
    static void setConnectTimeoutMs(int milliseconds);

public slots:
    void setupSocket();
    void connectToHost();
    void disconnectFromHost();
    void writeData(const QByteArray &data);

signals:
    void connected();
    void disconnected();
    void errorOccurred(const QString &errorString);
    /// Received bytes wait in the receive queue, which was empty before.
    void dataReady();
    void dataSent(const QByteArray &data);

private slots:
    void _onSocketConnected();
    void _onSocketDisconnected();
    void _onSocketReadyRead();
    void _onSocketErrorOccurred(QAbstractSocket::SocketError socketError);
    void _onConnectTimeout();

private:
    void _write(const QByteArray &data);
    void _connectFailed();

    std::shared_ptr<TCPConfiguration> _config;
    std::shared_ptr<LinkReceiveQueue> _received;
    QByteArray _readBuffer;  ///< what one read takes from the socket (reused)
    QTcpSocket *_socket = nullptr;
    QTimer *_connectTimer = nullptr;
    std::atomic<bool> _connected{false};
    std::atomic<quint16> _localPort{0};
    std::atomic<bool> _errorReported{false};
    bool _connecting = false;
    QString _host;
    quint16 _port = 0;
    QList<QByteArray> _pendingWrites;  ///< written while the connection was being made
};

class TCPLink : public LinkInterface
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit TCPLink(const SharedLinkConfigurationPtr &config, QObject *parent = nullptr);
    ~TCPLink() override;

    void disconnect() override;
    bool isConnected() const override;
    bool isSecureConnection() const override;
    /// The local port of the link's socket while it is connected, else 0. A local peer (such as
    /// the MQTT relay's server) can tell the link's connection from any other by it.
    quint16 localPort() const;

    QThread *workerThread() const { return _workerThread; }

protected:
    bool _connect() override;

protected slots:
    void _writeBytes(const QByteArray &bytes) override;

private slots:
    void _onConnected();
    void _onDisconnected();
    void _onErrorOccurred(const QString &errorString);
    void _onDataSent(const QByteArray &data);

private:
    std::shared_ptr<TCPConfiguration> _tcpConfig;
    TCPWorker *_worker = nullptr;
    QThread *_workerThread = nullptr;
};
