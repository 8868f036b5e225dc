#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>

#include "MOXLoggingCategory.h"
#include "TelemetryBarValues.h"

MOX_DECLARE_LOGGING_CATEGORY(SubtitleWriterLog)

/// Writes an Advanced SubStation Alpha subtitle file (script type v4.00+) beside a recording:
/// once a second the telemetry bar's labels and values in three columns along the bottom of the
/// picture and the date in the top left corner, so that any player shows the telemetry over the
/// recorded video. Each snapshot is written when the next one is taken (or at the stop) and
/// covers the time between them.
class SubtitleWriter : public QObject
{
public:
    struct Entry
    {
        qint64 startMs = -1;
        QStringList labels;
        QStringList values;
        QString dateText;
    };

    explicit SubtitleWriter(QObject *parent = nullptr);
    ~SubtitleWriter() override;

    /// Finishes a running capture, then writes "<folder>/<complete base name>.ass" for the video.
    void startCapturingTelemetry(const QString &videoFile, QSize size);
    void stopCapturingTelemetry();
    /// The recording the last capture belonged to (kept after the stop).
    QString videoFile() const { return _videoFile; }
    /// The path of the subtitle file of a video recording.
    static QString subtitlePathFor(const QString &videoFile);
    /// "h:mm:ss.cc" of a time in milliseconds.
    static QString _timestamp(qint64 ms);

private:
    friend class VideoRecordingTest;

    void _onTimer();
    /// False, with the file closed and the capture ended, when the last write did not reach the file.
    bool _checkWritten(const QTextStream &stream);
    void _loadFactList();
    std::optional<QList<TelemetryBarValues::LabeledValue>> _collectValues() const;
    Entry _snapshot(qint64 ms) const;
    void _writeEntry(const Entry &entry, qint64 endMs);
    void _writeHeader();

    QFile _file;
    QString _videoFile;
    QList<TelemetryBarValues::FactRef> _facts;
    QSize _size;
    int _columnWidth = 0;
    QElapsedTimer _clock;
    QTimer _timer;
    Entry _pending;
};
