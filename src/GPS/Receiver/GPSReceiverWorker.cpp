/*
 * Runs a receiver session from start to end on one dedicated thread. start() creates the thread,
 * _runSession() opens the transport, configures the driver and reports readiness, and _pump() then
 * polls until cancellation or failure. Driver callbacks become signals on the way. The cancel
 * token is the link between the owner's thread and the session: stop() and the destructor set it,
 * and the session tests it before each signal it emits itself.
 */
#include "GPSReceiverWorker.h"

#include <QtCore/QThread>

#include "GPSCorrectionWatch.h"
#include "GPSInputMonitor.h"
#include "GPSProtocolRuntime.h"
#include "GPSTransport.h"
#include "SteadyClock.h"

MOX_LOGGING_CATEGORY(GPSReceiverWorkerLog, "GPS.Receiver.GPSProvider")

GPSReceiverWorker::GPSReceiverWorker(TransportFactory transportFactory, GPSType type, GPSSessionConfig config, QObject *parent,
                                     GPSSessionClock clock)
    : QObject(parent)
    , _transportFactory(std::move(transportFactory))
    , _type(type)
    , _cancelToken(GPSCancelToken::create())
    , _config(std::move(config))
    , _clock(std::move(clock))
{
    // _now() calls this function without testing it, so a clock passed without one falls back to
    // the steady clock here.
    if (!_clock.now) {
        _clock.now = &steadyClockNowUs;
    }
    qCDebug(GPSReceiverWorkerLog) << this << "type" << type;
}

GPSReceiverWorker::~GPSReceiverWorker()
{
    // The session thread uses this object's members, so it must be cancelled and fully ended
    // before they go. The wait has no time limit: destruction blocks for as long as the session
    // takes to wind down.
    _cancelToken.cancel();
    if (_thread) {
        _thread->wait();
        delete _thread;
    }
}

void GPSReceiverWorker::start()
{
    // _thread stays set after the session ends, so a worker runs one session at most; another
    // session needs a new worker.
    if (_thread) {
        return;
    }
    _thread = QThread::create([this] { _runSession(); });
    _thread->setObjectName(QStringLiteral("GPSReceiverWorker"));
    (void) connect(_thread, &QThread::finished, this, &GPSReceiverWorker::finished, Qt::QueuedConnection);
    _thread->start(QThread::InheritPriority);
}

void GPSReceiverWorker::stop()
{
    // Returns without waiting for the thread. The token is not renewed, so stopping before start()
    // makes the later session return at once, with `finished` still emitted.
    _cancelToken.cancel();
}

bool GPSReceiverWorker::isRunning() const
{
    // Can already be false while the queued `finished` is still on its way to the owner's thread.
    return _thread && _thread->isRunning();
}

bool GPSReceiverWorker::wait(int timeoutMs)
{
    return !_thread || _thread->wait(QDeadlineTimer(timeoutMs));
}

void GPSReceiverWorker::_runSession()
{
    // Moving the factory into a local means that whatever it captured is released when this
    // function returns, on the session thread, and not later with the worker.
    const TransportFactory factory = std::exchange(_transportFactory, TransportFactory());
    const GPSCancelToken token = _cancelToken;
    if (token.isCancelled()) {
        return;
    }

    // Everything below reads only copies and the session's own objects. Once the session is
    // cancelled nothing is emitted any more: an owner that stopped the session (or a station that
    // is shutting down while this thread winds down) hears nothing but `finished`.
    const auto live = [&token] { return !token.isCancelled(); };

    std::unique_ptr<GPSTransport> transport = factory ? factory(token) : nullptr;
    // This preset covers a missing factory and a factory that returns null: both end as OpenFailed
    // with an empty message.
    GPSOpenResult opened{GPSIOStatus::Closed, QString()};
    if (transport) {
        opened = transport->open();
    }
    if (opened.status != GPSIOStatus::Ok) {
        if (live()) {
            emit connectionError(GPSConnectionError::OpenFailed, opened.message);
        }
        return;
    }

    // The callbacks hold a reference to this watch, and the driver holds the callbacks and the
    // transport pointer. Both must be declared before the driver so that they are destroyed after
    // it.
    GPSCorrectionWatch corrections;
    GPSDriverCallbacks callbacks;
    callbacks.position = [this, live](const GPSPositionReport &report) {
        if (live()) {
            emit positionUpdated(report);
        }
    };
    callbacks.satellites = [this, live](const GPSSatelliteReport &report) {
        if (live()) {
            emit satelliteInfoUpdated(report);
        }
    };
    callbacks.rtcmFrame = [this, live, &corrections](const QByteArray &frame) {
        // The watch is fed even after cancellation; only the signal is held back.
        corrections.onCorrections(_now());
        // The session's clock, the one its reports carry (the station's steady clock unless the
        // owner gave another), so frame times and report times never disagree.
        if (live()) {
            emit rtcmDataReceived(frame, _now() / 1000);
        }
    };
    callbacks.survey = [this, live, &corrections](const GPSSurveyReport &report) {
        corrections.onSurvey(report, _now());
        if (live()) {
            emit surveyInStatusUpdated(report);
        }
    };
    callbacks.familyDetected = [this, live](GPSType type) {
        // _pump() passes this flag to the input monitor, so it is set whether or not the signal
        // goes out.
        _detected = true;
        if (live()) {
            emit receiverDetected(type);
        }
    };

    const bool baseRole = _baseRole;
    GPSDriver driver(_type, transport.get(), _config, std::move(callbacks), _clock, _families);
    if (!driver.configure()) {
        if (live()) {
            emit connectionError(driver.consentRequired() ? GPSConnectionError::ConsentRequired : GPSConnectionError::ConfigFailed,
                                 driver.errorText());
        }
        return;
    }

    if (live()) {
        // A change the driver had to make to the requested configuration is part of the ready
        // report, on a line of its own after the identity.
        QString identity = driver.receiverIdentity();
        // Without an identity the notice stands alone, with no empty line before it.
        if (!driver.state().notice.isEmpty()) {
            identity = identity.isEmpty() ? driver.state().notice : (identity + QLatin1Char('\n') + driver.state().notice);
        }
        emit receiverReady(identity);
    }

    // These values stand when _pump() gives up by itself, on a failed transport or a passed
    // deadline; a failed poll replaces both.
    quint8 errorKind = GPSDriverPollResult::TransportFailed;
    QString errorText;
    const bool clean = _pump(driver, *transport, token, baseRole, corrections, errorKind, errorText);
    // A cancelled session can also come back as not clean, so live() is needed to keep a requested
    // stop from being reported as an error.
    if (!clean && live()) {
        const bool protocolError = (errorKind == quint8(GPSCommandChannel::Failure::ProtocolFailed))
                                   || (errorKind == quint8(GPSCommandChannel::Failure::ConsentRequired));
        emit connectionError(protocolError ? GPSConnectionError::ProtocolError : GPSConnectionError::DeviceError, errorText);
    }
    if (live()) {
        qCDebug(GPSReceiverWorkerLog) << "Exiting GPS thread";
    }
}

bool GPSReceiverWorker::_pump(GPSDriver &driver, GPSTransport &transport, const GPSCancelToken &token, bool baseRole,
                              GPSCorrectionWatch &corrections, quint8 &errorKind, QString &errorText)
{
    // The deadline binds only the base role; a passive session may stay silent without being ended
    // and is judged by the monitor instead.
    qint64 deadline = _now() + kOutputTimeoutUs;
    GPSInputMonitor monitor(_now());

    for (;;) {
        if (token.isCancelled() || transport.hasFailed()) {
            return false;
        }
        quint32 budgetMs = kPollBudgetMs;
        if (baseRole) {
            const qint64 now = _now();
            if (now >= deadline) {
                return false;
            }
            // Rounds up to whole milliseconds, so the budget is never 0 while time is left: 2,500
            // µs left gives (2,500 + 999) / 1000 = 3 ms. With the full 3,600 ms left, the cap of
            // 1,200 ms applies, which keeps the checks above running regularly.
            budgetMs = quint32(qMin<qint64>((deadline - now + 999) / 1000, kPollBudgetMs));
        }

        const GPSDriverPollResult result = driver.poll(budgetMs);
        // Only GNSS output moves the deadline; a poll that returns with other activity lets it run
        // on.
        if (result.activity == GPSDriverPollResult::GNSSOutput) {
            deadline = _now() + kOutputTimeoutUs;
        }
        // Relies on the order of the status values: TransportFailed and everything above it count
        // as failures, so Cancelled has to lie below it to reach the next test.
        if (result.status >= GPSDriverPollResult::TransportFailed) {
            errorKind = result.status;
            errorText = result.message;
            return false;
        }
        if (result.status == GPSDriverPollResult::Cancelled) {
            return true;
        }

        // record() runs after every successful poll of a passive session, and the token is tested
        // last, because the poll may have taken long enough for a stop to arrive.
        if (!baseRole && monitor.record(_now(), result.activity, result.flags, _detected) && !token.isCancelled()) {
            emit inputProblem(monitor.problem());
        }
        // A base that is settled but sends no corrections is not healthy, however well it
        // reports its position.
        if (baseRole && corrections.check(_now()) && !token.isCancelled()) {
            emit inputProblem(corrections.problem());
        }
    }
}
