#pragma once

// The scripted vehicle's events protocol: it announces its component metadata (a general
// metadata file listing its events metadata file, sent as COMPONENT_METADATA with a file://
// address when the station asks with MAV_CMD_REQUEST_MESSAGE), sends EVENT messages with
// sequence numbers and CURRENT_EVENT_SEQUENCE, and answers REQUEST_EVENT from its history.

#include "MAVLinkLib.h"
#include "ScriptedVehicle.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

/// Building blocks of event arguments and ids, as the autopilot packs them.
namespace ScriptedEventArgs {

template<typename T>
void put(QByteArray &bytes, T value)
{
    char buffer[sizeof(T)];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, sizeof(T));
}

/// An event id of the autopilot's own namespace (component 1).
constexpr uint32_t eventId(uint32_t subId) { return (1u << 24) | subId; }
/// The same log level for the external and internal halves.
constexpr uint8_t logLevels(int external) { return static_cast<uint8_t>(external | (external << 4)); }

} // namespace ScriptedEventArgs

class ScriptedVehicleEvents
{
public:
    /// answerMetadataRequests: answer MAV_CMD_REQUEST_MESSAGE(COMPONENT_METADATA) here; off when
    /// the vehicle's autopilot protocol (ScriptedVehicleAutopilot::metadataUri) answers instead.
    ScriptedVehicleEvents(ScriptedVehicle &vehicle, const QString &eventsMetadataPath, bool answerMetadataRequests = true);

    /// Sends one EVENT with the next sequence number; arguments are packed little-endian.
    void sendEvent(uint32_t id, uint8_t logLevels, const QByteArray &arguments = QByteArray());
    /// Leaves out sequence numbers (the events are kept and can be requested).
    void dropNext(int count);
    void sendCurrentSequence(bool reset = false);
    uint16_t nextSequence() const { return _sequence; }

    /// The ranges the station asked for with REQUEST_EVENT.
    const QList<QPair<uint16_t, uint16_t>> &requests() const { return _requests; }
    QString generalMetadataPath() const;

private:
    ScriptedVehicle &_vehicle;
    QTemporaryDir _dir;
    uint16_t _sequence = 0;
    int _dropCount = 0;
    QMap<uint16_t, mavlink_message_t> _history;
    QList<QPair<uint16_t, uint16_t>> _requests;
};
