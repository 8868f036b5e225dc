// libFuzzer target for the text parameter file reader: every line read as a parameter has two or
// five fields, a non-empty name of at most 16 characters without separators, and a line number
// inside the file; every other non-comment line is counted as skipped.

#include "ParameterTextFile.h"

#include <cstdlib>

namespace ParameterTextFileFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace ParameterTextFileFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace ParameterTextFileFuzzer;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const ParameterTextFile::Result result = ParameterTextFile::parse(text);
    const int lineCount = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    check(result.skippedLines + result.lines.count() <= lineCount);
    int previous = 0;
    for (const ParameterTextFile::Line &line : result.lines) {
        check((line.fieldCount == 2) || (line.fieldCount == 5));
        check(!line.name.isEmpty() && (line.name.size() <= ParameterTextFile::maxNameLength));
        check(!line.valueText.isEmpty());
        for (const QChar c : line.name) {
            check((c != QLatin1Char('\t')) && (c != QLatin1Char(' ')) && (c != QLatin1Char(',')) && (c != QLatin1Char('\n')));
        }
        check((line.lineNumber > previous) && (line.lineNumber <= lineCount));
        previous = line.lineNumber;
        if (line.fieldCount == 2) {
            check(line.componentId == -1);
        }
    }
    return 0;
}
