#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

#include "GPSEvents.h"
#include "GPSReceiverTypes.h"
#include "GPSReports.h"
#include "GPSRuntimeIO.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSDriverLog)

class GPSProtocolRuntime;
class GPSReceiverSignatures;
class GPSTransport;

/// The session clock: monotonic microseconds and an optional sleep (microseconds; false when
/// cancelled). An empty `now` stands for the steady clock.
struct GPSSessionClock
{
    std::function<qint64()> now;
    std::function<bool(qint64)> sleep;
};

/// Where the driver reports what the receiver sent; each callback may be empty. They run
/// synchronously on the receiver worker thread.
struct GPSDriverCallbacks
{
    std::function<void(const GPSPositionReport &)> position;
    std::function<void(const GPSSatelliteReport &)> satellites;
    std::function<void(const QByteArray &)> rtcmFrame;
    std::function<void(const GPSSurveyReport &)> survey;
    std::function<void(GPSType)> familyDetected;
};

/// How one poll of a running session went.
struct GPSDriverPollResult
{
    enum Status : quint8 {
        Running = 0,
        Cancelled = 1,
        TransportFailed = 2,
        // 3 and above: the command channel's failure (ProtocolFailed 3, EmptyCommand 4,
        // ConsentRequired 5); 4 also when there is no runtime.
    };
    enum Activity : quint8 {
        Idle = 0,          ///< nothing arrived
        DataOnly = 1,      ///< bytes arrived but no GNSS output was decoded
        GNSSOutput = 2,    ///< GNSS output was decoded
    };

    quint8 status = Running;
    quint8 activity = Idle;
    quint32 flags = 0; ///< the poll's event flags (GPSEventBatch::PositionDecoded, SatellitesDecoded)
    QString message;
};

/// Everything one configure() builds; replaced by every configure().
struct GPSDriverState
{
    GPSDriverState();
    ~GPSDriverState();

    GPSReceiverHealth lastHealth;
    GPSSatelliteTracker satellites;
    std::unique_ptr<GPSProtocolRuntime> runtime;
    std::unique_ptr<GPSReceiverSignatures> signatures; ///< only while a chosen family is configured
    QString errorText;
    /// What the operator should know about a configuration that went through with a change
    /// (for example compact corrections the detected receiver cannot send); empty otherwise.
    QString notice;
    bool consentRequired = false;
    bool collectingEvidence = false;
    quint32 pollFlags = 0;
    bool outputSeen = false;
    bool dataSeen = false;
};

/// Brings one receiver into service and keeps it running: checks the session configuration,
/// detects the receiver family or configures the chosen one through its protocol, then pumps the
/// protocol for bounded slices and turns its events into reports. Lives on the receiver worker
/// thread for one session; the transport is opened by the caller and outlives the driver.
class GPSDriver
{
public:
    /// `families` are the receiver families the session may detect or configure, in detection
    /// order; empty means the station's family table.
    GPSDriver(GPSType type, GPSTransport *transport, GPSSessionConfig config, GPSDriverCallbacks callbacks,
              GPSSessionClock clock = {}, QList<const GPSReceiverFamily *> families = {});
    ~GPSDriver();

    GPSDriver(const GPSDriver &) = delete;
    GPSDriver &operator=(const GPSDriver &) = delete;

    /// Detects or configures the receiver; on false errorText() and consentRequired() tell why.
    bool configure();
    /// Reads and decodes for up to the budget.
    GPSDriverPollResult poll(quint32 budgetMs);

    const GPSDriverState &state() const { return *_state; }
    const QString &errorText() const { return _state->errorText; }
    bool consentRequired() const { return _state->consentRequired; }
    /// The configured family protocol's identity text, trimmed; empty without one.
    QString receiverIdentity() const;
    GPSProtocolRuntime *runtime() const;

    /// The steady clock in microseconds, the station's one monotonic clock.
    static qint64 steadyNowUs();

private:
    GPSRuntimeIO _runtimeIO();
    GPSRuntimeObserver _runtimeObserver();
    qint64 _now() const;
    bool _detect(quint32 rate);
    bool _configureFamily(const GPSReceiverFamily &family, const GPSConfig &config, quint32 targetRate, const QString &summary);
    void _dispatch(const GPSEvent &event);
    void _emitSatellitesIfChanged(const GPSSatelliteReport &report);
    void _expireSatellites();
    const GPSReceiverFamily *_findFamily(GPSType type) const;

    GPSType _type;
    GPSTransport *_transport;
    GPSSessionConfig _config;
    GPSDriverCallbacks _callbacks;
    GPSSessionClock _clock;
    QList<const GPSReceiverFamily *> _families;
    std::unique_ptr<GPSDriverState> _state;
};
