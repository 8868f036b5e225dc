#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include "Fleet/DroviFleetAudit.h"
#include "Fleet/DroviFormationPreview.h"
#include "Fleet/DroviGnssModel.h"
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
/// fleet views; the batch actions, routes and read-back that fill it come with the fleet tools.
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
    QVariantList mapRoutes() const { return {}; }
    int selectedCount() const { return static_cast<int>(_selected.size()); }
    int maximumAircraft() const { return kMaximumAircraft; }
    /// True while the preflight check or the staged takeoff runs.
    bool busy() const { return _preflightController && _preflightController->busy(); }
    bool readbackBusy() const { return !_readback.isEmpty(); }
    QString lastError() const { return _lastError; }
    QString confirmation() const { return _confirmation; }
    QVariantList results() const { return {}; }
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
    DroviPreflightController *_preflightController = nullptr;
};
