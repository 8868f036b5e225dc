/*
 * Runs the signing handshake of one link as a small state machine on top of a SigningChannel.
 * tryBeginEnable() and tryBeginDisable() start an operation, checkIncoming() feeds it received
 * frames, and it ends in _confirmLocked(), in _failLocked() or through the timeout. _mutex guards
 * the pending operation, the vehicles heard and the bad-signature count; methods ending in Locked
 * expect it to be held. Frames may arrive on another thread than the controller's, so timers and
 * most signals go through _post(). activate() and deactivate() bypass the handshake, and retire()
 * ends the controller's use of the channel for good.
 */
#include "SigningController.h"
#include "MAVLinkLib.h"
#include "MAVLinkSigning.h"
#include "MAVLinkSigningKeys.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QReadLocker>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QWriteLocker>

#include <cstring>

MOX_LOGGING_CATEGORY(SigningControllerLog, "MAVLink.SigningController")

namespace SigningControllerDetail {

QString reasonName(SigningFailure::Reason reason)
{
    switch (reason) {
    case SigningFailure::Timeout:
        return QStringLiteral("Timeout");
    case SigningFailure::InitFailed:
        return QStringLiteral("InitFailed");
    case SigningFailure::VehicleUnreachable:
        return QStringLiteral("VehicleUnreachable");
    }
    return QString();
}

constexpr uint8_t gcsMavType = 6;  // MAV_TYPE_GCS

} // namespace SigningControllerDetail

#define CH "[ch" << _channelNumber << "]"

SigningController::SigningController(uint8_t channel, QObject *parent)
    : QObject(parent)
    , _channelNumber(channel)
    , _timeoutTimer(new QTimer(this))
    , _tickTimer(new QTimer(this))
{
    // Registered so that queued connections can carry a SigningFailure as a signal argument.
    qRegisterMetaType<SigningFailure>("SigningFailure");
    qCDebug(SigningControllerLog) << "SigningController ctor — channel" << channel;
    // One shot per operation; starting it again for a new operation restarts the full interval.
    _timeoutTimer->setSingleShot(true);
    _timeoutTimer->setInterval(operationTimeoutMs);
    _tickTimer->setInterval(tickMs);
    (void) connect(_timeoutTimer, &QTimer::timeout, this, &SigningController::_onTimeout);
    (void) connect(_tickTimer, &QTimer::timeout, this, [this]() { _channel.tickTimestamp(); });
    _clock.start();
}

// A pending operation is dropped without signals, because functions posted from here would call
// into an object being destroyed. If retire() ran before, the channel has already been released
// and is left alone.
SigningController::~SigningController()
{
    qCDebug(SigningControllerLog) << "SigningController dtor — channel" << _channelNumber;
    _timeoutTimer->stop();
    _tickTimer->stop();
    {
        QMutexLocker locker(&_mutex);
        _clearPendingLocked(false);
    }
    if (!_retired) {
        (void) _channel.init(_channelNumber, QByteArrayView(), nullptr, 0, QString(), false);
    }
}

// Runs the function at once on the controller's own thread and queues it otherwise. QTimer must be
// started and stopped on its own thread, which is why even a plain timer stop goes through here. A
// queued function runs later, so it has to capture values and not rely on pending fields.
void SigningController::_post(std::function<void()> function)
{
    if (QThread::currentThread() == thread()) {
        function();
    } else {
        QMetaObject::invokeMethod(this, std::move(function), Qt::QueuedConnection);
    }
}

// A pending operation takes precedence over the channel, because the channel is already enabled
// while an enable waits for the vehicle. Asking the channel alone would report On too early.
SigningStatus::State SigningController::state() const
{
    {
        QMutexLocker locker(&_mutex);
        if (_operation == Operation::Enable) {
            return SigningStatus::Enabling;
        }
        if (_operation == Operation::Disable) {
            return SigningStatus::Disabling;
        }
    }
    return _channel.enabled() ? SigningStatus::On : SigningStatus::Off;
}

SigningStatus SigningController::statusInfo() const
{
    SigningStatus status;
    status.state = state();
    // During Enabling this stays false although the key is installed, since the vehicle has not
    // confirmed it. During Disabling the channel still signs, so it is true.
    status.enabled = status.state == SigningStatus::On || status.state == SigningStatus::Disabling;
    status.keyName = _channel.keyName();
    switch (status.state) {
    case SigningStatus::Enabling:
        status.statusText = tr("Configuring…");
        break;
    case SigningStatus::Disabling:
        status.statusText = tr("Disabling…");
        break;
    // Only On and Off get here. The channel is asked again because it may have changed since
    // state() was read.
    default:
        if (_channel.enabled()) {
            const QString text = MAVLinkSigning::signingStatusText(_channelNumber);
            status.statusText = text.isEmpty() ? tr("On") : text;
        } else {
            status.statusText = tr("Off");
        }
        break;
    }
    status.streamCount = _channel.streamCount();
    return status;
}

// Lists vehicles heard within otherVehicleWindowMs, limit included, apart from the one being set
// up. Sorted, because hash order would make the message text vary. The caller holds _mutex.
QList<uint32_t> SigningController::_otherVehicles(uint32_t vehicleId) const
{
    QList<uint32_t> others;
    const qint64 now = _clock.elapsed();
    for (auto it = _vehiclesHeard.cbegin(); it != _vehiclesHeard.cend(); ++it) {
        if (it.key() != vehicleId && now - it.value() <= otherVehicleWindowMs) {
            others.append(it.key());
        }
    }
    std::sort(others.begin(), others.end());
    return others;
}

// Installs the key right away but without signing outgoing frames, then waits for a signed
// HEARTBEAT from the vehicle. Returns nullopt when the operation has started, otherwise the reason
// for the refusal. The final result arrives through signingConfirmed or signingFailed.
std::optional<SigningFailure> SigningController::tryBeginEnable(uint32_t vehicleId, const QString &keyName, QByteArrayView key)
{
    QMutexLocker locker(&_mutex);
    if (_retired) {
        qCWarning(SigningControllerLog) << CH << "enable rejected: link closed";
        return SigningFailure{SigningFailure::VehicleUnreachable, tr("The link is closed")};
    }
    if (_operation != Operation::None) {
        qCWarning(SigningControllerLog) << CH << "enable rejected: operation already pending";
        return SigningFailure{SigningFailure::VehicleUnreachable, tr("Signing operation already pending")};
    }
    // Signing applies to the whole link. With vehicle 1 as the target, a recent HEARTBEAT from
    // vehicle 3 refuses the operation; once vehicle 3 has been silent for longer than the window,
    // it no longer counts.
    const QList<uint32_t> others = _otherVehicles(vehicleId);
    if (!others.isEmpty()) {
        QStringList ids;
        for (const uint32_t id : others) {
            ids.append(QString::number(id));
        }
        qCWarning(SigningControllerLog) << CH << "enable rejected: other vehicles on the link" << ids;
        return SigningFailure{SigningFailure::InitFailed,
                              tr("Signing is set per link, and this link also carries vehicle(s) %1: they would be cut off. "
                                 "Give the vehicle a link of its own to sign it.")
                                  .arg(ids.join(QStringLiteral(", ")))};
    }
    // The key's last saved timestamp becomes the floor, so the channel's clock starts above values
    // already used with it. A key without a name has no saved timestamp.
    const uint64_t floor = keyName.isEmpty() ? 0 : (MAVLinkSigningKeys::instance() ? MAVLinkSigningKeys::instance()->timestampForKey(keyName) : 0);
    if (!_channel.init(_channelNumber, key, &MAVLinkSigning::acceptUnsignedHandshake, floor, keyName, false)) {
        qCWarning(SigningControllerLog) << CH << "enable rejected: signing init failed";
        return SigningFailure{SigningFailure::InitFailed, tr("Failed to install signing for pending verification")};
    }
    // Keeps tryDetectKey() from trying other keys on this channel while the chosen one is being
    // confirmed.
    _channel.setPendingVerification(true);
    _operation = Operation::Enable;
    // Set together with _operation under the lock; it lets checkIncoming() skip the mutex when
    // nothing is pending.
    _operationPending.store(true, std::memory_order_release);
    _pendingVehicleId = vehicleId;
    _pendingKeyName = keyName;
    // A deep copy, since the caller's view may not outlive this call and the key is needed to
    // check HEARTBEATs later.
    _pendingKey = QByteArray(key.data(), key.size());
    _unsignedHeartbeatSeen = false;
    _post([this]() {
        emit stateChanged();
        _timeoutTimer->start(operationTimeoutMs);
        _updateTickTimer();
    });
    qCDebug(SigningControllerLog) << CH << "enable pending — key" << keyName << "sysid" << vehicleId << "timeout" << operationTimeoutMs << "ms";
    return std::nullopt;
}

// The key stays installed and outgoing signing is unchanged until the vehicle sends an unsigned
// HEARTBEAT. The accept-unsigned rule is switched first, because the confirming frame is itself
// unsigned and has to get through.
std::optional<SigningFailure> SigningController::tryBeginDisable(uint32_t vehicleId)
{
    QMutexLocker locker(&_mutex);
    if (_operation != Operation::None) {
        qCWarning(SigningControllerLog) << CH << "disable rejected: operation already pending";
        return SigningFailure{SigningFailure::VehicleUnreachable, tr("Signing operation already pending")};
    }
    if (_retired || !_channel.enabled()) {
        qCWarning(SigningControllerLog) << CH << "disable rejected: channel not signing";
        return SigningFailure{SigningFailure::VehicleUnreachable, tr("Channel not signing — cannot disable")};
    }
    (void) _channel.setAcceptUnsignedCallback(&MAVLinkSigning::acceptUnsignedHandshake);
    _operation = Operation::Disable;
    _operationPending.store(true, std::memory_order_release);
    _pendingVehicleId = vehicleId;
    _unsignedHeartbeatSeen = false;
    _post([this]() {
        emit stateChanged();
        _timeoutTimer->start(operationTimeoutMs);
    });
    qCDebug(SigningControllerLog) << CH << "disable pending — sysid" << vehicleId << "timeout" << operationTimeoutMs << "ms";
    return std::nullopt;
}

// Counts as a forced failure: an enable takes signing off the channel again, a disable leaves it
// on. Without a pending operation the call does nothing.
void SigningController::cancelOperation(const QString &detail)
{
    QMutexLocker locker(&_mutex);
    if (_operation == Operation::None) {
        return;
    }
    _failLocked(SigningFailure::VehicleUnreachable,
                detail.isEmpty() ? tr("Signing operation cancelled — primary link changed before vehicle confirmation") : detail, true);
}

void SigningController::_noteVehicle(const mavlink_message_t &message)
{
    // The type is the fifth payload byte, after the four bytes of custom_mode, so a shorter
    // payload cannot be read.
    if (message.msgid != MAVLINK_MSG_ID_HEARTBEAT || message.len < 5) {
        return;
    }
    // Payload byte 4 of HEARTBEAT is the MAV_TYPE; ground stations are no vehicles.
    if (_MAV_PAYLOAD(&message)[4] == SigningControllerDetail::gcsMavType) {
        return;
    }
    // Heard on the link's thread, read by enabling on the controller's: both under the lock.
    QMutexLocker locker(&_mutex);
    _vehiclesHeard.insert(message.sysid, _clock.elapsed());
}

// Called with each received frame and the frame layer's verdict on it. The result is true only
// when this frame led to a key being detected and activated, so false does not mean that the frame
// was refused.
bool SigningController::checkIncoming(bool accepted, const mavlink_message_t &message)
{
    if (_retired) {
        return false;
    }
    uint8_t status = 0;
    if (_channel.enabled()) {
        // Reading the parser's last result: writers of the signing record hold the write lock.
        // Without signing on the channel there is no record, and no lock is taken.
        QReadLocker locker(&_channel.lock());
        mavlink_status_t *channelStatus = mavlink_get_channel_status(_channelNumber);
        if (channelStatus && channelStatus->signing) {
            status = channelStatus->signing->last_status;
        }
    }
    // Signals only when the status changes, not per frame. Without signing the status counts as 0.
    if (status != _lastStatus) {
        _lastStatus = status;
        emit stateChanged();
    }

    if (!accepted) {
        MAVLinkSigning::logSigningFailure(_channelNumber);
        QString alert;
        {
            QMutexLocker locker(&_mutex);
            // Capped at 255, so a long streak cannot overflow the counter.
            _badSignatureCount = std::min(_badSignatureCount + 1, 255);
            _badSignatureStreak.store(true, std::memory_order_relaxed);
            // One alert per streak: it is raised when the count reaches badSignatureThreshold and
            // not again until an accepted frame has reset _alerted.
            if (_badSignatureCount >= badSignatureThreshold && !_alerted) {
                _alerted = true;
                alert = _operation == Operation::Enable
                            ? tr("MAVLink signing: %1 consecutive bad signatures while enabling — the chosen key likely does not match "
                                 "the vehicle's stored key. Verify the key on the vehicle, then retry.")
                                  .arg(_badSignatureCount)
                            : tr("MAVLink signing: %1 consecutive bad signatures on this link — wrong key or vehicle clock drift")
                                  .arg(_badSignatureCount);
            }
        }
        // Emitted after the lock is released, so a directly connected slot may call back into the
        // controller.
        if (!alert.isEmpty()) {
            emit alertRaised(alert);
        }
        return false;
    }

    // The atomic flag spares the normal case, a good frame after a good frame, from taking the
    // mutex. One accepted frame ends the streak, so the count is of consecutive failures.
    if (_badSignatureStreak.load(std::memory_order_relaxed)) {
        QMutexLocker locker(&_mutex);
        _badSignatureCount = 0;
        _alerted = false;
        _badSignatureStreak.store(false, std::memory_order_relaxed);
    }
    _noteVehicle(message);
    bool detected = false;
    // Detection is for channels without signing; once a key is installed, the frame layer checks
    // signatures itself.
    if ((message.incompat_flags & MAVLINK_IFLAG_SIGNED) && !_channel.enabled()) {
        if (MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance()) {
            const QString name = keys->tryDetectKey(this, message);
            if (!name.isEmpty()) {
                detected = true;
                emit keyAutoDetected(name);
                emit stateChanged();
            }
        }
    }
    // A cheap first test. The operation may end before the mutex is taken, so the handler checks
    // _operation again.
    if (_operationPending.load(std::memory_order_acquire)) {
        QMutexLocker locker(&_mutex);
        _handleFsmFrameLocked(message);
    }
    return detected;
}

// Looks for the two frames that can end an operation: a status text that reports a refusal and a
// HEARTBEAT that shows the new state. Other systems' frames are ignored, so another vehicle cannot
// confirm for the pending one.
void SigningController::_handleFsmFrameLocked(const mavlink_message_t &message)
{
    if (_operation == Operation::None || message.sysid != _pendingVehicleId) {
        return;
    }
    if (message.msgid == MAVLINK_MSG_ID_STATUSTEXT && message.len >= 1) {
        const uint8_t *payload = reinterpret_cast<const uint8_t *>(_MAV_PAYLOAD(&message));
        const uint8_t severity = payload[0];
        // The text field has at most 50 characters and need not end in a zero; the 51st byte
        // supplies the terminator. A payload of 10 bytes has 9 characters of text after the
        // severity byte.
        char text[51] = {};
        std::memcpy(text, payload + 1, std::min<int>(std::max<int>(message.len - 1, 0), 50));
        const QString statusText = QString::fromLatin1(text);
        // Lower numbers are more severe: 0 to 3 cover emergency to error. A warning (4) that
        // mentions signing does not end the operation.
        if (severity <= 3 && statusText.contains(QStringLiteral("signing"), Qt::CaseInsensitive)) {
            _failLocked(SigningFailure::InitFailed, tr("Vehicle rejected signing change: %1").arg(statusText), false);
            return;
        }
    }
    if (message.msgid != MAVLINK_MSG_ID_HEARTBEAT) {
        return;
    }
    const bool isSigned = message.incompat_flags & MAVLINK_IFLAG_SIGNED;
    if (_operation == Operation::Enable && isSigned) {
        // The signed flag alone does not show which key was used, so the signature is checked
        // against the pending key. A mismatch is only logged, and the operation waits on until the
        // timeout.
        if (MAVLinkSigning::verifySignature(_pendingKey, message)) {
            _confirmLocked();
        } else {
            qCDebug(SigningControllerLog) << CH << "pending-enable HEARTBEAT signature did not verify against committed key";
        }
    } else if (_operation == Operation::Disable && !isSigned) {
        _unsignedHeartbeatSeen = true;
        _confirmLocked();
    }
}

// Completes the pending operation; _mutex must be held. For an enable it switches on outgoing
// signing, for a disable it removes the key.
void SigningController::_confirmLocked()
{
    _post([this]() { _timeoutTimer->stop(); });
    if (_operation == Operation::Enable) {
        bool activated = false;
        if (_channel.enabled()) {
            // The channel's own lock is not recursive: nothing here may take it again.
            QWriteLocker locker(&_channel.lock());
            mavlink_status_t *status = mavlink_get_channel_status(_channelNumber);
            if (status && status->signing) {
                // Only the flag is changed. Calling init() again would clear the stream table and
                // set the timestamp anew.
                status->signing->flags |= MAVLINK_SIGNING_FLAG_SIGN_OUTGOING;
                activated = true;
            }
        }
        // This takes the channel's write lock itself, so it must stay outside the block above.
        activated = activated && _channel.setAcceptUnsignedCallback(&MAVLinkSigning::acceptUnsignedRadioStatus);
        if (!activated) {
            const QString text = tr("Signing confirmation received but local activation failed");
            qCCritical(SigningControllerLog) << CH << text;
            _failLocked(SigningFailure::InitFailed, text, false);
            return;
        }
        // Copied before _clearPendingLocked() empties the field; the signal may be emitted later
        // on another thread.
        const QString keyName = _pendingKeyName;
        qCDebug(SigningControllerLog) << CH << "enable confirmed — key" << keyName;
        _clearPendingLocked();
        _post([this, keyName]() { emit signingConfirmed(keyName); });
        return;
    }
    qCDebug(SigningControllerLog) << CH << "disable confirmed";
    _completeDisableLocked();
}

void SigningController::_completeDisableLocked()
{
    // Name and timestamp are read first, because init() with an empty key erases both.
    const QString keyName = _channel.keyName();
    const uint64_t timestamp = _channel.timestamp();
    (void) _channel.init(_channelNumber, QByteArrayView(), nullptr, 0, QString(), false);
    if (MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance(); keys && !keyName.isEmpty() && timestamp != 0) {
        // Saved at once, since the periodic collection passes over channels that are no longer
        // enabled.
        keys->saveTimestamps({{keyName, timestamp}});
    }
    _clearPendingLocked();
    _post([this]() { emit signingConfirmed(QString()); });
}

// Ends the operation with an error and restores a settled state; _mutex must be held. A failed
// enable removes the key from the channel. A failed disable keeps signing on and puts back the
// stricter rule used in normal operation.
void SigningController::_failLocked(SigningFailure::Reason reason, const QString &text, bool forced)
{
    _post([this]() { _timeoutTimer->stop(); });
    if (_operation == Operation::Disable && _unsignedHeartbeatSeen && !forced) {
        _completeDisableLocked();
        return;
    }
    SigningFailure failure{reason, text};
    if (_operation == Operation::Enable) {
        (void) _channel.init(_channelNumber, QByteArrayView(), nullptr, 0, QString(), false);
    } else if (_operation == Operation::Disable) {
        (void) _channel.setAcceptUnsignedCallback(&MAVLinkSigning::acceptUnsignedRadioStatus);
        // For a disable the passed reason and text are replaced, so a timeout is also reported as
        // VehicleUnreachable.
        failure = SigningFailure{SigningFailure::VehicleUnreachable,
                                 tr("Signing disable not confirmed — vehicle is unreachable or still requires signed messages. "
                                    "Local signing remains enabled.")};
    }
    qCWarning(SigningControllerLog) << CH << "signing operation failed:" << SigningControllerDetail::reasonName(failure.reason)
                                    << failure.detail;
    // Cleared before signingFailed is posted, so a slot that reacts to the failure finds no
    // pending operation and can start a new one.
    _clearPendingLocked();
    _post([this, failure]() { emit signingFailed(failure); });
}

// Returns to the idle state and wipes the pending key; _mutex must be held. The key name and the
// operation are gone afterwards, so callers copy what they still need first.
void SigningController::_clearPendingLocked(bool withSignals)
{
    _channel.setPendingVerification(false);
    MAVLinkSigning::secureZero(_pendingKey.data(), static_cast<size_t>(_pendingKey.size()));
    _pendingKey.clear();
    _pendingKeyName.clear();
    _operation = Operation::None;
    _operationPending.store(false, std::memory_order_release);
    _unsignedHeartbeatSeen = false;
    // The destructor passes false, because nothing may be posted to an object on its way out.
    if (withSignals) {
        _post([this]() {
            emit stateChanged();
            _updateTickTimer();
        });
    }
}

void SigningController::_onTimeout()
{
    QMutexLocker locker(&_mutex);
    // A timeout that was already due can still arrive after a frame on another thread has ended
    // the operation; it must not fail anything then.
    if (_operation == Operation::None) {
        return;
    }
    const bool enable = _operation == Operation::Enable;
    qCDebug(SigningControllerLog) << CH << "timeout fired —" << (enable ? "enable" : "disable") << "not confirmed";
    _failLocked(SigningFailure::Timeout, enable ? tr("Signing setup not confirmed by vehicle (timeout)")
                                                : tr("Signing disable not confirmed by vehicle (timeout)"),
                false);
}

// Touches a timer, so it has to run on the controller's thread; callers that may be elsewhere use
// _post(). A running timer is not started again, as that would restart its interval.
void SigningController::_updateTickTimer()
{
    if (_channel.enabled() && !_retired) {
        if (!_tickTimer->isActive()) {
            _tickTimer->start();
        }
    } else {
        _tickTimer->stop();
    }
}

// Installs a key without a handshake and signs outgoing frames from the start. tryDetectKey() uses
// it, having already verified a frame from the other side with that key. It may run on the link's
// thread, hence the posted timer update.
bool SigningController::activate(QByteArrayView key, const QString &keyName)
{
    if (_retired) {
        return false;
    }
    const uint64_t floor = keyName.isEmpty() ? 0 : (MAVLinkSigningKeys::instance() ? MAVLinkSigningKeys::instance()->timestampForKey(keyName) : 0);
    const bool result = _channel.init(_channelNumber, key, &MAVLinkSigning::acceptUnsignedRadioStatus, floor, keyName, true);
    _post([this]() { _updateTickTimer(); });
    return result;
}

// Switches signing off locally, without asking the vehicle. The key's timestamp is saved before
// init() erases it, so the next use of the key starts above it.
bool SigningController::deactivate()
{
    if (_channel.enabled()) {
        const QString keyName = _channel.keyName();
        const uint64_t timestamp = _channel.timestamp();
        if (MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance(); keys && !keyName.isEmpty() && timestamp != 0) {
            keys->saveTimestamps({{keyName, timestamp}});
        }
    }
    // A retired controller no longer touches the channel and reports success.
    const bool result = _retired || _channel.init(_channelNumber, QByteArrayView(), nullptr, 0, QString(), false);
    // Lets key detection try again on the next signed frame instead of waiting for an old back-off
    // to run out.
    _channel.clearDetectBackoff();
    _post([this]() { _updateTickTimer(); });
    return result;
}

// Ends use of the channel when its link closes; a second call does nothing. A pending operation
// fails first, while its state is still there to report.
void SigningController::retire()
{
    if (_retired) {
        return;
    }
    {
        QMutexLocker locker(&_mutex);
        if (_operation != Operation::None) {
            _failLocked(SigningFailure::VehicleUnreachable, tr("The link is closed"), true);
        }
    }
    (void) deactivate();
    // Set only after deactivate(), which would otherwise skip removing the key from the channel.
    _retired = true;
    _tickTimer->stop();
    {
        QMutexLocker locker(&_mutex);
        _vehiclesHeard.clear();
    }
    emit stateChanged();
}

// Fills a SETUP_SIGNING message for the vehicle but does not send it, and leaves the local channel
// unchanged. An empty key is allowed, while a key of 1 to 31 bytes is refused.
bool SigningController::packSetupSigning(uint32_t ownSystemId, uint8_t ownComponentId, uint32_t vehicleId, uint8_t vehicleComponentId,
                                         QByteArrayView key, mavlink_message_t &message)
{
    if (_retired || (!key.isEmpty() && key.size() < MAVLinkSigning::keyLength)) {
        return false;
    }
    uint8_t secret[32] = {};
    if (!key.isEmpty()) {
        std::memcpy(secret, key.data(), sizeof(secret));
    }
    // The vehicle must not be given a time behind the channel's own clock. If the floor has put
    // that clock 40 seconds ahead of real time, the later value is sent.
    const uint64_t timestamp = key.isEmpty() ? 0 : std::max(MAVLinkSigning::currentTimestamp(), _channel.timestamp());
    (void) mavlink_msg_setup_signing_pack_chan(ownSystemId, ownComponentId, _channelNumber, &message,
                                               vehicleId, vehicleComponentId, secret,
                                               timestamp);
    // Clears the local copy of the key; the packed message still contains it, so its holder has to
    // treat it as a secret.
    MAVLinkSigning::secureZero(secret, sizeof(secret));
    return true;
}

#undef CH
