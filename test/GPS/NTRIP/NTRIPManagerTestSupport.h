#pragma once

// Shared pieces of the NTRIP manager tests: a configuration builder and the statistics by message
// number (the fixture stream is NTRIPFixtureStream.h, the stand-in for the platform's network
// information test/common/FakeNetworkInformation.h).

#include "FakeNetworkInformation.h"
#include "NTRIPFixtureStream.h"
#include "NTRIPManager.h"
#include "NTRIPTestCasters.h"

#include <QtNetwork/QNetworkInformation>

namespace NTRIPManagerTestSupport {

inline NTRIPManager::Configuration enabledConfiguration(const QString &host, quint16 port, const QString &mountpoint)
{
    NTRIPManager::Configuration configuration;
    configuration.enabled = true;
    configuration.connection.host = host;
    configuration.connection.port = port;
    configuration.connection.mountpoint = mountpoint;
    return configuration;
}

/// The manager turned on for rtklib's str2str on loopback: its mountpoint and account.
inline NTRIPManager::Configuration enabledStr2StrConfiguration(quint16 port)
{
    NTRIPManager::Configuration configuration = enabledConfiguration(QStringLiteral("127.0.0.1"), port, QStringLiteral("MNT"));
    configuration.connection.username = QStringLiteral("user");
    configuration.connection.password = QStringLiteral("pw");
    return configuration;
}

/// The RTCM message counts of the manager's statistics, by message number.
inline QHash<int, quint64> countsById(const NTRIPManager &manager)
{
    QHash<int, quint64> counts;
    for (const RTCMMessageCount &entry : manager.connectionStats()->messageCountsById()) {
        counts.insert(entry.messageId, entry.count);
    }
    return counts;
}

} // namespace NTRIPManagerTestSupport
