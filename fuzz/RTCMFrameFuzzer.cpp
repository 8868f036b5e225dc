// libFuzzer target for the RTCM 3 frame decoder: the input is offered in one chunk and again in
// chunks whose sizes come from the input; both runs must report the same frames, every valid
// frame must pass the whole-frame check on its own and no frame may exceed the largest size.

#include "RTCMFrameDecoder.h"

#include <cstdlib>

namespace RTCMFrameFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

QList<QByteArray> validFrames(const QByteArrayView input, bool chunked)
{
    QList<QByteArray> frames;
    RTCMFrameDecoder decoder;
    decoder.setMessageFilter({1005, 1077});
    const auto onFrame = [&frames](const RTCMDecodedFrame &frame) {
        check(frame.data.size() <= RTCMFrameDecoder::kBufferSize);
        check(!frame.filtered || frame.valid);
        if (frame.valid) {
            check(isValidRTCMFrame(frame.data));
            frames.append(frame.data);
        }
        return true;
    };
    if (!chunked) {
        decoder.parse(input, 0, onFrame);
        return frames;
    }
    qsizetype at = 0;
    while (at < input.size()) {
        const qsizetype step = 1 + (static_cast<quint8>(input[at]) % 17);
        decoder.parse(input.sliced(at, qMin(step, input.size() - at)), at, onFrame);
        at += step;
    }
    return frames;
}

} // namespace RTCMFrameFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace RTCMFrameFuzzer;
    const QByteArrayView input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    check(validFrames(input, false) == validFrames(input, true));
    return 0;
}
