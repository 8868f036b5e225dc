#include "RTCMMavlink.h"

#include "LinkInterface.h"
#include "MAVLinkLib.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <array>
#include <cstring>

MOX_LOGGING_CATEGORY(RTCMMavlinkLog, "GPS.Corrections.RTCMMavlink")

RTCMMAVLink::RTCMMAVLink()
    : _outputsProvider(vehicleLinkOutputs())
{
    qCDebug(RTCMMavlinkLog) << this;
}

RTCMMAVLink::~RTCMMAVLink()
{
    qCDebug(RTCMMavlinkLog) << this;
    _outputsProvider = nullptr;
}

QList<GPSRTCMPacket> RTCMMAVLink::packetize(const QByteArray &frame, quint8 &sequence)
{
    QList<GPSRTCMPacket> packets;
    const qsizetype n = frame.size();
    if (n <= 0) {
        return packets;
    }
    const bool fragmented = (n > kMaxPacketData) && (n <= kMaxPacketData * kMaxFragments);
    int pieces = 0;
    for (qsizetype at = 0; at < n; at += kMaxPacketData, ++pieces) {
        GPSRTCMPacket packet;
        packet.data = frame.mid(at, kMaxPacketData);
        if (fragmented) {
            packet.flags = static_cast<quint8>((sequence << 3) | ((pieces & 3) << 1) | 1);
        } else {
            packet.flags = static_cast<quint8>(sequence << 3);
            ++sequence;
        }
        packets.append(std::move(packet));
    }
    if (fragmented) {
        if (((n % kMaxPacketData) == 0) && (pieces < kMaxFragments)) {
            // A frame that fills its last fragment exactly is closed by an empty one, so the
            // vehicle knows no further fragment of it follows.
            packets.append({static_cast<quint8>((sequence << 3) | ((pieces & 3) << 1) | 1), QByteArray()});
        }
        ++sequence;
    }
    return packets;
}

quint64 RTCMMAVLink::send(const QByteArray &frame)
{
    if (frame.isEmpty()) {
        return 0;
    }
    const QList<GPSRTCMPacket> packets = packetize(frame, _sequence);
    const QList<Output> outputs = _outputsProvider ? _outputsProvider() : QList<Output>();

    quint64 sum = 0;
    for (const Output &output : outputs) {
        for (const GPSRTCMPacket &packet : packets) {
            if (!output(packet)) {
                break;
            }
            sum += static_cast<quint64>(packet.data.size());
        }
    }
    _bytesSubmitted += sum;
    return sum;
}

RTCMMAVLink::OutputsProvider RTCMMAVLink::vehicleLinkOutputs()
{
    return []() {
        QList<Output> outputs;
        MultiVehicleManager *manager = MultiVehicleManager::instance();
        if (!manager || !manager->vehicles()) {
            return outputs;
        }
        QList<const LinkInterface *> seen;
        QmlObjectListModel *vehicles = manager->vehicles();
        for (int i = 0; i < vehicles->count(); ++i) {
            const Vehicle *vehicle = vehicles->value<Vehicle *>(i);
            if (!vehicle || !vehicle->vehicleLinkManager()) {
                continue;
            }
            const SharedLinkInterfacePtr link = vehicle->vehicleLinkManager()->primaryLink();
            if (!link || !link->isConnected() || link->isLogReplay() || seen.contains(link.get())) {
                continue;
            }
            seen.append(link.get());
            outputs.append(makeOutput(link));
        }
        return outputs;
    };
}

RTCMMAVLink::Output RTCMMAVLink::makeOutput(const std::shared_ptr<LinkInterface> &link)
{
    const WeakLinkInterfacePtr weakLink = link;
    return [weakLink](const GPSRTCMPacket &packet) {
        if (packet.data.size() > kMaxPacketData) {
            qCWarning(RTCMMavlinkLog) << "RTCM packet exceeds MAVLink payload limit";
            return false;
        }
        const SharedLinkInterfacePtr link = weakLink.lock();
        if (!link || !link->isConnected() || !link->mavlinkChannelIsSet()) {
            return false;
        }
        std::array<uint8_t, kMaxPacketData> data{};
        std::memcpy(data.data(), packet.data.constData(), static_cast<size_t>(packet.data.size()));
        mavlink_message_t message;
        (void) mavlink_msg_gps_rtcm_data_pack_chan(MAVLinkProtocol::getSystemId(), kComponentId, link->mavlinkChannel(), &message,
                                                   packet.flags, static_cast<uint8_t>(packet.data.size()), data.data());
        return link->writeMessageThreadSafe(message);
    };
}
