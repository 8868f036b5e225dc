/*
 * Carries a family protocol's commands to the receiver and decides how each one ended. A step is
 * opened by _beginStep, written by _write and then awaited in _awaitOutcome, which reads bytes,
 * feeds them to the runtime and polls the outcome that the armed matcher sets from text, frames or
 * raw bytes. _record closes the step, and the first outcome recorded for it stands. A failure is
 * sticky: reads, writes, sleeps and rate changes return at once until clearFailure. Time limits
 * nest through DeadlineScope, with callers here passing the minimum of the old and new deadline.
 */
#include "GPSCommandChannel.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <limits>

#include "GPSProtocolRuntime.h"
#include "MOXLoggingCategory.h"

MOX_LOGGING_CATEGORY(GPSCommandChannelLog, "GPS.Protocols.GPSCommandChannel")

namespace {

// Longest wait that _msUntil reports, also used for "no deadline". Turned back into microseconds
// it is about 4.3e15, which still fits in 64 bits.
constexpr qint64 kMaxWaitMs = std::numeric_limits<quint32>::max();
// Total time for one service pass, however many commands it sends: limitDeadline can shorten the
// channel's deadline but not extend it.
constexpr qint64 kServiceLimitMs = 5000;

QString channelRateList(const QList<quint32> &rates)
{
    QStringList texts;
    for (quint32 rate : rates) {
        texts.append(QString::number(rate));
    }
    return texts.join(QStringLiteral(", "));
}

} // namespace

// ----- GPSRawAckMatcher -----

bool GPSRawAckMatcher::_windowEndsWith(QByteArrayView text) const
{
    // An empty text must not match. Otherwise it would equal the empty tail of the window, and a
    // command without a refusal text would be rejected on its first byte.
    if (text.isEmpty() || text.size() > _count) {
        return false;
    }
    // Compares the newest bytes: with 5 bytes held and a 2-byte text, the comparison starts at
    // offset 3.
    return QByteArrayView(_window.data() + _count - text.size(), text.size()) == text;
}

// Works byte by byte so that a reply is found in the middle of a chunk or split over two chunks.
// When the texts are not usable the outcome stays Pending, and the command ends by its timeout.
void GPSRawAckMatcher::feed(QByteArrayView bytes)
{
    if (!usable()) {
        return;
    }
    for (char byte : bytes) {
        // A full window drops its oldest byte, so _count never passes kWindowSize and the write
        // below stays inside the array.
        if (_count == kWindowSize) {
            std::move(_window.begin() + 1, _window.end(), _window.begin());
            --_count;
        }
        _window[size_t(_count++)] = byte;
        // Refusal is tested first and is final: it replaces an earlier acknowledgement, and a
        // later acknowledgement cannot undo it.
        if (_windowEndsWith(_nak)) {
            _outcome = GPSCommandOutcome::Rejected;
        } else if (_outcome != GPSCommandOutcome::Rejected && _windowEndsWith(_ack)) {
            _outcome = GPSCommandOutcome::Acknowledged;
        }
    }
}

// ----- GPSCommandSequence -----

GPSCommandSequence::Command GPSCommandSequence::makeCommand(const QByteArray &bytes, qint64 timeoutMs, Matcher matcher,
                                                            const Options &options)
{
    Command command;
    // The label goes into evidence and failure messages; trimming keeps the command's line ending
    // out of them.
    command.label = options.label.isEmpty() ? bytes.trimmed() : options.label;
    command.timeoutMs = timeoutMs;
    command.required = options.required;
    command.bytes = bytes;
    command.matcher = std::move(matcher);
    // A caller that wants retries raises this on the returned command.
    command.attempts = 1;
    return command;
}

GPSCommandSequence::Command GPSCommandSequence::makeCommand(const QByteArray &bytes, qint64 timeoutMs, Matcher matcher)
{
    return makeCommand(bytes, timeoutMs, std::move(matcher), Options{});
}

// ----- GPSCommandChannel -----

GPSCommandChannel::DeadlineScope::DeadlineScope(GPSCommandChannel &channel, GPSDeadline newDeadline)
    : _channel(channel), _saved(channel._deadline)
{
    _channel._deadline = newDeadline;
}

// Scopes have to end in reverse order of creation, because each one puts back the deadline it
// found.
GPSCommandChannel::DeadlineScope::~DeadlineScope()
{
    _channel._deadline = _saved;
}

GPSCommandChannel::GPSCommandChannel(GPSProtocolRuntime &runtime) : _runtime(runtime) {}

// Later failures are ignored, and so is None. The message is stored only while _failureText is
// empty, so a text that a read or write has just left there takes precedence over the one passed
// in. Cancelled never stores a message.
void GPSCommandChannel::fail(Failure failure, const QString &message)
{
    if (_failure != Failure::None || failure == Failure::None) {
        return;
    }
    _failure = failure;
    if (failure != Failure::Cancelled && !message.isEmpty() && _failureText.isEmpty()) {
        _failureText = message;
    }
}

void GPSCommandChannel::clearFailure()
{
    _failure = Failure::None;
    _failureText.clear();
}

bool GPSCommandChannel::sleep(qint64 durationUs)
{
    if (hasFailed()) {
        return false;
    }
    // A sleep that returns false counts as cancelled, just like a token that is already set. The
    // text is cleared because fail() leaves an old one in place for Cancelled.
    if (_runtime.io().cancel.isCancelled() || !_runtime.io().sleep(durationUs)) {
        _failureText.clear();
        fail(Failure::Cancelled);
        return false;
    }
    return true;
}

// None maps to Pending, so a caller should ask only after a failure. Apart from Cancelled, the
// real failures all become Failed.
GPSCommandOutcome GPSCommandChannel::outcomeForFailure(Failure failure)
{
    switch (failure) {
    case Failure::None:
        return GPSCommandOutcome::Pending;
    case Failure::Cancelled:
        return GPSCommandOutcome::Cancelled;
    default:
        return GPSCommandOutcome::Failed;
    }
}

GPSEventSink &GPSCommandChannel::eventSink()
{
    return _runtime.sink();
}

const GPSReceiverFamily &GPSCommandChannel::family() const
{
    return _runtime.family();
}

GPSStreamDemux &GPSCommandChannel::demux()
{
    return _runtime.demux();
}

qint64 GPSCommandChannel::now() const
{
    return _runtime.now();
}

GPSDeadline GPSCommandChannel::deadlineAfterMs(qint64 ms) const
{
    const qint64 start = now();
    // A zero or negative timeout gives a deadline that has already been reached. A negative clock
    // reading counts as 0 throughout this class.
    if (ms <= 0) {
        return GPSDeadline(qMax<qint64>(start, 0));
    }
    const quint64 base = quint64(qMax<qint64>(start, 0));
    // Capped before multiplying, so that a huge timeout cannot wrap. In the normal case, 200 ms at
    // clock 2000000 gives 2200000.
    const quint64 span = (quint64(ms) > kGPSNoDeadline / 1000) ? kGPSNoDeadline : quint64(ms) * 1000;
    // Saturates one below kGPSNoDeadline, so a very long but finite timeout is not mistaken for
    // having no deadline.
    return (span >= kGPSNoDeadline - base) ? kGPSNoDeadline - 1 : base + span;
}

qint64 GPSCommandChannel::_msUntil(GPSDeadline deadline) const
{
    if (deadline == kGPSNoDeadline) {
        return kMaxWaitMs;
    }
    const quint64 current = quint64(qMax<qint64>(now(), 0));
    if (deadline <= current) {
        return 0;
    }
    // Rounds up: 1500 us left gives 2 ms, and 1 us gives 1 ms. Rounding down would turn the last
    // fraction into zero-length waits that spin until the deadline.
    const quint64 ms = (deadline - current + 999) / 1000;
    return qint64(qMin<quint64>(ms, quint64(kMaxWaitMs)));
}

QString GPSCommandChannel::_manufacturer() const
{
    return GPSTypes::manufacturerName(_runtime.family().type);
}

GPSBaudStatus GPSCommandChannel::setBaud(quint32 rate)
{
    if (hasFailed()) {
        return GPSBaudStatus::Failed;
    }
    // Drops the old text so that the message passed to fail() below can be stored.
    _failureText.clear();
    if (_runtime.io().cancel.isCancelled()) {
        fail(Failure::Cancelled);
        return GPSBaudStatus::Cancelled;
    }
    const GPSBaudStatus status = _runtime.io().setBaud(rate);
    // Unsupported is returned without failing the channel, which lets probeBauds go on to its next
    // rate.
    if (status == GPSBaudStatus::Cancelled) {
        fail(Failure::Cancelled);
    } else if (status == GPSBaudStatus::Failed) {
        fail(Failure::LinkFailed, QStringLiteral("Cannot set the receiver link to %1 baud").arg(rate));
    }
    return status;
}

// Returns the number of bytes read, 0 when time ran out or the buffer is empty, and -1 once the
// channel has failed. The wait ends at the earlier of the caller's timeout and the channel's
// deadline.
int GPSCommandChannel::read(std::span<char> buffer, qint64 timeoutMs)
{
    if (hasFailed()) {
        return -1;
    }
    if (buffer.empty()) {
        return 0;
    }
    const GPSReadResult result = _runtime.io().read(buffer, qMin(deadlineAfterMs(timeoutMs), _deadline));
    // Overwritten on each read, so the message of an earlier read does not linger after a later
    // one succeeds.
    _failureText = result.message;
    // A count outside the buffer is handled as a link failure, so callers can use a positive
    // result as a length without checking it again.
    if (result.status == GPSIOStatus::Ok && result.count >= 0 && size_t(result.count) <= buffer.size()) {
        return result.count;
    }
    if (result.status == GPSIOStatus::TimedOut && result.count == 0) {
        return 0;
    }
    if (result.status == GPSIOStatus::Cancelled) {
        _failureText.clear();
        fail(Failure::Cancelled);
    } else {
        qCWarning(GPSCommandChannelLog).noquote() << QStringLiteral("Receiver read failed (status %1): %2").arg(int(result.status)).arg(result.message);
        fail(Failure::LinkFailed, result.message);
    }
    return -1;
}

void GPSCommandChannel::_beginStep(const GPSConfigurationStep &step)
{
    if (!hasFailed()) {
        // A step that was sent but never awaited is still open here. It is closed as Sent before
        // its evidence is overwritten, otherwise the observer would never hear of it.
        _record(GPSCommandOutcome::Sent);
        _evidence = GPSConfigurationEvidence{step.command, GPSCommandOutcome::Pending, now(), 0, 0, step.required};
        _stepDeadline = qMin(deadlineAfterMs(step.timeoutMs), _deadline);
        // Opens the new step: from here on _write counts bytes into its evidence and _record
        // accepts one outcome.
        _recorded = false;
    } else if (_recorded) {
        // After a failure the new step is noted as failed without telling the observer. A step
        // that is still open keeps its evidence instead.
        _evidence = failedEvidence(step);
    }
}

// Returns the stored evidence unchanged when the step is already closed. Callers can therefore
// record a fallback outcome without overwriting the real one or reporting it twice.
GPSConfigurationEvidence GPSCommandChannel::_record(GPSCommandOutcome outcome)
{
    if (_recorded) {
        return _evidence;
    }
    _evidence.outcome = outcome;
    _recorded = true;
    if (_runtime.observer().onEvidence) {
        _runtime.observer().onEvidence(_evidence);
    }
    return _evidence;
}

// Describes a step that was not run because the channel had already failed; no bytes are counted
// and the observer is not called.
GPSConfigurationEvidence GPSCommandChannel::failedEvidence(const GPSConfigurationStep &step) const
{
    GPSConfigurationEvidence evidence;
    evidence.command = step.command;
    evidence.outcome = outcomeForFailure(_failure);
    evidence.startedAt = now();
    evidence.required = step.required;
    return evidence;
}

bool GPSCommandChannel::_write(QByteArrayView bytes)
{
    if (hasFailed()) {
        return false;
    }
    // Fails the channel but leaves the step open; _transact then records it as Failed.
    if (bytes.isEmpty()) {
        _failureText.clear();
        _failure = Failure::EmptyCommand;
        return false;
    }
    // Without an open step the old step deadline is stale, so only the channel's deadline applies.
    const GPSDeadline effective = qMin(_deadline, _recorded ? kGPSNoDeadline : _stepDeadline);
    // A step may be written in several calls. Once some of its bytes are accepted, running out of
    // time is no longer a plain timeout, because the receiver may hold part of a command.
    const bool nothingAcceptedYet = _recorded || _evidence.bytesAccepted == 0;
    if (quint64(qMax<qint64>(now(), 0)) >= effective && nothingAcceptedYet) {
        _record(GPSCommandOutcome::TimedOut);
        return false;
    }

    GPSWriteResult result;
    if (_runtime.io().cancel.isCancelled()) {
        result.status = GPSIOStatus::Cancelled;
    } else {
        result = _runtime.io().write(std::span<const char>(bytes.data(), size_t(bytes.size())), effective);
    }
    _failureText = result.message;
    if (!_recorded) {
        _evidence.bytesAccepted += result.accepted;
        _evidence.bytesWritten += result.written;
    }

    const qint64 length = bytes.size();
    // Success needs the whole length both accepted and written; a shortfall in either is handled
    // below.
    if (result.status == GPSIOStatus::Ok && result.accepted == length && result.written == length) {
        return true;
    }
    if (result.status == kGPSNoTransportStatus && result.accepted == 0 && result.written == 0) {
        _record(GPSCommandOutcome::Failed);
        return false;
    }
    // Nothing left for the receiver, so the step times out without failing the channel, and
    // _runSequence may try it again.
    if (result.status == GPSIOStatus::TimedOut && result.accepted == 0 && result.written == 0 && nothingAcceptedYet) {
        _record(GPSCommandOutcome::TimedOut);
        return false;
    }

    const bool cancelled = result.status == GPSIOStatus::Cancelled;
    if (cancelled) {
        _failureText.clear();
        fail(Failure::Cancelled);
        _record(GPSCommandOutcome::Cancelled);
        return false;
    }
    // Used only when the transport gave no message. If 12 of 20 bytes were accepted, the text says
    // that the full command was not accepted; with none accepted, it says that the command could
    // not be written.
    if (_failureText.isEmpty()) {
        const QString command = QString::fromUtf8(_evidence.command);
        if (command.isEmpty()) {
            _failureText = QStringLiteral("Could not write to the %1 receiver").arg(_manufacturer());
        } else if (result.accepted == 0 && _evidence.bytesAccepted == 0) {
            _failureText = QStringLiteral("Could not write '%2' to the %1 receiver").arg(_manufacturer(), command);
        } else {
            _failureText = QStringLiteral("%1 receiver did not accept the full '%2' command").arg(_manufacturer(), command);
        }
    }
    // A partial write fails the channel, so a retry cannot append the command to its own first
    // half.
    _failure = Failure::LinkFailed;
    _record(GPSCommandOutcome::Failed);
    return false;
}

// Returns once the bytes are written and leaves the step open. _awaitOutcome then settles it, or
// the next step or closeEvidence() closes it as Sent.
bool GPSCommandChannel::send(const GPSConfigurationStep &step, QByteArrayView bytes)
{
    DeadlineScope scope(*this, qMin(_deadline, deadlineAfterMs(step.timeoutMs)));
    _beginStep(step);
    return _write(bytes);
}

// Must run before a transaction returns, as _matcher may point to a GPSRawAckMatcher on the stack
// of execute().
void GPSCommandChannel::_disarm()
{
    _pendingArmed = false;
    _pendingOutcome = GPSCommandOutcome::Pending;
    _matcher = std::monostate{};
}

GPSConfigurationEvidence GPSCommandChannel::_transact(const GPSConfigurationStep &step, QByteArrayView bytes, Matcher matcher)
{
    _matcher = std::move(matcher);
    if (hasFailed()) {
        _disarm();
        return failedEvidence(step);
    }
    _pendingOutcome = GPSCommandOutcome::Pending;
    // Armed before the bytes go out, so that input fed from this moment on can decide the command.
    _pendingArmed = true;

    GPSConfigurationEvidence evidence;
    if (!send(step, bytes)) {
        // _write has usually recorded an outcome already, and then that one is returned. The value
        // given here counts only if the step was left open.
        evidence = _record(hasFailed() ? outcomeForFailure(_failure) : GPSCommandOutcome::Failed);
    } else {
        _awaitOutcome([this] { return _pendingArmed ? _pendingOutcome : GPSCommandOutcome::Pending; });
        evidence = _evidence;
    }
    _disarm();
    return evidence;
}

GPSCommandOutcome GPSCommandChannel::_awaitOutcome(const std::function<GPSCommandOutcome()> &predicate)
{
    // The step is already settled, so its outcome is returned without reading.
    if (_recorded) {
        return _evidence.outcome;
    }
    DeadlineScope scope(*this, qMin(_stepDeadline, _deadline));
    const GPSDeadline waitDeadline = _deadline;
    GPSCommandOutcome outcome = GPSCommandOutcome::Pending;
    std::array<char, kReadChunk> buffer{};
    for (;;) {
        if (hasFailed()) {
            outcome = (_failure == Failure::Cancelled) ? GPSCommandOutcome::Cancelled : GPSCommandOutcome::Failed;
            break;
        }
        // Asked before the clock is checked, so a reply that arrived with the last read still
        // counts even if the deadline passed during that read.
        outcome = predicate();
        if (outcome != GPSCommandOutcome::Pending) {
            break;
        }
        if (quint64(qMax<qint64>(now(), 0)) >= waitDeadline) {
            outcome = GPSCommandOutcome::TimedOut;
            break;
        }
        // A failed read sets the sticky failure, which the next turn of the loop picks up; a
        // timeout simply leads to the checks above.
        const int count = read(buffer, _msUntil(_stepDeadline));
        if (count > 0) {
            _runtime.feed(QByteArrayView(buffer.data(), count));
        }
    }
    // The stored outcome is returned rather than the local one, because feeding the runtime may
    // have closed the step already.
    _record(outcome);
    return _evidence.outcome;
}

GPSConfigurationEvidence GPSCommandChannel::execute(const GPSCommandSequence::Command &command)
{
    if (const auto *text = std::get_if<GPSCommandSequence::TextMatcher>(&command.matcher)) {
        return _transact(command.step(), command.bytes, *text);
    }
    const auto &ackNak = std::get<GPSCommandSequence::AckNak>(command.matcher);
    // The matcher holds views into the command's texts and is passed by address. Both outlive the
    // wait, since _transact disarms before it returns.
    GPSRawAckMatcher raw(ackNak.ack, ackNak.nak);
    return _transact(command.step(), command.bytes, &raw);
}

GPSSequenceResult GPSCommandChannel::_runSequence(const GPSCommandSequence &sequence)
{
    for (qsizetype index = 0; index < sequence.commands.size(); ++index) {
        const GPSCommandSequence::Command &command = sequence.commands[index];
        GPSCommandOutcome outcome = GPSCommandOutcome::Pending;
        const quint32 attempts = qMax<quint32>(command.attempts, 1);
        // Timeouts and refusals use up attempts; a channel failure ends them at once because
        // further writes would be turned away.
        for (quint32 attempt = 0; attempt < attempts; ++attempt) {
            outcome = execute(command).outcome;
            if (isSuccessfulOutcome(outcome) || hasFailed()) {
                break;
            }
        }
        // An optional command that gets no acknowledgement is passed over, but a failed channel
        // stops the sequence even there.
        if (!isSuccessfulOutcome(outcome) && (command.required || hasFailed())) {
            return GPSSequenceResult{index, true, command.label, outcome};
        }
    }
    return {};
}

bool GPSCommandChannel::runSequence(const GPSCommandSequence &sequence)
{
    const GPSSequenceResult result = _runSequence(sequence);
    if (!result.failed) {
        return true;
    }
    // A link failure or cancellation keeps its own kind and text; only a refused or unanswered
    // command becomes ProtocolFailed.
    if (!hasFailed()) {
        fail(Failure::ProtocolFailed, describeFailure(result.command, result.outcome));
    }
    return false;
}

QString GPSCommandChannel::describeFailure(const QByteArray &command, GPSCommandOutcome outcome) const
{
    // Any outcome but Rejected reads as "did not acknowledge". The three texts are inserted in one
    // pass, so a percent sign in a command is not taken for a placeholder.
    const QString verb = (outcome == GPSCommandOutcome::Rejected) ? QStringLiteral("rejected") : QStringLiteral("did not acknowledge");
    return QStringLiteral("%1 receiver %2 '%3'").arg(_manufacturer(), verb, QString::fromUtf8(command));
}

GPSBaudSearch GPSCommandChannel::probeBauds(const QList<quint32> &rates, quint32 preferredRate,
                                            const std::function<GPSBaudProbe()> &probe)
{
    QList<quint32> candidates;
    // A preferred rate is the only one tried. Otherwise the current rate moves to the front
    // without being tried twice: 9600, 115200 with 115200 current becomes 115200, 9600.
    if (preferredRate != 0) {
        candidates.append(preferredRate);
    } else {
        candidates = rates;
        if (_currentBaud != 0) {
            candidates.removeAll(_currentBaud);
            candidates.prepend(_currentBaud);
        }
    }

    GPSBaudSearch search;
    for (quint32 rate : candidates) {
        search.baud = rate;
        const GPSBaudStatus status = setBaud(rate);
        // An unsupported rate is skipped in a search, but ends it when it was the one asked for;
        // tried is then still empty, which reportNoAnswer words differently.
        if (status == GPSBaudStatus::Unsupported) {
            if (preferredRate != 0) {
                search.failed = true;
                return search;
            }
            continue;
        }
        if (status != GPSBaudStatus::Applied) {
            search.failed = true;
            return search;
        }
        search.tried.append(rate);
        const GPSBaudProbe answer = probe();
        if (answer == GPSBaudProbe::Answered) {
            search.found = true;
            return search;
        }
        // Leaves found and failed both false, so the caller has to look at the channel to learn
        // why the search stopped.
        if (answer == GPSBaudProbe::Abort || hasFailed()) {
            return search;
        }
    }
    return search;
}

void GPSCommandChannel::reportNoAnswer(const QList<quint32> &tried)
{
    if (tried.isEmpty()) {
        fail(Failure::ProtocolFailed, QStringLiteral("The %1 receiver link cannot run at the requested baud rate").arg(_manufacturer()));
    } else {
        fail(Failure::ProtocolFailed, QStringLiteral("No %1 receiver answered at %2 baud").arg(_manufacturer(), channelRateList(tried)));
    }
}

// Reads and decodes until the time is up, the protocol says it is done or a read fails, and
// returns the combined feed flags. Unless the protocol is done beforehand, at least one read takes
// place, even with a timeout of 0.
quint32 GPSCommandChannel::pump(qint64 timeoutMs)
{
    DeadlineScope scope(*this, qMin(_deadline, deadlineAfterMs(timeoutMs)));
    GPSFamilyProtocol *protocol = _runtime.protocol();
    quint32 flags = 0;
    if (!hasFailed() && protocol && !protocol->pumpDone(0)) {
        std::array<char, kReadChunk> buffer{};
        do {
            const int count = read(buffer, protocol->pumpReadTimeout(timeoutMs));
            if (count < 0) {
                break;
            }
            // A read that timed out feeds an empty chunk, which still delivers events collected so
            // far.
            flags |= _runtime.feed(QByteArrayView(buffer.data(), count));
        } while (quint64(qMax<qint64>(now(), 0)) < _deadline && !protocol->pumpDone(flags));
    }
    return flags;
}

bool GPSCommandChannel::waitUntil(const std::function<bool()> &predicate, qint64 timeoutMs)
{
    const GPSDeadline until = deadlineAfterMs(timeoutMs);
    for (;;) {
        if (predicate()) {
            return true;
        }
        if (quint64(qMax<qint64>(now(), 0)) >= until) {
            // Asked once more after the deadline, since the condition may have become true since
            // the last test.
            return predicate();
        }
        pump(_msUntil(until));
        if (hasFailed()) {
            return false;
        }
    }
}

void GPSCommandChannel::runService()
{
    GPSFamilyProtocol *protocol = _runtime.protocol();
    // A service pass sends commands and waits for them; the flag keeps those waits from starting a
    // second pass inside the first.
    if (hasFailed() || _inService || !protocol) {
        return;
    }
    _inService = true;
    {
        auto scope = limitDeadline(kServiceLimitMs);
        protocol->service(*this);
    }
    _inService = false;
    // Delivers the events that the pass added, after the service deadline has been lifted.
    _runtime.feed({});
}

void GPSCommandChannel::flushEvents()
{
    _runtime.feed({});
}

void GPSCommandChannel::offerText(QByteArrayView text)
{
    auto *matcher = std::get_if<TextMatcher>(&_matcher);
    // The first decision stands. A matcher that returns Pending has seen an unrelated line and
    // stays armed for the next.
    if (!matcher || !_pendingArmed || _pendingOutcome != GPSCommandOutcome::Pending) {
        return;
    }
    const GPSCommandOutcome outcome = (*matcher)(text);
    if (outcome != GPSCommandOutcome::Pending) {
        _pendingOutcome = outcome;
    }
}

void GPSCommandChannel::offerFrame(const GPSFrame &frame)
{
    auto *matcher = std::get_if<FrameMatcher>(&_matcher);
    if (!matcher || !_pendingArmed || _pendingOutcome != GPSCommandOutcome::Pending) {
        return;
    }
    const GPSCommandOutcome outcome = (*matcher)(frame);
    if (outcome != GPSCommandOutcome::Pending) {
        _pendingOutcome = outcome;
    }
}

void GPSCommandChannel::_feedRawMatcher(QByteArrayView bytes)
{
    auto *matcher = std::get_if<GPSRawAckMatcher *>(&_matcher);
    if (!matcher || !*matcher || bytes.isEmpty()) {
        return;
    }
    (*matcher)->feed(bytes);
    // Taken over after the whole chunk, so a refusal that follows an acknowledgement in the same
    // chunk wins, while one in a later chunk comes too late.
    if (_pendingArmed && _pendingOutcome == GPSCommandOutcome::Pending) {
        _pendingOutcome = (*matcher)->outcome();
    }
}
