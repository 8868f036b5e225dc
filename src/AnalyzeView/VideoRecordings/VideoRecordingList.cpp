/*
 * Keeps a newest-first list of the video files in one folder and deletes a recording together with
 * its subtitle file. Folder events start a short timer; that timer, the growth poll, a change of
 * folder and a removal all end in _refresh(), which reads the folder afresh and replaces the list
 * only when it differs. _moveTo() is the one place that switches folders, and it moves the watch
 * along. remove() checks a path against the current folder and the name filters before it touches
 * the disk.
 */
#include "VideoRecordingList.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

#include <algorithm>

#include "AppSettings.h"
#include "SettingsManager.h"
#include "SubtitleWriter.h"
#include "VideoReceiver.h"

MOX_LOGGING_CATEGORY(VideoRecordingListLog, "AnalyzeView.VideoRecordingList")

namespace {

// Folder events come in bursts while a recording is written; one listing covers a burst.
constexpr int refreshDelayMs = 250;
constexpr int growthPollMs = 1000;

bool hasRecordingName(const QString &fileName)
{
    // As the folder listing matches the name filters: without regard to case.
    return QDir::match(VideoRecordingList::nameFilters(), fileName);
}

QString cleanAbsolute(const QString &path)
{
    // Works on the spelling of the path alone: "/v/a/../Video/" becomes "/v/Video", while symbolic
    // links are not resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

VideoRecordingList::VideoRecordingList(QObject *parent)
    : QObject(parent)
{
    // start() on a running timer begins the interval again, so events less than 250 ms apart keep
    // putting the listing off until the burst pauses.
    _refreshDelay.setSingleShot(true);
    _refreshDelay.setInterval(refreshDelayMs);
    _growthPoll.setInterval(growthPollMs);
    (void) connect(&_refreshDelay, &QTimer::timeout, this, &VideoRecordingList::_refresh);
    (void) connect(&_growthPoll, &QTimer::timeout, this, &VideoRecordingList::_refresh);
    (void) connect(&_watcher, &QFileSystemWatcher::directoryChanged, &_refreshDelay, qOverload<>(&QTimer::start));

    if (SettingsManager *manager = SettingsManager::instance()) {
        if (AppSettings *appSettings = manager->appSettings()) {
            (void) connect(appSettings, &AppSettings::savePathsChanged, this, &VideoRecordingList::_onSavePathsChanged);
        }
    }
    // Comes last because it ends in a refresh, which may already start the growth poll configured
    // above.
    _moveTo(_videoSavePath());
}

const QStringList &VideoRecordingList::nameFilters()
{
    // The containers the receiver records into.
    static const QStringList filters = [] {
        QStringList patterns;
        for (const auto format : {VideoReceiver::Mkv, VideoReceiver::Mov, VideoReceiver::Mp4}) {
            patterns.append(QStringLiteral("*.") + VideoReceiver::fileFormatExtension(format));
        }
        return patterns;
    }();
    return filters;
}

QString VideoRecordingList::_videoSavePath()
{
    return AppSettings::savePathSubdirectory(QStringLiteral("Video"));
}

void VideoRecordingList::setDirectory(const QString &directory)
{
    // Set even when the folder stays the same: from here on a changed save path no longer moves
    // the list.
    _explicit = true;
    _moveTo(directory);
}

void VideoRecordingList::_onSavePathsChanged()
{
    if (!_explicit) {
        _moveTo(_videoSavePath());
    }
}

void VideoRecordingList::_moveTo(const QString &directory)
{
    if (directory != _directory) {
        // The old watch has to go first: _watchDirectory() adds a folder only while nothing is
        // watched.
        const QStringList watched = _watcher.directories();
        if (!watched.isEmpty()) {
            (void) _watcher.removePaths(watched);
        }
        _directory = directory;
        _watchDirectory();
        emit directoryChanged();
    }
    // Outside the comparison, so setting the same folder again still rereads it.
    _refresh();
}

void VideoRecordingList::_watchDirectory()
{
    // The folder may only appear with the first recording: watch it as soon as it exists.
    if (!_directory.isEmpty() && _watcher.directories().isEmpty() && QFileInfo(_directory).isDir()) {
        (void) _watcher.addPath(_directory);
    }
}

void VideoRecordingList::_refresh()
{
    // This listing covers a burst still waiting for its timer.
    _refreshDelay.stop();
    _watchDirectory();

    QFileInfoList files;
    if (!_directory.isEmpty()) {
        files = QDir(_directory).entryInfoList(nameFilters(), QDir::Files | QDir::Readable);
    }
    // Equal times fall back to the name, so such files keep their order between listings and do
    // not look like a change in the comparison below.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime aTime = a.lastModified();
        const QDateTime bTime = b.lastModified();
        return (aTime != bTime) ? (aTime > bTime) : (a.fileName() < b.fileName());
    });

    const QDateTime now = QDateTime::currentDateTime();
    bool anyGrowing = false;
    QVariantList recordings;
    recordings.reserve(files.size());
    for (const QFileInfo &file : std::as_const(files)) {
        const QString subtitles = SubtitleWriter::subtitlePathFor(file.filePath());
        const QDateTime modified = file.lastModified();
        // The absolute difference also covers a time stamp ahead of the clock: 2900 ms either way
        // counts as growing, exactly 3000 ms does not.
        const bool growing = qAbs(modified.msecsTo(now)) < growingWindowMs;
        anyGrowing = anyGrowing || growing;
        recordings.append(QVariantMap{
            {QStringLiteral("name"), file.fileName()},
            {QStringLiteral("path"), file.absoluteFilePath()},
            {QStringLiteral("url"), QUrl::fromLocalFile(file.absoluteFilePath())},
            {QStringLiteral("size"), file.size()},
            {QStringLiteral("modified"), modified},
            {QStringLiteral("subtitles"), QFileInfo(subtitles).isFile() ? QUrl::fromLocalFile(subtitles) : QUrl()},
            {QStringLiteral("growing"), growing},
        });
    }

    // A recording being written changes its size without any folder event: look again while
    // one is growing, and once more after it stopped.
    if (anyGrowing && !_growthPoll.isActive()) {
        _growthPoll.start();
    } else if (!anyGrowing) {
        _growthPoll.stop();
    }

    // Size and growing flag are part of each map, so growth alone counts as a change, while a poll
    // that finds nothing new emits nothing.
    if (recordings != _recordings) {
        _recordings = std::move(recordings);
        emit recordingsChanged();
    }
}

void VideoRecordingList::_setRemoveResult(RemoveResult result)
{
    if (result != _lastRemoveResult) {
        _lastRemoveResult = result;
        emit lastRemoveResultChanged();
    }
}

bool VideoRecordingList::remove(const QString &path)
{
    const QFileInfo recording(path);
    const bool inDirectory = !_directory.isEmpty() && !path.isEmpty()
                             && (QDir::cleanPath(recording.absolutePath()) == cleanAbsolute(_directory));
    const bool isRecording = hasRecordingName(recording.fileName()) && !recording.isDir();
    if (!inDirectory || !isRecording) {
        qCWarning(VideoRecordingListLog) << "Not a recording in" << _directory << path;
        _setRemoveResult(NotARecording);
        return false;
    }

    if (!QFile::remove(recording.absoluteFilePath())) {
        qCWarning(VideoRecordingListLog) << "Unable to delete" << path;
        _setRemoveResult(RecordingNotDeleted);
        _refresh();
        return false;
    }

    RemoveResult result = Removed;
    const QString subtitles = SubtitleWriter::subtitlePathFor(recording.filePath());
    const QFileInfo subtitleInfo(subtitles);
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to have
    // that link removed too.
    if ((subtitleInfo.exists() || subtitleInfo.isSymLink()) && !QFile::remove(subtitles)) {
        // The operator was told the telemetry goes too: say that it did not.
        qCWarning(VideoRecordingListLog) << "Unable to delete" << subtitles;
        result = TelemetryNotDeleted;
    }
    // Set before the refresh, so a handler of recordingsChanged already reads the new outcome.
    _setRemoveResult(result);
    _refresh();
    return result == Removed;
}
