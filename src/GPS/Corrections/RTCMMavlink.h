#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(RTCMMavlinkLog)

class LinkInterface;

/// One GPS_RTCM_DATA payload: the flags byte and at most 180 data bytes.
struct GPSRTCMPacket
{
    quint8 flags = 0;
    QByteArray data;
    bool operator==(const GPSRTCMPacket &) const = default;
};

/// Carries RTCM correction frames to the vehicles as GPS_RTCM_DATA messages: each frame is cut
/// into pieces of at most 180 bytes with a fragment id and a sequence id, and every message is
/// written once on the primary link of every connected vehicle, a frame's messages in one write
/// (one datagram on a UDP link). Nothing is queued or retried. GUI thread.
class RTCMMAVLink
{
public:
    static constexpr int kMaxPacketData = 180;
    static constexpr int kMaxFragments = 4;
    static constexpr quint8 kComponentId = 190;

    /// Takes the packets of one frame, in order; gives how many of them, from the first, it wrote
    /// (those after a packet it could not write are not written).
    using Output = std::function<qsizetype(std::span<const GPSRTCMPacket>)>;
    using OutputsProvider = std::function<QList<Output>()>;

    RTCMMAVLink();
    ~RTCMMAVLink();

    RTCMMAVLink(const RTCMMAVLink &) = delete;
    RTCMMAVLink &operator=(const RTCMMAVLink &) = delete;

    /// Writes one frame to every output; gives the data bytes written, summed over the outputs.
    quint64 send(const QByteArray &frame);

    /// Cuts a frame into packets starting at the sequence counter, which is advanced.
    static QList<GPSRTCMPacket> packetize(const QByteArray &frame, quint8 &sequence);
    /// The same cut, each packet handed to `take` in order; a packet's data views the frame's
    /// bytes (valid while the frame is).
    template<typename Take>
    static void forEachPacket(const QByteArray &frame, quint8 &sequence, Take &&take);

    /// The outputs of the vehicles' primary links, looked up for every frame: connected, not a
    /// log replay, each link once.
    static OutputsProvider vehicleLinkOutputs();
    /// The output for one link; it holds the link weakly.
    static Output makeOutput(const std::shared_ptr<LinkInterface> &link);

    void setOutputsProvider(OutputsProvider provider) { _outputsProvider = std::move(provider); }
    quint64 bytesSubmitted() const { return _bytesSubmitted; }
    quint8 sequence() const { return _sequence; }

private:
    OutputsProvider _outputsProvider;
    quint64 _bytesSubmitted = 0;
    quint8 _sequence = 0;
};

template<typename Take>
void RTCMMAVLink::forEachPacket(const QByteArray &frame, quint8 &sequence, Take &&take)
{
    const qsizetype n = frame.size();
    if (n <= 0) {
        return;
    }
    const bool fragmented = (n > kMaxPacketData) && (n <= kMaxPacketData * kMaxFragments);
    int pieces = 0;
    for (qsizetype at = 0; at < n; at += kMaxPacketData, ++pieces) {
        GPSRTCMPacket packet;
        packet.data = QByteArray::fromRawData(frame.constData() + at, std::min<qsizetype>(kMaxPacketData, n - at));
        if (fragmented) {
            packet.flags = static_cast<quint8>((sequence << 3) | ((pieces & 3) << 1) | 1);
        } else {
            packet.flags = static_cast<quint8>(sequence << 3);
            ++sequence;
        }
        take(packet);
    }
    if (fragmented) {
        if (((n % kMaxPacketData) == 0) && (pieces < kMaxFragments)) {
            // A frame that fills its last fragment exactly is closed by an empty one, so the
            // vehicle knows no further fragment of it follows.
            take(GPSRTCMPacket{static_cast<quint8>((sequence << 3) | ((pieces & 3) << 1) | 1), QByteArray()});
        }
        ++sequence;
    }
}
