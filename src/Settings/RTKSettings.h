/*
 * Declares a settings group whose values (receiver role, connection, survey-in, fixed base
 * position and so on) are shared between C++ and QML. Each setting appears three times under one
 * name, as a property, an accessor and a member pointer, so a new one needs all three. A property
 * read goes through the accessor and yields a Fact object, not a plain value; value changes are
 * then signalled by that Fact. QML can use the type's name and enums but cannot create an
 * instance.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class RTKSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *receiverRole READ receiverRole CONSTANT)
    Q_PROPERTY(Fact *forwardReceiverRtcm READ forwardReceiverRtcm CONSTANT)
    Q_PROPERTY(Fact *baseReceiverManufacturers READ baseReceiverManufacturers CONSTANT)
    Q_PROPERTY(Fact *surveyInAccuracyLimit READ surveyInAccuracyLimit CONSTANT)
    Q_PROPERTY(Fact *surveyInMinObservationDuration READ surveyInMinObservationDuration CONSTANT)
    Q_PROPERTY(Fact *receiverAveragingDuration READ receiverAveragingDuration CONSTANT)
    Q_PROPERTY(Fact *connectionType READ connectionType CONSTANT)
    Q_PROPERTY(Fact *tcpHost READ tcpHost CONSTANT)
    Q_PROPERTY(Fact *tcpPort READ tcpPort CONSTANT)
    Q_PROPERTY(Fact *udpPort READ udpPort CONSTANT)
    Q_PROPERTY(Fact *udpSender READ udpSender CONSTANT)
    Q_PROPERTY(Fact *udpInterface READ udpInterface CONSTANT)
    Q_PROPERTY(Fact *autoConnect READ autoConnect CONSTANT)
    Q_PROPERTY(Fact *gcsPositionSource READ gcsPositionSource CONSTANT)
    Q_PROPERTY(Fact *serialDevice READ serialDevice CONSTANT)
    Q_PROPERTY(Fact *serialBaudRate READ serialBaudRate CONSTANT)
    Q_PROPERTY(Fact *useFixedBasePosition READ useFixedBasePosition CONSTANT)
    Q_PROPERTY(Fact *fixedBasePositionLatitude READ fixedBasePositionLatitude CONSTANT)
    Q_PROPERTY(Fact *fixedBasePositionLongitude READ fixedBasePositionLongitude CONSTANT)
    Q_PROPERTY(Fact *fixedBasePositionAltitude READ fixedBasePositionAltitude CONSTANT)
    Q_PROPERTY(Fact *fixedBasePositionAccuracy READ fixedBasePositionAccuracy CONSTANT)
    Q_PROPERTY(Fact *compactRtcmCorrections READ compactRtcmCorrections CONSTANT)

public:
    // Numbering starts at 1, so a raw value that is missing or does not convert, which toUInt()
    // turns into 0, matches neither role. The values are alternatives rather than bit flags: 3 has
    // no meaning here.
    enum ReceiverRole {
        Passive = 1,
        ConfiguredBase = 2,
    };
    Q_ENUM(ReceiverRole)

    enum ConnectionType {
        // Unlike the roles, 0 is a real choice here, so a raw value that does not convert to a
        // number reads as Serial. Both enums are unscoped and share the class scope, so an
        // enumerator name used in one cannot be used again in the other.
        Serial = 0,
        Tcp = 1,
        Udp = 2,
    };
    Q_ENUM(ConnectionType)

    explicit RTKSettings(QObject *parent = nullptr);

    // The accessors return SettingsFact while the properties expose the base type Fact, so C++
    // callers get the wider interface. Because the properties are CONSTANT, an accessor must
    // return the same object for the life of the group; QML would not notice a replaced pointer.
    SettingsFact *receiverRole();
    SettingsFact *forwardReceiverRtcm();
    SettingsFact *baseReceiverManufacturers();
    SettingsFact *surveyInAccuracyLimit();
    SettingsFact *surveyInMinObservationDuration();
    SettingsFact *receiverAveragingDuration();
    SettingsFact *connectionType();
    SettingsFact *tcpHost();
    SettingsFact *tcpPort();
    SettingsFact *udpPort();
    SettingsFact *udpSender();
    SettingsFact *udpInterface();
    SettingsFact *autoConnect();
    SettingsFact *gcsPositionSource();
    SettingsFact *serialDevice();
    SettingsFact *serialBaudRate();
    SettingsFact *useFixedBasePosition();
    SettingsFact *fixedBasePositionLatitude();
    SettingsFact *fixedBasePositionLongitude();
    SettingsFact *fixedBasePositionAltitude();
    SettingsFact *fixedBasePositionAccuracy();
    SettingsFact *compactRtcmCorrections();

private:
    // Moves what older versions stored (receiver family 7, the auto-connect flag and the NMEA
    // input of the auto-connect settings) into this group's keys.
    void _migrateOldSettings();

    // The initialisers make these pointers null before the constructor body runs, so an accessor
    // called that early finds null and not an indeterminate address.
    SettingsFact *_receiverRoleFact = nullptr;
    SettingsFact *_forwardReceiverRtcmFact = nullptr;
    SettingsFact *_baseReceiverManufacturersFact = nullptr;
    SettingsFact *_surveyInAccuracyLimitFact = nullptr;
    SettingsFact *_surveyInMinObservationDurationFact = nullptr;
    SettingsFact *_receiverAveragingDurationFact = nullptr;
    SettingsFact *_connectionTypeFact = nullptr;
    SettingsFact *_tcpHostFact = nullptr;
    SettingsFact *_tcpPortFact = nullptr;
    SettingsFact *_udpPortFact = nullptr;
    SettingsFact *_udpSenderFact = nullptr;
    SettingsFact *_udpInterfaceFact = nullptr;
    SettingsFact *_autoConnectFact = nullptr;
    SettingsFact *_gcsPositionSourceFact = nullptr;
    SettingsFact *_serialDeviceFact = nullptr;
    SettingsFact *_serialBaudRateFact = nullptr;
    SettingsFact *_useFixedBasePositionFact = nullptr;
    SettingsFact *_fixedBasePositionLatitudeFact = nullptr;
    SettingsFact *_fixedBasePositionLongitudeFact = nullptr;
    SettingsFact *_fixedBasePositionAltitudeFact = nullptr;
    SettingsFact *_fixedBasePositionAccuracyFact = nullptr;
    SettingsFact *_compactRtcmCorrectionsFact = nullptr;
};
