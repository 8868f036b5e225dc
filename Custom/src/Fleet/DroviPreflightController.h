#pragma once

// Whether a set of selected aircraft may take off together as one fleet, and the staged takeoff
// that follows the operator's confirmation.
//
// A check runs the aircraft gate on every member (link, fresh telemetry, on the ground and
// disarmed, position, GPS, battery, the flight controller's own arming checks and parameters),
// needs a successful mission upload on the member's current connection, reads every mission back
// one aircraft at a time and compares it item by item with that upload, and finally checks the
// fleet as a whole (separation settings, rally points, mission shape, unselected aircraft, where
// the aircraft stand, route separation). When everything passes the controller is ready for
// kReadyMs; a 100 ms tick re-checks the fleet meanwhile and during the takeoff.
//
// The takeoff (execute) runs in stages: Guided mode and mission item 1 one aircraft at a time,
// a second read-back of every mission, normal arming of all members in one pass, the mission
// start one aircraft at a time, and the wait until every member flies its mission at its takeoff
// altitude. Any deviation stops further commands; a stop never commands an aircraft.
//
// Intervals are read from the scheduler's monotonic clock (the Qt event loop's when none is
// given); every ...Ms stamp holds a reading of it in milliseconds, -1 when unset. The journal is
// told what this controller decides: a batch begins, a preflight result, a command dispatched,
// checks invalidated and a dispatch stopped. GUI thread only.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include "DroviRoutePlan.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "MissionItem.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviPreflightControllerLog)

class DroviFleetAudit;
class DroviSettings;
class MultiVehicleManager;
class RuntimeScheduler;
class Vehicle;

class DroviPreflightController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by reruzaraz")
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    /// The message reports the operation's success (not a step, a warning or a failure).
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY changed)
    Q_PROPERTY(QString confirmation READ confirmation NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    static constexpr int kMaximumMembers = 16;
    static constexpr int kTickMs = 100;
    static constexpr qint64 kFreshMs = 3000;
    static constexpr qint64 kReadyMs = 30000;
    static constexpr double kPositionToleranceM = 3.0;
    static constexpr double kMinimumHorizontalSeparation = 30.0;
    static constexpr double kMinimumVerticalSeparation = 5.0;
    static constexpr double kAirborneMarginM = 1.0;
    static constexpr qint64 kAutoConfirmMs = 15000;
    static constexpr int kMinimumSatellites = 6;
    static constexpr double kMaximumHdop = 2.0;
    static constexpr int kMinimumBattery = 30;
    static constexpr quint32 kPrearmCheckBit = 0x10000000; ///< MAV_SYS_STATUS_PREARM_CHECK

    enum Stage {
        Idle = 0,
        Readback = 1,
        Ready = 2,
        GuidedMode = 3,
        FirstItem = 4,
        Arming = 5,
        MissionStart = 6,
        AwaitingAirborne = 7,
    };
    Q_ENUM(Stage)

    /// One aircraft of the operation.
    struct Member {
        QPointer<Vehicle> vehicle;
        int vehicleId = 0;
        QList<MissionItem> expectedItems;  ///< the upload record when the member was made
        QList<DroviRoutePlan::ItemValues> expectedValues;  ///< the same, read once for the repeated checks
        QGeoCoordinate checkedPosition;
        QGeoCoordinate checkedHome;
        QString status;
        double takeoffAltitude = 0.0;      ///< metres above Home, from the mission checks
        bool verified = false;
        bool armSent = false;
        bool startSent = false;
        bool accepted = false;
        bool airborne = false;
        bool firstItemConfirmed = false;
        bool armedConfirmed = false;
        qint64 armMs = -1;                 ///< when the arming was sent
        qint64 startMs = -1;               ///< when the mission start was sent
    };

    /// Freshness of one vehicle's telemetry (messages of its default component).
    struct Telemetry {
        qint64 positionMs = -1; ///< GLOBAL_POSITION_INT (not with lat and lon both 0)
        qint64 gpsMs = -1;      ///< GPS_RAW_INT
        qint64 statusMs = -1;   ///< SYS_STATUS
        qint64 landedMs = -1;   ///< EXTENDED_SYS_STATE
        bool onGround = false;
        int batteryRemaining = -1;
    };

    /// The stage limit in milliseconds; 0 for a stage without one.
    static qint64 stageLimitMs(Stage stage);

    /// The scheduler drives the tick and the clock; null means the Qt event loop's.
    explicit DroviPreflightController(MultiVehicleManager *manager, QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~DroviPreflightController() override;

    /// The operation journal; the fleet controller gives it right after construction.
    void setAudit(DroviFleetAudit *audit);

    bool busy() const { return (_stage != Idle) && (_stage != Ready); }
    bool ready() const { return _ready; }
    QString message() const { return _message; }
    bool succeeded() const { return _succeeded; }
    QString confirmation() const;
    QVariantList rows() const;
    Stage stage() const { return _stage; }
    const QList<Member> &members() const { return _members; }
    /// The freshness record of a vehicle (a new one when none).
    Telemetry telemetry(const Vehicle *vehicle) const { return _telemetry.value(vehicle); }
    /// Milliseconds of the controller's monotonic clock.
    qint64 nowMs() const { return _nowMs(); }
    /// The upload record of a vehicle (empty when none).
    QList<MissionItem> uploadRecord(const Vehicle *vehicle) const { return _uploadRecords.value(vehicle); }

    /// Starts a check of `vehicles` (in the order given). True while it runs or when it passed.
    bool prepare(const QList<Vehicle *> &vehicles);
    /// Ends the operation with `text` as its message; always false.
    bool stop(const QString &text);
    /// The aircraft gate: empty when `vehicle` passes, else the reason.
    QString checkAircraft(Vehicle *vehicle, bool allowArmed, bool requireGround) const;
    /// Every member unchanged since its check: empty, or the first failure.
    QString recheckFleet(bool allowArmed);
    /// The fleet-wide checks; on a failure they have already stopped the operation.
    bool checkMissionsAndSeparation();
    /// Whether a planning page holds changes not yet uploaded.
    static bool planPageHasUnsentChanges();

    Q_INVOKABLE bool execute();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void invalidate();

signals:
    void changed();

private:
    // vehicle watching
    void _vehicleAdded(Vehicle *vehicle);
    void _vehicleRemoved(Vehicle *vehicle);
    void _messageReceived(Vehicle *vehicle, const mavlink_message_t &message);
    void _sendComplete(Vehicle *vehicle, bool error);
    void _removeAllComplete(Vehicle *vehicle);
    void _transferStarted(Vehicle *vehicle);
    void _separationChanged();

    // checks up to the ready state
    void _readbackStep();
    void _readbackResult(Vehicle *vehicle);
    void _enterReady();
    /// A refusal of `prepare` before its batch was opened: the previous batch's receipts and
    /// states stay as they are; only the reason is journaled.
    bool _refuse(const QString &text);
    void _endOperation(const QString &text);

    // takeoff
    void _guidedModeStep();
    void _armingStep();
    void _missionStartStep();
    void _commandResult(Vehicle *vehicle, int command, int ackResult, int failureCode);
    void _tick();
    /// Runs the stage checks of one tick; false when the operation was stopped.
    bool _tickMembers();
    void _advanceStage();
    /// Queues `step` on the event loop; it runs only while the generation is unchanged.
    void _queue(void (DroviPreflightController::*step)());

    qint64 _nowMs() const;
    bool _isFresh(qint64 stampMs) const;
    void _setStage(Stage stage);
    void _restartStageTimer() { _stageMs = _nowMs(); }
    static QString _aircraftText(int vehicleId, const QString &text);
    int _memberOf(const Vehicle *vehicle) const;
    bool _isMember(const Vehicle *vehicle) const { return _memberOf(vehicle) >= 0; }
    void _recordPreflight(int vehicleId, const QString &state, const QString &detail, int item, const QGeoCoordinate &coordinate);
    static bool _paramInt(Vehicle *vehicle, const QString &name, qint64 *value);
    static bool _paramDouble(Vehicle *vehicle, const QString &name, double *value);

    QPointer<MultiVehicleManager> _manager;
    QPointer<DroviSettings> _settings;
    QPointer<DroviFleetAudit> _audit;
    QHash<const Vehicle *, Telemetry> _telemetry;
    QHash<const Vehicle *, QList<MissionItem>> _uploadRecords;
    QList<Member> _members;
    Stage _stage = Idle;
    int _index = -1;
    int _generation = 0;
    bool _ready = false;
    bool _modesPrepared = false;
    bool _sending = false;
    QString _message;
    bool _succeeded = false;
    qint64 _stageMs = -1;
    qint64 _readyMs = -1;
    RuntimeScheduler *_scheduler = nullptr;
    ScheduledTask _tickTask;
};
