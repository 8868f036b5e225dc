#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>

/// The signal connections a controller holds for one vehicle, preview or parameter list, dropped
/// together when that ends.
namespace DroviConnectionList {

inline void disconnectAll(QList<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &connection : std::as_const(connections)) {
        (void) QObject::disconnect(connection);
    }
    connections.clear();
}

} // namespace DroviConnectionList
