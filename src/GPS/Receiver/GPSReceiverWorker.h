#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

#include "GPSCancelToken.h"
#include "GPSDriver.h"
#include "GPSEvents.h"
#include "GPSReceiverTypes.h"
#include "GPSReports.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSReceiverWorkerLog)

class GPSCorrectionWatch;
class GPSTransport;
class QThread;

/// Runs one receiver session on a thread of its own: opens the transport, has the driver detect
/// or configure the receiver, then pumps it until the session ends, and relays everything as
/// signals (delivered queued to the objects of other threads). It also tells what is wrong with
/// the input when no positions arrive. The object lives on the thread that created it; stop()
/// cancels the session and the thread ends on its own, after which `finished` is emitted.
class GPSReceiverWorker : public QObject
{
    Q_OBJECT

public:
    using TransportFactory = std::function<std::unique_ptr<GPSTransport>(GPSCancelToken)>;

    /// How long one driver poll may take at most.
    static constexpr quint32 kPollBudgetMs = 1200;
    /// A base station whose receiver gives no GNSS output for this long has failed.
    static constexpr qint64 kOutputTimeoutUs = 3'600'000;

    GPSReceiverWorker(TransportFactory transportFactory, GPSType type, GPSSessionConfig config, QObject *parent = nullptr,
                      GPSSessionClock clock = {});
    ~GPSReceiverWorker() override;

    /// Whether the receiver runs as a configured base station (on by default); set before start().
    bool baseRole() const { return _baseRole; }
    void setBaseRole(bool baseRole) { _baseRole = baseRole; }

    /// The receiver families the session may detect or configure; the station's table by
    /// default. Set before start().
    void setFamilies(QList<const GPSReceiverFamily *> families) { _families = std::move(families); }

    /// Starts the session thread; a second call does nothing.
    virtual void start();
    /// Cancels the session; every wait on the session thread returns promptly.
    virtual void stop();

    bool isRunning() const;
    /// Whether start() gave the worker its thread.
    bool hasThread() const { return _thread != nullptr; }
    /// Waits up to timeoutMs for the session thread to end; true when it has ended (or never ran).
    bool wait(int timeoutMs);

signals:
    void satelliteInfoUpdated(const GPSSatelliteReport &message);
    void positionUpdated(const GPSPositionReport &report);
    void rtcmDataReceived(const QByteArray &message, qint64 receivedAtMs);
    void surveyInStatusUpdated(const GPSSurveyReport &report);
    void connectionError(GPSConnectionErrors::GPSConnectionError error, const QString &detail = QString());
    void receiverDetected(GPSTypes::GPSType type);
    void inputProblem(GPSConnectionErrors::GPSInputProblem problem);
    void receiverReady(const QString &identity = QString());
    void finished();

private:
    void _runSession();
    /// The pump loop; false when it ended without a clean stop (the error kind and text are set).
    bool _pump(GPSDriver &driver, GPSTransport &transport, const GPSCancelToken &token, bool baseRole, GPSCorrectionWatch &corrections,
               quint8 &errorKind, QString &errorText);
    qint64 _now() const { return _clock.now(); }

    QThread *_thread = nullptr;
    TransportFactory _transportFactory;
    GPSType _type;
    GPSCancelToken _cancelToken;
    bool _baseRole = true;
    GPSSessionConfig _config;
    GPSSessionClock _clock;
    QList<const GPSReceiverFamily *> _families;
    bool _detected = false; ///< touched only on the session thread
};
