#pragma once

#include <QtCore/QFileSystemWatcher>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(VideoRecordingListLog)

/// The video recordings of one folder, newest first, each with its telemetry subtitle file when
/// there is one. Follows the "Video" folder under the save path until a folder is set explicitly,
/// watches it for recordings coming and going, and deletes a recording with its subtitle file.
/// Each entry is a map with "name", "path", "url", "size", "modified", "subtitles" (the subtitle
/// file's URL, empty when there is none) and "growing" (the file changed in the last few seconds:
/// a recording still being written, listed again every second until it stops). GUI thread only.
class VideoRecordingList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString directory READ directory WRITE setDirectory NOTIFY directoryChanged)
    Q_PROPERTY(QVariantList recordings READ recordings NOTIFY recordingsChanged)
    Q_PROPERTY(RemoveResult lastRemoveResult READ lastRemoveResult NOTIFY lastRemoveResultChanged)

public:
    /// How the last remove() went. Only Removed is a full success; TelemetryNotDeleted means the
    /// recording is gone but its subtitle file is still there.
    enum RemoveResult { Removed, NotARecording, RecordingNotDeleted, TelemetryNotDeleted };
    Q_ENUM(RemoveResult)

    explicit VideoRecordingList(QObject *parent = nullptr);

    QString directory() const { return _directory; }
    void setDirectory(const QString &directory);
    QVariantList recordings() const { return _recordings; }
    RemoveResult lastRemoveResult() const { return _lastRemoveResult; }

    /// Deletes a recording of the listed folder and its subtitle file. True only when both are
    /// gone; lastRemoveResult tells what failed.
    Q_INVOKABLE bool remove(const QString &path);

    /// The file names a recording may have: "*.mkv", "*.mov" and "*.mp4".
    static const QStringList &nameFilters();
    /// A file modified this recently is taken to be still being written.
    static constexpr int growingWindowMs = 3000;

signals:
    void directoryChanged();
    void recordingsChanged();
    void lastRemoveResultChanged();

private:
    void _moveTo(const QString &directory);
    void _onSavePathsChanged();
    void _refresh();
    void _watchDirectory();
    void _setRemoveResult(RemoveResult result);
    static QString _videoSavePath();

    QString _directory;
    bool _explicit = false;
    QVariantList _recordings;
    QFileSystemWatcher _watcher;
    QTimer _refreshDelay;
    QTimer _growthPoll;
    RemoveResult _lastRemoveResult = Removed;
};
