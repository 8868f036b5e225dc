#pragma once

// Whether the attitude an attitude display shows for one vehicle is live. The monitor watches
// the vehicle's own attitude messages (those of the component of its first HEARTBEAT; a gimbal's
// or a companion computer's are not the aircraft's attitude) and tells whether a valid one
// arrived less than 3000 ms ago (`fresh`) and whether a valid one arrived at all since the
// vehicle was chosen (`received`). Once the vehicle sends ATTITUDE_QUATERNION, only quaternions
// count for it. An invalid message (a non-finite angle, a zero or non-finite quaternion) ends
// the freshness at once. The freshness is checked when it would run out (3000 ms after the
// latest valid attitude), not at a pace of its own: a streaming vehicle costs one check every
// three seconds. `anglesKnown` tells whether the vehicle's roll, pitch and heading as shown hold
// finite numbers; it follows the three facts from C++, so a streaming attitude runs no binding of
// the display that only asks whether it may show them. The monitor commands nothing. GUI thread
// only.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "ScheduledTask.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviAttitudeMonitorLog)

class RuntimeScheduler;
class Vehicle;

Q_MOC_INCLUDE("Vehicle.h")

class DroviAttitudeMonitor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Vehicle *vehicle READ vehicle WRITE setVehicle NOTIFY vehicleChanged)
    Q_PROPERTY(bool fresh READ fresh NOTIFY changed)
    Q_PROPERTY(bool received READ received NOTIFY changed)
    Q_PROPERTY(bool anglesKnown READ anglesKnown NOTIFY anglesKnownChanged)

public:
    /// A valid attitude counts as live for less than this long.
    static constexpr qint64 kFreshMs = 3000;

    /// The scheduler drives the freshness check and is the clock of the attitude's age; null
    /// means the Qt event loop's timers and a monotonic clock of the monitor's own.
    explicit DroviAttitudeMonitor(QObject *parent = nullptr, RuntimeScheduler *scheduler = nullptr);
    ~DroviAttitudeMonitor() override;

    Vehicle *vehicle() const { return _vehicle.data(); }
    void setVehicle(Vehicle *vehicle);
    bool fresh() const { return _fresh; }
    bool received() const { return _received; }
    bool anglesKnown() const { return _anglesKnown; }

signals:
    void vehicleChanged();
    void changed();
    void anglesKnownChanged();

private:
    void _messageReceived(const mavlink_message_t &message);
    void _vehicleDestroyed();
    void _updateFresh();
    /// Arms the check for the moment the latest valid attitude stops counting (none while one
    /// is armed: it arms the next itself).
    void _armCheck(qint64 nowUs);
    void _updateFreshAt(qint64 nowUs);
    void _attitudeValid(qint64 nowUs);
    void _attitudeInvalid();
    /// The vehicle's roll, pitch and heading hold finite numbers.
    static bool _anglesFinite(Vehicle *vehicle);
    void _updateAnglesKnown();

    RuntimeScheduler *_scheduler = nullptr;
    QPointer<Vehicle> _vehicle;
    /// The freshness check: runs when the latest valid attitude known at its arming runs out.
    ScheduledTask _timer;
    /// Scheduler time (µs) of the latest valid attitude; -1 while there is none that counts.
    qint64 _attitudeAtUs = -1;
    bool _fresh = false;
    bool _received = false;
    bool _quaternionSeen = false;
    bool _anglesKnown = false;
};
