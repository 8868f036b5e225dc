#pragma once

// Native types the GNSS views name, registered into this module: the fix quality enumeration
// (GPSFixQuality.Unknown, .RTKFixed, …) and the value types the receiver and the NTRIP client
// hand to the views. The types themselves live in the GNSS library (MoxGPS); these declarations only
// name them for the module's type registration.

#include "GPSFixQuality.h"
#include "GPSReceiverTypes.h"
#include "NTRIPConnectionStats.h"

#include <QtQml/qqml.h>

namespace GPSFixQualityForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(GPSFixQualities)
QML_NAMED_ELEMENT(GPSFixQuality)
} // namespace GPSFixQualityForeign

struct GPSReceiverPresentationForeign
{
    Q_GADGET
    QML_FOREIGN(GPSReceiverPresentation)
    QML_VALUE_TYPE(gpsReceiverPresentation)
};

struct RTCMMessageCountForeign
{
    Q_GADGET
    QML_FOREIGN(RTCMMessageCount)
    QML_VALUE_TYPE(rtcmMessageCount)
};
