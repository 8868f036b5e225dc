/*
 * Turns the text of a parameter file into a list of parsed lines and a count of the lines it could
 * not use. Malformed lines raise no error, so a caller that cares about them has to look at that
 * count.
 */
#include "ParameterTextFile.h"

#include <QtCore/QRegularExpression>

ParameterTextFile::Result ParameterTextFile::parse(QStringView text)
{
    static const QRegularExpression separators(QStringLiteral("[\\t ,]+"));
    Result result;
    int lineNumber = 0;
    for (const QStringView rawLine : text.tokenize(QLatin1Char('\n'))) {
        // Counted before any line is skipped, so the numbers agree with the file as an editor
        // shows it.
        ++lineNumber;
        // Trimming also removes the carriage return of CRLF line ends, which would otherwise stick
        // to the last field.
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || rawLine.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = line.toString().split(separators, Qt::SkipEmptyParts);
        Line parsed;
        parsed.lineNumber = lineNumber;
        parsed.fieldCount = static_cast<int>(fields.count());
        if (fields.count() == 5) {
            parsed.vehicleId = fields.at(0).toUInt();
            parsed.componentId = fields.at(1).toInt();
            parsed.name = fields.at(2);
            parsed.valueText = fields.at(3);
            parsed.mavType = fields.at(4).toInt();
        } else if (fields.count() == 2) {
            parsed.name = fields.at(0);
            parsed.valueText = fields.at(1);
        } else {
            ++result.skippedLines;
            continue;
        }
        if (parsed.name.size() > maxNameLength) {
            // No vehicle can hold such a name; the line is not a parameter.
            ++result.skippedLines;
            continue;
        }
        result.lines.append(parsed);
    }
    return result;
}
