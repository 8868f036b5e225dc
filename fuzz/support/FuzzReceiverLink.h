#pragma once

// A receiver link for protocol fuzz targets: the input is what the receiver sends, read in chunks
// whose sizes come from the input itself, on a clock that moves only when a read waits.

#include <cstdlib>
#include <cstring>

#include "GPSProtocolRuntime.h"

namespace FuzzReceiverLink {

struct FakeLink
{
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t at = 0;
    qint64 nowUs = 1'000'000;
    quint32 reads = 0;

    /// Chunk sizes come from the input itself, 1 to 64 bytes.
    GPSReadResult read(std::span<char> buffer, GPSDeadline deadline)
    {
        ++reads;
        if (at >= size || reads > 20000) {
            nowUs = deadline == kGPSNoDeadline ? nowUs + 100'000 : qMax<qint64>(nowUs, qint64(deadline));
            return {GPSIOStatus::TimedOut, 0, QString()};
        }
        const size_t want = size_t(data[at] & 0x3F) + 1;
        ++at;
        const size_t count = qMin(qMin(want, size - at), buffer.size());
        if (count == 0) {
            nowUs = deadline == kGPSNoDeadline ? nowUs + 100'000 : qMax<qint64>(nowUs, qint64(deadline));
            return {GPSIOStatus::TimedOut, 0, QString()};
        }
        std::memcpy(buffer.data(), data + at, count);
        at += count;
        nowUs += 3'000;
        return {GPSIOStatus::Ok, qint32(count), QString()};
    }
};

/// Runtime IO over the link: writes always succeed, every rate change is applied.
inline GPSRuntimeIO io(FakeLink &link)
{
    GPSRuntimeIO io;
    io.read = [&link](std::span<char> buffer, GPSDeadline deadline) { return link.read(buffer, deadline); };
    io.write = [](std::span<const char> bytes, GPSDeadline) {
        return GPSWriteResult{GPSIOStatus::Ok, qint32(bytes.size()), qint32(bytes.size()), QString()};
    };
    io.setBaud = [](quint32) { return GPSBaudStatus::Applied; };
    io.now = [&link] { return link.nowUs; };
    io.sleep = [&link](qint64 us) {
        link.nowUs += us;
        return true;
    };
    io.cancel = GPSCancelToken::create();
    return io;
}

/// The family table entry of a type; aborts for a type without one.
inline const GPSReceiverFamily &family(GPSType type)
{
    for (const GPSReceiverFamily &f : GPSTypes::kFamilies) {
        if (f.type == type) {
            return f;
        }
    }
    std::abort();
}

/// Pumps the rest of the input through the runtime, with the service hook after each chunk.
inline void drain(FakeLink &link, GPSProtocolRuntime &runtime)
{
    while (link.at < link.size) {
        const quint32 readsBefore = link.reads;
        runtime.channel().pump(200);
        if (link.reads == readsBefore) {
            break;
        }
        runtime.channel().runService();
        runtime.channel().clearFailure();
    }
}

} // namespace FuzzReceiverLink
