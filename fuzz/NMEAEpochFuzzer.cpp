// libFuzzer target for the NMEA epoch decoding: every line of the input is a sentence received
// after a delay taken from its first byte. Each goes through the epoch assembler, the satellite
// tracker and the GSV decoder, whose results must stay in range; then the whole input is
// received, in chunks, by the NMEA family decoders (full epochs, and the Ashtech protocol with
// its own position, time and receipt decoding) in a protocol runtime.

#include <cmath>
#include <cstdlib>

#include "AshtechProtocol.h"
#include "GPSNMEAFamilyProtocol.h"
#include "GPSProtocolRuntime.h"

namespace NMEAEpochFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool onGlobe(double latitude, double longitude)
{
    return (std::isnan(latitude) || (std::abs(latitude) <= 90.0)) && (std::isnan(longitude) || (std::abs(longitude) <= 180.0));
}

/// The base decoding with whole epochs and nothing of a family's own.
class EpochProtocol : public GPSNMEAFamilyProtocol
{
public:
    EpochProtocol() : GPSNMEAFamilyProtocol(NMEADecoder::Mode::FullEpochs) { _forwardRtcm = true; }
    bool configure(GPSCommandChannel &, GPSConfig, quint32 &) override { return false; }
    quint32 decodeSentence(const GPSFrame &, GPSEventSink &) override { return 0; }
};

const GPSReceiverFamily &familyOf(GPSType type)
{
    for (const GPSReceiverFamily &family : GPSTypes::kFamilies) {
        if (family.type == type) {
            return family;
        }
    }
    std::abort();
}

void checkEvents(const GPSEventBatch &batch)
{
    for (const GPSEvent &event : batch.events) {
        if (const auto *position = std::get_if<GPSPositionEvent>(&event)) {
            check(onGlobe(position->latitude, position->longitude));
        } else if (const auto *satellites = std::get_if<GPSSatelliteEvent>(&event)) {
            check(satellites->count <= GPSSatelliteEvent::kMaxItems);
            check((satellites->items[0].groupId >= 0) && (satellites->items[0].groupId <= 7) && (satellites->items[0].inView >= 0));
        }
    }
}

void feedRuntime(std::unique_ptr<GPSFamilyProtocol> protocol, GPSType type, std::string_view input)
{
    qint64 nowUs = 1'000'000;
    GPSRuntimeIO io;
    io.now = [&nowUs] { return nowUs; };
    GPSProtocolRuntime runtime(familyOf(type), std::move(protocol), io, GPSRuntimeObserver{&checkEvents, {}});
    size_t at = 0;
    while (at < input.size()) {
        const size_t chunk = 1 + (static_cast<quint8>(input[at]) % 97);
        runtime.feed(QByteArrayView(input.data() + at, qsizetype(qMin(chunk, input.size() - at))));
        runtime.protocol()->service(runtime.channel());
        nowUs += static_cast<quint8>(input[at]) * 20'000;
        at += chunk;
    }
    runtime.feed({});
}

} // namespace NMEAEpochFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace NMEAEpochFuzzer;
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    NMEAEpochAssembler assembler;
    NMEASatelliteTracker tracker;
    qint64 nowUs = 1'000'000;
    size_t start = 0;
    while (start < input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        const std::string_view line = input.substr(start, end - start);
        nowUs += line.empty() ? 0 : static_cast<quint8>(line.front()) * 10'000;
        if (const std::optional<NMEAUtils::NMEASentence> sentence = NMEAUtils::parseSentence(line)) {
            const NMEAEpochUpdate update = assembler.add(*sentence, nowUs);
            if (update.valid) {
                check(onGlobe(update.epoch.latitude, update.epoch.longitude));
                check(update.epoch.firstSeen <= update.epoch.lastSeen || update.epoch.lastSeen == 0);
            }
            const NMEASatelliteTracker::Result result = tracker.add(*sentence, nowUs);
            for (const NMEASatelliteRow &row : result.rows) {
                check((row.constellation >= 0) && (row.constellation <= 7));
                check((row.satellitesSeen >= 0) && (row.satellitesSeen <= 999));
            }
            const NMEAGSV gsv = NMEAUtils::parseGSV(*sentence);
            check(!gsv.valid || ((gsv.satelliteCount >= 0) && (gsv.satelliteCount <= 4) && (gsv.signalId <= 15)));
        }
        (void) tracker.takeDue(nowUs);
        start = end + 1;
    }

    feedRuntime(std::make_unique<EpochProtocol>(), GPSType::unicore, input);
    feedRuntime(Ashtech::Protocol::create(), GPSType::trimble, input);
    return 0;
}
