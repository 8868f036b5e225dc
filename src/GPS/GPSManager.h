#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQmlIntegration/QtQmlIntegration>

#include <functional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSManagerLog)

class GPSCorrectionManager;
class GPSReceiver;
class MOXNetworkAvailabilityMonitor;
class NTRIPManager;
class NTRIPVehicleGgaSource;
class PositionManager;
class RTKSettings;
class RuntimeScheduler;
struct GPSBasePosition;

/// The one owner of the ground station's GNSS work: the timer service shared by every GNSS
/// object, the correction manager that routes RTCM to the vehicles, the ground station's
/// position manager, the NTRIP client with its network monitor and the vehicle position adapter
/// for its GGA reports. The application starts it once after the links (init) and stops it
/// first at exit (shutdown). GUI thread.
class GPSManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by Aerivon")
    Q_MOC_INCLUDE("GPSCorrectionManager.h")
    Q_MOC_INCLUDE("GPSReceiver.h")
    Q_MOC_INCLUDE("NTRIPManager.h")
    Q_MOC_INCLUDE("PositionManager.h")
    Q_PROPERTY(GPSCorrectionManager *corrections READ corrections CONSTANT)
    Q_PROPERTY(GPSReceiver *receiver READ receiver CONSTANT)
    Q_PROPERTY(NTRIPManager *ntrip READ ntrip CONSTANT)
    Q_PROPERTY(PositionManager *positionManager READ positionManager CONSTANT)

public:
    /// Whether the links are suspended for good (the link manager shuts down); receiver polling
    /// does nothing while it is true.
    using LinksSuspendedPredicate = std::function<bool()>;

    explicit GPSManager(QObject *parent = nullptr);
    ~GPSManager() override;

    /// The process-wide manager, created on first use; null after static destruction at exit.
    static GPSManager *instance();

    /// Binds the settings, starts the position manager and the NTRIP client, then the receiver's
    /// polling. Once; nothing after shutdown.
    void init();
    /// Stops the receiver, the NTRIP client, the correction manager and the position manager, in
    /// this order. Once.
    void shutdown();

    /// Stores the receiver's surveyed base position as the fixed base position. False, changing
    /// nothing, while there is none.
    Q_INVOKABLE bool saveCurrentBasePosition();

    GPSCorrectionManager *corrections() const { return _corrections; }
    /// The GNSS receiver controller.
    GPSReceiver *receiver() const { return _receiver; }
    NTRIPManager *ntrip() const { return _ntrip; }
    PositionManager *positionManager() const { return _positionManager; }
    NTRIPVehicleGgaSource *vehicleGgaSource() const { return _vehicleGgaSource; }
    RuntimeScheduler *scheduler() const { return _scheduler; }

    bool isInitialized() const { return _initialized; }
    bool isShutDown() const { return _shutDown; }

    /// Writes a base position into the four fixed-base settings, in the order latitude,
    /// longitude, altitude, accuracy.
    static void writeFixedBasePosition(RTKSettings *settings, const GPSBasePosition &position);

    /// The predicate receiver polling uses: true once the link manager has suspended its
    /// connections for shutdown.
    static bool linksSuspended();

private:
    void _initGgaSources();

    RuntimeScheduler *_scheduler = nullptr;
    GPSCorrectionManager *_corrections = nullptr;
    PositionManager *_positionManager = nullptr;
    GPSReceiver *_receiver = nullptr;
    MOXNetworkAvailabilityMonitor *_networkMonitor = nullptr;
    NTRIPManager *_ntrip = nullptr;
    NTRIPVehicleGgaSource *_vehicleGgaSource = nullptr;
    bool _initialized = false;
    bool _shutDown = false;
};

/// A surveyed base position that can be stored as the fixed base.
struct GPSBasePosition
{
    double latitude = 0.0;   ///< degrees
    double longitude = 0.0;  ///< degrees
    double altitude = 0.0;   ///< metres
    float accuracy = 0.0f;   ///< metres
};
