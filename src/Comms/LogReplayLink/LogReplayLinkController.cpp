/*
 * Connects the replay bar's properties to one replay link at a time. Play, pause and seek requests
 * are passed to the link without touching the stored values; those change when the link reports
 * back, so the bar shows what the replay does and not what was asked. Playback speed is the
 * exception: it is stored first, and its change signal carries it to the link. Attaching,
 * replacing and losing a link all go through setLink, which resets the displayed state before it
 * connects anything new.
 */
#include "LogReplayLinkController.h"

MOX_LOGGING_CATEGORY(LogReplayLinkControllerLog, "Comms.LogReplayLinkController")

LogReplayLinkController::LogReplayLinkController(QObject *parent)
    : QObject(parent)
{
    qCDebug(LogReplayLinkControllerLog) << this;
}

LogReplayLinkController::~LogReplayLinkController()
{
    qCDebug(LogReplayLinkControllerLog) << this;
}

// The minutes are reduced modulo 60 because the hours are shown apart. Example: 3725 gives 1 hour,
// 62 % 60 = 2 minutes and 5 seconds, so "01h:02m:05s". Two digits are a minimum width, so 100
// hours or more simply take more.
QString LogReplayLinkController::secondsToTime(uint32_t secs)
{
    const uint32_t hours = secs / 3600;
    const QString minutesSeconds = QStringLiteral("%1m:%2s").arg((secs / 60) % 60, 2, 10, QLatin1Char('0')).arg(secs % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0) {
        return minutesSeconds;
    }
    return QStringLiteral("%1h:").arg(hours, 2, 10, QLatin1Char('0')) + minutesSeconds;
}

void LogReplayLinkController::setLink(LogReplayLink *link)
{
    // Both directions are cut first, so late reports of the old link cannot alter the cleared
    // values and speed changes no longer reach it. Setting the same link again also passes through
    // here and starts from a clean display.
    if (_link) {
        (void) QObject::disconnect(_link, nullptr, this, nullptr);
        (void) QObject::disconnect(this, nullptr, _link, nullptr);
        _isPlaying = false;
        emit isPlayingChanged(false);
        _percentComplete = 0.0;
        emit percentCompleteChanged(0.0);
        _playheadSecs = -1;
        _playheadTime.clear();
        emit playheadTimeChanged(_playheadTime);
        _totalTime.clear();
        emit totalTimeChanged(_totalTime);
        // Cleared before the signal, so that a listener reading link() gets null. Replacing a link
        // thus emits linkChanged twice: null, then the new link.
        _link = nullptr;
        emit linkChanged(nullptr);
    }
    if (!link) {
        return;
    }
    _link = link;
    (void) connect(link, &LogReplayLink::logFileStats, this, &LogReplayLinkController::_logFileStats);
    (void) connect(link, &LogReplayLink::playbackStarted, this, &LogReplayLinkController::_playbackStarted);
    (void) connect(link, &LogReplayLink::playbackPaused, this, &LogReplayLinkController::_playbackPaused);
    (void) connect(link, &LogReplayLink::playbackPercentCompleteChanged, this, &LogReplayLinkController::_playbackPercentCompleteChanged);
    (void) connect(link, &LogReplayLink::currentLogTimeSecs, this, &LogReplayLinkController::_currentLogTimeSecs);
    (void) connect(link, &LinkInterface::disconnected, this, &LogReplayLinkController::_linkDisconnected);
    (void) connect(this, &LogReplayLinkController::playbackSpeedChanged, link, &LogReplayLink::setPlaybackSpeed);
    emit linkChanged(link);
}

// Leaves _isPlaying alone; it follows when the link reports that playback started or paused.
void LogReplayLinkController::setIsPlaying(bool playing)
{
    if (!_link) {
        return;
    }
    if (playing) {
        _link->play();
    } else {
        _link->pause();
    }
}

void LogReplayLinkController::setPercentComplete(double percentComplete)
{
    if (_link) {
        _link->movePlayhead(percentComplete);
    }
}

void LogReplayLinkController::setTotalTime(const QString &totalTime)
{
    if (totalTime != _totalTime) {
        _totalTime = totalTime;
        emit totalTimeChanged(_totalTime);
    }
}

void LogReplayLinkController::setPlayheadTime(const QString &playheadTime)
{
    if (playheadTime != _playheadTime) {
        _playheadTime = playheadTime;
        emit playheadTimeChanged(_playheadTime);
    }
}

void LogReplayLinkController::setPlaybackSpeed(double playbackSpeed)
{
    // Two NaN values count as different, as every comparison with NaN does.
    if (playbackSpeed != _playbackSpeed || playbackSpeed != playbackSpeed) {
        _playbackSpeed = playbackSpeed;
        // This signal is also the command: setLink connects it to the link's setPlaybackSpeed.
        emit playbackSpeedChanged(_playbackSpeed);
    }
}

// The link can report a start while already playing, for instance after a second play(), so
// repeats are dropped here.
void LogReplayLinkController::_setPlaying(bool playing)
{
    if (playing != _isPlaying) {
        _isPlaying = playing;
        emit isPlayingChanged(_isPlaying);
    }
}

void LogReplayLinkController::_logFileStats(uint32_t logDurationSecs)
{
    setTotalTime(secondsToTime(logDurationSecs));
}

void LogReplayLinkController::_playbackStarted()
{
    _setPlaying(true);
}

void LogReplayLinkController::_playbackPaused()
{
    _setPlaying(false);
}

void LogReplayLinkController::_playbackPercentCompleteChanged(double percentComplete)
{
    // Writes the field directly. Calling setPercentComplete here would turn each progress report
    // into a seek, which pauses the replay.
    if (percentComplete != _percentComplete) {
        _percentComplete = percentComplete;
        emit percentCompleteChanged(_percentComplete);
    }
}

void LogReplayLinkController::_currentLogTimeSecs(uint32_t secs)
{
    // Reports can come many times a second; the text is rebuilt only when the second changes.
    // Comparing as qint64 keeps the initial -1 different from every uint32_t value.
    if (qint64(secs) != _playheadSecs) {
        _playheadSecs = secs;
        setPlayheadTime(secondsToTime(secs));
    }
}

// Detaching clears the play state and times, as no paused report comes with a disconnect.
void LogReplayLinkController::_linkDisconnected()
{
    setLink(nullptr);
}
