/*
 * Keeps the list of subtitle events in step with a source file and a playback position. Setting
 * the source parses the file and builds a start-ordered index; setting either property then looks
 * up the running cues and rebuilds the published list only if the set of cues changed or the
 * script is new. The index refers to cues by position in the script, so it must be rebuilt
 * whenever the script is replaced.
 */
#include "SubtitleTrack.h"

#include <QtCore/QFile>

#include <algorithm>
#include <limits>
#include <numeric>

MOX_LOGGING_CATEGORY(SubtitleTrackLog, "AnalyzeView.SubtitleTrack")

SubtitleTrack::SubtitleTrack(QObject *parent)
    : QObject(parent)
{
}

void SubtitleTrack::setSource(const QUrl &source)
{
    // Setting the same source again does not read the file again.
    if (source == _source) {
        return;
    }
    _source = source;

    QString text;
    if (!source.isEmpty()) {
        QFile file(source.toLocalFile());
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            text = QString::fromUtf8(file.readAll());
        } else {
            qCWarning(SubtitleTrackLog) << "Unable to read" << file.fileName() << file.errorString();
        }
    }
    // An empty source or an unreadable file leaves the text empty, which clears the previous
    // recording's cues.
    _parse(text);
    // Cue indexes of two scripts can be equal, such as {0} and {0}, though the cues differ; this
    // forces a rebuild.
    _activeKnown = false;
    emit sourceChanged();
    _updateEvents();
}

void SubtitleTrack::setPosition(qint64 position)
{
    if (position == _position) {
        return;
    }
    _position = position;
    emit positionChanged();
    _updateEvents();
}

void SubtitleTrack::_parse(const QString &text)
{
    _script = SubtitleScriptParser::parse(text);
    _buildIndex();
    qCDebug(SubtitleTrackLog) << "Read" << _script.cues.size() << "events from" << _source;
}

void SubtitleTrack::_buildIndex()
{
    const QList<SubtitleCue> &cues = _script.cues;
    _byStart.resize(cues.size());
    std::iota(_byStart.begin(), _byStart.end(), qsizetype(0));
    std::stable_sort(_byStart.begin(), _byStart.end(), [&cues](qsizetype a, qsizetype b) { return cues.at(a).startMs < cues.at(b).startMs; });
    _latestEnd.resize(cues.size());
    qint64 latest = std::numeric_limits<qint64>::min();
    // Running maximum of the ends: cues 0-10000, 1000-2000 and 3000-4000 give 10000 three times.
    for (qsizetype i = 0; i < _byStart.size(); ++i) {
        latest = qMax(latest, cues.at(_byStart.at(i)).endMs);
        _latestEnd[i] = latest;
    }
}

QList<qsizetype> SubtitleTrack::_activeAt(qint64 position) const
{
    const QList<SubtitleCue> &cues = _script.cues;
    // Cues that started at or before the position, then back from the latest of them while any
    // earlier one may still be running.
    const auto started = std::upper_bound(_byStart.cbegin(), _byStart.cend(), position,
                                          [&cues](qint64 at, qsizetype index) { return at < cues.at(index).startMs; });
    QList<qsizetype> active;
    // The maximum never falls along the order, so once it is at or before the position no earlier
    // cue can be running. At 5000 in that example all three are visited and the first is kept.
    for (qsizetype i = (started - _byStart.cbegin()) - 1; (i >= 0) && (_latestEnd.at(i) > position); --i) {
        const qsizetype index = _byStart.at(i);
        // The end is exclusive, so a cue ending at 2000 is not shown together with one starting
        // there.
        if (position < cues.at(index).endMs) {
            active.append(index);
        }
    }
    // Returns from start order to file order.
    std::sort(active.begin(), active.end());
    return active;
}

void SubtitleTrack::_updateEvents()
{
    QList<qsizetype> active = _activeAt(_position);
    if (_activeKnown && (active == _active)) {
        return;
    }
    _active = std::move(active);
    _activeKnown = true;

    QVariantList events;
    events.reserve(_active.size());
    for (const qsizetype index : std::as_const(_active)) {
        const SubtitleCue &cue = _script.cues.at(index);
        events.append(QVariantMap{
            {QStringLiteral("text"), cue.text},
            {QStringLiteral("x"), cue.x},
            {QStringLiteral("y"), cue.y},
            {QStringLiteral("alignment"), cue.alignment},
        });
    }
    // Stored before the signal, so its receivers read the new list.
    _events = std::move(events);
    emit eventsChanged();
}
