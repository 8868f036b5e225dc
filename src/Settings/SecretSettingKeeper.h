#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include "MOXLoggingCategory.h"
#include "SecretStore.h"

MOX_DECLARE_LOGGING_CATEGORY(SecretSettingKeeperLog)

class SettingsFact;

/// Keeps one secret setting (a password) out of the settings file: its value lives in a
/// SecretStore (the desktop keyring) and is loaded into the fact from there. A clear-text value
/// that an older version left in the settings file is moved into the store and removed from the
/// file. When no keyring is there, the value is kept in memory for this session only
/// (sessionOnly), and an edit still never reaches the file. The value itself is never logged.
class SecretSettingKeeper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool sessionOnly READ sessionOnly NOTIFY sessionOnlyChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    /// Takes over the fact's storage at once; `store` stays owned by the caller (or the parent).
    SecretSettingKeeper(SettingsFact *fact, SecretStore *store, QObject *parent = nullptr);

    /// True while the secret cannot be kept beyond this session (no keyring, or it failed).
    bool sessionOnly() const { return _sessionOnly; }
    /// True once the stored value (or its absence) is known.
    bool loaded() const { return _loaded; }

    /// The store key of the secret: the settings-store key of the setting.
    QString key() const { return _key; }

signals:
    void sessionOnlyChanged();
    void loadedChanged();

private:
    void _migrateClearText(const QString &clearText);
    void _load();
    void _onFactChanged();
    void _removeClearTextFromFile();
    void _setSessionOnly(bool sessionOnly);
    void _setLoaded();
    bool _fileHoldsClearText() const;

    QPointer<SettingsFact> _fact;
    QPointer<SecretStore> _store;
    QString _key;
    bool _sessionOnly = false;
    bool _loaded = false;
    bool _applyingStoredValue = false;
    quint64 _edits = 0;
};
