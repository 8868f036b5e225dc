#pragma once

// Loopback ports for tests that must name a port before something binds it. A port the system
// handed out for a moment (bind to port 0, then close) can be handed out again at once to
// another process's socket, and a link that shares its address would then share the traffic.
// These come from below the system's ephemeral range, which it never hands out by itself; each
// test process starts in its own stretch of it and moves on past any port already bound.

#include <QtCore/QCoreApplication>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QUdpSocket>

namespace TestPorts {

namespace Detail {

constexpr int firstPort = 20000;
constexpr int portCount = 12000;   // up to 31999, below the ephemeral range (32768 on)
constexpr int stretch = 24;        // ports a test process usually needs

/// The next port of this process's sequence that `bindable` can take.
inline quint16 nextPort(bool (*bindable)(quint16 port))
{
    static int drawn = 0;
    const int start = int((qint64(QCoreApplication::applicationPid()) * stretch) % portCount);
    for (int tries = 0; tries < portCount; ++tries) {
        const auto port = quint16(firstPort + (start + drawn++) % portCount);
        if (bindable(port)) {
            return port;
        }
    }
    return 0;
}

} // namespace Detail

/// A UDP port on 127.0.0.1 that nothing holds now, and that this process has not drawn before
/// (for either kind).
inline quint16 unusedUdpPort()
{
    return Detail::nextPort([](quint16 port) {
        QUdpSocket probe;
        return probe.bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress);
    });
}

/// A TCP port on 127.0.0.1 that nothing listens on now, and that this process has not drawn
/// before (for either kind).
inline quint16 unusedTcpPort()
{
    return Detail::nextPort([](quint16 port) {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, port);
    });
}

} // namespace TestPorts
