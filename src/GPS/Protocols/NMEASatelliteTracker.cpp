/*
 * Turns GSV and GSA sentences into satellite counts per constellation. Each sentence enters
 * through add, which first releases overdue rows and then treats the sentence as a position time,
 * a part of a GSV cycle or a used-satellite list. These paths share _build, which merges the
 * pending cycles and lists, appends rows to the caller's list and empties the pending state.
 * Without further sentences only takeDue releases the last batch, so callers should call it once
 * the time from dueAt is reached.
 */
#include "NMEASatelliteTracker.h"

namespace {

bool numberWithin(std::optional<qint32> value, qint32 low, qint32 high)
{
    return value && (*value >= low) && (*value <= high);
}

std::string_view talkerOf(const NMEASentence &sentence)
{
    return sentence.fields[0].substr(1, 2);
}

} // namespace

qint32 constellationFor(std::string_view talker, std::optional<qint32> systemId, std::optional<qint32> number)
{
    using namespace NMEAConstellation;
    const bool gpsNumbering = (talker == "GP") || ((talker == "GN") && (!systemId || (*systemId == 1)));
    // These ranges must be tested before the talker, or GP satellite 40 would come out as GPS.
    // With a system id other than 1, a GN number belongs to that system instead.
    if (gpsNumbering && (numberWithin(number, 33, 64) || numberWithin(number, 120, 158))) {
        return SBAS;
    }
    if (talker == "GP") {
        return GPS;
    }
    if (talker == "GL") {
        return GLONASS;
    }
    if (talker == "GA") {
        return Galileo;
    }
    if ((talker == "GB") || (talker == "BD")) {
        return BeiDou;
    }
    if ((talker == "GQ") || (talker == "PQ") || (talker == "QZ")) {
        return QZSS;
    }
    if (talker == "GI") {
        return NavIC;
    }
    if (talker != "GN") {
        return Other;
    }
    // A system id decides alone; the ranges below serve only GN sentences without one. GN number
    // 70 is GLONASS, but with id 3 it is Galileo.
    if (systemId) {
        switch (*systemId) {
        case 1:
            return GPS;
        case 2:
            return GLONASS;
        case 3:
            return Galileo;
        case 4:
            return BeiDou;
        case 5:
            return QZSS;
        case 6:
            return NavIC;
        default:
            return Other;
        }
    }
    if (numberWithin(number, 1, 32)) {
        return GPS;
    }
    if (numberWithin(number, 65, 96)) {
        return GLONASS;
    }
    if (numberWithin(number, 193, 200)) {
        return QZSS;
    }
    if (numberWithin(number, 203, 235) || numberWithin(number, 401, 463)) {
        return BeiDou;
    }
    if (numberWithin(number, 301, 336)) {
        return Galileo;
    }
    return Other;
}

// Numbers outside the constellation's offset range pass unchanged, so Galileo 301 and 1 both
// become 1 and the tracker's sets count them once. SBAS goes upwards: 33 becomes 120. The
// constellation must be right first, as 201 is 1 for BeiDou but 9 for QZSS.
int normalizedSatelliteNumber(qint32 constellation, int n)
{
    using namespace NMEAConstellation;
    switch (constellation) {
    case GLONASS:
        return ((n >= 65) && (n <= 96)) ? n - 64 : n;
    case Galileo:
        return ((n >= 301) && (n <= 336)) ? n - 300 : n;
    case BeiDou:
        if ((n >= 401) && (n <= 463)) {
            return n - 400;
        }
        return ((n >= 201) && (n <= 235)) ? n - 200 : n;
    case QZSS:
        return ((n >= 193) && (n <= 202)) ? n - 192 : n;
    case SBAS:
        return ((n >= 33) && (n <= 64)) ? n + 87 : n;
    default:
        return n;
    }
}

// Each early return leaves valid false, even with some satellites already filled in, so callers
// must test valid before reading the rest.
NMEAGSV NMEAUtils::parseGSV(const NMEASentence &sentence)
{
    NMEAGSV gsv;
    if ((sentence.type() != "GSV") || (sentence.fieldCount <= 3)) {
        return gsv;
    }
    const std::optional<quint32> count = parseUnsigned(sentence.field(1));
    const std::optional<quint32> number = parseUnsigned(sentence.field(2));
    const std::optional<quint32> inView = parseUnsigned(sentence.field(3));
    if (!count || !number || !inView) {
        return gsv;
    }
    const std::string_view talker = talkerOf(sentence);
    gsv.constellation = constellationFor(talker, std::nullopt, std::nullopt);
    // GN gives Other here because no number is passed. It may go on, since each satellite gets its
    // constellation from its own number below, and Other then serves as the cycle key.
    if ((gsv.constellation == NMEAConstellation::Other) && (talker != "GN")) {
        return gsv;
    }
    if ((*count < 1) || (*count > 64) || (*number < 1) || (*number > *count) || (*inView > 256)) {
        return gsv;
    }
    // Messages hold four satellites each, and an empty sky still takes one message. With 9 in
    // view, (9 + 3) / 4 = 3 messages are needed, and message 3 carries 9 - 8 = 1 satellite.
    if (int(*count) != qMax(1, int((*inView + 3) / 4))) {
        return gsv;
    }
    const int carried = qMin(4, int(*inView) - 4 * (int(*number) - 1));
    const int f = sentence.fieldCount;
    // Blocks of four follow four header fields, so a remainder of 1 is a trailing signal id and 2
    // or 3 a broken block. Unused blocks must be empty: with 21 fields and one satellite, fields 8
    // to 19 are checked and field 20 is the signal id.
    if ((carried < 0) || ((f - 4) / 4 < carried) || (f - 4 >= 20) || ((f % 4) > 1)) {
        return gsv;
    }
    const int blocksEnd = 4 + 4 * carried;
    for (int i = blocksEnd; i < (f & ~3); ++i) {
        if (!sentence.field(i).empty()) {
            return gsv;
        }
    }
    if ((f % 4 == 1) && !sentence.field(f - 1).empty()) {
        const std::optional<qint64> signal = parseInt(sentence.field(f - 1), 16);
        if (!signal || (*signal < 0) || (*signal > 15)) {
            return gsv;
        }
        gsv.signalId = int(*signal);
    }
    for (int i = 0; i < carried; ++i) {
        const std::optional<quint32> satellite = parseUnsigned(sentence.field(4 + 4 * i));
        if (!satellite || (*satellite < 1) || (*satellite > 999)) {
            return gsv;
        }
        const qint32 constellation = constellationFor(talker, std::nullopt, qint32(*satellite));
        if (constellation == NMEAConstellation::Other) {
            return gsv;
        }
        gsv.satellites[i] = {quint16(normalizedSatelliteNumber(constellation, int(*satellite))), constellation};
    }
    gsv.satelliteCount = carried;
    gsv.messageCount = int(*count);
    gsv.messageNumber = int(*number);
    gsv.satellitesInView = int(*inView);
    gsv.valid = true;
    return gsv;
}

void NMEASatelliteTracker::reset()
{
    _cycles.clear();
    _used.clear();
    _positionTimeOfDay.reset();
    _pendingSince.reset();
    _lastChange = 0;
}

// The quiet time moves with each change but the maximum delay does not, so a steady stream cannot
// hold rows back. With changes at 0 and 900000, the result is 1000000, not 1050000.
std::optional<qint64> NMEASatelliteTracker::dueAt() const
{
    if (!_pendingSince) {
        return std::nullopt;
    }
    return qMin(_lastChange + kQuietUs, *_pendingSince + kMaxDelayUs);
}

QList<NMEASatelliteRow> NMEASatelliteTracker::takeDue(qint64 now)
{
    QList<NMEASatelliteRow> rows;
    const std::optional<qint64> due = dueAt();
    if (due && (now >= *due)) {
        _build(rows);
    }
    return rows;
}

// Appends in ascending constellation order and keeps rows already in the list. Incomplete cycles
// add nothing and are discarded with the rest, while the position time stays, so the same epoch
// does not trigger another build.
void NMEASatelliteTracker::_build(QList<NMEASatelliteRow> &rows)
{
    struct Group
    {
        qint64 timeSeen = 0;
        bool seen = false;
        std::set<int> satellites;
        const Used *used = nullptr;
    };
    std::map<qint32, Group> groups;
    // Keeps the earliest time of a constellation's cycles. Without the seen flag, the default time
    // of 0 would win the comparison.
    const auto markSeen = [&groups](qint32 constellation, qint64 time) {
        Group &group = groups[constellation];
        group.timeSeen = group.seen ? qMin(group.timeSeen, time) : time;
        group.seen = true;
    };
    for (const auto &[talkerConstellation, bySignal] : _cycles) {
        for (const auto &[signal, cycle] : bySignal) {
            Q_UNUSED(signal);
            if (!cycle.complete()) {
                continue;
            }
            if (talkerConstellation != NMEAConstellation::Other) {
                markSeen(talkerConstellation, cycle.time);
                // A complete GPS cycle also covers SBAS, which so gets a row with 0 seen when none
                // was listed.
                if (talkerConstellation == NMEAConstellation::GPS) {
                    markSeen(NMEAConstellation::SBAS, cycle.time);
                }
            }
            for (const NMEAGSV::Satellite &satellite : cycle.satellites) {
                markSeen(satellite.constellation, cycle.time);
                groups[satellite.constellation].satellites.insert(satellite.number);
            }
        }
    }
    for (const auto &[constellation, used] : _used) {
        // These pointers lead into _used, so the rows must be filled before it is cleared below.
        groups[constellation].used = &used;
    }
    for (const auto &[constellation, group] : groups) {
        NMEASatelliteRow row;
        row.constellation = constellation;
        row.timeSeen = group.seen ? group.timeSeen : 0;
        row.satellitesSeen = qint32(group.satellites.size());
        if (group.used) {
            row.timeUsed = group.used->time;
            row.satellitesUsed = qint32(group.used->satellites.size());
        }
        rows.append(row);
    }
    _cycles.clear();
    _used.clear();
    _pendingSince.reset();
}

// Returns true when the sentence needs no further handling, even if its time changed nothing. GSA
// has a fix status too, but must return false to reach _addGSA.
bool NMEASatelliteTracker::_addPositionTime(const NMEASentence &sentence, QList<NMEASatelliteRow> &rows)
{
    const std::optional<NMEAUtils::NMEAFixStatus> status = NMEAUtils::parseFixStatus(sentence);
    const std::string_view type = sentence.type();
    if (!status || (type == "GSA")) {
        return false;
    }
    bool counts = false;
    // GLL leaves counts false and so never closes a batch. With a fix, the position must parse in
    // full; RMC needs a valid date either way.
    if (type == "GGA") {
        counts = NMEAUtils::parseGGA(sentence).has_value() || ((sentence.fieldCount >= 13) && !status->hasFix);
    } else if (type == "RMC") {
        counts = (sentence.fieldCount >= 10) && NMEAUtils::parseDate(sentence.field(9))
                 && (!status->hasFix || NMEAUtils::parseRMC(sentence));
    }
    if (counts) {
        const std::optional<int> timeOfDay = NMEAUtils::parseTimeOfDay(sentence.field(1));
        // GGA and RMC of one epoch share their time, so only the first builds rows. Testing for a
        // difference, not for a later time, also handles midnight.
        if (timeOfDay && (!_positionTimeOfDay || (*_positionTimeOfDay != *timeOfDay))) {
            _build(rows);
            _positionTimeOfDay = timeOfDay;
        }
    }
    return true;
}

// Expects a valid gsv. received is the next message number expected, not a count: it starts at 1,
// and a cycle of 3 is complete at 4. A skipped, repeated or contradicting message drops the cycle,
// and later ones are refused until the next message 1.
bool NMEASatelliteTracker::_addGSV(const NMEAGSV &gsv, qint64 now, QList<NMEASatelliteRow> &rows)
{
    std::map<int, Cycle> &bySignal = _cycles[gsv.constellation];
    if (gsv.messageNumber == 1) {
        if (const auto it = bySignal.find(gsv.signalId); (it != bySignal.end()) && it->second.complete()) {
            _build(rows);
        }
        // _build may have cleared _cycles and left bySignal dangling, so the maps are looked up
        // again from the member.
        Cycle &cycle = _cycles[gsv.constellation][gsv.signalId];
        cycle = Cycle{gsv.messageCount, gsv.satellitesInView, 1, now, {}};
    }
    std::map<int, Cycle> &cyclesOfTalker = _cycles[gsv.constellation];
    Cycle &cycle = cyclesOfTalker[gsv.signalId];
    if ((cycle.count != gsv.messageCount) || (cycle.inView != gsv.satellitesInView) || (cycle.received != gsv.messageNumber)) {
        cyclesOfTalker.erase(gsv.signalId);
        return false;
    }
    for (int i = 0; i < gsv.satelliteCount; ++i) {
        cycle.satellites.append(gsv.satellites[i]);
    }
    cycle.time = qMin(cycle.time, now);
    ++cycle.received;
    return true;
}

// Collects into touched first, so a sentence refused halfway leaves _used unchanged. A known
// talker constellation is entered even without numbers, giving a row with 0 used. Fix type 1
// likewise records time but no satellites.
bool NMEASatelliteTracker::_addGSA(const NMEASentence &sentence, qint64 now, QList<NMEASatelliteRow> &rows)
{
    const std::optional<quint32> fixType = NMEAUtils::parseUnsigned(sentence.field(2));
    if (!fixType || (*fixType < 1) || (*fixType > 3)) {
        return false;
    }
    const std::string_view talker = talkerOf(sentence);
    std::optional<qint32> systemId;
    if ((talker == "GN") && (sentence.fieldCount >= 19) && !sentence.field(18).empty()) {
        const std::optional<qint64> id = NMEAUtils::parseInt(sentence.field(18), 16);
        if (!id || (*id < 0) || (*id > 0xFFFF)) {
            return false;
        }
        systemId = qint32(*id);
    }
    std::map<qint32, Used> touched;
    const qint32 talkerConstellation = constellationFor(talker, systemId, std::nullopt);
    if (talkerConstellation != NMEAConstellation::Other) {
        touched[talkerConstellation].time = now;
        if (talkerConstellation == NMEAConstellation::GPS) {
            touched[NMEAConstellation::SBAS].time = now;
        }
    }
    for (int i = 3; i <= 14; ++i) {
        const std::string_view field = sentence.field(i);
        if (field.empty()) {
            continue;
        }
        const std::optional<quint32> number = NMEAUtils::parseUnsigned(field);
        if (!number || (*number < 1) || (*number > 0xFFFF)) {
            return false;
        }
        const qint32 constellation = constellationFor(talker, systemId, qint32(*number));
        if (constellation == NMEAConstellation::Other) {
            return false;
        }
        Used &used = touched[constellation];
        used.time = now;
        if (*fixType != 1) {
            used.satellites.insert(normalizedSatelliteNumber(constellation, int(*number)));
        }
    }
    if (touched.empty()) {
        return false;
    }
    for (const auto &[constellation, used] : touched) {
        Q_UNUSED(used);
        // One repeated constellation closes the whole batch, since _build empties _used. GN lists
        // for systems 1 and 2 can wait side by side; a second list for system 1 triggers the
        // report.
        if (_used.count(constellation)) {
            _build(rows);
            break;
        }
    }
    for (auto &[constellation, used] : touched) {
        _used[constellation] = std::move(used);
    }
    return true;
}

NMEASatelliteTracker::Result NMEASatelliteTracker::add(const NMEASentence &sentence, qint64 now)
{
    Result result;
    // Overdue rows go out before the sentence is used, so its data cannot mix into the earlier
    // batch. The result can therefore hold rows while changed is false.
    result.rows = takeDue(now);
    if (_addPositionTime(sentence, result.rows)) {
        return result;
    }
    const std::string_view type = sentence.type();
    if (type == "GSV") {
        const NMEAGSV gsv = NMEAUtils::parseGSV(sentence);
        result.changed = gsv.valid && _addGSV(gsv, now, result.rows);
    } else if ((type == "GSA") && (sentence.fieldCount >= 18)) {
        result.changed = _addGSA(sentence, now, result.rows);
    }
    if (result.changed) {
        // If _build ran during this call, _pendingSince is empty again and the new data starts its
        // own maximum delay.
        if (!_pendingSince) {
            _pendingSince = now;
        }
        _lastChange = now;
    }
    return result;
}
