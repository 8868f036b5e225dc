#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtNetwork/QHostAddress>

#include <memory>

#include "MOXLoggingCategory.h"
#include "RTCMFrameDecoder.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(RTCMUdpInputLog)

class QUdpSocket;
class RuntimeScheduler;

/// Receives RTCM 3 corrections that other applications send over UDP: one local port, one frame
/// decoder per sender, and every CRC-valid frame emitted with the sender's key and the arrival
/// time of its first byte on the scheduler's clock. Senders and per-pass work are bounded, so a
/// flood cannot grow memory or hold the GUI thread; every datagram is read, refused ones too, so
/// none can stop the input. GUI thread.
class RTCMUdpInput : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxPeers = 32;
    static constexpr qint64 kPeerTimeoutMs = 30000;
    static constexpr int kMaxDatagramsPerPass = 16;
    static constexpr qint64 kMaxBytesPerPass = 65536;
    static constexpr int kReceiveBufferBytes = 1024 * 1024;
    /// How long a sender stays named (as the one taken or the one refused) after its last datagram.
    static constexpr qint64 kSenderShownMs = 5000;

    explicit RTCMUdpInput(QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~RTCMUdpInput() override;

    /// Stops, then listens on the port of the listen address. On failure the socket's error
    /// text goes to errorString and the input stays stopped.
    bool start(quint16 port, QString *errorString = nullptr);
    void stop();
    bool isListening() const { return _socket != nullptr; }
    quint16 localPort() const;

    /// The local address start() binds to; loopback unless set, so that only programs on this
    /// computer can feed corrections until the operator opens the input wider.
    void setListenAddress(const QHostAddress &address) { _listenAddress = address; }
    QHostAddress listenAddress() const { return _listenAddress; }

    /// When set, datagrams from any other address (or, with a port, from any other port) are
    /// refused: counted and named, never framed. A null address accepts every sender.
    void setExpectedSender(const QHostAddress &address, quint16 port = 0);
    QHostAddress expectedSender() const { return _expectedSender; }
    quint16 expectedSenderPort() const { return _expectedSenderPort; }

    /// Key of the sender whose datagram was taken last; empty before the first one and once it
    /// has been silent for kSenderShownMs.
    QString currentSender() const { return _currentSender; }
    /// Key of the sender refused last; empty when none was refused within kSenderShownMs.
    QString lastRefusedSender() const { return _lastRefusedSender; }

    int peerCount() const { return _peers.size(); }
    quint64 framesDropped() const { return _framesDropped; }
    quint64 datagramsRefused() const { return _datagramsRefused; }

    /// "address:port", an IPv4-mapped IPv6 sender in its plain IPv4 form.
    static QString senderKey(const QHostAddress &address, quint16 port);

signals:
    /// The current or the last refused sender changed, or one of them fell silent (not emitted
    /// for every datagram).
    void sendersChanged();
    void frameReceived(const QString &sender, const QByteArray &data, qint64 receivedAtMs);

private slots:
    void _readDatagrams();

private:
    struct PeerParser
    {
        RTCMFrameDecoder decoder;
        qint64 lastSeenMs = 0;
    };

    std::shared_ptr<PeerParser> _peerFor(const QString &key, qint64 nowMs);
    /// The sender's key, made again only when the sender differs from the previous datagram's.
    const QString &_keyOf(const QHostAddress &address, quint16 port);
    /// Names the sender as the taken or the refused one; false when a receiver of
    /// sendersChanged stopped or restarted the input.
    bool _noteSender(QString &named, qint64 &lastMs, const QString &key, qint64 nowMs, const QUdpSocket *socket, bool refused);
    void _armSendersExpiry(qint64 nowMs);
    void _expireSenders();
    /// False when the input was stopped or restarted by a receiver of frameReceived.
    bool _feed(PeerParser &peer, const QString &key, const QByteArray &bytes, qint64 nowMs, const QUdpSocket *socket,
               int &found, int &dropped);

    RuntimeScheduler *_scheduler = nullptr;
    QUdpSocket *_socket = nullptr;
    QHash<QString, std::shared_ptr<PeerParser>> _peers;
    QHostAddress _listenAddress{QHostAddress::LocalHost};
    QHostAddress _expectedSender;
    quint16 _expectedSenderPort = 0;
    QString _currentSender;
    QString _lastRefusedSender;
    qint64 _currentSenderMs = 0;
    qint64 _refusedSenderMs = 0;
    ScheduledTask _sendersExpiry;
    QHostAddress _keyAddress;
    quint16 _keyPort = 0;
    QString _key;
    quint64 _framesDropped = 0;
    quint64 _datagramsRefused = 0;
};
