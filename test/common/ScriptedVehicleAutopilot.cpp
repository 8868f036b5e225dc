/*
 * Answers requests for the vehicle's version, its flight modes and its metadata URI, with contents
 * chosen by firmware flavour. The constructor fills the public fields with defaults and registers
 * one provider per message; the providers read the fields at the time of each request, so changes
 * made after install() show up in the next answer. A provider returns false to refuse, and with
 * sendNow false it reports only whether it would answer. The mode list and the change announcement
 * share modesSeq, which ties an announcement to the list it refers to.
 */
#include "ScriptedVehicleAutopilot.h"

#include "ScriptedVehicleCommands.h"

#include <cstring>

ScriptedVehicleAutopilot *ScriptedVehicleAutopilot::install(ScriptedVehicle &vehicle)
{
    // A vehicle has one autopilot object, found again among its direct children. Later calls
    // return it with whatever fields were changed meanwhile and do not reset them to the defaults.
    if (auto *existing = vehicle.findChild<ScriptedVehicleAutopilot *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    (void) ScriptedVehicleCommands::install(vehicle);
    return new ScriptedVehicleAutopilot(vehicle);
}

ScriptedVehicleAutopilot::ScriptedVehicleAutopilot(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
{
    // Fills the fields before any provider is registered, so no request can meet an empty mode
    // list or a zero version.
    _flavourDefaults(vehicle);

    vehicle.setMessageProvider(MAVLINK_MSG_ID_AUTOPILOT_VERSION, [this](ScriptedVehicle &v, const ScriptedVehicle::Command &, bool sendNow) {
        if (!answerAutopilotVersion) {
            return false;
        }
        if (!sendNow) {
            return true;
        }
        uint8_t custom[8] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0};
        const uint8_t zero8[8] = {};
        const uint8_t zero18[18] = {};
        v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_autopilot_version_pack_chan(s, c, ch, m, capabilities, flightSwVersion, 0, 0, 0, custom, zero8, zero8, 0x26ac,
                                                           0x0011, 0x0807060504030201ULL, zero18);
        });
        return true;
    });
    // An autopilot without AUTOPILOT_VERSION refuses the request rather than staying silent.
    vehicle.setMessageProvider(MAVLINK_MSG_ID_AVAILABLE_MODES, [this](ScriptedVehicle &v, const ScriptedVehicle::Command &c, bool sendNow) {
        // Parameter 2 arrives as a float and is 1-based: 1 selects modes.at(0), while 0 and
        // anything past the end are refused. This check is what keeps the index below in range.
        const int index = static_cast<int>(c.params[1]);
        if (modes.isEmpty() || index < 1 || index > modes.count()) {
            return false;
        }
        if (!sendNow) {
            return true;
        }
        const Mode &mode = modes.at(index - 1);
        char name[MAVLINK_MSG_AVAILABLE_MODES_FIELD_MODE_NAME_LEN] = {};
        // Cut to one byte less than the field, so the zeroed buffer still ends with a zero.
        const QByteArray bytes = mode.name.toUtf8().left(MAVLINK_MSG_AVAILABLE_MODES_FIELD_MODE_NAME_LEN - 1);
        std::memcpy(name, bytes.constData(), static_cast<size_t>(bytes.size()));
        // The payload with its seq extension (offset 46), which the message table here does not
        // know, is finalised by hand.
        struct __attribute__((packed)) {
            // Packing keeps seq directly behind the base message, and sizeof(payload) is passed on
            // as the message length; padding would shift the field or lengthen the message.
            mavlink_available_modes_t base;
            uint8_t seq;
        } payload{};
        payload.base.custom_mode = mode.customMode;
        payload.base.properties = mode.properties;
        payload.base.number_modes = static_cast<uint8_t>(modes.count());
        payload.base.mode_index = static_cast<uint8_t>(index);
        payload.base.standard_mode = mode.standardMode;
        std::memcpy(payload.base.mode_name, name, sizeof(name));
        payload.seq = modesSeq;
        v.send([&](uint32_t s, uint8_t comp, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_finalize_payload_chan(m, s, comp, ch, MAVLINK_MSG_ID_AVAILABLE_MODES, &payload, MAVLINK_MSG_ID_AVAILABLE_MODES_MIN_LEN,
                                                 sizeof(payload), MAVLINK_MSG_ID_AVAILABLE_MODES_CRC);
        });
        return true;
    });
    vehicle.setMessageProvider(MAVLINK_MSG_ID_COMPONENT_METADATA, [this](ScriptedVehicle &v, const ScriptedVehicle::Command &, bool sendNow) {
        if (metadataUri.isEmpty()) {
            return false;
        }
        if (!sendNow) {
            return true;
        }
        char uri[MAVLINK_MSG_COMPONENT_METADATA_FIELD_URI_LEN] = {};
        const QByteArray bytes = metadataUri.toLatin1().left(MAVLINK_MSG_COMPONENT_METADATA_FIELD_URI_LEN - 1);
        std::memcpy(uri, bytes.constData(), static_cast<size_t>(bytes.size()));
        v.send([&](uint32_t s, uint8_t comp, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_component_metadata_pack_chan(s, comp, ch, m, 0, 0x1234abcd, uri);
        });
        return true;
    });
}

// Adds the flavour's capability bits to those set in the header, so the common bits remain.
void ScriptedVehicleAutopilot::_flavourDefaults(const ScriptedVehicle &vehicle)
{
    if (vehicle.isPX4()) {
        // One byte each for major, minor, patch and release type, from the top down: this is
        // 1.15.2, and the other branch gives 4.5.7.
        flightSwVersion = (1u << 24) | (15u << 16) | (2u << 8) | FIRMWARE_VERSION_TYPE_OFFICIAL;
        capabilities |= MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_BYTEWISE | MAV_PROTOCOL_CAPABILITY_FTP;
        // PX4 custom modes: main mode in byte 2, sub mode in byte 3.
        const auto px4 = [](uint32_t main, uint32_t sub) { return (main << 16) | (sub << 24); };
        // Hold, with main mode 4 and sub mode 3, becomes 0x03040000. The order of the entries
        // defines the indices a station asks for.
        modes = {
            {QStringLiteral("Manual"), px4(1, 0), 0, 0},
            {QStringLiteral("Position"), px4(3, 0), MAV_STANDARD_MODE_POSITION_HOLD, 0},
            {QStringLiteral("Hold"), px4(4, 3), 0, 0},
            {QStringLiteral("Mission"), px4(4, 4), MAV_STANDARD_MODE_MISSION, 0},
            {QStringLiteral("Return"), px4(4, 5), 0, 0},
            {QStringLiteral("Land"), px4(4, 6), MAV_STANDARD_MODE_LAND, 0},
            {QStringLiteral("Takeoff"), px4(4, 2), MAV_STANDARD_MODE_TAKEOFF, 0},
        };
    } else {
        flightSwVersion = (4u << 24) | (5u << 16) | (7u << 8) | FIRMWARE_VERSION_TYPE_OFFICIAL;
        capabilities |= MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_C_CAST | MAV_PROTOCOL_CAPABILITY_FTP;
        // The custom mode is a plain number here and independent of the list position: Land is the
        // eighth entry but has number 9.
        modes = {
            {QStringLiteral("Stabilize"), 0, 0, 0},       {QStringLiteral("Acro"), 1, 0, MAV_MODE_PROPERTY_ADVANCED},
            {QStringLiteral("AltHold"), 2, MAV_STANDARD_MODE_ALTITUDE_HOLD, 0}, {QStringLiteral("Auto"), 3, MAV_STANDARD_MODE_MISSION, 0},
            {QStringLiteral("Guided"), 4, 0, 0},          {QStringLiteral("Loiter"), 5, MAV_STANDARD_MODE_POSITION_HOLD, 0},
            {QStringLiteral("RTL"), 6, 0, 0},             {QStringLiteral("Land"), 9, MAV_STANDARD_MODE_LAND, 0},
        };
    }
}

void ScriptedVehicleAutopilot::announceModesChanged()
{
    // Raised before sending, so the announcement and later AVAILABLE_MODES answers carry the same
    // new number. Change the modes first and call this afterwards. The 8-bit counter wraps from
    // 255 to 0.
    ++modesSeq;
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_available_modes_monitor_pack_chan(s, c, ch, m, modesSeq);
    });
}
