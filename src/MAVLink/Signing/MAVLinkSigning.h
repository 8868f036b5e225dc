#pragma once

// MAVLink 2 message signing primitives of the station: the signing clock, the signature
// digest and its check, the accept-unsigned rules, the texts of signing failures and the
// re-serialisation of a received message without its signature.
//
// The station's signing differs from the published library in three ways: 64 streams per
// channel, 32-bit system ids in the stream entries, and the digest covers the header as the
// station packs it (with its own frame extensions).

#include "MAVLinkFrame.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

MOX_DECLARE_LOGGING_CATEGORY(MAVLinkSigningLog)

namespace MAVLinkSigning {

/// Length of a signing key in bytes.
constexpr int keyLength = 32;
/// 60 s in signing timestamp units (10 us): the window for new streams and the restart margin.
constexpr uint64_t staleWindow = 6000000;
/// Message ids of the accept-unsigned rules.
constexpr uint32_t heartbeatMessageId = 0;
constexpr uint32_t radioStatusMessageId = 109;
constexpr uint32_t statusTextMessageId = 253;

/// Signing clock: 10 us units since 2015-01-01 00:00:00 UTC, at millisecond resolution.
uint64_t currentTimestamp();

/// SHA-256 over the first 32 key bytes, the header as packed, the payload, the two
/// checksum bytes and the first 7 signature bytes (link id and timestamp). 32 bytes.
QByteArray computeSignature(QByteArrayView key, const mavlink_message_t &message);

/// True when the key has at least 32 bytes and the first 6 digest bytes equal the
/// message's signature.
bool verifySignature(QByteArrayView key, const mavlink_message_t &message);

/// Text of the last signature check on a channel; empty without a signing record.
QString signingStatusText(uint8_t channel);

/// Logs the last signing failure of a channel as a warning.
void logSigningFailure(uint8_t channel);

/// Rule while signing is on: only RADIO_STATUS is accepted unsigned.
bool acceptUnsignedRadioStatus(const mavlink_status_t *status, uint32_t msgid);

/// Rule while a signing change waits for the vehicle: HEARTBEAT, RADIO_STATUS and STATUSTEXT.
bool acceptUnsignedHandshake(const mavlink_status_t *status, uint32_t msgid);

/// The frame of a received message without its signature (a MAVLink 2 frame loses flag
/// 0x01 and gets a checksum that covers that); MAVLink 1 frames come back unchanged.
QByteArray unsignedMessageBytes(const mavlink_message_t &message);

/// 48-bit signature timestamp of a signed message.
uint64_t signatureTimestamp(const mavlink_message_t &message);

/// Signs a finalised MAVLink 2 message with the record's key for sending: timestamp = the
/// larger of the clock and the record's timestamp, record timestamp = that + 1. When the
/// message was finalised unsigned, flag 0x01 is set and its checksum computed again. The
/// caller holds the record's lock. False when the message cannot be signed (MAVLink 1).
bool signOutgoing(mavlink_signing_t &signing, mavlink_message_t &message);

/// Overwrites memory holding secrets in a way the compiler keeps.
void secureZero(void *data, size_t size);

} // namespace MAVLinkSigning
