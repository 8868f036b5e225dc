/*
 * Runs the recordings of two stream controllers and a USB camera as one. startRecording checks
 * format, folder, name and sources before it starts anything, then gives the sources one shared
 * base name. Their signals come back here to update the common recording flag, report failures and
 * drive the single subtitle writer. The USB camera is reached by method, property and signal names
 * through Qt's meta-object system, so a renamed member shows up only at run time. Storage is
 * pruned on a pool thread, with a cutoff time that keeps new recordings out of it.
 */
#include "VideoRecordingService.h"

#include "AppSettings.h"
#include "QtVideoRecorder.h"
#include "SettingsProviders.h"
#include "SubtitleWriter.h"
#include "VideoReceiver.h"
#include "VideoSettings.h"
#include "VideoStreamController.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QThreadPool>
#include <QtMultimedia/QMediaFormat>

#include <algorithm>

MOX_LOGGING_CATEGORY(VideoRecordingServiceLog, "Video.VideoRecordingService")

namespace {

// startRecording refuses a stored format above this number; a format with a higher value needs
// this raised too.
constexpr int highestFileFormat = VideoReceiver::Mp4;

QMediaFormat::FileFormat _usbFileFormat(VideoReceiver::FileFormat format)
{
    switch (format) {
    case VideoReceiver::Mov:
        return QMediaFormat::QuickTime;
    case VideoReceiver::Mp4:
        return QMediaFormat::MPEG4;
    case VideoReceiver::Mkv:
    default:
        return QMediaFormat::Matroska;
    }
}

// Tells whether pruning must leave a file alone: one written or created at or after the cutoff may
// belong to a recording that has just started. The creation time catches a new file that carries
// an older modification time. A file whose modification time can't be read is kept as well, and an
// invalid cutoff protects nothing.
bool _isProtected(const QFileInfo &info, const QDateTime &cutoff)
{
    if (!cutoff.isValid()) {
        return false;
    }
    const QDateTime modified = info.lastModified();
    const QDateTime born = info.birthTime();
    return !modified.isValid() || (modified >= cutoff) || (born.isValid() && (born >= cutoff)) || info.isSymLink();
}

} // namespace

VideoRecordingService::VideoRecordingService(VideoSettings *settings, VideoStreamController *primary, VideoStreamController *thermal,
                                             QObject *usbCamera, QObject *parent)
    : QObject(parent)
    , _settings(settings)
    , _primary(primary)
    , _thermal(thermal)
    , _usbCamera(usbCamera)
    , _subtitleWriter(new SubtitleWriter(this))
{
    // Either controller, and the camera too, may be null; the methods below check for that again.
    for (VideoStreamController *controller : {_primary, _thermal}) {
        if (controller) {
            _connectRecordings(controller);
        }
    }
    if (_usbCamera) {
        _connectRecordings(_usbCamera);
    }
    _connectStreamSubtitles();
}

// The subtitle writer is a child object, so its destructor still finishes a capture that is
// running.
VideoRecordingService::~VideoRecordingService() = default;

void VideoRecordingService::_connectRecordings(QObject *source)
{
    if (auto *controller = qobject_cast<VideoStreamController *>(source)) {
        (void) connect(controller, &VideoStreamController::recordingChanged, this, &VideoRecordingService::_updateRecording);
        (void) connect(controller, &VideoStreamController::recordingStarted, this,
                       [](const QString &file) { qCDebug(VideoRecordingServiceLog) << "Recording to" << file; });
        (void) connect(controller, &VideoStreamController::recordingFinished, this, &VideoRecordingService::_onRecordingFinished);
        return;
    }
    // The USB camera controller: by signature, so that any controller with these signals fits.
    const QMetaObject *meta = source->metaObject();
    // SIGNAL() puts a code character before the signature, which "signal + 1" skips for the lookup
    // and the log. The slots are found by name as well, so renaming one of them must be matched in
    // the calls below.
    const auto connectIfPresent = [this, source, meta](const char *signal, const char *slot) {
        if (meta->indexOfSignal(QMetaObject::normalizedSignature(signal + 1).constData()) < 0) {
            qCWarning(VideoRecordingServiceLog) << "The USB camera has no signal" << (signal + 1);
            return;
        }
        (void) connect(source, signal, this, slot);
    };
    connectIfPresent(SIGNAL(recordingChanged(bool)), SLOT(_onUsbRecordingChanged(bool)));
    connectIfPresent(SIGNAL(recordingStarted(QString)), SLOT(_onUsbRecordingStarted(QString)));
    connectIfPresent(SIGNAL(recordingFinished(QString, QString)), SLOT(_onUsbRecordingFinished(QString, QString)));
}

// Ties the subtitles to the primary stream alone; a thermal recording gets none. The writer is
// shared with the USB camera, and a capture that starts later ends the one before it.
void VideoRecordingService::_connectStreamSubtitles()
{
    if (!_primary) {
        return;
    }
    (void) connect(_primary, &VideoStreamController::recordingStarted, this, [this](const QString &file) {
        VideoReceiver *receiver = _primary->receiver();
        // An empty size makes the writer fall back to 1920 x 1080.
        _subtitleWriter->startCapturingTelemetry(file, receiver ? receiver->videoSize() : QSize());
    });
    (void) connect(_primary, &VideoStreamController::recordingFinished, this, [this](const QString &file, const QString &) {
        // The end of an earlier recording must not stop a capture that already belongs to another
        // file.
        if (file == _subtitleWriter->videoFile()) {
            _subtitleWriter->stopCapturingTelemetry();
        }
    });
    (void) connect(_primary, &VideoStreamController::recordingChanged, this, [this](bool recording) {
        if (!recording) {
            _subtitleWriter->stopCapturingTelemetry();
        }
    });
}

void VideoRecordingService::_onUsbRecordingChanged(bool recording)
{
    // The flag is worked out anew from all sources, because a stream may still be recording when
    // the camera stops.
    _updateRecording();
    if (!recording) {
        _subtitleWriter->stopCapturingTelemetry();
    }
}

void VideoRecordingService::_onUsbRecordingStarted(const QString &file)
{
    qCDebug(VideoRecordingServiceLog) << "Recording to" << file;
    _subtitleWriter->startCapturingTelemetry(file, _usbCameraVideoSize());
}

void VideoRecordingService::_onUsbRecordingFinished(const QString &file, const QString &error)
{
    _onRecordingFinished(file, error);
    if (file == _subtitleWriter->videoFile()) {
        _subtitleWriter->stopCapturingTelemetry();
    }
}

void VideoRecordingService::_onRecordingFinished(const QString &file, const QString &error)
{
    if (error.isEmpty()) {
        qCDebug(VideoRecordingServiceLog) << "Recorded" << file;
        return;
    }
    qCWarning(VideoRecordingServiceLog) << "Recording" << file << "failed:" << error;
    SettingsProviders::showAppMessage(tr("Video recording %1 failed: %2").arg(QFileInfo(file).fileName(), error), QString());
}

// Asks each source for its state instead of trusting the signal that led here. When the primary
// stream stops while the thermal one goes on, the result stays true and nothing is emitted. The
// member is set before the signal, so receivers that read it see the new value.
void VideoRecordingService::_updateRecording()
{
    const auto records = [](const VideoStreamController *controller) {
        return controller && controller->receiver() && controller->receiver()->recording();
    };
    const bool recording = records(_primary) || records(_thermal) || _usbCameraRecording();
    if (recording != _recording) {
        _recording = recording;
        emit recordingChanged(_recording);
    }
}

bool VideoRecordingService::_usbCameraTakesPart() const
{
    if (!_usbCamera) {
        return false;
    }
    bool running = false;
    // A direct call is needed to have the return value at once. A camera object without a callable
    // isRunning counts as not running.
    if (!QMetaObject::invokeMethod(_usbCamera.data(), "isRunning", Qt::DirectConnection, Q_RETURN_ARG(bool, running))) {
        return false;
    }
    // A camera that already records is left out, so a new start doesn't disturb its file.
    return running && !_usbCameraRecording();
}

QObject *VideoRecordingService::_usbRecorder() const
{
    // The camera's own recorder when it shows one, else the camera controller itself.
    if (!_usbCamera) {
        return nullptr;
    }
    // A missing property gives an invalid variant and thus a null pointer, which leads to the
    // fallback.
    QObject *recorder = _usbCamera->property("recorder").value<QObject *>();
    return recorder ? recorder : _usbCamera.data();
}

bool VideoRecordingService::_usbCameraRecording() const
{
    const QObject *recorder = _usbRecorder();
    return recorder && recorder->property("recording").toBool();
}

QSize VideoRecordingService::_usbCameraVideoSize() const
{
    const QObject *monitor = _usbCamera ? _usbCamera->property("monitor").value<QObject *>() : nullptr;
    return monitor ? monitor->property("videoSize").toSize() : QSize();
}

// Accepts a plain file name only. "flight 1" passes; "a/b", "a:b", "a..b", blank names and names
// with control characters don't. An empty name is refused here too, but startRecording takes it as
// a request for a generated one and doesn't ask.
bool VideoRecordingService::isAcceptableBaseName(const QString &baseName)
{
    if (baseName.trimmed().isEmpty() || baseName.contains(QLatin1String(".."))) {
        return false;
    }
    return std::none_of(baseName.cbegin(), baseName.cend(), [](QChar c) {
        return (c == QLatin1Char('/')) || (c == QLatin1Char('\\')) || (c == QLatin1Char(':')) || (c.unicode() < 0x20);
    });
}

void VideoRecordingService::startRecording(const QString &baseName)
{
    // Without settings the recording is an MP4. The number is checked before it is cast to the
    // enum further down.
    const uint format = _settings ? _settings->recordingFormat()->rawValue().toUInt() : uint(VideoReceiver::Mp4);
    if (format > uint(highestFileFormat)) {
        SettingsProviders::showAppMessage(tr("Invalid video format defined."), QString());
        return;
    }
    const QString dir = AppSettings::savePathSubdirectory(QStringLiteral("Video"));
    // The folder of recordings is made on first use.
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        SettingsProviders::showAppMessage(tr("Unable to record video. Video save path must be specified in Settings."), QString());
        return;
    }
    if (!baseName.isEmpty() && !isAcceptableBaseName(baseName)) {
        // A caller's name never leaves the video folder.
        qCWarning(VideoRecordingServiceLog) << "Recording name refused:" << baseName;
        SettingsProviders::showAppMessage(tr("Unable to record video: \"%1\" is not a valid file name.").arg(baseName), QString());
        return;
    }

    // The sources are gathered first, so that with none active the call ends before old recordings
    // are pruned or a file name is chosen.
    QList<VideoStreamController *> controllers;
    for (VideoStreamController *controller : {_primary, _thermal}) {
        if (controller && controller->receiver() && controller->receiver()->active()) {
            controllers.append(controller);
        }
    }
    const bool withUsbCamera = _usbCameraTakesPart();
    if (controllers.isEmpty() && !withUsbCamera) {
        SettingsProviders::showAppMessage(tr("Unable to record video: no video stream is active."), QString());
        return;
    }

    if (_settings && _settings->enableStorageLimit()->rawValue().toBool()) {
        // The setting counts mebibytes: 2048 becomes 2147483648 bytes.
        const quint64 maxBytes = _settings->maxVideoSize()->rawValue().toULongLong() << 20;
        // Taken before any recording starts, so the files made below are newer and stay protected
        // however late the pool runs the task. The task holds copies and calls a static method, so
        // it doesn't depend on this object's lifetime.
        const QDateTime cutoff = QDateTime::currentDateTimeUtc();
        (void) QtConcurrent::run(QThreadPool::globalInstance(), [dir, maxBytes, cutoff]() { (void) pruneStorage(dir, maxBytes, cutoff); });
    }

    // Caller names are suffixed like generated ones: a recording never overwrites another.
    const QString base = baseName.isEmpty() ? uniqueBaseName(dir, QDateTime::currentDateTime()) : uniqueName(dir, baseName);
    const auto fileFormat = VideoReceiver::FileFormat(format);
    const QString path = QStringLiteral("%1/%2.%3").arg(dir, base, VideoReceiver::fileFormatExtension(fileFormat));
    // Each controller derives its own file from the shared path, which keeps the files of one
    // start recognizable as a set.
    for (VideoStreamController *controller : controllers) {
        const QString streamPath = controller->filePathFor(path);
        if (VideoReceiver *receiver = controller->receiver()) {
            receiver->startRecording(streamPath, fileFormat);
        }
    }
    if (withUsbCamera) {
        // -1 is QMediaFormat's Unspecified codec; it stays when no key is set or the lookup by
        // name fails.
        int codec = -1;
        const QString key = _settings ? _settings->uvcRecordingCodec()->rawValue().toString() : QString();
        if (!key.isEmpty()) {
            // QtVideoRecorder::codecFromKey is a plain static function that the meta-object system
            // can't call, hence the direct call; another recorder is asked by name.
            if (qobject_cast<QtVideoRecorder *>(_usbRecorder())) {
                codec = int(QtVideoRecorder::codecFromKey(key));
            } else {
                (void) QMetaObject::invokeMethod(_usbRecorder(), "codecFromKey", Qt::DirectConnection, Q_RETURN_ARG(int, codec),
                                                 Q_ARG(QString, key));
            }
        }
        // The start goes to the camera controller, while the stop goes to the recorder behind it.
        // The argument types have to match the invokable method's parameters, or the call fails
        // and only the warning below tells of it.
        if (!QMetaObject::invokeMethod(_usbCamera.data(), "startRecording", Qt::DirectConnection, Q_ARG(QString, path),
                                       Q_ARG(QMediaFormat::FileFormat, _usbFileFormat(fileFormat)),
                                       Q_ARG(QMediaFormat::VideoCodec, QMediaFormat::VideoCodec(codec)))) {
            qCWarning(VideoRecordingServiceLog) << "The USB camera can't be asked to record";
        }
    }
}

// Only asks the sources to stop and returns; the recording flag changes later, when their signals
// arrive. Sources that aren't recording are asked too.
void VideoRecordingService::stopRecording()
{
    for (VideoStreamController *controller : {_primary, _thermal}) {
        if (controller && controller->receiver()) {
            controller->receiver()->stopRecording();
        }
    }
    if (QObject *recorder = _usbRecorder()) {
        if (!QMetaObject::invokeMethod(recorder, "requestStop", Qt::DirectConnection)) {
            qCWarning(VideoRecordingServiceLog) << "The USB camera can't be asked to stop recording";
        }
    }
}

QString VideoRecordingService::uniqueBaseName(const QString &dir, const QDateTime &time)
{
    // The time is written with dots because ":" isn't allowed in Windows file names. It is exact
    // to the second, so a second start within that second gets "_2" from uniqueName.
    return uniqueName(dir, time.toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss")));
}

// Finds a stem that no file in the folder uses with any extension, so a leftover subtitle file
// blocks a name as much as a video does. With "a.mkv" and "a_2.ass" present, "a" becomes "a_3".
QString VideoRecordingService::uniqueName(const QString &dir, const QString &stem)
{
    // Names are compared as text, not as wildcard patterns: a caller's name may hold "*" or "[".
    const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    const auto taken = [&files](const QString &name) {
        // The dot keeps longer names apart: "ab.mkv" doesn't make "a" taken.
        const QString prefix = name + QLatin1Char('.');
        return std::any_of(files.cbegin(), files.cend(), [&prefix](const QString &file) { return file.startsWith(prefix); });
    };
    QString name = stem;
    for (int n = 2; taken(name); ++n) {
        name = QStringLiteral("%1_%2").arg(stem).arg(n);
    }
    return name;
}

// Deletes the oldest recordings and subtitle files until the rest is smaller than maxBytes, and
// returns the paths removed. With a limit of 100 and files of 60, 50 and 40 from old to new,
// removing the first leaves 90 and ends the loop. Protected files are neither deleted nor counted,
// and a limit of 0 removes every file that can be removed.
QStringList VideoRecordingService::pruneStorage(const QString &dir, quint64 maxBytes, const QDateTime &cutoff)
{
    // Each start may queue a run on the pool; the lock keeps two runs from counting and deleting
    // the same files at once.
    static QMutex mutex;
    const QMutexLocker locker(&mutex);

    QStringList filters{QStringLiteral("*.ass")};
    for (const auto format : {VideoReceiver::Mkv, VideoReceiver::Mov, VideoReceiver::Mp4}) {
        filters.append(QStringLiteral("*.") + VideoReceiver::fileFormatExtension(format));
    }
    // QDir::Time lists the newest first, so Reversed puts the oldest at the front, where deletion
    // begins.
    QFileInfoList candidates = QDir(dir).entryInfoList(filters, QDir::Files | QDir::NoSymLinks | QDir::Readable | QDir::Writable,
                                                       QDir::Time | QDir::Reversed);
    candidates.removeIf([&cutoff](const QFileInfo &info) { return _isProtected(info, cutoff); });

    quint64 total = 0;
    for (const QFileInfo &info : std::as_const(candidates)) {
        // A negative size would turn into a huge number when cast to unsigned.
        total += quint64(std::max<qint64>(0, info.size()));
    }

    QStringList removed;
    for (const QFileInfo &candidate : std::as_const(candidates)) {
        if (total < maxBytes) {
            break;
        }
        const QString path = candidate.filePath();
        const quint64 size = quint64(std::max<qint64>(0, candidate.size()));
        // The listed information may be out of date by now, so the file is read again just before
        // it is deleted; one written to in the meantime is then kept.
        const QFileInfo fresh(path);
        if (!fresh.exists() && !fresh.isSymLink()) {
            // Gone meanwhile (deleted by someone else): it no longer counts.
            total -= std::min(total, size);
            continue;
        }
        if (cutoff.isValid() && _isProtected(fresh, cutoff)) {
            continue;
        }
        if (QFile::remove(path)) {
            qCDebug(VideoRecordingServiceLog) << "Removed old recording" << path;
            removed.append(path);
            // The min keeps the unsigned total from wrapping below zero.
            total -= std::min(total, size);
        } else {
            // The size stays in the total, so newer files are removed to make up for the one that
            // couldn't be.
            qCWarning(VideoRecordingServiceLog) << "Failed to remove old recording" << path;
        }
    }
    return removed;
}
