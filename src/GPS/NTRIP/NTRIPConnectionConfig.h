#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

/// Which NTRIP caster to reach and how: the endpoint, the credentials, the mountpoint and the TLS
/// choices. A plain value; it checks itself and builds the request URL.
struct NTRIPConnectionConfig
{
    Q_DECLARE_TR_FUNCTIONS(NTRIPConnectionConfig)

public:
    QString host;               ///< used as given, not trimmed
    quint32 port = 2101;        ///< usable from 1 to 65535; 2101 is the usual NTRIP port
    QString username;
    QString password;
    QString mountpoint;
    bool useTls = false;
    bool allowSelfSignedCerts = false;
    QString pinnedCertificate;  ///< "host:port|<sha-256 hex>" of the trusted certificate, or empty

    /// Empty when the caster can be asked for its source table; otherwise the first problem found.
    QString validateEndpoint() const;

    /// Empty when a correction stream can be requested; otherwise the first problem found.
    QString validate() const;

    /// "http(s)://host:port/" plus the mountpoint when asked for; never carries credentials.
    QUrl toUrl(bool withMountpoint) const;

    /// The warning to show while credentials would travel without TLS, or empty.
    QString securityWarning() const;

    /// The RTCM message numbers of a comma-separated filter text, in text order with duplicates
    /// kept; pieces that are not positive integers are skipped. Empty means every message passes.
    static QList<int> parseRtcmWhitelist(const QString &text);

    bool operator==(const NTRIPConnectionConfig &) const = default;
};
