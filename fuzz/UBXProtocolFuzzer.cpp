// libFuzzer target for the u-blox protocol: the input is what a receiver sends. It is first read
// by a full base-station configuration (survey-in or fixed position, chosen by the first byte)
// over a link whose clock moves only when a read waits, so every reply path, read-back and poll
// meets arbitrary bytes; whatever is left is decoded with navigation decoding on, with the
// service hook run after each chunk.

#include <cstdlib>
#include <cstring>

#include "GPSProtocolRuntime.h"
#include "UBXProtocol.h"

namespace UBXProtocolFuzzer {

struct FakeLink
{
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t at = 0;
    qint64 nowUs = 1'000'000;
    quint32 reads = 0;

    /// Chunk sizes come from the input itself, 1 to 64 bytes.
    GPSReadResult read(std::span<char> buffer, GPSDeadline deadline)
    {
        ++reads;
        if (at >= size || reads > 20000) {
            nowUs = deadline == kGPSNoDeadline ? nowUs + 100'000 : qMax<qint64>(nowUs, qint64(deadline));
            return {GPSIOStatus::TimedOut, 0, QString()};
        }
        const size_t want = size_t(data[at] & 0x3F) + 1;
        ++at;
        const size_t count = qMin(qMin(want, size - at), buffer.size());
        if (count == 0) {
            nowUs = deadline == kGPSNoDeadline ? nowUs + 100'000 : qMax<qint64>(nowUs, qint64(deadline));
            return {GPSIOStatus::TimedOut, 0, QString()};
        }
        std::memcpy(buffer.data(), data + at, count);
        at += count;
        nowUs += 3'000;
        return {GPSIOStatus::Ok, qint32(count), QString()};
    }
};

} // namespace UBXProtocolFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace UBXProtocolFuzzer;
    if (size < 1) {
        return 0;
    }
    FakeLink link{data + 1, size - 1};
    GPSRuntimeIO io;
    io.read = [&link](std::span<char> buffer, GPSDeadline deadline) { return link.read(buffer, deadline); };
    io.write = [](std::span<const char> bytes, GPSDeadline) {
        return GPSWriteResult{GPSIOStatus::Ok, qint32(bytes.size()), qint32(bytes.size()), QString()};
    };
    io.setBaud = [](quint32) { return GPSBaudStatus::Applied; };
    io.now = [&link] { return link.nowUs; };
    io.sleep = [&link](qint64 us) {
        link.nowUs += us;
        return true;
    };
    io.cancel = GPSCancelToken::create();

    static const GPSReceiverFamily family = [] {
        for (const GPSReceiverFamily &f : GPSTypes::families()) {
            if (f.type == GPSType::ublox) {
                return f;
            }
        }
        std::abort();
    }();
    GPSProtocolRuntime runtime(family, std::make_unique<UBX::Protocol>(), io, GPSRuntimeObserver{});
    auto *protocol = static_cast<UBX::Protocol *>(runtime.protocol());

    GPSConfig config;
    if (data[0] & 1) {
        config.baseStation.mode = GPSBaseFixed{-33.5, 151.25, 40.0, 0.5f};
    } else {
        config.baseStation.mode = GPSBaseSurveyIn{2.0, 60};
    }
    config.baseStation.compactRtcm = (data[0] & 2) != 0;
    quint32 baud = (data[0] & 4) ? 38400 : 0;
    protocol->configure(runtime.channel(), config, baud);

    runtime.channel().clearFailure();
    protocol->setRtcmRelay(true, runtime.sink());
    while (link.at < link.size) {
        const quint32 readsBefore = link.reads;
        runtime.channel().pump(200);
        if (link.reads == readsBefore) {
            break;
        }
        runtime.channel().runService();
        runtime.channel().clearFailure();
    }
    return 0;
}
