/*
 * Answers the file dialog's questions about folders, names and URLs through Qt's file classes, and
 * checks whether a piece of QML can be loaded. The path methods work on text and return new
 * strings, so a resulting path need not exist. The one state kept between calls is the table of
 * component check results, which grows by one entry per source that could be checked.
 */
#include "MOXFileDialogController.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

MOX_LOGGING_CATEGORY(MOXFileDialogControllerLog, "QMLControls.MOXFileDialogController")

MOXFileDialogController::MOXFileDialogController(QObject *parent)
    : QObject(parent)
{
}

MOXFileDialogController::~MOXFileDialogController() = default;

QStringList MOXFileDialogController::getFiles(const QString &directoryPath, const QStringList &nameFilters)
{
    qCDebug(MOXFileDialogControllerLog) << "getFiles" << directoryPath << nameFilters;
    const QDir directory(directoryPath);
    const QFileInfoList entries = directory.entryInfoList(nameFilters, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QStringList files;
    files.reserve(entries.size());
    for (const QFileInfo &entry : entries) {
        qCDebug(MOXFileDialogControllerLog) << "getFiles found" << entry.fileName();
        files.append(entry.fileName());
    }
    return files;
}

// Takes the first "*.ext" filter as the default extension and appends it when the name ends with
// none of those listed. With "*.plan" and "*.json", "survey" becomes "survey.plan" while
// "survey.json" stays. A "*.*" filter is skipped, so next to "*.plan" it does not stop ".plan"
// from being added.
QString MOXFileDialogController::fullyQualifiedFilename(const QString &directoryPath, const QString &filename, const QStringList &nameFilters)
{
    QString name = filename;
    if (!nameFilters.isEmpty()) {
        QString firstExtension;
        bool matched = false;
        for (const QString &filter : nameFilters) {
            if (filter.startsWith(QLatin1String("*."))) {
                const QString extension = filter.mid(2);
                if (extension == QLatin1String("*")) {
                    continue;
                }
                if (firstExtension.isEmpty()) {
                    firstExtension = extension;
                }
                if (filename.endsWith(extension)) {
                    matched = true;
                    break;
                }
            } else if (filter != QLatin1String("*")) {
                qCWarning(MOXFileDialogControllerLog) << "unsupported name filter format" << filter;
            }
        }
        // Only "*" and "*.*" filters name no extension: the name stays as typed rather than
        // getting a lone dot.
        if (!matched && !firstExtension.isEmpty()) {
            // Both arguments go into one arg() call, so a "%1" or "%2" typed in the file name is
            // not replaced in turn.
            name = QStringLiteral("%1.%2").arg(filename, firstExtension);
        }
    }
    return directoryPath + QLatin1Char('/') + name;
}

QString MOXFileDialogController::fullyQualifiedFilename(const QString &directoryPath, const QString &filename)
{
    return fullyQualifiedFilename(directoryPath, filename, QStringList());
}

bool MOXFileDialogController::fileExists(const QString &filename)
{
    return QFile::exists(filename);
}

bool MOXFileDialogController::folderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QStringList MOXFileDialogController::getFolders(const QString &directoryPath)
{
    // QDir takes an empty path as the working directory, whose folders would be listed here
    // without this check.
    if (directoryPath.isEmpty()) {
        return {};
    }
    return QDir(directoryPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

QString MOXFileDialogController::parentFolder(const QString &path)
{
    // Cleaning drops a trailing slash, without which path() would return the same folder:
    // "/data/plans/" becomes "/data/plans", whose parent is "/data". An empty path or a root comes
    // back as it is, so repeated calls stop there.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (clean.isEmpty() || QDir(clean).isRoot()) {
        return clean;
    }
    return QFileInfo(clean).path();
}

// Works on text alone and does not check that the result exists. In "/data/plans", the typed name
// "../a.plan" gives "/data/a.plan". A blank name gives a null string.
QString MOXFileDialogController::resolvedPath(const QString &directoryPath, const QString &typedName)
{
    QString name = QDir::fromNativeSeparators(typedName.trimmed());
    if (name.isEmpty()) {
        return QString();
    }
    if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/"))) {
        // mid(1) keeps the slash after the tilde, so "~/plans" becomes the home path plus
        // "/plans". A name such as "~old" does not get here and counts as an ordinary file name.
        name = QDir::homePath() + name.mid(1);
    }
    if (QDir::isAbsolutePath(name)) {
        return QDir::cleanPath(name);
    }
    return QDir::cleanPath(QDir(directoryPath).absoluteFilePath(name));
}

void MOXFileDialogController::deleteFile(const QString &filename)
{
    (void)QFile::remove(filename);
}

QString MOXFileDialogController::urlToLocalFile(const QUrl &url)
{
    // A URL of another scheme has no local path, so its full text is returned instead of an empty
    // string.
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

QUrl MOXFileDialogController::localFileToUrl(const QString &localFile)
{
    return localFile.isEmpty() ? QUrl() : QUrl::fromLocalFile(localFile);
}

QString MOXFileDialogController::fullFolderPathToShortMobilePath(const QString &fullFolderPath)
{
    qCWarning(MOXFileDialogControllerLog) << Q_FUNC_INFO << "should only be used in mobile builds";
    return fullFolderPath;
}

void MOXFileDialogController::importFromNativePicker()
{
    qCWarning(MOXFileDialogControllerLog) << Q_FUNC_INFO << "only supported on Android";
}

QString MOXFileDialogController::componentProblem(const QString &qmlSource)
{
    // Looked up with constFind() because an empty stored string is a real answer, "no problem",
    // and must be told apart from a source not yet checked.
    const auto known = _componentProblems.constFind(qmlSource);
    if (known != _componentProblems.cend()) {
        return known.value();
    }
    // The engine is null when this object was not created by QML or otherwise tied to an engine.
    // The empty answer is then not stored, so a later call can still check.
    QQmlEngine *engine = qmlEngine(this);
    if (!engine) {
        qCWarning(MOXFileDialogControllerLog) << "componentProblem: no QML engine to check with";
        return QString();
    }
    QQmlComponent component(engine);
    // Dropping the first three characters turns "qrc:/x" into ":/x", the form in which QFile finds
    // resources.
    if (qmlSource.startsWith(QLatin1String("qrc:/"))) {
        // A file of a module's resources, loaded the way the module loads it (with the engine's
        // file selectors). Another version of the module may keep it elsewhere: not checkable.
        if (!QFile::exists(qmlSource.mid(3))) {
            qCDebug(MOXFileDialogControllerLog) << "componentProblem: no such file to check" << qmlSource;
            return QString();
        }
        component.loadUrl(QUrl(qmlSource), QQmlComponent::PreferSynchronous);
    } else {
        component.setData(qmlSource.toUtf8(), QUrl());
    }
    // Still loading means neither success nor error is known yet, so nothing is stored and the
    // next call tries again.
    if (component.isLoading()) {
        return QString();
    }
    QString problem;
    if (component.isError()) {
        problem = component.errorString().trimmed();
        qCWarning(MOXFileDialogControllerLog) << "component cannot be created:" << problem;
    }
    // Kept for the life of this object: a QML module installed later does not change the answer
    // for a source already checked.
    _componentProblems.insert(qmlSource, problem);
    return problem;
}
