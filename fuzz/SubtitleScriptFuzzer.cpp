// libFuzzer target for the telemetry subtitle reader: any bytes, read as UTF-8 text, give a script
// with a usable coordinate space and only well-formed cues; every line also goes through the time
// reader.

#include "SubtitleScript.h"

#include <QtCore/QString>

#include <cmath>
#include <cstdlib>

namespace SubtitleScriptFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace SubtitleScriptFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace SubtitleScriptFuzzer;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const SubtitleScript script = SubtitleScriptParser::parse(text);
    check(script.playResX >= 1);
    check(script.playResY >= 1);
    check(std::isfinite(script.fontSize));
    for (const SubtitleCue &cue : script.cues) {
        check(cue.startMs < cue.endMs);
        check((cue.alignment >= 1) && (cue.alignment <= 9));
        check(std::isfinite(cue.x) && std::isfinite(cue.y));
        check(!cue.text.contains(QLatin1String("\\N")));
    }
    for (QStringView line : QStringView(text).split(u'\n')) {
        (void) SubtitleScriptParser::parseTime(line);
        (void) SubtitleScriptParser::splitColumns(line, 10);
    }
    return 0;
}
