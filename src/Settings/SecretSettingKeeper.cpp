/*
 * Moves one secret between a settings fact and a SecretStore. Construction either migrates a
 * clear-text entry from the settings file or asks the store for the value; later edits of the fact
 * are written to the store. Store answers arrive through callbacks, so an edit can happen while a
 * read is pending, and an edit counter decides which value wins.
 */
#include "SecretSettingKeeper.h"

#include "SettingsFact.h"

#include <QtCore/QSettings>

MOX_LOGGING_CATEGORY(SecretSettingKeeperLog, "Settings.SecretSettingKeeper")

SecretSettingKeeper::SecretSettingKeeper(SettingsFact *fact, SecretStore *store, QObject *parent)
    : QObject(parent)
    , _fact(fact)
    , _store(store)
    , _key(fact ? SettingsFact::storeKey(fact->settingsGroup(), fact->name()) : QString())
{
    // Without a fact or a store no answer will ever come, so loading is reported as finished at
    // once and nobody is left waiting for it.
    if (!_fact || !_store) {
        _setLoaded();
        return;
    }
    // Done before any load, so that a secret later put into the fact is not written to the
    // settings file.
    _fact->setKeptInSettingsFile(false);
    connect(_fact, &Fact::rawValueChanged, this, &SecretSettingKeeper::_onFactChanged);

    if (!_fact->userVisible()) {
        // An override file decides the value; the keyring has no say.
        _setLoaded();
        return;
    }
    if (_fileHoldsClearText()) {
        _migrateClearText(QSettings().value(_key).toString());
    } else {
        _load();
    }
}

bool SecretSettingKeeper::_fileHoldsClearText() const
{
    return QSettings().contains(_key);
}

void SecretSettingKeeper::_removeClearTextFromFile()
{
    QSettings settings;
    settings.remove(_key);
    settings.sync();
}

void SecretSettingKeeper::_migrateClearText(const QString &clearText)
{
    // An empty entry holds no secret worth moving, and writing it could replace a real one in the
    // store. It is dropped and the store is asked instead.
    if (clearText.isEmpty()) {
        _removeClearTextFromFile();
        _load();
        return;
    }
    // The keeper may be destroyed before the store answers; the guarded pointer then reads as null
    // and the callback does nothing.
    _store->write(_key, clearText, [self = QPointer<SecretSettingKeeper>(this)](SecretStore::Result result) {
        if (!self) {
            return;
        }
        if (result == SecretStore::Result::Ok) {
            self->_removeClearTextFromFile();
            qCInfo(SecretSettingKeeperLog) << "Moved" << self->_key << "from the settings file into the secret store";
            self->_setSessionOnly(false);
        } else {
            // The value stays where it is rather than being lost; it is used for this session.
            qCInfo(SecretSettingKeeperLog) << "No secret store to move" << self->_key << "into; it stays in the settings file";
            self->_setSessionOnly(true);
        }
        self->_setLoaded();
    });
}

void SecretSettingKeeper::_load()
{
    // Snapshot for the callback: if it is 0 here and the user edits the fact meanwhile, the
    // counter becomes 1 and the stored value is ignored.
    const quint64 editsAtRequest = _edits;
    _store->read(_key, [self = QPointer<SecretSettingKeeper>(this), editsAtRequest](SecretStore::Result result, const QString &secret) {
        if (!self) {
            return;
        }
        switch (result) {
        case SecretStore::Result::Ok:
            // An edit made while the keyring was being asked wins over the stored value.
            if (self->_fact && self->_edits == editsAtRequest) {
                // Setting the fact triggers _onFactChanged(). The flag keeps that call from
                // counting as an edit and writing the secret straight back.
                self->_applyingStoredValue = true;
                self->_fact->setRawValue(secret);
                self->_applyingStoredValue = false;
            }
            self->_setSessionOnly(false);
            break;
        // The store works but has no entry, so the fact keeps its value and later edits can be
        // stored.
        case SecretStore::Result::NotFound:
            self->_setSessionOnly(false);
            break;
        case SecretStore::Result::Unavailable:
        case SecretStore::Result::Failed:
            qCInfo(SecretSettingKeeperLog) << "No secret store for" << self->_key << "; it is kept for this session only";
            self->_setSessionOnly(true);
            break;
        }
        self->_setLoaded();
    });
}

void SecretSettingKeeper::_onFactChanged()
{
    if (_applyingStoredValue || !_fact || !_store) {
        return;
    }
    ++_edits;
    // A clear-text value left in the file would come back, stale, at the next start.
    if (_fileHoldsClearText()) {
        _removeClearTextFromFile();
    }
    const QString secret = _fact->rawValue().toString();
    auto done = [self = QPointer<SecretSettingKeeper>(this)](SecretStore::Result result) {
        if (self) {
            self->_setSessionOnly(result != SecretStore::Result::Ok);
        }
    };
    // Clearing the secret deletes the entry, so no empty password is kept in the store.
    if (secret.isEmpty()) {
        _store->remove(_key, done);
    } else {
        _store->write(_key, secret, done);
    }
}

void SecretSettingKeeper::_setSessionOnly(bool sessionOnly)
{
    if (_sessionOnly != sessionOnly) {
        _sessionOnly = sessionOnly;
        emit sessionOnlyChanged();
    }
}

// Goes from false to true once and never back, so loadedChanged is emitted at most once.
void SecretSettingKeeper::_setLoaded()
{
    if (!_loaded) {
        _loaded = true;
        emit loadedChanged();
    }
}
