#include "ParamReReadAnswer.h"

void ParamReReadAnswer::arm(const Ids &ids)
{
    QMutexLocker locker(&_mutex);
    _armed = true;
    _ids = ids;
    _plan = Plan();
    _sent.clear();
}

void ParamReReadAnswer::disarm()
{
    QMutexLocker locker(&_mutex);
    _armed = false;
    _plan = Plan();
    _sent.clear();
}

void ParamReReadAnswer::exchange(const std::function<void(const std::vector<Sent> &sent, Plan &plan)> &update)
{
    QMutexLocker locker(&_mutex);
    const std::vector<Sent> sent = std::exchange(_sent, {});
    Plan plan;
    update(sent, plan);
    if (plan.next.size() > maxPlanned) {
        plan.next.resize(maxPlanned);
    }
    _plan = std::move(plan);
}

QByteArray ParamReReadAnswer::answer(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_PARAM_VALUE) {
        return {};
    }
    QMutexLocker locker(&_mutex);
    if (!_armed || (message.sysid != _ids.vehicleId) || (int(message.compid) == _plan.ignoredComponent) || _plan.next.isEmpty()) {
        return {};
    }
    mavlink_param_value_t value{};
    mavlink_msg_param_value_decode(&message, &value);
    // A value the manager cannot take in is no answer: the index stays in flight.
    if ((value.param_type < MAV_PARAM_TYPE_UINT8) || (value.param_type > MAV_PARAM_TYPE_REAL64)) {
        return {};
    }
    const Entry answered(message.compid, value.param_index);
    const qsizetype inFlight = _plan.inFlight.indexOf(answered);
    if (inFlight < 0) {
        return {};
    }
    const Entry asked = _plan.next.takeFirst();
    _plan.inFlight.removeAt(inFlight);
    _plan.inFlight.append(asked);

    char paramId[MAVLINK_MSG_PARAM_REQUEST_READ_FIELD_PARAM_ID_LEN] = {};
    mavlink_message_t request{};
    (void) mavlink_msg_param_request_read_pack_chan(_ids.stationId, _ids.stationCompId, _ids.channel, &request, _ids.vehicleId,
                                                    static_cast<uint8_t>(asked.first), paramId, static_cast<int16_t>(asked.second));
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &request);
    _sent.push_back(Sent{answered, asked});
    ++_sentCount;
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

int ParamReReadAnswer::sentCount() const
{
    QMutexLocker locker(&_mutex);
    return _sentCount;
}
