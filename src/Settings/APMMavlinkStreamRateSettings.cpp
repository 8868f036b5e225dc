/*
 * Turns a change of a stream rate setting into a request for that stream at the new rate. The
 * constructor connects each rate fact to its own slot, the slot adds the stream number, and
 * _requestStream filters the rate and hands it to SettingsProviders. The constructor itself
 * requests nothing; requests follow from later value changes.
 */
#include "APMMavlinkStreamRateSettings.h"

#include "SettingsProviders.h"

APMMavlinkStreamRateSettings::APMMavlinkStreamRateSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("APMMavlinkStreamRate"), QStringLiteral("APMMavlinkStreamRate"), parent)
{
    // Calling the getters here means the facts exist from construction on, so a change is noticed
    // even if QML has never asked for the property.
    connect(streamRateRawSensors(), &Fact::rawValueChanged, this, &APMMavlinkStreamRateSettings::_updateStreamRateRawSensors);
    connect(streamRateExtendedStatus(), &Fact::rawValueChanged, this, &APMMavlinkStreamRateSettings::_updateStreamRateExtendedStatus);
    connect(streamRateRCChannels(), &Fact::rawValueChanged, this, &APMMavlinkStreamRateSettings::_updateStreamRateRCChannels);
    connect(streamRatePosition(), &Fact::rawValueChanged, this, &APMMavlinkStreamRateSettings::_updateStreamRatePosition);
    connect(streamRateExtra1(), &Fact::rawValueChanged, this, &APMMavlinkStreamRateSettings::_updateStreamRateExtra1);
    connect(streamRateExtra2(), &Fact::rawValueChanged, this, &APMMavlinkStreamRateSettings::_updateStreamRateExtra2);
    connect(streamRateExtra3(), &Fact::rawValueChanged, this, &APMMavlinkStreamRateSettings::_updateStreamRateExtra3);
}

void APMMavlinkStreamRateSettings::_requestStream(int stream, const QVariant &value)
{
    // toInt returns 0 for a value that cannot be read as a number.
    const int rate = value.toInt();
    // Negative rates have to stop before the cast: -1 would become 65535 as a quint16. A rate of 0
    // passes and is sent.
    if (rate < 0) {
        return;
    }
    // The cast keeps the low 16 bits, so the rate has to lie between 0 and 65535.
    SettingsProviders::requestDataStream(stream, static_cast<quint16>(rate));
}

void APMMavlinkStreamRateSettings::_updateStreamRateRawSensors(const QVariant &value)
{
    _requestStream(1, value);
}

void APMMavlinkStreamRateSettings::_updateStreamRateExtendedStatus(const QVariant &value)
{
    _requestStream(2, value);
}

void APMMavlinkStreamRateSettings::_updateStreamRateRCChannels(const QVariant &value)
{
    _requestStream(3, value);
}

void APMMavlinkStreamRateSettings::_updateStreamRatePosition(const QVariant &value)
{
    // Stream numbers have gaps: 3 is followed by 6, and the extra streams start at 10. They cannot
    // be derived from the order of the slots.
    _requestStream(6, value);
}

void APMMavlinkStreamRateSettings::_updateStreamRateExtra1(const QVariant &value)
{
    _requestStream(10, value);
}

void APMMavlinkStreamRateSettings::_updateStreamRateExtra2(const QVariant &value)
{
    _requestStream(11, value);
}

void APMMavlinkStreamRateSettings::_updateStreamRateExtra3(const QVariant &value)
{
    _requestStream(12, value);
}


SettingsFact *APMMavlinkStreamRateSettings::streamRateRawSensors()
{
    return _cachedSettingsFact(_streamRateRawSensorsFact, QStringLiteral("streamRateRawSensors"));
}

SettingsFact *APMMavlinkStreamRateSettings::streamRateExtendedStatus()
{
    return _cachedSettingsFact(_streamRateExtendedStatusFact, QStringLiteral("streamRateExtendedStatus"));
}

SettingsFact *APMMavlinkStreamRateSettings::streamRateRCChannels()
{
    return _cachedSettingsFact(_streamRateRCChannelsFact, QStringLiteral("streamRateRCChannels"));
}

SettingsFact *APMMavlinkStreamRateSettings::streamRatePosition()
{
    return _cachedSettingsFact(_streamRatePositionFact, QStringLiteral("streamRatePosition"));
}

SettingsFact *APMMavlinkStreamRateSettings::streamRateExtra1()
{
    return _cachedSettingsFact(_streamRateExtra1Fact, QStringLiteral("streamRateExtra1"));
}

SettingsFact *APMMavlinkStreamRateSettings::streamRateExtra2()
{
    return _cachedSettingsFact(_streamRateExtra2Fact, QStringLiteral("streamRateExtra2"));
}

SettingsFact *APMMavlinkStreamRateSettings::streamRateExtra3()
{
    return _cachedSettingsFact(_streamRateExtra3Fact, QStringLiteral("streamRateExtra3"));
}
