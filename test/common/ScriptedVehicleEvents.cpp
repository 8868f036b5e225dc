/*
 * Numbers, stores and sends events, and replays stored ones on request. The constructor writes a
 * metadata file into a temporary directory and registers two vehicle handlers; sendEvent() fills
 * the history that the REQUEST_EVENT handler reads. Both handlers capture this object, so it has
 * to stay alive for as long as the vehicle can dispatch messages to them.
 */
#include "ScriptedVehicleEvents.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>

#include <cstring>

ScriptedVehicleEvents::ScriptedVehicleEvents(ScriptedVehicle &vehicle, const QString &eventsMetadataPath, bool answerMetadataRequests)
    : _vehicle(vehicle)
{
    constexpr int compMetadataTypeEvents = 4;
    QJsonObject events{{QStringLiteral("type"), compMetadataTypeEvents},
                       {QStringLiteral("uri"), QUrl::fromLocalFile(eventsMetadataPath).toString()}};
    QJsonObject general{{QStringLiteral("version"), 1}, {QStringLiteral("metadataTypes"), QJsonArray{events}}};
    QFile file(generalMetadataPath());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(general).toJson());
    }

    _vehicle.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [this, answerMetadataRequests](ScriptedVehicle &self, const mavlink_message_t &message) {
        if (!answerMetadataRequests) {
            return;
        }
        mavlink_command_long_t command;
        mavlink_msg_command_long_decode(&message, &command);
        // param1 travels as a float, hence the cast before it is compared with a message id.
        if (command.command != MAV_CMD_REQUEST_MESSAGE || int(command.param1) != MAVLINK_MSG_ID_COMPONENT_METADATA) {
            return;
        }
        mavlink_message_t reply;
        const QByteArray uri = QUrl::fromLocalFile(generalMetadataPath()).toString().toUtf8();
        char buffer[100] = {};
        // At most 99 of the 100 bytes are filled, so the zeroed buffer keeps a terminator even
        // when a long address is cut.
        std::memcpy(buffer, uri.constData(), std::min<qsizetype>(uri.size(), 99));
        mavlink_msg_component_metadata_pack_chan(self.options().systemId, self.options().componentId, self.channel(), &reply, 0, 0, buffer);
        self.sendMessage(reply);
        mavlink_msg_command_ack_pack_chan(self.options().systemId, self.options().componentId, self.channel(), &reply, command.command,
                                          MAV_RESULT_ACCEPTED, 0, 0, message.sysid, message.compid);
        self.sendMessage(reply);
    });
    _vehicle.addHandler(MAVLINK_MSG_ID_REQUEST_EVENT, [this](ScriptedVehicle &self, const mavlink_message_t &message) {
        mavlink_request_event_t request;
        mavlink_msg_request_event_decode(&message, &request);
        _requests.append({request.first_sequence, request.last_sequence});
        // Both ends are inclusive, and the end test follows the send, so a range of one number
        // still sends its event. The 16-bit counter wraps: a request from 65534 to 1 visits 65534,
        // 65535, 0 and 1. Numbers without a stored event are skipped.
        for (uint16_t sequence = request.first_sequence;; ++sequence) {
            const auto it = _history.constFind(sequence);
            if (it != _history.cend()) {
                self.sendMessage(it.value());
            }
            if (sequence == request.last_sequence) {
                break;
            }
        }
    });
}

QString ScriptedVehicleEvents::generalMetadataPath() const
{
    return _dir.filePath(QStringLiteral("general.json"));
}

void ScriptedVehicleEvents::sendEvent(uint32_t id, uint8_t logLevels, const QByteArray &arguments)
{
    uint8_t packed[40] = {};
    std::memcpy(packed, arguments.constData(), std::min<qsizetype>(arguments.size(), 40));
    mavlink_message_t message;
    mavlink_msg_event_pack_chan(_vehicle.options().systemId, _vehicle.options().componentId, _vehicle.channel(), &message, 0, 0, id, 0,
                                _sequence, logLevels, packed);
    // Stored before the drop check, so a dropped event uses up its number and can still be
    // requested. After dropNext(1) at sequence 5, event 5 stays unsent, event 6 goes out, and the
    // gap shows.
    _history.insert(_sequence, message);
    ++_sequence;
    if (_dropCount > 0) {
        --_dropCount;
        return;
    }
    _vehicle.sendMessage(message);
}

void ScriptedVehicleEvents::dropNext(int count)
{
    // Replaces the remaining count instead of adding to it; 0 ends the dropping.
    _dropCount = count;
}

void ScriptedVehicleEvents::sendCurrentSequence(bool reset)
{
    mavlink_message_t message;
    // _sequence is the next number to assign, so the latest one is one less: 2 after three events.
    // Before the first event the cast wraps to 65535.
    mavlink_msg_current_event_sequence_pack_chan(_vehicle.options().systemId, _vehicle.options().componentId, _vehicle.channel(), &message,
                                                 static_cast<uint16_t>(_sequence - 1), reset ? 1 : 0);
    _vehicle.sendMessage(message);
}
