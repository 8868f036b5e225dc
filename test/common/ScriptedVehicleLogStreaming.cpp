/*
 * Builds a small ULog, cuts it into numbered packets and streams them when a station asks for
 * logging. makeSampleULog() and packetize() work purely on bytes; install() registers a handler
 * that keeps its own copy of the plan. On a start command it acknowledges, packetizes the log,
 * applies swaps, drops and repeats, and sends the whole stream before the handler returns.
 */
#include "ScriptedVehicleLogStreaming.h"

#include "MAVLinkLib.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <cstring>

namespace ScriptedVehicleLogStreaming {

namespace Detail {

// A ULog message is a little-endian 16-bit payload size, a type byte and the payload. The size
// leaves out these three header bytes, and the payload can be at most 65535 bytes.
void appendMessage(QByteArray &log, char type, const QByteArray &payload)
{
    const uint16_t size = static_cast<uint16_t>(payload.size());
    log.append(static_cast<char>(size & 0xFF));
    log.append(static_cast<char>(size >> 8));
    log.append(type);
    log.append(payload);
}

template<typename T>
void appendValue(QByteArray &bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

void sendAck(ScriptedVehicle &vehicle, const mavlink_message_t &command, uint16_t commandId)
{
    mavlink_message_t ack;
    (void) mavlink_msg_command_ack_pack_chan(vehicle.options().systemId, vehicle.options().componentId, vehicle.channel(), &ack,
                                             commandId, MAV_RESULT_ACCEPTED, 0, 0, command.sysid, command.compid);
    vehicle.sendMessage(ack);
}

} // namespace Detail

using namespace Detail;

QByteArray makeSampleULog(int samples)
{
    QByteArray log;
    // File header: magic, version 1, timestamp.
    log.append("ULog", 4);
    log.append(char(0x01));
    log.append(char(0x12));
    log.append(char(0x35));
    log.append(char(0x01));
    appendValue<quint64>(log, 1000);

    QByteArray flags(40, '\0');
    appendMessage(log, 'B', flags);
    const QByteArray infoKey("char[8] sys_name");
    appendMessage(log, 'I', QByteArray(1, static_cast<char>(infoKey.size())) + infoKey + QByteArray("PX4SCRPT"));
    appendMessage(log, 'F', QByteArray("sensor:uint64_t timestamp;float[4] value;"));

    QByteArray subscription;
    subscription.append(char(0));       // multi id
    // The data messages below refer to the topic by this id, so the two must match.
    appendValue<quint16>(subscription, 1); // msg id
    subscription.append("sensor");
    appendMessage(log, 'A', subscription);

    for (int i = 0; i < samples; ++i) {
        QByteArray data;
        appendValue<quint16>(data, 1);
        // Timestamps are in microseconds: sample 0 is at 1 s and each later one is 1 ms on. Sample
        // 2 holds the values 2.0, 2.25, 2.5 and 2.75.
        appendValue<quint64>(data, 1000000ull + quint64(i) * 1000ull);
        for (int k = 0; k < 4; ++k) {
            float value = float(i) + k * 0.25f;
            quint32 bits;
            std::memcpy(&bits, &value, sizeof(bits));
            appendValue<quint32>(data, bits);
        }
        appendMessage(log, 'D', data);
    }
    return log;
}

// packetDataSize must be from 1 to 249: the loop advances by it, and install() copies each packet
// into a buffer of 249 bytes. Sequence numbers wrap to 0 after 65535.
QList<Packet> packetize(const QByteArray &ulog, int packetDataSize, uint16_t firstSequence)
{
    // Starts of the ULog messages; the 16-byte file header counts as the first message.
    QList<qsizetype> starts{ 0 };
    qsizetype offset = 16;
    while (offset + 3 <= ulog.size()) {
        starts.append(offset);
        const uint16_t size = static_cast<uint8_t>(ulog.at(offset)) | (static_cast<uint8_t>(ulog.at(offset + 1)) << 8);
        offset += size + 3;
    }

    QList<Packet> packets;
    uint16_t sequence = firstSequence;
    for (qsizetype begin = 0; begin < ulog.size(); begin += packetDataSize) {
        Packet packet;
        packet.sequence = sequence++;
        packet.data = ulog.mid(begin, packetDataSize);
        // Finds the first message start at or after the beginning of this packet. In the sample
        // log the data messages start at byte 143 and follow every 29 bytes, so with 249-byte
        // packets the second one gets offset 10, for the message at 259. A packet lying wholly
        // inside one message keeps 255.
        const auto next = std::lower_bound(starts.cbegin(), starts.cend(), begin);
        if ((next != starts.cend()) && (*next < begin + packet.data.size())) {
            packet.firstMessageOffset = static_cast<uint8_t>(*next - begin);
        }
        packets.append(packet);
    }
    return packets;
}

void install(ScriptedVehicle &vehicle, const StreamPlan &plan)
{
    vehicle.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [plan](ScriptedVehicle &scripted, const mavlink_message_t &message) {
        const uint16_t command = mavlink_msg_command_long_get_command(&message);
        if (command == MAV_CMD_LOGGING_STOP) {
            sendAck(scripted, message, command);
            return;
        }
        if (command != MAV_CMD_LOGGING_START) {
            return;
        }
        sendAck(scripted, message, command);

        QList<Packet> packets = packetize(plan.ulog, plan.packetDataSize, plan.firstSequence);
        QList<int> order;
        for (int i = 0; i < packets.size(); ++i) {
            order.append(i);
        }
        // Swaps are applied in turn to the result of the earlier ones: 0 and then 1 turn the order
        // 0, 1, 2 into 1, 2, 0. Indices without a following packet are ignored.
        for (const int first : plan.swappedPairs) {
            if ((first >= 0) && (first + 1 < order.size())) {
                std::swap(order[first], order[first + 1]);
            }
        }
        for (const int index : std::as_const(order)) {
            // index is the position in the log, not in the sending order, so drops and repeats hit
            // the same packets whatever is swapped.
            if (plan.droppedPackets.contains(index)) {
                continue;
            }
            const Packet &packet = packets.at(index);
            const int sends = plan.repeatedPackets.contains(index) ? 2 : 1;
            for (int s = 0; s < sends; ++s) {
                mavlink_message_t out;
                // The data field has a fixed length; a shorter last packet is padded with zeros
                // and its real size is sent alongside.
                uint8_t buffer[MAVLINK_MSG_LOGGING_DATA_FIELD_DATA_LEN] = {};
                std::memcpy(buffer, packet.data.constData(), packet.data.size());
                if (plan.acked) {
                    (void) mavlink_msg_logging_data_acked_pack_chan(scripted.options().systemId, scripted.options().componentId,
                                                                    scripted.channel(), &out, message.sysid, message.compid, packet.sequence,
                                                                    static_cast<uint8_t>(packet.data.size()), packet.firstMessageOffset, buffer);
                } else {
                    (void) mavlink_msg_logging_data_pack_chan(scripted.options().systemId, scripted.options().componentId, scripted.channel(),
                                                              &out, message.sysid, message.compid, packet.sequence,
                                                              static_cast<uint8_t>(packet.data.size()), packet.firstMessageOffset, buffer);
                }
                scripted.sendMessage(out);
            }
        }
    });
}

} // namespace ScriptedVehicleLogStreaming
