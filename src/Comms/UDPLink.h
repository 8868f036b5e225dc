#pragma once

// The UDP transport. One link listens on one local port, sends every outgoing block as one
// datagram to each configured target and to the peers it has learned (a block of one message
// addressed to a system only to the peers that carry that system, when any does; UDPSender),
// and hands what it receives to the receiver in batches (LinkReceiveQueue): the worker's thread
// reads the socket and wakes the link only when nothing is waiting for it yet.
//
// Every sender's datagrams are one byte stream of its own: the receiver parses each sender's
// bytes with that sender's parser, so a frame split across datagrams is found across their
// ends and the frames of different senders never mix. The worker does not parse; it only
// reads the socket and marks which bytes came from whom.
//
// A sender becomes a peer once the receiver has accepted a MAVLink frame from it; the learned
// list is bounded and peers that stay silent age out (UDPPeerTable). SETUP_SIGNING, which
// carries a signing key, goes only to the addressed vehicle's own established endpoint.

#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "LinkReceiveQueue.h"
#include "UDPPeerTable.h"
#include "UDPSender.h"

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
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <sys/uio.h>
#endif

class QThread;
class QTimer;
class QUdpSocket;
class QSocketNotifier;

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
    /// The configured targets whose address is known, into `endpoints` (emptied first; any
    /// thread): what a send goes to, without a copy of each target's record.
    void targetEndpoints(UDPPeerTable::Endpoints &endpoints) const;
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
    UDPWorker(const std::shared_ptr<UDPConfiguration> &config, const std::shared_ptr<LinkReceiveQueue> &received, QObject *parent = nullptr);
    ~UDPWorker() override;

    bool isConnected() const { return _connected.load(); }

    /// Most learned peers kept (the least recently heard goes first) and how long a peer may
    /// stay silent before it is forgotten. Process-wide.
    static void setLearnedPeerLimits(int maxPeers, int silenceTimeoutMs) { UDPPeerTable::setLimits(maxPeers, silenceTimeoutMs); }
    static int maxLearnedPeers() { return UDPPeerTable::maxPeers(); }
    static int learnedPeerTimeoutMs() { return UDPPeerTable::silenceTimeoutMs(); }

    /// A stream whose datagrams come closer together than this (about 50 a second or more:
    /// a vehicle's telemetry) is busy ...
    static constexpr int busyGapUs = 20000;
    /// ... and is read every holdMs instead of at each datagram, unless the station has just
    /// sent something a vehicle may answer (the answer is read at once; a heartbeat or a stream
    /// request is answered by nobody and leaves the reads held). A quiet stream is read as each
    /// datagram comes. Each held read wakes this thread and the GUI thread, which shows what it
    /// brought (DisplayUpdates) and draws a frame: every wake-up costs far more than the
    /// messages it carries, while instruments that move 15 times a second already read as
    /// moving smoothly. A vehicle that sends its telemetry in rounds ten times a second has its
    /// held read fall between two rounds, finding nothing: each round is then read whole as it
    /// comes (a hold of a round's length would fall into the next round now and then, cutting
    /// it in two and holding its second part back with the round after it).
    static constexpr int holdMs = 66;
    /// A stream of this many datagrams a second or more, counted over at least rateWindowMs
    /// (a vehicle's round of telemetry comes in a burst far faster than that), is a fast one
    /// (many vehicles on one link, or one sending a fast mix, its rounds far closer together
    /// than a hold) ...
    static constexpr int fastStreamDatagramsPerSecond = 1000;
    /// ... is read every fastHoldMs: the vehicle's own values reach the display ten times a
    /// second (its fact group's update interval), so each read brings one update of them and
    /// one frame shows it, instead of a frame for every read and the values in every second one.
    static constexpr int fastHoldMs = 100;
    /// A stream that has brought datagrams to this many held reads in a row (about a second of
    /// them) has no rounds for a read to fall between: it is read every fastHoldMs as well. A
    /// vehicle that sends rounds ten times a second leaves every second or third read of holdMs
    /// empty, which starts the count again, so its rounds are still read whole as they come.
    static constexpr int steadyStreamHolds = 15;
    static constexpr int rateWindowMs = holdMs / 2;
    /// A fast stream is read sooner: before the datagrams that wait (at the rate of the last
    /// reads) fill half the socket's receive buffer, which the system may have made smaller
    /// than asked (to a few hundred kilobytes), each taking up to this much of it ...
    static constexpr int heldDatagramBytes = 1280;
    static constexpr int minHeldDatagrams = 16;
    /// ... but never more often than this.
    static constexpr int minHoldMs = 5;
    /// How many datagrams may wait in a receive buffer of `receiveBufferBytes`.
    static int maxHeldDatagramsFor(int receiveBufferBytes);
    /// How long the next read waits after `count` datagrams came in `elapsedNs`, with room for
    /// `maxHeld` of them, the station's last question `sinceQuestionNs` ago (negative: none).
    /// Soon after a question a read waits no longer than the time since it: the answers may
    /// still be coming (a parameter list, a file), and each reaches the station at most twice as
    /// late as it came.
    /// `filledHolds`: how many held reads in a row, this one included, found datagrams.
    static int nextHoldMs(int count, qint64 elapsedNs, int maxHeld, qint64 sinceQuestionNs = -1, int filledHolds = 0);
    /// For this long after the station sent something that may be answered, every datagram is
    /// read as it comes: an answer, or a burst of them (a file read, a parameter list), is not
    /// held back. A transfer's answer (MAVLinkFrameKinds::isTransferAnswer) opens the window
    /// again: the answers to one question go on coming as fast as the first (a parameter list
    /// of a thousand takes longer than the window), and each is read as it comes.
    static constexpr int answerWindowMs = 20;
    /// Whether answers are awaited at `nowNs`: the station's last question came at
    /// `lastQuestionNs`, the last transfer answer at `lastTransferAnswerNs` (0: never).
    static bool answersAwaitedAt(qint64 nowNs, qint64 lastQuestionNs, qint64 lastTransferAnswerNs);

    /// The peers, shared with the link, which learns them.
    const std::shared_ptr<UDPPeerTable> &peerTable() const { return _peers; }
    /// The sending side, shared with the link, which sends through it from its own thread.
    const std::shared_ptr<UDPSender> &sender() const { return _sender; }
    /// Thread-safe copy of the learned peers.
    QList<UDPClient> learnedPeers() const;
    /// Any thread: whether every datagram is also announced on its own (datagramReceived).
    void setAnnounceDatagrams(bool announce) { _announceDatagrams = announce; }
    /// Before the worker moves to its thread: the link's rules answering a transfer's answer as
    /// it is read (the bytes they send wait in takeAnswersSent).
    void setWorkerAnswers(const std::shared_ptr<LinkWorkerAnswers> &answers) { _workerAnswers = answers; }
    /// Any thread: the transfer steps the rules sent since the last call, in order. They are
    /// taken with the datagrams they answered (each is queued after its answer is noted here),
    /// not announced one by one: a queued call for each step woke the GUI thread for each.
    QList<QByteArray> takeAnswersSent();

    /// What one read of the socket brought into the receive queue.
    struct ReadOutcome {
        int count = 0;                ///< datagrams read
        bool wake = false;            ///< the queue asks for a wake-up of the link
        bool held = false;            ///< telemetry waits for a later wake-up
        bool transferAnswer = false;  ///< a transfer's answer among them
        int answered = 0;             ///< of them, answered by the link's rules on this thread
        int insideBurst = 0;          ///< of them, a file burst's packets before its end
        bool open = true;             ///< false: the socket is closed
    };
    /// After a datagram the link's rules answered, the worker waits for the vehicle's next
    /// answer on the socket itself, up to this long, instead of going back to its event loop
    /// (which costs each step of a transfer a round of the loop's sources and notifiers) ...
    static constexpr int followTransferWaitMs = 2;
    /// ... and goes back to it after this long at the most, for its timers and queued calls.
    static constexpr int followTransferMaxMs = 5;
    /// Inside a file burst the next packet comes about as long after the last as that one came
    /// after the one before: the thread keeps looking for it (without sleeping) for twice that
    /// gap, when the gap is no longer than this. Woken from sleep on a core gone idle, the
    /// thread took longer to come back than the vehicle took to send the packet.
    /// The same bound holds between a transfer's steps: while each answer came within it after
    /// the step before, the next is looked for without sleeping for twice that time, until a look
    /// gave the core away for longer than the last step took.
    static constexpr int burstSpinMaxUs = 50;
    /// Past those looks, the rest of the wait for the next answer is slept in naps of this long
    /// rather than at one go: the answer of a vehicle that takes half a millisecond or more for
    /// each (a folder's listing, page after page) woke a thread asleep through it later than one
    /// woken from a nap (a listing's pages were answered in 15–18 µs instead of 17–42 µs); the
    /// longer a thread sleeps, the later it wakes, likely as its idle virtual core sleeps deeper.
    static constexpr int followNapUs = 100;
    /// A rule's step due by time this soon is slept for rather than left to a timer, whose
    /// end falls on a whole millisecond.
    static constexpr qint64 dueSleepMaxNs = 2000000;
#ifdef Q_OS_LINUX
    /// Any thread: while on, the link reads the socket itself (readDirect) and the worker leaves
    /// it alone, so that a transfer's answer is taken by the thread that answers it, without a
    /// hand-over between two threads. Off: the worker reads as before (queued to its thread).
    void setDirectReads(bool on);
    bool directReads() const { return _directReads.load(std::memory_order_acquire); }
    /// A datagram just read, seen under the read lock (to be copied, nothing more).
    using DatagramSeen = std::function<void(const char *data, qint64 size)>;
    /// Any thread: every datagram waiting on the socket into the receive queue, in order with the
    /// worker's own reads (one read at a time, each appending what it took before the next);
    /// each one that holds a transfer's answer is also shown to `transferAnswer`.
    ReadOutcome readDirect(const DatagramSeen &transferAnswer = {});
    /// Any thread: the socket's descriptor while it is open, else -1.
    int readDescriptor() const;
#endif

public slots:
    void setupSocket();
    void connectLink();
    void disconnectLink();
    /// The rules' steps whose time has come sent, and the next such time waited for (queued
    /// here whenever the rules change).
    void runDueAnswers();

signals:
    void connected();
    void disconnected();
    void errorOccurred(const QString &errorString);
    /// Received datagrams wait in the receive queue, which was empty before.
    void dataReady();
    /// One received datagram, only while the link has listeners for it.
    void datagramReceived(const QByteArray &data, const QString &endpoint);

private slots:
    void _onSocketConnected();
    void _onSocketDisconnected();
    void _onSocketReadyRead();
    void _onSocketErrorOccurred(QAbstractSocket::SocketError socketError);
#ifdef Q_OS_LINUX
    /// The descriptor has datagrams: they are read straight from it, many per system call.
    void _onDescriptorReadable();
    /// The held reads' moment is over: what came meanwhile is read in one go.
    void _onHoldTimeout();
    /// Reads are no longer held: the worker wakes for each arrival again.
    void _resumeImmediateReads();
#endif

private:
    /// The peer address of a sender: 127.0.0.1 for this host's own addresses, IPv4 for an
    /// IPv4-mapped IPv6 address.
    QHostAddress _peerAddress(const QHostAddress &sender) const;
    /// Reads every waiting datagram into the link's receive queue; how many there were.
    /// `holdTelemetry`: datagrams of streamed telemetry only do not wake the link (an answer
    /// awaited amid a busy stream); they wait for the next wake-up, or answerWindowMs.
    int _readAvailable(bool holdTelemetry = false, int *answered = nullptr, int *insideBurst = nullptr);
    /// One datagram read from the socket into the receive queue, noted in `outcome`.
    /// True when the datagram holds a transfer's answer.
    /// `answeredAhead`: the rules answered it already (_answerAhead).
    bool _takeDatagram(const char *data, qint64 size, const QHostAddress &sender, quint16 senderPort, bool holdTelemetry, ReadOutcome &outcome,
                       bool answeredAhead = false);
    /// The rules' answer to one datagram sent and noted; whether one was sent.
    bool _answer(const char *data, qint64 size);
    /// A step of the rules sent and noted for the link; whether it was sent.
    bool _sendAnswer(const QByteArray &answer);
    /// A precise single-shot timer of this worker's, calling `onTimeout`.
    QTimer *_makeSingleShotTimer(void (UDPWorker::*onTimeout)());
#ifdef Q_OS_LINUX
    void _watchDescriptor();
    void _closeReadDescriptor();
    /// After a read: when datagrams keep coming close together and the station awaits no
    /// answer, the next read waits a moment (nextHoldMs) and takes all that came meanwhile.
    void _holdReadsWhenBusy(int count);
    /// While the rules answer each datagram of a transfer: the next datagrams read as they come
    /// (followTransferWaitMs, followTransferMaxMs); how many there were.
    int _followTransfer();
    /// Whether the station has sent something a vehicle may answer since the last look, or
    /// within answerWindowMs.
    bool _answerAwaited(qint64 nowNs);
    /// The same, without taking note of the sends seen.
    bool _inAnswerWindow(qint64 nowNs) const;
    /// Wakes the link for telemetry that waited for an answer's wake-up that did not come.
    void _handOverHeldTelemetry();
    /// How long ago the station last asked something; -1 before it ever did.
    qint64 _sinceQuestionNs(qint64 nowNs) const;
    /// Takes one datagram read in bulk; `answeredAhead`: answerAhead answered it.
    using BulkTake = std::function<void(const char *, qint64, const QHostAddress &, quint16, bool answeredAhead)>;
    /// Answers a datagram of a bulk read before those read with it; whether it was answered.
    using BulkAnswerAhead = std::function<bool(const char *, qint64)>;
    /// Hands every datagram waiting on `descriptor` to `take`, many per system call. The last
    /// burst end of a file transfer (MAVLinkFrameKinds::endsFileBurst) among several datagrams
    /// read together is first shown to `answerAhead`: the vehicle's packets of a burst pile up
    /// while this thread waits for a core, and the end's answer had waited for the look at
    /// each of them and their queueing.
    void _readPendingInBulk(int descriptor, const BulkTake &take, const BulkAnswerAhead &answerAhead = {});
    /// Every waiting datagram into the receive queue, under _readMutex.
    ReadOutcome _readIntoQueue(bool holdTelemetry, const DatagramSeen &transferAnswer = {});
#endif

    std::shared_ptr<UDPConfiguration> _config;
    QUdpSocket *_socket = nullptr;
    std::atomic<bool> _connected{false};
    std::atomic<bool> _announceDatagrams{false};
    bool _errorReported = false;
    QSet<QHostAddress> _ownAddresses;
    std::shared_ptr<UDPPeerTable> _peers;
    std::shared_ptr<LinkReceiveQueue> _received;
    std::shared_ptr<UDPSender> _sender;
    std::shared_ptr<LinkWorkerAnswers> _workerAnswers;
    QMutex _answersSentMutex;
    /// The rules' steps sent, until the link takes them: their bytes one after another and each
    /// one's length. Copied in, so that a rule may write its next step over the buffer it sent.
    QByteArray _answersSentBytes;
    QList<qsizetype> _answersSentLengths;
    /// The room made for them at the first step after each take: over a thousand steps of a
    /// mission transfer (each about 20 bytes) between two of the link's takes.
    static constexpr qsizetype answersSentReserveSteps = 2048;
    static constexpr qsizetype answersSentReserveBytes = answersSentReserveSteps * 32;
    QByteArray _datagramBuffer;     ///< one datagram as read from the socket
#ifdef Q_OS_LINUX
    QSocketNotifier *_readNotifier = nullptr;  ///< wakes the worker for the descriptor's datagrams
    QTimer *_holdTimer = nullptr;   ///< ends a moment of held reads
    QTimer *_handOverTimer = nullptr;  ///< hands over telemetry held while an answer is awaited
#endif
    QTimer *_dueTimer = nullptr;    ///< the rules' next step sent by time (runDueAnswers)
#ifdef Q_OS_LINUX
    qint64 _lastArrivalNs = 0;      ///< monotonic time of the last read that found datagrams
    int _filledHolds = 0;           ///< held reads in a row that found datagrams
    int _maxHeldDatagrams = minHeldDatagrams;  ///< room in the socket's receive buffer
    quint64 _sendsSeen = 0;         ///< the sender's count at that read
    std::atomic<qint64> _lastTransferAnswerNs{0};  ///< monotonic time of the last read of a transfer's answer
    std::atomic<bool> _directReads{false};  ///< the link reads the socket itself
    // One read of the socket at a time, by the worker or the link (readDirect): the members
    // below, the last sender's, and the descriptor the reads use.
    mutable QMutex _readMutex;
    int _readDescriptor = -1;       ///< the descriptor the reads use, -1: closed
    bool _readDescriptorOwned = false;  ///< it is the worker's own duplicate of the socket's
    std::vector<char> _bulk;        ///< room for the datagrams of one bulk read
    std::vector<mmsghdr> _bulkHeaders;
    std::vector<iovec> _bulkVectors;
    std::vector<sockaddr_storage> _bulkSenders;
    sockaddr_storage _bulkLastRaw{};  ///< the last sender read in bulk ...
    QHostAddress _bulkLastAddress;    ///< ... as Qt's type
#endif
    QHostAddress _lastSender;       ///< the raw sender of the previous datagram ...
    quint16 _lastSenderPort = 0;
    UDPEndpoint _lastPeer;          ///< ... and its peer endpoint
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

    /// The parser of the sender whose bytes are being delivered (the channel's when the bytes
    /// did not come from the socket).
    LinkReceiveParser receiveParser() override;
    /// A frame from a sender was accepted: the sender is a peer; an autopilot heartbeat makes
    /// it the vehicle's own endpoint.
    void receivedFrameAccepted(const LinkReceiveParser &parser, const mavlink_message_t &message) override;
    /// The sender whose bytes the link is delivering, and so of every message the receiver
    /// handles meanwhile (MAVLinkProtocol::messageReceived); null while no socket bytes are
    /// being delivered.
    const UDPEndpoint *deliveringSender() const { return _deliveringParser ? &_deliveringParser->sender : nullptr; }

    /// Senders whose parser state is kept; the least recently heard one is dropped beyond it.
    static constexpr int maxSenderParsers = 256;
    /// The GUI thread reads the socket itself until this long after the last transfer step sent
    /// or transfer answer read (checked this often).
    static constexpr int directReadsQuietMs = 50;
    /// Whether the GUI thread reads the socket itself now.
    bool readsDirectly() const;

signals:
    void datagramReceived(const QByteArray &data, const QString &endpoint);

protected:
    bool _connect() override;
    /// Each sender's run goes to the receiver on its own, with that sender's parser.
    void _deliverReceived(const LinkReceiveQueue::Batch &batch) override;
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;
    /// The worker offers each transfer answer it reads to the rules answering on its thread.
    bool _answersOnReadingThread() const override { return true; }
    /// While such a rule is set the worker reads (it answers at once), not the GUI thread.
    void _workerAnswersChanged() override;

protected slots:
    void _writeBytes(const QByteArray &bytes) override;

private slots:
    void _onConnected();
    void _onDisconnected();
    void _onErrorOccurred(const QString &errorString);

private:
    /// The parser state of one sender's byte stream.
    struct SenderParser {
        UDPEndpoint sender;
        mavlink_message_t buffer{};
        mavlink_status_t status{};
        quint64 lastUsed = 0;
        quint64 notedInDelivery = 0;  ///< the delivery in which the sender was last noted as a peer
        quint64 peerSerial = 0;       ///< the peer table's serial of the sender when its systems were noted
        std::bitset<256> notedSystems;  ///< systems already noted as carried by the sender
    };

    std::shared_ptr<SenderParser> _senderParser(const UDPEndpoint &sender);
    /// The steps the worker sent for a transfer: logged as sent like every other send.
    void _takeWorkerAnswersSent();
    void _updateDatagramAnnouncements();
#ifdef Q_OS_LINUX
    // While the station drives a transfer (it sent a transfer step: a mission item or its
    // request, a parameter read, a file request, a log request) the GUI thread reads the socket
    // itself and handles each answer as it is read, so the next step goes out without a
    // hand-over from the worker's thread: the worker steps aside until the transfer falls quiet.
    void _noteTransferStep();
    void _startDirectReads();
    void _onDirectReadable();
    void _checkDirectReads();
    void _stopDirectReads();
    void _dropDirectNotifier();
    QSocketNotifier *_directNotifier = nullptr;  ///< the socket, for the GUI thread's own reads
    QTimer *_directReadsTimer = nullptr;         ///< ends the GUI thread's reads once quiet
    qint64 _lastTransferActivityNs = 0;          ///< the last transfer step sent or answer read
    /// While reading-thread rules are set: whether the GUI thread read the socket when they came.
    std::optional<bool> _directReadsBeforeRules;
    QByteArray _earlyAnswerDatagrams;            ///< transfer answers of the last direct read, one after another
    std::vector<qint64> _earlyAnswerSizes;       ///< ... and their sizes
#endif

    std::shared_ptr<UDPConfiguration> _udpConfig;
    UDPWorker *_worker = nullptr;
    bool _workerHadDue = false;  ///< a rule sending by time was set at the last change
    QThread *_workerThread = nullptr;
    std::shared_ptr<UDPPeerTable> _peers;
    std::shared_ptr<UDPSender> _sender;
    qint64 _receivedBytes = 0;
    QMap<uint32_t, QElapsedTimer> _vehicleLastSeen;
    QHash<UDPEndpoint, std::shared_ptr<SenderParser>> _senderParsers;
    std::shared_ptr<SenderParser> _deliveringParser;  ///< the sender whose bytes are being delivered
    quint64 _deliveries = 0;
};
