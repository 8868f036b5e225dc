/*
 * Exposes three settings facts to QML as constant properties: the pointer stays the same while the
 * fact's value may change.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class ADSBVehicleManagerSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *adsbServerConnectEnabled READ adsbServerConnectEnabled CONSTANT)
    Q_PROPERTY(Fact *adsbServerHostAddress READ adsbServerHostAddress CONSTANT)
    Q_PROPERTY(Fact *adsbServerPort READ adsbServerPort CONSTANT)

public:
    explicit ADSBVehicleManagerSettings(QObject *parent = nullptr);

    SettingsFact *adsbServerConnectEnabled();
    SettingsFact *adsbServerHostAddress();
    SettingsFact *adsbServerPort();

private:
    SettingsFact *_adsbServerConnectEnabledFact = nullptr;
    /* Has to start as null, because the getter takes null as the sign that the validator is still
       to be set. */
    SettingsFact *_adsbServerHostAddressFact = nullptr;
    SettingsFact *_adsbServerPortFact = nullptr;
};
