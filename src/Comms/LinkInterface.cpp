#include "LinkInterface.h"
#include "DisplayUpdates.h"
#include "LinkManager.h"
#include "MOXAppMessage.h"
#include "SigningController.h"
#include "SteadyClock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtQml/QJSEngine>

#include <utility>

MOX_LOGGING_CATEGORY(LinkInterfaceLog, "Comms.LinkInterface")

LinkInterface::LinkInterface(const SharedLinkConfigurationPtr &config, QObject *parent)
    : QObject(parent)
    , _config(config)
    , _receiveQueue(std::make_shared<LinkReceiveQueue>())
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

LinkInterface::~LinkInterface()
{
    if (_vehicleReferenceCount != 0) {
        qCWarning(LinkInterfaceLog) << "still have vehicle references:" << _vehicleReferenceCount;
    }
    // The channel goes back when the link disconnects; a link dropped before it ever
    // reported that still gives it back here.
    if (_mavlinkChannel != invalidChannel) {
        _freeMavlinkChannel();
    }
    // The controller lives as long as the link object, so holders never see it dangle.
    delete _signingController;
    _signingController = nullptr;
    _config.reset();
}

uint8_t LinkInterface::mavlinkChannel() const
{
    if (_mavlinkChannel == invalidChannel) {
        qCWarning(LinkInterfaceLog) << "mavlinkChannelIsSet() == false";
    }
    return _mavlinkChannel;
}

void LinkInterface::removeVehicleReference()
{
    if (_vehicleReferenceCount == 0) {
        qCWarning(LinkInterfaceLog) << "called with no vehicle references";
        return;
    }
    if (--_vehicleReferenceCount == 0) {
        disconnect();
    }
}

void LinkInterface::reportRadioStatusReceived()
{
    if (!_radioLink) {
        _radioLink = true;
        qCDebug(LinkInterfaceLog) << "RADIO_STATUS seen, treating link as radio link:" << (_config ? _config->name() : QString());
    }
}

void LinkInterface::reportMavlinkV1Traffic()
{
    if (_v1WarningShown || _mavlink2Seen) {
        return;
    }
    if (!_v1Timer.isValid()) {
        _v1Timer.start();
    }
    if (_v1Timer.elapsed() < 10000) {
        return;
    }
    _v1WarningShown = true;
    const QString name = _config ? _config->name() : QStringLiteral("unknown");
    qCWarning(LinkInterfaceLog) << "MAVLink v1 traffic detected on link" << name;
    MOX::showAppMessage(tr("MAVLink v1 traffic detected on link '%1'. %2 only supports MAVLink v2. "
                           "Please ensure your vehicle is configured to use MAVLink v2.")
                            .arg(name, QCoreApplication::applicationName()));
}

void LinkInterface::writeBytesThreadSafe(const char *bytes, int length)
{
    writeBytesThreadSafe(QByteArray(bytes, length));
}

void LinkInterface::writeBytesThreadSafe(const QByteArray &bytes)
{
    // A direct call on the link's own thread, a queued one from any other thread. The
    // link's destruction cancels a queued call.
    if (QThread::currentThread() == thread()) {
        _writeBytes(bytes);
    } else {
        QMetaObject::invokeMethod(this, [this, bytes]() { _writeBytes(bytes); }, Qt::QueuedConnection);
    }
}

uint16_t LinkInterface::_signAndPack(const mavlink_message_t &message, uint8_t *buffer)
{
    mavlink_message_t outgoing = message;
    // The signature on the wire is made here, under the channel's write lock.
    if (SigningController *controller = _signingController) {
        (void) controller->channel().signOutgoingMessage(outgoing);
    }
    return mavlink_msg_to_send_buffer(buffer, &outgoing);
}

bool LinkInterface::writeMessageThreadSafe(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = _signAndPack(message, buffer);
    writeBytesThreadSafe(QByteArray(reinterpret_cast<const char *>(buffer), length));
    return length > 0;
}

bool LinkInterface::writeMessagesThreadSafe(std::span<const mavlink_message_t> messages)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(messages.size()) * MAVLINK_MAX_PACKET_LEN);
    for (const mavlink_message_t &message : messages) {
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        bytes.append(reinterpret_cast<const char *>(buffer), _signAndPack(message, buffer));
    }
    if (bytes.isEmpty()) {
        return false;
    }
    writeBytesThreadSafe(bytes);
    return true;
}

bool LinkInterface::setWorkerAnswer(const void *owner, LinkWorkerAnswers::Answer answer, LinkWorkerAnswers::BurstPacketSeen seen,
                                    LinkWorkerAnswers::Due due, LinkWorkerAnswers::Unsent unsent)
{
    if (!_answersOnReadingThread() || (_signingController && (_signingController->state() != SigningStatus::Off))) {
        clearWorkerAnswer(owner);
        return false;
    }
    _workerAnswerRules->set(owner, std::move(answer), std::move(seen), std::move(due), std::move(unsent));
    _workerAnswersChanged();
    return true;
}

void LinkInterface::clearWorkerAnswer(const void *owner)
{
    _workerAnswerRules->clear(owner);
    _workerAnswersChanged();
}

void LinkInterface::_offerEarlyAnswers(const char *data, qsizetype size)
{
    if (_earlyAnswers.isEmpty()) {
        return;
    }
    if (_signingController && (_signingController->state() != SigningStatus::Off)) {
        return;
    }
    (void) _earlyAnswers.offer(data, size);
}

void LinkInterface::_takeReceivedTurn()
{
    // The turn's buffers are taken out of the link while it is handed on, so that a turn taken
    // meanwhile (from a nested event loop of a receiver) cannot change them.
    LinkReceiveQueue::Batch turn = std::exchange(_receivedTurn, LinkReceiveQueue::Batch());
    const bool more = _receiveQueue->take(turn);
    if (turn.data.isEmpty()) {
        _receivedTurn = std::move(turn);
        return;
    }
    const QPointer<LinkInterface> self(this);
    // A turn taken from a nested event loop of a receiver stamps its own messages.
    const qint64 outerClockMs = std::exchange(_deliveryClockMs, steadyClockNowMs());
    _deliverReceived(turn);
    if (!self) {
        return;
    }
    _deliveryClockMs = outerClockMs;
    _receivedTurn = std::move(turn);
    if (more) {
        // The rest waits behind whatever else is queued for the GUI thread.
        (void) QMetaObject::invokeMethod(this, &LinkInterface::_takeReceivedTurn, Qt::QueuedConnection);
    }
    // The GUI thread is awake anyway: changes a frame old reach QML now, not with a wake-up of
    // their own.
    DisplayUpdates *updates = DisplayUpdates::existing();
    if (updates && (updates->thread() == QThread::currentThread())) {
        updates->announceIfDue(_receiveQueue->nextReadWithinMs());
    }
}

bool LinkInterface::deliverWaitingNow(int maxTurns)
{
    const QPointer<LinkInterface> self(this);
    bool delivered = false;
    for (int turn = 0; (turn < maxTurns) && self && (_receiveQueue->waitingBytes() > 0); ++turn) {
        _takeReceivedTurn();
        delivered = true;
    }
    return delivered;
}

void LinkInterface::_deliverReceived(const LinkReceiveQueue::Batch &batch)
{
    emit bytesReceived(this, batch.data);
}

LinkReceiveParser LinkInterface::receiveParser()
{
    LinkReceiveParser parser;
    if (_mavlinkChannel != invalidChannel) {
        parser.buffer = mavlink_get_channel_buffer(_mavlinkChannel);
        parser.status = mavlink_get_channel_status(_mavlinkChannel);
    }
    return parser;
}

void LinkInterface::receivedFrameAccepted(const LinkReceiveParser &parser, const mavlink_message_t &message)
{
    Q_UNUSED(parser)
    Q_UNUSED(message)
}

bool LinkInterface::checkIncomingSigning(bool accepted, const mavlink_message_t &message)
{
    return _signingController && _signingController->checkIncoming(accepted, message);
}

bool LinkInterface::_allocateMavlinkChannel()
{
    if (_mavlinkChannel != invalidChannel) {
        qCWarning(LinkInterfaceLog) << "already have" << _mavlinkChannel;
        return true;
    }
    const uint8_t channel = LinkManager::instance()->allocateMavlinkChannel();
    if (channel == invalidChannel) {
        qCWarning(LinkInterfaceLog) << "failed";
        return false;
    }
    _mavlinkChannel = channel;
    qCDebug(LinkInterfaceLog) << "_allocateMavlinkChannel" << channel;
    if (mavlink_status_t *status = mavlink_get_channel_status(channel)) {
        status->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    }
    if (!_signingController) {
        _signingController = new SigningController(channel);
        (void) _signingController->deactivate();
    }
    return true;
}

void LinkInterface::_freeMavlinkChannel()
{
    qCDebug(LinkInterfaceLog) << "_freeMavlinkChannel" << _mavlinkChannel;
    if (_mavlinkChannel == invalidChannel) {
        return;
    }
    // Signing leaves the channel with the link; the controller stays (retired) for its holders.
    if (_signingController) {
        _signingController->retire();
    }
    if (mavlink_status_t *status = mavlink_get_channel_status(_mavlinkChannel)) {
        status->signing = nullptr;
        status->signing_streams = nullptr;
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
    }
    if (LinkManager *manager = LinkManager::instance()) {
        manager->freeMavlinkChannel(_mavlinkChannel);
    }
    _mavlinkChannel = invalidChannel;
}

void LinkInterface::_transportConnected(const QLoggingCategory &category)
{
    _disconnectedEmitted = false;
    if (_disconnectRequested) {
        // The worker is already closing the connection; its disconnected report follows.
        qCDebug(category) << "Connected after a disconnect was requested, not reported";
        return;
    }
    emit connected();
}

void LinkInterface::_transportDisconnected()
{
    if (!_disconnectedEmitted.exchange(true)) {
        emit disconnected();
    }
}

void LinkInterface::_shutdownWorkerThread(QThread *thread, const QLoggingCategory &category, bool terminate)
{
    if (!thread) {
        return;
    }
    const auto orphan = [this, thread]() {
        // The thread object outlives the link; it keeps the configuration alive and deletes
        // itself once the thread has finally ended.
        thread->setParent(nullptr);
        SharedLinkConfigurationPtr keepConfig = _config;
        (void) connect(thread, &QThread::finished, thread, [keepConfig]() mutable { keepConfig.reset(); });
        (void) connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    };

    if (QThread::currentThread() == thread) {
        qCCritical(category) << "Shutdown called from worker thread itself, orphaning";
        thread->quit();
        orphan();
        return;
    }
    thread->quit();
    if (thread->wait(workerStopTimeoutMs)) {
        return;
    }
    if (terminate) {
        qCWarning(category) << "Worker thread did not stop within timeout, terminating";
        thread->terminate();
        if (thread->wait(workerStopTimeoutMs)) {
            return;
        }
    }
    qCCritical(category) << "Worker thread could not be stopped, leaking it to avoid abort";
    orphan();
}
