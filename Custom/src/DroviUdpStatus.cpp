/*
 * Builds a fresh list of rows on each call from the UDP configurations and, where a link is up,
 * from the times its aircraft were last seen. aircraftRow turns one such time into an age and an
 * overdue flag. Nothing is cached between calls.
 */
#include "DroviUdpStatus.h"

#include "DroviLinkLookup.h"
#include "LinkManager.h"
#include "UDPLink.h"

DroviUdpStatus::DroviUdpStatus(QObject *parent)
    : QObject(parent)
{
}

QVariantMap DroviUdpStatus::aircraftRow(uint32_t systemId, qint64 elapsedMs, bool highLatency)
{
    // The age is cut to whole seconds but the limit is tested in milliseconds: 3000 ms gives age 3
    // and not overdue, 3001 ms gives age 3 and overdue.
    return QVariantMap{{QStringLiteral("id"), systemId},
                       {QStringLiteral("ageSeconds"), elapsedMs / 1000},
                       {QStringLiteral("overdue"), !highLatency && (elapsedMs > heartbeatOverdueMs)}};
}

QVariantList DroviUdpStatus::snapshot() const
{
    QVariantList rows;
    QmlObjectListModel *const model = DroviLinkLookup::configurationModel(LinkManager::instance());
    for (UDPConfiguration *const config : DroviLinkLookup::udpConfigurations(model, false)) {
        // The shared pointer is held for the whole pass, so the link stays alive while the raw
        // pointer below is used.
        const SharedLinkInterfacePtr shared = DroviLinkLookup::liveLink(config);
        const auto *const link = qobject_cast<const UDPLink *>(shared.get());
        const bool listening = link && link->isConnected();
        QVariantList aircraft;
        if (listening) {
            const QMap<uint32_t, QElapsedTimer> &lastSeen = link->vehicleLastSeen();
            for (auto it = lastSeen.cbegin(); it != lastSeen.cend(); ++it) {
                aircraft.append(aircraftRow(it.key(), it.value().elapsed(), config->isHighLatency()));
            }
        }
        rows.append(QVariantMap{{QStringLiteral("name"), config->name()},
                                {QStringLiteral("port"), static_cast<int>(config->localPort())},
                                {QStringLiteral("listening"), listening},
                                {QStringLiteral("receivedBytes"), listening ? static_cast<quint64>(link->receivedBytes()) : quint64(0)},
                                {QStringLiteral("aircraft"), aircraft}});
    }
    return rows;
}
