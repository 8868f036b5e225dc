#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(VideoRecordingServiceLog)

class SubtitleWriter;
class VideoSettings;
class VideoStreamController;

/// Turns the operator's "record" and "stop" into recording files: picks the sources that can
/// record (the primary and thermal network streams whose receivers are active, the USB camera when
/// it runs), names the files in the video folder, keeps the folder under the storage limit in the
/// background, writes the telemetry subtitle file beside the primary (or USB camera) recording,
/// folds the sources' recording flags into one and tells the operator when a recording fails.
///
/// The USB camera controller is reached through its meta-object: its recordingChanged(bool),
/// recordingStarted(QString) and recordingFinished(QString,QString) signals, the invokables
/// isRunning() and startRecording(QString, QMediaFormat::FileFormat, QMediaFormat::VideoCodec),
/// the "videoSize" of its "monitor" property, and of its "recorder" property (or of itself without
/// one) the "recording" property and the invokables codecFromKey(QString) and requestStop().
class VideoRecordingService : public QObject
{
    Q_OBJECT

public:
    VideoRecordingService(VideoSettings *settings, VideoStreamController *primary, VideoStreamController *thermal, QObject *usbCamera,
                          QObject *parent = nullptr);
    ~VideoRecordingService() override;

    bool recording() const { return _recording; }

    /// Records every source that can; an empty name makes a unique time-stamped one. A name given
    /// by the caller gets the same collision suffix and must be a plain file name.
    void startRecording(const QString &baseName = QString());
    /// Asks every source to stop; they report the end through their recording signals.
    void stopRecording();

    /// "yyyy-MM-dd_hh.mm.ss" of the time, with "_2", "_3"… until no file of the folder uses it.
    static QString uniqueBaseName(const QString &dir, const QDateTime &time);
    /// The stem itself, or "<stem>_2", "<stem>_3"…: the first no file "<name>.<anything>" of the
    /// folder uses.
    static QString uniqueName(const QString &dir, const QString &stem);
    /// Whether a caller's recording name stays a plain file name in the video folder.
    static bool isAcceptableBaseName(const QString &baseName);
    /// Deletes the oldest recordings and subtitle files until the rest is below maxBytes; files
    /// changed or made at or after the cutoff and symbolic links are kept. Runs on any thread.
    static QStringList pruneStorage(const QString &dir, quint64 maxBytes, const QDateTime &cutoff);

    SubtitleWriter *subtitleWriter() const { return _subtitleWriter; }

signals:
    void recordingChanged(bool recording);

private slots:
    void _onUsbRecordingChanged(bool recording);
    void _onUsbRecordingStarted(const QString &file);
    void _onUsbRecordingFinished(const QString &file, const QString &error);

private:
    void _connectRecordings(QObject *source);
    void _connectStreamSubtitles();
    void _onRecordingFinished(const QString &file, const QString &error);
    void _updateRecording();
    bool _usbCameraTakesPart() const;
    QObject *_usbRecorder() const;
    bool _usbCameraRecording() const;
    QSize _usbCameraVideoSize() const;

    VideoSettings *_settings = nullptr;
    VideoStreamController *_primary = nullptr;
    VideoStreamController *_thermal = nullptr;
    QPointer<QObject> _usbCamera;
    SubtitleWriter *_subtitleWriter = nullptr;
    bool _recording = false;
};
