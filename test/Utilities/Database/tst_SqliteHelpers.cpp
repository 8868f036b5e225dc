/*
 * Checks the SQLite wrappers against real database files: a connection object that owns its entry
 * in Qt's connection registry, a transaction object that rolls back unless committed, and a small
 * SQL text helper. Settings that belong to one connection are queried through that connection,
 * while stored results are read back with the separate sqlite3 program, so an error in the
 * wrappers cannot hide itself. Scopes matter here, because unregistering and rolling back happen
 * in destructors and many checks come right after a closing brace. All tests share one temporary
 * directory but use a database file of their own.
 */
#include "SqliteHelpers.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>

namespace {

// The sqlite3 command-line shell, an independent reader of the files the helpers write.
QString sqliteShell(const QString &databasePath, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {databasePath, sql});
    if (!process.waitForFinished(10000) || (process.exitStatus() != QProcess::NormalExit)) {
        // Returned as text instead of failing here: no expected value looks like this, so the
        // comparison in the calling test fails and prints the reason. A program that cannot be
        // started ends up here too.
        return QStringLiteral("<sqlite3 failed: %1>").arg(process.errorString());
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

int suffixNumber(const QString &name)
{
    return name.section(QLatin1Char('_'), -1).toInt();
}

} // namespace

class SqliteHelpersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void placeholders_data();
    void placeholders();
    void namesAreUniqueAcrossPrefixes();
    void openAppliesThePragmas();
    void readOnlyConnection();
    void failedOpenStaysRegisteredUntilDestroyed();
    void emptyPathRegistersNothing();
    void transactions();

private:
    QTemporaryDir _dir;
};

void SqliteHelpersTest::initTestCase()
{
    QVERIFY(_dir.isValid());
    // Checked up front, so a missing program is reported once and not as a wrong value in several
    // tests.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(), "sqlite3 is installed by tools/install-deps.sh");
}

// One question mark per value, with commas only between them. Zero and negative counts give an
// empty string, so a caller must handle an empty list before building SQL from it.
void SqliteHelpersTest::placeholders_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one") << 1 << QStringLiteral("?");
    QTest::newRow("three") << 3 << QStringLiteral("?,?,?");
    QTest::newRow("zero") << 0 << QString();
    QTest::newRow("negative") << -2 << QString();
}

void SqliteHelpersTest::placeholders()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(SqliteHelpers::placeholders(count), expected);
}

void SqliteHelpersTest::namesAreUniqueAcrossPrefixes()
{
    const QString path = _dir.filePath(QStringLiteral("names.db"));
    SqliteConnection first = SqliteConnection::open(path, false, QStringLiteral("QGeoTileImportSession"));
    SqliteConnection second = SqliteConnection::open(path, false, QStringLiteral("QGeoTileExportSession"));
    QVERIFY(first.name().startsWith(QStringLiteral("QGeoTileImportSession_")));
    QVERIFY(second.name().startsWith(QStringLiteral("QGeoTileExportSession_")));
    // One counter serves all prefixes: if the import session got 4, the export session gets 5.
    // This holds only as long as nothing opens a connection between the two calls.
    QCOMPARE(suffixNumber(second.name()), suffixNumber(first.name()) + 1);

    // Moving hands the registration over; only the new owner unregisters it.
    const QString name = first.name();
    SqliteConnection moved = std::move(first);
    QCOMPARE(moved.name(), name);
    // An empty name marks the moved-from object as owning nothing. If it kept the name, its
    // destructor would remove the registration that now belongs to the new owner.
    QVERIFY(first.name().isEmpty());
    QVERIFY(QSqlDatabase::contains(name));
}

void SqliteHelpersTest::openAppliesThePragmas()
{
    const QString path = _dir.filePath(QStringLiteral("pragmas.db"));
    {
        SqliteConnection connection = SqliteConnection::open(path, false, QStringLiteral("Pragmas"));
        QVERIFY(connection.isOpen());
        // Declared after the connection, and the query after this, so both are destroyed before
        // it. Qt expects no handle or query to be in use when a connection is removed.
        QSqlDatabase database = connection.database();
        QSqlQuery query(database);
        QVERIFY(query.exec(QStringLiteral("PRAGMA synchronous")) && query.next());
        QCOMPARE(query.value(0).toInt(), 1); // NORMAL
        // Foreign keys and the synchronous level are settings of a single connection. The external
        // shell would only report its own, so they are read here.
        QVERIFY(query.exec(QStringLiteral("PRAGMA foreign_keys")) && query.next());
        QCOMPARE(query.value(0).toInt(), 1);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE tiles (id INTEGER PRIMARY KEY)")));
    }
    // WAL mode is stored in the file itself.
    QCOMPARE(sqliteShell(path, QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
}

void SqliteHelpersTest::readOnlyConnection()
{
    const QString path = _dir.filePath(QStringLiteral("readonly.db"));
    // A read-only open cannot create a database, so the shell prepares it. Statements without a
    // result print nothing, hence the empty string.
    QCOMPARE(sqliteShell(path, QStringLiteral("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (7);")), QString());

    SqliteConnection connection = SqliteConnection::open(path, true, QStringLiteral("ReadOnly"));
    QVERIFY(connection.isOpen());
    QSqlDatabase database = connection.database();
    QSqlQuery query(database);
    QVERIFY(query.exec(QStringLiteral("SELECT v FROM t")) && query.next());
    QCOMPARE(query.value(0).toInt(), 7);
    QVERIFY(!query.exec(QStringLiteral("INSERT INTO t VALUES (8)")));
    // The refusal is confirmed from outside: still the one original row.
    QCOMPARE(sqliteShell(path, QStringLiteral("SELECT count(*) FROM t;")), QStringLiteral("1"));
}

void SqliteHelpersTest::failedOpenStaysRegisteredUntilDestroyed()
{
    QString name;
    {
        // SQLite creates a missing file but not missing directories, so this open has to fail.
        SqliteConnection connection = SqliteConnection::open(_dir.filePath(QStringLiteral("missing/dir/x.db")), false, QStringLiteral("Broken"));
        QVERIFY(!connection.isOpen());
        // Kept outside the block, because the connection is gone when the registry is checked
        // again.
        name = connection.name();
        QVERIFY(!name.isEmpty());
        QVERIFY(QSqlDatabase::contains(name));
    }
    QVERIFY(!QSqlDatabase::contains(name));
}

void SqliteHelpersTest::emptyPathRegistersNothing()
{
    // Comparing the whole list catches a stray registration under any name.
    const QStringList before = QSqlDatabase::connectionNames();
    SqliteConnection connection = SqliteConnection::open(QString(), false, QStringLiteral("Empty"));
    QVERIFY(connection.name().isEmpty());
    QVERIFY(!connection.isOpen());
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

void SqliteHelpersTest::transactions()
{
    const QString path = _dir.filePath(QStringLiteral("transactions.db"));
    SqliteConnection connection = SqliteConnection::open(path, false, QStringLiteral("Tx"));
    QVERIFY(connection.isOpen());
    QSqlDatabase database = connection.database();
    QSqlQuery query(database);
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY)")));
    // A deferred constraint is checked at COMMIT and not at the INSERT. This lets the later test
    // insert a bad row without an error and see the commit fail.
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE child (id INTEGER, parent_id INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)")));

    {
        SqliteTransaction transaction(database);
        QVERIFY(transaction.begun());
        QVERIFY(query.exec(QStringLiteral("INSERT INTO parent VALUES (1)")));
    } // no commit: rolled back
    QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM parent")) && query.next());
    QCOMPARE(query.value(0).toInt(), 0);
    QCOMPARE(sqliteShell(path, QStringLiteral("SELECT count(*) FROM parent;")), QStringLiteral("0"));

    {
        SqliteTransaction transaction(database);
        QVERIFY(query.exec(QStringLiteral("INSERT INTO parent VALUES (2)")));
        QVERIFY(transaction.commit());
    }
    QCOMPARE(sqliteShell(path, QStringLiteral("SELECT id FROM parent;")), QStringLiteral("2"));

    {
        // The deferred foreign key (switched on by the pragmas) makes the commit fail.
        SqliteTransaction transaction(database);
        QVERIFY(query.exec(QStringLiteral("INSERT INTO parent VALUES (3)")));
        // No parent 99 exists; the insert still succeeds and the violation waits for the commit.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO child VALUES (1, 99)")));
        QVERIFY(!transaction.commit());
        QVERIFY(!transaction.committed());
    } // rolled back
    // The connection itself sees no trace of it, and can begin a new transaction.
    QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM parent")) && query.next());
    // Only parent 2 is left. Row 3 was valid by itself but is lost together with the transaction.
    QCOMPARE(query.value(0).toInt(), 1);
    {
        // After a commit refused by a deferred key, SQLite keeps the transaction open. Without the
        // rollback in the destructor, beginning another one would fail here.
        SqliteTransaction next(database);
        QVERIFY(next.begun());
    }
    QCOMPARE(sqliteShell(path, QStringLiteral("SELECT count(*) FROM parent;")), QStringLiteral("1"));
    QCOMPARE(sqliteShell(path, QStringLiteral("SELECT count(*) FROM child;")), QStringLiteral("0"));

    {
        // Braces are needed, since with parentheses this would declare a function. A default
        // QSqlDatabase is an invalid connection, so the transaction never begins and has nothing
        // to commit.
        SqliteTransaction noConnection{QSqlDatabase()};
        QVERIFY(!noConnection.begun());
        QVERIFY(!noConnection.commit());
    }
}

QTEST_GUILESS_MAIN(SqliteHelpersTest)
#include "tst_SqliteHelpers.moc"
