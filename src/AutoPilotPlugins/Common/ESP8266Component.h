/*
 * Describes the bridge's setup page to the configuration view: its name, its icon and the QML
 * resources for page and summary. It adds no state of its own.
 */
#pragma once

// The "WiFi Bridge" component: the settings and status of an ESP8266 WiFi-to-serial bridge
// (MAVLink component 240).

#include "VehicleComponent.h"

class ESP8266Component : public VehicleComponent
{
    Q_OBJECT

public:
    ESP8266Component(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return tr("WiFi Bridge"); }
    QString description() const override { return tr("The ESP8266 WiFi Bridge Component is used to setup the WiFi link."); }
    QString iconResource() const override { return QStringLiteral("/qmlimages/wifi.svg"); }
    bool requiresSetup() const override { return false; }
    // The bridge is optional equipment and so never holds back the vehicle's overall setup state;
    // the empty trigger list fits this, as no parameter can change the answer.
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/Common/ESP8266Component.qml")); }
    QUrl summaryQmlSource() const override
    {
        return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/Common/ESP8266ComponentSummary.qml"));
    }
    QStringList setupCompleteTriggerParameters() const override { return {}; }
};
