#pragma once

// A log's flight modes, logging dropouts or events in compact form: one (start, end, key) entry
// each, read once from the parser's lists on the reader's thread, so that the page's bars, marks
// and cursor look-ups neither walk nor convert the lists (a long flight holds many thousands).

#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <vector>

/// A stretch of log time [start, end] in seconds, drawn in the colour of that index.
struct LogTimelineStretch
{
    double start = 0;
    double end = 0;
    int colour = 0;
};

struct LogTimeline
{
    /// Modes and events in the order of their starts, dropouts (which may overlap) by their ends.
    std::vector<LogTimelineStretch> stretches;
    /// The mode name or event type of each colour index, in order of first appearance.
    QStringList keys;
    /// Starts and ends both never decrease in the lists' own order (modes of a well-formed log).
    bool monotonic = true;

    static LogTimeline fromModeSegments(const QVariantList &segments);
    static LogTimeline fromDropouts(const QVariantList &dropouts);
    static LogTimeline fromEvents(const QVariantList &events);

    /// For a monotonic timeline: the first stretch with start <= t <= end (at a boundary two
    /// stretches share, the earlier); -1 for none.
    qsizetype stretchAt(double t) const;
};
