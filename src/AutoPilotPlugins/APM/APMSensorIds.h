#pragma once

// Names of the sensors behind ArduPilot's device-id parameters ("COMPASS_DEV_ID", "INS_ACC_ID",
// "BARO1_DEVID", "ARSP_..."): the id packs the bus type (bits 0-2), the bus number (bits 3-7),
// the address on the bus (bits 8-15) and the device type (bits 16 and up). The text is the
// device's name followed by the bus, as "QMC5883L (I2C1)"; an id of 0 gives an empty text.

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

class APMSensorIds : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The decoded text of a device id held by the named parameter; ids that are not numbers
    /// give an empty text, unknown device types "?".
    Q_INVOKABLE static QString decode(const QString &parameterName, const QVariant &deviceId);

    static QString busTypeName(int busType);
};
