/*
 * Runs one receiver worker and relays its signals to the session's own thread for as long as the
 * session is not stopped. The constructor derives the base mode and any known position from the
 * configuration, start() creates, connects and starts the worker, and the handlers update the
 * session's state before they emit. stop() is final: it sets the flag that each relay checks, lets
 * go of the worker and releases both registrations. A new connection needs a new session, because
 * start() refuses once stopped.
 */
#include "GPSReceiverSession.h"

#include <QtCore/QMetaEnum>

#include "RuntimeScheduler.h"
#include "SteadyClock.h"

#include <cmath>

MOX_LOGGING_CATEGORY(GPSReceiverSessionLog, "GPS.Receiver.GPSReceiverSession")

GPSReceiverSession::GPSReceiverSession(quint64 id, const Connection &connection, QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _id(id)
    , _connection(connection)
    , _scheduler(scheduler)
{
    // For other roles the base mode stays empty, which callers must tell apart from a mode value.
    if (_connection.role == RTKSettings::ConfiguredBase) {
        const auto &mode = _connection.receiverConfiguration.baseStation.mode;
        if (const auto *fixed = std::get_if<GPSBaseStationConfig::FixedBase>(&mode)) {
            _activeBaseMode = BaseFixed;
            // A fixed base knows its position before the first report, and survey reports never
            // replace it.
            _currentBasePosition = BasePosition{fixed->latitude, fixed->longitude, fixed->altitudeM, static_cast<double>(fixed->accuracyM)};
        } else if (const auto *surveyIn = std::get_if<GPSBaseStationConfig::SurveyIn>(&mode)) {
            _activeBaseMode = BaseSurveyIn;
            _surveyAccuracyLimit = surveyIn->accuracyM;
        } else {
            _activeBaseMode = BaseReceiverAveraging;
        }
    }
    qCDebug(GPSReceiverSessionLog) << this;
}

GPSReceiverSession::~GPSReceiverSession()
{
    stop();
    qCDebug(GPSReceiverSessionLog) << "destroyed" << this;
}

int GPSReceiverSession::manufacturer() const
{
    GPSTypes::GPSType family = _connection.type;
    // Only the automatic type gives way to the detected family. A passive connection keeps its own
    // type here even when _onDetected() has stored a family.
    if ((family == GPSTypes::GPSType::automatic) && _detectedFamily) {
        family = *_detectedFamily;
    }
    for (const GPSReceiverTraits &traits : GPSTypes::receiverTraits()) {
        if (traits.type == family) {
            return traits.manufacturerSetting;
        }
    }
    return 0;
}

bool GPSReceiverSession::start(const WorkerFactory &workerFactory, const TransportFactory &transportFactory)
{
    // The worker pointer clears itself when the worker is deleted, so this refuses a second start
    // only while the first worker still exists.
    if (_stopped || _worker) {
        return false;
    }

    GPSReceiverWorker *worker = nullptr;
    if (workerFactory) {
        worker = workerFactory(transportFactory, _connection.type, _connection.receiverConfiguration);
    } else {
        // The station's steady clock, the one the station's scheduler runs on.
        GPSSessionClock clock;
        clock.now = &steadyClockNowUs;
        worker = new GPSReceiverWorker(transportFactory, _connection.type, _connection.receiverConfiguration, this, std::move(clock));
    }
    if (!worker) {
        return false;
    }
    _worker = worker;
    if (!_worker->hasThread()) {
        _worker->setBaseRole(_connection.role == RTKSettings::ConfiguredBase);
    }
    // Connected before the start, so that no early signal of the worker is lost.
    _connectWorker();
    _worker->start();
    return true;
}

void GPSReceiverSession::_connectWorker()
{
    GPSReceiverWorker *worker = _worker;
    (void) connect(worker, &GPSReceiverWorker::finished, this, [this]() {
        // A worker that ends unasked counts as a device error. One that has already reported
        // connectionError and then finishes makes the session emit ended twice, unless stop() is
        // called in between.
        if (!_stopped) {
            emit ended(GPSConnectionError::DeviceError, QString());
        }
    }, Qt::QueuedConnection);
    (void) connect(worker, &GPSReceiverWorker::finished, worker, &QObject::deleteLater);
    (void) connect(worker, &GPSReceiverWorker::rtcmDataReceived, this, &GPSReceiverSession::_onRtcmData, Qt::QueuedConnection);
    (void) connect(worker, &GPSReceiverWorker::satelliteInfoUpdated, this, [this](const GPSSatelliteReport &report) {
        if (!_stopped) {
            emit satelliteInfoUpdated(report);
        }
    }, Qt::QueuedConnection);
    (void) connect(worker, &GPSReceiverWorker::positionUpdated, this, [this](const GPSPositionReport &report) {
        if (!_stopped) {
            emit positionUpdated(report);
        }
    }, Qt::QueuedConnection);
    (void) connect(worker, &GPSReceiverWorker::inputProblem, this, [this](GPSConnectionErrors::GPSInputProblem problem) {
        if (!_stopped) {
            emit inputProblem(problem);
        }
    }, Qt::QueuedConnection);
    (void) connect(worker, &GPSReceiverWorker::surveyInStatusUpdated, this, &GPSReceiverSession::_onSurveyInStatus, Qt::QueuedConnection);
    (void) connect(worker, &GPSReceiverWorker::connectionError, this, [this](GPSConnectionErrors::GPSConnectionError error, const QString &detail) {
        if (!_stopped) {
            emit ended(error, detail);
        }
    }, Qt::QueuedConnection);
    (void) connect(worker, &GPSReceiverWorker::receiverReady, this, &GPSReceiverSession::_onReady, Qt::QueuedConnection);
    (void) connect(worker, &GPSReceiverWorker::receiverDetected, this, &GPSReceiverSession::_onDetected, Qt::QueuedConnection);
}

void GPSReceiverSession::_onRtcmData(const QByteArray &frame, qint64 receivedAtMs)
{
    if (_stopped || !_correctionHandle) {
        return;
    }
    // The correction manager judges the stamp on the scheduler's clock. A stamp that cannot be on
    // that clock (ahead of it, or older than any queue delay) comes from a worker on another clock:
    // the frame is taken as arriving now rather than dropped as one from the future or as stale.
    if (_scheduler) {
        const qint64 nowMs = _scheduler->nowUs() / 1000;
        // With the clock at 50000 ms, a stamp of 49400 is kept, while 48900 (more than 1000 ms
        // old) and 50001 (ahead) both become 50000. Without a scheduler the stamp passes
        // unchanged.
        if ((receivedAtMs > nowMs) || (receivedAtMs < (nowMs - kMaxQueueDelayMs))) {
            receivedAtMs = nowMs;
        }
    }
    _correctionHandle->submit(frame, receivedAtMs);
}

void GPSReceiverSession::_onSurveyInStatus(const GPSSurveyReport &report)
{
    if (_stopped || (_connection.role != RTKSettings::ConfiguredBase)) {
        return;
    }
    if (_activeBaseMode && (*_activeBaseMode != BaseFixed)) {
        const bool positionCounts = std::isfinite(report.latitude) && std::isfinite(report.longitude);
        // A reported accuracy wins over the configured limit. With a limit of 2.0 m, a valid
        // report without accuracy gives a position at 2.0 m; under receiver averaging there is no
        // limit, so the NaN leaves the base without a position.
        const double accuracy = report.accuracyM ? *report.accuracyM : _surveyAccuracyLimit.value_or(qQNaN());
        if (report.valid && positionCounts && std::isfinite(accuracy)) {
            _currentBasePosition = BasePosition{report.latitude, report.longitude, report.altitude, accuracy};
        } else {
            _currentBasePosition.reset();
        }
    }
    emit surveyInStatusUpdated(report);
}

void GPSReceiverSession::_onReady(const QString &identity)
{
    if (_stopped) {
        return;
    }
    // Only the log entry depends on a new identity; readiness is passed on every time.
    if (identity != _receiverIdentity) {
        _receiverIdentity = identity;
        qCDebug(GPSReceiverSessionLog) << "Receiver identity:" << identity;
    }
    emit receiverReady(identity);
}

void GPSReceiverSession::_onDetected(GPSTypes::GPSType type)
{
    if (_stopped) {
        return;
    }
    // When the user has named a family, that choice stands and the detection is neither stored nor
    // passed on.
    if ((_connection.type != GPSTypes::GPSType::automatic) && (_connection.type != GPSTypes::GPSType::passive)) {
        return;
    }
    _detectedFamily = type;
    qCDebug(GPSReceiverSessionLog) << "Detected receiver family:" << QMetaEnum::fromType<GPSTypes::GPSType>().valueToKey(static_cast<int>(type));
    emit receiverDetected(type);
}

void GPSReceiverSession::stop()
{
    if (_stopped) {
        return;
    }
    // Set first, because calls already queued from the worker are still delivered after a
    // disconnect, and the handlers drop them by this flag.
    _stopped = true;
    if (GPSReceiverWorker *worker = _worker) {
        (void) disconnect(worker, nullptr, this, nullptr);
        // As a child the worker would be deleted together with the session, perhaps while still
        // running. Once detached it frees itself: its connection from finished to its own
        // deleteLater is untouched by the disconnect above, which covers only connections to the
        // session.
        if (worker->parent() == this) {
            worker->setParent(nullptr);
        }
        worker->stop();
    }
    _positionToken.reset();
    _correctionHandle.reset();
}
