/*
 * Gives QML the list of logs, the upload settings and the calls that record, upload, cancel and
 * delete. Uploading and deleting take no arguments: the caller first sets the selected flag on
 * entries of logFiles, and the methods work through those. Results come back as signals, since the
 * vehicle and the server answer later.
 */
#pragma once

// Records the ULog flight log that a PX4 vehicle streams over MAVLink (LOGGING_DATA and
// LOGGING_DATA_ACKED) into files in the "Logs" save folder, keeps the list of those files and
// uploads selected ones to a flight-log review service as an HTTP multipart form. Logging can
// start with arming and stop with disarming.

#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "MAVLinkLogFiles.h"
class MAVLinkLogProcessor;
class QNetworkAccessManager;
class QNetworkReply;
class QmlObjectListModel;
class Vehicle;
struct mavlink_message_t;

// The generated meta-object code needs the complete type for the logFiles property, while this
// header gets by with a forward declaration.
Q_MOC_INCLUDE("QmlObjectListModel.h")

MOX_DECLARE_LOGGING_CATEGORY(MAVLinkLogManagerLog)

class MAVLinkLogManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString emailAddress READ emailAddress WRITE setEmailAddress NOTIFY emailAddressChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QString uploadURL READ uploadURL WRITE setUploadURL NOTIFY uploadURLChanged)
    Q_PROPERTY(QString feedback READ feedback WRITE setFeedback NOTIFY feedbackChanged)
    Q_PROPERTY(QString videoURL READ videoURL WRITE setVideoURL NOTIFY videoURLChanged)
    Q_PROPERTY(bool enableAutoUpload READ enableAutoUpload WRITE setEnableAutoUpload NOTIFY enableAutoUploadChanged)
    Q_PROPERTY(bool enableAutoStart READ enableAutoStart WRITE setEnableAutoStart NOTIFY enableAutoStartChanged)
    Q_PROPERTY(bool deleteAfterUpload READ deleteAfterUpload WRITE setDeleteAfterUpload NOTIFY deleteAfterUploadChanged)
    Q_PROPERTY(bool publicLog READ publicLog WRITE setPublicLog NOTIFY publicLogChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    Q_PROPERTY(bool logRunning READ logRunning NOTIFY logRunningChanged)
    Q_PROPERTY(bool canStartLog READ canStartLog NOTIFY canStartLogChanged)
    Q_PROPERTY(QmlObjectListModel *logFiles READ logFiles NOTIFY logFilesChanged)
    Q_PROPERTY(int windSpeed READ windSpeed WRITE setWindSpeed NOTIFY windSpeedChanged)
    Q_PROPERTY(QString rating READ rating WRITE setRating NOTIFY ratingChanged)

public:
    /// directory: where logs are kept; empty takes the "Logs" folder of the save path.
    explicit MAVLinkLogManager(Vehicle *vehicle, const QString &directory = QString());
    // Must be defined in the .cpp file, where MAVLinkLogProcessor is a complete type, because the
    // unique_ptr member needs that to delete it.
    ~MAVLinkLogManager() override;

    static QString defaultUploadURL();
    // Replaces the log extension in the marker's name: "007-x.ulg" is marked by "007-x.uploaded".
    static QString uploadedMarkerExtension() { return QStringLiteral(".uploaded"); }
    static QString logExtension() { return QStringLiteral(".ulg"); }

    QString emailAddress() const { return _emailAddress; }
    QString description() const { return _description; }
    QString uploadURL() const { return _uploadURL; }
    QString feedback() const { return _feedback; }
    QString videoURL() const { return _videoURL; }
    bool enableAutoUpload() const { return _enableAutoUpload; }
    bool enableAutoStart() const { return _enableAutoStart; }
    bool deleteAfterUpload() const { return _deleteAfterUpload; }
    bool publicLog() const { return _publicLog; }
    // Derived from the pointer, so code that sets or clears _currentLogfile has to emit
    // uploadingChanged itself.
    bool uploading() const { return _currentLogfile != nullptr; }
    bool logRunning() const { return _logRunning; }
    // Tells whether the vehicle supports logging and has not denied it, not whether a log is
    // already running.
    bool canStartLog() const { return !_loggingDisabled; }
    QmlObjectListModel *logFiles() const { return _logFiles; }
    int windSpeed() const { return _windSpeed; }
    QString rating() const { return _rating; }
    QString logDirectory() const { return _logPath; }
    /// The file being written, for tests; empty when not logging.
    QString currentLogFile() const;

    void setEmailAddress(const QString &email);
    void setDescription(const QString &description);
    void setUploadURL(const QString &url);
    void setFeedback(const QString &feedback);
    void setVideoURL(const QString &url);
    void setEnableAutoUpload(bool enable);
    void setEnableAutoStart(bool enable);
    void setDeleteAfterUpload(bool enable);
    void setPublicLog(bool publicLog);
    void setWindSpeed(int speed);
    void setRating(const QString &rating);

    Q_INVOKABLE void uploadLog();
    Q_INVOKABLE void deleteLog();
    // Deselects the entries that wait and aborts the transfer in progress.
    Q_INVOKABLE void cancelUpload();
    Q_INVOKABLE void startLogging();
    Q_INVOKABLE void stopLogging();

signals:
    void emailAddressChanged();
    void descriptionChanged();
    void uploadURLChanged();
    void feedbackChanged();
    void enableAutoUploadChanged();
    void enableAutoStartChanged();
    void logFilesChanged();
    // Emitted by the entries through a signal-to-signal connection made in their constructor.
    void selectedCountChanged();
    void uploadingChanged();
    // Carries the body of the server's response, for failed uploads too.
    void readyRead(const QByteArray &data);
    void failed();
    void succeed();
    // Connected to the abort slot of the reply in progress and disconnected again when that reply
    // finishes.
    void abortUpload();
    void logRunningChanged();
    void canStartLogChanged();
    void deleteAfterUploadChanged();
    void windSpeedChanged();
    void ratingChanged();
    void videoURLChanged();
    void publicLogChanged();

private slots:
    void _uploadFinished();
    void _uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void _armedChanged(bool armed);
    void _mavCommandResult(uint vehicleId, int component, int command, int result, int failureCode);
    void _vehicleMessage(const mavlink_message_t &message);

private:
    /// One packet of the log stream, for the file being written.
    void _mavlinkLogData(uint16_t sequence, uint8_t firstMessage, const QByteArray &data);
    // True means the request was posted, not that the upload succeeded; the outcome arrives in
    // _uploadFinished.
    bool _sendLog(const QString &logFile);
    bool _processUploadResponse(int http_code, const QByteArray &data);
    // Opens a new file and lists its entry; returns false, with no entry added, when the folder or
    // the file cannot be used.
    bool _createNewLog();
    int _getFirstSelected() const;
    void _insertNewLog(MAVLinkLogFiles *newLog);
    // Removes the log file, its marker and its entry, or just deselects an entry that is in use.
    void _deleteLog(MAVLinkLogFiles *log);
    QString _makeFilename(const QString &baseName) const;
    void _sendLoggingCommand(int command);
    void _setLogRunning(bool running);
    void _readSettings();
    void _writeSetting(const char *key, const QVariant &value);

    // Becomes null by itself when the vehicle is destroyed, hence the checks before use.
    QPointer<Vehicle> _vehicle;
    QNetworkAccessManager *_networkManager = nullptr;
    QmlObjectListModel *_logFiles = nullptr;
    QString _logPath;
    // Set when the log folder could not be created; _createNewLog then refuses to open a file.
    bool _logDirectoryInvalid = false;
    // Starts true, is cleared for a PX4 vehicle and is set again when the vehicle denies the start
    // command.
    bool _loggingDisabled = true;
    bool _logRunning = false;
    // Exists while a log is being recorded; null means that incoming log data is discarded.
    std::unique_ptr<MAVLinkLogProcessor> _logProcessor;
    // The entry being uploaded, or null. It also turns null if that entry is destroyed.
    QPointer<MAVLinkLogFiles> _currentLogfile;

    QString _emailAddress;
    QString _description;
    QString _uploadURL;
    QString _videoURL;
    // Sent with uploads but not stored between sessions.
    QString _feedback;
    QString _rating;
    bool _enableAutoUpload = true;
    bool _enableAutoStart = false;
    bool _deleteAfterUpload = false;
    bool _publicLog = true;
    int _windSpeed = -1;
};
