/*
 * Builds the two coloured words once in the constructor, so that format() only has to append one
 * and then escape the remaining characters in a single pass.
 */
#include "MAVLinkConsoleRowFormatter.h"

namespace {

QString colouredWord(const QColor &color, const char *word)
{
    return QStringLiteral("<font color=\"%1\">%2</font>").arg(color.name(QColor::HexRgb), QLatin1String(word));
}

} // namespace

MAVLinkConsoleRowFormatter::MAVLinkConsoleRowFormatter(const QColor &warningColor, const QColor &errorColor)
    : _warningFont(colouredWord(warningColor, "WARN"))
    , _errorFont(colouredWord(errorColor, "ERROR"))
{
}

QString MAVLinkConsoleRowFormatter::format(const QString &row) const
{
    QString html;
    html.reserve(row.size() + 16);
    qsizetype from = 0;
    // Only the start of a row counts. "WARN a<b" becomes the coloured word followed by
    // "&nbsp;a&lt;b", and "WARNING" is coloured in its first four letters only. Starting at `from`
    // keeps the word from appearing twice.
    if (row.startsWith(QLatin1String("WARN"))) {
        html += _warningFont;
        from = 4;
    } else if (row.startsWith(QLatin1String("ERROR"))) {
        html += _errorFont;
        from = 5;
    }
    for (qsizetype i = from; i < row.size(); ++i) {
        const QChar c = row.at(i);
        switch (c.unicode()) {
        case '<': html += QLatin1String("&lt;"); break;
        case '>': html += QLatin1String("&gt;"); break;
        case '&': html += QLatin1String("&amp;"); break;
        case '"': html += QLatin1String("&quot;"); break;
        // HTML merges runs of ordinary spaces, which would break the alignment of columns.
        case ' ': html += QLatin1String("&nbsp;"); break;
        case '\t': html += QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;"); break;
        default: html += c; break;
        }
    }
    return html;
}
