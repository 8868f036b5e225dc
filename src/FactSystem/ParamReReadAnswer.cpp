#include "ParamReReadAnswer.h"

#include <algorithm>
#include <chrono>

void ParamReReadAnswer::arm(const Ids &ids)
{
    QMutexLocker locker(&_mutex);
    _armed = true;
    _ids = ids;
    _lastHeardNs = nowNs();
    _plan = Plan();
    _sent.clear();
    _notes.store(false, std::memory_order_release);
}

void ParamReReadAnswer::disarm()
{
    QMutexLocker locker(&_mutex);
    _armed = false;
    _plan = Plan();
    _sent.clear();
    _notes.store(false, std::memory_order_release);
}

void ParamReReadAnswer::exchange(const std::function<void(const std::vector<Sent> &sent, Plan &plan)> &update)
{
    QMutexLocker locker(&_mutex);
    const std::vector<Sent> sent = std::exchange(_sent, {});
    _lastAnswerRead.reset();
    _notes.store(false, std::memory_order_release);
    Plan plan;
    update(sent, plan);
    if (plan.next.size() > maxPlanned) {
        plan.next.resize(maxPlanned);
        plan.more = true;
    }
    if (plan.nextAfterWaitEnd.size() > maxPlanned) {
        plan.nextAfterWaitEnd.resize(maxPlanned);
        plan.moreAfterWaitEnd = true;
    }
    _plan = std::move(plan);
    // The lists the reading thread changes are this rule's own from here (a plan's list may share
    // the manager's). Shared, the first change there copied the list and the next grew the copy
    // on the reading thread. The copy's block came from that thread's allocator cache, which can
    // hand out a block of this (the manager's) thread's heap, and growing it waits for this
    // heap's lock, held for over a millisecond while a fresh huge page is faulted in.
    _plan.inFlight.detach();
    _plan.next.detach();
    _plan.atWaitEnd.detach();
    _plan.nextAfterWaitEnd.detach();
    _lowTold = false;
}

QByteArray ParamReReadAnswer::answer(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_PARAM_VALUE) {
        return {};
    }
    QMutexLocker locker(&_mutex);
    if (!_armed || (message.sysid != _ids.vehicleId) || (int(message.compid) == _plan.ignoredComponent)) {
        return {};
    }
    mavlink_param_value_t value{};
    mavlink_msg_param_value_decode(&message, &value);
    // A value the manager cannot take in is no answer: the index stays in flight.
    if ((value.param_type < MAV_PARAM_TYPE_UINT8) || (value.param_type > MAV_PARAM_TYPE_REAL64)) {
        return {};
    }
    // Any value the manager takes in starts its wait again.
    _lastHeardNs = nowNs();
    if (_plan.next.isEmpty()) {
        return {};
    }
    const Entry answered(message.compid, value.param_index);
    const qsizetype inFlight = _plan.inFlight.indexOf(answered);
    if (inFlight < 0) {
        return {};
    }
    const Entry asked = _plan.next.takeFirst();
    // In the answered read's place: the reads in flight are a set, and their list, never longer,
    // is never grown on this thread.
    _plan.inFlight[inFlight] = asked;

    QByteArray bytes;
    _appendRead(bytes, asked);
    _sent.push_back(Sent{answered, asked});
    _lastAnswerRead = _sent.back();
    _notes.store(true, std::memory_order_release);
    ++_sentCount;
    _tellIfRunningLow();
    return bytes;
}

QByteArray ParamReReadAnswer::due(qint64 now, qint64 &nextDueNs)
{
    QMutexLocker locker(&_mutex);
    nextDueNs = -1;
    if (!_armed || (_ids.waitMs < 0)) {
        return {};
    }
    const qint64 waitNs = qint64(_ids.waitMs) * 1000000;
    const qint64 end = std::max(_lastHeardNs, _plan.waitStartedNs) + waitNs;
    if (now < end) {
        nextDueNs = end;
        return {};
    }
    nextDueNs = now + waitNs;
    if (_plan.atWaitEnd.isEmpty()) {
        return {};
    }
    // What was in flight counts as unanswered: the planned reads go out anew, and the reads
    // after them follow their answers.
    ++_waitEnds;
    _lastAnswerRead.reset();
    QByteArray bytes;
    for (const Entry &asked : std::as_const(_plan.atWaitEnd)) {
        _appendRead(bytes, asked);
        _sent.push_back(Sent{Entry(-1, -1), asked, _waitEnds});
        ++_waitEndReads;
    }
    _notes.store(true, std::memory_order_release);
    _plan.inFlight = std::exchange(_plan.atWaitEnd, {});
    _plan.next = std::exchange(_plan.nextAfterWaitEnd, {});
    _plan.more = std::exchange(_plan.moreAfterWaitEnd, false);
    _plan.waitStartedNs = now;
    _lowTold = false;
    return bytes;
}

void ParamReReadAnswer::unsent()
{
    QMutexLocker locker(&_mutex);
    const std::optional<Sent> last = std::exchange(_lastAnswerRead, std::nullopt);
    // Only while its note is still here: one the manager took in already counts as sent, and
    // its own retries cover it.
    if (!last || _sent.empty() || (_sent.back().answered != last->answered) || (_sent.back().asked != last->asked) || (_sent.back().waitEnd != 0)) {
        return;
    }
    _sent.pop_back();
    (void) _plan.inFlight.removeOne(last->asked);
    --_sentCount;
    _notes.store(!_sent.empty(), std::memory_order_release);
}

void ParamReReadAnswer::_tellIfRunningLow()
{
    // Asked for early, the manager's next plan comes while the rest of this one still goes
    // out: the reads do not stop and wait for the GUI thread each time a plan runs out.
    if (_plan.more && !_lowTold && (_plan.next.size() <= lowPlanned) && _ids.runningLow) {
        _lowTold = true;
        _ids.runningLow();
    }
}

void ParamReReadAnswer::_appendRead(QByteArray &bytes, const Entry &asked) const
{
    char paramId[MAVLINK_MSG_PARAM_REQUEST_READ_FIELD_PARAM_ID_LEN] = {};
    mavlink_message_t request{};
    (void) mavlink_msg_param_request_read_pack_chan(_ids.stationId, _ids.stationCompId, _ids.channel, &request, _ids.vehicleId,
                                                    static_cast<uint8_t>(asked.first), paramId, static_cast<int16_t>(asked.second));
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &request);
    bytes.append(reinterpret_cast<const char *>(buffer), length);
}

int ParamReReadAnswer::sentCount() const
{
    QMutexLocker locker(&_mutex);
    return _sentCount;
}

int ParamReReadAnswer::waitEndCount() const
{
    QMutexLocker locker(&_mutex);
    return _waitEndReads;
}

qint64 ParamReReadAnswer::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
