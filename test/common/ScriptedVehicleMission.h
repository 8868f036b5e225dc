#pragma once

// The mission protocol of the scripted vehicle for mission, geofence and rally points, as the
// MAVLink mission protocol describes the vehicle's side:
//  - download: MISSION_REQUEST_LIST answered by MISSION_COUNT, each MISSION_REQUEST_INT by a
//    MISSION_ITEM_INT (a request past the end by MISSION_ACK INVALID_SEQUENCE), ended by the
//    station's MISSION_ACK;
//  - upload: on MISSION_COUNT the vehicle requests item 0, 1, ... with MISSION_REQUEST_INT,
//    re-requests after a silence, ignores items it did not ask for and ends with MISSION_ACK;
//    a MISSION_COUNT during an upload starts it again; the last item arriving again after the
//    upload is answered with the final MISSION_ACK once more (the station's way of asking for a
//    lost one);
//  - MISSION_CLEAR_ALL answered by MISSION_ACK;
//  - each stored plan has an id (planId) that MISSION_COUNT of a download and the accepting
//    MISSION_ACK of an upload or a clear carry, and MISSION_CURRENT streams all three.
// The vehicle flies the stored mission in its mission mode (flight(), ScriptedVehicleMissionFlight),
// which also keeps the current item.
// A test injects faults through `faults`: lost, duplicated, reordered or foreign messages, a
// rejected item, wrong counts or sequence numbers.

#include "ScriptedVehicle.h"
#include "ScriptedVehicleMissionFlight.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QTimer>

#include <functional>

class ScriptedVehicleMission : public QObject
{
    Q_OBJECT

public:
    static ScriptedVehicleMission *install(ScriptedVehicle &vehicle);

    QList<mavlink_mission_item_int_t> &items(MAV_MISSION_TYPE type) { return _items[type]; }
    ScriptedVehicleMissionFlight *flight() const { return _flight; }
    /// Adds count items to the mission, a simple one around the vehicle as a planner makes it:
    /// on ArduPilot item 0 is Home (a download answers it with homeItem, as the firmware does);
    /// an aircraft's first item after it is a takeoff at 30 m; the rest are waypoints.
    void addWaypoints(int count);
    /// The same items laid out as a survey's: the waypoints on a square grid 40 m apart north
    /// and east of the vehicle, flown row by row, each row the other way (1,000 waypoints cover
    /// about 1.3 km square, 10,000 about 4 km square).
    void addSurvey(int count);
    /// Makes the geofence one inclusion polygon of `vertices` corners on a circle of 500 m around
    /// the vehicle, as a planner stores it (every vertex carries the polygon's vertex count).
    void setFencePolygon(int vertices);
    /// Makes the rally points `count` points 100 m apart in rows east of the vehicle, 40 m up.
    void setRallyPoints(int count);
    /// The id of the stored plan of a type, as the vehicle tells it in MISSION_COUNT, in the
    /// MISSION_ACK of an upload and in MISSION_CURRENT: a CRC-32 of its items (ArduPilot's Home
    /// left out), so that it changes with any change of the plan; 0: no plan of that type.
    uint32_t planId(MAV_MISSION_TYPE type) const;
    /// ArduPilot's item 0: the current home, frame GLOBAL, altitude above mean sea level.
    static mavlink_mission_item_int_t homeItem(ScriptedVehicle &vehicle);

    struct Faults {
        // download
        int dropListRequests = 0;     ///< MISSION_REQUEST_LISTs left unanswered
        int dropItemRequests = 0;     ///< item requests left unanswered
        int duplicateItems = 0;       ///< items sent twice
        int wrongSeqItems = 0;        ///< items answered with the next sequence number instead
        int countOffset = 0;          ///< added to the announced MISSION_COUNT
        bool foreignCount = false;    ///< a MISSION_COUNT for another station (and type) goes first
        // upload
        int dropCounts = 0;           ///< the station's MISSION_COUNTs ignored
        int dropUploadItems = 0;      ///< the station's items ignored (the vehicle re-requests)
        int duplicateRequests = 0;    ///< requests sent twice
        bool reverseOrder = false;    ///< items requested last to first
        int dropFinalAcks = 0;        ///< final MISSION_ACKs lost
        int rejectSeq = -1;           ///< this item is rejected ...
        int rejectResult = MAV_MISSION_ERROR;  ///< ... with this result
        bool requestPastEnd = false;  ///< the first request asks for seq == count
        bool foreignAcks = false;     ///< before the final ack: an error ack for another station and one of another type
        bool neverRequest = false;    ///< MISSION_COUNT answered by nothing at all
        // clear
        int dropClearAll = 0;
        int rejectClearAll = -1;      ///< MAV_MISSION_RESULT to answer MISSION_CLEAR_ALL with
    };
    Faults faults;

    /// Lowers the vehicle's re-request wait of an upload (ms).
    void setUploadRetryMs(int ms) { _uploadTimer.setInterval(ms); }

    int listRequests = 0;
    int itemRequests = 0;
    int acksReceived = 0;
    int countsReceived = 0;
    int clearAllReceived = 0;
    /// Every MISSION_ITEM_INT of an upload as it arrived.
    QList<mavlink_mission_item_int_t> uploadedItems;

private:
    explicit ScriptedVehicleMission(ScriptedVehicle &vehicle);
    /// Adds count items, leg n (its sequence number) at offsetOfLeg(n) from the vehicle (degrees
    /// north, east); see addWaypoints.
    void _addItems(int count, const std::function<QPointF(int)> &offsetOfLeg);
    int _nextUploadSeq() const;
    void _requestUploadItem();
    /// An accepted answer carries the plan's id now (the new one after an upload or a clear).
    void _sendAck(uint8_t type, uint8_t result, uint32_t targetSystem = 0, uint8_t targetComponent = MAV_COMP_ID_MISSIONPLANNER);

    ScriptedVehicle &_vehicle;
    QHash<int, QList<mavlink_mission_item_int_t>> _items;
    ScriptedVehicleMissionFlight *_flight = nullptr;
    // upload in progress
    int _uploadType = -1;
    int _uploadCount = 0;
    QHash<int, mavlink_mission_item_int_t> _uploadItems;
    QTimer _uploadTimer;
    int _uploadRetries = 0;
    // the last completed upload, for a repeated last item
    int _completedType = -1;
    int _completedLastSeq = -1;
};
