#include "PlanManager.h"

#include "Vehicle.h"

MOX_LOGGING_CATEGORY(PlanManagerLog, "Vehicle.PlanManager")

PlanManager::PlanManager(Vehicle *vehicle, MAV_MISSION_TYPE planType)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _planType(planType)
{
    _ackTimer.setSingleShot(true);
    _ackTimer.setInterval(ackTimeoutMs);
    (void) connect(&_ackTimer, &QTimer::timeout, this, &PlanManager::_ackTimeout);
}

PlanManager::~PlanManager() = default;

QString PlanManager::_typeName() const
{
    switch (_planType) {
    case MAV_MISSION_TYPE_FENCE: return QStringLiteral("geofence");
    case MAV_MISSION_TYPE_RALLY: return QStringLiteral("rally points");
    default: return QStringLiteral("mission");
    }
}

void PlanManager::_setState(State state)
{
    const bool wasInProgress = inProgress();
    _state = state;
    if (wasInProgress != inProgress()) {
        emit inProgressChanged(inProgress());
    }
}

void PlanManager::loadFromVehicle()
{
    if (inProgress()) {
        qCDebug(PlanManagerLog) << _typeName() << "load ignored, a transfer is running";
        return;
    }
    _items.clear();
    _expectedCount = 0;
    _retries = 0;
    _setState(State::WaitingCount);
    emit progressPctChanged(0.0);
    _sendRequestList();
}

void PlanManager::_sendRequestList()
{
    const bool sent = _vehicle->sendStationMessage("PlanManager::_sendRequestList", [this](uint8_t channel, uint32_t systemId, uint8_t compId,
                                                                                         mavlink_message_t *message) {
        (void) mavlink_msg_mission_request_list_pack_chan(systemId, compId, channel, message, _vehicle->id(),
                                                          static_cast<uint8_t>(_vehicle->defaultComponentId()), _planType);
    });
    if (!sent) {
        _finish(LinkGone, tr("Vehicle is not connected."));
        return;
    }
    _ackTimer.start();
}

void PlanManager::_sendRequestItem()
{
    const uint16_t seq = static_cast<uint16_t>(_items.count());
    const bool sent = _vehicle->sendStationMessage("PlanManager::_sendRequestItem", [this, seq](uint8_t channel, uint32_t systemId, uint8_t compId,
                                                                                              mavlink_message_t *message) {
        (void) mavlink_msg_mission_request_int_pack_chan(systemId, compId, channel, message, _vehicle->id(),
                                                         static_cast<uint8_t>(_vehicle->defaultComponentId()), seq, _planType);
    });
    if (!sent) {
        _finish(LinkGone, tr("Vehicle is not connected."));
        return;
    }
    _ackTimer.start();
}

void PlanManager::_sendAck(MAV_MISSION_RESULT result)
{
    (void) _vehicle->sendStationMessage("PlanManager::_sendAck", [this, result](uint8_t channel, uint32_t systemId, uint8_t compId,
                                                                              mavlink_message_t *message) {
        (void) mavlink_msg_mission_ack_pack_chan(systemId, compId, channel, message, _vehicle->id(),
                                                 static_cast<uint8_t>(_vehicle->defaultComponentId()), result, _planType, 0);
    });
}

void PlanManager::mavlinkMessageReceived(const mavlink_message_t &message)
{
    if (message.compid != _vehicle->defaultComponentId()) {
        return;
    }
    switch (message.msgid) {
    case MAVLINK_MSG_ID_MISSION_COUNT: {
        if (_state != State::WaitingCount) {
            return;
        }
        mavlink_mission_count_t count;
        mavlink_msg_mission_count_decode(&message, &count);
        if (count.mission_type != _planType) {
            return;
        }
        _ackTimer.stop();
        _retries = 0;
        _expectedCount = count.count;
        qCDebug(PlanManagerLog) << _typeName() << "count" << _expectedCount;
        if (_expectedCount == 0) {
            _sendAck(MAV_MISSION_ACCEPTED);
            _finish(NoError, QString());
            return;
        }
        _setState(State::WaitingItem);
        _sendRequestItem();
        break;
    }
    case MAVLINK_MSG_ID_MISSION_ITEM_INT: {
        if (_state != State::WaitingItem) {
            return;
        }
        mavlink_mission_item_int_t item;
        mavlink_msg_mission_item_int_decode(&message, &item);
        if ((item.mission_type != _planType) || (item.seq != _items.count())) {
            return;  // a late duplicate or an item of another transfer; the timer resends
        }
        _ackTimer.stop();
        _retries = 0;
        _items.append(item);
        if (item.current && (_planType == MAV_MISSION_TYPE_MISSION)) {
            _currentIndex = item.seq;
            emit currentIndexChanged(_currentIndex);
        }
        emit progressPctChanged(static_cast<double>(_items.count()) / _expectedCount);
        if (_items.count() >= _expectedCount) {
            _sendAck(MAV_MISSION_ACCEPTED);
            _finish(NoError, QString());
        } else {
            _sendRequestItem();
        }
        break;
    }
    case MAVLINK_MSG_ID_MISSION_ACK: {
        if (_state == State::Idle) {
            return;
        }
        mavlink_mission_ack_t ack;
        mavlink_msg_mission_ack_decode(&message, &ack);
        if ((ack.mission_type != _planType) || (ack.type == MAV_MISSION_ACCEPTED)) {
            return;
        }
        _finish(VehicleAckError, tr("Vehicle returned error: %1.").arg(ack.type));
        break;
    }
    case MAVLINK_MSG_ID_MISSION_CURRENT: {
        if (_planType != MAV_MISSION_TYPE_MISSION) {
            return;
        }
        mavlink_mission_current_t current;
        mavlink_msg_mission_current_decode(&message, &current);
        if (current.seq != _currentIndex) {
            _currentIndex = current.seq;
            emit currentIndexChanged(_currentIndex);
        }
        break;
    }
    default:
        break;
    }
}

void PlanManager::_ackTimeout()
{
    if (_state == State::Idle) {
        return;
    }
    if (++_retries > maxRetries) {
        _finish(MaxRetryExceeded, tr("Vehicle did not respond to %1 request.").arg(_typeName()));
        return;
    }
    qCDebug(PlanManagerLog) << _typeName() << "no answer, retry" << _retries;
    if (_state == State::WaitingCount) {
        _sendRequestList();
    } else {
        _sendRequestItem();
    }
}

void PlanManager::_finish(ErrorCode errorCode, const QString &errorMsg)
{
    _ackTimer.stop();
    _setState(State::Idle);
    if (errorCode != NoError) {
        qCWarning(PlanManagerLog) << _typeName() << "download failed:" << errorMsg;
        _items.clear();
        emit error(errorCode, errorMsg);
    }
    emit progressPctChanged(1.0);
    if (_planType == MAV_MISSION_TYPE_MISSION) {
        emit newMissionItemsAvailable(false);
    }
    emit loadComplete();
}
