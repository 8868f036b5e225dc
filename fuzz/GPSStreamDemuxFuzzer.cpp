// libFuzzer target for the receiver stream demultiplexer and its framers: the input goes through
// every family's framer set in one chunk and again in chunks whose sizes come from the input;
// both runs must give the same frames, and every frame must be well formed for its kind and stay
// within its framer's bounds.

#include "GPSStreamDemux.h"
#include "RTCMFrameDecoder.h"

#include <cstdlib>

namespace GPSStreamDemuxFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Reads through quint8 because a plain char may be signed: 0xB5 would then compare as -75, and
// shifting it would carry the sign into lengths and ids.
quint8 at(QByteArrayView bytes, qsizetype i)
{
    return static_cast<quint8>(bytes[i]);
}

void checkFrame(const GPSFrame &frame)
{
    const QByteArrayView b = frame.bytes;
    switch (frame.kind) {
    case GPSFrameKind::RTCM3:
        check(isValidRTCMFrame(b));
        // RTCM3 framing takes 6 bytes, a 3-byte header and a 3-byte CRC, and the payload is the
        // rest.
        check(frame.payload.size() == b.size() - 6);
        break;
    case GPSFrameKind::UBX: {
        // The lower bound comes first so that the fixed indexes below exist; 4104 is a 4096-byte
        // payload plus 8 bytes of framing.
        check(b.size() >= 8 && b.size() <= 4104);
        check(at(b, 0) == 0xB5 && at(b, 1) == 0x62);
        check(frame.payload.size() == (at(b, 4) | (at(b, 5) << 8)));
        quint8 a = 0;
        quint8 c = 0;
        // The checksum runs from the class byte to the payload's end, both sums wrapping at 256:
        // bytes 01 07 give a = 1, c = 1, then a = 8, c = 9.
        for (qsizetype i = 2; i < b.size() - 2; ++i) {
            a = quint8(a + at(b, i));
            c = quint8(c + a);
        }
        check(a == at(b, b.size() - 2) && c == at(b, b.size() - 1));
        // Class in the low byte, message number in the high one: 01 07 gives 0x0701.
        check(frame.id == (quint32(at(b, 2)) | (quint32(at(b, 3)) << 8)));
        break;
    }
    case GPSFrameKind::SBF:
        check(b.size() >= 8 && b.size() <= 110);
        check(at(b, 0) == '$' && at(b, 1) == '@');
        check(frame.id <= 0x1FFF);
        break;
    case GPSFrameKind::NMEA:
        check(b.size() >= 4 && b.size() <= 597);
        // The frame ends with the star and two checksum digits, so no line ending belongs to it.
        check(at(b, 0) == '$' && at(b, b.size() - 3) == '*');
        break;
    case GPSFrameKind::AsciiLine:
        check(!b.isEmpty() && b.size() <= 4096);
        for (const char ch : b) {
            check(quint8(ch) >= 0x20 && quint8(ch) <= 0x7E);
        }
        break;
    }
}

class Collector : public GPSStreamDemux::Handler
{
public:
    void onFrame(const GPSFrame &frame) override
    {
        checkFrame(frame);
        // The kind leads the copied bytes, so equal bytes reported as another kind make the two
        // runs differ.
        frames.append(QByteArray(1, char(frame.kind)) + frame.bytes.toByteArray());
    }
    QList<QByteArray> frames;
};

QList<QByteArray> frames(const GPSStreamDemux::Config &config, QByteArrayView input, bool chunked)
{
    GPSStreamDemux demux(config);
    Collector collector;
    if (!chunked) {
        demux.push(input, collector);
        return collector.frames;
    }
    qsizetype pos = 0;
    while (pos < input.size()) {
        // Between 1 and 23, so the loop always advances; a byte of 48 gives 1 + 2 = 3. Taking it
        // from the input keeps a run repeatable.
        const qsizetype step = 1 + (at(input, pos) % 23);
        demux.push(input.sliced(pos, qMin(step, input.size() - pos)), collector);
        pos += step;
    }
    return collector.frames;
}

} // namespace GPSStreamDemuxFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace GPSStreamDemuxFuzzer;
    const QByteArrayView input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const GPSType families[] = {GPSType::ublox, GPSType::trimble, GPSType::septentrio, GPSType::femto,
                                GPSType::passive};
    for (const GPSType type : families) {
        GPSStreamDemux::Config config = GPSStreamDemux::familyConfig(type);
        // Turns on the family's whole framer set, whatever the configuration enabled by itself.
        config.enabled = config.framers;
        check(frames(config, input, false) == frames(config, input, true));
    }
    return 0;
}
