// The catalogue of MQTT connections in a real settings file: first start, sixteen connections and
// the refused seventeenth, names, selection and removal, keys this program does not know, damaged
// catalogues that must stay byte for byte, and changes made outside (a second QSettings, or sed on
// the file) that make the next change read-only without writing.

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "DroviMqttController.h"
#include "Mqtt/DroviMqttManager.h"
#include "QmlObjectListModel.h"
#include "SettingsTestHelpers.h"

namespace CatalogTest {

// The catalogue, its backup and the groups of the single connections all lie below this group, so
// removing it in init() clears everything a test has written.
const QString kGroup = QStringLiteral("DroviMQTT");
// In the settings file this becomes a line starting with "sessionCatalog=" in the section of the
// group. The sed edit further down depends on that form.
const QString kKey = QStringLiteral("DroviMQTT/sessionCatalog");
const QString kBackupKey = QStringLiteral("DroviMQTT/sessionCatalogBeforeFirstWrite");
// The messages are compared word for word with those of the manager, so both have to change
// together.
const QString kExternal = QStringLiteral("The connection catalog changed outside this page. Restart before editing it; the external data was preserved.");
const QString kDamaged = QStringLiteral("The connection catalog is unsupported or damaged. Its data was preserved. Only the default connection is available.");
const QString kNoSlot = QStringLiteral("No connection slot is available.");
const QString kBadName = QStringLiteral("Use a unique connection name of 1–128 characters without line breaks.");
const QString kKeepDefault = QStringLiteral("Disconnect and finish importing before removing a connection. The default connection is retained.");
const QString kBackupFailed = QStringLiteral("Could not back up the connection catalog. No catalog changes were applied.");
const QString kSaveFailed = QStringLiteral("Could not save the connection catalog. Restart and check the stored data before editing again.");

QVariantMap entry(const QString &id, const QString &name)
{
    return {{"id", id}, {"name", name}};
}

// Builds the exact map the manager is expected to write. Comparisons cover the whole map, so an
// additional key or a version stored as text would make them differ.
QVariantMap catalog(const QVariantList &sessions, const QString &selectedId)
{
    return {{"version", 1}, {"selectedId", selectedId}, {"sessions", sessions}};
}

// Reads through its own QSettings object, not through the manager, and calls sync() first so that
// changes made to the file by another process are seen.
QVariant storedCatalog()
{
    QSettings settings;
    settings.sync();
    return settings.value(kKey);
}

// To test how a catalogue is loaded, call this before constructing the manager. Once a manager
// runs, the same write counts as a change from outside.
void store(const QVariant &value)
{
    QSettings settings;
    settings.setValue(kKey, value);
    settings.sync();
}

// sync() comes first so that pending values are in the file before its bytes are read. A file that
// cannot be opened gives an empty array.
QByteArray settingsFileBytes()
{
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads a file without going through QSettings, for the fallback file in storageFailures(), which
// is not the program's own settings file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The row must exist, because the session is used without a check. Row 0 is the default
// connection.
QString sessionId(DroviMqttManager &manager, int row)
{
    return manager.sessions()->value<DroviMqttSession *>(row)->id();
}

// Lower case and without braces, which is the form a catalogue must use. The damaged rows derive
// their bad ids from this one.
const QString kSecondId = QStringLiteral("6f1c2f0e-3f6a-4b7e-9a5e-2d1c0b9a8f71");

} // namespace CatalogTest


// The tests share one settings file, which init() empties. They act through a manager and then
// check the result from outside it, with a separate QSettings object or the raw bytes of the file,
// so a manager that only changes its memory, or that writes when it should not, is noticed.
class TestDroviMqttManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstStartWritesNothingUntilAChange();
    void sixteenConnectionsAndNoMore();
    void names_data();
    void names();
    void automaticNames();
    void selectionAndRemoval();
    void removalRefusedWhileBusy();
    void unknownKeysSurvive();
    void damagedCatalogStaysAsItWas_data();
    void damagedCatalogStaysAsItWas();
    void externalChangeMakesReadOnly_data();
    void externalChangeMakesReadOnly();
    void controllersGetTheirOwnGroups();
    void storageFailures_data();
    void storageFailures();

private:
    static DroviMqttManager::ControllerFactory _recordingFactory(QList<QPointer<DroviMqttController>> *made);
};

// The returned function notes each controller the manager asks for, in order of creation. QPointer
// turns null when a controller is deleted, which lets a test see the deletion. The list is
// captured by address, so declare it before the manager to make it live longer.
DroviMqttManager::ControllerFactory TestDroviMqttManager::_recordingFactory(QList<QPointer<DroviMqttController>> *made)
{
    return [made](const QString &group) {
        auto *controller = new DroviMqttController(nullptr, group);
        made->append(controller);
        return controller;
    };
}

void TestDroviMqttManager::initTestCase()
{
    // A QSettings object without arguments finds its file by the organisation and application
    // names, so this has to happen before the first one is created. Qt Test calls this function
    // once, ahead of init().
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_DroviMqttManager"));
}

// Runs before each test function and also before each data row. remove() on a group takes the keys
// below it too, and sync() brings the file itself to that state for the tests that compare bytes.
void TestDroviMqttManager::init()
{
    QSettings settings;
    settings.remove(CatalogTest::kGroup);
    settings.sync();
}

void TestDroviMqttManager::firstStartWritesNothingUntilAChange()
{
    using namespace CatalogTest;
    DroviMqttManager manager(nullptr, kGroup);
    QCOMPARE(manager.sessions()->count(), 1);
    QCOMPARE(manager.selectedSession()->id(), QStringLiteral("default"));
    QCOMPARE(manager.selectedSession()->name(), QStringLiteral("Default connection"));
    QCOMPARE(manager.selectedIndex(), 0);
    QVERIFY(manager.editable());
    QVERIFY(manager.canAdd());
    // Starting with no catalogue offers the default connection from memory and must leave the
    // settings untouched.
    QVERIFY(!QSettings().contains(kKey));

    const QString id = manager.addSession(QStringLiteral("Field A"));
    // A string that is not a UUID gives a null QUuid, so this checks the form of the new id as
    // well as the success of the call.
    QVERIFY(!QUuid(id).isNull());
    QCOMPARE(manager.selectedSession()->id(), id);
    QSettings settings;
    const QVariantMap backup = settings.value(kBackupKey).toMap();
    QCOMPARE(backup.value("present"), QVariant(false));
    // value() would return an invalid QVariant for a missing key too, so contains() is needed to
    // show that the backup records "nothing was stored" explicitly.
    QVERIFY(backup.contains("value") && !backup.value("value").isValid());
    // The new connection is selected at once, and that selection is part of the same stored
    // catalogue.
    QCOMPARE(storedCatalog(), QVariant(catalog({entry("default", "Default connection"), entry(id, "Field A")}, id)));

    // The backup is written once: a later change leaves it as it was.
    QVERIFY(!manager.addSession(QStringLiteral("Field B")).isEmpty());
    QCOMPARE(QSettings().value(kBackupKey).toMap(), backup);

    // A second start reads the same catalogue back.
    DroviMqttManager again(nullptr, kGroup);
    QCOMPARE(again.sessions()->count(), 3);
    QCOMPARE(again.selectedSession()->name(), QStringLiteral("Field B"));
    QVERIFY(again.editable());
}

void TestDroviMqttManager::sixteenConnectionsAndNoMore()
{
    using namespace CatalogTest;
    DroviMqttManager manager(nullptr, kGroup);
    // Counting starts at 2 because the default connection already takes the first place, so
    // fifteen additions fill the sixteen.
    for (int i = 2; i <= DroviMqttManager::kMaximumSessions; ++i) {
        QVERIFY2(!manager.addSession(QStringLiteral("Aircraft %1").arg(i)).isEmpty(), qPrintable(manager.message()));
    }
    QCOMPARE(manager.sessions()->count(), 16);
    QVERIFY(!manager.canAdd());
    const QVariant before = storedCatalog();

    QSignalSpy changed(&manager, &DroviMqttManager::changed);
    QCOMPARE(manager.addSession(QStringLiteral("Aircraft 17")), QString());
    QCOMPARE(manager.message(), kNoSlot);
    // A refusal still sends one signal, since the message has changed. Unlike a storage problem, a
    // full catalogue leaves the manager editable.
    QCOMPARE(changed.count(), 1);
    QVERIFY(manager.editable());
    QCOMPARE(manager.sessions()->count(), 16);
    QCOMPARE(storedCatalog(), before);

    // A successful change clears the message.
    QVERIFY(manager.renameSession(sessionId(manager, 15), QStringLiteral("Aircraft sixteen")));
    QCOMPARE(manager.message(), QString());
}

void TestDroviMqttManager::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("spaces only") << QStringLiteral("   ") << false;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << false;
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << false;
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) << false;
    QTest::newRow("unpaired surrogate") << QStringLiteral("a") + QChar(0xDC00) << false;
    // Length is counted in UTF-16 units: 129 is refused and 128, in the next row, is the longest
    // name accepted.
    QTest::newRow("129 units") << QString(129, QLatin1Char('x')) << false;
    QTest::newRow("128 units") << QString(128, QLatin1Char('x')) << true;
    QTest::newRow("taken name") << QStringLiteral("Default connection") << false;
    // Names are compared exactly, so a difference in case is enough to make one unique. The same
    // holds for outer spaces in the next row: they are kept, not trimmed, and a name of spaces
    // alone is refused.
    QTest::newRow("differs only in case") << QStringLiteral("default connection") << true;
    QTest::newRow("untrimmed") << QStringLiteral(" Default connection ") << true;
}

void TestDroviMqttManager::names()
{
    using namespace CatalogTest;
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    DroviMqttManager manager(nullptr, kGroup);

    // Renaming follows the same rule.
    const QString spare = manager.addSession(QStringLiteral("Spare"));
    QVERIFY(!spare.isEmpty());
    // The name is tried first for a rename and then for a new connection, and both must give the
    // same answer and message. A refused rename leaves the old name in place.
    QCOMPARE(manager.renameSession(spare, name), accepted);
    QCOMPARE(manager.selectedSession()->name(), accepted ? name : QStringLiteral("Spare"));
    QCOMPARE(manager.message(), accepted ? QString() : kBadName);
    // Frees the tried name again, because otherwise the addition below would be refused as a
    // repeated name. In rows where the rename was refused, this gives the connection the name it
    // already has, which must not count as taken.
    QVERIFY(manager.renameSession(spare, QStringLiteral("Spare")));

    QCOMPARE(!manager.addSession(name).isEmpty(), accepted);
    QCOMPARE(manager.message(), accepted ? QString() : kBadName);
    // Two are the default connection and the spare one; a third exists only if the name was
    // accepted.
    QCOMPARE(manager.sessions()->count(), accepted ? 3 : 2);
    QVERIFY(manager.editable());
}

void TestDroviMqttManager::automaticNames()
{
    using namespace CatalogTest;
    DroviMqttManager manager(nullptr, kGroup);
    QVERIFY(!manager.addSession(QStringLiteral("Connection 1")).isEmpty());
    QVERIFY(!manager.addSession(QStringLiteral("Connection 2")).isEmpty());
    // An empty name asks the manager to choose one, while a name of spaces is an error, as
    // names_data() shows. With 1 and 2 in use the result must be "Connection 3".
    QVERIFY(!manager.addSession(QString()).isEmpty());
    QCOMPARE(manager.selectedSession()->name(), QStringLiteral("Connection 3"));
    // An unknown id gets the same message as a bad name, although the name "X" would be
    // acceptable.
    QVERIFY(!manager.renameSession(QStringLiteral("no-such-id"), QStringLiteral("X")));
    QCOMPARE(manager.message(), kBadName);
}

void TestDroviMqttManager::selectionAndRemoval()
{
    using namespace CatalogTest;
    DroviMqttManager manager(nullptr, kGroup);
    const QString first = manager.addSession(QStringLiteral("First"));
    const QString second = manager.addSession(QStringLiteral("Second"));
    // Adding "Second" had selected it, so this is a real change and has to reach the stored
    // catalogue.
    QVERIFY(manager.selectSession(first));
    QCOMPARE(storedCatalog().toMap().value("selectedId").toString(), first);
    // Selecting the selected connection again writes nothing and changes nothing.
    const QByteArray bytes = settingsFileBytes();
    QSignalSpy changed(&manager, &DroviMqttManager::changed);
    QVERIFY(manager.selectSession(first));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(settingsFileBytes(), bytes);
    // A failed selection sets a message but leaves the current selection as it was.
    QVERIFY(!manager.selectSession(QStringLiteral("gone")));
    QCOMPARE(manager.message(), QStringLiteral("The selected connection no longer exists."));
    QCOMPARE(manager.selectedSession()->id(), first);

    // Removing another session keeps the selection; removing the selected one selects "default".
    QPointer<DroviMqttSession> removed = manager.sessions()->value<DroviMqttSession *>(2);
    QVERIFY(manager.removeSession(second));
    QCOMPARE(manager.selectedSession()->id(), first);
    // The session may be deleted later, from the event loop, so the check keeps processing events
    // until the pointer turns null or the time runs out.
    QTRY_VERIFY(removed.isNull());
    QVERIFY(manager.removeSession(first));
    QCOMPARE(manager.selectedSession()->id(), QStringLiteral("default"));
    // After both removals the stored catalogue holds the default entry alone, and its selection no
    // longer names a connection that is gone.
    QCOMPARE(storedCatalog(), QVariant(catalog({entry("default", "Default connection")}, "default")));

    // The default connection has to stay because the other removals fall back to it, and a
    // catalogue without it as first entry counts as damaged.
    QVERIFY(!manager.removeSession(QStringLiteral("default")));
    QCOMPARE(manager.message(), kKeepDefault);
    QVERIFY(!manager.removeSession(QStringLiteral("gone")));
    QCOMPARE(manager.sessions()->count(), 1);
}

void TestDroviMqttManager::removalRefusedWhileBusy()
{
    using namespace CatalogTest;
    QList<QPointer<DroviMqttController>> made;
    DroviMqttManager manager(nullptr, kGroup, _recordingFactory(&made));
    const QString id = manager.addSession(QStringLiteral("Busy"));
    // One controller belongs to the default connection and one to the new connection.
    QCOMPARE(made.size(), 2);

    // An image still being decoded keeps the session (an active bridge does too: the bridge
    // controller test covers that with a broker).
    DroviMqttController *controller = manager.selectedSession()->controller();
    QTemporaryDir dir;
    QFile notImage(dir.filePath("notes.png"));
    QVERIFY(notImage.open(QIODevice::WriteOnly));
    notImage.write("x");
    notImage.close();
    // The file has an image name but no image in it. Accepting it only starts the import; the
    // decoding that follows finds out what the file contains.
    QVERIFY(controller->prepareImportImage(QUrl::fromLocalFile(notImage.fileName())));
    // This must follow directly, with no event processing in between, so that the import is still
    // busy when the removal is asked for.
    QVERIFY(!manager.removeSession(id));
    QCOMPARE(manager.message(), kKeepDefault);
    // Lets events run until the import has ended. Decoding cannot succeed here, and a failed
    // import must release the session as well.
    QTRY_VERIFY(!controller->importBusy());
    QVERIFY(manager.removeSession(id));
}

void TestDroviMqttManager::unknownKeysSurvive()
{
    using namespace CatalogTest;
    QVariantMap second = entry(kSecondId, "Second");
    // One unknown key is placed inside an entry and another at the top of the catalogue, since
    // both levels have to be kept when the manager writes.
    second.insert("colour", "amber");
    QVariantMap stored = catalog({entry("default", "Default connection"), second}, kSecondId);
    stored.insert("futureOption", QVariantList{1, 2});
    store(stored);

    DroviMqttManager manager(nullptr, kGroup);
    QVERIFY(manager.editable());
    QCOMPARE(manager.selectedSession()->id(), kSecondId);
    // Two changes follow each other, so the unknown keys must survive more than the first write.
    QVERIFY(manager.renameSession(kSecondId, QStringLiteral("Renamed")));
    const QString added = manager.addSession(QStringLiteral("Third"));
    QVERIFY(!added.isEmpty());

    const QVariantMap written = storedCatalog().toMap();
    QCOMPARE(written.value("futureOption"), QVariant(QVariantList{1, 2}));
    const QVariantList sessions = written.value("sessions").toList();
    QCOMPARE(sessions.size(), 3);
    // The key stays with its own entry, next to the new name, so a rename changes the entry and
    // does not build a new one from id and name.
    QCOMPARE(sessions.at(1).toMap().value("colour"), QVariant("amber"));
    QCOMPARE(sessions.at(1).toMap().value("name"), QVariant("Renamed"));
    // The backup holds the catalogue as it was before the rename, unknown keys included, and the
    // later addition has not replaced it.
    QCOMPARE(QSettings().value(kBackupKey).toMap().value("value"), QVariant(stored));
}

void TestDroviMqttManager::damagedCatalogStaysAsItWas_data()
{
    using namespace CatalogTest;
    QTest::addColumn<QVariant>("stored");
    // The rows for the version and the selection start from this valid list, so just one thing is
    // wrong in them and the refusal can be traced to it.
    const QVariantList good = {entry("default", "Default connection"), entry(kSecondId, "Second")};
    QVariantMap versionText = catalog(good, "default");
    // Same digit, different type: the version has to be stored as a number. The connection import
    // refuses the text "1" in the same way.
    versionText.insert("version", QStringLiteral("1"));
    QVariantMap versionTwo = catalog(good, "default");
    versionTwo.insert("version", 2);

    QTest::newRow("first entry not default") << QVariant(catalog({entry(kSecondId, "Second")}, kSecondId));
    // QUuid would read this id and the upper-case one in the next row, so the manager has to
    // compare the written form too.
    QTest::newRow("id with braces") << QVariant(catalog({entry("default", "D"), entry("{" + kSecondId + "}", "S")}, "default"));
    QTest::newRow("upper-case id") << QVariant(catalog({entry("default", "D"), entry(kSecondId.toUpper(), "S")}, "default"));
    QTest::newRow("version 2") << QVariant(versionTwo);
    QTest::newRow("version as text") << QVariant(versionText);
    QTest::newRow("selection names no entry") << QVariant(catalog(good, "elsewhere"));
    QTest::newRow("repeated name") << QVariant(catalog({entry("default", "Same"), entry(kSecondId, "Same")}, "default"));
    QTest::newRow("no sessions") << QVariant(catalog({}, "default"));
    QTest::newRow("not a map") << QVariant(QStringLiteral("catalog"));
}

void TestDroviMqttManager::damagedCatalogStaysAsItWas()
{
    using namespace CatalogTest;
    QFETCH(QVariant, stored);
    store(stored);
    // Taken before the manager exists, so the comparison at the end covers its start as well as
    // the calls made on it.
    const QByteArray fileBefore = settingsFileBytes();

    DroviMqttManager manager(nullptr, kGroup);
    QCOMPARE(manager.sessions()->count(), 1);
    QCOMPARE(manager.selectedSession()->id(), QStringLiteral("default"));
    QVERIFY(!manager.editable());
    QVERIFY(!manager.canAdd());
    QCOMPARE(manager.message(), kDamaged);

    QCOMPARE(manager.addSession(QStringLiteral("New")), QString());
    QVERIFY(!manager.renameSession(QStringLiteral("default"), QStringLiteral("New")));
    // The default connection is already selected, so this succeeds even with a damaged catalogue
    // and writes nothing.
    QVERIFY(manager.selectSession(QStringLiteral("default")));
    QCOMPARE(settingsFileBytes(), fileBefore);
}

void TestDroviMqttManager::externalChangeMakesReadOnly_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("second QSettings rewrites the catalogue") << "rewrite";
    QTest::newRow("second QSettings removes the catalogue") << "remove";
    QTest::newRow("sed renames the key in the file") << "sed";
}

void TestDroviMqttManager::externalChangeMakesReadOnly()
{
    using namespace CatalogTest;
    QFETCH(QString, how);
    DroviMqttManager manager(nullptr, kGroup);
    // Gives the manager a catalogue of its own in the file first, so that the edits below really
    // differ from what it last stored.
    const QString first = manager.addSession(QStringLiteral("First"));
    QVERIFY(!first.isEmpty());

    if (how == QStringLiteral("rewrite")) {
        QSettings other;
        other.setValue(kKey, catalog({entry("default", "Default connection"), entry(kSecondId, "Theirs")}, kSecondId));
        other.sync();
    } else if (how == QStringLiteral("remove")) {
        QSettings other;
        other.remove(kKey);
        other.sync();
    } else {
        // A hand edit of the file: the catalogue's key renamed, so the catalogue disappears.
        const QString file = QSettings().fileName();
        // The pattern ends with the equals sign, so the backup key, which begins with the same
        // word, is not touched. The test needs sed on the machine.
        QCOMPARE(QProcess::execute(QStringLiteral("sed"), {QStringLiteral("-i"), QStringLiteral("s/^sessionCatalog=/sessionCatalogOld=/"), file}), 0);
        // sed also returns 0 when nothing matched, so the new key is looked for in the file to
        // prove that the edit took place.
        QVERIFY(settingsFileBytes().contains("\nsessionCatalogOld="));
    }
    const QByteArray external = settingsFileBytes();

    QSignalSpy changed(&manager, &DroviMqttManager::changed);
    // The outside change is found when the manager is about to make a change of its own. That
    // change is dropped, not merged, and the manager turns read-only with a single signal.
    QCOMPARE(manager.addSession(QStringLiteral("Second")), QString());
    QCOMPARE(manager.message(), kExternal);
    QVERIFY(!manager.editable());
    QCOMPARE(changed.count(), 1);
    // The bytes must be those left by the outside edit, so not even the catalogue that sed made
    // disappear is written back.
    QCOMPARE(settingsFileBytes(), external);

    // Read-only from now on: no writes, but switching pages still works in memory.
    QVERIFY(!manager.renameSession(first, QStringLiteral("Again")));
    QVERIFY(!manager.removeSession(first));
    QVERIFY(manager.selectSession(QStringLiteral("default")));
    QCOMPARE(manager.selectedSession()->id(), QStringLiteral("default"));
    QCOMPARE(settingsFileBytes(), external);
}

void TestDroviMqttManager::controllersGetTheirOwnGroups()
{
    using namespace CatalogTest;
    QList<QPointer<DroviMqttController>> made;
    DroviMqttManager manager(nullptr, kGroup, _recordingFactory(&made));
    const QString id = manager.addSession(QStringLiteral("Other"));
    QCOMPARE(made.size(), 2);
    QCOMPARE(made.at(0)->settingsGroup(), QStringLiteral("DroviMQTT"));
    // The default connection keeps its settings directly in the group, and another connection has
    // a group of its own under its id, so the two do not overwrite each other's values.
    QCOMPARE(made.at(1)->settingsGroup(), QStringLiteral("DroviMQTT/sessions/") + id);
    QCOMPARE(manager.selectedSession()->controller(), made.at(1).data());
    // The factory creates the controller without a parent and the session takes it over. Deleting
    // the session therefore deletes the controller too, which is checked after the removal.
    QCOMPARE(made.at(1)->parent(), manager.selectedSession());

    QVERIFY(manager.removeSession(id));
    QTRY_VERIFY(made.at(1).isNull());
}

void TestDroviMqttManager::storageFailures_data()
{
    // Chooses the step that fails. Without a backup, writing it is the first step and fails; with
    // one already there, the manager goes on to the catalogue and fails there.
    QTest::addColumn<bool>("backupStored"); // the one-time backup exists already
    QTest::addColumn<QString>("message");
    QTest::newRow("backup cannot be written") << false << CatalogTest::kBackupFailed;
    QTest::newRow("catalog cannot be written") << true << CatalogTest::kSaveFailed;
}

void TestDroviMqttManager::storageFailures()
{
    using namespace CatalogTest;
    QFETCH(bool, backupStored);
    QFETCH(QString, message);

    // The program's own settings file cannot be created because its folder is a regular file
    // (file permissions would not stop root). The catalogue lives in the organisation-wide file
    // that the settings fall back to for reading, so it loads, and every write fails.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Affects QSettings objects created from here on, so it has to come before the manager is
    // constructed.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    // A failing check leaves the function early, and the guard still puts the path back, so the
    // other tests and the next row do not work in a deleted folder.
    const auto restorePath = qScopeGuard([]() {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    });
    const QString organisation = QCoreApplication::organizationName();
    const QString fallbackFile = dir.filePath(organisation + QStringLiteral(".ini"));
    {
        // The inner block ends the life of this object before the manager reads the file. The
        // explicit sync() makes status() report whether the writing worked.
        QSettings fallback(fallbackFile, QSettings::IniFormat);
        fallback.setValue(kKey, catalog({entry("default", "Default connection"), entry(kSecondId, "Second")}, "default"));
        if (backupStored) {
            fallback.setValue(kBackupKey, QVariantMap{{"present", false}, {"value", QVariant()}});
        }
        fallback.sync();
        QCOMPARE(fallback.status(), QSettings::NoError);
    }
    // The program's own file would lie in a folder with the organisation's name. An ordinary file
    // with that name stands in its place, so the folder cannot be created.
    QFile blocker(dir.filePath(organisation));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray stored = fileBytes(fallbackFile);

    DroviMqttManager manager(nullptr, kGroup);
    QVERIFY(manager.editable());
    QCOMPARE(manager.sessions()->count(), 2);
    QSignalSpy changed(&manager, &DroviMqttManager::changed);
    // Selecting has to store the new selection, so it needs a write and fails, although the
    // catalogue was loaded without trouble.
    QVERIFY(!manager.selectSession(kSecondId));
    QCOMPARE(manager.message(), message);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!manager.editable());
    QVERIFY(!manager.canAdd());
    // The selection was not stored, so it must not remain changed in memory either.
    QCOMPARE(manager.selectedSession()->id(), QStringLiteral("default"));

    // Read-only from now on: changes are refused at once, switching still works in memory.
    QVERIFY(manager.addSession(QStringLiteral("Third")).isEmpty());
    QVERIFY(!manager.renameSession(kSecondId, QStringLiteral("Renamed")));
    QCOMPARE(manager.sessions()->count(), 2);
    // The very call that failed above now succeeds, because a read-only manager no longer tries to
    // store the selection.
    QVERIFY(manager.selectSession(kSecondId));
    QCOMPARE(manager.selectedSession()->id(), kSecondId);
    QCOMPARE(manager.selectedIndex(), 1);
    // The reason for being read-only stays visible after this successful switch, whereas a stored
    // change in an editable manager clears the message.
    QCOMPARE(manager.message(), message);
    QCOMPARE(fileBytes(fallbackFile), stored);
}

QTEST_GUILESS_MAIN(TestDroviMqttManager)
#include "tst_DroviMqttManager.moc"
