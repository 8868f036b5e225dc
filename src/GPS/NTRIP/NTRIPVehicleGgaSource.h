#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoPositionInfo>

#include <functional>
#include <optional>

#include "GPSObservation.h"
#include "MAVLinkLib.h"
#include "NTRIPGgaReporter.h"

class RuntimeScheduler;
class Vehicle;
class VehicleGPSFactGroup;

/// Turns the active vehicle's reported GNSS position and its fused (GLOBAL_POSITION_INT) position
/// into the VehicleGPS and VehicleEKF position providers of the GGA reporter. Positions older than
/// five seconds are not handed out. GUI thread.
class NTRIPVehicleGgaSource : public QObject
{
    Q_OBJECT

public:
    /// Registers one provider with whoever reports GGA (the NTRIP client).
    using ProviderRegistrar = std::function<void(NTRIPGgaReporter::PositionSource, NTRIPGgaReporter::PositionProvider)>;

    static constexpr qint64 kMaxAgeUs = 5000000;

    NTRIPVehicleGgaSource(QObject *parent, RuntimeScheduler *scheduler);
    ~NTRIPVehicleGgaSource() override;

    /// Registers both providers and follows the active vehicle from now on.
    void attach(const ProviderRegistrar &registrar);
    void attach(NTRIPGgaReporter *reporter);

    /// Follows this vehicle (or none), forgetting what the previous one reported.
    void setVehicle(Vehicle *vehicle);

    std::optional<GPSObservation> gpsObservation() const;
    std::optional<GPSObservation> ekfObservation() const;

    /// A position the vehicle's GNSS reported, with its MAVLink fix type and HDOP.
    void recordGnssPosition(const QGeoPositionInfo &position, int fixType, double hdop);
    /// A message of the vehicle; GLOBAL_POSITION_INT gives the fused position.
    void recordMavlinkMessage(const mavlink_message_t &message);

    /// The fix quality of a MAVLink GPS_FIX_TYPE.
    static GPSFixQuality fixQualityFromMavlink(int fixType);

private:
    struct GnssRecord
    {
        QGeoPositionInfo position;
        int fixType = 0;
        double hdop = qQNaN();
        qint64 receivedAtUs = 0;
    };
    struct EkfRecord
    {
        QGeoCoordinate coordinate;
        qint64 receivedAtUs = 0;
    };

    bool _isFresh(qint64 receivedAtUs) const;
    /// The provider, answering only while a live, real vehicle is active.
    NTRIPGgaReporter::PositionProvider _guarded(std::optional<GPSObservation> (NTRIPVehicleGgaSource::*observation)() const);

    RuntimeScheduler *_scheduler = nullptr;
    mutable std::optional<GnssRecord> _gnss;  ///< made from the receiver when first asked after a report
    // The vehicle's receiver reports a position with every message: only its arrival is noted,
    // the position is read from the receiver when a GGA sentence asks for it.
    QPointer<VehicleGPSFactGroup> _gnssReceiver;
    qint64 _gnssReportedAtUs = 0;
    std::optional<EkfRecord> _ekf;
    QMetaObject::Connection _gnssConnection;
    QPointer<Vehicle> _watchedVehicle;  ///< whose GLOBAL_POSITION_INT messages are recorded
    int _messageWatch = 0;
};
