// libFuzzer target for the sensor calibration's reading of vehicle status texts: the input is
// read as UTF-8, alone and behind the calibration prefixes. A progress value always lies in
// 0..100, a text without the prefix or a progress marker is plain, a started sensor is one word,
// and a failure hands on the text after the prefix.

#include "PX4SensorsCalibrationText.h"

#include <cstdlib>

namespace SensorsCalibrationTextFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void parseOne(const QString &text)
{
    using PX4SensorsCalibrationText::Kind;
    const PX4SensorsCalibrationText::Message message = PX4SensorsCalibrationText::parse(text);
    const bool marker = message.text.contains(QLatin1String("progress <"));
    check((message.kind == Kind::Progress || message.kind == Kind::UnreadableProgress) == marker);
    check(message.percent >= 0 && message.percent <= 100);
    if (!marker) {
        check((message.kind == Kind::Plain) == !message.text.startsWith(QLatin1String("[cal] ")));
    }
    if (message.kind == Kind::Started) {
        check(!message.detail.contains(QLatin1Char(' ')));
    }
    if (message.kind == Kind::Failed) {
        check(message.text.endsWith(message.detail) && message.detail.startsWith(QLatin1String("calibration failed")));
    }
}

} // namespace SensorsCalibrationTextFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace SensorsCalibrationTextFuzzer;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    parseOne(text);
    parseOne(QStringLiteral("[cal] ") + text);
    parseOne(QStringLiteral("[cal] calibration started: ") + text);
    parseOne(QStringLiteral("[cal] progress &lt;") + text);
    return 0;
}
