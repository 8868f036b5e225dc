// libFuzzer target: the H.264 pieces of a video stream the display looks into before decoding.
// RTP payloads from the network lose the parameter sets repeated inside a picture; byte-stream
// access units are told apart as key pictures, delta pictures and later slices. The input is a
// run of packets (a length byte, a timestamp byte, the payload). A rewritten payload must be a
// filler NAL unit or a well-formed STAP-A without SPS or PPS, never longer than the packet.

#include "DisplayAdmission.h"
#include "GstParserTuning.h"

#include <algorithm>
#include <cstdlib>

namespace {

void checkRewritten(const std::vector<guint8> &payload, size_t original)
{
    if (payload.empty() || (payload.size() > original && payload.size() != 2)) {
        abort();
    }
    const int type = payload[0] & 0x1F;
    if (type == 12) {
        return;
    }
    if (type != 24) {
        abort();
    }
    size_t offset = 1;
    while (offset < payload.size()) {
        if (offset + 2 > payload.size()) {
            abort();
        }
        const size_t unit = (size_t(payload[offset]) << 8) | payload[offset + 1];
        if ((unit == 0) || (offset + 2 + unit > payload.size())) {
            abort();
        }
        const int unitType = payload[offset + 2] & 0x1F;
        if ((unitType == 7) || (unitType == 8)) {
            abort();
        }
        offset += 2 + unit;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GStreamer::RepeatedSetFilterState state;
    DisplayAdmission admission;
    size_t offset = 0;
    while (offset + 2 <= size) {
        const size_t length = std::min<size_t>(data[offset], size - offset - 2);
        const guint32 timestamp = data[offset + 1] / 4;
        const guint8 *payload = data + offset + 2;
        if (const auto rewritten = GStreamer::h264PayloadWithoutRepeatedSets(payload, length, timestamp, state)) {
            checkRewritten(*rewritten, length);
        }
        for (const CodedFormat format : {CodedFormat::H264ByteStream, CodedFormat::H265ByteStream}) {
            const CodedPiece piece = classifyCodedPiece(payload, length, format, (data[offset + 1] & 1) != 0);
            (void) admission.admit(piece, data[offset + 1] % (DisplayAdmission::bufferRoom + 2));
        }
        offset += 2 + length;
    }
    return 0;
}
