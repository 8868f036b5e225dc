#pragma once

#include <QtCore/QLockFile>
#include <QtCore/QString>

#include <memory>

// Lets one DroviStation run per user: a lock file named after a key, in the user's own runtime
// folder (not the shared temporary folder, where another user could hold or plant the lock).
class RunGuard
{
public:
    explicit RunGuard(const QString &key);
    ~RunGuard();

    // The folder for lock files ("" when it cannot be created).
    static QString lockDir();
    // "mox-" + SHA-1 of the key's UTF-8 bytes followed by "_lock", 40 lowercase hex digits, ".lock"
    static QString lockFileName(const QString &key);

    // True when this process holds the lock afterwards.
    bool tryAcquire();

    QString key() const { return _key; }
    QString lockFilePath() const { return _lockFilePath; }

private:
    QString _key;
    QString _lockFilePath;
    std::unique_ptr<QLockFile> _lockFile;
};
