#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXFileDialogControllerLog)

/// Native side of the shared file dialog: lists the files of a folder by name filters, builds a
/// full file name with the right extension, tests and deletes files, and converts between URLs
/// and local paths. Stateless QML singleton. The members that only mobile platforms implement
/// are present with their desktop behaviour.
class MOXFileDialogController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MOXFileDialogController(QObject *parent = nullptr);
    ~MOXFileDialogController() override;

    /// Names (without folder) of the regular files of the folder that match any of the
    /// wildcard filters (case-insensitive), sorted by name.
    Q_INVOKABLE QStringList getFiles(const QString &directoryPath, const QStringList &nameFilters);
    /// Folder + "/" + file name; when the name does not end with the extension of one of the
    /// "*.ext" filters, the first such extension is appended.
    Q_INVOKABLE QString fullyQualifiedFilename(const QString &directoryPath, const QString &filename, const QStringList &nameFilters);
    Q_INVOKABLE QString fullyQualifiedFilename(const QString &directoryPath, const QString &filename);
    Q_INVOKABLE bool fileExists(const QString &filename);
    /// True when the path names an existing folder.
    Q_INVOKABLE bool folderExists(const QString &path);
    /// Names of the folders inside the folder (hidden ones left out), sorted by name.
    Q_INVOKABLE QStringList getFolders(const QString &directoryPath);
    /// The folder holding `path` ("/" stays "/").
    Q_INVOKABLE QString parentFolder(const QString &path);
    /// What a name typed into the file dialog names: an absolute name (or one starting with
    /// "~/") as it is, any other inside `directoryPath`; "." and ".." resolved.
    Q_INVOKABLE QString resolvedPath(const QString &directoryPath, const QString &typedName);
    /// Removes the file; a failure is ignored.
    Q_INVOKABLE void deleteFile(const QString &filename);
    Q_INVOKABLE QString urlToLocalFile(const QUrl &url);
    Q_INVOKABLE QUrl localFileToUrl(const QString &localFile);
    Q_INVOKABLE QString fullFolderPathToShortMobilePath(const QString &fullFolderPath);
    Q_INVOKABLE void importFromNativePicker();
    /// Empty when the QML source (or the "qrc:/" file it names) compiles in the engine this
    /// singleton belongs to, else the engine's errors. The file dialog checks its implementation this way before opening it:
    /// Qt's own dialog crashes when opened with an implementation that failed to load (a QML
    /// module it imports is not installed). The answer for a source is kept.
    Q_INVOKABLE QString componentProblem(const QString &qmlSource);
    Q_INVOKABLE bool testHookArmed() { return false; }
    Q_INVOKABLE QString takeTestNextFile() { return QString(); }

signals:
    void fileImported(const QString &filePath);
    void importFailed(const QString &errorMessage);

private:
    QHash<QString, QString> _componentProblems;
};
