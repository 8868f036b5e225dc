/*
 * Offers the vehicle's FTP client to QML as read-only properties with change signals, while
 * invokable calls start or cancel work. The four operation flags are derived from one stored
 * value, so no two of them can be true together. Results come in through private slots whose
 * parameters match the signals FTPManager emits, where an empty error text means success.
 * Extraction has its own flag, progress and completion signal, apart from those of the vehicle
 * operation.
 */
#pragma once

// The file browser's view of one vehicle's MAVLink FTP client: list a folder on the vehicle,
// download, upload and remove files, follow the one running operation and its progress, and keep
// the last error. A downloaded archive can be looked into (archiveModel) and extracted on the
// station in the background. Created from QML; it binds to the vehicle that is active when it is
// made.

#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

class FTPManager;
class MOXArchiveModel;
class MOXCompressionJob;
class Vehicle;

// moc needs the full class to register the type of a pointer property, and MOXArchiveModel is only
// forward declared here.
Q_MOC_INCLUDE("MOXArchiveModel.h")

MOX_DECLARE_LOGGING_CATEGORY(FTPControllerLog)

class FTPController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool listInProgress READ listInProgress NOTIFY activeOperationChanged)
    Q_PROPERTY(bool downloadInProgress READ downloadInProgress NOTIFY activeOperationChanged)
    Q_PROPERTY(bool uploadInProgress READ uploadInProgress NOTIFY activeOperationChanged)
    Q_PROPERTY(bool deleteInProgress READ deleteInProgress NOTIFY activeOperationChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY currentPathChanged)
    Q_PROPERTY(QStringList directoryEntries READ directoryEntries NOTIFY directoryEntriesChanged)
    Q_PROPERTY(QString lastDownloadFile READ lastDownloadFile NOTIFY lastDownloadFileChanged)
    Q_PROPERTY(bool lastDownloadIsArchive READ lastDownloadIsArchive NOTIFY lastDownloadFileChanged)
    Q_PROPERTY(QString lastUploadTarget READ lastUploadTarget NOTIFY lastUploadTargetChanged)
    Q_PROPERTY(bool extracting READ extracting NOTIFY extractingChanged)
    Q_PROPERTY(float extractionProgress READ extractionProgress NOTIFY extractionProgressChanged)
    Q_PROPERTY(MOXArchiveModel *archiveModel READ archiveModel CONSTANT)

public:
    // None stands for no running vehicle operation. Extraction has no value here, so it does not
    // show in the flags derived from this type.
    enum class Operation { None, List, Download, Upload, Delete };

    /// Binds to the active vehicle (or the one given, for tests).
    explicit FTPController(QObject *parent = nullptr);
    FTPController(Vehicle *vehicle, QObject *parent);

    // Kept as its own flag and not computed from _operation; the two are announced by separate
    // signals, busyChanged and activeOperationChanged.
    bool busy() const { return _busy; }
    bool listInProgress() const { return _operation == Operation::List; }
    bool downloadInProgress() const { return _operation == Operation::Download; }
    bool uploadInProgress() const { return _operation == Operation::Upload; }
    bool deleteInProgress() const { return _operation == Operation::Delete; }
    float progress() const { return _progress; }
    QString errorString() const { return _errorString; }
    QString currentPath() const { return _currentPath; }
    QStringList directoryEntries() const { return _directoryEntries; }
    QString lastDownloadFile() const { return _lastDownloadFile; }
    // Shares lastDownloadFileChanged with lastDownloadFile, so both fields have to hold their new
    // values before that signal is emitted; a binding could otherwise read a mix of the old and
    // the new download.
    bool lastDownloadIsArchive() const { return _lastDownloadIsArchive; }
    QString lastUploadTarget() const { return _lastUploadTarget; }
    bool extracting() const { return _extracting; }
    float extractionProgress() const { return _extractionProgress; }
    // The property is CONSTANT, so QML may read the pointer once and keep it: the model object has
    // to stay the same for the controller's lifetime, and only its contents may change.
    MOXArchiveModel *archiveModel() const { return _archiveModel; }

    // In FTPManager a component id of 0 stands for MAV_COMP_ID_AUTOPILOT1, whose value is 1, the
    // same as this default.
    Q_INVOKABLE bool listDirectory(const QString &uri, int componentId = 1);
    Q_INVOKABLE bool downloadFile(const QString &uri, const QString &localDir, const QString &fileName = QString(), int componentId = 1);
    Q_INVOKABLE bool uploadFile(const QString &localFile, const QString &uri, int componentId = 1);
    Q_INVOKABLE bool deleteFile(const QString &uri, int componentId = 1);
    Q_INVOKABLE void cancelActiveOperation();

    /// Lists a local archive's entries in archiveModel.
    Q_INVOKABLE bool browseArchive(const QString &archivePath);
    /// Extracts a local archive in the background; an empty outputDir means the archive's folder.
    Q_INVOKABLE bool extractArchive(const QString &archivePath, const QString &outputDir = QString());
    Q_INVOKABLE void cancelExtraction();

signals:
    void busyChanged();
    void activeOperationChanged();
    void progressChanged();
    void errorStringChanged();
    void currentPathChanged();
    void directoryEntriesChanged();
    void lastDownloadFileChanged();
    void lastUploadTargetChanged();
    void extractingChanged();
    void extractionProgressChanged();
    void downloadComplete(const QString &filePath, const QString &error);
    void uploadComplete(const QString &remotePath, const QString &error);
    void deleteComplete(const QString &remotePath, const QString &error);
    void extractionComplete(const QString &outputDir, const QString &error);

private slots:
    void _handleDownloadComplete(const QString &filePath, const QString &error);
    void _handleUploadComplete(const QString &remotePath, const QString &error);
    void _handleDirectoryComplete(const QStringList &entries, const QString &error);
    void _handleDeleteComplete(const QString &remotePath, const QString &error);
    void _handleCommandProgress(float value);
    // Takes a double while the property and its field are float, so the value has to be narrowed
    // before QML sees it.
    void _handleExtractionProgress(double progress);
    void _handleExtractionFinished(bool success);

private:
    static uint8_t _componentId(int componentId);
    bool _refuseWhileBusy();
    void _begin(Operation operation, bool resetProgress);
    void _reset();
    void _setBusy(bool busy);
    void _setErrorString(const QString &error);
    void _setProgress(float progress);

    // QPointer turns null when the vehicle is destroyed, so a controller that QML keeps longer
    // holds no dangling pointer; code that uses it has to test for null first.
    QPointer<Vehicle> _vehicle;
    // FTPManager is a QObject child of its vehicle and is destroyed with it, hence a guarded
    // pointer here too.
    QPointer<FTPManager> _ftp;
    Operation _operation = Operation::None;
    bool _busy = false;
    float _progress = 0.0f;
    QString _errorString;
    QString _currentPath;
    QStringList _directoryEntries;
    QString _lastDownloadFile;
    bool _lastDownloadIsArchive = false;
    QString _lastUploadTarget;
    bool _extracting = false;
    float _extractionProgress = 0.0f;
    QString _extractionOutputDir;
    MOXArchiveModel *_archiveModel = nullptr;
    MOXCompressionJob *_extractionJob = nullptr;
};
