#pragma once

// Names a sensor from its PX4 device id: the driver's device type (bits 16 to 23) gives the chip
// and the low three bits the bus it sits on.

#include <QtCore/QString>

namespace PX4SensorDevice {

/// The chip name of a PX4 driver device-type code, or empty for an unknown code.
QString chipName(int deviceType);
/// The name of a bus type (I2C, SPI, ...), or empty for 0 and 7.
QString busName(int busType);
/// "chip · bus", the one that is known, "0x" and the id in eight hexadecimal digits when neither
/// is, and empty for the id 0.
QString describe(quint32 deviceId);

} // namespace PX4SensorDevice
