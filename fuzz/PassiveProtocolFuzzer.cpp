// libFuzzer target for the passive protocol: the input is what a listened-to receiver sends. The
// first byte chooses whether the link is configured again half-way; the rest goes through the
// stream framers into the NMEA, UBX and SBF decoders that compete to be the source.

#include "FuzzReceiverLink.h"
#include "GPSProtocolRuntime.h"
#include "PassiveProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    FuzzReceiverLink::FakeLink link{data + 1, size - 1};
    static const GPSReceiverFamily &family = FuzzReceiverLink::family(GPSType::passive);
    GPSProtocolRuntime runtime(family, std::make_unique<PassiveProtocol>(), FuzzReceiverLink::io(link), GPSRuntimeObserver{});
    GPSFamilyProtocol *protocol = runtime.protocol();
    quint32 baud = 115200;
    protocol->configure(runtime.channel(), GPSConfig{}, baud);
    bool reconfigure = (data[0] & 1) != 0;
    while (link.at < link.size) {
        const quint32 readsBefore = link.reads;
        protocol->pump(runtime.channel(), 200);
        if (link.reads == readsBefore) {
            break;
        }
        runtime.channel().clearFailure();
        if (reconfigure && (link.at >= link.size / 2)) {
            reconfigure = false;
            protocol->configure(runtime.channel(), GPSConfig{}, baud);
            runtime.channel().clearFailure();
        }
    }
    return 0;
}
