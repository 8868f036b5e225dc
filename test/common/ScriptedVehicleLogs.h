#pragma once

// The onboard log store of the scripted vehicle, served over the MAVLink log messages:
// LOG_REQUEST_LIST is answered with one LOG_ENTRY per log, LOG_REQUEST_DATA with a stream of
// LOG_DATA packets (a new request replaces the stream in flight, as autopilots do), LOG_ERASE
// empties the store and LOG_REQUEST_END stops the stream. A lossy link can be imitated: packets
// dropped at random, reordered within a window, and now and then a packet of the next bin.

#include "ScriptedVehicle.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>

#include <functional>

class QTimer;

class ScriptedVehicleLogs : public QObject
{
    Q_OBJECT

public:
    static constexpr uint32_t chunkSize = 90;
    static constexpr uint32_t binSize = 184320;

    struct Log {
        uint32_t timeUtc = 0;  ///< seconds since 1970; 0 for unknown
        QByteArray data;
    };

    static ScriptedVehicleLogs *install(ScriptedVehicle &vehicle);

    /// A log of `size` random bytes (seeded, so runs repeat).
    void addRandomLog(uint32_t size, uint32_t timeUtc, quint32 seed);
    /// The three logs of walkthroughs and tests: 0, 200,000 and 1,000,000 random bytes.
    void addStandardLogs();
    /// The vehicle's id of the first log: 1 on ArduPilot, 0 otherwise.
    uint16_t firstId() const;

    QList<Log> logs;
    /// Share of LOG_DATA packets not sent (0..1) when a request asks for more than
    /// `dropMinimumChunks` chunks (the first pass over a bin; short re-requests arrive whole).
    double dropRatio = 0.0;
    uint32_t dropMinimumChunks = 16;
    /// Packets are sent in shuffled order within windows of this many (1: in order).
    int reorderWindow = 1;
    /// Share of packets after which a packet of the next bin is sent as well (0..1).
    double nextBinRatio = 0.0;
    /// Packets sent per tick of the stream timer, and the tick.
    int packetsPerTick = 20;
    int tickMs = 2;
    /// Answers no LOG_REQUEST_LIST at all.
    bool silentList = false;
    /// Every LOG_REQUEST_LIST is answered with all entries, whatever range it asks for.
    bool listIgnoresRange = false;
    /// Answers no LOG_REQUEST_DATA at all.
    bool silentData = false;
    /// Logs (by vehicle id) whose LOG_ENTRY always reports size 0.
    QSet<uint16_t> emptyEntryIds;
    /// The next LOG_REQUEST_LIST is answered with this many logs (0: the real count) and ids
    /// shifted by this much (bad input: huge ids).
    uint16_t fakeNumLogs = 0;
    uint16_t idShift = 0;
    /// Once per data request, a packet at offset == size (past the log's end) is sent first.
    bool sendPastEnd = false;

    int requestListCount = 0;
    int requestDataCount = 0;
    int eraseCount = 0;
    int requestEndCount = 0;
    qint64 packetsSent = 0;
    /// Called for each LOG_DATA packet sent (log id, offset).
    std::function<void(uint16_t id, uint32_t offset)> onDataSent;

private:
    explicit ScriptedVehicleLogs(ScriptedVehicle &vehicle);
    void _requestList(const mavlink_message_t &message);
    void _requestData(const mavlink_message_t &message);
    void _sendEntry(uint16_t id, uint16_t numLogs);
    void _sendData(uint16_t id, uint32_t offset);
    void _tick();
    bool _addressedToMe(uint8_t targetSystem) const;

    ScriptedVehicle &_vehicle;
    QTimer *_streamTimer = nullptr;
    QRandomGenerator _random{20240501};
    uint16_t _streamId = 0;
    QList<uint32_t> _streamOffsets;
    qsizetype _streamNext = 0;
};
