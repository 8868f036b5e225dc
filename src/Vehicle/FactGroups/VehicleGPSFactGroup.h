#pragma once

// One GNSS receiver of a vehicle: instance 0 ("gps") takes GPS_RAW_INT, GPS_RTK and the high-latency
// positions, instance 1 ("gps2") GPS2_RAW and GPS2_RTK; GNSS_INTEGRITY goes to the instance of its id.
// Besides the solution it shows the RTK baseline and the signal integrity, both of which return to
// their unknown values 5 s after their last message. Every accepted position is announced with
// positionUpdated (the latest is lastPosition()), and published with positionReported to whoever
// connected to it.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include "QtRuntimeScheduler.h"
#include "ScheduledTask.h"
#include <QtCore/QElapsedTimer>
#include <QtPositioning/QGeoPositionInfo>
#include <QtQml/qqmlregistration.h>

#include <limits>

class Vehicle;

class VehicleGPSFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *lat READ lat CONSTANT)
    Q_PROPERTY(Fact *lon READ lon CONSTANT)
    Q_PROPERTY(Fact *mgrs READ mgrs CONSTANT)
    Q_PROPERTY(Fact *hdop READ hdop CONSTANT)
    Q_PROPERTY(Fact *vdop READ vdop CONSTANT)
    Q_PROPERTY(Fact *horizontalAccuracy READ horizontalAccuracy CONSTANT)
    Q_PROPERTY(Fact *verticalAccuracy READ verticalAccuracy CONSTANT)
    Q_PROPERTY(Fact *courseOverGround READ courseOverGround CONSTANT)
    Q_PROPERTY(Fact *yaw READ yaw CONSTANT)
    Q_PROPERTY(Fact *count READ count CONSTANT)
    Q_PROPERTY(Fact *lock READ lock CONSTANT)
    Q_PROPERTY(Fact *systemErrors READ systemErrors CONSTANT)
    Q_PROPERTY(Fact *spoofingState READ spoofingState CONSTANT)
    Q_PROPERTY(Fact *jammingState READ jammingState CONSTANT)
    Q_PROPERTY(Fact *authenticationState READ authenticationState CONSTANT)
    Q_PROPERTY(Fact *correctionsQuality READ correctionsQuality CONSTANT)
    Q_PROPERTY(Fact *systemQuality READ systemQuality CONSTANT)
    Q_PROPERTY(Fact *gnssSignalQuality READ gnssSignalQuality CONSTANT)
    Q_PROPERTY(Fact *postProcessingQuality READ postProcessingQuality CONSTANT)
    Q_PROPERTY(Fact *rtkBaseline READ rtkBaseline CONSTANT)
    Q_PROPERTY(Fact *rtkRate READ rtkRate CONSTANT)
    Q_PROPERTY(Fact *rtkSatellites READ rtkSatellites CONSTANT)
    Q_PROPERTY(QString systemErrorText READ systemErrorText NOTIFY systemErrorTextChanged)
    Q_PROPERTY(bool jammingReported READ jammingReported NOTIFY resilienceChanged)
    Q_PROPERTY(bool spoofingReported READ spoofingReported NOTIFY resilienceChanged)
    Q_PROPERTY(bool authenticationReported READ authenticationReported NOTIFY resilienceChanged)
    Q_PROPERTY(int interferenceState READ interferenceState NOTIFY resilienceChanged)
    Q_PROPERTY(int authenticationSeverity READ authenticationSeverity NOTIFY resilienceChanged)

public:
    VehicleGPSFactGroup(QObject *parent = nullptr, int instance = 0);
    ~VehicleGPSFactGroup() override;

    Fact *lat() { return &_latFact; }
    Fact *lon() { return &_lonFact; }
    Fact *mgrs() { return &_mgrsFact; }
    Fact *hdop() { return &_hdopFact; }
    Fact *vdop() { return &_vdopFact; }
    Fact *horizontalAccuracy() { return &_horizontalAccuracyFact; }
    Fact *verticalAccuracy() { return &_verticalAccuracyFact; }
    Fact *courseOverGround() { return &_courseOverGroundFact; }
    Fact *yaw() { return &_yawFact; }
    Fact *count() { return &_countFact; }
    Fact *lock() { return &_lockFact; }
    Fact *systemErrors() { return &_systemErrorsFact; }
    Fact *spoofingState() { return &_spoofingStateFact; }
    Fact *jammingState() { return &_jammingStateFact; }
    Fact *authenticationState() { return &_authenticationStateFact; }
    Fact *correctionsQuality() { return &_correctionsQualityFact; }
    Fact *systemQuality() { return &_systemQualityFact; }
    Fact *gnssSignalQuality() { return &_gnssSignalQualityFact; }
    Fact *postProcessingQuality() { return &_postProcessingQualityFact; }
    Fact *rtkBaseline() { return &_rtkBaselineFact; }
    Fact *rtkRate() { return &_rtkRateFact; }
    Fact *rtkSatellites() { return &_rtkSatellitesFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;
    
    enum class InterferenceState { Unknown = 0, NotDetected = 1, Mitigated = 2, Detected = 3 };
    Q_ENUM(InterferenceState)
    enum class AuthenticationState { Unknown = 0, Initializing = 1, Error = 2, Ok = 3, Disabled = 4 };
    Q_ENUM(AuthenticationState)
    
    int instance() const { return _instance; }
    QString systemErrorText() const;
    bool jammingReported() const;
    bool spoofingReported() const;
    bool authenticationReported() const;
    int interferenceState() const;
    int authenticationSeverity() const;

    /// The latest accepted position (invalid before the first), stamped with its arrival, and the
    /// fix type that came with it.
    QGeoPositionInfo lastPosition() const;
    int lastFixType() const { return _reported.fixType; }

signals:
    /// An accepted position: lastPosition() tells it.
    void positionUpdated();
    /// The same, with the position made for the receiver (made only while one is connected).
    void positionReported(const QGeoPositionInfo &position, int fixType);
    void systemErrorTextChanged();
    void resilienceChanged();

private:
    struct Solution {
        uint8_t fixType = 0;
        uint8_t satellites = 0;
        double hdop = 0.0;
        double vdop = 0.0;
        double courseOverGround = 0.0;
        double yaw = 0.0;
    };
    /// A position as received: accuracies and direction not a number when not sent.
    struct ReportedPosition {
        QGeoCoordinate coordinate;
        double horizontalAccuracy = std::numeric_limits<double>::quiet_NaN();
        double verticalAccuracy = std::numeric_limits<double>::quiet_NaN();
        double direction = std::numeric_limits<double>::quiet_NaN();
        int fixType = 0;
        qint64 receivedMs = 0;  ///< since the epoch
    };
    template<typename RawGps> void _handleRawSolution(const RawGps &raw);
    void _setSolutionFacts(const Solution &solution);
    void _positionStep(const ReportedPosition &position);
    void _notePositionForMgrs(const QGeoCoordinate &coordinate);
    void _updateMgrs();
    void _handleHighLatency(const mavlink_message_t &message);
    void _handleHighLatency2(const mavlink_message_t &message);
    void _handleRtk(int32_t baselineA, int32_t baselineB, int32_t baselineC, uint8_t rate, uint8_t satellites);
    void _handleGnssIntegrity(const mavlink_message_t &message);
    void _resetRtk();
    void _resetIntegrity();
    
    int _instance = 0;
    ReportedPosition _reported;
    QtRuntimeScheduler _scheduler;
    ScheduledTask _rtkTimeout{&_scheduler, this};
    ScheduledTask _integrityTimeout{&_scheduler, this};
    ScheduledTask _mgrsUpdate{&_scheduler, this};
    Fact _latFact;
    Fact _lonFact;
    Fact _mgrsFact;
    // The MGRS text is made of the latest position at most once a display frame: the position
    // waiting for it, the one it was last made of, how far from that one the text stays the same
    // (it is made again only beyond) and when it was made.
    QGeoCoordinate _mgrsWaiting;
    QGeoCoordinate _mgrsMadeOf;
    double _mgrsUnchangedWithin = 0.0;
    QElapsedTimer _mgrsMade;
    bool _mgrsForFrame = false;  ///< a conversion waits for the next display frame
    Fact _hdopFact;
    Fact _vdopFact;
    Fact _horizontalAccuracyFact;
    Fact _verticalAccuracyFact;
    Fact _courseOverGroundFact;
    Fact _yawFact;
    Fact _countFact;
    Fact _lockFact;
    Fact _systemErrorsFact;
    Fact _spoofingStateFact;
    Fact _jammingStateFact;
    Fact _authenticationStateFact;
    Fact _correctionsQualityFact;
    Fact _systemQualityFact;
    Fact _gnssSignalQualityFact;
    Fact _postProcessingQualityFact;
    Fact _rtkBaselineFact;
    Fact _rtkRateFact;
    Fact _rtkSatellitesFact;
};
