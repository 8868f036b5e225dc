#pragma once

// Watches directories for files that appear in them, reports every new archive or compressed
// file and, when asked to, extracts them in the background one at a time (the others wait in a
// queue). A file is only extracted once it has stopped changing, so a file that is still being
// copied in is never taken half-written, and a source is only removed after a complete,
// successful extraction of exactly the file that was seen.

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include "MOXCompression.h"
#include "MOXLoggingCategory.h"

class MOXCompressionJob;
class MOXFileWatcher;
class QTimer;

MOX_DECLARE_LOGGING_CATEGORY(MOXArchiveWatcherLog)

class MOXArchiveWatcher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool autoDecompress READ autoDecompress WRITE setAutoDecompress NOTIFY autoDecompressChanged)
    Q_PROPERTY(bool extracting READ isExtracting NOTIFY extractingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString outputDirectory READ outputDirectory WRITE setOutputDirectory NOTIFY outputDirectoryChanged)

public:
    enum FilterMode { Archives = 0, Compressed = 1, Both = 2 };
    Q_ENUM(FilterMode)

    explicit MOXArchiveWatcher(QObject *parent = nullptr);
    ~MOXArchiveWatcher() override;

    bool autoDecompress() const { return _autoDecompress; }
    void setAutoDecompress(bool autoDecompress);
    bool isExtracting() const { return _extracting; }
    double progress() const { return _progress; }
    QString outputDirectory() const { return _outputDirectory; }
    void setOutputDirectory(const QString &directory);

    FilterMode filterMode() const { return _filterMode; }
    void setFilterMode(FilterMode mode) { _filterMode = mode; }

    // Delete a source file after its complete, successful extraction.
    bool removeSourceAfterExtraction() const { return _removeSource; }
    void setRemoveSourceAfterExtraction(bool remove) { _removeSource = remove; }

    // How long a new file must stay unchanged (size and time) before it is extracted.
    int stabilityInterval() const { return _stabilityInterval; }
    void setStabilityInterval(int milliseconds) { _stabilityInterval = qMax(0, milliseconds); }

    // Starts watching; files already in the directory are taken as known and not reported.
    Q_INVOKABLE bool watchDirectory(const QString &directoryPath);
    Q_INVOKABLE bool unwatchDirectory(const QString &directoryPath);
    QStringList watchedDirectories() const { return _knownFiles.keys(); }

    QStringList pendingArchives() const { return _pendingArchives; }
    QString currentArchive() const { return _currentArchive; }

signals:
    void archiveDetected(const QString &archivePath, MOXCompression::Format format);
    void extractionComplete(const QString &archivePath, const QString &outputPath, bool success,
                            const QString &errorString);
    void autoDecompressChanged(bool autoDecompress);
    void extractingChanged(bool extracting);
    void progressChanged(double progress);
    void outputDirectoryChanged(const QString &directory);

private slots:
    void _onDirectoryChanged(const QString &path);
    void _onExtractionProgress(double progress);
    void _onExtractionFinished(bool success);
    void _checkStability();
    void _onWatchedFileChanged(const QString &path);

private:
    struct FileState
    {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const FileState &other) const { return size == other.size && modified == other.modified; }
    };

    static FileState _fileState(const QString &path);
    bool _shouldProcess(const QString &filePath) const;
    void _processDetectedFile(const QString &filePath);
    void _startExtraction(const QString &archivePath);
    void _runExtraction();
    void _setExtracting(bool extracting);
    void _goIdle();
    void _startNextPending();
    void _retryWhenChanged(const QString &archivePath);

    MOXFileWatcher *_fileWatcher = nullptr;
    MOXCompressionJob *_job = nullptr;
    QTimer *_stabilityTimer = nullptr;
    FilterMode _filterMode = Both;
    bool _autoDecompress = false;
    bool _removeSource = false;
    QString _outputDirectory;
    bool _extracting = false;
    double _progress = 0.0;
    int _stabilityInterval = 1000;
    QHash<QString, QSet<QString>> _knownFiles;
    QStringList _pendingArchives;
    QString _currentArchive;
    FileState _currentState;
    QSet<QString> _failedArchives; // failed while unchanged: retried once they change again
    bool _cancelRequested = false;
};
