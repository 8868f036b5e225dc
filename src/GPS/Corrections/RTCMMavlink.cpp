/*
 * Turns a correction frame into MAVLink messages and counts the data bytes that went out. send()
 * cuts the frame with forEachPacket, asks the provider for the current outputs and hands every
 * output the same packets. The default provider walks the vehicles for usable links and keeps the
 * outputs it built, while makeOutput supplies the function that packs and writes for one link. The
 * sequence counter and the byte total live in the object and carry over from frame to frame.
 */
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

// With sequence 5, a 400-byte frame gives pieces of 180, 180 and 40 bytes with flags 41, 43 and
// 45, and leaves sequence at 6. A 360-byte frame gives two full pieces and an empty third. Above
// 720 bytes each piece goes unfragmented under its own sequence number.
QList<GPSRTCMPacket> RTCMMAVLink::packetize(const QByteArray &frame, quint8 &sequence)
{
    QList<GPSRTCMPacket> packets;
    forEachPacket(frame, sequence, [&packets](const GPSRTCMPacket &packet) {
        // A deep copy, because packet.data only views the frame and the returned list may outlive
        // it.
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
    // The sequence advances here even when no output exists, so a frame that reaches nobody still
    // uses up its number.
    forEachPacket(frame, _sequence, [&packets](const GPSRTCMPacket &packet) { packets.append(packet); });
    const QList<Output> outputs = _outputsProvider ? _outputsProvider() : QList<Output>();

    quint64 sum = 0;
    for (const Output &output : outputs) {
        // The clamp keeps the index below within packets, whatever count an output returns.
        const qsizetype written = std::clamp<qsizetype>(output(std::span<const GPSRTCMPacket>(packets.constData(), size_t(packets.size()))), 0,
                                                        packets.size());
        for (qsizetype i = 0; i < written; ++i) {
            // A 400-byte frame written whole on two links adds 800; if one link took only the
            // first packet, the sum is 180 + 400 = 580.
            sum += static_cast<quint64>(packets[i].data.size());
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
    // The cache sits behind a shared pointer, so copies of the returned function share it and the
    // const call operator can still change it.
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
            // Vehicles sharing a primary link must yield it once, or each frame would go out on it
            // repeatedly.
            if (!link || !link->isConnected() || link->isLogReplay()
                || std::any_of(links.cbegin(), links.cend(), [&link](const SharedLinkInterfacePtr &seen) { return seen == link; })) {
                continue;
            }
            links.append(std::move(link));
        }
        // Order counts: the same links in another order also cause a rebuild.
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
    // The provider keeps this output between frames, so a strong pointer here would hold a removed
    // link alive.
    const WeakLinkInterfacePtr weakLink = link;
    return [weakLink](std::span<const GPSRTCMPacket> packets) -> qsizetype {
        // Packets up to the first one too large for a message.
        size_t usable = 0;
        // Sizes 180, 200 and 40 give usable = 1: the third packet is held back too, keeping the
        // written ones a prefix.
        while ((usable < packets.size()) && (packets[usable].data.size() <= kMaxPacketData)) {
            ++usable;
        }
        if (usable < packets.size()) {
            qCWarning(RTCMMavlinkLog) << "RTCM packet exceeds MAVLink payload limit";
        }
        const SharedLinkInterfacePtr link = weakLink.lock();
        if ((usable == 0) || !link || !link->isConnected() || !link->mavlinkChannelIsSet()) {
            return 0;
        }
        // The frame's messages go in one write: on a UDP link one datagram instead of one for
        // each fragment, which cost the relay most of its time in system calls.
        QVarLengthArray<mavlink_message_t, kMaxFragments + 1> messages;
        for (const GPSRTCMPacket &packet : packets.first(usable)) {
            // The pack call reads the full 180-byte array whatever the length, so a short packet
            // needs this zero-filled buffer behind it.
            std::array<uint8_t, kMaxPacketData> data{};
            std::memcpy(data.data(), packet.data.constData(), static_cast<size_t>(packet.data.size()));
            mavlink_message_t &message = messages.emplace_back();
            (void) mavlink_msg_gps_rtcm_data_pack_chan(MAVLinkProtocol::getSystemId(), kComponentId, link->mavlinkChannel(), &message,
                                                       packet.flags, static_cast<uint8_t>(packet.data.size()), data.data());
        }
        // A failed write counts as no packets at all, so none of the frame's bytes enter the total
        // for this link.
        if (!link->writeMessagesThreadSafe(std::span<const mavlink_message_t>(messages.constData(), size_t(messages.size())))) {
            return 0;
        }
        return messages.size();
    };
}
