/*
 * Finds MAVLink 1 and 2 frames in a byte stream, checks their checksum and signature, and builds
 * and serialises outgoing frames. One state machine exists in two forms, byte by byte and over a
 * buffer; both keep their position in a status and a message buffer, so a frame may be split
 * across calls, and a change to one form needs the same change in the other. Outgoing messages are
 * finalised first, which fixes header, sequence number, checksum and signature, and are then
 * copied out. The parse state has no lock of its own, while signing records are used under theirs.
 */
#include "MAVLinkFrame.h"
#include "MAVLinkMessageHelpers.h"
#include "MAVLinkTables.h"

#include <QtCore/QReadWriteLock>

#include <algorithm>
#include <atomic>
#include <cstring>

MOX_LOGGING_CATEGORY(MOXMAVLinkLog, "MAVLink.MOXMAVLink")

namespace MAVLinkFrameDetail {

// Channel tables: zero-filled at start, living for the whole run.
mavlink_status_t channelStatus[MAVLINK_COMM_NUM_BUFFERS];
// Holds the partly received frame of a channel between calls, paired by index with channelStatus.
mavlink_message_t channelBuffer[MAVLINK_COMM_NUM_BUFFERS];

// Atomic because mavlink_finalize_message_buffer counts refused messages here too, perhaps on
// another thread than the parser. The counter has eight bits and wraps from 255 to 0.
inline void incrementParseError(mavlink_status_t *status)
{
    std::atomic_ref<uint8_t>(status->parse_error).fetch_add(1, std::memory_order_relaxed);
}

// The acquire load pairs with a release store of the pointer, so a reader that sees the record
// also sees its contents. The const_cast is there because atomic_ref needs a non-const object.
// Callers load the pointer once and use that value for both the lock and the tests.
inline mavlink_signing_t *signingOf(const mavlink_status_t *status)
{
    return std::atomic_ref<mavlink_signing_t *>(const_cast<mavlink_status_t *>(status)->signing).load(std::memory_order_acquire);
}

// Takes the signing record's lock for writing when there is a record with a lock.
class SigningWriteGuard
{
public:
    // A null record or a record without a lock makes the guard do nothing. The lock pointer is
    // copied, so the destructor releases the same lock that was taken here.
    explicit SigningWriteGuard(mavlink_signing_t *signing)
        : _lock(signing ? signing->lock : nullptr)
    {
        if (_lock) {
            _lock->lockForWrite();
        }
    }
    ~SigningWriteGuard()
    {
        if (_lock) {
            _lock->unlock();
        }
    }
    // A copy would unlock a second time.
    SigningWriteGuard(const SigningWriteGuard &) = delete;
    SigningWriteGuard &operator=(const SigningWriteGuard &) = delete;

private:
    QReadWriteLock *_lock;
};

// The shared counterpart, for places that consult just the accept-unsigned callback; several
// channels with the same record can do so at once. Checking and creating signatures takes the
// write guard.
class SigningReadGuard
{
public:
    explicit SigningReadGuard(mavlink_signing_t *signing)
        : _lock(signing ? signing->lock : nullptr)
    {
        if (_lock) {
            _lock->lockForRead();
        }
    }
    ~SigningReadGuard()
    {
        if (_lock) {
            _lock->unlock();
        }
    }
    SigningReadGuard(const SigningReadGuard &) = delete;
    SigningReadGuard &operator=(const SigningReadGuard &) = delete;

private:
    QReadWriteLock *_lock;
};

// Needs a record that is not null. It is called with the record's lock held, so a callback must
// not lock the same record for writing. Without a callback unsigned messages are not accepted.
inline bool acceptsUnsigned(const mavlink_status_t *status, mavlink_signing_t *signing, uint32_t msgid)
{
    return signing->accept_unsigned_callback && signing->accept_unsigned_callback(status, msgid);
}

// The start byte is not part of the checksum, so the checksum is just initialised. The flag set
// here steers the later states, as a MAVLink 1 header is shorter. packet_idx is reset later, with
// the length byte.
inline void startFrame(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t magic)
{
    status->parse_state = MAVLINK_PARSE_STATE_GOT_STX;
    rxmsg->len = 0;
    rxmsg->magic = magic;
    if (magic == MAVLINK_STX_MAVLINK1) {
        status->flags |= MAVLINK_STATUS_FLAG_IN_MAVLINK1;
    } else {
        status->flags &= static_cast<uint8_t>(~MAVLINK_STATUS_FLAG_IN_MAVLINK1);
    }
    crc_init(&rxmsg->checksum);
}

// The payload state takes at least one byte, so a frame of length 0 must skip it; otherwise its
// first checksum byte would be stored as payload.
inline mavlink_parse_state_t stateAfterHeader(const mavlink_message_t *rxmsg)
{
    return rxmsg->len == 0 ? MAVLINK_PARSE_STATE_GOT_PAYLOAD : MAVLINK_PARSE_STATE_GOT_MSGID3;
}

// Checksum tables: crcTable[0] is the one-byte step of the X.25 checksum (the checksum is linear,
// so the step is (crc >> 8) ^ table[(crc ^ byte) & 0xFF]); crcTable[k] is the effect of a byte
// followed by k zero bytes, which lets eight bytes be taken in one step.
struct CrcTables {
    uint16_t table[8][256];
};

// Truncating to eight bits after the shift by 4 is part of the checksum's definition. For value 1,
// tmp becomes 0x11 and the result is 0x1100 ^ 0x88 ^ 0x01 = 0x1189.
constexpr uint16_t crcStepOfByte(uint8_t value)
{
    uint8_t tmp = value;
    tmp = static_cast<uint8_t>(tmp ^ (tmp << 4));
    return static_cast<uint16_t>((tmp << 8) ^ (tmp << 3) ^ (tmp >> 4));
}

constexpr CrcTables makeCrcTables()
{
    CrcTables tables{};
    for (int i = 0; i < 256; ++i) {
        tables.table[0][i] = crcStepOfByte(static_cast<uint8_t>(i));
    }
    // Each row is the row before it advanced by one zero byte, so the rows must be filled in
    // rising order.
    for (int k = 1; k < 8; ++k) {
        for (int i = 0; i < 256; ++i) {
            const uint16_t previous = tables.table[k - 1][i];
            tables.table[k][i] = static_cast<uint16_t>((previous >> 8) ^ tables.table[0][previous & 0xFF]);
        }
    }
    return tables;
}

// Built at compile time, so the tables are ready before any static initialiser could parse a
// frame.
constexpr CrcTables crcTables = makeCrcTables();

inline uint16_t crcByte(uint16_t crc, uint8_t value)
{
    return static_cast<uint16_t>((crc >> 8) ^ crcTables.table[0][(crc ^ value) & 0xFF]);
}

inline uint16_t crcBlock(uint16_t crc, const uint8_t *p, size_t length)
{
    const auto &t = crcTables.table;
    while (length >= 8) {
        // The 16-bit checksum mixes with the first two bytes only. Byte 0 still has seven bytes
        // after it and takes row 7, down to the last byte with row 0. Joining single bytes keeps
        // this independent of alignment and byte order.
        const uint16_t x = static_cast<uint16_t>(crc ^ (p[0] | (p[1] << 8)));
        crc = static_cast<uint16_t>(t[7][x & 0xFF] ^ t[6][x >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]]
                                    ^ t[1][p[6]] ^ t[0][p[7]]);
        p += 8;
        length -= 8;
    }
    // Takes the zero to seven bytes left over: 20 bytes are two blocks and four single steps.
    while (length--) {
        crc = crcByte(crc, *p++);
    }
    return crc;
}

} // namespace MAVLinkFrameDetail

// Continues from crcAccum, so data may come in pieces as long as each call gets the previous
// result. A length of 0 returns crcAccum unchanged.
uint16_t mavlink_crc_accumulate_block(uint16_t crcAccum, const uint8_t *data, size_t length)
{
    return MAVLinkFrameDetail::crcBlock(crcAccum, data, length);
}

// Gives null for a channel out of range, which callers must test before use. The finalise
// functions pass it on, and mavlink_finalize_message_buffer answers it with length 0.
mavlink_status_t *mavlink_get_channel_status(uint8_t chan)
{
    if (chan >= MAVLINK_COMM_NUM_BUFFERS) {
        qCWarning(MOXMAVLinkLog) << "mavlink_get_channel_status" << "Invalid Channel Number:" << chan;
        return nullptr;
    }
    return &MAVLinkFrameDetail::channelStatus[chan];
}

mavlink_message_t *mavlink_get_channel_buffer(uint8_t chan)
{
    if (chan >= MAVLINK_COMM_NUM_BUFFERS) {
        qCWarning(MOXMAVLinkLog) << "mavlink_get_channel_buffer" << "Invalid Channel Number:" << chan;
        return nullptr;
    }
    return &MAVLinkFrameDetail::channelBuffer[chan];
}

// Clears the whole status and not just the parser position: the counters, the transmit sequence
// and the signing pointers go too, so a signing channel needs its record attached again.
void mavlink_reset_channel_status(uint8_t chan)
{
    mavlink_status_t *status = mavlink_get_channel_status(chan);
    if (!status) {
        return;
    }
    *status = mavlink_status_t{};
    status->parse_state = MAVLINK_PARSE_STATE_IDLE;
}

uint8_t mavlink_frame_char_buffer(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t c,
                                  mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status)
{
    using namespace MAVLinkFrameDetail;

    // A state is named after what has already arrived, and its case handles the byte that comes
    // next: GOT_STX takes the length, GOT_PAYLOAD the first checksum byte. The result stays
    // incomplete until a case below ends the frame.
    status->msg_received = MAVLINK_FRAMING_INCOMPLETE;
    bool refused = false;

    switch (status->parse_state) {
    case MAVLINK_PARSE_STATE_UNINIT:
    case MAVLINK_PARSE_STATE_IDLE:
        // Bytes between frames are skipped without being counted as errors.
        if (c == MAVLINK_STX || c == MAVLINK_STX_MAVLINK1) {
            startFrame(rxmsg, status, c);
        }
        break;

    case MAVLINK_PARSE_STATE_GOT_STX:
        rxmsg->len = c;
        status->packet_idx = 0;
        crc_accumulate(c, &rxmsg->checksum);
        // MAVLink 1 has no flag bytes. Their fields are cleared, because the buffer still holds
        // those of the previous frame, and the next byte is taken as the sequence number.
        if (status->flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1) {
            rxmsg->incompat_flags = 0;
            rxmsg->compat_flags = 0;
            rxmsg->ext_target_system = 0;
            status->parse_state = MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS;
        } else {
            status->parse_state = MAVLINK_PARSE_STATE_GOT_LENGTH;
        }
        break;

    case MAVLINK_PARSE_STATE_GOT_LENGTH:
        rxmsg->incompat_flags = c;
        if (c & static_cast<uint8_t>(~MAVLINK_IFLAG_MASK)) {
            // Unknown incompatibility flag: the frame cannot be understood.
            status->parse_error++;
            status->msg_received = MAVLINK_FRAMING_INCOMPLETE;
            status->parse_state = MAVLINK_PARSE_STATE_IDLE;
            refused = true;
            break;
        }
        // With the flag set the field is filled after the message id. Without it the target of an
        // earlier frame would remain in the reused buffer.
        if (!(c & MAVLINK_IFLAG_TARGET32)) {
            rxmsg->ext_target_system = 0;
        }
        crc_accumulate(c, &rxmsg->checksum);
        status->parse_state = MAVLINK_PARSE_STATE_GOT_INCOMPAT_FLAGS;
        break;

    case MAVLINK_PARSE_STATE_GOT_INCOMPAT_FLAGS:
        rxmsg->compat_flags = c;
        crc_accumulate(c, &rxmsg->checksum);
        status->parse_state = MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS;
        break;

    case MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS:
        rxmsg->seq = c;
        crc_accumulate(c, &rxmsg->checksum);
        status->parse_state = MAVLINK_PARSE_STATE_GOT_SEQ;
        break;

    case MAVLINK_PARSE_STATE_GOT_SEQ:
        rxmsg->sysid = c;
        crc_accumulate(c, &rxmsg->checksum);
        // The flag announces three more system id bytes, low byte first: 0x01 0x02 0x00 0x00 is
        // system 513.
        status->parse_state = (rxmsg->incompat_flags & MAVLINK_IFLAG_SYSID32) ? MAVLINK_PARSE_STATE_SYSID_B1
                                                                              : MAVLINK_PARSE_STATE_GOT_SYSID;
        break;

    case MAVLINK_PARSE_STATE_SYSID_B1:
        rxmsg->sysid |= static_cast<uint32_t>(c) << 8;
        crc_accumulate(c, &rxmsg->checksum);
        status->parse_state = MAVLINK_PARSE_STATE_SYSID_B2;
        break;

    case MAVLINK_PARSE_STATE_SYSID_B2:
        rxmsg->sysid |= static_cast<uint32_t>(c) << 16;
        crc_accumulate(c, &rxmsg->checksum);
        status->parse_state = MAVLINK_PARSE_STATE_SYSID_B3;
        break;

    case MAVLINK_PARSE_STATE_SYSID_B3:
        rxmsg->sysid |= static_cast<uint32_t>(c) << 24;
        crc_accumulate(c, &rxmsg->checksum);
        status->parse_state = MAVLINK_PARSE_STATE_GOT_SYSID;
        break;

    case MAVLINK_PARSE_STATE_GOT_SYSID:
        rxmsg->compid = c;
        crc_accumulate(c, &rxmsg->checksum);
        status->parse_state = MAVLINK_PARSE_STATE_GOT_COMPID;
        break;

    case MAVLINK_PARSE_STATE_GOT_COMPID:
        // Assigns where the next two states OR, which clears the upper bytes of the previous id.
        // In MAVLink 1 this is the whole id.
        rxmsg->msgid = c;
        crc_accumulate(c, &rxmsg->checksum);
        if (status->flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1) {
            status->parse_state = stateAfterHeader(rxmsg);
        } else {
            status->parse_state = MAVLINK_PARSE_STATE_GOT_MSGID1;
        }
        break;

    case MAVLINK_PARSE_STATE_GOT_MSGID1:
        rxmsg->msgid |= static_cast<uint32_t>(c) << 8;
        crc_accumulate(c, &rxmsg->checksum);
        status->parse_state = MAVLINK_PARSE_STATE_GOT_MSGID2;
        break;

    case MAVLINK_PARSE_STATE_GOT_MSGID2:
        rxmsg->msgid |= static_cast<uint32_t>(c) << 16;
        crc_accumulate(c, &rxmsg->checksum);
        // The extended target is the last part of the header, between message id and payload.
        status->parse_state = (rxmsg->incompat_flags & MAVLINK_IFLAG_TARGET32) ? MAVLINK_PARSE_STATE_TARGET_B0
                                                                               : stateAfterHeader(rxmsg);
        break;

    case MAVLINK_PARSE_STATE_TARGET_B0:
        rxmsg->ext_target_system = c;
        crc_accumulate(c, &rxmsg->checksum);
        status->parse_state = MAVLINK_PARSE_STATE_TARGET_B1;
        break;

    case MAVLINK_PARSE_STATE_TARGET_B1:
        rxmsg->ext_target_system |= static_cast<uint32_t>(c) << 8;
        crc_accumulate(c, &rxmsg->checksum);
        status->parse_state = MAVLINK_PARSE_STATE_TARGET_B2;
        break;

    case MAVLINK_PARSE_STATE_TARGET_B2:
        rxmsg->ext_target_system |= static_cast<uint32_t>(c) << 16;
        crc_accumulate(c, &rxmsg->checksum);
        status->parse_state = MAVLINK_PARSE_STATE_TARGET_B3;
        break;

    case MAVLINK_PARSE_STATE_TARGET_B3:
        rxmsg->ext_target_system |= static_cast<uint32_t>(c) << 24;
        crc_accumulate(c, &rxmsg->checksum);
        status->parse_state = stateAfterHeader(rxmsg);
        break;

    case MAVLINK_PARSE_STATE_GOT_MSGID3: {
        uint8_t *payload = reinterpret_cast<uint8_t *>(_MAV_PAYLOAD_NON_CONST(rxmsg));
        // stateAfterHeader lets a frame in here only with a length above 0, so storing before
        // comparing is correct.
        payload[status->packet_idx++] = c;
        crc_accumulate(c, &rxmsg->checksum);
        if (status->packet_idx >= rxmsg->len) {
            status->parse_state = MAVLINK_PARSE_STATE_GOT_PAYLOAD;
        }
        break;
    }

    case MAVLINK_PARSE_STATE_GOT_PAYLOAD: {
        const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(rxmsg->msgid);
        rxmsg->ck[0] = c;
        if (!entry) {
            // Unknown message: its checksum cannot be checked, the frame ends as a bad one.
            status->parse_state = MAVLINK_PARSE_STATE_GOT_BAD_CRC1;
            break;
        }
        // crc_extra is a byte derived from the message definition and is not transmitted. Two
        // sides with different definitions of a message therefore disagree on the checksum.
        crc_accumulate(entry->crc_extra, &rxmsg->checksum);
        // The low checksum byte comes first. After a mismatch the second byte is still taken, so
        // the frame ends at its proper place.
        status->parse_state = (c != (rxmsg->checksum & 0xFF)) ? MAVLINK_PARSE_STATE_GOT_BAD_CRC1
                                                               : MAVLINK_PARSE_STATE_GOT_CRC1;
        // The buffer is reused, so without this the tail of an earlier, longer payload would show
        // up as field values. With 20 bytes received of at most 28, bytes 20 to 27 are cleared;
        // len stays 20.
        if (status->packet_idx < entry->max_msg_len) {
            // A MAVLink 2 payload arrives without its trailing zeros: put them back.
            std::memset(_MAV_PAYLOAD_NON_CONST(rxmsg) + status->packet_idx, 0, entry->max_msg_len - status->packet_idx);
        }
        break;
    }

    case MAVLINK_PARSE_STATE_GOT_CRC1:
    case MAVLINK_PARSE_STATE_GOT_BAD_CRC1:
        if (status->parse_state == MAVLINK_PARSE_STATE_GOT_BAD_CRC1 || c != (rxmsg->checksum >> 8)) {
            status->msg_received = MAVLINK_FRAMING_BAD_CRC;
        } else {
            status->msg_received = MAVLINK_FRAMING_OK;
        }
        rxmsg->ck[1] = c;
        if (rxmsg->incompat_flags & MAVLINK_IFLAG_SIGNED) {
            status->signature_wait = MAVLINK_SIGNATURE_BLOCK_LEN;
            // A bad checksum is reported at this byte, and a caller that does not reset the state
            // has the signature swallowed next. For a good one the result is held back until the
            // signature has been checked.
            if (status->msg_received == MAVLINK_FRAMING_BAD_CRC) {
                status->parse_state = MAVLINK_PARSE_STATE_BAD_CRC_SIGNATURE_WAIT;
            } else {
                status->msg_received = MAVLINK_FRAMING_INCOMPLETE;
                status->parse_state = MAVLINK_PARSE_STATE_SIGNATURE_WAIT;
            }
        } else {
            mavlink_signing_t *signing = signingOf(status);
            if (signing) {
                SigningReadGuard guard(signing);
                // On a channel with a signing record an unsigned frame needs the callback's
                // consent. A bad checksum keeps its own result, so the caller can tell the two
                // apart.
                if (!acceptsUnsigned(status, signing, rxmsg->msgid) && status->msg_received != MAVLINK_FRAMING_BAD_CRC) {
                    status->msg_received = MAVLINK_FRAMING_BAD_SIGNATURE;
                }
            }
            status->parse_state = MAVLINK_PARSE_STATE_IDLE;
            if (r_message) {
                std::memcpy(r_message, rxmsg, sizeof(mavlink_message_t));
            }
        }
        break;

    case MAVLINK_PARSE_STATE_SIGNATURE_WAIT:
    case MAVLINK_PARSE_STATE_BAD_CRC_SIGNATURE_WAIT:
        // signature_wait counts down while the index counts up: with a block of 13 bytes, a wait
        // of 13 writes index 0 and a wait of 1 writes index 12.
        rxmsg->signature[MAVLINK_SIGNATURE_BLOCK_LEN - status->signature_wait] = c;
        status->signature_wait--;
        if (status->signature_wait == 0) {
            if (status->parse_state == MAVLINK_PARSE_STATE_BAD_CRC_SIGNATURE_WAIT) {
                status->msg_received = MAVLINK_FRAMING_BAD_CRC;
            } else {
                mavlink_signing_t *signing = signingOf(status);
                bool sigOk;
                {
                    // Held for writing around the check and the callback, and released before the
                    // result is stored.
                    SigningWriteGuard guard(signing);
                    sigOk = mavlink_signature_check(signing, status->signing_streams, rxmsg);
                    // A frame whose signature does not verify is treated like an unsigned one: the
                    // callback may still accept its message id.
                    if (!sigOk && signing && acceptsUnsigned(status, signing, rxmsg->msgid)) {
                        sigOk = true;
                    }
                }
                status->msg_received = sigOk ? MAVLINK_FRAMING_OK : MAVLINK_FRAMING_BAD_SIGNATURE;
            }
            status->parse_state = MAVLINK_PARSE_STATE_IDLE;
            if (r_message) {
                std::memcpy(r_message, rxmsg, sizeof(mavlink_message_t));
            }
        }
        break;

    default:
        // A corrupted state: start over.
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
        break;
    }

    if (!refused && status->msg_received == MAVLINK_FRAMING_OK) {
        status->current_rx_seq = rxmsg->seq;
        // The first good frame clears the drop count, so whatever came before it is not held
        // against the link.
        if (status->packet_rx_success_count == 0) {
            status->packet_rx_drop_count = 0;
        }
        status->packet_rx_success_count++;
    }

    if (r_message) {
        r_message->len = rxmsg->len;
    }
    if (r_mavlink_status) {
        r_mavlink_status->parse_state = status->parse_state;
        r_mavlink_status->packet_idx = status->packet_idx;
        // Hands out the sequence number expected next and not the one just received; the cast
        // wraps 255 to 0.
        r_mavlink_status->current_rx_seq = static_cast<uint8_t>(status->current_rx_seq + 1);
        r_mavlink_status->packet_rx_success_count = status->packet_rx_success_count;
        r_mavlink_status->packet_rx_drop_count = status->parse_error;
        r_mavlink_status->flags = status->flags;
    }
    // Cleared after it was handed out as the drop count, so each call reports just the errors
    // added since the call before.
    status->parse_error = 0;

    // The caller's copy gets the checksum as received in place of the computed one.
    // mavlink_msg_to_send_buffer writes that field, so a frame of an unknown message type can be
    // passed on with its own checksum.
    if (status->msg_received == MAVLINK_FRAMING_BAD_CRC && r_message) {
        r_message->checksum = static_cast<uint16_t>(rxmsg->ck[0] | (rxmsg->ck[1] << 8));
    }

    return status->msg_received;
}

uint8_t mavlink_parse_char_framing(uint8_t chan, uint8_t c, mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status)
{
    mavlink_status_t *status = mavlink_get_channel_status(chan);
    if (!status) {
        return MAVLINK_FRAMING_INCOMPLETE;
    }
    mavlink_message_t *rxmsg = &MAVLinkFrameDetail::channelBuffer[chan];
    const uint8_t result = mavlink_frame_char_buffer(rxmsg, status, c, r_message, r_mavlink_status);
    if (result == MAVLINK_FRAMING_BAD_CRC || result == MAVLINK_FRAMING_BAD_SIGNATURE) {
        // Counted after the byte parser has cleared the counter, so the error appears in the
        // status handed out with the next byte.
        MAVLinkFrameDetail::incrementParseError(status);
        status->msg_received = MAVLINK_FRAMING_INCOMPLETE;
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
        if (c == MAVLINK_STX) {
            // The byte that ended a bad frame may be the start of the next one.
            MAVLinkFrameDetail::startFrame(rxmsg, status, c);
        }
    }
    return result;
}

// Reports rejected frames as incomplete. r_message may hold the rejected frame all the same, so go
// by the result before using it. Callers that want to see such frames use
// mavlink_parse_char_framing.
uint8_t mavlink_parse_char(uint8_t chan, uint8_t c, mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status)
{
    const uint8_t result = mavlink_parse_char_framing(chan, c, r_message, r_mavlink_status);
    if (result == MAVLINK_FRAMING_BAD_CRC || result == MAVLINK_FRAMING_BAD_SIGNATURE) {
        return MAVLINK_FRAMING_INCOMPLETE;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Bulk parsing: the byte parser's state machine run over a whole buffer, with the header,
// payload and signature taken in blocks when they are at hand.

size_t mavlink_frame_buffer_next(mavlink_message_t *rxmsg, mavlink_status_t *status, const uint8_t *data, size_t length,
                                 uint8_t *framing, mavlink_message_t *r_rejected)
{
    using namespace MAVLinkFrameDetail;

    *framing = MAVLINK_FRAMING_INCOMPLETE;
    // One call stops at the end of the first frame, good or rejected, and returns the number of
    // bytes used. The caller goes on from there until the buffer is used up. Empty input is the
    // one case that returns 0, so such a loop makes progress.
    if (length == 0) {
        return 0;
    }

    const uint8_t *p = data;
    const uint8_t *const end = data + length;
    uint8_t *const payload = reinterpret_cast<uint8_t *>(_MAV_PAYLOAD_NON_CONST(rxmsg));
    // Checksum and state live in locals during the loop and are written back after it. Code inside
    // the loop that hands rxmsg to others must store the checksum first.
    uint16_t crc = rxmsg->checksum;
    uint32_t state = status->parse_state;
    uint8_t result = MAVLINK_FRAMING_INCOMPLETE;

    while (p < end && result == MAVLINK_FRAMING_INCOMPLETE) {
        switch (state) {
        case MAVLINK_PARSE_STATE_UNINIT:
        case MAVLINK_PARSE_STATE_IDLE: {
            while (p < end && *p != MAVLINK_STX && *p != MAVLINK_STX_MAVLINK1) {
                ++p;
            }
            if (p == end) {
                break;
            }
            const uint8_t c = *p++;
            rxmsg->len = 0;
            rxmsg->magic = c;
            if (c == MAVLINK_STX_MAVLINK1) {
                status->flags |= MAVLINK_STATUS_FLAG_IN_MAVLINK1;
            } else {
                status->flags &= static_cast<uint8_t>(~MAVLINK_STATUS_FLAG_IN_MAVLINK1);
            }
            // startFrame would set rxmsg->checksum, which the local value overwrites after the
            // loop, so its steps are repeated here on the local.
            crc = X25_INIT_CRC;
            state = MAVLINK_PARSE_STATE_GOT_STX;
            break;
        }

        case MAVLINK_PARSE_STATE_GOT_STX: {
            const size_t available = static_cast<size_t>(end - p);
            if (!(status->flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1)) {
                // With a single byte at hand the flags are not known yet. The shortest header does
                // not fit then either, so the byte path below takes over.
                const uint8_t incompat = available >= 2 ? p[1] : 0xFF;
                // Nine bytes follow the start byte: length, two flag bytes, sequence, system,
                // component and three of message id. With both extensions the header takes 16.
                const size_t headerLength = 9 + ((incompat & MAVLINK_IFLAG_SYSID32) ? 3 : 0) + ((incompat & MAVLINK_IFLAG_TARGET32) ? 4 : 0);
                // An unknown flag also goes to the byte path, so the frame is abandoned in one
                // place, the GOT_LENGTH state.
                if (!(incompat & static_cast<uint8_t>(~MAVLINK_IFLAG_MASK)) && available >= headerLength) {
                    // The whole header is at hand: read it in one go.
                    rxmsg->len = p[0];
                    status->packet_idx = 0;
                    rxmsg->incompat_flags = incompat;
                    rxmsg->compat_flags = p[2];
                    rxmsg->seq = p[3];
                    const uint8_t *q = p + 4;
                    uint32_t sysid = *q++;
                    if (incompat & MAVLINK_IFLAG_SYSID32) {
                        sysid |= (static_cast<uint32_t>(q[0]) << 8) | (static_cast<uint32_t>(q[1]) << 16) | (static_cast<uint32_t>(q[2]) << 24);
                        q += 3;
                    }
                    rxmsg->sysid = sysid;
                    rxmsg->compid = *q++;
                    rxmsg->msgid = static_cast<uint32_t>(q[0]) | (static_cast<uint32_t>(q[1]) << 8) | (static_cast<uint32_t>(q[2]) << 16);
                    q += 3;
                    if (incompat & MAVLINK_IFLAG_TARGET32) {
                        rxmsg->ext_target_system = static_cast<uint32_t>(q[0]) | (static_cast<uint32_t>(q[1]) << 8)
                                                   | (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[3]) << 24);
                        q += 4;
                    } else {
                        rxmsg->ext_target_system = 0;
                    }
                    // Taken while p still points at the length byte; q is exactly headerLength
                    // bytes further on.
                    crc = crcBlock(crc, p, headerLength);
                    p = q;
                    state = stateAfterHeader(rxmsg);
                    break;
                }
            } else if (available >= 5) {
                // The five bytes after a MAVLink 1 start byte are length, sequence, system,
                // component and message id.
                rxmsg->len = p[0];
                status->packet_idx = 0;
                rxmsg->incompat_flags = 0;
                rxmsg->compat_flags = 0;
                rxmsg->ext_target_system = 0;
                rxmsg->seq = p[1];
                rxmsg->sysid = p[2];
                rxmsg->compid = p[3];
                rxmsg->msgid = p[4];
                crc = crcBlock(crc, p, 5);
                p += 5;
                state = stateAfterHeader(rxmsg);
                break;
            }
            // Byte by byte.
            const uint8_t c = *p++;
            rxmsg->len = c;
            status->packet_idx = 0;
            crc = crcByte(crc, c);
            if (status->flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1) {
                rxmsg->incompat_flags = 0;
                rxmsg->compat_flags = 0;
                rxmsg->ext_target_system = 0;
                state = MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS;
            } else {
                state = MAVLINK_PARSE_STATE_GOT_LENGTH;
            }
            break;
        }

        case MAVLINK_PARSE_STATE_GOT_LENGTH: {
            const uint8_t c = *p++;
            rxmsg->incompat_flags = c;
            if (c & static_cast<uint8_t>(~MAVLINK_IFLAG_MASK)) {
                // Unknown incompatibility flag: the frame is abandoned at this byte.
                state = MAVLINK_PARSE_STATE_IDLE;
                break;
            }
            if (!(c & MAVLINK_IFLAG_TARGET32)) {
                rxmsg->ext_target_system = 0;
            }
            crc = crcByte(crc, c);
            state = MAVLINK_PARSE_STATE_GOT_INCOMPAT_FLAGS;
            break;
        }

        case MAVLINK_PARSE_STATE_GOT_INCOMPAT_FLAGS:
            rxmsg->compat_flags = *p;
            crc = crcByte(crc, *p++);
            state = MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS;
            break;

        case MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS:
            rxmsg->seq = *p;
            crc = crcByte(crc, *p++);
            state = MAVLINK_PARSE_STATE_GOT_SEQ;
            break;

        case MAVLINK_PARSE_STATE_GOT_SEQ:
            rxmsg->sysid = *p;
            crc = crcByte(crc, *p++);
            state = (rxmsg->incompat_flags & MAVLINK_IFLAG_SYSID32) ? MAVLINK_PARSE_STATE_SYSID_B1 : MAVLINK_PARSE_STATE_GOT_SYSID;
            break;

        case MAVLINK_PARSE_STATE_SYSID_B1:
        case MAVLINK_PARSE_STATE_SYSID_B2:
        case MAVLINK_PARSE_STATE_SYSID_B3: {
            // Relies on the three states having consecutive values: B1 shifts by 8, B2 by 16 and
            // B3 by 24.
            const unsigned shift = 8 * (state - MAVLINK_PARSE_STATE_SYSID_B1 + 1);
            rxmsg->sysid |= static_cast<uint32_t>(*p) << shift;
            crc = crcByte(crc, *p++);
            state = (state == MAVLINK_PARSE_STATE_SYSID_B3) ? MAVLINK_PARSE_STATE_GOT_SYSID : state + 1;
            break;
        }

        case MAVLINK_PARSE_STATE_GOT_SYSID:
            rxmsg->compid = *p;
            crc = crcByte(crc, *p++);
            state = MAVLINK_PARSE_STATE_GOT_COMPID;
            break;

        case MAVLINK_PARSE_STATE_GOT_COMPID:
            rxmsg->msgid = *p;
            crc = crcByte(crc, *p++);
            state = (status->flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1) ? stateAfterHeader(rxmsg) : MAVLINK_PARSE_STATE_GOT_MSGID1;
            break;

        case MAVLINK_PARSE_STATE_GOT_MSGID1:
            rxmsg->msgid |= static_cast<uint32_t>(*p) << 8;
            crc = crcByte(crc, *p++);
            state = MAVLINK_PARSE_STATE_GOT_MSGID2;
            break;

        case MAVLINK_PARSE_STATE_GOT_MSGID2:
            rxmsg->msgid |= static_cast<uint32_t>(*p) << 16;
            crc = crcByte(crc, *p++);
            state = (rxmsg->incompat_flags & MAVLINK_IFLAG_TARGET32) ? MAVLINK_PARSE_STATE_TARGET_B0 : stateAfterHeader(rxmsg);
            break;

        case MAVLINK_PARSE_STATE_TARGET_B0:
            rxmsg->ext_target_system = *p;
            crc = crcByte(crc, *p++);
            state = MAVLINK_PARSE_STATE_TARGET_B1;
            break;

        case MAVLINK_PARSE_STATE_TARGET_B1:
        case MAVLINK_PARSE_STATE_TARGET_B2:
        case MAVLINK_PARSE_STATE_TARGET_B3: {
            // Counted from B0, which has its own case, so B1 again shifts by 8.
            const unsigned shift = 8 * (state - MAVLINK_PARSE_STATE_TARGET_B0);
            rxmsg->ext_target_system |= static_cast<uint32_t>(*p) << shift;
            crc = crcByte(crc, *p++);
            state = (state == MAVLINK_PARSE_STATE_TARGET_B3) ? stateAfterHeader(rxmsg) : state + 1;
            break;
        }

        case MAVLINK_PARSE_STATE_GOT_MSGID3: {
            // The payload, as much of it as is at hand.
            size_t count = 1;
            // With a length of 40, 10 bytes stored and 12 at hand, 12 are copied and the state
            // stays; the next call continues at 22. The count of 1 remains only if the index has
            // already reached the length, and it keeps the loop moving.
            if (status->packet_idx < rxmsg->len) {
                count = std::min<size_t>(static_cast<size_t>(rxmsg->len - status->packet_idx), static_cast<size_t>(end - p));
            }
            std::memcpy(payload + status->packet_idx, p, count);
            crc = crcBlock(crc, p, count);
            p += count;
            status->packet_idx = static_cast<uint8_t>(status->packet_idx + count);
            if (status->packet_idx >= rxmsg->len) {
                state = MAVLINK_PARSE_STATE_GOT_PAYLOAD;
            }
            break;
        }

        case MAVLINK_PARSE_STATE_GOT_PAYLOAD: {
            const uint8_t c = *p++;
            const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(rxmsg->msgid);
            rxmsg->ck[0] = c;
            // As in the byte parser, an unknown message still takes its second checksum byte
            // before it ends as a bad frame.
            if (!entry) {
                state = MAVLINK_PARSE_STATE_GOT_BAD_CRC1;
                break;
            }
            crc = crcByte(crc, entry->crc_extra);
            state = (c != (crc & 0xFF)) ? MAVLINK_PARSE_STATE_GOT_BAD_CRC1 : MAVLINK_PARSE_STATE_GOT_CRC1;
            if (status->packet_idx < entry->max_msg_len) {
                std::memset(payload + status->packet_idx, 0, entry->max_msg_len - status->packet_idx);
            }
            break;
        }

        case MAVLINK_PARSE_STATE_GOT_CRC1:
        case MAVLINK_PARSE_STATE_GOT_BAD_CRC1: {
            const uint8_t c = *p++;
            // The second byte matters only if the first one matched.
            const bool good = state == MAVLINK_PARSE_STATE_GOT_CRC1 && c == (crc >> 8);
            rxmsg->ck[1] = c;
            if (rxmsg->incompat_flags & MAVLINK_IFLAG_SIGNED) {
                status->signature_wait = MAVLINK_SIGNATURE_BLOCK_LEN;
                if (good) {
                    state = MAVLINK_PARSE_STATE_SIGNATURE_WAIT;
                } else {
                    // The frame ends here as a bad one; its signature bytes are not awaited.
                    state = MAVLINK_PARSE_STATE_BAD_CRC_SIGNATURE_WAIT;
                    // The code after the loop sets the parser to idle, so signature bytes that
                    // follow are scanned like any other input for a start byte.
                    result = MAVLINK_FRAMING_BAD_CRC;
                }
                break;
            }
            result = good ? MAVLINK_FRAMING_OK : MAVLINK_FRAMING_BAD_CRC;
            if (mavlink_signing_t *signing = signingOf(status)) {
                SigningReadGuard guard(signing);
                // The same rule as in the byte parser: consent of the callback for unsigned
                // frames, with a bad checksum taking precedence.
                if (!acceptsUnsigned(status, signing, rxmsg->msgid) && result != MAVLINK_FRAMING_BAD_CRC) {
                    result = MAVLINK_FRAMING_BAD_SIGNATURE;
                }
            }
            state = MAVLINK_PARSE_STATE_IDLE;
            break;
        }

        case MAVLINK_PARSE_STATE_SIGNATURE_WAIT:
        case MAVLINK_PARSE_STATE_BAD_CRC_SIGNATURE_WAIT: {
            uint8_t wait = status->signature_wait;
            // A wait above the block length would place the copy before the signature field, and a
            // wait of 0 would have a signature checked without a byte received.
            if (wait == 0 || wait > MAVLINK_SIGNATURE_BLOCK_LEN) {
                // A corrupted status: start over.
                ++p;
                state = MAVLINK_PARSE_STATE_IDLE;
                break;
            }
            const size_t count = std::min<size_t>(wait, static_cast<size_t>(end - p));
            std::memcpy(rxmsg->signature + (MAVLINK_SIGNATURE_BLOCK_LEN - wait), p, count);
            p += count;
            wait = static_cast<uint8_t>(wait - count);
            status->signature_wait = wait;
            // The rest comes with a later call, which resumes from signature_wait.
            if (wait != 0) {
                break;
            }
            if (state == MAVLINK_PARSE_STATE_BAD_CRC_SIGNATURE_WAIT) {
                result = MAVLINK_FRAMING_BAD_CRC;
            } else {
                // The signature check is given rxmsg, so the checksum must be moved there from the
                // local first.
                rxmsg->checksum = crc;
                mavlink_signing_t *signing = signingOf(status);
                bool signatureOk;
                {
                    SigningWriteGuard guard(signing);
                    signatureOk = mavlink_signature_check(signing, status->signing_streams, rxmsg);
                    // Runs under the write lock, as the check itself does, so both see the same
                    // signing record.
                    if (!signatureOk && signing && acceptsUnsigned(status, signing, rxmsg->msgid)) {
                        signatureOk = true;
                    }
                }
                result = signatureOk ? MAVLINK_FRAMING_OK : MAVLINK_FRAMING_BAD_SIGNATURE;
            }
            state = MAVLINK_PARSE_STATE_IDLE;
            break;
        }

        default:
            // A corrupted state: start over.
            ++p;
            state = MAVLINK_PARSE_STATE_IDLE;
            break;
        }
    }

    rxmsg->checksum = crc;
    // Cleared before the rejection branch below counts, so a rejected frame leaves its one error
    // to be read after the call.
    status->parse_error = 0;
    status->msg_received = result;
    status->parse_state = static_cast<mavlink_parse_state_t>(state);
    *framing = result;

    if (result == MAVLINK_FRAMING_OK) {
        status->current_rx_seq = rxmsg->seq;
        if (status->packet_rx_success_count == 0) {
            status->packet_rx_drop_count = 0;
        }
        status->packet_rx_success_count++;
    } else if (result != MAVLINK_FRAMING_INCOMPLETE) {
        // A rejected frame: handed out as a copy, counted, and the parser starts over; the byte
        // that ended it may be the start of the next frame.
        if (r_rejected) {
            // Copied before the restart below, which overwrites length, start byte and checksum in
            // rxmsg.
            std::memcpy(r_rejected, rxmsg, sizeof(mavlink_message_t));
            if (result == MAVLINK_FRAMING_BAD_CRC) {
                // As in the byte parser, the copy carries the received checksum, so it can be
                // forwarded unchanged.
                r_rejected->checksum = static_cast<uint16_t>(rxmsg->ck[0] | (rxmsg->ck[1] << 8));
            }
        }
        incrementParseError(status);
        status->msg_received = MAVLINK_FRAMING_INCOMPLETE;
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
        // p[-1] is within the buffer, because a result is set only after at least one byte of this
        // call was taken.
        if (p[-1] == MAVLINK_STX) {
            startFrame(rxmsg, status, MAVLINK_STX);
        }
    }
    return static_cast<size_t>(p - data);
}

// Writes the header, start byte included, and returns its length: 6 for MAVLink 1 and 10 to 17 for
// MAVLink 2, so buf needs room for 17. It returns 0 when an id does not fit the single byte
// MAVLink 1 has for it; callers must treat that as nothing to send.
uint8_t MAVLinkFrameHeaderPack(uint8_t *buf, const mavlink_message_t *msg)
{
    buf[0] = msg->magic;
    buf[1] = msg->len;
    if (msg->magic == MAVLINK_STX_MAVLINK1) {
        if (msg->sysid > 255 || msg->ext_target_system > 255 || msg->msgid > 255) {
            return 0;
        }
        buf[2] = msg->seq;
        buf[3] = static_cast<uint8_t>(msg->sysid);
        buf[4] = msg->compid;
        buf[5] = static_cast<uint8_t>(msg->msgid);
        return 6;
    }
    uint8_t n = 2;
    buf[n++] = msg->incompat_flags;
    buf[n++] = msg->compat_flags;
    buf[n++] = msg->seq;
    buf[n++] = static_cast<uint8_t>(msg->sysid);
    // The flag decides and not the value, so the flags must be set before packing, as
    // mavlink_finalize_message_buffer does. Without the flag just the low byte of the id is
    // written.
    if (msg->incompat_flags & MAVLINK_IFLAG_SYSID32) {
        buf[n++] = static_cast<uint8_t>(msg->sysid >> 8);
        buf[n++] = static_cast<uint8_t>(msg->sysid >> 16);
        buf[n++] = static_cast<uint8_t>(msg->sysid >> 24);
    }
    buf[n++] = msg->compid;
    buf[n++] = static_cast<uint8_t>(msg->msgid);
    buf[n++] = static_cast<uint8_t>(msg->msgid >> 8);
    buf[n++] = static_cast<uint8_t>(msg->msgid >> 16);
    if (msg->incompat_flags & MAVLINK_IFLAG_TARGET32) {
        buf[n++] = static_cast<uint8_t>(msg->ext_target_system);
        buf[n++] = static_cast<uint8_t>(msg->ext_target_system >> 8);
        buf[n++] = static_cast<uint8_t>(msg->ext_target_system >> 16);
        buf[n++] = static_cast<uint8_t>(msg->ext_target_system >> 24);
    }
    return n;
}

// Cuts trailing zeros, which the receiver puts back: the bytes 5 0 7 0 0 give 3. At least one byte
// is kept, so eight zero bytes give 1, while a length of 0 stays 0.
uint8_t mavlink_trim_payload_length(const char *payload, uint8_t length)
{
    while (length > 1 && payload[length - 1] == 0) {
        length--;
    }
    return length;
}

// Works the checksum out afresh from the message's own fields and leaves msg unchanged. For an id
// without a table entry a crc_extra of 0 is used.
uint16_t mavlink_compute_message_checksum(const mavlink_message_t *msg)
{
    uint8_t header[MAVLINK_MAX_HEADER_LEN];
    const uint8_t headerLength = MAVLinkFrameHeaderPack(header, msg);
    uint16_t checksum = X25_INIT_CRC;
    // A refused header has length 0, and subtracting 1 from that would give a wrong byte count.
    // The start byte is left out, as in the parser.
    if (headerLength > 1) {
        crc_accumulate_buffer(&checksum, reinterpret_cast<const char *>(header + 1), headerLength - 1);
    }
    crc_accumulate_buffer(&checksum, _MAV_PAYLOAD(msg), msg->len);
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msg->msgid);
    crc_accumulate(entry ? entry->crc_extra : 0, &checksum);
    return checksum;
}

uint16_t mavlink_finalize_message_buffer(mavlink_message_t *msg, uint32_t system_id, uint8_t component_id,
                                         mavlink_status_t *status, uint8_t min_length, uint8_t length,
                                         uint8_t crc_extra, uint32_t target_system)
{
    if (!status || !msg) {
        return 0;
    }
    mavlink_signing_t *signing = MAVLinkFrameDetail::signingOf(status);
    // Held until the function returns, so for senders that share a record, reading its flags,
    // taking a sequence number and signing form one step.
    MAVLinkFrameDetail::SigningWriteGuard guard(signing);

    const bool mavlink1 = (status->flags & MAVLINK_STATUS_FLAG_OUT_MAVLINK1) != 0;
    const bool signFrame = !mavlink1 && signing && (signing->flags & MAVLINK_SIGNING_FLAG_SIGN_OUTGOING);

    if (mavlink1) {
        // Refused before any field of msg is touched; the caller sees length 0 and the channel
        // counts an error.
        if (system_id > 255 || target_system > 255 || msg->msgid > 255) {
            MAVLinkFrameDetail::incrementParseError(status);
            return 0;
        }
        msg->magic = MAVLINK_STX_MAVLINK1;
        // MAVLink 1 cannot carry extension fields, so it sends the length without them and does
        // not trim.
        msg->len = min_length;
    } else {
        msg->magic = MAVLINK_STX;
        msg->len = mavlink_trim_payload_length(_MAV_PAYLOAD(msg), length);
    }
    msg->sysid = system_id;
    msg->compid = component_id;
    msg->incompat_flags = 0;
    msg->ext_target_system = 0;
    // All flags must be set before the header is packed, since they decide its length and are
    // covered by checksum and signature.
    if (signFrame) {
        msg->incompat_flags |= MAVLINK_IFLAG_SIGNED;
    }
    if (!mavlink1) {
        // Small ids keep the ordinary header: system 200 needs no flag, system 300 adds three
        // bytes.
        if (system_id > 255) {
            msg->incompat_flags |= MAVLINK_IFLAG_SYSID32;
        }
        if (target_system > 255) {
            msg->incompat_flags |= MAVLINK_IFLAG_TARGET32;
            msg->ext_target_system = target_system;
        }
    }
    msg->compat_flags = 0;
    // Takes the old value and advances the counter in one step, so two threads on a channel do not
    // get the same number. It wraps from 255 to 0.
    msg->seq = std::atomic_ref<uint8_t>(status->current_tx_seq).fetch_add(1, std::memory_order_relaxed);

    uint8_t header[MAVLINK_MAX_HEADER_LEN];
    const uint8_t headerLength = MAVLinkFrameHeaderPack(header, msg);

    uint16_t checksum = X25_INIT_CRC;
    // The header length cannot be 0 here, because ids too large for MAVLink 1 were turned away
    // above.
    crc_accumulate_buffer(&checksum, reinterpret_cast<const char *>(header + 1), headerLength - 1);
    crc_accumulate_buffer(&checksum, _MAV_PAYLOAD(msg), msg->len);
    crc_accumulate(crc_extra, &checksum);
    msg->checksum = checksum;
    uint8_t *payload = reinterpret_cast<uint8_t *>(_MAV_PAYLOAD_NON_CONST(msg));
    // The checksum is stored behind the payload as well as in ck, so the payload buffer needs two
    // bytes beyond the length. After trimming, these bytes fall on the zeros that were cut off, so
    // readers must go by len.
    payload[msg->len] = static_cast<uint8_t>(checksum & 0xFF);
    payload[msg->len + 1] = static_cast<uint8_t>(checksum >> 8);
    msg->ck[0] = static_cast<uint8_t>(checksum & 0xFF);
    msg->ck[1] = static_cast<uint8_t>(checksum >> 8);

    uint16_t signatureLength = 0;
    if (signFrame) {
        // Comes last because it is given the finished header, payload and checksum. A change to
        // any of them afterwards would invalidate the signature.
        signatureLength = mavlink_sign_packet(signing, msg->signature, header, headerLength, payload, msg->len, msg->ck);
    }
    return static_cast<uint16_t>(headerLength + msg->len + MAVLINK_NUM_CHECKSUM_BYTES + signatureLength);
}

// A channel out of range gives a null status, and the result is then 0.
uint16_t mavlink_finalize_message_chan(mavlink_message_t *msg, uint32_t system_id, uint8_t component_id, uint8_t chan,
                                       uint8_t min_length, uint8_t length, uint8_t crc_extra, uint32_t target_system)
{
    return mavlink_finalize_message_buffer(msg, system_id, component_id, mavlink_get_channel_status(chan), min_length,
                                           length, crc_extra, target_system);
}

// Uses the first channel, and so shares that channel's sequence counter, version flag and signing
// record.
uint16_t mavlink_finalize_message(mavlink_message_t *msg, uint32_t system_id, uint8_t component_id, uint8_t min_length,
                                  uint8_t length, uint8_t crc_extra, uint32_t target_system)
{
    return mavlink_finalize_message_chan(msg, system_id, component_id, MAVLINK_COMM_0, min_length, length, crc_extra,
                                         target_system);
}

uint16_t mavlink_finalize_payload_chan(mavlink_message_t *msg, uint32_t system_id, uint8_t component_id, uint8_t chan,
                                       uint32_t msgid, const void *payload, uint8_t min_length, uint8_t length,
                                       uint8_t crc_extra, uint32_t target_system)
{
    std::memcpy(_MAV_PAYLOAD_NON_CONST(msg), payload, length);
    // Must be set before finalising, which checks the id against MAVLink 1 and packs it into the
    // header.
    msg->msgid = msgid;
    return mavlink_finalize_message_chan(msg, system_id, component_id, chan, min_length, length, crc_extra, target_system);
}

// Writes the finished frame to buf and returns its length, or 0 if the header cannot be packed.
// Nothing is recomputed: checksum and signature are taken from msg, so it must have been finalised
// or received. buf needs the number of bytes that mavlink_msg_get_send_buffer_length gives.
uint16_t mavlink_msg_to_send_buffer(uint8_t *buf, const mavlink_message_t *msg)
{
    const uint8_t headerLength = MAVLinkFrameHeaderPack(buf, msg);
    if (headerLength == 0) {
        return 0;
    }
    // The payload goes out with the length its checksum covers: a finalised message is
    // already trimmed, and a received one keeps the bytes it came with.
    const uint8_t length = msg->len;
    // The flag counts only in a MAVLink 2 frame, as MAVLink 1 has no signature.
    const uint8_t signatureLength = (msg->magic == MAVLINK_STX && (msg->incompat_flags & MAVLINK_IFLAG_SIGNED))
                                        ? MAVLINK_SIGNATURE_BLOCK_LEN : 0;
    uint8_t *p = buf + headerLength;
    std::memcpy(p, _MAV_PAYLOAD(msg), length);
    p += length;
    *p++ = static_cast<uint8_t>(msg->checksum & 0xFF);
    *p++ = static_cast<uint8_t>(msg->checksum >> 8);
    if (signatureLength) {
        std::memcpy(p, msg->signature, signatureLength);
    }
    return static_cast<uint16_t>(headerLength + length + MAVLINK_NUM_CHECKSUM_BYTES + signatureLength);
}

// Packs the header into a scratch buffer just to learn its length. The sum must stay the same as
// in mavlink_msg_to_send_buffer: an unsigned MAVLink 2 frame with 9 payload bytes gives 10 + 9 + 2
// = 21.
uint16_t mavlink_msg_get_send_buffer_length(const mavlink_message_t *msg)
{
    uint8_t header[MAVLINK_MAX_HEADER_LEN];
    const uint8_t headerLength = MAVLinkFrameHeaderPack(header, msg);
    if (headerLength == 0) {
        return 0;
    }
    const uint8_t signatureLength = (msg->magic == MAVLINK_STX && (msg->incompat_flags & MAVLINK_IFLAG_SIGNED))
                                        ? MAVLINK_SIGNATURE_BLOCK_LEN : 0;
    return static_cast<uint16_t>(headerLength + msg->len + MAVLINK_NUM_CHECKSUM_BYTES + signatureLength);
}

uint32_t mavlink_msg_target_system(const mavlink_message_t *msg)
{
    if (msg->incompat_flags & MAVLINK_IFLAG_TARGET32) {
        return msg->ext_target_system;
    }
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msg->msgid);
    // An offset at or beyond len means the target byte was trimmed as a trailing zero, so 0 is the
    // right answer for it. 0 is also returned for messages that have no target field.
    if (entry && (entry->flags & MAV_MSG_ENTRY_FLAG_HAVE_TARGET_SYSTEM) && entry->target_system_ofs < msg->len) {
        return reinterpret_cast<const uint8_t *>(_MAV_PAYLOAD(msg))[entry->target_system_ofs];
    }
    return 0;
}

uint8_t mavlink_msg_target_component(const mavlink_message_t *msg)
{
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msg->msgid);
    // The same length test as for the target system: a trimmed byte reads as 0.
    if (entry && (entry->flags & MAV_MSG_ENTRY_FLAG_HAVE_TARGET_COMPONENT) && entry->target_component_ofs < msg->len) {
        return reinterpret_cast<const uint8_t *>(_MAV_PAYLOAD(msg))[entry->target_component_ofs];
    }
    return 0;
}

// A 0 in either target means everyone. For own component 190, a message to component 1 is refused,
// while one to 190 or 0 is taken.
bool mavlink_msg_is_addressed_to(const mavlink_message_t *msg, uint32_t ownSystemId, uint8_t ownComponentId)
{
    if (msg->ext_target_system != 0 && msg->ext_target_system != ownSystemId) {
        return false;
    }
    const uint8_t targetComponent = mavlink_msg_target_component(msg);
    return targetComponent == 0 || targetComponent == ownComponentId;
}
