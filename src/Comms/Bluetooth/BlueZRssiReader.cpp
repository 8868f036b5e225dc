/*
 * Asks BlueZ for its whole tree of objects and picks the signal strength of one device out of the
 * answer. read() sends the call and returns at once; _answered() runs when a reply or failure
 * arrives, and emits rssiRead() only for a usable value. _busy and _address tie the two together:
 * one query runs at a time, and the address kept at its start is matched at its end.
 */
#include "BlueZRssiReader.h"
#include "BluetoothBleWorker.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

#include <limits>
#include <optional>

namespace BlueZRssiReaderDetail {

// a{oa{sa{sv}}}: object path → interface name → property name → value. Read by hand, so that
// no container types need registering with the bus machinery.
std::optional<short> findRssi(const QDBusArgument &objects, const QString &address)
{
    std::optional<short> found;
    // Each begin call needs its matching end call at the same depth, or the following reads would
    // be out of step with the data.
    objects.beginMap();
    while (!objects.atEnd()) {
        objects.beginMapEntry();
        QDBusObjectPath path;
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            objects.beginMapEntry();
            QString interfaceName;
            QVariantMap properties;
            objects >> interfaceName >> properties;
            objects.endMapEntry();
            if ((interfaceName == QLatin1String("org.bluez.Device1"))
                && (properties.value(QStringLiteral("Address")).toString().compare(address, Qt::CaseInsensitive) == 0)) {
                // A device without the property gives an invalid QVariant, for which toInt()
                // clears ok; it is passed over and not reported as 0.
                const QVariant rssi = properties.value(QStringLiteral("RSSI"));
                bool ok = false;
                const int value = rssi.toInt(&ok);
                if (ok && (value >= std::numeric_limits<short>::min()) && (value <= std::numeric_limits<short>::max())) {
                    // The walk goes on after a match, so a device listed under two adapters yields
                    // the last usable value.
                    found = short(value);
                }
            }
        }
        objects.endMap();
        objects.endMapEntry();
    }
    objects.endMap();
    return found;
}

} // namespace BlueZRssiReaderDetail

BlueZRssiReader::BlueZRssiReader(QObject *parent)
    : QObject(parent)
{
}

void BlueZRssiReader::read(const QBluetoothAddress &address)
{
    if (_busy || address.isNull()) {
        return;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return;
    }
    _address = address;
    _busy = true;
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/"),
                                                             QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                             QStringLiteral("GetManagedObjects"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    (void) connect(watcher, &QDBusPendingCallWatcher::finished, this, &BlueZRssiReader::_answered);
}

void BlueZRssiReader::_answered(QDBusPendingCallWatcher *watcher)
{
    // Deleted later because this slot runs from the watcher's own signal and the reply is still
    // read below.
    watcher->deleteLater();
    // Cleared before the early returns, so that a failed query does not block the next one.
    _busy = false;
    const QDBusMessage reply = watcher->reply();
    if ((reply.type() != QDBusMessage::ReplyMessage) || reply.arguments().isEmpty()) {
        qCDebug(BluetoothBleWorkerVerboseLog) << "No signal strength from the Bluetooth daemon:" << reply.errorMessage();
        return;
    }
    const QVariant objects = reply.arguments().constFirst();
    if (!objects.canConvert<QDBusArgument>()) {
        return;
    }
    if (const std::optional<short> rssi = BlueZRssiReaderDetail::findRssi(objects.value<QDBusArgument>(), _address.toString())) {
        emit rssiRead(*rssi);
    }
}
