/*
 * Publishes the MAVLink settings to QML: telemetry saving, stream start, forwarding, and how the
 * ground station presents itself to vehicles. The properties are typed as Fact while the accessors
 * return SettingsFact, so C++ callers get the more specific type. Facts are fetched on demand
 * through the accessors, not in the constructor.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class MavlinkSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *telemetrySave READ telemetrySave CONSTANT)
    Q_PROPERTY(Fact *telemetrySaveNotArmed READ telemetrySaveNotArmed CONSTANT)
    Q_PROPERTY(Fact *apmStartMavlinkStreams READ apmStartMavlinkStreams CONSTANT)
    Q_PROPERTY(Fact *saveCsvTelemetry READ saveCsvTelemetry CONSTANT)
    Q_PROPERTY(Fact *forwardMavlink READ forwardMavlink CONSTANT)
    Q_PROPERTY(Fact *forwardMavlinkHostName READ forwardMavlinkHostName CONSTANT)
    Q_PROPERTY(Fact *forwardMavlinkAPMSupportHostName READ forwardMavlinkAPMSupportHostName CONSTANT)
    Q_PROPERTY(Fact *sendGCSHeartbeat READ sendGCSHeartbeat CONSTANT)
    Q_PROPERTY(Fact *gcsMavlinkSystemID READ gcsMavlinkSystemID CONSTANT)
    Q_PROPERTY(Fact *noInitialDownloadWhenArmed READ noInitialDownloadWhenArmed CONSTANT)

public:
    explicit MavlinkSettings(QObject *parent = nullptr);

    SettingsFact *telemetrySave();
    SettingsFact *telemetrySaveNotArmed();
    SettingsFact *apmStartMavlinkStreams();
    SettingsFact *saveCsvTelemetry();
    SettingsFact *forwardMavlink();
    SettingsFact *forwardMavlinkHostName();
    SettingsFact *forwardMavlinkAPMSupportHostName();
    /* The constructor moves older values to the keys of this setting and the two below it. A new
       name for one of them needs the same change in the migration. */
    SettingsFact *sendGCSHeartbeat();
    SettingsFact *gcsMavlinkSystemID();
    SettingsFact *noInitialDownloadWhenArmed();

private:
    SettingsFact *_telemetrySaveFact = nullptr;
    SettingsFact *_telemetrySaveNotArmedFact = nullptr;
    SettingsFact *_apmStartMavlinkStreamsFact = nullptr;
    SettingsFact *_saveCsvTelemetryFact = nullptr;
    SettingsFact *_forwardMavlinkFact = nullptr;
    /* Null also means that the address validator is not installed yet. Filling this field anywhere
       but in its accessor would leave the fact without the validator; the same holds for the next
       field. */
    SettingsFact *_forwardMavlinkHostNameFact = nullptr;
    SettingsFact *_forwardMavlinkAPMSupportHostNameFact = nullptr;
    SettingsFact *_sendGCSHeartbeatFact = nullptr;
    SettingsFact *_gcsMavlinkSystemIDFact = nullptr;
    SettingsFact *_noInitialDownloadWhenArmedFact = nullptr;
};
