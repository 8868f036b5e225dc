#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QString>

#include <array>
#include <functional>
#include <span>
#include <variant>

#include "GPSRuntimeIO.h"
#include "GPSStreamDemux.h"

class GPSEventSink;
struct GPSReceiverFamily;
class GPSProtocolRuntime;

/// Matches a command's acknowledgement and refusal texts in the raw received bytes.
class GPSRawAckMatcher
{
public:
    static constexpr int kWindowSize = 256;

    GPSRawAckMatcher(QByteArrayView ack, QByteArrayView nak) : _ack(ack), _nak(nak) {}

    /// Whether the texts can be matched at all (ack not empty, both within the window).
    bool usable() const { return !_ack.isEmpty() && _ack.size() <= kWindowSize && _nak.size() <= kWindowSize; }
    void feed(QByteArrayView bytes);
    GPSCommandOutcome outcome() const { return _outcome; }

private:
    bool _windowEndsWith(QByteArrayView text) const;

    QByteArrayView _ack;
    QByteArrayView _nak;
    std::array<char, kWindowSize> _window{};
    int _count = 0;
    GPSCommandOutcome _outcome = GPSCommandOutcome::Pending;
};

/// An ordered list of commands with their replies, run by GPSCommandChannel::runSequence.
struct GPSCommandSequence
{
    using TextMatcher = std::function<GPSCommandOutcome(QByteArrayView)>;
    struct AckNak
    {
        QByteArray ack;
        QByteArray nak;
    };
    using Matcher = std::variant<TextMatcher, AckNak>;

    struct Options
    {
        bool required = true;
        QByteArray label; ///< empty: the trimmed command
    };

    struct Command
    {
        QByteArray label;
        qint64 timeoutMs = 0;
        bool required = true;
        QByteArray bytes;
        Matcher matcher;
        quint32 attempts = 1; ///< 0 counts as 1

        GPSConfigurationStep step() const { return {label, timeoutMs, required}; }
    };

    static Command makeCommand(const QByteArray &bytes, qint64 timeoutMs, Matcher matcher, const Options &options);
    /// A required command labelled with its trimmed text.
    static Command makeCommand(const QByteArray &bytes, qint64 timeoutMs, Matcher matcher);

    QList<Command> commands;
};

/// How a sequence run ended: where it stopped (failed) or that every command was run.
struct GPSSequenceResult
{
    qsizetype index = -1;   ///< the command it stopped on; -1 when none
    bool failed = false;    ///< stopped on a command
    QByteArray command;     ///< that command's label
    GPSCommandOutcome outcome = GPSCommandOutcome::Pending;
};

/// Result of a search across link rates.
struct GPSBaudSearch
{
    bool found = false;
    quint32 baud = 0; ///< the last rate considered; the answering rate when found
    bool failed = false;
    QList<quint32> tried;
};

/// The one road by which a family protocol talks to its receiver: writes commands, decodes the
/// replies while it waits, matches them, enforces deadlines, changes the link rate, and keeps a
/// sticky failure whose first message wins. Every command leaves evidence, reported once.
class GPSCommandChannel
{
public:
    enum class Failure : quint8 {
        None = 0,
        Cancelled = 1,
        LinkFailed = 2,
        ProtocolFailed = 3,
        EmptyCommand = 4,
        ConsentRequired = 5,
    };

    using TextMatcher = std::function<GPSCommandOutcome(QByteArrayView)>;
    using FrameMatcher = std::function<GPSCommandOutcome(const GPSFrame &)>;
    using Matcher = std::variant<std::monostate, GPSRawAckMatcher *, TextMatcher, FrameMatcher>;

    static constexpr int kReadChunk = 150;

    /// Restores the channel's deadline when it goes out of scope.
    class [[nodiscard]] DeadlineScope
    {
    public:
        DeadlineScope(GPSCommandChannel &channel, GPSDeadline newDeadline);
        ~DeadlineScope();
        DeadlineScope(const DeadlineScope &) = delete;
        DeadlineScope &operator=(const DeadlineScope &) = delete;

    private:
        GPSCommandChannel &_channel;
        GPSDeadline _saved;
    };

    explicit GPSCommandChannel(GPSProtocolRuntime &runtime);

    Failure failure() const { return _failure; }
    const QString &failureText() const { return _failureText; }
    bool hasFailed() const { return _failure != Failure::None; }
    /// Sets the failure when none is set yet (the first failure and its message win).
    void fail(Failure failure, const QString &message = {});
    /// Forgets the failure and its text; only the owner of a configuration run does this.
    void clearFailure();
    /// Replaces the failure's message (a protocol adding what it may already have changed).
    void setFailureText(const QString &text) { _failureText = text; }
    /// Waits on the session clock without reading; false (and the failure Cancelled) when cancelled.
    bool sleep(qint64 durationUs);
    static GPSCommandOutcome outcomeForFailure(Failure failure);

    qint64 now() const;
    GPSDeadline deadline() const { return _deadline; }
    /// When the open step's wait ends.
    GPSDeadline stepDeadline() const { return _stepDeadline; }
    /// Microseconds of `now` plus the milliseconds, never below now.
    GPSDeadline deadlineAfterMs(qint64 ms) const;
    DeadlineScope limitDeadline(qint64 ms) { return DeadlineScope(*this, qMin(_deadline, deadlineAfterMs(ms))); }

    quint32 currentBaud() const { return _currentBaud; }
    void setCurrentBaud(quint32 baud) { _currentBaud = baud; }

    GPSBaudStatus setBaud(quint32 rate);
    int read(std::span<char> buffer, qint64 timeoutMs);
    bool send(const GPSConfigurationStep &step, QByteArrayView bytes);
    GPSConfigurationEvidence execute(const GPSCommandSequence::Command &command);
    bool runSequence(const GPSCommandSequence &sequence);
    /// Runs the commands with their retries like runSequence, but leaves the failure message to
    /// the caller: a stop on a required command does not fail the channel.
    GPSSequenceResult _runSequence(const GPSCommandSequence &sequence);
    GPSBaudSearch probeBauds(const QList<quint32> &rates, quint32 preferredRate, const std::function<GPSBaudProbe()> &probe);
    void reportNoAnswer(const QList<quint32> &tried);
    QString describeFailure(const QByteArray &command, GPSCommandOutcome outcome) const;

    quint32 pump(qint64 timeoutMs);
    bool waitUntil(const std::function<bool()> &predicate, qint64 timeoutMs);
    void runService();
    /// Delivers the events collected so far (feeds the runtime an empty chunk).
    void flushEvents();

    /// Whether a command waits for its reply and none has decided it yet.
    bool awaitingReply() const { return _pendingArmed && _pendingOutcome == GPSCommandOutcome::Pending; }
    /// Offers a decoded text line to a pending text matcher.
    void offerText(QByteArrayView text);
    /// Offers a decoded frame to a pending frame matcher (the runtime calls it after decoding).
    void offerFrame(const GPSFrame &frame);
    /// Offers received bytes to a pending raw acknowledgement matcher.
    void _feedRawMatcher(QByteArrayView bytes);

    /// Where a protocol adds events outside decoding (service work); delivered by the next feed.
    GPSEventSink &eventSink();
    /// The family this channel's runtime runs.
    const GPSReceiverFamily &family() const;
    /// The stream framing, for protocols that reset a framer or switch RTCM framing.
    GPSStreamDemux &demux();

    /// The open evidence: the last command and its outcome so far.
    const GPSConfigurationEvidence &evidence() const { return _evidence; }
    bool evidenceRecorded() const { return _recorded; }
    /// Closes the open evidence as sent, when it is still open.
    void closeEvidence() { _record(GPSCommandOutcome::Sent); }

    // The transaction layer that family protocols build on.
    GPSConfigurationEvidence _transact(const GPSConfigurationStep &step, QByteArrayView bytes, Matcher matcher);
    GPSCommandOutcome _awaitOutcome(const std::function<GPSCommandOutcome()> &predicate);
    void _beginStep(const GPSConfigurationStep &step);
    GPSConfigurationEvidence _record(GPSCommandOutcome outcome);
    bool _write(QByteArrayView bytes);
    GPSConfigurationEvidence failedEvidence(const GPSConfigurationStep &step) const;

private:
    QString _manufacturer() const;
    qint64 _msUntil(GPSDeadline deadline) const;
    void _disarm();

    GPSProtocolRuntime &_runtime;
    Failure _failure = Failure::None;
    QString _failureText;
    GPSDeadline _deadline = kGPSNoDeadline;
    bool _recorded = true;
    GPSConfigurationEvidence _evidence;
    GPSDeadline _stepDeadline = kGPSNoDeadline;
    GPSCommandOutcome _pendingOutcome = GPSCommandOutcome::Pending;
    bool _pendingArmed = false;
    Matcher _matcher;
    quint32 _currentBaud = 0;
    bool _inService = false;
};
