/*
 * Turns log records into text: the one-line form shown and written to disk, and the plain or CSV
 * form of whole lists. format builds the line stored in an entry's formatted field, and the text
 * output reuses that field, so it must be up to date before an entry is written out. The CSV
 * output works from the separate fields instead.
 */
#include "LogEntry.h"

QString LogEntry::levelLabel(int level)
{
    switch (level) {
    case Debug: return QStringLiteral("D");
    case Info: return QStringLiteral("I");
    case Warning: return QStringLiteral("W");
    case Critical: return QStringLiteral("C");
    case Fatal: return QStringLiteral("F");
    default: return QStringLiteral("?");
    }
}

// Mapped case by case because Qt's numbering does not follow severity: QtInfoMsg is 4, which as a
// plain cast would become Fatal.
LogEntry::Level LogEntry::levelFromMsgType(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return Debug;
    case QtInfoMsg: return Info;
    case QtWarningMsg: return Warning;
    case QtCriticalMsg: return Critical;
    case QtFatalMsg: return Fatal;
    }
    return Debug;
}

QString LogEntry::format(const QDateTime &timestamp, Level level, const QString &category, const QString &message)
{
    // Built piecewise: percent signs in the category or message stay as they are.
    QString out;
    const QString stamp = timestamp.toString(Qt::ISODateWithMs);
    // The fixed parts take 7 characters: 2 for " [", 1 for the letter, 2 for "] " and 2 for ": ".
    // The reserve of 8 covers them without growing the string.
    out.reserve(stamp.size() + category.size() + message.size() + 8);
    out += stamp;
    out += QLatin1String(" [");
    out += levelLabel(level);
    out += QLatin1String("] ");
    out += category;
    out += QLatin1String(": ");
    out += message;
    return out;
}

namespace {

void moxAppendLogEntryText(QByteArray &out, const LogEntry &entry)
{
    out += entry.formatted.toUtf8();
    if (!entry.file.isEmpty()) {
        out += " (";
        out += entry.file.toUtf8();
        if (entry.line >= 1) {
            out += ':';
            out += QByteArray::number(entry.line);
        }
        out += ')';
    }
    out += '\n';
}

// Quotes a field only when it holds a comma, quote or line break, and doubles inner quotes: a "b"
// becomes "a ""b""".
void moxAppendCsvField(QByteArray &out, const QString &field)
{
    const QByteArray bytes = field.toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r')) {
        QByteArray quoted = bytes;
        quoted.replace("\"", "\"\"");
        out += '"';
        out += quoted;
        out += '"';
    } else {
        out += bytes;
    }
}

} // namespace

QByteArray formatLogEntryText(const LogEntry &entry)
{
    QByteArray out;
    moxAppendLogEntryText(out, entry);
    return out;
}

QByteArray formatLogEntries(const QList<LogEntry> &entries, LogExportFormat format)
{
    QByteArray out;
    if (format == LogExportFormat::Text) {
        out.reserve(entries.size() * 150);
        for (const LogEntry &entry : entries) {
            moxAppendLogEntryText(out, entry);
        }
        return out;
    }

    out.reserve(entries.size() * 100 + 48);
    out += "timestamp,level,category,message,file,line\n";
    for (const LogEntry &entry : entries) {
        moxAppendCsvField(out, entry.timestamp.toString(Qt::ISODateWithMs));
        out += ',';
        out += LogEntry::levelLabel(entry.level).toLatin1();
        out += ',';
        moxAppendCsvField(out, entry.category);
        out += ',';
        moxAppendCsvField(out, entry.message);
        out += ',';
        moxAppendCsvField(out, entry.file);
        out += ',';
        // Without a file the line number means nothing and its column stays empty; the comma
        // before it is still written, so each row has six columns.
        if (!entry.file.isEmpty()) {
            out += QByteArray::number(entry.line);
        }
        out += '\n';
    }
    return out;
}
