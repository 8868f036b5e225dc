// libFuzzer target for the ESC calibration's reading of vehicle status texts: the input is read
// as UTF-8, alone and behind the calibration prefix; a text without the prefix is never taken for
// a calibration message, and the reason or warning handed on is always the end of the text.

#include "PX4EscCalibrationText.h"

#include <cstdlib>

namespace EscCalibrationTextFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void parseOne(const QString &text)
{
    using PX4EscCalibrationText::Kind;
    const PX4EscCalibrationText::Message message = PX4EscCalibrationText::parse(text);
    check((message.kind == Kind::NotCalibration) == !text.startsWith(QLatin1String("[cal] ")));
    if (message.kind == Kind::Failed || message.kind == Kind::DisconnectBattery || message.kind == Kind::ConfigWarning) {
        check(text.endsWith(message.detail));
    }
}

} // namespace EscCalibrationTextFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace EscCalibrationTextFuzzer;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    parseOne(text);
    parseOne(QStringLiteral("[cal] ") + text);
    parseOne(QStringLiteral("[cal] calibration started: ") + text);
    parseOne(QStringLiteral("[cal] calibration failed: ") + text);
    return 0;
}
