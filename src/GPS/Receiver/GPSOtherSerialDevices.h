#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include "GPSSerialPortEntry.h"

/// Serial devices the platform's port enumeration does not report because they have no USB or
/// platform identity: pseudo-terminals (a receiver behind socat, a serial-over-network driver)
/// and links to them or to other terminal devices, such as the link socat makes under /dev.
namespace GPSOtherSerialDevices {

/// The pseudo-terminals under `deviceRoot`/pts and the links in `deviceRoot` that lead to a
/// terminal device, sorted by location.
QList<GPSSerialPortEntry> list(const QString &deviceRoot = QStringLiteral("/dev"));

/// True when `device` is one of list(deviceRoot).
bool contains(const QString &device, const QString &deviceRoot = QStringLiteral("/dev"));

} // namespace GPSOtherSerialDevices
