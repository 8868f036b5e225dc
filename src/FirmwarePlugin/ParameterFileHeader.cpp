/*
 * Reads the leading '#' lines of a parameter file and picks out the stack, vehicle, version and
 * git revision.
 */
#include "ParameterFileHeader.h"

#include <QtCore/QIODevice>
#include <QtCore/QRegularExpression>

// Fields without a matching line keep their defaults, and a repeated field takes its last value.
ParameterFileHeaderText ParameterFileHeaderText::read(QIODevice &device)
{
    static const QRegularExpression stackLine(QStringLiteral("^#\\s*Stack:\\s*(.+)\\s*$"));
    static const QRegularExpression vehicleLine(QStringLiteral("^#\\s*Vehicle:\\s*(.+)\\s*$"));
    static const QRegularExpression versionLine(QStringLiteral("^#\\s*Version:\\s*([0-9]+(?:\\.[0-9]+){0,2})(?:\\s+([A-Za-z0-9]+))?\\s*$"));
    static const QRegularExpression gitLine(QStringLiteral("^#\\s*Git Revision:\\s*([0-9a-fA-F]+)\\s*$"));

    ParameterFileHeaderText header;
    while (!device.atEnd()) {
        // Header lines are short; a longer line is no header line.
        const QByteArray raw = device.readLine(4096);
        const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        // A blank line ends the header too. The line that stops the loop has already been
        // consumed, so reading on from here misses it.
        if (!line.startsWith(QLatin1Char('#'))) {
            break;
        }
        if (const QRegularExpressionMatch match = stackLine.match(line); match.hasMatch()) {
            // The greedy capture includes trailing spaces, hence the trim.
            header.stack = match.captured(1).trimmed();
        } else if (const QRegularExpressionMatch match = vehicleLine.match(line); match.hasMatch()) {
            header.vehicle = match.captured(1).trimmed();
        } else if (const QRegularExpressionMatch match = versionLine.match(line); match.hasMatch()) {
            header.version = match.captured(1);
            header.versionType = match.captured(2);
        } else if (const QRegularExpressionMatch match = gitLine.match(line); match.hasMatch()) {
            header.gitRevision = match.captured(1).trimmed();
        }
    }
    return header;
}
