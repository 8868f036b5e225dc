#pragma once

#include <span>

// The abstract base of every live link. It holds what all transports share: the shared
// configuration, the MAVLink channel and that channel's signing controller, the count of vehicles that use the link, the MAVLink 1 and radio marks, the
// thread-safe write paths and the orderly stop of a transport's worker thread. The link lives
// on the GUI thread; each transport keeps its socket in a worker object on a thread of its own.
//
// Received bytes come over from the worker's thread through the link's receive queue: the
// worker appends and wakes the link only when nothing was waiting; the link hands them on with
// bytesReceived in turns of bounded size, each further turn behind the events already queued.

#include "LinkConfiguration.h"
#include "LinkEarlyAnswers.h"
#include "LinkWorkerAnswers.h"
#include "LinkReceiveQueue.h"
#include "MAVLinkFrame.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

class QThread;
class SigningController;

MOX_DECLARE_LOGGING_CATEGORY(LinkInterfaceLog)

/// The parser that a block of received bytes is fed to: a receive buffer and a status, and
/// the owner that keeps them alive while the receiver uses them (none for a channel's own).
struct LinkReceiveParser {
    mavlink_message_t *buffer = nullptr;
    mavlink_status_t *status = nullptr;
    std::shared_ptr<void> owner;
};

class LinkInterface : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

    friend class LinkManager;

public:
    ~LinkInterface() override;

    using QObject::disconnect;

    /// Asks the transport to close; the link then reports disconnected().
    Q_INVOKABLE virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
    virtual bool isLogReplay() const { return false; }
    virtual bool isSecureConnection() const { return false; }
    virtual bool isRadioLink() const { return _radioLink; }

    /// The link's MAVLink channel, 255 (with a warning) when none is allocated.
    uint8_t mavlinkChannel() const;
    bool mavlinkChannelIsSet() const { return _mavlinkChannel != invalidChannel; }

    SharedLinkConfigurationPtr linkConfiguration() const { return _config; }

    /// The signing controller of the link's channel; made with the channel and kept for as long
    /// as the link object lives (retired once the link gives its channel back); null before the
    /// link took a channel.
    SigningController *signingController() const { return _signingController; }

    void addVehicleReference() { ++_vehicleReferenceCount; }
    /// The last vehicle leaving disconnects the link.
    void removeVehicleReference();
    int vehicleReferenceCount() const { return _vehicleReferenceCount; }

    /// The receiver saw RADIO_STATUS on the link.
    void reportRadioStatusReceived();
    /// The receiver dropped a MAVLink 1 message (other than HEARTBEAT and RADIO_STATUS).
    void reportMavlinkV1Traffic();
    /// The receiver saw a MAVLink 2 message on the link.
    void setMavlink2Seen() { _mavlink2Seen = true; }
    bool mavlink2Seen() const { return _mavlink2Seen; }

    /// Any thread: queues a copy of the bytes to the link's transport.
    void writeBytesThreadSafe(const char *bytes, int length);
    void writeBytesThreadSafe(const QByteArray &bytes);
    /// Any thread: signs (when the channel signs), serialises and writes one message that was
    /// finalised on this link's channel. False when the message could not be framed.
    bool writeMessageThreadSafe(const mavlink_message_t &message);
    /// Any thread: the same for a run of messages, written together in their order (one datagram
    /// on a datagram link, as a receiver parses every frame of a datagram). False when none could
    /// be framed.
    bool writeMessagesThreadSafe(std::span<const mavlink_message_t> messages);

    /// GUI thread, for the receiver of bytesReceived: the parser of the bytes being delivered.
    /// A byte-stream link parses on its channel; a datagram link keeps a parser per sender, so
    /// that a frame split across datagrams is found again and senders' bytes never mix. Null
    /// pointers when the link has no channel.
    virtual LinkReceiveParser receiveParser();
    /// GUI thread: the receiver accepted a frame from the bytes of that parser (after the
    /// signature check, before anything else sees the message). A datagram link learns the
    /// sender as a peer here.
    virtual void receivedFrameAccepted(const LinkReceiveParser &parser, const mavlink_message_t &message);

    /// GUI thread, while the bytes of a received turn are handed on: the station's steady clock
    /// (`steadyClockNowMs`) when the turn was taken, read once for every message of it; 0 outside a
    /// turn. Receivers that note when they last heard something use it instead of reading the
    /// clock for each message.
    qint64 deliveryClockMs() const { return _deliveryClockMs; }

    /// GUI thread: hands on at once the received bytes that wait for their turn (at most
    /// `maxTurns` turns), ahead of the events queued before them. A receiver about to judge an
    /// answer missing calls it: while the thread was busy the answer may have come and still be
    /// waiting here. True when bytes were handed on.
    bool deliverWaitingNow(int maxTurns = 32);

    /// The queue the transport's worker puts received bytes into (any thread).
    const std::shared_ptr<LinkReceiveQueue> &receiveQueue() const { return _receiveQueue; }

    /// Lets the channel's signing controller see a received frame; true when it has just
    /// activated a stored key on the channel (the receiver then restarts its sequence
    /// tracking). accepted is false for a frame rejected for its signature.
    bool checkIncomingSigning(bool accepted, const mavlink_message_t &message);

    /// GUI thread: the owner's rule for answering its transfer's answers the moment the link
    /// reads them (see LinkEarlyAnswers), replacing one it set before. A link that reads its
    /// answers on another thread, or hands them on at once anyway, may leave the rule unused.
    void setEarlyAnswer(const void *owner, LinkEarlyAnswers::Answer answer) { _earlyAnswers.set(owner, std::move(answer)); }
    void clearEarlyAnswer(const void *owner) { _earlyAnswers.clear(owner); }

    /// GUI thread: the owner's rule for answering its transfer's answers on the thread that
    /// reads them off the transport (see LinkWorkerAnswers), replacing one it set before. False,
    /// and nothing set, when this link has no such thread or the channel signs or checks
    /// signatures (the rule's frames are sent unsigned): the owner answers as before. `seen`
    /// follows the file burst packets the rule is not offered, `due` sends by time
    /// (LinkWorkerAnswers::set).
    bool setWorkerAnswer(const void *owner, LinkWorkerAnswers::Answer answer, LinkWorkerAnswers::BurstPacketSeen seen = {},
                         LinkWorkerAnswers::Due due = {}, LinkWorkerAnswers::Unsent unsent = {});
    void clearWorkerAnswer(const void *owner);
    /// Whether any owner's rule answers on the reading thread now (a link then reads through it).
    bool hasWorkerAnswers() const { return _hasWorkerAnswers(); }

    static constexpr uint8_t invalidChannel = 255;
    /// How long a worker thread is given to stop before it is left to end on its own.
    static constexpr int workerStopTimeoutMs = 3000;

signals:
    void bytesReceived(LinkInterface *link, const QByteArray &data);
    void bytesSent(LinkInterface *link, const QByteArray &data);
    void connected();
    void disconnected();
    void communicationError(const QString &title, const QString &error);

protected:
    explicit LinkInterface(const SharedLinkConfigurationPtr &config, QObject *parent = nullptr);

    virtual bool _allocateMavlinkChannel();
    virtual void _freeMavlinkChannel();
    /// Starts connecting; the outcome arrives later as connected, disconnected or an error.
    virtual bool _connect() = 0;

    /// Stops a worker thread: quit and wait; terminate (only when allowed) and wait again;
    /// a thread that still runs is left to finish on its own and then deletes itself.
    void _shutdownWorkerThread(QThread *thread, const QLoggingCategory &category, bool terminate);

    /// Announcement bookkeeping of a link whose transport runs on a worker thread: a disconnect
    /// asked for while still connecting wins, and `disconnected` is emitted once per connection.
    void _noteConnectRequested() { _disconnectRequested = false; }
    void _noteDisconnectRequested() { _disconnectRequested = true; }
    void _transportConnected(const QLoggingCategory &category);
    void _transportDisconnected();

    /// GUI thread, as a datagram is read and before the bytes waiting before it are handed on:
    /// offers its frames to the early-answer rules (not while the channel signs or checks
    /// signatures: those frames wait for their check on the usual path).
    void _offerEarlyAnswers(const char *data, qsizetype size);
    bool _hasEarlyAnswers() const { return !_earlyAnswers.isEmpty(); }

    /// The rules answering on the reading thread, shared with the transport's worker.
    const std::shared_ptr<LinkWorkerAnswers> &_workerAnswers() const { return _workerAnswerRules; }
    bool _hasWorkerAnswers() const { return !_workerAnswerRules->isEmpty(); }
    /// Whether the transport reads on a thread of its own that offers what it reads to
    /// _workerAnswers() before it is queued.
    virtual bool _answersOnReadingThread() const { return false; }
    /// GUI thread: a rule answering on the reading thread was set or cleared.
    virtual void _workerAnswersChanged() {}

    /// GUI thread: hands one turn of received bytes on (bytesReceived). A datagram link hands
    /// each sender's run on its own.
    virtual void _deliverReceived(const LinkReceiveQueue::Batch &batch);

protected slots:
    /// GUI thread: hands one block to the transport.
    virtual void _writeBytes(const QByteArray &bytes) = 0;
    /// GUI thread, when the worker has put bytes into an empty receive queue: one turn of them;
    /// another turn is queued when more are waiting.
    void _takeReceivedTurn();

private:
    /// Signs (when the channel signs) and serialises one message into buffer; its length.
    uint16_t _signAndPack(const mavlink_message_t &message, uint8_t *buffer);
    SharedLinkConfigurationPtr _config;
    std::shared_ptr<LinkReceiveQueue> _receiveQueue;
    LinkReceiveQueue::Batch _receivedTurn;  ///< the turn being handed on (its memory is reused)
    qint64 _deliveryClockMs = 0;
    uint8_t _mavlinkChannel = invalidChannel;
    int _vehicleReferenceCount = 0;
    bool _v1WarningShown = false;
    bool _mavlink2Seen = false;
    bool _radioLink = false;
    QElapsedTimer _v1Timer;
    SigningController *_signingController = nullptr;
    LinkEarlyAnswers _earlyAnswers;
    std::shared_ptr<LinkWorkerAnswers> _workerAnswerRules = std::make_shared<LinkWorkerAnswers>();
    std::atomic<bool> _disconnectedEmitted{false};
    bool _disconnectRequested = false; ///< a disconnect was asked for since the last connect
};

using SharedLinkInterfacePtr = std::shared_ptr<LinkInterface>;
using WeakLinkInterfacePtr = std::weak_ptr<LinkInterface>;

