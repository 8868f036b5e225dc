#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QVariant>

#include <optional>

#include "GCSMotionReport.h"
#include "GPSObservation.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(FollowMeLog)

class Fact;
class Vehicle;

/// Streams the ground station's own motion to vehicles, four times a second, so that an
/// autopilot in its follow mode can follow the operator. The "followTarget" setting chooses
/// never, always (every vehicle), or only the vehicles whose flight mode is their firmware's
/// follow mode. Each vehicle's firmware plugin turns the report into its own message. GUI thread.
class FollowMe : public QObject
{
    Q_OBJECT

public:
    using GCSMotionReport = ::GCSMotionReport;

    enum Mode : quint32 { Never = 0, Always = 1, WhenInFollowMode = 2 };

    static constexpr int kReportIntervalMs = 250;

    explicit FollowMe(QObject *parent = nullptr);
    ~FollowMe() override;

    static FollowMe *instance();

    /// Follows the setting from now on: reporting starts at once when it asks for it.
    void init(Fact *followTargetSetting);

    /// The report and capability bits for a ground-station observation.
    static GCSMotionReport motionReport(const GPSObservation &observation, quint8 &capabilities);
    /// Whether the vehicle's current flight mode is its firmware's follow mode.
    static bool isInFollowMode(const Vehicle *vehicle);

    bool isReporting() const { return _reportTimer.isActive(); }
    quint32 mode() const { return _mode; }

private slots:
    void _sendGCSMotionReport();
    void _settingsChanged(const QVariant &value);
    void _vehicleAdded(Vehicle *vehicle);
    void _vehicleRemoved(Vehicle *vehicle);
    void _enableIfVehicleInFollow();

private:
    void _followVehicleList(bool follow);
    QList<Vehicle *> _vehicles() const;

    QTimer _reportTimer;
    quint32 _mode = Never;
    bool _initialized = false;
};
