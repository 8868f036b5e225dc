/*
 * Finds and changes which numbered channel parameter holds a given value. The channels are counted
 * afresh on each call, and the lookups stay within that count, which is why their facts are used
 * without a null check.
 */
#include "APMGimbalComponent.h"

#include "Fact.h"

namespace {
QString channelParameter(const QString &prefix, int channel, const QString &suffix)
{
    return prefix + QString::number(channel) + suffix;
}
} // namespace

int APMGimbalChannels::channelCount(FactPanelController *controller, const QString &prefix, const QString &suffix)
{
    if (!controller) {
        return 0;
    }
    int count = 0;
    // Counting stops at the first gap: with channels 1, 2 and 4 present the result is 2, and
    // channel 4 is out of reach for the other functions.
    while (controller->parameterExists(-1, channelParameter(prefix, count + 1, suffix))) {
        ++count;
    }
    return count;
}

int APMGimbalChannels::currentChannel(FactPanelController *controller, const QString &prefix, const QString &suffix, int value)
{
    const int count = channelCount(controller, prefix, suffix);
    for (int channel = 1; channel <= count; ++channel) {
        if (controller->getParameterFact(-1, channelParameter(prefix, channel, suffix), false)->rawValue().toInt() == value) {
            return channel;
        }
    }
    return 0;
}

void APMGimbalChannels::choose(FactPanelController *controller, const QString &prefix, const QString &suffix, int value, int channel)
{
    const int count = channelCount(controller, prefix, suffix);
    // With a null controller the count is 0, so channel 1 is refused here and channel 0 finds no
    // holder to clear.
    if (channel < 0 || channel > count) {
        return;
    }
    if (channel == 0) {
        if (const int holding = currentChannel(controller, prefix, suffix, value); holding > 0) {
            controller->getParameterFact(-1, channelParameter(prefix, holding, suffix), false)->setRawValue(0);
        }
        return;
    }
    controller->getParameterFact(-1, channelParameter(prefix, channel, suffix), false)->setRawValue(value);
}
