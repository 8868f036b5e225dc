// libFuzzer target: actuator metadata JSON of arbitrary bytes through the metadata reader, then
// every condition text it holds through the condition parser.

#include "ActuatorMetadata.h"

#include <QtCore/QJsonDocument>

#include <cstddef>
#include <cstdint>

// Checks no result: values are discarded, so an input fails only by a crash, a hang or a sanitizer
// report in the code it reaches.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Input that is not JSON, empty input included, gives a null document and stops here, as does
    // one with a section missing; read() below runs only on documents that passed both tests.
    if (document.isNull() || !ActuatorMetadata::missingSections(document).isEmpty()) {
        return 0;
    }
    const ActuatorMetadata::Document metadata = ActuatorMetadata::read(document);
    (void) ConditionText::parse(metadata.showUiIf, QStringLiteral("show-ui-if"));
    for (const ActuatorMetadata::OutputDescription &output : metadata.outputs) {
        (void) ConditionText::parse(output.showSubgroupsIf, QString());
        for (const ActuatorMetadata::SubgroupDescription &subgroup : output.subgroups) {
            for (const ActuatorMetadata::ChannelConfigDescription &config : subgroup.channelConfigs) {
                (void) ConditionText::parse(config.showIf, QString());
                // Channels belong to the subgroup, not to a config, so each config's parameter
                // name is resolved for each channel's index: 2 configs and 3 channels make 6
                // calls.
                for (const ActuatorMetadata::ChannelDescription &channel : subgroup.channels) {
                    (void) config.param.resolvedName(channel.paramIndex);
                }
            }
        }
    }
    for (const Mixer::MixerConfig &geometry : metadata.geometries) {
        (void) ConditionText::parse(geometry.option, QStringLiteral("mixer-option"));
    }
    for (const ActuatorFunction &function : metadata.functions) {
        (void) ConditionText::parse(function.noteCondition, QString());
    }
    return 0;
}
