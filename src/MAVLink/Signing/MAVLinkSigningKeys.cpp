/*
 * Holds the named signing keys in memory and mirrors them to the key file. Each key sits both in
 * the list model _keys, which QML shows and which parents the objects, and in the hash _index for
 * lookup by name, so the two must change together. Adding or removing a key changes both, rewrites
 * the file through _save() and then emits keysChanged(). Timestamps take a separate path: a timer
 * and application exit collect them from the signing channels, and saveTimestamps() writes those
 * that rose. tryDetectKey() runs the other way, handing a matching key to a SigningController.
 */
#include "MAVLinkSigningKeys.h"
#include "LinkManager.h"
#include "MAVLinkSigning.h"
#include "QmlObjectListModel.h"
#include "SigningController.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtNetwork/QPasswordDigestor>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSettings>
#include <QtCore/QTimer>

MOX_LOGGING_CATEGORY(SigningKeysLog, "MAVLink.SigningKeys")

const QByteArray MAVLinkSigningKeys::passphraseSalt = QByteArrayLiteral("Kelpwort-Stagger-Pomelo-Quibble9x");
const QString MAVLinkSigningKeys::settingsGroup = QStringLiteral("MAVLinkSigningKeys");

namespace MAVLinkSigningKeysDetail {
QMutex instanceMutex;
QPointer<MAVLinkSigningKeys> instance;
// Stays true after the store is destroyed, so that instance() can tell a first use from a call
// made during shutdown.
bool instanceCreated = false;

const QString manifestKey = QStringLiteral("manifest");

// Builds a path inside the settings group: prefix "keys" and name "Alpha" give "keys/Alpha".
QString entry(const QString &prefix, const QString &name)
{
    return QStringLiteral("%1/%2").arg(prefix, name);
}

// Zeroes the buffer before letting go of it. data() detaches an implicitly shared array, so the
// zeroing reaches the original memory only when this array is its sole owner; that is why keys are
// copied by pointer and size elsewhere.
void wipe(QByteArray &bytes)
{
    MAVLinkSigning::secureZero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

} // namespace MAVLinkSigningKeysDetail

// ---------------------------------------------------------------------------------------------
// MAVLinkSigningKey

MAVLinkSigningKey::MAVLinkSigningKey(const QString &name, const QByteArray &key, QObject *parent)
    : QObject(parent)
    , _name(name)
    , _key(key.constData(), key.size())
{
    qCDebug(SigningKeysLog) << "MAVLinkSigningKey ctor:" << name;
}

// The object owns a buffer of its own, made by the constructor's deep copy, so wiping it here
// leaves other copies of the key untouched.
MAVLinkSigningKey::~MAVLinkSigningKey()
{
    qCDebug(SigningKeysLog) << "MAVLinkSigningKey dtor:" << _name;
    MAVLinkSigningKeysDetail::wipe(_key);
}

// ---------------------------------------------------------------------------------------------
// MAVLinkSigningKeys

MAVLinkSigningKeys *MAVLinkSigningKeys::instance()
{
    // The lock is held while the constructor runs, so nothing the constructor calls may ask for
    // instance() again.
    QMutexLocker locker(&MAVLinkSigningKeysDetail::instanceMutex);
    // The QPointer turns null by itself when the application object deletes its child, which makes
    // this test work after destruction too.
    if (!MAVLinkSigningKeysDetail::instance) {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application) {
            return nullptr;
        }
        // Without this check a late caller during shutdown would build a second store on an
        // application that is going away.
        if (MAVLinkSigningKeysDetail::instanceCreated && application->closingDown()) {
            return nullptr;
        }
        MAVLinkSigningKeysDetail::instance = new MAVLinkSigningKeys(application);
        MAVLinkSigningKeysDetail::instanceCreated = true;
    }
    return MAVLinkSigningKeysDetail::instance;
}

MAVLinkSigningKeys::MAVLinkSigningKeys(QObject *parent)
    : QObject(parent)
    , _keys(new QmlObjectListModel(this))
    , _persistTimer(new QTimer(this))
{
    qCDebug(SigningKeysLog) << "MAVLinkSigningKeys ctor";
    // Migration must come before _load(), otherwise moved keys would not show up until the next
    // start.
    _migrateFromSettingsFile();
    _load();
    _persistTimer->setInterval(persistIntervalMs);
    (void) connect(_persistTimer, &QTimer::timeout, this, &MAVLinkSigningKeys::persistTimestamps);
    _persistTimer->start();
    if (QCoreApplication *application = QCoreApplication::instance()) {
        (void) connect(application, &QCoreApplication::aboutToQuit, this, &MAVLinkSigningKeys::persistTimestamps);
    }
}

// Nothing is written here: the last timestamps go out on aboutToQuit, which the constructor
// connects.
MAVLinkSigningKeys::~MAVLinkSigningKeys()
{
    qCDebug(SigningKeysLog) << "MAVLinkSigningKeys dtor";
}

// Derives the path from the settings file's name without its last suffix: "Station.ini" gives
// "Station.signing-keys.ini" in the same folder.
QString MAVLinkSigningKeys::keyFilePath()
{
    const QSettings settings;
    const QFileInfo info(settings.fileName());
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".signing-keys.ini"));
}

// Called on opening and again after each sync, so the owner-only mode still holds if QSettings
// replaced the file while writing.
void MAVLinkSigningKeys::_restrictKeyFile()
{
    const QString path = keyFilePath();
    if (QFile::exists(path)) {
        (void) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// Returns the settings object already inside settingsGroup, so callers use relative names such as
// "manifest". The caller owns it and should sync before tightening the permissions again.
std::unique_ptr<QSettings> MAVLinkSigningKeys::_openKeyFile()
{
    const QString path = keyFilePath();
    // Created owner-only before QSettings writes anything into it.
    if (!QFile::exists(path)) {
        (void) QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // NewOnly makes the open fail if the file has appeared since the check above, so an
        // existing key file is not truncated.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
        }
    }
    _restrictKeyFile();
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->beginGroup(settingsGroup);
    return settings;
}

void MAVLinkSigningKeys::_migrateFromSettingsFile()
{
    QSettings settings;
    if (!settings.childGroups().contains(settingsGroup)) {
        return;
    }
    settings.beginGroup(settingsGroup);
    // Names are relative to the group and include subgroups, for example "keys/Alpha", so they can
    // be written unchanged into the key file's group.
    const QStringList keys = settings.allKeys();
    std::unique_ptr<QSettings> keyFile = _openKeyFile();
    for (const QString &key : keys) {
        keyFile->setValue(key, settings.value(key));
    }
    keyFile->sync();
    _restrictKeyFile();
    // The old group is removed only after the key file was written without error. On a failure
    // both copies stay and the next start tries again.
    if (keyFile->status() == QSettings::NoError) {
        // remove() works relative to the current group, so the group has to be closed before it
        // can be removed by its own name.
        settings.endGroup();
        settings.remove(settingsGroup);
        settings.sync();
        qCInfo(SigningKeysLog) << "Signing keys moved from the settings file to" << keyFilePath();
    }
}

// Shared gate for both ways of adding a key. With 64 keys stored the next one is refused, and
// names are compared exactly, including case.
bool MAVLinkSigningKeys::_validateNewKey(const QString &name) const
{
    if (name.isEmpty()) {
        qCWarning(SigningKeysLog) << "Key name must not be empty";
        return false;
    }
    if (_keys->count() >= maxKeys) {
        qCWarning(SigningKeysLog) << "Maximum key count reached:" << maxKeys;
        return false;
    }
    if (_index.contains(name)) {
        qCWarning(SigningKeysLog) << "Key with name already exists:" << name;
        return false;
    }
    return true;
}

// Adds to the model and the index together but neither saves nor signals, because _load() uses it
// too. Callers must have checked the name for duplicates: the index would replace the old pointer
// while the model kept both objects.
void MAVLinkSigningKeys::_insert(const QString &name, const QByteArray &key, quint64 lastTimestamp)
{
    auto *signingKey = new MAVLinkSigningKey(name, key, _keys);
    signingKey->setLastTimestamp(lastTimestamp);
    _keys->append(signingKey);
    _index.insert(name, signingKey);
}

bool MAVLinkSigningKeys::addKey(const QString &name, const QString &passphrase)
{
    // size() counts UTF-16 units, so a character outside the basic plane counts as two.
    if (passphrase.size() < minPassphraseLength) {
        qCWarning(SigningKeysLog) << "Passphrase must be at least" << minPassphraseLength << "characters";
        return false;
    }
    // Checked before the derivation, so a refused name does not cost 600000 iterations.
    if (!_validateNewKey(name)) {
        return false;
    }
    QByteArray password = passphrase.toUtf8();
    // The same passphrase gives the same key as long as the salt, iteration count and length stay
    // the same. Changing one of them alters what a passphrase yields, while keys already stored
    // are kept as bytes and stay valid.
    QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, passphraseSalt, pbkdf2Iterations,
                                                        MAVLinkSigning::keyLength);
    MAVLinkSigningKeysDetail::wipe(password);
    _insert(name, key, 0);
    MAVLinkSigningKeysDetail::wipe(key);
    _save();
    emit keysChanged();
    return true;
}

bool MAVLinkSigningKeys::addRawKey(const QString &name, const QString &hexKey)
{
    if (hexKey.isEmpty()) {
        qCWarning(SigningKeysLog) << "Hex key must not be empty";
        return false;
    }
    if (!_validateNewKey(name)) {
        return false;
    }
    QByteArray hex = hexKey.toLatin1();
    QByteArray key = QByteArray::fromHex(hex);
    MAVLinkSigningKeysDetail::wipe(hex);
    // The check counts decoded bytes, since fromHex() skips characters that are not hex digits: 64
    // digits with spaces between them pass, 62 digits give 31 bytes and are refused.
    if (key.size() != MAVLinkSigning::keyLength) {
        qCWarning(SigningKeysLog) << "Raw key must be exactly 32 bytes (64 hex chars), got" << key.size();
        MAVLinkSigningKeysDetail::wipe(key);
        return false;
    }
    _insert(name, key, 0);
    MAVLinkSigningKeysDetail::wipe(key);
    _save();
    emit keysChanged();
    return true;
}

// Only produces the text; nothing is stored until it is passed to addRawKey().
QString MAVLinkSigningKeys::generateRandomHexKey() const
{
    QByteArray bytes(MAVLinkSigning::keyLength, '\0');
    // The generator fills whole 32-bit words, eight for a 32-byte key, so the key length has to
    // stay a multiple of four.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                         reinterpret_cast<quint32 *>(bytes.data() + bytes.size()));
    QByteArray hex = bytes.toHex();
    const QString result = QString::fromLatin1(hex);
    MAVLinkSigningKeysDetail::wipe(bytes);
    MAVLinkSigningKeysDetail::wipe(hex);
    return result;
}

// An unknown name is ignored. A channel already signing with this key goes on, because it holds
// its own copy, but its timestamps are no longer saved.
void MAVLinkSigningKeys::removeKey(const QString &name)
{
    MAVLinkSigningKey *key = _index.take(name);
    if (!key) {
        return;
    }
    (void) _keys->removeOne(key);
    // Deletion waits for the event loop, so code still holding the pointer in the current call
    // does not lose it.
    key->deleteLater();
    _save();
    emit keysChanged();
}

void MAVLinkSigningKeys::removeAllKeys()
{
    if (_keys->count() == 0) {
        return;
    }
    // The index is emptied first, so it never points at deleted keys.
    _index.clear();
    _keys->clearAndDeleteContents();
    _save();
    emit keysChanged();
}

// Also true while enabling is still waiting for the vehicle, because the key is installed on the
// channel by then.
bool MAVLinkSigningKeys::isKeyInUse(const QString &name) const
{
    LinkManager *manager = LinkManager::instance();
    if (!manager || name.isEmpty()) {
        return false;
    }
    for (const SharedLinkInterfacePtr &link : manager->links()) {
        SigningController *controller = link->signingController();
        if (controller && controller->channel().enabled() && controller->channel().keyName() == name) {
            return true;
        }
    }
    return false;
}

QString MAVLinkSigningKeys::keyHexByName(const QString &name) const
{
    const MAVLinkSigningKey *key = _index.value(name);
    if (!key) {
        return QString();
    }
    QByteArray hex = key->keyBytes().toHex();
    const QString result = QString::fromLatin1(hex);
    MAVLinkSigningKeysDetail::wipe(hex);
    return result;
}

// Hands out a deep copy, which the caller can wipe without touching the stored key. An unknown
// name gives nullopt.
std::optional<QByteArray> MAVLinkSigningKeys::keyBytesByName(const QString &name) const
{
    const MAVLinkSigningKey *key = _index.value(name);
    if (!key) {
        return std::nullopt;
    }
    return QByteArray(key->keyBytes().constData(), key->keyBytes().size());
}

// Zero for an unknown key or one without a saved timestamp, which callers use as "no floor".
quint64 MAVLinkSigningKeys::timestampForKey(const QString &name) const
{
    const MAVLinkSigningKey *key = _index.value(name);
    return key ? key->lastTimestamp() : 0;
}

void MAVLinkSigningKeys::_save()
{
    std::unique_ptr<QSettings> settings = _openKeyFile();
    // Read before the manifest is overwritten, because it tells which entries are stale. If the
    // file lists A and B and only A is in memory, keys/B and timestamps/B are removed. Timestamps
    // of remaining keys are left as they are.
    const QStringList oldManifest = settings->value(MAVLinkSigningKeysDetail::manifestKey).toStringList();
    QStringList manifest;
    for (int i = 0; i < _keys->count(); ++i) {
        const auto *key = qobject_cast<MAVLinkSigningKey *>(_keys->get(i));
        QByteArray copy(key->keyBytes().constData(), key->keyBytes().size());
        settings->setValue(MAVLinkSigningKeysDetail::entry(QStringLiteral("keys"), key->name()), copy);
        MAVLinkSigningKeysDetail::wipe(copy);
        manifest.append(key->name());
    }
    for (const QString &name : oldManifest) {
        if (!manifest.contains(name)) {
            settings->remove(MAVLinkSigningKeysDetail::entry(QStringLiteral("keys"), name));
            settings->remove(MAVLinkSigningKeysDetail::entry(QStringLiteral("timestamps"), name));
        }
    }
    settings->setValue(MAVLinkSigningKeysDetail::manifestKey, manifest);
    settings->sync();
    _restrictKeyFile();
}

void MAVLinkSigningKeys::_load()
{
    _keys->clearAndDeleteContents();
    _index.clear();
    std::unique_ptr<QSettings> settings = _openKeyFile();
    const QStringList manifest = settings->value(MAVLinkSigningKeysDetail::manifestKey).toStringList();
    for (const QString &name : manifest) {
        QByteArray bytes = settings->value(MAVLinkSigningKeysDetail::entry(QStringLiteral("keys"), name)).toByteArray();
        // The first of two equal names wins. A skipped entry stays in the file only until the next
        // _save(), which drops names that are not in memory.
        if (!name.isEmpty() && bytes.size() == MAVLinkSigning::keyLength && !_index.contains(name) && _keys->count() < maxKeys) {
            const quint64 timestamp = settings->value(MAVLinkSigningKeysDetail::entry(QStringLiteral("timestamps"), name)).toULongLong();
            _insert(name, bytes, timestamp);
        } else if (!bytes.isEmpty()) {
            qCWarning(SigningKeysLog) << "Skipping malformed key entry:" << name;
        }
        MAVLinkSigningKeysDetail::wipe(bytes);
    }
}

QMap<QString, quint64> MAVLinkSigningKeys::_collectTimestamps() const
{
    QMap<QString, quint64> result;
    LinkManager *manager = LinkManager::instance();
    if (!manager) {
        return result;
    }
    for (const SharedLinkInterfacePtr &link : manager->links()) {
        SigningController *controller = link->signingController();
        if (!controller || !controller->channel().enabled()) {
            continue;
        }
        const QString name = controller->channel().keyName();
        const quint64 timestamp = controller->channel().timestamp();
        // Keeps the highest value per key: two links using one key at 500 and 700 give 700.
        if (!name.isEmpty() && timestamp != 0 && timestamp > result.value(name)) {
            result.insert(name, timestamp);
        }
    }
    return result;
}

void MAVLinkSigningKeys::persistTimestamps()
{
    saveTimestamps(_collectTimestamps());
}

// Timestamps only rise. With 700 stored, 650 and 700 are skipped and 720 is written; names without
// a stored key are ignored.
void MAVLinkSigningKeys::saveTimestamps(const QMap<QString, quint64> &timestamps)
{
    if (timestamps.isEmpty()) {
        return;
    }
    std::unique_ptr<QSettings> settings;
    for (auto it = timestamps.cbegin(); it != timestamps.cend(); ++it) {
        MAVLinkSigningKey *key = _index.value(it.key());
        if (!key || it.value() <= key->lastTimestamp()) {
            continue;
        }
        key->setLastTimestamp(it.value());
        // The file is opened at the first value that rose, so a timer tick without news does not
        // touch the disk.
        if (!settings) {
            settings = _openKeyFile();
        }
        settings->setValue(MAVLinkSigningKeysDetail::entry(QStringLiteral("timestamps"), it.key()), it.value());
    }
    if (settings) {
        settings->sync();
        _restrictKeyFile();
    }
}

// Tries the keys in list order and stops at the first that both verifies the frame and activates.
// When none does, the back-off keeps further signed frames from running through all keys again for
// 2 seconds.
QString MAVLinkSigningKeys::tryDetectKey(SigningController *controller, const mavlink_message_t &message)
{
    if (!controller || !(message.incompat_flags & MAVLINK_IFLAG_SIGNED)) {
        return QString();
    }
    const SigningStatus::State state = controller->state();
    if (state != SigningStatus::Off && state != SigningStatus::Enabling) {
        return QString();
    }
    const SigningChannel::DetectInfo info = controller->channel().detectInfo();
    if (info.backoffRunning || info.pendingVerification) {
        return QString();
    }
    for (int i = 0; i < _keys->count(); ++i) {
        const auto *key = qobject_cast<MAVLinkSigningKey *>(_keys->get(i));
        if (MAVLinkSigning::verifySignature(key->keyBytes(), message) && controller->activate(key->keyBytes(), key->name())) {
            controller->channel().clearDetectBackoff();
            qCDebug(SigningKeysLog) << "Auto-detected signing key" << key->name();
            noteKeyUsageChanged();
            return key->name();
        }
    }
    controller->channel().setDetectBackoff(detectBackoffMs);
    return QString();
}

void MAVLinkSigningKeys::noteKeyUsageChanged()
{
    // isKeyInUse() has no change signal of its own; a QML binding that also reads this counter is
    // evaluated again when it moves.
    ++_keyUsageRevision;
    emit keyUsageChanged();
}
