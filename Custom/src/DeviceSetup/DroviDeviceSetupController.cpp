/*
 * Runs a preset of three parameters through a small state machine driven by signals and zero-delay
 * timers. preview() builds and checks the rows, and apply() marks the run busy. Each row then goes
 * from _startCurrentRow through the vehicle's updates in _onVehicleUpdated to the next
 * _scheduleStep, until _finish ends the run. _generation ties queued steps and the operator's
 * confirmation to one preview, while _planVehicle ties the rows to the aircraft they were read
 * from.
 */
#include "DroviDeviceSetupController.h"

#include "DroviConnectionList.h"
#include "DroviParameterCandidates.h"
#include "Fact.h"
#include "FactMetaData.h"
#include "MultiVehicleManager.h"
#include "ParameterManager.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

MOX_LOGGING_CATEGORY(DroviDeviceSetupControllerLog, "Drovi.DroviDeviceSetupController")

namespace {

/// Compares two reported values as numbers; a value that is not a number differs from everything.
bool sameNumber(const QVariant &a, const QVariant &b)
{
    // Going through double lets an int target of 8 match a value reported in another numeric type,
    // such as float 8.0.
    return a.toDouble() == b.toDouble();
}

} // namespace

DroviDeviceSetupController::DroviDeviceSetupController(QObject *parent)
    : DroviDeviceSetupController(defaultStepTimeoutMs, parent)
{
}

DroviDeviceSetupController::DroviDeviceSetupController(int stepTimeoutMs, QObject *parent)
    : QObject(parent)
{
    // One timer serves all steps: each start() begins the full interval again, so the limit holds
    // per step and not for the whole run.
    _stepTimer.setSingleShot(true);
    _stepTimer.setInterval(stepTimeoutMs);
    (void) connect(&_stepTimer, &QTimer::timeout, this, &DroviDeviceSetupController::_stepTimeout);
    MultiVehicleManager *const manager = MultiVehicleManager::instance();
    (void) connect(manager, &MultiVehicleManager::activeVehicleChanged, this, &DroviDeviceSetupController::_setVehicle);
    // The signal tells of later switches; a vehicle that is already active has to be picked up
    // here.
    _setVehicle(manager->activeVehicle());
}

bool DroviDeviceSetupController::available() const
{
    return _vehicle && _vehicle->parameterManager()->parametersReady() && !_vehicle->armed()
           && !_vehicle->vehicleLinkManager()->communicationLost();
}

bool DroviDeviceSetupController::_writesInFlight() const
{
    return _vehicle && _vehicle->parameterManager()->pendingWrites();
}

bool DroviDeviceSetupController::_planStillValid() const
{
    // The plan's vehicle is compared with the followed one and with the manager's, so a switch
    // counts even before _setVehicle has run for it.
    return available() && (_planVehicle == _vehicle) && (MultiVehicleManager::instance()->activeVehicle() == _vehicle);
}

QVariantList DroviDeviceSetupController::rows() const
{
    QVariantList list;
    for (const PresetRow &row : _rows) {
        list.append(QVariantMap{{QStringLiteral("name"), row.name},
                                {QStringLiteral("before"), row.before},
                                {QStringLiteral("target"), row.target},
                                {QStringLiteral("observed"), row.observed},
                                {QStringLiteral("status"), row.status},
                                {QStringLiteral("verified"), row.verified},
                                {QStringLiteral("writeSent"), row.writeSent}});
    }
    return list;
}

void DroviDeviceSetupController::clearPreview()
{
    // A run works on these rows by index, so they must stay until it ends.
    if (_busy) {
        return;
    }
    DroviConnectionList::disconnectAll(_previewConnections);
    _rows.clear();
    _previewReady = false;
    _planVehicle = nullptr;
    _planAircraft = 0;
    _message.clear();
    // Voids a confirmation given for the old preview and any queued step that still carries the
    // old number.
    ++_generation;
    emit changed();
}

bool DroviDeviceSetupController::preview(int profile, int port, int driver, int instance)
{
    if (_busy) {
        return false;
    }
    clearPreview();
    // Checked before any row is built, because these numbers choose the candidate names.
    // clearPreview() has already run, so a refusal also leaves the earlier preview gone.
    if (!available() || _writesInFlight() || (profile < 0) || (profile > 1) || (port < 1) || (port > 3) || (driver < 1) || (driver > 3)
        || (instance < 1) || (instance > 2)) {
        _message = tr("Connect a disarmed aircraft, wait for parameters and select a supported interface.");
        emit changed();
        return false;
    }
    _planVehicle = _vehicle;
    _planAircraft = static_cast<int>(_vehicle->id());

    // Rows are applied in this order. For example, profile 1, port 1, driver 2, instance 1 sets
    // driver 2's protocol to 1, port 1's driver to 2 and the GNSS type of instance 1 to 9.
    _addRow(DroviParameterCandidates::canDriverProtocol(driver), 1);
    _addRow(DroviParameterCandidates::canPortDriver(port), driver);
    if (profile == 0) {
        _addRow(DroviParameterCandidates::batteryMonitor(instance), 8);
    } else {
        _addRow(DroviParameterCandidates::gnssType(instance), 9);
    }

    _previewReady = true;
    // The first failing row puts its reason into _message and ends the check; the rows stay listed
    // either way.
    for (const PresetRow &row : std::as_const(_rows)) {
        if (!_checkRow(row, _message)) {
            _previewReady = false;
            break;
        }
    }
    if (_previewReady) {
        _message = tr("Review the proposed values. A CAN protocol driver can be shared by several ports.");
    }
    emit changed();
    return _previewReady;
}

void DroviDeviceSetupController::_addRow(const QStringList &candidates, int target)
{
    PresetRow row;
    // The first candidate's name stands in until a parameter is found, so a row without a match
    // still has something to show. Its null fact then makes _checkRow refuse it.
    row.name = candidates.value(0);
    row.target = target;
    row.status = tr("Not sent");
    if (Fact *const fact = DroviParameterCandidates::firstExisting(_vehicle->parameterManager(), candidates)) {
        row.fact = fact;
        row.name = fact->name();
        row.before = fact->rawValue();
        // A changed value makes canApply() false through its comparison with before; this signal
        // makes QML ask again.
        _previewConnections << connect(fact, &Fact::rawValueChanged, this, &DroviDeviceSetupController::changed);
    } else {
        row.status = tr("Unavailable");
    }
    _rows.append(row);
}

bool DroviDeviceSetupController::_checkRow(const PresetRow &row, QString &error) const
{
    // The plan check has to come first, because the code below uses _vehicle without testing it.
    if (!_planStillValid() || !row.fact || row.fact->readOnly()) {
        error = tr("Required parameter %1 is unavailable or read-only.").arg(row.name);
        return false;
    }
    ParameterManager *const parameters = _vehicle->parameterManager();
    // After a reload the same name may lead to another Fact, so the pointer is compared as well as
    // the name.
    if (!parameters->parameterExists(ParameterManager::defaultComponentId, row.name)
        || (parameters->getParameter(ParameterManager::defaultComponentId, row.name) != row.fact)) {
        error = tr("The parameter list changed. Prepare a new preview.");
        return false;
    }
    QVariant typed;
    QString metaDataError;
    // Only the verdict and the error text are used; the converted value in typed is dropped.
    if (!row.fact->metaData()->convertAndValidateRaw(QVariant(row.target), false, typed, metaDataError)) {
        error = tr("%1 — %2").arg(row.name, metaDataError);
        return false;
    }
    return true;
}

bool DroviDeviceSetupController::canApply() const
{
    if (!_previewReady || _busy || !_planStillValid() || _writesInFlight() || _rows.isEmpty()) {
        return false;
    }
    // This getter answers only yes or no, so the reasons are dropped. Beyond the row checks, each
    // value must still equal the one shown in the preview.
    QString ignored;
    for (const PresetRow &row : _rows) {
        if (!_checkRow(row, ignored) || (row.fact->rawValue() != row.before)) {
            return false;
        }
    }
    return true;
}

bool DroviDeviceSetupController::apply(quint64 generation)
{
    if (_busy) {
        return false;
    }
    // A preview rebuilt since the operator pressed has a higher number and is refused, even if its
    // values are the same.
    if ((generation == _generation) && canApply()) {
        _busy = true;
        // Uses the preview up: after the run canApply() stays false until a new one is made.
        _previewReady = false;
        _currentRow = 0;
        _message = tr("Writing and independently reading back each parameter.");
        _scheduleStep();
        emit changed();
        return true;
    }
    _message = tr("The aircraft or parameter values changed. Prepare a new preview before applying.");
    emit changed();
    return false;
}

void DroviDeviceSetupController::stop()
{
    if (_busy) {
        _finish(tr("Stopped. Sent parameters may still complete through the parameter manager. Review the results."));
    }
}

void DroviDeviceSetupController::_scheduleStep()
{
    // Going through the event loop lets the handler of the last update return before the next row
    // connects and sends its request. If the run ends in between, _busy is false, and if a new
    // preview is made, the number differs; either way the queued step does nothing.
    const quint64 generation = _generation;
    QTimer::singleShot(0, this, [this, generation]() {
        if (_busy && (generation == _generation)) {
            _startCurrentRow();
        }
    });
}

void DroviDeviceSetupController::_startCurrentRow()
{
    (void) disconnect(_rowConnection);
    // With three rows, index 3 means that rows 0 to 2 are verified.
    if (_currentRow == _rows.size()) {
        _finish(tr("All %1 parameters verified. Follow any flight-controller restart notice.").arg(_rows.size()));
        return;
    }
    PresetRow &row = _rows[_currentRow];
    if (!_rowReadyOrFinish(row)) {
        return;
    }
    // Connected before the request goes out, so its answer cannot be missed. The run needs this
    // signal even for an unchanged value, because the first read is expected to repeat the
    // previewed one.
    _rowConnection = connect(row.fact, &Fact::vehicleUpdated, this, &DroviDeviceSetupController::_onVehicleUpdated);
    _phase = Phase::ReadingCurrent;
    row.status = tr("Reading current value");
    _requestCurrentValue();
}

// Runs before a row's first read and again just before its write, since the state may change while
// the answer is awaited. On false the run has already been ended, so callers just return.
bool DroviDeviceSetupController::_rowReadyOrFinish(const PresetRow &row)
{
    QString error;
    if (!_checkRow(row, error)) {
        _finish(error);
        return false;
    }
    if (_writesInFlight()) {
        _finish(tr("Another parameter write is pending. Review the results before retrying."));
        return false;
    }
    return true;
}

// Serves both the first read and the read-back. The caller sets _phase beforehand, and that
// decides how the answer is judged.
void DroviDeviceSetupController::_requestCurrentValue()
{
    if (!_busy || !_planStillValid()) {
        _finish(tr("The aircraft connection changed. Review the results."));
        return;
    }
    _stepTimer.start();
    qCDebug(DroviDeviceSetupControllerLog) << "Reading" << _rows.at(_currentRow).name;
    _vehicle->parameterManager()->refreshParameter(ParameterManager::defaultComponentId, _rows.at(_currentRow).name, true);
    emit changed();
}

// Moves the current row on with each value the aircraft reports. With before 0 and target 8, a
// reported 0 leads to the write, the next 8 to the read-back request, and another 8 to verified.
// Updates outside a valid run are ignored.
void DroviDeviceSetupController::_onVehicleUpdated(const QVariant &value)
{
    if (!_busy || !_planStillValid() || (_currentRow >= _rows.size())) {
        return;
    }
    PresetRow &row = _rows[_currentRow];
    // Stored before the checks, so that a value that ends the run is still shown in its row.
    row.observed = value;
    const QVariant target(row.target);

    switch (_phase) {
    case Phase::ReadingCurrent: {
        // The operator agreed to a change from before to target, so any other starting value ends
        // the run, even one that equals the target.
        if (!sameNumber(value, row.before)) {
            _finish(tr("%1 changed on the aircraft. Prepare a new preview.").arg(row.name));
            return;
        }
        if (!sameNumber(value, target)) {
            if (!_rowReadyOrFinish(row)) {
                return;
            }
            // Phase and writeSent are set before the write, so an update arriving during that call
            // is already judged as the echo, and a failure from here on is shown as an unconfirmed
            // write.
            _phase = Phase::AwaitingWriteAck;
            row.writeSent = true;
            row.status = tr("Waiting for write acknowledgement");
            _stepTimer.start();
            qCDebug(DroviDeviceSetupControllerLog) << "Writing" << row.name << row.target;
            // Sent even when the Fact already holds the target.
            row.fact->forceSetRawValue(target);
            emit changed();
            return;
        }
        // Already at the target: verified without a write.
        break;
    }
    case Phase::AwaitingWriteAck: {
        if (!sameNumber(value, target)) {
            _finish(tr("The aircraft reported a different value for %1. Review the results.").arg(row.name));
            return;
        }
        // Idle covers the gap until the queued request goes out, so a further update in that time
        // is not taken for the read-back.
        _phase = Phase::Idle;
        row.status = tr("Reading back");
        const quint64 generation = _generation;
        const int rowIndex = _currentRow;
        // The read-back is a request of its own, sent after the echo's handling is over.
        QTimer::singleShot(0, this, [this, generation, rowIndex]() {
            if (_busy && (generation == _generation) && (rowIndex == _currentRow) && (_phase == Phase::Idle)) {
                _phase = Phase::ReadingBack;
                _requestCurrentValue();
            }
        });
        emit changed();
        return;
    }
    case Phase::ReadingBack:
        if (!sameNumber(value, target)) {
            _finish(tr("Readback differs for %1. Review the results.").arg(row.name));
            return;
        }
        break;
    case Phase::Idle:
        // An update in the gap only refreshes the observed value.
        emit changed();
        return;
    }

    // Verified: on to the next row.
    row.verified = true;
    row.status = tr("Verified");
    // No answer is outstanding now; the next row's request starts the timer again.
    _stepTimer.stop();
    _phase = Phase::Idle;
    (void) disconnect(_rowConnection);
    ++_currentRow;
    _scheduleStep();
    emit changed();
}

// Reached when a read, a write echo or a read-back fails to arrive in time. Rows verified earlier
// keep their status.
void DroviDeviceSetupController::_stepTimeout()
{
    const QString name = (_currentRow < _rows.size()) ? _rows.at(_currentRow).name : QString();
    _finish(tr("Timed out while verifying %1. Review the results before preparing another preset.").arg(name));
}

void DroviDeviceSetupController::_finish(const QString &text)
{
    _stepTimer.stop();
    (void) disconnect(_rowConnection);
    // Must run before _busy is cleared. After full success _currentRow is past the last row, so no
    // status is overwritten.
    if (_busy && (_currentRow < _rows.size()) && !_rows.at(_currentRow).verified) {
        PresetRow &row = _rows[_currentRow];
        row.status = row.writeSent ? tr("Write unconfirmed") : tr("Not verified");
    }
    _busy = false;
    _previewReady = false;
    _phase = Phase::Idle;
    _message = text;
    qCDebug(DroviDeviceSetupControllerLog) << "Run ended:" << text;
    emit changed();
}

void DroviDeviceSetupController::_setVehicle(Vehicle *vehicle)
{
    // Ends the run while the old plan is still in place. The text uses the id stored as a plain
    // number, because the vehicle itself may already be gone.
    if (_busy) {
        _finish(tr("The selected aircraft changed. Review the results for aircraft %1.").arg(_planAircraft));
    }
    DroviConnectionList::disconnectAll(_vehicleConnections);
    _vehicle = vehicle;
    _previewReady = false;
    // The old rows stay readable, but a confirmation given for them no longer matches.
    ++_generation;
    if (vehicle) {
        _vehicleConnections << connect(vehicle, &QObject::destroyed, this, [this]() { _setVehicle(nullptr); })
                            << connect(vehicle, &Vehicle::armedChanged, this, &DroviDeviceSetupController::_vehicleStateChanged)
                            << connect(vehicle->vehicleLinkManager(), &VehicleLinkManager::communicationLostChanged, this,
                                       &DroviDeviceSetupController::_vehicleStateChanged)
                            << connect(vehicle->parameterManager(), &ParameterManager::parametersReadyChanged, this,
                                       &DroviDeviceSetupController::_vehicleStateChanged)
                            << connect(vehicle->parameterManager(), &ParameterManager::pendingWritesChanged, this,
                                       &DroviDeviceSetupController::changed);
    }
    emit changed();
}

void DroviDeviceSetupController::_vehicleStateChanged()
{
    // Arming, link and parameter readiness changes all arrive here in both directions, so the run
    // ends only if the plan is really no longer valid.
    if (_busy && !_planStillValid()) {
        _finish(tr("Configuration stopped because the aircraft became unavailable or armed. Review the results."));
    }
    emit changed();
}
