#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>

/// The kinds of failure an NTRIP component reports. A meta-object class so that the kinds can be
/// logged by name and travel in queued signals.
class NTRIPErrors
{
    Q_GADGET

public:
    enum class NTRIPError {
        ConnectionTimeout = 0,
        DataWatchdog = 1,
        AuthFailed = 2,
        SocketError = 3,
        SslError = 4,
        ServerDisconnected = 5,
        InvalidHttpResponse = 6,
        HttpError = 7,
        RequestRejected = 8,
        HeaderTooLarge = 9,
        InvalidMountpoint = 10,
        InvalidConfig = 11,
        Unknown = 12,
    };
    Q_ENUM(NTRIPError)
};

/// What went wrong with an NTRIP connection: the kind, the text shown to the user and the delay
/// the caster asked for before the next attempt (0 when it asked for none).
struct NTRIPFailure
{
    NTRIPErrors::NTRIPError kind = NTRIPErrors::NTRIPError::Unknown;
    QString message;
    qint64 retryAfterMs = 0;

    bool operator==(const NTRIPFailure &) const = default;
};

Q_DECLARE_METATYPE(NTRIPFailure)
