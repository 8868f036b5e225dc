/*
 * Plays a MAVLink camera whose state is the protocol's own message structs: commands edit them,
 * and the send methods encode whatever they hold at that moment. One handler takes incoming
 * commands and filters, logs and signals them, then applies a scripted result or behaviour, and
 * only after that carries them out. A command that changes a setting does so before its
 * acknowledgement, while requested data follows the acknowledgement. Tests can edit the same
 * structs through the reference accessors, and the next send shows the change.
 */
#include "ScriptedVehicleCamera.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <cstring>

ScriptedVehicleCamera *ScriptedVehicleCamera::install(ScriptedVehicle &vehicle, uint8_t componentId)
{
    // The constructor makes the vehicle the QObject parent, so the caller must not delete the
    // result or use it after the vehicle is gone. No existing camera is looked for: two cameras on
    // one vehicle need different component ids, or both answer the same commands.
    return new ScriptedVehicleCamera(vehicle, componentId);
}

ScriptedVehicleCamera::ScriptedVehicleCamera(ScriptedVehicle &vehicle, uint8_t componentId)
    : QObject(&vehicle)
    , _vehicle(vehicle)
    , _componentId(componentId)
{
    // Started before the handler is registered, because every log entry takes its time from this
    // clock.
    _clock.start();
    setIdentity("Aerivon", "Test Camera", CAMERA_CAP_FLAGS_CAPTURE_VIDEO | CAMERA_CAP_FLAGS_CAPTURE_IMAGE | CAMERA_CAP_FLAGS_HAS_MODES
                                               | CAMERA_CAP_FLAGS_HAS_BASIC_ZOOM | CAMERA_CAP_FLAGS_HAS_BASIC_FOCUS);
    _settings.mode_id = CAMERA_MODE_IMAGE;
    _settings.zoomLevel = 1.0f;
    _settings.focusLevel = 0.0f;
    _storage.storage_id = 1;
    _storage.storage_count = 1;
    _storage.status = STORAGE_STATUS_READY;
    // The three figures agree (2000 used + 30000 available = 32000 total), and the capture status
    // repeats the available one. A test that changes the free space has to set it in both structs.
    _storage.total_capacity = 32000.0f;
    _storage.used_capacity = 2000.0f;
    _storage.available_capacity = 30000.0f;
    _captureStatus.available_capacity = 30000.0f;

    _heartbeatTimer = new QTimer(this);
    (void) connect(_heartbeatTimer, &QTimer::timeout, this, &ScriptedVehicleCamera::sendHeartbeat);
    // This starts the timer, so the first heartbeat goes out one second after installation, not at
    // once.
    setHeartbeatInterval(1000);

    vehicle.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [this](ScriptedVehicle &, const mavlink_message_t &message) { _handleCommand(message); });
}

void ScriptedVehicleCamera::setHeartbeatInterval(int intervalMs)
{
    // Zero needs its own branch because a QTimer started with 0 fires on every pass of the event
    // loop instead of stopping. With a positive interval a running timer is restarted.
    if (intervalMs <= 0) {
        _heartbeatTimer->stop();
        return;
    }
    _heartbeatTimer->start(intervalMs);
}

void ScriptedVehicleCamera::setIdentity(const char *vendor, const char *model, uint32_t flags, uint16_t width, uint16_t height)
{
    // Clearing first removes the tail of a longer earlier name. The fields are fixed width and
    // zero padded: "Test Camera" takes 11 bytes and the rest stay zero, while a name that fills
    // the field is cut there and has no terminator.
    std::memset(_information.vendor_name, 0, sizeof(_information.vendor_name));
    std::memset(_information.model_name, 0, sizeof(_information.model_name));
    std::memcpy(_information.vendor_name, vendor, std::min(std::strlen(vendor), sizeof(_information.vendor_name)));
    std::memcpy(_information.model_name, model, std::min(std::strlen(model), sizeof(_information.model_name)));
    _information.flags = flags;
    _information.resolution_h = width;
    _information.resolution_v = height;
    _information.firmware_version = 0x00030201;
    _information.focal_length = 4.5f;
    _information.sensor_size_h = 6.17f;
    _information.sensor_size_v = 4.55f;
}

void ScriptedVehicleCamera::addStream(const char *name, const char *uri, bool thermal, uint8_t type)
{
    mavlink_video_stream_information_t stream{};
    // Ids start at 1 because the size is read before the append. Id 0 must stay free:
    // sendStreamInformation and the streaming commands take it as all streams.
    stream.stream_id = static_cast<uint8_t>(_streams.count() + 1);
    stream.type = type;
    stream.flags = VIDEO_STREAM_STATUS_FLAGS_RUNNING | (thermal ? VIDEO_STREAM_STATUS_FLAGS_THERMAL : 0);
    stream.framerate = 30.0f;
    stream.resolution_h = thermal ? 640 : 1920;
    stream.resolution_v = thermal ? 512 : 1080;
    stream.bitrate = 4000000;
    stream.hfov = thermal ? 50 : 90;
    stream.encoding = VIDEO_STREAM_ENCODING_H264;
    // The struct starts zeroed and one byte is held back, so a name or address that is too long is
    // cut but still terminated.
    std::strncpy(stream.name, name, sizeof(stream.name) - 1);
    std::strncpy(stream.uri, uri, sizeof(stream.uri) - 1);
    _streams.append(stream);
    // Each record carries the total, so the earlier ones are updated too: adding a third stream
    // sets 3 in all three. Changing the list directly through streams() skips this step.
    for (mavlink_video_stream_information_t &each : _streams) {
        each.count = static_cast<uint8_t>(_streams.count());
    }
}

int ScriptedVehicleCamera::count(uint16_t command) const
{
    // Ignored and refused commands count as well, since logging comes before the behaviour is
    // looked at.
    return static_cast<int>(std::count_if(_log.cbegin(), _log.cend(), [command](const LoggedCommand &c) { return c.command == command; }));
}

int ScriptedVehicleCamera::requestCount(uint32_t msgid) const
{
    // The message id travels as a float, which holds MAVLink's 24-bit ids exactly, so 259.0f
    // compares equal to 259. Requests made with the dedicated commands, such as
    // MAV_CMD_REQUEST_CAMERA_SETTINGS, are not included; count() finds those.
    return static_cast<int>(std::count_if(_log.cbegin(), _log.cend(), [msgid](const LoggedCommand &c) {
        return (c.command == MAV_CMD_REQUEST_MESSAGE) && (static_cast<uint32_t>(c.params[0]) == msgid);
    }));
}

ScriptedVehicleCamera::LoggedCommand ScriptedVehicleCamera::last(uint16_t command) const
{
    for (auto it = _log.crbegin(); it != _log.crend(); ++it) {
        if (it->command == command) {
            return *it;
        }
    }
    // A command that never arrived gives an entry with command 0 and time 0, so check count() or
    // the command field before relying on the parameters.
    return LoggedCommand{};
}

void ScriptedVehicleCamera::sendHeartbeat()
{
    mavlink_heartbeat_t heartbeat{};
    heartbeat.type = MAV_TYPE_CAMERA;
    // MAVLink's value for a component that is not a flight controller, which keeps the camera from
    // being taken for a second autopilot.
    heartbeat.autopilot = MAV_AUTOPILOT_INVALID;
    heartbeat.system_status = MAV_STATE_ACTIVE;
    heartbeat.mavlink_version = 3;
    _send(mavlink_msg_heartbeat_encode_chan, heartbeat);
}

void ScriptedVehicleCamera::sendInformation()
{
    _send(mavlink_msg_camera_information_encode_chan, _information);
}

void ScriptedVehicleCamera::sendSettings()
{
    _send(mavlink_msg_camera_settings_encode_chan, _settings);
}

void ScriptedVehicleCamera::sendStorage()
{
    _send(mavlink_msg_storage_information_encode_chan, _storage);
}

void ScriptedVehicleCamera::sendCaptureStatus()
{
    _send(mavlink_msg_camera_capture_status_encode_chan, _captureStatus);
    // A single photo is done once its status has been reported.
    if (_captureStatus.image_status == 1) {
        // The report just sent still had status 1 and the old count; the next one has status 0 and
        // a count one higher. Any call of this method finishes the photo, also one made by a test.
        // Status 2 is left alone and adds no image.
        _captureStatus.image_status = 0;
        _captureStatus.image_count++;
    }
}

void ScriptedVehicleCamera::sendStreamInformation(uint8_t streamId)
{
    for (const mavlink_video_stream_information_t &stream : std::as_const(_streams)) {
        // An id that no stream has sends nothing.
        if ((streamId == 0) || (stream.stream_id == streamId)) {
            _send(mavlink_msg_video_stream_information_encode_chan, stream);
        }
    }
}

void ScriptedVehicleCamera::sendFovStatus()
{
    mavlink_camera_fov_status_t fov{};
    fov.hfov = _hfov;
    // The default horizontal 90 degrees gives 50.625 vertically.
    fov.vfov = _hfov * 9.0f / 16.0f;
    // INT32_MAX is MAVLink's mark for an unknown coordinate, so only the angles carry information.
    fov.lat_camera = INT32_MAX;
    fov.lon_camera = INT32_MAX;
    fov.lat_image = INT32_MAX;
    fov.lon_image = INT32_MAX;
    _send(mavlink_msg_camera_fov_status_encode_chan, fov);
}

void ScriptedVehicleCamera::sendRaw(uint32_t msgid, const QByteArray &payload)
{
    // The table entry supplies the message's extra checksum byte, without which the receiver would
    // discard the message. An id missing from the table sends nothing.
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msgid);
    if (!entry) {
        return;
    }
    mavlink_message_t message{};
    const uint8_t length = static_cast<uint8_t>(std::min<qsizetype>(payload.size(), MAVLINK_MAX_PAYLOAD_LEN));
    // The payload is copied as it is, so it must already be in wire order. The cap of 255 bytes
    // keeps the length within its one byte and the copy within the message.
    std::memcpy(_MAV_PAYLOAD_NON_CONST(&message), payload.constData(), length);
    message.msgid = msgid;
    (void) mavlink_finalize_message_chan(&message, static_cast<uint8_t>(std::min<uint32_t>(_vehicle.options().systemId, 255)), _componentId,
                                         _vehicle.channel(), length, length, entry->crc_extra);
    _vehicle.sendMessage(message);
}

void ScriptedVehicleCamera::_ack(const mavlink_message_t &request, uint16_t command, int result)
{
    // Addressed to the system and component that sent the request, so that the station can match
    // the answer to its own command.
    mavlink_message_t message{};
    (void) mavlink_msg_command_ack_pack_chan(_vehicle.options().systemId, _componentId, _vehicle.channel(), &message, command,
                                             static_cast<uint8_t>(result), 0, 0, request.sysid, request.compid);
    _vehicle.sendMessage(message);
}

// Returns whether something was sent. A message added here also has to be added to the list in
// _handleCommand, which otherwise answers the request as unsupported before this is reached.
bool ScriptedVehicleCamera::_provide(uint32_t msgid, float param2)
{
    switch (msgid) {
    case MAVLINK_MSG_ID_CAMERA_INFORMATION:
        sendInformation();
        return true;
    case MAVLINK_MSG_ID_CAMERA_SETTINGS:
        sendSettings();
        return true;
    case MAVLINK_MSG_ID_STORAGE_INFORMATION:
        sendStorage();
        return true;
    case MAVLINK_MSG_ID_CAMERA_CAPTURE_STATUS:
        sendCaptureStatus();
        return true;
    case MAVLINK_MSG_ID_VIDEO_STREAM_INFORMATION:
        if (_streams.isEmpty()) {
            return false;
        }
        sendStreamInformation(static_cast<uint8_t>(param2));
        return true;
    case MAVLINK_MSG_ID_CAMERA_FOV_STATUS:
        sendFovStatus();
        return true;
    default:
        return false;
    }
}

void ScriptedVehicleCamera::_handleCommand(const mavlink_message_t &message)
{
    mavlink_command_long_t in;
    mavlink_msg_command_long_decode(&message, &in);
    // The command must name this component exactly; anything else leaves no trace in the log.
    if (in.target_component != _componentId) {
        return;
    }
    LoggedCommand logged;
    logged.atMs = _clock.elapsed();
    logged.command = in.command;
    const float params[7] = {in.param1, in.param2, in.param3, in.param4, in.param5, in.param6, in.param7};
    std::copy(std::begin(params), std::end(params), std::begin(logged.params));
    logged.confirmation = in.confirmation;
    _log.append(logged);
    // The entry is already in the log, but nothing has been answered yet. A directly connected
    // slot can therefore still change the behaviour or the result for this very command.
    emit commandReceived(in.command);

    // A set result wins over every behaviour and replaces the action too: with ACCEPTED set for
    // MAV_CMD_SET_CAMERA_MODE the station gets its acknowledgement, but mode_id stays as it was.
    if (_results.contains(in.command)) {
        _ack(message, in.command, _results.value(in.command));
        return;
    }
    if (_behaviour == Behaviour::Silent) {
        return;
    }
    if (_behaviour == Behaviour::Refuse) {
        _ack(message, in.command, MAV_RESULT_DENIED);
        return;
    }

    // Passing nullptr makes an empty function, so only the acknowledgement is sent. The callback
    // runs before this returns, which is why it may refer to the local command.
    const auto acceptThen = [&](const std::function<void()> &after) {
        _ack(message, in.command, MAV_RESULT_ACCEPTED);
        if (after) {
            after();
        }
    };
    switch (in.command) {
    case MAV_CMD_REQUEST_MESSAGE: {
        const uint32_t msgid = static_cast<uint32_t>(in.param1);
        static const QList<uint32_t> provided = {MAVLINK_MSG_ID_CAMERA_INFORMATION, MAVLINK_MSG_ID_CAMERA_SETTINGS,
                                                 MAVLINK_MSG_ID_STORAGE_INFORMATION, MAVLINK_MSG_ID_CAMERA_CAPTURE_STATUS,
                                                 MAVLINK_MSG_ID_CAMERA_FOV_STATUS};
        // Decided before acknowledging, because ACCEPTED promises that the message follows. Stream
        // information counts only once a stream has been added.
        const bool canProvide = provided.contains(msgid) || ((msgid == MAVLINK_MSG_ID_VIDEO_STREAM_INFORMATION) && !_streams.isEmpty());
        if (!canProvide) {
            _ack(message, in.command, MAV_RESULT_UNSUPPORTED);
            return;
        }
        _ack(message, in.command, MAV_RESULT_ACCEPTED);
        (void) _provide(msgid, in.param2);
        return;
    }
    case MAV_CMD_REQUEST_CAMERA_INFORMATION:
        acceptThen([this]() { sendInformation(); });
        return;
    case MAV_CMD_REQUEST_CAMERA_SETTINGS:
        acceptThen([this]() { sendSettings(); });
        return;
    case MAV_CMD_REQUEST_STORAGE_INFORMATION:
        acceptThen([this]() { sendStorage(); });
        return;
    case MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS:
        acceptThen([this]() { sendCaptureStatus(); });
        return;
    case MAV_CMD_REQUEST_VIDEO_STREAM_INFORMATION:
        // Unlike the MAV_CMD_REQUEST_MESSAGE form, this one is accepted even without streams, and
        // then nothing follows.
        acceptThen([this, &in]() { sendStreamInformation(static_cast<uint8_t>(in.param1)); });
        return;
    case MAV_CMD_SET_CAMERA_MODE:
        // Only the acknowledgement goes out; the station has to request the settings to see the
        // new mode.
        _settings.mode_id = static_cast<uint8_t>(in.param2);
        acceptThen(nullptr);
        return;
    case MAV_CMD_IMAGE_START_CAPTURE:
        // param3 is the number of images: 1 gives status 1, which the next status report clears,
        // while 0 (no limit) or 5 gives status 2, which stays through the reports.
        _captureStatus.image_status = (in.param3 == 1.0f) ? 1 : 2;
        _captureStatus.image_interval = in.param2;
        acceptThen(nullptr);
        return;
    case MAV_CMD_IMAGE_STOP_CAPTURE:
        _captureStatus.image_status = 0;
        _captureStatus.image_interval = 0;
        acceptThen(nullptr);
        return;
    case MAV_CMD_VIDEO_START_CAPTURE:
        _captureStatus.video_status = 1;
        // A fixed non-zero time; no clock advances it while recording.
        _captureStatus.recording_time_ms = 1;
        acceptThen(nullptr);
        return;
    case MAV_CMD_VIDEO_STOP_CAPTURE:
        _captureStatus.video_status = 0;
        _captureStatus.recording_time_ms = 0;
        acceptThen(nullptr);
        return;
    case MAV_CMD_SET_CAMERA_ZOOM:
        // A range value is stored as given, a step is added and held within 0 to 100: from 1.0 a
        // step of -1 gives 0, and another leaves it there. Other zoom types are accepted without
        // effect.
        if (static_cast<int>(in.param1) == ZOOM_TYPE_RANGE) {
            _settings.zoomLevel = in.param2;
        } else if (static_cast<int>(in.param1) == ZOOM_TYPE_STEP) {
            _settings.zoomLevel = std::clamp(_settings.zoomLevel + in.param2, 0.0f, 100.0f);
        }
        acceptThen(nullptr);
        return;
    case MAV_CMD_SET_CAMERA_FOCUS:
        if (static_cast<int>(in.param1) == FOCUS_TYPE_RANGE) {
            _settings.focusLevel = in.param2;
        }
        acceptThen(nullptr);
        return;
    case MAV_CMD_VIDEO_START_STREAMING:
    case MAV_CMD_VIDEO_STOP_STREAMING:
        for (mavlink_video_stream_information_t &stream : _streams) {
            // Only the running bit changes, so a thermal stream stays marked as thermal. An
            // unknown id changes no stream but is still accepted.
            if ((in.param1 == 0) || (stream.stream_id == static_cast<uint8_t>(in.param1))) {
                stream.flags = (in.command == MAV_CMD_VIDEO_START_STREAMING) ? (stream.flags | VIDEO_STREAM_STATUS_FLAGS_RUNNING)
                                                                              : (stream.flags & ~VIDEO_STREAM_STATUS_FLAGS_RUNNING);
            }
        }
        acceptThen(nullptr);
        return;
    // Accepted without touching any state: after a format the storage still reports its used
    // capacity, and after a reset the settings remain.
    case MAV_CMD_RESET_CAMERA_SETTINGS:
    case MAV_CMD_STORAGE_FORMAT:
    case MAV_CMD_CAMERA_TRACK_POINT:
    case MAV_CMD_CAMERA_TRACK_RECTANGLE:
    case MAV_CMD_CAMERA_STOP_TRACKING:
    case MAV_CMD_SET_MESSAGE_INTERVAL:
        acceptThen(nullptr);
        return;
    default:
        _ack(message, in.command, MAV_RESULT_UNSUPPORTED);
        return;
    }
}
