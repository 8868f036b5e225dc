/*
 * Declares the controller that ties a vehicle's gimbals to the user interface and the joystick.
 * Discovery fills a map of gimbals that may still be incomplete, and only finished ones move into
 * the list model that QML sees. Commands go to the one active gimbal, which is null until the
 * first gimbal is complete. The rate methods share a timer that repeats the rates, so a movement
 * goes on until both are zero or an angle is commanded.
 */
#pragma once

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "QmlObjectListModel.h"
#include "VehicleGimbalControl.h"
#include "VehicleTypes.h"

MOX_DECLARE_LOGGING_CATEGORY(GimbalControllerLog)

class Gimbal;
class Vehicle;
// Gimbal is only forward declared here, but the generated meta-object code needs its full type for
// the activeGimbal property.
Q_MOC_INCLUDE("Gimbal.h")

/// The per-vehicle client of the MAVLink gimbal manager protocol: finds gimbal managers and the
/// devices they manage, keeps one Gimbal per pair with its measured attitude, publishes the
/// complete ones and picks the active one, follows who controls each gimbal, and sends the
/// angle, rate, lock, retract and control commands of the fly view and the joystick.
class GimbalController : public VehicleGimbalControl
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Gimbal *activeGimbal READ activeGimbal WRITE setActiveGimbal NOTIFY activeGimbalChanged)
    Q_PROPERTY(QmlObjectListModel *gimbals READ gimbals CONSTANT)

public:
    // Used both as the sender of rate messages and as the controller id claimed from the gimbal
    // manager. The two must agree, or the manager would see the rates as coming from a station
    // without control.
    static constexpr uint8_t stationComponentId = MAV_COMP_ID_MISSIONPLANNER;
    // Milliseconds between repeats of a non-zero rate. The first one is sent at once, without
    // waiting for the timer.
    static constexpr int rateResendMs = 500;

    // Map key naming a device together with its manager, as device ids may repeat between
    // managers. The order compares the manager first, so {1, 154} comes before {2, 1}.
    struct GimbalPairId {
        uint8_t managerCompId = 0;
        uint8_t deviceId = 0;
        bool operator<(const GimbalPairId &other) const
        {
            return (managerCompId != other.managerCompId) ? (managerCompId < other.managerCompId) : (deviceId < other.deviceId);
        }
    };

    explicit GimbalController(Vehicle *vehicle);
    ~GimbalController() override;

    /// The vehicle's gimbal controller; null for none (or no vehicle).
    static GimbalController *forVehicle(const Vehicle *vehicle);

    Gimbal *activeGimbal() const { return _activeGimbal; }
    void setActiveGimbal(Gimbal *gimbal);
    QmlObjectListModel *gimbals() { return &_gimbals; }

    /// Screen offsets from the image centre, -1..1, right and up positive. The last three
    /// arguments have no effect.
    Q_INVOKABLE void gimbalOnScreenControl(float panpct, float tiltpct, bool clickAndPoint, bool clickAndDrag, bool rateControl,
                                           bool retract = false, bool neutral = false, bool yawlock = false);
    // Angles are in degrees, with the yaw relative to the vehicle, so the camera turns along with
    // it. sendPitchAbsoluteYaw takes an earth yaw instead and holds it while the vehicle turns.
    Q_INVOKABLE void sendPitchBodyYaw(float pitch, float yaw, bool showError = true);
    Q_INVOKABLE void sendPitchAbsoluteYaw(float pitch, float yaw, bool showError = true);
    Q_INVOKABLE void setGimbalRetract(bool set);
    Q_INVOKABLE void setGimbalYawLock(bool set);
    Q_INVOKABLE void acquireGimbalControl();
    Q_INVOKABLE void releaseGimbalControl();
    Q_INVOKABLE void sendRate();
    Q_INVOKABLE void sendGimbalRate(float pitch_rate_deg_s, float yaw_rate_deg_s);

    /// -180..180 (yaw above 180 less 360, below -180 plus 360).
    static float normalizedYaw(float yaw);

signals:
    void activeGimbalChanged();
    void showAcquireGimbalControlPopup();

public slots:
    void gimbalYawLock(bool yawLock) override;
    void centerGimbal() override;
    void gimbalPitchStart(int direction) override;
    void gimbalYawStart(int direction) override;
    void gimbalPitchStop() override;
    void gimbalYawStop() override;

private slots:
    void _initialConnectCompleted();
    void _mavlinkMessageReceived(const mavlink_message_t &message);
    void _rateSenderTimeout();

private:
    struct PotentialGimbalManager {
        // Counts requests still allowed and falls only when one was really sent. At 0, heartbeats
        // from this component cause no more requests.
        uint32_t requestGimbalManagerInformationRetries = 6;
        bool receivedGimbalManagerInformation = false;
    };

    void _handleHeartbeat(const mavlink_message_t &message);
    void _handleGimbalManagerInformation(const mavlink_message_t &message);
    void _handleGimbalManagerStatus(const mavlink_message_t &message);
    void _handleGimbalDeviceInformation(const mavlink_message_t &message);
    void _handleGimbalDeviceAttitudeStatus(const mavlink_message_t &message);
    Gimbal *_gimbalFor(const GimbalPairId &pair);
    void _checkComplete(Gimbal *gimbal, const GimbalPairId &pair);
    bool _requestGimbalInformation(uint8_t compId);
    bool _tryGetGimbalControl();
    void _sendCommand(MAV_CMD command, bool showError, float p1, float p2, float p3, float p4, float p5, float p6);
    void _sendGimbalAttitudeFlags(uint32_t flags);
    void _sendGimbalAttitudeRates(float pitchRateDegS, float yawRateDegS);
    bool _systemIdTooHigh() const;
    static void _requestMessageResultHandler(void *resultHandlerData, MAV_RESULT commandResult,
                                             VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode, const mavlink_message_t &message);
    static void _requestDeviceInformationResultHandler(void *resultHandlerData, MAV_RESULT commandResult,
                                                       VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                       const mavlink_message_t &message);

    QTimer _rateSenderTimer;
    Vehicle *_vehicle = nullptr;
    Gimbal *_activeGimbal = nullptr;
    // Component id of the information request in progress. -1 means none and cannot clash with a
    // real id, which lies in 0..255; hence the int.
    int _requestInFlightCompId = -1;
    QMap<uint8_t, PotentialGimbalManager> _potentialGimbalManagers;
    // Holds every pair seen, complete or not, so that the handlers can collect their parts in any
    // order.
    QMap<GimbalPairId, Gimbal *> _potentialGimbals;
    // Complete gimbals only, each appended once by _checkComplete.
    QmlObjectListModel _gimbals;
    bool _initialConnectComplete = false;
    // Not reset, so the message about the system id appears at most once from
    // _tryGetGimbalControl.
    bool _notifiedSysIdTooHigh = false;
};
