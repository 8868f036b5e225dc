#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>

// One log record: built by the message handler on the logging thread, held by the log model,
// written to the disk log and to exports.
struct LogEntry
{
    Q_GADGET
    Q_PROPERTY(QDateTime timestamp MEMBER timestamp)
    Q_PROPERTY(Level level MEMBER level)
    Q_PROPERTY(QString category MEMBER category)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString file MEMBER file)
    Q_PROPERTY(QString function MEMBER function)
    Q_PROPERTY(QString formatted MEMBER formatted)
    Q_PROPERTY(int line MEMBER line)

public:
    enum Level { Debug = 0, Info = 1, Warning = 2, Critical = 3, Fatal = 4 };
    Q_ENUM(Level)

    enum Column { MessageColumn = 0, CategoryColumn = 1, TimestampColumn = 2, SourceColumn = 3, ColumnCount = 4 };
    Q_ENUM(Column)

    QDateTime timestamp;
    Level level = Debug;
    QString category;
    QString message;
    QString file;
    QString function;
    QString formatted;
    quintptr threadId = 0;
    qint64 elapsedMs = 0;
    int line = 0;

    static QString levelLabel(int level);
    static Level levelFromMsgType(QtMsgType type);

    // "<ISO timestamp with ms> [<level letter>] <category>: <message>"
    static QString format(const QDateTime &timestamp, Level level, const QString &category, const QString &message);
    void updateFormatted() { formatted = format(timestamp, level, category, message); }
};

Q_DECLARE_METATYPE(LogEntry)

enum class LogExportFormat { Text, Csv };

// One line per entry ("formatted", then " (file:line)" when there is a file), or CSV with the
// header "timestamp,level,category,message,file,line". UTF-8.
QByteArray formatLogEntries(const QList<LogEntry> &entries, LogExportFormat format);
QByteArray formatLogEntryText(const LogEntry &entry);
