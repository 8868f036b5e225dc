/*
 * Turns periodic telemetry snapshots into timed subtitle events. A start loads the fact list,
 * opens the file, writes the header and takes the first snapshot. A timer tick then writes the
 * held snapshot, whose end time is now known, and takes the next; the stop writes the last one.
 * The open file is the sign that a capture runs: a failed write closes it, and later ticks and
 * stops then write nothing. Event times count from the start of the capture, not from the time of
 * day.
 */
#include "SubtitleWriter.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTextStream>

MOX_LOGGING_CATEGORY(SubtitleWriterLog, "Video.SubtitleWriter")

namespace {

constexpr int tickMs = 1000;
constexpr QSize defaultPlaySize{1920, 1080};
constexpr int columnCount = 3;

} // namespace

SubtitleWriter::SubtitleWriter(QObject *parent)
    : QObject(parent)
{
    (void) connect(&_timer, &QTimer::timeout, this, &SubtitleWriter::_onTimer);
}

SubtitleWriter::~SubtitleWriter()
{
    stopCapturingTelemetry();
}

QString SubtitleWriter::subtitlePathFor(const QString &videoFile)
{
    // The complete base name drops only the last suffix, so "flight.1.mkv" gives "flight.1.ass".
    // Generated recording names hold dots in their time part and would be cut short by baseName().
    const QFileInfo info(videoFile);
    return QStringLiteral("%1/%2.ass").arg(info.path(), info.completeBaseName());
}

void SubtitleWriter::startCapturingTelemetry(const QString &videoFile, QSize size)
{
    // Must come before the fields below change: the last entry of a running capture is still laid
    // out with the old size and column width and goes to the old file.
    stopCapturingTelemetry();

    _videoFile = videoFile;
    _size = ((size.width() > 0) && (size.height() > 0)) ? size : defaultPlaySize;
    // For a width of 1920 this is 505, which puts the seams between labels and values near x =
    // 450, 955 and 1460.
    _columnWidth = (_size.width() + 100) / 4;
    _loadFactList();

    _file.setFileName(subtitlePathFor(videoFile));
    qCDebug(SubtitleWriterLog) << "Writing overlay to file:" << _file.fileName();
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qCWarning(SubtitleWriterLog) << "Unable to write subtitle file" << _file.fileName() << _file.errorString();
        return;
    }
    _writeHeader();
    // _writeHeader closes the file when the header can't be written; the timer must not start
    // then.
    if (!_file.isOpen()) {
        return;
    }

    _clock.start();
    _pending = _snapshot(0);
    _timer.start(tickMs);
}

void SubtitleWriter::stopCapturingTelemetry()
{
    // Repeated stops are harmless: once the file is closed, only the timer is stopped again.
    _timer.stop();
    if (!_file.isOpen()) {
        return;
    }
    qCDebug(SubtitleWriterLog) << "Stopping writing" << _file.fileName();
    // The last entry covers just the part of a second since the latest tick.
    _writeEntry(_pending, _clock.elapsed());
    _pending = Entry();
    _file.close();
}

void SubtitleWriter::_writeHeader()
{
    QTextStream stream(&_file);
    stream.setEncoding(QStringConverter::Utf8);
    stream << "[Script Info]\n"
           << "Title: Aerivon Subtitle Telemetry file\n"
           << "ScriptType: v4.00+\n"
           << "WrapStyle: 0\n"
           << "ScaledBorderAndShadow: yes\n"
           << "YCbCr Matrix: TV.601\n"
           << "PlayResX: " << _size.width() << '\n'
           << "PlayResY: " << _size.height() << '\n'
           << '\n'
           << "[V4+ Styles]\n"
           << "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
              "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
           << "Style: Default,Monospace," << (_size.width() * 12 / 640)
           << ",&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,2,1,10,10,10,1\n"
           << '\n'
           << "[Events]\n"
           << "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    // Without the flush the text could still sit in the stream's buffer, and the check below would
    // miss a write that fails later.
    stream.flush();
    (void) _checkWritten(stream);
}

bool SubtitleWriter::_checkWritten(const QTextStream &stream)
{
    if ((stream.status() == QTextStream::Ok) && (_file.error() == QFileDevice::NoError)) {
        return true;
    }
    // A full disk or a file size limit: the subtitles end here, the recording goes on.
    qCWarning(SubtitleWriterLog) << "Unable to write subtitle file" << _file.fileName() << _file.errorString();
    _timer.stop();
    _pending = Entry();
    _file.close();
    return false;
}

void SubtitleWriter::_onTimer()
{
    if (!_file.isOpen()) {
        return;
    }
    // Read once, so that one entry ends exactly where the next begins, however late the timer
    // fires.
    const qint64 now = _clock.elapsed();
    _writeEntry(_pending, now);
    _pending = _snapshot(now);
}

void SubtitleWriter::_loadFactList()
{
    // Read once per capture: a change to the bar's layout shows from the next capture on.
    _facts = TelemetryBarValues::loadFacts();
}

std::optional<QList<TelemetryBarValues::LabeledValue>> SubtitleWriter::_collectValues() const
{
    return TelemetryBarValues::collect(_facts);
}

SubtitleWriter::Entry SubtitleWriter::_snapshot(qint64 ms) const
{
    Entry entry;
    entry.startMs = ms;
    const auto values = _collectValues();
    if (!values) {
        // Without an active vehicle the date stays empty, which makes _writeEntry skip this span
        // and leave a gap in the subtitles.
        return entry;
    }
    entry.dateText = QDateTime::currentDateTime().toString(QLocale::system().dateFormat(QLocale::ShortFormat));
    for (const TelemetryBarValues::LabeledValue &value : *values) {
        entry.labels.append(QStringLiteral("%1:").arg(value.first));
        entry.values.append(value.second);
    }
    return entry;
}

void SubtitleWriter::_writeEntry(const Entry &entry, qint64 endMs)
{
    // Skips the default entry (start -1), a snapshot taken without a vehicle and a span of no
    // length, such as a stop in the same millisecond as the start.
    if ((entry.startMs < 0) || entry.dateText.isEmpty() || (entry.startMs >= endMs) || !_file.isOpen()) {
        return;
    }
    const QString start = _timestamp(entry.startMs);
    const QString end = _timestamp(endMs);
    const qsizetype count = entry.labels.size();
    // Rounds up, so the first columns fill first: 7 values give 3, 3 and 1; 4 values give 2, 2 and
    // 0. The qMin calls below keep the ranges of short or empty columns inside the list.
    const qsizetype perColumn = (count + 2) / columnCount;
    const int y = _size.height() - 30;
    const QString lineBreak = QStringLiteral("\\N");

    QTextStream stream(&_file);
    stream.setEncoding(QStringConverter::Utf8);
    for (int column = 1; column <= columnCount; ++column) {
        const qsizetype first = qMin(count, (column - 1) * perColumn);
        const qsizetype last = qMin(count, column * perColumn);
        const QString labels = entry.labels.mid(first, last - first).join(lineBreak);
        const QString values = entry.values.mid(first, last - first).join(lineBreak);
        // Labels are anchored at their bottom right (\an3) and values at the style's bottom left,
        // 10 units apart, so each pair meets at the seam. The arg call with several strings
        // replaces all markers in one pass, so a "%1" inside a label stays as it is.
        stream << QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,{\\an3\\pos(%3,%4)}%5\n")
                      .arg(start, end, QString::number(column * _columnWidth - 60), QString::number(y), labels);
        stream << QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,{\\pos(%3,%4)}%5\n")
                      .arg(start, end, QString::number(column * _columnWidth - 50), QString::number(y), values);
    }
    stream << QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,{\\pos(10,35)}%3\n").arg(start, end, entry.dateText);
    stream.flush();
    (void) _checkWritten(stream);
}

QString SubtitleWriter::_timestamp(qint64 ms)
{
    // Each part subtracts what the larger units already cover, and the rest is cut, not rounded:
    // 3723456 ms gives 1, 02, 03 and 45, thus "1:02:03.45".
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 - hours * 60;
    const qint64 seconds = ms / 1000 - (ms / 60000) * 60;
    const qint64 hundredths = ms / 10 - (ms / 1000) * 100;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(hundredths, 2, 10, QLatin1Char('0'));
}
