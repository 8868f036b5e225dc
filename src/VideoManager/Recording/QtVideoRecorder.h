#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtMultimedia/QMediaFormat>
#include <QtMultimedia/QMediaRecorder>

#include <functional>
#include <optional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(QtVideoRecorderLog)

/// Records what a Qt Multimedia capture session delivers. Encoders differ from one computer to
/// the next, so a start tries an ordered list of encodable (container, codec) pairs until one
/// writes media time, removes the empty file of each failed attempt, and reports a recording as
/// started only once data was written. GUI thread only.
class QtVideoRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)

public:
    /// Whether this computer can encode a format (QMediaFormat::isSupported(Encode) by default).
    using EncodeSupport = std::function<bool(const QMediaFormat &format)>;

    explicit QtVideoRecorder(QObject *parent = nullptr);
    ~QtVideoRecorder() override;

    /// Starts a recording; the extension of `path` becomes the one of the candidate in use.
    void start(const QString &path, QMediaFormat::FileFormat fileFormat, QMediaFormat::VideoCodec codec);
    /// Stops, and while a recording runs waits at most 5000 ms for its end. Runs a nested event
    /// loop: queued work (this recorder's signals too) may run inside the call. For teardown.
    void stop();
    /// Stops without waiting.
    Q_INVOKABLE void requestStop();

    bool recording() const { return _recording; }
    QMediaRecorder *recorder() const { return _recorder; }
    /// The file of the current attempt.
    QString path() const { return _path; }

    /// Replaces the encoder check (tests; a null function restores the default).
    void setEncodeSupport(EncodeSupport support);
    /// The candidates a start would try, in order.
    QList<QMediaFormat> candidateFormats(QMediaFormat::FileFormat fileFormat, QMediaFormat::VideoCodec codec) const;

    /// Keys of the codecs this computer can record ("H264", "H265", ...).
    static QStringList supportedCodecKeys(const EncodeSupport &support = {});
    /// The codec named exactly by `key`, Unspecified for anything else.
    static QMediaFormat::VideoCodec codecFromKey(const QString &key);
    /// "mkv", "mp4", "mov", or the container's preferred suffix.
    static QString containerExtension(QMediaFormat::FileFormat container);

signals:
    void recordingChanged(bool recording);
    void recordingStarted(const QString &file);
    void recordingFinished(const QString &file, const QString &error);

private:
    std::optional<QMediaFormat> _encodableFormat(QMediaFormat::FileFormat container, QMediaFormat::VideoCodec codec) const;
    void _recordNextFormat();
    void _onRecordingNotStarted();
    void _onRecorderError(const QString &errorString);
    void _onRecorderStateChanged(QMediaRecorder::RecorderState state);
    void _onDurationChanged(qint64 duration);

    QMediaRecorder *_recorder = nullptr;
    QList<QMediaFormat> _pendingFormats;
    QString _basePath;
    QString _path;
    QString _error;
    bool _recording = false;
    bool _stopRequested = false;
    EncodeSupport _encodeSupport;
};
