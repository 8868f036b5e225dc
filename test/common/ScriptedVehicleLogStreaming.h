#pragma once

// Log streaming for the scripted vehicle, as a PX4 vehicle does it: on MAV_CMD_LOGGING_START it
// acknowledges and streams a ULog in LOGGING_DATA packets, each carrying the offset of the first
// ULog message that starts in it. Packets can be dropped, repeated and reordered to exercise the
// station's writer. MAV_CMD_LOGGING_STOP is acknowledged.

#include "ScriptedVehicle.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSet>

namespace ScriptedVehicleLogStreaming {

struct StreamPlan {
    QByteArray ulog;              ///< the log to stream
    int packetDataSize = 249;     ///< bytes per packet (at most 249)
    QSet<int> droppedPackets;     ///< packet indices never sent
    QSet<int> repeatedPackets;    ///< packet indices sent twice
    QList<int> swappedPairs;      ///< packet index i: packets i and i+1 are sent in reverse order
    uint16_t firstSequence = 0;
    bool acked = false;           ///< LOGGING_DATA_ACKED instead of LOGGING_DATA
};

/// One packet of a stream: sequence, offset of the first message start (255: none) and bytes.
struct Packet {
    uint16_t sequence = 0;
    uint8_t firstMessageOffset = 255;
    QByteArray data;
};

/// A small valid ULog: header, one format, one subscription and `samples` data messages of a
/// "sensor" topic (uint64 timestamp, float value[4]).
QByteArray makeSampleULog(int samples);

/// The ULog cut into packets; message boundaries come from walking the ULog messages.
QList<Packet> packetize(const QByteArray &ulog, int packetDataSize, uint16_t firstSequence);

/// Answers LOGGING_START by streaming the plan to the station, and LOGGING_STOP with an ack.
void install(ScriptedVehicle &vehicle, const StreamPlan &plan);

} // namespace ScriptedVehicleLogStreaming
