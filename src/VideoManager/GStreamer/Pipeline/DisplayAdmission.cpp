/*
 * Sorts coded buffers by the first slice found in them and decides which may join a queue, given
 * how many buffers already wait there. The caps select the parsing rules, the classifier turns
 * bytes into a CodedPiece, and admit() weighs that piece against the state left by earlier ones.
 * Pieces must therefore reach admit() in stream order: a continuation shares the fate of the
 * picture begun before it.
 */
#include "DisplayAdmission.h"

#include <cstring>

namespace {

// The first bit after the NAL header: first_mb_in_slice == 0 (H.264, ue(v) coded) or
// first_slice_segment_in_pic_flag (H.265).
bool firstSliceOfPicture(const guint8 *data, gsize size, gsize headerEnd)
{
    // In ue(v) coding the value 0 is a single 1 bit, so one test of the top bit serves both
    // codecs. A buffer that ends with the header counts as a continuation.
    return (headerEnd < size) && ((data[headerEnd] & 0x80) != 0);
}

} // namespace

CodedPiece classifyCodedPiece(const guint8 *data, gsize size, CodedFormat format, bool deltaUnit)
{
    if (format == CodedFormat::Other) {
        return deltaUnit ? CodedPiece::DeltaPicture : CodedPiece::KeyPicture;
    }
    if (!data) {
        return CodedPiece::NoPicture;
    }
    const bool h265 = format == CodedFormat::H265ByteStream;
    for (gsize i = 0; (i + 3) < size; ++i) {
        if ((data[i] != 0) || (data[i + 1] != 0) || (data[i + 2] != 1)) {
            continue;
        }
        const gsize header = i + 3;
        if (h265) {
            const int type = (data[header] >> 1) & 0x3F;
            if (type <= 31) {
                if (!firstSliceOfPicture(data, size, header + 2)) {
                    return CodedPiece::Continuation;
                }
                return ((type >= 16) && (type <= 21)) ? CodedPiece::KeyPicture : CodedPiece::DeltaPicture;
            }
        } else {
            const int type = data[header] & 0x1F;
            if ((type >= 1) && (type <= 5)) {
                if (!firstSliceOfPicture(data, size, header + 1)) {
                    return CodedPiece::Continuation;
                }
                return (type == 5) ? CodedPiece::KeyPicture : CodedPiece::DeltaPicture;
            }
        }
        // Together with the loop's own step this resumes at the NAL header, behind the start code.
        i += 2;
    }
    return CodedPiece::NoPicture;
}

CodedFormat codedFormatOf(const GstCaps *caps)
{
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) {
        return CodedFormat::Other;
    }
    const GstStructure *structure = gst_caps_get_structure(caps, 0);
    // Length-prefixed streams have no start codes to search for, so they are judged by the delta
    // flag instead.
    if (g_strcmp0(gst_structure_get_string(structure, "stream-format"), "byte-stream") != 0) {
        return CodedFormat::Other;
    }
    if (gst_structure_has_name(structure, "video/x-h264")) {
        return CodedFormat::H264ByteStream;
    }
    if (gst_structure_has_name(structure, "video/x-h265")) {
        return CodedFormat::H265ByteStream;
    }
    return CodedFormat::Other;
}

bool DisplayAdmission::admit(CodedPiece piece, int waiting)
{
    switch (piece) {
    case CodedPiece::NoPicture:
        return waiting < bufferRoom;
    case CodedPiece::Continuation:
        if (!_pictureAdmitted) {
            return false;
        }
        // A picture that started with 2 buffers waiting may go on adding slices until 16 wait.
        if (waiting >= bufferRoom) {
            // The picture is cut after all; what follows must not build on it.
            _pictureAdmitted = false;
            waitForKeyPicture();
            return false;
        }
        return true;
    case CodedPiece::KeyPicture:
    case CodedPiece::DeltaPicture:
        break;
    }
    const bool key = piece == CodedPiece::KeyPicture;
    if (_waitingForKey && !key) {
        // After 300 dropped delta pictures the next one ends the wait, but it must still find room
        // below; if it does not, a new wait starts from zero.
        if (_keyWaitDrops < maxKeyWaitDrops) {
            ++_keyWaitDrops;
            _pictureAdmitted = false;
            return false;
        }
        _waitingForKey = false;
    }
    if (waiting >= pictureRoom) {
        _pictureAdmitted = false;
        waitForKeyPicture();
        return false;
    }
    _pictureAdmitted = true;
    if (key) {
        _waitingForKey = false;
    }
    return true;
}

void DisplayAdmission::waitForKeyPicture()
{
    // A wait already running keeps its count, so key pictures refused for lack of room do not
    // postpone giving up.
    if (!_waitingForKey) {
        _waitingForKey = true;
        _keyWaitDrops = 0;
    }
}

void DisplayAdmission::reset()
{
    *this = DisplayAdmission();
}
