// libFuzzer target for the Unicore and Femtomes protocols: the input is what a receiver sends. The
// first byte picks the family and its base mode; the rest is first read by a full configuration
// (identity query, command echoes, mode and base-status logs, raw acknowledgements) and whatever
// is left is decoded by the running base, whose supervision and service hooks run on every chunk.

#include "FemtoProtocol.h"
#include "FuzzReceiverLink.h"
#include "UnicoreProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace FuzzReceiverLink;
    if (size < 1) {
        return 0;
    }
    FakeLink link{data + 1, size - 1};
    const bool femto = (data[0] & 1) != 0;
    const GPSType type = femto ? GPSType::femto : GPSType::unicore;
    std::unique_ptr<GPSFamilyProtocol> created = femto ? Femto::Protocol::create() : Unicore::Protocol::create();
    GPSProtocolRuntime runtime(family(type), std::move(created), io(link), GPSRuntimeObserver{});

    GPSConfig config;
    switch ((data[0] >> 1) & 3) {
    case 0:
        config.baseStation.mode = GPSBaseFixed{47.5, 8.5, 400.0, 0.5f};
        break;
    case 1:
        config.baseStation.mode = GPSBaseReceiverAveraging{60};
        break;
    default:
        config.baseStation.mode = GPSBaseSurveyIn{2.0, 60};
        break;
    }
    quint32 baud = (data[0] & 8) ? 115200 : 0;
    if (!runtime.protocol()->configure(runtime.channel(), config, baud)) {
        runtime.channel().clearFailure();
        runtime.protocol()->assumeConfigured(config.baseStation, runtime.sink());
    }
    runtime.channel().clearFailure();
    drain(link, runtime);
    return 0;
}
