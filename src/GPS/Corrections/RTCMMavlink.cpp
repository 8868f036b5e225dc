#include "RTCMMavlink.h"

#include "LinkInterface.h"
#include "MAVLinkLib.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QVarLengthArray>

#include <algorithm>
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
    forEachPacket(frame, sequence, [&packets](const GPSRTCMPacket &packet) {
        packets.append({packet.flags, QByteArray(packet.data.constData(), packet.data.size())});
    });
    return packets;
}

quint64 RTCMMAVLink::send(const QByteArray &frame)
{
    if (frame.isEmpty()) {
        return 0;
    }
    // The packets view the frame's bytes: nothing is copied or allocated for them.
    QVarLengthArray<GPSRTCMPacket, kMaxFragments + 1> packets;
    forEachPacket(frame, _sequence, [&packets](const GPSRTCMPacket &packet) { packets.append(packet); });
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
    // The links are looked up for every frame; their outputs are made again only when the set of
    // links changed, so a steady stream allocates nothing here.
    struct Made {
        QList<const LinkInterface *> links;
        QList<Output> outputs;
    };
    return [made = std::make_shared<Made>()]() {
        QVarLengthArray<SharedLinkInterfacePtr, 8> links;
        MultiVehicleManager *manager = MultiVehicleManager::instance();
        QmlObjectListModel *vehicles = manager ? manager->vehicles() : nullptr;
        for (int i = 0; vehicles && (i < vehicles->count()); ++i) {
            const Vehicle *vehicle = vehicles->value<Vehicle *>(i);
            if (!vehicle || !vehicle->vehicleLinkManager()) {
                continue;
            }
            SharedLinkInterfacePtr link = vehicle->vehicleLinkManager()->primaryLink();
            if (!link || !link->isConnected() || link->isLogReplay()
                || std::any_of(links.cbegin(), links.cend(), [&link](const SharedLinkInterfacePtr &seen) { return seen == link; })) {
                continue;
            }
            links.append(std::move(link));
        }
        const bool same = (qsizetype(links.size()) == made->links.size())
                          && std::equal(links.cbegin(), links.cend(), made->links.cbegin(),
                                        [](const SharedLinkInterfacePtr &link, const LinkInterface *known) { return link.get() == known; });
        if (!same) {
            made->links.clear();
            made->outputs.clear();
            for (const SharedLinkInterfacePtr &link : links) {
                made->links.append(link.get());
                made->outputs.append(makeOutput(link));
            }
        }
        return made->outputs;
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
