#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "ExponentialBackoff.h"
#include "GPSCorrectionManager.h"
#include "MOXLoggingCategory.h"
#include "NTRIPConnectionConfig.h"
#include "NTRIPConnectionStats.h"
#include "NTRIPFailure.h"
#include "NTRIPGgaReporter.h"
#include "NTRIPSourceTableController.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(NTRIPManagerLog)

class MOXNetworkAvailabilityMonitor;
class NTRIPTransport;
class RuntimeScheduler;
struct RTCMDecodedFrame;

/// What the NTRIP manager works with besides its settings; either may be missing (frames then
/// reach only the statistics, and the manager never waits for the network).
struct NTRIPManagerDependencies
{
    GPSCorrectionManager *corrections = nullptr;
    MOXNetworkAvailabilityMonitor *networkMonitor = nullptr;
};

/// The NTRIP client's controller: keeps at most one caster connection open as the settings want,
/// reconnects with a growing wait (giving up after 100 attempts without a correction frame),
/// waits while the computer has no network, hands the stream's RTCM frames to the correction
/// manager and the statistics, reports the position as GGA while connected and keeps the
/// trusted-certificate pin in step with the settings. GUI thread.
class NTRIPManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the GPS manager")
    Q_PROPERTY(ConnectionStatus connectionStatus READ connectionStatus NOTIFY connectionStatusChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString connectionStatusText READ connectionStatusText NOTIFY connectionStatusChanged)
    Q_PROPERTY(QString securityWarning READ securityWarning NOTIFY securityWarningChanged)
    Q_PROPERTY(QString ggaSource READ ggaSource NOTIFY ggaSourceChanged)
    Q_PROPERTY(NTRIPSourceTableController *sourceTableController READ sourceTableController CONSTANT)
    Q_PROPERTY(NTRIPConnectionStats *connectionStats READ connectionStats CONSTANT)

public:
    enum class ConnectionStatus { Disconnected = 0, Connecting = 1, Connected = 2, Reconnecting = 3, Error = 4 };
    Q_ENUM(ConnectionStatus)

    enum class Event {
        StartRequested = 0,
        StopRequested = 1,
        ConfigInvalid = 2,
        TransportConnected = 3,
        TransportError = 4,
        TransportFatalError = 5,
        ReconnectDue = 6,
        ReconnectGaveUp = 7,
        HotReconfigure = 8,
    };
    Q_ENUM(Event)

    /// What the NTRIP settings want. The default value is the reset configuration.
    struct Configuration
    {
        bool enabled = false;
        NTRIPConnectionConfig connection;
        QString whitelist;   ///< comma-separated RTCM message numbers, as typed
        int ggaSource = 0;   ///< an NTRIPGgaReporter::PositionSource
        qint64 ggaIntervalMs = 5000;

        bool operator==(const Configuration &) const = default;
    };

    static constexpr quint32 kMaxReconnectAttempts = 100;
    static constexpr qint64 kApplyDebounceMs = 250;
    static constexpr qint64 kStatsStaleMs = 5000;

    NTRIPManager(QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr,
                 const NTRIPManagerDependencies &dependencies = NTRIPManagerDependencies());
    ~NTRIPManager() override;

    /// Registers where the GGA reports take the position of one source from. Only before init().
    void setGgaPositionProvider(NTRIPGgaReporter::PositionSource source, NTRIPGgaReporter::PositionProvider provider);
    /// Applies the configuration held so far (connecting when it is enabled). Once only.
    void init();
    void setConfiguration(const Configuration &configuration);
    /// Stops the session and ignores everything afterwards. Once only.
    void shutdown();

    Q_INVOKABLE void fetchMountpoints(const QGeoCoordinate &sortCoordinate);
    Q_INVOKABLE void fetchMountpoints();
    /// Starts again after an error and asks the settings to turn the client on.
    Q_INVOKABLE void retryNTRIP();

    ConnectionStatus connectionStatus() const { return _state; }
    QString statusMessage() const { return _statusMessage; }
    QString connectionStatusText() const;
    QString securityWarning() const { return _publishedSecurityWarning; }
    QString ggaSource() const;
    NTRIPSourceTableController *sourceTableController() const { return _sourceTableController; }
    NTRIPConnectionStats *connectionStats() const { return _stats; }

    Configuration configuration() const { return _desired; }
    const ExponentialBackoff &backoff() const { return _backoff; }
    bool isWaitingForNetwork() const { return _waitingForNetwork; }
    /// The current session's transport, none while no session runs.
    NTRIPTransport *transport() const;

    static QString stateName(ConnectionStatus status);
    static QString eventName(Event event);

signals:
    void connectionStatusChanged();
    void statusMessageChanged();
    void securityWarningChanged();
    void ggaSourceChanged();
    /// The settings should turn the client on (the user retried after an error).
    void enableRequested();
    /// The settings should store this certificate pin (empty forgets it).
    void certificatePinChanged(const QString &pin);

private:
    void _start();
    void _stop();
    bool _dispatch(Event event, const QString &message = QString(), qint64 retryAfterMs = 0);
    void _enterState(ConnectionStatus target, const QString &message, qint64 retryAfterMs);
    void _onStateEntered(ConnectionStatus status, qint64 retryAfterMs);
    void _openSession();
    void _tearDownTransport();
    void _cancelReconnect();
    void _scheduleReconnect(qint64 retryAfterMs);
    bool _isWaitingForNetwork() const;
    void _enterWaitingForNetwork();
    void _onTransportError(const NTRIPFailure &failure);
    void _onTransportConnected();
    void _onCorrectionFrame(const RTCMDecodedFrame &frame);
    void _onTransportCertificatePinned(const QString &pin);
    void _adoptPinnedCertificate(const QString &pin);
    void _onNetworkAvailabilityChanged(bool available);
    void _applyConfiguration();
    void _publishState();
    void _resetBackoff();
    void _shutdownSteps();

    RuntimeScheduler *_scheduler = nullptr;
    ScheduledTask _applyTask;
    ScheduledTask _reconnectTask;
    NTRIPGgaReporter *_ggaReporter = nullptr;
    NTRIPConnectionStats *_stats = nullptr;
    ConnectionStatus _state = ConnectionStatus::Disconnected;
    QString _statusMessage;
    ConnectionStatus _publishedState = ConnectionStatus::Disconnected;
    QString _publishedStatusMessage;
    QString _publishedSecurityWarning;
    QPointer<NTRIPTransport> _transport;
    std::unique_ptr<GPSCorrectionManager::SourceHandle> _correctionSource;
    QPointer<GPSCorrectionManager> _corrections;
    QPointer<MOXNetworkAvailabilityMonitor> _networkMonitor;
    Configuration _desired;
    Configuration _working;
    NTRIPSourceTableController *_sourceTableController = nullptr;
    ExponentialBackoff _backoff{1000, 2.0, 30000, 300000};
    QString _lastError;
    bool _waitingForNetwork = false;
    bool _initialized = false;
    bool _shutDown = false;
};
