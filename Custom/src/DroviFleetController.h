#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include "Fleet/DroviFleetAudit.h"
#include "Fleet/DroviFormationPreview.h"
#include "Fleet/DroviGnssModel.h"
#include "Fleet/DroviRouteController.h"
#include "Fleet/DroviPreflightController.h"
#include "MOXLoggingCategory.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviFleetControllerLog)

class MultiVehicleManager;
class RuntimeScheduler;
class Vehicle;

/// The fleet of connected aircraft as a list model, one row per vehicle in order of arrival,
/// with the operator's batch selection (at most maximumAircraft) and the reference leader. Rows
/// read everything from the vehicles when asked; a 250 ms status tick tells views to read again.
///
/// The operation state (busy, read-back, confirmation, results, map routes) is published for the
/// fleet views. Batch actions take two steps: prepareAction checks every selected aircraft and
/// builds the confirmation text, executePreparedAction (within kConfirmationWindowMs) checks them
/// again and sends one command per aircraft, one after the other, without synchronisation. Each
/// aircraft's result is judged only by its flight-mode telemetry and settles within
/// kOutcomeWindowMs; until then the controller is busy.
/// The controller owns the fleet's operation journal (audit), which watches the aircraft on the
/// same clock; fleet operations tell it when a batch begins and when they send a command.
/// GUI thread only.
class DroviFleetController : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by reruzaraz")
    Q_PROPERTY(int leaderId READ leaderId WRITE setLeaderId NOTIFY leaderChanged)
    Q_PROPERTY(QList<int> selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList mapRoutes READ mapRoutes NOTIFY mapRoutesChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(int maximumAircraft READ maximumAircraft CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY operationChanged)
    Q_PROPERTY(bool readbackBusy READ readbackBusy NOTIFY operationChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY operationChanged)
    Q_PROPERTY(QString confirmation READ confirmation NOTIFY operationChanged)
    Q_PROPERTY(QVariantList results READ results NOTIFY operationChanged)
    Q_PROPERTY(DroviFleetAudit *audit READ audit CONSTANT)
    Q_PROPERTY(DroviFormationPreview *formationPreview READ formationPreview CONSTANT)
    Q_PROPERTY(DroviGnssModel *gnssModel READ gnssModel CONSTANT)
    Q_PROPERTY(DroviRouteController *routeController READ routeController CONSTANT)
    Q_PROPERTY(DroviPreflightController *preflightController READ preflightController CONSTANT)

public:
    static constexpr int kMaximumAircraft = 16;
    static constexpr int kStatusIntervalMs = 250;

    enum Action { StartMission = 0, Pause = 1, ReturnToLaunch = 2 };
    Q_ENUM(Action)

    enum Roles {
        VehicleIdRole = Qt::UserRole + 1,
        SelectedRole,
        OnlineRole,
        ReadyRole,
        ArmedRole,
        FlightModeRole,
        MissionCountRole,
        CurrentItemRole,
    };

    /// The scheduler drives the status tick and the audit's clock; null means the Qt event loop's
    /// timers and clock.
    explicit DroviFleetController(MultiVehicleManager *manager, QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~DroviFleetController() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int leaderId() const { return _leaderId; }
    void setLeaderId(int vehicleId);
    QList<int> selectedIds() const;
    /// Every aircraft's planned route for the fleet map, in row order, built anew at each read.
    QVariantList mapRoutes() const;
    /// `mapRoutes` for a script, read once (a property read stays a reference to the property,
    /// built anew at each element access).
    Q_INVOKABLE QVariantList mapRoutesSnapshot() const { return mapRoutes(); }
    int selectedCount() const { return static_cast<int>(_selected.size()); }
    int maximumAircraft() const { return kMaximumAircraft; }
    bool busy() const;
    bool readbackBusy() const { return !_readback.isEmpty(); }
    QString lastError() const { return _lastError; }
    QString confirmation() const { return _confirmation; }
    QVariantList results() const;
    /// The operation journal: the fleet's evidence per aircraft (a child of this controller).
    DroviFleetAudit *audit() const { return _audit; }
    /// The planning page's formation demonstration, a child of this controller.
    DroviFormationPreview *formationPreview() const { return _formationPreview; }
    /// Every connected aircraft's GNSS receivers; owned by the controller.
    DroviGnssModel *gnssModel() const { return _gnssModel; }

    Q_INVOKABLE void setSelected(int vehicleId, bool selected);
    Q_INVOKABLE void selectAll(bool selected);
    Q_INVOKABLE bool activate(int vehicleId);
    Q_INVOKABLE void cancelPreparedAction();
    Q_INVOKABLE bool addSimulatedAircraft();
    Q_INVOKABLE void stopSimulation() {}

    /// Translated follower routes of the current selection (a child of this controller).
    DroviRouteController *routeController() const { return _routeController; }
    /// Asks every selected aircraft for the mission it holds; readbackBusy until all answered.
    Q_INVOKABLE bool readSelectedMissions();
    /// Makes `leaderId` the leader and hands it with the other selected aircraft to the route
    /// controller's preview.
    Q_INVOKABLE bool prepareLeaderRoute(int leaderId, int shape = DroviRoutePlan::InitialPositions, double forwardSpacing = 30.0,
                                        double sideSpacing = 30.0, double altitudeStep = 0.0, double heading = 0.0);

    // ---- batch actions ----
    /// One target aircraft of the last executed batch action.
    struct Result {
        QPointer<Vehicle> vehicle;
        int vehicleId = 0;
        QString targetMode;      ///< the flight mode that confirms the action on this aircraft
        QString status;          ///< the operator's text
        bool pending = true;     ///< true until the result settled
        bool dispatched = false; ///< the command was sent, or was found unnecessary
        qint64 dispatchMs = -1;  ///< clock reading at the dispatch
    };
    /// How long a prepared action can still be executed (exactly this long is still accepted).
    static constexpr qint64 kConfirmationWindowMs = 30000;
    /// How long after its dispatch a result waits for the flight mode.
    static constexpr qint64 kOutcomeWindowMs = 15000;

    /// Checks every selected aircraft for `action` (an Action) and builds the confirmation; true
    /// when the action is prepared. A refusal sets lastError.
    Q_INVOKABLE bool prepareAction(int action);
    /// Checks the prepared aircraft again and sends each its command; true when they were sent
    /// (their outcome is reported through results). The prepared action is gone either way.
    Q_INVOKABLE bool executePreparedAction();
    /// The translated display name of an action (also the journal's batch name); empty for an
    /// unknown value.
    static QString actionName(int action);
    /// The results of the last executed action, in the order of its targets.
    const QList<Result> &actionResults() const { return _results; }

    /// The fleet preflight checks and staged takeoff, a child of this controller.
    DroviPreflightController *preflightController() const { return _preflightController; }
    /// Hands the selected aircraft, in row order, to the preflight checks; refused while another
    /// operation runs.
    Q_INVOKABLE bool prepareTakeoff();

signals:
    void leaderChanged();
    void mapRoutesChanged();
    void selectionChanged();
    void operationChanged();

protected:
    /// A view that starts watching the rows starts the status tick.
    void connectNotify(const QMetaMethod &signal) override;

private:
    void _vehicleAdded(Vehicle *vehicle);
    void _vehicleRemoved(Vehicle *vehicle);
    /// The status tick: every row's roles read again.
    void _refreshStatus();
    /// The manager's vehicle of this id, or null (also when the manager is gone).
    Vehicle *_vehicleById(int vehicleId) const;
    int _rowOf(const Vehicle *vehicle) const;
    void _connectVehicle(Vehicle *vehicle);
    bool _setError(const QString &text);
    /// Drops the prepared action and its confirmation without announcing it.
    void _clearPrepared();
    /// The vehicle's mission read-back ended (new items or an error).
    void _finishReadback(Vehicle *vehicle);

    // ---- batch actions ----
    /// Why `vehicle` cannot take `action` now; empty when it can.
    QString _checkAction(Vehicle *vehicle, int action) const;
    /// Settles every pending result whose flight mode, link or time decided it; true when any
    /// result changed.
    bool _settleResults();
    /// Settles the pending results of a vehicle that left the fleet.
    void _settleRemoved(const Vehicle *vehicle);
    bool _resultsPending() const;
    qint64 _nowMs() const;
    /// Whether a view shows the rows (something is connected to dataChanged).
    bool _rowsWatched() const;
    /// The status tick runs while a view shows the rows or a result waits for its outcome, and
    /// is stopped otherwise: with the fleet pages closed nothing needs the rows refreshed.
    void _updateStatusTick();

    QList<QPointer<Vehicle>> _prepared;  ///< targets of the prepared action, in row order
    int _preparedAction = -1;            ///< -1: nothing prepared
    qint64 _preparedAtMs = -1;           ///< clock reading when the action was prepared
    QList<Result> _results;

    // Map routes: where each aircraft's route is drawn from.
    /// The first valid position an aircraft reports becomes its start position.
    void _recordFirstPosition(Vehicle *vehicle);
    /// A finished upload to a disarmed aircraft moves its start position to where it stands.
    void _recordUploadPosition(Vehicle *vehicle);
    QHash<int, QGeoCoordinate> _startPositions;

    QPointer<MultiVehicleManager> _manager;
    QList<QPointer<Vehicle>> _rows;
    QSet<int> _selected;
    QSet<int> _readback;
    int _leaderId = 0;
    QString _confirmation;
    QString _lastError;
    RuntimeScheduler *_scheduler = nullptr;
    DroviFormationPreview *_formationPreview = nullptr;
    ScheduledTask _statusTask;
    DroviFleetAudit *_audit = nullptr;
    DroviGnssModel *_gnssModel = nullptr;
    DroviRouteController *_routeController = nullptr;
    DroviPreflightController *_preflightController = nullptr;
};
