#pragma once

#include "NTRIPConnectionConfig.h"
#include "NTRIPFailure.h"
#include "RTCMFrameDecoder.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(NTRIPHttpTransportLog)

class NTRIPHttpSession;
class RuntimeScheduler;
class ScheduledTask;

/// One connection of the NTRIP client to a caster's correction stream. It reports exactly one
/// failure and then stays silent; reconnecting is the owner's business.
class NTRIPTransport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start() = 0;
    /// No signal follows.
    virtual void stop() = 0;
    /// Writes whole NMEA sentences (the position reports) to the caster.
    virtual void sendNMEA(const QByteArray &bytes) = 0;
    /// RTCM message numbers to hand on; empty hands on every message.
    virtual void setRtcmWhitelist(const QList<int> &messageNumbers) = 0;

signals:
    void connected();
    void error(const NTRIPFailure &failure);
    void correctionFrameReceived(const RTCMDecodedFrame &frame);
    void certificatePinned(const QString &pin);
};

/// The stream of a mountpoint over an NTRIP HTTP(S) session: 10 s for the caster to answer,
/// then at most 30 s between valid RTCM frames. The body is cut into RTCM 3 frames; valid frames
/// on the whitelist are handed on with the read time of their first byte.
class NTRIPHttpTransport : public NTRIPTransport
{
    Q_OBJECT

public:
    static constexpr qint64 connectTimeoutMs = 10000;
    static constexpr qint64 dataWatchdogMs = 30000;

    NTRIPHttpTransport(const NTRIPConnectionConfig &connection, const QList<int> &messageNumbers, QObject *parent = nullptr,
                       RuntimeScheduler *scheduler = nullptr);
    ~NTRIPHttpTransport() override;

    void start() override;
    void stop() override;
    void sendNMEA(const QByteArray &bytes) override;
    void setRtcmWhitelist(const QList<int> &messageNumbers) override;

    /// A caster sending garbage is warned about once, then at most once in this long with the
    /// number of broken frames dropped meanwhile.
    static constexpr qint64 invalidFrameWarningMs = 10000;

private:
    void _attachSession(NTRIPHttpSession *session);
    void _disposeSession();
    void _cancelTasks();
    void _fail(const NTRIPFailure &failure);
    void _onConnectTimeout();
    void _onResponseStarted();
    void _onDataWatchdog();
    void _onBody(const QByteArray &body, qint64 receivedAtMs);
    void _parseRtcm(const QByteArray &bytes, qint64 receivedAtMs, NTRIPHttpSession *deliveredBy);
    void _warnInvalidFrame(int messageNumber);
    qint64 _nowMs() const;

    NTRIPConnectionConfig _connection;
    QPointer<NTRIPHttpSession> _session;
    RuntimeScheduler *_scheduler = nullptr;
    std::unique_ptr<ScheduledTask> _connectTimeoutTask;
    std::unique_ptr<ScheduledTask> _dataWatchdogTask;
    std::unique_ptr<RTCMFrameDecoder> _frameDecoder;
    qint64 _lastValidFrameMs = 0;
    bool _bytesSinceValidFrame = false;
    qint64 _invalidFrameWarnedAtMs = -1;
    int _invalidFramesSinceWarning = 0;
    bool _stopped = false;
};
