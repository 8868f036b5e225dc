/*
 * Declares the settings group for seven stream rates, each offered to QML as a constant fact
 * property. A changed rate arrives at that rate's private slot, and the slots share one static
 * helper that makes the request.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class APMMavlinkStreamRateSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *streamRateRawSensors READ streamRateRawSensors CONSTANT)
    Q_PROPERTY(Fact *streamRateExtendedStatus READ streamRateExtendedStatus CONSTANT)
    Q_PROPERTY(Fact *streamRateRCChannels READ streamRateRCChannels CONSTANT)
    Q_PROPERTY(Fact *streamRatePosition READ streamRatePosition CONSTANT)
    Q_PROPERTY(Fact *streamRateExtra1 READ streamRateExtra1 CONSTANT)
    Q_PROPERTY(Fact *streamRateExtra2 READ streamRateExtra2 CONSTANT)
    Q_PROPERTY(Fact *streamRateExtra3 READ streamRateExtra3 CONSTANT)

public:
    explicit APMMavlinkStreamRateSettings(QObject *parent = nullptr);

    SettingsFact *streamRateRawSensors();
    SettingsFact *streamRateExtendedStatus();
    SettingsFact *streamRateRCChannels();
    SettingsFact *streamRatePosition();
    SettingsFact *streamRateExtra1();
    SettingsFact *streamRateExtra2();
    SettingsFact *streamRateExtra3();

private slots:
    // Each stream needs its own slot, because the argument carries the new value but not which
    // stream it belongs to. A new rate needs a getter, a member, a slot and a connection in the
    // constructor.
    void _updateStreamRateRawSensors(const QVariant &value);
    void _updateStreamRateExtendedStatus(const QVariant &value);
    void _updateStreamRateRCChannels(const QVariant &value);
    void _updateStreamRatePosition(const QVariant &value);
    void _updateStreamRateExtra1(const QVariant &value);
    void _updateStreamRateExtra2(const QVariant &value);
    void _updateStreamRateExtra3(const QVariant &value);

private:
    // Asks the active vehicle for the stream at the new rate; "Controlled By Vehicle" (-1) sends nothing.
    static void _requestStream(int stream, const QVariant &value);

    // The null initialisers take effect before the constructor body runs, which matters because
    // that body already calls the getters that use these pointers.
    SettingsFact *_streamRateRawSensorsFact = nullptr;
    SettingsFact *_streamRateExtendedStatusFact = nullptr;
    SettingsFact *_streamRateRCChannelsFact = nullptr;
    SettingsFact *_streamRatePositionFact = nullptr;
    SettingsFact *_streamRateExtra1Fact = nullptr;
    SettingsFact *_streamRateExtra2Fact = nullptr;
    SettingsFact *_streamRateExtra3Fact = nullptr;
};
