#pragma once

// A receiver link for protocol fuzz targets: what the receiver "sends" is the fuzz input, cut into
// chunks whose sizes come from the input itself (1 to 64 bytes), and the clock moves only when a
// read waits, so every reply wait ends.

#include <cstdint>
#include <cstring>

#include "GPSRuntimeIO.h"

struct FuzzReceiverLink
{
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t at = 0;
    qint64 nowUs = 1'000'000;
    quint32 reads = 0;

    GPSReadResult read(std::span<char> buffer, GPSDeadline deadline)
    {
        ++reads;
        if (at >= size || reads > 20000) {
            return _timeOut(deadline);
        }
        const size_t want = size_t(data[at] & 0x3F) + 1;
        ++at;
        const size_t count = qMin(qMin(want, size - at), buffer.size());
        if (count == 0) {
            return _timeOut(deadline);
        }
        std::memcpy(buffer.data(), data + at, count);
        at += count;
        nowUs += 3'000;
        return {GPSIOStatus::Ok, qint32(count), QString()};
    }

    /// Reads from this link, writes accepted whole, every rate applied.
    GPSRuntimeIO io()
    {
        GPSRuntimeIO io;
        io.read = [this](std::span<char> buffer, GPSDeadline deadline) { return read(buffer, deadline); };
        io.write = [](std::span<const char> bytes, GPSDeadline) {
            return GPSWriteResult{GPSIOStatus::Ok, qint32(bytes.size()), qint32(bytes.size()), QString()};
        };
        io.setBaud = [](quint32) { return GPSBaudStatus::Applied; };
        io.now = [this] { return nowUs; };
        io.sleep = [this](qint64 us) {
            nowUs += us;
            return true;
        };
        io.cancel = GPSCancelToken::create();
        return io;
    }

private:
    GPSReadResult _timeOut(GPSDeadline deadline)
    {
        nowUs = deadline == kGPSNoDeadline ? nowUs + 100'000 : qMax<qint64>(nowUs, qint64(deadline));
        return {GPSIOStatus::TimedOut, 0, QString()};
    }
};
