// libFuzzer target for the NMEA sentence helpers: every line of the input goes through the
// envelope check and every sentence decoder; decoded positions must lie on the globe, and a
// decoded GGA position composed again must parse back.

#include "NMEAUtils.h"

#include <cmath>
#include <cstdlib>

namespace NMEASentenceFuzzer {

// Aborts instead of using assert, so the checks still run when NDEBUG is defined and libFuzzer
// records the input as a crash.
void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace NMEASentenceFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace NMEASentenceFuzzer;
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    // The bound is inclusive so that empty input, or the empty piece after a final newline, still
    // gets one pass. For "a\n" (size 2), start goes 0, 2, 3; substr accepts 2 but would throw for
    // 3.
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        const std::optional<NMEAUtils::NMEASentence> sentence = NMEAUtils::parseSentence(input.substr(start, end - start));
        if (sentence) {
            check((sentence->fieldCount >= 1) && (sentence->fieldCount <= NMEAUtils::kMaxFields));
            if (const auto gga = NMEAUtils::parseGGA(*sentence)) {
                check((gga->fixQuality >= 0) && (gga->fixQuality <= 8));
                // NaN must be tested first: it fails every comparison, so a missing coordinate
                // would otherwise abort.
                check(std::isnan(gga->latitude) || (std::abs(gga->latitude) <= 90.0));
                check(std::isnan(gga->longitude) || (std::abs(gga->longitude) <= 180.0));
                if (!std::isnan(gga->latitude) && !std::isnan(gga->longitude)) {
                    NMEAUtils::GGAInput again;
                    again.latitude = gga->latitude;
                    again.longitude = gga->longitude;
                    again.altitude = gga->altitudeMsl;
                    again.geoidSeparation = gga->geoidSeparation;
                    again.hdop = gga->hdop;
                    // The check above limits the value to 0..8, so the cast to unsigned cannot
                    // wrap.
                    again.fixQuality = static_cast<quint32>(gga->fixQuality);
                    again.satellites = gga->satellites;
                    // The fixed time keeps a run repeatable for the same input.
                    const QByteArray composed = NMEAUtils::composeGGA(again, QTime(12, 0, 0));
                    check(!composed.isEmpty());
                    // The view points into composed, which must therefore outlive the parsing.
                    const auto reparsed = NMEAUtils::parseSentence(std::string_view(composed.constData(), size_t(composed.size())));
                    // Only success is required; the reparsed values are not compared with the
                    // originals.
                    check(reparsed && NMEAUtils::parseGGA(*reparsed));
                }
            }
            if (const auto rmc = NMEAUtils::parseRMC(*sentence)) {
                // Both 0 and 360 are accepted.
                check(std::isnan(rmc->courseDeg) || ((rmc->courseDeg >= 0) && (rmc->courseDeg <= 360)));
            }
            (void) NMEAUtils::parseGLL(*sentence);
            (void) NMEAUtils::parseZDA(*sentence);
            (void) NMEAUtils::parseGST(*sentence);
            (void) NMEAUtils::parseFixStatus(*sentence);
        }
        start = end + 1;
    }
    return 0;
}
