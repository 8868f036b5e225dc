#pragma once

// Reads one plan of the vehicle (mission, geofence or rally points, by MAV_MISSION_TYPE) with the
// MAVLink mission protocol: MISSION_REQUEST_LIST, MISSION_COUNT, one MISSION_REQUEST_INT per
// item answered by MISSION_ITEM_INT, and a final MISSION_ACK. Each request is resent a few times
// when the vehicle stays silent; a download always ends with loadComplete (and, for a failure,
// error first). The plan controllers build their editing on the items kept here.

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QTimer>

class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(PlanManagerLog)

class PlanManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int ackTimeoutMs = 1500;
    static constexpr int maxRetries = 5;

    enum ErrorCode {
        NoError = 0,
        VehicleAckError,
        MissingRequestsError,
        MaxRetryExceeded,
        ProtocolOrderError,
        LinkGone,
    };
    Q_ENUM(ErrorCode)

    PlanManager(Vehicle *vehicle, MAV_MISSION_TYPE planType);
    ~PlanManager() override;

    MAV_MISSION_TYPE planType() const { return _planType; }
    bool inProgress() const { return _state != State::Idle; }
    const QList<mavlink_mission_item_int_t> &items() const { return _items; }
    int currentIndex() const { return _currentIndex; }

    /// Starts a download of the vehicle's plan; ignored while one runs.
    void loadFromVehicle();
    /// Every message of the vehicle (connected to Vehicle::mavlinkMessageReceived).
    void mavlinkMessageReceived(const mavlink_message_t &message);

    /// Test seam.
    void setAckTimeout(int timeoutMs) { _ackTimer.setInterval(timeoutMs); }

signals:
    void newMissionItemsAvailable(bool removeAllRequested);
    void loadComplete();
    void progressPctChanged(double progressPercentPct);
    void inProgressChanged(bool inProgress);
    void error(int errorCode, const QString &errorMsg);
    void currentIndexChanged(int currentIndex);

private slots:
    void _ackTimeout();

private:
    enum class State { Idle, WaitingCount, WaitingItem };

    void _sendRequestList();
    void _sendRequestItem();
    void _sendAck(MAV_MISSION_RESULT result);
    void _finish(ErrorCode errorCode, const QString &errorMsg);
    void _setState(State state);
    QString _typeName() const;

    Vehicle *_vehicle = nullptr;
    MAV_MISSION_TYPE _planType = MAV_MISSION_TYPE_MISSION;
    State _state = State::Idle;
    QList<mavlink_mission_item_int_t> _items;
    int _expectedCount = 0;
    int _retries = 0;
    int _currentIndex = -1;
    QTimer _ackTimer;
};
