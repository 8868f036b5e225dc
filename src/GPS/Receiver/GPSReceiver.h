#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQmlIntegration/QtQmlIntegration>

#include <functional>
#include <memory>

#include "GPSCancelToken.h"
#include "GPSEvents.h"
#include "GPSReceiverConfiguration.h"
#include "GPSReceiverConnector.h"
#include "GPSReceiverSession.h"
#include "GPSReceiverTypes.h"
#include "GPSSerialPortEntry.h"
#include "MOXLoggingCategory.h"
#include "RTKSettings.h"
#include "ScheduledTask.h"
#include "SerialPortManager.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSReceiverLog)

class GPSCorrectionManager;
class GPSReceiverConnectionPolicy;
class GPSReceiverFactGroup;
class GPSSourceHealth;
class GPSTransport;
class GPSUdpSenderPresence;
class PositionManager;
class RuntimeScheduler;

/// The objects the receiver works with; each may be missing or go away, and what it would have
/// done is then skipped.
struct GPSReceiverDependencies
{
    QPointer<GPSCorrectionManager> corrections;
    QPointer<PositionManager> positionManager;
    QPointer<SerialPortManager> serialPortManager;
};

/// The ground station's one connection to a GNSS receiver (serial, TCP or a local UDP port): keeps
/// the receiver settings last applied, runs at most one session at a time, owns the connection
/// policy that connects and reconnects by itself, the receiver's status facts and its position
/// tracker, and publishes all of it to QML. A configured base (or a passive receiver that
/// forwards corrections) is the station's local-receiver RTCM source. GUI thread.
class GPSReceiver : public QObject, public GPSReceiverConnector
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Managed by GPSManager")
    Q_MOC_INCLUDE("GPSReceiverFactGroup.h")
    Q_PROPERTY(GPSReceiverFactGroup *facts READ facts CONSTANT)
    Q_PROPERTY(QList<GPSSerialPortEntry> serialPortEntries READ serialPortEntries NOTIFY serialPortEntriesChanged)
    Q_PROPERTY(QList<int> serialBaudRates READ serialBaudRates CONSTANT)
    Q_PROPERTY(bool hasReceiver READ hasReceiver NOTIFY receiverChanged)
    Q_PROPERTY(bool serialSupported READ serialSupported CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(int activeBaseMode READ activeBaseMode NOTIFY receiverChanged)
    Q_PROPERTY(QString activeEndpoint READ activeEndpoint NOTIFY receiverChanged)
    Q_PROPERTY(QString receiverIdentity READ receiverIdentity NOTIFY receiverChanged)
    Q_PROPERTY(QString detectedReceiver READ detectedReceiver NOTIFY receiverChanged)
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY receiverChanged)
    Q_PROPERTY(GPSReceiverPresentation activePresentation READ activePresentation NOTIFY receiverChanged)
    Q_PROPERTY(RTKSettings::ReceiverRole activeRole READ activeRole NOTIFY receiverChanged)
    Q_PROPERTY(bool forwardingCorrections READ forwardingCorrections NOTIFY receiverChanged)
    Q_PROPERTY(bool persistentChangesAllowed READ persistentChangesAllowed WRITE setPersistentChangesAllowed NOTIFY persistentChangesAllowedChanged)
    Q_PROPERTY(RTKSettings::ConnectionType effectiveConnectionType READ effectiveConnectionType NOTIFY configurationChanged)
    Q_PROPERTY(bool connectionSupported READ connectionSupported NOTIFY configurationChanged)
    Q_PROPERTY(QString summaryLabel READ summaryLabel NOTIFY summaryLabelChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool baseModeSupported READ baseModeSupported NOTIFY configurationChanged)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY configurationChanged)
    Q_PROPERTY(QString udpSenderText READ udpSenderText NOTIFY udpSenderTextChanged)

public:
    using Configuration = GPSReceiverConfiguration;
    using WorkerFactory = GPSReceiverSession::WorkerFactory;
    /// Makes the transport of a serial session: device name and the session's cancel token.
    using SerialTransportFactory = std::function<std::unique_ptr<GPSTransport>(const QString &device, GPSCancelToken token)>;
    /// Whether polling should pause (the links are suspended for good).
    using PollingPausedPredicate = std::function<bool()>;

    /// How long shutdown waits for the threads of stopped sessions, all together.
    static constexpr int kJoinDeadlineMs = 2000;
    /// How long the output-overflow warning stays after the dropped count last grew.
    static constexpr qint64 kOverflowWarningUs = 30'000'000;

    GPSReceiver(QObject *parent, RuntimeScheduler *scheduler, const GPSReceiverDependencies &dependencies);
    ~GPSReceiver() override;

    GPSReceiverFactGroup *facts() const { return _facts; }
    QList<GPSSerialPortEntry> serialPortEntries() const { return _serialPortEntries; }
    QList<int> serialBaudRates() const;
    bool serialSupported() const { return true; }
    QString errorMessage() const { return _errorMessage.isEmpty() ? _outputWarning : _errorMessage; }
    int activeBaseMode() const { return _publishedState.activeBaseMode; }
    QString activeEndpoint() const { return _publishedState.activeEndpoint; }
    QString receiverIdentity() const { return _publishedState.receiverIdentity; }
    QString detectedReceiver() const;
    bool reconnecting() const { return _publishedState.reconnecting; }
    GPSReceiverPresentation activePresentation() const { return _publishedState.activePresentation; }
    RTKSettings::ReceiverRole activeRole() const { return _publishedState.activeRole; }
    bool forwardingCorrections() const { return _publishedState.forwardingCorrections; }
    bool persistentChangesAllowed() const { return _persistentChangesAllowed; }
    void setPersistentChangesAllowed(bool allowed);
    RTKSettings::ConnectionType effectiveConnectionType() const { return _configuration.effectiveConnectionType(); }
    bool connectionSupported() const;
    QString summaryLabel() const { return _summaryLabel; }
    QString statusText() const { return _statusText; }
    bool baseModeSupported() const;
    bool canConnect() const;
    /// Where pseudo-terminals and terminal links are looked for ("/dev"; tests point elsewhere).
    void setOtherSerialDeviceRoot(const QString &root) { _otherSerialDeviceRoot = root; }
    /// For a UDP connection: where the port listens, whom it takes, the sender being used and a
    /// sender refused, each while it sends.
    QString udpSenderText() const;

    Q_INVOKABLE bool connectReceiver();
    Q_INVOKABLE void disconnectReceiver();
    Q_INVOKABLE GPSReceiverPresentation capabilitiesFor(int role, int manufacturer) const;

    void setConfiguration(const Configuration &configuration);
    const Configuration &configuration() const { return _configuration; }

    /// Runs the connection policy every second; a tick does nothing while paused() is true.
    void startConnectionPolling(PollingPausedPredicate paused);
    /// Stops polling and the session and waits (bounded) for stopped sessions' threads.
    void shutdown();

    GPSReceiverSession *session() const { return _session; }
    GPSReceiverConnectionPolicy *policy() const { return _policy.get(); }
    GPSSourceHealth *positionHealth() const { return _positionHealth; }
    RuntimeScheduler *scheduler() const { return _scheduler; }
    quint64 sessionCounter() const { return _sessionCounter; }
    /// Workers of stopped sessions whose threads may still run.
    int retiredWorkerCount() const;

    /// Test hooks: the session's worker, and the serial transport.
    void setWorkerFactory(WorkerFactory factory) { _workerFactory = std::move(factory); }
    void setSerialTransportFactory(SerialTransportFactory factory) { _serialTransportFactory = std::move(factory); }

    // GPSReceiverConnector
    bool hasReceiver() const override;
    void setErrorMessage(const QString &message) override;
    void disconnectSession(bool clearError) override;
    bool isSerialDeviceUsable(const QString &device) const override;
    QStringList rtkSerialPorts() override;
    SerialPortManager::ReservationPtr reserveSerialPort(const QString &device) override;

signals:
    void receiverChanged();
    void errorMessageChanged();
    void configurationChanged();
    void persistentChangesAllowedChanged();
    void serialPortEntriesChanged();
    void summaryLabelChanged();
    void statusTextChanged();
    void udpSenderTextChanged();

private slots:
    void _onSatelliteInfoUpdated(const GPSSatelliteReport &report);
    void _onPositionUpdated(const GPSPositionReport &report);
    void _onGPSConnect();
    void _onReceiverDetected();
    void _onInputProblem(GPSConnectionErrors::GPSInputProblem problem);
    void _onGPSSurveyReport(const GPSSurveyReport &report);

private:
    friend class GPSReceiverConnectionPolicy;

    /// What QML sees of the receiver; compared as a whole.
    struct PublishedState
    {
        bool hasReceiver = false;
        int activeBaseMode = -1;
        QString activeEndpoint;
        QString receiverIdentity;
        QString detectedReceiver;
        bool reconnecting = false;
        GPSReceiverPresentation activePresentation;
        RTKSettings::ReceiverRole activeRole = RTKSettings::ConfiguredBase;
        bool forwardingCorrections = false;
        bool operator==(const PublishedState &) const = default;
    };

    // GPSReceiverConnector
    bool connectTcp(const QString &host, quint16 port, GPSTypes::GPSType type, bool allowPersistent) override;
    bool connectUdp(quint16 port, const GPSUdpSenderRule &rule, GPSTypes::GPSType type) override;
    bool connectSerial(const QString &device, GPSTypes::GPSType type, quint32 baud, bool allowPersistent,
                       SerialPortManager::ReservationPtr reservation) override;

    bool _startSession(GPSTypes::GPSType type, GPSReceiverSession::TransportFactory transportFactory, const QString &endpointId, quint32 baud,
                       bool allowPersistent, const QString &serialDevice, const QString &label);
    void _stopSession();
    void _endSession(GPSConnectionErrors::GPSConnectionError error, const QString &detail, bool deviceRemoved);
    void _joinRetiredWorkers();
    void _pollTick();
    void _publishState();
    PublishedState _computeState() const;
    void _withdrawPersistentChanges();
    int _effectiveManufacturer() const;
    GPSReceiverPresentation _effectivePresentation() const;

    // Status presentation
    void _onPositionHealthChanged();
    void _resetStatus();
    void _updateSummary();
    void _updateOutputOverflow(quint64 droppedCount);
    void _refreshSerialPortEntries();
    void _onSerialPortsEnumerated();
    void _showInputProblem();

    Configuration _configuration;
    QPointer<GPSReceiverSession> _session;
    QList<QPointer<GPSReceiverWorker>> _retiredWorkers;
    GPSReceiverDependencies _dependencies;
    RuntimeScheduler *_scheduler = nullptr;
    GPSSourceHealth *_positionHealth = nullptr;
    std::unique_ptr<ScheduledTask> _overflowTask;
    std::unique_ptr<ScheduledTask> _pollingTask;
    quint64 _sessionCounter = 0;
    QString _errorMessage;
    QString _summaryLabel;
    QString _statusText;
    QString _outputWarning;
    GPSUdpSenderPresence *_udpSenders = nullptr;
    /// The worker's latest input problem for the live session; None when it has none.
    GPSConnectionErrors::GPSInputProblem _inputProblem = GPSConnectionErrors::GPSInputProblem::None;
    /// The error text that problem last set.
    QString _inputProblemText;
    QString _otherSerialDeviceRoot = QStringLiteral("/dev");
    quint64 _lastDroppedOutput = 0;
    std::unique_ptr<GPSReceiverConnectionPolicy> _policy;
    GPSReceiverFactGroup *_facts = nullptr;
    WorkerFactory _workerFactory;
    quint64 _configurationGeneration = 0;
    quint64 _publishedGeneration = 0;
    bool _publishedPersistentChangesAllowed = false;
    QString _publishedErrorText;
    PublishedState _publishedState;
    bool _destroying = false;
    bool _persistentChangesAllowed = false;
    QList<GPSSerialPortEntry> _serialPortEntries;
    QHash<QString, std::weak_ptr<const SerialPortManager::Reservation>> _ownReservations;
    SerialTransportFactory _serialTransportFactory;
};
