/*
 * Turns a log's variant lists of modes, dropouts or events into ordered stretches of time that are
 * cheap to search and draw. The three factories share one pass that reads each entry, numbers its
 * key and notes whether the list was already in order; each factory then sorts as its kind needs.
 * stretchAt is a binary search and so depends on that order.
 */
#include "LogTimeline.h"

#include <QtCore/QHash>

#include <algorithm>

namespace {

LogTimeline build(const QVariantList &entries, const QString &keyName, const QString &startName, const QString &endName)
{
    LogTimeline timeline;
    QHash<QString, int> keyIndex;
    timeline.stretches.reserve(size_t(entries.size()));
    for (const QVariant &entry : entries) {
        const QVariantMap map = entry.toMap();
        const QString key = keyName.isEmpty() ? QString() : map.value(keyName).toString();
        // A key's number is its place in timeline.keys: types "a", "b", "a" give the keys "a", "b"
        // and the indexes 0, 1, 0.
        auto found = keyIndex.constFind(key);
        if (found == keyIndex.cend()) {
            found = keyIndex.insert(key, int(timeline.keys.size()));
            timeline.keys.append(key);
        }
        const double start = map.value(startName).toDouble();
        const double end = map.value(endName).toDouble();
        if (!timeline.stretches.empty()) {
            const LogTimelineStretch &previous = timeline.stretches.back();
            timeline.monotonic = timeline.monotonic && !(start < previous.start) && !(std::max(start, end) < previous.end);
        }
        // An end before its start is raised to the start, so 5 to 3 is stored as the moment 5 to
        // 5.
        timeline.stretches.push_back(LogTimelineStretch{start, std::max(start, end), found.value()});
    }
    return timeline;
}

} // namespace

LogTimeline LogTimeline::fromModeSegments(const QVariantList &segments)
{
    LogTimeline timeline = build(segments, QStringLiteral("mode"), QStringLiteral("start"), QStringLiteral("end"));
    // The flag describes the list as it was read, so it stays false after this sort.
    if (!timeline.monotonic) {
        std::stable_sort(timeline.stretches.begin(), timeline.stretches.end(),
                         [](const LogTimelineStretch &a, const LogTimelineStretch &b) { return a.start < b.start; });
    }
    return timeline;
}

LogTimeline LogTimeline::fromDropouts(const QVariantList &dropouts)
{
    LogTimeline timeline = build(dropouts, QString(), QStringLiteral("start"), QStringLiteral("end"));
    std::stable_sort(timeline.stretches.begin(), timeline.stretches.end(),
                     [](const LogTimelineStretch &a, const LogTimelineStretch &b) { return a.end < b.end; });
    return timeline;
}

LogTimeline LogTimeline::fromEvents(const QVariantList &events)
{
    LogTimeline timeline = build(events, QStringLiteral("type"), QStringLiteral("time"), QStringLiteral("time"));
    // An event starts and ends at the same time, so sorting by start puts the ends in order too.
    if (!timeline.monotonic) {
        std::stable_sort(timeline.stretches.begin(), timeline.stretches.end(),
                         [](const LogTimelineStretch &a, const LogTimelineStretch &b) { return a.start < b.start; });
    }
    return timeline;
}

qsizetype LogTimeline::stretchAt(double t) const
{
    // Ends never decrease: the first stretch that ends at or after t is the first that can hold it.
    const auto it = std::lower_bound(stretches.cbegin(), stretches.cend(), t,
                                     [](const LogTimelineStretch &stretch, double value) { return stretch.end < value; });
    // With stretches 0 to 2 and 4 to 6, t = 3 finds the second, which starts too late, so the gap
    // gives -1.
    return (it != stretches.cend() && it->start <= t) ? qsizetype(it - stretches.cbegin()) : -1;
}
