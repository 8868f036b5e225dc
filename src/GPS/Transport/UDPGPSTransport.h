#pragma once

#include <QtCore/QByteArray>
#include <QtNetwork/QHostAddress>

#include <functional>
#include <memory>

#include "GPSDeviceTransport.h"

class QUdpSocket;

MOX_DECLARE_LOGGING_CATEGORY(UDPGPSTransportLog)

/// A receiver whose output arrives as UDP datagrams on a local port. One sender is followed at a
/// time: another sender's datagrams are dropped until the current one has been silent for the
/// hold time. An expected sender address, when set, is the only one ever taken. The port listens
/// on loopback unless another listen address is set. Every datagram is read, refused ones too,
/// at most kMaxDatagramsPerIntake at a time, so a flood neither stops the input nor holds the
/// reading thread. The input buffer keeps the newest 65536 bytes. The receiver cannot be
/// commanded over this link.
class UDPGPSTransport : public GPSDeviceTransport
{
public:
    static constexpr qsizetype kInputLimit = 65536;
    static constexpr int kMaxDatagramsPerIntake = 64;
    /// A sender that keeps sending is reported again this often (taken and refused alike).
    static constexpr qint64 kSenderReportMs = 1000;

    /// Monotonic milliseconds; replaceable so that tests can step time.
    using Clock = std::function<qint64()>;
    /// Told of every change from one sender to another (not of the first sender).
    using SenderChangedHandler = std::function<void(const QHostAddress &, quint16)>;

    UDPGPSTransport(quint16 localPort, qint64 senderHoldMs, GPSCancelToken token);
    ~UDPGPSTransport() override;

    /// The local address open() binds to; loopback unless set, so that only programs on this
    /// computer are heard until the operator names an interface or a sender.
    void setListenAddress(const QHostAddress &address) { _listenAddress = address; }
    /// Only datagrams from this address (and, when not 0, this port) are taken; an empty address
    /// takes the first sender.
    void setExpectedSender(const QHostAddress &address, quint16 port = 0)
    {
        _expectedSender = address;
        _expectedSenderPort = address.isNull() ? 0 : port;
    }
    void setClock(Clock clock) { _clock = std::move(clock); }
    void setSenderChangedHandler(SenderChangedHandler handler) { _senderChanged = std::move(handler); }
    /// Told of every sender taken, the first one included, and again every kSenderReportMs while
    /// it sends. Runs on the reading thread.
    void setSenderTakenHandler(SenderChangedHandler handler) { _senderTaken = std::move(handler); }
    /// Told of a sender whose datagrams are refused (not the expected one), when it first sends
    /// and again every kSenderReportMs while it sends. Runs on the reading thread.
    void setSenderRefusedHandler(SenderChangedHandler handler) { _senderRefused = std::move(handler); }

    GPSOpenResult open() override;
    bool hasFailed() const override;
    quint32 fixedBaudRate() const override { return 115200; }
    GPSWriteResult write(std::span<const char> bytes, QDeadlineTimer deadline) override;

    QIODevice *device() const override;
    bool waitReadable(QDeadlineTimer deadline) override;
    qint64 readAvailable(std::span<char> buffer) override;

    quint16 boundPort() const;
    QHostAddress currentSender() const { return _senderAddress; }
    quint16 currentSenderPort() const { return _senderPort; }

private:
    void _intake();
    void _refuse(const QHostAddress &address, quint16 port);
    bool _isCurrentSender(const QHostAddress &address, quint16 port) const;

    quint16 _localPort = 0;
    qint64 _senderHoldMs = 0;
    std::unique_ptr<QUdpSocket> _socket;
    QByteArray _input;
    QHostAddress _listenAddress{QHostAddress::LocalHost};
    QHostAddress _expectedSender;
    quint16 _expectedSenderPort = 0;
    QHostAddress _senderAddress;
    quint16 _senderPort = 0;
    qint64 _lastDatagramMs = 0;
    qint64 _senderReportedMs = 0;
    QHostAddress _refusedAddress;
    quint16 _refusedPort = 0;
    qint64 _refusedReportedMs = 0;
    Clock _clock;
    SenderChangedHandler _senderChanged;
    SenderChangedHandler _senderTaken;
    SenderChangedHandler _senderRefused;
};
