/*
 * Drives one MAVLink camera component: it loads the camera's settings definition, polls its state,
 * sends it commands and turns its messages into Qt signals. The constructor restores saved
 * preferences and looks for a definition; the outcome travels through dataReady, _dataReady and
 * _definitionParsed to _initWhenReady, which starts the polling. From then on timers and
 * _sendRequest ask for state, the handle methods store the answers and signal changes, and
 * _mavCommandResult reacts to acknowledgements. While _resetting is set, the mode, capture and
 * format actions refuse to run. Definitions are parsed on a worker thread, and the result is
 * delivered back to this object's thread.
 */
#include "VehicleCameraControl.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFutureWatcher>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtQml/QQmlEngine>

#include <functional>
#include <memory>
#include <utility>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AppSettings.h"
#include "CameraSettingFacts.h"
#include "CameraTiming.h"
#include "FTPManager.h"
#include "Fact.h"
#include "FactMetaData.h"
#include "MOXApplication.h"
#include "MOXCorePlugin.h"
#include "MOXCompression.h"
#include "MOXlibarchive.h"
#include "MOXCameraManager.h"
#include "MOXCameraParamIO.h"
#include "MOXFileHelper.h"
#include "MOXMAVLink.h"
#include "RequestMessageCoordinator.h"
#include "MOXNetworkHelper.h"
#include "MOXVideoStreamInfo.h"
#include "MavCommandQueue.h"
#include "Vehicle.h"
#include "CameraVideoFeed.h"

MOX_LOGGING_CATEGORY(VehicleCameraControlLog, "Camera.VehicleCameraControl")

namespace {

// Names of the saved preferences, read in the constructor and written by the setters. They carry
// no camera identity, so the cameras share one set of values. Changing a string here makes values
// already stored under the old one unreachable.
constexpr const char *kPhotoCaptureModeKey = "PhotoCaptureMode";
constexpr const char *kPhotoLapseKey = "PhotoLapse";
constexpr const char *kPhotoLapseCountKey = "PhotoLapseCount";
constexpr const char *kThermalOpacityKey = "ThermalOpacity";
constexpr const char *kThermalModeKey = "ThermalMode";

// UTF-8 up to the first NUL, never past the field (a camera may fill a field to the brim).
QString fieldText(const char *field, size_t size)
{
    const void *end = std::memchr(field, 0, size);
    // With "abc" and a NUL in the field, end - field is 3. Without a NUL memchr returns null and
    // the full field size is taken, where strlen would run on into the next member.
    const qsizetype length = end ? static_cast<qsizetype>(static_cast<const char *>(end) - field) : static_cast<qsizetype>(size);
    return QString::fromUtf8(field, length);
}

// The setting name of a param_id field: up to the first NUL, at most 16 bytes.
QString paramIdText(const char (&field)[MOXCameraParamIO::idFieldBytes])
{
    // Taking the array by reference keeps sizeof(field) at idFieldBytes. With a plain pointer
    // parameter it would be the size of a pointer, and longer names would be cut.
    const void *end = std::memchr(field, 0, sizeof(field));
    const qsizetype length = end ? static_cast<qsizetype>(static_cast<const char *>(end) - field) : static_cast<qsizetype>(sizeof(field));
    return QString::fromUtf8(field, length);
}

// Used for log lines. An acknowledgement delivers the command as a plain int, hence the cast to
// the enum.
QString commandName(int command)
{
    return MavCommandQueue::rawCommandName(static_cast<MAV_CMD>(command));
}

} // namespace

// The order of the steps matters. The text fields are read before the cache name that is built
// from them, and the timers are set up before the definition is looked for, because _initWhenReady
// can already run inside this constructor when there is nothing to fetch.
VehicleCameraControl::VehicleCameraControl(const mavlink_camera_information_t &info, Vehicle *vehicle, int compID, QObject *parent)
    : MavlinkCameraControlInterface(vehicle, parent)
    , _info(info)
    , _compID(compID)
{
    _vendor = fieldText(reinterpret_cast<const char *>(_info.vendor_name), sizeof(_info.vendor_name));
    _modelName = fieldText(reinterpret_cast<const char *>(_info.model_name), sizeof(_info.model_name));
    _definitionUri = fieldText(_info.cam_definition_uri, sizeof(_info.cam_definition_uri));

    // Worked out once, from the names the camera itself reports. _loadCameraDefinitionFile later
    // replaces _vendor and _modelName with those of the definition, so a path computed after that
    // could point to another file.
    _cacheFile = _cacheFilePath(cameraDefinitionCacheName(_vendor, _modelName, _info.cam_definition_version));

    QSettings settings;
    _photoCaptureMode = static_cast<PhotoCaptureMode>(settings.value(kPhotoCaptureModeKey, PHOTO_CAPTURE_SINGLE).toInt());
    _photoLapse = settings.value(kPhotoLapseKey, 1.0).toDouble();
    _photoLapseCount = settings.value(kPhotoLapseCountKey, 0).toInt();
    // A stored value outside the range is pulled in: 250 becomes 100 and -5 becomes 0.
    // setThermalOpacity applies the same limits.
    _thermalOpacity = std::clamp(settings.value(kThermalOpacityKey, 85.0).toDouble(), 0.0, 100.0);
    // A stored number above THERMAL_PIP is lowered to THERMAL_PIP before the cast, so a larger
    // number in the settings cannot become a value outside the enum.
    _thermalMode = static_cast<ThermalViewMode>(std::min(settings.value(kThermalModeKey, THERMAL_BLEND).toUInt(), static_cast<uint>(THERMAL_PIP)));

    _recTimer.setSingleShot(false);
    // About three ticks a second, so the shown hh:mm:ss lags the real time by roughly a third of a
    // second at worst.
    _recTimer.setInterval(333);
    (void) connect(&_recTimer, &QTimer::timeout, this, &VehicleCameraControl::_recTimerHandler);

    // One shot, restarted by each accepted zoom or focus command. Three steps in quick succession
    // therefore lead to one settings request, a second after the last of them, when the lens has
    // had time to move.
    _settleTimer.setSingleShot(true);
    _settleTimer.setInterval(CameraTiming::ms(1000));
    (void) connect(&_settleTimer, &QTimer::timeout, this, [this]() {
        // Starting again from zero gives the request its full number of attempts, even when an
        // earlier round had given up and left the counter at its limit.
        _cameraSettingsRetries = 0;
        _requestCameraSettings();
    });

    // The capability bits are copied once. startTrackingPoint and startTrackingRect test these
    // flags before they send anything.
    _trackingPoint = _info.flags & CAMERA_CAP_FLAGS_HAS_TRACKING_POINT;
    _trackingRect = _info.flags & CAMERA_CAP_FLAGS_HAS_TRACKING_RECTANGLE;

    qCDebug(VehicleCameraControlLog) << "Camera Info:"
                                     << "\n   vendor:" << _vendor << "\n   model:" << _modelName << "\n   version:" << _version
                                     << "\n   firmware:" << firmwareVersion() << "\n   focal length:" << focalLength()
                                     << "\n   sensor size:" << sensorSize() << "\n   resolution:" << resolution()
                                     << "\n   captures video:" << capturesVideo() << "\n   captures photos:" << capturesPhotos()
                                     << "\n   has modes:" << hasModes() << "\n   has zoom:" << hasZoom() << "\n   has focus:" << hasFocus()
                                     << "\n   has tracking:" << hasTracking() << "\n   has video stream:" << hasVideoStream()
                                     << "\n   photos in video mode:" << photosInVideoMode()
                                     << "\n   video in photo mode:" << videoInPhotoMode();

    // The settings come from the camera's definition file when it names one it may be fetched
    // from (http, https, or the camera itself over MAVLink FTP); the camera starts once it is in.
    bool definitionAsked = false;
    if (!_definitionUri.isEmpty()) {
        // Read off the text: an mftp address may carry a component marker no URL parser takes.
        const qsizetype schemeEnd = _definitionUri.indexOf(QStringLiteral("://"));
        const QString scheme = (schemeEnd > 0) ? _definitionUri.left(schemeEnd).toLower() : QString();
        if ((scheme != QLatin1String("http")) && (scheme != QLatin1String("https")) && (scheme != QLatin1String("mftp"))) {
            qCWarning(VehicleCameraControlLog) << "Camera definition address refused (scheme" << scheme << "): the camera is used as a basic camera";
        } else {
            (void) connect(this, &VehicleCameraControl::dataReady, this, &VehicleCameraControl::_dataReady);
            // The connection has to be made before the next call: with a cached copy, or a
            // download that cannot start, _handleDefinitionFile emits dataReady before it returns.
            definitionAsked = true;
            _handleDefinitionFile(_definitionUri);
        }
    }
    // Without an address, or with a refused one, dataReady will not come, so the start must be
    // made from here.
    if (!definitionAsked) {
        _initWhenReady();
    }
}

VehicleCameraControl::~VehicleCameraControl()
{
    _captureStatusTimer.stop();
    _recTimer.stop();
    _cameraSettingsTimer.stop();
    _storageInfoTimer.stop();
    _settleTimer.stop();
    _streamInfoTimer.stop();
    _streamStatusTimer.stop();
}

QString VehicleCameraControl::firmwareVersionText(uint32_t firmwareVersion)
{
    if (firmwareVersion == 0) {
        return QString();
    }
    const int major = firmwareVersion & 0xff;
    const int minor = (firmwareVersion >> 8) & 0xff;
    const int patch = (firmwareVersion >> 16) & 0xff;
    const int dev = (firmwareVersion >> 24) & 0xff;
    // Below this value the top byte is zero, so the fourth part is left out instead of being shown
    // as ".0".
    if (firmwareVersion < 0x1000000) {
        return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    }
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(patch).arg(dev);
}

// A camera with a video stream counts as well, because the ground station can record the stream
// itself. startVideoRecording looks at the CAPTURE_VIDEO bit alone to choose between the two ways.
bool VehicleCameraControl::capturesVideo() const
{
    return _info.flags & (CAMERA_CAP_FLAGS_CAPTURE_VIDEO | CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM);
}

// A camera that just streams counts too: takePhoto then grabs a picture from the stream instead of
// commanding the camera.
bool VehicleCameraControl::capturesPhotos() const
{
    return _info.flags & (CAMERA_CAP_FLAGS_CAPTURE_IMAGE | CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM);
}

// The common end of the start-up paths, with or without a usable definition. It makes the
// connections and starts the first round of requests.
void VehicleCameraControl::_initWhenReady()
{
    qCDebug(VehicleCameraControlLog) << "_initWhenReady()";
    // The connections below are not marked unique. A second run would double them, and each
    // timeout and command result would then be handled twice.
    if (_initialized) {
        return;
    }
    _initialized = true;
    if (_netManager) {
        // This may run inside the reply's own finished notification.
        _netManager->deleteLater();
        // Cleared at once, although the object lives until the event loop deletes it, so that
        // _httpRequest would make a new manager and not use a dying one.
        _netManager = nullptr;
    }
    // A basic camera has no settings to fetch and is complete straight away. Otherwise _paramDone
    // sets the flag and emits the signal, once the settings have been read.
    if (isBasic()) {
        qCDebug(VehicleCameraControlLog) << "Basic, MAVLink only messages, no parameters.";
        _paramComplete = true;
        emit parametersReady();
    } else {
        _requestAllParameters();
    }
    // The first requests are spread out instead of sent in a burst: settings after a nominal 0.5
    // s, streams after 1 s, capture status after 1.5 s and storage after 2 s.
    QTimer::singleShot(CameraTiming::ms(500), this, &VehicleCameraControl::_requestCameraSettings);
    (void) connect(&_cameraSettingsTimer, &QTimer::timeout, this, &VehicleCameraControl::_cameraSettingsTimeout);
    QTimer::singleShot(CameraTiming::ms(1000), this, &VehicleCameraControl::_checkForVideoStreams);
    if (Vehicle *v = vehicle()) {
        (void) connect(v, &Vehicle::mavCommandResult, this, &VehicleCameraControl::_mavCommandResult);
    }
    // Single shot, unlike the settings and storage timers: the status is asked for again when
    // handleCameraCaptureStatus or a command answer restarts it, at an interval that suits what
    // the camera is doing.
    _captureStatusTimer.setSingleShot(true);
    (void) connect(&_captureStatusTimer, &QTimer::timeout, this, &VehicleCameraControl::_requestCaptureStatus);
    _captureStatusTimer.start(CameraTiming::ms(1500));
    (void) connect(&_storageInfoTimer, &QTimer::timeout, this, &VehicleCameraControl::_storageInfoTimeout);
    QTimer::singleShot(CameraTiming::ms(2000), this, &VehicleCameraControl::_requestStorageInfo);

    if (CameraVideoFeed *video = CameraVideoFeed::current()) {
        (void) connect(video, &CameraVideoFeed::recordingChanged, this, &VehicleCameraControl::captureVideoStateChanged);
        (void) connect(video, &CameraVideoFeed::recordingChanged, this, &VehicleCameraControl::_onVideoManagerRecordingChanged);
    }
    (void) connect(this, &VehicleCameraControl::videoCaptureStatusChanged, this, &VehicleCameraControl::captureVideoStateChanged);
    (void) connect(this, &VehicleCameraControl::photoCaptureStatusChanged, this, &VehicleCameraControl::captureVideoStateChanged);
    (void) connect(this, &VehicleCameraControl::cameraModeChanged, this, &VehicleCameraControl::captureVideoStateChanged);
    (void) connect(this, &VehicleCameraControl::photoCaptureStatusChanged, this, &VehicleCameraControl::capturePhotosStateChanged);
    (void) connect(this, &VehicleCameraControl::cameraModeChanged, this, &VehicleCameraControl::capturePhotosStateChanged);
    // The two capture states are computed when they are read and not stored. The signal
    // connections above are what tells a listener to read them again after the recording, photo
    // status or mode has changed.
    emit infoChanged();
}

// ---- Camera definition file -------------------------------------------------------------------

QString VehicleCameraControl::sanitizeCacheNamePart(const QString &text)
{
    // Keeps ASCII letters, digits, '-', '.' and '_' and turns the rest into '_', path separators
    // and colons among them. "../cam" first becomes ".._cam" and then, without its leading dots,
    // "_cam". A character outside the basic plane takes two UTF-16 units and so gives two
    // underscores.
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool keep = ((u >= u'a') && (u <= u'z')) || ((u >= u'A') && (u <= u'Z')) || ((u >= u'0') && (u <= u'9')) || (u == u'-')
                          || (u == u'.') || (u == u'_');
        if (!keep) {
            c = QLatin1Char('_');
        }
    }
    // Dots at either end go: a leading one would make a hidden file on Unix or form "..", and
    // Windows drops trailing ones from file names. Dots inside, as in "X1.5", stay.
    qsizetype first = 0;
    qsizetype last = out.size();
    while ((first < last) && (out.at(first) == QLatin1Char('.'))) {
        first++;
    }
    while ((last > first) && (out.at(last - 1) == QLatin1Char('.'))) {
        last--;
    }
    out = out.mid(first, last - first);
    // Text that is empty or made of dots alone has nothing left here and still needs a usable
    // name.
    return out.isEmpty() ? QStringLiteral("unknown") : out;
}

// The cleaned names alone can clash: "A/B" and "A:B" both become "A_B". The digest is taken from
// the uncleaned names and keeps such cameras apart. Changing the format leaves existing cache
// files unused.
QString VehicleCameraControl::cameraDefinitionCacheName(const QString &vendor, const QString &model, int definitionVersion)
{
    QByteArray identity = vendor.toUtf8();
    // The NUL marks where the vendor ends. Without it "ab" with "c" and "a" with "bc" would give
    // the same digest.
    identity.append('\0');
    identity.append(model.toUtf8());
    // Eight hex digits, 32 bits of the hash, are enough to tell names apart and keep the file name
    // short.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(8));
    // The definition version is part of the name, so a camera that reports a new version misses
    // the old file and has its definition fetched. The number is padded to at least three digits:
    // 7 gives "007", 1234 stays "1234".
    return QStringLiteral("%1_%2_%3_%4")
        .arg(sanitizeCacheNamePart(vendor), sanitizeCacheNamePart(model), digest)
        .arg(definitionVersion, 3, 10, QLatin1Char('0'));
}

// An empty result means that there is no cache. Those who use _cacheFile test for this, and the
// camera then works without storing its definition.
QString VehicleCameraControl::_cacheFilePath(const QString &cacheName)
{
    const QString folder = AppSettings::savePathSubdirectory(QStringLiteral("Parameters"));
    if (folder.isEmpty()) {
        qCWarning(VehicleCameraControlLog) << "Camera definition cache directory is not set";
        return QString();
    }
    const QString cleanFolder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString file = QDir::cleanPath(QFileInfo(QDir(folder).filePath(cacheName + QStringLiteral(".xml"))).absoluteFilePath());
    // Both paths are made absolute and have their ".." parts resolved before they are compared.
    // The added slash matters: without it "/data/ParametersOld/a.xml" would pass as lying inside
    // "/data/Parameters".
    if (!file.startsWith(cleanFolder + QLatin1Char('/'))) {
        qCWarning(VehicleCameraControlLog) << "Refusing camera cache path outside" << cleanFolder << ":" << file;
        return QString();
    }
    return file;
}

// Uses the cached copy when there is one, whatever the scheme of the address, and otherwise
// downloads over MAVLink FTP or the web. A path through here either emits dataReady or leaves a
// download behind whose end emits it; a return without either would keep the camera from starting.
void VehicleCameraControl::_handleDefinitionFile(const QString &uri)
{
    const bool cacheExists = !_cacheFile.isEmpty() && QFile::exists(_cacheFile);
    if (!cacheExists && uri.startsWith(QStringLiteral("%1://").arg(QStringLiteral("mftp")), Qt::CaseInsensitive)) {
        qCDebug(VehicleCameraControlLog) << "No camera definition file cached, attempt ftp download";
        FTPManager *ftp = vehicle() ? vehicle()->ftpManager() : nullptr;
        const QString folder = AppSettings::savePathSubdirectory(QStringLiteral("Parameters"));
        // completeBaseName removes the last suffix alone, so a model name with a dot in it
        // survives, where baseName would cut at the first dot. Without a cache path the result is
        // empty and the name is built afresh.
        QString fileName = QFileInfo(_cacheFile).completeBaseName();
        if (fileName.isEmpty()) {
            fileName = cameraDefinitionCacheName(_vendor, _modelName, _info.cam_definition_version);
        }
        fileName += QStringLiteral(".xml");
        // The suffix is kept on the local file, since the old lzma format has no signature by
        // which it could be recognised later.
        if (uri.endsWith(QStringLiteral(".lzma"), Qt::CaseInsensitive)) {
            fileName += QStringLiteral(".lzma");
        } else if (uri.endsWith(QStringLiteral(".xz"), Qt::CaseInsensitive)) {
            fileName += QStringLiteral(".xz");
        }
        if (ftp && !folder.isEmpty() && QDir().mkpath(folder)) {
            (void) connect(ftp, &FTPManager::downloadComplete, this, &VehicleCameraControl::_ftpDownloadComplete);
            // The signal is connected before the start, so that a quick end is not missed. When
            // the download is not accepted the connection is undone; otherwise the end of another
            // download on this shared manager would be taken for ours.
            if (ftp->download(static_cast<uint8_t>(_compID), uri, folder, fileName, true)) {
                return;
            }
            (void) disconnect(ftp, &FTPManager::downloadComplete, this, &VehicleCameraControl::_ftpDownloadComplete);
        }
        qCWarning(VehicleCameraControlLog) << "Could not start camera definition ftp download:" << uri;
        // Empty data stands for "no definition". It sends _dataReady to the offline files and,
        // failing those, to a start as a basic camera.
        emit dataReady(QByteArray());
        return;
    }
    if (!cacheExists) {
        qCDebug(VehicleCameraControlLog) << "No camera definition file cached, attempt http download";
        _httpRequest(uri);
        return;
    }
    QFile file(_cacheFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(VehicleCameraControlLog) << "Could not read cached camera definition file:" << _cacheFile;
        _httpRequest(uri);
        return;
    }
    // One byte more than the limit is asked for. A file that is too large then shows as such,
    // instead of looking like a complete one of exactly the permitted size.
    const QByteArray bytes = file.read(CameraDefinition::maxDefinitionBytes + 1);
    // Whether it is well-formed is found when it is read, off this thread (see _definitionParsed).
    if (bytes.isEmpty() || !CameraDefinition::unsafeReason(bytes).isEmpty()) {
        qCWarning(VehicleCameraControlLog) << "Could not parse cached camera definition file:" << _cacheFile;
        _httpRequest(uri);
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Using cached camera definition file:" << _cacheFile;
    // _cached keeps the same bytes from being written back to the file. _readingCache tells
    // _definitionParsed that a fresh download can still be tried if this copy does not parse.
    _cached = true;
    _readingCache = true;
    emit dataReady(bytes);
}

void VehicleCameraControl::_httpRequest(const QString &uri)
{
    const QUrl url = QUrl::fromUserInput(uri);
    qCDebug(VehicleCameraControlLog) << "Request camera definition:" << MOXNetworkHelper::redactedUrl(uri);
    // Read off the text: the URL parser turns an mftp address into a web address of host "mftp".
    if (uri.startsWith(QStringLiteral("mftp://"), Qt::CaseInsensitive) || !url.isValid()) {
        // An mftp address whose cached copy went bad is not fetched over the web.
        emit dataReady(QByteArray());
        return;
    }
    if (!_netManager) {
        // Made on first use and owned by this object; _initWhenReady releases it when the
        // definition is settled.
        _netManager = new QNetworkAccessManager(this);
        QNetworkProxy proxy = _netManager->proxy();
        // DefaultProxy makes the requests follow the proxy set for the whole application.
        proxy.setType(QNetworkProxy::DefaultProxy);
        _netManager->setProxy(proxy);
    }
    QNetworkRequest request(url);
    // Redirects only to addresses at least as safe; the server's certificate is checked (the
    // default TLS configuration), since the file decides what the operator can set.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = _netManager->get(request);
    // The size limit stops the download itself: the file is taken in as it comes (the reply holds
    // no more than a small read-ahead, so the network reads from the server only as fast as this
    // takes), and a file announced or seen to be larger is given up at once.
    _downloadBytes.clear();
    reply->setReadBufferSize(256 * 1024);
    const auto stopWhenTooLarge = [reply](qint64 size) {
        // Exactly the limit is still accepted; one byte more stops the download.
        if (size > CameraDefinition::maxDefinitionBytes) {
            qCWarning(VehicleCameraControlLog) << "Camera definition download larger than" << CameraDefinition::maxDefinitionBytes << "bytes, stopped";
            // abort() makes the reply emit finished, so _downloadFinished still runs, sees the
            // error and passes on empty data. No separate failure path is needed here.
            reply->abort();
            return true;
        }
        return false;
    };
    (void) connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stopWhenTooLarge]() {
        // A server may leave the length out. The conversion then fails, known stays false, and the
        // count of the bytes received is what enforces the limit.
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known) {
            (void) stopWhenTooLarge(announced);
        }
    });
    (void) connect(reply, &QNetworkReply::readyRead, this, [this, reply, stopWhenTooLarge]() {
        // Bytes already held and bytes waiting are added up before the read, so _downloadBytes
        // does not grow past the limit even for a moment.
        if (!stopWhenTooLarge(_downloadBytes.size() + reply->bytesAvailable())) {
            _downloadBytes += reply->readAll();
        }
    });
    (void) connect(reply, &QNetworkReply::finished, this, &VehicleCameraControl::_downloadFinished);
}

void VehicleCameraControl::_downloadFinished()
{
    // The reply is found through sender(), so this slot works when it is called by the finished
    // signal and returns at once on a direct call.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        return;
    }
    reply->deleteLater();
    // Takes the collected bytes and leaves the member empty, so a later download does not begin
    // with the remains of this one.
    QByteArray data = std::exchange(_downloadBytes, QByteArray());
    // An aborted reply is already closed and must not be read. On a normal end this picks up bytes
    // that arrived after the last readyRead.
    if (reply->isOpen()) {
        data += reply->readAll();
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Both tests are needed: an answer such as 204 is no network error, yet it brings no file.
    // After a failure the partial data is dropped, so half a definition is not parsed.
    if ((reply->error() != QNetworkReply::NoError) || (status.toInt() != 200)) {
        data.clear();
        qCWarning(VehicleCameraControlLog) << QStringLiteral("Camera Definition (%1) download error: %2 status: %3")
                                                  .arg(MOXNetworkHelper::redactedUrl(reply->url().toDisplayString()), reply->errorString(), status.toString());
    } else if (MOXCompression::isCompressionFormat(MOXCompression::detectFormatFromData(data))
               || reply->url().path().endsWith(QStringLiteral(".lzma"), Qt::CaseInsensitive)) {
        // A server may hand out the compressed file (".xz", ".lzma") as the camera names it; the
        // old lzma format has no signature, so its name tells.
        data = MOXlibarchive::decompressData(data, CameraDefinition::maxDefinitionBytes);
        // The limit was passed to the decompressor as well, because a small compressed file can
        // expand to a very large one. An empty result goes on as "no definition".
        if (data.isEmpty()) {
            qCWarning(VehicleCameraControlLog) << "Inflate of compressed xml failed" << MOXNetworkHelper::redactedUrl(reply->url().toDisplayString());
        }
    } else {
        data.append('\n');
    }
    emit dataReady(data);
}

void VehicleCameraControl::_ftpDownloadComplete(const QString &fileName, const QString &errorMsg)
{
    qCDebug(VehicleCameraControlLog) << "FTP Download completed: " << fileName << ", " << errorMsg;
    // The FTP manager serves the whole vehicle. If the connection stayed, the end of somebody
    // else's later download would be read here as a camera definition.
    if (FTPManager *ftp = vehicle() ? vehicle()->ftpManager() : nullptr) {
        (void) disconnect(ftp, &FTPManager::downloadComplete, this, &VehicleCameraControl::_ftpDownloadComplete);
    }
    // Whatever went wrong, the camera still starts (as a basic camera when nothing usable came).
    QByteArray bytes;
    // An error message means that the file may be absent or incomplete, so it is not opened at
    // all. Otherwise the result is the path of the plain file, limited in size like a web
    // download.
    const QString plainFile = errorMsg.isEmpty() ? MOXCompression::decompressIfNeeded(fileName, QString(), CameraDefinition::maxDefinitionBytes)
                                                 : QString();
    if (errorMsg.isEmpty() && plainFile.isEmpty()) {
        qCWarning(VehicleCameraControlLog) << "Inflate of compressed xml failed" << fileName;
    }
    if (plainFile.isEmpty() || !QFile::exists(plainFile)) {
        qCDebug(VehicleCameraControlLog) << "No camera definition file present after ftp download completed";
    } else {
        QFile file(plainFile);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(VehicleCameraControlLog) << "Could not read downloaded camera definition file: " << plainFile;
        } else {
            bytes = file.read(CameraDefinition::maxDefinitionBytes + 1);
            // A file that was downloaded straight to the cache path is already the cache and need
            // not be written again. The comparison below takes this back when the plain file ended
            // up elsewhere.
            _cached = true;
            if (plainFile != _cacheFile) {
                // A copy under another name is not a cache: write it under the cache name.
                _cached = false;
            }
        }
    }
    emit dataReady(bytes);
}

void VehicleCameraControl::_dataReady(const QByteArray &data)
{
    // Empty data means that each source tried so far gave nothing. A definition supplied by the
    // core plugin is the last resort before the camera starts as a basic one.
    if (data.isEmpty()) {
        qCDebug(VehicleCameraControlLog) << "No camera definition received, trying to search on our own...";
        QString offlineFile;
        MOXCorePlugin *plugin = MOXCorePlugin::instance();
        if (plugin && plugin->offlineCameraDefinition(_modelName, offlineFile)) {
            qCDebug(VehicleCameraControlLog) << "Found offline definition file for: " << _modelName << ", loading: " << offlineFile;
            QFile file(offlineFile);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.read(CameraDefinition::maxDefinitionBytes + 1);
                if (!bytes.isEmpty()) {
                    // A file of the program's own: it is not written to the cache.
                    _cached = true;
                    // _cached is true here although the cache file was not the source. This second
                    // flag stops _dropUnusableCache from deleting a cache file that had no part in
                    // it.
                    _offlineDefinition = true;
                    // Calls itself once at most, because the bytes are known not to be empty and
                    // so take the parsing branch.
                    _dataReady(bytes);
                    return;
                }
            }
            qCDebug(VehicleCameraControlLog) << "error opening offline definition file for: " << _modelName;
        } else {
            qCDebug(VehicleCameraControlLog) << "No offline camera definition file found";
        }
        _initWhenReady();
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Parsing camera definition";
    // A definition may be large: it is read on a worker thread and the result comes back to this
    // one. The watcher goes with the camera, so a camera deleted meanwhile is never called; the
    // worker only works on its own copies.
    _definitionLoading = true;
    // The finished handler keeps its own copy of data, so that the original bytes can go to the
    // cache later. QByteArray shares its contents, which makes the copies cheap even for a large
    // file.
    auto *watcher = new QFutureWatcher<CameraDefinition>(this);
    (void) connect(watcher, &QFutureWatcher<CameraDefinition>::finished, this, [this, watcher, data]() {
        watcher->deleteLater();
        // Cleared before the result is handled, as _definitionParsed may emit signals or begin
        // another download, and neither should see the finished parse as still running.
        _definitionLoading = false;
        _definitionParsed(watcher->result(), data);
    });
    // The locale name is read on this thread and copied into the task. Capturing this instead
    // would let the worker touch an object that may be deleted while it runs.
    watcher->setFuture(QtConcurrent::run([data, locale = CameraDefinition::systemLocaleName()]() {
        CameraDefinition definition;
        (void) definition.parse(data, locale);
        return definition;
    }));
}

void VehicleCameraControl::_definitionParsed(const CameraDefinition &definition, const QByteArray &original)
{
    // The flag is read and cleared in one step. If it stayed set, a fresh download that does not
    // parse would again be taken for a bad cached copy, and the downloads would repeat without
    // end.
    const bool fromCache = std::exchange(_readingCache, false);
    if (fromCache && !definition.identityRead()) {
        // A cached copy that no longer reads is replaced by a fresh download.
        qCWarning(VehicleCameraControlLog) << "Could not parse cached camera definition file:" << _cacheFile << definition.errorString();
        _dropUnusableCache();
        _httpRequest(_definitionUri);
        return;
    }
    (void) _loadCameraDefinitionFile(definition, original);
    _initWhenReady();
}

// Takes over the identity and settings of a parsed definition and saves its bytes to the cache. A
// false result is logged here and is not fatal: _definitionParsed starts the camera in both cases.
bool VehicleCameraControl::_loadCameraDefinitionFile(const CameraDefinition &definition, const QByteArray &original)
{
    const bool parsed = definition.errorString().isEmpty();
    if (!definition.identityRead()) {
        qCWarning(VehicleCameraControlLog) << "Camera definition not usable, basic camera:" << definition.errorString();
        _dropUnusableCache();
        return false;
    }
    // A definition can carry a readable identity and still have an error further on. Its names and
    // version are used in that case too, although the method then reports failure and the file is
    // not kept.
    _version = definition.version();
    _modelName = definition.model();
    _vendor = definition.vendor();
    const bool loaded = _loadSettings(definition);
    if (!parsed || !loaded) {
        qCWarning(VehicleCameraControlLog) << "Unable to load camera parameters from camera definition" << definition.errorString();
        _dropUnusableCache();
        return false;
    }
    // Written after the settings have loaded, so a definition that failed does not reach the cache
    // by this path. The bytes are stored as they were received and not built again from the parsed
    // form.
    if (!_cached && !_cacheFile.isEmpty()) {
        qCDebug(VehicleCameraControlLog) << "Saving camera definition file" << _cacheFile;
        QFile file(_cacheFile);
        // Failing to save costs nothing now: the settings are already in memory, and without a
        // cache file the definition is fetched again on a later connection.
        if (!QDir().mkpath(QFileInfo(_cacheFile).absolutePath()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qCWarning(VehicleCameraControlLog) << QStringLiteral("Could not save cache file %1. Error: %2").arg(_cacheFile, file.errorString());
        } else {
            (void) file.write(original);
        }
    }
    return true;
}

void VehicleCameraControl::_dropUnusableCache()
{
    // A definition that could not be used is not kept for the next connection.
    if (_cached && !_offlineDefinition && !_cacheFile.isEmpty() && QFile::exists(_cacheFile)) {
        qCDebug(VehicleCameraControlLog) << "Removing unusable camera definition" << _cacheFile;
        (void) QFile::remove(_cacheFile);
    }
    // Cleared even when no file was removed, so that a definition downloaded next is written to
    // the cache.
    _cached = false;
}

// Makes a metadata object, a Fact and a MOXCameraParamIO for each distinct parameter, found again
// by name. It returns false for an unknown type and also for a definition without parameters.
bool VehicleCameraControl::_loadSettings(const CameraDefinition &definition)
{
    _settings = definition.settings();
    int recorded = 0;
    bool ok = true;
    for (const CameraDefinition::Parameter &parameter : definition.parameters()) {
        bool unknownType = false;
        (void) FactMetaData::stringToType(parameter.type, unknownType);
        // An unknown type ends the reading here, and the false result keeps the caller from
        // caching the definition.
        if (unknownType) {
            qCCritical(VehicleCameraControlLog) << QStringLiteral("Unknown type for parameter %1").arg(parameter.name);
            ok = false;
            break;
        }
        if (!parameter.updates.isEmpty()) {
            qCDebug(VehicleCameraControlLog) << "Parameter" << parameter.name << "requires updates for:" << parameter.updates;
            // Names of the settings to read again when this one changes; paramChanged looks them
            // up by the name of the changed setting.
            _requestUpdates[parameter.name] = parameter.updates;
        }
        // The first parameter of a name wins. Replacing it would leave two Facts for one name,
        // with _paramIO pointing at one of them.
        if (_nameToFactMetaDataMap.contains(parameter.name)) {
            qCWarning(VehicleCameraControlLog) << "Duplicate fact name:" << parameter.name;
            continue;
        }
        FactMetaData *metaData = CameraSettingFacts::makeMetaData(parameter, this);
        qCDebug(VehicleCameraControlLog) << "New parameter:" << parameter.name << (parameter.readOnly ? "ReadOnly" : "Writable")
                                         << (parameter.writeOnly ? "WriteOnly" : "Readable");
        _nameToFactMetaDataMap[parameter.name] = metaData;
        Fact *fact = CameraSettingFacts::makeFact(_compID, parameter.name, metaData, this);
        // Declared as owned by C++, so that the QML engine's garbage collector does not delete an
        // object to which _paramIO and the rules still hold pointers.
        QQmlEngine::setObjectOwnership(fact, QQmlEngine::CppOwnership);
        auto *io = new MOXCameraParamIO(this, fact, vehicle());
        QQmlEngine::setObjectOwnership(io, QQmlEngine::CppOwnership);
        _paramIO.insert(parameter.name, io);
        _addFact(fact, parameter.name);
        _definitionParameters.append(parameter);
        recorded++;
    }
    if (recorded > 0) {
        // Done after the loop, so the rules receive the complete table of Facts and not just those
        // read before a given parameter.
        QHash<QString, Fact *> facts;
        for (const QString &name : factNames()) {
            facts.insert(name, getFact(name));
        }
        _rules.load(_definitionParameters, facts);
        // At first the full list counts as active; _updateActiveList narrows it when settings
        // change.
        _activeSettings = _settings;
        emit activeSettingsChanged();
        emit infoChanged();
    }
    return ok && (recorded > 0);
}

// Without a vehicle or a command queue the command is dropped, and there is no return value to
// show it. Callers learn the outcome from _mavCommandResult.
void VehicleCameraControl::_sendCommand(MAV_CMD command, bool showError, float p1, float p2, float p3, float p4)
{
    if (Vehicle *v = vehicle(); v && v->mavCommandQueue()) {
        v->mavCommandQueue()->sendCommandLong(_compID, command, showError, p1, p2, p3, p4);
    }
}

// Asks the camera for one message, alternating between two forms: attempt 0 uses REQUEST_MESSAGE,
// attempt 1 the older dedicated command, attempt 2 REQUEST_MESSAGE again. A camera that knows one
// of the two is thus reached by the second attempt. The older form gets its own parameters, while
// messageP2 goes with the new one.
void VehicleCameraControl::_sendRequest(int retries, int messageId, MAV_CMD legacyCommand, float legacyP1, float legacyP2, float messageP2)
{
    if ((retries % 2) == 0) {
        // Through the vehicle's request coordinator: a COMMAND_ACK names only the command, so the
        // coordinator keeps one REQUEST_MESSAGE per component in flight and queues the rest. Sent
        // straight to the command queue, this request would be refused as a duplicate whenever the
        // camera manager or the gimbal client had one of theirs in flight. The answer reaches the
        // camera through the manager as any other message; a lost one is retried by our timers.
        if (Vehicle *v = vehicle(); v && v->requestMessageCoordinator()) {
            v->requestMessageCoordinator()->requestMessage(nullptr, nullptr, _compID, messageId, messageP2);
        }
    } else {
        _sendCommand(legacyCommand, false, legacyP1, legacyP2);
    }
}

// ---- Polling ------------------------------------------------------------------------------------

void VehicleCameraControl::_requestCameraSettings()
{
    qCDebug(VehicleCameraControlLog) << "_requestCameraSettings() - retries:" << _cameraSettingsRetries << "timer active:" << _cameraSettingsTimer.isActive();
    // With the vehicle gone the method returns before it starts the timer, so it does not add to
    // the polling.
    if (!vehicle()) {
        return;
    }
    qCDebug(VehicleCameraControlLog) << ((_cameraSettingsRetries % 2) == 0 ? "  Sending REQUEST_MESSAGE:MAVLINK_MSG_ID_CAMERA_SETTINGS"
                                                                           : "  Sending MAV_CMD_REQUEST_CAMERA_SETTINGS (legacy)");
    _sendRequest(_cameraSettingsRetries, MAVLINK_MSG_ID_CAMERA_SETTINGS, MAV_CMD_REQUEST_CAMERA_SETTINGS, 1);
    // Restarted with each request, which gives the camera a full second to answer from now.
    // handleCameraSettings stops it when the message arrives.
    _cameraSettingsTimer.start(CameraTiming::ms(1000));
}

void VehicleCameraControl::_cameraSettingsTimeout()
{
    _cameraSettingsRetries++;
    qCDebug(VehicleCameraControlLog) << "_cameraSettingsTimeout() - retries now:" << _cameraSettingsRetries;
    // The counter stays at its limit after giving up. An answer that arrives later or a zoom or
    // focus change sets it back to zero.
    if (_cameraSettingsRetries < maxSettingsRequests) {
        _requestCameraSettings();
    } else {
        qCWarning(VehicleCameraControlLog) << "Giving up requesting camera settings after" << _cameraSettingsRetries << "retries";
        _cameraSettingsTimer.stop();
    }
}

// The arrival of the message ends the round of requests, whoever asked for it, so a report sent by
// the camera on its own counts as an answer as well.
void VehicleCameraControl::handleCameraSettings(const mavlink_camera_settings_t &settings)
{
    qCDebug(VehicleCameraControlLog) << "Received CAMERA_SETTINGS - stopping timer, resetting retries:" << settings.mode_id << settings.zoomLevel
                                     << settings.focusLevel;
    _cameraSettingsTimer.stop();
    _cameraSettingsRetries = 0;
    _applyCameraMode(static_cast<CameraMode>(settings.mode_id));
    // MAVLink sends NaN for an unknown level. As NaN differs from every number, a plain comparison
    // would store it and emit a change with each message.
    if (std::isfinite(settings.zoomLevel) && (settings.zoomLevel != _zoomLevel)) {
        _zoomLevel = settings.zoomLevel;
        emit zoomLevelChanged();
    }
    if (std::isfinite(settings.focusLevel) && (settings.focusLevel != _focusLevel)) {
        _focusLevel = settings.focusLevel;
        emit focusLevelChanged();
    }
}

void VehicleCameraControl::_applyCameraMode(CameraMode mode)
{
    // Used for both the mode asked for by the operator and the mode reported by the camera. The
    // comparison keeps a confirmation of the present mode from causing a second signal.
    if (mode != _cameraMode) {
        _cameraMode = mode;
        emit cameraModeChanged();
        // A different mode can come with a different stream, so its status is asked for again
        // after a second, through _streamStatusTimeout.
        _streamStatusTimer.start(CameraTiming::ms(1000));
    }
}

void VehicleCameraControl::_requestStorageInfo()
{
    qCDebug(VehicleCameraControlLog) << "_requestStorageInfo() - retries:" << _storageInfoRetries << "timer active:" << _storageInfoTimer.isActive();
    if (!vehicle()) {
        return;
    }
    // For the older command, 0 addresses every storage device and the 1 that follows asks for the
    // report.
    _sendRequest(_storageInfoRetries, MAVLINK_MSG_ID_STORAGE_INFORMATION, MAV_CMD_REQUEST_STORAGE_INFORMATION, 0, 1);
    qCDebug(VehicleCameraControlLog) << "_requestStorageInfo() - starting timer";
    _storageInfoTimer.start(CameraTiming::ms(1000));
}

void VehicleCameraControl::_storageInfoTimeout()
{
    _storageInfoRetries++;
    qCDebug(VehicleCameraControlLog) << "_storageInfoTimeout() - retries now:" << _storageInfoRetries;
    if (_storageInfoRetries < maxStorageRequests) {
        _requestStorageInfo();
    } else {
        qCWarning(VehicleCameraControlLog) << "Giving up requesting storage info after" << _storageInfoRetries << "retries";
        _storageInfoTimer.stop();
    }
}

void VehicleCameraControl::handleStorageInformation(const mavlink_storage_information_t &st)
{
    qCDebug(VehicleCameraControlLog) << "Received STORAGE_INFORMATION - stopping timer, resetting retries:" << st.storage_id << st.storage_count
                                     << storageStatusText(st.status) << st.total_capacity << st.used_capacity << st.available_capacity;
    _storageInfoTimer.stop();
    _storageInfoRetries = 0;
    // The capacities are taken over when the storage is ready. In another state the last known
    // figures stay and the status alone changes.
    if (st.status == STORAGE_STATUS_READY) {
        // NaN, infinity and negative numbers become 0, since converting them to an unsigned
        // integer is undefined in C++. A fraction is cut off: 1000.7 becomes 1000.
        const quint32 total = std::isfinite(st.total_capacity) && (st.total_capacity > 0) ? static_cast<quint32>(st.total_capacity) : 0;
        const quint32 free = std::isfinite(st.available_capacity) && (st.available_capacity > 0) ? static_cast<quint32>(st.available_capacity) : 0;
        if (total != _storageTotal) {
            _storageTotal = total;
            emit storageTotalChanged();
        }
        if (free != _storageFree) {
            _storageFree = free;
            emit storageFreeChanged();
        }
    }
    // Signalled after the capacities, so a listener that reacts to the status already reads the
    // new numbers.
    if (st.status != _storageStatus) {
        _storageStatus = static_cast<StorageStatus>(st.status);
        emit storageStatusChanged();
    }
}

QString VehicleCameraControl::storageFreeStr() const
{
    return formatMegabyteSize(_storageFree);
}

void VehicleCameraControl::_requestCaptureStatus()
{
    qCDebug(VehicleCameraControlLog) << "Camera request capture status - retries:" << _captureStatusRetries;
    // The counter is raised after its value is taken: the first request goes out as attempt 0 in
    // the REQUEST_MESSAGE form, and the next one without an answer in between as attempt 1 in the
    // older form.
    const int retries = _captureStatusRetries++;
    _sendRequest(retries, MAVLINK_MSG_ID_CAMERA_CAPTURE_STATUS, MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS, 1);
}

void VehicleCameraControl::handleCameraCaptureStatus(const mavlink_camera_capture_status_t &cs)
{
    qCDebug(VehicleCameraControlLog) << "Received CAMERA_CAPTURE_STATUS - stopping timer, resetting retries:" << photoCaptureStatusText(cs.image_status)
                                     << cs.video_status << cs.image_interval << cs.recording_time_ms << cs.available_capacity;
    _captureStatusTimer.stop();
    _captureStatusRetries = 0;
    // Storage messages report the free space too, and both handlers write the same field, so the
    // latest report of either kind decides.
    const quint32 free = std::isfinite(cs.available_capacity) && (cs.available_capacity > 0) ? static_cast<quint32>(cs.available_capacity) : 0;
    if (free != _storageFree) {
        _storageFree = free;
        emit storageFreeChanged();
    }
    if (cs.recording_time_ms != 0) {
        _recordTime = cs.recording_time_ms;
        // For a recording already running here, the start is moved back by the camera's own count:
        // 12,000 ms reported at 10:00:20 gives a start at 10:00:08. _recTimerHandler then counts
        // on from the camera's figure.
        _recordStart = QTime::currentTime().addMSecs(-static_cast<int>(cs.recording_time_ms));
        emit recordTimeChanged();
    }
    // Numbers beyond the known states become Undefined instead of being cast: a video status of 7,
    // for instance, is not stored as 7.
    _setVideoCaptureStatus(cs.video_status > 1 ? VideoCaptureUndefined : static_cast<VideoCaptureStatus>(cs.video_status));
    _setPhotoCaptureStatus(cs.image_status > 3 ? PhotoCaptureUndefined : static_cast<PhotoCaptureStatus>(cs.image_status));

    // Sets the pace of the polling: 5 s during a recording or a photo series, 1 s while a single
    // photo is being taken. Video is tested first, so a photo during a recording keeps the 5 s
    // pace. When the camera is idle the timer stays stopped until a command starts it again.
    if (_videoCaptureStatus == VideoCaptureRunning) {
        _captureStatusTimer.start(CameraTiming::ms(5000));
    } else if (_photoCaptureStatus == PhotoCaptureInProgress) {
        _captureStatusTimer.start(CameraTiming::ms(1000));
    } else if ((_photoCaptureStatus == PhotoCaptureIntervalIdle) || (_photoCaptureStatus == PhotoCaptureIntervalInProgress)) {
        _captureStatusTimer.start(CameraTiming::ms(5000));
    }
}

void VehicleCameraControl::_setVideoCaptureStatus(VideoCaptureStatus status)
{
    // Status reports repeat every few seconds during a recording. Without this return each of them
    // would set the recording time back to zero.
    if (status == _videoCaptureStatus) {
        return;
    }
    _videoCaptureStatus = status;
    emit videoCaptureStatusChanged();
    if (status == VideoCaptureRunning) {
        _recordTime = 0;
        _recordStart = QTime::currentTime();
        _recTimer.start();
    } else {
        // Stopped before the time is cleared, so that a later tick does not fill in a value for a
        // recording that has ended.
        _recTimer.stop();
        _recordTime = 0;
        emit recordTimeChanged();
    }
}

void VehicleCameraControl::_setPhotoCaptureStatus(PhotoCaptureStatus status)
{
    if (status == _photoCaptureStatus) {
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Set Photo Status:" << status;
    _photoCaptureStatus = status;
    emit photoCaptureStatusChanged();
}

void VehicleCameraControl::_recTimerHandler()
{
    // The start is a time of day without a date, so a start that lies later on the clock than now
    // gives a negative difference. It is held at 0, because as an unsigned number it would be
    // enormous.
    _recordTime = static_cast<quint32>(std::max(0, _recordStart.msecsTo(QTime::currentTime())));
    emit recordTimeChanged();
}

void VehicleCameraControl::_onVideoManagerRecordingChanged(bool recording)
{
    // A recording on the camera has priority. Starting or stopping the ground station's own
    // recording meanwhile must not reset the time counted for it.
    if (_videoCaptureStatus == VideoCaptureRunning) {
        return;
    }
    if (recording) {
        _recordTime = 0;
        _recordStart = QTime::currentTime();
        _recTimer.start();
    } else {
        _recTimer.stop();
        _recordTime = 0;
        emit recordTimeChanged();
    }
}

QString VehicleCameraControl::recordTimeStr() const
{
    // 3,725,000 ms gives "01:02:05". QTime wraps after 24 hours, and fractions of a second are cut
    // off.
    return QTime(0, 0).addMSecs(static_cast<int>(_recordTime)).toString(QStringLiteral("hh:mm:ss"));
}

void VehicleCameraControl::handleBatteryStatus(const mavlink_battery_status_t &bs)
{
    qCDebug(VehicleCameraControlLog) << "Received BATTERY_STATUS:" << bs.battery_remaining;
    // MAVLink sends -1 when the charge is not known. Such a report is ignored, so the last known
    // percentage stays on display.
    if ((bs.battery_remaining >= 0) && (bs.battery_remaining != _batteryRemaining)) {
        _batteryRemaining = bs.battery_remaining;
        emit batteryRemainingChanged();
    }
}

QString VehicleCameraControl::batteryRemainingStr() const
{
    // No valid report has been received yet, and an empty text is shown rather than a negative
    // percentage.
    if (_batteryRemaining < 0) {
        return QString();
    }
    return QLocale().toString(_batteryRemaining) + QStringLiteral(" %");
}

// ---- Command answers ----------------------------------------------------------------------------

void VehicleCameraControl::_imageCaptureFailed()
{
    // The first five failures in a row ask for the capture status after a second, so that the
    // camera itself can say what it is doing. The sixth gives up and sets the photo status to
    // idle, which lets takePhoto work again. takePhoto and stopTakePhoto reset the counter.
    if (++_imageCaptureRetries < 6) {
        _captureStatusTimer.start(CameraTiming::ms(1000));
    } else {
        qCDebug(VehicleCameraControlLog) << "Giving up start/stop image capture";
        _setPhotoCaptureStatus(PhotoCaptureIdle);
    }
}

void VehicleCameraControl::_mavCommandResult(uint vehicleId, int component, int command, int result, int /*failureCode*/)
{
    // The vehicle reports the results of its commands to every camera object connected to it.
    // Those for another vehicle or component must not change this camera's state.
    if (!vehicle() || (vehicleId != vehicle()->id()) || (component != _compID)) {
        return;
    }
    switch (result) {
    // The command is still being carried out. The final result comes in a further acknowledgement,
    // so no state changes yet.
    case MAV_RESULT_IN_PROGRESS:
        qCDebug(VehicleCameraControlLog) << "In progress response for" << command;
        return;
    case MAV_RESULT_ACCEPTED:
        switch (command) {
        case MAV_CMD_REQUEST_STORAGE_INFORMATION:
            _storageInfoRetries = 0;
            break;
        case MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS:
            _captureStatusRetries = 0;
            break;
        case MAV_CMD_RESET_CAMERA_SETTINGS:
            _resetting = false;
            if (isBasic()) {
                _requestCameraSettings();
            } else {
                // After a reset the camera's values may all be different. The parameters are read
                // first, after 0.5 s, and the camera settings two seconds later, so that the two
                // do not compete.
                QTimer::singleShot(CameraTiming::ms(500), this, &VehicleCameraControl::_requestAllParameters);
                QTimer::singleShot(CameraTiming::ms(2500), this, &VehicleCameraControl::_requestCameraSettings);
            }
            break;
        case MAV_CMD_SET_CAMERA_ZOOM:
        case MAV_CMD_SET_CAMERA_FOCUS:
            // Zoom and focus take time to reach their target. The new levels are asked for a
            // second later, and a further accepted command starts that second again.
            _settleTimer.start(CameraTiming::ms(1000));
            break;
        case MAV_CMD_IMAGE_START_CAPTURE:
            _captureStatusTimer.start(CameraTiming::ms(1000));
            break;
        case MAV_CMD_VIDEO_START_CAPTURE:
            // The video status changes here, on acceptance, and not when the command is sent.
            // takePhoto works the other way round and sets the photo status at once.
            _setVideoCaptureStatus(VideoCaptureRunning);
            _captureStatusTimer.start(CameraTiming::ms(1000));
            break;
        case MAV_CMD_VIDEO_STOP_CAPTURE:
            _setVideoCaptureStatus(VideoCaptureStopped);
            // Asks the camera to confirm: a status message that disagrees replaces the state
            // assumed on the line above.
            _captureStatusTimer.start(CameraTiming::ms(1000));
            break;
        default:
            break;
        }
        return;
    case MAV_RESULT_TEMPORARILY_REJECTED:
    case MAV_RESULT_FAILED:
        qCDebug(VehicleCameraControlLog) << (result == MAV_RESULT_FAILED ? "Command failed (MAV_RESULT_FAILED) for"
                                                                         : "Command temporarily rejected (MAV_RESULT_TEMPORARILY_REJECTED) for")
                                         << commandName(command);
        switch (command) {
        case MAV_CMD_REQUEST_STORAGE_INFORMATION:
            // Up to five refusals lead to another try after a second. An accepted request or a
            // storage message sets the count back to zero.
            if (++_storageInfoRetries <= 5) {
                QTimer::singleShot(CameraTiming::ms(1000), this, &VehicleCameraControl::_requestStorageInfo);
            } else {
                qCDebug(VehicleCameraControlLog) << "Giving up requesting storage status";
            }
            break;
        case MAV_CMD_REQUEST_CAMERA_CAPTURE_STATUS:
            if (++_captureStatusRetries <= 5) {
                // Restarting the one timer, instead of adding a single shot, means that a request
                // already planned is moved and not doubled.
                _captureStatusTimer.start(CameraTiming::ms(1000));
            } else {
                qCDebug(VehicleCameraControlLog) << "Giving up requesting capture status";
            }
            break;
        case MAV_CMD_RESET_CAMERA_SETTINGS:
            _resetting = false;
            qCDebug(VehicleCameraControlLog) << "Failed to reset camera settings";
            break;
        case MAV_CMD_IMAGE_START_CAPTURE:
        case MAV_CMD_IMAGE_STOP_CAPTURE:
            // Shared by start and stop. A refused start must not leave the photo status busy,
            // since takePhoto refuses while it is.
            _imageCaptureFailed();
            break;
        default:
            break;
        }
        return;
    default:
        // Results such as DENIED or UNSUPPORTED end up here. They are treated as final, and no new
        // request is scheduled for them.
        qCDebug(VehicleCameraControlLog) << "Bad response for" << commandName(command) << MOXMAVLink::mavResultToString(static_cast<uint8_t>(result));
        // A camera that refuses a reset or a capture never stays locked in that state.
        if (command == MAV_CMD_RESET_CAMERA_SETTINGS) {
            _resetting = false;
        } else if ((command == MAV_CMD_IMAGE_START_CAPTURE) || (command == MAV_CMD_IMAGE_STOP_CAPTURE)) {
            _imageCaptureFailed();
        }
        return;
    }
}

// ---- Actions ------------------------------------------------------------------------------------

VehicleCameraControl::CaptureVideoState VehicleCameraControl::captureVideoState() const
{
    // The order of the tests decides. A running recording is reported before the photo status and
    // the mode are looked at, so it can still be stopped when either of them would otherwise
    // disable video.
    if (_videoCaptureStatus == VideoCaptureRunning) {
        return CaptureVideoStateCapturing;
    }
    if (CameraVideoFeed *video = CameraVideoFeed::current(); video && video->recording()) {
        return CaptureVideoStateCapturing;
    }
    // Anything but idle disables video, and that includes the undefined status.
    if (_photoCaptureStatus != PhotoCaptureIdle) {
        return CaptureVideoStateDisabled;
    }
    // The mode matters when the camera has modes at all. An undefined mode does not disable video
    // here.
    if (hasModes() && ((_cameraMode == CAM_MODE_PHOTO) || (_cameraMode == CAM_MODE_SURVEY))) {
        return CaptureVideoStateDisabled;
    }
    return capturesVideo() ? CaptureVideoStateIdle : CaptureVideoStateDisabled;
}

VehicleCameraControl::CapturePhotosState VehicleCameraControl::capturePhotosState() const
{
    // The pause between two pictures of a series, IntervalIdle, still counts as capturing;
    // otherwise stopTakePhoto would refuse to end the series in the pauses.
    switch (_photoCaptureStatus) {
    case PhotoCaptureInProgress:
        return CapturePhotosStateCapturingSinglePhoto;
    case PhotoCaptureIntervalIdle:
    case PhotoCaptureIntervalInProgress:
        return CapturePhotosStateCapturingMultiplePhotos;
    case PhotoCaptureUndefined:
        return CapturePhotosStateDisabled;
    case PhotoCaptureIdle:
    default:
        return capturesPhotos() ? CapturePhotosStateIdle : CapturePhotosStateDisabled;
    }
}

void VehicleCameraControl::setCameraModeVideo()
{
    if (_resetting) {
        return;
    }
    if (!hasModes()) {
        qCWarning(VehicleCameraControlLog) << "Camera does not support modes";
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Camera set to video mode";
    setCameraMode(CAM_MODE_VIDEO);
}

void VehicleCameraControl::setCameraModePhoto()
{
    if (_resetting) {
        return;
    }
    if (!hasModes()) {
        qCWarning(VehicleCameraControlLog) << "Camera does not support modes";
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Camera set to photo mode";
    setCameraMode(CAM_MODE_PHOTO);
}

void VehicleCameraControl::toggleCameraMode()
{
    if (_resetting) {
        return;
    }
    // Survey counts as a photo mode and switches to video. While the mode is still undefined
    // neither branch fits, and nothing is sent.
    if ((_cameraMode == CAM_MODE_PHOTO) || (_cameraMode == CAM_MODE_SURVEY)) {
        setCameraModeVideo();
    } else if (_cameraMode == CAM_MODE_VIDEO) {
        setCameraModePhoto();
    }
}

void VehicleCameraControl::setCameraMode(CameraMode mode)
{
    if (_resetting) {
        return;
    }
    if (!hasModes()) {
        qCWarning(VehicleCameraControlLog) << "Camera does not support modes";
        return;
    }
    // A camera may report the survey mode, which _applyCameraMode accepts, but it cannot be chosen
    // through this setter.
    if ((mode != CAM_MODE_PHOTO) && (mode != CAM_MODE_VIDEO)) {
        qCWarning(VehicleCameraControlLog) << "Invalid camera mode" << mode;
        return;
    }
    if (mode == _cameraMode) {
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Camera mode set to" << cameraModeText(mode);
    _sendCommand(MAV_CMD_SET_CAMERA_MODE, true, 0, static_cast<float>(mode));
    // Applied without waiting for the answer, so the display follows at once. If the camera
    // refuses, the next CAMERA_SETTINGS message brings the real mode back.
    _applyCameraMode(mode);
}

// Returns true when a capture was asked for, which does not mean that a picture exists. A refusal
// by the camera comes later, through _mavCommandResult.
bool VehicleCameraControl::takePhoto()
{
    if (_resetting) {
        return false;
    }
    const CapturePhotosState state = capturePhotosState();
    if (state == CapturePhotosStateDisabled) {
        qCWarning(VehicleCameraControlLog) << "Take photo denied - photo capture is disabled";
        return false;
    }
    if (state != CapturePhotosStateIdle) {
        qCWarning(VehicleCameraControlLog) << "Take photo denied - already capturing";
        return false;
    }
    qCDebug(VehicleCameraControlLog) << "takePhoto()";
    // A single photo is sent with interval 0 and count 1. A series uses the chosen values: a lapse
    // of 2.5 and a count of 10 ask for ten pictures 2.5 s apart, and a count of 0 means no limit
    // in MAVLink.
    const bool timeLapse = _photoCaptureMode == PHOTO_CAPTURE_TIMELAPSE;
    if ((_info.flags & CAMERA_CAP_FLAGS_CAPTURE_IMAGE) && ((_cameraMode != CAM_MODE_VIDEO) || photosInVideoMode())) {
        _sendCommand(MAV_CMD_IMAGE_START_CAPTURE, true, 0, timeLapse ? static_cast<float>(_photoLapse) : 0.0f,
                     timeLapse ? static_cast<float>(_photoLapseCount) : 1.0f);
        // Set before the camera answers, so a second press is refused as already capturing. For a
        // series IntervalIdle is used, which is one of the states that stopTakePhoto accepts.
        _setPhotoCaptureStatus(timeLapse ? PhotoCaptureIntervalIdle : PhotoCaptureInProgress);
        _imageCaptureRetries = 0;
        return true;
    }
    // The camera cannot take the photo itself, so a picture is grabbed from the video stream. That
    // works for a single photo; a series falls through to the message below.
    if (!timeLapse) {
        if (CameraVideoFeed *video = CameraVideoFeed::current()) {
            video->grabImage();
        }
        _setPhotoCaptureStatus(PhotoCaptureInProgress);
        // No camera message will end this state, so it is ended after half a second. With this as
        // context the timer does not call into a deleted camera.
        QTimer::singleShot(CameraTiming::ms(500), this, [this]() { _setPhotoCaptureStatus(PhotoCaptureIdle); });
        return true;
    }
    MOX::showAppMessage(tr("Timelapse photo capture is not supported on cameras without still capture capability"));
    return false;
}

bool VehicleCameraControl::stopTakePhoto()
{
    if (_resetting) {
        return false;
    }
    // A single photo ends by itself, so false is returned when no series is running.
    if (capturePhotosState() != CapturePhotosStateCapturingMultiplePhotos) {
        qCWarning(VehicleCameraControlLog) << "Stop taking photos requested - not currently capturing multiple photos";
        return false;
    }
    qCDebug(VehicleCameraControlLog) << "Camera stop taking photos";
    _sendCommand(MAV_CMD_IMAGE_STOP_CAPTURE, true);
    _setPhotoCaptureStatus(PhotoCaptureIdle);
    // Failures counted for the old series must not shorten the tries of the next one.
    _imageCaptureRetries = 0;
    return true;
}

void VehicleCameraControl::setPhotoCaptureMode(PhotoCaptureMode mode)
{
    if (_resetting) {
        return;
    }
    // Stored for the next start and used by the next takePhoto; nothing is sent to the camera, and
    // a series that is running goes on as it was started.
    _photoCaptureMode = mode;
    QSettings().setValue(kPhotoCaptureModeKey, static_cast<int>(mode));
    emit photoCaptureModeChanged();
}

void VehicleCameraControl::setPhotoLapse(double interval)
{
    // This setter and the one for the count work during a reset too, as they change a local
    // preference and send no command.
    _photoLapse = interval;
    QSettings().setValue(kPhotoLapseKey, interval);
    emit photoLapseChanged();
}

void VehicleCameraControl::setPhotoLapseCount(int count)
{
    _photoLapseCount = count;
    QSettings().setValue(kPhotoLapseCountKey, count);
    emit photoLapseCountChanged();
}

bool VehicleCameraControl::startVideoRecording()
{
    if (_resetting) {
        return false;
    }
    // Read once, so that both refusals below judge the same state. True at the end means that the
    // start was asked for, not that recording has begun.
    const CaptureVideoState state = captureVideoState();
    if (state == CaptureVideoStateCapturing) {
        qCWarning(VehicleCameraControlLog) << "Start video denied - already recording";
        return false;
    }
    if (state == CaptureVideoStateDisabled) {
        qCWarning(VehicleCameraControlLog) << "Start video denied - video capture is disabled";
        return false;
    }
    // Recording on the camera is preferred. The ground station records its own stream when the
    // camera offers a stream but cannot record.
    const bool onCamera = _info.flags & CAMERA_CAP_FLAGS_CAPTURE_VIDEO;
    qCDebug(VehicleCameraControlLog) << "Start video recording:" << (onCamera ? "MAVLink command" : "VideoManager");
    if (onCamera) {
        _sendCommand(MAV_CMD_VIDEO_START_CAPTURE, true, 0, 0);
    } else if (CameraVideoFeed *video = CameraVideoFeed::current()) {
        video->startRecording();
    }
    return true;
}

bool VehicleCameraControl::stopVideoRecording()
{
    if (_resetting) {
        return false;
    }
    // What the caller wants is already so, which counts as success. No command is sent.
    if (captureVideoState() == CaptureVideoStateIdle) {
        qCWarning(VehicleCameraControlLog) << "Stop video recording requested - already idle";
        return true;
    }
    const bool onCamera = _info.flags & CAMERA_CAP_FLAGS_CAPTURE_VIDEO;
    qCDebug(VehicleCameraControlLog) << "Camera stop video recording" << (onCamera ? "MAVLink command" : "VideoManager");
    if (onCamera) {
        _sendCommand(MAV_CMD_VIDEO_STOP_CAPTURE, true, 0);
    } else if (CameraVideoFeed *video = CameraVideoFeed::current()) {
        video->stopRecording();
    }
    return true;
}

bool VehicleCameraControl::toggleVideoRecording()
{
    if (_resetting) {
        return false;
    }
    // The disabled state goes to startVideoRecording, which refuses it with a warning.
    return (captureVideoState() == CaptureVideoStateCapturing) ? stopVideoRecording() : startVideoRecording();
}

void VehicleCameraControl::resetSettings()
{
    if (_resetting) {
        return;
    }
    qCDebug(VehicleCameraControlLog) << "resetSettings()";
    // Set before the command is sent, so that the answer finds the flag in place.
    // _mavCommandResult clears it on success and on failure alike; until then the actions that
    // test it do nothing.
    _resetting = true;
    _sendCommand(MAV_CMD_RESET_CAMERA_SETTINGS, true, 1);
}

void VehicleCameraControl::formatCard(int id)
{
    if (_resetting) {
        return;
    }
    qCDebug(VehicleCameraControlLog) << "formatCard()";
    // The 1 asks for the card to be formatted, and the 0 after it leaves the image log alone.
    // Formatting erases the card, and no question is asked at this level.
    _sendCommand(MAV_CMD_STORAGE_FORMAT, true, static_cast<float>(id), 1, 0);
}

void VehicleCameraControl::stepZoom(int direction)
{
    qCDebug(VehicleCameraControlLog) << "Camera step zoom" << direction;
    if (hasZoom()) {
        // Like the other zoom and focus commands, this is sent with error messages turned off, so
        // a failed step does not interrupt the operator.
        _sendCommand(MAV_CMD_SET_CAMERA_ZOOM, false, ZOOM_TYPE_STEP, static_cast<float>(direction));
    }
}

void VehicleCameraControl::startZoom(int direction)
{
    qCDebug(VehicleCameraControlLog) << "Camera start zoom" << direction;
    if (hasZoom()) {
        // The lens keeps moving until another command stops it, so a call of this method has to be
        // followed by stopZoom.
        _sendCommand(MAV_CMD_SET_CAMERA_ZOOM, false, ZOOM_TYPE_CONTINUOUS, static_cast<float>(direction));
    }
}

void VehicleCameraControl::stopZoom()
{
    qCDebug(VehicleCameraControlLog) << "Camera stop zoom";
    if (hasZoom()) {
        // A continuous movement with speed 0 is how MAVLink stops the lens; there is no separate
        // stop command.
        _sendCommand(MAV_CMD_SET_CAMERA_ZOOM, false, ZOOM_TYPE_CONTINUOUS, 0);
    }
}

void VehicleCameraControl::setZoomLevel(double level)
{
    qCDebug(VehicleCameraControlLog) << "Camera set zoom level to" << level;
    // NaN has to be tested first, because std::clamp does not bring it into the range. The level
    // is a percentage: 150 is sent as 100. The stored level changes later, when the camera reports
    // it.
    if (hasZoom() && std::isfinite(level)) {
        _sendCommand(MAV_CMD_SET_CAMERA_ZOOM, false, ZOOM_TYPE_RANGE, static_cast<float>(std::clamp(level, 0.0, 100.0)));
    }
}

void VehicleCameraControl::stepFocus(int direction)
{
    qCDebug(VehicleCameraControlLog) << "Camera step focus" << direction;
    if (hasFocus()) {
        _sendCommand(MAV_CMD_SET_CAMERA_FOCUS, false, FOCUS_TYPE_STEP, static_cast<float>(direction));
    }
}

void VehicleCameraControl::startFocus(int direction)
{
    qCDebug(VehicleCameraControlLog) << "Camera start focus" << direction;
    if (hasFocus()) {
        // The same pairing as for zoom: the focus moves until stopFocus sends a speed of 0.
        _sendCommand(MAV_CMD_SET_CAMERA_FOCUS, false, FOCUS_TYPE_CONTINUOUS, static_cast<float>(direction));
    }
}

void VehicleCameraControl::stopFocus()
{
    qCDebug(VehicleCameraControlLog) << "Camera stop focus";
    if (hasFocus()) {
        _sendCommand(MAV_CMD_SET_CAMERA_FOCUS, false, FOCUS_TYPE_CONTINUOUS, 0);
    }
}

void VehicleCameraControl::setFocusLevel(double level)
{
    qCDebug(VehicleCameraControlLog) << "Camera set focus level to" << level;
    // The same limits as for setZoomLevel: a value that is not finite is ignored and the rest is
    // held between 0 and 100.
    if (hasFocus() && std::isfinite(level)) {
        _sendCommand(MAV_CMD_SET_CAMERA_FOCUS, false, FOCUS_TYPE_RANGE, static_cast<float>(std::clamp(level, 0.0, 100.0)));
    }
}

void VehicleCameraControl::setThermalMode(ThermalViewMode mode)
{
    // The thermal view is a matter of display in the ground station: the choice is stored and
    // signalled, and no command goes to the camera.
    QSettings().setValue(kThermalModeKey, static_cast<uint>(mode));
    _thermalMode = mode;
    emit thermalModeChanged();
}

void VehicleCameraControl::setThermalOpacity(double opacity)
{
    // Must come before the clamp, which lets NaN through; the comparison further down would then
    // ignore the value without a word.
    if (!std::isfinite(opacity)) {
        return;
    }
    opacity = std::clamp(opacity, 0.0, 100.0);
    // Changes of 0.1 or less are dropped: from 85.0 a move to 85.05 does nothing, one to 85.2 is
    // stored and signalled. This spares the settings file while a slider is dragged.
    if (std::fabs(opacity - _thermalOpacity) > 0.1) {
        _thermalOpacity = opacity;
        QSettings().setValue(kThermalOpacityKey, opacity);
        emit thermalOpacityChanged();
    }
}

// ---- Tracking -----------------------------------------------------------------------------------

void VehicleCameraControl::setTrackingEnabled(bool enabled)
{
    if (enabled == _trackingEnabled) {
        return;
    }
    // Set before stopTracking is called. Status messages that are still on their way are then
    // treated as tracking off by handleTrackingImageStatus, which tests this flag.
    _trackingEnabled = enabled;
    if (!enabled) {
        stopTracking();
    }
    emit trackingEnabledChanged();
}

void VehicleCameraControl::startTrackingRect(QRectF rec)
{
    if (!_trackingRect) {
        qCCritical(VehicleCameraControlLog) << "startTrackingRect called but camera does not have rectangle tracking capability";
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Start Tracking (Rectangle: [" << rec.left() << ", " << rec.top() << "] - [" << rec.right() << ", "
                                     << rec.bottom() << "]";
    // MAVLink wants two corners and not a size: a rectangle at (0.2, 0.3) that is 0.4 wide and 0.1
    // high is sent as 0.2, 0.3, 0.6, 0.4.
    _sendCommand(MAV_CMD_CAMERA_TRACK_RECTANGLE, true, static_cast<float>(rec.left()), static_cast<float>(rec.top()),
                 static_cast<float>(rec.left() + rec.width()), static_cast<float>(rec.top() + rec.height()));
    _requestTrackingImageStatus();
}

void VehicleCameraControl::startTrackingPoint(QPointF point, double radius)
{
    if (!_trackingPoint) {
        qCCritical(VehicleCameraControlLog) << "startTrackingPoint called but camera does not have point tracking capability";
        return;
    }
    qCDebug(VehicleCameraControlLog) << "Start Tracking (Point: [" << point.x() << ", " << point.y() << "], Radius:  " << radius;
    // Status messages are requested right after the command. Without them the camera might track,
    // but its position in the picture would not be known here.
    _sendCommand(MAV_CMD_CAMERA_TRACK_POINT, true, static_cast<float>(point.x()), static_cast<float>(point.y()), static_cast<float>(radius));
    _requestTrackingImageStatus();
}

void VehicleCameraControl::_requestTrackingImageStatus()
{
    // The interval is in microseconds: 500,000 asks for two status messages a second.
    _sendCommand(MAV_CMD_SET_MESSAGE_INTERVAL, true, MAVLINK_MSG_ID_CAMERA_TRACKING_IMAGE_STATUS, 500000);
}

void VehicleCameraControl::stopTracking()
{
    qCDebug(VehicleCameraControlLog) << "Stop Tracking";
    _sendCommand(MAV_CMD_CAMERA_STOP_TRACKING, true);
    // An interval of -1 turns the message off, so the camera stops sending positions that nobody
    // uses.
    _sendCommand(MAV_CMD_SET_MESSAGE_INTERVAL, true, MAVLINK_MSG_ID_CAMERA_TRACKING_IMAGE_STATUS, -1);
    _trackingImageRect = QRectF();
    _trackingImagePoint = QPointF();
    _trackingImageRadius = 0.0;
    // The two flags are signalled when they really change, so stopping without a running track
    // causes no flag signal.
    if (_trackingImageIsActive) {
        _trackingImageIsActive = false;
        emit trackingImageIsActiveChanged();
    }
    if (_trackingImageIsPoint) {
        _trackingImageIsPoint = false;
        emit trackingImageIsPointChanged();
    }
}

void VehicleCameraControl::handleTrackingImageStatus(const mavlink_camera_tracking_image_status_t &ts)
{
    qCDebug(VehicleCameraControlLog) << "Received CAMERA_TRACKING_IMAGE_STATUS:" << ts.tracking_status << ts.tracking_mode << ts.point_x << ts.point_y
                                     << ts.rec_top_x << ts.rec_top_y << ts.rec_bottom_x << ts.rec_bottom_y << ts.radius;
    // The old flags are kept for the comparison at the end. The flag signals are then sent once,
    // after the position and shape have been updated.
    const bool wasActive = _trackingImageIsActive;
    const bool wasPoint = _trackingImageIsPoint;
    // Positions are fractions of the picture. NaN and infinity become 0, and 1.2 becomes 1.0, so
    // that the marker stays inside the picture.
    const auto unit = [](float value) { return std::isfinite(value) ? std::clamp(static_cast<double>(value), 0.0, 1.0) : 0.0; };
    // Both are required: a camera that goes on tracking after the operator has turned it off here
    // is shown as not tracking.
    if ((ts.tracking_status & CAMERA_TRACKING_STATUS_FLAGS_ACTIVE) && _trackingEnabled) {
        if (ts.tracking_mode == CAMERA_TRACKING_MODE_POINT) {
            const QPointF point(unit(ts.point_x), unit(ts.point_y));
            // A missing, zero or negative radius is replaced by 0.05, a twentieth of the scale, so
            // that the marker remains visible.
            const double radius = (!std::isfinite(ts.radius) || (ts.radius <= 0)) ? 0.05 : unit(ts.radius);
            qCDebug(VehicleCameraControlLog) << "Tracking Point [" << point << "] radius:" << radius;
            _trackingImageRect = QRectF();
            if (point != _trackingImagePoint) {
                _trackingImagePoint = point;
                emit trackingImagePointChanged();
            }
            if (!qFuzzyCompare(radius, _trackingImageRadius)) {
                _trackingImageRadius = radius;
                emit trackingImageRadiusChanged();
            }
            _trackingImageIsActive = true;
            _trackingImageIsPoint = true;
        } else {
            // normalized() puts swapped corners in order: (0.6, 0.5) and (0.2, 0.1) give the
            // rectangle from (0.2, 0.1) to (0.6, 0.5), where a negative width would otherwise
            // result. Modes other than point are handled here as a rectangle.
            const QRectF rect = QRectF(QPointF(unit(ts.rec_top_x), unit(ts.rec_top_y)), QPointF(unit(ts.rec_bottom_x), unit(ts.rec_bottom_y))).normalized();
            qCDebug(VehicleCameraControlLog) << "Tracking Rect [" << rect << "]";
            _trackingImagePoint = QPointF();
            _trackingImageRadius = 0.0;
            if (rect != _trackingImageRect) {
                _trackingImageRect = rect;
                emit trackingImageRectChanged();
            }
            _trackingImageIsActive = true;
            _trackingImageIsPoint = false;
        }
    } else {
        qCDebug(VehicleCameraControlLog) << "Tracking off";
        _trackingImageRect = QRectF();
        _trackingImagePoint = QPointF();
        _trackingImageRadius = 0.0;
        _trackingImageIsActive = false;
        _trackingImageIsPoint = false;
    }
    if (wasActive != _trackingImageIsActive) {
        emit trackingImageIsActiveChanged();
    }
    if (wasPoint != _trackingImageIsPoint) {
        emit trackingImageIsPointChanged();
    }
}

// ---- Video streams ------------------------------------------------------------------------------

void VehicleCameraControl::_emitManagerStreamChanged()
{
    // The camera manager is expected to be the parent. With another parent the cast gives null and
    // no signal is sent.
    if (auto *manager = qobject_cast<MOXCameraManager *>(parent())) {
        emit manager->streamChanged();
    }
}

void VehicleCameraControl::_checkForVideoStreams()
{
    if (!hasVideoStream()) {
        return;
    }
    // Repeating, so that a lost answer is followed by another try. The connections are unique and
    // stay single if this method runs again.
    _streamInfoTimer.setSingleShot(false);
    (void) connect(&_streamInfoTimer, &QTimer::timeout, this, &VehicleCameraControl::_streamInfoTimeout, Qt::UniqueConnection);
    _streamStatusTimer.setSingleShot(true);
    (void) connect(&_streamStatusTimer, &QTimer::timeout, this, &VehicleCameraControl::_streamStatusTimeout, Qt::UniqueConnection);
    // Stream id 0 asks for every stream at once, as the number of streams is not known yet.
    // _streamInfoTimeout later asks for the missing ones by their own id.
    _requestStreamInfo(0);
    // Replaces the one-second interval set inside _requestStreamInfo: the first answer may consist
    // of several messages and gets two seconds.
    _streamInfoTimer.start(CameraTiming::ms(2000));
}

void VehicleCameraControl::_requestStreamInfo(uint8_t streamID)
{
    qCDebug(VehicleCameraControlLog) << "_requestStreamInfo() - stream:" << streamID << "retries:" << _streamInfoRetries;
    // The id is passed twice: as the first parameter of the older command and, for
    // REQUEST_MESSAGE, as its second parameter after the message id.
    _sendRequest(_streamInfoRetries, MAVLINK_MSG_ID_VIDEO_STREAM_INFORMATION, MAV_CMD_REQUEST_VIDEO_STREAM_INFORMATION, streamID, 0, streamID);
    _streamInfoTimer.start(CameraTiming::ms(1000));
}

void VehicleCameraControl::_streamInfoTimeout()
{
    _streamInfoRetries++;
    // The limit grows with the number of streams: with one stream the seventh timeout gives up,
    // with two the thirteenth.
    if (_streamInfoRetries > (6 * std::max(1, _expectedStreamCount))) {
        qCWarning(VehicleCameraControlLog) << "Giving up requesting video stream info";
        _streamInfoTimer.stop();
        // Some streams did answer. They are announced even though the list is incomplete, so the
        // operator gets the video that exists.
        if (_streams.count() > 0) {
            emit autoStreamChanged();
            _emitManagerStreamChanged();
        }
        return;
    }
    // Ids count from 1. One missing stream is asked for at each timeout, the lowest first, and its
    // request restarts the timer.
    for (int id = 1; id <= _expectedStreamCount; ++id) {
        if (!_findStream(static_cast<uint8_t>(id), false)) {
            _requestStreamInfo(static_cast<uint8_t>(id));
            return;
        }
    }
}

void VehicleCameraControl::handleVideoStreamInformation(const mavlink_video_stream_information_t &vi)
{
    qCDebug(VehicleCameraControlLog) << "Received VIDEO_STREAM_INFORMATION:" << vi.stream_id << vi.count << vi.type << Qt::hex << vi.flags << Qt::dec
                                     << vi.bitrate << vi.framerate << vi.resolution_h << "x" << vi.resolution_v << vi.rotation << vi.hfov
                                     << MOXNetworkHelper::redactedUrl(fieldText(vi.uri, sizeof(vi.uri)));
    // Each message carries the total number of streams, so the first one to arrive already tells
    // how many are to come.
    _expectedStreamCount = vi.count;
    if (!_findStream(vi.stream_id, false)) {
        qCDebug(VehicleCameraControlLog) << "Create stream handler for stream ID:" << vi.stream_id;
        auto *record = new MOXVideoStreamInfo(vi, this);
        _streams.append(record);
        // Thermal streams stay out of the labels, since they are shown with the chosen stream and
        // not picked from the list. An index into _streamLabels is therefore not an index into
        // _streams.
        if (!record->isThermal()) {
            _streamLabels.append(record->name());
            emit streamsChanged();
            emit streamLabelsChanged();
        } else {
            emit thermalStreamChanged();
        }
    }
    if (_streams.count() < _expectedStreamCount) {
        // More streams are expected. The restart gives the next message a full second before it is
        // asked for.
        _streamInfoTimer.start(CameraTiming::ms(1000));
    } else if (_streamInfoTimer.isActive()) {
        // Reached while the timer still runs, so completion is announced once. A repeated message
        // that arrives later finds the timer stopped and does not announce it again.
        qCDebug(VehicleCameraControlLog) << "All stream handlers done";
        _streamInfoTimer.stop();
        _streamInfoRetries = 0;
        emit autoStreamChanged();
        emit currentStreamChanged();
        _emitManagerStreamChanged();
    }
}

void VehicleCameraControl::_requestStreamStatus(uint8_t streamID)
{
    qCDebug(VehicleCameraControlLog) << "_requestStreamStatus() - stream:" << streamID << "retries:" << _streamStatusRetries;
    _sendRequest(_streamStatusRetries, MAVLINK_MSG_ID_VIDEO_STREAM_STATUS, MAV_CMD_REQUEST_VIDEO_STREAM_STATUS, streamID, 0, streamID);
    // Single shot: it fires if no status arrives, and _streamStatusTimeout then decides about
    // another request.
    _streamStatusTimer.start(CameraTiming::ms(1000));
}

void VehicleCameraControl::_streamStatusTimeout()
{
    // Five timeouts may lead to a new request; the sixth gives up. handleVideoStreamStatus sets
    // the count back to zero.
    if (++_streamStatusRetries > 5) {
        qCWarning(VehicleCameraControlLog) << "Giving up requesting video stream status";
        _streamStatusTimer.stop();
        return;
    }
    // Without a chosen stream there is nothing to ask for, and as the timer fires once the polling
    // ends here.
    if (MOXVideoStreamInfo *current = currentStreamInstance()) {
        _requestStreamStatus(current->streamID());
    }
}

void VehicleCameraControl::handleVideoStreamStatus(const mavlink_video_stream_status_t &vs)
{
    qCDebug(VehicleCameraControlLog) << "Received VIDEO_STREAM_STATUS - stopping timer, resetting retries:" << vs.stream_id << vs.flags << vs.bitrate
                                     << vs.framerate << vs.resolution_h << vs.resolution_v << vs.rotation << vs.hfov;
    _streamStatusTimer.stop();
    _streamStatusRetries = 0;
    // A status for a stream that has not been described yet is logged and dropped, since there is
    // no record to update.
    if (MOXVideoStreamInfo *record = _findStream(vs.stream_id, true)) {
        (void) record->updateFromStatus(vs);
    }
}

// The report flag separates two uses. When testing whether a stream is already known, a miss is
// normal and stays silent; for a status message it is worth a warning. The result still belongs to
// _streams, and null means not found.
MOXVideoStreamInfo *VehicleCameraControl::_findStream(uint8_t streamID, bool report) const
{
    for (int i = 0; i < _streams.count(); ++i) {
        auto *record = qobject_cast<MOXVideoStreamInfo *>(_streams.objectAt(i));
        if (!record) {
            qCCritical(VehicleCameraControlLog) << "Null MOXVideoStreamInfo instance";
            continue;
        }
        if (record->streamID() == streamID) {
            return record;
        }
    }
    if (report) {
        qCWarning(VehicleCameraControlLog) << "Stream id not found:" << streamID;
    }
    return nullptr;
}

MOXVideoStreamInfo *VehicleCameraControl::_findStreamByName(const QString &name) const
{
    // The first record of that name is returned, so two streams with the same name cannot be told
    // apart here.
    for (int i = 0; i < _streams.count(); ++i) {
        auto *record = qobject_cast<MOXVideoStreamInfo *>(_streams.objectAt(i));
        if (record && (record->name() == name)) {
            return record;
        }
    }
    return nullptr;
}

MOXVideoStreamInfo *VehicleCameraControl::currentStreamInstance()
{
    // The index counts labels, so the record is found by way of its name. With the streams day,
    // thermal and wide the labels are day and wide, and index 1 gives wide, where _streams would
    // have given thermal. An index out of range gives null.
    if ((_currentStream < 0) || (_currentStream >= _streamLabels.count())) {
        return nullptr;
    }
    return _findStreamByName(_streamLabels.at(_currentStream));
}

MOXVideoStreamInfo *VehicleCameraControl::thermalStreamInstance()
{
    // The first thermal stream found is used, and null is returned when the camera has none.
    for (int i = 0; i < _streams.count(); ++i) {
        auto *record = qobject_cast<MOXVideoStreamInfo *>(_streams.objectAt(i));
        if (record && record->isThermal()) {
            return record;
        }
    }
    return nullptr;
}

bool VehicleCameraControl::autoStream() const
{
    // True once a stream is known, not as soon as the camera claims to have one. It can therefore
    // change while the information comes in, which autoStreamChanged announces.
    return hasVideoStream() && (_streams.count() > 0);
}

void VehicleCameraControl::setCurrentStream(int index)
{
    if ((index == _currentStream) || (index < 0) || (index >= _streamLabels.count())) {
        return;
    }
    // The old stream is stopped before the index changes, because currentStreamInstance reads
    // _currentStream and would afterwards return the new one.
    if (MOXVideoStreamInfo *current = currentStreamInstance()) {
        qCDebug(VehicleCameraControlLog) << "Stopping stream:" << MOXNetworkHelper::redactedUrl(current->uri());
        _sendCommand(MAV_CMD_VIDEO_STOP_STREAMING, false, current->streamID());
    }
    _currentStream = index;
    if (MOXVideoStreamInfo *next = currentStreamInstance()) {
        qCDebug(VehicleCameraControlLog) << "Starting stream:" << MOXNetworkHelper::redactedUrl(next->uri());
        _sendCommand(MAV_CMD_VIDEO_START_STREAMING, false, next->streamID());
        // The status is asked for at once, as resolution and rate may differ from those of the
        // stream shown before.
        _requestStreamStatus(next->streamID());
    }
    emit currentStreamChanged();
    _emitManagerStreamChanged();
}

void VehicleCameraControl::stopStream()
{
    // The index is left as it is, so resumeStream starts the same stream again.
    if (MOXVideoStreamInfo *current = currentStreamInstance()) {
        _sendCommand(MAV_CMD_VIDEO_STOP_STREAMING, false, current->streamID());
    }
}

void VehicleCameraControl::resumeStream()
{
    if (MOXVideoStreamInfo *current = currentStreamInstance()) {
        _sendCommand(MAV_CMD_VIDEO_START_STREAMING, false, current->streamID());
    }
}

// ---- Camera settings over PARAM_EXT ------------------------------------------------------------

void VehicleCameraControl::_requestAllParameters()
{
    // The parameter objects are prepared before the list request goes out, so they are ready when
    // the first values come in.
    for (auto it = _paramIO.cbegin(); it != _paramIO.cend(); ++it) {
        if (!it.value()) {
            qCCritical(VehicleCameraControlLog) << "MOXParamIO is NULL" << it.key();
            continue;
        }
        const Fact *fact = getFact(it.key());
        // A write-only setting has no value to read back, so it is not marked as waiting for one.
        if (fact && !fact->writeOnly()) {
            it.value()->setParamRequest();
        }
    }
    if (Vehicle *v = vehicle()) {
        mavlink_param_ext_request_list_t request{};
        // The target is a single byte. Without the limit an id of 256 would turn into 0, which
        // addresses every system on the link; an id above 255 is sent as 255.
        request.target_system = static_cast<uint8_t>(std::min<uint>(v->id(), 255));
        request.target_component = static_cast<uint8_t>(_compID);
        const uint vehicleId = v->id();
        (void) v->sendStationMessage("camera parameter list", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
            (void) mavlink_finalize_payload_chan(message, systemId, compId, channel, MAVLINK_MSG_ID_PARAM_EXT_REQUEST_LIST, &request,
                                                 MAVLINK_MSG_ID_PARAM_EXT_REQUEST_LIST_MIN_LEN, MAVLINK_MSG_ID_PARAM_EXT_REQUEST_LIST_LEN,
                                                 MAVLINK_MSG_ID_PARAM_EXT_REQUEST_LIST_CRC, vehicleId);
        });
    }
    qCDebug(CameraSettingRulesLog) << "Request all parameters";
}

void VehicleCameraControl::_requestParamUpdates()
{
    // The list is emptied before the requests start. Names added while the loop runs go into the
    // next round and do not disturb this one.
    const QStringList pending = std::exchange(_updatesPending, {});
    for (const QString &name : pending) {
        if (MOXCameraParamIO *io = _paramIO.value(name, nullptr)) {
            io->paramRequest(true);
        }
    }
}

void VehicleCameraControl::_paramDone()
{
    // The first setting still waiting ends the check. The camera counts as complete when none is
    // left, so one missing value delays parametersReady for them all.
    for (const MOXCameraParamIO *io : std::as_const(_paramIO)) {
        if (io && !io->paramDone()) {
            return;
        }
    }
    _paramComplete = true;
    emit parametersReady();
}

void VehicleCameraControl::handleParamExtAck(const mavlink_param_ext_ack_t &ack)
{
    // The name from the message is the key. An answer for a setting that the definition does not
    // list is logged and ignored, so _paramIO does not grow through messages.
    const QString name = paramIdText(ack.param_id);
    qCDebug(VehicleCameraControlLog) << "Received PARAM_EXT_ACK:" << name << ack.param_result << ack.param_type;
    if (!_paramIO.contains(name)) {
        qCWarning(VehicleCameraControlLog) << "Received PARAM_EXT_ACK for unknown param:" << name;
        return;
    }
    if (MOXCameraParamIO *io = _paramIO.value(name)) {
        io->handleParamAck(ack);
    } else {
        qCCritical(VehicleCameraControlLog) << "MOXParamIO is NULL" << name;
    }
}

void VehicleCameraControl::handleParamExtValue(const mavlink_param_ext_value_t &value)
{
    // Found by name and not by param_index, so the order in which the camera lists its parameters
    // does not matter.
    const QString name = paramIdText(value.param_id);
    qCDebug(VehicleCameraControlLog) << "Received PARAM_EXT_VALUE:" << name << value.param_type << value.param_index << value.param_count;
    if (!_paramIO.contains(name)) {
        qCWarning(VehicleCameraControlLog) << "Received PARAM_EXT_VALUE for unknown param:" << name;
        return;
    }
    if (MOXCameraParamIO *io = _paramIO.value(name)) {
        io->handleParamValue(value);
    } else {
        qCCritical(VehicleCameraControlLog) << "MOXParamIO is NULL" << name;
    }
}

void VehicleCameraControl::paramChanged(Fact *fact)
{
    // The active list and the ranges are brought up to date for a null Fact too. The reading of
    // dependent settings below needs its name, hence the return in between.
    _updateActiveList();
    _rules.updateRanges(fact);
    if (!fact) {
        return;
    }
    bool added = false;
    // Settings whose value on the camera may change with this one are collected, each name once,
    // even if several changed settings ask for it.
    for (const QString &name : _requestUpdates.value(fact->name())) {
        if (!_updatesPending.contains(name)) {
            _updatesPending.append(name);
            added = true;
        }
    }
    // Waiting half a second gathers a burst of changes: if one setting asks for x and y and
    // another soon after for y and z, the first timer requests x, y and z together. The second
    // timer then finds an empty list and sends nothing.
    if (added && (_updatesPending.size() > 0)) {
        QTimer::singleShot(CameraTiming::ms(500), this, &VehicleCameraControl::_requestParamUpdates);
    }
}

void VehicleCameraControl::_updateActiveList()
{
    QStringList excluded;
    const QStringList active = _rules.activeSettings(_settings, &excluded);
    // Settings change often, but the set of visible ones seldom does. Returning here keeps the
    // list on display from being rebuilt each time.
    if (active == _activeSettings) {
        return;
    }
    qCDebug(CameraSettingRulesLog) << "Excluding" << excluded;
    _activeSettings = active;
    emit activeSettingsChanged();
    // Sent again after the first loading, because a getter built on _activeFact can now return a
    // Fact where it gave null before, or the reverse. During loading _paramDone takes care of it.
    if (_paramComplete) {
        emit parametersReady();
    }
}

Fact *VehicleCameraControl::_activeFact(const QString &name)
{
    // Null until the parameters are complete, and null for a setting that the rules exclude at
    // present. Callers have to expect the result to come and go as other settings change.
    return (_paramComplete && _activeSettings.contains(name)) ? getFact(name) : nullptr;
}

Fact *VehicleCameraControl::mode()
{
    // Unlike _activeFact, this looks at the existing names and not at the active list, so the mode
    // stays available when the rules exclude it from display. The name is checked first, as not
    // every definition has this setting.
    return (_paramComplete && factNames().contains(QStringLiteral("CAM_MODE"))) ? getFact(QStringLiteral("CAM_MODE")) : nullptr;
}
