#pragma once

// The process-wide receiver of link bytes. For each complete message of a link it applies
// the station's receive policy (signing, radio detection, MAVLink 1 filter), counts losses per
// channel, forwards the message to the forwarding links, writes it to the telemetry log,
// announces heartbeats with vehicleHeartbeatInfo and finally emits messageReceived.
//
// Bytes are parsed in bulk (one call per block, each byte once), on the parser the link names
// for them: its channel's, or for a datagram link the sender's own. Messages are handed on by
// reference to the parser's buffer, not copied.
//
// Telemetry logging: from the first heartbeat addressed to the station every message (and
// every block sent, except the copies sent to forwarding links) goes into a temporary log in a
// private folder of the user, which exists on disk under its name from the start and is
// written at least every second (TelemetryLogFile);
// when the last vehicle has gone it is saved to the "Telemetry" folder of the save path (or
// deleted, by the settings). Temporary logs of an earlier run (a crash, a kill) are saved at
// the next start. SETUP_SIGNING, which carries a signing key, is never written to a log in
// either direction.

#include "LinkInterface.h"
#include "MAVLinkFrame.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TelemetryLogFile;

MOX_DECLARE_LOGGING_CATEGORY(MAVLinkProtocolLog)

class MAVLinkProtocol : public QObject
{
    Q_OBJECT

public:
    /// The station's MAVLink component id.
    static constexpr uint8_t componentId = 190;

    /// The process-wide receiver, created on first use; null once the application is gone.
    static MAVLinkProtocol *instance();

    explicit MAVLinkProtocol(QObject *parent = nullptr);
    ~MAVLinkProtocol() override;

    /// Once: wires the vehicle manager's removals to the telemetry log.
    void init();

    /// The station's system id ("gcsMavlinkSystemID"), read at each call.
    static uint32_t getSystemId();
    static uint8_t getComponentId() { return componentId; }

    /// Zeroes the channel's counters and empties its sequence table.
    void resetChannelStatistics(const LinkInterface *link);
    void setReplayLogSuspended(bool suspended) { _logSuspendReplay = suspended; }
    bool replayLogSuspended() const { return _logSuspendReplay; }

    /// Saves (or deletes, when empty) the temporary logs an earlier run left behind.
    void checkForLostLogFiles();

    /// The private folder of the temporary logs (created owner-only on first use).
    static QString tempLogDirectory();
    /// Path of the temporary log being written, empty when none.
    QString tempLogFileName() const;
    bool isLogging() const;

    // Statistics of a channel (for tests and status views).
    uint64_t totalReceived(uint8_t channel) const;
    uint64_t totalLoss(uint8_t channel) const;
    float runningLossPercent(uint8_t channel) const;

public slots:
    void receiveBytes(LinkInterface *link, const QByteArray &data);
    /// Logs a block a link sent; blocks of forwarding links (copies of received messages) are
    /// not logged.
    void logSentBytes(LinkInterface *link, const QByteArray &data);
    void deleteTempLogFiles();
    /// Called when a vehicle goes: stops the log when none is left.
    void _vehicleCountChanged();

    /// While the calling thread hands out a received message: whether a later message of the same
    /// block replaces its whole state (the same kind of MAVLinkFrameKinds::isWholeState, from the
    /// same sender). Its receivers may leave what only keeps the latest state to that one.
    static bool deliveringSupersededState();

signals:
    void vehicleHeartbeatInfo(LinkInterface *link, uint vehicleId, int componentId, int vehicleFirmwareType, int vehicleType);
    void messageReceived(LinkInterface *link, const mavlink_message_t &message);
    void mavlinkMessageStatus(uint sysid, quint64 totalSent, quint64 totalReceived, quint64 totalLoss, float lossPercent);

private:
    /// The last sequence number of each sender (system and component) of one channel. Every
    /// message reads it: with many vehicles a lookup should touch as little memory as it can.
    class SequenceTable
    {
    public:
        /// The last sequence of the sender, or -1.
        int lookup(uint8_t sysid, uint8_t compid) const
        {
            const Page *page = _pages[sysid].get();
            return page ? (*page)[compid] : -1;
        }
        void store(uint8_t sysid, uint8_t compid, uint8_t sequence);
        void clear();
        size_t size() const { return _size; }

    private:
        // A page per system, made when the system is first heard: two reads per message, and at
        // most 128 KiB for every sender there can be.
        using Page = std::array<int16_t, 256>;
        std::array<std::unique_ptr<Page>, 256> _pages;
        size_t _size = 0;
    };

    /// Per block: what every message of the block shares.
    struct BlockContext {
        LinkInterface *link = nullptr;
        uint8_t channel = 0;
        SharedLinkInterfacePtr forwardingLink;
        SharedLinkInterfacePtr supportLink;
        quint64 timestampUs = 0;  ///< of the log records, taken at the first one
    };
    /// A parser being fed: bytes that arrive for it meanwhile (from a nested event loop of a
    /// message handler) wait here and are parsed after the block, in order.
    struct ActiveParser {
        const mavlink_status_t *status = nullptr;
        QByteArray pending;
    };

    /// Parses one block; false when the link was let go while its messages were handled.
    bool _parseBlock(BlockContext &context, const SharedLinkInterfacePtr &linkPtr, const LinkReceiveParser &parser, const QByteArray &data);
    /// One accepted message; false when the link was let go meanwhile.
    bool _handleMessage(BlockContext &context, const SharedLinkInterfacePtr &linkPtr, const LinkReceiveParser &parser,
                        const mavlink_message_t &message);
    void _updateCounters(uint8_t channel, const mavlink_message_t &message);
    void _logMessageAndNoteHeartbeat(BlockContext &context, const mavlink_message_t &message, const QByteArray &unsignedBytes);
    void _logReceivedMessage(BlockContext &context, const mavlink_message_t &message, const QByteArray &unsignedBytes);
    void _logWriteFailed();

    void _startLogging();
    void _stopLogging();
    bool _closeLogFile();
    void _saveTelemetryLog(const QString &tempLogPath);
    bool _checkTelemetrySavePath();
    int _vehicleCount() const;

    TelemetryLogFile *_tempLogFile = nullptr;
    std::vector<ActiveParser> _activeParsers;
    bool _logSuspendError = false;
    std::atomic<bool> _logSuspendReplay{false};
    bool _vehicleWasArmed = false;
    bool _initialized = false;

    std::array<SequenceTable, MAVLINK_COMM_NUM_BUFFERS> _sequenceTables;
    std::array<uint64_t, MAVLINK_COMM_NUM_BUFFERS> _totalReceiveCounter{};
    std::array<uint64_t, MAVLINK_COMM_NUM_BUFFERS> _totalLossCounter{};
    std::array<float, MAVLINK_COMM_NUM_BUFFERS> _runningLossPercent{};
};
