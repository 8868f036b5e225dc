/*
 * Offers the auto-connect switches and the UDP port and host values as facts for C++ and QML. The
 * getters fill the null pointers below through the base class, and QML sees each pointer as
 * constant.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class AutoConnectSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *autoConnectUDP READ autoConnectUDP CONSTANT)
    Q_PROPERTY(Fact *autoConnectPixhawk READ autoConnectPixhawk CONSTANT)
    Q_PROPERTY(Fact *autoConnectSiKRadio READ autoConnectSiKRadio CONSTANT)
    Q_PROPERTY(Fact *autoConnectLibrePilot READ autoConnectLibrePilot CONSTANT)
    Q_PROPERTY(Fact *udpListenPort READ udpListenPort CONSTANT)
    Q_PROPERTY(Fact *udpTargetHostIP READ udpTargetHostIP CONSTANT)
    Q_PROPERTY(Fact *udpTargetHostPort READ udpTargetHostPort CONSTANT)

public:
    /* Construction can rewrite the settings store, because it moves the values of an older group
       into this one. Code that reads the AutoConnect group directly through QSettings should
       therefore run after an instance has been made. */
    explicit AutoConnectSettings(QObject *parent = nullptr);

    SettingsFact *autoConnectUDP();
    SettingsFact *autoConnectPixhawk();
    SettingsFact *autoConnectSiKRadio();
    SettingsFact *autoConnectLibrePilot();
    SettingsFact *udpListenPort();
    SettingsFact *udpTargetHostIP();
    SettingsFact *udpTargetHostPort();

private:
    SettingsFact *_autoConnectUDPFact = nullptr;
    SettingsFact *_autoConnectPixhawkFact = nullptr;
    SettingsFact *_autoConnectSiKRadioFact = nullptr;
    SettingsFact *_autoConnectLibrePilotFact = nullptr;
    SettingsFact *_udpListenPortFact = nullptr;
    SettingsFact *_udpTargetHostIPFact = nullptr;
    SettingsFact *_udpTargetHostPortFact = nullptr;
};
