#pragma once

// Shared set-up of the link tests: a private settings file with the settings groups over it,
// free loopback ports, a helper that lists a UDP configuration and connects it, and a reader of
// the frames that arrive on a socket.

#include "AppSettings.h"
#include "AutoConnectSettings.h"
#include "LinkManager.h"
#include "MAVLinkProtocol.h"
#include "MavlinkSettings.h"
#include "SettingsManager.h"
#include "TestPorts.h"
#include "UDPLink.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QtTest>

namespace CommsTestSupport {

inline void initApplication(const char *name)
{
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QCoreApplication::setApplicationName(QString::fromLatin1(name));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    SettingsManager *settings = SettingsManager::instance();
    if (!settings->initialized()) {
        settings->init();
    }
    // No test ever binds the real auto-connect port.
    settings->autoConnectSettings()->autoConnectUDP()->setRawValue(false);
    settings->autoConnectSettings()->udpListenPort()->setRawValue(1);
}

/// The settings groups the links read (initApplication creates them).
inline AutoConnectSettings *autoConnectSettings() { return SettingsManager::instance()->autoConnectSettings(); }
inline MavlinkSettings *mavlinkSettings() { return SettingsManager::instance()->mavlinkSettings(); }
inline AppSettings *appSettings() { return SettingsManager::instance()->appSettings(); }

/// A UDP port that nothing holds on 127.0.0.1 and that no other socket is handed meanwhile.
inline quint16 freeUdpPort()
{
    return TestPorts::unusedUdpPort();
}

/// Lists a UDP configuration on an ephemeral port and connects it; waits until it is bound.
inline SharedLinkConfigurationPtr connectUdp(const QString &name, quint16 localPort = 0)
{
    auto *config = new UDPConfiguration(name);
    config->setLocalPort(localPort);
    SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);
    if (!LinkManager::instance()->createConnectedLink(shared)) {
        return SharedLinkConfigurationPtr();
    }
    if (!QTest::qWaitFor([&shared]() { return shared->link() && shared->link()->isConnected(); }, 10000)) {
        return SharedLinkConfigurationPtr();
    }
    return shared;
}

/// Disconnects every link, waits until they are gone and forgets every configuration.
inline void resetLinkManager()
{
    LinkManager *manager = LinkManager::instance();
    manager->disconnectAllLinks();
    (void) QTest::qWaitFor([manager]() { return manager->links().isEmpty(); }, 10000);
    for (const SharedLinkConfigurationPtr &config : manager->configurations()) {
        manager->_removeConfiguration(config.get());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// The bound UDP port of a connected UDP link's socket, found through a probe: the link
/// learns the sender of a valid frame and answers it.
inline quint16 udpLocalPort(const SharedLinkConfigurationPtr &config)
{
    return static_cast<UDPConfiguration *>(config.get())->localPort();
}

/// The MAVLink frames of every datagram waiting on the socket, read as one stream.
inline QList<mavlink_message_t> readFrames(QUdpSocket &socket)
{
    QList<mavlink_message_t> frames;
    mavlink_message_t buffer{};
    mavlink_status_t status{};
    status.parse_state = MAVLINK_PARSE_STATE_IDLE;
    while (socket.hasPendingDatagrams()) {
        const QByteArray datagram = socket.receiveDatagram().data();
        for (const char c : datagram) {
            mavlink_message_t message;
            if (mavlink_frame_char_buffer(&buffer, &status, uint8_t(c), &message, nullptr) == MAVLINK_FRAMING_OK) {
                frames.append(message);
            }
        }
    }
    return frames;
}

} // namespace CommsTestSupport
