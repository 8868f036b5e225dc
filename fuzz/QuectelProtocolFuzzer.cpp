// libFuzzer target for the Quectel LG290P protocol: the input is what a receiver sends. Its first
// byte chooses the base mode and whether a restart is awaited; the rest is read as reply bodies
// by every reply matcher, one line at a time, and then streamed through a configured protocol's
// sentence decoding (survey status, restart banners, RTCM frames) in chunks of 1 to 64 bytes.

#include <cstdlib>

#include "GPSProtocolRuntime.h"
#include "QuectelProtocol.h"

namespace QuectelProtocolFuzzer {

void offerToMatchers(QByteArrayView body)
{
    using namespace Quectel::Plan;
    QByteArray firmware;
    qint32 role = 0;
    probeOutcome(body);
    identityOutcome(body, firmware);
    roleOutcome(body, true, role);
    fixRateOutcome(body);
    acknowledgementOutcome("PQTMSAVEPAR", body);
    for (const MessageRate &entry : kBaseMessages) {
        rateReadbackOutcome(entry, body);
    }
    const Reply reply = splitReply(body);
    if (const auto readback = parseBaseReadback(reply)) {
        GPSBaseStationConfig config;
        config.mode = GPSBaseSurveyIn{readback->accuracyM, readback->durationS};
        if (baseMatches(*readback, config, {})) {
            resendCommand(reply);
        }
    }
}

} // namespace QuectelProtocolFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace QuectelProtocolFuzzer;
    if (size < 1) {
        return 0;
    }
    const QByteArrayView input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    qsizetype start = 0;
    while (start < input.size()) {
        qsizetype end = input.indexOf('\n', start);
        end = end < 0 ? input.size() : end;
        offerToMatchers(input.sliced(start, end - start));
        start = end + 1;
    }

    qint64 nowUs = 1'000'000;
    GPSRuntimeIO io;
    io.now = [&nowUs] { return nowUs; };
    io.cancel = GPSCancelToken::create();
    static const GPSReceiverFamily family = [] {
        for (const GPSReceiverFamily &f : GPSTypes::kFamilies) {
            if (f.type == GPSType::quectel) {
                return f;
            }
        }
        std::abort();
    }();
    GPSProtocolRuntime runtime(family, std::make_unique<Quectel::Protocol>(), io, GPSRuntimeObserver{});
    auto *protocol = static_cast<Quectel::Protocol *>(runtime.protocol());
    GPSBaseStationConfig config;
    if (data[0] & 1) {
        config.mode = GPSBaseFixed{-33.8688, 151.2093, 58.1234, 0.0f};
    } else {
        config.mode = GPSBaseSurveyIn{2.5, 60};
    }
    protocol->assumeConfigured(config, runtime.sink());

    size_t at = 1;
    while (at < size) {
        const size_t count = qMin(size_t(data[at] & 0x3F) + 1, size - at);
        runtime.feed(QByteArrayView(reinterpret_cast<const char *>(data + at), qsizetype(count)));
        at += count;
        nowUs += 250'000;
    }
    return 0;
}
