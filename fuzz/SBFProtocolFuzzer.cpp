// libFuzzer target for the Septentrio protocol: the input is what a receiver sends. The first byte
// picks survey-in or a fixed position and whether the receiver is configured through its command
// prompt (every echo, refusal and prompt search meets arbitrary bytes) or taken as configured;
// whatever is left goes through the SBF and RTCM framers into the PVTGeodetic decoder. With bit 3
// of the first byte the target writes correct checksums into every block it finds, so that
// mutated blocks reach the decoder instead of stopping at the checksum.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FuzzReceiverLink.h"
#include "GPSProtocolRuntime.h"
#include "SeptentrioProtocol.h"

namespace {

/// What the link delivers is the input without its chunk-size bytes: blocks are found and
/// repaired in that, and the chunk sizes are kept.
void repairChecksums(std::vector<uint8_t> &input)
{
    std::vector<uint8_t> delivered;
    std::vector<size_t> sizes;
    for (size_t at = 0; at < input.size();) {
        const size_t count = std::min(size_t(input[at] & 0x3F) + 1, input.size() - at - 1);
        delivered.insert(delivered.end(), input.begin() + qsizetype(at + 1), input.begin() + qsizetype(at + 1 + count));
        sizes.push_back(count);
        at += count + 1;
    }
    for (size_t at = 0; at + SBF::kHeaderSize <= delivered.size(); ++at) {
        const size_t length = size_t(delivered[at + 6] | (delivered[at + 7] << 8));
        if (delivered[at] == '$' && delivered[at + 1] == '@' && length >= SBF::kHeaderSize && at + length <= delivered.size()) {
            const quint16 crc = SBF::crc16(QByteArrayView(reinterpret_cast<const char *>(delivered.data() + at + 4), qsizetype(length - 4)));
            delivered[at + 2] = uint8_t(crc & 0xFF);
            delivered[at + 3] = uint8_t(crc >> 8);
        }
    }
    size_t from = 0;
    size_t to = 0;
    for (size_t count : sizes) {
        ++to; // the size byte stays
        std::copy_n(delivered.begin() + qsizetype(from), count, input.begin() + qsizetype(to));
        from += count;
        to += count;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    std::vector<uint8_t> stream(data + 1, data + size);
    if (data[0] & 8) {
        repairChecksums(stream);
    }
    FuzzReceiverLink::FakeLink link{stream.data(), stream.size()};

    static const GPSReceiverFamily &family = FuzzReceiverLink::family(GPSType::septentrio);
    GPSProtocolRuntime runtime(family, std::make_unique<Septentrio::Protocol>(), FuzzReceiverLink::io(link), GPSRuntimeObserver{});
    auto *protocol = static_cast<Septentrio::Protocol *>(runtime.protocol());

    GPSConfig config;
    if (data[0] & 1) {
        config.baseStation.mode = GPSBaseFixed{-33.5, 151.25, 40.0, 0.5f};
    } else {
        config.baseStation.mode = GPSBaseSurveyIn{2.0, 60};
    }
    if (data[0] & 2) {
        quint32 baud = (data[0] & 4) ? 460800 : 0;
        protocol->configure(runtime.channel(), config, baud);
        runtime.channel().clearFailure();
    }
    protocol->assumeConfigured(config.baseStation, runtime.sink());
    while (link.at < link.size) {
        const quint32 readsBefore = link.reads;
        protocol->pump(runtime.channel(), 200);
        if (link.reads == readsBefore) {
            break;
        }
        runtime.channel().clearFailure();
        if (!protocol->isReady()) {
            protocol->assumeConfigured(config.baseStation, runtime.sink());
        }
    }
    return 0;
}
