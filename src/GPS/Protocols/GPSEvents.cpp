/*
 * Turns decoded receiver events into position and satellite reports, dropping values that have
 * grown old. One freshness test governs both the health states merged into a position and the
 * satellite counts kept per group. The tracker's update stores group counts, expires old halves
 * and sums the rest into a report, and takeIfChanged then tells whether that report is new. No
 * clock is read and nothing is locked here, so callers pass the time in and must not overlap calls
 * on one tracker.
 */
#include "GPSEvents.h"

#include <algorithm>

namespace {

// Largest age that still passes, inclusive: 4,999,999 us is fresh, 5,000,000 us is not.
constexpr qint64 kReceiverFreshUs = 4'999'999;

qint32 clampedCount(qint32 value)
{
    return std::clamp(value, 0, GPSSatelliteTracker::kMaxCount);
}

} // namespace

bool isReceiverTimeFresh(qint64 timeUs, qint64 nowUs)
{
    return (timeUs > 0) && (timeUs <= nowUs) && ((nowUs - timeUs) <= kReceiverFreshUs);
}

GPSPositionReport mergePositionReport(const GPSPositionEvent &event, const GPSReceiverHealth &health, qint64 nowUs)
{
    GPSPositionReport report;
    report.timeUs = event.timeUs;
    report.utcTimeUs = event.utcTimeUs;
    report.fixQuality = GPSFixQualities::fromInt(event.fixQuality);
    report.latitude = event.latitude;
    report.longitude = event.longitude;
    report.altitudeMsl = event.altitudeMsl;
    report.ellipsoidHeight = event.ellipsoidHeight;
    report.horizontalAccuracy = event.horizontalAccuracy;
    report.verticalAccuracy = event.verticalAccuracy;
    report.hdop = event.hdop;
    report.vdop = event.vdop;
    report.groundSpeed = event.velocityValid ? event.groundSpeed : qQNaN();
    report.course = event.velocityValid ? event.course : qQNaN();
    report.satellitesUsed = event.satellitesUsed;

    report.statusTimeUs = health.statusTimeUs;
    report.jammingTimeUs = health.jammingTimeUs;
    // The unsigned cast makes a negative state huge, so one comparison sends both -1 and 4 to 0.
    report.jamming = (quint32(health.jamming) >= 4) ? 0 : health.jamming;
    report.spoofingTimeUs = health.spoofingTimeUs;
    report.spoofing = (quint32(health.spoofing) >= 4) ? 0 : health.spoofing;
    report.antennaTimeUs = health.antennaTimeUs;
    report.antenna = health.antenna;
    report.outputOverflowCount = health.outputOverflowCount;

    // With no current time given, the later of fix and status time stands in; a state stamped
    // after that reference reads unknown.
    const qint64 reference = (nowUs != 0) ? nowUs : std::max(event.timeUs, health.statusTimeUs);
    if (!isReceiverTimeFresh(report.jammingTimeUs, reference)) {
        report.jamming = 0;
    }
    if (!isReceiverTimeFresh(report.spoofingTimeUs, reference)) {
        report.spoofing = 0;
    }
    if (!isReceiverTimeFresh(report.antennaTimeUs, reference)) {
        report.antenna = 0;
    }
    return report;
}

GPSSatelliteReport GPSSatelliteTracker::update(const GPSSatelliteEvent &event, qint64 nowUs)
{
    if (event.replaceAll) {
        for (auto &[id, group] : _groups) {
            group = Group();
        }
    }
    // The count may exceed the array, so it is capped before indexing.
    const int count = std::min<int>(event.count, GPSSatelliteEvent::kMaxItems);
    for (int i = 0; i < count; ++i) {
        const GPSSatelliteGroupCount &item = event.items[size_t(i)];
        Group &group = _groups[item.groupId];
        // Seen and used halves advance separately. An older item cannot overwrite a newer one,
        // while on equal times the later item wins.
        if (isReceiverTimeFresh(item.seenTimeUs, nowUs) && (item.seenTimeUs >= group.seenTimeUs)) {
            group.seenTimeUs = item.seenTimeUs;
            group.inView = clampedCount(item.inView);
        }
        if (isReceiverTimeFresh(item.usedTimeUs, nowUs) && (item.usedTimeUs >= group.usedTimeUs)) {
            group.usedTimeUs = item.usedTimeUs;
            group.used = item.used ? std::optional<qint32>(clampedCount(*item.used)) : std::nullopt;
        }
    }
    (void) expire(nowUs);
    return report(false);
}

bool GPSSatelliteTracker::expire(qint64 nowUs)
{
    bool cleared = false;
    for (auto &[id, group] : _groups) {
        // Zero marks a half as already cleared, so it is not reported as cleared again on the next
        // call.
        if ((group.seenTimeUs != 0) && !isReceiverTimeFresh(group.seenTimeUs, nowUs)) {
            group.seenTimeUs = 0;
            group.inView.reset();
            cleared = true;
        }
        if ((group.usedTimeUs != 0) && !isReceiverTimeFresh(group.usedTimeUs, nowUs)) {
            group.usedTimeUs = 0;
            group.used.reset();
            cleared = true;
        }
    }
    return cleared;
}

GPSSatelliteReport GPSSatelliteTracker::report(bool forceOverride) const
{
    GPSSatelliteReport result;
    qint32 inViewSum = 0;
    qint32 usedSum = 0;
    bool usedKnown = true;
    for (const auto &[id, group] : _groups) {
        if (group.seenTimeUs == 0) {
            continue;
        }
        result.timeUs = std::max(result.timeUs, group.seenTimeUs);
        inViewSum += group.inView.value_or(0);
        // A group with nothing in view needs no usage. With 10 in view and 7 used, plus 5 in view
        // and usage unknown, the view sum is 15 but the partial 7 is discarded.
        if (group.inView.value_or(0) != 0) {
            if ((group.usedTimeUs != 0) && group.used) {
                usedSum += *group.used;
            } else {
                usedKnown = false;
            }
        }
    }
    if (result.timeUs != 0) {
        result.satellitesInView = inViewSum;
        if (inViewSum == 0) {
            result.satellitesUsed = 0;
        } else if (usedKnown) {
            result.satellitesUsed = usedSum;
        }
    }
    // The receiver's own count (a GGA's) stands where the tables cannot give one: a group with
    // satellites in view but no usage, or no fresh table at all (a table cycle that never completes).
    if (forceOverride || !usedKnown || (result.timeUs == 0)) {
        result.satellitesUsed = _usedOverride;
    }
    return result;
}

void GPSSatelliteTracker::reset()
{
    _groups.clear();
    _usedOverride.reset();
}

// Equality includes timeUs, so unchanged counts with a newer time still count as a change. The
// remembered report survives reset().
bool GPSSatelliteTracker::takeIfChanged(const GPSSatelliteReport &report)
{
    if (_lastEmitted && (*_lastEmitted == report)) {
        return false;
    }
    _lastEmitted = report;
    return true;
}
