#pragma once

#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"
#include "SettingsGroup.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSCorrectionSettingsLog)

class GPSCorrectionSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *correctionSource READ correctionSource CONSTANT)
    Q_PROPERTY(Fact *rtcmUdpInputEnabled READ rtcmUdpInputEnabled CONSTANT)
    Q_PROPERTY(Fact *rtcmUdpInputPort READ rtcmUdpInputPort CONSTANT)
    Q_PROPERTY(Fact *rtcmUdpInputSender READ rtcmUdpInputSender CONSTANT)
    Q_PROPERTY(Fact *rtcmUdpInputInterface READ rtcmUdpInputInterface CONSTANT)
    Q_PROPERTY(Fact *rtcmUdpOutputEnabled READ rtcmUdpOutputEnabled CONSTANT)
    Q_PROPERTY(Fact *rtcmUdpOutputAddress READ rtcmUdpOutputAddress CONSTANT)
    Q_PROPERTY(Fact *rtcmUdpOutputPort READ rtcmUdpOutputPort CONSTANT)

public:
    enum CorrectionSource {
        HighestPriority = 0,
        LocalReceiver = 1,
        Ntrip = 2,
        Udp = 3,
    };
    Q_ENUM(CorrectionSource)

    explicit GPSCorrectionSettings(QObject *parent = nullptr);
    ~GPSCorrectionSettings() override;

    SettingsFact *correctionSource();
    SettingsFact *rtcmUdpInputEnabled();
    SettingsFact *rtcmUdpInputPort();
    SettingsFact *rtcmUdpInputSender();
    SettingsFact *rtcmUdpInputInterface();
    SettingsFact *rtcmUdpOutputEnabled();
    SettingsFact *rtcmUdpOutputAddress();
    SettingsFact *rtcmUdpOutputPort();

private:
    SettingsFact *_correctionSourceFact = nullptr;
    SettingsFact *_rtcmUdpInputEnabledFact = nullptr;
    SettingsFact *_rtcmUdpInputPortFact = nullptr;
    SettingsFact *_rtcmUdpInputSenderFact = nullptr;
    SettingsFact *_rtcmUdpInputInterfaceFact = nullptr;
    SettingsFact *_rtcmUdpOutputEnabledFact = nullptr;
    SettingsFact *_rtcmUdpOutputAddressFact = nullptr;
    SettingsFact *_rtcmUdpOutputPortFact = nullptr;
};
