/*
 * Keeps secrets as string values in one JSON object on disk. Every operation loads the whole file,
 * and a change writes the whole object back through a temporary file. The file work is done at
 * once, inside the call, while the answer is delivered later from the event loop.
 */
#include "OwnerOnlyFileSecretStore.h"

#include "MOXLoggingCategory.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QSaveFile>
#include <QtCore/QSettings>
#include <QtCore/QTimer>

MOX_LOGGING_CATEGORY(OwnerOnlyFileSecretStoreLog, "Settings.OwnerOnlyFileSecretStore")

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

OwnerOnlyFileSecretStore::OwnerOnlyFileSecretStore(const QString &path, QObject *parent)
    : SecretStore(parent)
    , _path(path)
{
}

QString OwnerOnlyFileSecretStore::defaultPath()
{
    // Built from the settings file name with only its last suffix dropped: app.ini gives
    // app.secrets.json, and my.app.ini gives my.app.secrets.json.
    const QFileInfo settingsFile(QSettings().fileName());
    return settingsFile.absoluteDir().filePath(settingsFile.completeBaseName() + QStringLiteral(".secrets.json"));
}

void OwnerOnlyFileSecretStore::_answerLater(std::function<void()> answer)
{
    // A zero timer runs the answer after control returns to the event loop, so a callback never
    // fires inside read, write or remove. With this object as context, pending answers are dropped
    // if the store is destroyed first.
    QTimer::singleShot(0, this, std::move(answer));
}

QJsonObject OwnerOnlyFileSecretStore::_load() const
{
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file counts as an empty store: read answers NotFound, and the first write
        // starts a new object.
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool OwnerOnlyFileSecretStore::_save(const QJsonObject &secrets) const
{
    if (!QDir().mkpath(QFileInfo(_path).absolutePath())) {
        qCWarning(OwnerOnlyFileSecretStoreLog) << "Cannot create the folder of" << _path;
        return false;
    }
    // Content goes to a temporary file that replaces the real one only on commit, so a failed save
    // leaves the previous secrets in place.
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(OwnerOnlyFileSecretStoreLog) << "Cannot write" << _path << ':' << file.errorString();
        return false;
    }
    // The temporary file gets owner-only rights before the first secret byte goes into it.
    if (!file.setPermissions(kOwnerOnly)) {
        qCWarning(OwnerOnlyFileSecretStoreLog) << "Cannot restrict the rights of" << _path;
        file.cancelWriting();
        return false;
    }
    // The result needs no check here, because commit() fails if an earlier write failed.
    file.write(QJsonDocument(secrets).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        qCWarning(OwnerOnlyFileSecretStoreLog) << "Cannot write" << _path << ':' << file.errorString();
        return false;
    }
    // Applies the rights to the final path as well; if that fails, the save is reported as failed.
    return QFile::setPermissions(_path, kOwnerOnly);
}

void OwnerOnlyFileSecretStore::read(const QString &key, ReadCallback done)
{
    // The value is taken now and only its delivery waits, so a write that follows right away does
    // not change this answer.
    const QJsonValue value = _load().value(key);
    _answerLater([done, value]() {
        if (value.isString()) {
            done(Result::Ok, value.toString());
        } else {
            done(Result::NotFound, QString());
        }
    });
}

void OwnerOnlyFileSecretStore::write(const QString &key, const QString &secret, DoneCallback done)
{
    QJsonObject secrets = _load();
    // Replaces an existing secret under the same key and keeps the others.
    secrets.insert(key, secret);
    const Result result = _save(secrets) ? Result::Ok : Result::Failed;
    _answerLater([done, result]() { done(result); });
}

void OwnerOnlyFileSecretStore::remove(const QString &key, DoneCallback done)
{
    QJsonObject secrets = _load();
    // Removing a key that is not there counts as success and does not touch the file.
    Result result = Result::Ok;
    if (secrets.contains(key)) {
        secrets.remove(key);
        // The file goes away with the last secret instead of staying behind as an empty object.
        if (secrets.isEmpty()) {
            result = (!QFile::exists(_path) || QFile::remove(_path)) ? Result::Ok : Result::Failed;
        } else {
            result = _save(secrets) ? Result::Ok : Result::Failed;
        }
    }
    _answerLater([done, result]() { done(result); });
}
