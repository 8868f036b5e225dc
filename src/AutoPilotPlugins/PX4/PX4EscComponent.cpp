/*
 * Builds the ESC summary by scanning the timer parameters PWM_MAIN_TIM0 to 7 and PWM_AUX_TIM0 to 7
 * and sorting each one present into DShot or PWM by its value. The trigger list names the same
 * timers and the two DShot settings, so both loops must cover the same range, or a change to a
 * timer would leave the summary stale.
 */
#include "PX4EscComponent.h"

#include "Fact.h"

PX4EscComponent::PX4EscComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : PX4SetupComponent(vehicle, autopilot, Kind::Esc, parent)
{
}

QStringList PX4EscComponent::searchKeywords() const
{
    return {tr("Electronic speed controller"), tr("Calibration"), tr("Motor"), tr("PWM"), tr("DShot"), tr("DroneCAN")};
}

QStringList PX4EscComponent::summaryTriggerParameters() const
{
    QStringList names = {QStringLiteral("DSHOT_BIDIR_EN"), QStringLiteral("MOT_POLE_COUNT")};
    for (int i = 0; i < 8; ++i) {
        names << QStringLiteral("PWM_MAIN_TIM%1").arg(i) << QStringLiteral("PWM_AUX_TIM%1").arg(i);
    }
    return names;
}

QList<VehicleSummaryItem> PX4EscComponent::summaryItems() const
{
    bool dshot = false;
    bool pwm = false;
    for (int i = 0; i < 8; ++i) {
        for (const QString &name : {QStringLiteral("PWM_MAIN_TIM%1").arg(i), QStringLiteral("PWM_AUX_TIM%1").arg(i)}) {
            // Values below -1 count as DShot and all others as PWM: -5 sets dshot, while -1 and
            // 400 set pwm. Timers the vehicle lacks set neither, and if none exists the summary
            // stays empty.
            if (const Fact *fact = _parameter(name)) {
                (fact->rawValue().toInt() < -1 ? dshot : pwm) = true;
            }
        }
    }
    QList<VehicleSummaryItem> items;
    if (dshot || pwm) {
        VehicleSummaryItem output;
        output.caption = tr("Output");
        output.value = dshot ? (pwm ? tr("DShot and PWM") : tr("DShot")) : tr("PWM");
        items.append(output);
    }
    // These settings have no bearing on pure PWM outputs, so their rows need at least one DShot
    // timer. Each row is also left out on its own when its parameter is missing.
    if (dshot) {
        if (Fact *bidirectional = _parameter(QStringLiteral("DSHOT_BIDIR_EN"))) {
            VehicleSummaryItem item;
            item.caption = tr("Bidirectional DShot");
            item.value = bidirectional->enumOrValueString();
            item.state = bidirectional->rawValue().toInt() == 0 ? VehicleSummaryState::Muted : VehicleSummaryState::Normal;
            items.append(item);
        }
        if (const Fact *poles = _parameter(QStringLiteral("MOT_POLE_COUNT"))) {
            VehicleSummaryItem item;
            item.caption = tr("Motor Poles");
            item.value = poles->cookedValueString();
            items.append(item);
        }
    }
    return items;
}
