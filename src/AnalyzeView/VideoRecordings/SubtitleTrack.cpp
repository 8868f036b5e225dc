#include "SubtitleTrack.h"

#include <QtCore/QFile>

MOX_LOGGING_CATEGORY(SubtitleTrackLog, "AnalyzeView.SubtitleTrack")

SubtitleTrack::SubtitleTrack(QObject *parent)
    : QObject(parent)
{
}

void SubtitleTrack::setSource(const QUrl &source)
{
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
    _parse(text);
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
    qCDebug(SubtitleTrackLog) << "Read" << _script.cues.size() << "events from" << _source;
}

QList<qsizetype> SubtitleTrack::_activeAt(qint64 position) const
{
    QList<qsizetype> active;
    const qsizetype count = _script.cues.size();
    for (qsizetype i = 0; i < count; ++i) {
        const SubtitleCue &cue = _script.cues.at(i);
        if ((cue.startMs <= position) && (position < cue.endMs)) {
            active.append(i);
        }
    }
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
    _events = std::move(events);
    emit eventsChanged();
}
