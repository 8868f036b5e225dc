/*
 * Turns a radio address typed by the operator into a UDP link, or into a text saying why not.
 * connectRadio() checks the address first, then that the link manager and both ports are
 * available, then who holds the listening port, and only then reuses or creates a configuration.
 * Each outcome, success included, is a translated text for display, so callers cannot tell them
 * apart by a status code.
 */
#include "DroviStaConnection.h"

#include "AutoConnectSettings.h"
#include "DroviLinkLookup.h"
#include "DroviRadioAddress.h"
#include "Fact.h"
#include "LinkManager.h"
#include "SettingsManager.h"
#include "UDPLink.h"

DroviStaConnection::DroviStaConnection(QObject *parent)
    : QObject(parent)
{
}

namespace {

// The automatic-connection settings, or null where the program runs without its settings groups.
AutoConnectSettings *autoConnectSettings()
{
    SettingsManager *const settings = SettingsManager::instance();
    return settings ? settings->autoConnectSettings() : nullptr;
}

} // namespace

int DroviStaConnection::localPort() const
{
    AutoConnectSettings *const autoConnect = autoConnectSettings();
    // Zero stands for missing settings; connectRadio() treats a port of zero or less as
    // unavailable.
    return autoConnect ? autoConnect->udpListenPort()->rawDefaultValue().toInt() : 0;
}

int DroviStaConnection::radioPort() const
{
    AutoConnectSettings *const autoConnect = autoConnectSettings();
    return autoConnect ? autoConnect->udpTargetHostPort()->rawDefaultValue().toInt() : 0;
}

QString DroviStaConnection::connectRadio(const QString &address)
{
    const QString host = address.trimmed();
    if (!DroviRadioAddress::isStaAddress(host)) {
        return tr("Enter the STA radio’s IPv4 address.");
    }
    LinkManager *const manager = LinkManager::instance();
    if (!manager || (localPort() <= 0) || (radioPort() <= 0)) {
        return tr("The connection manager is unavailable.");
    }
    const auto port = static_cast<quint16>(localPort());
    const QString endpoint = QStringLiteral("%1:%2").arg(host).arg(radioPort());
    // The host list must hold exactly this one endpoint, so a configuration that also sends to a
    // second host does not match. Dynamic configurations never match, even with the same endpoint.
    const auto sameRadio = [&endpoint](const UDPConfiguration *config) {
        return !config->isDynamic() && (config->hostList() == QStringList{endpoint});
    };

    UDPConfiguration *inactiveSameRadio = nullptr;
    // An active link on the port ends the search with a message. An inactive match is only
    // remembered, because a later entry may still be active: if the radio's idle configuration
    // comes first and another running link second, the port is reported as in use. Of several idle
    // matches the first is kept.
    for (UDPConfiguration *const config : DroviLinkLookup::udpConfigurationsOnPort(DroviLinkLookup::configurationModel(manager), port)) {
        if (config->linkActive()) {
            if (sameRadio(config)) {
                return tr("Radio link is already started. Check the aircraft list for a heartbeat.");
            }
            if (config->isDynamic()) {
                return tr("UDP port %1 is still in use. Restart reruzaraz after switching to manual mode.").arg(port);
            }
            return tr("UDP port %1 is already in use. Close the other link before connecting.").arg(port);
        }
        if (!inactiveSameRadio && sameRadio(config)) {
            inactiveSameRadio = config;
        }
    }

    // Reusing the idle configuration keeps repeated connects to one radio from piling up
    // duplicates.
    LinkConfiguration *config = inactiveSameRadio;
    if (!config) {
        auto *const created = qobject_cast<UDPConfiguration *>(manager->createConfiguration(LinkConfiguration::TypeUdp, tr("STA %1").arg(host)));
        if (!created) {
            return tr("Could not create the UDP connection.");
        }
        // Port and host are filled in before endCreateConfiguration() hands the configuration to
        // the manager, so it is complete by then. The same pointer is then used to connect.
        created->setLocalPort(port);
        created->addHost(endpoint);
        manager->endCreateConfiguration(created);
        config = created;
    }
    (void) manager->createConnectedLink(config);
    return tr("Connection requested. The aircraft appears when its heartbeat arrives.");
}
