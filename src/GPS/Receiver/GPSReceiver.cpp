/*
 * Runs the receiver session from configuration to shutdown and publishes the outcome to QML. The
 * connect methods each build a transport factory and hand it to _startSession(), which validates
 * the settings and then replaces the current session. Most changes go to private members first;
 * _publishState() later compares them with what was last published and emits only the signals that
 * are due. Workers of stopped sessions are kept aside until shutdown() waits for their threads.
 */
#include "GPSReceiverText.h"
#include "GPSReceiver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>

#include "GPSCorrectionManager.h"
#include "GPSReceiverConnectionPolicy.h"
#include "GPSReceiverFactGroup.h"
#include "GPSSourceHealth.h"
#include "GPSUdpSenderPresence.h"
#include "PositionManager.h"
#include "QtRuntimeScheduler.h"
#include "RuntimeScheduler.h"
#include "SerialGPSTransport.h"
#include "TCPGPSTransport.h"
#include "UDPGPSTransport.h"

MOX_LOGGING_CATEGORY(GPSReceiverLog, "GPS.Receiver.GPSReceiver")

namespace {

constexpr qint64 kSerialOpenTimeoutMs = 3000;
constexpr qint64 kUdpSenderHoldMs = 5000;
// Network sessions have no baud setting of their own, but the session configuration that gets
// validated has a baud field, so this value fills it.
constexpr quint32 kNetworkBaudRate = 115200;

int passiveManufacturer()
{
    for (const GPSReceiverTraits &traits : GPSTypes::receiverTraits()) {
        if (traits.type == GPSTypes::GPSType::passive) {
            return traits.manufacturerSetting;
        }
    }
    return 0;
}

} // namespace

GPSReceiver::GPSReceiver(QObject *parent, RuntimeScheduler *scheduler, const GPSReceiverDependencies &dependencies)
    : QObject(parent)
    , _dependencies(dependencies)
    , _scheduler(scheduler)
{
    // The helpers below all take the scheduler, so the fallback must exist before they are
    // created.
    if (!_scheduler) {
        _scheduler = new QtRuntimeScheduler(this);
    }
    _positionHealth = new GPSSourceHealth(this, _scheduler);
    (void) connect(_positionHealth, &GPSSourceHealth::positionChanged, this, &GPSReceiver::_onPositionHealthChanged);
    _overflowTask = std::make_unique<ScheduledTask>(_scheduler, this);
    _pollingTask = std::make_unique<ScheduledTask>(_scheduler, this);
    _policy = std::make_unique<GPSReceiverConnectionPolicy>(this, _configuration, _scheduler);
    _facts = new GPSReceiverFactGroup(this);
    _udpSenders = new GPSUdpSenderPresence(_scheduler, this);
    (void) connect(_udpSenders, &GPSUdpSenderPresence::changed, this, [this]() {
        emit udpSenderTextChanged();
        // The text is rebuilt only while the message on show is still the one the input problem
        // set; any other error stays in place.
        if ((_inputProblem == GPSConnectionErrors::GPSInputProblem::NoData) && (_errorMessage == _inputProblemText)) {
            // "No data" names the refused sender while there is one.
            _showInputProblem();
            _publishState();
        }
    });

    (void) connect(_facts->fixType(), &Fact::rawValueChanged, this, &GPSReceiver::_updateSummary);
    (void) connect(_facts->active(), &Fact::rawValueChanged, this, &GPSReceiver::_updateSummary);
    (void) connect(_facts, &FactGroup::telemetryAvailableChanged, this, &GPSReceiver::_updateSummary);
    (void) connect(this, &GPSReceiver::receiverChanged, this, &GPSReceiver::_updateSummary);
    _updateSummary();

    // The published copies are filled without signals, so the first _publishState() emits only
    // what has changed since construction.
    _publishedState = _computeState();
    _publishedErrorText = errorMessage();

    _serialTransportFactory = [](const QString &device, GPSCancelToken token) -> std::unique_ptr<GPSTransport> {
        return std::make_unique<SerialGPSTransport>(device, kSerialOpenTimeoutMs, std::move(token));
    };

    if (SerialPortManager *ports = _dependencies.serialPortManager) {
        (void) connect(ports, &SerialPortManager::portsEnumerated, this, &GPSReceiver::_onSerialPortsEnumerated);
    }
    qCDebug(GPSReceiverLog) << this;
}

GPSReceiver::~GPSReceiver()
{
    // Set before anything is torn down: _publishState() then emits nothing and _stopSession()
    // leaves the sender tracker alone.
    _destroying = true;
    _policy.reset();
    _stopSession();
    qCDebug(GPSReceiverLog) << "destroyed" << this;
}

// ----------------------------------------------------------------------------------------------
// Configuration and what it allows

int GPSReceiver::_effectiveManufacturer() const
{
    // Any role other than a configured base counts as passive, whatever manufacturer is saved.
    return (_configuration.role == RTKSettings::ConfiguredBase) ? _configuration.manufacturer : passiveManufacturer();
}

GPSReceiverPresentation GPSReceiver::_effectivePresentation() const
{
    return GPSReceiverPresentation::forManufacturer(_effectiveManufacturer());
}

GPSReceiverPresentation GPSReceiver::capabilitiesFor(int role, int manufacturer) const
{
    return GPSReceiverPresentation::forManufacturer((role == RTKSettings::ConfiguredBase) ? manufacturer : passiveManufacturer());
}

bool GPSReceiver::baseModeSupported() const
{
    const GPSReceiverPresentation presentation = _effectivePresentation();
    // A passive session is never given the saved base-station settings (see _startSession()), so
    // the saved mode cannot rule it out.
    if (presentation.passive) {
        return true;
    }
    const auto &mode = _configuration.baseStation.mode;
    if (std::holds_alternative<GPSBaseStationConfig::FixedBase>(mode)) {
        return presentation.rtkBase;
    }
    if (std::holds_alternative<GPSBaseStationConfig::ReceiverAveraging>(mode)) {
        return presentation.receiverAveraging;
    }
    return presentation.surveyIn;
}

bool GPSReceiver::connectionSupported() const
{
    return !((_configuration.role == RTKSettings::ConfiguredBase) && (_configuration.effectiveConnectionType() == RTKSettings::Udp));
}

bool GPSReceiver::canConnect() const
{
    const GPSReceiverPresentation presentation = _effectivePresentation();
    return (presentation.specificReceiver || presentation.automatic) && baseModeSupported() && connectionSupported();
}

// The permission lasts for one attempt: connectReceiver() uses it up, and a changed connection, a
// disconnect or a flip of the reconnecting state withdraws it.
void GPSReceiver::setPersistentChangesAllowed(bool allowed)
{
    if (_destroying) {
        return;
    }
    _persistentChangesAllowed = allowed;
    _publishState();
}

void GPSReceiver::_withdrawPersistentChanges()
{
    if (!_destroying) {
        _persistentChangesAllowed = false;
    }
}

// Stores the new settings and adjusts the policy, but leaves a live session running with the
// settings it was started with.
void GPSReceiver::setConfiguration(const Configuration &configuration)
{
    if (configuration == _configuration) {
        return;
    }
    // All three differences are against the old configuration, so they must be taken before the
    // assignment below.
    const bool connectionChanged = !configuration.sameConnection(_configuration);
    const bool autoConnectOn = !_configuration.autoConnect && configuration.autoConnect;
    const bool autoConnectOff = _configuration.autoConnect && !configuration.autoConnect;
    if (connectionChanged) {
        _withdrawPersistentChanges();
    }
    _configuration = configuration;

    if (_policy) {
        if (connectionChanged || autoConnectOff) {
            _policy->_cancelRetries();
        }
        if (autoConnectOn) {
            _policy->setSuspended(false);
            _policy->setStartupPending(true);
            // Reconnecting is armed at once only when the mode is already Saved, as after a
            // successful connectReceiver(), and the connection is unchanged. If the same call also
            // changes the connection, the policy starts disarmed with just the startup flag set.
            _policy->setArmed((_policy->mode() == GPSReceiverConnectionPolicy::Mode::Saved) && !connectionChanged);
        }
    }
    // _publishState() emits configurationChanged() when this counter differs from the published
    // one. Two calls before a publish, say from 3 to 5, would still give one signal.
    ++_configurationGeneration;
    _publishState();
}

// ----------------------------------------------------------------------------------------------
// Connecting and disconnecting

bool GPSReceiver::connectReceiver()
{
    if (_destroying) {
        return false;
    }
    // Read and then cleared before the attempt, so a failed attempt uses the permission up too. It
    // has effect only for a receiver type that supports persistent configuration.
    const bool allowPersistent = _persistentChangesAllowed && _effectivePresentation().persistentConfiguration;
    _persistentChangesAllowed = false;

    bool connected = false;
    if (hasReceiver()) {
        _errorMessage = receiverText("Disconnect the current receiver before connecting another.");
    } else {
        // Clears what an earlier connection or disconnectReceiver() left in the policy, including
        // the suspension. Mode becomes Saved only after success.
        _policy->_cancelRetries();
        _policy->setMode(GPSReceiverConnectionPolicy::Mode::None);
        _policy->setStartupPending(false);
        _policy->setSuspended(false);
        connected = _policy->connectSaved(allowPersistent);
        if (connected) {
            _policy->setMode(GPSReceiverConnectionPolicy::Mode::Saved);
        }
    }
    _publishState();
    return connected;
}

void GPSReceiver::disconnectReceiver()
{
    if (_destroying) {
        return;
    }
    _persistentChangesAllowed = false;
    _policy->_cancelRetries();
    _policy->setMode(GPSReceiverConnectionPolicy::Mode::None);
    _policy->setStartupPending(false);
    // The suspension is lifted again by connectReceiver() or by switching auto-connect on.
    _policy->setSuspended(true);
    disconnectSession(true);
    _publishState();
}

bool GPSReceiver::hasReceiver() const
{
    return _session && _session->worker();
}

void GPSReceiver::setErrorMessage(const QString &message)
{
    _errorMessage = message;
}

void GPSReceiver::disconnectSession(bool clearError)
{
    // Nothing is published here; disconnectReceiver() and shutdown() do that once their other
    // changes are made.
    _stopSession();
    _resetStatus();
    _withdrawPersistentChanges();
    if (clearError) {
        _errorMessage.clear();
    }
}

bool GPSReceiver::connectSerial(const QString &device, GPSTypes::GPSType type, quint32 baud, bool allowPersistent,
                                SerialPortManager::ReservationPtr reservation)
{
    const QString name = device.trimmed();
    // The reservation lives as long as the session's transport factory, so the port stays the
    // receiver's for the whole session.
    GPSReceiverSession::TransportFactory factory = [name, reservation, makeTransport = _serialTransportFactory](GPSCancelToken token) {
        // Calling an empty std::function would throw, so without a serial factory the session gets
        // a null transport instead.
        return makeTransport ? makeTransport(name, std::move(token)) : std::unique_ptr<GPSTransport>();
    };
    return _startSession(type, std::move(factory), QStringLiteral("serial:%1").arg(name), baud, allowPersistent, name, name);
}

bool GPSReceiver::connectTcp(const QString &host, quint16 port, GPSTypes::GPSType type, bool allowPersistent)
{
    const QString label = QStringLiteral("%1:%2").arg(host).arg(port);
    GPSReceiverSession::TransportFactory factory = [host, port](GPSCancelToken token) -> std::unique_ptr<GPSTransport> {
        return std::make_unique<TCPGPSTransport>(host, port, std::move(token));
    };
    return _startSession(type, std::move(factory), QStringLiteral("tcp:%1").arg(label), kNetworkBaudRate, allowPersistent, QString(), label);
}

bool GPSReceiver::connectUdp(quint16 port, const GPSUdpSenderRule &rule, GPSTypes::GPSType type)
{
    const QString label = receiverText("UDP port %1").arg(port);
    const QPointer<GPSReceiver> guarded(this);
    // _startSession() adds one to the counter, so this is the number the new session will get:
    // with the counter at 4, the handlers carry 5. The two places must stay in step.
    const quint64 session = _sessionCounter + 1;
    GPSReceiverSession::TransportFactory factory = [port, rule, guarded, session](GPSCancelToken token) -> std::unique_ptr<GPSTransport> {
        auto transport = std::make_unique<UDPGPSTransport>(port, kUdpSenderHoldMs, std::move(token));
        transport->setListenAddress(rule.listenAddress());
        transport->setExpectedSender(rule.sender(), rule.senderPort());
        // Both run on the session's thread, about once a second while a sender sends; the
        // receiver is told on its own thread.
        const auto report = [guarded, session](bool refused) {
            return [guarded, session, refused](const QHostAddress &address, quint16 senderPort) {
                const QString endpoint = GPSUdpSenderRule::endpointText(address, senderPort);
                if (GPSReceiver *receiver = guarded.data()) {
                    QMetaObject::invokeMethod(receiver, [guarded, endpoint, session, refused]() {
                        // A queued report can arrive after its session was stopped or replaced.
                        // Checking the number and the live session at delivery keeps it from being
                        // shown as a sender of the next session.
                        if (guarded && (guarded->_sessionCounter == session) && guarded->_session) {
                            refused ? guarded->_udpSenders->refusedSeen(endpoint) : guarded->_udpSenders->senderSeen(endpoint);
                        }
                    }, Qt::QueuedConnection);
                }
            };
        };
        transport->setSenderTakenHandler(report(false));
        transport->setSenderRefusedHandler(report(true));
        return transport;
    };
    const bool started = _startSession(type, std::move(factory), QStringLiteral("udp:%1").arg(port), kNetworkBaudRate, false, QString(), label);
    if (started) {
        // Must follow _startSession(), which clears the sender tracker on its way through
        // _stopSession() and would wipe an earlier start.
        _udpSenders->start(rule.describe(port));
    }
    return started;
}

QString GPSReceiver::udpSenderText() const
{
    return _udpSenders->text();
}

bool GPSReceiver::_startSession(GPSTypes::GPSType type, GPSReceiverSession::TransportFactory transportFactory, const QString &endpointId,
                                quint32 baud, bool allowPersistent, const QString &serialDevice, const QString &label)
{
    const bool passive = (type == GPSTypes::GPSType::passive);
    GPSSessionConfig receiverConfiguration;
    if (!passive) {
        receiverConfiguration.baseStation = _configuration.baseStation;
        // A saved compact setting may not suit this receiver type; it is switched off in the
        // session's copy and stays as it is in the configuration.
        if (!GPSTypes::capabilities(type).compactObservations) {
            receiverConfiguration.baseStation.compactRtcm = false;
        }
    }
    receiverConfiguration.baudRate = baud;
    receiverConfiguration.persistentConfiguration = allowPersistent;

    // Validation comes before _stopSession(), so invalid settings leave a running session
    // untouched. Past this point the old session is gone even if the new one fails to start.
    const QString invalid = GPSReceiverConfig::errorText(GPSReceiverConfig::validate(type, receiverConfiguration));
    if (!invalid.isEmpty()) {
        _errorMessage = invalid;
        return false;
    }

    _stopSession();
    _resetStatus();
    _errorMessage.clear();

    GPSReceiverSession::Connection connection;
    connection.type = type;
    connection.role = passive ? RTKSettings::Passive : RTKSettings::ConfiguredBase;
    connection.forwardCorrections = passive ? _configuration.forwardReceiverRtcm : true;
    connection.receiverConfiguration = receiverConfiguration;
    connection.serialDevice = serialDevice;
    connection.endpointLabel = label;

    // The number is used up even if start() fails, so late reports of an earlier session never
    // match a later one.
    ++_sessionCounter;
    auto *session = new GPSReceiverSession(_sessionCounter, connection, this, _scheduler);
    if (connection.forwardCorrections && _dependencies.corrections) {
        session->setCorrectionHandle(_dependencies.corrections->registerSource(GPSCorrectionSettings::LocalReceiver, endpointId));
    }
    // Set, and the signals connected, before start(), so that anything raised during the start
    // already finds its session here.
    _session = session;

    (void) connect(session, &GPSReceiverSession::satelliteInfoUpdated, this, &GPSReceiver::_onSatelliteInfoUpdated);
    (void) connect(session, &GPSReceiverSession::positionUpdated, this, &GPSReceiver::_onPositionUpdated);
    (void) connect(session, &GPSReceiverSession::surveyInStatusUpdated, this, &GPSReceiver::_onGPSSurveyReport);
    (void) connect(session, &GPSReceiverSession::receiverReady, this, &GPSReceiver::_onGPSConnect);
    (void) connect(session, &GPSReceiverSession::receiverDetected, this, &GPSReceiver::_onReceiverDetected);
    (void) connect(session, &GPSReceiverSession::inputProblem, this, &GPSReceiver::_onInputProblem);
    (void) connect(session, &GPSReceiverSession::ended, this, [this](GPSConnectionErrors::GPSConnectionError error, const QString &detail) {
        _endSession(error, detail, false);
        _publishState();
    });

    if (session->start(_workerFactory, transportFactory)) {
        _withdrawPersistentChanges();
        return true;
    }
    _stopSession();
    _errorMessage = receiverText("Failed to create the receiver session.");
    return false;
}

void GPSReceiver::_stopSession()
{
    GPSReceiverSession *session = _session;
    // Cleared before stop(), so code reached from there already sees no receiver.
    _session = nullptr;
    // Drops pointers whose worker has since been deleted; otherwise the list would grow with every
    // reconnect.
    _retiredWorkers.removeAll(QPointer<GPSReceiverWorker>());
    if (session) {
        if (GPSReceiverWorker *worker = session->worker()) {
            // The worker's thread can outlive the session, so it is remembered for shutdown() to
            // wait for.
            _retiredWorkers.append(worker);
        }
        // Deferred deletion keeps the object alive through stop() and through any signal of its
        // own that is still being handled.
        session->deleteLater();
        session->stop();
    }
    _positionHealth->clear();
    _inputProblem = GPSConnectionErrors::GPSInputProblem::None;
    if (!_destroying) {
        _udpSenders->clear();
    }
}

int GPSReceiver::retiredWorkerCount() const
{
    // Pointers that went null since the last purge are skipped: two live workers and one deleted
    // give 2.
    int count = 0;
    for (const QPointer<GPSReceiverWorker> &worker : _retiredWorkers) {
        count += worker ? 1 : 0;
    }
    return count;
}

// ----------------------------------------------------------------------------------------------
// Polling and shutdown

void GPSReceiver::startConnectionPolling(PollingPausedPredicate paused)
{
    if (_destroying) {
        return;
    }
    _pollingTask->scheduleRepeating(std::chrono::microseconds(1'000'000), [this, paused = std::move(paused)]() {
        // An empty predicate means never paused. The task keeps repeating while paused, so polling
        // resumes by itself.
        if (paused && paused()) {
            return;
        }
        _pollTick();
    });
}

void GPSReceiver::_pollTick()
{
    if (_destroying || !_policy) {
        return;
    }
    // Publishing once after the tick covers whatever the policy changed in it, such as the error
    // text or the session.
    _policy->tick();
    _publishState();
}

void GPSReceiver::shutdown()
{
    if (_destroying) {
        return;
    }
    // Polling and retries end first, so no tick can start a new session during the teardown.
    _pollingTask->cancel();
    _policy->_cancelRetries();
    _policy->setMode(GPSReceiverConnectionPolicy::Mode::None);
    _policy->setStartupPending(false);
    // Keeps the error text. It also puts the live worker on the retired list, so it must come
    // before the join.
    disconnectSession(false);
    _joinRetiredWorkers();
    _publishState();
}

void GPSReceiver::_joinRetiredWorkers()
{
    const QList<QPointer<GPSReceiverWorker>> workers = std::exchange(_retiredWorkers, {});
    // One deadline is shared by all workers: if the first takes 1500 of the 2000 ms, the second
    // gets 500. Once the time is used up, wait(0) only checks whether the thread has ended.
    const QDeadlineTimer deadline(kJoinDeadlineMs);
    for (const QPointer<GPSReceiverWorker> &worker : workers) {
        if (!worker) {
            continue;
        }
        // A worker whose thread still runs is left undeleted, since the thread may still be using
        // it.
        if (worker->hasThread() && !worker->wait(static_cast<int>(qMax<qint64>(0, deadline.remainingTime())))) {
            qCWarning(GPSReceiverLog) << "GPS receiver worker did not stop within" << (kJoinDeadlineMs / 1000) << "s";
            continue;
        }
        delete worker.data();
    }
}

// ----------------------------------------------------------------------------------------------
// Publishing

GPSReceiver::PublishedState GPSReceiver::_computeState() const
{
    PublishedState state;
    state.hasReceiver = hasReceiver();
    state.reconnecting = _policy && _policy->armed() && !state.hasReceiver;
    state.detectedReceiver = detectedReceiver();
    if (GPSReceiverSession *session = _session) {
        // -1 stands for no base mode: no session, a passive role, or a base that has not reported
        // its mode yet.
        state.activeBaseMode = ((session->role() == RTKSettings::ConfiguredBase) && session->activeBaseMode()) ? *session->activeBaseMode() : -1;
        state.activeEndpoint = session->endpointLabel();
        state.receiverIdentity = session->receiverIdentity();
        state.activePresentation = GPSReceiverPresentation::forManufacturer(session->manufacturer());
        state.activeRole = session->role();
        state.forwardingCorrections = session->forwardCorrections();
    } else {
        state.activePresentation = GPSReceiverPresentation::forManufacturer(0);
    }
    return state;
}

void GPSReceiver::_publishState()
{
    if (_destroying) {
        return;
    }
    const bool reconnectingNow = _policy && _policy->armed() && !hasReceiver();
    // Withdrawn on either flip of the reconnecting state, and before the permission is compared
    // below, so both changes go out in one pass.
    if (reconnectingNow != _publishedState.reconnecting) {
        _persistentChangesAllowed = false;
    }
    // Each published copy is updated before its signal, so a slot that calls back into
    // _publishState() does not emit the same change again.
    if (_configurationGeneration != _publishedGeneration) {
        _publishedGeneration = _configurationGeneration;
        emit configurationChanged();
    }
    if (_persistentChangesAllowed != _publishedPersistentChangesAllowed) {
        _publishedPersistentChangesAllowed = _persistentChangesAllowed;
        emit persistentChangesAllowedChanged();
    }
    // errorMessage() falls back to the overflow warning when there is no error, so a change in
    // either text is caught here.
    const QString shownError = errorMessage();
    if (shownError != _publishedErrorText) {
        _publishedErrorText = shownError;
        emit errorMessageChanged();
    }
    const PublishedState state = _computeState();
    if (!(state == _publishedState)) {
        // Getters such as activeEndpoint() read this copy, so it must be replaced before
        // receiverChanged() or QML would read the old values.
        _publishedState = state;
        emit receiverChanged();
    }
}
