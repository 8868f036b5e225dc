#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

/// Where secrets (passwords of remote services) are kept outside the settings file: the desktop
/// keyring, or a stand-in. Every operation answers once, through its callback, on the thread
/// that asked; the callback is not called after the store is gone.
class SecretStore : public QObject
{
    Q_OBJECT

public:
    enum class Result {
        Ok,
        NotFound,     ///< nothing is stored under the key
        Unavailable,  ///< no keyring service runs here
        Failed,       ///< the keyring refused or broke
    };

    using ReadCallback = std::function<void(Result, const QString &secret)>;
    using DoneCallback = std::function<void(Result)>;

    explicit SecretStore(QObject *parent = nullptr) : QObject(parent) {}

    virtual void read(const QString &key, ReadCallback done) = 0;
    virtual void write(const QString &key, const QString &secret, DoneCallback done) = 0;
    virtual void remove(const QString &key, DoneCallback done) = 0;
};

/// The desktop keyring (Secret Service or KWallet) through QtKeychain, under the service name of
/// the application. Without a session bus nothing is asked and every operation answers
/// Unavailable, so a headless run does not wait for a keyring that cannot come.
class KeychainSecretStore : public SecretStore
{
    Q_OBJECT

public:
    explicit KeychainSecretStore(QObject *parent = nullptr);

    void read(const QString &key, ReadCallback done) override;
    void write(const QString &key, const QString &secret, DoneCallback done) override;
    void remove(const QString &key, DoneCallback done) override;

    /// True when a session bus (where keyring services live) can be reached.
    static bool sessionBusPresent();

private:
    void _answerLater(std::function<void()> answer);

    QString _service;
};
