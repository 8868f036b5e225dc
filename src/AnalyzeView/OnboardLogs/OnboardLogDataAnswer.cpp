/*
 * Follows a log download on a locked copy of the controller's state and builds the next data
 * request from it. arm() hands the copy over, answer() advances it with each accepted frame and
 * queues a note of each request, and takeSent() passes the notes back. The mutex guards all of
 * this, as two threads call in. unsent() must directly follow the answer() whose frame failed to
 * go out, because it drops the newest note.
 */
#include "OnboardLogDataAnswer.h"

#include "OnboardLogDownloadData.h"

// Arming again while armed replaces the log but keeps the notes, which the controller may still
// have to take in. Only arming from idle clears them and the count.
void OnboardLogDataAnswer::arm(const Ids &ids, const Log &log)
{
    QMutexLocker locker(&_mutex);
    if (!_ids) {
        _sent.clear();
        _sentCount = 0;
    }
    _ids = ids;
    _log = log;
}

// The notes stay, so takeSent() still finds them until the next arming from idle.
void OnboardLogDataAnswer::disarm()
{
    QMutexLocker locker(&_mutex);
    _ids.reset();
    _log = Log();
}

// With received chunks 1101001110 and a merge gap of 1, the first hole is 2, the lone received
// chunk 3 is bridged, and the three from 6 on are not: the result is {2, 6}. With nothing missing,
// both ends equal the size.
std::pair<qsizetype, qsizetype> OnboardLogDataAnswer::missingRange(const QBitArray &chunks, qsizetype mergeGapChunks)
{
    const qsizetype size = chunks.size();
    qsizetype first = 0;
    while ((first < size) && chunks.testBit(first)) {
        ++first;
    }
    qsizetype end = first;
    while (end < size) {
        while ((end < size) && !chunks.testBit(end)) {
            ++end;
        }
        qsizetype next = end;
        while ((next < size) && chunks.testBit(next)) {
            ++next;
        }
        if ((next >= size) || ((next - end) > mergeGapChunks)) {
            break;
        }
        end = next;
    }
    return {first, end};
}

QByteArray OnboardLogDataAnswer::answer(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_LOG_DATA) {
        return {};
    }
    QMutexLocker locker(&_mutex);
    if (!_ids || (message.sysid != _ids->vehicleId) || (_sent.size() >= maxSent)) {
        return {};
    }
    mavlink_log_data_t data;
    mavlink_msg_log_data_decode(&message, &data);
    // The controller's checks of a LOG_DATA, and its marking of the chunk.
    constexpr uint32_t chunkSize = OnboardLogDownloadData::chunkSize;
    Log &log = _log;
    // Only offsets on a chunk boundary in the current bin pass, so the division below gives an
    // exact index.
    if ((data.count > sizeof(data.data)) || (data.id != log.vehicleLogId) || ((data.ofs % chunkSize) != 0) || (data.ofs >= log.size)
        || ((data.ofs / OnboardLogDownloadData::binSize) != log.bin)) {
        return {};
    }
    const qsizetype chunk = static_cast<qsizetype>((data.ofs % OnboardLogDownloadData::binSize) / chunkSize);
    if (chunk >= log.chunks.size()) {
        return {};
    }
    log.chunks.setBit(chunk);
    const bool binComplete = log.chunks.count(true) == log.chunks.size();
    // Rounded up in 64 bits, since the sum can exceed 32 bits for a very large log.
    const uint32_t binCount = static_cast<uint32_t>((quint64(log.size) + OnboardLogDownloadData::binSize - 1) / OnboardLogDownloadData::binSize);
    if (binComplete && ((log.bin + 1) >= binCount)) {
        // The log's last chunk: the controller ends it.
        return {};
    }
    Sent sent{data.id, data.ofs, 0, 0, binComplete};
    // The next bin is asked for whole, in full chunks: a last bin of two and a half chunks asks
    // for three.
    if (binComplete) {
        ++log.bin;
        log.chunks = QBitArray(static_cast<qsizetype>(OnboardLogDownloadData::chunksOfBin(log.size, log.bin)));
        sent.offset = log.bin * OnboardLogDownloadData::binSize;
        sent.count = static_cast<uint32_t>(log.chunks.size()) * chunkSize;
    } else if ((data.ofs + chunkSize >= log.requestedEnd) && ((chunk + 1 >= log.chunks.size()) || log.chunks.testBit(chunk + 1))) {
        // The bin still has a hole here, so the range is never empty.
        const auto [first, end] = missingRange(log.chunks, log.mergeGapChunks);
        sent.offset = log.bin * OnboardLogDownloadData::binSize + static_cast<uint32_t>(first) * chunkSize;
        sent.count = static_cast<uint32_t>(end - first) * chunkSize;
    } else {
        return {};
    }
    log.requestedEnd = quint64(sent.offset) + sent.count;

    mavlink_message_t request{};
    (void) mavlink_msg_log_request_data_pack_chan(_ids->stationId, _ids->stationCompId, _ids->channel, &request, _ids->vehicleId,
                                                  _ids->vehicleCompId, data.id, sent.offset, sent.count);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &request);
    _sent.push_back(sent);
    ++_sentCount;
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

// Notes are in sending order: taking the second of three drops the first too and leaves the third.
// Without a match nothing is dropped.
std::optional<OnboardLogDataAnswer::Sent> OnboardLogDataAnswer::takeSent(uint16_t id, uint32_t ofs)
{
    QMutexLocker locker(&_mutex);
    for (auto it = _sent.begin(); it != _sent.end(); ++it) {
        if ((it->answeredId == id) && (it->answeredOfs == ofs)) {
            const Sent sent = *it;
            (void) _sent.erase(_sent.begin(), it + 1);
            return sent;
        }
    }
    return std::nullopt;
}

void OnboardLogDataAnswer::unsent()
{
    QMutexLocker locker(&_mutex);
    if (!_sent.empty()) {
        _sent.pop_back();
        --_sentCount;
    }
}

int OnboardLogDataAnswer::sentCount() const
{
    QMutexLocker locker(&_mutex);
    return _sentCount;
}
