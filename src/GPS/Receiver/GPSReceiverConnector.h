#pragma once

#include "GPSUdpSenderRule.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "GPSReceiverTypes.h"
#include "SerialPortManager.h"

/// What the receiver's connection policy may ask of the receiver: connect an endpoint, stop the
/// session, report an error, and look at the serial ports. The policy knows the receiver only
/// through this interface.
class GPSReceiverConnector
{
public:
    virtual ~GPSReceiverConnector() = default;

    /// A session exists and its worker is still alive.
    virtual bool hasReceiver() const = 0;
    virtual void setErrorMessage(const QString &message) = 0;
    virtual void disconnectSession(bool clearError) = 0;
    virtual bool connectTcp(const QString &host, quint16 port, GPSTypes::GPSType type, bool allowPersistent) = 0;
    virtual bool connectUdp(quint16 port, const GPSUdpSenderRule &rule, GPSTypes::GPSType type) = 0;
    /// baud 0: detect the rate.
    virtual bool connectSerial(const QString &device, GPSTypes::GPSType type, quint32 baud, bool allowPersistent,
                               SerialPortManager::ReservationPtr reservation) = 0;
    /// The serial port manager lists a port of that name that is not a boot loader.
    virtual bool isSerialDeviceUsable(const QString &device) const = 0;
    /// The ports on which a USB RTK receiver may be found, in list order.
    virtual QStringList rtkSerialPorts() = 0;
    /// Reserves the port for the receiver; empty when it is taken.
    virtual SerialPortManager::ReservationPtr reserveSerialPort(const QString &device) = 0;
};
