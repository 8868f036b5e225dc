/*
 * Plays the vehicle's side of the MAVLink mission protocol over one item list per mission type.
 * For a download it answers a list request with a count and then each item by its sequence number.
 * For an upload the station's count opens a transfer in which the vehicle requests one item at a
 * time, repeats a request on a timer, and replaces the stored list once the last item is in. The
 * handlers consult a shared set of faults that drop, duplicate, reject or falsify messages, and
 * they count what arrives. The remaining methods fill the same lists directly, without a transfer.
 */
#include "ScriptedVehicleMission.h"

#include "MOXCrc32.h"

#include <QtCore/QtEndian>
#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>
#include <cstring>

ScriptedVehicleMission *ScriptedVehicleMission::install(ScriptedVehicle &vehicle)
{
    // Installing twice yields the same object, so stored plans, counters and faults are kept.
    if (auto *existing = vehicle.findChild<ScriptedVehicleMission *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new ScriptedVehicleMission(vehicle);
}

ScriptedVehicleMission::ScriptedVehicleMission(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
{
    _uploadTimer.setInterval(1000);
    (void) connect(&_uploadTimer, &QTimer::timeout, this, [this]() {
        // Ticks one to five repeat the request. The sixth, about six seconds after the last
        // progress, drops the upload without an ack and leaves the stored plan as it was.
        if (++_uploadRetries > 5) {
            _uploadTimer.stop();
            _uploadType = -1;
            return;
        }
        _requestUploadItem();
    });

    // The system id option can exceed 255 but the target field has 8 bits, so the id is capped
    // before comparing: a vehicle with id 300 answers to 255.
    const auto forMe = [](ScriptedVehicle &v, uint8_t targetSystem) { return targetSystem == std::min<uint32_t>(v.options().systemId, 255); };

    // ---- download ----
    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_REQUEST_LIST, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_request_list_t in;
        mavlink_msg_mission_request_list_decode(&message, &in);
        if (!forMe(v, in.target_system)) {
            return;
        }
        // Counted ahead of the drop fault, so a test sees the requests that went unanswered as
        // well. The other handlers count in the same order.
        ++listRequests;
        if (faults.dropListRequests > 0) {
            --faults.dropListRequests;
            return;
        }
        // Two misleading counts of 77 go out once, ahead of the real one: the first is addressed
        // to system 99, the second to the requester but for another mission type (type 2 wraps
        // round to 0).
        if (faults.foreignCount) {
            faults.foreignCount = false;
            v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
                (void) mavlink_msg_mission_count_pack_chan(s, c, ch, m, 99, MAV_COMP_ID_MISSIONPLANNER, 77, in.mission_type, 0);
            });
            v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
                (void) mavlink_msg_mission_count_pack_chan(s, c, ch, m, message.sysid, message.compid, 77,
                                                           static_cast<uint8_t>((in.mission_type + 1) % 3), 0);
            });
        }
        // The offset falsifies the announced number while the list stays as it is. With 3 items
        // and an offset of 1 the station hears 4, and its request for item 3 is then refused
        // below.
        const uint16_t count = static_cast<uint16_t>(_items.value(in.mission_type).count() + faults.countOffset);
        v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_mission_count_pack_chan(s, c, ch, m, message.sysid, message.compid, count, in.mission_type,
                                                       planId(static_cast<MAV_MISSION_TYPE>(in.mission_type)));
        });
    });
    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_REQUEST_INT, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_request_int_t in;
        mavlink_msg_mission_request_int_decode(&message, &in);
        if (!forMe(v, in.target_system)) {
            return;
        }
        ++itemRequests;
        if (faults.dropItemRequests > 0) {
            --faults.dropItemRequests;
            return;
        }
        const QList<mavlink_mission_item_int_t> &list = _items[in.mission_type];
        uint16_t seq = in.seq;
        // Shifted before the range check: with 3 items, a request for 1 is answered with item 2,
        // and a request for 2 becomes 3 and ends in an invalid sequence ack.
        if (faults.wrongSeqItems > 0) {
            --faults.wrongSeqItems;
            seq = static_cast<uint16_t>(seq + 1);
        }
        if (seq >= list.count()) {
            _sendAck(in.mission_type, MAV_MISSION_INVALID_SEQUENCE, message.sysid, message.compid);
            return;
        }
        mavlink_mission_item_int_t item = list.at(seq);
        if (v.isArduPilot() && (in.mission_type == MAV_MISSION_TYPE_MISSION) && (seq == 0)) {
            // ArduPilot keeps home in item 0 and answers with the current home, its altitude
            // above mean sea level, whatever was uploaded there.
            item = homeItem(v);
        }
        // The stored item carries the addressing of its upload, or zeros if it was built here, so
        // this copy is readdressed to whoever asked.
        item.target_system = static_cast<uint8_t>(std::min<uint32_t>(message.sysid, 255));
        item.target_component = static_cast<uint8_t>(message.compid);
        item.seq = seq;
        item.mission_type = in.mission_type;
        const int copies = (faults.duplicateItems > 0) ? 2 : 1;
        if (faults.duplicateItems > 0) {
            --faults.duplicateItems;
        }
        for (int i = 0; i < copies; i++) {
            v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) { (void) mavlink_msg_mission_item_int_encode_chan(s, c, ch, m, &item); });
        }
    });
    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_ACK, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_ack_t in;
        mavlink_msg_mission_ack_decode(&message, &in);
        if (forMe(v, in.target_system)) {
            ++acksReceived;
        }
    });

    // ---- upload: the station announces the count; the vehicle pulls the items ----
    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_COUNT, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_count_t in;
        mavlink_msg_mission_count_decode(&message, &in);
        if (!forMe(v, in.target_system)) {
            return;
        }
        ++countsReceived;
        if (faults.dropCounts > 0) {
            --faults.dropCounts;
            return;
        }
        // A new count replaces an upload in progress and also forgets the last finished one, so a
        // late repeat of that one's last item is no longer acknowledged.
        _completedType = -1;
        _uploadType = in.mission_type;
        _uploadCount = in.count;
        _uploadItems.clear();
        _uploadRetries = 0;
        // The station gets neither a request nor an ack. The flag is not reset here, so later
        // counts meet the same silence.
        if (faults.neverRequest) {
            _uploadType = -1;
            return;
        }
        // An empty plan has no item to pull, so the list is cleared and acknowledged at once. The
        // clearing comes first because the ack carries an id computed from the stored list.
        if (_uploadCount == 0) {
            _items[_uploadType].clear();
            if (_uploadType == MAV_MISSION_TYPE_MISSION) {
                _flight->missionChanged();
            }
            _sendAck(in.mission_type, MAV_MISSION_ACCEPTED);
            _uploadType = -1;
            return;
        }
        // Asks once for the item after the last, such as item 3 of a 3-item plan. An answer to it
        // would be ignored as out of turn, and the timer requests the proper item a second later.
        if (faults.requestPastEnd) {
            faults.requestPastEnd = false;
            v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
                (void) mavlink_msg_mission_request_int_pack_chan(s, c, ch, m, message.sysid, message.compid, in.count, in.mission_type);
            });
            _uploadTimer.start();
            return;
        }
        _requestUploadItem();
        _uploadTimer.start();
    });
    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_ITEM_INT, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_item_int_t in;
        mavlink_msg_mission_item_int_decode(&message, &in);
        if (!forMe(v, in.target_system) || (in.current == 2)) {
            return;  // current 2 is a guided target, not part of an upload
        }
        if ((_uploadType < 0) && (in.mission_type == _completedType) && (in.seq == _completedLastSeq)) {
            // The station did not hear the final ack and sent the last item again.
            if (faults.dropFinalAcks > 0) {
                --faults.dropFinalAcks;
                return;
            }
            _sendAck(in.mission_type, MAV_MISSION_ACCEPTED);
            return;
        }
        // Accepts just the item now being waited for. The second answer to a duplicated request
        // falls out here, and so does an item that arrives with no upload open, since -1 matches
        // no mission type.
        if ((in.mission_type != _uploadType) || (in.seq != _nextUploadSeq())) {
            return;
        }
        // Recorded before the faults below, so an item that is dropped and then sent again appears
        // twice.
        uploadedItems.append(in);
        // Nothing is requested here after a drop. The retry timer is still running and asks for
        // the same item again.
        if (faults.dropUploadItems > 0) {
            --faults.dropUploadItems;
            return;
        }
        if (in.seq == faults.rejectSeq) {
            faults.rejectSeq = -1;
            _uploadTimer.stop();
            // The type is copied before the reset because -1 would be cast to 255, which is
            // MAV_MISSION_TYPE_ALL. The partial upload is abandoned and the stored plan is not
            // touched.
            const uint8_t type = static_cast<uint8_t>(_uploadType);
            _uploadType = -1;
            _sendAck(type, static_cast<uint8_t>(faults.rejectResult));
            return;
        }
        _uploadItems.insert(in.seq, in);
        // Progress resets the retry count, so the limit applies to each item and not to the whole
        // upload.
        _uploadRetries = 0;
        if (_uploadItems.count() < _uploadCount) {
            _requestUploadItem();
            _uploadTimer.start();
            return;
        }
        _uploadTimer.stop();
        // Items are read back by sequence number, so an upload pulled in reverse is also stored in
        // ascending order. No number can be missing, because items were accepted strictly in turn.
        QList<mavlink_mission_item_int_t> stored;
        for (int seq = 0; seq < _uploadCount; seq++) {
            stored.append(_uploadItems.value(seq));
        }
        // The old plan stays in force up to this point, so an interrupted upload never leaves half
        // a plan. The flight is told afterwards, when the new list is in place.
        _items[_uploadType] = stored;
        if (_uploadType == MAV_MISSION_TYPE_MISSION) {
            _flight->missionChanged();
        }
        const uint8_t type = static_cast<uint8_t>(_uploadType);
        _uploadType = -1;
        // Remembered so that a repeat of the last item can be acknowledged again without storing
        // the plan twice.
        _completedType = type;
        _completedLastSeq = _uploadCount - 1;
        // Two error acks precede the real one, once: one addressed to system 99, one to the
        // station for another mission type. Neither concerns this upload.
        if (faults.foreignAcks) {
            faults.foreignAcks = false;
            _sendAck(type, MAV_MISSION_ERROR, 99);
            _sendAck(static_cast<uint8_t>((type + 1) % 3), MAV_MISSION_ERROR);
        }
        // The plan is already stored at this point, although the station does not hear of it.
        if (faults.dropFinalAcks > 0) {
            --faults.dropFinalAcks;
            return;
        }
        _sendAck(type, MAV_MISSION_ACCEPTED);
    });

    // ---- clear ----
    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_CLEAR_ALL, [this, forMe](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_clear_all_t in;
        mavlink_msg_mission_clear_all_decode(&message, &in);
        if (!forMe(v, in.target_system)) {
            return;
        }
        ++clearAllReceived;
        if (faults.dropClearAll > 0) {
            --faults.dropClearAll;
            return;
        }
        // A value of 0 or more is the result to refuse with. The plans are kept, and the setting
        // is not reset here.
        if (faults.rejectClearAll >= 0) {
            _sendAck(in.mission_type, static_cast<uint8_t>(faults.rejectClearAll));
            return;
        }
        if (in.mission_type == MAV_MISSION_TYPE_ALL) {
            _items.clear();
        } else {
            _items[in.mission_type].clear();
        }
        if ((in.mission_type == MAV_MISSION_TYPE_ALL) || (in.mission_type == MAV_MISSION_TYPE_MISSION)) {
            _flight->missionChanged();
        }
        _sendAck(in.mission_type, MAV_MISSION_ACCEPTED);
    });

    // The handlers use _flight when a message arrives and not while they are registered, so it may
    // be created last, but it must exist before the first message is handled.
    _flight = new ScriptedVehicleMissionFlight(vehicle, *this);
}

// With 1 of 4 items received, the next is 1 in normal order and 2 in reverse. The result is
// meaningful only while items are missing: with all 4 in, it would be 4 or -1.
int ScriptedVehicleMission::_nextUploadSeq() const
{
    const int received = static_cast<int>(_uploadItems.count());
    return faults.reverseOrder ? (_uploadCount - 1 - received) : received;
}

// A targetSystem of 0 stands for the vehicle's current station. An accepted ack for a single type
// carries that list's plan id, so callers must change the list before they call this. Errors and
// acks for all types carry 0.
void ScriptedVehicleMission::_sendAck(uint8_t type, uint8_t result, uint32_t targetSystem, uint8_t targetComponent)
{
    const uint32_t station = (targetSystem != 0) ? targetSystem : _vehicle.stationSystemId();
    const uint32_t id = (result == MAV_MISSION_ACCEPTED) && (type != MAV_MISSION_TYPE_ALL) ? planId(static_cast<MAV_MISSION_TYPE>(type)) : 0;
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_mission_ack_pack_chan(s, c, ch, m, static_cast<uint8_t>(std::min<uint32_t>(station, 255)), targetComponent, result, type, id);
    });
}

// Derives the item from what has been received so far, so the timer can call it repeatedly and get
// the same request until that item is stored. _uploadType must name an open upload.
void ScriptedVehicleMission::_requestUploadItem()
{
    const uint16_t seq = static_cast<uint16_t>(_nextUploadSeq());
    const uint32_t station = _vehicle.stationSystemId();
    const uint8_t type = static_cast<uint8_t>(_uploadType);
    const int copies = (faults.duplicateRequests > 0) ? 2 : 1;
    if (faults.duplicateRequests > 0) {
        --faults.duplicateRequests;
    }
    for (int i = 0; i < copies; i++) {
        _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_mission_request_int_pack_chan(s, c, ch, m, static_cast<uint8_t>(std::min<uint32_t>(station, 255)),
                                                             MAV_COMP_ID_MISSIONPLANNER, seq, type);
        });
    }
}

// Identifies a plan by its content: sequence numbers and addressing are left out, so they do not
// affect the id. ArduPilot's item 0 is skipped too, so a list with nothing but home counts as no
// plan, and a moved home does not change the id.
uint32_t ScriptedVehicleMission::planId(MAV_MISSION_TYPE type) const
{
    const QList<mavlink_mission_item_int_t> list = _items.value(type);
    const int first = (_vehicle.isArduPilot() && (type == MAV_MISSION_TYPE_MISSION)) ? 1 : 0;
    if (list.size() <= first) {
        return 0;
    }
    // What the plan is made of, item by item, little-endian: command, frame, the four parameters,
    // the position and whether the item continues by itself.
    QByteArray bytes;
    // Appends a value at its own width without padding, 32 bytes per item in all. A different type
    // or order would change the id of every plan.
    const auto put = [&bytes](auto value) {
        const auto little = qToLittleEndian(value);
        bytes.append(reinterpret_cast<const char *>(&little), sizeof(little));
    };
    for (qsizetype i = first; i < list.size(); ++i) {
        const mavlink_mission_item_int_t &item = list.at(i);
        put(item.command);
        put(item.frame);
        // The altitude z follows the four parameters and so precedes x and y. Floats enter as
        // their raw bits, so 0.0 and -0.0 give different ids.
        for (const float param : {item.param1, item.param2, item.param3, item.param4, item.z}) {
            uint32_t raw = 0;
            std::memcpy(&raw, &param, sizeof(raw));
            put(raw);
        }
        put(item.x);
        put(item.y);
        put(item.autocontinue);
    }
    const uint32_t crc = MOXCrc32::standard(bytes);
    return (crc != 0) ? crc : 1;  // 0 means "no plan"
}

// Builds home from the vehicle's current state on each call. Addressing and sequence number stay
// zero for the caller to fill in.
mavlink_mission_item_int_t ScriptedVehicleMission::homeItem(ScriptedVehicle &vehicle)
{
    mavlink_mission_item_int_t item{};
    item.frame = MAV_FRAME_GLOBAL;
    item.command = MAV_CMD_NAV_WAYPOINT;
    item.autocontinue = 1;
    item.x = static_cast<int32_t>(ScriptedVehicle::kHomeLatitude * 1e7);
    item.y = static_cast<int32_t>(ScriptedVehicle::kHomeLongitude * 1e7);
    item.z = static_cast<float>(vehicle.flightState().homeAltitudeAmsl);
    item.mission_type = MAV_MISSION_TYPE_MISSION;
    return item;
}

void ScriptedVehicleMission::addWaypoints(int count)
{
    // Item n 55 m north and 23 m east of the vehicle per n.
    _addItems(count, [](int leg) { return QPointF(0.0005 * leg, 0.0003 * leg); });
}

void ScriptedVehicleMission::addSurvey(int count)
{
    constexpr double kSpacingM = 40.0;
    constexpr double kMetresPerDegree = 111320.0;
    // The grid is as near to square as the count allows: 10 items give a root of 3.16 and so 4
    // columns.
    const int columns = std::max(1, int(std::ceil(std::sqrt(double(count)))));
    // A degree of longitude shrinks with the cosine of the latitude, so the step is widened to
    // keep 40 m on the ground.
    const double degreesEast = kSpacingM / (kMetresPerDegree * std::cos(qDegreesToRadians(_vehicle.flightState().latitude)));
    // Leg n (from 1) is waypoint n - 1 of the grid, rows from 40 m north of the vehicle.
    _addItems(count, [columns, degreesEast](int leg) {
        // Leg 0 occurs when the list starts with neither a home nor a takeoff. It is held at the
        // first grid point instead of going negative.
        const int waypoint = std::max(0, leg - 1);
        const int row = waypoint / columns;
        // Odd rows run backwards, so the path turns at the row's end instead of flying back
        // across. With 4 columns, waypoint 3 is in column 3 of row 0 and waypoint 4 in column 3 of
        // row 1.
        const int column = (row % 2) ? (columns - 1 - waypoint % columns) : (waypoint % columns);
        return QPointF((row + 1) * kSpacingM / kMetresPerDegree, column * degreesEast);
    });
}

void ScriptedVehicleMission::_addItems(int count, const std::function<QPointF(int)> &offsetOfLeg)
{
    // As a planner makes a mission for the vehicle: ArduPilot's Home first; then, for an aircraft,
    // the takeoff where the vehicle stands (a VTOL's vertical); then the waypoints, leg n at
    // offsetOfLeg(n) (degrees north and east) from the vehicle.
    const ScriptedVehicle::FlightState &f = _vehicle.flightState();
    const uint8_t type = _vehicle.options().mavType;
    const bool aircraft = (type != MAV_TYPE_GROUND_ROVER) && (type != MAV_TYPE_SURFACE_BOAT) && (type != MAV_TYPE_SUBMARINE);
    const bool vtol = (type >= MAV_TYPE_VTOL_TAILSITTER_DUOROTOR) && (type <= MAV_TYPE_VTOL_RESERVED5);
    // The count includes home and takeoff. Four items on an ArduPilot copter are home, takeoff and
    // legs 2 and 3; on an ArduPilot rover they are home and legs 1 to 3.
    const int takeoffSeq = _vehicle.isArduPilot() ? 1 : 0;
    QList<mavlink_mission_item_int_t> &list = _items[MAV_MISSION_TYPE_MISSION];
    for (int i = 0; i < count; ++i) {
        // Numbering goes on from the items already stored, so a second call extends the mission
        // and adds no second home or takeoff.
        const int seq = static_cast<int>(list.count());
        mavlink_mission_item_int_t item{};
        if (seq < takeoffSeq) {
            item = homeItem(_vehicle);
        } else {
            const bool takeoff = aircraft && (seq == takeoffSeq);
            const QPointF offset = takeoff ? QPointF() : offsetOfLeg(seq);
            item.frame = MAV_FRAME_GLOBAL_RELATIVE_ALT_INT;
            item.command = !takeoff ? MAV_CMD_NAV_WAYPOINT : (vtol ? MAV_CMD_NAV_VTOL_TAKEOFF : MAV_CMD_NAV_TAKEOFF);
            item.autocontinue = 1;
            // The offset's x is degrees north and its y degrees east. Positions are stored as
            // degrees times 1e7.
            item.x = static_cast<int32_t>((f.latitude + offset.x()) * 1e7);
            item.y = static_cast<int32_t>((f.longitude + offset.y()) * 1e7);
            item.z = 30.0f;
            item.mission_type = MAV_MISSION_TYPE_MISSION;
        }
        item.seq = static_cast<uint16_t>(seq);
        list.append(item);
    }
}

// Replaces the fence with a regular polygon 500 m around the vehicle. The first vertex lies due
// north and the rest follow clockwise, so 4 vertices are north, east, south and west. With 0 the
// fence is just cleared.
void ScriptedVehicleMission::setFencePolygon(int vertices)
{
    const ScriptedVehicle::FlightState &f = _vehicle.flightState();
    constexpr double radiusM = 500.0;
    constexpr double metresPerDegree = 111320.0;
    const double lonScale = std::cos(qDegreesToRadians(f.latitude));
    QList<mavlink_mission_item_int_t> &list = _items[MAV_MISSION_TYPE_FENCE];
    list.clear();
    for (int i = 0; i < vertices; ++i) {
        const double angle = 2.0 * M_PI * i / vertices;
        mavlink_mission_item_int_t item{};
        item.frame = MAV_FRAME_GLOBAL;
        item.command = MAV_CMD_NAV_FENCE_POLYGON_VERTEX_INCLUSION;
        // Each vertex carries the size of the whole polygon, which is how MAVLink tells which
        // vertices belong together.
        item.param1 = static_cast<float>(vertices);
        item.x = static_cast<int32_t>((f.latitude + radiusM * std::cos(angle) / metresPerDegree) * 1e7);
        item.y = static_cast<int32_t>((f.longitude + radiusM * std::sin(angle) / (metresPerDegree * lonScale)) * 1e7);
        item.mission_type = MAV_MISSION_TYPE_FENCE;
        item.seq = static_cast<uint16_t>(i);
        list.append(item);
    }
}

// Replaces the rally points with rows of 50 that run east, each new row one step further north.
// Point 0 is one step east of the vehicle, and point 50 is one step north of point 0.
void ScriptedVehicleMission::setRallyPoints(int count)
{
    const ScriptedVehicle::FlightState &f = _vehicle.flightState();
    constexpr int perRow = 50;
    constexpr double stepDegrees = 0.0009;  // about 100 m
    QList<mavlink_mission_item_int_t> &list = _items[MAV_MISSION_TYPE_RALLY];
    list.clear();
    for (int i = 0; i < count; ++i) {
        mavlink_mission_item_int_t item{};
        item.frame = MAV_FRAME_GLOBAL_RELATIVE_ALT_INT;
        item.command = MAV_CMD_NAV_RALLY_POINT;
        item.x = static_cast<int32_t>((f.latitude + stepDegrees * (i / perRow)) * 1e7);
        // The 1 keeps the first column off the vehicle's own position. The step is the same in
        // degrees both ways, so the spacing to the east narrows with latitude.
        item.y = static_cast<int32_t>((f.longitude + stepDegrees * (1 + i % perRow)) * 1e7);
        item.z = 40.0f;
        item.mission_type = MAV_MISSION_TYPE_RALLY;
        item.seq = static_cast<uint16_t>(i);
        list.append(item);
    }
}
