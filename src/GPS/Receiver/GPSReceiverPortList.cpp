/*
 * Turns the port manager's ports and its rate texts into lists for the receiver. The functions
 * keep no state between calls: what is in use or free comes from the caller's predicates, and
 * results follow the input order.
 */
#include "GPSReceiverPortList.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

namespace GPSReceiverPortList {

QList<GPSSerialPortEntry> entries(const QList<SerialPortManager::Port> &ports, const PortPredicate &inUseByOthers)
{
    QList<GPSSerialPortEntry> result;
    result.reserve(ports.size());
    for (const SerialPortManager::Port &port : ports) {
        // A description of blanks only counts as missing, so the board name takes its place; with
        // neither, the label is the bare location.
        QString base = port.description.trimmed();
        if (base.isEmpty()) {
            base = port.boardName;
        }
        GPSSerialPortEntry entry;
        entry.value = port.systemLocation;
        entry.label = base.isEmpty() ? port.systemLocation : QStringLiteral("%1 – %2").arg(port.systemLocation, base);
        if (inUseByOthers && inUseByOthers(port.systemLocation.trimmed())) {
            entry.label = QCoreApplication::translate("GPSReceiver", "%1 (in use)").arg(entry.label);
        }
        result.append(entry);
    }
    return result;
}

QStringList rtkCandidates(const QList<SerialPortManager::Port> &ports, const PortPredicate &isAvailable)
{
    QStringList result;
    QSet<QString> seenDevices;
    for (const SerialPortManager::Port &port : ports) {
        if ((port.boardClass != MOXSerialPortInfo::RtkGps) || port.isBootloader) {
            continue;
        }
        if (!port.stableId.isEmpty()) {
            // Ports without a stable id skip this test, since nothing tells which device they
            // belong to.
            if (seenDevices.contains(port.stableId) && !port.description.contains(QLatin1String("NMEA"))) {
                continue;
            }
            seenDevices.insert(port.stableId);
        }
        // Here true means the port is free, and without a predicate no port is returned.
        if (isAvailable && isAvailable(port.systemLocation)) {
            result.append(port.systemLocation);
        }
    }
    return result;
}

QList<int> baudRates(const QStringList &rateTexts)
{
    QList<int> result;
    for (const QString &text : rateTexts) {
        bool ok = false;
        const uint rate = text.trimmed().toUInt(&ok);
        // The range is tested before the cast to int; "9600", " 9600 " and "300" give just 9600.
        if (!ok || (rate < 1200) || (rate > 4000000) || result.contains(int(rate))) {
            continue;
        }
        result.append(int(rate));
    }
    return result;
}

} // namespace GPSReceiverPortList
