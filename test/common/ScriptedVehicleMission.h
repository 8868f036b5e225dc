#pragma once

// The mission protocol of the scripted vehicle for mission, geofence and rally points: download
// (MISSION_REQUEST_LIST, MISSION_COUNT, MISSION_REQUEST_INT answered by MISSION_ITEM_INT, the
// station's final MISSION_ACK) and upload (MISSION_COUNT from the station, the vehicle requests
// each item with MISSION_REQUEST_INT and resends a request after a silence, then MISSION_ACK).
// A test can drop the answers to chosen requests (simulated loss) to see the station retry.

#include "ScriptedVehicle.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QTimer>

class ScriptedVehicleMission : public QObject
{
    Q_OBJECT

public:
    static ScriptedVehicleMission *install(ScriptedVehicle &vehicle);

    QList<mavlink_mission_item_int_t> &items(MAV_MISSION_TYPE type) { return _items[type]; }
    /// Adds a simple waypoint mission of count items around the vehicle.
    void addWaypoints(int count);

    /// How many of the next item requests (any type) are left unanswered.
    int dropItemRequests = 0;
    /// How many of the next list requests are left unanswered.
    int dropListRequests = 0;
    int listRequests = 0;
    int itemRequests = 0;
    int acksReceived = 0;

private:
    explicit ScriptedVehicleMission(ScriptedVehicle &vehicle);
    void _requestUploadItem();

    ScriptedVehicle &_vehicle;
    QHash<int, QList<mavlink_mission_item_int_t>> _items;
    // upload in progress
    int _uploadType = -1;
    int _uploadCount = 0;
    QList<mavlink_mission_item_int_t> _uploadItems;
    QTimer _uploadTimer;
    int _uploadRetries = 0;
};
