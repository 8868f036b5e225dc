// libFuzzer target for the reader of gamepad mapping texts: every binding read names an element,
// has one input kind with its number in range, and an axis input takes a whole or a half axis.

#include "GamepadMappingText.h"

#include <algorithm>
#include <cstdlib>

namespace GamepadMappingFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace GamepadMappingFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace GamepadMappingFuzzer;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QList<GamepadMappingText::Binding> bindings = GamepadMappingText::parse(text);
    check(bindings.size() <= text.count(QLatin1Char(',')));
    for (const GamepadMappingText::Binding &binding : bindings) {
        check(!binding.output.isEmpty() && !binding.output.contains(QLatin1Char(',')) && !binding.output.contains(QLatin1Char(':')));
        switch (binding.inputType) {
        case GamepadMappingText::InputButton: check(binding.button >= 0 && binding.button <= 9999); break;
        case GamepadMappingText::InputAxis: {
            check(binding.axis >= 0 && binding.axis <= 9999);
            const int low = std::min(binding.axisMin, binding.axisMax);
            const int high = std::max(binding.axisMin, binding.axisMax);
            check((low == -32768 && high == 32767) || (low == 0 && high == 32767) || (low == -32768 && high == 0));
            break;
        }
        case GamepadMappingText::InputHat: check(binding.hat >= 0 && binding.hatMask >= 0); break;
        case GamepadMappingText::InputNone: check(false); break;
        }
    }
    return 0;
}
