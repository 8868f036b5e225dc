/*
 * Records video through QMediaRecorder and falls back to other formats when an encoder does not
 * start. start() builds a list of candidate formats and tries the first; a recording counts as
 * started once its duration grows, and a failure before that moves on to the next candidate. The
 * recorder's state and error signals may arrive in either order, so both lead to the same handler
 * for a failed start. _stopRequested ends the fallback, and stop() waits for a running recording
 * to finish whereas requestStop() returns at once.
 */
#include "QtVideoRecorder.h"

#include "VideoReceiver.h"

#include <QtCore/QDateTime>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaEnum>
#include <QtCore/QMimeType>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtMultimedia/QMediaCaptureSession>
#include <QtMultimedia/QMediaMetaData>

MOX_LOGGING_CATEGORY(QtVideoRecorderLog, "Video.QtVideoRecorder")

namespace {

// Upper limit for the wait in stop(), so a recorder that never reports its end cannot block the
// caller for good.
constexpr int _stopWaitMs = 5000;

// Order matters: these are the fallbacks after the requested container, and the first that works
// is used.
const QList<QMediaFormat::FileFormat> &_preferredContainers()
{
    static const QList<QMediaFormat::FileFormat> containers{QMediaFormat::MPEG4, QMediaFormat::Matroska, QMediaFormat::QuickTime};
    return containers;
}

// Order matters here too: candidateFormats() offers the codecs, and so start() tries them, in this
// sequence.
const QList<QMediaFormat::VideoCodec> &_preferredCodecs()
{
    static const QList<QMediaFormat::VideoCodec> codecs{QMediaFormat::VideoCodec::H264, QMediaFormat::VideoCodec::H265,
                                                        QMediaFormat::VideoCodec::AV1,  QMediaFormat::VideoCodec::VP9,
                                                        QMediaFormat::VideoCodec::MPEG4, QMediaFormat::VideoCodec::MPEG2};
    return codecs;
}

bool _systemEncodes(const QMediaFormat &format)
{
    return format.isSupported(QMediaFormat::Encode);
}

std::optional<QMediaFormat> _formatIfEncodable(QMediaFormat::FileFormat container, QMediaFormat::VideoCodec codec,
                                               const QtVideoRecorder::EncodeSupport &support)
{
    QMediaFormat format(container);
    format.setVideoCodec(codec);
    // A given support function replaces the system's answer completely; an empty one means asking
    // Qt.
    if (support ? support(format) : _systemEncodes(format)) {
        return format;
    }
    return std::nullopt;
}

} // namespace

QtVideoRecorder::QtVideoRecorder(QObject *parent)
    : QObject(parent)
    , _recorder(new QMediaRecorder(this))
{
    (void) connect(_recorder, &QMediaRecorder::recorderStateChanged, this, &QtVideoRecorder::_onRecorderStateChanged);
    (void) connect(_recorder, &QMediaRecorder::errorOccurred, this,
                   [this](QMediaRecorder::Error, const QString &errorString) { _onRecorderError(errorString); });
    (void) connect(_recorder, &QMediaRecorder::durationChanged, this, &QtVideoRecorder::_onDurationChanged);
}

QtVideoRecorder::~QtVideoRecorder()
{
    // Owners stop the recorder before they go; no event loop may run under a half-destroyed owner.
    _stopRequested = true;
    // The recorder is a child and is deleted only after this object's own members are gone; a
    // signal it sends while going down must not reach the slots.
    _recorder->disconnect(this);
}

void QtVideoRecorder::setEncodeSupport(EncodeSupport support)
{
    _encodeSupport = std::move(support);
}

std::optional<QMediaFormat> QtVideoRecorder::_encodableFormat(QMediaFormat::FileFormat container, QMediaFormat::VideoCodec codec) const
{
    return _formatIfEncodable(container, codec, _encodeSupport);
}

// Lists the formats to try, best first. A requested codec outranks the requested container: for
// Matroska with H265, where H265 can be encoded only in MPEG4 and Matroska takes H264, the result
// is MPEG4 with H265, then Matroska with H264. Empty when nothing can be encoded.
QList<QMediaFormat> QtVideoRecorder::candidateFormats(QMediaFormat::FileFormat fileFormat, QMediaFormat::VideoCodec codec) const
{
    QList<QMediaFormat::FileFormat> containers{fileFormat};
    for (QMediaFormat::FileFormat container : _preferredContainers()) {
        if (!containers.contains(container)) {
            containers.append(container);
        }
    }

    QList<QMediaFormat> result;
    if (codec != QMediaFormat::VideoCodec::Unspecified) {
        for (QMediaFormat::FileFormat container : containers) {
            if (const std::optional<QMediaFormat> format = _encodableFormat(container, codec)) {
                result.append(*format);
                // One container is enough for the requested codec, the earliest in the list that
                // can hold it.
                break;
            }
        }
    }
    for (QMediaFormat::FileFormat container : containers) {
        QList<QMediaFormat> collected;
        for (QMediaFormat::VideoCodec preferred : _preferredCodecs()) {
            if (const std::optional<QMediaFormat> format = _encodableFormat(container, preferred)) {
                collected.append(*format);
            }
        }
        if (collected.isEmpty()) {
            continue;
        }
        for (const QMediaFormat &format : collected) {
            // The requested codec may be among the preferred ones, and the same format should not
            // be tried twice.
            if (!result.contains(format)) {
                result.append(format);
            }
        }
        // Fallbacks come from a single container, the first that can encode any preferred codec.
        break;
    }
    return result;
}

// Lists the codecs that can be encoded in at least one of the preferred containers, preferred
// codecs first and the rest in enum order. The keys are enum names that codecFromKey() turns back
// into values.
QStringList QtVideoRecorder::supportedCodecKeys(const EncodeSupport &support)
{
    const QMetaEnum codecEnum = QMetaEnum::fromType<QMediaFormat::VideoCodec>();
    QList<QMediaFormat::VideoCodec> codecs = _preferredCodecs();
    for (int i = 0; i < codecEnum.keyCount(); ++i) {
        const auto codec = static_cast<QMediaFormat::VideoCodec>(codecEnum.value(i));
        // Comparing by value also drops enum names that share a value with a codec already listed.
        if ((codec != QMediaFormat::VideoCodec::Unspecified) && !codecs.contains(codec)) {
            codecs.append(codec);
        }
    }
    QStringList keys;
    for (QMediaFormat::VideoCodec codec : codecs) {
        for (QMediaFormat::FileFormat container : _preferredContainers()) {
            if (_formatIfEncodable(container, codec, support)) {
                keys.append(QString::fromLatin1(codecEnum.valueToKey(static_cast<int>(codec))));
                // One container suffices; going on would list the codec again for each further
                // match.
                break;
            }
        }
    }
    return keys;
}

QMediaFormat::VideoCodec QtVideoRecorder::codecFromKey(const QString &key)
{
    // An empty or unknown key becomes Unspecified, which makes candidateFormats() skip the
    // requested codec and use the preferred ones.
    if (key.isEmpty()) {
        return QMediaFormat::VideoCodec::Unspecified;
    }
    bool ok = false;
    const QByteArray latin = key.toLatin1();
    const int value = QMetaEnum::fromType<QMediaFormat::VideoCodec>().keyToValue(latin.constData(), &ok);
    return ok ? static_cast<QMediaFormat::VideoCodec>(value) : QMediaFormat::VideoCodec::Unspecified;
}

QString QtVideoRecorder::containerExtension(QMediaFormat::FileFormat container)
{
    switch (container) {
    case QMediaFormat::Matroska:
        return QStringLiteral("mkv");
    case QMediaFormat::MPEG4:
        return QStringLiteral("mp4");
    case QMediaFormat::QuickTime:
        return QStringLiteral("mov");
    default:
        return QMediaFormat(container).mimeType().preferredSuffix();
    }
}

// Call it while stopped, since it replaces the formats and path that a running recording still
// reports. Without any encoder, recordingFinished comes from within this call and no
// recordingStarted precedes it.
void QtVideoRecorder::start(const QString &path, QMediaFormat::FileFormat fileFormat, QMediaFormat::VideoCodec codec)
{
    _pendingFormats = candidateFormats(fileFormat, codec);
    if (_pendingFormats.isEmpty()) {
        qCWarning(QtVideoRecorderLog) << "No video encoder:" << path;
        emit recordingFinished(path, tr("No video encoder is available"));
        return;
    }
    const QFileInfo info(path);
    // Only the last suffix is dropped, because each attempt appends its own container's:
    // "/rec/a.1.mkv" becomes "/rec/a.1", and an MPEG4 attempt writes "/rec/a.1.mp4".
    _basePath = QStringLiteral("%1/%2").arg(info.path(), info.completeBaseName());
    _stopRequested = false;
    _recordNextFormat();
}

void QtVideoRecorder::_recordNextFormat()
{
    // The list must not be empty; both callers check that first.
    const QMediaFormat format = _pendingFormats.takeFirst();
    _path = QStringLiteral("%1.%2").arg(_basePath, containerExtension(format.fileFormat()));
    // The error of an earlier attempt must not be reported as this one's.
    _error.clear();
    qCDebug(QtVideoRecorderLog) << "record" << _path << QMediaFormat::fileFormatName(format.fileFormat())
                                << QMediaFormat::videoCodecName(format.videoCodec());

    _recorder->setMediaFormat(format);
    _recorder->setQuality(QMediaRecorder::HighQuality);
    QMediaMetaData metaData;
    metaData.insert(QMediaMetaData::Date, QDateTime::currentDateTimeUtc());
    metaData.insert(QMediaMetaData::Comment, recordingComment());
    _recorder->setMetaData(metaData);
    _recorder->setOutputLocation(QUrl::fromLocalFile(_path));
    _recorder->record();
}

void QtVideoRecorder::_onDurationChanged(qint64 duration)
{
    // Calling record() does not prove that the encoder works, so the start is announced only when
    // time has been recorded. The _recording check makes this happen once per recording.
    if (!_recording && (duration > 0) && (_recorder->recorderState() == QMediaRecorder::RecordingState)) {
        _recording = true;
        emit recordingStarted(_path);
        emit recordingChanged(true);
    }
}

void QtVideoRecorder::_onRecorderError(const QString &errorString)
{
    qCWarning(QtVideoRecorderLog) << "Recording error:" << _path << errorString;
    _error = errorString;
    // If the recorder has already stopped, no further state change can be relied on to pick up the
    // error, so it is handled here. Otherwise the error is kept for the state change to come.
    if (!_recording && (_recorder->recorderState() == QMediaRecorder::StoppedState)) {
        _onRecordingNotStarted();
    }
}

void QtVideoRecorder::_onRecorderStateChanged(QMediaRecorder::RecorderState state)
{
    if (state != QMediaRecorder::StoppedState) {
        return;
    }
    if (_recording) {
        // Cleared before the signals, so listeners see the recording as over. recordingFinished
        // goes first because recordingChanged ends the wait in stop(), which thus returns after
        // directly connected listeners have been told.
        _recording = false;
        emit recordingFinished(_path, _error);
        emit recordingChanged(false);
    } else {
        _onRecordingNotStarted();
    }
}

void QtVideoRecorder::_onRecordingNotStarted()
{
    const QFileInfo file(_path);
    // Removes the empty file a failed attempt leaves behind; one with content is kept.
    if (!_path.isEmpty() && file.exists() && (file.size() == 0)) {
        (void) QFile::remove(_path);
    }
    // Without an error yet, the error signal may still follow and lead back here. After a
    // requested stop there is neither another attempt nor a recordingFinished.
    if (_error.isEmpty() || _stopRequested) {
        return;
    }
    // Without a capture session there is nothing to record from, so another format would not help.
    if (!_pendingFormats.isEmpty() && _recorder->captureSession()) {
        qCDebug(QtVideoRecorderLog) << "Encoder failed, trying the next format:" << _error;
        (void) QMetaObject::invokeMethod(this, [this]() {
            // The attempt is queued so the recorder can finish its own signal before record() is
            // called again. Things may have changed by then, so the conditions are checked once
            // more.
            if (!_stopRequested && (_recorder->recorderState() == QMediaRecorder::StoppedState) && !_pendingFormats.isEmpty()) {
                _recordNextFormat();
            }
        }, Qt::QueuedConnection);
        return;
    }
    // Taking the error out leaves it empty, so a second pass through here for the same attempt
    // returns early and the failure is reported once.
    const QString error = std::exchange(_error, QString());
    emit recordingFinished(_path, error);
}

void QtVideoRecorder::stop()
{
    // Nothing has been announced as started, so there is no end to wait for; setting the flag
    // first also cancels a queued attempt.
    if (!_recording) {
        _stopRequested = true;
        _recorder->stop();
        return;
    }
    // Other events are handled during this wait, so the caller may be re-entered before stop()
    // returns. After a timeout _recording is still true and the end may be reported later.
    QEventLoop loop;
    QTimer::singleShot(_stopWaitMs, &loop, &QEventLoop::quit);
    (void) connect(this, &QtVideoRecorder::recordingChanged, &loop, &QEventLoop::quit);
    _stopRequested = true;
    _recorder->stop();
    // The recorder may stop within the call above; the loop's quit would then have come before
    // exec() and been lost, costing the full 5000 ms.
    if (_recording) {
        (void) loop.exec();
    }
}

// Does not wait: the end of a running recording arrives later through recordingFinished, so this
// object must live until then for it to be reported.
void QtVideoRecorder::requestStop()
{
    _stopRequested = true;
    _recorder->stop();
}
