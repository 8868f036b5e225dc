#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QSet>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(RTCMFrameDecoderLog)

/// CRC-24Q (polynomial 0x1864CFB, initial 0, no reflection, no final XOR) of the bytes.
quint32 rtcmCrc24q(QByteArrayView bytes);

/// True when the bytes hold exactly one RTCM 3 frame: preamble 0xD3, reserved bits clear, a
/// payload of at least 2 bytes whose length matches the view and a CRC-24Q that checks out.
bool isValidRTCMFrame(QByteArrayView bytes);

/// One frame handed out by the decoder, good or rejected.
struct RTCMDecodedFrame
{
    QByteArray data;           ///< preamble to the end of the CRC (for a rejected frame: the judged bytes)
    int messageNumber = 0;     ///< 12-bit message number, 0 when the header could not hold one
    qint64 receivedAtMs = 0;   ///< arrival time of the frame's first byte, on the caller's clock
    bool valid = false;        ///< header and CRC check out
    bool filtered = false;     ///< valid, a message filter is set and the number is not in it
};

Q_DECLARE_METATYPE(RTCMDecodedFrame)

/// Cuts an RTCM 3 byte stream into frames. Bytes before a preamble are dropped; after a rejected
/// frame the decoder looks for a frame that started inside the rejected bytes and resumes there.
/// Every byte's arrival time is kept, so a frame carries the time of its own first byte. All
/// storage is inside the object: nothing is allocated per byte. Not thread-safe: one decoder per
/// byte stream, used from one thread.
class RTCMFrameDecoder
{
public:
    static constexpr quint16 kBufferSize = 1029;
    static constexpr quint8 kPreamble = 0xD3;

    using FrameHandler = std::function<bool(const RTCMDecodedFrame &)>;

    RTCMFrameDecoder();
    ~RTCMFrameDecoder();

    RTCMFrameDecoder(const RTCMFrameDecoder &) = delete;
    RTCMFrameDecoder &operator=(const RTCMFrameDecoder &) = delete;

    /// Accepted message numbers; an empty list accepts all.
    void setMessageFilter(const QList<int> &messageNumbers);

    /// Appends one byte; true when a frame (good or rejected) is complete and frame() may be read.
    bool addByte(quint8 byte);
    RTCMDecodedFrame frame() const;

    /// Offers every byte of the chunk, stamped with receivedAtMs. onFrame gets each completed
    /// frame and returns false to stop; then parse returns false at once.
    bool parse(QByteArrayView bytes, qint64 receivedAtMs, const FrameHandler &onFrame);

    /// Drops whatever is buffered (a restarted stream); the filter is kept.
    void reset();

    // Stepping interface for framers that drive the decoder byte by byte themselves.
    /// Bytes held: a frame in progress or a candidate still to be judged.
    quint16 bufferedCount() const { return _count; }
    /// The candidate that addByte or _checkFrame last reported complete checks out.
    bool isFrameValid() const { return _valid; }
    /// The last reported candidate, a view into the decoder's own buffer (no copy).
    QByteArrayView frameView() const
    {
        return QByteArrayView(reinterpret_cast<const char *>(_buffer.data()), _frameLength);
    }
    quint16 _resync();
    bool _checkFrame(quint16 knownLength);

private:
    void _removeFront(quint16 n);

    std::array<quint8, kBufferSize> _buffer{};
    std::array<qint64, kBufferSize> _arrivalTimes{};
    quint64 _ringIndex = 0;
    std::unique_ptr<QSet<int>> _messageFilter;
    quint16 _count = 0;
    quint16 _payloadLength = 0;
    quint16 _frameLength = 0;
    quint16 _scanEnd = 0;
    bool _valid = false;
};
