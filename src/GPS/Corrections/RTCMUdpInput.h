#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtNetwork/QHostAddress>

#include <memory>

#include "MOXLoggingCategory.h"
#include "RTCMFrameDecoder.h"

MOX_DECLARE_LOGGING_CATEGORY(RTCMUdpInputLog)

class QUdpSocket;
class RuntimeScheduler;

/// Receives RTCM 3 corrections that other applications send over UDP: one local port, one frame
/// decoder per sender, and every CRC-valid frame emitted with the sender's key and the arrival
/// time of its first byte on the scheduler's clock. Senders and per-pass work are bounded, so a
/// flood cannot grow memory or hold the GUI thread. GUI thread.
class RTCMUdpInput : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxPeers = 32;
    static constexpr qint64 kPeerTimeoutMs = 30000;
    static constexpr int kMaxDatagramsPerPass = 16;
    static constexpr qint64 kMaxBytesPerPass = 65536;
    static constexpr int kReceiveBufferBytes = 1024 * 1024;

    explicit RTCMUdpInput(QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~RTCMUdpInput() override;

    /// Stops, then listens on the port of every local address. On failure the socket's error
    /// text goes to errorString and the input stays stopped.
    bool start(quint16 port, QString *errorString = nullptr);
    void stop();
    bool isListening() const { return _socket != nullptr; }
    quint16 localPort() const;

    /// When set, datagrams from any other address are refused (counted, never framed); a null
    /// address accepts every sender.
    void setExpectedSender(const QHostAddress &address) { _expectedSender = address; }
    QHostAddress expectedSender() const { return _expectedSender; }

    int peerCount() const { return _peers.size(); }
    quint64 framesDropped() const { return _framesDropped; }
    quint64 datagramsRefused() const { return _datagramsRefused; }

    /// "address:port", an IPv4-mapped IPv6 sender in its plain IPv4 form.
    static QString senderKey(const QHostAddress &address, quint16 port);

signals:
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
    /// False when the input was stopped or restarted by a receiver of frameReceived.
    bool _feed(PeerParser &peer, const QString &key, const QByteArray &bytes, qint64 nowMs, const QUdpSocket *socket,
               int &found, int &dropped);

    RuntimeScheduler *_scheduler = nullptr;
    QUdpSocket *_socket = nullptr;
    QHash<QString, std::shared_ptr<PeerParser>> _peers;
    bool _drainQueued = false;
    QHostAddress _expectedSender;
    quint64 _framesDropped = 0;
    quint64 _datagramsRefused = 0;
};
