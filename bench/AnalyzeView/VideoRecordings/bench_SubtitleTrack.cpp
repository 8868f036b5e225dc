// The recordings list: one listing of a folder of 500 recordings with their subtitle files, as
// done on every folder change and once a second while a recording grows.
//
// The telemetry subtitles of a three-hour recording (10,800 ticks of seven lines, as the station's
// subtitle writer makes them): reading and parsing the file when a recording is selected, and the
// cost of one position update while it plays (ten updates a second) or when the user seeks.

#include "SubtitleScript.h"
#include "SubtitleTrack.h"
#include "VideoRecordingList.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kTicks = 3 * 60 * 60;

QString stamp(qint64 ms)
{
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg((ms / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 10) % 100, 2, 10, QLatin1Char('0'));
}

QByteArray threeHourScript()
{
    QString text = QStringLiteral(
        "[Script Info]\nTitle: Aerivon Subtitle Telemetry file\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, "
        "ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
        "Style: Default,Monospace,36,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,2,1,10,10,10,1\n\n[Events]\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
    text.reserve(kTicks * 7 * 110);
    for (qint64 tick = 0; tick < kTicks; ++tick) {
        const QString start = stamp(tick * 1000);
        const QString end = stamp((tick + 1) * 1000);
        const QString head = QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,").arg(start, end);
        for (int column = 1; column <= 3; ++column) {
            text += head + QStringLiteral("{\\an3\\pos(%1,1050)}Altitude:\\NGround Speed:\\NHeading:\n").arg(column * 505 - 60);
            text += head + QStringLiteral("{\\pos(%1,1050)}%2.%3 m\\N4.5 m/s\\N%4 °\n").arg(column * 505 - 50).arg(tick % 120).arg(tick % 10).arg(tick % 360);
        }
        text += head + QStringLiteral("{\\pos(10,35)}15/12/2026\n");
    }
    return text.toUtf8();
}

struct ScriptFile
{
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;

    ScriptFile()
        : path(dir.filePath(QStringLiteral("three-hours.ass")))
        , bytes(threeHourScript())
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
        }
    }
};

ScriptFile &scriptFile()
{
    static ScriptFile file;
    return file;
}

void BM_SubtitleParse(benchmark::State &state)
{
    const QString text = QString::fromUtf8(scriptFile().bytes);
    qsizetype cues = 0;
    for (auto _ : state) {
        const SubtitleScript script = SubtitleScriptParser::parse(text);
        cues = script.cues.size();
        benchmark::DoNotOptimize(cues);
    }
    state.counters["cues"] = static_cast<double>(cues);
    state.SetBytesProcessed(state.iterations() * scriptFile().bytes.size());
}
BENCHMARK(BM_SubtitleParse)->Unit(benchmark::kMillisecond);

// Selecting a recording: the file read, decoded and parsed, the events at the start built.
void BM_SubtitleSelect(benchmark::State &state)
{
    const QUrl url = QUrl::fromLocalFile(scriptFile().path);
    for (auto _ : state) {
        SubtitleTrack track;
        track.setSource(url);
        benchmark::DoNotOptimize(track.events().size());
    }
}
BENCHMARK(BM_SubtitleSelect)->Unit(benchmark::kMillisecond);

// Playing: the position moves by 100 ms at a time through the whole recording, so that most
// updates keep the active set and one in ten changes it.
void BM_SubtitlePlaybackUpdate(benchmark::State &state)
{
    SubtitleTrack track;
    track.setSource(QUrl::fromLocalFile(scriptFile().path));
    qint64 position = 0;
    for (auto _ : state) {
        position = (position + 100) % (kTicks * 1000);
        track.setPosition(position);
        benchmark::DoNotOptimize(track.events().size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubtitlePlaybackUpdate)->Unit(benchmark::kMicrosecond);

// Seeking: every update lands somewhere else in the recording.
void BM_SubtitleSeek(benchmark::State &state)
{
    SubtitleTrack track;
    track.setSource(QUrl::fromLocalFile(scriptFile().path));
    QRandomGenerator random(47);
    for (auto _ : state) {
        track.setPosition(random.bounded(kTicks * 1000));
        benchmark::DoNotOptimize(track.events().size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubtitleSeek)->Unit(benchmark::kMicrosecond);

void BM_RecordingListRefresh(benchmark::State &state)
{
    QTemporaryDir dir;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        for (const char *suffix : {".mp4", ".ass"}) {
            QFile file(dir.filePath(QStringLiteral("2026-12-15_%1").arg(i, 4, 10, QLatin1Char('0')) + QLatin1String(suffix)));
            if (file.open(QIODevice::WriteOnly)) {
                file.write("x");
            }
        }
    }
    VideoRecordingList list;
    for (auto _ : state) {
        // Moving to the same folder lists it again.
        list.setDirectory(dir.path());
        benchmark::DoNotOptimize(list.recordings().size());
    }
    state.counters["recordings"] = static_cast<double>(list.recordings().size());
}
BENCHMARK(BM_RecordingListRefresh)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
