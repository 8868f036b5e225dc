#include "LinkReceiveQueue.h"

#include <QtCore/QIODevice>
#include <QtCore/QMutexLocker>

#include <utility>

bool LinkReceiveQueue::append(const char *data, qsizetype length, const UDPEndpoint &sender, bool wakeNow)
{
    if (length <= 0) {
        return false;
    }
    QMutexLocker locker(&_mutex);
    if (!_runs.isEmpty() && _runs.last().sender == sender) {
        _runs.last().length += length;
    } else {
        _runs.append(Run{sender, length});
    }
    _data.append(data, length);
    if (_wakePending || !wakeNow) {
        return false;
    }
    _wakePending = true;
    return true;
}

bool LinkReceiveQueue::wakeIfWaiting()
{
    QMutexLocker locker(&_mutex);
    if (_wakePending || (_data.size() == _start)) {
        return false;
    }
    _wakePending = true;
    return true;
}

bool LinkReceiveQueue::take(Batch &batch, qsizetype maxBytes)
{
    batch.clear();
    QMutexLocker locker(&_mutex);
    const qsizetype waiting = _data.size() - _start;
    if (waiting <= 0) {
        _wakePending = false;
        return false;
    }
    if ((_start == 0) && (waiting <= maxBytes)) {
        // Everything, without a copy: the batch's buffer becomes the queue's next one.
        std::swap(batch.data, _data);
        std::swap(batch.runs, _runs);
        _wakePending = false;
        return false;
    }

    // The oldest maxBytes; a run cut at the budget leaves its rest at the front.
    qsizetype taken = 0;
    qsizetype runsTaken = 0;
    while ((runsTaken < _runs.size()) && (taken < maxBytes)) {
        Run &run = _runs[runsTaken];
        const qsizetype part = qMin(run.length, maxBytes - taken);
        batch.runs.append(Run{run.sender, part});
        taken += part;
        if (part < run.length) {
            run.length -= part;
            break;
        }
        ++runsTaken;
    }
    batch.data.append(_data.constData() + _start, taken);
    _runs.remove(0, runsTaken);
    _start += taken;
    if (_start == _data.size()) {
        _data.resize(0);
        _start = 0;
        _wakePending = false;
        return false;
    }
    if (_start >= LinkReceiveQueue::defaultTurnBytes && _start * 2 >= _data.size()) {
        // The taken front is dropped once it is the larger part, so the buffer does not grow
        // with a long flood.
        _data.remove(0, _start);
        _start = 0;
    }
    return true;
}

void LinkReceiveQueue::clear()
{
    QMutexLocker locker(&_mutex);
    _data.clear();
    _runs.clear();
    _start = 0;
    _wakePending = false;
}

qsizetype LinkReceiveQueue::waitingBytes() const
{
    QMutexLocker locker(&_mutex);
    return _data.size() - _start;
}

bool LinkReceiveQueue::appendAvailable(QIODevice *device, QByteArray &buffer)
{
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
