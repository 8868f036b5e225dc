#pragma once

#include <QtCore/QString>

#include <map>
#include <optional>

#include "ExponentialBackoff.h"
#include "GPSReceiverConfiguration.h"
#include "GPSReceiverTypes.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSReceiverConnectionPolicyLog)

class GPSReceiverConnector;
class RuntimeScheduler;

/// Decides when the GNSS receiver connects by itself, and checks the configured endpoint before
/// any connection: the saved endpoint at start-up, reconnects after a loss with growing delays,
/// an unplugged serial device the moment it is back, and a USB RTK receiver plugged in while a
/// configured base has no serial device chosen. Automatic connections never allow saving to the
/// receiver's flash. GUI thread; driven by the receiver's one-second polling tick.
class GPSReceiverConnectionPolicy
{
public:
    enum class Mode : qint32 {
        None = 0,
        Saved = 1,    ///< the configured endpoint
        Detected = 2, ///< a receiver found on USB
    };

    /// The end of a session as the policy judged it.
    enum class Verdict {
        NoRetry,
        SavedRetry,
        SavedUnplugged,
        DetectedRetry,
        DetectedUnplugged,
    };

    static constexpr qint64 kDetectionDelayUs = 6'000'000;

    GPSReceiverConnectionPolicy(GPSReceiverConnector *connector, const GPSReceiverConfiguration &configuration, RuntimeScheduler *scheduler);

    /// Checks the configured endpoint and connects it; false with an error message set when a
    /// check or the connection fails.
    bool connectSaved(bool allowPersistent);

    /// One polling tick (the caller checks its pause predicate and publishes afterwards).
    void tick();
    void pollSaved();
    bool detectionApplies() const;
    void pollDetected();
    void connectDetected(const QString &device);

    /// The session's receiver became ready.
    void receiverReady();
    /// Judges the end of a session: schedules a retry, waits for the device or gives up.
    Verdict sessionEnded(bool deviceRemoved);

    void _scheduleRetry();
    void _cancelRetries();

    /// The receiver family the configuration asks for; none when the manufacturer is unknown.
    static std::optional<GPSTypes::GPSType> familyFor(const GPSReceiverConfiguration &configuration);
    /// The family whose manufacturer setting value this is (0 gives automatic).
    static std::optional<GPSTypes::GPSType> familyForManufacturer(int manufacturer);
    /// The saved endpoint names everything a connection needs.
    static bool savedEndpointComplete(const GPSReceiverConfiguration &configuration);

    Mode mode() const { return _mode; }
    void setMode(Mode mode) { _mode = mode; }
    bool startupPending() const { return _startupPending; }
    void setStartupPending(bool pending) { _startupPending = pending; }
    bool armed() const { return _armed; }
    void setArmed(bool armed) { _armed = armed; }
    bool suspended() const { return _suspended; }
    void setSuspended(bool suspended) { _suspended = suspended; }
    bool waitingForDevice() const { return _waitingForDevice; }
    void setWaitingForDevice(bool waiting) { _waitingForDevice = waiting; }
    QString detectedDevice() const { return _detectedDevice; }
    const std::optional<qint64> &retryDueUs() const { return _retryDueUs; }
    const std::map<QString, qint64> &candidates() const { return _candidates; }
    const ExponentialBackoff &backoff() const { return _backoff; }

private:
    qint64 _nowUs() const;
    void _setError(const QString &message);

    GPSReceiverConnector *_connector = nullptr;
    const GPSReceiverConfiguration &_configuration;
    RuntimeScheduler *_scheduler = nullptr;
    Mode _mode = Mode::None;
    bool _startupPending = true;
    bool _armed = false;
    bool _suspended = false;
    bool _waitingForDevice = false;
    QString _detectedDevice;
    std::map<QString, qint64> _candidates;
    std::optional<qint64> _retryDueUs;
    ExponentialBackoff _backoff{1000, 2.0, 30000, 0};
};
