/*
 * Signs MAVLink 2 messages and checks received ones with the first 6 bytes of a SHA-256 digest;
 * both directions build it through the same routine, so they agree on its input. The channel's
 * mavlink_signing_t record is the shared state: it holds the key, the next timestamp and the
 * result of the last check. Signing and checking both move that timestamp forward, and the check
 * leaves a status that the text and logging functions read later. Those two readers take the
 * record's lock themselves; the functions that change the record do not.
 */
#include "MAVLinkSigning.h"
#include "MAVLinkTables.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QReadLocker>
#include <QtCore/QReadWriteLock>

#include <algorithm>
#include <cstring>

MOX_LOGGING_CATEGORY(MAVLinkSigningLog, "MAVLink.MAVLinkSigning")

namespace MAVLinkSigningDetail {

// 2015-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 signingEpochMs = 1420070400000LL;

// Little-endian, so the loop starts at the highest byte: 03 02 01 00 00 00 gives 0x010203. The top
// 16 bits of the result are zero.
uint64_t readTimestamp(const uint8_t *bytes)
{
    uint64_t value = 0;
    for (int i = 5; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Inverse of readTimestamp. Bits above the 48th are dropped.
void writeTimestamp(uint8_t *bytes, uint64_t value)
{
    for (int i = 0; i < 6; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Digest over key, header, payload, checksum and the first 7 signature bytes.
QByteArray digest(const uint8_t *key, size_t keyLength, const uint8_t *header, uint8_t headerLength,
                  const uint8_t *payload, uint8_t payloadLength, const uint8_t crc[2], const uint8_t *signature)
{
    // The parts run into one hash without separators, so their order and lengths are part of the
    // format, and both ends must feed them alike.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(key), static_cast<qsizetype>(std::min<size_t>(keyLength, 32))));
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(header), headerLength));
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(payload), payloadLength));
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(crc), 2));
    // These 7 bytes must be filled in before the call. The other 6 signature bytes stay out
    // because they hold the result.
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(signature), 7));
    return hash.result();
}

// The header is packed again from the message fields, so a field changed after signing changes the
// digest. The checksum goes in low byte first: 0x1234 as 34 12.
QByteArray messageDigest(const uint8_t *key, size_t keyLength, const mavlink_message_t &message)
{
    uint8_t header[MAVLINK_MAX_HEADER_LEN];
    const uint8_t headerLength = MAVLinkFrameHeaderPack(header, &message);
    const uint8_t crc[2] = {static_cast<uint8_t>(message.checksum & 0xFF), static_cast<uint8_t>(message.checksum >> 8)};
    return digest(key, keyLength, header, headerLength, reinterpret_cast<const uint8_t *>(_MAV_PAYLOAD(&message)),
                  message.len, crc, message.signature);
}

} // namespace MAVLinkSigningDetail

namespace MAVLinkSigning {

uint64_t currentTimestamp()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() - MAVLinkSigningDetail::signingEpochMs;
    // One millisecond is 100 units, so one second after the epoch reads 100000. A system clock set
    // before 2015 gives 0 instead of wrapping to a huge unsigned value.
    return ms > 0 ? static_cast<uint64_t>(ms) * 100 : 0;
}

QByteArray computeSignature(QByteArrayView key, const mavlink_message_t &message)
{
    return MAVLinkSigningDetail::messageDigest(reinterpret_cast<const uint8_t *>(key.data()), static_cast<size_t>(key.size()), message);
}

// Needs no channel record and changes no state, so a key can be tried against a message freely.
// The length test is needed here because the digest would simply hash a shorter key as it is.
bool verifySignature(QByteArrayView key, const mavlink_message_t &message)
{
    if (key.size() < keyLength) {
        return false;
    }
    const QByteArray signature = computeSignature(key, message);
    return std::memcmp(signature.constData(), &message.signature[7], 6) == 0;
}

QString signingStatusText(uint8_t channel)
{
    mavlink_status_t *status = mavlink_get_channel_status(channel);
    mavlink_signing_t *signing = status ? status->signing : nullptr;
    if (!signing) {
        return QString();
    }
    // The status is copied under the lock, which is released before the switch. A record may come
    // without a lock and is then read directly.
    uint8_t lastStatus;
    if (signing->lock) {
        QReadLocker locker(signing->lock);
        lastStatus = signing->last_status;
    } else {
        lastStatus = signing->last_status;
    }
    switch (lastStatus) {
    case MAVLINK_SIGNING_STATUS_OK:
        return QStringLiteral("OK");
    case MAVLINK_SIGNING_STATUS_BAD_SIGNATURE:
        return QStringLiteral("Bad Signature");
    case MAVLINK_SIGNING_STATUS_NO_STREAMS:
        return QStringLiteral("No Streams");
    case MAVLINK_SIGNING_STATUS_TOO_MANY_STREAMS:
        return QStringLiteral("Too Many Streams");
    case MAVLINK_SIGNING_STATUS_OLD_TIMESTAMP:
        return QStringLiteral("Stale Timestamp");
    case MAVLINK_SIGNING_STATUS_REPLAY:
        return QStringLiteral("Replay Detected");
    default:
        return QString();
    }
}

// Reports whatever the latest check stored, so call it before another check on the channel
// overwrites the status. OK and unknown values log nothing.
void logSigningFailure(uint8_t channel)
{
    mavlink_status_t *status = mavlink_get_channel_status(channel);
    mavlink_signing_t *signing = status ? status->signing : nullptr;
    if (!signing) {
        return;
    }
    uint8_t lastStatus;
    if (signing->lock) {
        QReadLocker locker(signing->lock);
        lastStatus = signing->last_status;
    } else {
        lastStatus = signing->last_status;
    }
    switch (lastStatus) {
    case MAVLINK_SIGNING_STATUS_BAD_SIGNATURE:
        qCWarning(MAVLinkSigningLog) << "Channel" << channel << "signing failure: bad signature (key mismatch)";
        break;
    case MAVLINK_SIGNING_STATUS_NO_STREAMS:
        qCWarning(MAVLinkSigningLog) << "Channel" << channel << "signing failure: no signing streams table";
        break;
    case MAVLINK_SIGNING_STATUS_TOO_MANY_STREAMS:
        qCWarning(MAVLinkSigningLog) << "Channel" << channel << "signing failure: stream table full (>"
                                     << MAVLINK_MAX_SIGNING_STREAMS << "streams)";
        break;
    case MAVLINK_SIGNING_STATUS_OLD_TIMESTAMP:
        qCWarning(MAVLinkSigningLog) << "Channel" << channel << "signing failure: new stream with stale timestamp (>"
                                     << 60 << "s old)";
        break;
    case MAVLINK_SIGNING_STATUS_REPLAY:
        qCWarning(MAVLinkSigningLog) << "Channel" << channel << "signing failure: replay detected (repeated/old timestamp)";
        break;
    default:
        break;
    }
}

// Depends on the id alone; the channel status is ignored. Id 0 (HEARTBEAT) is refused here but
// accepted by acceptUnsignedHandshake.
bool acceptUnsignedRadioStatus(const mavlink_status_t *, uint32_t msgid)
{
    return msgid == radioStatusMessageId;
}

bool acceptUnsignedHandshake(const mavlink_status_t *, uint32_t msgid)
{
    return msgid == heartbeatMessageId || msgid == radioStatusMessageId || msgid == statusTextMessageId;
}

QByteArray unsignedMessageBytes(const mavlink_message_t &message)
{
    mavlink_message_t copy;
    std::memcpy(&copy, &message, sizeof(copy));
    if (copy.magic == MAVLINK_STX) {
        // The checksum covers the flags, so the flag must be cleared before the checksum is
        // computed. The work is done on a copy, leaving the received message intact.
        copy.incompat_flags &= static_cast<uint8_t>(~MAVLINK_IFLAG_SIGNED);
        copy.checksum = mavlink_compute_message_checksum(&copy);
    }
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &copy);
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

uint64_t signatureTimestamp(const mavlink_message_t &message)
{
    return MAVLinkSigningDetail::readTimestamp(&message.signature[1]);
}

bool signOutgoing(mavlink_signing_t &signing, mavlink_message_t &message)
{
    if (message.magic != MAVLINK_STX) {
        return false;
    }
    // Timestamps must rise even when the clock stands still or steps back. With the clock at 500
    // and the record at 700, this message gets 700 and the next one 701.
    const uint64_t timestamp = std::max(currentTimestamp(), signing.timestamp);
    signing.timestamp = timestamp;
    if (!(message.incompat_flags & MAVLINK_IFLAG_SIGNED)) {
        // The signed flag is covered by the checksum.
        message.incompat_flags |= MAVLINK_IFLAG_SIGNED;
        message.checksum = mavlink_compute_message_checksum(&message);
        // The checksum is also kept behind the payload and in ck; all copies must match the new
        // value.
        uint8_t *payload = reinterpret_cast<uint8_t *>(_MAV_PAYLOAD_NON_CONST(&message));
        payload[message.len] = static_cast<uint8_t>(message.checksum & 0xFF);
        payload[message.len + 1] = static_cast<uint8_t>(message.checksum >> 8);
        message.ck[0] = payload[message.len];
        message.ck[1] = payload[message.len + 1];
    }
    // Link id and timestamp go in before the digest is taken, because it covers them.
    message.signature[0] = signing.link_id;
    MAVLinkSigningDetail::writeTimestamp(&message.signature[1], timestamp);
    const QByteArray digest = MAVLinkSigningDetail::messageDigest(signing.secret_key, sizeof(signing.secret_key), message);
    std::memcpy(&message.signature[7], digest.constData(), 6);
    signing.timestamp = timestamp + 1;
    return true;
}

void secureZero(void *data, size_t size)
{
    // Writes through a volatile pointer count as observable, so they are not dropped even when the
    // memory is never read again.
    volatile unsigned char *p = static_cast<volatile unsigned char *>(data);
    while (size--) {
        *p++ = 0;
    }
}

} // namespace MAVLinkSigning

// Returns the number of signature bytes written, 0 when the record is absent or outgoing signing
// is off. Unlike signOutgoing it does not read the clock: it uses the record's timestamp as it
// stands, then adds one.
uint8_t mavlink_sign_packet(mavlink_signing_t *signing, uint8_t signature[MAVLINK_SIGNATURE_BLOCK_LEN],
                            const uint8_t *header, uint8_t header_len, const uint8_t *packet, uint8_t packet_len,
                            const uint8_t crc[2])
{
    if (!signing || !(signing->flags & MAVLINK_SIGNING_FLAG_SIGN_OUTGOING)) {
        return 0;
    }
    signature[0] = signing->link_id;
    MAVLinkSigningDetail::writeTimestamp(&signature[1], signing->timestamp);
    signing->timestamp++;
    const QByteArray digest = MAVLinkSigningDetail::digest(signing->secret_key, sizeof(signing->secret_key), header,
                                                           header_len, packet, packet_len, crc, signature);
    std::memcpy(&signature[7], digest.constData(), 6);
    return MAVLINK_SIGNATURE_BLOCK_LEN;
}

bool mavlink_signature_check(mavlink_signing_t *signing, mavlink_signing_streams_t *signing_streams,
                             const mavlink_message_t *msg)
{
    // Without a record, signing is not set up on the channel and the message passes.
    if (!signing) {
        return true;
    }
    // The digest is checked before anything else, so a message with a wrong signature neither
    // takes a stream slot nor moves a timestamp.
    const QByteArray digest = MAVLinkSigningDetail::messageDigest(signing->secret_key, sizeof(signing->secret_key), *msg);
    if (std::memcmp(digest.constData(), &msg->signature[7], 6) != 0) {
        signing->last_status = MAVLINK_SIGNING_STATUS_BAD_SIGNATURE;
        return false;
    }
    if (!signing_streams) {
        signing->last_status = MAVLINK_SIGNING_STATUS_NO_STREAMS;
        return false;
    }
    const uint8_t linkId = msg->signature[0];
    const uint64_t timestamp = MAVLinkSigningDetail::readTimestamp(&msg->signature[1]);

    // Declared outside the loop because it is used afterwards: equal to count it means "not found"
    // and is also the index of the next free slot.
    uint16_t i = 0;
    const uint16_t count = std::min<uint16_t>(signing_streams->num_signing_streams, MAVLINK_MAX_SIGNING_STREAMS);
    for (; i < count; ++i) {
        const mavlink_signing_stream_t &stream = signing_streams->stream[i];
        // Link id is part of the identity, so one component heard over two links has two
        // independent timestamps.
        if (stream.sysid == msg->sysid && stream.compid == msg->compid && stream.link_id == linkId) {
            break;
        }
    }
    if (i == count) {
        if (count >= MAVLINK_MAX_SIGNING_STREAMS) {
            signing->last_status = MAVLINK_SIGNING_STATUS_TOO_MANY_STREAMS;
            return false;
        }
        // Adding on the left avoids unsigned underflow while the record's timestamp is small. With
        // the record at 10000000, a new stream may start at 4000000 but not at 3999999.
        if (timestamp + MAVLinkSigning::staleWindow < signing->timestamp) {
            signing->last_status = MAVLINK_SIGNING_STATUS_OLD_TIMESTAMP;
            return false;
        }
        mavlink_signing_stream_t &stream = signing_streams->stream[i];
        stream.link_id = linkId;
        stream.sysid = msg->sysid;
        stream.compid = msg->compid;
        std::memset(stream.timestamp_bytes, 0, sizeof(stream.timestamp_bytes));
        signing_streams->num_signing_streams = static_cast<uint16_t>(count + 1);
    } else if (MAVLinkSigningDetail::readTimestamp(signing_streams->stream[i].timestamp_bytes) >= timestamp) {
        // A known stream must strictly rise: after 700, another 700 is refused and 701 passes. The
        // 60 s window is not applied to it.
        signing->last_status = MAVLINK_SIGNING_STATUS_REPLAY;
        return false;
    }

    MAVLinkSigningDetail::writeTimestamp(signing_streams->stream[i].timestamp_bytes, timestamp);
    // Pulls the record up to the newest accepted time, never back, so later outgoing messages are
    // not stamped behind the peer.
    if (timestamp > signing->timestamp) {
        signing->timestamp = timestamp;
    }
    signing->last_status = MAVLINK_SIGNING_STATUS_OK;
    return true;
}
