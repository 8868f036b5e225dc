#pragma once

// A scripted receiver link for protocol tests: a fake microsecond clock that moves only when a
// read waits, bytes that arrive at scripted times (optionally only at one link rate), replies
// triggered by written commands, and a record of everything written and every rate change. Any
// family protocol can be replayed against it through GPSRuntimeIO.

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

#include "GPSRuntimeIO.h"

class GPSScriptedLink
{
public:
    struct Arrival
    {
        qint64 atUs = 0;
        QByteArray bytes;
        quint32 baud = 0; ///< 0: heard at any rate; else garbled at every other rate
    };

    struct Reply
    {
        QByteArray trigger;  ///< a write containing this text triggers the reply
        QByteArray bytes;
        qint64 delayUs = 0;
        quint32 baud = 0;    ///< 0: answers at any rate
        int remaining = -1;  ///< replies left; -1 without limit
    };

    /// Output the receiver sends by itself every period, at one rate (0: every rate).
    struct Stream
    {
        QByteArray bytes;
        qint64 periodUs = 100'000;
        quint32 baud = 0;
    };

    qint64 nowUs = 1'000'000;
    quint32 baud = 0;
    GPSCancelToken cancel = GPSCancelToken::create();
    /// Rates the link can run at; empty: every rate. nullopt rate changes: no setBaud at all.
    QList<quint32> supportedRates;
    bool canChangeRate = true;
    QList<quint32> failingRates; ///< setBaud answers Failed

    QList<QByteArray> writes;
    QList<quint32> writeRates; ///< the link rate of each write
    QList<quint32> rateChanges;
    int reads = 0;

    /// Overrides a write's result (the write is still recorded); return nullopt for the normal path.
    std::function<std::optional<GPSWriteResult>(const QByteArray &)> writeHook;
    /// Overrides a read's result before anything is delivered.
    std::function<std::optional<GPSReadResult>()> readHook;
    /// Runs after every write (for example to cancel in mid-configuration).
    std::function<void(const QByteArray &)> afterWrite;

    void arrive(qint64 afterUs, const QByteArray &bytes, quint32 atBaud = 0) { _pending.push_back({nowUs + afterUs, bytes, atBaud}); _sort(); }
    void reply(const QByteArray &trigger, const QByteArray &bytes, qint64 delayUs = 0, quint32 atBaud = 0, int times = -1)
    {
        _replies.append({trigger, bytes, delayUs, atBaud, times});
    }
    void stream(const QByteArray &bytes, qint64 periodUs, quint32 atBaud = 0)
    {
        _streams.append({bytes, periodUs, atBaud});
        _streamNext.append(nowUs + periodUs);
    }
    void silenceStreams()
    {
        _streams.clear();
        _streamNext.clear();
    }
    void clearReplies() { _replies.clear(); }

    GPSRuntimeIO io()
    {
        GPSRuntimeIO io;
        io.read = [this](std::span<char> buffer, GPSDeadline deadline) { return _read(buffer, deadline); };
        io.write = [this](std::span<const char> bytes, GPSDeadline deadline) { return _write(bytes, deadline); };
        if (canChangeRate) {
            io.setBaud = [this](quint32 rate) { return _setBaud(rate); };
        }
        io.now = [this] { return nowUs; };
        io.sleep = [this](qint64 us) {
            nowUs += us;
            return !cancel.isCancelled();
        };
        io.cancel = cancel;
        return io;
    }

    QByteArray writtenText() const
    {
        QByteArray all;
        for (const QByteArray &write : writes) {
            all += write;
        }
        return all;
    }

private:
    void _sort()
    {
        std::stable_sort(_pending.begin(), _pending.end(), [](const Arrival &a, const Arrival &b) { return a.atUs < b.atUs; });
    }

    QByteArray _heard(const Arrival &arrival) const
    {
        if (arrival.baud == 0 || arrival.baud == baud) {
            return arrival.bytes;
        }
        QByteArray garbled = arrival.bytes;
        for (char &byte : garbled) {
            byte = char(quint8(byte) ^ 0xA5); // what a wrong rate makes of it: no frame survives
        }
        return garbled;
    }

    void _generateStreamsUntil(qint64 untilUs)
    {
        for (int i = 0; i < _streams.size(); ++i) {
            while (_streamNext[i] <= untilUs) {
                _pending.push_back({_streamNext[i], _streams[i].bytes, _streams[i].baud});
                _streamNext[i] += _streams[i].periodUs;
            }
        }
        _sort();
    }

    GPSReadResult _read(std::span<char> buffer, GPSDeadline deadline)
    {
        ++reads;
        if (cancel.isCancelled()) {
            return {GPSIOStatus::Cancelled, 0, QString()};
        }
        if (readHook) {
            if (auto result = readHook()) {
                return *result;
            }
        }
        const qint64 limit = (deadline == kGPSNoDeadline) ? nowUs + 1'000'000 : qMax<qint64>(qint64(deadline), nowUs);
        _generateStreamsUntil(limit);
        if (_pending.empty() || _pending.front().atUs > limit) {
            nowUs = limit;
            return {GPSIOStatus::TimedOut, 0, QString()};
        }
        Arrival &next = _pending.front();
        nowUs = qMax(nowUs, next.atUs);
        const QByteArray heard = _heard(next);
        const qsizetype count = qMin<qsizetype>(heard.size(), qsizetype(buffer.size()));
        std::copy_n(heard.constData(), count, buffer.begin());
        if (count < heard.size()) {
            next.bytes = next.bytes.mid(count);
        } else {
            _pending.pop_front();
        }
        return {GPSIOStatus::Ok, qint32(count), QString()};
    }

    GPSWriteResult _write(std::span<const char> bytes, GPSDeadline)
    {
        const QByteArray data(bytes.data(), qsizetype(bytes.size()));
        writes.append(data);
        writeRates.append(baud);
        std::optional<GPSWriteResult> result = writeHook ? writeHook(data) : std::nullopt;
        if (!result) {
            result = GPSWriteResult{GPSIOStatus::Ok, qint32(data.size()), qint32(data.size()), QString()};
            for (Reply &reply : _replies) {
                if (reply.remaining == 0 || !data.contains(reply.trigger)) {
                    continue;
                }
                if (reply.baud != 0 && reply.baud != baud) {
                    continue; // the receiver cannot read a command sent at another rate
                }
                if (reply.remaining > 0) {
                    --reply.remaining;
                }
                _pending.push_back({nowUs + reply.delayUs, reply.bytes, reply.baud});
                _sort();
            }
        }
        if (afterWrite) {
            afterWrite(data);
        }
        return *result;
    }

    GPSBaudStatus _setBaud(quint32 rate)
    {
        if (cancel.isCancelled()) {
            return GPSBaudStatus::Cancelled;
        }
        if (failingRates.contains(rate)) {
            return GPSBaudStatus::Failed;
        }
        if (!supportedRates.isEmpty() && !supportedRates.contains(rate)) {
            return GPSBaudStatus::Unsupported;
        }
        baud = rate;
        rateChanges.append(rate);
        return GPSBaudStatus::Applied;
    }

    std::deque<Arrival> _pending;
    QList<Reply> _replies;
    QList<Stream> _streams;
    QList<qint64> _streamNext;
};
