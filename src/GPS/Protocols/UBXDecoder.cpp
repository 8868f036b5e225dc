// Receiving half of the u-blox protocol: epochs of NAV-PVT / NAV-HPPOSLLH / NAV-DOP, satellites,
// health, survey progress, receiver identification and the replies that configuration awaits.

#include "UBXProtocol.h"

#include <GeographicLib/Geocentric.hpp>

#include <QtCore/QDateTime>

#include <cmath>

#include "GPSFixQuality.h"
#include "UBXLog.h"

namespace UBX {

namespace {

// Length of a GPS week in milliseconds. Valid itow values are below it, and itow restarts at 0
// when a new week begins.
constexpr quint32 kWeekMs = 604'800'000;
// An epoch waits this long for its remaining messages, counted from its first one, before it is
// sent without them.
constexpr qint64 kEpochWaitUs = 200'000;
constexpr qint64 kInfRepeatUs = 60'000'000;
constexpr qsizetype kInfMaxLength = 328;

// Compares on a circle of one week, so order survives the week rollover: a = 1000 and b =
// 604799000 gives a difference of 2000 ms, so a is later. Equal times, and times half a week or
// more ahead, are not after. Both arguments must already be below kWeekMs, which callers check
// before they store or compare an itow.
bool itowAfter(quint32 a, quint32 b)
{
    const quint32 diff = quint32((quint64(a) + kWeekMs - b) % kWeekMs);
    return diff >= 1 && diff <= 302'399'999;
}

// Reads a fixed-width text field that may or may not be NUL-terminated. Reading stops at the NUL,
// the field width or the end of the payload, so a truncated field yields shorter text.
QByteArray cString(QByteArrayView bytes, qsizetype offset, qsizetype width)
{
    QByteArray text;
    for (qsizetype i = 0; i < width && offset + i < bytes.size(); ++i) {
        const char c = bytes[offset + i];
        if (c == '\0') {
            break;
        }
        text.append(c);
    }
    return text;
}

// The results are ranked, because MON-RF keeps the highest one over its blocks: status 3 outranks
// 4, which outranks 2. Other statuses map to 0 and lose to all of these.
qint32 mapAntenna(quint8 status)
{
    switch (status) {
    case 2:
        return 1;
    case 3:
        return 3;
    case 4:
        return 2;
    default:
        return 0;
    }
}

// Ids of 8 and above fall back to group 0, which id 4 and the NAV-SVINFO satellites also use.
qint32 constellationFromGnssId(quint8 gnssId)
{
    static constexpr qint32 kMap[8] = {1, 6, 3, 4, 0, 5, 2, 7};
    return gnssId < 8 ? kMap[gnssId] : 0;
}

/// Decimal protocol major number; 0 when unusable.
quint32 protocolMajor(QByteArrayView text)
{
    // Keeps the text before the dot, without a leading plus sign: "27.31" gives 27. Other
    // characters, a leading space included, make the result 0.
    const qsizetype dot = text.indexOf('.');
    QByteArrayView number = dot < 0 ? text : text.first(dot);
    if (number.startsWith('+')) {
        number = number.sliced(1);
    }
    if (number.isEmpty()) {
        return 0;
    }
    quint32 value = 0;
    for (char c : number) {
        // The size test runs before the multiplication, so value stays at or below 1000009 and
        // cannot wrap around.
        if (c < '0' || c > '9' || value > 100000) {
            return 0;
        }
        value = value * 10 + quint32(c - '0');
    }
    return value;
}

} // namespace

// RTCM 3 frames are passed on as an owned copy of the whole frame, whether or not _decoding is
// set. UBX frames go through _decodeMessage, and other kinds are ignored.
quint32 Protocol::decodeFrame(const GPSFrame &frame, GPSEventSink &sink)
{
    if (frame.kind == GPSFrameKind::RTCM3) {
        sink.addEvent(GPSRtcmFrameEvent{frame.bytes.toByteArray()});
        sink.addFlags(GPSEventBatch::OtherDataDecoded);
        return 0;
    }
    if (frame.kind != GPSFrameKind::UBX) {
        return 0;
    }
    return _decodeMessage(MessageId(frame.id), frame.payload, sink);
}

// Gives waiting epochs a chance to time out whenever bytes arrive, even if those bytes hold no
// complete navigation message. The bytes themselves are not looked at.
void Protocol::onInput(GPSEventSink &sink, QByteArrayView)
{
    if (_decoding) {
        _flushOldSlots(sink);
    }
}

// Decides by current state whether a message is of use. Navigation and health messages need
// _decoding, replies need a matching outstanding request, and MON-VER and NAV-SVIN always pass
// because they also update state outside decoding.
bool Protocol::_wanted(MessageId id, QByteArrayView payload) const
{
    switch (id) {
    case Msg::NavPvt:
    case Msg::NavHpPosLlh:
    case Msg::NavDop:
    case Msg::NavStatus:
    case Msg::MonHw:
    case Msg::MonRf:
    case Msg::SecSig:
    case Msg::NavSat:
    case Msg::NavSvInfo:
        return _decoding;
    case Msg::InfError:
    case Msg::InfWarning:
    case Msg::InfNotice:
    case Msg::InfDebug:
        return payload.size() < kInfMaxLength;
    // A NAK can also end a VALGET or TMODE3 request, so it is let through in more states than an
    // ACK.
    case Msg::AckNak:
        return _ack.awaitedArmed || _ack.valgetPending || _ack.valgetLate || _ack.pollPending || _tmode3PollPending;
    case Msg::AckAck:
        return _ack.awaitedArmed || _ack.pollPending;
    case Msg::CfgMsg:
        return _ack.pollPending;
    case Msg::CfgTmode3:
        return _tmode3PollPending;
    case Msg::CfgValget:
        return _ack.valgetPending || _ack.valgetLate;
    case Msg::MonVer:
    case Msg::NavSvin:
        return true;
    default:
        return false;
    }
}

// Works in a fixed order: length check, end of epoch, the _wanted gate, messages that belong to an
// epoch, then messages handled at once. Payloads that fail the length check are dropped before any
// field is read.
quint32 Protocol::_decodeMessage(MessageId id, QByteArrayView p, GPSEventSink &sink)
{
    if (!acceptPayload(id, p)) {
        return 0;
    }
    if (id == Msg::NavEoe && _decoding) {
        const quint32 itow = u32(p, 0);
        if (itow < kWeekMs) {
            // Sorts pointers by arrival, leaving the slots in place. The older epoch must go
            // first, because _emitSlot discards any epoch that is not later than the last one
            // emitted.
            EpochSlot *order[2] = {&_slots[0], &_slots[1]};
            if (order[1]->inUse && (!order[0]->inUse || order[1]->arrivalUs < order[0]->arrivalUs)) {
                std::swap(order[0], order[1]);
            }
            for (EpochSlot *slot : order) {
                // End of epoch also closes earlier epochs: an itow of 5000 emits slots 4000 and
                // 5000 but leaves 6000 open.
                if (slot->inUse && (slot->itow == itow || itowAfter(itow, slot->itow))) {
                    _emitSlot(*slot, sink);
                }
            }
        }
        return GPSEventBatch::OtherDataDecoded;
    }
    if (!_wanted(id, p)) {
        // NAV-EOE gets here when _decoding is off and is not recorded as unwanted.
        if (id != Msg::NavEoe) {
            _unwantedId = id;
        }
        return 0;
    }
    const LengthRule *rule = lengthRule(id);
    // A non-negative itowOffset marks a message that is collected per epoch: here NAV-PVT,
    // NAV-HPPOSLLH and NAV-DOP. If _slotFor finds the time stale or out of range, the content is
    // dropped, yet the message still counts as decoded data.
    if (rule && rule->itowOffset >= 0) {
        const quint32 itow = (p.size() >= rule->itowOffset + 4) ? u32(p, rule->itowOffset) : 0;
        if (EpochSlot *slot = _slotFor(itow, sink)) {
            if (id == Msg::NavPvt) {
                _decodePvt(*slot, p);
            } else if (id == Msg::NavHpPosLlh) {
                _decodeHpPosLlh(*slot, p);
            } else if (id == Msg::NavDop) {
                // DOP values arrive in hundredths: 125 becomes 1.25.
                slot->report.vdop = float(u16(p, 10) * 0.01);
                slot->report.hdop = float(u16(p, 12) * 0.01);
            }
        }
        return GPSEventBatch::OtherDataDecoded;
    }

    switch (id) {
    case Msg::InfError:
    case Msg::InfWarning:
        _decodeInf(p, sink);
        return 0;
    case Msg::AckAck:
    case Msg::AckNak:
        _ack.onAck(messageId(u8(p, 0), u8(p, 1)), id == Msg::AckAck);
        return GPSEventBatch::OtherDataDecoded;
    case Msg::CfgMsg:
        _ack.onMessageRate(p);
        return 0;
    case Msg::CfgValget: {
        // The late marker is read before it is cleared, since one reply uses it up. While it was
        // set, a reply that onValget turns down does not mark the pending request as answered, as
        // it may belong to an earlier request.
        const bool wasLate = _ack.valgetLate;
        _ack.valgetLate = false;
        if (_ack.valgetPending && !_ack.onValget(p) && !wasLate) {
            _ack.valgetAnswered = true;
        }
        return 0;
    }
    case Msg::CfgTmode3:
        // Only a reply whose first two bytes are zero counts. The mode is stored before the
        // replied flag, so whoever sees the flag finds the mode in place.
        if (u8(p, 0) == 0 && u8(p, 1) == 0) {
            _tmode3Mode = u8(p, 2);
            _tmode3Replied = true;
        }
        return 0;
    case Msg::MonVer:
        _decodeMonVer(p);
        // The version reply serves as its own acknowledgement. It is reported after decoding, so
        // the board and version fields are filled when the wait ends.
        _ack.onAck(Msg::MonVer, true);
        return GPSEventBatch::OtherDataDecoded;
    case Msg::NavStatus:
        // The state sits in bits 3 and 4: 0x10 gives 2.
        _health.spoofing = (u8(p, 7) >> 3) & 0x3;
        _health.spoofingTimeUs = sink.now();
        _appendHealth(sink);
        return GPSEventBatch::OtherDataDecoded;
    case Msg::MonHw:
        _health.antenna = mapAntenna(u8(p, 20));
        _health.antennaTimeUs = sink.now();
        // Once a SEC-SIG message has been seen, it is the source of the jamming state; MON-HW and
        // MON-RF then update only the antenna.
        if (!_secSigSeen) {
            _health.jamming = (u8(p, 22) >> 2) & 0x3;
            _health.jammingTimeUs = sink.now();
        }
        _appendHealth(sink);
        return GPSEventBatch::OtherDataDecoded;
    case Msg::MonRf: {
        qint32 jamming = 0;
        qint32 antenna = 0;
        // Each RF block takes 24 bytes after a 4-byte header, so a 52-byte payload has blocks at 4
        // and 28. The worst value of all blocks is reported.
        for (qsizetype block = 4; block + 24 <= p.size(); block += 24) {
            jamming = qMax<qint32>(jamming, u8(p, block + 1) & 0x3);
            antenna = qMax(antenna, mapAntenna(u8(p, block + 2)));
        }
        _health.antenna = antenna;
        _health.antennaTimeUs = sink.now();
        if (!_secSigSeen) {
            _health.jamming = jamming;
            _health.jammingTimeUs = sink.now();
        }
        _appendHealth(sink);
        return GPSEventBatch::OtherDataDecoded;
    }
    case Msg::SecSig: {
        // Version 1 holds the flags in byte 4, versions 2 and 3 in byte 1; acceptPayload has
        // already refused other versions. Bit 0 must be set for the state in bits 1 and 2 to
        // count: 0x05 gives 2, 0x04 gives 0.
        const quint8 flags = u8(p, 0) == 1 ? u8(p, 4) : u8(p, 1);
        _health.jamming = (flags & 0x1) ? (flags >> 1) & 0x3 : 0;
        _health.jammingTimeUs = sink.now();
        _secSigSeen = true;
        _appendHealth(sink);
        return GPSEventBatch::OtherDataDecoded;
    }
    case Msg::NavSat:
    case Msg::NavSvInfo:
        _decodeSatellites(id, p, sink);
        return GPSEventBatch::SatellitesDecoded;
    case Msg::NavSvin:
        _decodeSurvey(p, sink);
        return GPSEventBatch::OtherDataDecoded;
    default:
        return 0;
    }
}

// ----- Navigation epochs -----

void Protocol::_flushOldSlots(GPSEventSink &sink)
{
    // Two passes are enough for two slots. Emitting a slot frees it, so the second pass finds the
    // other one if it has expired too, and the oldest-first order keeps the older epoch from being
    // discarded.
    const qint64 now = sink.now();
    for (int pass = 0; pass < 2; ++pass) {
        // oldest first
        EpochSlot *oldest = nullptr;
        for (EpochSlot &slot : _slots) {
            if (slot.inUse && now - slot.arrivalUs > kEpochWaitUs && (!oldest || slot.arrivalUs < oldest->arrivalUs)) {
                oldest = &slot;
            }
        }
        if (!oldest) {
            return;
        }
        _emitSlot(*oldest, sink);
    }
}

// Finds or opens the slot for an epoch, after expired slots have been emitted. Returns null for an
// itow outside the week or not later than the last one emitted: after 5000 went out, a late
// NAV-DOP for 5000 is refused rather than opening a second epoch.
Protocol::EpochSlot *Protocol::_slotFor(quint32 itow, GPSEventSink &sink)
{
    _flushOldSlots(sink);
    if (itow >= kWeekMs || (_lastEmittedValid && !itowAfter(itow, _lastEmittedItow))) {
        return nullptr;
    }
    for (EpochSlot &slot : _slots) {
        if (slot.inUse && slot.itow == itow) {
            return &slot;
        }
    }
    EpochSlot *free = nullptr;
    for (EpochSlot &slot : _slots) {
        if (!slot.inUse) {
            free = &slot;
            break;
        }
    }
    if (!free) {
        // Both slots are busy, so the older one is emitted early to make room. With 4000 and 5000
        // waiting, 6000 pushes out 4000, while 3000 is refused because it is older than both.
        EpochSlot &older = (_slots[0].arrivalUs <= _slots[1].arrivalUs) ? _slots[0] : _slots[1];
        if (!itowAfter(itow, older.itow)) {
            return nullptr;
        }
        _emitSlot(older, sink);
        free = &older;
    }
    *free = EpochSlot{};
    free->itow = itow;
    // Set once, by the first message of the epoch. Later messages do not extend the wait, and this
    // time also becomes the timestamp of the position event.
    free->arrivalUs = sink.now();
    free->inUse = true;
    return free;
}

// Sends the epoch only if it has a NAV-PVT; high-precision position or DOP alone is discarded. The
// slot is freed in either case.
void Protocol::_emitSlot(EpochSlot &slot, GPSEventSink &sink)
{
    if (slot.pvtSeen && (!_lastEmittedValid || itowAfter(slot.itow, _lastEmittedItow))) {
        slot.report.timeUs = slot.arrivalUs;
        sink.addEvent(slot.report);
        sink.addFlags(GPSEventBatch::PositionDecoded);
    }
    // Advances even when no event was sent, so a NAV-PVT that arrives after its epoch was closed
    // cannot bring it back.
    if (!_lastEmittedValid || itowAfter(slot.itow, _lastEmittedItow)) {
        _lastEmittedItow = slot.itow;
        _lastEmittedValid = true;
    }
    slot.inUse = false;
}

// Drops waiting epochs without sending them. Forgetting the last itow matters as well: otherwise a
// receiver whose time stepped back would have its epochs refused by _slotFor.
void Protocol::_clearEpochs()
{
    _slots = {};
    _lastEmittedItow = 0;
    _lastEmittedValid = false;
}

void Protocol::_decodePvt(EpochSlot &slot, QByteArrayView p)
{
    GPSPositionEvent &r = slot.report;
    const quint8 fixType = u8(p, 20);
    const quint8 flags = u8(p, 21);
    GPSFixQuality quality = GPSFixQuality::NoFix;
    bool velocity = false;
    // Without the fix-OK bit the fix type is not trusted, whatever it says. Position fields are
    // still filled in below, so consumers have to look at fixQuality.
    if (!(flags & 0x01) || fixType == 0) {
        quality = GPSFixQuality::NoFix;
    } else if (fixType == 1) {
        quality = GPSFixQuality::Extrapolated;
        velocity = true;
    } else if (fixType == 2) {
        quality = GPSFixQuality::Fix2D;
        velocity = true;
    } else if (fixType == 3 || fixType == 4) {
        // The carrier solution outranks the differential bit: for a 3D fix, flags 0x83 give
        // RTKFixed, 0x43 RTKFloat, 0x03 Differential and 0x01 Fix3D.
        const int carrier = (flags >> 6) & 0x3;
        quality = carrier == 1 ? GPSFixQuality::RTKFloat
                : carrier == 2 ? GPSFixQuality::RTKFixed
                : (flags & 0x02) ? GPSFixQuality::Differential
                                 : GPSFixQuality::Fix3D;
        velocity = true;
    } else if (fixType == 5) {
        quality = GPSFixQuality::Fix3D;
        velocity = true;
    } else {
        quality = GPSFixQuality::Unknown;
    }
    r.fixQuality = qint32(quality);
    r.velocityValid = velocity;
    const quint8 numSv = u8(p, 23);
    // 255 means that no count is known, so the field is left empty rather than reporting 255
    // satellites.
    r.satellitesUsed = numSv == 255 ? std::nullopt : std::optional<quint8>(numSv);
    // The two position messages may arrive in either order. If NAV-HPPOSLLH came first, its finer
    // values must not be overwritten here.
    if (!slot.hpSeen) {
        const qint32 lat = i32(p, 28);
        const qint32 lon = i32(p, 24);
        // Degrees are scaled by 1e7, so the limit of 900000000 is 90 degrees; anything beyond
        // becomes NaN. Widening to qint64 keeps std::abs defined for the smallest qint32.
        r.latitude = std::abs(qint64(lat)) > 900000000 ? qQNaN() : lat * 1e-7;
        r.longitude = std::abs(qint64(lon)) > 1800000000 ? qQNaN() : lon * 1e-7;
        r.altitudeMsl = i32(p, 36) * 0.001;
        r.ellipsoidHeight = i32(p, 32) * 0.001;
        r.horizontalAccuracy = float(u32(p, 40) * 0.001);
        r.verticalAccuracy = float(u32(p, 44) * 0.001);
    }
    r.groundSpeed = float(i32(p, 60) * 0.001);
    // The heading comes in units of 1e-5 degrees and is stored in radians: 9000000 is 90 degrees,
    // about 1.5708.
    r.course = float(qDegreesToRadians(i32(p, 64) * 1e-5));
    r.utcTimeUs = 0;
    // All three low validity bits are required; otherwise the UTC time stays 0, meaning unknown.
    if ((u8(p, 11) & 0x07) == 0x07) {
        const QDate date(u16(p, 4), u8(p, 6), u8(p, 7));
        // A leap second is sent as 60, which QTime rejects, so it is clamped to 59.
        const QTime time(u8(p, 8), u8(p, 9), qMin<int>(u8(p, 10), 59));
        const QDateTime utc(date, time, Qt::UTC);
        if (utc.isValid()) {
            // The nanosecond part is signed and may move the time back: -500000 takes off 500
            // microseconds.
            const qint64 us = utc.toMSecsSinceEpoch() * 1000 + i32(p, 16) / 1000;
            r.utcTimeUs = us > 1'234'567'890'000'000LL ? us : 0;
        }
    }
    slot.pvtSeen = true;
    _epochDataArrived = true;
}

void Protocol::_decodeHpPosLlh(EpochSlot &slot, QByteArrayView p)
{
    // A non-zero flags byte skips the whole message. hpSeen then stays false, so the NAV-PVT
    // position is used.
    if (u8(p, 3) != 0) {
        return;
    }
    GPSPositionEvent &r = slot.report;
    const qint32 lon = i32(p, 8);
    const qint32 lat = i32(p, 12);
    // Adds a signed fine part in 1e-9 degrees: 473977418 with -12 gives 47.397741788. An
    // out-of-range coarse value stays NaN after the addition. Longitude comes before latitude in
    // the payload.
    r.latitude = (std::abs(qint64(lat)) > 900000000 ? qQNaN() : lat * 1e-7) + i8(p, 25) * 1e-9;
    r.longitude = (std::abs(qint64(lon)) > 1800000000 ? qQNaN() : lon * 1e-7) + i8(p, 24) * 1e-9;
    r.ellipsoidHeight = i32(p, 16) * 0.001 + i8(p, 26) * 0.0001;
    r.altitudeMsl = i32(p, 20) * 0.001 + i8(p, 27) * 0.0001;
    // Accuracies here are in 0.1 mm, unlike the millimetres of NAV-PVT.
    r.horizontalAccuracy = float(u32(p, 28) * 0.0001);
    r.verticalAccuracy = float(u32(p, 32) * 0.0001);
    slot.hpSeen = true;
    _epochDataArrived = true;
}

// ----- Immediate messages -----

void Protocol::_decodeInf(QByteArrayView p, GPSEventSink &sink)
{
    const QByteArray text = cString(p, 0, p.size());
    const qint64 now = sink.now();
    // The time is stored only when a warning is logged, so text that keeps repeating warns again
    // after a minute instead of staying quiet for good. A clock that moved backwards also counts
    // as not fresh.
    const bool fresh = _lastInfTimeUs != 0 && _lastInfTimeUs <= now && now - _lastInfTimeUs < kInfRepeatUs;
    if (text == _lastInfText && fresh) {
        qCDebug(GPSProtocolsUBXLog).noquote() << QStringLiteral("ubx msg: %1").arg(QString::fromLatin1(text));
    } else {
        qCWarning(GPSProtocolsUBXLog).noquote() << QStringLiteral("ubx msg: %1").arg(QString::fromLatin1(text));
        _lastInfText = text;
        _lastInfTimeUs = now;
    }
    // Runs for repeated text too, since only the log level depends on freshness.
    if (_decoding && text.startsWith("txbuf")) {
        _health.outputOverflowCount = now;
        _appendHealth(sink);
    }
}

// Sends the whole accumulated health record, not just the field that changed. The separate time
// fields tell how old each value is.
void Protocol::_appendHealth(GPSEventSink &sink)
{
    _health.statusTimeUs = sink.now();
    sink.addEvent(_health);
    sink.addFlags(GPSEventBatch::OtherDataDecoded);
}

void Protocol::_decodeSatellites(MessageId id, QByteArrayView p, GPSEventSink &sink)
{
    _satellites = GPSSatelliteEvent{};
    _satellites.replaceAll = true;
    const qint64 now = sink.now();
    // Adds one satellite to its group, opening the group on first use. Once kMaxItems groups
    // exist, satellites of further groups are left out. used becomes 0 rather than staying empty
    // when a group has satellites but none in use.
    const auto count = [this, now](qint32 group, bool used) {
        GPSSatelliteGroupCount *item = nullptr;
        for (int i = 0; i < _satellites.count; ++i) {
            if (_satellites.items[size_t(i)].groupId == group) {
                item = &_satellites.items[size_t(i)];
            }
        }
        if (!item) {
            if (_satellites.count >= GPSSatelliteEvent::kMaxItems) {
                return;
            }
            item = &_satellites.items[_satellites.count++];
            *item = GPSSatelliteGroupCount{};
            item->groupId = group;
        }
        item->inView += 1;
        item->used = item->used.value_or(0) + (used ? 1 : 0);
    };
    const bool isSat = id == Msg::NavSat;
    // The count is in byte 5 for NAV-SAT and byte 4 for NAV-SVINFO. No more than the first 128
    // entries are counted, though the length rules allow 255.
    const int blocks = qMin<int>(isSat ? u8(p, 5) : u8(p, 4), 128);
    for (int i = 0; i < blocks; ++i) {
        const qsizetype at = 8 + 12 * qsizetype(i);
        if (isSat) {
            count(constellationFromGnssId(u8(p, at)), (u8(p, at + 8) & 0x08) != 0);
        } else {
            count(0, (u8(p, at + 2) & 0x01) != 0);
        }
    }
    // An empty list still carries one item with zero used satellites, so listeners see the count
    // drop.
    if (blocks == 0 && _satellites.count == 0) {
        GPSSatelliteGroupCount &item = _satellites.items[_satellites.count++];
        item = GPSSatelliteGroupCount{};
        item.used = 0;
    }
    for (int i = 0; i < _satellites.count; ++i) {
        GPSSatelliteGroupCount &item = _satellites.items[size_t(i)];
        item.seenTimeUs = now;
        if (item.used) {
            item.usedTimeUs = now;
        }
    }
    sink.addEvent(_satellites);
    sink.addFlags(GPSEventBatch::SatellitesDecoded);
}

void Protocol::_decodeSurvey(QByteArrayView p, GPSEventSink &sink)
{
    const quint8 valid = u8(p, 36);
    const quint8 active = u8(p, 37);
    // Updated before the _decoding check, so the survey state is tracked even while no events are
    // sent.
    _surveyStopped = valid == 0 && active == 0;
    if (!_decoding) {
        return;
    }
    // Centimetres plus a signed fine part in 0.1 mm, converted to metres: 426851234 with 56 gives
    // 4268512.3456.
    const double x = (i32(p, 12) + i8(p, 24) * 0.01) * 0.01;
    const double y = (i32(p, 16) + i8(p, 25) * 0.01) * 0.01;
    const double z = (i32(p, 20) + i8(p, 26) * 0.01) * 0.01;
    GPSSurveyReport report;
    // Converts earth-centred coordinates to latitude, longitude and height. If that throws, the
    // report still goes out with NaN coordinates, so duration and progress are not lost.
    try {
        double lat = 0;
        double lon = 0;
        double h = 0;
        GeographicLib::Geocentric::WGS84().Reverse(x, y, z, lat, lon, h);
        report.latitude = lat;
        report.longitude = lon;
        report.altitude = h;
    } catch (...) {
        report.latitude = qQNaN();
        report.longitude = qQNaN();
        report.altitude = 0;
    }
    report.accuracyM = u32(p, 28) * 0.0001;
    report.durationS = u32(p, 8);
    report.valid = (valid & 0x1) != 0;
    report.active = (active & 0x1) != 0;
    sink.addTimedEvent(report);
    sink.addFlags(GPSEventBatch::OtherDataDecoded);
    // The survey has finished with a valid result, so the activation step is requested.
    if (valid == 1 && active == 0) {
        _activationPending = true;
    }
}

void Protocol::_decodeMonVer(QByteArrayView p)
{
    // Everything is cleared first, so that a second reply from another receiver cannot mix with
    // older values.
    _board = 0;
    _isM8P = false;
    _configInterface = false;
    _baseIncapable = false;
    _hwVersion.clear();
    _protocolVersion.clear();
    _module.clear();
    _firmwareVersion.clear();

    _firmwareVersion = cString(p, 0, 29);
    _hwVersion = cString(p, 30, 9);
    _board = boardForHardware(_hwVersion);
    if (_board == 0) {
        qCWarning(GPSProtocolsUBXLog).noquote() << QStringLiteral("unknown board hw: %1").arg(QString::fromLatin1(_hwVersion));
    }
    // A default from the hardware table; a PROTVER extension below replaces it.
    _configInterface = boardInfo(_board).configInterface;

    // Extensions are 30-byte fields after the 40-byte header, so a 100-byte payload has them at 40
    // and 70. They are handled in the order received, and each may refine what the hardware
    // version gave.
    for (qsizetype at = 40; at + 30 <= p.size(); at += 30) {
        const QByteArray ext = cString(p, at, 29);
        if (const qsizetype i = ext.indexOf("FWVER="); i >= 0) {
            const QByteArray from = ext.mid(i);
            if (from.startsWith("FWVER=SPG ") || from.startsWith("FWVER=HPS ")) {
                _baseIncapable = true;
            }
            _firmwareVersion = from.mid(6);
            qCDebug(GPSProtocolsUBXLog).noquote() << "u-blox firmware version:" << _firmwareVersion;
            if (_board == 9 && ext.contains("HPGL1L5")) {
                _board = 12;
            }
        }
        if (const qsizetype i = ext.indexOf("PROTVER="); i >= 0) {
            _protocolVersion = ext.mid(i + 8);
            qCDebug(GPSProtocolsUBXLog).noquote() << "u-blox protocol version:" << _protocolVersion;
            const quint32 major = protocolMajor(_protocolVersion);
            // An unreadable protocol version makes the board unknown and ends parsing, so later
            // extensions, such as the module name, are not read.
            if (major == 0) {
                _board = 0;
                return;
            }
            _configInterface = major >= 27;
            if (major < 20) {
                _baseIncapable = true;
            }
        }
        if (const qsizetype i = ext.indexOf("MOD="); i >= 0) {
            const QByteArray from = ext.mid(i);
            // The M8P-0 test accepts any suffix, while the other two names must match in full.
            if (from.startsWith("MOD=NEO-M8P-0") || from == "MOD=NEO-M8N" || from == "MOD=NEO-M9N") {
                _baseIncapable = true;
            }
            _module = from.mid(4);
            _isM8P = _module.contains("M8P");
            // The hardware version alone cannot tell these boards apart, so the module name picks
            // the final code: board 9 becomes 10 for an F9P.
            if (_board == 9 && _module.contains("F9P")) {
                _board = 10;
            } else if (_board == 11 && _module.contains("DAN-F10N")) {
                _board = 13;
            }
            qCDebug(GPSProtocolsUBXLog).noquote() << "u-blox module:" << _module;
        }
    }
}

} // namespace UBX
