/*
 * Keeps, per tracked vehicle, the network paths its heartbeats came by and the hardware UIDs it
 * reported, and turns them into texts about duplicate IDs and reachability. trackVehicle has to
 * create a record first; messages from other system IDs are dropped. observeMessage names the
 * endpoint and passes heartbeats on to _observeHeartbeat, which times the paths. A table of
 * settled links, indexed by system ID, lets the bulk of the traffic skip the record lookup, and
 * the diagnostics judge freshness on the same clock that stamped the heartbeats.
 */
#include "DroviLinkEndpointWatch.h"

#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "MAVLinkProtocol.h"
#include "QtRuntimeScheduler.h"
#include "TCPLink.h"
#include "UDPLink.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

MOX_LOGGING_CATEGORY(DroviLinkEndpointWatchLog, "Drovi.Fleet.DroviLinkEndpointWatch")

namespace {

constexpr uint32_t heartbeatId = MAVLINK_MSG_ID_HEARTBEAT;
constexpr uint32_t autopilotVersionId = MAVLINK_MSG_ID_AUTOPILOT_VERSION;

/// The journal's texts are translated where the journal shows them.
QString auditText(const char *text)
{
    // The context has to match the one in the QT_TRANSLATE_NOOP marks below, or the lookup falls
    // back to the source text.
    return QCoreApplication::translate("DroviFleetAudit", text);
}

QString endpointText(const QString &host, quint16 port)
{
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

} // namespace

DroviLinkEndpointWatch::DroviLinkEndpointWatch(RuntimeScheduler *clock, QObject *parent)
    : QObject(parent)
    , _clock(clock ? clock : new QtRuntimeScheduler(this))
{
}

DroviLinkEndpointWatch::~DroviLinkEndpointWatch() = default;

void DroviLinkEndpointWatch::watchProtocol(MAVLinkProtocol *protocol)
{
    // Connects anew on each call, so a second call with the same protocol would have every message
    // observed twice.
    if (protocol) {
        (void) connect(protocol, &MAVLinkProtocol::messageReceived, this, &DroviLinkEndpointWatch::observeMessage);
    }
}

qint64 DroviLinkEndpointWatch::nowMs() const
{
    return _clock->nowUs() / 1000;
}

void DroviLinkEndpointWatch::trackVehicle(Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    const auto it = _records.constFind(vehicle->id());
    if ((it != _records.constEnd()) && (it->vehicle == vehicle)) {
        return;
    }
    // A different vehicle object under the id starts from nothing.
    Record record;
    // Cleared with the old record: a link still marked as settled would keep all but heartbeat and
    // version messages from the new one. The mask gives the 8-bit system ID by which
    // observeMessage indexes the table.
    _settledLinks[vehicle->id() & 0xFFu] = nullptr;
    record.vehicle = vehicle;
    record.componentId = vehicle->defaultComponentId();
    _records.insert(vehicle->id(), record);
}

QString DroviLinkEndpointWatch::endpoint(uint vehicleId) const
{
    const auto it = _records.constFind(vehicleId);
    return it == _records.constEnd() ? QString() : it->endpoint;
}

QMap<QString, qint64> DroviLinkEndpointWatch::endpointTimes(uint vehicleId) const
{
    // Returned unfiltered: aged paths leave the record only at the vehicle's next heartbeat, so
    // callers have to judge the times themselves.
    const auto it = _records.constFind(vehicleId);
    return it == _records.constEnd() ? QMap<QString, qint64>() : it->endpoints;
}

QList<quint64> DroviLinkEndpointWatch::hardwareUids(uint vehicleId) const
{
    const auto it = _records.constFind(vehicleId);
    return it == _records.constEnd() ? QList<quint64>() : it->hardwareUids;
}

void DroviLinkEndpointWatch::observeMessage(LinkInterface *link, const mavlink_message_t &message)
{
    // Every message of every link passes here: a settled record's other messages leave at once,
    // anything that is not a tracked vehicle's own component after one lookup.
    const bool evidence = (message.msgid == heartbeatId) || (message.msgid == autopilotVersionId);
    // Heartbeats and version messages never take this exit, since they carry the times and UIDs
    // that must stay current.
    if (!evidence && link && (_settledLinks[message.sysid] == link)) {
        return;
    }
    const auto it = _records.find(message.sysid);
    if ((it == _records.end()) || (message.compid != it->componentId) || !it->vehicle || !link) {
        return;
    }
    Record &record = *it;
    if (record.link != link) {
        // A link's configuration is its own for its life: its type is looked up once per link.
        const SharedLinkConfigurationPtr config = link->linkConfiguration();
        record.link = link;
        // -1 marks a link without a configuration: it matches no type below, so the endpoint is
        // not named from it and the cast to a TCP configuration is not reached.
        record.linkType = config ? int(config->type()) : -1;
    }
    const bool tcp = record.linkType == LinkConfiguration::TypeTcp;
    if (tcp) {
        // The configured host and port, as they stand now.
        const SharedLinkConfigurationPtr config = link->linkConfiguration();
        const auto *tcpConfig = static_cast<const TCPConfiguration *>(config.get());
        const QString host = tcpConfig->host();
        const quint16 port = tcpConfig->port();
        // The text is rebuilt only when host or port changed, which spares a string per message.
        if ((port != record.tcpPort) || (host != record.tcpHost) || record.tcpText.isEmpty()) {
            record.tcpHost = host;
            record.tcpPort = port;
            record.tcpText = endpointText(host, port);
        }
        // Compares the string buffers, not the characters: after the assignment both share one
        // buffer until tcpText is rebuilt, so the usual case costs a pointer comparison.
        if (!record.endpoint.isSharedWith(record.tcpText)) {
            record.endpoint = record.tcpText;
        }
    } else if (record.endpoint.isEmpty() && (record.linkType >= 0)) {
        // Only fills an empty endpoint, so this general text never replaces a sender that a UDP
        // heartbeat has already identified.
        record.endpoint = (record.linkType == LinkConfiguration::TypeUdp)
                              ? auditText(QT_TRANSLATE_NOOP("DroviFleetAudit", "Shared UDP · source endpoint not isolated"))
                              : link->linkConfiguration()->name();
    }

    // TCP links are never settled, because their host and port are read again at each message.
    // Several system IDs can settle on one link, hence the unique connection.
    if (!tcp && !record.endpoint.isEmpty() && (_settledLinks[message.sysid] != link)) {
        _settledLinks[message.sysid] = link;
        (void) connect(link, &QObject::destroyed, this, &DroviLinkEndpointWatch::_forgetLink, Qt::UniqueConnection);
    }

    if (message.msgid == heartbeatId) {
        _observeHeartbeat(record, link, tcp, nowMs());
    } else if (message.msgid == autopilotVersionId) {
        const quint64 uid = mavlink_msg_autopilot_version_get_uid(&message);
        // Zero is taken as no UID. Since repeats are left out, the warning below comes once per
        // additional UID, not once per message.
        if ((uid != 0) && (record.hardwareUids.size() < maxHardwareUids) && !record.hardwareUids.contains(uid)) {
            record.hardwareUids.append(uid);
            if (record.hardwareUids.size() > 1) {
                qCWarning(DroviLinkEndpointWatchLog) << "vehicle" << message.sysid << "reported hardware UIDs" << record.hardwareUids;
            }
        }
    }
}

void DroviLinkEndpointWatch::_forgetLink(QObject *link)
{
    // Compared as plain QObject pointers, since the derived part is already gone when destroyed is
    // emitted. Clearing every slot keeps a later link at the same address from passing as settled.
    std::replace(_settledLinks.begin(), _settledLinks.end(), static_cast<const QObject *>(link), static_cast<const QObject *>(nullptr));
}

void DroviLinkEndpointWatch::_observeHeartbeat(Record &record, LinkInterface *link, bool tcp, qint64 now)
{
    record.lastHeartbeatMs = now;
    // Aged paths go before the size check below, so that they make room for new ones.
    for (auto it = record.endpoints.begin(); it != record.endpoints.end();) {
        it = _isFresh(it.value(), now) ? std::next(it) : record.endpoints.erase(it);
    }
    if (tcp) {
        // Relies on observeMessage having set the endpoint to the TCP text beforehand; an existing
        // entry just gets the new time.
        record.endpoints.insert(record.endpoint, now);
        return;
    }
    const auto *udp = qobject_cast<const UDPLink *>(link);
    const UDPEndpoint *sender = udp ? udp->deliveringSender() : nullptr;
    // Other link types, such as serial, end here: they record no path and keep the configuration's
    // name as endpoint.
    if (!sender) {
        return;
    }
    if ((*sender != record.udpSender) || record.udpText.isEmpty()) {
        record.udpSender = *sender;
        record.udpText = endpointText(sender->address.toString(), sender->port);
    }
    const auto known = record.endpoints.find(record.udpText);
    // A known path is refreshed even when the map is full; the limit applies to new ones only.
    if (known != record.endpoints.end()) {
        known.value() = now;
    } else if (record.endpoints.size() < maxEndpoints) {
        record.endpoints.insert(record.udpText, now);
    } else {
        // Too many fresh paths already: this one is not recorded.
        return;
    }
    record.endpoint = record.udpText;
}

QString DroviLinkEndpointWatch::identityDiagnostic(const Vehicle *vehicle) const
{
    if (!vehicle) {
        return QString();
    }
    const auto it = _records.constFind(vehicle->id());
    if (it == _records.constEnd()) {
        return QString();
    }
    const QString id = QString::number(vehicle->id());
    // The findings are tried in order and the first one wins: differing UIDs, several fresh paths,
    // then one TCP endpoint shared by several IDs.
    if (it->hardwareUids.size() > 1) {
        return auditText(QT_TRANSLATE_NOOP("DroviFleetAudit", "SysID %1 reported different hardware UIDs; check duplicate aircraft IDs")).arg(id);
    }
    const qint64 now = nowMs();
    QStringList fresh;
    for (auto endpoint = it->endpoints.constBegin(); endpoint != it->endpoints.constEnd(); ++endpoint) {
        // Filtered again here, because a vehicle that fell silent has no heartbeat to clear out
        // its old paths.
        if (_isFresh(endpoint.value(), now)) {
            fresh.append(endpoint.key());
        }
    }
    if (fresh.size() >= 2) {
        return auditText(QT_TRANSLATE_NOOP("DroviFleetAudit", "SysID %1 uses endpoints %2; check duplicate IDs or redundant paths")).arg(id, fresh.join(QStringLiteral(", ")));
    }
    const VehicleLinkManager *links = vehicle->vehicleLinkManager();
    const SharedLinkInterfacePtr primary = links ? links->primaryLink() : SharedLinkInterfacePtr();
    const SharedLinkConfigurationPtr config = primary ? primary->linkConfiguration() : SharedLinkConfigurationPtr();
    // Goes no further without TCP: UDP vehicles whose sender is not known yet all carry the same
    // general text and would seem to share an endpoint.
    if (!config || (config->type() != LinkConfiguration::TypeTcp)) {
        return QString();
    }
    QList<uint> ids;
    for (auto other = _records.constBegin(); other != _records.constEnd(); ++other) {
        if (other->vehicle && _isFresh(other->lastHeartbeatMs, now) && (other->endpoint == it->endpoint)) {
            ids.append(other.key());
        }
    }
    if (ids.size() < 2) {
        return QString();
    }
    // Sorted as numbers before they become text, so 2 comes before 10.
    std::sort(ids.begin(), ids.end());
    QStringList idTexts;
    for (const uint other : ids) {
        idTexts.append(QString::number(other));
    }
    return auditText(QT_TRANSLATE_NOOP("DroviFleetAudit", "Endpoint %1 reports SysIDs %2; verify its aircraft binding")).arg(it->endpoint, idTexts.join(QStringLiteral(", ")));
}

QString DroviLinkEndpointWatch::radioReachability(const Vehicle *vehicle, bool telemetryFresh) const
{
    const VehicleLinkManager *links = vehicle ? vehicle->vehicleLinkManager() : nullptr;
    const SharedLinkInterfacePtr primary = links ? links->primaryLink() : SharedLinkInterfacePtr();
    const SharedLinkConfigurationPtr config = primary ? primary->linkConfiguration() : SharedLinkConfigurationPtr();
    // An open TCP connection is enough by itself, whether or not telemetry is fresh.
    if (config && (config->type() == LinkConfiguration::TypeTcp) && primary->isConnected()) {
        return auditText(QT_TRANSLATE_NOOP("DroviFleetAudit", "TCP endpoint reachable"));
    }
    if (vehicle && telemetryFresh) {
        const auto it = _records.constFind(vehicle->id());
        // The ages of the paths are not checked here; the caller's telemetryFresh stands in for
        // that.
        if ((it != _records.constEnd()) && !it->endpoints.isEmpty()) {
            return auditText(QT_TRANSLATE_NOOP("DroviFleetAudit", "UDP endpoint traffic received"));
        }
    }
    return auditText(QT_TRANSLATE_NOOP("DroviFleetAudit", "Radio reachability not independently probed"));
}
