#include "DroviSitlController.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>

#include "DroviSitlStartRequest.h"
#include "LinkManager.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"

MOX_LOGGING_CATEGORY(DroviSitlControllerLog, "Drovi.Simulation.DroviSitlController")

namespace {

/// The controller whose simulation runs; empty when none does.
QPointer<DroviSitlController> runningController;

} // namespace

DroviSitlController::DroviSitlController(QObject *parent)
    : QObject(parent)
    , _vehicleManager(MultiVehicleManager::instance())
    , _linkManager(LinkManager::instance())
{
    if (_vehicleManager && _vehicleManager->vehicles()) {
        // canStart follows the vehicle list.
        (void) connect(_vehicleManager->vehicles(), &QmlObjectListModel::countChanged, this, &DroviSitlController::changed);
    }
    if (QCoreApplication *const app = QCoreApplication::instance()) {
        (void) connect(app, &QCoreApplication::aboutToQuit, this, [this]() { _stop(false); });
    }
}

DroviSitlController::~DroviSitlController()
{
    _stop(false);
}

int DroviSitlController::maximumAircraft() const
{
    return DroviSitlStartRequest::kMaximumAircraft;
}

bool DroviSitlController::canStart() const
{
    return !_active && !runningController && _vehicleManager && _linkManager && _vehicleManager->vehicles()
           && (_vehicleManager->vehicles()->count() == 0);
}

QVariantMap DroviSitlController::lastStart() const
{
    QSettings settings;
    return DroviSitlStartRequest::lastStart(settings);
}

QString DroviSitlController::componentsUnavailableMessage()
{
    return tr("Simulation runs are not available in this version: the simulator components are not installed. No aircraft was started.");
}

bool DroviSitlController::start(int model, double latitude, double longitude, double altitude, double heading)
{
    return startFleet(model, latitude, longitude, altitude, heading, 1, DroviSitlStartRequest::kDefaultSpacing);
}

bool DroviSitlController::startFleet(int model, double latitude, double longitude, double altitude, double heading, int count, double spacing)
{
    if (_active) {
        return false;
    }
    if (!canStart()) {
        return _refuse(tr("Disconnect all aircraft before starting a simulation."));
    }
    const DroviSitlStartRequest request{model, latitude, longitude, altitude, heading, count, spacing};
    if (const QString error = request.positionError(); !error.isEmpty()) {
        return _refuse(error);
    }
    if (const QString error = request.fleetError(); !error.isEmpty()) {
        return _refuse(error);
    }
    QString componentError;
    if (!prepareComponents(model, &componentError)) {
        return _refuse(componentError);
    }

    runningController = this;
    ++_generation;
    const quint64 startedGeneration = _generation;
    _active = true;
    _failed = false;
    _model = model;
    {
        QSettings settings;
        request.remember(settings);
    }
    qCDebug(DroviSitlControllerLog) << "Simulation of" << count << "aircraft accepted, model" << model;
    _setStatus(QStringLiteral("preparing"), tr("Checking simulation components…"));
    if (_active && (_generation == startedGeneration)) {
        beginComponentCheck();
    }
    return true;
}

bool DroviSitlController::prepareComponents(int model, QString *errorMessage)
{
    Q_UNUSED(model);
    if (errorMessage) {
        *errorMessage = componentsUnavailableMessage();
    }
    return false;
}

bool DroviSitlController::_refuse(const QString &message)
{
    qCDebug(DroviSitlControllerLog) << "Simulation start refused:" << message;
    _setStatus(QStringLiteral("failed"), message);
    return false;
}

void DroviSitlController::_setStatus(const QString &state, const QString &message)
{
    _state = state;
    _message = message;
    emit aircraftChanged();
    emit changed();
}

void DroviSitlController::_stop(bool failed)
{
    if (!_active) {
        return;
    }
    _failed = _failed || failed;
    ++_generation;
    if (_state != QLatin1String("stopping")) {
        _state = QStringLiteral("stopping");
        if (!_failed) {
            _message = tr("Stopping simulation…");
        }
    }
    _finishStop();
    if (_active && (_state == QLatin1String("stopping"))) {
        emit aircraftChanged();
        emit changed();
    }
}

void DroviSitlController::_finishStop()
{
    if (!_active || (_state != QLatin1String("stopping"))) {
        return;
    }
    // No aircraft processes or links run yet, so the stop completes at once.
    if (runningController == this) {
        runningController.clear();
    }
    _active = false;
    if (_failed) {
        _state = QStringLiteral("failed");
        emit aircraftChanged();
        emit changed();
    } else {
        _setStatus(QStringLiteral("idle"), tr("Simulation stopped."));
    }
}
