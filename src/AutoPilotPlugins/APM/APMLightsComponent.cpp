/*
 * Reads and writes the light outputs and the brightness setting directly through the controller's
 * parameter facts, keeping no copy of its own. lightChannel and chooseChannel work on the servo
 * functions. brightnessIndex and chooseBrightness are a matching pair, and both ask
 * stepSizeFirmware which of two parameters, a step count or a step size, applies.
 */
#include "APMLightsComponent.h"

#include "Fact.h"
#include "Vehicle.h"

namespace {
QString functionName(int channel)
{
    return QStringLiteral("SERVO%1_FUNCTION").arg(channel);
}
} // namespace

int APMLightsChannels::outputCount(FactPanelController *controller)
{
    if (!controller || !controller->parameterExists(-1, QStringLiteral("BRD_PWM_COUNT"))) {
        return lastChannel;
    }
    int count = controller->getParameterFact(-1, QStringLiteral("BRD_PWM_COUNT"), false)->rawValue().toInt();
    // A value of 7 gives 8 + 3 = 11 outputs, whereas 6 gives 14.
    if (count == 7) {
        count = 3;
    }
    return 8 + count;
}

QVariantList APMLightsChannels::channelEntries(FactPanelController *controller)
{
    QVariantList entries{QVariantMap{{QStringLiteral("text"), tr("Disabled")}, {QStringLiteral("value"), 0}}};
    const int count = outputCount(controller);
    if (count < 6) {
        return entries;
    }
    for (int channel = firstChannel; channel <= count; ++channel) {
        entries.append(QVariantMap{{QStringLiteral("text"), QString(tr("Channel ") + QString::number(channel))}, {QStringLiteral("value"), channel}});
    }
    return entries;
}

int APMLightsChannels::lightChannel(FactPanelController *controller, int lightFunction, int lastOutput)
{
    int found = 0;
    if (!controller) {
        return found;
    }
    // The search goes on after a match, so with the function on outputs 7 and 9 the result is 9. A
    // lastOutput above 16 is cut to 16.
    for (int channel = firstChannel; channel <= qMin(lastOutput, int(lastChannel)); ++channel) {
        Fact *function = controller->getParameterFact(-1, functionName(channel), false);
        if (function && function->rawValue().toInt() == lightFunction) {
            found = channel;
        }
    }
    return found;
}

void APMLightsChannels::chooseChannel(FactPanelController *controller, int lightFunction, int channel)
{
    // Everything is checked before the first write, so a bad channel leaves the present assignment
    // alone. Function 0 is refused because the last step would then wipe whatever function the
    // chosen output has.
    if (!controller || lightFunction == 0 || (channel != 0 && (channel < firstChannel || channel > lastChannel))) {
        return;
    }
    // Clearing must come before assigning, or the chosen output would lose the function again. It
    // covers outputs up to 16 whatever outputCount says.
    for (int output = firstChannel; output <= lastChannel; ++output) {
        Fact *function = controller->getParameterFact(-1, functionName(output), false);
        if (function && function->rawValue().toInt() == lightFunction) {
            function->setRawValue(0);
        }
    }
    if (channel != 0) {
        if (Fact *function = controller->getParameterFact(-1, functionName(channel), false)) {
            function->setRawValue(lightFunction);
        }
    }
}

bool APMLightsChannels::stepSizeFirmware(FactPanelController *controller)
{
    // Without a controller or vehicle this is false, so the step count parameter is then the one
    // in use.
    return controller && controller->vehicle() && controller->vehicle()->versionCompare(3, 5, 2) < 0;
}

int APMLightsChannels::brightnessIndex(FactPanelController *controller)
{
    if (!controller) {
        return 0;
    }
    if (!stepSizeFirmware(controller)) {
        Fact *steps = controller->getParameterFact(-1, QStringLiteral("JS_LIGHTS_STEPS"));
        // Counts start at 1 and indexes at 0: a stored 4 gives index 3, while 0 gives 0 and 25
        // gives 9.
        return steps ? qBound(0, steps->rawValue().toInt() - 1, maxSteps - 1) : 0;
    }
    Fact *step = controller->getParameterFact(-1, QStringLiteral("JS_LIGHTS_STEP"));
    if (!step) {
        return 0;
    }
    const double stored = step->rawValue().toDouble();
    // The sizes tried shrink from 800 through 400 and 266.7 down to 80, and the first one not
    // above the stored size wins. A stored 300 therefore becomes 266.7, which is 3 steps and index
    // 2. Note that this lookup changes the vehicle's parameter.
    for (int steps = 1; steps <= maxSteps; ++steps) {
        const double size = brightnessSpan / steps;
        if (stored >= size) {
            step->setRawValue(size);
            return steps - 1;
        }
    }
    step->setRawValue(brightnessSpan / maxSteps);
    return maxSteps - 1;
}

void APMLightsChannels::chooseBrightness(FactPanelController *controller, int index)
{
    if (!controller || index < 0 || index >= maxSteps) {
        return;
    }
    if (!stepSizeFirmware(controller)) {
        if (Fact *steps = controller->getParameterFact(-1, QStringLiteral("JS_LIGHTS_STEPS"))) {
            steps->setRawValue(index + 1);
        }
    } else if (Fact *step = controller->getParameterFact(-1, QStringLiteral("JS_LIGHTS_STEP"))) {
        // Index 3 means 4 steps, so a step size of 800 / 4 = 200 is written.
        step->setRawValue(brightnessSpan / (index + 1));
    }
}
