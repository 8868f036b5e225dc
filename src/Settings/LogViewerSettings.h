/*
 * Exposes one log viewer setting to QML; CONSTANT covers the fact pointer, not the value held in
 * the fact.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class LogViewerSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *xAxisShowLocalTime READ xAxisShowLocalTime CONSTANT)

public:
    explicit LogViewerSettings(QObject *parent = nullptr);

    SettingsFact *xAxisShowLocalTime();

private:
    SettingsFact *_xAxisShowLocalTimeFact = nullptr;
};
