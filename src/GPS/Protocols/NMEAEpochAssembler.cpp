/*
 * Merges parsed NMEA sentences into epochs held in a fixed slot table keyed by time of day. Each
 * call to add first looks for a fix status, then tries a position merge, then accuracy, and last
 * DOP or velocity. Position sentences choose the current slot; GST finds its slot by its own time,
 * while GSA and VTG go to the current one. The caller gets a copy of the epoch, or an update with
 * valid false when there is nothing to publish. A sentence counter, compared with the number of
 * the last no-fix sentence, holds back epochs from before the fix was lost.
 */
#include "NMEAEpochAssembler.h"

#include <cmath>

namespace {

constexpr double kKmhToMps = 0.2777777777777778;
constexpr double kKnotsToMps = 0.5144444444444445;

std::optional<double> finiteValue(double value)
{
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> finiteField(const NMEASentence &sentence, int index)
{
    const std::optional<double> value = NMEAUtils::parseDouble(sentence.field(index));
    return (value && std::isfinite(*value)) ? value : std::nullopt;
}

// Zero stands for unset, so it must not enter the minimum, where it would beat every real time.
qint64 earlierSeen(qint64 firstSeen, qint64 now)
{
    return (firstSeen != 0) ? qMin(firstSeen, now) : now;
}

} // namespace

void NMEAEpochAssembler::reset()
{
    _slots = {};
    _counter = 0;
    _currentKey = -1;
    _currentValid = false;
    // Starts as true, so a fix counts as present until a sentence denies it.
    _hasFix = true;
    _noFixSentence = 0;
}

// Age runs from the first sentence, not the latest: with firstSeen 1000000 an epoch survives at
// 3000000 and expires at 3000001. A fresh slot (0) never expires, nor does one whose firstSeen
// lies ahead of now; a negative firstSeen expires at once. Without this test, the same time of day
// a day later would merge into the old epoch.
bool NMEAEpochAssembler::_isExpired(const NMEAEpoch &epoch, qint64 now)
{
    if (epoch.firstSeen == 0) {
        return false;
    }
    return (epoch.firstSeen < 0) || ((epoch.firstSeen < now) && (now - epoch.firstSeen > kEpochLifetimeUs));
}

void NMEAEpochAssembler::_initialise(Slot &slot, qint32 key, std::optional<int> timeOfDayMs)
{
    slot.inUse = true;
    slot.key = key;
    slot.epoch = NMEAEpoch{};
    slot.epoch.timeOfDayMs = timeOfDayMs;
}

// Never returns null: it takes the slot with this key, else an unused one, else overwrites the one
// first seen longest ago. Expired slots are not freed, so once 32 different times have been seen,
// each new time evicts a slot, possibly the current one.
NMEAEpochAssembler::Slot *NMEAEpochAssembler::_findOrAllocate(qint32 key, std::optional<int> timeOfDayMs)
{
    for (Slot &slot : _slots) {
        if (slot.inUse && (slot.key == key)) {
            return &slot;
        }
    }
    for (Slot &slot : _slots) {
        if (!slot.inUse) {
            _initialise(slot, key, timeOfDayMs);
            return &slot;
        }
    }
    Slot *oldest = &_slots[0];
    for (Slot &slot : _slots) {
        if (slot.epoch.firstSeen < oldest->epoch.firstSeen) {
            oldest = &slot;
        }
    }
    _initialise(*oldest, key, timeOfDayMs);
    return oldest;
}

NMEAEpochAssembler::Slot &NMEAEpochAssembler::_slotFor(std::optional<int> timeOfDayMs, qint64 now)
{
    // Sentences without a time all share key -1. Only GGA can bring that about, since add drops
    // RMC and GLL when they have no time.
    const qint32 key = timeOfDayMs.value_or(-1);
    Slot *slot = _findOrAllocate(key, timeOfDayMs);
    if (_isExpired(slot->epoch, now)) {
        _initialise(*slot, key, timeOfDayMs);
    }
    _currentKey = key;
    _currentValid = true;
    return *slot;
}

// Searches by key instead of keeping a pointer, because a slot may have been given to another time
// since. The result can therefore be null even while _currentValid is true.
NMEAEpochAssembler::Slot *NMEAEpochAssembler::_currentSlot()
{
    if (!_currentValid) {
        return nullptr;
    }
    for (Slot &slot : _slots) {
        if (slot.inUse && (slot.key == _currentKey)) {
            return &slot;
        }
    }
    return nullptr;
}

NMEAEpoch *NMEAEpochAssembler::currentEpoch()
{
    Slot *slot = _currentSlot();
    return slot ? &slot->epoch : nullptr;
}

NMEAEpochUpdate NMEAEpochAssembler::add(const NMEASentence &sentence, qint64 now)
{
    ++_counter;
    const std::string_view type = sentence.type();

    if (const std::optional<NMEAUtils::NMEAFixStatus> status = NMEAUtils::parseFixStatus(sentence)) {
        if (!status->hasFix) {
            _hasFix = false;
            // Epochs last merged at or before this number stay unpublishable even after the fix
            // returns. With a position at 10 and a no-fix at 11, later accuracy or DOP data is
            // held back until a new position, say 12, is merged.
            _noFixSentence = _counter;
            NMEAEpochUpdate update;
            update.kind = NMEAEpochUpdate::NoFixStatus;
            update.source = NMEAEpochUpdate::PositionMerge;
            update.valid = true;
            update.epoch.timeOfDayMs = status->timeOfDayMs;
            update.epoch.firstSeen = now;
            update.epoch.lastSeen = now;
            update.epoch.sentenceNumber = _counter;
            update.epoch.fixQuality = GPSFixQuality::NoFix;
            if ((type == "GGA") && (sentence.fieldCount > 7)) {
                if (const std::optional<quint32> satellites = NMEAUtils::parseUnsigned(sentence.field(7))) {
                    // Clamped before the cast, as an unsigned count above the int maximum would
                    // not fit.
                    update.epoch.satellites = int(qMin<quint32>(*satellites, quint32(std::numeric_limits<int>::max())));
                }
            }
            return update;
        }
        _hasFix = true;
    }

    // Position merge: RMC, GGA or GLL.
    std::optional<NMEAUtils::NMEARMC> rmc;
    std::optional<NMEAUtils::NMEAGGA> gga;
    std::optional<NMEAUtils::NMEAGLL> gll;
    if (type == "RMC") {
        rmc = NMEAUtils::parseRMC(sentence);
        if (rmc && !rmc->timeOfDayMs) {
            rmc.reset();
        }
    } else if (type == "GGA") {
        gga = NMEAUtils::parseGGA(sentence);
    } else if (type == "GLL") {
        gll = NMEAUtils::parseGLL(sentence);
        if (gll && !gll->timeOfDayMs) {
            gll.reset();
        }
    }
    if (rmc || gga || gll) {
        const std::optional<int> timeOfDay = rmc ? rmc->timeOfDayMs
                                             : gga ? NMEAUtils::parseTimeOfDay(sentence.field(1))
                                                   : gll->timeOfDayMs;
        NMEAEpoch &epoch = _slotFor(timeOfDay, now).epoch;
        if (rmc) {
            epoch.latitude = rmc->latitude;
            epoch.longitude = rmc->longitude;
            epoch.speed = finiteValue(rmc->speedMps);
            epoch.course = finiteValue(rmc->courseDeg);
        } else if (gga) {
            epoch.latitude = gga->latitude;
            epoch.longitude = gga->longitude;
            epoch.ggaFixCode = gga->fixQuality;
            epoch.altitudeMsl = finiteValue(gga->altitudeMsl);
            epoch.geoidSeparation = finiteValue(gga->geoidSeparation);
            epoch.satellites = gga->satellites;
            epoch.hdop = finiteValue(gga->hdop);
            // GST may arrive before GGA for the same time, so accuracies up to 2 s old are kept
            // and older ones are cleared.
            if ((epoch.gstTime == 0) || (now - epoch.gstTime > kEpochLifetimeUs)) {
                epoch.horizontalAccuracy.reset();
                epoch.verticalAccuracy.reset();
            }
        } else {
            epoch.latitude = gll->latitude;
            epoch.longitude = gll->longitude;
        }
        // The GGA code stays in the epoch, so an RMC merged after a GGA with code 4 keeps that
        // quality. Without any GGA, code 1 is assumed.
        epoch.fixQuality = NMEAUtils::fixQualityFromGGA(epoch.ggaFixCode.value_or(1));
        epoch.firstSeen = earlierSeen(epoch.firstSeen, now);
        epoch.lastSeen = now;
        epoch.sentenceNumber = _counter;
        return {NMEAEpochUpdate::PositionEpoch, NMEAEpochUpdate::PositionMerge, epoch, true};
    }

    if (type == "GST") {
        const std::optional<NMEAUtils::NMEAGST> gst = NMEAUtils::parseGST(sentence);
        const std::optional<int> timeOfDay = NMEAUtils::parseTimeOfDay(sentence.field(1));
        if (!gst || !timeOfDay) {
            return {};
        }
        // Does not go through _slotFor, because accuracy for another time must not change which
        // epoch is current.
        Slot *slot = _findOrAllocate(*timeOfDay, timeOfDay);
        if (_isExpired(slot->epoch, now)) {
            _initialise(*slot, *timeOfDay, timeOfDay);
        }
        NMEAEpoch &epoch = slot->epoch;
        epoch.horizontalAccuracy = finiteValue(gst->horizontalAccuracy);
        epoch.verticalAccuracy = finiteValue(gst->verticalAccuracy);
        epoch.gstTime = now;
        epoch.firstSeen = earlierSeen(epoch.firstSeen, now);
        // Accuracy that came ahead of its position is only stored here and goes out with the later
        // position merge. GST leaves sentenceNumber alone, so a slot without a position keeps 0
        // and cannot pass _publishable.
        if ((slot == _currentSlot()) && _publishable(epoch)) {
            return {NMEAEpochUpdate::PositionEpoch, NMEAEpochUpdate::AccuracyUpdate, epoch, true};
        }
        return {};
    }

    Slot *current = _currentSlot();
    // GSA and VTG carry no time of day, so they are tied to the current epoch, and only within 2 s
    // of its last position sentence. A lastSeen of 0 means GST has reinitialised the slot and no
    // position has followed.
    if (!current || (current->epoch.lastSeen == 0) || (now - current->epoch.lastSeen > kEpochLifetimeUs)) {
        return {};
    }
    NMEAEpoch &epoch = current->epoch;
    if ((type == "GSA") && (sentence.fieldCount >= 18)) {
        // An HDOP already in the epoch, as from GGA, takes precedence over the one in GSA.
        if (!epoch.hdop) {
            epoch.hdop = finiteField(sentence, 16);
        }
        epoch.vdop = finiteField(sentence, 17);
        epoch.vdopTime = epoch.vdop ? now : 0;
    } else if ((type == "VTG") && (sentence.fieldCount >= 8)) {
        const std::optional<double> course = finiteField(sentence, 1);
        epoch.course = (course && (*course >= 0) && (*course <= 360)) ? course : std::nullopt;
        const std::optional<double> kmh = finiteField(sentence, 7);
        const std::optional<double> knots = finiteField(sentence, 5);
        // Km/h is preferred and knots are the fallback: 36 km/h gives 10 m/s, 10 knots about 5.14
        // m/s. If neither is usable, a speed set earlier by RMC is cleared too.
        if (kmh && (*kmh >= 0)) {
            epoch.speed = *kmh * kKmhToMps;
        } else if (knots && (*knots >= 0)) {
            epoch.speed = *knots * kKnotsToMps;
        } else {
            epoch.speed.reset();
        }
    } else {
        return {};
    }
    // The values are already stored at this point, so an epoch held back here still shows them
    // after its next position merge.
    if (_publishable(epoch)) {
        return {NMEAEpochUpdate::PositionEpoch, NMEAEpochUpdate::DopOrVelocityUpdate, epoch, true};
    }
    return {};
}
