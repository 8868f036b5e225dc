#include "NTRIPManager.h"

#include "MOXNetworkAvailabilityMonitor.h"
#include "NTRIPConnectionStats.h"
#include "NTRIPSourceTableController.h"
#include "NTRIPTransport.h"
#include "QtRuntimeScheduler.h"
#include "RTCMFrameDecoder.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>

#include <chrono>

MOX_LOGGING_CATEGORY(NTRIPManagerLog, "GPS.NTRIPManager")

namespace {

using Status = NTRIPManager::ConnectionStatus;
using Event = NTRIPManager::Event;

struct Transition
{
    Status from;
    Event event;
    Status to;
};

constexpr Transition kTransitions[] = {
    {Status::Disconnected, Event::StartRequested, Status::Connecting},
    {Status::Connecting, Event::TransportConnected, Status::Connected},
    {Status::Connecting, Event::TransportError, Status::Reconnecting},
    {Status::Connecting, Event::TransportFatalError, Status::Error},
    {Status::Connecting, Event::ConfigInvalid, Status::Error},
    {Status::Connecting, Event::StopRequested, Status::Disconnected},
    {Status::Connected, Event::TransportError, Status::Reconnecting},
    {Status::Connected, Event::TransportFatalError, Status::Error},
    {Status::Connected, Event::StopRequested, Status::Disconnected},
    {Status::Connected, Event::HotReconfigure, Status::Connecting},
    {Status::Connecting, Event::HotReconfigure, Status::Connecting},
    {Status::Reconnecting, Event::ReconnectDue, Status::Connecting},
    {Status::Reconnecting, Event::ReconnectGaveUp, Status::Error},
    {Status::Reconnecting, Event::StopRequested, Status::Disconnected},
    {Status::Reconnecting, Event::StartRequested, Status::Connecting},
    {Status::Error, Event::StartRequested, Status::Connecting},
    {Status::Error, Event::StopRequested, Status::Disconnected},
};

std::chrono::microseconds msToUs(qint64 ms)
{
    return std::chrono::microseconds(ms * 1000);
}

bool isFatal(NTRIPErrors::NTRIPError kind)
{
    switch (kind) {
    case NTRIPErrors::NTRIPError::AuthFailed:
    case NTRIPErrors::NTRIPError::SslError:
    case NTRIPErrors::NTRIPError::RequestRejected:
    case NTRIPErrors::NTRIPError::InvalidConfig:
        return true;
    default:
        return false;
    }
}

/// A host name that names this computer: the caster is reachable without a network.
bool isLocalHost(const QString &host)
{
    const QString trimmed = host.trimmed();
    if (trimmed.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QString literal = trimmed;
    if (literal.startsWith(QLatin1Char('[')) && literal.endsWith(QLatin1Char(']'))) {
        literal = literal.mid(1, literal.size() - 2);
    }
    const QHostAddress address(literal);
    return !address.isNull() && address.isLoopback();
}

/// The correction manager's name of the stream: the mountpoint URL with an NTRIP scheme and no
/// credentials.
QString streamInstanceId(const NTRIPConnectionConfig &connection)
{
    QUrl url = connection.toUrl(true);
    url.setUserInfo(QString());
    url.setScheme(connection.useTls ? QStringLiteral("ntrips") : QStringLiteral("ntrip"));
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

NTRIPManager::NTRIPManager(QObject *parent, RuntimeScheduler *scheduler, const NTRIPManagerDependencies &dependencies)
    : QObject(parent)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _applyTask(_scheduler, this)
    , _reconnectTask(_scheduler, this)
    , _ggaReporter(new NTRIPGgaReporter(this, _scheduler))
    , _stats(new NTRIPConnectionStats(kStatsStaleMs, this, _scheduler))
    , _corrections(dependencies.corrections)
    , _networkMonitor(dependencies.networkMonitor)
    , _sourceTableController(new NTRIPSourceTableController(this, _scheduler))
{
    connect(_ggaReporter, &NTRIPGgaReporter::sourceChanged, this, &NTRIPManager::ggaSourceChanged);
    connect(_sourceTableController, &NTRIPSourceTableController::certificatePinned, this, &NTRIPManager::_adoptPinnedCertificate);
    if (_networkMonitor) {
        connect(_networkMonitor, &MOXNetworkAvailabilityMonitor::availableChanged, this, &NTRIPManager::_onNetworkAvailabilityChanged);
    }
}

NTRIPManager::~NTRIPManager()
{
    blockSignals(true);
    if (!_shutDown) {
        _shutdownSteps();
    }
    // The stream's registration goes before the correction manager might.
    _correctionSource.reset();
}

QString NTRIPManager::stateName(ConnectionStatus status)
{
    const char *key = QMetaEnum::fromType<ConnectionStatus>().valueToKey(static_cast<int>(status));
    return QString::fromLatin1(key ? key : "Unknown");
}

QString NTRIPManager::eventName(Event event)
{
    const char *key = QMetaEnum::fromType<Event>().valueToKey(static_cast<int>(event));
    return QString::fromLatin1(key ? key : "Unknown");
}

QString NTRIPManager::connectionStatusText() const
{
    switch (_state) {
    case ConnectionStatus::Disconnected:
        return tr("Disconnected");
    case ConnectionStatus::Connecting:
        return tr("Connecting");
    case ConnectionStatus::Connected:
        return tr("Connected");
    case ConnectionStatus::Reconnecting:
        return tr("Reconnecting");
    case ConnectionStatus::Error:
        return tr("Error");
    }
    return QString();
}

NTRIPTransport *NTRIPManager::transport() const
{
    return _transport.data();
}

QString NTRIPManager::ggaSource() const
{
    return _ggaReporter->currentSource();
}

void NTRIPManager::setGgaPositionProvider(NTRIPGgaReporter::PositionSource source, NTRIPGgaReporter::PositionProvider provider)
{
    if (_initialized || _shutDown || _transport) {
        qCWarning(NTRIPManagerLog) << "Inject GGA position providers before initializing NTRIP";
        return;
    }
    _ggaReporter->setPositionProvider(source, std::move(provider));
}

void NTRIPManager::init()
{
    if (_initialized || _shutDown) {
        qCWarning(NTRIPManagerLog) << "Already initialized or shut down";
        return;
    }
    _initialized = true;
    _ggaReporter->configure(static_cast<NTRIPGgaReporter::PositionSource>(_desired.ggaSource), _desired.ggaIntervalMs);
    _applyConfiguration();
}

void NTRIPManager::shutdown()
{
    if (_shutDown) {
        return;
    }
    _shutdownSteps();
}

void NTRIPManager::_shutdownSteps()
{
    _shutDown = true;
    _sourceTableController->cancel();
    _stop();
}

void NTRIPManager::setConfiguration(const Configuration &configuration)
{
    if (_shutDown || (configuration == _desired)) {
        return;
    }

    const bool ggaChanged = (configuration.ggaSource != _desired.ggaSource) || (configuration.ggaIntervalMs != _desired.ggaIntervalMs);
    const bool otherChanged = (configuration.enabled != _desired.enabled) || (configuration.connection != _desired.connection)
                              || (configuration.whitelist != _desired.whitelist);
    const NTRIPConnectionConfig previousConnection = _desired.connection;
    _desired = configuration;

    // Turning the self-signed opt-in off forgets the certificate trusted under it.
    bool pinCleared = false;
    if (!_desired.connection.allowSelfSignedCerts && !_desired.connection.pinnedCertificate.isEmpty()) {
        _desired.connection.pinnedCertificate.clear();
        pinCleared = true;
    }

    if (_desired.connection != previousConnection) {
        _sourceTableController->followSettings(_desired.connection);
    }

    if (_initialized) {
        if (ggaChanged) {
            _ggaReporter->configure(static_cast<NTRIPGgaReporter::PositionSource>(_desired.ggaSource), _desired.ggaIntervalMs);
        }
        if (otherChanged) {
            _applyTask.schedule(msToUs(kApplyDebounceMs), [this]() { _applyConfiguration(); });
        }
    }

    if (pinCleared) {
        emit certificatePinChanged(QString());
    }
}

void NTRIPManager::retryNTRIP()
{
    if (_shutDown || (_state != ConnectionStatus::Error)) {
        return;
    }
    _desired.enabled = true;
    _start();
    emit enableRequested();
}

void NTRIPManager::fetchMountpoints(const QGeoCoordinate &sortCoordinate)
{
    if (_shutDown) {
        return;
    }
    _sourceTableController->fetch(_desired.connection, sortCoordinate);
}

void NTRIPManager::fetchMountpoints()
{
    fetchMountpoints(QGeoCoordinate());
}

void NTRIPManager::_resetBackoff()
{
    _backoff.reset();
}

void NTRIPManager::_start()
{
    if (_shutDown || (_state == ConnectionStatus::Connecting) || (_state == ConnectionStatus::Connected)) {
        return;
    }
    _applyTask.cancel();
    _cancelReconnect();
    _resetBackoff();
    _dispatch(Event::StartRequested);
    _publishState();
}

void NTRIPManager::_stop()
{
    _applyTask.cancel();
    _cancelReconnect();
    _dispatch(Event::StopRequested);
    _publishState();
}

bool NTRIPManager::_dispatch(Event event, const QString &message, qint64 retryAfterMs)
{
    for (const Transition &transition : kTransitions) {
        if ((transition.from == _state) && (transition.event == event)) {
            _enterState(transition.to, message, retryAfterMs);
            return true;
        }
    }
    qCDebug(NTRIPManagerLog) << "NTRIP event" << eventName(event) << "ignored in state" << stateName(_state);
    return false;
}

void NTRIPManager::_enterState(ConnectionStatus target, const QString &message, qint64 retryAfterMs)
{
    QString text = message;
    if (text.isEmpty()) {
        switch (target) {
        case ConnectionStatus::Disconnected:
            text = tr("Disconnected");
            break;
        case ConnectionStatus::Connecting:
            text = tr("Connecting...");
            break;
        case ConnectionStatus::Connected:
            text = tr("Connected");
            break;
        case ConnectionStatus::Reconnecting:
            text = tr("Reconnecting...");
            break;
        case ConnectionStatus::Error:
            break;
        }
    }

    if (target != _state) {
        _waitingForNetwork = false;
        qCDebug(NTRIPManagerLog) << "NTRIP state" << stateName(_state) << "->" << stateName(target) << text;
    }
    _state = target;
    _statusMessage = text;
    _onStateEntered(target, retryAfterMs);
}

void NTRIPManager::_onStateEntered(ConnectionStatus status, qint64 retryAfterMs)
{
    switch (status) {
    case ConnectionStatus::Disconnected:
    case ConnectionStatus::Error:
        _cancelReconnect();
        _tearDownTransport();
        _working = Configuration();
        if (status == ConnectionStatus::Disconnected) {
            _correctionSource.reset();
        }
        break;
    case ConnectionStatus::Connecting:
        _cancelReconnect();
        _openSession();
        break;
    case ConnectionStatus::Connected:
        _ggaReporter->start(_transport.data());
        _stats->start();
        break;
    case ConnectionStatus::Reconnecting:
        _tearDownTransport();
        if (_isWaitingForNetwork()) {
            _enterWaitingForNetwork();
        } else {
            _scheduleReconnect(retryAfterMs);
        }
        break;
    }
}

void NTRIPManager::_cancelReconnect()
{
    _reconnectTask.cancel();
    _waitingForNetwork = false;
}

void NTRIPManager::_enterWaitingForNetwork()
{
    _waitingForNetwork = true;
    _statusMessage = tr("Waiting for network");
}

bool NTRIPManager::_isWaitingForNetwork() const
{
    if (!_networkMonitor || _networkMonitor->isAvailable()) {
        return false;
    }
    return !isLocalHost(_desired.connection.host);
}

void NTRIPManager::_tearDownTransport()
{
    QPointer<NTRIPTransport> transport = _transport;
    _transport.clear();
    if (transport) {
        transport->disconnect(this);
        transport->stop();
        // It may be the object whose signal is being handled right now.
        transport->deleteLater();
    }
    _ggaReporter->stop();
    _stats->stop();
}

void NTRIPManager::_scheduleReconnect(qint64 retryAfterMs)
{
    if (static_cast<quint32>(_backoff.attempts) >= kMaxReconnectAttempts) {
        const QString message = tr("Gave up after %1 reconnect attempts: %2").arg(kMaxReconnectAttempts).arg(_lastError);
        _dispatch(Event::ReconnectGaveUp, message);
        return;
    }

    const ExponentialBackoff before = _backoff;
    const qint64 delayMs = _backoff.next(retryAfterMs);
    _reconnectTask.schedule(msToUs(delayMs), [this, before]() {
        if (_isWaitingForNetwork()) {
            // The network went away while waiting: this wait does not count as an attempt.
            _backoff = before;
            _enterWaitingForNetwork();
        } else {
            _dispatch(Event::ReconnectDue);
        }
        _publishState();
    });
}

void NTRIPManager::_onTransportError(const NTRIPFailure &failure)
{
    if ((_state != ConnectionStatus::Connecting) && (_state != ConnectionStatus::Connected)) {
        return;
    }
    qCWarning(NTRIPManagerLog) << "NTRIP error:" << failure.kind << failure.message;
    _lastError = failure.message;

    if (!_desired.enabled || isFatal(failure.kind)) {
        _dispatch(Event::TransportFatalError, failure.message);
    } else {
        ExponentialBackoff preview = _backoff;
        const qint64 waitMs = preview.next(failure.retryAfterMs);
        qCDebug(NTRIPManagerLog) << "NTRIP reconnecting in" << waitMs << "ms, attempt" << (_backoff.attempts + 1);
        _dispatch(Event::TransportError, tr("Reconnecting in %1s: %2").arg(waitMs / 1000).arg(failure.message), failure.retryAfterMs);
    }
    _publishState();
}

void NTRIPManager::_onTransportConnected()
{
    _dispatch(Event::TransportConnected);
    _publishState();
}

void NTRIPManager::_onCorrectionFrame(const RTCMDecodedFrame &frame)
{
    if (_correctionSource && _corrections) {
        _correctionSource->submit(frame.data, frame.receivedAtMs);
    }
    _stats->recordMessage(static_cast<int>(frame.data.size()), frame.messageNumber, frame.receivedAtMs);
    // Attempts count the failures in a row without a single correction delivered.
    _resetBackoff();
}

void NTRIPManager::_onTransportCertificatePinned(const QString &pin)
{
    _working.connection.pinnedCertificate = pin;
    _adoptPinnedCertificate(pin);
}

void NTRIPManager::_adoptPinnedCertificate(const QString &pin)
{
    if (_desired.connection.pinnedCertificate == pin) {
        return;
    }
    _desired.connection.pinnedCertificate = pin;
    emit certificatePinChanged(pin);
}

void NTRIPManager::_onNetworkAvailabilityChanged(bool available)
{
    if (!available || _shutDown || (_state != ConnectionStatus::Reconnecting) || !_waitingForNetwork) {
        return;
    }
    _waitingForNetwork = false;
    _dispatch(Event::ReconnectDue);
    _publishState();
}

void NTRIPManager::_openSession()
{
    _tearDownTransport();

    const Configuration cfg = _desired;
    _correctionSource.reset();
    if (_corrections) {
        _correctionSource = _corrections->registerSource(GPSCorrectionSettings::Ntrip, streamInstanceId(cfg.connection));
    }

    const QString error = cfg.connection.validate();
    if (!error.isEmpty()) {
        qCWarning(NTRIPManagerLog) << "NTRIP config invalid:" << error << "host=" << cfg.connection.host << " port=" << cfg.connection.port;
        _dispatch(Event::ConfigInvalid, error);
        return;
    }

    qCDebug(NTRIPManagerLog) << "Starting NTRIP transport: host=" << cfg.connection.host << " port=" << cfg.connection.port
                             << " mount=" << cfg.connection.mountpoint;
    _statusMessage = tr("Connecting to %1:%2...").arg(cfg.connection.host).arg(cfg.connection.port);
    _working = cfg;
    _stats->reset();

    auto *transport = new NTRIPHttpTransport(cfg.connection, NTRIPConnectionConfig::parseRtcmWhitelist(cfg.whitelist), this, _scheduler);
    _transport = transport;

    // Late signals of a transport that has since been replaced are dropped.
    const QPointer<NTRIPTransport> guarded(transport);
    connect(transport, &NTRIPTransport::error, this, [this, guarded](const NTRIPFailure &failure) {
        if (guarded && (guarded == _transport)) {
            _onTransportError(failure);
        }
    });
    connect(transport, &NTRIPTransport::connected, this, [this, guarded]() {
        if (guarded && (guarded == _transport)) {
            _onTransportConnected();
        }
    });
    connect(transport, &NTRIPTransport::correctionFrameReceived, this, [this, guarded](const RTCMDecodedFrame &frame) {
        if (guarded && (guarded == _transport)) {
            _onCorrectionFrame(frame);
        }
    });
    connect(transport, &NTRIPTransport::certificatePinned, this, &NTRIPManager::_onTransportCertificatePinned);

    transport->start();
    qCDebug(NTRIPManagerLog) << "NTRIP transport started";
}

void NTRIPManager::_applyConfiguration()
{
    if (_shutDown) {
        return;
    }

    if (!_desired.enabled) {
        _resetBackoff();
        _stop();
        return;
    }

    if ((_state == ConnectionStatus::Connecting) || (_state == ConnectionStatus::Connected)) {
        const bool connectionChanged = (_desired.connection != _working.connection);
        if (!connectionChanged) {
            if ((_desired.whitelist != _working.whitelist) && _transport) {
                qCDebug(NTRIPManagerLog) << "NTRIP RTCM whitelist changed, applying to live parser";
                _transport->setRtcmWhitelist(NTRIPConnectionConfig::parseRtcmWhitelist(_desired.whitelist));
            }
            _working = _desired;
        } else {
            qCDebug(NTRIPManagerLog) << "NTRIP transport-affecting setting changed, reconnecting";
            _dispatch(Event::HotReconfigure);
        }
    } else {
        _start();
    }
    _publishState();
}

void NTRIPManager::_publishState()
{
    if (_state != _publishedState) {
        _publishedState = _state;
        emit connectionStatusChanged();
    }
    if (_statusMessage != _publishedStatusMessage) {
        _publishedStatusMessage = _statusMessage;
        emit statusMessageChanged();
    }
    const QString warning = (_state == ConnectionStatus::Connected) ? _working.connection.securityWarning() : QString();
    if (warning != _publishedSecurityWarning) {
        _publishedSecurityWarning = warning;
        emit securityWarningChanged();
    }
}
