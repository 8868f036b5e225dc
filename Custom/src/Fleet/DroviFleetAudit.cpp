#include "DroviFleetAudit.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cstring>

#include "DroviRoutePlan.h"
#include "FirmwarePlugin.h"
#include "MAVLinkProtocol.h"
#include "MissionManager.h"
#include "MultiVehicleManager.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "QtRuntimeScheduler.h"
#include "RuntimeScheduler.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

MOX_LOGGING_CATEGORY(DroviFleetAuditLog, "Drovi.Fleet.DroviFleetAudit")

namespace {

constexpr int kTakeoffCommand = 22; // MAV_CMD_NAV_TAKEOFF
constexpr int kDigestLength = 12;

} // namespace

DroviFleetAudit::DroviFleetAudit(MultiVehicleManager *manager, QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _manager(manager)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _changeTask(_scheduler, this)
{
    if (MAVLinkProtocol *const protocol = MAVLinkProtocol::instance()) {
        (void) connect(protocol, &MAVLinkProtocol::messageReceived, this, &DroviFleetAudit::_protocolMessageReceived);
    }
    if (manager) {
        (void) connect(manager, &MultiVehicleManager::vehicleAdded, this, &DroviFleetAudit::_trackVehicle);
        (void) connect(manager, &MultiVehicleManager::vehicleRemoved, this, &DroviFleetAudit::_vehicleRemoved);
        if (QmlObjectListModel *const vehicles = manager->vehicles()) {
            for (int i = 0; i < vehicles->count(); ++i) {
                _trackVehicle(vehicles->value<Vehicle *>(i));
            }
        }
    }
    (void) _changeTask.scheduleRepeating(std::chrono::milliseconds(kChangeIntervalMs), [this]() { emit changed(); });
}

DroviFleetAudit::~DroviFleetAudit() = default;

const DroviFleetAudit::AircraftState *DroviFleetAudit::aircraft(int vehicleId) const
{
    const auto it = _aircraft.constFind(vehicleId);
    return (it == _aircraft.cend()) ? nullptr : &it.value();
}

qint64 DroviFleetAudit::nowMs() const
{
    return _scheduler->nowUs() / 1000;
}

bool DroviFleetAudit::isFresh(qint64 stampMs) const
{
    return (stampMs >= 0) && ((nowMs() - stampMs) <= kFreshMs);
}

// ---- batches and command stages ----

void DroviFleetAudit::beginBatch(const QString &actionLabel, const QList<Vehicle *> &vehicles)
{
    // The archive of the previous batch's target rows into the history joins with the row
    // builder; until then the history stays empty.
    for (AircraftState &aircraft : _aircraft) {
        aircraft.commands.clear();
        aircraft.inBatch = false;
        aircraft.checkState = QStringLiteral("unchecked");
        aircraft.checkDetail.clear();
        aircraft.issueItem = -1;
        aircraft.issueCoordinate = QGeoCoordinate();
    }
    for (Vehicle *vehicle : vehicles) {
        if (!vehicle) {
            continue;
        }
        _trackVehicle(vehicle);
        _aircraft[static_cast<int>(vehicle->id())].inBatch = true;
    }
    _batchCreatedUtc = _utcNow();
    _snapshotPath.clear();
    ++_batchCounter;
    _batch = tr("Batch %1 · %2").arg(QString::number(_batchCounter), actionLabel);
    _dispatchStopped = false;
    _appendEvent(QStringLiteral("batch"), 0);
    emit batchChanged();
    emit changed();
}

void DroviFleetAudit::recordCommandDispatched(Vehicle *vehicle, const QString &stage, int command, const QString &expectedMode)
{
    AircraftState *const aircraft = _liveRecord(vehicle);
    if (!aircraft || !aircraft->inBatch) {
        return;
    }
    const FirmwarePlugin *const firmware = vehicle->firmwarePlugin();
    // Autopilots that change modes by the SET_MODE message acknowledge nothing: the mode is only
    // ever confirmed by a later heartbeat.
    const bool acknowledgesSetMode = firmware && firmware->setsModeByCommand();

    CommandRecord record;
    record.command = command;
    record.receipt = ((command == kSetModeCommand) && !acknowledgesSetMode) ? NotRequired : Waiting;
    record.expectedMode = expectedMode;
    record.dispatchedMs = nowMs();
    record.sentUtc = _utcNow();
    record.heartbeatBaseline = aircraft->heartbeatCount;
    aircraft->commands.insert(stage, record);
    qCDebug(DroviFleetAuditLog) << "Aircraft" << vehicle->id() << "stage" << stage << "command" << command << "dispatched";

    _appendEvent(QStringLiteral("command-dispatched"), static_cast<int>(vehicle->id()));
    emit changed();
}

void DroviFleetAudit::_commandResult(Vehicle *vehicle, int command, int ackResult, int failureCode)
{
    AircraftState *const aircraft = _liveRecord(vehicle);
    if (!aircraft || !aircraft->inBatch) {
        return;
    }
    for (CommandRecord &record : aircraft->commands) {
        if ((record.command != command) || (record.receipt == NotRequired)) {
            continue;
        }
        record.ackResult = ackResult;
        record.failureCode = failureCode;
        if (failureCode == 1) {
            record.receipt = Missing;
        } else if ((failureCode != 0) || (ackResult != 0)) {
            record.receipt = Rejected;
        } else {
            record.receipt = Accepted;
        }
        _appendEvent(QStringLiteral("command-result"), static_cast<int>(vehicle->id()));
        emit changed();
    }
}

bool DroviFleetAudit::_confirmTargets(AircraftState &aircraft) const
{
    bool confirmed = false;
    const Vehicle *const vehicle = aircraft.vehicle.data();
    for (CommandRecord &record : aircraft.commands) {
        if (record.targetConfirmed) {
            continue;
        }
        bool present = false;
        if (record.command == kArmCommand) {
            present = aircraft.armed;
        } else if ((record.command == kSetModeCommand) && record.expectedMode.isEmpty()) {
            present = vehicle && vehicle->firmwarePlugin() && vehicle->firmwarePlugin()->isGuidedMode(vehicle);
        } else {
            present = !record.expectedMode.isEmpty() && (record.expectedMode == aircraft.lastMode);
        }
        // Only a heartbeat counted after the dispatch can show the state the command asked for.
        if (present && (record.heartbeatBaseline < aircraft.heartbeatCount)) {
            record.targetConfirmed = true;
            record.targetConfirmedUtc = aircraft.lastUpdate;
            confirmed = true;
        }
    }
    return confirmed;
}

DroviFleetAudit::Outcome DroviFleetAudit::outcomeFor(Receipt receipt, bool targetConfirmed, bool timedOut, bool telemetryFresh)
{
    if (receipt == NotSent) {
        return Unsent;
    }
    if (!telemetryFresh) {
        return Unknown;
    }
    if (receipt == Rejected) {
        return Refused;
    }
    if (targetConfirmed) {
        switch (receipt) {
        case Waiting:
            return timedOut ? ConfirmedWithoutAck : ConfirmedAwaitingAck;
        case Accepted:
        case NotRequired:
            return StateConfirmed;
        default:
            return ConfirmedWithoutAck;
        }
    }
    if (timedOut || (receipt == Missing)) {
        return Unconfirmed;
    }
    return (receipt == Accepted) ? AcceptedWaiting : AwaitingState;
}

QString DroviFleetAudit::outcomeText(const AircraftState &aircraft, const CommandRecord &command, Outcome *outcome) const
{
    const Vehicle *const vehicle = aircraft.vehicle.data();
    const VehicleLinkManager *const links = vehicle ? vehicle->vehicleLinkManager() : nullptr;
    const bool fresh = vehicle && isFresh(aircraft.lastHeartbeatMs) && !(links && links->communicationLost());
    const bool timedOut = (command.dispatchedMs >= 0) && ((nowMs() - command.dispatchedMs) >= kReceiptTimeoutMs);
    const Outcome value = outcomeFor(command.receipt, command.targetConfirmed, timedOut, fresh);
    if (outcome) {
        *outcome = value;
    }
    return outcomeText(value);
}

QString DroviFleetAudit::outcomeText(int outcome)
{
    switch (outcome) {
    case Unsent:
        return tr("Not sent");
    case AwaitingState:
        return tr("Waiting for state confirmation");
    case AcceptedWaiting:
        return tr("Accepted · waiting for state confirmation");
    case StateConfirmed:
        return tr("Target state confirmed");
    case ConfirmedWithoutAck:
        return tr("Target state confirmed · receipt missing");
    case Refused:
        return tr("Rejected · inspect flight controller messages");
    case Unconfirmed:
        return tr("Execution unconfirmed · inspect current mode");
    case Unknown:
        return tr("State unknown · telemetry stale or disconnected");
    case ConfirmedAwaitingAck:
        return tr("Target state confirmed · awaiting receipt");
    default:
        return QString();
    }
}

QString DroviFleetAudit::receiptText(int receipt)
{
    switch (receipt) {
    case NotSent:
        return tr("Not sent");
    case Waiting:
        return tr("Awaiting receipt");
    case Accepted:
        return tr("Accepted");
    case Rejected:
        return tr("Rejected");
    case Missing:
        return tr("Receipt missing");
    case NotRequired:
        return tr("SET_MODE has no command receipt");
    default:
        return QString();
    }
}

DroviFleetAudit::CommandRecord DroviFleetAudit::outcomeRecord(const AircraftState &aircraft)
{
    for (const QString &stage : {QStringLiteral("start"), QStringLiteral("mode")}) {
        const CommandRecord record = aircraft.commands.value(stage);
        if (record.receipt != NotSent) {
            return record;
        }
    }
    return aircraft.commands.value(QStringLiteral("arm"));
}

// ---- vehicles ----

void DroviFleetAudit::_trackVehicle(Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    const int id = static_cast<int>(vehicle->id());
    const auto existing = _aircraft.constFind(id);
    if ((existing != _aircraft.cend()) && (existing->vehicle.data() == vehicle)) {
        return;
    }
    // A new vehicle object starts over, even under the id of an earlier one.
    AircraftState fresh;
    fresh.vehicle = vehicle;
    _aircraft.insert(id, fresh);
    _failedTransfers.remove(id);
    _connectVehicle(vehicle);
    qCDebug(DroviFleetAuditLog) << "Tracking aircraft" << id;
    emit changed();
}

void DroviFleetAudit::_connectVehicle(Vehicle *vehicle)
{
    // A vehicle tracked again after its record went to another object must not be heard twice.
    vehicle->disconnect(this);
    (void) connect(vehicle, &Vehicle::mavlinkMessageReceived, this,
                   [this, vehicle](const mavlink_message_t &message) { _vehicleMessageReceived(vehicle, message); });
    (void) connect(vehicle, &Vehicle::mavCommandResult, this,
                   [this, vehicle](uint, int targetComponent, int command, int ackResult, int failureCode) {
                       if (targetComponent == vehicle->defaultComponentId()) {
                           _commandResult(vehicle, command, ackResult, failureCode);
                       }
                   });
    MissionManager *const missions = vehicle->missionManager();
    if (!missions) {
        return;
    }
    missions->disconnect(this);
    const QPointer<Vehicle> guarded(vehicle);
    (void) connect(missions, &PlanManager::sendComplete, this, [this, guarded](bool error) {
        if (guarded) {
            _missionSendComplete(guarded, error);
        }
    });
    (void) connect(missions, &PlanManager::newMissionItemsAvailable, this, [this, guarded](bool removeAllRequested) {
        if (guarded) {
            _missionItemsAvailable(guarded, removeAllRequested);
        }
    });
    (void) connect(missions, &PlanManager::removeAllComplete, this, [this, guarded](bool error) {
        if (guarded) {
            _missionRemoveAllComplete(guarded, error);
        }
    });
    (void) connect(missions, &PlanManager::error, this, [this, guarded](int, const QString &errorText) {
        if (guarded) {
            _missionError(guarded, errorText);
        }
    });
}

void DroviFleetAudit::_vehicleRemoved(Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    const int id = static_cast<int>(vehicle->id());
    const auto it = _aircraft.find(id);
    // Only the record of this very vehicle: a newer vehicle of the same id keeps its own.
    if ((it == _aircraft.end()) || (it->vehicle.data() != vehicle)) {
        return;
    }
    it->vehicle.clear();
    _failedTransfers.remove(id);
    qCDebug(DroviFleetAuditLog) << "Aircraft" << id << "disconnected";
    _appendEvent(QStringLiteral("disconnected"), id);
    emit changed();
}

DroviFleetAudit::AircraftState *DroviFleetAudit::_liveRecord(const Vehicle *vehicle)
{
    if (!vehicle) {
        return nullptr;
    }
    const auto it = _aircraft.find(static_cast<int>(vehicle->id()));
    if ((it == _aircraft.end()) || (it->vehicle.data() != vehicle)) {
        return nullptr;
    }
    return &it.value();
}

void DroviFleetAudit::_vehicleMessageReceived(Vehicle *vehicle, const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
    case MAVLINK_MSG_ID_SYS_STATUS:
    case MAVLINK_MSG_ID_MISSION_CURRENT:
    case MAVLINK_MSG_ID_EXTENDED_SYS_STATE:
    case MAVLINK_MSG_ID_STATUSTEXT:
        break;
    default:
        return;
    }
    if (message.compid != vehicle->defaultComponentId()) {
        return;
    }
    AircraftState *const aircraft = _liveRecord(vehicle);
    if (!aircraft) {
        return;
    }

    bool telemetryChanged = false;
    const qint64 now = nowMs();
    switch (message.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT: {
        // The vehicle handled this heartbeat before passing it on: its mode and armed state are
        // the heartbeat's.
        const QString mode = vehicle->flightMode();
        const bool armed = vehicle->armed();
        telemetryChanged = (mode != aircraft->lastMode) || (armed != aircraft->armed);
        aircraft->lastMode = mode;
        aircraft->armed = armed;
        aircraft->lastHeartbeatMs = now;
        aircraft->lastUpdate = _utcNow();
        ++aircraft->heartbeatCount;
        if (_confirmTargets(*aircraft)) {
            telemetryChanged = true;
        }
        if (armed) {
            aircraft->siteConfirmed = false;
        }
        break;
    }
    case MAVLINK_MSG_ID_SYS_STATUS: {
        mavlink_sys_status_t status;
        mavlink_msg_sys_status_decode(&message, &status);
        aircraft->battery = status.battery_remaining;
        aircraft->batteryMs = now;
        // Battery readings arrive constantly; they are read at the next row build.
        return;
    }
    case MAVLINK_MSG_ID_MISSION_CURRENT: {
        mavlink_mission_current_t current;
        mavlink_msg_mission_current_decode(&message, &current);
        telemetryChanged = (current.seq != aircraft->missionCurrent);
        aircraft->missionCurrent = current.seq;
        aircraft->missionCurrentMs = now;
        break;
    }
    case MAVLINK_MSG_ID_EXTENDED_SYS_STATE: {
        mavlink_extended_sys_state_t state;
        mavlink_msg_extended_sys_state_decode(&message, &state);
        telemetryChanged = (state.landed_state != aircraft->landedState);
        aircraft->landedState = state.landed_state;
        aircraft->landedStateMs = now;
        break;
    }
    case MAVLINK_MSG_ID_STATUSTEXT: {
        mavlink_statustext_t statusText;
        mavlink_msg_statustext_decode(&message, &statusText);
        constexpr int textSize = static_cast<int>(sizeof(statusText.text));
        const void *const end = std::memchr(statusText.text, '\0', textSize);
        const int length = end ? static_cast<int>(static_cast<const char *>(end) - statusText.text) : textSize;
        const QString text = QString::fromUtf8(statusText.text, length);
        telemetryChanged = (text != aircraft->flightMessage);
        aircraft->flightMessage = text;
        break;
    }
    default:
        return;
    }
    // The change timer refreshes the views; only the journal hears of the change at once.
    if (telemetryChanged && aircraft->inBatch) {
        _appendEvent(QStringLiteral("telemetry"), static_cast<int>(vehicle->id()));
    }
}

void DroviFleetAudit::_protocolMessageReceived(LinkInterface *link, const mavlink_message_t &message)
{
    // Link endpoint and hardware identity evidence is gathered here once the endpoint
    // diagnostics are in place.
    Q_UNUSED(link)
    Q_UNUSED(message)
}

// ---- mission upload and read-back ----

void DroviFleetAudit::_missionSendComplete(Vehicle *vehicle, bool error)
{
    AircraftState *const aircraft = _liveRecord(vehicle);
    if (!aircraft) {
        return;
    }
    // A failed upload was announced by the error signal first: its text stays the detail.
    const bool errorReported = _failedTransfers.remove(static_cast<int>(vehicle->id()));
    aircraft->uploadedItems.clear();
    aircraft->missionVersion.clear();
    if (!(error && errorReported)) {
        aircraft->readbackDetail.clear();
    }
    aircraft->readbackItem = -1;
    aircraft->uploadState = error ? QStringLiteral("failed") : QStringLiteral("uploaded");
    if (error) {
        emit changed();
        return;
    }

    QJsonArray items;
    for (const MissionItem *item : vehicle->missionManager()->missionItems()) {
        if (!item) {
            continue;
        }
        aircraft->uploadedItems.append(MissionItem(*item));
        QJsonObject json;
        item->save(json);
        items.append(json);
    }
    ++aircraft->uploadCounter;
    const QByteArray digest = QCryptographicHash::hash(QJsonDocument(items).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256);
    aircraft->missionVersion =
        QStringLiteral("v%1 · %2").arg(QString::number(aircraft->uploadCounter), QString::fromLatin1(digest.toHex().left(kDigestLength)));
    aircraft->missionFile = _missionFileFor(vehicle);
    qCDebug(DroviFleetAuditLog) << "Aircraft" << vehicle->id() << "holds mission" << aircraft->missionVersion;
    emit changed();
}

void DroviFleetAudit::_missionItemsAvailable(Vehicle *vehicle, bool removeAllRequested)
{
    AircraftState *const aircraft = _liveRecord(vehicle);
    if (!aircraft) {
        return;
    }
    // A read that ended in an error hands over an empty list: that says nothing about the
    // mission on the vehicle, and the error already marked the upload state.
    if (_failedTransfers.remove(static_cast<int>(vehicle->id()))) {
        emit changed();
        return;
    }
    if (removeAllRequested || aircraft->uploadedItems.isEmpty()) {
        aircraft->uploadState = QStringLiteral("missing");
        emit changed();
        return;
    }

    int differingItem = -1;
    aircraft->readbackDetail = DroviRoutePlan::compareMissions(aircraft->uploadedItems, vehicle->missionManager()->missionItems(), &differingItem);
    aircraft->readbackItem = differingItem;
    aircraft->uploadState = aircraft->readbackDetail.isEmpty() ? QStringLiteral("verified") : QStringLiteral("mismatch");
    if (!aircraft->readbackDetail.isEmpty() && (differingItem > 0) && (differingItem < aircraft->uploadedItems.size())) {
        const MissionItem &item = aircraft->uploadedItems.at(differingItem);
        aircraft->issueItem = differingItem;
        if (item.command() == kTakeoffCommand) {
            aircraft->issueCoordinate = vehicle->coordinate();
        } else if ((item.param5() != 0.0) || (item.param6() != 0.0)) {
            aircraft->issueCoordinate = QGeoCoordinate(item.param5(), item.param6());
        } else {
            aircraft->issueCoordinate = QGeoCoordinate();
        }
    }
    qCDebug(DroviFleetAuditLog) << "Aircraft" << vehicle->id() << "read back:" << aircraft->uploadState << aircraft->readbackDetail;
    emit changed();
}

void DroviFleetAudit::_missionRemoveAllComplete(Vehicle *vehicle, bool error)
{
    AircraftState *const aircraft = _liveRecord(vehicle);
    if (!aircraft) {
        return;
    }
    // A failed clear leaves the vehicle's mission in doubt; the error already said "failed".
    const bool failed = _failedTransfers.remove(static_cast<int>(vehicle->id())) || error;
    if (!failed) {
        aircraft->uploadedItems.clear();
        aircraft->uploadState = QStringLiteral("missing");
    }
    emit changed();
}

void DroviFleetAudit::_missionError(Vehicle *vehicle, const QString &errorText)
{
    AircraftState *const aircraft = _liveRecord(vehicle);
    if (!aircraft) {
        return;
    }
    _failedTransfers.insert(static_cast<int>(vehicle->id()));
    aircraft->uploadState = QStringLiteral("failed");
    aircraft->readbackDetail = errorText;
    emit changed();
}

QString DroviFleetAudit::_missionFileFor(const Vehicle *vehicle)
{
    QString file;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return file;
    }
    // Windows first, then the objects below each window: its children and, for a Quick window,
    // its content item's. The last match wins.
    const auto consider = [&file, vehicle](const QList<PlanMasterController *> &controllers) {
        for (const PlanMasterController *controller : controllers) {
            if (!controller->flyView() && (controller->managerVehicle() == vehicle)) {
                file = controller->currentPlanFile();
            }
        }
    };
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        QList<PlanMasterController *> controllers = window->findChildren<PlanMasterController *>();
        if (const QQuickWindow *const quickWindow = qobject_cast<QQuickWindow *>(window)) {
            for (PlanMasterController *controller : quickWindow->contentItem()->findChildren<PlanMasterController *>()) {
                if (!controllers.contains(controller)) {
                    controllers.append(controller);
                }
            }
        }
        consider(controllers);
    }
    return file;
}

// ---- journal ----

void DroviFleetAudit::_appendEvent(const QString &event, int vehicleId)
{
    // The operation journal's records are written here once the journal writer is connected to
    // the audit; until then the events go to the log only.
    qCDebug(DroviFleetAuditLog) << "Event" << event << "aircraft" << vehicleId;
}

QString DroviFleetAudit::_utcNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}
