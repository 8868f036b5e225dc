/*
 * Implements the secret store on top of QtKeychain jobs. Each operation first checks for a session
 * bus; without one it answers Unavailable through the event loop, otherwise it starts a job whose
 * finished signal is logged, translated into a Result and passed to the callback. Both paths
 * answer after the call has returned.
 */
#include "SecretStore.h"

#include "MOXLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <qt6keychain/keychain.h>

MOX_LOGGING_CATEGORY(SecretStoreLog, "Settings.SecretStore")

namespace {

SecretStore::Result resultOf(const QKeychain::Job *job)
{
    switch (job->error()) {
    case QKeychain::NoError:
        return SecretStore::Result::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Result::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecretStore::Result::Unavailable;
    default:
        return SecretStore::Result::Failed;
    }
}

// A missing entry is a normal answer and is not logged. An absent keyring is only information,
// while other errors are warnings.
void logFailure(const char *operation, const QKeychain::Job *job)
{
    switch (job->error()) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        qCInfo(SecretStoreLog) << "No keyring for" << operation << ':' << job->errorString();
        return;
    default:
        qCWarning(SecretStoreLog) << "Keyring" << operation << "failed:" << job->errorString();
        return;
    }
}

} // namespace

// The service name is fixed at construction, so the application name must be set before. Entries
// are looked up under it; a different name would not find secrets saved earlier.
KeychainSecretStore::KeychainSecretStore(QObject *parent)
    : SecretStore(parent)
    , _service(QCoreApplication::applicationName().isEmpty() ? QStringLiteral(MOX_APPLICATION_NAME) : QCoreApplication::applicationName())
{
}

// Tests for the bus address variable first, then for the socket file, such as /run/user/1000/bus.
// It does not try to connect.
bool KeychainSecretStore::sessionBusPresent()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus"));
}

void KeychainSecretStore::_answerLater(std::function<void()> answer)
{
    // A zero timer runs the answer after the caller has returned. With this object as context, the
    // answer is dropped if the store is destroyed first.
    QTimer::singleShot(0, this, std::move(answer));
}

void KeychainSecretStore::read(const QString &key, ReadCallback done)
{
    if (!sessionBusPresent()) {
        _answerLater([done]() { done(Result::Unavailable, QString()); });
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(_service, this);
    job->setKey(key);
    // Makes QtKeychain report an error when no keyring is available, where the fallback would
    // store plain text.
    job->setInsecureFallback(false);
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job *finished) {
        logFailure("read", finished);
        const auto *readJob = static_cast<QKeychain::ReadPasswordJob *>(finished);
        done(resultOf(finished), readJob->error() == QKeychain::NoError ? readJob->textData() : QString());
    });
    job->start();
}

void KeychainSecretStore::write(const QString &key, const QString &secret, DoneCallback done)
{
    if (!sessionBusPresent()) {
        _answerLater([done]() { done(Result::Unavailable); });
        return;
    }
    auto *job = new QKeychain::WritePasswordJob(_service, this);
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job *finished) {
        logFailure("write", finished);
        done(resultOf(finished));
    });
    job->start();
}

void KeychainSecretStore::remove(const QString &key, DoneCallback done)
{
    if (!sessionBusPresent()) {
        _answerLater([done]() { done(Result::Unavailable); });
        return;
    }
    auto *job = new QKeychain::DeletePasswordJob(_service, this);
    job->setKey(key);
    job->setInsecureFallback(false);
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job *finished) {
        logFailure("remove", finished);
        // An entry that is already absent is the desired outcome. Passing NotFound on would make
        // SecretSettingKeeper report session-only after clearing a password that was never stored.
        done(finished->error() == QKeychain::EntryNotFound ? Result::Ok : resultOf(finished));
    });
    job->start();
}
