#pragma once

#include <QtCore/QtGlobal>

#include <gst/gst.h>

/// How one coded buffer on its way to the display's decoder begins.
///
/// A sender may split one picture over several buffers: rtph264pay with config-interval=-1 puts
/// the parameter sets in front of every slice of a key frame, and the depayloader and the parser
/// then close an access unit at each repeated set, so a three-slice key frame reaches the display
/// as three buffers. Only the first of them starts the picture.
enum class CodedPiece : quint8 {
    KeyPicture,    ///< the first slice of an IDR (H.264) or IRAP (H.265) picture
    DeltaPicture,  ///< the first slice of any other picture
    Continuation,  ///< further slices of the picture begun before
    NoPicture,     ///< parameter sets, SEI, delimiters only
};

/// The stream format of the buffers classified.
enum class CodedFormat : quint8 {
    H264ByteStream,
    H265ByteStream,
    Other,  ///< not parsed: every buffer is a picture, key unless flagged as a delta unit
};

/// The kind of an Annex B buffer (`deltaUnit` is the buffer's DELTA_UNIT flag, used for Other).
CodedPiece classifyCodedPiece(const guint8 *data, gsize size, CodedFormat format, bool deltaUnit);
/// The format of buffers with these caps.
CodedFormat codedFormatOf(const GstCaps *caps);

/// Which coded buffers enter the display queue in front of the decoder. Drops are made of whole
/// pictures: a picture is let in only while few buffers wait, and then all of its slices follow
/// it; once one is left out, every delta picture is left out too until the next key picture,
/// whose reference pictures it would otherwise lack. (A queue that drops its oldest buffer when
/// full can cut a key frame in pieces and leave the picture damaged until a key frame arrives
/// whole.) Used from one streaming thread.
class DisplayAdmission
{
public:
    /// A picture starts only while fewer buffers than this wait.
    static constexpr int pictureRoom = 3;
    /// The queue never holds more: slices beyond it are dropped with their picture.
    static constexpr int bufferRoom = 16;
    /// Delta pictures dropped while waiting for a key picture before giving up on it (a stream
    /// refreshed by intra slices has none).
    static constexpr int maxKeyWaitDrops = 300;

    /// Whether the buffer of this kind may enter the queue, where `waiting` buffers wait.
    bool admit(CodedPiece piece, int waiting);
    /// Drops delta pictures from now on until the next key picture.
    void waitForKeyPicture();
    bool waitingForKeyPicture() const { return _waitingForKey; }
    void reset();

private:
    bool _pictureAdmitted = false;
    bool _waitingForKey = false;
    int _keyWaitDrops = 0;
};
