/*
 * Keeps one correction stream running: opens a session, bounds the wait for an answer and then the
 * gaps between valid frames, cuts the body into RTCM frames and emits those the filter lets
 * through. start() attaches a session and arms the connect timeout; _onResponseStarted() swaps it
 * for the data watchdog, and _onBody() feeds _parseRtcm(), which refreshes the watchdog's
 * timestamp. Session failures, end of stream, timeouts and refused writes meet in _fail(). It sets
 * _stopped before emitting, so later failures are swallowed until start() runs again.
 */
#include "NTRIPTransport.h"

#include "NTRIPHttpSession.h"
#include "QtRuntimeScheduler.h"
#include "ScheduledTask.h"

MOX_LOGGING_CATEGORY(NTRIPHttpTransportLog, "GPS.NTRIPHttpTransport")

using Kind = NTRIPErrors::NTRIPError;

// Without a scheduler from the caller, one is created as a child of this object. The two tasks are
// built from _scheduler, so it must stay declared ahead of them in the class.
NTRIPHttpTransport::NTRIPHttpTransport(const NTRIPConnectionConfig &connection, const QList<int> &messageNumbers, QObject *parent,
                                       RuntimeScheduler *scheduler)
    : NTRIPTransport(parent),
      _connection(connection),
      _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this)),
      _connectTimeoutTask(std::make_unique<ScheduledTask>(_scheduler, this)),
      _dataWatchdogTask(std::make_unique<ScheduledTask>(_scheduler, this)),
      _frameDecoder(std::make_unique<RTCMFrameDecoder>())
{
    _frameDecoder->setMessageFilter(messageNumbers);
    qCDebug(NTRIPHttpTransportLog) << "RTCM message filter:" << messageNumbers;
    if (messageNumbers.isEmpty()) {
        qCDebug(NTRIPHttpTransportLog) << "Message filter empty; all RTCM message IDs will be forwarded.";
    }
}

// _stopped goes first, so whatever the teardown of the session triggers finds the guards closed
// and emits nothing.
NTRIPHttpTransport::~NTRIPHttpTransport()
{
    _stopped = true;
    _cancelTasks();
    _disposeSession();
    _frameDecoder.reset();
}

// Also serves as a restart: the previous timers and session are gone before the new session is
// attached.
void NTRIPHttpTransport::start()
{
    _cancelTasks();
    _disposeSession();
    _stopped = false;

    auto *session = new NTRIPHttpSession(this, _scheduler, NTRIPRequestMode::Stream);
    _attachSession(session);
    const QString refusal = session->start(_connection);
    // A non-empty text is the session's refusal of the configuration. If _fail() already ran
    // during session->start(), _stopped is set and no second error is emitted.
    if (!refusal.isEmpty()) {
        _disposeSession();
        if (!_stopped) {
            _stopped = true;
            _cancelTasks();
            emit error(NTRIPFailure{Kind::InvalidConfig, refusal, 0});
        }
        return;
    }
    if (!_connection.useTls && (!_connection.username.isEmpty() || !_connection.password.isEmpty())) {
        qCWarning(NTRIPHttpTransportLog) << "Sending credentials without TLS — data is not encrypted";
    }
    qCDebug(NTRIPHttpTransportLog) << "Connecting to mount" << _connection.mountpoint;
    // Covers everything up to the start of the response, not just the socket connection, because
    // only _onResponseStarted() ends it early.
    _connectTimeoutTask->schedule(std::chrono::milliseconds(connectTimeoutMs), [this] { _onConnectTimeout(); });
}

// Runs before session->start(), so signals emitted inside that call are already connected.
// Resetting the decoder keeps half a frame of an earlier connection from being joined to the new
// bytes.
void NTRIPHttpTransport::_attachSession(NTRIPHttpSession *session)
{
    _frameDecoder->reset();
    _session = session;
    connect(session, &NTRIPHttpSession::certificatePinned, this, [this](const QString &pin) {
        if (!_stopped) {
            emit certificatePinned(pin);
        }
    });
    connect(session, &NTRIPHttpSession::responseStarted, this, &NTRIPHttpTransport::_onResponseStarted);
    connect(session, &NTRIPHttpSession::bodyReceived, this, &NTRIPHttpTransport::_onBody);
    connect(session, &NTRIPHttpSession::failed, this, &NTRIPHttpTransport::_fail);
    // A correction stream has no natural end, so even an orderly finish is reported as a
    // disconnect.
    connect(session, &NTRIPHttpSession::finished, this,
            [this] { _fail(NTRIPFailure{Kind::ServerDisconnected, tr("NTRIP correction stream ended"), 0}); });
}

// The member is cleared before dispose(), so code re-entered from there sees no current session.
void NTRIPHttpTransport::_disposeSession()
{
    if (NTRIPHttpSession *session = _session.data()) {
        _session.clear();
        session->dispose();
    }
}

void NTRIPHttpTransport::_cancelTasks()
{
    _connectTimeoutTask->cancel();
    _dataWatchdogTask->cancel();
}

void NTRIPHttpTransport::stop()
{
    _stopped = true;
    _cancelTasks();
    _disposeSession();
}

// Reports that come while there is no open connection are dropped, not queued. A write the session
// refuses ends the whole connection.
void NTRIPHttpTransport::sendNMEA(const QByteArray &bytes)
{
    if (_stopped || bytes.isEmpty() || !_session || _session->isClosed() || !_session->isConnected()) {
        return;
    }
    if (_session->write(bytes)) {
        qCDebug(NTRIPHttpTransportLog) << "Queued NMEA bytes:" << bytes.size();
    } else {
        _fail(NTRIPFailure{Kind::SocketError, tr("Socket did not accept the complete NTRIP write"), 0});
    }
}

void NTRIPHttpTransport::setRtcmWhitelist(const QList<int> &messageNumbers)
{
    _frameDecoder->setMessageFilter(messageNumbers);
}

void NTRIPHttpTransport::_fail(const NTRIPFailure &failure)
{
    if (_stopped) {
        return;
    }
    // Set before close(), so a failure raised by closing returns at the check above. The signal
    // comes last because a receiver may restart or delete this object.
    _stopped = true;
    _cancelTasks();
    if (_session) {
        _session->close();
        _session->dispose();
        _session.clear();
    }
    emit error(failure);
}

void NTRIPHttpTransport::_onConnectTimeout()
{
    if (_session && _session->hasPendingFailure()) {
        return; // the caster's error page is on its way and will be reported instead
    }
    qCWarning(NTRIPHttpTransportLog) << "Connection timeout";
    _fail(NTRIPFailure{Kind::ConnectionTimeout, tr("Connection timeout"), 0});
}

void NTRIPHttpTransport::_onResponseStarted()
{
    _connectTimeoutTask->cancel();
    QPointer<NTRIPHttpSession> session = _session;
    QPointer<NTRIPHttpTransport> guard(this);
    emit connected();
    // Receivers of connected() may delete, stop or restart this transport. The guard is tested
    // first since the other checks read members; a replaced session must not arm the watchdog for
    // its successor.
    if (!guard || _stopped || !session || session != _session || sender() != session) {
        return;
    }
    _bytesSinceValidFrame = false;
    // Counting starts with the response, so a caster that answers and then sends nothing also runs
    // into the watchdog.
    _lastValidFrameMs = _nowMs();
    _dataWatchdogTask->schedule(std::chrono::milliseconds(dataWatchdogMs), [this] { _onDataWatchdog(); });
}

// Frames only move the timestamp; the timer sleeps for what is left. With the last frame at 12 s,
// the wake-up at 30 s finds 18 s elapsed and sleeps 12 s more, until 42 s.
void NTRIPHttpTransport::_onDataWatchdog()
{
    const qint64 elapsed = _nowMs() - _lastValidFrameMs;
    if (elapsed >= dataWatchdogMs) {
        // Bytes without a valid frame and plain silence get different messages, which tells a
        // wrong stream format from a dead link.
        if (_bytesSinceValidFrame) {
            _fail(NTRIPFailure{Kind::DataWatchdog, tr("No valid RTCM corrections received"), 0});
        } else {
            qCWarning(NTRIPHttpTransportLog) << "No data received for" << dataWatchdogMs / 1000 << "seconds";
            _fail(NTRIPFailure{Kind::DataWatchdog, tr("No data received for %1 seconds").arg(dataWatchdogMs / 1000), 0});
        }
        return;
    }
    _dataWatchdogTask->schedule(std::chrono::milliseconds(dataWatchdogMs - elapsed), [this] { _onDataWatchdog(); });
}

void NTRIPHttpTransport::_onBody(const QByteArray &body, qint64 receivedAtMs)
{
    // Cleared again by a valid frame in _parseRtcm(), so it stays true only while bytes arrive
    // that yield none.
    _bytesSinceValidFrame = true;
    if (_stopped) {
        return;
    }
    _parseRtcm(body, receivedAtMs, qobject_cast<NTRIPHttpSession *>(sender()));
}

void NTRIPHttpTransport::_parseRtcm(const QByteArray &bytes, qint64 receivedAtMs, NTRIPHttpSession *deliveredBy)
{
    QPointer<NTRIPHttpTransport> guard(this);
    _frameDecoder->parse(bytes, receivedAtMs, [&](const RTCMDecodedFrame &frame) {
        if (!frame.valid) {
            _warnInvalidFrame(frame.messageNumber);
            return true;
        }
        // Filtered frames count as well: a whitelist that matches nothing does not make a working
        // stream look dead.
        _lastValidFrameMs = _nowMs();
        _bytesSinceValidFrame = false;
        if (frame.filtered) {
            qCDebug(NTRIPHttpTransportLog) << "Ignoring RTCM" << frame.messageNumber;
            return true;
        }
        qCDebug(NTRIPHttpTransportLog) << "RTCM packet id" << frame.messageNumber << "len" << frame.data.size();
        emit correctionFrameReceived(frame);
        // A receiver may have stopped us, replaced the session or deleted us.
        return guard && !_stopped && _session && (_session.data() == deliveredBy);
    });
}

// The start value -1 lets the first broken frame through to the log. With warnings at 0 s and 11
// s, frames dropped at 2 s and 5 s are only counted, and the second warning reports 2 more.
void NTRIPHttpTransport::_warnInvalidFrame(int messageNumber)
{
    const qint64 now = _nowMs();
    if ((_invalidFrameWarnedAtMs >= 0) && (now - _invalidFrameWarnedAtMs < invalidFrameWarningMs)) {
        ++_invalidFramesSinceWarning;
        return;
    }
    if (_invalidFramesSinceWarning > 0) {
        qCWarning(NTRIPHttpTransportLog) << "Invalid RTCM frame, dropping message id" << messageNumber << "-"
                                         << _invalidFramesSinceWarning << "more dropped since the last warning";
    } else {
        qCWarning(NTRIPHttpTransportLog) << "Invalid RTCM frame, dropping message id" << messageNumber;
    }
    _invalidFrameWarnedAtMs = now;
    _invalidFramesSinceWarning = 0;
}

// The scheduler's microseconds cut to milliseconds, so elapsed times follow the clock that also
// runs the tasks.
qint64 NTRIPHttpTransport::_nowMs() const
{
    return _scheduler->nowUs() / 1000;
}
