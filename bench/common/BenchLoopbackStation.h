#pragma once

// Shared set-up of the benchmarks that talk to the station over UDP on the loopback interface:
// a station UDP link on a free local port, waits that keep the event loop running, and the
// orderly tear-down of links, vehicles and link configurations between runs.

#include "LinkManager.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "UDPLink.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtNetwork/QUdpSocket>

#include <functional>

namespace BenchLoopback {

/// Runs the event loop until `condition` holds; false after `timeoutMs`. A busy wait polls the
/// event loop every few milliseconds; a quiet wait sleeps in it until an event arrives (a
/// benchmark that counts the station's CPU must not count a spinning wait).
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs, bool quiet = false)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    if (quiet) {
        // Bounds the sleep when nothing else wakes the loop.
        wake.start(10);
    }
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        if (quiet) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    return true;
}

/// A local UDP port that was free a moment ago.
inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    (void) probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

/// The station's UDP link on a free loopback port, or on MOX_BENCH_UDP_PORT when set (a packet
/// capture of the benchmark's conversations then needs only that port).
struct StationLink {
    SharedLinkConfigurationPtr config;
    quint16 port = 0;

    /// Creates and connects the link; false when it did not connect within ten seconds.
    bool start(const QString &name = QStringLiteral("Bench link"))
    {
        auto *udp = new UDPConfiguration(name);
        const int fixedPort = qEnvironmentVariableIntValue("MOX_BENCH_UDP_PORT");
        udp->setLocalPort(((fixedPort > 0) && (fixedPort <= 65535)) ? quint16(fixedPort) : freeUdpPort());
        config = LinkManager::instance()->addConfiguration(udp);
        if (!LinkManager::instance()->createConnectedLink(config)) {
            return false;
        }
        if (!waitFor([this]() { return config->link() && config->link()->isConnected(); }, 10000)) {
            return false;
        }
        port = udp->localPort();
        return port != 0;
    }

    LinkInterface *link() const { return config ? config->link() : nullptr; }

    /// Disconnects every link, waits until links and vehicles are gone and forgets every link
    /// configuration.
    static void stop()
    {
        LinkManager::instance()->disconnectAllLinks();
        (void) waitFor([]() { return LinkManager::instance()->links().isEmpty(); }, 10000);
        (void) waitFor([]() { return MultiVehicleManager::instance()->vehicles()->count() == 0; }, 10000);
        for (const SharedLinkConfigurationPtr &c : LinkManager::instance()->configurations()) {
            LinkManager::instance()->_removeConfiguration(c.get());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace BenchLoopback
