// libFuzzer target: events metadata JSON of arbitrary bytes through the events parser, then an
// event with argument bytes from the input rendered against whatever loaded.

#include "EventsLib.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 44) {
        return 0;
    }
    events::EventData event;
    std::memcpy(&event.id, data, 4);
    std::memcpy(event.arguments, data + 4, 40);
    event.logLevels = data[0];

    events::parser::Parser parser;
    const QByteArray json(reinterpret_cast<const char *>(data + 44), static_cast<qsizetype>(size - 44));
    if (!parser.loadDefinitions(json)) {
        return 0;
    }
    events::HealthAndArmingChecks checks(parser);
    for (uint8_t component = 0; component < 4; ++component) {
        event.id = (event.id & 0x00FFFFFF) | (uint32_t(component) << 24);
        if (std::unique_ptr<events::parser::ParsedEvent> parsed = parser.parse(event)) {
            (void) parsed->message();
            (void) parsed->description();
            for (int i = 0; i < parsed->numArguments(); ++i) {
                (void) parsed->argumentDouble(i);
            }
            (void) checks.handleEvent(*parsed);
        }
        (void) parser.navigationModeGroups(component);
    }
    (void) checks.checksForModeGroup(1);
    return 0;
}
