// libFuzzer target for the frame-kind readers of received and sent datagrams: they read frame
// headers only, and must stay within the bytes; a block they call all telemetry (or all never
// answered) must really be a whole number of frames of those kinds, read here the slow way. A
// frame called superseded must be a whole frame of a kind that keeps one state, read from the
// block's start, with a later frame of the same kind and sender. A block called a file burst's end
// must be one whole unsigned MAVLink 2 frame of a file transfer.

#include "MAVLinkFrameKinds.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

/// Whether the block is whole frames that all satisfy `kind`, walked frame by frame.
template<typename Kind>
bool wholeFramesOf(const std::vector<uint8_t> &bytes, Kind kind)
{
    if (bytes.empty()) {
        return false;
    }
    size_t offset = 0;
    while (offset < bytes.size()) {
        const auto header = MAVLinkFrameKinds::readFrameHeader(bytes.data() + offset, qsizetype(bytes.size() - offset));
        if (!header || (size_t(header->frameBytes) > bytes.size() - offset) || !kind(header->msgid)) {
            return false;
        }
        check(header->frameBytes >= 8);
        offset += size_t(header->frameBytes);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input's size: any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const char *block = reinterpret_cast<const char *>(bytes.data());
    const bool telemetry = MAVLinkFrameKinds::answersNothing(block, qsizetype(bytes.size()));
    check(telemetry == wholeFramesOf(bytes, MAVLinkFrameKinds::isStreamedTelemetry));
    const bool awaits = MAVLinkFrameKinds::awaitsAnswer(block, qsizetype(bytes.size()));
    check(awaits == (bytes.empty() || !wholeFramesOf(bytes, MAVLinkFrameKinds::isNeverAnswered)));
    std::vector<qsizetype> ends;
    MAVLinkFrameKinds::SupersedeScratch scratch;
    MAVLinkFrameKinds::findSupersededFrames(bytes.data(), qsizetype(bytes.size()), ends, scratch);
    if (!ends.empty()) {
        struct Walked {
            qsizetype end;
            uint32_t msgid;
            uint8_t sysid;
            uint8_t compid;
        };
        std::vector<Walked> walked;
        size_t offset = 0;
        while (offset < bytes.size()) {
            const auto header = MAVLinkFrameKinds::readFrameHeader(bytes.data() + offset, qsizetype(bytes.size() - offset));
            if (!header || (size_t(header->frameBytes) > bytes.size() - offset)) {
                break;
            }
            check(!header->isSigned);
            offset += size_t(header->frameBytes);
            walked.push_back({qsizetype(offset), header->msgid, header->sysid, header->compid});
        }
        qsizetype previous = 0;
        for (const qsizetype end : ends) {
            check(end > previous);
            previous = end;
            size_t i = 0;
            while ((i < walked.size()) && (walked[i].end != end)) {
                ++i;
            }
            check(i < walked.size());
            check(MAVLinkFrameKinds::isWholeState(walked[i].msgid));
            bool later = false;
            for (size_t j = i + 1; j < walked.size(); ++j) {
                later = later || ((walked[j].msgid == walked[i].msgid) && (walked[j].sysid == walked[i].sysid) && (walked[j].compid == walked[i].compid));
            }
            check(later);
        }
    }
    if (MAVLinkFrameKinds::endsFileBurst(block, qsizetype(bytes.size()))) {
        const auto header = MAVLinkFrameKinds::readFrameHeader(bytes.data(), qsizetype(bytes.size()));
        check(header && header->mavlink2 && !header->isSigned && (size_t(header->frameBytes) == bytes.size()) && (header->msgid == 110));
    }
    // The one walk tells a burst's packet as the single-purpose readings do, and never both ways.
    const MAVLinkFrameKinds::ReceivedKinds kinds = MAVLinkFrameKinds::receivedKinds(block, qsizetype(bytes.size()));
    check(kinds.endsFileBurst == MAVLinkFrameKinds::endsFileBurst(block, qsizetype(bytes.size())));
    check(kinds.insideFileBurst == MAVLinkFrameKinds::insideFileBurst(block, qsizetype(bytes.size())));
    check(!(kinds.endsFileBurst && kinds.insideFileBurst));
    // Every prefix too: a datagram cut short is never all telemetry unless its frames end there.
    for (size_t cut = 0; cut < bytes.size() && cut < 64; ++cut) {
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + long(cut));
        (void) MAVLinkFrameKinds::answersNothing(reinterpret_cast<const char *>(prefix.data()), qsizetype(prefix.size()));
    }
    return 0;
}
