/*
 * Declares the flight map settings: provider and type of the map, and provider and service address
 * for elevation data.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class FlightMapSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *mapProvider READ mapProvider CONSTANT)
    Q_PROPERTY(Fact *mapType READ mapType CONSTANT)
    Q_PROPERTY(Fact *elevationMapProvider READ elevationMapProvider CONSTANT)
    Q_PROPERTY(Fact *elevationServiceUrl READ elevationServiceUrl CONSTANT)

public:
    explicit FlightMapSettings(QObject *parent = nullptr);

    SettingsFact *mapProvider();
    SettingsFact *mapType();
    SettingsFact *elevationMapProvider();
    /* Returns the fact and not the address text, so a caller that keeps the pointer can follow
       later changes through the fact's signal. */
    SettingsFact *elevationServiceUrl();

private:
    SettingsFact *_mapProviderFact = nullptr;
    SettingsFact *_mapTypeFact = nullptr;
    SettingsFact *_elevationMapProviderFact = nullptr;
    SettingsFact *_elevationServiceUrlFact = nullptr;
};
