/*
 * Holds an ordered list of camera parameters as raw value bytes and serves it over the extended
 * parameter messages. The three handlers share one path: check the component, log, signal, then
 * answer or stay silent. A parameter's place in the list is its param_index, and answers leave
 * through the camera's sendRaw, so they carry the camera's component id. The length of a stored
 * number decides how much of a later write is kept, so parameters have to be set up at their
 * proper width first.
 */
#include "ScriptedVehicleCameraParams.h"

#include <QtCore/QTimer>

#include "CameraDefinition.h"
#include "FactMetaData.h"
#include "MOXCameraParamIO.h"

#include <algorithm>
#include <cstring>

namespace {

// The sizes of param_id and param_value in these messages. The helpers below get bare pointers and
// rely on the fields having exactly these sizes.
constexpr int kIdBytes = 16;
constexpr int kValueBytes = 128;

QString idText(const char *field)
{
    // An id of the full 16 characters has no terminator, so the search finds nothing and all 16
    // bytes are taken.
    const void *end = std::memchr(field, 0, kIdBytes);
    return QString::fromUtf8(field, end ? static_cast<const char *>(end) - field : kIdBytes);
}

void writeId(const QString &name, char *field)
{
    std::memset(field, 0, kIdBytes);
    // The cut is made in bytes. A longer name goes out shortened, and a request using that short
    // form no longer matches the stored name, so keep names within 16 bytes.
    const QByteArray bytes = name.toUtf8().left(kIdBytes);
    std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void writeValue(const QByteArray &value, char *field)
{
    // Clears the whole field so that a short value is zero padded: a 4-byte number leaves 124 zero
    // bytes.
    std::memset(field, 0, kValueBytes);
    std::memcpy(field, value.constData(), static_cast<size_t>(std::min<qsizetype>(value.size(), kValueBytes)));
}

// Works without an encoder because MAVLink's generated structs are packed with their fields in
// wire order, which on a little-endian host is the payload itself.
template<typename Payload>
QByteArray payloadBytes(const Payload &payload)
{
    return QByteArray(reinterpret_cast<const char *>(&payload), sizeof(Payload));
}

} // namespace

ScriptedVehicleCameraParams *ScriptedVehicleCameraParams::install(ScriptedVehicleCamera &camera)
{
    return new ScriptedVehicleCameraParams(camera);
}

ScriptedVehicleCameraParams::ScriptedVehicleCameraParams(ScriptedVehicleCamera &camera)
    : QObject(&camera)
    , _camera(camera)
{
    // Log times count from here, not from the camera's installation, so they are not directly
    // comparable with those in the camera's log.
    _clock.start();
    ScriptedVehicle &vehicle = camera.vehicle();
    vehicle.addHandler(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_LIST, [this](ScriptedVehicle &, const mavlink_message_t &message) { _handleList(message); });
    vehicle.addHandler(MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ, [this](ScriptedVehicle &, const mavlink_message_t &message) { _handleRead(message); });
    vehicle.addHandler(MAVLINK_MSG_ID_PARAM_EXT_SET, [this](ScriptedVehicle &, const mavlink_message_t &message) { _handleSet(message); });
}

void ScriptedVehicleCameraParams::setParameter(const QString &name, uint8_t type, const QByteArray &value)
{
    const int index = _indexOf(name);
    Parameter parameter{name, type, value.left(kValueBytes)};
    if (index < 0) {
        _parameters.append(parameter);
    } else {
        // Replacing in place keeps the parameter's index. The station is not told of the change;
        // sendValue does that.
        _parameters[index] = parameter;
    }
}

int ScriptedVehicleCameraParams::addDefinitionDefaults(const QByteArray &definitionXml)
{
    CameraDefinition definition;
    (void) definition.parse(definitionXml);
    int added = 0;
    for (const CameraDefinition::Parameter &parameter : definition.parameters()) {
        bool unknown = false;
        const FactMetaData::ValueType_t type = FactMetaData::stringToType(parameter.type, unknown);
        // Settings of an unknown type are left out and not counted, so the result can be lower
        // than the number in the definition.
        if (unknown) {
            continue;
        }
        FactMetaData metaData(type, parameter.name);
        QVariant typed;
        QString error;
        // A default that cannot be converted is treated like a missing one, so the setting still
        // appears in lists and reads.
        if (!parameter.hasDefault || !metaData.convertAndValidateRaw(parameter.defaultValue, true, typed, error)) {
            typed = (type == FactMetaData::valueTypeString || type == FactMetaData::valueTypeCustom) ? QVariant(QString()) : QVariant(0);
        }
        QByteArray bytes;
        (void) MOXCameraParamIO::encodeValue(type, typed, bytes);
        setParameter(parameter.name, MOXCameraParamIO::mavParamTypeFor(type), bytes);
        // Replaced parameters count too: a name that is already in the list raises the number
        // without making the list longer.
        added++;
    }
    return added;
}

QByteArray ScriptedVehicleCameraParams::value(const QString &name) const
{
    const int index = _indexOf(name);
    // An unknown name and a stored empty value both give an empty array.
    return (index < 0) ? QByteArray() : _parameters.at(index).value;
}

int ScriptedVehicleCameraParams::count(uint32_t msgid, const QString &name) const
{
    return static_cast<int>(std::count_if(_log.cbegin(), _log.cend(), [&](const LoggedRequest &request) {
        // An empty name matches every request with that id, which is how list requests are
        // counted, since they are logged without a name.
        return (request.msgid == msgid) && (name.isEmpty() || (request.name == name));
    }));
}

ScriptedVehicleCameraParams::LoggedRequest ScriptedVehicleCameraParams::lastSet(const QString &name) const
{
    for (auto it = _log.crbegin(); it != _log.crend(); ++it) {
        // Writes are found whether or not they were taken; the entry holds what the station sent,
        // not what was stored. Without a match the returned entry has msgid 0.
        if ((it->msgid == MAVLINK_MSG_ID_PARAM_EXT_SET) && (it->name == name)) {
            return *it;
        }
    }
    return LoggedRequest{};
}

int ScriptedVehicleCameraParams::_indexOf(const QString &name) const
{
    for (int i = 0; i < _parameters.size(); i++) {
        if (_parameters.at(i).name == name) {
            return i;
        }
    }
    return -1;
}

void ScriptedVehicleCameraParams::sendValue(const QString &name, int typeOverride)
{
    // An unknown name sends nothing. Silenced reads are not considered here, so a test can push a
    // value while requests go unanswered.
    const int index = _indexOf(name);
    if (index >= 0) {
        _sendValueAt(index, typeOverride);
    }
}

void ScriptedVehicleCameraParams::_sendValueAt(int index, int typeOverride)
{
    const Parameter &parameter = _parameters.at(index);
    mavlink_param_ext_value_t value{};
    writeId(parameter.name, value.param_id);
    writeValue(parameter.value, value.param_value);
    value.param_type = (typeOverride >= 0) ? static_cast<uint8_t>(typeOverride) : parameter.type;
    // Taken from the list at the time of sending, with the index counted from 0: the last of three
    // parameters carries index 2 and count 3.
    value.param_count = static_cast<uint16_t>(_parameters.size());
    value.param_index = static_cast<uint16_t>(index);
    _camera.sendRaw(MAVLINK_MSG_ID_PARAM_EXT_VALUE, payloadBytes(value));
}

void ScriptedVehicleCameraParams::_ack(const QString &name, uint8_t type, const QByteArray &value, uint8_t result)
{
    mavlink_param_ext_ack_t ack{};
    writeId(name, ack.param_id);
    writeValue(value, ack.param_value);
    ack.param_type = type;
    ack.param_result = result;
    _camera.sendRaw(MAVLINK_MSG_ID_PARAM_EXT_ACK, payloadBytes(ack));
}

void ScriptedVehicleCameraParams::_handleList(const mavlink_message_t &message)
{
    mavlink_param_ext_request_list_t request{};
    mavlink_msg_param_ext_request_list_decode(&message, &request);
    if (request.target_component != _camera.componentId()) {
        return;
    }
    _log.append(LoggedRequest{_clock.elapsed(), message.msgid, QString(), -1, 0, QByteArray(), QByteArray()});
    emit requestReceived(message.msgid);
    if (_readsSilent) {
        return;
    }
    // The values go out back to back, and an empty list sends nothing at all.
    for (int i = 0; i < _parameters.size(); i++) {
        _sendValueAt(i);
    }
}

void ScriptedVehicleCameraParams::_handleRead(const mavlink_message_t &message)
{
    mavlink_param_ext_request_read_t request{};
    mavlink_msg_param_ext_request_read_decode(&message, &request);
    if (request.target_component != _camera.componentId()) {
        return;
    }
    const QString name = idText(request.param_id);
    // The raw id is kept beside the decoded name so that a test can check the padding, which
    // idText drops.
    _log.append(LoggedRequest{_clock.elapsed(), message.msgid, name, request.param_index, 0, QByteArray(),
                              QByteArray(request.param_id, kIdBytes)});
    emit requestReceived(message.msgid);
    if (_readsSilent) {
        return;
    }
    // An index of -1 names the parameter by its id; an unknown one gets no answer.
    const int index = (request.param_index == -1) ? _indexOf(name) : request.param_index;
    // Covers both a name that was not found and an index outside the list: with three parameters,
    // 3 and -2 get no answer.
    if ((index >= 0) && (index < _parameters.size())) {
        _sendValueAt(index);
    }
}

void ScriptedVehicleCameraParams::_handleSet(const mavlink_message_t &message)
{
    mavlink_param_ext_set_t set{};
    mavlink_msg_param_ext_set_decode(&message, &set);
    if (set.target_component != _camera.componentId()) {
        return;
    }
    const QString name = idText(set.param_id);
    // Takes the whole padded field; the width is settled further down. Text ends at its first zero
    // byte, and a number keeps the length of the present value: 4 bytes stored means the first 4
    // are kept, and an empty value keeps 1.
    const QByteArray value(set.param_value, kValueBytes);
    _log.append(LoggedRequest{_clock.elapsed(), message.msgid, name, -1, set.param_type, value, QByteArray(set.param_id, kIdBytes)});
    emit requestReceived(message.msgid);

    const int index = _indexOf(name);
    // A write to an unknown name is logged but not acknowledged.
    if (index < 0) {
        return;
    }
    // An answer set for this name wins over the general one.
    const WriteAnswer answer = _writeAnswers.value(name, _writeAnswer);
    const Parameter current = _parameters.at(index);
    if (answer == WriteAnswer::Silent) {
        return;
    }
    // A write with the wrong type fails even when the answer is Accept or InProgress: a UINT32
    // parameter written as REAL32 gets PARAM_ACK_FAILED. Silent has already returned by then.
    if ((answer == WriteAnswer::Unsupported) || (answer == WriteAnswer::Fail) || (set.param_type != current.type)) {
        // Not taken: the acknowledgement carries the value the parameter keeps.
        const uint8_t result = (answer == WriteAnswer::Unsupported) ? PARAM_ACK_VALUE_UNSUPPORTED : PARAM_ACK_FAILED;
        _ack(name, current.type, current.value, result);
        return;
    }
    // Stored as the camera keeps it: the type's own width for numbers, the text up to its end.
    const QByteArray stored = (current.type == MAV_PARAM_EXT_TYPE_CUSTOM) ? value.left(static_cast<qsizetype>(qstrnlen(set.param_value, kValueBytes)))
                                                                          : value.left(std::max<qsizetype>(current.value.size(), 1));
    // Captures copies because it may run after this handler has returned. It stores before
    // acknowledging, so a read sent on receiving the acknowledgement gets the new value.
    const auto accept = [this, name, stored, type = current.type]() {
        setParameter(name, type, stored);
        _ack(name, type, stored, PARAM_ACK_ACCEPTED);
    };
    if (answer == WriteAnswer::InProgress) {
        _ack(name, current.type, current.value, PARAM_ACK_IN_PROGRESS);
        // Until the 50 ms are over, reads still give the old value. With this object as the
        // context, the call is dropped if the object is destroyed first.
        QTimer::singleShot(50, this, accept);
        return;
    }
    accept();
}
