/*
 * Plays the autopilot's side of a log download: it lists stored logs, serves their bytes and
 * erases them on request. A data request becomes a list of offsets, with loss, extra chunks and
 * reordering already applied, which _tick() then sends in batches from a timer. There is one
 * stream at a time, held in _streamId, _streamOffsets and _streamNext. Log ids and positions in
 * logs are tied by id = firstId() + idShift + index.
 */
#include "ScriptedVehicleLogs.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <cstring>

ScriptedVehicleLogs *ScriptedVehicleLogs::install(ScriptedVehicle &vehicle)
{
    // A second instance would register the handlers again and answer each request twice.
    if (auto *existing = vehicle.findChild<ScriptedVehicleLogs *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new ScriptedVehicleLogs(vehicle);
}

ScriptedVehicleLogs::ScriptedVehicleLogs(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
    , _streamTimer(new QTimer(this))
{
    _streamTimer->setTimerType(Qt::PreciseTimer);
    connect(_streamTimer, &QTimer::timeout, this, &ScriptedVehicleLogs::_tick);
    vehicle.addHandler(MAVLINK_MSG_ID_LOG_REQUEST_LIST, [this](ScriptedVehicle &, const mavlink_message_t &message) { _requestList(message); });
    vehicle.addHandler(MAVLINK_MSG_ID_LOG_REQUEST_DATA, [this](ScriptedVehicle &, const mavlink_message_t &message) { _requestData(message); });
    vehicle.addHandler(MAVLINK_MSG_ID_LOG_ERASE, [this](ScriptedVehicle &, const mavlink_message_t &message) {
        mavlink_log_erase_t erase;
        mavlink_msg_log_erase_decode(&message, &erase);
        if (_addressedToMe(erase.target_system)) {
            ++eraseCount;
            logs.clear();
            _streamTimer->stop();
        }
    });
    vehicle.addHandler(MAVLINK_MSG_ID_LOG_REQUEST_END, [this](ScriptedVehicle &, const mavlink_message_t &message) {
        mavlink_log_request_end_t end;
        mavlink_msg_log_request_end_decode(&message, &end);
        if (_addressedToMe(end.target_system)) {
            ++requestEndCount;
            _streamTimer->stop();
        }
    });
}

bool ScriptedVehicleLogs::_addressedToMe(uint8_t targetSystem) const
{
    // The target field has 8 bits, so a vehicle with a larger system id is addressed as 255.
    return targetSystem == std::min<uint32_t>(_vehicle.options().systemId, 255);
}

void ScriptedVehicleLogs::addRandomLog(uint32_t size, uint32_t timeUtc, quint32 seed)
{
    // The same seed and size give the same bytes, so a test can rebuild the expected content.
    QRandomGenerator generator(seed);
    QByteArray data(static_cast<qsizetype>(size), Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(generator.generate() & 0xFF);
    }
    logs.append(Log{timeUtc, data});
}

void ScriptedVehicleLogs::addStandardLogs()
{
    addRandomLog(0, 1714557600, 1);          // 2024-05-01 10:00 UTC
    addRandomLog(200000, 1714644000, 2);     // 2024-05-02 10:00 UTC
    addRandomLog(1000000, 0, 3);             // time unknown
}

uint16_t ScriptedVehicleLogs::firstId() const
{
    return _vehicle.isArduPilot() ? 1 : 0;
}

void ScriptedVehicleLogs::_sendEntry(uint16_t id, uint16_t numLogs)
{
    const qsizetype index = static_cast<qsizetype>(id) - firstId() - idShift;
    // An id without a log, as when fakeNumLogs exceeds the stored logs, is answered with a default
    // Log rather than skipped.
    const Log log = ((index >= 0) && (index < logs.count())) ? logs.at(index) : Log{};
    const uint32_t size = emptyEntryIds.contains(id) ? 0 : static_cast<uint32_t>(log.data.size());
    const uint16_t lastLogNum = static_cast<uint16_t>(firstId() + idShift + std::max<int>(0, numLogs - 1));
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_log_entry_pack_chan(s, c, ch, m, id, numLogs, lastLogNum, log.timeUtc, size);
    });
}

void ScriptedVehicleLogs::_requestList(const mavlink_message_t &message)
{
    mavlink_log_request_list_t request;
    mavlink_msg_log_request_list_decode(&message, &request);
    if (!_addressedToMe(request.target_system)) {
        return;
    }
    ++requestListCount;
    if (silentList) {
        return;
    }
    const uint16_t numLogs = fakeNumLogs ? fakeNumLogs : static_cast<uint16_t>(logs.count());
    // An empty list is still answered, with a single entry of id 0 and count 0.
    if (numLogs == 0) {
        _sendEntry(0, 0);
        return;
    }
    const uint32_t first = firstId() + idShift;
    const uint32_t last = first + numLogs - 1;
    // The requested range is clamped to the ids in use: with three logs, first id 1 and no shift,
    // 0 to 65535 gives 1 to 3. If nothing overlaps, from exceeds to and no entry is sent.
    const uint32_t from = listIgnoresRange ? first : std::max<uint32_t>(request.start, first);
    const uint32_t to = listIgnoresRange ? last : std::min<uint32_t>(request.end, last);
    for (uint32_t id = from; id <= to; ++id) {
        _sendEntry(static_cast<uint16_t>(id), numLogs);
    }
}

void ScriptedVehicleLogs::_requestData(const mavlink_message_t &message)
{
    mavlink_log_request_data_t request;
    mavlink_msg_log_request_data_decode(&message, &request);
    if (!_addressedToMe(request.target_system)) {
        return;
    }
    ++requestDataCount;
    if (silentData) {
        return;
    }
    const qsizetype index = static_cast<qsizetype>(request.id) - firstId() - idShift;
    if ((index < 0) || (index >= logs.count())) {
        return;
    }
    const uint32_t size = static_cast<uint32_t>(logs.at(index).data.size());
    // Added in 64 bits because a large count would wrap in 32: offset 100 with count 0xFFFFFFFF
    // would end at 99 instead of at the log's size.
    const uint32_t end = static_cast<uint32_t>(std::min<quint64>(quint64(request.ofs) + request.count, size));
    // A new request replaces the stream in flight.
    _streamId = request.id;
    _streamOffsets.clear();
    _streamNext = 0;
    if (sendPastEnd) {
        // An offset equal to the size makes _sendData() emit a full chunk of filler; it is queued
        // ahead of the real data.
        _streamOffsets.append(size);
    }
    // Loss applies only to requests of more than dropMinimumChunks whole chunks, so small repeat
    // requests get through.
    const bool lossy = (request.count / chunkSize) > dropMinimumChunks;
    for (uint32_t offset = request.ofs; offset < end; offset += chunkSize) {
        if (lossy && (_random.generateDouble() < dropRatio)) {
            continue;
        }
        _streamOffsets.append(offset);
        if (_random.generateDouble() < nextBinRatio) {
            // This equals offset + binSize, the same place one bin later. The chunk is queued
            // early and can come up again on its own turn, so the station may receive it twice.
            const uint32_t nextBin = (offset / binSize + 1) * binSize + (offset % binSize);
            if (nextBin < size) {
                _streamOffsets.append(nextBin);
            }
        }
    }
    if (reorderWindow > 1) {
        // Shuffles each window on its own, so no packet leaves its window: with a window of 4, ten
        // offsets are shuffled as 4, 4 and 2. bounded() excludes its limit, and the + 1 lets an
        // entry stay where it is.
        for (qsizetype start = 0; start < _streamOffsets.count(); start += reorderWindow) {
            const qsizetype stop = std::min<qsizetype>(start + reorderWindow, _streamOffsets.count());
            for (qsizetype i = stop - 1; i > start; --i) {
                std::swap(_streamOffsets[i], _streamOffsets[start + _random.bounded(static_cast<int>(i - start + 1))]);
            }
        }
    }
    // The timer is started before the first batch goes out, so that _tick() can stop it again if
    // that batch, or an empty range, already finishes the stream.
    _streamTimer->start(tickMs);
    _tick();
}

void ScriptedVehicleLogs::_sendData(uint16_t id, uint32_t offset)
{
    const qsizetype index = static_cast<qsizetype>(id) - firstId() - idShift;
    if ((index < 0) || (index >= logs.count())) {
        return;
    }
    const QByteArray &data = logs.at(index).data;
    uint8_t bytes[chunkSize] = {};
    uint8_t count = static_cast<uint8_t>(chunkSize);
    if (offset < static_cast<uint32_t>(data.size())) {
        // The last chunk may be short: its count is what remains, and the rest of the buffer stays
        // zero.
        count = static_cast<uint8_t>(std::min<uint32_t>(chunkSize, static_cast<uint32_t>(data.size()) - offset));
        std::memcpy(bytes, data.constData() + offset, count);
    } else {
        std::memset(bytes, 0x5A, sizeof(bytes));
    }
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_log_data_pack_chan(s, c, ch, m, id, offset, count, bytes);
    });
    ++packetsSent;
    if (onDataSent) {
        onDataSent(id, offset);
    }
}

void ScriptedVehicleLogs::_tick()
{
    for (int i = 0; (i < packetsPerTick) && (_streamNext < _streamOffsets.count()); ++i) {
        _sendData(_streamId, _streamOffsets.at(_streamNext++));
    }
    if (_streamNext >= _streamOffsets.count()) {
        _streamTimer->stop();
    }
}
