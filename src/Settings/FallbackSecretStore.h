#pragma once

#include <QtCore/QPointer>

#include "SecretStore.h"

/// The keyring first and, where none runs, a fallback store (an owner-only file). A secret found
/// in the fallback while the keyring is there is moved into the keyring and removed from the
/// fallback; a secret written to the keyring is removed from the fallback. usingFallback tells
/// where the last answer came from.
class FallbackSecretStore : public SecretStore
{
    Q_OBJECT

public:
    /// Takes ownership of both stores.
    FallbackSecretStore(SecretStore *primary, SecretStore *fallback, QObject *parent = nullptr);

    bool usingFallback() const { return _usingFallback; }

    void read(const QString &key, ReadCallback done) override;
    void write(const QString &key, const QString &secret, DoneCallback done) override;
    void remove(const QString &key, DoneCallback done) override;

signals:
    void usingFallbackChanged();

private:
    static bool primaryMissing(Result result) { return (result == Result::Unavailable) || (result == Result::Failed); }
    void _setUsingFallback(bool usingFallback);
    void _moveIntoPrimary(const QString &key, const QString &secret);

    SecretStore *_primary = nullptr;
    SecretStore *_fallback = nullptr;
    bool _usingFallback = false;
};
