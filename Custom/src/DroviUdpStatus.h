#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

/// A snapshot of every UDP link configuration (forwarding ones left out): whether it listens,
/// the bytes it received and the age of each aircraft's last heartbeat on it. Stateless; the
/// status panel of the reruzaraz settings page creates one and polls it. GUI thread only.
class DroviUdpStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DroviUdpStatus(QObject *parent = nullptr);

    /// Beyond this silence a heartbeat is overdue on a link that is not high-latency.
    static constexpr qint64 heartbeatOverdueMs = 3000;

    /// One row per configuration, in the link manager's order: "name", "port", "listening",
    /// "receivedBytes" and "aircraft" ({"id", "ageSeconds", "overdue"} in ascending id order).
    Q_INVOKABLE QVariantList snapshot() const;

    /// The row of one aircraft whose last heartbeat came `elapsedMs` ago.
    static QVariantMap aircraftRow(uint32_t systemId, qint64 elapsedMs, bool highLatency);
};
