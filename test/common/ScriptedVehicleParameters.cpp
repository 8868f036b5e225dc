/*
 * Plays the vehicle's side of the MAVLink parameter protocol against one ordered list of
 * parameters. The constructor registers three handlers: a list request starts a timer that streams
 * the list, a read answers a single entry, and a write changes the stored value and then echoes
 * it. Answers leave through _sendValue, which encodes the value and numbers the entry among the
 * listed ones; the hash answer has its own sender. Positions in _params and indices on the wire
 * differ as soon as a name is in unlisted, so _wireIndex and _atWireIndex translate between them.
 * The public switches and sets are read when a message arrives or a timer fires, so a change to
 * them takes effect in the middle of a run.
 */
#include "ScriptedVehicleParameters.h"

#include "ParameterPackFile.h"

#include "MOXCrc32.h"

#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>

#include <cstring>
#include <tuple>
#include <utility>

// Calling this again for the same vehicle returns the object made the first time, so the handlers
// are registered once and tests share the same counters and parameters. The vehicle is the QObject
// parent and owns the result.
ScriptedVehicleParameters *ScriptedVehicleParameters::install(ScriptedVehicle &vehicle)
{
    if (auto *existing = vehicle.findChild<ScriptedVehicleParameters *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new ScriptedVehicleParameters(vehicle);
}

ScriptedVehicleParameters::ScriptedVehicleParameters(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
{
    // The target system on the wire has 8 bits, so a vehicle whose id is above 255 is addressed as
    // 255. Component 0 (MAV_COMP_ID_ALL) addresses every component.
    const auto forMe = [](ScriptedVehicle &v, uint8_t targetSystem, uint8_t targetComponent) {
        return (targetSystem == std::min<uint32_t>(v.options().systemId, 255))
               && ((targetComponent == MAV_COMP_ID_ALL) || (targetComponent == v.options().componentId));
    };
    vehicle.addHandler(MAVLINK_MSG_ID_PARAM_REQUEST_LIST, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_param_request_list_t in;
        mavlink_msg_param_request_list_decode(&message, &in);
        // Checked before the counter: a silent vehicle, or a request meant for another one, leaves
        // listRequests unchanged. The other two handlers keep the same order.
        if (silent || !forMe(v, in.target_system, in.target_component)) {
            return;
        }
        ++listRequests;
        // Streamed in small bursts from the event loop, as a vehicle on a link would.
        auto *index = new int(0);
        // Every list request gets its own timer and position, so two requests close together give
        // two full, interleaved streams. The first value goes out after one interval, not from
        // inside the handler.
        auto *timer = new QTimer(this);
        (void) connect(timer, &QTimer::timeout, this, [this, index, timer]() {
            // Entries that are skipped use up their place in the burst too. With 50 parameters and
            // a burst of 20, the ticks cover 20, 20 and 10 entries. The count is read anew on each
            // pass, so a parameter added while the stream runs is still reached.
            for (int burst = 0; burst < listBurst && *index < _params.count(); ++burst, ++*index) {
                // dropOnce and neverSend hold positions in _params, not wire indices. The remove
                // comes first because it both tests and uses up the entry: the next list download
                // sends that value.
                if (dropOnce.remove(*index) || neverSend.contains(*index) || !_listed(*index)) {
                    continue;
                }
                _sendValue(*index);
            }
            // Tested in the tick that sends the last value, so no empty tick follows; an empty
            // list ends at the first tick. The timer is inside its own signal here, hence
            // deleteLater rather than a direct delete.
            if (*index >= _params.count()) {
                timer->stop();
                timer->deleteLater();
                delete index;
            }
        });
        timer->start(listIntervalMs);
    });
    vehicle.addHandler(MAVLINK_MSG_ID_PARAM_REQUEST_READ, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_param_request_read_t in;
        mavlink_msg_param_request_read_decode(&message, &in);
        if (silent || !forMe(v, in.target_system, in.target_component)) {
            return;
        }
        ++readRequests;
        // An index of 0 or more takes precedence and the name is then ignored; -1 asks by name.
        if (in.param_index >= 0) {
            // The index is recorded as it came over the wire, before any drop, so readIndices also
            // shows the reads that went unanswered. dropReadAnswerOnce is matched against this
            // wire index as well.
            readIndices.append(in.param_index);
            if (dropReadAnswerOnce.remove(in.param_index)) {
                return;
            }
            // The wire index counts listed parameters only, so it has to be translated before it
            // is compared with neverSend, which holds positions. An index past the end gives -1
            // and no answer.
            const int i = _atWireIndex(in.param_index);
            if ((i >= 0) && !neverSend.contains(i)) {
                _sendValue(i);
                if (repeatReadAnswers) {
                    _sendValue(i);
                }
            }
            return;
        }
        // param_id has 16 bytes and no terminator when the name fills it; the 17th byte here stays
        // zero and ends the string.
        char name[17] = {};
        std::memcpy(name, in.param_id, 16);
        readNames.append(QString::fromLatin1(name));
        // Comes before the search because "_HASH_CHECK" is computed and not an entry of the list.
        // With answersHashCheck off, the name goes through the ordinary search and normally finds
        // nothing, so no answer is sent.
        if (v.isPX4() && answersHashCheck && (QLatin1String(name) == QLatin1String("_HASH_CHECK"))) {
            _sendHashCheck();
            return;
        }
        // The search does not look at unlisted: a hidden parameter is still answered by name, and
        // _sendValue then reports it under index 65535.
        for (int i = 0; i < _params.count(); ++i) {
            if ((_params.at(i).name == QLatin1String(name)) && !neverSend.contains(i)) {
                _sendValue(i);
                return;
            }
        }
    });
    vehicle.addHandler(MAVLINK_MSG_ID_PARAM_SET, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_param_set_t in;
        mavlink_msg_param_set_decode(&message, &in);
        if (silent || !forMe(v, in.target_system, in.target_component)) {
            return;
        }
        ++setRequests;
        char name[17] = {};
        std::memcpy(name, in.param_id, 16);
        // Recorded before the switches below are looked at, so receivedSets holds ignored and
        // refused writes and unknown names too. The value is the raw float from the wire, before
        // _decode.
        receivedSets.append(ReceivedSet{QString::fromLatin1(name), static_cast<MAV_PARAM_TYPE>(in.param_type), in.param_value});
        if (ignoreSets) {
            return;
        }
        for (int i = 0; i < _params.count(); ++i) {
            if (_params.at(i).name == QLatin1String(name)) {
                // The refusal has to come before the assignment: the answer is then the old value,
                // in the form of a normal echo.
                if (refuseSets) {
                    _sendValue(i);  // the unchanged value: the write is refused
                    return;
                }
                // The stored type decides how the float is read; the type in the message is only
                // recorded.
                _params[i].value = _decode(_params.at(i).type, in.param_value);
                // The groups are updated before the echo, so the count in the echo already
                // includes members this write has switched on. Turning on a group of three raises
                // the reported count by 3 in that same message.
                if (_enabledGroups.contains(_params.at(i).name)) {
                    _updateEnabledGroups();
                }
                // The value is kept beside the index because a later write may change the
                // parameter before the echo is released.
                if (holdEchoes) {
                    _heldEchoes.append(qMakePair(i, _params.at(i).value));
                    return;
                }
                _sendValue(i);  // the echo confirms the write
                // Has to follow the echo: the station first sees its own value confirmed, and a
                // later read returns the clamped one.
                if (const auto clamped = clampAfterEcho.constFind(_params.at(i).name); clamped != clampAfterEcho.cend()) {
                    _params[i].value = clamped.value();
                }
                return;
            }
        }
    });
}

// Replacing an entry in place keeps its position, so indices held in dropOnce, neverSend or
// _heldEchoes still point at the same parameter. The given value becomes the default as well.
void ScriptedVehicleParameters::addParameter(const QString &name, MAV_PARAM_TYPE type, const QVariant &value)
{
    // A firmware has each name once: adding a name again gives it the new type and value.
    for (Param &param : _params) {
        if (param.name == name) {
            param = Param{name, type, value, value};
            return;
        }
    }
    _params.append(Param{name, type, value, value});
}

QByteArray ScriptedVehicleParameters::packFile(bool withDefaults) const
{
    QList<ParameterPackFile::Record> records;
    for (const Param &param : _params) {
        ParameterPackFile::Record record;
        record.name = param.name;
        // The switch maps to four pack types; a type without its own case, such as UINT8, is
        // packed as a 32-bit integer.
        switch (param.type) {
        case MAV_PARAM_TYPE_INT8: record.type = ParameterPackFile::PackTypeInt8; break;
        case MAV_PARAM_TYPE_INT16: record.type = ParameterPackFile::PackTypeInt16; break;
        case MAV_PARAM_TYPE_REAL32: record.type = ParameterPackFile::PackTypeFloat; break;
        default: record.type = ParameterPackFile::PackTypeInt32; break;
        }
        record.value = param.value;
        record.defaultValue = param.defaultValue;
        records.append(record);
    }
    return ParameterPackFile::build(records, withDefaults);
}

int ScriptedVehicleParameters::addParameterFile(const QString &path)
{
    QFile file(path);
    // -1 tells an unreadable file from a readable one without parameters, which gives 0.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return -1;
    }
    int read = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // The fields are tab-separated: vehicle id, component id, name, value, type. The two ids
        // are not used. "1, 1, WPNAV_SPEED, 1000, 9" with tabs between the fields adds WPNAV_SPEED
        // as REAL32 (type 9) with 1000.0.
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 5) {
            continue;
        }
        const auto type = static_cast<MAV_PARAM_TYPE>(fields.at(4).toInt());
        const bool real = (type == MAV_PARAM_TYPE_REAL32) || (type == MAV_PARAM_TYPE_REAL64);
        const QVariant value = real ? QVariant(fields.at(3).toFloat()) : QVariant(fields.at(3).toInt());
        addParameter(fields.at(2), type, value);
        // Counts lines taken in, not new entries: a name that occurs twice counts twice but is
        // stored once.
        ++read;
    }
    return read;
}

void ScriptedVehicleParameters::addDefaultParameters(int count)
{
    if (_vehicle.isPX4()) {
        addParameter(QStringLiteral("MAV_SYS_ID"), MAV_PARAM_TYPE_INT32, static_cast<int>(_vehicle.options().systemId));
        addParameter(QStringLiteral("COM_DISARM_LAND"), MAV_PARAM_TYPE_REAL32, 2.0f);
        addParameter(QStringLiteral("MPC_XY_VEL_MAX"), MAV_PARAM_TYPE_REAL32, 12.0f);
        addParameter(QStringLiteral("SYS_AUTOSTART"), MAV_PARAM_TYPE_INT32, 4001);
        addParameter(QStringLiteral("SYS_AUTOCONFIG"), MAV_PARAM_TYPE_INT32, 0);
        // The main failsafe actions (RC loss: Return, data link loss: disabled, low battery: warning),
        // so the failsafe page has rows to show. Eight named parameters in all: a count of 8 or more
        // still gives exactly that many.
        addParameter(QStringLiteral("NAV_RCL_ACT"), MAV_PARAM_TYPE_INT32, 2);
        addParameter(QStringLiteral("NAV_DLL_ACT"), MAV_PARAM_TYPE_INT32, 0);
        addParameter(QStringLiteral("COM_LOW_BAT_ACT"), MAV_PARAM_TYPE_INT32, 0);
    } else {
        addParameter(QStringLiteral("SYSID_THISMAV"), MAV_PARAM_TYPE_INT16, static_cast<int>(_vehicle.options().systemId));
        addParameter(QStringLiteral("DISARM_DELAY"), MAV_PARAM_TYPE_INT8, 10);
        addParameter(QStringLiteral("WPNAV_SPEED"), MAV_PARAM_TYPE_REAL32, 1000.0f);
        addParameter(QStringLiteral("FRAME_CLASS"), MAV_PARAM_TYPE_INT8, 1);
        if (_vehicle.isArduPilot()) {
            // Every ArduPilot vehicle has the first battery monitor (analog voltage and current, as
            // a flight controller with a power module is set) and the stick mapping at its
            // defaults. Nine named parameters in all: a count of 9 or more still gives exactly that many.
            addParameter(QStringLiteral("BATT_MONITOR"), MAV_PARAM_TYPE_INT8, 4);
            addParameter(QStringLiteral("RCMAP_ROLL"), MAV_PARAM_TYPE_INT8, 1);
            addParameter(QStringLiteral("RCMAP_PITCH"), MAV_PARAM_TYPE_INT8, 2);
            addParameter(QStringLiteral("RCMAP_THROTTLE"), MAV_PARAM_TYPE_INT8, 3);
            addParameter(QStringLiteral("RCMAP_YAW"), MAV_PARAM_TYPE_INT8, 4);
        }
    }
    // Filling starts at the current size, so parameters added earlier count towards the total and
    // no entry is removed when there are more. On an empty PX4 vehicle with count 50, the eight
    // named ones are followed by TEST_P008 (REAL32, 4.0) to TEST_P049 (INT32, 343).
    for (int i = static_cast<int>(_params.count()); i < count; ++i) {
        addParameter(QStringLiteral("TEST_P%1").arg(i, 3, 10, QLatin1Char('0')), (i % 2) ? MAV_PARAM_TYPE_INT32 : MAV_PARAM_TYPE_REAL32,
                     (i % 2) ? QVariant(i * 7) : QVariant(i * 0.5f));
    }
}

QVariant ScriptedVehicleParameters::value(const QString &name) const
{
    for (const Param &param : _params) {
        if (param.name == name) {
            return param.value;
        }
    }
    return QVariant();
}

void ScriptedVehicleParameters::setValue(const QString &name, const QVariant &value)
{
    for (Param &param : _params) {
        if (param.name == name) {
            param.value = value;
        }
    }
}

// ArduPilot values are converted as numbers: 4001 travels as 4001.0f, and integers beyond 24 bits
// may be rounded. Otherwise the integer's bits are placed in the float, so 4001 travels as the bit
// pattern 0x00000FA1, which is no meaningful number when read as a float. _decode is the
// counterpart and has to follow the same choice.
float ScriptedVehicleParameters::_encode(const Param &param) const
{
    if (param.type == MAV_PARAM_TYPE_REAL32 || _vehicle.isArduPilot()) {
        return param.value.toFloat();
    }
    // Byte-wise: the integer's bytes in the float field.
    union {
        float f;
        int32_t i32;
        uint32_t u32;
    } bytes;
    // Clears all four bytes first, so no bit of the float is left undefined whichever member is
    // written.
    bytes.u32 = 0;
    switch (param.type) {
    case MAV_PARAM_TYPE_UINT8:
    case MAV_PARAM_TYPE_UINT16:
    case MAV_PARAM_TYPE_UINT32: bytes.u32 = param.value.toUInt(); break;
    default: bytes.i32 = param.value.toInt(); break;
    }
    // For INT8 the value -1 would otherwise fill all four bytes with 0xFF; the cast to the
    // unsigned type leaves 0x000000FF.
    if (param.type == MAV_PARAM_TYPE_INT8 || param.type == MAV_PARAM_TYPE_INT16) {
        // Sign-extended small types are sent with only their own bytes.
        const int32_t v = param.value.toInt();
        bytes.u32 = (param.type == MAV_PARAM_TYPE_INT8) ? static_cast<uint8_t>(v) : static_cast<uint16_t>(v);
    }
    return bytes.f;
}

// Reverses _encode. On ArduPilot the conversion to int drops the fraction, so 3.7 written to an
// integer parameter is stored as 3.
QVariant ScriptedVehicleParameters::_decode(MAV_PARAM_TYPE type, float wire) const
{
    if (type == MAV_PARAM_TYPE_REAL32 || _vehicle.isArduPilot()) {
        return (type == MAV_PARAM_TYPE_REAL32) ? QVariant(wire) : QVariant(static_cast<int>(wire));
    }
    union {
        float f;
        int8_t i8;
        int16_t i16;
        int32_t i32;
        uint32_t u32;
    } bytes;
    bytes.f = wire;
    switch (type) {
    // Reading only the small member brings the sign back: from 0x000000FF the low byte gives -1 on
    // a little-endian host, where reading i32 would give 255.
    case MAV_PARAM_TYPE_INT8: return static_cast<int>(bytes.i8);
    case MAV_PARAM_TYPE_INT16: return static_cast<int>(bytes.i16);
    case MAV_PARAM_TYPE_UINT8:
    case MAV_PARAM_TYPE_UINT16:
    case MAV_PARAM_TYPE_UINT32: return bytes.u32;
    default: return bytes.i32;
    }
}

void ScriptedVehicleParameters::releaseHeldEchoes()
{
    // The list is emptied before the first send, so releasing again sends nothing twice.
    const QList<QPair<int, QVariant>> held = std::exchange(_heldEchoes, {});
    // The stored value is swapped out for the time of one send because _sendValue reads it from
    // _params. After writes of 5 and then 7 to one parameter, the echoes say 5 and 7, and the
    // parameter is still 7 afterwards.
    for (const auto &[index, value] : held) {
        // Each echo carries the value its own write set, as the vehicle sent it then.
        const QVariant current = std::exchange(_params[index].value, value);
        _sendValue(index);
        _params[index].value = current;
    }
}

void ScriptedVehicleParameters::_sendValue(int index)
{
    const Param &param = _params.at(index);
    char name[16] = {};
    // Cut to the 16 bytes of the wire field, which also keeps the memcpy inside the buffer. A
    // shorter name is padded with zeros; one of exactly 16 characters has no terminator.
    const QByteArray bytes = param.name.toLatin1().left(16);
    std::memcpy(name, bytes.constData(), static_cast<size_t>(bytes.size()));
    const float wire = _encode(param);
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_param_value_pack_chan(s, c, ch, m, name, wire, static_cast<uint8_t>(param.type), static_cast<uint16_t>(_listedCount()),
                                                 static_cast<uint16_t>(_wireIndex(index)));
    });
}

bool ScriptedVehicleParameters::_listed(int index) const
{
    return !unlisted.contains(_params.at(index).name);
}

// Position among the listed parameters. With A, B, C and B unlisted, A is 0, B is 65535 and C is
// 1, while the reported count is 2. Hiding or showing a name therefore shifts the index of every
// listed parameter after it.
int ScriptedVehicleParameters::_wireIndex(int index) const
{
    if (!_listed(index)) {
        return 65535;
    }
    int wire = 0;
    for (int i = 0; i < index; ++i) {
        wire += _listed(i) ? 1 : 0;
    }
    return wire;
}

// The inverse of _wireIndex for listed parameters: in the example of A, B, C with B unlisted, wire
// index 1 gives position 2.
int ScriptedVehicleParameters::_atWireIndex(int wireIndex) const
{
    // One walk over the parameters: a read by index is answered within microseconds, as a
    // firmware answers it, however long the list.
    int wire = 0;
    for (int i = 0; i < _params.count(); ++i) {
        if (!_listed(i)) {
            continue;
        }
        if (wire == wireIndex) {
            return i;
        }
        ++wire;
    }
    return -1;
}

int ScriptedVehicleParameters::_listedCount() const
{
    int count = 0;
    for (int i = 0; i < _params.count(); ++i) {
        count += _listed(i) ? 1 : 0;
    }
    return count;
}

// Adding a group again under the same name replaces its members. The state is applied at once, so
// the enabling parameter should already have its value: a missing one reads as 0 and hides the
// members.
void ScriptedVehicleParameters::addEnabledGroup(const QString &enableName, const QStringList &members)
{
    _enabledGroups.insert(enableName, members);
    _updateEnabledGroups();
}

// Works out every group again from the current values and edits the public unlisted set. Names
// that belong to no group are left alone, so a test can hide others by hand.
void ScriptedVehicleParameters::_updateEnabledGroups()
{
    for (auto it = _enabledGroups.cbegin(); it != _enabledGroups.cend(); ++it) {
        const bool off = (value(it.key()).toDouble() == 0.0);
        for (const QString &member : it.value()) {
            if (off) {
                unlisted.insert(member);
            } else {
                unlisted.remove(member);
            }
        }
    }
}

void ScriptedVehicleParameters::addArduPilotGnssParameters(bool installed)
{
    // GPS_TYPE 1: auto-detected; the second receiver is off unless fitted.
    addParameter(QStringLiteral("GPS_TYPE"), MAV_PARAM_TYPE_INT8, 1);
    addParameter(QStringLiteral("GPS_TYPE2"), MAV_PARAM_TYPE_INT8, installed ? 1 : 0);
    const QStringList axes = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    // Antenna offsets in metres from the IMU (X forward, Y right, Z down).
    const float measured[2][3] = {{0.12f, 0.0f, -0.08f}, {-0.12f, 0.0f, -0.08f}};
    for (int receiver = 1; receiver <= 2; ++receiver) {
        for (int axis = 0; axis < 3; ++axis) {
            addParameter(QStringLiteral("GPS_POS%1_").arg(receiver) + axes.at(axis), MAV_PARAM_TYPE_REAL32,
                         installed ? measured[receiver - 1][axis] : 0.0f);
        }
    }
    // Moving baseline: 0 relative to the other receiver, 1 a custom baseline (its offsets).
    for (int receiver = 1; receiver <= 2; ++receiver) {
        const QString mode = QStringLiteral("GPS_MB%1_TYPE").arg(receiver);
        // With a second receiver only the first baseline is custom, so GPS_MB1_OFS_X, Y and Z are
        // listed and those of GPS_MB2 are not. Of the 16 parameters added here, 13 are then
        // listed; without it 10 are.
        addParameter(mode, MAV_PARAM_TYPE_INT8, (installed && (receiver == 1)) ? 1 : 0);
        QStringList offsets;
        for (const QString &axis : axes) {
            offsets.append(QStringLiteral("GPS_MB%1_OFS_").arg(receiver) + axis);
            addParameter(offsets.last(), MAV_PARAM_TYPE_REAL32, 0.0f);
        }
        // Comes after the mode has been added, because the group reads the mode's value to decide
        // whether its offsets are listed.
        addEnabledGroup(mode, offsets);
    }
}

void ScriptedVehicleParameters::addArduPilotMountParameters(bool mavlinkGimbal)
{
    // MNT1_TYPE 6: a gimbal speaking the MAVLink gimbal protocol v2.
    addParameter(QStringLiteral("MNT1_TYPE"), MAV_PARAM_TYPE_INT8, mavlinkGimbal ? 6 : 0);
    addParameter(QStringLiteral("MNT2_TYPE"), MAV_PARAM_TYPE_INT8, 0);
    if (!mavlinkGimbal) {
        return;
    }
    // The firmware's defaults: RC targeting as the default mode, angle (not rate) control from
    // the sticks, the axis limits in degrees, positions (roll X, pitch Y, yaw Z) at zero.
    const QList<std::tuple<const char *, MAV_PARAM_TYPE, QVariant>> mount = {
        {"MNT1_DEFLT_MODE", MAV_PARAM_TYPE_INT8, 3},    {"MNT1_RC_RATE", MAV_PARAM_TYPE_INT16, 0},
        {"MNT1_ROLL_MIN", MAV_PARAM_TYPE_INT16, -30},   {"MNT1_ROLL_MAX", MAV_PARAM_TYPE_INT16, 30},
        {"MNT1_PITCH_MIN", MAV_PARAM_TYPE_INT16, -90},  {"MNT1_PITCH_MAX", MAV_PARAM_TYPE_INT16, 20},
        {"MNT1_YAW_MIN", MAV_PARAM_TYPE_INT16, -180},   {"MNT1_YAW_MAX", MAV_PARAM_TYPE_INT16, 180},
        {"MNT1_RETRACT_X", MAV_PARAM_TYPE_REAL32, 0.0f}, {"MNT1_RETRACT_Y", MAV_PARAM_TYPE_REAL32, 0.0f},
        {"MNT1_RETRACT_Z", MAV_PARAM_TYPE_REAL32, 0.0f}, {"MNT1_NEUTRAL_X", MAV_PARAM_TYPE_REAL32, 0.0f},
        {"MNT1_NEUTRAL_Y", MAV_PARAM_TYPE_REAL32, 0.0f}, {"MNT1_NEUTRAL_Z", MAV_PARAM_TYPE_REAL32, 0.0f},
        {"MNT1_LEAD_RLL", MAV_PARAM_TYPE_REAL32, 0.0f},  {"MNT1_LEAD_PTCH", MAV_PARAM_TYPE_REAL32, 0.0f},
        {"MNT1_SYSID_DFLT", MAV_PARAM_TYPE_INT8, 0},    {"MNT1_DEVID", MAV_PARAM_TYPE_INT32, 0},
        {"MNT1_OPTIONS", MAV_PARAM_TYPE_INT8, 0}};
    for (const auto &[name, type, value] : mount) {
        addParameter(QString::fromLatin1(name), type, value);
    }
}

// Unlisted names are left out, so switching a group on or off changes the hash even when no other
// value does.
uint32_t ScriptedVehicleParameters::hashCheckValue() const
{
    // PX4 hashes its parameters in name order: each name, then the value's bytes.
    QMap<QString, const Param *> byName;
    for (const Param &param : _params) {
        if (!unlisted.contains(param.name)) {
            byName.insert(param.name, &param);
        }
    }
    uint32_t crc = 0;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        const QByteArray name = it.key().toLatin1();
        // Name and value run on without terminator or separator, and one crc is carried through
        // all parameters. SYS_AUTOSTART as INT32 4001 adds 13 name bytes and then A1 0F 00 00.
        crc = MOXCrc32::updateRaw(crc, name.constData(), static_cast<size_t>(name.size()));
        char bytes[4] = {};
        if (it.value()->type == MAV_PARAM_TYPE_REAL32) {
            const float f = it.value()->value.toFloat();
            uint32_t raw = 0;
            std::memcpy(&raw, &f, sizeof(raw));
            qToLittleEndian<uint32_t>(raw, bytes);
        } else {
            qToLittleEndian<int32_t>(it.value()->value.toInt(), bytes);
        }
        // Small types add only their own bytes. The little-endian layout puts those first, so an
        // INT16 of -2 adds FE FF.
        size_t size = 4;
        if ((it.value()->type == MAV_PARAM_TYPE_INT8) || (it.value()->type == MAV_PARAM_TYPE_UINT8)) {
            size = 1;
        } else if ((it.value()->type == MAV_PARAM_TYPE_INT16) || (it.value()->type == MAV_PARAM_TYPE_UINT16)) {
            size = 2;
        }
        crc = MOXCrc32::updateRaw(crc, bytes, size);
    }
    return crc;
}

// The hash goes out as UINT32 bits in the float field, unconverted, since a float could not hold
// all 32 bits as a number. Index 65535 marks it as no member of the list, while the count is still
// that of the listed parameters.
void ScriptedVehicleParameters::_sendHashCheck()
{
    char name[16] = {};
    std::memcpy(name, "_HASH_CHECK", 11);
    union {
        float f;
        uint32_t u32;
    } bytes;
    bytes.u32 = hashCheckValue();
    const float wire = bytes.f;
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_param_value_pack_chan(s, c, ch, m, name, wire, MAV_PARAM_TYPE_UINT32, static_cast<uint16_t>(_listedCount()), 65535);
    });
}
