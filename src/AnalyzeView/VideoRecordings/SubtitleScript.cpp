/*
 * Parses a subtitle script in two passes. The first walks the lines, tracks the current section
 * and collects the resolution, one style and the raw dialogue lines; the second turns those lines
 * into cues once the resolution and style are settled, so the order of the sections does not
 * matter. Lines and columns are views into the caller's text, which must stay alive during the
 * parse, while the cues own their text. Unreadable numbers become 0 or an empty optional, and the
 * parser then falls back to a default or skips the event.
 */
#include "SubtitleScript.h"


#include <cmath>
#include <limits>

namespace {

// Hours and minutes beyond this are not a recording's time; the limit keeps the arithmetic in range.
constexpr qint64 maxTimeField = 1000000000;
// Seconds beyond this (about 31,700 years) are refused for the same reason.
constexpr double maxSeconds = 1e12;

struct Section
{
    // None also stands for sections with an unknown header, whose lines are skipped.
    enum Kind { None, ScriptInfo, Styles, Events };
};

/// A line of a section together with the column names in force when it was read.
struct Row
{
    QStringList format;
    QList<QStringView> columns;

    // A column counts as missing when the Format line does not name it or the line is too short to
    // reach it. The flag tells that apart from a column that is present but empty.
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

/// Where an event line's columns are, looked up once per Format line.
struct EventFormat
{
    // These defaults serve a Dialogue line that comes before any Format line: its columns are then
    // not found, so the event has no times and is dropped.
    qsizetype count = 0;
    qsizetype start = -1;
    qsizetype end = -1;
    qsizetype text = -1;
};

struct Dialogue
{
    // A copy, so a later Format line does not change how lines already read are interpreted.
    EventFormat format;
    QList<QStringView> columns;

    QStringView column(qsizetype index, bool *found = nullptr) const
    {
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

// Gives 0 for unreadable text, including decimals such as "1.5". The resolution and alignment
// checks in parse() treat 0 as not given.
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
    // The conversion also checks the syntax, so the digit loops below need not report malformed
    // text. The range limit keeps the multiplication by 1000 inside 64 bits.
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
        // Checked after each digit, so a long run of digits cannot overflow the sum.
        if (whole > static_cast<qint64>(maxSeconds)) {
            return std::nullopt;
        }
    }
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if ((i < text.size()) && (text[i] == u'.')) {
        for (++i; (i < text.size()) && text[i].isDigit(); ++i) {
            // Three decimals are kept and the fourth alone decides the rounding, since later
            // digits cannot change it. "1.2345" gives fraction 234 and a 5, so 1235 ms.
            if (fractionDigits < 3) {
                fraction = fraction * 10 + text[i].digitValue();
            } else if (fractionDigits == 3) {
                roundUp = (text[i].digitValue() >= 5);
            }
            ++fractionDigits;
        }
    }
    // "1e1" stops the digit loop at the "e" and is taken from the double instead: 10000 ms.
    if (i != text.size()) {
        // An exponent or another form the number reader accepts.
        return static_cast<qint64>(std::llround(value * 1000.0));
    }
    // Scales short fractions to milliseconds: "5.2" has fraction 2, which becomes 200, so 5200 ms.
    for (int d = fractionDigits; d < 3; ++d) {
        fraction *= 10;
    }
    const qint64 magnitude = whole * 1000 + fraction + (roundUp ? 1 : 0);
    // The sign is applied after rounding, so "-0.0005" gives -1 and not 0.
    return negative ? -magnitude : magnitude;
}

std::optional<qint64> timeField(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // With both fields at this limit, the sum in parseTime() stays near 3.7e15 ms, well within 64
    // bits.
    if (!ok || (value > maxTimeField) || (value < -maxTimeField)) {
        return std::nullopt;
    }
    return value;
}

/// The brace blocks of a text: each "{" with the next "}" after it (the pattern \{([^}]*)\}).
template<typename Visit>
void forEachBlock(QStringView text, Visit visit)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'{', from);
        if (open < 0) {
            return;
        }
        const qsizetype close = text.indexOf(u'}', open + 1);
        // A brace that is not closed ends the search, so the text from there on is not treated as
        // a block and plainText() keeps it.
        if (close < 0) {
            return;
        }
        visit(open, close);
        from = close + 1;
    }
}

/// The digit of the first "\an" followed by 1 to 9 (the pattern \\an([1-9])), or 0.
int alignmentTag(QStringView block)
{
    // The search goes on after a tag without a valid digit: "\an0\an8" gives 8.
    for (qsizetype at = block.indexOf(u"\\an"); at >= 0; at = block.indexOf(u"\\an", at + 1)) {
        const qsizetype digit = at + 3;
        if ((digit < block.size()) && (block[digit] >= u'1') && (block[digit] <= u'9')) {
            return block[digit].unicode() - u'0';
        }
    }
    return 0;
}

void skipSpaces(QStringView text, qsizetype &i)
{
    while ((i < text.size()) && text[i].isSpace()) {
        ++i;
    }
}

/// An optional minus and at least one digit or point (the pattern -?[\d.]+).
QStringView numberAt(QStringView text, qsizetype &i)
{
    const qsizetype begin = i;
    if ((i < text.size()) && (text[i] == u'-')) {
        ++i;
    }
    const qsizetype digits = i;
    while ((i < text.size()) && (text[i].isDigit() || (text[i] == u'.'))) {
        ++i;
    }
    // A lone minus is not a number; the index goes back to where it was and the empty result tells
    // the caller.
    if (i == digits) {
        i = begin;
        return {};
    }
    return text.mid(begin, i - begin);
}

/// The two numbers of the first well-formed "\pos(x, y)" (the pattern
/// \\pos\(\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*\)).
bool positionTag(QStringView block, QStringView &x, QStringView &y)
{
    // A malformed tag does not end the search: "\pos(1)\pos(3,4)" gives 3 and 4. The outputs are
    // written only on success.
    for (qsizetype at = block.indexOf(u"\\pos("); at >= 0; at = block.indexOf(u"\\pos(", at + 1)) {
        qsizetype i = at + 5;
        skipSpaces(block, i);
        const QStringView first = numberAt(block, i);
        if (first.isEmpty()) {
            continue;
        }
        skipSpaces(block, i);
        if ((i >= block.size()) || (block[i] != u',')) {
            continue;
        }
        ++i;
        skipSpaces(block, i);
        const QStringView second = numberAt(block, i);
        if (second.isEmpty()) {
            continue;
        }
        skipSpaces(block, i);
        if ((i >= block.size()) || (block[i] != u')')) {
            continue;
        }
        x = first;
        y = second;
        return true;
    }
    return false;
}

// Blocks are applied in text order, so a later block's alignment or position replaces an earlier
// one. The flag is set once a position was taken; otherwise the caller computes the anchor from
// the margins.
void applyOverrides(QStringView text, SubtitleCue &cue, bool &positioned)
{
    forEachBlock(text, [&](qsizetype open, qsizetype close) {
        const QStringView block = text.mid(open + 1, close - open - 1);
        if (const int alignment = alignmentTag(block)) {
            cue.alignment = alignment;
        }
        QStringView xText;
        QStringView yText;
        if (positionTag(block, xText, yText)) {
            bool xOk = false;
            bool yOk = false;
            const double x = xText.toDouble(&xOk);
            const double y = yText.toDouble(&yOk);
            // "1.2.3" fits the pattern but is no number: such a position is left out.
            if (xOk && yOk) {
                cue.x = x;
                cue.y = y;
                positioned = true;
            }
        }
    });
}

QString plainText(QStringView text)
{
    QString plain;
    plain.reserve(text.size());
    qsizetype from = 0;
    forEachBlock(text, [&](qsizetype open, qsizetype close) {
        // Adds the text between the previous block and this one; the tail after the last block
        // follows the loop.
        plain += text.mid(from, open - from);
        from = close + 1;
    });
    plain += text.mid(from);
    if (plain.contains(u'\\')) {
        plain.replace(QLatin1String("\\N"), QLatin1String("\n"));
        plain.replace(QLatin1String("\\n"), QLatin1String("\n"));
        // The \h escape is a space at which the line must not break, hence the no-break space.
        plain.replace(QLatin1String("\\h"), QString(QChar(0x00A0)));
    }
    return plain;
}

} // namespace

QList<QStringView> SubtitleScriptParser::splitColumns(QStringView value, qsizetype count)
{
    QList<QStringView> columns;
    qsizetype from = 0;
    // Stopping at count - 1 leaves commas in the last column alone, which keeps those of a
    // subtitle's text: with count 3, "a, b, c, d" gives "a", "b" and " c, d". With count 0 or 1
    // the whole value is one column. A line with too few commas gives fewer columns, and the
    // lookups then report the rest as missing.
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
    text = text.trimmed();
    const qsizetype first = text.indexOf(u':');
    const qsizetype second = (first < 0) ? -1 : text.indexOf(u':', first + 1);
    // Exactly two colons are required, so "02:03" and "1:2:3:4" are both refused.
    if ((second < 0) || (text.indexOf(u':', second + 1) >= 0)) {
        return std::nullopt;
    }
    const std::optional<qint64> hours = timeField(text.left(first));
    const std::optional<qint64> minutes = timeField(text.mid(first + 1, second - first - 1));
    const std::optional<qint64> seconds = secondsToMs(text.mid(second + 1));
    if (!hours || !minutes || !seconds) {
        return std::nullopt;
    }
    // "1:02:03.45" gives (60 + 2) * 60000 + 3450 = 3723450. Minutes and seconds above 59 are not
    // refused but carried into the sum.
    return (*hours * 60 + *minutes) * 60000 + *seconds;
}

SubtitleScript SubtitleScriptParser::parse(QStringView text)
{
    SubtitleScript script;
    // Zero marks a dimension the script has not given, so that it can be derived from the other
    // one below; the struct's defaults would hide that.
    script.playResX = 0;
    script.playResY = 0;

    Section::Kind section = Section::None;
    QStringList styleFormat;
    EventFormat eventFormat;
    std::optional<Row> style;
    QList<Dialogue> dialogues;

    for (QStringView line : text.split(u'\n')) {
        // Trimming also removes the carriage return of a Windows line end.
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
        // Splits at the first colon, so the colons inside event times stay in the value.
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
                // The first style serves until one named "Default" appears, which replaces it;
                // among several of that name the last wins. An event's own style column is not
                // consulted.
                if (!style || (row.column(QStringLiteral("Name")).trimmed() == QLatin1String("Default"))) {
                    style = std::move(row);
                }
            }
            break;
        case Section::Events:
            if (key == QLatin1String("Format")) {
                const QStringList names = readFormat(value);
                eventFormat.count = names.size();
                eventFormat.start = names.indexOf(QStringLiteral("Start"));
                eventFormat.end = names.indexOf(QStringLiteral("End"));
                eventFormat.text = names.indexOf(QStringLiteral("Text"));
            } else if (key == QLatin1String("Dialogue")) {
                dialogues.append(Dialogue{eventFormat, splitColumns(value, eventFormat.count)});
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
        // Once a style was read, a missing or unreadable margin counts as 0 instead of 10, and
        // such an alignment becomes 2 below.
        script.fontSize = toNumber(style->column(QStringLiteral("Fontsize")));
        alignment = toInt(style->column(QStringLiteral("Alignment")));
        marginL = toInt(style->column(QStringLiteral("MarginL")));
        marginR = toInt(style->column(QStringLiteral("MarginR")));
        marginV = toInt(style->column(QStringLiteral("MarginV")));
    }

    // A single given dimension is completed at 4:3: height 720 gives width 960, width 1280 gives
    // height 960. The product is formed in 64 bits, and the width is capped because 4/3 of a large
    // height exceeds an int.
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
    for (const Dialogue &dialogue : std::as_const(dialogues)) {
        bool hasStart = false;
        bool hasEnd = false;
        const QStringView startText = dialogue.column(dialogue.format.start, &hasStart);
        const QStringView endText = dialogue.column(dialogue.format.end, &hasEnd);
        const std::optional<qint64> start = hasStart ? parseTime(startText) : std::nullopt;
        const std::optional<qint64> end = hasEnd ? parseTime(endText) : std::nullopt;
        // An event needs both times and a positive length.
        if (!start || !end || (*start >= *end)) {
            continue;
        }

        SubtitleCue cue;
        cue.startMs = *start;
        cue.endMs = *end;
        cue.alignment = alignment;
        const QStringView text = dialogue.column(dialogue.format.text);
        bool positioned = false;
        // Must run before the anchor is computed, because an alignment tag decides which anchor
        // applies. It needs the raw text, as plainText() drops the blocks.
        applyOverrides(text, cue, positioned);
        cue.text = plainText(text);
        if (!positioned) {
            // Splits the keypad number into column and row, with y growing downwards. At 384 x 288
            // with margins of 10, alignment 2 is column 1, row 0 and anchors at (192, 278);
            // alignment 9 is column 2, row 2 and anchors at (374, 10).
            const int column = (cue.alignment - 1) % 3;
            const int row = (cue.alignment - 1) / 3;
            cue.x = (column == 0) ? marginL : (column == 1) ? script.playResX * 0.5 : script.playResX - marginR;
            cue.y = (row == 0) ? script.playResY - marginV : (row == 1) ? script.playResY * 0.5 : marginV;
        }
        script.cues.append(std::move(cue));
    }
    return script;
}
