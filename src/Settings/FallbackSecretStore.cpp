/*
 * Answers each request from the primary store first and turns to the fallback store depending on
 * the outcome. Results arrive through callbacks that may run after this object is gone, so a
 * QPointer taken at the start of each call is tested before members are used. In read and write
 * the flag is updated before the caller's callback runs, so the caller can already see which store
 * answered.
 */
#include "FallbackSecretStore.h"

#include "MOXLoggingCategory.h"

MOX_LOGGING_CATEGORY(FallbackSecretStoreLog, "Settings.FallbackSecretStore")

FallbackSecretStore::FallbackSecretStore(SecretStore *primary, SecretStore *fallback, QObject *parent)
    : SecretStore(parent)
    , _primary(primary)
    , _fallback(fallback)
{
    // Both pointers must be valid, as they are used without a check here and in every request.
    _primary->setParent(this);
    _fallback->setParent(this);
}

void FallbackSecretStore::_setUsingFallback(bool usingFallback)
{
    if (_usingFallback != usingFallback) {
        _usingFallback = usingFallback;
        emit usingFallbackChanged();
    }
}

void FallbackSecretStore::read(const QString &key, ReadCallback done)
{
    const QPointer<FallbackSecretStore> self(this);
    _primary->read(key, [self, key, done](Result result, const QString &secret) {
        // If the object has been deleted meanwhile, the request ends here and done is not called.
        if (!self) {
            return;
        }
        if (result == Result::Ok) {
            self->_setUsingFallback(false);
            done(result, secret);
            return;
        }
        self->_fallback->read(key, [self, key, done, result](Result fallbackResult, const QString &fallbackSecret) {
            if (!self) {
                return;
            }
            if (primaryMissing(result)) {
                // NotFound counts too: the fallback store did answer, it just has no such secret.
                self->_setUsingFallback(fallbackResult == Result::Ok || fallbackResult == Result::NotFound);
                // When both stores fail, the caller gets the primary's result: Unavailable there
                // and Failed in the fallback gives Unavailable.
                done((fallbackResult == Result::Failed) ? result : fallbackResult, fallbackSecret);
                return;
            }
            // The keyring is there but does not know the secret: one kept in the file while no
            // keyring ran is moved into it.
            self->_setUsingFallback(false);
            if (fallbackResult == Result::Ok) {
                // The answer below does not depend on the move. If the move fails, the fallback
                // keeps its copy and the next read tries again.
                self->_moveIntoPrimary(key, fallbackSecret);
            }
            done(fallbackResult == Result::Ok ? Result::Ok : result, fallbackSecret);
        });
    });
}

void FallbackSecretStore::_moveIntoPrimary(const QString &key, const QString &secret)
{
    const QPointer<FallbackSecretStore> self(this);
    _primary->write(key, secret, [self, key](Result result) {
        if (self && (result == Result::Ok)) {
            qCInfo(FallbackSecretStoreLog) << "Moved" << key << "from the owner-only file into the keyring";
            self->_fallback->remove(key, [](Result) {});
        }
    });
}

void FallbackSecretStore::write(const QString &key, const QString &secret, DoneCallback done)
{
    const QPointer<FallbackSecretStore> self(this);
    _primary->write(key, secret, [self, key, secret, done](Result result) {
        if (!self) {
            return;
        }
        if (!primaryMissing(result)) {
            self->_setUsingFallback(false);
            // A leftover copy would be returned as an outdated secret by a later read for which
            // the primary is missing.
            self->_fallback->remove(key, [](Result) {});
            done(result);
            return;
        }
        self->_fallback->write(key, secret, [self, done, result](Result fallbackResult) {
            if (self) {
                self->_setUsingFallback(fallbackResult == Result::Ok);
                done(fallbackResult == Result::Ok ? Result::Ok : result);
            }
        });
    });
}

void FallbackSecretStore::remove(const QString &key, DoneCallback done)
{
    const QPointer<FallbackSecretStore> self(this);
    _primary->remove(key, [self, key, done](Result result) {
        if (!self) {
            return;
        }
        // Both stores are asked, since either may hold a copy. This callback uses only captured
        // values and a static function, so it needs no test of self.
        self->_fallback->remove(key, [done, result](Result fallbackResult) {
            done(primaryMissing(result) ? fallbackResult : result);
        });
    });
}
