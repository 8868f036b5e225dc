#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>

/// One subtitle event as the overlay draws it: its time span, its text with line breaks, and its
/// anchor point in the script's coordinate space with a numeric-keypad alignment (1 to 3 along the
/// bottom, 7 to 9 along the top).
struct SubtitleCue
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;
    double x = 0;
    double y = 0;
    int alignment = 2;

    bool operator==(const SubtitleCue &other) const = default;
};

/// What the station reads of an Advanced SubStation Alpha script: the coordinate space, the font
/// size (a line height) and alignment of the style in use, and the events in file order.
struct SubtitleScript
{
    static constexpr int defaultPlayResX = 384;
    static constexpr int defaultPlayResY = 288;
    static constexpr double defaultFontSize = 20;

    int playResX = defaultPlayResX;
    int playResY = defaultPlayResY;
    double fontSize = defaultFontSize;
    QList<SubtitleCue> cues;
};

/// Reads the parts of an ASS script the telemetry overlay needs. Tolerant by design: unknown
/// sections, keys and tags are ignored and malformed lines or events are skipped, so any text
/// gives a usable (possibly empty) script.
class SubtitleScriptParser
{
public:
    static SubtitleScript parse(QStringView text);

    /// Milliseconds of an "h:mm:ss.cc" time (seconds may have any number of decimals; rounded to
    /// the nearest millisecond, halves away from zero), or nothing when the text is not a time.
    static std::optional<qint64> parseTime(QStringView text);

    /// The first count - 1 comma-separated columns, trimmed, then the untouched rest.
    static QList<QStringView> splitColumns(QStringView value, qsizetype count);
};
