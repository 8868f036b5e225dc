#pragma once

// The fleet's evidence, kept per aircraft (by MAVLink system id) independently of the commands
// the fleet tools send: how fresh the telemetry is, the flight mode, armed and landed state,
// battery, current mission item and last status text as the aircraft itself reported them;
// whether the mission uploaded last is the one the aircraft holds (upload and read-back state,
// mission version); and, for the aircraft of the current batch, the receipt of every command
// stage and whether later telemetry showed its target state.
//
// The audit only watches: it observes the vehicles, their mission managers and the MAVLink
// protocol, and never starts a transfer or sends a command. Callers tell it only what they
// decide: a batch begins (beginBatch) and a command was dispatched (recordCommandDispatched).
//
// Records are never removed: an aircraft whose vehicle went away keeps its record (with an empty
// vehicle reference), so that a batch target that disconnected is still reported. A different
// vehicle object with the same id gets a fresh record.
//
// Time: intervals are read from the scheduler's monotonic clock (the Qt event loop's when none
// is given), so that a test can move time; every ...Ms field holds a reading of that clock in
// milliseconds, -1 when the event never happened. GUI thread only.

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include "DroviFleetJournalFile.h"
#include "DroviFleetRowsModel.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "MissionItem.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviFleetAuditLog)

class DroviLinkEndpointWatch;
class MultiVehicleManager;
class RuntimeScheduler;
class Vehicle;

class DroviFleetAudit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by reruzaraz")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int rowsRevision READ rowsRevision NOTIFY changed)
    Q_PROPERTY(DroviFleetRowsModel *rowsModel READ rowsModel CONSTANT)
    Q_PROPERTY(QVariantList history READ history NOTIFY batchChanged)
    Q_PROPERTY(QString batch READ batch NOTIFY batchChanged)
    Q_PROPERTY(QString journalPath READ journalPath NOTIFY changed)
    Q_PROPERTY(QString storageError READ storageError NOTIFY changed)

public:
    /// Archived batches kept in `history`.
    static constexpr int kHistoryLimit = 30;
    /// How long a clock stamp counts as fresh.
    static constexpr qint64 kFreshMs = 3000;
    /// How long after a dispatch a missing receipt or confirmation is still awaited.
    static constexpr qint64 kReceiptTimeoutMs = 15000;
    /// Interval of the change signal that refreshes the user interface.
    static constexpr int kChangeIntervalMs = 500;
    /// How long after a view's merge the rows model follows telemetry by itself.
    static constexpr int kRowsModelFollowMs = 1000;

    static constexpr int kArmCommand = 400;       ///< MAV_CMD_COMPONENT_ARM_DISARM
    static constexpr int kSetModeCommand = 176;   ///< MAV_CMD_DO_SET_MODE
    static constexpr int kMissionStartCommand = 300; ///< MAV_CMD_MISSION_START

    /// What the flight controller answered to a command stage.
    enum Receipt {
        NotSent = 0,     ///< no record for the stage in this batch
        Waiting = 1,     ///< sent, no result yet
        Accepted = 2,    ///< ack result 0, failure code 0
        Rejected = 3,    ///< any other ack result, or a failure code other than 0 and 1
        Missing = 4,     ///< failure code 1: the command got no response
        NotRequired = 5, ///< a mode change on an autopilot that does not acknowledge DO_SET_MODE
    };
    Q_ENUM(Receipt)

    /// A command stage judged from its receipt, its confirmation and the telemetry.
    enum Outcome {
        Unsent = 0,
        AwaitingState = 1,
        AcceptedWaiting = 2,
        StateConfirmed = 3,
        ConfirmedWithoutAck = 4,
        Refused = 5,
        Unconfirmed = 6,
        Unknown = 7,
        ConfirmedAwaitingAck = 8,
    };
    Q_ENUM(Outcome)

    /// One command stage of a batch aircraft.
    struct CommandRecord {
        int command = -1;               ///< MAV_CMD id sent
        Receipt receipt = NotSent;
        qint64 dispatchedMs = -1;
        quint64 heartbeatBaseline = 0;  ///< the aircraft's heartbeatCount at the dispatch
        QString expectedMode;           ///< mode name that confirms the target state (may be empty)
        QString sentUtc;
        int ackResult = -1;             ///< MAV_RESULT of the command result, -1 while none
        int failureCode = -1;           ///< failure code of the command result, -1 while none
        bool targetConfirmed = false;   ///< a heartbeat after the dispatch showed the target state
        QString targetConfirmedUtc;     ///< lastUpdate of that heartbeat

        bool operator==(const CommandRecord &other) const = default;
    };

    /// Everything known of one aircraft.
    struct AircraftState {
        QPointer<Vehicle> vehicle;      ///< cleared when the vehicle manager removes the vehicle
        qint64 lastHeartbeatMs = -1;    ///< HEARTBEAT of the vehicle's own component
        qint64 landedStateMs = -1;      ///< EXTENDED_SYS_STATE
        qint64 missionCurrentMs = -1;   ///< MISSION_CURRENT
        quint64 heartbeatCount = 0;     ///< heartbeats since the record was made
        qint64 lastUpdateUtcMs = -1;    ///< UTC time of the last heartbeat, ms since the epoch
        QString lastMode;               ///< flight mode name at the last heartbeat
        bool armed = false;
        quint32 landedState = 0;        ///< MAV_LANDED_STATE
        qint32 missionCurrent = -1;     ///< seq of the last MISSION_CURRENT
        QMap<QString, CommandRecord> commands; ///< by stage name ("arm", "mode", "start")
        QString checkState = QStringLiteral("unchecked");
        QString checkDetail;
        qint32 issueItem = -1;          ///< mission item index of the current issue
        QGeoCoordinate issueCoordinate;
        QString flightMessage;          ///< text of the last STATUSTEXT
        QString missionFile;            ///< plan file of the last successful upload
        QList<MissionItem> uploadedItems; ///< the mission as the vehicle held it after the last upload
        QString missionVersion;         ///< "v<upload count> · <digest>" of the last successful upload
        QString readbackDetail;         ///< read-back difference, or the text of a transfer error
        QString uploadState = QStringLiteral("missing"); ///< missing, uploaded, failed, verified, mismatch
        qint32 readbackItem = -1;       ///< first differing item of the last read-back comparison
        quint32 uploadCounter = 0;      ///< successful uploads since the record was made
        qint32 battery = -1;            ///< battery_remaining of the last SYS_STATUS, percent
        qint64 batteryMs = -1;
        bool inBatch = false;           ///< a target of the current batch
        bool siteConfirmed = false;     ///< the operator confirmed the recovery on site
    };

    /// The scheduler provides the clock and the change timer; null means the Qt event loop's.
    explicit DroviFleetAudit(MultiVehicleManager *manager, QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~DroviFleetAudit() override;

    /// The status rows of the fleet views, the journal, the history and the reports: one map per
    /// aircraft whose vehicle is present or that is a target of the current batch, in ascending
    /// vehicle id. A row is built again from its record only when something it shows changed
    /// (the records, the clock's freshness and time-outs, the vehicle's parameters, mission,
    /// links); an unchanged row is the same shared map as at the read before.
    QVariantList rows() const;
    /// Grows whenever a read of `rows` would give anything other than the read before, so that
    /// a view can leave its copy alone while nothing changed.
    int rowsRevision() const;
    /// `rows` as a list model for the views, brought up to date by updateRowsModel (a view calls
    /// it at its own pace while it is shown; nothing is merged while none is) and, while a view
    /// merged within the last kRowsModelFollowMs, at once after telemetry changed a value that a
    /// row shows (a flight mode, an armed state): a card then shows the change in the next frame,
    /// not at the view's next merge.
    DroviFleetRowsModel *rowsModel() const { return _rowsModel; }
    /// Merges the rows into rowsModel when they changed since the last merge.
    Q_INVOKABLE void updateRowsModel();
    /// The keys of a row in the order the row builder fills them (a map keeps its own order).
    QStringList rowKeys() const { return rowKeyOrder(); }
    /// The same keys without an audit (every row has them all, whatever its inputs).
    static QStringList rowKeyOrder();
    /// The keys of a row's "commands" entry in the order they are built.
    static QStringList commandKeys();
    QVariantList history() const { return _history; }
    QString batch() const { return _batch; }
    /// The operation journal's file: empty until the first record after the first batch chose it
    /// in the telemetry folder of the save path, then fixed for the life of the audit.
    QString journalPath() const { return _journal.journalPath(); }
    /// The last failure to write the journal, a mission snapshot or a report; a later successful
    /// journal write leaves it, only a successful report export clears it.
    QString storageError() const { return _storageError; }
    /// The mission snapshot file of the current batch; empty until it was saved.
    QString snapshotPath() const { return _snapshotPath; }

    /// Appends one record to the operation journal: the batch name, the event, the aircraft it
    /// concerns (0: the whole batch), the time and the rows: every row ("rowsComplete" true) in
    /// the batch's first record and the first of each journal file, else the rows' changes since
    /// the record before (a changed row as "vehicleId" and its changed keys, a new row whole, a
    /// row gone as "vehicleId" and "removed"). Nothing is written before the first batch began. A
    /// failure sets storageError(). Emits nothing; the callers do.
    void appendEvent(const QString &event, int vehicleId);

    /// While held, the journal's lines (and a batch's mission snapshot) wait and are written at
    /// the release, in their order and with the times they were asked for, the rows as they
    /// stand then: a batch's commands leave without waiting for the journal's file (a snapshot's
    /// commit syncs the disk; a record at a hundred aircraft is a millisecond of rows). The
    /// records themselves (batch, commands) change at once. Holds nest.
    void holdJournal();
    void releaseJournal();
    class JournalHold
    {
    public:
        explicit JournalHold(DroviFleetAudit &audit)
            : _audit(audit)
        {
            _audit.holdJournal();
        }
        ~JournalHold() { _audit.releaseJournal(); }
        JournalHold(const JournalHold &) = delete;
        JournalHold &operator=(const JournalHold &) = delete;

    private:
        DroviFleetAudit &_audit;
    };

    /// The record of an aircraft; null when the id was never seen.
    const AircraftState *aircraft(int vehicleId) const;
    /// Ids of every record, ascending.
    QList<int> aircraftIds() const { return _aircraft.keys(); }

    /// Where each aircraft's messages come from and which hardware UIDs it reported; fed by the
    /// MAVLink protocol object and on the audit's clock.
    const DroviLinkEndpointWatch *endpointWatch() const { return _watch; }
    /// The identity warning of `vehicle` (duplicate system ids, redundant paths, a shared TCP
    /// endpoint); empty when there is none or no vehicle.
    QString identityDiagnostic(const Vehicle *vehicle) const;

    /// Milliseconds of the audit's monotonic clock.
    qint64 nowMs() const;
    /// True when the stamp is not negative and at most kFreshMs old.
    bool isFresh(qint64 stampMs) const;

    /// Starts a new batch aimed at `vehicles`: every record loses its command records, its batch
    /// membership and its check state; each listed vehicle is tracked and becomes a target. The
    /// batch is named "Batch <n> · <actionLabel>". Callers call it before they record any command
    /// of the batch.
    void beginBatch(const QString &actionLabel, const QList<Vehicle *> &vehicles);

    /// A preflight result ("checking", "passed", "failed") for an aircraft with a record (in the
    /// batch or not, present or not); an unknown id changes nothing. Journaled as "preflight".
    void recordPreflight(int vehicleId, const QString &checkState, const QString &checkDetail, int issueItem,
                         const QGeoCoordinate &issueCoordinate);
    /// Marks the checks of every batch target "invalid" with `detail`; "failed" checks stay.
    void invalidateChecks(const QString &detail);
    /// The staged start of the current batch was stopped; a new batch clears it. Emits nothing.
    void setDispatchStopped(bool stopped) { _dispatchStopped = stopped; }
    bool dispatchStopped() const { return _dispatchStopped; }

    /// Writes the whole audit (current batch, rows, history, journal path) as an indented JSON
    /// report to `fileName` (a path or a local-file URL text), replacing an existing file only once
    /// the new one is complete. No folder is created. False with storageError() set on failure; a
    /// success clears storageError().
    Q_INVOKABLE bool exportReport(const QString &fileName);
    /// The operator confirmed on site that a landed, disarmed aircraft is recovered. Only a row
    /// with "canRecover" (fresh landed state on the ground, disarmed) takes it.
    Q_INVOKABLE void confirmRecovery(int vehicleId);

    /// A command stage was sent to `vehicle`; call it in the same turn of the event loop as the
    /// send, so that no result can arrive before the record exists. Only a tracked batch target
    /// keeps it; the record replaces any earlier one of the stage.
    void recordCommandDispatched(Vehicle *vehicle, const QString &stage, int command, const QString &expectedMode);

    /// The outcome of `command` for `aircraft` now, as the operator's text; `outcome` (optional)
    /// takes the value.
    QString outcomeText(const AircraftState &aircraft, const CommandRecord &command, Outcome *outcome = nullptr) const;
    /// The outcome rules on their inputs: the receipt, whether a heartbeat confirmed the target
    /// state, whether kReceiptTimeoutMs passed since the dispatch and whether the telemetry is
    /// fresh.
    static Outcome outcomeFor(Receipt receipt, bool targetConfirmed, bool timedOut, bool telemetryFresh);
    static QString outcomeText(int outcome);
    static QString receiptText(int receipt);
    /// The stage an aircraft's outcome follows: the latest one sent in the order arm, mode, start
    /// (a default record, receipt NotSent, when none was sent).
    static CommandRecord outcomeRecord(const AircraftState &aircraft);

signals:
    void changed();
    void batchChanged();

protected:
    /// Something that starts listening to `changed` (a view's bindings) starts its tick.
    void connectNotify(const QMetaMethod &signal) override;

private:
    /// Schedules a merge for the next turn of the event loop while a view follows the rows.
    void _followRowsModel();
    /// The 500 ms `changed` tick (the rows age with the clock) runs while something listens to
    /// it and stops at the first tick that finds nothing listening: with the fleet pages closed
    /// nobody reads the rows.
    void _updateChangeTick();
    void _trackVehicle(Vehicle *vehicle);
    void _vehicleRemoved(Vehicle *vehicle);
    void _vehicleMessageReceived(Vehicle *vehicle, const mavlink_message_t &message);
    void _commandResult(Vehicle *vehicle, int command, int ackResult, int failureCode);
    void _missionSendComplete(Vehicle *vehicle, bool error);
    /// Names the mission of the record's upload `uploadCounter` in its missionVersion.
    void _digestUploadedMission(int id, quint32 uploadCounter);
    void _missionItemsAvailable(Vehicle *vehicle, bool removeAllRequested);
    void _missionRemoveAllComplete(Vehicle *vehicle, bool error);
    void _missionError(Vehicle *vehicle, const QString &errorText);

    void _connectVehicle(Vehicle *vehicle);
    /// The record of the vehicle's id when its live vehicle is this one; null otherwise.
    AircraftState *_liveRecord(const Vehicle *vehicle);
    /// Marks the command stages whose target state this heartbeat shows; true when any was.
    bool _confirmTargets(AircraftState &aircraft) const;
    /// The plan file of the plan view's controller editing for `vehicle`; empty when none.
    static QString _missionFileFor(const Vehicle *vehicle);
    /// Everything one row shows: the record's values and what is derived from the clock, the
    /// vehicle and the endpoint watch. Two equal inputs give equal rows.
    struct RowInputs {
        int vehicleId = 0;
        bool present = false;
        bool fresh = false;
        bool landedKnown = false;
        bool batteryFresh = false;
        bool missionItemFresh = false;
        bool parametersReady = false;
        bool transferring = false;
        bool stoppedTarget = false;
        bool inBatch = false;
        bool armed = false;
        bool siteConfirmed = false;
        Outcome outcome = Unsent;
        int missionCount = 0;
        quint32 landedState = 0;
        qint32 missionCurrent = -1;
        qint32 battery = -1;
        qint32 issueItem = -1;
        qint32 readbackItem = -1;
        QGeoCoordinate issueCoordinate;
        QMap<QString, CommandRecord> commands;
        QString radio;
        QString endpoint;
        QString identity;
        QString snapshotPath;
        QString lastUpdate;
        QString lastMode;
        QString checkState;
        QString checkDetail;
        QString flightMessage;
        QString missionFile;
        QString missionVersion;
        QString readbackDetail;
        QString uploadState;

        bool operator==(const RowInputs &other) const = default;
    };
    struct CachedRow {
        RowInputs inputs;
        QVariantMap row;
        bool valid = false;
    };
    RowInputs _rowInputs(int vehicleId, const AircraftState &aircraft) const;
    /// The row of one record; `order` (optional) receives the keys in the order they are built.
    static QVariantMap _row(const RowInputs &inputs, QStringList *order = nullptr);
    /// Brings the shown rows up to date with the records, building only the rows that changed.
    void _refreshRows() const;
    static QVariantMap _commandRow(const QString &stage, const CommandRecord &command, QStringList *order = nullptr);
    /// Saves the missions the batch targets hold now beside the journal and records it (at
    /// `askedUtc` when given: a held snapshot is recorded at the time it was asked for).
    void _writeMissionSnapshot(const QString &askedUtc = QString());
    void _appendRecord(const QString &event, int vehicleId, const QString &batch, const QString &utc);
    /// `rows` in their JSON form: a coordinate has none and is written as null, as is a missing
    /// position.
    static QJsonArray _jsonRows(const QVariantList &rows);
    static QJsonObject _jsonRow(const QVariantMap &row);
    /// The rows' changes since the journal's last record: a row not recorded before whole, a
    /// changed row as its id and changed keys, a row no longer shown as its id and "removed".
    QJsonArray _rowChanges(const QVariantList &rows) const;
    void _setStorageError(const QString &text);
    static QString _utcNow();
    /// A UTC time of ms since the epoch as _utcNow writes it; empty for none (-1).
    static QString _utcText(qint64 utcMs);

    QPointer<MultiVehicleManager> _manager;
    QMap<int, AircraftState> _aircraft;
    /// Ids whose mission manager reported an error in the transfer that is still ending.
    QSet<int> _failedTransfers;
    QVariantList _history;
    QString _batch;
    QString _batchCreatedUtc;
    DroviFleetJournalFile _journal;
    QString _snapshotPath;
    QString _storageError;
    bool _dispatchStopped = false;
    int _batchCounter = 0;
    RuntimeScheduler *_scheduler = nullptr;
    DroviLinkEndpointWatch *_watch = nullptr;
    ScheduledTask _changeTask;
    mutable QMap<int, CachedRow> _rowCache;
    mutable QList<int> _rowIds;   ///< ids of the shown rows, ascending
    mutable QVariantList _rows;   ///< the shown rows as last built
    mutable int _rowsRevision = 0;
    DroviFleetRowsModel *_rowsModel = nullptr;
    int _rowsModelRevision = -1;
    /// The clock at the last updateRowsModel; -1 before the first.
    qint64 _rowsModelMergedMs = -1;
    ScheduledTask _rowsModelTask;
    /// The rows as the journal's last record left them, by vehicle id.
    QMap<int, QVariantMap> _journaledRows;
    bool _journalRowsKnown = false;
    /// Lines asked for while the journal is held; an empty event stands for the mission snapshot.
    struct HeldRecord {
        QString event;
        int vehicleId = 0;
        QString batch;
        QString utc;
    };
    QList<HeldRecord> _heldRecords;
    int _journalHolds = 0;
};
