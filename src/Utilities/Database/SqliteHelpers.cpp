/*
 * Builds IN-clause placeholder lists and wraps Qt's SQLite connections and transactions in objects
 * that clean up when destroyed. A connection object keeps only the registered name and asks Qt for
 * a handle when one is needed. An empty name means it owns nothing, as after a move or an empty
 * path. A transaction holds a handle of its own, so it must end before the connection object it
 * came from.
 */
#include "SqliteHelpers.h"

#include <QtSql/QSqlQuery>

#include <atomic>

namespace SqliteHelpers {

QString placeholders(int count)
{
    if (count <= 0) {
        return QString();
    }
    QString text;
    // Each mark takes one character and so does each comma between them: 3 gives "?,?,?", which is
    // 2 * 3 - 1 = 5.
    text.reserve((2 * count) - 1);
    text += QLatin1Char('?');
    for (int i = 1; i < count; ++i) {
        text += QStringLiteral(",?");
    }
    return text;
}

namespace {

std::atomic<int> &sqliteConnectionCounter()
{
    static std::atomic<int> counter{0};
    return counter;
}

} // namespace

} // namespace SqliteHelpers

SqliteConnection::~SqliteConnection()
{
    _release();
}

SqliteConnection::SqliteConnection(SqliteConnection &&other) noexcept
    : _name(std::exchange(other._name, QString()))
    , _opened(std::exchange(other._opened, false))
{
}

SqliteConnection &SqliteConnection::operator=(SqliteConnection &&other) noexcept
{
    // Without this test a self-assignment would close the connection and lose its name.
    if (this != &other) {
        _release();
        _name = std::exchange(other._name, QString());
        _opened = std::exchange(other._opened, false);
    }
    return *this;
}

void SqliteConnection::_release()
{
    if (_name.isEmpty()) {
        return;
    }
    {
        // The handle lives in its own block because removeDatabase expects that no handle to the
        // connection is left. Passing false keeps the look-up from opening it.
        QSqlDatabase database = QSqlDatabase::database(_name, false);
        if (database.isOpen()) {
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(_name);
    _name.clear();
    _opened = false;
}

QSqlDatabase SqliteConnection::database() const
{
    if (_name.isEmpty()) {
        return QSqlDatabase();
    }
    return QSqlDatabase::database(_name, false);
}

SqliteConnection SqliteConnection::open(const QString &databasePath, bool readOnly, const QString &namePrefix)
{
    SqliteConnection connection;
    if (databasePath.isEmpty()) {
        return connection;
    }

    connection._name = QStringLiteral("%1_%2").arg(namePrefix).arg(SqliteHelpers::sqliteConnectionCounter().fetch_add(1));

    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection._name);
    database.setDatabaseName(databasePath);
    if (readOnly) {
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    if (database.open()) {
        _applyPragmas(database);
        connection._opened = true;
    }
    return connection;
}

void SqliteConnection::_applyPragmas(QSqlDatabase &database)
{
    // SQLite keeps foreign_keys and synchronous per connection, so they have to be set on each
    // open.
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"}) {
        QSqlQuery query(database);
        (void) query.exec(QString::fromLatin1(pragma));
    }
}

SqliteTransaction::SqliteTransaction(const QSqlDatabase &database)
    : _database(database)
{
    _begun = _database.isValid() && _database.isOpen() && _database.transaction();
}

SqliteTransaction::~SqliteTransaction()
{
    // A failed commit leaves _committed false, so it is rolled back here as well.
    if (_begun && !_committed) {
        (void) _database.rollback();
    }
    _database = QSqlDatabase();
}

bool SqliteTransaction::commit()
{
    if (!_begun) {
        return false;
    }
    _committed = _database.commit();
    return _committed;
}
