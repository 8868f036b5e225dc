/*
 * Declares the object that QML creates and gives a replay link to through the link property. The
 * properties hold the last state reported by that link, while writing isPlaying or percentComplete
 * sends it a request. The private slots take in the link's reports and are connected only while a
 * link is set.
 */
#pragma once

// The QML handle of a telemetry-log replay: the replay bar binds its play/pause button, speed
// selector, position slider and time labels to these properties. Writes become commands to the
// replay link; the link's reports become property changes and formatted times.

#include "LogReplayLink.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

MOX_DECLARE_LOGGING_CATEGORY(LogReplayLinkControllerLog)

class LogReplayLinkController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LogReplayLink *link READ link WRITE setLink NOTIFY linkChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double percentComplete READ percentComplete WRITE setPercentComplete NOTIFY percentCompleteChanged)
    Q_PROPERTY(QString totalTime READ totalTime WRITE setTotalTime NOTIFY totalTimeChanged)
    Q_PROPERTY(QString playheadTime READ playheadTime WRITE setPlayheadTime NOTIFY playheadTimeChanged)
    Q_PROPERTY(double playbackSpeed READ playbackSpeed WRITE setPlaybackSpeed NOTIFY playbackSpeedChanged)

public:
    explicit LogReplayLinkController(QObject *parent = nullptr);
    ~LogReplayLinkController() override;

    LogReplayLink *link() const { return _link; }
    void setLink(LogReplayLink *link);
    bool isPlaying() const { return _isPlaying; }
    void setIsPlaying(bool playing);
    double percentComplete() const { return _percentComplete; }
    // Requests a seek; percentComplete() keeps its old value until the link reports the new
    // position.
    void setPercentComplete(double percentComplete);
    QString totalTime() const { return _totalTime; }
    void setTotalTime(const QString &totalTime);
    QString playheadTime() const { return _playheadTime; }
    void setPlayheadTime(const QString &playheadTime);
    double playbackSpeed() const { return _playbackSpeed; }
    void setPlaybackSpeed(double playbackSpeed);

    /// "01m:15s", with "01h:" in front from one hour on.
    static QString secondsToTime(uint32_t secs);

signals:
    void linkChanged(LogReplayLink *link);
    void isPlayingChanged(bool isPlaying);
    void percentCompleteChanged(double percentComplete);
    void totalTimeChanged(const QString &totalTime);
    void playheadTimeChanged(const QString &playheadTime);
    void playbackSpeedChanged(double playbackSpeed);

private slots:
    void _logFileStats(uint32_t logDurationSecs);
    void _playbackStarted();
    void _playbackPaused();
    void _playbackPercentCompleteChanged(double percentComplete);
    void _currentLogTimeSecs(uint32_t secs);
    void _linkDisconnected();

private:
    // Records a reported state, in contrast to setIsPlaying, which asks the link to change it.
    void _setPlaying(bool playing);

    // Not owned. The guarded pointer turns null if the link is deleted elsewhere, so the setters'
    // null tests hold then too.
    QPointer<LogReplayLink> _link;
    bool _isPlaying = false;
    double _percentComplete = 0.0;
    // Last second shown, or -1 for none, so that a first report of second 0 still counts as a
    // change and shows "00m:00s".
    qint64 _playheadSecs = -1;
    // Starts at the same value as the worker's own speed, so both agree before the first change.
    double _playbackSpeed = 1.0;
    // Formatted text, empty while nothing has been reported or after the link is detached.
    QString _playheadTime;
    QString _totalTime;
};
