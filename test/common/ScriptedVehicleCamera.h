#pragma once

// The camera protocol of the scripted vehicle: a MAVLink camera at its own component id (100 by
// default) on the vehicle's link. It sends its own heartbeats, answers COMMAND_LONG addressed to
// it (message requests in both forms, capture, modes, zoom, focus, streams, tracking, reset,
// format) as the MAVLink camera protocol gives them, and logs every command it gets with the
// time it arrived. Each command can be answered normally, ignored (no COMMAND_ACK) or refused.

#include "ScriptedVehicle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>

class QTimer;

class ScriptedVehicleCamera : public QObject
{
    Q_OBJECT

public:
    enum class Behaviour {
        Answer,  ///< acknowledge and carry out
        Silent,  ///< no acknowledgement, nothing sent
        Refuse,  ///< MAV_RESULT_DENIED
    };

    struct LoggedCommand {
        qint64 atMs = 0;  ///< since the camera was installed
        uint16_t command = 0;
        float params[7] = {};
        uint8_t confirmation = 0;
    };

    /// Installs the camera on the vehicle; owned by the vehicle.
    static ScriptedVehicleCamera *install(ScriptedVehicle &vehicle, uint8_t componentId = MAV_COMP_ID_CAMERA);

    uint8_t componentId() const { return _componentId; }
    ScriptedVehicle &vehicle() { return _vehicle; }
    void setBehaviour(Behaviour behaviour) { _behaviour = behaviour; }
    /// A result for one command that overrides the behaviour (for example UNSUPPORTED for a reset).
    void setCommandResult(uint16_t command, int result) { _results[command] = result; }
    /// Heartbeats every intervalMs (0 stops them). A camera without heartbeats is never found.
    void setHeartbeatInterval(int intervalMs);

    mavlink_camera_information_t &information() { return _information; }
    mavlink_camera_settings_t &settings() { return _settings; }
    mavlink_storage_information_t &storage() { return _storage; }
    mavlink_camera_capture_status_t &captureStatus() { return _captureStatus; }
    QList<mavlink_video_stream_information_t> &streams() { return _streams; }
    float &hfov() { return _hfov; }
    /// Fills the information of a camera called "model" by "vendor" with the given capability flags.
    void setIdentity(const char *vendor, const char *model, uint32_t flags, uint16_t width = 1920, uint16_t height = 1080);
    /// One stream record; the count field of all records follows the list.
    void addStream(const char *name, const char *uri, bool thermal, uint8_t type = VIDEO_STREAM_TYPE_RTSP);

    const QList<LoggedCommand> &log() const { return _log; }
    int count(uint16_t command) const;
    /// Message requests (MAV_CMD_REQUEST_MESSAGE) for one message id.
    int requestCount(uint32_t msgid) const;
    LoggedCommand last(uint16_t command) const;
    void clearLog() { _log.clear(); }

    void sendHeartbeat();
    void sendInformation();
    void sendSettings();
    void sendStorage();
    void sendCaptureStatus();
    void sendStreamInformation(uint8_t streamId);
    void sendFovStatus();
    void sendRaw(uint32_t msgid, const QByteArray &payload);

signals:
    void commandReceived(uint16_t command);

private:
    ScriptedVehicleCamera(ScriptedVehicle &vehicle, uint8_t componentId);
    void _handleCommand(const mavlink_message_t &message);
    bool _provide(uint32_t msgid, float param2);
    void _ack(const mavlink_message_t &request, uint16_t command, int result);
    template<typename Encoder, typename Payload>
    void _send(Encoder &&encode, const Payload &payload)
    {
        mavlink_message_t message{};
        encode(_vehicle.options().systemId, _componentId, _vehicle.channel(), &message, &payload);
        _vehicle.sendMessage(message);
    }

    ScriptedVehicle &_vehicle;
    uint8_t _componentId;
    Behaviour _behaviour = Behaviour::Answer;
    QHash<uint16_t, int> _results;
    QTimer *_heartbeatTimer = nullptr;
    QElapsedTimer _clock;
    QList<LoggedCommand> _log;

    mavlink_camera_information_t _information{};
    mavlink_camera_settings_t _settings{};
    mavlink_storage_information_t _storage{};
    mavlink_camera_capture_status_t _captureStatus{};
    QList<mavlink_video_stream_information_t> _streams;
    float _hfov = 90.0f;
};
