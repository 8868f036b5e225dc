#include "RunGuard.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QtDebug>

RunGuard::RunGuard(const QString &key)
    : _key(key)
    , _lockFilePath(lockDir() + QLatin1Char('/') + lockFileName(key))
    , _lockFile(std::make_unique<QLockFile>(_lockFilePath))
{
    // Never stale because of its age; a lock whose owner no longer runs is still taken over.
    _lockFile->setStaleLockTime(0);
}

RunGuard::~RunGuard() = default;

QString RunGuard::lockFileName(const QString &key)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray(key.toUtf8() + QByteArrayLiteral("_lock")), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("mox-") + QString::fromLatin1(digest) + QStringLiteral(".lock");
}

QString RunGuard::lockDir()
{
    // The per-user runtime folder (XDG_RUNTIME_DIR, mode 0700); the temporary folder only
    // when there is none.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    if (dir.isEmpty()) {
        dir = QDir::tempPath();
    }
    if (!QDir().mkpath(dir)) {
        qWarning() << "RunGuard: Failed to create lock directory:" << dir;
        return QString();
    }
    return dir;
}

bool RunGuard::tryAcquire()
{
    if (_lockFile->isLocked()) {
        return true;
    }
    return _lockFile->tryLock(0);
}
