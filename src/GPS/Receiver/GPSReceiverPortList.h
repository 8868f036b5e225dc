#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>

#include "GPSSerialPortEntry.h"
#include "SerialPortManager.h"

/// The receiver's view of the serial port manager's ports: the entries its settings offer, the
/// ports on which an RTK receiver is looked for, and the baud rates it offers.
namespace GPSReceiverPortList {

/// Whether a port (by system location) is taken by someone other than the receiver itself.
using PortPredicate = std::function<bool(const QString &systemLocation)>;

/// One entry per port, in order: "<location> – <description or board name>", marked
/// "(in use)" when another user holds the port.
QList<GPSSerialPortEntry> entries(const QList<SerialPortManager::Port> &ports, const PortPredicate &inUseByOthers);

/// The system locations of the free RTK GNSS ports to try, one per USB device (a later port of
/// the same device only when its description mentions NMEA), boot loaders left out. A device
/// counts as seen even when its first port is taken, so its other ports are not tried either.
QStringList rtkCandidates(const QList<SerialPortManager::Port> &ports, const PortPredicate &isAvailable);

/// The standard rates read as numbers: values outside 1200..4000000, text that is not a
/// number and repeats are dropped; the order stays.
QList<int> baudRates(const QStringList &rateTexts);

} // namespace GPSReceiverPortList
