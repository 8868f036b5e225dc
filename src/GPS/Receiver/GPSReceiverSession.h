#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

#include "GPSCorrectionManager.h"
#include "GPSEvents.h"
#include "GPSReceiverConfiguration.h"
#include "GPSReceiverTypes.h"
#include "GPSReceiverWorker.h"
#include "MOXLoggingCategory.h"
#include "PositionManager.h"
#include "RTKSettings.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSReceiverSessionLog)

class RuntimeScheduler;

/// One connection to the receiver, from the decision to connect an endpoint until it ends: runs
/// the receiver worker on its own thread, brings its reports to the GUI thread, remembers what
/// the receiver said about itself, keeps a configured base's current position, and holds the
/// correction-source and position registrations. Stopping cancels the worker and gives both
/// registrations back; reports still queued from the worker are dropped from then on.
class GPSReceiverSession : public QObject
{
    Q_OBJECT

public:
    /// What the receiver connects, for one session.
    struct Connection
    {
        GPSTypes::GPSType type = GPSTypes::GPSType::automatic;
        RTKSettings::ReceiverRole role = RTKSettings::ConfiguredBase;
        bool forwardCorrections = true;
        GPSSessionConfig receiverConfiguration;
        QString serialDevice;
        QString endpointLabel;
    };

    /// Where a base station stands, as far as the session knows.
    struct BasePosition
    {
        double latitude = 0.0;  ///< degrees
        double longitude = 0.0; ///< degrees
        double altitude = 0.0;  ///< metres
        double accuracy = 0.0;  ///< metres
    };

    using TransportFactory = GPSReceiverWorker::TransportFactory;
    /// Makes the session's worker instead of the default one (tests); empty in the station.
    using WorkerFactory = std::function<GPSReceiverWorker *(TransportFactory transportFactory, GPSTypes::GPSType type, const GPSSessionConfig &config)>;

    /// Longest plausible time a frame waits in the queue from the worker to the session.
    static constexpr qint64 kMaxQueueDelayMs = 1000;

    /// The scheduler is the clock the correction manager judges frame times on.
    GPSReceiverSession(quint64 id, const Connection &connection, QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~GPSReceiverSession() override;

    bool start(const WorkerFactory &workerFactory, const TransportFactory &transportFactory);
    /// Cancels the worker and releases the registrations; once.
    void stop();

    /// The manufacturer setting value of the session's family; 0 when unknown.
    int manufacturer() const;

    quint64 id() const { return _id; }
    const Connection &connection() const { return _connection; }
    RTKSettings::ReceiverRole role() const { return _connection.role; }
    bool forwardCorrections() const { return _connection.forwardCorrections; }
    std::optional<int> activeBaseMode() const { return _activeBaseMode; }
    QString endpointLabel() const { return _connection.endpointLabel; }
    QString serialDevice() const { return _connection.serialDevice; }
    QString receiverIdentity() const { return _receiverIdentity; }
    std::optional<GPSTypes::GPSType> detectedFamily() const { return _detectedFamily; }
    const std::optional<BasePosition> &currentBasePosition() const { return _currentBasePosition; }
    GPSReceiverWorker *worker() const { return _worker; }
    bool isStopped() const { return _stopped; }

    void setCorrectionHandle(std::unique_ptr<GPSCorrectionManager::SourceHandle> handle) { _correctionHandle = std::move(handle); }
    bool hasCorrectionHandle() const { return _correctionHandle != nullptr; }
    void setPositionToken(PositionManager::ReceiverToken token) { _positionToken = std::move(token); }
    bool hasPositionToken() const { return _positionToken != nullptr; }

signals:
    void satelliteInfoUpdated(const GPSSatelliteReport &report);
    void positionUpdated(const GPSPositionReport &report);
    void surveyInStatusUpdated(const GPSSurveyReport &report);
    void receiverReady(const QString &identity);
    void receiverDetected(GPSTypes::GPSType type);
    void inputProblem(GPSConnectionErrors::GPSInputProblem problem);
    void ended(GPSConnectionErrors::GPSConnectionError error, const QString &detail);

private:
    void _connectWorker();
    void _onRtcmData(const QByteArray &frame, qint64 receivedAtMs);
    void _onSurveyInStatus(const GPSSurveyReport &report);
    void _onReady(const QString &identity);
    void _onDetected(GPSTypes::GPSType type);

    quint64 _id = 0;
    Connection _connection;
    std::optional<int> _activeBaseMode;
    std::optional<BasePosition> _currentBasePosition;
    std::optional<double> _surveyAccuracyLimit;
    QPointer<GPSReceiverWorker> _worker;
    std::unique_ptr<GPSCorrectionManager::SourceHandle> _correctionHandle;
    PositionManager::ReceiverToken _positionToken;
    QString _receiverIdentity;
    std::optional<GPSTypes::GPSType> _detectedFamily;
    bool _stopped = false;
    QPointer<RuntimeScheduler> _scheduler;
};
