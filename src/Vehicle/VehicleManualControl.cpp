// Vehicle: manual control (MANUAL_CONTROL), auxiliary RC override and RC-to-parameter mapping.
// The two thread-safe senders run on the joystick polling thread.

#include "Vehicle.h"

#include "LinkConfiguration.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "VehicleLinkManager.h"

#include <cmath>
#include <cstring>

namespace VehicleManualControlDetail {

// Turns a stick value into thousandths, cutting the fraction towards zero: 0.5 gives 500, -1 gives
// -1000, 0.1239 gives 123, and 40 is clamped from 40000 to 32767.
int16_t scaled(float value)
{
    // NaN stands for an unused extension axis and goes out as 0. Converting a NaN to an integer
    // would be undefined behaviour.
    if (!std::isfinite(value)) {
        return 0;
    }
    const float product = value * 1000.0f;
    // Values beyond the int16 range (a faulty input device) are clamped rather than wrapped.
    return static_cast<int16_t>(std::trunc(std::fmax(-32768.0f, std::fmin(32767.0f, product))));
}

// The link must not be null, which both callers check first. A link without a configuration counts
// as an ordinary one.
bool highLatency(const SharedLinkInterfacePtr &link)
{
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    return config && config->isHighLatency();
}

} // namespace VehicleManualControlDetail

using VehicleManualControlDetail::scaled;

void Vehicle::sendJoystickDataThreadSafe(float roll, float pitch, float yaw, float thrust, uint16_t buttons, uint16_t buttons2,
                                         float pitchExtension, float rollExtension, float aux1, float aux2, float aux3, float aux4,
                                         float aux5, float aux6)
{
    // The shared pointer keeps the link alive until the message is sent, even if the vehicle drops
    // the link on another thread in the meantime.
    const SharedLinkInterfacePtr link = _vehicleLinkManager->primaryLink();
    if (!link) {
        qCDebug(VehicleLog) << "sendJoystickDataThreadSafe: primary link gone!";
        return;
    }
    // A steady stream of stick positions does not suit a link with high delay and little
    // bandwidth, so nothing is sent.
    if (VehicleManualControlDetail::highLatency(link)) {
        return;
    }
    const float extensions[8] = {pitchExtension, rollExtension, aux1, aux2, aux3, aux4, aux5, aux6};
    // Bit i says that extension i carries a value, in the order of the array above. With only
    // rollExtension and aux1 given, bits 1 and 2 are set and the mask is 6. The receiver needs it
    // to tell an unused axis from one centred at 0.
    uint8_t enabledExtensions = 0;
    for (int i = 0; i < 8; ++i) {
        if (!std::isnan(extensions[i])) {
            enabledExtensions |= static_cast<uint8_t>(1u << i);
        }
    }
    // MANUAL_CONTROL takes its axes as x pitch, y roll, z thrust and r yaw, so the arguments below
    // do not follow the order of this method's parameters.
    mavlink_message_t message{};
    (void) mavlink_msg_manual_control_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), link->mavlinkChannel(),
                                                &message, _id, scaled(pitch), scaled(roll), scaled(thrust), scaled(yaw), buttons, buttons2,
                                                enabledExtensions, scaled(pitchExtension), scaled(rollExtension), scaled(aux1), scaled(aux2),
                                                scaled(aux3), scaled(aux4), scaled(aux5), scaled(aux6));
    (void) sendMessageOnLinkThreadSafe(link.get(), message);
}

// Drives RC channels 5 to 10 from six auxiliary axes while active, and sends one release message
// when that ends.
void Vehicle::sendJoystickAuxRcOverrideThreadSafe(const std::array<uint16_t, 6> &auxValues, const std::array<bool, 6> &auxEnabled,
                                                  bool active)
{
    const SharedLinkInterfacePtr link = _vehicleLinkManager->primaryLink();
    if (!link) {
        qCDebug(VehicleLog) << "sendJoystickAuxRcOverrideThreadSafe: primary link gone!";
        return;
    }
    if (VehicleManualControlDetail::highLatency(link)) {
        return;
    }
    bool anyEnabled = false;
    for (const bool enabled : auxEnabled) {
        anyEnabled = anyEnabled || enabled;
    }

    // In RC_CHANNELS_OVERRIDE the idle value depends on the channel. For channels 1 to 8,
    // UINT16_MAX leaves a channel alone and 0 releases it; from channel 9 on, 0 leaves it alone
    // and UINT16_MAX - 1 releases it. The defaults thus leave the sticks untouched and release
    // channels 5 to 10.
    uint16_t channels[18] = {UINT16_MAX, UINT16_MAX, UINT16_MAX, UINT16_MAX, 0, 0, 0, 0, UINT16_MAX - 1, UINT16_MAX - 1,
                             0, 0, 0, 0, 0, 0, 0, 0};
    if (active && anyEnabled) {
        for (int i = 0; i < 6; ++i) {
            if (auxEnabled[i]) {
                // Auxiliary axis 0 goes to index 4, which is channel 5, and axis 5 to index 9,
                // channel 10. A disabled axis keeps its release value.
                channels[4 + i] = auxValues[i];
            }
        }
        // Remembers that the vehicle holds an override, so that the release is sent later.
        _auxOverrideActive.exchange(true);
    } else {
        // The exchange succeeds for one call after an active phase, and that call sends the
        // defaults as the release. Later inactive calls find false and send nothing.
        bool expected = true;
        if (!_auxOverrideActive.compare_exchange_strong(expected, false)) {
            return;
        }
    }
    mavlink_message_t message{};
    (void) mavlink_msg_rc_channels_override_pack_chan(
        MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), link->mavlinkChannel(), &message, _id,
        static_cast<uint8_t>(_defaultComponentId), channels[0], channels[1], channels[2], channels[3], channels[4], channels[5], channels[6],
        channels[7], channels[8], channels[9], channels[10], channels[11], channels[12], channels[13], channels[14], channels[15],
        channels[16], channels[17]);
    (void) sendMessageOnLinkThreadSafe(link.get(), message);
}

void Vehicle::virtualTabletJoystickValue(double roll, double pitch, double yaw, double thrust)
{
    // A real joystick enabled for the active vehicle wins over the on-screen one; the joystick
    // manager tells it through this property once it exists.
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    // The property reads as false as long as nobody has set it, so the on-screen sticks work
    // without a joystick manager.
    if (manager && (manager->activeVehicle() == this) && property("_joystickActive").toBool()) {
        return;
    }
    // NaN in all eight extensions leaves the mask of enabled extensions at 0.
    const float nan = std::nanf("");
    sendJoystickDataThreadSafe(static_cast<float>(roll), static_cast<float>(pitch), static_cast<float>(yaw), static_cast<float>(thrust), 0, 0,
                               nan, nan, nan, nan, nan, nan, nan, nan);
}

void Vehicle::sendParamMapRC(const QString &paramName, double scale, double centerValue, int tuningID, double minValue, double maxValue)
{
    // The field is filled with zeros, and a shorter name is ended by them. A name that takes up
    // the full length has no terminator, as MAVLink allows. The index -1 in the message tells the
    // vehicle to look the parameter up by this name.
    char paramId[MAVLINK_MSG_PARAM_MAP_RC_FIELD_PARAM_ID_LEN] = {};
    const QByteArray latin = paramName.toLatin1().left(MAVLINK_MSG_PARAM_MAP_RC_FIELD_PARAM_ID_LEN);
    std::memcpy(paramId, latin.constData(), static_cast<size_t>(latin.size()));
    (void) sendStationMessage("sendParamMapRC", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_param_map_rc_pack_chan(systemId, compId, channel, message, _id, MAV_COMP_ID_AUTOPILOT1, paramId, -1,
                                                  static_cast<uint8_t>(tuningID), static_cast<float>(centerValue),
                                                  static_cast<float>(scale), static_cast<float>(minValue), static_cast<float>(maxValue));
    });
}

void Vehicle::clearAllParamMapRC()
{
    const char paramId[MAVLINK_MSG_PARAM_MAP_RC_FIELD_PARAM_ID_LEN] = {};
    // The index -2 removes the mapping of the given tuning channel, so one message goes out for
    // each of the channels 0, 1 and 2. The name is not used and stays empty.
    for (uint8_t index = 0; index < 3; ++index) {
        (void) sendStationMessage("clearAllParamMapRC", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
            (void) mavlink_msg_param_map_rc_pack_chan(systemId, compId, channel, message, _id, MAV_COMP_ID_AUTOPILOT1, paramId, -2, index, 0, 0,
                                                      0, 0);
        });
    }
}
