#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include "FactMetaData.h"
#include "FallbackSecretStore.h"
#include "OwnerOnlyFileSecretStore.h"
#include "NTRIPSettings.h"
#include "SecretSettingKeeper.h"
#include "SecretStore.h"
#include "SettingsFact.h"
#include "SettingsTestHelpers.h"

#include <map>

namespace {

// A keyring in memory that answers on the next turn of the event loop, like a real one, and can
// be switched off.
class MemorySecretStore : public SecretStore
{
public:
    using SecretStore::SecretStore;

    bool available = true;
    std::map<QString, QString> secrets;
    int writes = 0;
    int removes = 0;

    void read(const QString &key, ReadCallback done) override
    {
        answer([this, key, done]() {
            if (!available) {
                done(Result::Unavailable, QString());
            } else if (const auto it = secrets.find(key); it != secrets.end()) {
                done(Result::Ok, it->second);
            } else {
                done(Result::NotFound, QString());
            }
        });
    }

    void write(const QString &key, const QString &secret, DoneCallback done) override
    {
        ++writes;
        answer([this, key, secret, done]() {
            if (available) {
                secrets[key] = secret;
            }
            done(available ? Result::Ok : Result::Unavailable);
        });
    }

    void remove(const QString &key, DoneCallback done) override
    {
        ++removes;
        answer([this, key, done]() {
            if (available) {
                secrets.erase(key);
            }
            done(available ? Result::Ok : Result::Unavailable);
        });
    }

private:
    void answer(std::function<void()> reply) { QTimer::singleShot(0, this, std::move(reply)); }
};

const QString kPasswordKey = QStringLiteral("NTRIP/ntripPassword");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList keeperLogMessages;

void captureKeeperLogMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    keeperLogMessages.append(message);
}

} // namespace

// The NTRIP password kept out of the settings file: moved out of it when an older version left
// it there, loaded from the keyring, written back on every edit, and held for the session only
// when no keyring runs.
class SecretSettingKeeperTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void clearTextMovesIntoKeyring();
    void clearTextStaysWithoutKeyring();
    void loadsAndWritesBack();
    void editWhileLoadingWins();
    void secretNeverLogged();
    void ntripSettingsWithoutKeyring();
    void fileSecretMovesIntoKeyring();

private:
    SettingsFact *makeFact();
    SecretSettingKeeper *keep(SettingsFact *fact);

    MemorySecretStore *_store = nullptr;
    QObject *_owner = nullptr;
};

void SecretSettingKeeperTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_SecretSettingKeeper"));
    SettingsTestHelpers::createCorePlugin();
    // No session bus: the real keyring store must answer Unavailable without asking anything.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void SecretSettingKeeperTest::init()
{
    SettingsTestHelpers::resetStore();
    _owner = new QObject(this);
    _store = new MemorySecretStore(_owner);
}

void SecretSettingKeeperTest::cleanup()
{
    delete _owner;
    _owner = nullptr;
    SettingsTestHelpers::destroyManager();
    SettingsTestHelpers::resetStore();
}

SettingsFact *SecretSettingKeeperTest::makeFact()
{
    auto *metaData = new FactMetaData(FactMetaData::valueTypeString, QStringLiteral("ntripPassword"), _owner);
    metaData->setRawDefaultValue(QString());
    return new SettingsFact(QStringLiteral("NTRIP"), metaData, _owner);
}

SecretSettingKeeper *SecretSettingKeeperTest::keep(SettingsFact *fact)
{
    auto *keeper = new SecretSettingKeeper(fact, _store, _owner);
    if (!keeper->loaded()) {
        QSignalSpy loaded(keeper, &SecretSettingKeeper::loadedChanged);
        loaded.wait(2000);
    }
    return keeper;
}

void SecretSettingKeeperTest::clearTextMovesIntoKeyring()
{
    SettingsTestHelpers::resetStore({ { kPasswordKey, QStringLiteral("old-clear-pw") } });
    SettingsFact *fact = makeFact();
    SecretSettingKeeper *keeper = keep(fact);

    QVERIFY(keeper->loaded());
    QVERIFY(!keeper->sessionOnly());
    QCOMPARE(_store->secrets[kPasswordKey], QStringLiteral("old-clear-pw"));
    QVERIFY(!QSettings().contains(kPasswordKey));
    QCOMPARE(fact->rawValue().toString(), QStringLiteral("old-clear-pw"));

    // A new start finds it in the keyring only.
    delete keeper;
    delete fact;
    SettingsFact *again = makeFact();
    QCOMPARE(again->rawValue().toString(), QString());
    keep(again);
    QCOMPARE(again->rawValue().toString(), QStringLiteral("old-clear-pw"));
    QVERIFY(!QSettings().contains(kPasswordKey));
}

// Without a keyring the old value is used, not lost; the first edit takes it out of the file and
// the new value stays in memory.
void SecretSettingKeeperTest::clearTextStaysWithoutKeyring()
{
    _store->available = false;
    SettingsTestHelpers::resetStore({ { kPasswordKey, QStringLiteral("old-clear-pw") } });
    SettingsFact *fact = makeFact();
    SecretSettingKeeper *keeper = keep(fact);

    QVERIFY(keeper->sessionOnly());
    QCOMPARE(fact->rawValue().toString(), QStringLiteral("old-clear-pw"));
    QCOMPARE(QSettings().value(kPasswordKey).toString(), QStringLiteral("old-clear-pw"));

    fact->setRawValue(QStringLiteral("typed-pw"));
    QCoreApplication::processEvents();
    QVERIFY(!QSettings().contains(kPasswordKey));
    QCOMPARE(fact->rawValue().toString(), QStringLiteral("typed-pw"));
    QVERIFY(keeper->sessionOnly());
    QVERIFY(_store->secrets.empty());
}

void SecretSettingKeeperTest::loadsAndWritesBack()
{
    _store->secrets[kPasswordKey] = QStringLiteral("kept-pw");
    SettingsFact *fact = makeFact();
    QSignalSpy changes(fact, &Fact::rawValueChanged);
    SecretSettingKeeper *keeper = keep(fact);
    QVERIFY(!keeper->sessionOnly());
    QCOMPARE(fact->rawValue().toString(), QStringLiteral("kept-pw"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(_store->writes, 0);

    fact->setRawValue(QStringLiteral("new-pw"));
    QTRY_COMPARE(_store->secrets[kPasswordKey], QStringLiteral("new-pw"));
    QVERIFY(!QSettings().contains(kPasswordKey));

    fact->setRawValue(QString());
    QTRY_VERIFY(_store->secrets.find(kPasswordKey) == _store->secrets.end());
    QCOMPARE(_store->removes, 1);
    QVERIFY(!QSettings().contains(kPasswordKey));

    // The keyring going away mid-session is shown.
    _store->available = false;
    QSignalSpy sessionOnly(keeper, &SecretSettingKeeper::sessionOnlyChanged);
    fact->setRawValue(QStringLiteral("later-pw"));
    QTRY_VERIFY(keeper->sessionOnly());
    QCOMPARE(sessionOnly.count(), 1);
    QVERIFY(!QSettings().contains(kPasswordKey));
}

void SecretSettingKeeperTest::editWhileLoadingWins()
{
    _store->secrets[kPasswordKey] = QStringLiteral("kept-pw");
    SettingsFact *fact = makeFact();
    auto *keeper = new SecretSettingKeeper(fact, _store, _owner);
    QVERIFY(!keeper->loaded());
    fact->setRawValue(QStringLiteral("typed-first"));
    QTRY_VERIFY(keeper->loaded());
    QCOMPARE(fact->rawValue().toString(), QStringLiteral("typed-first"));
    QTRY_COMPARE(_store->secrets[kPasswordKey], QStringLiteral("typed-first"));
}

void SecretSettingKeeperTest::secretNeverLogged()
{
    SettingsTestHelpers::resetStore({ { kPasswordKey, QStringLiteral("hunter2-clear") } });
    keeperLogMessages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("Settings.*=true\nFactSystem.*=true\nUtilities.SettingsManager.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureKeeperLogMessage);
    SettingsFact *fact = makeFact();
    keep(fact);
    fact->setRawValue(QStringLiteral("hunter2-new"));
    QTRY_COMPARE(_store->secrets[kPasswordKey], QStringLiteral("hunter2-new"));
    _store->available = false;
    fact->setRawValue(QStringLiteral("hunter2-session"));
    QTest::qWait(0);
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QVERIFY(keeperLogMessages.join(QLatin1Char('\n')).contains(QLatin1String("Moved")));
    for (const QString &message : std::as_const(keeperLogMessages)) {
        QVERIFY2(!message.contains(QLatin1String("hunter2")), qPrintable(message));
    }
}

// The running program's NTRIP settings here, where no keyring service runs: the password works
// for the session, never reaches the settings file, and the settings say so.
// Without a keyring the NTRIP password goes to an owner-only file, so a saved connection still
// has it at the next start; a clear-text value left in the settings file moves there too.
void SecretSettingKeeperTest::ntripSettingsWithoutKeyring()
{
    SettingsTestHelpers::resetStore({ { kPasswordKey, QStringLiteral("left-in-clear") } });
    SettingsManager *manager = SettingsTestHelpers::freshManager();
    NTRIPSettings *ntrip = manager->ntripSettings();
    SettingsFact *password = ntrip->ntripPassword();
    QCOMPARE(password->rawValue().toString(), QStringLiteral("left-in-clear"));
    QTRY_VERIFY(ntrip->passwordKeeper()->loaded());
    QVERIFY(!ntrip->passwordSessionOnly());
    const QString path = OwnerOnlyFileSecretStore::defaultPath();
    QCOMPARE(ntrip->passwordFile(), path);
    QSettings().sync();
    QVERIFY(!QSettings().contains(kPasswordKey));
    QVERIFY(QFile::permissions(path) & QFile::ReadOwner);
    QVERIFY(!(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));

    password->setRawValue(QStringLiteral("typed-this-session"));
    QTRY_VERIFY(readFile(path).contains("typed-this-session"));
    QSettings().sync();
    QVERIFY(!QSettings().contains(kPasswordKey));
    // Other NTRIP settings are still stored as before.
    ntrip->ntripUsername()->setRawValue(QStringLiteral("rover"));
    QCOMPARE(QSettings().value(QStringLiteral("NTRIP/ntripUsername")).toString(), QStringLiteral("rover"));

    // The next start finds it again.
    manager = SettingsTestHelpers::freshManager();
    ntrip = manager->ntripSettings();
    QTRY_COMPARE(ntrip->ntripPassword()->rawValue().toString(), QStringLiteral("typed-this-session"));
    QVERIFY(ntrip->passwordKeeper()->loaded());

    // Cleared, it leaves no file behind.
    ntrip->ntripPassword()->setRawValue(QString());
    QTRY_VERIFY(!QFile::exists(path));
}

// With a keyring there, a password the file kept while none ran moves into the keyring.
void SecretSettingKeeperTest::fileSecretMovesIntoKeyring()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secrets.json"));
    auto *file = new OwnerOnlyFileSecretStore(path);
    auto *keyring = new MemorySecretStore();
    keyring->available = false;
    FallbackSecretStore store(keyring, file);
    bool written = false;
    store.write(kPasswordKey, QStringLiteral("pw"), [&written](SecretStore::Result result) { written = (result == SecretStore::Result::Ok); });
    QTRY_VERIFY(written);
    QVERIFY(store.usingFallback());
    QVERIFY(readFile(path).contains("pw"));

    keyring->available = true;
    QString got;
    store.read(kPasswordKey, [&got](SecretStore::Result, const QString &secret) { got = secret; });
    QTRY_COMPARE(got, QStringLiteral("pw"));
    QTRY_COMPARE(keyring->secrets[kPasswordKey], QStringLiteral("pw"));
    QTRY_VERIFY(!QFile::exists(path));
    QVERIFY(!store.usingFallback());
}

QTEST_MAIN(SecretSettingKeeperTest)
#include "tst_SecretSettingKeeper.moc"
