// libFuzzer target for the SBS-1 (ADS-B) line decoder: the input is split into lines as the
// feed reader does; every decoded record must carry a plausible position and only the flags of
// its kind.

#include "ADSB.h"

#include <cmath>
#include <cstdlib>

namespace SBS1LineFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace SBS1LineFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace SBS1LineFuzzer;
    const QByteArrayView input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    qsizetype start = 0;
    while (start <= input.size()) {
        qsizetype end = input.indexOf('\n', start);
        if (end < 0) {
            end = input.size();
        }
        ADSB::VehicleInfo_t info;
        if (ADSB::parseSbs1Line(input.sliced(start, end - start), info) == ADSB::Sbs1Result::Record) {
            const uint32_t position = ADSB::LocationAvailable | ADSB::AltitudeAvailable | ADSB::AlertAvailable;
            const uint32_t velocity = ADSB::HeadingAvailable | ADSB::VelocityAvailable | ADSB::VerticalVelAvailable;
            check((info.availableFlags == ADSB::CallsignAvailable) || (info.availableFlags == position)
                  || ((info.availableFlags & ~velocity) == 0));
            if (info.availableFlags & ADSB::LocationAvailable) {
                check(ADSB::isPlausiblePosition(info.location.latitude(), info.location.longitude()));
                check(std::isfinite(info.location.altitude()));
            }
            if (info.availableFlags & ADSB::CallsignAvailable) {
                check(!info.callsign.isEmpty());
            }
            if (info.availableFlags & ADSB::HeadingAvailable) {
                check(std::isfinite(info.heading) && std::isfinite(info.velocity));
            }
        }
        start = end + 1;
    }
    return 0;
}
