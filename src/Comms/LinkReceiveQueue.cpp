/*
 * Passes received bytes from a reading thread to a consumer through a line of buffers under one
 * mutex. Appending fills the newest buffer and taking empties the oldest, whose memory goes to a
 * spare list for reuse. One flag, raised when a wake-up is asked for and lowered once nothing
 * waits, keeps further appends from asking again.
 */
#include "LinkReceiveQueue.h"

#include <QtCore/QIODevice>
#include <QtCore/QMutexLocker>

#include <utility>

// Called with the mutex held, and the caller must append at once, because a listed buffer counts
// as waiting bytes. Bytes already taken still use up room: with 60000 in the last buffer, 5000
// more fit within 65536, but a further 600 open another buffer.
LinkReceiveQueue::Buffer &LinkReceiveQueue::_bufferFor(qsizetype length)
{
    if (!_buffers.empty()) {
        Buffer &last = _buffers.back();
        if (last.data.size() + length <= bufferBytes) {
            return last;
        }
    }
    if (!_spare.empty()) {
        _buffers.push_back(std::move(_spare.back()));
        _spare.pop_back();
    } else {
        _buffers.emplace_back();
        _buffers.back().data.reserve(bufferBytes);
    }
    return _buffers.back();
}

void LinkReceiveQueue::_recycle(Buffer &&buffer)
{
    // Memory another owner still shares, or too little of it, is let go.
    if ((_spare.size() >= maxSpareBuffers) || !buffer.data.isDetached() || (buffer.data.capacity() < bufferBytes)) {
        return;
    }
    buffer.data.resize(0);  // keeps the memory
    buffer.runs.resize(0);
    buffer.start = 0;
    _spare.push_back(std::move(buffer));
}

bool LinkReceiveQueue::append(const char *data, qsizetype length, const UDPEndpoint &sender, bool wakeNow)
{
    if (length <= 0) {
        return false;
    }
    QMutexLocker locker(&_mutex);
    Buffer &buffer = _bufferFor(length);
    if (!buffer.runs.isEmpty() && buffer.runs.last().sender == sender) {
        buffer.runs.last().length += length;
    } else {
        buffer.runs.append(Run{sender, length});
    }
    buffer.data.append(data, length);
    // Bytes queued without a wake leave the flag down, so a later append or wakeIfWaiting can
    // still report them.
    if (_wakePending || !wakeNow) {
        return false;
    }
    _wakePending = true;
    return true;
}

bool LinkReceiveQueue::wakeIfWaiting()
{
    QMutexLocker locker(&_mutex);
    if (_wakePending || _buffers.empty()) {
        return false;
    }
    _wakePending = true;
    return true;
}

bool LinkReceiveQueue::take(Batch &batch, qsizetype maxBytes)
{
    batch.clear();
    QMutexLocker locker(&_mutex);
    if (_buffers.empty()) {
        _wakePending = false;
        return false;
    }
    Buffer &front = _buffers.front();
    const qsizetype waiting = front.data.size() - front.start;
    // Only an untouched buffer can be swapped, since a batch has no offset to skip bytes already
    // taken.
    if ((front.start == 0) && (waiting <= maxBytes)) {
        // The oldest buffer whole, without a copy; the batch's memory waits for later bytes.
        Buffer emptied;
        emptied.data = std::exchange(batch.data, std::move(front.data));
        emptied.runs = std::exchange(batch.runs, std::move(front.runs));
        _buffers.pop_front();
        _recycle(std::move(emptied));
    } else {
        // The oldest maxBytes of the buffer; a run cut at the budget leaves its rest at the front.
        qsizetype taken = 0;
        // With runs of 100 and 50 bytes and a budget of 120, the first goes whole with 20 of the
        // second; 30 stay in that run and start becomes 120.
        qsizetype runsTaken = 0;
        while ((runsTaken < front.runs.size()) && (taken < maxBytes)) {
            Run &run = front.runs[runsTaken];
            const qsizetype part = qMin(run.length, maxBytes - taken);
            batch.runs.append(Run{run.sender, part});
            taken += part;
            if (part < run.length) {
                run.length -= part;
                break;
            }
            ++runsTaken;
        }
        batch.data.append(front.data.constData() + front.start, taken);
        front.runs.remove(0, runsTaken);
        front.start += taken;
        if (front.start == front.data.size()) {
            Buffer emptied = std::move(front);
            _buffers.pop_front();
            _recycle(std::move(emptied));
        }
    }
    // Tested and lowered under the same lock, so a concurrent append is either seen here or finds
    // the flag down and asks for a wake-up.
    if (_buffers.empty()) {
        _wakePending = false;
        return false;
    }
    return true;
}

void LinkReceiveQueue::clear()
{
    QMutexLocker locker(&_mutex);
    _buffers.clear();
    // Left raised, the flag would keep later appends from asking for a wake-up.
    _wakePending = false;
}

qsizetype LinkReceiveQueue::waitingBytes() const
{
    QMutexLocker locker(&_mutex);
    qsizetype waiting = 0;
    for (const Buffer &buffer : _buffers) {
        waiting += buffer.data.size() - buffer.start;
    }
    return waiting;
}

bool LinkReceiveQueue::appendAvailable(QIODevice *device, QByteArray &buffer)
{
    // The append below stands left of the "or" so that it still runs, and queues its bytes, once
    // wake is true.
    bool wake = false;
    while (const qint64 available = device->bytesAvailable()) {
        buffer.resize(qsizetype(available));
        const qint64 read = device->read(buffer.data(), available);
        if (read <= 0) {
            break;
        }
        // The link is woken once for everything that arrives until it has taken it all.
        wake = append(buffer.constData(), qsizetype(read)) || wake;
    }
    return wake;
}
