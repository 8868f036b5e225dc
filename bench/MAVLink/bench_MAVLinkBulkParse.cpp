// Receive-side parsing of a stream that holds every message of the dialect: MAVLink 2 frames
// with random payloads (trailing zeros trimmed as senders do), every 16th frame signed. The
// same bytes go through
//   - the per-byte entry mavlink_parse_char (one call per byte across the library),
//   - the bulk entry mavlink_frame_buffer_next (a whole buffer per call),
//   - a plain byte-at-a-time parser written here as a generated C library would have it
//     (static inline, compiled into this program, the same algorithm), as the reference.
// All three check every signature with the same signing record. Counters: bytes and frames
// per second.

#include "MAVLinkLib.h"
#include "MAVLinkSigning.h"
#include "SigningChannel.h"

#include <benchmark/benchmark.h>

#include <QtCore/QByteArray>

#include <cstring>
#include <random>

namespace {

constexpr uint8_t plainSenderChannel = 56;
constexpr uint8_t signingSenderChannel = 57;
constexpr uint8_t receiverChannel = 58;
constexpr int signedEvery = 16;
const QByteArray benchKey(32, '\x3c');

struct DialectStream {
    QByteArray bytes;
    int frames = 0;
};

/// `rounds` passes over the message table, one frame per message and pass.
DialectStream buildDialectStream(int rounds)
{
    SigningChannel signing;
    mavlink_reset_channel_status(plainSenderChannel);
    mavlink_reset_channel_status(signingSenderChannel);
    signing.init(signingSenderChannel, benchKey, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("bench"), true);
    std::mt19937 random(1234);
    size_t count = 0;
    const mavlink_msg_entry_t *entries = mavlink_msg_entry_table(&count);
    DialectStream stream;
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < count; ++i) {
            const mavlink_msg_entry_t &entry = entries[i];
            mavlink_message_t message{};
            uint8_t *payload = reinterpret_cast<uint8_t *>(_MAV_PAYLOAD_NON_CONST(&message));
            for (int b = 0; b < entry.max_msg_len; ++b) {
                // Real payloads hold many small numbers and zeros.
                const uint32_t r = random();
                payload[b] = (r & 3) == 0 ? 0 : uint8_t(r >> 8);
            }
            message.msgid = entry.msgid;
            const bool sign = stream.frames % signedEvery == signedEvery - 1;
            mavlink_finalize_message_chan(&message, 1, 1, sign ? signingSenderChannel : plainSenderChannel, entry.min_msg_len,
                                          entry.max_msg_len, entry.crc_extra);
            uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
            stream.bytes.append(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
            ++stream.frames;
        }
    }
    signing.init(signingSenderChannel, QByteArrayView(), nullptr, 0, QString(), false);
    return stream;
}

const DialectStream &dialectStream()
{
    static const DialectStream stream = buildDialectStream(64);
    return stream;
}

// ---- the reference: a plain byte-at-a-time parser, as a generated C library has it ----

namespace reference {

enum State : uint8_t { Idle, GotStx, GotLength, GotIncompat, GotCompat, GotSeq, GotSysid, GotCompid, GotMsgid1, GotMsgid2, GotMsgid3,
                       GotPayload, GotCrc1, GotBadCrc1, SignatureWait };

struct Status {
    State state = Idle;
    uint8_t packetIdx = 0;
    uint8_t signatureWait = 0;
    bool bad = false;
    mavlink_signing_t *signing = nullptr;
    mavlink_signing_streams_t *streams = nullptr;
};

static inline void crcAccumulate(uint8_t data, uint16_t *crc)
{
    uint8_t tmp = uint8_t(data ^ uint8_t(*crc & 0xff));
    tmp = uint8_t(tmp ^ (tmp << 4));
    *crc = uint16_t((*crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4));
}

static inline const mavlink_msg_entry_t *findEntry(const mavlink_msg_entry_t *entries, size_t count, uint32_t msgid)
{
    size_t low = 0;
    size_t high = count;
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (entries[mid].msgid == msgid) {
            return &entries[mid];
        }
        if (entries[mid].msgid < msgid) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return nullptr;
}

/// 1: a good frame in msg; 0: not yet or a rejected frame.
static inline int parseChar(Status &s, mavlink_message_t &m, uint8_t c, const mavlink_msg_entry_t *entries, size_t count)
{
    uint8_t *payload = reinterpret_cast<uint8_t *>(_MAV_PAYLOAD_NON_CONST(&m));
    switch (s.state) {
    case Idle:
        if (c == MAVLINK_STX) {
            s.state = GotStx;
            m.magic = c;
            m.len = 0;
            m.checksum = 0xffff;
        }
        return 0;
    case GotStx:
        m.len = c;
        s.packetIdx = 0;
        crcAccumulate(c, &m.checksum);
        s.state = GotLength;
        return 0;
    case GotLength:
        if (c & ~MAVLINK_IFLAG_SIGNED) {
            s.state = Idle;
            return 0;
        }
        m.incompat_flags = c;
        crcAccumulate(c, &m.checksum);
        s.state = GotIncompat;
        return 0;
    case GotIncompat:
        m.compat_flags = c;
        crcAccumulate(c, &m.checksum);
        s.state = GotCompat;
        return 0;
    case GotCompat:
        m.seq = c;
        crcAccumulate(c, &m.checksum);
        s.state = GotSeq;
        return 0;
    case GotSeq:
        m.sysid = c;
        crcAccumulate(c, &m.checksum);
        s.state = GotSysid;
        return 0;
    case GotSysid:
        m.compid = c;
        crcAccumulate(c, &m.checksum);
        s.state = GotCompid;
        return 0;
    case GotCompid:
        m.msgid = c;
        crcAccumulate(c, &m.checksum);
        s.state = GotMsgid1;
        return 0;
    case GotMsgid1:
        m.msgid |= uint32_t(c) << 8;
        crcAccumulate(c, &m.checksum);
        s.state = GotMsgid2;
        return 0;
    case GotMsgid2:
        m.msgid |= uint32_t(c) << 16;
        crcAccumulate(c, &m.checksum);
        s.state = m.len == 0 ? GotPayload : GotMsgid3;
        return 0;
    case GotMsgid3:
        payload[s.packetIdx++] = c;
        crcAccumulate(c, &m.checksum);
        if (s.packetIdx == m.len) {
            s.state = GotPayload;
        }
        return 0;
    case GotPayload: {
        const mavlink_msg_entry_t *entry = findEntry(entries, count, m.msgid);
        m.ck[0] = c;
        if (!entry) {
            s.state = GotBadCrc1;
            return 0;
        }
        crcAccumulate(entry->crc_extra, &m.checksum);
        s.state = c == (m.checksum & 0xff) ? GotCrc1 : GotBadCrc1;
        if (s.packetIdx < entry->max_msg_len) {
            std::memset(payload + s.packetIdx, 0, entry->max_msg_len - s.packetIdx);
        }
        return 0;
    }
    case GotCrc1:
    case GotBadCrc1:
        m.ck[1] = c;
        s.bad = s.state == GotBadCrc1 || c != (m.checksum >> 8);
        if (m.incompat_flags & MAVLINK_IFLAG_SIGNED) {
            s.signatureWait = MAVLINK_SIGNATURE_BLOCK_LEN;
            s.state = SignatureWait;
            return 0;
        }
        s.state = Idle;
        return s.bad ? 0 : 1;
    case SignatureWait:
        m.signature[MAVLINK_SIGNATURE_BLOCK_LEN - s.signatureWait] = c;
        if (--s.signatureWait == 0) {
            s.state = Idle;
            if (s.bad) {
                return 0;
            }
            QWriteLocker locker(s.signing->lock);
            return mavlink_signature_check(s.signing, s.streams, &m) ? 1 : 0;
        }
        return 0;
    }
    return 0;
}

} // namespace reference

// The receiving signing channel accepts unsigned frames and checks every signed one; it is made
// afresh for each pass, or the repeated stream would read as a replay.
void prepareReceiver(SigningChannel &receiver)
{
    mavlink_reset_channel_status(receiverChannel);
    receiver.init(receiverChannel, benchKey, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("bench"), false);
    receiver.setAcceptUnsignedCallback([](const mavlink_status_t *, uint32_t) { return true; });
}

/// Times parse(stream), which returns the frames it accepted, over the dialect stream; the
/// receiving channel is made afresh before each pass, outside the timing.
template<typename Parse>
void measure(benchmark::State &state, Parse &&parse)
{
    const DialectStream &stream = dialectStream();
    SigningChannel receiver;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepareReceiver(receiver);
        state.ResumeTiming();
        const int accepted = parse(stream);
        if (accepted != stream.frames) {
            state.SkipWithError("frames lost");
            break;
        }
        frames += accepted;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.bytes.size());
    state.SetItemsProcessed(frames);
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["avg frame bytes"] = double(stream.bytes.size()) / stream.frames;
}

void BM_DialectPerByte(benchmark::State &state)
{
    measure(state, [](const DialectStream &stream) {
        int accepted = 0;
        mavlink_message_t message;
        for (const char c : stream.bytes) {
            if (mavlink_parse_char(receiverChannel, uint8_t(c), &message, nullptr) == MAVLINK_FRAMING_OK) {
                ++accepted;
            }
        }
        return accepted;
    });
}

void BM_DialectBulk(benchmark::State &state)
{
    measure(state, [](const DialectStream &stream) {
        int accepted = 0;
        mavlink_parse_buffer_chan(receiverChannel, reinterpret_cast<const uint8_t *>(stream.bytes.constData()), size_t(stream.bytes.size()),
                                  [&accepted](uint8_t framing, const mavlink_message_t &message) {
                                      benchmark::DoNotOptimize(&message);
                                      accepted += framing == MAVLINK_FRAMING_OK;
                                      return true;
                                  });
        return accepted;
    });
}

void BM_DialectReferenceC(benchmark::State &state)
{
    size_t count = 0;
    const mavlink_msg_entry_t *entries = mavlink_msg_entry_table(&count);
    measure(state, [entries, count](const DialectStream &stream) {
        reference::Status status;
        status.signing = mavlink_get_channel_status(receiverChannel)->signing;
        status.streams = mavlink_get_channel_status(receiverChannel)->signing_streams;
        mavlink_message_t message{};
        int accepted = 0;
        for (const char c : stream.bytes) {
            accepted += reference::parseChar(status, message, uint8_t(c), entries, count);
        }
        return accepted;
    });
}

} // namespace

BENCHMARK(BM_DialectPerByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialectBulk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialectReferenceC)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
