/*
 * Sets up a receiver over a transport and turns its decoded events into callbacks. configure()
 * checks the settings, settles the link rate and either detects the family or looks up the given
 * one; _configureFamily then builds the runtime and lets the protocol set up the receiver. After
 * that, poll() pumps the protocol, and events come back through _dispatch. The I/O lambdas,
 * _dispatch and poll() share GPSDriverState, which each configure() replaces. While its
 * collectingEvidence is set, position, satellite and RTCM events are not passed on.
 */
#include "GPSDriver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QMetaEnum>

#include <limits>

#include "GPSProtocolRuntime.h"
#include "GPSReceiverDetector.h"
#include "GPSTransport.h"
#include "SteadyClock.h"

MOX_LOGGING_CATEGORY(GPSDriverLog, "GPS.GPSDriver")

namespace {

// Largest signed 32-bit value, about 24.8 days in milliseconds; bounds a read that has no
// deadline.
constexpr qint64 kMaxReadTimeoutMs = 2147483647;

/// Microseconds until the deadline, rounded up to whole milliseconds; 0 once it has passed.
qint64 msUntil(GPSDeadline deadline, qint64 nowUs)
{
    const quint64 now = quint64(qMax<qint64>(nowUs, 0));
    if (deadline <= now) {
        return 0;
    }
    const quint64 remainingUs = deadline - now;
    return qint64(qMin<quint64>((remainingUs + 999) / 1000, quint64(std::numeric_limits<qint64>::max())));
}

QString typeKey(GPSType type)
{
    // A value without an enumerator has no key and is shown as its number.
    const char *key = QMetaEnum::fromType<GPSType>().valueToKey(int(type));
    return key ? QString::fromLatin1(key) : QString::number(int(type));
}

QString firstUpper(QString text)
{
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

} // namespace

// Defined here because destroying the runtime and signatures through unique_ptr needs their
// complete types.
GPSDriverState::GPSDriverState() = default;
GPSDriverState::~GPSDriverState() = default;

// The transport is used through the pointer on each read and write, so it must not be null and
// must outlive the runtime. An empty family list selects the detection families.
GPSDriver::GPSDriver(GPSType type, GPSTransport *transport, GPSSessionConfig config, GPSDriverCallbacks callbacks,
                     GPSSessionClock clock, QList<const GPSReceiverFamily *> families)
    : _type(type)
    , _transport(transport)
    , _config(std::move(config))
    , _callbacks(std::move(callbacks))
    , _clock(std::move(clock))
    , _families(families.isEmpty() ? gpsDetectionFamilies() : std::move(families))
    , _state(std::make_unique<GPSDriverState>())
{
    // _now() and the runtime both call this function, so an empty one is replaced before anything
    // can use it.
    if (!_clock.now) {
        _clock.now = &GPSDriver::steadyNowUs;
    }
}

GPSDriver::~GPSDriver() = default;

qint64 GPSDriver::steadyNowUs()
{
    return steadyClockNowUs();
}

qint64 GPSDriver::_now() const
{
    return _clock.now();
}

GPSProtocolRuntime *GPSDriver::runtime() const
{
    return _state->runtime.get();
}

// Empty until configure() has built a runtime with a protocol.
QString GPSDriver::receiverIdentity() const
{
    GPSProtocolRuntime *runtime = _state->runtime.get();
    return (runtime && runtime->protocol()) ? runtime->protocol()->receiverIdentity().trimmed() : QString();
}

const GPSReceiverFamily *GPSDriver::_findFamily(GPSType type) const
{
    for (const GPSReceiverFamily *family : _families) {
        if (family->type == type) {
            return family;
        }
    }
    return nullptr;
}

// The lambdas capture this and look up _state when called, so they write to whichever state is
// current. The driver must stay at its address while a runtime holds them.
GPSRuntimeIO GPSDriver::_runtimeIO()
{
    GPSRuntimeIO io;
    io.read = [this](std::span<char> buffer, GPSDeadline deadline) {
        const qint64 timeoutMs = qMin(msUntil(deadline, _now()), kMaxReadTimeoutMs);
        GPSReadResult result = _transport->read(buffer, timeoutMs);
        // The count is checked against the buffer before the signatures look at the bytes. They
        // exist only when the family was chosen explicitly, so nothing is collected during
        // detection.
        if (result.status == GPSIOStatus::Ok && result.count > 0 && qsizetype(result.count) <= qsizetype(buffer.size())) {
            _state->dataSeen = true;
            if (_state->collectingEvidence && _state->signatures) {
                _state->signatures->push(QByteArrayView(buffer.data(), result.count));
            }
        }
        return result;
    };
    io.write = [this](std::span<const char> bytes, GPSDeadline deadline) {
        GPSWriteResult result;
        const qint64 now = _now();
        // Expiry is tested before cancellation, so a write that is both late and cancelled reports
        // TimedOut.
        if (deadline != kGPSNoDeadline && deadline <= quint64(qMax<qint64>(now, 0))) {
            result.status = GPSIOStatus::TimedOut;
            return result;
        }
        if (_transport->isCancelled()) {
            result.status = GPSIOStatus::Cancelled;
            return result;
        }
        if (bytes.empty()) {
            return result;
        }
        QDeadlineTimer timer(QDeadlineTimer::Forever);
        if (deadline != kGPSNoDeadline) {
            // The deadline is on the session clock while QDeadlineTimer runs on its own, so the
            // remaining time is passed on and not the deadline. With 500 us left the timer gets 1
            // ms instead of expiring at once.
            timer = QDeadlineTimer(msUntil(deadline, now));
            if (timer.hasExpired()) {
                result.status = GPSIOStatus::TimedOut;
                return result;
            }
        }
        const qint64 limitMs = _transport->writeTimeoutLimit();
        // The maximum value means that the transport sets no limit of its own. Otherwise the
        // earlier of the two ends applies: 3000 ms to the deadline with a 1000 ms limit gives 1000
        // ms.
        if (limitMs != std::numeric_limits<qint64>::max()) {
            const QDeadlineTimer limit(limitMs);
            if (limit.deadlineNSecs() < timer.deadlineNSecs()) {
                timer = limit;
            }
        }
        return _transport->write(bytes, timer);
    };
    io.setBaud = [this](quint32 rate) {
        if (_transport->setBaudRate(rate)) {
            return GPSBaudStatus::Applied;
        }
        // A refused rate on a working transport is Unsupported, which a rate search can skip;
        // Failed makes GPSCommandChannel fail for good.
        return _transport->hasFailed() ? GPSBaudStatus::Failed : GPSBaudStatus::Unsupported;
    };
    io.now = _clock.now;
    io.sleep = _clock.sleep;
    io.cancel = _transport->cancelToken();
    return io;
}

GPSRuntimeObserver GPSDriver::_runtimeObserver()
{
    GPSRuntimeObserver observer;
    observer.onEvents = [this](const GPSEventBatch &batch) {
        // Any decoded event counts as data, even one that _dispatch then holds back.
        if (!batch.events.isEmpty()) {
            _state->dataSeen = true;
        }
        for (const GPSEvent &event : batch.events) {
            _dispatch(event);
        }
    };
    return observer;
}

bool GPSDriver::configure()
{
    // Drops the previous runtime, error text, notice and satellites, so a repeated call starts
    // from nothing. Until a new runtime is built, poll() has none to work with.
    _state = std::make_unique<GPSDriverState>();

    const int code = GPSReceiverConfig::validate(_type, _config);
    if (code != GPSReceiverConfig::Valid) {
        _state->errorText = GPSReceiverConfig::errorText(code);
        qCWarning(GPSDriverLog) << _state->errorText;
        return false;
    }

    if (_type != GPSType::passive) {
        const GPSBaseStationConfig &base = _config.baseStation;
        if (std::holds_alternative<GPSBaseStationConfig::FixedBase>(base.mode)) {
            qCDebug(GPSDriverLog) << "Fixed base configured";
        } else if (const auto *averaging = std::get_if<GPSBaseStationConfig::ReceiverAveraging>(&base.mode)) {
            qCDebug(GPSDriverLog) << "Receiver-managed averaging maximum duration (s):" << averaging->durationS;
        } else if (const auto *survey = std::get_if<GPSBaseStationConfig::SurveyIn>(&base.mode)) {
            qCDebug(GPSDriverLog) << "Survey-in accuracy (m):" << survey->accuracyM << "minimum duration (s):" << survey->minDurationS;
        }
    }

    const quint32 fixedRate = _transport->fixedBaudRate();
    // A configured rate comes first, then the transport's fixed one. If neither is set this is 0,
    // which an explicit family replaces with its default and detection receives as it is.
    const quint32 rate = (_config.baudRate != 0) ? _config.baudRate : fixedRate;
    // A configured 9600 on a transport fixed at 115200 is refused here, before anything is sent.
    if (_config.baudRate != 0 && fixedRate != 0 && _config.baudRate != fixedRate) {
        _state->errorText = QStringLiteral("Selected baud rate differs from the transport's fixed baud rate");
        qCWarning(GPSDriverLog) << _state->errorText;
        return false;
    }

    if (_type == GPSType::automatic) {
        return _detect(rate);
    }

    const GPSReceiverFamily *family = _findFamily(_type);
    if (!family) {
        _state->errorText = QStringLiteral("Unsupported GPS type: %1").arg(typeKey(_type));
        qCWarning(GPSDriverLog) << "Unsupported GPS type:" << _type;
        return false;
    }

    if (_type != GPSType::passive) {
        // Watches the received bytes during setup, so that a failure can mention that they look
        // like another family's output.
        _state->signatures = std::make_unique<GPSReceiverSignatures>(_families);
    }
    // The last value is the rate the link is known to run at. It is 0 here as nothing has been
    // detected, so no current rate is moved to the front of a rate search.
    const GPSConfig protocolConfig{_config.baseStation, _config.persistentConfiguration, 0};
    return _configureFamily(*family, protocolConfig, (rate != 0) ? rate : family->defaultBaudRate, QString());
}

bool GPSDriver::_detect(quint32 rate)
{
    // Also makes the read lambda treat this time as setup; cleared again before the result is
    // examined.
    _state->collectingEvidence = true;
    GPSDetectionResult result;
    {
        // The inner block ends the detector before _configureFamily starts a runtime on the same
        // transport.
        GPSReceiverDetector detector(_families, _runtimeIO(), {});
        result = detector.detect(rate);
    }
    _state->collectingEvidence = false;

    if (result.status != GPSDetectionStatus::Detected || !result.family) {
        QString message = result.message;
        if (message.isEmpty()) {
            message = (result.status == GPSDetectionStatus::Cancelled) ? QStringLiteral("Receiver detection cancelled")
                                                                       : QStringLiteral("No supported receiver was identified");
        }
        _state->errorText = message;
        qCWarning(GPSDriverLog) << "Receiver detection failed:" << message;
        return false;
    }

    const GPSReceiverFamily &family = *result.family;
    // Called before the checks below, so the caller learns the family even if its settings then
    // turn out not to fit.
    if (_callbacks.familyDetected) {
        _callbacks.familyDetected(family.type);
    }

    // Options that the detected family lacks are switched off in a copy; _config keeps what was
    // asked for, so the next configure() starts from it again.
    GPSSessionConfig adjusted = _config;
    const GPSReceiverCapabilities caps = GPSTypes::capabilities(family.type);
    if (adjusted.persistentConfiguration && !caps.persistentConfiguration) {
        adjusted.persistentConfiguration = false;
    }
    if (adjusted.baseStation.compactRtcm && !caps.compactObservations) {
        adjusted.baseStation.compactRtcm = false;
        // The operator asked for compact corrections: say so where the session reports readiness,
        // not only in the log, so nobody believes the smaller set is on the link.
        _state->notice = QStringLiteral("Detected %1 receiver has no compact (MSM4) RTCM option; it sends its standard set")
                             .arg(GPSTypes::manufacturerName(family.type));
        qCWarning(GPSDriverLog) << _state->notice;
    }

    // What could not simply be switched off ends the setup here, before the protocol is run.
    const QString mismatch = GPSReceiverConfig::describeMismatch(family.type, adjusted);
    if (!mismatch.isEmpty()) {
        _state->errorText = mismatch;
        qCWarning(GPSDriverLog) << mismatch;
        return false;
    }

    const QString summary = QStringLiteral("Detected %1 receiver at %2 baud").arg(GPSTypes::manufacturerName(family.type)).arg(result.baud);
    const QString notice = _state->notice;
    // Two rates are passed: result.baud is where the receiver answered, and rate is the one
    // requested, which may be 0. The summary is put in front of any error text.
    const bool configured = _configureFamily(family, GPSConfig{adjusted.baseStation, adjusted.persistentConfiguration, result.baud}, rate, summary);
    _state->notice = notice;
    return configured;
}

bool GPSDriver::_configureFamily(const GPSReceiverFamily &family, const GPSConfig &config, quint32 targetRate, const QString &summary)
{
    // Reset first, because assigning over it would build the new runtime while the old one still
    // existed.
    _state->runtime.reset();
    _state->runtime = std::make_unique<GPSProtocolRuntime>(family, _runtimeIO(), _runtimeObserver());
    _state->collectingEvidence = true;
    GPSCommandChannel &channel = _state->runtime->channel();
    channel.clearFailure();

    bool configured = false;
    if (GPSFamilyProtocol *protocol = _state->runtime->protocol()) {
        // Set before configure() runs, so that a rate search in the protocol begins with the
        // detected rate.
        channel.setCurrentBaud(config.linkBaudRate);
        quint32 baud = targetRate;
        configured = protocol->configure(channel, config, baud);
        // A step that was sent but not awaited is closed as Sent, so the evidence read below has a
        // final outcome.
        channel.closeEvidence();
        if (configured) {
            // Delivers what is left from setup while collectingEvidence is still set. Positions
            // and satellites from before the configuration are thus dropped rather than appearing
            // in the first poll().
            _state->runtime->feed({});
        } else {
            const GPSConfigurationEvidence &last = channel.evidence();
            // The protocol gave no text, so one is made from the last command if that did not
            // succeed. A cancelled setup gets no such message.
            if (channel.failureText().isEmpty() && channel.failure() != GPSCommandChannel::Failure::Cancelled && !last.command.isEmpty()
                && !isSuccessfulOutcome(last.outcome)) {
                const GPSCommandChannel::Failure kind = channel.hasFailed() ? channel.failure() : GPSCommandChannel::Failure::ProtocolFailed;
                // fail() ignores a second failure, so the first is cleared and set again with the
                // same kind and the new text.
                channel.clearFailure();
                channel.fail(kind, channel.describeFailure(last.command, last.outcome));
            }
            // A protocol may return false without failing the channel; this makes sure that the
            // channel shows a failure too.
            if (!channel.hasFailed()) {
                channel.fail(GPSCommandChannel::Failure::ProtocolFailed, channel.failureText());
            }
        }
    }

    _state->collectingEvidence = false;
    // Moved into a local, so the watching ends here and the collected evidence is freed on return.
    const std::unique_ptr<GPSReceiverSignatures> signatures = std::move(_state->signatures);

    if (configured) {
        _state->errorText.clear();
        return true;
    }

    QString text = channel.failureText();
    if (text.isEmpty()) {
        text = QStringLiteral("Receiver configuration failed");
    }
    // An empty summary means that the family was chosen explicitly. Only then can the bytes point
    // to a wrong choice, so the hint is added when they match a different family.
    if (summary.isEmpty()) {
        if (signatures && signatures->matched() && signatures->matchedFamily()->type != family.type) {
            const QString evidence = QString::fromLatin1(signatures->evidence().data(), qsizetype(signatures->evidence().size()));
            const QString hint = QStringLiteral("%1 were received; this looks like a %2 receiver")
                                     .arg(firstUpper(evidence), GPSTypes::manufacturerName(signatures->matchedFamily()->type));
            // The hint becomes a sentence of its own: a text that already ends in a full stop gets
            // a space, any other gets a full stop and a space.
            text += (text.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ")) + hint;
        }
    } else {
        text = QStringLiteral("%1: %2").arg(summary, text);
    }
    _state->errorText = text;
    // Kept apart from the text, so that a missing consent can be told from other failures without
    // parsing the message.
    _state->consentRequired = (channel.failure() == GPSCommandChannel::Failure::ConsentRequired);
    qCWarning(GPSDriverLog) << "Driver configuration failed for type" << family.type << text;
    return false;
}

// Runs inside the runtime's feed, during configure() as well as poll(). It sets outputSeen and
// pollFlags, which poll() reads once the pump has returned.
void GPSDriver::_dispatch(const GPSEvent &event)
{
    GPSDriverState &state = *_state;
    if (const auto *position = std::get_if<GPSPositionEvent>(&event)) {
        if (state.collectingEvidence) {
            return;
        }
        state.outputSeen = true;
        state.pollFlags |= GPSEventBatch::PositionDecoded;
        if (_callbacks.position) {
            // The report combines the position with the latest health, so a health event affects
            // positions that come after it.
            _callbacks.position(mergePositionReport(*position, state.lastHealth, _now()));
        }
    } else if (const auto *health = std::get_if<GPSReceiverHealth>(&event)) {
        // Stored during setup too, and causes no callback or output activity by itself.
        state.lastHealth = *health;
    } else if (const auto *satellites = std::get_if<GPSSatelliteEvent>(&event)) {
        if (state.collectingEvidence) {
            return;
        }
        const GPSSatelliteReport report = state.satellites.update(*satellites, _now());
        state.outputSeen = true;
        state.pollFlags |= GPSEventBatch::SatellitesDecoded;
        _emitSatellitesIfChanged(report);
    } else if (const auto *used = std::get_if<GPSSatellitesUsedEvent>(&event)) {
        if (state.collectingEvidence) {
            return;
        }
        state.satellites.setUsedOverride(*used);
        // Old satellites are removed before the report is built, so the new list of used
        // satellites is not applied to entries that have expired.
        state.satellites.expire(_now());
        const GPSSatelliteReport report = state.satellites.report(true);
        state.outputSeen = true;
        state.pollFlags |= GPSEventBatch::SatellitesDecoded;
        _emitSatellitesIfChanged(report);
    } else if (const auto *survey = std::get_if<GPSSurveyReport>(&event)) {
        // There is no setup check here, so survey progress reaches the callback even while
        // configure() is running.
        state.outputSeen = true;
        if (_callbacks.survey) {
            _callbacks.survey(*survey);
        }
    } else if (const auto *rtcm = std::get_if<GPSRtcmFrameEvent>(&event)) {
        state.outputSeen = true;
        if (state.collectingEvidence) {
            return;
        }
        if (_callbacks.rtcmFrame) {
            _callbacks.rtcmFrame(rtcm->frame);
        }
    } else if (const auto *family = std::get_if<GPSFamilyEvent>(&event)) {
        // The satellites collected so far came from the previous family and must not mix with
        // those of the new one.
        state.satellites.reset();
        if (_callbacks.familyDetected) {
            _callbacks.familyDetected(family->type);
        }
    }
}

void GPSDriver::_emitSatellitesIfChanged(const GPSSatelliteReport &report)
{
    // takeIfChanged stands first so that it runs even when no callback is set.
    if (_state->satellites.takeIfChanged(report) && _callbacks.satellites) {
        _callbacks.satellites(report);
    }
}

// Reports satellites that have aged out when no new event arrives. It sets neither outputSeen nor
// pollFlags, so ageing alone does not look like receiver output.
void GPSDriver::_expireSatellites()
{
    if (_state->satellites.expire(_now())) {
        _emitSatellitesIfChanged(_state->satellites.report(false));
    }
}

GPSDriverPollResult GPSDriver::poll(quint32 budgetMs)
{
    GPSDriverPollResult result;
    GPSProtocolRuntime *runtime = _state->runtime.get();
    // Also the case when configure() stopped before building a runtime, for instance on invalid
    // settings.
    if (!runtime) {
        result.status = quint8(GPSCommandChannel::Failure::EmptyCommand);
        return result;
    }

    // Cleared before pumping, so the result describes this call alone.
    _state->pollFlags = 0;
    _state->outputSeen = false;
    _state->dataSeen = false;

    _expireSatellites();
    const quint32 pumpFlags = runtime->protocol() ? runtime->protocol()->pump(runtime->channel(), budgetMs) : 0;
    // Repeated because the pump may have taken the whole budget, in which time more satellites can
    // expire.
    _expireSatellites();

    GPSCommandChannel &channel = runtime->channel();
    // Failures take precedence over activity. A channel failure is sticky, so later polls report
    // it again until configure() is called.
    if (channel.hasFailed()) {
        result.status = quint8(channel.failure());
        result.message = channel.failureText();
    } else if (_transport->isCancelled()) {
        result.status = GPSDriverPollResult::Cancelled;
    } else if (_transport->hasFailed()) {
        result.status = GPSDriverPollResult::TransportFailed;
        // An empty read with no waiting time is used to fetch the transport's own error message.
        result.message = _transport->read({}, 0).message;
    } else if (_state->outputSeen) {
        // Decoded output outranks plain traffic: a poll that receives bytes but decodes no
        // position, satellite, survey or RTCM event reports DataOnly.
        result.activity = GPSDriverPollResult::GNSSOutput;
    } else if (_state->dataSeen || pumpFlags != 0) {
        result.activity = GPSDriverPollResult::DataOnly;
    }
    // Filled in on failure as well, so events dispatched before the link broke are still reported.
    result.flags = _state->pollFlags;
    return result;
}
