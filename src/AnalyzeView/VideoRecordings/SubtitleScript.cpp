#include "SubtitleScript.h"

#include <QtCore/QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Hours and minutes beyond this are not a recording's time; the limit keeps the arithmetic in range.
constexpr qint64 maxTimeField = 1000000000;
// Seconds beyond this (about 31,700 years) are refused for the same reason.
constexpr double maxSeconds = 1e12;

struct Section
{
    enum Kind { None, ScriptInfo, Styles, Events };
};

/// A line of a section together with the column names in force when it was read.
struct Row
{
    QStringList format;
    QList<QStringView> columns;

    QStringView column(const QString &name, bool *found = nullptr) const
    {
        const qsizetype index = format.indexOf(name);
        const bool present = (index >= 0) && (index < columns.size());
        if (found) {
            *found = present;
        }
        return present ? columns.at(index) : QStringView();
    }
};

QStringList readFormat(QStringView value)
{
    QStringList names;
    for (QStringView name : value.split(u',')) {
        names.append(name.trimmed().toString());
    }
    return names;
}

int toInt(QStringView text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

double toNumber(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return (ok && std::isfinite(value)) ? value : 0;
}

/// Milliseconds of a seconds text. Plain decimal text is converted digit by digit so that a half
/// millisecond rounds away from zero exactly; other number forms go through a double.
std::optional<qint64> secondsToMs(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || (std::abs(value) > maxSeconds)) {
        return std::nullopt;
    }

    qsizetype i = 0;
    bool negative = false;
    if ((i < text.size()) && ((text[i] == u'+') || (text[i] == u'-'))) {
        negative = (text[i] == u'-');
        ++i;
    }
    qint64 whole = 0;
    for (; (i < text.size()) && text[i].isDigit(); ++i) {
        whole = whole * 10 + text[i].digitValue();
        if (whole > static_cast<qint64>(maxSeconds)) {
            return std::nullopt;
        }
    }
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if ((i < text.size()) && (text[i] == u'.')) {
        for (++i; (i < text.size()) && text[i].isDigit(); ++i) {
            if (fractionDigits < 3) {
                fraction = fraction * 10 + text[i].digitValue();
            } else if (fractionDigits == 3) {
                roundUp = (text[i].digitValue() >= 5);
            }
            ++fractionDigits;
        }
    }
    if (i != text.size()) {
        // An exponent or another form the number reader accepts.
        return static_cast<qint64>(std::llround(value * 1000.0));
    }
    for (int d = fractionDigits; d < 3; ++d) {
        fraction *= 10;
    }
    const qint64 magnitude = whole * 1000 + fraction + (roundUp ? 1 : 0);
    return negative ? -magnitude : magnitude;
}

std::optional<qint64> timeField(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || (value > maxTimeField) || (value < -maxTimeField)) {
        return std::nullopt;
    }
    return value;
}

void applyOverrides(const QString &text, SubtitleCue &cue, bool &positioned)
{
    static const QRegularExpression block(QStringLiteral("\\{([^}]*)\\}"));
    static const QRegularExpression alignment(QStringLiteral("\\\\an([1-9])"));
    static const QRegularExpression position(QStringLiteral("\\\\pos\\(\\s*(-?[\\d.]+)\\s*,\\s*(-?[\\d.]+)\\s*\\)"));

    QRegularExpressionMatchIterator blocks = block.globalMatch(text);
    while (blocks.hasNext()) {
        const QRegularExpressionMatch match = blocks.next();
        const QStringView content = match.capturedView(1);
        const QRegularExpressionMatch an = alignment.match(content);
        if (an.hasMatch()) {
            cue.alignment = an.capturedView(1).toInt();
        }
        const QRegularExpressionMatch pos = position.match(content);
        if (pos.hasMatch()) {
            bool xOk = false;
            bool yOk = false;
            const double x = pos.capturedView(1).toDouble(&xOk);
            const double y = pos.capturedView(2).toDouble(&yOk);
            // "1.2.3" fits the pattern but is no number: such a position is left out.
            if (xOk && yOk) {
                cue.x = x;
                cue.y = y;
                positioned = true;
            }
        }
    }
}

QString plainText(QString text)
{
    static const QRegularExpression block(QStringLiteral("\\{[^}]*\\}"));
    if (text.contains(u'{')) {
        text.remove(block);
    }
    if (text.contains(u'\\')) {
        text.replace(QLatin1String("\\N"), QLatin1String("\n"));
        text.replace(QLatin1String("\\n"), QLatin1String("\n"));
        text.replace(QLatin1String("\\h"), QString(QChar(0x00A0)));
    }
    return text;
}

} // namespace

QList<QStringView> SubtitleScriptParser::splitColumns(QStringView value, qsizetype count)
{
    QList<QStringView> columns;
    qsizetype from = 0;
    while (columns.size() < count - 1) {
        const qsizetype comma = value.indexOf(u',', from);
        if (comma < 0) {
            break;
        }
        columns.append(value.mid(from, comma - from).trimmed());
        from = comma + 1;
    }
    columns.append(value.mid(from));
    return columns;
}

std::optional<qint64> SubtitleScriptParser::parseTime(QStringView text)
{
    const QList<QStringView> parts = text.trimmed().split(u':');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const std::optional<qint64> hours = timeField(parts.at(0));
    const std::optional<qint64> minutes = timeField(parts.at(1));
    const std::optional<qint64> seconds = secondsToMs(parts.at(2));
    if (!hours || !minutes || !seconds) {
        return std::nullopt;
    }
    return (*hours * 60 + *minutes) * 60000 + *seconds;
}

SubtitleScript SubtitleScriptParser::parse(QStringView text)
{
    SubtitleScript script;
    script.playResX = 0;
    script.playResY = 0;

    Section::Kind section = Section::None;
    QStringList styleFormat;
    QStringList eventFormat;
    std::optional<Row> style;
    QList<Row> dialogues;

    for (QStringView line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.toString().toLower();
            if (name == QLatin1String("[script info]")) {
                section = Section::ScriptInfo;
            } else if (name == QLatin1String("[v4+ styles]")) {
                section = Section::Styles;
            } else if (name == QLatin1String("[events]")) {
                section = Section::Events;
            } else {
                section = Section::None;
            }
            continue;
        }
        if (section == Section::None) {
            continue;
        }
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) {
            continue;
        }
        const QStringView key = line.left(colon).trimmed();
        const QStringView value = line.mid(colon + 1).trimmed();

        switch (section) {
        case Section::ScriptInfo:
            if (key == QLatin1String("PlayResX")) {
                script.playResX = toInt(value);
            } else if (key == QLatin1String("PlayResY")) {
                script.playResY = toInt(value);
            }
            break;
        case Section::Styles:
            if (key == QLatin1String("Format")) {
                styleFormat = readFormat(value);
            } else if (key == QLatin1String("Style")) {
                Row row{styleFormat, splitColumns(value, styleFormat.size())};
                if (!style || (row.column(QStringLiteral("Name")).trimmed() == QLatin1String("Default"))) {
                    style = std::move(row);
                }
            }
            break;
        case Section::Events:
            if (key == QLatin1String("Format")) {
                eventFormat = readFormat(value);
            } else if (key == QLatin1String("Dialogue")) {
                dialogues.append(Row{eventFormat, splitColumns(value, eventFormat.size())});
            }
            break;
        case Section::None:
            break;
        }
    }

    int alignment = 2;
    int marginL = 10;
    int marginR = 10;
    int marginV = 10;
    if (style) {
        script.fontSize = toNumber(style->column(QStringLiteral("Fontsize")));
        alignment = toInt(style->column(QStringLiteral("Alignment")));
        marginL = toInt(style->column(QStringLiteral("MarginL")));
        marginR = toInt(style->column(QStringLiteral("MarginR")));
        marginV = toInt(style->column(QStringLiteral("MarginV")));
    }

    if (script.playResX < 1) {
        if (script.playResY > 0) {
            script.playResX = static_cast<int>(qMin<qint64>(qint64(script.playResY) * 4 / 3, std::numeric_limits<int>::max()));
        } else {
            script.playResX = SubtitleScript::defaultPlayResX;
            script.playResY = SubtitleScript::defaultPlayResY;
        }
    } else if (script.playResY < 1) {
        script.playResY = static_cast<int>(qint64(script.playResX) * 3 / 4);
    }
    // A width of 1 gives a height of 0, which the overlay would divide by.
    script.playResX = qMax(1, script.playResX);
    script.playResY = qMax(1, script.playResY);
    if ((alignment < 1) || (alignment > 9)) {
        alignment = 2;
    }

    script.cues.reserve(dialogues.size());
    for (const Row &dialogue : std::as_const(dialogues)) {
        bool hasStart = false;
        bool hasEnd = false;
        const QStringView startText = dialogue.column(QStringLiteral("Start"), &hasStart);
        const QStringView endText = dialogue.column(QStringLiteral("End"), &hasEnd);
        const std::optional<qint64> start = hasStart ? parseTime(startText) : std::nullopt;
        const std::optional<qint64> end = hasEnd ? parseTime(endText) : std::nullopt;
        if (!start || !end || (*start >= *end)) {
            continue;
        }

        SubtitleCue cue;
        cue.startMs = *start;
        cue.endMs = *end;
        cue.alignment = alignment;
        const QString text = dialogue.column(QStringLiteral("Text")).toString();
        bool positioned = false;
        if (text.contains(u'{')) {
            applyOverrides(text, cue, positioned);
        }
        cue.text = plainText(text);
        if (!positioned) {
            const int column = (cue.alignment - 1) % 3;
            const int row = (cue.alignment - 1) / 3;
            cue.x = (column == 0) ? marginL : (column == 1) ? script.playResX * 0.5 : script.playResX - marginR;
            cue.y = (row == 0) ? script.playResY - marginV : (row == 1) ? script.playResY * 0.5 : marginV;
        }
        script.cues.append(std::move(cue));
    }
    return script;
}
