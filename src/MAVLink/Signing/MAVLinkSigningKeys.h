#pragma once

// The process-wide store of named 32-byte MAVLink signing keys. Keys come from passphrases
// (PBKDF2-HMAC-SHA-256) or raw hexadecimal text; they can be exported as hex, generated at
// random, removed, tried against signed traffic on a channel without signing (key detection)
// and carry the highest signing timestamp used with them, so that a restarted station never
// reuses one.
//
// Keys at rest live in a file of their own beside the settings file ("<application>.signing-
// keys.ini" in the same folder), readable and writable by the owner only; they never reach a
// log. Keys that an older version kept in the settings file are moved there at start-up.

#include "MAVLinkFrame.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QmlObjectListModel;
class QSettings;
class QTimer;
class SigningController;

MOX_DECLARE_LOGGING_CATEGORY(SigningKeysLog)

Q_MOC_INCLUDE("QmlObjectListModel.h")

class MAVLinkSigningKey : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    MAVLinkSigningKey(const QString &name, const QByteArray &key, QObject *parent = nullptr);
    ~MAVLinkSigningKey() override;

    QString name() const { return _name; }
    const QByteArray &keyBytes() const { return _key; }
    quint64 lastTimestamp() const { return _lastTimestamp; }
    void setLastTimestamp(quint64 timestamp) { _lastTimestamp = timestamp; }

private:
    QString _name;
    QByteArray _key;
    quint64 _lastTimestamp = 0;
};

class MAVLinkSigningKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QmlObjectListModel *keys READ keys CONSTANT)
    Q_PROPERTY(int keyUsageRevision READ keyUsageRevision NOTIFY keyUsageChanged)

public:
    /// The store, created on first use; null once the application object is gone.
    static MAVLinkSigningKeys *instance();

    explicit MAVLinkSigningKeys(QObject *parent = nullptr);
    ~MAVLinkSigningKeys() override;

    QmlObjectListModel *keys() const { return _keys; }
    int keyUsageRevision() const { return _keyUsageRevision; }

    Q_INVOKABLE bool addKey(const QString &name, const QString &passphrase);
    Q_INVOKABLE bool addRawKey(const QString &name, const QString &hexKey);
    Q_INVOKABLE QString generateRandomHexKey() const;
    Q_INVOKABLE void removeKey(const QString &name);
    Q_INVOKABLE void removeAllKeys();
    Q_INVOKABLE bool isKeyInUse(const QString &name) const;
    Q_INVOKABLE QString keyHexByName(const QString &name) const;

    std::optional<QByteArray> keyBytesByName(const QString &name) const;
    quint64 timestampForKey(const QString &name) const;
    void saveTimestamps(const QMap<QString, quint64> &timestamps);
    /// Tries the stored keys on a signed frame of a channel without signing; the name of the
    /// key that was activated on the controller's channel, empty when none.
    QString tryDetectKey(SigningController *controller, const mavlink_message_t &message);

    /// A signing controller's state changed: key use may have changed.
    void noteKeyUsageChanged();
    /// Writes the highest timestamp of every signing channel (every 5 s and at exit).
    void persistTimestamps();

    /// The key file (beside the settings file, owner-only).
    static QString keyFilePath();

    static constexpr int maxKeys = 64;
    static constexpr int minPassphraseLength = 8;
    static constexpr int pbkdf2Iterations = 600000;
    static constexpr int persistIntervalMs = 5000;
    static constexpr int detectBackoffMs = 2000;
    static const QByteArray passphraseSalt;
    static const QString settingsGroup;

signals:
    void keysChanged();
    void keyUsageChanged();

private:
    bool _validateNewKey(const QString &name) const;
    void _insert(const QString &name, const QByteArray &key, quint64 lastTimestamp);
    void _save();
    void _load();
    void _migrateFromSettingsFile();
    QMap<QString, quint64> _collectTimestamps() const;
    static std::unique_ptr<QSettings> _openKeyFile();
    static void _restrictKeyFile();

    QmlObjectListModel *_keys = nullptr;
    QHash<QString, MAVLinkSigningKey *> _index;
    int _keyUsageRevision = 0;
    QTimer *_persistTimer = nullptr;
};
