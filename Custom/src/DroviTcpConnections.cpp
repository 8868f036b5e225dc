/*
 * Turns a first IPv4 address, a count and a port into one TCP client link per address, and checks
 * a stored JSON batch before its fields are used again. Both entry points send their raw values
 * through the same DroviRadioAddress::tcpBatchHosts check, where an empty host list means refusal.
 * addConnections hands the batch back as compact JSON text without storing it; restoredBatch
 * accepts that text when it returns. No state is kept between calls, so existing endpoints are
 * read from the link manager each time.
 */
#include "DroviTcpConnections.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "DroviRadioAddress.h"
#include "LinkManager.h"
#include "TCPLink.h"

MOX_LOGGING_CATEGORY(DroviTcpConnectionsLog, "Drovi.DroviTcpConnections")

namespace {

const QString kBatchVersion = QStringLiteral("version");
const QString kFirstHost = QStringLiteral("firstHost");
const QString kAircraftCount = QStringLiteral("aircraftCount");
const QString kServerPort = QStringLiteral("serverPort");
const QString kBatchConnectNow = QStringLiteral("connectNow");

// Compares the host as text, so two spellings of one address count as two endpoints.
// Configurations of other link types fail the cast and are passed over.
bool tcpEndpointExists(const LinkManager *manager, const QString &host, quint16 port)
{
    for (const SharedLinkConfigurationPtr &config : manager->configurations()) {
        const auto *const tcp = qobject_cast<const TCPConfiguration *>(config.get());
        if (tcp && (tcp->host() == host) && (tcp->port() == port)) {
            return true;
        }
    }
    return false;
}

} // namespace

DroviTcpConnections::DroviTcpConnections(QObject *parent)
    : QObject(parent)
{
}

QVariantMap DroviTcpConnections::restoredBatch(const QString &json) const
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // A JSON array parses without an error, hence the separate test for an object.
    if ((error.error != QJsonParseError::NoError) || !document.isObject()) {
        return {};
    }
    const QVariantMap batch = document.object().toVariantMap();
    const QVariant version = batch.value(kBatchVersion);
    const QVariant count = batch.value(kAircraftCount);
    const QVariant port = batch.value(kServerPort);
    // The upper limit of 1 turns away a batch of a later version, say 2.
    if (!DroviRadioAddress::acceptedCount(version, 1)) {
        return {};
    }
    // The host list serves only as a verdict here; the addresses themselves are not kept.
    if (DroviRadioAddress::tcpBatchHosts(batch.value(kFirstHost), count, port, batch.value(kBatchConnectNow)).isEmpty()) {
        return {};
    }
    return QVariantMap{{kFirstHost, batch.value(kFirstHost)},
                       {kAircraftCount, count.toInt()},
                       {kServerPort, port.toInt()},
                       {kBatchConnectNow, batch.value(kBatchConnectNow)}};
}

QVariantMap DroviTcpConnections::addConnections(const QVariant &firstHost, const QVariant &aircraftCount, const QVariant &serverPort,
                                                const QVariant &connectNow)
{
    const QStringList hosts = DroviRadioAddress::tcpBatchHosts(firstHost, aircraftCount, serverPort, connectNow);
    LinkManager *const manager = LinkManager::instance();
    if (hosts.isEmpty() || !manager) {
        return {{QStringLiteral("message"), tr("Enter a valid IPv4 address, 1–16 aircraft and a TCP port from 1 to 65535. The address range must stay in the same subnet.")},
                {QStringLiteral("batch"), QString()}};
    }
    const auto port = static_cast<quint16>(serverPort.toInt());
    int added = 0;
    int existing = 0;
    for (const QString &host : hosts) {
        // A batch of four with one endpoint already configured ends with added 3 and existing 1.
        if (tcpEndpointExists(manager, host, port)) {
            ++existing;
            continue;
        }
        auto *const config = qobject_cast<TCPConfiguration *>(manager->createConfiguration(LinkConfiguration::TypeTcp, tr("reruzaraz TCP %1").arg(host)));
        // The first failure ends the batch. Links finished for earlier hosts are not taken back.
        if (!config) {
            qCWarning(DroviTcpConnectionsLog) << "No TCP configuration for" << host;
            return {{QStringLiteral("message"), tr("Could not create a TCP connection.")}, {QStringLiteral("batch"), QString()}};
        }
        // Host and port are set before endCreateConfiguration, so the manager receives a complete
        // configuration.
        config->setHost(host);
        config->setPort(port);
        config->setAutoConnect(true);
        config->setDynamic(false);
        manager->endCreateConfiguration(config);
        ++added;
        if (connectNow.toBool()) {
            (void) manager->createConnectedLink(config);
        }
    }
    const QJsonObject batch{{kBatchVersion, 1},
                            {kFirstHost, firstHost.toString()},
                            {kAircraftCount, hosts.size()},
                            {kServerPort, port},
                            {kBatchConnectNow, connectNow.toBool()}};
    return {{QStringLiteral("message"), tr("Added %1 TCP connections; %2 endpoints already exist.").arg(added).arg(existing)},
            {QStringLiteral("batch"), QString::fromUtf8(QJsonDocument(batch).toJson(QJsonDocument::Compact))}};
}
