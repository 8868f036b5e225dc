#pragma once

// MAVLink 2 signing for the scripted vehicle: while a key is installed, every message it packs
// on its channel leaves signed and only signed frames (and the unsigned HEARTBEAT, RADIO_STATUS
// and STATUSTEXT) are taken in. Answering SETUP_SIGNING (on by default) installs the key it
// carries, or removes signing for a zero key, as an autopilot does.

#include "MAVLinkSigning.h"
#include "ScriptedVehicle.h"
#include "SigningChannel.h"

#include <QtCore/QTimer>

class ScriptedVehicleSigning
{
public:
    explicit ScriptedVehicleSigning(ScriptedVehicle &vehicle)
        : _vehicle(vehicle)
    {
        // The signing clock follows real time, as an autopilot's does (GPS or real-time clock).
        _clock.setInterval(200);
        QObject::connect(&_clock, &QTimer::timeout, [this]() { channel.tickTimestamp(); });
        _clock.start();
        _vehicle.addHandler(MAVLINK_MSG_ID_SETUP_SIGNING, [this](ScriptedVehicle &, const mavlink_message_t &message) {
            ++setupMessages;
            if (!answerSetup) {
                return;
            }
            mavlink_setup_signing_t setup;
            mavlink_msg_setup_signing_decode(&message, &setup);
            const QByteArray key(reinterpret_cast<const char *>(setup.secret_key), sizeof(setup.secret_key));
            if (key.count('\0') == key.size()) {
                remove();
            } else {
                install(key);
            }
        });
    }

    void install(const QByteArray &key)
    {
        (void) channel.init(_vehicle.channel(), key, &MAVLinkSigning::acceptUnsignedHandshake, 0, QStringLiteral("vehicle"), true);
    }
    void remove() { (void) channel.init(_vehicle.channel(), QByteArrayView(), nullptr, 0, QString(), false); }
    ~ScriptedVehicleSigning() { remove(); }

    SigningChannel channel;
    bool answerSetup = true;
    int setupMessages = 0;

private:
    ScriptedVehicle &_vehicle;
    QTimer _clock;
};
