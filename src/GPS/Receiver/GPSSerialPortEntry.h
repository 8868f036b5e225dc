#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

/// One serial port as the receiver views offer it: the name stored in the device setting and
/// used for reservations (the port's system location), and the text shown.
struct GPSSerialPortEntry
{
    Q_GADGET
    QML_VALUE_TYPE(gpsSerialPortEntry)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(QString label MEMBER label)

public:
    QString value;
    QString label;

    bool operator==(const GPSSerialPortEntry &) const = default;
};

Q_DECLARE_METATYPE(GPSSerialPortEntry)
