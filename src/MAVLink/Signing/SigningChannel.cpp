/*
 * Installs and removes a signing record on a MAVLink channel by pointing the channel's status at
 * members of this object. init() fills the record under the write lock and publishes it; _detach()
 * withdraws the pointers and _clearRecord() wipes what they led to. The status holds plain
 * pointers into this object, so it must be detached before the object goes away. The
 * pending-verification mark and the back-off are independent of init(), and their users set and
 * clear them separately.
 */
#include "SigningChannel.h"
#include "MAVLinkSigning.h"

#include <QtCore/QReadLocker>
#include <QtCore/QWriteLocker>

#include <algorithm>
#include <atomic>
#include <cstring>

MOX_LOGGING_CATEGORY(SigningChannelLog, "MAVLink.SigningChannel")

SigningChannel::SigningChannel()
{
    // The frame layer finds the lock through the record, so this pointer must be there before the
    // record is published.
    _signing.lock = &_lock;
}

SigningChannel::~SigningChannel()
{
    // Detaching comes before the members die, otherwise the channel status would keep pointing at
    // freed memory.
    QWriteLocker locker(&_lock);
    _detach();
    _clearRecord();
}

bool SigningChannel::init(uint8_t channel, QByteArrayView key, mavlink_accept_unsigned_t acceptUnsigned,
                          uint64_t timestampFloor, const QString &keyName, bool signOutgoing)
{
    if (!key.isEmpty() && !acceptUnsigned) {
        qCWarning(SigningChannelLog) << "[ch" << channel << "] callback must be specified when enabling";
        return false;
    }
    mavlink_status_t *status = mavlink_get_channel_status(channel);
    if (!status) {
        qCWarning(SigningChannelLog) << "[ch" << channel << "] invalid channel (no MAVLink status)";
        return false;
    }

    QWriteLocker locker(&_lock);
    // Removal withdraws the pointers before wiping, so no new reader finds a half-cleared record.
    if (key.isEmpty()) {
        _detach();
        _clearRecord();
        _keyName.clear();
        _enabled = false;
        return true;
    }
    // The checks that can refuse come before the first change, which keeps the previous signing
    // state intact on failure.
    if (key.size() < MAVLinkSigning::keyLength) {
        qCWarning(SigningChannelLog) << "[ch" << channel << "] key too short:" << key.size() << "bytes (need"
                                     << MAVLinkSigning::keyLength << ")";
        return false;
    }

    // Moving to another channel number must release the old one. On the same channel the record is
    // rewritten in place under the lock.
    if (_enabled && _channel != channel) {
        _detach();
    }
    _clearRecord();
    _signing.link_id = channel;
    _signing.flags = signOutgoing ? MAVLINK_SIGNING_FLAG_SIGN_OUTGOING : 0;
    _signing.accept_unsigned_callback = acceptUnsigned;
    // A longer key is accepted, but only as many bytes as the record holds are used.
    std::memcpy(_signing.secret_key, key.data(), sizeof(_signing.secret_key));
    // The larger value wins. If the clock is 20 seconds past the floor, the channel starts at
    // floor plus 60 seconds; if it is an hour past, it starts at the current time.
    _signing.timestamp = std::max(MAVLinkSigning::currentTimestamp(), timestampFloor + MAVLinkSigning::staleWindow);
    _keyName = keyName;
    _channel = channel;
    // The stream table is published before the record, both with release order, so a reader that
    // sees the record also finds a filled record and its table.
    std::atomic_ref<mavlink_signing_streams_t *>(status->signing_streams).store(&_streams, std::memory_order_release);
    std::atomic_ref<mavlink_signing_t *>(status->signing).store(&_signing, std::memory_order_release);
    _enabled = true;
    return true;
}

bool SigningChannel::setAcceptUnsignedCallback(mavlink_accept_unsigned_t acceptUnsigned)
{
    QWriteLocker locker(&_lock);
    if (!_enabled) {
        return false;
    }
    _signing.accept_unsigned_callback = acceptUnsigned;
    return true;
}

SigningChannel::DetectInfo SigningChannel::detectInfo() const
{
    QReadLocker locker(&_lock);
    DetectInfo info;
    info.keyName = _keyName;
    // The flag is needed because a Forever timer never expires: without it an unset back-off would
    // look as if it were running.
    info.backoffRunning = _detectBackoffSet && !_detectBackoff.hasExpired();
    info.pendingVerification = _pendingVerification;
    return info;
}

void SigningChannel::setDetectBackoff(int milliseconds)
{
    QWriteLocker locker(&_lock);
    _detectBackoff.setRemainingTime(milliseconds);
    _detectBackoffSet = true;
}

void SigningChannel::clearDetectBackoff()
{
    QWriteLocker locker(&_lock);
    _detectBackoffSet = false;
    _detectBackoff = QDeadlineTimer(QDeadlineTimer::Forever);
}

bool SigningChannel::enabled() const
{
    return _enabled.load(std::memory_order_acquire);
}

QString SigningChannel::keyName() const
{
    QReadLocker locker(&_lock);
    return _keyName;
}

uint64_t SigningChannel::timestamp() const
{
    QReadLocker locker(&_lock);
    return _signing.timestamp;
}

int SigningChannel::streamCount() const
{
    QReadLocker locker(&_lock);
    return _streams.num_signing_streams;
}

uint8_t SigningChannel::lastStatus() const
{
    QReadLocker locker(&_lock);
    return _signing.last_status;
}

uint8_t SigningChannel::channel() const
{
    QReadLocker locker(&_lock);
    return _channel;
}

bool SigningChannel::signsOutgoing() const
{
    QReadLocker locker(&_lock);
    return _enabled && (_signing.flags & MAVLINK_SIGNING_FLAG_SIGN_OUTGOING);
}

bool SigningChannel::pendingVerification() const
{
    QReadLocker locker(&_lock);
    return _pendingVerification;
}

void SigningChannel::setPendingVerification(bool pending)
{
    QWriteLocker locker(&_lock);
    _pendingVerification = pending;
}

// The clock is never lowered: a start value ahead of real time stays until the current time has
// passed it.
void SigningChannel::tickTimestamp()
{
    QWriteLocker locker(&_lock);
    if (!_enabled) {
        return;
    }
    const uint64_t now = MAVLinkSigning::currentTimestamp();
    if (now > _signing.timestamp) {
        _signing.timestamp = now;
    }
}

bool SigningChannel::signOutgoingMessage(mavlink_message_t &message)
{
    // The record is handed over under the write lock, so two senders cannot work on its timestamp
    // at once.
    QWriteLocker locker(&_lock);
    if (!_enabled || !(_signing.flags & MAVLINK_SIGNING_FLAG_SIGN_OUTGOING)) {
        return false;
    }
    return MAVLinkSigning::signOutgoing(_signing, message);
}

void SigningChannel::_detach()
{
    // The initial channel number 255 lands here, so an object that was never installed touches no
    // status.
    if (_channel >= MAVLINK_COMM_NUM_BUFFERS) {
        return;
    }
    mavlink_status_t *status = mavlink_get_channel_status(_channel);
    std::atomic_ref<mavlink_signing_t *> signingRef(status->signing);
    // Pointers are cleared only if they are still this object's own; a record that someone else
    // has installed on the channel stays. The record goes first, then the table, the reverse of
    // publishing.
    if (signingRef.load(std::memory_order_acquire) == &_signing) {
        signingRef.store(nullptr, std::memory_order_release);
        std::atomic_ref<mavlink_signing_streams_t *>(status->signing_streams).store(nullptr, std::memory_order_release);
    }
}

void SigningChannel::_clearRecord()
{
    MAVLinkSigning::secureZero(_signing.secret_key, sizeof(_signing.secret_key));
    // The lock pointer is carried over the memset, because the frame layer needs it in the next
    // installed record.
    QReadWriteLock *lock = _signing.lock;
    std::memset(&_signing, 0, sizeof(_signing));
    _signing.lock = lock;
    std::memset(&_streams, 0, sizeof(_streams));
}
