/*
 * Declares the battery indicator settings, where two thresholds depend on each other and are
 * corrected whenever one of them changes.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class BatteryIndicatorSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *valueDisplay READ valueDisplay CONSTANT)
    Q_PROPERTY(Fact *threshold1 READ threshold1 CONSTANT)
    Q_PROPERTY(Fact *threshold2 READ threshold2 CONSTANT)
    Q_PROPERTY(Fact *consolidateMultipleBatteries READ consolidateMultipleBatteries CONSTANT)

public:
    explicit BatteryIndicatorSettings(QObject *parent = nullptr);

    SettingsFact *valueDisplay();
    SettingsFact *threshold1();
    SettingsFact *threshold2();
    SettingsFact *consolidateMultipleBatteries();

    // Store a corrected threshold: threshold 1 stays within 17..99 and above threshold 2,
    // threshold 2 at least 16 and below threshold 1.
    Q_INVOKABLE void setThreshold1(int value);
    // Callable from QML. The stored result can differ from the argument, so a caller should read
    // the fact back instead of assuming its own value.
    Q_INVOKABLE void setThreshold2(int value);

private:
    SettingsFact *_valueDisplayFact = nullptr;
    // Use the getter and not this pointer, even inside the class: the getter creates the fact and
    // attaches the correcting handler.
    SettingsFact *_threshold1Fact = nullptr;
    SettingsFact *_threshold2Fact = nullptr;
    SettingsFact *_consolidateMultipleBatteriesFact = nullptr;
};
