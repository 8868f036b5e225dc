#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQmlIntegration/QtQmlIntegration>

/// One serial port as the receiver settings offer it: the port's system location (stored in the
/// serial device setting) and the text shown for it.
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
