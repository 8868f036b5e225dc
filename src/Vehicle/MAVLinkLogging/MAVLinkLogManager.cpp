/*
 * Takes a log from start command to upload. startLogging opens a file and then asks the vehicle to
 * stream; _vehicleMessage unpacks and acknowledges packets and passes them to the processor, which
 * writes that file. stopLogging closes it and, with auto upload on, selects its entry. uploadLog
 * posts the first selected entry that qualifies, and _uploadFinished calls uploadLog again, so the
 * selected flags act as the upload queue. The shared state is _logProcessor for the open file and
 * _currentLogfile for the entry in transfer.
 */
#include "MAVLinkLogManager.h"

#include "AppSettings.h"
#include "MAVLinkLib.h"
#include "MAVLinkLogFiles.h"
#include "MAVLinkLogProcessor.h"
#include "MAVLinkProtocol.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtNetwork/QHttpMultiPart>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

MOX_LOGGING_CATEGORY(MAVLinkLogManagerLog, "Vehicle.MAVLinkLogManager")

namespace MAVLinkLogManagerDetail {

// The group and the keys below name values kept in QSettings. After renaming one, the value a user
// has stored is no longer found and the default applies.
const char settingsGroup[] = "MAVLinkLogGroup";
const char emailKey[] = "Email";
const char descriptionKey[] = "Description";
const char uploadURLKey[] = "LogURL";
const char videoURLKey[] = "VideoURL";
const char enableAutoUploadKey[] = "EnableAutoUpload";
const char enableAutoStartKey[] = "EnableAutoStart";
const char deleteAfterUploadKey[] = "EnableDelete";
const char windSpeedKey[] = "WindSpeed";
const char ratingKey[] = "RateKey";
const char publicLogKey[] = "PublicLog";
const char defaultDescription[] = "Aerivon Session";
// Held as int because the mavCommandResult slot compares them with the int command it receives.
constexpr int commandLoggingStart = MAV_CMD_LOGGING_START;
constexpr int commandLoggingStop = MAV_CMD_LOGGING_STOP;

// Builds one plain text field of the upload form, with the value encoded as UTF-8.
QHttpPart textPart(const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    return part;
}

} // namespace MAVLinkLogManagerDetail

using namespace MAVLinkLogManagerDetail;

QString MAVLinkLogManager::defaultUploadURL()
{
    return QStringLiteral("https://logs.px4.io/upload");
}

MAVLinkLogManager::MAVLinkLogManager(Vehicle *vehicle, const QString &directory)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _networkManager(new QNetworkAccessManager(this))
    , _logFiles(new QmlObjectListModel(this))
{
    // DefaultProxy makes requests follow the proxy set for the application.
    _networkManager->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    _readSettings();

    _logPath = directory.isEmpty() ? AppSettings::savePathSubdirectory(QStringLiteral("Logs")) : directory;
    qCDebug(MAVLinkLogManagerLog) << "MAVLink logs directory:" << _logPath;
    // mkpath also succeeds when the folder already exists. On failure the constructor ends here:
    // the list stays empty, no vehicle signal is connected and _loggingDisabled keeps its initial
    // true, so logging cannot start.
    if (_logPath.isEmpty() || !QDir().mkpath(_logPath)) {
        qCWarning(MAVLinkLogManagerLog) << "Could not create MAVLink log download path:" << _logPath;
        _logDirectoryInvalid = true;
        return;
    }

    // Lists logs from earlier sessions whatever the firmware, so they can be uploaded or deleted
    // even when the vehicle cannot stream.
    const QDir logDir(_logPath, QStringLiteral("*") + logExtension());
    for (const QFileInfo &info : logDir.entryInfoList(QDir::Files, QDir::Name)) {
        _insertNewLog(new MAVLinkLogFiles(this, info.filePath()));
    }

    // Logging is enabled, and the vehicle's messages and signals are connected, just for PX4
    // firmware. For other vehicles canStartLog stays false.
    if (_vehicle && _vehicle->px4Firmware()) {
        _loggingDisabled = false;
        (void) connect(_vehicle, &Vehicle::armedChanged, this, &MAVLinkLogManager::_armedChanged);
        (void) _vehicle->watchMessages(this, {MAVLINK_MSG_ID_LOGGING_DATA, MAVLINK_MSG_ID_LOGGING_DATA_ACKED},
                                       [this](const mavlink_message_t &message) { _vehicleMessage(message); });
        (void) connect(_vehicle, &Vehicle::mavCommandResult, this, &MAVLinkLogManager::_mavCommandResult);
        emit canStartLogChanged();
    }
}

MAVLinkLogManager::~MAVLinkLogManager()
{
    _logFiles->clearAndDeleteContents();
}

void MAVLinkLogManager::_readSettings()
{
    // Assigns the members directly instead of calling the setters, so loading neither emits
    // signals nor writes the values back. The second argument of value() applies when nothing has
    // been stored yet.
    QSettings settings;
    settings.beginGroup(QLatin1String(settingsGroup));
    _description = settings.value(QLatin1String(descriptionKey), QLatin1String(defaultDescription)).toString();
    _emailAddress = settings.value(QLatin1String(emailKey), QString()).toString();
    _uploadURL = settings.value(QLatin1String(uploadURLKey), defaultUploadURL()).toString();
    _videoURL = settings.value(QLatin1String(videoURLKey), QString()).toString();
    _enableAutoUpload = settings.value(QLatin1String(enableAutoUploadKey), true).toBool();
    _enableAutoStart = settings.value(QLatin1String(enableAutoStartKey), false).toBool();
    _deleteAfterUpload = settings.value(QLatin1String(deleteAfterUploadKey), false).toBool();
    _windSpeed = settings.value(QLatin1String(windSpeedKey), -1).toInt();
    _rating = settings.value(QLatin1String(ratingKey), QStringLiteral("notset")).toString();
    _publicLog = settings.value(QLatin1String(publicLogKey), true).toBool();
}

void MAVLinkLogManager::_writeSetting(const char *key, const QVariant &value)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(settingsGroup));
    settings.setValue(QLatin1String(key), value);
}

// Expands inside a setter whose parameter must be called value. The member and the stored setting
// are both updated before the signal goes out, so a slot that reads either one sees the new value.
// An unchanged value causes no write.
#define MOX_LOG_SETTER(Setter, member, key, signal)   \
    if (member != value) {                            \
        member = value;                               \
        _writeSetting(key, member);                   \
        emit signal();                                \
    }

void MAVLinkLogManager::setEmailAddress(const QString &value) { MOX_LOG_SETTER(setEmailAddress, _emailAddress, emailKey, emailAddressChanged) }
void MAVLinkLogManager::setDescription(const QString &value) { MOX_LOG_SETTER(setDescription, _description, descriptionKey, descriptionChanged) }
void MAVLinkLogManager::setVideoURL(const QString &value) { MOX_LOG_SETTER(setVideoURL, _videoURL, videoURLKey, videoURLChanged) }
void MAVLinkLogManager::setEnableAutoUpload(bool value) { MOX_LOG_SETTER(setEnableAutoUpload, _enableAutoUpload, enableAutoUploadKey, enableAutoUploadChanged) }
void MAVLinkLogManager::setEnableAutoStart(bool value) { MOX_LOG_SETTER(setEnableAutoStart, _enableAutoStart, enableAutoStartKey, enableAutoStartChanged) }
void MAVLinkLogManager::setDeleteAfterUpload(bool value) { MOX_LOG_SETTER(setDeleteAfterUpload, _deleteAfterUpload, deleteAfterUploadKey, deleteAfterUploadChanged) }
void MAVLinkLogManager::setWindSpeed(int value) { MOX_LOG_SETTER(setWindSpeed, _windSpeed, windSpeedKey, windSpeedChanged) }
void MAVLinkLogManager::setRating(const QString &value) { MOX_LOG_SETTER(setRating, _rating, ratingKey, ratingChanged) }
void MAVLinkLogManager::setPublicLog(bool value) { MOX_LOG_SETTER(setPublicLog, _publicLog, publicLogKey, publicLogChanged) }

#undef MOX_LOG_SETTER

void MAVLinkLogManager::setUploadURL(const QString &url)
{
    // An empty string means "back to the default", so this setter cannot leave the URL empty.
    // Passing an empty string while the default is already in use changes nothing and emits
    // nothing.
    const QString value = url.isEmpty() ? defaultUploadURL() : url;
    if (value != _uploadURL) {
        _uploadURL = value;
        _writeSetting(uploadURLKey, _uploadURL);
        emit uploadURLChanged();
    }
}

void MAVLinkLogManager::setFeedback(const QString &feedback)
{
    // Feedback is not written to the settings, unlike the values above; it lasts as long as this
    // object.
    if (feedback != _feedback) {
        _feedback = feedback;
        emit feedbackChanged();
    }
}

QString MAVLinkLogManager::currentLogFile() const
{
    return _logProcessor ? _logProcessor->fileName() : QString();
}

QString MAVLinkLogManager::_makeFilename(const QString &baseName) const
{
    // Reverses the name extraction in MAVLinkLogFiles, which works because listed logs carry
    // logExtension().
    return QDir(_logPath).filePath(baseName + logExtension());
}

void MAVLinkLogManager::_insertNewLog(MAVLinkLogFiles *newLog)
{
    // Keeps the list sorted by name: the new entry goes before the first one with a greater name,
    // or at the end. With "001-a" and "001-c" listed, "001-b" stops the loop at index 1. Names
    // begin with the vehicle id and then the creation time, so the logs of one vehicle stand in
    // time order.
    int index = 0;
    while (index < _logFiles->count()) {
        auto *existing = qobject_cast<MAVLinkLogFiles *>(_logFiles->get(index));
        if (existing && (newLog->name() < existing->name())) {
            break;
        }
        ++index;
    }
    _logFiles->insert(index, newLog);
    emit logFilesChanged();
}

int MAVLinkLogManager::_getFirstSelected() const
{
    // Returns the lowest selected index, or -1 when nothing is selected, which is what ends the
    // loop in deleteLog.
    for (int index = 0; index < _logFiles->count(); ++index) {
        auto *log = qobject_cast<MAVLinkLogFiles *>(_logFiles->get(index));
        if (log && log->selected()) {
            return index;
        }
    }
    return -1;
}

void MAVLinkLogManager::uploadLog()
{
    // When called from _uploadFinished, this is the entry whose transfer has just ended; its flag
    // is cleared before another is chosen.
    if (_currentLogfile) {
        _currentLogfile->setUploading(false);
    }
    for (int index = 0; index < _logFiles->count(); ++index) {
        auto *log = qobject_cast<MAVLinkLogFiles *>(_logFiles->get(index));
        if (!log) {
            qCWarning(MAVLinkLogManagerLog) << "Internal error";
            continue;
        }
        if (!log->selected()) {
            continue;
        }
        // Deselected before the checks below, so that an entry that is passed over does not come
        // up again in the next round.
        log->setSelected(false);
        // An entry already uploaded or still being written is passed over, and so is any entry
        // while the email address or the URL is empty.
        if (log->uploaded() || log->writing() || _emailAddress.isEmpty() || _uploadURL.isEmpty()) {
            continue;
        }
        // Set before the signal below, because uploading() is derived from this pointer.
        _currentLogfile = log;
        _currentLogfile->setUploading(true);
        _currentLogfile->setProgress(0.0);
        (void) _sendLog(_makeFilename(log->name()));
        emit uploadingChanged();
        return;
    }
    // Nothing left to send: clearing the pointer turns uploading() false before listeners are told
    // to read it.
    _currentLogfile = nullptr;
    emit uploadingChanged();
}

void MAVLinkLogManager::_deleteLog(MAVLinkLogFiles *log)
{
    // An entry being written or uploaded keeps its file until that work ends.
    if (log->writing() || (log == _currentLogfile)) {
        // Deselecting is what lets deleteLog finish. It repeats until no entry is selected, so an
        // entry that was kept and stayed selected would make it loop forever.
        log->setSelected(false);
        return;
    }
    const QString filePath = _makeFilename(log->name());
    QFile file(filePath);
    // A failed removal is logged and the entry still leaves the list. If the file is still there,
    // it is listed again when a manager is next created for this folder.
    if (!file.remove()) {
        qCWarning(MAVLinkLogManagerLog) << "Could not delete MAVLink log file:" << filePath;
    }
    // A marker left behind would make a later log with the same name appear as already uploaded.
    const QString marker = QDir(_logPath).filePath(log->name() + uploadedMarkerExtension());
    if (QFile::exists(marker)) {
        (void) QFile::remove(marker);
    }
    (void) _logFiles->removeOne(log);
    // Deferred, because this can run while callers further up still hold the pointer; the object
    // lives until control is back in the event loop.
    log->deleteLater();
    emit logFilesChanged();
}

void MAVLinkLogManager::deleteLog()
{
    // Searches again from the start after each deletion, since removing an entry shifts the
    // indexes behind it. Each pass either removes the entry or deselects it, so the number of
    // selected entries falls until -1 comes back.
    int index = _getFirstSelected();
    while (index >= 0) {
        auto *log = qobject_cast<MAVLinkLogFiles *>(_logFiles->get(index));
        _deleteLog(log);
        index = _getFirstSelected();
    }
}

void MAVLinkLogManager::cancelUpload()
{
    // The waiting entries must be deselected before the abort. Aborting a reply makes it emit
    // finished, and _uploadFinished then calls uploadLog, which would start the next selected
    // entry.
    for (int index = 0; index < _logFiles->count(); ++index) {
        auto *log = qobject_cast<MAVLinkLogFiles *>(_logFiles->get(index));
        if (log && log->selected() && (log != _currentLogfile)) {
            log->setSelected(false);
        }
    }
    if (_currentLogfile) {
        emit abortUpload();
    }
}

void MAVLinkLogManager::_sendLoggingCommand(int command)
{
    // The QPointer is null once the vehicle has been destroyed, and then no command is sent.
    if (_vehicle) {
        _vehicle->sendCommandLong(_vehicle->defaultComponentId(), static_cast<MAV_CMD>(command), false);
    }
}

void MAVLinkLogManager::_setLogRunning(bool running)
{
    _logRunning = running;
    emit logRunningChanged();
}

void MAVLinkLogManager::startLogging()
{
    // No log is started when the user has turned off all persistence, when there is no PX4
    // vehicle, or after the vehicle has denied logging. Settings that are not initialized yet do
    // not block the start.
    SettingsManager *settingsManager = SettingsManager::instance();
    AppSettings *appSettings = (settingsManager && settingsManager->initialized()) ? settingsManager->appSettings() : nullptr;
    if ((appSettings && appSettings->disableAllPersistence()->rawValue().toBool()) || !_vehicle || !_vehicle->px4Firmware()
        || _loggingDisabled) {
        return;
    }
    // The file is opened before the command goes out, so the first packet, which carries the log
    // header, finds a file waiting. If the file cannot be created, the vehicle is not asked to
    // stream.
    if (_createNewLog()) {
        _sendLoggingCommand(commandLoggingStart);
        _setLogRunning(true);
    }
}

void MAVLinkLogManager::stopLogging()
{
    if (_vehicle && _vehicle->px4Firmware()) {
        _sendLoggingCommand(commandLoggingStop);
    }
    if (_logProcessor) {
        // Closed before the entry can be queued, so that the upload reads a file whose buffered
        // data has been written out.
        _logProcessor->close();
        MAVLinkLogFiles *entry = _logProcessor->entry();
        if (entry) {
            // Has to come before uploadLog, which passes over entries still marked as writing.
            entry->setWriting(false);
            if (_enableAutoUpload) {
                entry->setSelected(true);
                // With another upload in progress, selecting the entry is enough: _uploadFinished
                // calls uploadLog, which then finds it.
                if (!uploading()) {
                    uploadLog();
                }
            }
        }
    }
    // From here on _mavlinkLogData discards packets that are still on their way.
    _logProcessor.reset();
    _setLogRunning(false);
}

bool MAVLinkLogManager::_createNewLog()
{
    _logProcessor.reset();
    if (_logDirectoryInvalid) {
        return false;
    }
    const uint vehicleId = _vehicle ? _vehicle->id() : 0;
    const QString path = MAVLinkLogProcessor::logFilePath(_logPath, vehicleId, QDateTime::currentDateTime());
    auto processor = std::make_unique<MAVLinkLogProcessor>();
    // The file is opened before an entry is made, so a failed open leaves nothing in the list. The
    // local processor is then destroyed by its unique_ptr.
    if (!processor->open(path)) {
        qCWarning(MAVLinkLogManagerLog) << "Could not create MAVLink log file:" << path;
        return false;
    }
    auto *entry = new MAVLinkLogFiles(this, path, true);
    // Marked as writing before it is inserted, so that the list does not show it as a finished
    // log.
    entry->setWriting(true);
    processor->setEntry(entry);
    _insertNewLog(entry);
    _logProcessor = std::move(processor);
    return true;
}

void MAVLinkLogManager::_vehicleMessage(const mavlink_message_t &message)
{
    // The handler covers two message types, and other ids are ignored here.
    if ((message.msgid != MAVLINK_MSG_ID_LOGGING_DATA) && (message.msgid != MAVLINK_MSG_ID_LOGGING_DATA_ACKED)) {
        return;
    }
    const bool acked = (message.msgid == MAVLINK_MSG_ID_LOGGING_DATA_ACKED);
    mavlink_logging_data_t logData{};
    if (acked) {
        mavlink_logging_data_acked_t ackedData{};
        mavlink_msg_logging_data_acked_decode(&message, &ackedData);
        // Both messages have the same fields, so the acknowledged form is copied into the plain
        // one and the rest of the method handles a single type. The assertion stops the build if
        // their sizes ever differ.
        static_assert(sizeof(ackedData) == sizeof(logData));
        memcpy(&logData, &ackedData, sizeof(logData));
    } else {
        mavlink_msg_logging_data_decode(&message, &logData);
    }
    // target_system is an 8-bit field, so the own id is capped at 255 for the comparison. A target
    // of 0 addresses every system, so such packets are accepted too.
    const uint gcsSystemId = qMin<uint>(MAVLinkProtocol::getSystemId(), 255);
    if ((logData.target_system != 0) && (logData.target_system != gcsSystemId)) {
        return;
    }

    // The acknowledgement goes out before the data is looked at, so duplicates and packets that
    // arrive with no log open are acknowledged as well.
    if (acked && _vehicle) {
        // The vehicle resends an acknowledged packet until it hears the acknowledgement.
        const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
        // Without a primary link no acknowledgement is sent, but the data is still processed.
        if (link) {
            mavlink_message_t ack;
            (void) mavlink_msg_logging_ack_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), link->mavlinkChannel(),
                                                     &ack, message.sysid, message.compid, logData.sequence);
            (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), ack);
        }
    }

    // The length comes from the packet and can claim more than the payload array holds, for
    // instance 255, so it is capped before the bytes are copied.
    const int length = qMin<int>(logData.length, MAVLinkLogProcessor::maxPacketData);
    _mavlinkLogData(logData.sequence, logData.first_message_offset, QByteArray(reinterpret_cast<const char *>(logData.data), length));
}

void MAVLinkLogManager::_mavlinkLogData(uint16_t sequence, uint8_t firstMessage, const QByteArray &data)
{
    // Packets are dropped when no log is open, when the file has been removed from disk in the
    // meantime, or when its entry is gone.
    if (!_logProcessor || !QFile::exists(_logProcessor->fileName()) || !_logProcessor->entry()) {
        qCDebug(MAVLinkLogManagerLog) << "MAVLink log data received when not expected.";
        return;
    }
    // A failure means a write error or a first packet too short for the log header. Either one
    // ends the recording, and the vehicle is told to stop streaming.
    if (!_logProcessor->processStreamData(sequence, firstMessage, data)) {
        qCWarning(MAVLinkLogManagerLog) << "Error writing MAVLink log file:" << _logProcessor->fileName();
        if (MAVLinkLogFiles *entry = _logProcessor->entry()) {
            entry->setWriting(false);
        }
        // Destroying the processor closes the file. What was written so far stays on disk and in
        // the list.
        _logProcessor.reset();
        _logRunning = false;
        _sendLoggingCommand(commandLoggingStop);
        emit logRunningChanged();
    }
}

void MAVLinkLogManager::_armedChanged(bool armed)
{
    if (!_vehicle || !_vehicle->px4Firmware()) {
        return;
    }
    if (armed) {
        // Arming starts a log just when auto start is on.
        if (_enableAutoStart) {
            startLogging();
        }
    } else if (_logRunning && _enableAutoStart) {
        stopLogging();
    }
}

void MAVLinkLogManager::_mavCommandResult(uint vehicleId, int component, int command, int result, int failureCode)
{
    Q_UNUSED(vehicleId);
    Q_UNUSED(component);
    Q_UNUSED(failureCode);
    // Results of other commands and accepted logging commands need no handling; what follows deals
    // with a start or stop that did not succeed.
    if (((command != commandLoggingStart) && (command != commandLoggingStop)) || (result == MAV_RESULT_ACCEPTED)) {
        return;
    }
    if (command == commandLoggingStop) {
        qCWarning(MAVLinkLogManagerLog) << "Stop MAVLink log command failed.";
    } else {
        if (result == MAV_RESULT_DENIED) {
            // A denial turns logging off for the lifetime of this manager, since the flag is
            // cleared nowhere but in the constructor. Other failures leave it alone, so the user
            // can try again.
            _loggingDisabled = true;
            emit canStartLogChanged();
            qCWarning(MAVLinkLogManagerLog) << "Start MAVLink log command denied.";
        } else {
            qCWarning(MAVLinkLogManagerLog) << "Start MAVLink log command failed:" << result;
        }
        // The file was created before the command was sent, so after a refused start it is removed
        // along with its entry.
        if (_logProcessor) {
            _logProcessor->close();
            MAVLinkLogFiles *entry = _logProcessor->entry();
            _logProcessor.reset();
            if (entry) {
                // Cleared first, because _deleteLog keeps the file of an entry that is still
                // marked as writing.
                entry->setWriting(false);
                _deleteLog(entry);
            }
        }
    }
    _logRunning = false;
    emit logRunningChanged();
}

bool MAVLinkLogManager::_sendLog(const QString &logFile)
{
    // Works on a copy, so the default text goes into the form without changing the user's setting.
    QString description = _description;
    if (description.isEmpty()) {
        qCWarning(MAVLinkLogManagerLog) << "Log description missing. Using defaults.";
        description = QLatin1String(defaultDescription);
    }
    // These checks run before anything is allocated, so returning early leaves nothing to release.
    if (_emailAddress.isEmpty()) {
        qCWarning(MAVLinkLogManagerLog) << "User email missing.";
        return false;
    }
    if (_uploadURL.isEmpty()) {
        qCWarning(MAVLinkLogManagerLog) << "Upload URL missing.";
        return false;
    }
    if (!QFile::exists(logFile)) {
        qCWarning(MAVLinkLogManagerLog) << "Log file missing:" << logFile;
        return false;
    }
    auto *file = new QFile(logFile);
    if (!file->open(QIODevice::ReadOnly)) {
        qCWarning(MAVLinkLogManagerLog) << "Could not open log file:" << logFile;
        // The file has no parent yet, so it must be deleted by hand on this path.
        delete file;
        return false;
    }

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multiPart->append(textPart(QStringLiteral("email"), _emailAddress));
    multiPart->append(textPart(QStringLiteral("description"), description));
    multiPart->append(textPart(QStringLiteral("source"), QStringLiteral("Aerivon")));
    multiPart->append(textPart(QStringLiteral("version"), QCoreApplication::applicationVersion()));
    multiPart->append(textPart(QStringLiteral("type"), QStringLiteral("flightreport")));
    multiPart->append(textPart(QStringLiteral("windSpeed"), QString::number(_windSpeed)));
    multiPart->append(textPart(QStringLiteral("rating"), _rating));
    multiPart->append(textPart(QStringLiteral("public"), _publicLog ? QStringLiteral("true") : QStringLiteral("false")));
    multiPart->append(textPart(QStringLiteral("feedback"), _feedback.isEmpty() ? QStringLiteral("None Given") : _feedback));
    multiPart->append(textPart(QStringLiteral("videoUrl"), _videoURL.isEmpty() ? QStringLiteral("None") : _videoURL));

    QHttpPart logPart;
    logPart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    logPart.setHeader(QNetworkRequest::ContentDispositionHeader,
                      QStringLiteral("form-data; name=\"filearg\"; filename=\"%1\"").arg(QFileInfo(logFile).fileName()));
    // The body is read from the open file during the transfer, not loaded into memory, so the
    // QFile must stay open and alive until the reply has finished.
    logPart.setBodyDevice(file);
    multiPart->append(logPart);
    // Ownership forms a chain: the file belongs to the form and, below, the form to the reply.
    // Deleting the reply in _uploadFinished therefore frees all three.
    file->setParent(multiPart);

    // fromUserInput also accepts an address typed without its scheme.
    QNetworkRequest request(QUrl::fromUserInput(_uploadURL));
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = _networkManager->post(request, multiPart);
    multiPart->setParent(reply);
    (void) connect(reply, &QNetworkReply::finished, this, &MAVLinkLogManager::_uploadFinished);
    (void) connect(reply, &QNetworkReply::uploadProgress, this, &MAVLinkLogManager::_uploadProgress);
    (void) connect(this, &MAVLinkLogManager::abortUpload, reply, &QNetworkReply::abort);
    qCDebug(MAVLinkLogManagerLog) << "Log" << QFileInfo(logFile).baseName() << "Uploading." << file->size() << "bytes.";
    return true;
}

bool MAVLinkLogManager::_processUploadResponse(int http_code, const QByteArray &data)
{
    qCDebug(MAVLinkLogManagerLog) << "Uploaded response:" << QString::fromUtf8(data);
    // Listeners get the response body whatever the status code, and before succeed or failed is
    // emitted.
    emit readyRead(data);
    // Any code but 200 counts as a failure, even another 2xx such as 201.
    return http_code == 200;
}

void MAVLinkLogManager::_uploadFinished()
{
    // The reply is found through sender(), so this slot works when a signal of a reply invokes it
    // and returns at once when called directly.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        return;
    }
    (void) disconnect(this, &MAVLinkLogManager::abortUpload, reply, &QNetworkReply::abort);
    // With no HTTP response, as after a lost connection, the attribute is missing and toInt gives
    // 0, which is handled as a failure.
    const int httpCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->readAll();
    if (_processUploadResponse(httpCode, data)) {
        qCDebug(MAVLinkLogManagerLog) << "Log uploaded.";
        emit succeed();
        if (_currentLogfile) {
            if (_deleteAfterUpload) {
                MAVLinkLogFiles *uploaded = _currentLogfile;
                // Cleared first because _deleteLog refuses to delete the entry in _currentLogfile.
                _currentLogfile = nullptr;
                _deleteLog(uploaded);
            } else {
                _currentLogfile->setUploaded(true);
                // The marker is an empty file. Its existence is the whole message, and
                // MAVLinkLogFiles looks for it when the log is listed again.
                QFile marker(QDir(_logPath).filePath(_currentLogfile->name() + uploadedMarkerExtension()));
                if (marker.open(QIODevice::WriteOnly)) {
                    marker.close();
                }
            }
        }
    } else {
        qCWarning(MAVLinkLogManagerLog) << QStringLiteral("Log Upload Error: %1 status: %2").arg(reply->errorString()).arg(httpCode);
        emit failed();
    }
    // Deferred because this slot runs inside a signal of the reply.
    reply->deleteLater();
    // Goes on to the next selected entry after success and failure alike. A failed entry was
    // deselected when its upload began, so it is not retried until it is selected again.
    uploadLog();
}

void MAVLinkLogManager::_uploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    // A total of zero would mean dividing by zero. Otherwise 512 of 2048 bytes gives a progress of
    // 0.25.
    if (bytesTotal && _currentLogfile) {
        _currentLogfile->setProgress(static_cast<qreal>(bytesSent) / static_cast<qreal>(bytesTotal));
    }
    qCDebug(MAVLinkLogManagerLog) << bytesSent << "of" << bytesTotal;
}
