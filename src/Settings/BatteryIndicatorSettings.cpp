/*
 * Serves the battery indicator settings and keeps the two thresholds in order. Both the setters
 * and direct edits of the facts pass through the same correction, since the facts' change signals
 * lead back to the setters. The threshold being set gives way; the other one is only read.
 */
#include "BatteryIndicatorSettings.h"

BatteryIndicatorSettings::BatteryIndicatorSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("BatteryIndicator"), QStringLiteral("BatteryIndicator"), parent)
{
}

SettingsFact *BatteryIndicatorSettings::valueDisplay()
{
    return _cachedSettingsFact(_valueDisplayFact, QStringLiteral("valueDisplay"));
}

SettingsFact *BatteryIndicatorSettings::threshold1()
{
    if (!_threshold1Fact) {
        _threshold1Fact = _createSettingsFact(QStringLiteral("threshold1"));
        // Connected inside the null check, so the handler is attached once and not again at each
        // call.
        connect(_threshold1Fact, &Fact::rawValueChanged, this, [this](const QVariant &value) { setThreshold1(value.toInt()); });
    }
    return _threshold1Fact;
}

SettingsFact *BatteryIndicatorSettings::threshold2()
{
    if (!_threshold2Fact) {
        _threshold2Fact = _createSettingsFact(QStringLiteral("threshold2"));
        connect(_threshold2Fact, &Fact::rawValueChanged, this, [this](const QVariant &value) { setThreshold2(value.toInt()); });
    }
    return _threshold2Fact;
}

void BatteryIndicatorSettings::setThreshold1(int value)
{
    int corrected = value;
    if (value < 16) {
        // Threshold 2 is not consulted here. If it is 30, the stored 17 is raised to 31 when the
        // change signal calls this setter again.
        corrected = 17;
    } else if (value > 99) {
        corrected = 99;
    } else {
        const int other = threshold2()->rawValue().toInt();
        // With threshold 2 at 60, a value of 50 becomes 61, while 70 stays 70. A value already in
        // order maps to itself, so the repeated call settles.
        corrected = value > other ? value : other + 1;
    }
    threshold1()->setRawValue(corrected);
}

void BatteryIndicatorSettings::setThreshold2(int value)
{
    int corrected = value;
    if (value <= 15) {
        corrected = 16;
    } else {
        const int other = threshold1()->rawValue().toInt();
        // With threshold 1 at 40, a value of 70 becomes 39, and 40 itself also becomes 39, as
        // equal thresholds are not allowed.
        corrected = value < other ? value : other - 1;
    }
    threshold2()->setRawValue(corrected);
}

SettingsFact *BatteryIndicatorSettings::consolidateMultipleBatteries()
{
    return _cachedSettingsFact(_consolidateMultipleBatteriesFact, QStringLiteral("consolidateMultipleBatteries"));
}
