// MAVLink frame layer throughput: parsing a realistic mixed telemetry stream (plain and
// partly signed) byte by byte and in bulk, and finalising and serialising outgoing messages.

#include "MAVLinkLib.h"
#include "MAVLinkSigning.h"
#include "SigningChannel.h"

#include <benchmark/benchmark.h>

#include <QtCore/QByteArray>

#include <cstring>
#include <vector>

namespace {

// Times the MAVLink frame layer in both directions: packing, signing and serialising single
// messages, and parsing a prepared byte stream. Sending and receiving use different channel
// numbers, because parser and signing state is kept per channel in the library and outlives a
// single function. parseStream joins the two halves: it has buildStream produce the bytes once,
// then parses them again in each pass on a freshly reset receiver channel. A SigningChannel must
// be initialised on a channel before frames are signed or checked there.
constexpr uint8_t senderChannel = 60;
constexpr uint8_t signingSenderChannel = 61;
constexpr uint8_t receiverChannel = 62;
// Sender and receiver share this key; with different keys the signatures would not match. MAVLink
// signing keys are 32 bytes long.
const QByteArray benchKey(32, '\x5a');

// The buffer has room for the longest frame, and the returned length cuts the copy to the bytes
// really written. Both constructor arguments are evaluated before the copy starts, so the buffer
// is filled by then.
QByteArray toBytes(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
}

// One second of a busy vehicle, repeated: HEARTBEAT 1 Hz, ATTITUDE 50 Hz, GLOBAL_POSITION_INT
// 10 Hz, GPS_RAW_INT 5 Hz, SYS_STATUS 2 Hz, VFR_HUD 10 Hz, a PARAM_VALUE burst of 20 and a
// MISSION_ITEM_INT download of 10. Every signedEvery-th frame is signed (0: none).
struct Stream {
    QByteArray bytes;
    // The count a parser has to reach for a pass to be valid.
    int frames = 0;
};

// One simulated second yields 108 frames: 1 + 50 + 10 + 10 + 5 + 2 + 20 + 10. Twenty seconds
// therefore give 2160.
Stream buildStream(int seconds, int signedEvery)
{
    SigningChannel signing;
    mavlink_reset_channel_status(senderChannel);
    mavlink_reset_channel_status(signingSenderChannel);
    signing.init(signingSenderChannel, benchKey, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("bench"), true);
    Stream stream;
    int n = 0;
    // Call this exactly once per packed message: it picks the channel and counts the frame, and
    // that count becomes stream.frames.
    auto chan = [&]() {
        // The first test also keeps the modulo from dividing by zero. With signedEvery 4, frames
        // 0, 4, 8 and so on are signed; with 1, all are.
        const bool sign = signedEvery > 0 && (n % signedEvery) == 0;
        ++n;
        return sign ? signingSenderChannel : senderChannel;
    };
    // Reused for every message, so toBytes has to copy each frame out before the next pack call
    // overwrites it.
    mavlink_message_t m;
    for (int s = 0; s < seconds; ++s) {
        // Milliseconds since the start of the stream. In second 3 the attitude times run from 3000
        // to 3980 in steps of 20.
        const uint32_t t = uint32_t(s * 1000);
        mavlink_msg_heartbeat_pack_chan(1, 1, chan(), &m, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA, 209, 4, MAV_STATE_ACTIVE);
        stream.bytes += toBytes(m);
        for (int i = 0; i < 50; ++i) {
            mavlink_msg_attitude_pack_chan(1, 1, chan(), &m, t + uint32_t(i * 20), 0.01f * i, -0.02f * i, 1.5f, 0.001f, 0.002f, -0.003f);
            stream.bytes += toBytes(m);
            // True for i = 0, 5, ... 45, ten times a second, for two messages each time.
            if (i % 5 == 0) {
                mavlink_msg_global_position_int_pack_chan(1, 1, chan(), &m, t + uint32_t(i * 20), 473977420 + i, 85455940 - i, 488000, 12000, 150, -20, 5, 9000);
                stream.bytes += toBytes(m);
                mavlink_msg_vfr_hud_pack_chan(1, 1, chan(), &m, 12.5f, 12.1f, 90, 55, 488.0f, 0.5f);
                stream.bytes += toBytes(m);
            }
            if (i % 10 == 0) {
                // This time field is in microseconds, so 3000 ms becomes 3000000. The six zeros at
                // the end are extension fields, and MAVLink 2 drops trailing zero bytes, which
                // leaves 30 payload bytes on the wire.
                mavlink_msg_gps_raw_int_pack_chan(1, 1, chan(), &m, uint64_t(t) * 1000, GPS_FIX_TYPE_3D_FIX, 473977420, 85455940, 488000, 80, 120, 1210, 9000, 14, 0, 0, 0, 0, 0, 0);
                stream.bytes += toBytes(m);
            }
            if (i % 25 == 0) {
                mavlink_msg_sys_status_pack_chan(1, 1, chan(), &m, 0x3FFFFF, 0x3FFFFF, 0x3FFFFF, 400, 12400, 1500, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0);
                stream.bytes += toBytes(m);
            }
        }
        for (int i = 0; i < 20; ++i) {
            // The index runs on across seconds, from 0 to 399 in a 20 second stream, and stays
            // below the announced count of 900.
            mavlink_msg_param_value_pack_chan(1, 1, chan(), &m, "ATC_RAT_RLL_P", 0.135f, MAV_PARAM_TYPE_REAL32, 900, uint16_t(s * 20 + i));
            stream.bytes += toBytes(m);
        }
        for (int i = 0; i < 10; ++i) {
            // Item numbers restart at 0 each second, as if the same ten-item mission were
            // downloaded again.
            mavlink_msg_mission_item_int_pack_chan(1, 1, chan(), &m, 255, 190, uint16_t(i), MAV_FRAME_GLOBAL_RELATIVE_ALT_INT,
                                                   MAV_CMD_NAV_WAYPOINT, 0, 1, 0, 2, 0, NAN, 473977420 + i * 100, 85455940, 50.0f, 0);
            stream.bytes += toBytes(m);
        }
    }
    stream.frames = n;
    // Sets the channel up again without a key while signing still exists, before the local object
    // goes out of scope.
    signing.init(signingSenderChannel, QByteArrayView(), nullptr, 0, QString(), false);
    return stream;
}

// signedEvery chooses the share of signed frames, and bulk chooses between one call for the whole
// buffer and one call per byte. Both paths must accept the same number of frames.
void parseStream(benchmark::State &state, int signedEvery, bool bulk = false)
{
    // Built before the loop, so packing and signing do not count towards the parse time.
    const Stream stream = buildStream(20, signedEvery);
    SigningChannel receiver;
    int64_t frames = 0;
    for (auto _ : state) {
        // Resetting the channel and setting up the key are kept out of the measured time.
        state.PauseTiming();
        mavlink_reset_channel_status(receiverChannel);
        // With signedEvery 0 no key is set up, so the plain runs measure parsing without signature
        // checks.
        if (signedEvery > 0) {
            // A fresh stream table each pass, or the repeated stream would read as a replay.
            receiver.init(receiverChannel, benchKey, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("bench"), false);
            // Unsigned frames have to count as well: with signedEvery 4, 1620 of the 2160 frames
            // carry no signature.
            receiver.setAcceptUnsignedCallback([](const mavlink_status_t *, uint32_t) { return true; });
        }
        state.ResumeTiming();
        int accepted = 0;
        if (bulk) {
            mavlink_parse_buffer_chan(receiverChannel, reinterpret_cast<const uint8_t *>(stream.bytes.constData()), size_t(stream.bytes.size()),
                                      [&accepted](uint8_t framing, const mavlink_message_t &message) {
                                          benchmark::DoNotOptimize(&message);
                                          // Adds 1 for a good frame and 0 for any other framing
                                          // result, so rejected frames show up as a shortfall
                                          // below.
                                          accepted += framing == MAVLINK_FRAMING_OK;
                                          return true;
                                      });
        } else {
            mavlink_message_t message;
            for (const char c : stream.bytes) {
                // Most calls only advance the parser; message is complete only when the call
                // reports a good frame.
                if (mavlink_parse_char(receiverChannel, uint8_t(c), &message, nullptr) == MAVLINK_FRAMING_OK) {
                    ++accepted;
                }
            }
        }
        // Without this check a parser that drops frames would look faster instead of failing.
        if (accepted != stream.frames) {
            state.SkipWithError("frames lost");
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            break;
        }
        frames += accepted;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.bytes.size());
    state.SetItemsProcessed(frames);
    // kIsRate divides the total by the measured time, which leaves out the paused setup.
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["avg frame bytes"] = double(stream.bytes.size()) / stream.frames;
}

void BM_ParseMixedStream(benchmark::State &state) { parseStream(state, 0); }
// Of the 2160 frames, 540 are signed.
void BM_ParseMixedStreamQuarterSigned(benchmark::State &state) { parseStream(state, 4); }
void BM_ParseMixedStreamAllSigned(benchmark::State &state) { parseStream(state, 1); }
void BM_BulkParseMixedStream(benchmark::State &state) { parseStream(state, 0, true); }
void BM_BulkParseMixedStreamQuarterSigned(benchmark::State &state) { parseStream(state, 4, true); }
void BM_BulkParseMixedStreamAllSigned(benchmark::State &state) { parseStream(state, 1, true); }

// Packs the same field values as BM_FinaliseSigned but on the channel without a key, so the
// difference between the two results is the cost of signing.
void BM_FinaliseAttitude(benchmark::State &state)
{
    mavlink_reset_channel_status(senderChannel);
    mavlink_message_t message;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mavlink_msg_attitude_pack_chan(255, 190, senderChannel, &message, 1000, 0.1f, 0.2f, 0.3f, 0.01f, 0.02f, 0.03f));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FinaliseCommandLongExtendedTarget(benchmark::State &state)
{
    mavlink_reset_channel_status(senderChannel);
    mavlink_message_t message;
    for (auto _ : state) {
        // Source system 1000 and target system 300 both exceed 255, the most a one-byte id can
        // hold; the other packing benchmarks stay within that range.
        benchmark::DoNotOptimize(mavlink_msg_command_long_pack_chan(1000, 190, senderChannel, &message, 300, 1, 400, 0, 1, 0, 0, 0, 0, 0, 0));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FinaliseSigned(benchmark::State &state)
{
    SigningChannel signing;
    mavlink_reset_channel_status(signingSenderChannel);
    // The last argument is true on the sending side and false for the receiver in parseStream.
    signing.init(signingSenderChannel, benchKey, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("bench"), true);
    mavlink_message_t message;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mavlink_msg_attitude_pack_chan(255, 190, signingSenderChannel, &message, 1000, 0.1f, 0.2f, 0.3f, 0.01f, 0.02f, 0.03f));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SignAndSerialiseForWrite(benchmark::State &state)
{
    // The link's write path: sign again under the channel lock, then serialise.
    SigningChannel signing;
    mavlink_reset_channel_status(signingSenderChannel);
    signing.init(signingSenderChannel, benchKey, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("bench"), true);
    mavlink_message_t message;
    // Packed once outside the loop, so the passes measure only signing again and serialising.
    mavlink_msg_attitude_pack_chan(255, 190, signingSenderChannel, &message, 1000, 0.1f, 0.2f, 0.3f, 0.01f, 0.02f, 0.03f);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    for (auto _ : state) {
        // Changes the message in place and has to come before serialising, or the buffer would
        // carry the previous signature.
        signing.signOutgoingMessage(message);
        benchmark::DoNotOptimize(mavlink_msg_to_send_buffer(buffer, &message));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Serialise(benchmark::State &state)
{
    mavlink_reset_channel_status(senderChannel);
    mavlink_message_t message;
    // The message stays the same for all passes, so the loop times only the copy into wire format,
    // with no packing or checksum over the fields.
    mavlink_msg_global_position_int_pack_chan(255, 190, senderChannel, &message, 1000, 473977420, 85455940, 488000, 12000, 150, -20, 5, 9000);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    for (auto _ : state) {
        benchmark::DoNotOptimize(mavlink_msg_to_send_buffer(buffer, &message));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UnsignedMessageBytes(benchmark::State &state)
{
    SigningChannel signing;
    mavlink_reset_channel_status(signingSenderChannel);
    signing.init(signingSenderChannel, benchKey, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("bench"), true);
    mavlink_message_t message;
    // Packed on the signing channel, so the timed call is given a signed message.
    mavlink_msg_attitude_pack_chan(1, 1, signingSenderChannel, &message, 1000, 0.1f, 0.2f, 0.3f, 0.01f, 0.02f, 0.03f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MAVLinkSigning::unsignedMessageBytes(message));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// The stream benchmarks handle 2160 frames per pass and report milliseconds; the single-message
// ones below keep the default of nanoseconds.
BENCHMARK(BM_ParseMixedStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMixedStreamQuarterSigned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMixedStreamAllSigned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkParseMixedStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkParseMixedStreamQuarterSigned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkParseMixedStreamAllSigned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinaliseAttitude);
BENCHMARK(BM_FinaliseCommandLongExtendedTarget);
BENCHMARK(BM_FinaliseSigned);
BENCHMARK(BM_SignAndSerialiseForWrite);
BENCHMARK(BM_Serialise);
BENCHMARK(BM_UnsignedMessageBytes);

// The main supplied here creates no QCoreApplication, so code benchmarked in this program has to
// work without one.
BENCHMARK_MAIN();
