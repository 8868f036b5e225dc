#pragma once

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"
#include "SubtitleScript.h"

MOX_DECLARE_LOGGING_CATEGORY(SubtitleTrackLog)

/// The telemetry subtitles of one video recording for the player's current position: reads the
/// recording's ".ass" file when the source is set and gives the events active at the position,
/// each with its text, anchor point in the script's coordinate space and alignment. GUI thread.
class SubtitleTrack : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qint64 position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(int playResX READ playResX NOTIFY sourceChanged)
    Q_PROPERTY(int playResY READ playResY NOTIFY sourceChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY sourceChanged)
    Q_PROPERTY(QVariantList events READ events NOTIFY eventsChanged)

public:
    explicit SubtitleTrack(QObject *parent = nullptr);

    QUrl source() const { return _source; }
    void setSource(const QUrl &source);
    qint64 position() const { return _position; }
    void setPosition(qint64 position);

    int playResX() const { return _script.playResX; }
    int playResY() const { return _script.playResY; }
    double fontSize() const { return _script.fontSize; }
    QVariantList events() const { return _events; }

    const QList<SubtitleCue> &cues() const { return _script.cues; }
    /// Indexes of the cues active at the position, in file order.
    const QList<qsizetype> &activeCues() const { return _active; }

signals:
    void sourceChanged();
    void positionChanged();
    void eventsChanged();

private:
    void _parse(const QString &text);
    void _updateEvents();
    QList<qsizetype> _activeAt(qint64 position) const;
    void _buildIndex();

    QUrl _source;
    qint64 _position = 0;
    SubtitleScript _script;
    // The cue indexes ordered by start time, and for each place in that order the latest end of
    // the cues up to it: a position update looks only at the cues that can still be running.
    QList<qsizetype> _byStart;
    QList<qint64> _latestEnd;
    QList<qsizetype> _active;
    bool _activeKnown = false;
    QVariantList _events;
};
