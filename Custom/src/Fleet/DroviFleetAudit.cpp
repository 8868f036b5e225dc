/*
 * Keeps a record per vehicle id of what the aircraft reported and of the commands sent to it in
 * the current batch, and shows these records as status rows, an exported report and a journal.
 * Vehicle signals and watched messages write into the record; rows() turns it into cached rows
 * when someone reads them, and the journal stores how those rows changed. beginBatch() comes
 * first: before it nothing is journaled and dispatched commands are not recorded. Ages are
 * measured on the scheduler's clock, while the UTC texts come from the system clock. The change
 * timer runs only while someone is connected to changed().
 */
#include "DroviFleetAudit.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "AppSettings.h"
#include "DroviLinkEndpointWatch.h"
#include "DroviRoutePlan.h"
#include "FirmwarePlugin.h"
#include "MAVLinkProtocol.h"
#include "MissionManager.h"
#include "MultiVehicleManager.h"
#include "ParameterManager.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "QtRuntimeScheduler.h"
#include "RuntimeScheduler.h"
#include "StepwiseTask.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QMetaMethod>

MOX_LOGGING_CATEGORY(DroviFleetAuditLog, "Drovi.Fleet.DroviFleetAudit")

namespace {

constexpr int kTakeoffCommand = 22; // MAV_CMD_NAV_TAKEOFF
// Hex digits of the SHA-256 kept in a mission's version text: 12 of 64, or 48 bits, enough to tell
// missions apart at a glance.
constexpr int kDigestLength = 12;
/// Missions of more items than this are hashed over several turns of the event loop.
constexpr qsizetype kStepwiseDigestItems = 100;

} // namespace

// The link watch and both tasks are built from _scheduler. Members are initialised in the order of
// their declaration, so _scheduler has to stay declared before them. A scheduler made here is
// owned through the QObject parent; one passed in is not.
DroviFleetAudit::DroviFleetAudit(MultiVehicleManager *manager, QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _manager(manager)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _watch(new DroviLinkEndpointWatch(_scheduler, this))
    , _changeTask(_scheduler, this)
    , _rowsModel(new DroviFleetRowsModel(this))
    , _rowsModelTask(_scheduler, this)
{
    _watch->watchProtocol(MAVLinkProtocol::instance());
    // Without a manager, vehicles enter the table only through beginBatch().
    if (manager) {
        (void) connect(manager, &MultiVehicleManager::vehicleAdded, this, &DroviFleetAudit::_trackVehicle);
        (void) connect(manager, &MultiVehicleManager::vehicleRemoved, this, &DroviFleetAudit::_vehicleRemoved);
        // Vehicles that connected earlier announce themselves no more, so they are picked up here.
        if (QmlObjectListModel *const vehicles = manager->vehicles()) {
            for (int i = 0; i < vehicles->count(); ++i) {
                _trackVehicle(vehicles->value<Vehicle *>(i));
            }
        }
    }
    _updateChangeTick();
}

DroviFleetAudit::~DroviFleetAudit() = default;

// Null for an id that was never tracked. A disconnected aircraft still has its record, with the
// vehicle pointer cleared. The result points into the table itself: use it at once and do not keep
// it across calls that may change the table.
const DroviFleetAudit::AircraftState *DroviFleetAudit::aircraft(int vehicleId) const
{
    const auto it = _aircraft.constFind(vehicleId);
    return (it == _aircraft.cend()) ? nullptr : &it.value();
}

// Starts the repeating task when changed() gains its first receiver and cancels it when none is
// left. connectNotify() covers the start; the stop is noticed by the task itself, which asks again
// after each tick.
void DroviFleetAudit::_updateChangeTick()
{
    const bool watched = isSignalConnected(QMetaMethod::fromSignal(&DroviFleetAudit::changed));
    if (watched && !_changeTask.isValid()) {
        (void) _changeTask.scheduleRepeating(std::chrono::milliseconds(kChangeIntervalMs), [this]() {
            // Emitted before the check, so a receiver that disconnects in its slot stops the task
            // in the same tick.
            emit changed();
            _updateChangeTick();
        });
    } else if (!watched && _changeTask.isValid()) {
        _changeTask.cancel();
    }
}

// Qt calls this for each new connection to a signal of this object; connections to other signals
// do not touch the timer.
void DroviFleetAudit::connectNotify(const QMetaMethod &signal)
{
    QObject::connectNotify(signal);
    if (signal == QMetaMethod::fromSignal(&DroviFleetAudit::changed)) {
        _updateChangeTick();
    }
}

// The scheduler's microseconds cut down to whole milliseconds: 2999999 µs gives 2999. Stamps
// handed to isFresh() have to come from here, never from QDateTime, as the two clocks do not share
// a zero.
qint64 DroviFleetAudit::nowMs() const
{
    return _scheduler->nowUs() / 1000;
}

// An empty text means nothing to report; _row() raises attention for any other. _rowInputs() calls
// this with null for a disconnected aircraft.
QString DroviFleetAudit::identityDiagnostic(const Vehicle *vehicle) const
{
    return _watch->identityDiagnostic(vehicle);
}

// A negative stamp means never received and is never fresh. The limit is inclusive: an age of
// exactly kFreshMs still counts, one millisecond more does not.
bool DroviFleetAudit::isFresh(qint64 stampMs) const
{
    return (stampMs >= 0) && ((nowMs() - stampMs) <= kFreshMs);
}

// ---- batches and command stages ----

void DroviFleetAudit::beginBatch(const QString &actionLabel, const QList<Vehicle *> &vehicles)
{
    // The finished batch is archived before anything is reset, because rows() reads the very
    // commands and check results that the loop below clears. Only its targets are kept. For the
    // first batch the name is still empty and there is nothing to archive.
    if (!_batch.isEmpty()) {
        QVariantList targets;
        for (const QVariant &row : rows()) {
            if (row.toMap().value(QStringLiteral("inBatch")).toBool()) {
                targets.append(row);
            }
        }
        QVariantMap archived;
        archived.insert(QStringLiteral("batch"), _batch);
        archived.insert(QStringLiteral("createdUtc"), _batchCreatedUtc);
        archived.insert(QStringLiteral("rows"), targets);
        _history.prepend(archived);
        // The newest batch stands first, so the oldest falls off the end.
        while (_history.size() > kHistoryLimit) {
            _history.removeLast();
        }
    }
    // All records are reset, not just those of the last targets, since a preflight result may
    // stand on any of them. The upload state and read-back result stay: a mission verified before
    // the batch is still verified in it.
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
        // Makes sure a record exists for this very object before the next line marks it. A vehicle
        // already tracked keeps its record, and one listed twice is simply marked twice.
        _trackVehicle(vehicle);
        _aircraft[static_cast<int>(vehicle->id())].inBatch = true;
    }
    // These fields are set before the event is appended. appendEvent() drops events while _batch
    // is empty, and the old snapshot path would otherwise show in the new batch's first record.
    _batchCreatedUtc = _utcNow();
    _snapshotPath.clear();
    ++_batchCounter;
    // The counter at 3 with the label "Arm" gives "Batch 3 · Arm". One arg() call fills both
    // places at once, so a percent sign in the label is taken as text.
    _batch = tr("Batch %1 · %2").arg(QString::number(_batchCounter), actionLabel);
    _dispatchStopped = false;
    appendEvent(QStringLiteral("batch"), 0);
    // Comes after the batch event: that record holds complete rows, and the snapshot's own record
    // then needs to carry only the rows its path changed.
    _writeMissionSnapshot();
    emit batchChanged();
    emit changed();
}

// Stores a check result for a tracked aircraft and ignores an unknown id. beginBatch() resets
// these fields, so results of a new batch have to be recorded after it.
void DroviFleetAudit::recordPreflight(int vehicleId, const QString &checkState, const QString &checkDetail, int issueItem,
                                      const QGeoCoordinate &issueCoordinate)
{
    const auto it = _aircraft.find(vehicleId);
    if (it == _aircraft.end()) {
        return;
    }
    it->checkState = checkState;
    it->checkDetail = checkDetail;
    it->issueItem = issueItem;
    it->issueCoordinate = issueCoordinate;
    appendEvent(QStringLiteral("preflight"), vehicleId);
    emit changed();
}

void DroviFleetAudit::invalidateChecks(const QString &detail)
{
    // A failed check keeps its state and detail, so its reason is not lost; a passed or unchecked
    // target becomes invalid. No event is written here: the next journal record carries the change
    // among its row differences.
    for (AircraftState &aircraft : _aircraft) {
        if (aircraft.inBatch && (aircraft.checkState != QLatin1String("failed"))) {
            aircraft.checkState = QStringLiteral("invalid");
            aircraft.checkDetail = detail;
        }
    }
    emit changed();
}

bool DroviFleetAudit::exportReport(const QString &fileName)
{
    const QUrl url(fileName, QUrl::TolerantMode);
    const QString path = url.isLocalFile() ? url.toLocalFile() : fileName;

    QJsonArray history;
    for (const QVariant &entry : _history) {
        const QVariantMap map = entry.toMap();
        QJsonObject archived;
        archived.insert(QStringLiteral("batch"), map.value(QStringLiteral("batch")).toString());
        archived.insert(QStringLiteral("createdUtc"), map.value(QStringLiteral("createdUtc")).toString());
        // Archived rows go through the same conversion as the current ones, since they too may
        // hold NaN positions and a coordinate that JSON cannot express.
        archived.insert(QStringLiteral("rows"), _jsonRows(map.value(QStringLiteral("rows")).toList()));
        history.append(archived);
    }
    QJsonObject report;
    report.insert(QStringLiteral("batch"), _batch);
    report.insert(QStringLiteral("createdUtc"), _batchCreatedUtc);
    report.insert(QStringLiteral("exportedUtc"), _utcNow());
    report.insert(QStringLiteral("history"), history);
    report.insert(QStringLiteral("journalPath"), journalPath());
    report.insert(QStringLiteral("rows"), _jsonRows(rows()));
    report.insert(QStringLiteral("schemaVersion"), 1);
    report.insert(QStringLiteral("telemetryLogDirectory"), AppSettings::savePathSubdirectory(QStringLiteral("Telemetry")));
    const QByteArray bytes = QJsonDocument(report).toJson(QJsonDocument::Indented);

    // QSaveFile writes to a temporary file and puts it in place only at commit(), so a failure at
    // any step leaves an earlier report under this name untouched. A short write is cancelled
    // explicitly, so the partial file cannot be committed.
    QSaveFile file(path);
    QString failure;
    if (!file.open(QIODevice::WriteOnly)) {
        failure = file.errorString();
    } else if (file.write(bytes) != bytes.size()) {
        failure = file.errorString();
        file.cancelWriting();
    } else if (!file.commit()) {
        failure = file.errorString();
    }
    if (!failure.isEmpty()) {
        _setStorageError(tr("Report export failed: %1").arg(failure));
        qCWarning(DroviFleetAuditLog) << _storageError << path;
        emit changed();
        return false;
    }
    // The error text is shared with the journal and the snapshot, so a successful export also
    // clears what they left there.
    _storageError.clear();
    qCDebug(DroviFleetAuditLog) << "Report exported to" << path;
    emit changed();
    return true;
}

void DroviFleetAudit::confirmRecovery(int vehicleId)
{
    // Asks the row instead of repeating the rule, so a confirmation is accepted exactly when the
    // views show canRecover: a fresh landed state on the ground and a disarmed aircraft. An id
    // without a row does nothing.
    for (const QVariant &entry : rows()) {
        const QVariantMap row = entry.toMap();
        if (row.value(QStringLiteral("vehicleId")).toInt() != vehicleId) {
            continue;
        }
        if (!row.value(QStringLiteral("canRecover")).toBool()) {
            return;
        }
        // The row proves that the record exists, so operator[] adds none. The next heartbeat that
        // reports the aircraft armed takes the confirmation back.
        _aircraft[vehicleId].siteConfirmed = true;
        appendEvent(QStringLiteral("site-confirmed"), vehicleId);
        emit changed();
        return;
    }
}

void DroviFleetAudit::recordCommandDispatched(Vehicle *vehicle, const QString &stage, int command, const QString &expectedMode)
{
    // Commands to an aircraft outside the batch, or to an object that no longer holds its id, are
    // not recorded.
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
    // Decides whether a receipt is expected at all. An arm command starts as Waiting whatever the
    // autopilot; a mode change starts as Waiting only if the firmware sends it as a command.
    // Without a firmware plugin it counts as unacknowledged.
    record.receipt = ((command == kSetModeCommand) && !acknowledgesSetMode) ? NotRequired : Waiting;
    record.expectedMode = expectedMode;
    // Two clocks on purpose: the scheduler's stamp measures the receipt timeout, the UTC text is
    // for the journal and the reader.
    record.dispatchedMs = nowMs();
    record.sentUtc = _utcNow();
    // With 7 heartbeats counted at the dispatch, the eighth is the first that can confirm the
    // target. An aircraft that was in the wanted mode already therefore does not confirm the
    // command by its old state.
    record.heartbeatBaseline = aircraft->heartbeatCount;
    // A stage sent again replaces its earlier record, so the receipt, the confirmation and the
    // timeout start over.
    aircraft->commands.insert(stage, record);
    qCDebug(DroviFleetAuditLog) << "Aircraft" << vehicle->id() << "stage" << stage << "command" << command << "dispatched";

    appendEvent(QStringLiteral("command-dispatched"), static_cast<int>(vehicle->id()));
    emit changed();
}

void DroviFleetAudit::_commandResult(Vehicle *vehicle, int command, int ackResult, int failureCode)
{
    AircraftState *const aircraft = _liveRecord(vehicle);
    if (!aircraft || !aircraft->inBatch) {
        return;
    }
    // Results carry a command number but no stage, so each stage that sent this command takes the
    // result, and each writes its own event. A record that expects no receipt stays as it is.
    for (CommandRecord &record : aircraft->commands) {
        if ((record.command != command) || (record.receipt == NotRequired)) {
            continue;
        }
        record.ackResult = ackResult;
        record.failureCode = failureCode;
        // Failure code 1 means that no answer came; any other failure, or a non-zero
        // acknowledgement, is a refusal. As (ackResult, failureCode): (0, 0) is Accepted, (4, 0)
        // is Rejected, (0, 1) is Missing.
        if (failureCode == 1) {
            record.receipt = Missing;
        } else if ((failureCode != 0) || (ackResult != 0)) {
            record.receipt = Rejected;
        } else {
            record.receipt = Accepted;
        }
        appendEvent(QStringLiteral("command-result"), static_cast<int>(vehicle->id()));
        emit changed();
    }
}

// Marks the commands whose wanted state the latest heartbeat shows and tells whether any was newly
// marked. A confirmation is final: the aircraft may leave the mode later without losing it.
bool DroviFleetAudit::_confirmTargets(AircraftState &aircraft) const
{
    bool confirmed = false;
    const Vehicle *const vehicle = aircraft.vehicle.data();
    for (CommandRecord &record : aircraft.commands) {
        if (record.targetConfirmed) {
            continue;
        }
        bool present = false;
        // An arm command is confirmed by the armed flag, a mode change without a named mode by the
        // firmware's guided mode, and the rest by the name of the mode. A command of another kind
        // with no expected mode is never confirmed.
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
            record.targetConfirmedUtc = _utcText(aircraft.lastUpdateUtcMs);
            confirmed = true;
        }
    }
    return confirmed;
}

// The order of the tests is the rule. Stale telemetry hides even a rejection, and a rejection
// outweighs a state that happens to match. Example with fresh telemetry: Waiting gives
// AwaitingState; the heartbeat confirms the mode and it becomes ConfirmedAwaitingAck; if the
// timeout passes without a receipt it becomes ConfirmedWithoutAck.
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
        // Missing lands here: the state was reached although the receipt never came. NotSent and
        // Rejected have returned above.
        default:
            return ConfirmedWithoutAck;
        }
    }
    // A missing receipt ends the wait at once, without the timeout. An accepted command still runs
    // into the timeout if its state never shows.
    if (timedOut || (receipt == Missing)) {
        return Unconfirmed;
    }
    // What remains are Waiting and NotRequired, neither of which has anything but the state to
    // wait for.
    return (receipt == Accepted) ? AcceptedWaiting : AwaitingState;
}

QString DroviFleetAudit::outcomeText(const AircraftState &aircraft, const CommandRecord &command, Outcome *outcome) const
{
    const Vehicle *const vehicle = aircraft.vehicle.data();
    const VehicleLinkManager *const links = vehicle ? vehicle->vehicleLinkManager() : nullptr;
    // _rowInputs() applies the same rule for fresh telemetry; change both together, or a row's
    // outcome contradicts its heartbeat column.
    const bool fresh = vehicle && isFresh(aircraft.lastHeartbeatMs) && !(links && links->communicationLost());
    // The timeout is evaluated at each reading, so no timer has to fire for it. It includes the
    // limit itself, and a negative dispatch stamp never times out.
    const bool timedOut = (command.dispatchedMs >= 0) && ((nowMs() - command.dispatchedMs) >= kReceiptTimeoutMs);
    const Outcome value = outcomeFor(command.receipt, command.targetConfirmed, timedOut, fresh);
    if (outcome) {
        *outcome = value;
    }
    return outcomeText(value);
}

// A number outside the listed outcomes gives an empty text.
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

// The furthest stage sent decides the outcome: start, then mode, then arm. With arm accepted, mode
// waiting and start unsent, the mode's record is returned. A stage that was never dispatched
// yields a default record, which has to read as NotSent for this to work.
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

// ---- status rows ----

QVariantList DroviFleetAudit::rows() const
{
    // Brought up to date at each reading, as a row can change without any event: a heartbeat grows
    // stale merely by time passing.
    _refreshRows();
    return _rows;
}

int DroviFleetAudit::rowsRevision() const
{
    // The refresh has to come first, or a caller would compare the number of rows that are already
    // outdated.
    _refreshRows();
    return _rowsRevision;
}

void DroviFleetAudit::_refreshRows() const
{
    // Each row is built again only when what it shows changed: with fifty aircraft the views,
    // the journal and the reports read the rows many times a second, and most rows stay as they
    // were between two reads.
    QList<int> shownIds;
    bool changedAny = false;
    for (auto it = _aircraft.cbegin(); it != _aircraft.cend(); ++it) {
        // A disconnected aircraft keeps its row only while it is a target of the batch.
        if (!it->vehicle && !it->inBatch) {
            continue;
        }
        shownIds.append(it.key());
        RowInputs inputs = _rowInputs(it.key(), it.value());
        // For a new id this inserts an entry that is not yet valid, which forces the first build.
        CachedRow &cached = _rowCache[it.key()];
        // The inputs are compared, not the rows: collecting them is cheaper than building a map of
        // translated texts only to find it equal.
        if (!cached.valid || !(cached.inputs == inputs)) {
            // The row is built before the inputs are moved into the cache; after the move they can
            // no longer be read.
            cached.row = _row(inputs);
            cached.inputs = std::move(inputs);
            cached.valid = true;
            changedAny = true;
        }
    }
    // Catches aircraft that came or went without any other row changing: ids 1, 2, 3 becoming 1, 3
    // drop the cached row of 2. erase() returns the following iterator, which is why the loop
    // header has no increment.
    if (shownIds != _rowIds) {
        changedAny = true;
        _rowIds = shownIds;
        for (auto it = _rowCache.begin(); it != _rowCache.end();) {
            it = shownIds.contains(it.key()) ? std::next(it) : _rowCache.erase(it);
        }
    }
    // The revision stays the same here, and this is what lets updateRowsModel() skip its merge.
    if (!changedAny && (_rows.size() == _rowIds.size())) {
        return;
    }
    QVariantList rows;
    rows.reserve(_rowIds.size());
    // The table is ordered by id already.
    for (const int id : std::as_const(_rowIds)) {
        rows.append(_rowCache.value(id).row);
    }
    _rows = rows;
    ++_rowsRevision;
}

// Does nothing until updateRowsModel() has run once, nor after the last merge is older than
// kRowsModelFollowMs, so a model that nobody updates costs nothing. Each merge renews that span,
// including one scheduled here. A valid task is a merge already waiting.
void DroviFleetAudit::_followRowsModel()
{
    if ((_rowsModelMergedMs < 0) || (nowMs() - _rowsModelMergedMs > kRowsModelFollowMs) || _rowsModelTask.isValid()) {
        return;
    }
    // One merge for all the messages of this turn (a link hands over many at once).
    (void) _rowsModelTask.schedule(std::chrono::microseconds(0), [this]() { updateRowsModel(); });
}

void DroviFleetAudit::updateRowsModel()
{
    // Stamped before the early return, so an update that finds nothing new still counts as
    // interest in the model.
    _rowsModelMergedMs = nowMs();
    // This call also refreshes _rows, so the list handed to the model below belongs to this
    // revision.
    const int revision = rowsRevision();
    if (revision == _rowsModelRevision) {
        return;
    }
    _rowsModelRevision = revision;
    _rowsModel->setRows(_rows);
}

// Builds a row from blank inputs only to record the order in which keys are put. No key depends on
// a condition, so the list is complete and follows any change made to _row().
QStringList DroviFleetAudit::rowKeyOrder()
{
    QStringList order;
    (void) _row(RowInputs(), &order);
    return order;
}

QStringList DroviFleetAudit::commandKeys()
{
    QStringList order;
    (void) _commandRow(QString(), CommandRecord(), &order);
    return order;
}

QVariantMap DroviFleetAudit::_commandRow(const QString &stage, const CommandRecord &command, QStringList *order)
{
    QVariantMap row;
    // A QVariantMap sorts its keys, so the order of the calls survives only in the list, which is
    // filled when a caller asks for it.
    const auto put = [&row, order](const QString &key, const QVariant &value) {
        row.insert(key, value);
        if (order) {
            order->append(key);
        }
    };
    put(QStringLiteral("stage"), stage);
    put(QStringLiteral("command"), command.command);
    put(QStringLiteral("sentUtc"), command.sentUtc);
    put(QStringLiteral("receipt"), receiptText(command.receipt));
    put(QStringLiteral("ackResult"), command.ackResult);
    put(QStringLiteral("failureCode"), command.failureCode);
    put(QStringLiteral("targetConfirmedUtc"), command.targetConfirmed ? command.targetConfirmedUtc : QString());
    put(QStringLiteral("expectedMode"), command.expectedMode);
    return row;
}

// Collects what a row depends on. _row() sees nothing else, so a new row field has to get its
// source added here, and to the comparison of the inputs, or the cached row would not notice its
// changes. Ages enter as yes or no, never as a time, as a running clock would rebuild the rows at
// each reading.
DroviFleetAudit::RowInputs DroviFleetAudit::_rowInputs(int vehicleId, const AircraftState &aircraft) const
{
    RowInputs inputs;
    Vehicle *const vehicle = aircraft.vehicle.data();
    inputs.vehicleId = vehicleId;
    inputs.present = vehicle != nullptr;
    const VehicleLinkManager *const links = inputs.present ? vehicle->vehicleLinkManager() : nullptr;
    inputs.fresh = inputs.present && isFresh(aircraft.lastHeartbeatMs) && !(links && links->communicationLost());
    // Landed state and battery need a fresh heartbeat as well as a recent message of their own.
    inputs.landedKnown = inputs.fresh && isFresh(aircraft.landedStateMs);
    inputs.batteryFresh = inputs.fresh && isFresh(aircraft.batteryMs);
    inputs.missionItemFresh = isFresh(aircraft.missionCurrentMs);
    (void) outcomeText(aircraft, outcomeRecord(aircraft), &inputs.outcome);
    const ParameterManager *const parameters = inputs.present ? vehicle->parameterManager() : nullptr;
    inputs.parametersReady = parameters && parameters->parametersReady();
    const MissionManager *const missions = inputs.present ? vehicle->missionManager() : nullptr;
    if (missions) {
        const int items = missions->missionItems().count();
        // The first entry of the list is not counted as a mission item: 5 entries show as 4, and a
        // list of 0 or 1 shows as 0.
        inputs.missionCount = (items >= 2) ? (items - 1) : 0;
        inputs.transferring = missions->inProgress();
    }
    inputs.identity = identityDiagnostic(vehicle);
    inputs.radio = _watch->radioReachability(vehicle, inputs.fresh);
    // Looked up by id and not through the vehicle, so it can be asked for a disconnected aircraft
    // too.
    inputs.endpoint = _watch->endpoint(static_cast<uint>(vehicleId));
    inputs.stoppedTarget = _dispatchStopped && aircraft.inBatch;
    inputs.snapshotPath = aircraft.inBatch ? _snapshotPath : QString();
    inputs.inBatch = aircraft.inBatch;
    inputs.armed = aircraft.armed;
    inputs.siteConfirmed = aircraft.siteConfirmed;
    inputs.landedState = aircraft.landedState;
    inputs.missionCurrent = aircraft.missionCurrent;
    inputs.battery = aircraft.battery;
    inputs.issueItem = aircraft.issueItem;
    inputs.readbackItem = aircraft.readbackItem;
    inputs.issueCoordinate = aircraft.issueCoordinate;
    inputs.commands = aircraft.commands;
    // The stored number becomes text only here, when a row is read.
    inputs.lastUpdate = _utcText(aircraft.lastUpdateUtcMs);
    inputs.lastMode = aircraft.lastMode;
    inputs.checkState = aircraft.checkState;
    inputs.checkDetail = aircraft.checkDetail;
    inputs.flightMessage = aircraft.flightMessage;
    inputs.missionFile = aircraft.missionFile;
    inputs.missionVersion = aircraft.missionVersion;
    inputs.readbackDetail = aircraft.readbackDetail;
    inputs.uploadState = aircraft.uploadState;
    return inputs;
}

// Works from its inputs alone, so equal inputs give an equal row; the cache in _refreshRows()
// rests on this.
QVariantMap DroviFleetAudit::_row(const RowInputs &in, QStringList *order)
{
    QString landedText = tr("Unknown");
    if (in.landedKnown) {
        switch (in.landedState) {
        case MAV_LANDED_STATE_ON_GROUND:
            landedText = tr("On ground");
            break;
        case MAV_LANDED_STATE_IN_AIR:
            landedText = tr("Airborne");
            break;
        default:
            landedText = tr("Transition / unknown");
            break;
        }
    }
    // A stage that was not sent yields a default record here, so its receipt column still gets a
    // text.
    const CommandRecord arm = in.commands.value(QStringLiteral("arm"));
    const CommandRecord mode = in.commands.value(QStringLiteral("mode"));
    const CommandRecord start = in.commands.value(QStringLiteral("start"));
    const Outcome outcome = in.outcome;
    // landedKnown already includes a fresh heartbeat, so the armed flag used here is recent too.
    const bool canRecover = in.landedKnown && (in.landedState == MAV_LANDED_STATE_ON_GROUND) && !in.armed;

    QVariantList commands;
    for (auto it = in.commands.cbegin(); it != in.commands.cend(); ++it) {
        commands.append(_commandRow(it.key(), it.value()));
    }
    const QGeoCoordinate &issue = in.issueCoordinate;
    // Stands for a missing position. JSON has no NaN, so _jsonRow() turns it into null, and
    // _rowChanges() treats two of them as equal.
    const double nan = std::numeric_limits<double>::quiet_NaN();

    QVariantMap row;
    const auto put = [&row, order](const QString &key, const QVariant &value) {
        row.insert(key, value);
        if (order) {
            order->append(key);
        }
    };
    put(QStringLiteral("vehicleId"), in.vehicleId);
    put(QStringLiteral("inBatch"), in.inBatch);
    put(QStringLiteral("connected"), in.present);
    put(QStringLiteral("parametersReady"), in.parametersReady);
    // Shows -1 without a fresh reading. MAVLink uses the same number for a charge the autopilot
    // does not send, so one test covers both.
    put(QStringLiteral("battery"), in.batteryFresh ? in.battery : -1);
    put(QStringLiteral("missionCount"), in.missionCount);
    put(QStringLiteral("transferring"), in.transferring);
    put(QStringLiteral("missionVersion"), in.missionVersion);
    put(QStringLiteral("uploadState"), in.uploadState);
    put(QStringLiteral("readbackDetail"), in.readbackDetail);
    put(QStringLiteral("readbackItem"), in.readbackItem);
    // The confirmation alone is not enough: once the landed state goes stale, the aircraft no
    // longer shows as recovered.
    put(QStringLiteral("recovered"), in.siteConfirmed && canRecover);
    put(QStringLiteral("radio"), in.radio);
    put(QStringLiteral("endpoint"), in.endpoint);
    put(QStringLiteral("identity"), in.identity);
    put(QStringLiteral("heartbeat"), in.fresh ? tr("Fresh") : tr("Unknown / stale"));
    put(QStringLiteral("lastUpdate"), in.lastUpdate);
    put(QStringLiteral("fresh"), in.fresh);
    put(QStringLiteral("parameters"), in.parametersReady ? tr("Loaded") : tr("Not ready"));
    put(QStringLiteral("checkState"), in.checkState);
    put(QStringLiteral("checkDetail"), in.checkDetail);
    put(QStringLiteral("issueItem"), in.issueItem);
    put(QStringLiteral("issueCoordinate"), QVariant::fromValue(issue));
    put(QStringLiteral("issueLatitude"), issue.isValid() ? issue.latitude() : nan);
    put(QStringLiteral("issueLongitude"), issue.isValid() ? issue.longitude() : nan);
    put(QStringLiteral("commands"), commands);
    put(QStringLiteral("armReceipt"), receiptText(arm.receipt));
    put(QStringLiteral("startReceipt"), receiptText(start.receipt));
    put(QStringLiteral("modeReceipt"), receiptText(mode.receipt));
    put(QStringLiteral("outcome"), outcomeText(outcome));
    put(QStringLiteral("mode"), in.fresh ? in.lastMode : tr("Unknown"));
    put(QStringLiteral("lastMode"), in.lastMode);
    put(QStringLiteral("armed"), in.fresh ? (in.armed ? tr("Armed") : tr("Disarmed")) : tr("Unknown"));
    put(QStringLiteral("airborne"), landedText);
    put(QStringLiteral("missionItem"), in.missionItemFresh ? in.missionCurrent : -1);
    put(QStringLiteral("missionFile"), in.missionFile);
    put(QStringLiteral("missionSnapshot"), in.snapshotPath);
    put(QStringLiteral("flightMessage"), in.flightMessage);
    put(QStringLiteral("canRecover"), canRecover);
    put(QStringLiteral("airborneConfirmed"), in.landedKnown && (in.landedState == MAV_LANDED_STATE_IN_AIR));
    put(QStringLiteral("recovery"), (canRecover && in.siteConfirmed) ? tr("Site confirmed") : tr("Awaiting site confirmation"));
    // Outcomes a person has to look into. ConfirmedAwaitingAck is not among them: it only counts
    // as waiting until its timeout. Unknown counts as both, since the state may clear up by itself
    // when telemetry returns.
    const bool doubtfulOutcome = (outcome == ConfirmedWithoutAck) || (outcome == Refused) || (outcome == Unconfirmed) || (outcome == Unknown);
    put(QStringLiteral("attention"), !in.fresh || (in.stoppedTarget && in.armed) || doubtfulOutcome || !in.identity.isEmpty()
                                         || (in.checkState == QLatin1String("failed")));
    put(QStringLiteral("waiting"), (outcome == AwaitingState) || (outcome == AcceptedWaiting) || (outcome == Unknown)
                                       || (outcome == ConfirmedAwaitingAck));
    // Marks the targets that never got their start command because dispatching was stopped.
    put(QStringLiteral("unsentStopped"), in.stoppedTarget && (start.receipt == NotSent));
    return row;
}

// ---- vehicles ----

void DroviFleetAudit::_trackVehicle(Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    const int id = static_cast<int>(vehicle->id());
    // A second call for the same object changes nothing. beginBatch() relies on this: the
    // aircraft's heartbeat count and uploaded mission have to survive a new batch.
    const auto existing = _aircraft.constFind(id);
    if ((existing != _aircraft.cend()) && (existing->vehicle.data() == vehicle)) {
        return;
    }
    // A new vehicle object starts over, even under the id of an earlier one.
    AircraftState fresh;
    fresh.vehicle = vehicle;
    _aircraft.insert(id, fresh);
    _watch->trackVehicle(vehicle);
    // A failure mark left by the earlier object would make the new vehicle's first read-back be
    // ignored.
    _failedTransfers.remove(id);
    _connectVehicle(vehicle);
    qCDebug(DroviFleetAuditLog) << "Tracking aircraft" << id;
    emit changed();
}

void DroviFleetAudit::_connectVehicle(Vehicle *vehicle)
{
    // A vehicle tracked again after its record went to another object must not be heard twice.
    vehicle->disconnect(this);
    vehicle->unwatchMessages(this);
    // The ids _vehicleMessageReceived reads.
    (void) vehicle->watchMessages(this,
                                  {MAVLINK_MSG_ID_HEARTBEAT, MAVLINK_MSG_ID_SYS_STATUS, MAVLINK_MSG_ID_MISSION_CURRENT,
                                   MAVLINK_MSG_ID_EXTENDED_SYS_STATE, MAVLINK_MSG_ID_STATUSTEXT},
                                  [this, vehicle](const mavlink_message_t &message) { _vehicleMessageReceived(vehicle, message); });
    (void) connect(vehicle, &Vehicle::mavCommandResult, this,
                   [this, vehicle](uint, int targetComponent, int command, int ackResult, int failureCode) {
                       // Results from other components, such as a camera or gimbal, may carry the
                       // same command number and must not settle the autopilot's record.
                       if (targetComponent == vehicle->defaultComponentId()) {
                           _commandResult(vehicle, command, ackResult, failureCode);
                       }
                   });
    MissionManager *const missions = vehicle->missionManager();
    if (!missions) {
        return;
    }
    missions->disconnect(this);
    // These signals come from the mission manager and not from the vehicle, so each handler first
    // checks that the vehicle still exists.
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
    // The record outlives the vehicle, so a batch target keeps its row with the last known mode.
    // The pointer is cleared before the event is appended: the journal then shows the aircraft as
    // not connected, and the outcome of a command sent to it as unknown.
    it->vehicle.clear();
    _failedTransfers.remove(id);
    qCDebug(DroviFleetAuditLog) << "Aircraft" << id << "disconnected";
    appendEvent(QStringLiteral("disconnected"), id);
    emit changed();
}

// The record of this id, but only if this object holds it. A late signal from a replaced vehicle
// object gets null and so cannot write into its successor's record.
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
    // Leaves before the record lookup for other messages. A new message id has to be added in
    // three places: the watch list in _connectVehicle(), this filter and the switch below.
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
    // Other components share the vehicle's system id; a gimbal's heartbeat must not keep the
    // autopilot's telemetry fresh.
    if (message.compid != vehicle->defaultComponentId()) {
        return;
    }
    AircraftState *const aircraft = _liveRecord(vehicle);
    if (!aircraft) {
        return;
    }

    // Set only when a shown value differs. A message that repeats the known value just renews its
    // stamp and writes no journal record.
    bool telemetryChanged = false;
    const qint64 now = nowMs();
    switch (message.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT: {
        // The vehicle handled this heartbeat before passing it on: its mode and armed state are
        // the heartbeat's.
        const QString mode = vehicle->flightMode();
        const bool armed = vehicle->armed();
        // Compared before the next lines overwrite the old values.
        telemetryChanged = (mode != aircraft->lastMode) || (armed != aircraft->armed);
        aircraft->lastMode = mode;
        aircraft->armed = armed;
        aircraft->lastHeartbeatMs = now;
        // Kept as a number: a heartbeat stream must not pay for a text nobody reads yet.
        aircraft->lastUpdateUtcMs = QDateTime::currentMSecsSinceEpoch();
        // Counted before _confirmTargets(), which wants a count above the one at dispatch. The
        // mode, the armed flag and the update time have to be set by then as well, since it reads
        // all three.
        ++aircraft->heartbeatCount;
        if (_confirmTargets(*aircraft)) {
            telemetryChanged = true;
        }
        // A site confirmation holds for one landing: after arming, the aircraft has to be
        // confirmed again.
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
        // The text field of a STATUSTEXT has no terminator when it is full, so the search and the
        // length stay within the array: "Armed" and a zero byte give 5, a text without a zero byte
        // takes the full size.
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
    // The journal hears of the change at once, and so does a view that follows the rows model;
    // the change timer refreshes the other views.
    if (telemetryChanged && aircraft->inBatch) {
        appendEvent(QStringLiteral("telemetry"), static_cast<int>(vehicle->id()));
    }
    if (telemetryChanged) {
        _followRowsModel();
    }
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
    // The former upload is dropped even if this one failed, since it no longer tells what the
    // aircraft holds. A later read-back then finds nothing to compare with and reports "missing".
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

    // Copies are taken because the manager's list is filled again by the read-back, and
    // _missionItemsAvailable() compares that list with what was sent.
    const QList<MissionItem *> &sent = vehicle->missionManager()->missionItems();
    aircraft->uploadedItems.reserve(sent.size());
    for (const MissionItem *item : sent) {
        if (item) {
            aircraft->uploadedItems.append(MissionItem(*item));
        }
    }
    // Names the upload: it becomes the number in the version text and lets a digest still running
    // for an earlier upload notice that it is outdated. Failed uploads do not raise it.
    ++aircraft->uploadCounter;
    aircraft->missionFile = _missionFileFor(vehicle);
    _digestUploadedMission(static_cast<int>(vehicle->id()), aircraft->uploadCounter);
    emit changed();
}

void DroviFleetAudit::_digestUploadedMission(int id, quint32 uploadCounter)
{
    // The digest names the compact JSON text of the items' array. That text is hashed as it is
    // written, an item at a time: a large mission's whole array and its text are never held at
    // once. A mission of thousands of items is hashed a part at a time over the next turns of
    // the event loop (at the end of the upload, with the plan view drawing the new mission, it
    // held the GUI thread for tens of milliseconds); its version shows when the hash is done.
    struct Digest
    {
        QCryptographicHash hash{QCryptographicHash::Sha256};
        qsizetype itemCount = 0;
        qsizetype next = 0;
    };
    // Shared by the functions below, as they outlive this call when the hash is spread over
    // several turns.
    auto digest = std::make_shared<Digest>();
    digest->hash.addData(QByteArrayView("["));
    // The count is fixed at the start; a list of another length later on means that the mission
    // was replaced or cleared.
    if (const auto it = _aircraft.constFind(id); it != _aircraft.constEnd()) {
        digest->itemCount = it->uploadedItems.size();
    }
    // The record as it was at the upload: a later upload or a cleared mission ends the digest.
    const auto uploaded = [this, id, uploadCounter, digest]() -> const AircraftState * {
        const auto it = _aircraft.constFind(id);
        // The counter catches a newer upload. The size catches what does not raise the counter:
        // after a failed upload or a cleared mission it is still 4, say, but 120 items have become
        // 0.
        if ((it == _aircraft.constEnd()) || (it->uploadCounter != uploadCounter) || (it->uploadedItems.size() != digest->itemCount)) {
            return nullptr;
        }
        return &it.value();
    };
    // Hashes one item and returns whether more are left. For items A and B the pieces are "[", A,
    // ",", B and "]"; feeding them one by one gives the same hash as the joined text.
    const auto part = [uploaded, digest]() {
        const AircraftState *aircraft = uploaded();
        if (!aircraft || (digest->next >= digest->itemCount)) {
            return false;
        }
        if (digest->next > 0) {
            digest->hash.addData(QByteArrayView(","));
        }
        QJsonObject json;
        aircraft->uploadedItems.at(digest->next++).save(json);
        digest->hash.addData(QJsonDocument(json).toJson(QJsonDocument::Compact));
        return digest->next < digest->itemCount;
    };
    // The finishing function needs the task, but the task is built from that function. The holder
    // is therefore created empty, captured, and filled once the task exists.
    auto task = std::make_shared<QPointer<StepwiseTask>>();
    const auto done = [this, id, uploadCounter, uploaded, digest, task]() {
        // deleteLater() and not delete, since the task itself is calling this function.
        if (*task) {
            (*task)->deleteLater();
        }
        // A digest that ended early leaves the version empty. An upload without items passes with
        // 0 of 0 and is named by the hash of "[]".
        if (!uploaded() || (digest->next != digest->itemCount)) {
            return;
        }
        digest->hash.addData(QByteArrayView("]"));
        // uploaded() has just found this id, so operator[] adds no record.
        AircraftState &aircraft = _aircraft[id];
        aircraft.missionVersion =
            QStringLiteral("v%1 · %2").arg(QString::number(uploadCounter), QString::fromLatin1(digest->hash.result().toHex().left(kDigestLength)));
        qCDebug(DroviFleetAuditLog) << "Aircraft" << id << "holds mission" << aircraft.missionVersion;
        emit changed();
    };
    *task = new StepwiseTask(part, done, this);
    // 100 items are hashed in one go, 101 are spread over turns.
    if (digest->itemCount > kStepwiseDigestItems) {
        (*task)->start();
    } else {
        (*task)->runToEnd();
    }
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
    // Without an upload to compare with, nothing can be verified, whatever the aircraft holds.
    if (removeAllRequested || aircraft->uploadedItems.isEmpty()) {
        aircraft->uploadState = QStringLiteral("missing");
        emit changed();
        return;
    }

    int differingItem = -1;
    // An empty text from the comparison means that the missions agree; otherwise it says what
    // differs, and the index tells where.
    aircraft->readbackDetail = DroviRoutePlan::compareMissions(aircraft->uploadedItems, vehicle->missionManager()->missionItems(), &differingItem);
    aircraft->readbackItem = differingItem;
    aircraft->uploadState = aircraft->readbackDetail.isEmpty() ? QStringLiteral("verified") : QStringLiteral("mismatch");
    // The index may lie past the uploaded list, for instance when the aircraft holds more items,
    // and then there is no item to take a position from. With 5 uploaded items the indexes 1 to 4
    // pass.
    if (!aircraft->readbackDetail.isEmpty() && (differingItem > 0) && (differingItem < aircraft->uploadedItems.size())) {
        const MissionItem &item = aircraft->uploadedItems.at(differingItem);
        aircraft->issueItem = differingItem;
        // A takeoff is shown where the aircraft stands, whatever position its parameters hold.
        if (item.command() == kTakeoffCommand) {
            aircraft->issueCoordinate = vehicle->coordinate();
        } else if ((item.param5() != 0.0) || (item.param6() != 0.0)) {
            // param5 and param6 are the latitude and longitude. Both at zero count as no position,
            // and the row then shows NaN.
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
    // The mark is taken out before `error` is looked at. In the other order a reported error would
    // skip the removal, and the mark left behind would make the next read-back be ignored.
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
    // Marks the transfer as failed for the completion signal that follows; whichever of the three
    // handlers runs next takes the mark out again.
    _failedTransfers.insert(static_cast<int>(vehicle->id()));
    aircraft->uploadState = QStringLiteral("failed");
    aircraft->readbackDetail = errorText;
    emit changed();
}

QString DroviFleetAudit::_missionFileFor(const Vehicle *vehicle)
{
    QString file;
    // Without a GUI application there are no windows to search, and the file name stays empty.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return file;
    }
    // Windows first, then the objects below each window: its children and, for a Quick window,
    // its content item's. The last match wins.
    const auto consider = [&file, vehicle](const QList<PlanMasterController *> &controllers) {
        for (const PlanMasterController *controller : controllers) {
            // Skips the fly view's controllers: only a plan editor's controller for this vehicle
            // names the file the mission came from.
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

void DroviFleetAudit::appendEvent(const QString &event, int vehicleId)
{
    if (_batch.isEmpty()) {
        // Nothing before the first batch: there is no operation to give evidence of.
        return;
    }
    if (_journalHolds > 0) {
        // A held event keeps its own batch and time, so the journal tells when it happened. The
        // rows written with it are those at the release.
        _heldRecords.append({event, vehicleId, _batch, _utcNow()});
        return;
    }
    _appendRecord(event, vehicleId, _batch, _utcNow());
}

void DroviFleetAudit::holdJournal()
{
    // Holds nest: each needs its own releaseJournal(), and only the last one writes.
    ++_journalHolds;
}

void DroviFleetAudit::releaseJournal()
{
    // A release without a hold is ignored, so the count never goes below zero. With two holds the
    // first release lowers it to 1 and returns, the second reaches 0 and writes.
    if ((_journalHolds <= 0) || (--_journalHolds > 0)) {
        return;
    }
    // The list is emptied before the writing starts. The count is zero by now, so the calls below
    // write directly and do not queue their records again.
    const QList<HeldRecord> held = std::exchange(_heldRecords, {});
    for (const HeldRecord &record : held) {
        // An empty event stands for a snapshot asked for during the hold; it is written at its
        // place among the events.
        if (record.event.isEmpty()) {
            _writeMissionSnapshot(record.utc);
        } else {
            _appendRecord(record.event, record.vehicleId, record.batch, record.utc);
        }
    }
    if (!held.isEmpty()) {
        emit changed();
    }
}

void DroviFleetAudit::_appendRecord(const QString &event, int vehicleId, const QString &batch, const QString &utc)
{
    // Read once, so the record and the rows remembered for the next comparison are the same.
    const QVariantList current = rows();
    QJsonObject record;
    record.insert(QStringLiteral("batch"), batch);
    record.insert(QStringLiteral("event"), event);
    record.insert(QStringLiteral("utc"), utc);
    record.insert(QStringLiteral("vehicleId"), vehicleId);
    // A batch's first record, and the first of every journal file, holds every row; the others
    // hold what changed since the record before them (with fifty aircraft a complete record is
    // some 45 KB, most of it unchanged).
    const auto complete = [&record, &current]() {
        // Works on a copy and replaces the rows and the flag there, so it gives a complete record
        // even after the partial ones were put in.
        QJsonObject full = record;
        full.insert(QStringLiteral("rows"), _jsonRows(current));
        full.insert(QStringLiteral("rowsComplete"), true);
        return full;
    };
    bool written = false;
    // Without remembered rows there is nothing to take a difference from.
    if ((event == QLatin1String("batch")) || !_journalRowsKnown) {
        written = _journal.appendRecord(complete());
    } else {
        record.insert(QStringLiteral("rows"), _rowChanges(current));
        record.insert(QStringLiteral("rowsComplete"), false);
        // The journal gets the short record and the means to build the complete one, which it
        // needs when this record opens a new file.
        written = _journal.appendRecord(record, complete);
    }
    // After a failed write the remembered rows stay as they were, so the next record also carries
    // the changes this one lost.
    if (!written) {
        _setStorageError(_journal.lastError());
        return;
    }
    // Filled anew and not merged: an aircraft whose row is gone would otherwise be reported as
    // removed in each later record.
    _journaledRows.clear();
    for (const QVariant &row : current) {
        const QVariantMap map = row.toMap();
        _journaledRows.insert(map.value(QStringLiteral("vehicleId")).toInt(), map);
    }
    _journalRowsKnown = true;
    qCDebug(DroviFleetAuditLog) << "Journal" << event << "aircraft" << vehicleId;
}

void DroviFleetAudit::_writeMissionSnapshot(const QString &askedUtc)
{
    if (_journalHolds > 0) {
        // The empty event name marks the request as a snapshot for releaseJournal(), which passes
        // the time of asking back as askedUtc.
        _heldRecords.append({QString(), 0, _batch, _utcNow()});
        return;
    }
    if (_journal.journalPath().isEmpty()) {
        return;
    }
    QJsonArray aircraftList;
    for (auto it = _aircraft.cbegin(); it != _aircraft.cend(); ++it) {
        const Vehicle *const vehicle = it->vehicle.data();
        // Only connected targets: the cached mission is read through the vehicle.
        if (!it->inBatch || !vehicle) {
            continue;
        }
        QJsonArray items;
        if (const MissionManager *const missions = vehicle->missionManager()) {
            for (const MissionItem *item : missions->missionItems()) {
                if (!item) {
                    continue;
                }
                QJsonObject json;
                item->save(json);
                items.append(json);
            }
        }
        QJsonObject entry;
        entry.insert(QStringLiteral("items"), items);
        entry.insert(QStringLiteral("missionFile"), it->missionFile);
        entry.insert(QStringLiteral("vehicleId"), it.key());
        aircraftList.append(entry);
    }
    QJsonObject snapshot;
    snapshot.insert(QStringLiteral("aircraft"), aircraftList);
    snapshot.insert(QStringLiteral("batch"), _batch);
    snapshot.insert(QStringLiteral("createdUtc"), _batchCreatedUtc);
    snapshot.insert(QStringLiteral("source"), QStringLiteral("Cached missions at batch start; consult readback verification in the operation journal"));
    const QString path = _journal.writeSnapshot(_batchCounter, snapshot);
    // An empty path with no error text is not treated as a failure; the rows then simply name no
    // snapshot.
    if (path.isEmpty()) {
        if (!_journal.lastError().isEmpty()) {
            _setStorageError(_journal.lastError());
        }
        return;
    }
    // Set before the record is appended, so the targets' rows in it already name the snapshot.
    _snapshotPath = path;
    _appendRecord(QStringLiteral("mission-snapshot"), 0, _batch, askedUtc.isEmpty() ? _utcNow() : askedUtc);
}

// Also used for rows that hold only changes, so a key is replaced where it is present and never
// added. The coordinate object becomes null; latitude and longitude carry the position.
QJsonObject DroviFleetAudit::_jsonRow(const QVariantMap &row)
{
    QJsonObject object = QJsonObject::fromVariantMap(row);
    if (object.contains(QStringLiteral("issueCoordinate"))) {
        object.insert(QStringLiteral("issueCoordinate"), QJsonValue::Null);
    }
    for (const QString &key : {QStringLiteral("issueLatitude"), QStringLiteral("issueLongitude")}) {
        // A latitude of 47.5 stays, NaN becomes null.
        if (object.contains(key) && !std::isfinite(object.value(key).toDouble())) {
            object.insert(key, QJsonValue::Null);
        }
    }
    return object;
}

QJsonArray DroviFleetAudit::_jsonRows(const QVariantList &rows)
{
    QJsonArray json;
    for (const QVariant &row : rows) {
        QJsonObject object = _jsonRow(row.toMap());
        object.insert(QStringLiteral("issueCoordinate"), QJsonValue::Null);
        json.append(object);
    }
    return json;
}

// The difference to the rows last journaled. If only the battery went from 80 to 79, the entry
// holds vehicleId and battery; an unchanged aircraft has no entry, and one whose row is gone gets
// "removed".
QJsonArray DroviFleetAudit::_rowChanges(const QVariantList &rows) const
{
    // Two missing positions (NaN) are the same value.
    const auto same = [](const QVariant &a, const QVariant &b) {
        if ((a.typeId() == QMetaType::Double) && (b.typeId() == QMetaType::Double)) {
            const double x = a.toDouble();
            const double y = b.toDouble();
            return (x == y) || (std::isnan(x) && std::isnan(y));
        }
        return a == b;
    };
    QJsonArray changes;
    QSet<int> shown;
    for (const QVariant &entry : rows) {
        const QVariantMap row = entry.toMap();
        const int id = row.value(QStringLiteral("vehicleId")).toInt();
        shown.insert(id);
        const auto before = _journaledRows.constFind(id);
        // An aircraft the journal has not seen yet is written with its whole row.
        if (before == _journaledRows.cend()) {
            changes.append(_jsonRow(row));
            continue;
        }
        QVariantMap changed;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            if (!same(it.value(), before->value(it.key()))) {
                changed.insert(it.key(), it.value());
            }
        }
        if (changed.isEmpty()) {
            continue;
        }
        // The id never differs from before, so it has to be put back for the reader to know whose
        // changes these are.
        changed.insert(QStringLiteral("vehicleId"), id);
        changes.append(_jsonRow(changed));
    }
    for (auto it = _journaledRows.cbegin(); it != _journaledRows.cend(); ++it) {
        if (!shown.contains(it.key())) {
            changes.append(QJsonObject{{QStringLiteral("vehicleId"), it.key()}, {QStringLiteral("removed"), true}});
        }
    }
    return changes;
}

void DroviFleetAudit::_setStorageError(const QString &text)
{
    _storageError = text;
}

// The system clock, for texts only; the user or a time service may set it, so ages are not taken
// from it.
QString DroviFleetAudit::_utcNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString DroviFleetAudit::_utcText(qint64 utcMs)
{
    // A negative time means that no heartbeat was heard yet and gives an empty text, not a date
    // before 1970.
    return (utcMs < 0) ? QString() : QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(Qt::ISODateWithMs);
}
