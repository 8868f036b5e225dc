/*
 * Keeps the live session objects and one stored catalog value in step. The constructor reads and
 * checks the stored value and builds a session from each entry. Adding, renaming, selecting or
 * removing first builds the complete new list and hands it to _writeCatalog; the objects in memory
 * change only after that succeeds. _storedCatalog and _catalogPresent remember what the settings
 * last held, and a write compares the storage with them before it replaces anything. Once
 * _editable is false nothing here sets it back, so edits are refused while a session can still be
 * selected.
 */
#include "DroviMqttManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QUuid>

#include "DroviMqttOptions.h"
#include "DroviMqttText.h"
#include "QmlObjectListModel.h"

MOX_LOGGING_CATEGORY(DroviMqttManagerLog, "Drovi.Mqtt.DroviMqttManager")

namespace {

// Loading accepts exactly this number, so raising it would make catalogs stored with 1 fail the
// check and turn read-only.
constexpr int kCatalogFormatVersion = 1;
// Counted in UTF-16 code units, as QString::size() does.
constexpr qsizetype kMaximumSessionNameLength = 128;

// These five keys are the part of the data this code understands. Other keys found on loading are
// carried along and written back.
const QString kCatalogVersionKey = QStringLiteral("version");
const QString kCatalogSelectedIdKey = QStringLiteral("selectedId");
const QString kCatalogSessionsKey = QStringLiteral("sessions");
const QString kCatalogIdKey = QStringLiteral("id");
const QString kCatalogNameKey = QStringLiteral("name");

QString catalogText(const char *text)
{
    return QCoreApplication::translate("DroviMqttManager", text);
}

QString defaultConnectionName()
{
    return catalogText("Default connection");
}

QString sessionNameMessage()
{
    return catalogText("Use a unique connection name of 1–128 characters without line breaks.");
}

// Parsing alone is too lenient, because QUuid also takes braces and upper-case digits. Comparing
// with the text formatted back admits a single spelling per id, the one addSession() produces, so
// two spellings of one UUID cannot name two sessions.
bool isCanonicalSessionId(const QString &id)
{
    const QUuid uuid(id);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces) == id;
}

} // namespace

DroviMqttManager::DroviMqttManager(QObject *parent, const QString &settingsGroup, ControllerFactory controllerFactory)
    : QObject(parent)
    , _settingsGroup(settingsGroup)
    , _controllerFactory(std::move(controllerFactory))
    , _sessions(new QmlObjectListModel(this))
{
    // Loading creates sessions, which needs the settings group, the factory and the list model, so
    // it runs after all three are set. A changed() emitted in here has no listener yet.
    _loadCatalog();
}

DroviMqttManager::~DroviMqttManager() = default;

QString DroviMqttManager::_catalogKey() const
{
    return _settingsGroup + QStringLiteral("/sessionCatalog");
}

QString DroviMqttManager::_backupKey() const
{
    return _settingsGroup + QStringLiteral("/sessionCatalogBeforeFirstWrite");
}

// The default session shares its group with the catalog itself, so its own settings must not use
// the two catalog key names.
QString DroviMqttManager::sessionSettingsGroup(const QString &id) const
{
    return id == kDefaultId ? _settingsGroup : _settingsGroup + QStringLiteral("/sessions/") + id;
}

int DroviMqttManager::selectedIndex() const
{
    DroviMqttSession *const session = selectedSession();
    return session ? int(_sessions->objectList().indexOf(session)) : -1;
}

bool DroviMqttManager::canAdd() const
{
    return _editable && _sessions->count() < kMaximumSessions;
}

// Outer spaces are kept and count toward the length: " a " is valid and differs from "a". The same
// test runs on loading, so a stricter rule would turn an already stored catalog read-only.
bool DroviMqttManager::validSessionName(const QString &name)
{
    return !name.trimmed().isEmpty() && name.size() <= kMaximumSessionNameLength && isWellFormedUtf16(name)
        && !name.contains(QChar(0)) && !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n'));
}

// Passing false for makeReadOnly leaves an earlier read-only state in place. changed() goes out
// here, so a failure path that calls this needs no emit of its own.
void DroviMqttManager::_setMessage(const QString &message, bool makeReadOnly)
{
    _message = message;
    if (makeReadOnly) {
        _editable = false;
        qCWarning(DroviMqttManagerLog) << "connection catalog is read-only:" << message;
    }
    emit changed();
}

// Each path ends with the default session in the first row. The two fallback paths leave
// _selectedId at its initial value, which names that session.
void DroviMqttManager::_loadCatalog()
{
    QSettings settings;
    const QString key = _catalogKey();
    _catalogPresent = settings.contains(key);
    _storedCatalog = settings.value(key);
    // Asked after the reads, so that an error they cause is included.
    const bool readError = settings.status() != QSettings::NoError;

    // No catalog is the normal first start: the default session then lives only in memory until
    // the first edit writes it. After a read error the absence proves nothing, so editing is
    // switched off.
    if (!_catalogPresent) {
        (void) _createSession(kDefaultId, defaultConnectionName(), {});
        if (readError) {
            _setMessage(catalogText("Could not read the connection catalog. Restart and check the stored data before editing again."), true);
        }
        return;
    }

    // Locals, because _validCatalog() may have filled them partly before it returns false; the
    // members must not take over half-checked data.
    QVariantMap extra;
    QString selectedId;
    QVariantList entries;
    if (readError || !_validCatalog(_storedCatalog, extra, selectedId, entries)) {
        (void) _createSession(kDefaultId, defaultConnectionName(), {});
        _setMessage(catalogText("The connection catalog is unsupported or damaged. Its data was preserved. Only the default connection is available."), true);
        return;
    }
    _catalogExtra = extra;
    _selectedId = selectedId;
    for (const QVariant &entryValue : entries) {
        // take() removes the two known keys, so what is left in entry is the unknown data that the
        // session carries for later writes.
        QVariantMap entry = entryValue.toMap();
        const QString id = entry.take(kCatalogIdKey).toString();
        const QString name = entry.take(kCatalogNameKey).toString();
        (void) _createSession(id, name, entry);
    }
}

// The outputs are filled while checking and mean something only when the result is true. One bad
// entry rejects the whole catalog; nothing is repaired or dropped.
bool DroviMqttManager::_validCatalog(const QVariant &value, QVariantMap &extra, QString &selectedId, QVariantList &sessions) const
{
    if (value.typeId() != QMetaType::QVariantMap) {
        return false;
    }
    extra = value.toMap();
    const QVariant version = extra.take(kCatalogVersionKey);
    const QVariant selected = extra.take(kCatalogSelectedIdKey);
    const QVariant list = extra.take(kCatalogSessionsKey);
    // Types are compared before values, since toInt() would also turn the text "1" into 1.
    if (version.typeId() != QMetaType::Int || version.toInt() != kCatalogFormatVersion || selected.typeId() != QMetaType::QString
        || list.typeId() != QMetaType::QVariantList) {
        return false;
    }
    sessions = list.toList();
    if (sessions.isEmpty() || sessions.size() > kMaximumSessions) {
        return false;
    }
    QSet<QString> ids;
    QSet<QString> names;
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (sessions.at(i).typeId() != QMetaType::QVariantMap) {
            return false;
        }
        const QVariantMap entry = sessions.at(i).toMap();
        const QVariant id = entry.value(kCatalogIdKey);
        const QVariant name = entry.value(kCatalogNameKey);
        if (id.typeId() != QMetaType::QString || name.typeId() != QMetaType::QString) {
            return false;
        }
        const QString idText = id.toString();
        const QString nameText = name.toString();
        // The first entry must be the default session and the others must have UUIDs. "default" at
        // index 3 therefore fails, as it is no UUID.
        const bool idValid = i == 0 ? idText == kDefaultId : isCanonicalSessionId(idText);
        if (!idValid || ids.contains(idText) || names.contains(nameText) || !validSessionName(nameText)) {
            return false;
        }
        ids.insert(idText);
        names.insert(nameText);
    }
    // A selection that names no entry would leave selectedSession() null, so it fails the check
    // too.
    selectedId = selected.toString();
    return ids.contains(selectedId);
}

// Works in a fixed order: compare, back up, write, read back. A step that fails ends editing, and
// the caller must then leave its sessions as they are. Success clears the message without emitting
// changed(), which is left to the caller.
bool DroviMqttManager::_writeCatalog(const QVariantList &sessions, const QString &selectedId)
{
    if (!_editable) {
        return false;
    }
    QSettings settings;
    // Brings in changes other processes made to the storage. Without it the comparison below could
    // see only this process's cached value.
    settings.sync();
    const QString key = _catalogKey();
    const bool present = settings.contains(key);
    // Presence is compared as well, so a catalog that appeared or vanished since loading also
    // counts as changed.
    if (present != _catalogPresent || (present && settings.value(key) != _storedCatalog)) {
        _setMessage(catalogText("The connection catalog changed outside this page. Restart before editing it; the external data was preserved."), true);
        return false;
    }
    // The stored key itself marks that a backup exists, so later runs keep the earliest one. It is
    // synced before the catalog is replaced, and "present" records whether there was a catalog at
    // all.
    if (!settings.contains(_backupKey())) {
        const QVariantMap backup = {{QStringLiteral("present"), _catalogPresent}, {QStringLiteral("value"), _storedCatalog}};
        settings.setValue(_backupKey(), backup);
        settings.sync();
    }
    // Tested even when no new backup was needed, so an error from the first sync() stops the write
    // as well.
    if (settings.status() != QSettings::NoError) {
        _setMessage(catalogText("Could not back up the connection catalog. No catalog changes were applied."), true);
        return false;
    }

    QVariantMap catalog = _catalogExtra;
    catalog.insert(kCatalogVersionKey, kCatalogFormatVersion);
    catalog.insert(kCatalogSelectedIdKey, selectedId);
    catalog.insert(kCatalogSessionsKey, sessions);
    settings.setValue(key, catalog);
    settings.sync();

    // Read back through a fresh view of the file, not the writer's own cache.
    const QSettings readBack;
    // On a mismatch _storedCatalog keeps its earlier value and editing ends, so no later write
    // builds on an uncertain one.
    if (settings.status() != QSettings::NoError || readBack.status() != QSettings::NoError || readBack.value(key) != QVariant(catalog)) {
        _setMessage(catalogText("Could not save the connection catalog. Restart and check the stored data before editing again."), true);
        return false;
    }
    // The value just written becomes the reference for the next comparison. Without this the
    // second edit of a run would look like an outside change.
    _catalogPresent = true;
    _storedCatalog = catalog;
    _message.clear();
    return true;
}

// Rebuilds the stored form in row order, which keeps the default entry first as _validCatalog()
// demands. Each entry starts from its unknown keys, so they survive the round trip.
QVariantList DroviMqttManager::_catalogSessions() const
{
    QVariantList list;
    for (int row = 0; row < _sessions->count(); ++row) {
        const auto *session = _sessions->value<DroviMqttSession *>(row);
        QVariantMap entry = session->entryExtra();
        entry.insert(kCatalogIdKey, session->id());
        entry.insert(kCatalogNameKey, session->name());
        list.append(entry);
    }
    return list;
}

// Touches no catalog data and does not look for duplicates; the caller must pass an id and name
// that fit the list.
DroviMqttSession *DroviMqttManager::_createSession(const QString &id, const QString &name, const QVariantMap &entryExtra)
{
    auto *session = new DroviMqttSession(id, name, entryExtra, this);
    if (_controllerFactory) {
        session->setController(_controllerFactory(sessionSettingsGroup(id)));
    }
    _sessions->append(session);
    return session;
}

DroviMqttSession *DroviMqttManager::_findSession(const QString &id) const
{
    for (int row = 0; row < _sessions->count(); ++row) {
        auto *session = _sessions->value<DroviMqttSession *>(row);
        if (session && session->id() == id) {
            return session;
        }
    }
    return nullptr;
}

// The comparison is exact, so "Alpha" and "alpha" can coexist. addSession() passes an empty
// excludedId, which matches no session, so all rows are tested; renameSession() passes the
// session's own id, so keeping a name is no clash.
bool DroviMqttManager::_nameAvailable(const QString &name, const QString &excludedId) const
{
    for (int row = 0; row < _sessions->count(); ++row) {
        const auto *session = _sessions->value<DroviMqttSession *>(row);
        if (session->id() != excludedId && session->name() == name) {
            return false;
        }
    }
    return true;
}

// Returns the new id, or an empty string when nothing was added. The new session also becomes the
// selected one.
QString DroviMqttManager::addSession(const QString &requestedName)
{
    if (!_editable) {
        return {};
    }
    if (_sessions->count() >= kMaximumSessions) {
        _setMessage(catalogText("No connection slot is available."), false);
        return {};
    }
    QString name = requestedName;
    if (name.isEmpty()) {
        // At most 15 sessions exist here, so one of the 16 numbered names is free as long as the
        // translation keeps its %1. With "Connection 1" and "Connection 3" taken, the loop stops
        // at "Connection 2".
        for (int number = 1; number <= kMaximumSessions; ++number) {
            name = catalogText("Connection %1").arg(number);
            if (_nameAvailable(name, QString())) {
                break;
            }
        }
    }
    if (!validSessionName(name) || !_nameAvailable(name, QString())) {
        _setMessage(sessionNameMessage(), false);
        return {};
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVariantList sessions = _catalogSessions();
    sessions.append(QVariantMap{{kCatalogIdKey, id}, {kCatalogNameKey, name}});
    // Entry and selection go out in one write, so the stored selection never names an entry that
    // is not there yet.
    if (!_writeCatalog(sessions, id)) {
        return {};
    }
    (void) _createSession(id, name, {});
    _selectedId = id;
    emit changed();
    return id;
}

bool DroviMqttManager::renameSession(const QString &id, const QString &name)
{
    if (!_editable) {
        return false;
    }
    DroviMqttSession *const session = _findSession(id);
    if (!session || !validSessionName(name) || !_nameAvailable(name, id)) {
        _setMessage(sessionNameMessage(), false);
        return false;
    }
    // An unchanged name succeeds without a write, and so without a backup or comparison.
    if (session->name() == name) {
        return true;
    }
    QVariantList sessions = _catalogSessions();
    // The list holds copies of the maps, so the edited one must be assigned back. The session
    // object keeps its old name until the write has succeeded.
    for (QVariant &entryValue : sessions) {
        QVariantMap entry = entryValue.toMap();
        if (entry.value(kCatalogIdKey).toString() == id) {
            entry.insert(kCatalogNameKey, name);
            entryValue = entry;
            break;
        }
    }
    if (!_writeCatalog(sessions, _selectedId)) {
        return false;
    }
    session->setName(name);
    emit changed();
    return true;
}

bool DroviMqttManager::selectSession(const QString &id)
{
    if (!_findSession(id)) {
        _setMessage(catalogText("The selected connection no longer exists."), false);
        return false;
    }
    if (id == _selectedId) {
        return true;
    }
    // While read-only the choice still switches the page but is not remembered.
    if (_editable && !_writeCatalog(_catalogSessions(), id)) {
        return false;
    }
    _selectedId = id;
    emit changed();
    return true;
}

bool DroviMqttManager::removeSession(const QString &id)
{
    if (!_editable) {
        return false;
    }
    DroviMqttSession *const session = _findSession(id);
    // The default session has to stay, because a catalog without it as first entry would fail the
    // check at the next start.
    if (!session || id == kDefaultId || session->busy()) {
        _setMessage(catalogText("Disconnect and finish importing before removing a connection. The default connection is retained."), false);
        return false;
    }
    QVariantList sessions = _catalogSessions();
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (sessions.at(i).toMap().value(kCatalogIdKey).toString() == id) {
            sessions.removeAt(i);
            break;
        }
    }
    // Removing the selected session moves the selection to the default one within the same write.
    const QString selection = id == _selectedId ? kDefaultId : _selectedId;
    if (!_writeCatalog(sessions, selection)) {
        return false;
    }
    _selectedId = selection;
    (void) _sessions->removeOne(session);
    // The row has already left the model, and deletion waits for the event loop, so pointers still
    // in use during this call stay valid.
    session->deleteLater();
    emit changed();
    return true;
}
