/*
 * Brings an LG290P into the base role, checks its settings against the request and then follows
 * its survey status. configure() runs one Attempt, which sends the commands built by Plan in order
 * and judges the replies with matchers. Sentences received meanwhile also pass through
 * decodeSentence(), so _restart() learns of the reboot from flags set there. _state and _ready
 * link the two sides: a survey status is stored from state 2 on, reported in state 3, and opens
 * correction forwarding only once _markReady() has run and the status is valid. Stale, malformed
 * or contradictory statuses close it again.
 */
#include "QuectelProtocol.h"

#include <cmath>

#include "GPSProtocolRuntime.h"
#include "NMEAUtils.h"

namespace Quectel {

namespace {

using Failure = GPSCommandChannel::Failure;

// 7 * 24 * 3600 * 1000; a time of week must stay below it.
constexpr quint32 kWeekMs = 604'800'000;
constexpr qint64 kStatusMaxAgeUs = 5'000'000;
constexpr qint64 kRestartPollUs = 200'000;
// Plausible distances of a position from the Earth's centre. The surface lies near 6,370 km, so an
// unset mean of 0, 0, 0 falls outside.
constexpr double kMinEarthRadiusM = 6'000'000.0;
constexpr double kMaxEarthRadiusM = 7'000'000.0;
constexpr double kFixedStatusToleranceM = 0.001;
constexpr double kMaxMeanAccuracyM = 4294967.295;

// Looked up once and kept; the list is empty if no family has the Quectel type.
const QList<quint32> &probeRates()
{
    static const QList<quint32> rates = [] {
        for (const GPSReceiverFamily &family : GPSTypes::kFamilies) {
            if (family.type == GPSType::quectel) {
                return family.probeBaudRates;
            }
        }
        return QList<quint32>();
    }();
    return rates;
}

// Carries only the time and leaves the other fields at their defaults, to replace a status that no
// longer holds.
GPSSurveyReport clearedStatus(qint64 now)
{
    GPSSurveyReport report;
    report.timeUs = now;
    return report;
}

} // namespace

/// One configuration attempt: identify, check (and with consent write, save and restart) the
/// role and base settings, then switch the outputs on. Every failure says what may already have
/// been saved in the receiver.
class Protocol::Attempt
{
public:
    Attempt(Protocol &protocol, GPSCommandChannel &channel) : _p(protocol), _channel(channel) {}

    bool run(const GPSConfig &config, quint32 &baud);

private:
    bool _identify(qint64 timeoutMs);
    bool _verifyRole(bool strict);
    bool _verifyBase(bool strict);
    bool _command(const QByteArray &body, const QByteArray &label = {});
    bool _save();
    bool _restart(bool strict);
    bool _fail(const QString &message, Failure failure = Failure::ProtocolFailed);

    GPSEventSink &_sink() { return _channel.eventSink(); }

    Protocol &_p;
    GPSCommandChannel &_channel;
    // The receiver's own survey settings as a write command, filled only when they match the
    // requested survey. run() sends it to start that survey again.
    QByteArray _savedSurveyCommand;
    // Filled through Plan::roleOutcome; run() goes on only with role 2.
    qint32 _role = 0;
    bool _baseMatches = false;
    // Whether the last readback had the extra field, so that a write can follow the same layout.
    bool _ninthField = false;
    // Stays set for the rest of the attempt, so that a later failure still mentions the save.
    bool _flashSaved = false;
    bool _flashMaybe = false;
};

// The matcher also fills _firmware. That lets run() tell a receiver that answered with an
// unsuitable identity from one that stayed silent.
bool Protocol::Attempt::_identify(qint64 timeoutMs)
{
    const auto matcher = [this](QByteArrayView body) { return Plan::identityOutcome(body, _p._firmware); };
    return _channel.execute(Plan::command("PQTMVERNO", timeoutMs, matcher)).outcome == GPSCommandOutcome::Verified;
}

bool Protocol::Attempt::_verifyRole(bool strict)
{
    const auto matcher = [this, strict](QByteArrayView body) { return Plan::roleOutcome(body, strict, _role); };
    return _channel.execute(Plan::command("PQTMCFGRCVRMODE,R", Plan::kCommandTimeoutMs, matcher)).outcome == GPSCommandOutcome::Verified;
}

// Checks the fix rate, then reads the base settings. Without `strict` any readable settings
// succeed and _baseMatches tells whether they fit; with it, a mismatch is a failure.
bool Protocol::Attempt::_verifyBase(bool strict)
{
    // Cleared first, so that a failed fix rate query cannot leave an earlier match standing.
    _baseMatches = false;
    if (_channel.execute(Plan::command("PQTMCFGFIXRATE,R", Plan::kCommandTimeoutMs, &Plan::fixRateOutcome)).outcome
        != GPSCommandOutcome::Verified) {
        return false;
    }
    const auto matcher = [this, strict](QByteArrayView body) {
        const Plan::Reply reply = Plan::splitReply(body);
        if (reply.isError("PQTMCFGSVIN")) {
            return GPSCommandOutcome::Rejected;
        }
        // Other sentences arrive between command and reply; they leave the command waiting.
        if (!reply.isOk("PQTMCFGSVIN")) {
            return GPSCommandOutcome::Pending;
        }
        const std::optional<Plan::BaseReadback> readback = Plan::parseBaseReadback(reply);
        _ninthField = readback && readback->ninthField;
        _baseMatches = readback && Plan::baseMatches(*readback, _p._config, _p._ecef);
        if (_baseMatches && std::holds_alternative<GPSBaseSurveyIn>(_p._config.mode)) {
            // Only number-checked fields of the receiver's own reply go back into the command.
            _savedSurveyCommand = Plan::resendCommand(reply);
        }
        // Settings that parse but differ from the request give Verified when not strict and
        // Rejected when strict.
        return (readback && (!strict || _baseMatches)) ? GPSCommandOutcome::Verified : GPSCommandOutcome::Rejected;
    };
    return _channel.execute(Plan::command("PQTMCFGSVIN,R", Plan::kCommandTimeoutMs, matcher)).outcome == GPSCommandOutcome::Verified;
}

bool Protocol::Attempt::_command(const QByteArray &body, const QByteArray &label)
{
    // The acknowledgement is recognised by the name alone: "PQTMCFGRCVRMODE,W,2" waits for
    // "PQTMCFGRCVRMODE".
    const QByteArray name = body.left(body.indexOf(','));
    return _channel.execute(Plan::command(body, Plan::kCommandTimeoutMs, Plan::acknowledgement(name), label)).outcome
           == GPSCommandOutcome::Acknowledged;
}

// Notes what flash may now hold, for _fail() to report. An acknowledgement sets _flashSaved; no
// clear answer after at least one accepted byte sets _flashMaybe; a rejection, or no byte sent,
// sets neither.
bool Protocol::Attempt::_save()
{
    const GPSConfigurationEvidence evidence =
        _channel.execute(Plan::command("PQTMSAVEPAR", Plan::kSaveTimeoutMs, Plan::acknowledgement("PQTMSAVEPAR")));
    if (evidence.outcome == GPSCommandOutcome::Acknowledged) {
        _flashSaved = true;
        _flashMaybe = false;
        qCDebug(GPSProtocolsQuectelLog) << "LG290P acknowledged saving configuration to nonvolatile memory";
        return true;
    }
    // A save whose bytes reached the receiver may have been carried out without its answer.
    _flashMaybe = evidence.outcome != GPSCommandOutcome::Rejected && evidence.bytesAccepted >= 1;
    return false;
}

// Succeeds only when the restart banner has been seen, the receiver has identified itself and its
// role reads back. An identity reply alone proves nothing, as it may come from before the reboot.
bool Protocol::Attempt::_restart(bool strict)
{
    _p._clearStatus(_sink());
    _p._state = 1;
    qCDebug(GPSProtocolsQuectelLog) << "Restarting LG290P and verifying its saved configuration";
    // Held until the function returns, so waiting, identification and the role query share one
    // time limit.
    auto scope = _channel.limitDeadline(Plan::kRestartTimeoutMs);
    const GPSConfigurationStep step{"PQTMSRR", Plan::kRestartTimeoutMs, true};
    if (!_channel.send(step, NMEAUtils::finalizeSentence("PQTMSRR"))) {
        return false;
    }
    _channel.closeEvidence();
    _p._resetDecoding(_channel);
    // Set before the loop takes in more sentences: decodeSentence() then treats a matching banner
    // as the expected one instead of failing the channel.
    _p._restartPending = true;
    _p._restartSeen = false;
    _p._restartRejected = false;

    for (;;) {
        const qint64 leftUs = qint64(_channel.deadline()) - _channel.now();
        // The wait ends with the deadline: with 50 ms left it sleeps 50,000 us, not 200,000, and a
        // deadline already passed gives 0.
        if (!_channel.sleep(qBound<qint64>(0, leftUs, kRestartPollUs)) || _channel.hasFailed()) {
            break;
        }
        // May well fail while the receiver boots, so a failure here only leads to another round
        // until the deadline.
        const bool identified = _identify(Plan::kRestartIdentifyTimeoutMs);
        if (_p._restartRejected) {
            _channel.setFailureText(QStringLiteral("LG290P rejected PQTMSRR."));
            break;
        }
        if (identified && _p._restartSeen) {
            // Cleared before the role query, so that a further banner from now on counts as an
            // unexpected restart.
            _p._restartPending = false;
            return _verifyRole(strict);
        }
        if (_channel.hasFailed() || _channel.now() >= qint64(_channel.deadline())) {
            break;
        }
    }
    _p._restartPending = false;
    return false;
}

// Common exit of a failed attempt: withdraws readiness and status, makes sure the channel is
// failed, and composes the message. It returns false so that callers can return its result
// directly.
bool Protocol::Attempt::_fail(const QString &message, Failure failure)
{
    _p._ready = false;
    _p._state = 0;
    _p._clearStatus(_sink());
    _channel.flushEvents();

    QString text = message;
    // The channel's own text follows the message, for example the rejection noted by _restart().
    if (!_channel.failureText().isEmpty()) {
        text += (message.isEmpty() ? QString() : QStringLiteral(" ")) + _channel.failureText();
    }
    // A failure already on the channel keeps its kind; `failure` counts only when there is none
    // yet.
    if (!_channel.hasFailed()) {
        _channel.fail(failure);
        _channel.setFailureText({});
    }
    if (!_flashSaved && !_flashMaybe) {
        // A cancelled attempt that saved nothing gets no failure text from here. After a possible
        // save the text is set even then, because the operator must know that flash may differ.
        if (_channel.failure() != Failure::Cancelled) {
            _channel.setFailureText(text);
        }
    } else {
        QString noted;
        if (_flashSaved) {
            noted += QStringLiteral("An LG290P flash save was acknowledged. ");
        }
        if (_flashMaybe) {
            noted += QStringLiteral("The latest flash save may have taken effect. ");
        }
        _channel.setFailureText(noted + text + QStringLiteral(" Receiver settings may have changed; no rollback was attempted."));
    }
    return false;
}

// The order protects the receiver: identity and current settings are read before anything is
// written, and each write is read back before it is saved. After each save, a restart shows that
// the saved values are the ones in force.
bool Protocol::Attempt::run(const GPSConfig &config, quint32 &baud)
{
    _p._ready = false;
    _p._state = 0;
    _p._clearStatus(_sink());
    _channel.flushEvents();
    // Times from an earlier session could make the first new statuses look old and be refused.
    _p._lastTow.reset();
    _p._statusKnown = false;
    // Empty means from here on that no identity has been received.
    _p._firmware.clear();
    _p._forwardRtcm = false;
    _p._resetDecoding(_channel);

    if (!Plan::supportedConfiguration(config.baseStation)) {
        return _fail(QStringLiteral("Unsupported LG290P configuration: use native 1 Hz observation count (maximum 86400) and 3D "
                                    "position accuracy threshold (maximum 1000 m), not receiver-managed survey"));
    }
    auto scope = _channel.limitDeadline(Plan::kAttemptLimitMs);
    // Needed before _verifyBase(), which compares the readback with the stored configuration and
    // _ecef.
    _p._storeConfig(config.baseStation);

    const GPSBaudSearch search = _channel.probeBauds(probeRates(), baud, [this] {
        _p._resetDecoding(_channel);
        if (_identify(Plan::kCommandTimeoutMs)) {
            return GPSBaudProbe::Answered;
        }
        // A filled _firmware means that something answered at this rate without passing the check,
        // so trying other rates is pointless.
        return _p._firmware.isEmpty() ? GPSBaudProbe::NoAnswer : GPSBaudProbe::Abort;
    });
    if (!search.found) {
        if (_p._firmware.isEmpty()) {
            _channel.reportNoAnswer(search.tried);
            return _fail(QString());
        }
        return _fail(QStringLiteral("No verified LG290P(03) identity; receiver configuration was not changed"));
    }
    baud = search.baud;
    qCDebug(GPSProtocolsQuectelLog) << "Quectel receiver firmware:" << _p._firmware;

    if (!_verifyRole(false)) {
        return _fail(QStringLiteral("LG290P receiver role query failed; no role change was attempted"));
    }
    const bool allowed = config.persistentConfiguration;
    bool roleChecked = false;
    // With consent the receiver is restarted before its role is judged, so that the role read is
    // the saved one and not merely the one in use.
    if (allowed) {
        if (!_restart(false)) {
            return _fail(QStringLiteral("LG290P saved role query after restart failed; no persistent change was attempted"));
        }
        roleChecked = true;
    }
    if (_role != 2) {
        if (!allowed) {
            return _fail(QStringLiteral("LG290P role mismatch: save the requested base role externally, reboot and reconnect. "
                                        "Alternatively, explicitly allow persistent changes for this connection"),
                         Failure::ConsentRequired);
        }
        if (!_command("PQTMCFGRCVRMODE,W,2") || !_verifyRole(true)) {
            return _fail(QStringLiteral("LG290P role change was rejected or its readback did not match"));
        }
        if (!_save()) {
            return _fail(QStringLiteral("LG290P role save failed; receiver activation is not verified"));
        }
        if (!_restart(true)) {
            return _fail(QStringLiteral("LG290P saved role could not be verified after restart"));
        }
        roleChecked = true;
    }

    // Not strict, as a mismatch is not yet an error here: it leads to the consent check or the
    // write below.
    if (!_verifyBase(false)) {
        return _fail(QStringLiteral("LG290P base settings query failed; no base change was attempted"));
    }
    const bool surveyIn = std::holds_alternative<GPSBaseSurveyIn>(_p._config.mode);
    bool baseChecked = false;
    if (!_baseMatches) {
        if (!allowed) {
            return _fail(QStringLiteral("LG290P base settings mismatch: provision/save the requested ECEF coordinates or survey "
                                        "observation count/accuracy externally, or explicitly allow persistent changes for this "
                                        "connection"),
                         Failure::ConsentRequired);
        }
        // _ninthField comes from the readback just made, so the query has to come before this
        // write.
        const QByteArray body = "PQTMCFGSVIN,W," + Plan::surveySettings(_p._config, _p._ecef, _ninthField);
        if (!_command(body, surveyIn ? QByteArray() : QByteArray("PQTMCFGSVIN,W (fixed position)")) || !_verifyBase(true)) {
            return _fail(QStringLiteral("LG290P base change was rejected or its readback did not match"));
        }
        if (!_save()) {
            return _fail(QStringLiteral("LG290P base save failed; receiver activation is not verified"));
        }
        // _restart() reads back only the role; the base settings need their own query.
        if (!_restart(true) || !_verifyBase(true)) {
            return _fail(QStringLiteral("LG290P saved base settings could not be verified after restart"));
        }
        baseChecked = true;
    }
    // A survey whose settings already match is only started again with the same values, and
    // nothing is saved. After a base write this is skipped.
    if (surveyIn && !baseChecked) {
        qCDebug(GPSProtocolsQuectelLog) << "LG290P survey uses accepted 1 Hz observations, not wall time; accuracy filters individual 3D "
                                           "fixes. The receiver itself stores converged coordinates";
        if (!_command(_savedSurveyCommand, "PQTMCFGSVIN,W (survey restart)")) {
            return _fail(QStringLiteral("LG290P rejected restarting the unchanged, externally saved survey"));
        }
        // Forces the check below to read the role again after the survey command.
        roleChecked = false;
    }

    // Reads only what has not been confirmed since the last change. A matching fixed base without
    // consent gets both queries; after a base write and restart neither is repeated.
    if (!(roleChecked || _verifyRole(true)) || !(baseChecked || _verifyBase(true))) {
        return _fail(QStringLiteral("LG290P restart/readback failed; saved role or base settings do not match the request"));
    }
    // Has to come before _emitStatus(), which reports only in state 3. A status stored since the
    // restart goes out now, while forwarding still waits for _markReady().
    _p._state = 3;
    _p._emitStatus(_sink());

    if (!_channel.runSequence(Plan::rateCommands(Plan::kBaseMessages))) {
        return _fail(QStringLiteral("LG290P base message output configuration/readback failed"));
    }
    if (!_channel.runSequence(Plan::rateCommands(Plan::kNmeaMessages))) {
        return _fail(QStringLiteral("LG290P NMEA output configuration/readback failed"));
    }
    // Comes last, so that corrections are not forwarded while the outputs are still being set up.
    _p._markReady(_sink());
    return true;
}

// ----- Protocol -----

Protocol::Protocol() : GPSNMEAFamilyProtocol(NMEADecoder::Mode::FullEpochs) {}

std::unique_ptr<GPSFamilyProtocol> Protocol::create()
{
    return std::make_unique<Protocol>();
}

// The attempt lives only for this call; what must outlast it is kept in the protocol's own fields.
bool Protocol::configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud)
{
    Attempt attempt(*this, channel);
    return attempt.run(config, baud);
}

// Only asks for the version and judges the reply; neither _firmware nor _state changes.
bool Protocol::probe(GPSCommandChannel &channel)
{
    const GPSCommandOutcome outcome = channel.execute(Plan::command("PQTMVERNO", Plan::kCommandTimeoutMs, &Plan::probeOutcome)).outcome;
    return isSuccessfulOutcome(outcome);
}

// Adopts the configuration without sending a command. Receiver averaging is refused before
// anything is changed.
bool Protocol::assumeConfigured(const GPSBaseStationConfig &config, GPSEventSink &sink)
{
    if (std::holds_alternative<GPSBaseReceiverAveraging>(config.mode)) {
        return false;
    }
    _storeConfig(config);
    _state = 3;
    _emitStatus(sink);
    _markReady(sink);
    return true;
}

qint64 Protocol::pumpReadTimeout(qint64 budgetMs) const
{
    return qMin<qint64>(budgetMs, Plan::kCommandTimeoutMs);
}

quint32 Protocol::decodeSentence(const GPSFrame &frame, GPSEventSink &sink)
{
    const auto parts = NMEAUtils::splitSentence(textOf(frame.bytes));
    if (!parts || parts->body.empty() || !NMEAUtils::verifyChecksum(*parts)) {
        return 0;
    }
    const QByteArrayView body(parts->body.data(), qsizetype(parts->body.size()));
    // Each body with a valid checksum is offered here before the checks below.
    sink.offerText(body);

    if (_restartPending && body.startsWith("PQTMSRR,") && Plan::splitReply(body).isError("PQTMSRR")) {
        _restartRejected = true;
    }
    if (body.size() > 14 && body.startsWith("PQTMSVINSTATUS,")) {
        return _surveyStatus(Plan::splitReply(body), sink) ? GPSEventBatch::OtherDataDecoded : 0;
    }
    if (body.size() > 7 && body.startsWith("PQTMVER,")) {
        // Only a banner naming the firmware found by _identify() counts as a restart of this
        // module; it has six fields, the sentence name included.
        const Plan::Reply banner = Plan::splitReply(body);
        const bool ourModule = !banner.overflowed && banner.count == 6 && banner.fields[1] == "1" && banner.fields[2] == "MODULE"
                               && banner.fields[3] == textOf(_firmware);
        if (ourModule) {
            if (_restartPending) {
                _restartSeen = true;
                // State 2 lets _surveyStatus() store statuses of the restarted receiver, which are
                // held back until state 3.
                if (_state == 1) {
                    _state = 2;
                }
            } else if (_ready || _state != 0) {
                // A restart nobody asked for ends the session: the settings checked earlier may no
                // longer be the ones in force. With state 0 and not ready there is nothing to
                // withdraw.
                _ready = false;
                _state = 0;
                _clearStatus(sink);
                sink.channel().fail(Failure::ProtocolFailed, QStringLiteral("LG290P restarted; its base configuration is no longer verified"));
            }
            return GPSEventBatch::OtherDataDecoded;
        }
    }
    return 0;
}

void Protocol::tick(GPSEventSink &sink, QByteArrayView)
{
    if (sink.channel().hasFailed()) {
        _ready = false;
        _state = 0;
        _clearStatus(sink);
    } else {
        // Ageing here stops forwarding when survey statuses cease while other data keeps arriving.
        _expireStatus(sink);
    }
}

// Only a fixed base sets _ecef; for a survey it keeps its former value.
void Protocol::_storeConfig(const GPSBaseStationConfig &config)
{
    _config = config;
    if (const auto *fixed = std::get_if<GPSBaseFixed>(&config.mode)) {
        _ecef = toEcef(fixed->latitude, fixed->longitude, fixed->altitudeM);
    }
}

// Forwarding stops in any case, but the cleared report is sent only when a status was known, so
// repeated calls do not repeat it.
void Protocol::_clearStatus(GPSEventSink &sink)
{
    _forwardRtcm = false;
    if (_statusKnown) {
        _statusKnown = false;
        sink.addEvent(clearedStatus(sink.now()));
    }
}

void Protocol::_expireStatus(GPSEventSink &sink)
{
    if (!_statusKnown) {
        return;
    }
    const qint64 now = sink.now();
    // A status taken at 10 s still counts at 15 s and is dropped after that. A time of zero or one
    // in the future is refused too.
    const bool fresh = !sink.channel().hasFailed() && _status.timeUs > 0 && _status.timeUs <= now && now - _status.timeUs <= kStatusMaxAgeUs;
    if (!fresh) {
        _clearStatus(sink);
    }
}

void Protocol::_emitStatus(GPSEventSink &sink)
{
    _expireStatus(sink);
    if (_state == 3 && _statusKnown) {
        sink.addEvent(_status);
        _forwardRtcm = _ready && _status.valid;
    }
}

// A valid status that came in while the outputs were set up opens forwarding at once, without
// waiting for the next one.
void Protocol::_markReady(GPSEventSink &sink)
{
    _ready = true;
    _expireStatus(sink);
    _forwardRtcm = _statusKnown && _status.valid;
}

void Protocol::_resetDecoding(GPSCommandChannel &channel)
{
    _nmea.reset(channel.demux());
}

// Checks form, time order and agreement with the request before storing a status. A status that is
// not newer is ignored and leaves the stored one alone; one with bad or contradictory content also
// clears it.
bool Protocol::_surveyStatus(const Plan::Reply &reply, GPSEventSink &sink)
{
    if (reply.overflowed || reply.count != 12 || Plan::parseUnsigned(reply.fields[1]) != 1u) {
        return false;
    }
    const std::optional<quint32> tow = Plan::parseUnsigned(reply.fields[2]);
    if (!tow || *tow >= kWeekMs) {
        return false;
    }
    if (_lastTow) {
        // Later within half a week, across the week's end too.
        const quint32 step = quint32((quint64(*tow) + kWeekMs - *_lastTow) % kWeekMs);
        // From 604,799,000 to 1,000 the step is 2,000 and passes. From 5,000 back to 4,000 it is
        // 604,799,000, more than half a week, and is refused.
        if (step == 0 || step >= kWeekMs / 2) {
            return false;
        }
    }
    // Noted before the state check, so that the time order is kept even while the content is
    // ignored.
    _lastTow = *tow;
    if (_state != 2 && _state != 3) {
        return true;
    }

    const std::optional<quint32> status = Plan::parseUnsigned(reply.fields[3]);
    const std::optional<quint32> observations = Plan::parseUnsigned(reply.fields[6]);
    const std::optional<quint32> configured = Plan::parseUnsigned(reply.fields[7]);
    const std::optional<double> x = Plan::parseNumber(reply.fields[8]);
    const std::optional<double> y = Plan::parseNumber(reply.fields[9]);
    const std::optional<double> z = Plan::parseNumber(reply.fields[10]);
    const std::optional<double> accuracy = Plan::parseNumber(reply.fields[11]);
    const bool wellFormed = status && *status <= 2 && reply.fields[4].empty() && observations && *observations <= Plan::kMaxSurveyDurationS
                            && configured && *configured <= Plan::kMaxSurveyDurationS && x && y && z && accuracy && *accuracy >= 0
                            && *accuracy <= kMaxMeanAccuracyM;
    if (!wellFormed) {
        _clearStatus(sink);
        return false;
    }

    const auto *survey = std::get_if<GPSBaseSurveyIn>(&_config.mode);
    const Ecef mean{*x, *y, *z};
    const double radius = std::hypot(mean.x, mean.y, mean.z);
    const bool radiusOk = radius >= kMinEarthRadiusM && radius <= kMaxEarthRadiusM;
    // A survey must report the requested observation count; a fixed base must report zero for both
    // counts.
    const bool consistent = survey ? qint64(*configured) == survey->minDurationS : (*observations == 0 && *configured == 0);
    // A mean away from the Earth's surface is accepted only with status 0, or with status 1 before
    // the first observation, when there is no mean yet.
    if (!consistent || !(radiusOk || *status == 0 || (*status == 1 && *observations == 0))) {
        _clearStatus(sink);
        return false;
    }

    bool valid = false;
    if (survey) {
        valid = *status == 2 && *observations >= *configured;
    } else if (*status == 2) {
        // A fixed base must report the requested coordinates to within 1 mm.
        if (distance(mean, _ecef) > kFixedStatusToleranceM) {
            _clearStatus(sink);
            return false;
        }
        valid = true;
    }

    GPSSurveyReport report;
    report.timeUs = sink.now();
    if (survey && *status != 0 && *observations != 0 && radiusOk) {
        // Rounded to whole millimetres: 1.23456 becomes 1.235.
        report.accuracyM = std::round(*accuracy * 1000.0) / 1000.0;
    }
    if (radiusOk && *status != 0) {
        fromEcef(mean, report.latitude, report.longitude, report.altitude);
    }
    // Holds the number of observations, which equals seconds at the 1 Hz rate used here.
    report.durationS = *observations;
    report.valid = valid;
    report.active = *status == 1 && !valid;
    _status = report;
    _statusKnown = true;
    _emitStatus(sink);
    return true;
}

} // namespace Quectel
