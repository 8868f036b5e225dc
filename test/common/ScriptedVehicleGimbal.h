#pragma once

// The gimbal manager protocol of the scripted vehicle: a gimbal manager in the autopilot's own
// component (the vehicle's component id) managing a gimbal device that is a MAVLink component of
// its own (154 by default). The manager answers GIMBAL_MANAGER_INFORMATION requests (or stays
// silent, or refuses them), streams GIMBAL_MANAGER_STATUS, the device streams
// GIMBAL_DEVICE_ATTITUDE_STATUS and answers GIMBAL_DEVICE_INFORMATION requests. Control is taken
// and released with MAV_CMD_DO_GIMBAL_MANAGER_CONFIGURE. Every gimbal command and every
// GIMBAL_MANAGER_SET_ATTITUDE is logged with the time it arrived. Needs ScriptedVehicleCommands.

#include "ScriptedVehicle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QObject>

class QTimer;

class ScriptedVehicleGimbal : public QObject
{
    Q_OBJECT

public:
    enum class Behaviour { Answer, Silent, Refuse };

    struct Logged {
        qint64 atMs = 0;
        uint32_t msgid = 0;     ///< COMMAND_LONG or GIMBAL_MANAGER_SET_ATTITUDE
        uint16_t command = 0;   ///< for COMMAND_LONG
        float params[7] = {};   ///< command parameters, or (flags, pitch rate, yaw rate) for set attitude
    };

    static ScriptedVehicleGimbal *install(ScriptedVehicle &vehicle, uint8_t deviceComponentId = MAV_COMP_ID_GIMBAL);

    void setBehaviour(Behaviour behaviour) { _behaviour = behaviour; }
    /// GIMBAL_MANAGER_STATUS and attitude every intervalMs (0 stops them).
    void setStreamInterval(int intervalMs);
    void setPrimaryControl(uint8_t systemId, uint8_t componentId);
    /// The attitude the device reports: Euler angles in degrees and GIMBAL_DEVICE_FLAGS.
    void setAttitude(float rollDeg, float pitchDeg, float yawDeg, uint16_t flags);
    void setAttitudeQuaternion(const float q[4]) { std::copy(q, q + 4, _q); }

    void sendStatus();
    void sendAttitude();

    const QList<Logged> &log() const { return _log; }
    int commandCount(uint16_t command) const;
    QList<Logged> commands() const;
    QList<Logged> setAttitudes() const;
    void clearLog() { _log.clear(); }

private:
    ScriptedVehicleGimbal(ScriptedVehicle &vehicle, uint8_t deviceComponentId);
    void _sendFromDevice(mavlink_message_t &message);

    ScriptedVehicle &_vehicle;
    uint8_t _device;
    Behaviour _behaviour = Behaviour::Answer;
    QTimer *_streamTimer = nullptr;
    QElapsedTimer _clock;
    QList<Logged> _log;
    uint8_t _primarySystem = 0;
    uint8_t _primaryComponent = 0;
    float _q[4] = {1, 0, 0, 0};
    uint16_t _flags = GIMBAL_DEVICE_FLAGS_ROLL_LOCK | GIMBAL_DEVICE_FLAGS_PITCH_LOCK | GIMBAL_DEVICE_FLAGS_YAW_IN_VEHICLE_FRAME;
};
