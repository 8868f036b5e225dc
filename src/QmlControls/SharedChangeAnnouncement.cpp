/*
 * Keeps one connection per announcer, looked up by address, so that repeated calls for objects of
 * the same announcer cost only a hash lookup.
 */
#include "SharedChangeAnnouncement.h"

bool AnnouncerConnections::follow(QObject *announcer, const QObject *receiver, int methodIndex)
{
    // A connection ends with its announcer; another object may come at the same address.
    if (const auto known = _connections.constFind(announcer); (known != _connections.cend()) && bool(known.value())) {
        return true;
    }
    const int signal = announcer->metaObject()->indexOfSignal("objectsChanged()");
    if (signal < 0) {
        return false;
    }
    // Replaces the dead entry when an address was reused, since the hash holds one value per key.
    _connections.insert(announcer, QMetaObject::connect(announcer, signal, receiver, methodIndex));
    return true;
}

void AnnouncerConnections::clear()
{
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
        (void) QObject::disconnect(connection);
    }
    _connections.clear();
}
