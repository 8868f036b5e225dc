// libFuzzer target for the u-blox protocol: the input is what a receiver sends. It is first read
// by a full base-station configuration (survey-in or fixed position, chosen by the first byte)
// over a link whose clock moves only when a read waits, so every reply path, read-back and poll
// meets arbitrary bytes; whatever is left is decoded with navigation decoding on, with the
// service hook run after each chunk.

#include <cstdlib>

#include "FuzzReceiverLink.h"
#include "GPSProtocolRuntime.h"
#include "UBXProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    FuzzReceiverLink link{data + 1, size - 1};

    static const GPSReceiverFamily family = [] {
        for (const GPSReceiverFamily &f : GPSTypes::families()) {
            if (f.type == GPSType::ublox) {
                return f;
            }
        }
        std::abort();
    }();
    GPSProtocolRuntime runtime(family, std::make_unique<UBX::Protocol>(), link.io(), GPSRuntimeObserver{});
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
