#pragma once

#include <QtSql/QSqlDatabase>
#include <QtCore/QString>

namespace SqliteHelpers {

/// "?,?,...,?" with count placeholders for an SQL IN clause; empty for count <= 0.
QString placeholders(int count);

} // namespace SqliteHelpers

/// Owns one uniquely named SQLite connection of the SQL module ("<prefix>_<n>", n counted over
/// the whole process). Destroying it closes and unregisters the connection. Must be used and
/// destroyed in the thread that opened it.
class SqliteConnection
{
public:
    SqliteConnection() = default;
    ~SqliteConnection();

    SqliteConnection(SqliteConnection &&other) noexcept;
    SqliteConnection &operator=(SqliteConnection &&other) noexcept;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    /// Registers and opens a connection to the database file; on success the standard pragmas
    /// (WAL journal, NORMAL synchronous, foreign keys on) are applied. A connection that fails to
    /// open stays registered until the returned value is destroyed. An empty path registers
    /// nothing.
    static SqliteConnection open(const QString &databasePath, bool readOnly, const QString &namePrefix);

    /// Runs the standard pragmas on an open connection; failures are ignored.
    static void _applyPragmas(QSqlDatabase &database);

    QString name() const { return _name; }
    bool isOpen() const { return _opened; }
    /// A handle to the connection (invalid when nothing is registered).
    QSqlDatabase database() const;

private:
    void _release();

    QString _name;
    bool _opened = false;
};

/// Begins a transaction on construction and rolls it back on destruction unless commit()
/// succeeded. A failed begin makes the guard do nothing.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(const QSqlDatabase &database);
    ~SqliteTransaction();

    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    bool begun() const { return _begun; }
    bool committed() const { return _committed; }
    /// Commits a begun transaction; a failed commit counts as not committed.
    bool commit();

private:
    QSqlDatabase _database;
    bool _begun = false;
    bool _committed = false;
};
