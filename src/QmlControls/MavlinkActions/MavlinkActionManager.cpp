/*
 * Keeps a list of action objects in step with the file that a fact names. Setting the fact, or a
 * change of its value, runs _loadActionsFile, which empties the list, resolves the name, reads the
 * definitions and builds an object from each. Every way out of a load goes through _setLoadError,
 * so loadError always describes the latest attempt: empty after success, and also when no file is
 * named or found.
 */
#include "MavlinkActionManager.h"

#include "AppSettings.h"
#include "Fact.h"
#include "JsonParsing.h"
#include "MOXAppMessage.h"
#include "MavlinkAction.h"
#include "MavlinkActionFile.h"
#include "QmlObjectListModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

MOX_LOGGING_CATEGORY(MavlinkActionManagerLog, "QMLControls.MavlinkActionManager")

MavlinkActionManager::MavlinkActionManager(QObject *parent)
    : QObject(parent)
    , _actions(new QmlObjectListModel(this))
{
}

MavlinkActionManager::MavlinkActionManager(Fact *actionFileNameFact, QObject *parent)
    : MavlinkActionManager(parent)
{
    setActionFileNameFact(actionFileNameFact);
}

void MavlinkActionManager::setActionFileNameFact(Fact *fact)
{
    // A null fact changes nothing: the earlier fact stays connected and its actions stay listed.
    if (!fact) {
        qCWarning(MavlinkActionManagerLog) << "Ignoring an empty action file name fact";
        return;
    }
    // Only the current fact names the file: an earlier one no longer reloads the list.
    if (_actionFileNameFact) {
        (void) disconnect(_actionFileNameFact, &Fact::rawValueChanged, this, &MavlinkActionManager::_loadActionsFile);
    }
    // Must be set before the load below, which takes the file name from this member.
    _actionFileNameFact = fact;
    emit actionFileNameFactChanged();
    (void) connect(fact, &Fact::rawValueChanged, this, &MavlinkActionManager::_loadActionsFile);
    // The signal only tells of later changes, so the value the fact already holds is loaded here.
    _loadActionsFile();
}

QString MavlinkActionManager::resolveFileName(const QString &fileName)
{
    if (QFileInfo(fileName).isAbsolute()) {
        return fileName;
    }
    // A relative name such as "a.json" becomes "a.json" inside this folder; without a folder the
    // result is empty, which the loader treats like a missing file.
    const QString folder = AppSettings::savePathSubdirectory(QStringLiteral("MavlinkActions"));
    return folder.isEmpty() ? QString() : QDir(folder).absoluteFilePath(fileName);
}

void MavlinkActionManager::_setLoadError(const QString &message)
{
    // Only the notification depends on a change: the same fault met on two loads in a row emits
    // loadErrorChanged once but shows the message twice.
    if (message != _loadError) {
        _loadError = message;
        emit loadErrorChanged();
    }
    if (!message.isEmpty()) {
        qCWarning(MavlinkActionManagerLog) << message;
        MOX::showAppMessage(message);
    }
}

void MavlinkActionManager::_loadActionsFile()
{
    // Emptied before anything can fail, so no early return leaves the actions of the previous file
    // on show.
    _actions->clearAndDeleteContents();

    // The pointer is a QPointer, so a fact destroyed meanwhile reads as an empty name.
    const QString name = _actionFileNameFact ? _actionFileNameFact->rawValue().toString() : QString();
    if (name.isEmpty()) {
        _setLoadError(QString());
        return;
    }
    const QString path = resolveFileName(name);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        qCDebug(MavlinkActionManagerLog) << "No custom actions file" << name;
        _setLoadError(QString());
        return;
    }

    int version = 0;
    QString readerError;
    const QJsonObject root = JsonParsing::openJsonFile(path, QLatin1String(MavlinkActionFile::fileType), version, readerError);
    // An empty root without an error is let through; readActions then rejects it for its missing
    // "actions" array.
    if (root.isEmpty() && !readerError.isEmpty()) {
        _setLoadError(QCoreApplication::translate("MavlinkActionManager", "Failed to load custom actions file: `%1` error: `%2`")
                          .arg(QFileInfo(path).absoluteFilePath(), readerError));
        return;
    }

    QList<MavlinkActionDefinition> definitions;
    QString formatError;
    if (!MavlinkActionFile::readActions(root, definitions, formatError)) {
        _setLoadError(formatError);
        return;
    }

    QList<QObject *> created;
    created.reserve(definitions.size());
    for (const MavlinkActionDefinition &definition : std::as_const(definitions)) {
        auto *action = new MavlinkAction(definition, this);
        // The manager owns the actions, as their parent and through the list it clears on the next
        // load; the QML engine must not garbage-collect them.
        QQmlEngine::setObjectOwnership(action, QQmlEngine::CppOwnership);
        created.append(action);
    }
    _actions->append(created);
    _setLoadError(QString());
    qCDebug(MavlinkActionManagerLog) << "Loaded" << created.size() << "custom actions from" << path;
}
