#pragma once

#include <QtCore/QJsonObject>

#include "SecretStore.h"

/// Secrets in one JSON file that only the owner may read or write, for where no keyring service
/// runs (a headless session). The file is rewritten atomically and is created with owner-only
/// rights before it holds anything; a file that others can read is tightened when it is written.
class OwnerOnlyFileSecretStore : public SecretStore
{
    Q_OBJECT

public:
    explicit OwnerOnlyFileSecretStore(const QString &path, QObject *parent = nullptr);

    /// Next to the settings file of the application.
    static QString defaultPath();

    QString path() const { return _path; }

    void read(const QString &key, ReadCallback done) override;
    void write(const QString &key, const QString &secret, DoneCallback done) override;
    void remove(const QString &key, DoneCallback done) override;

private:
    QJsonObject _load() const;
    bool _save(const QJsonObject &secrets) const;
    void _answerLater(std::function<void()> answer);

    QString _path;
};
