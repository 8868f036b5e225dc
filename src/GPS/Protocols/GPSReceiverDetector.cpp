/*
 * Finds out which receiver family is on a link and at which baud rate. At each rate it first
 * listens, and only if nothing was recognised does it send identification queries for the
 * candidate families. The read callable is wrapped, so bytes that arrive during a probe reach the
 * same signature matchers as bytes heard while listening, and either way can identify the
 * receiver. The first outcome ends the search, and all rates share one deadline.
 */
#include "GPSReceiverDetector.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <array>
#include <limits>

#include "GPSProtocolRuntime.h"
#include "NMEAUtils.h"
#include "MOXLoggingCategory.h"

MOX_LOGGING_CATEGORY(GPSReceiverDetectorLog, "GPS.Protocols.Detector")

namespace {

// This sets only the order of the sweep; a rate here that no family lists is not tried.
constexpr std::array<quint32, 8> kPreferredOrder = {115200, 38400, 460800, 9600, 230400, 921600, 57600, 19200};

QString detectorRateList(const QList<quint32> &rates)
{
    QStringList texts;
    for (quint32 rate : rates) {
        texts.append(QString::number(rate));
    }
    return texts.join(QStringLiteral(", "));
}

bool isStandardSentence(const GPSFrame &frame)
{
    // Proprietary sentences begin with $P and are not counted as standard, since they say nothing
    // about general NMEA output. The size is checked first because both leading bytes are read.
    if (frame.bytes.size() < 2 || frame.bytes[0] != '$' || frame.bytes[1] == 'P') {
        return false;
    }
    const std::string_view text(frame.bytes.data(), size_t(frame.bytes.size()));
    return NMEAUtils::parseSentence(text).has_value();
}

} // namespace

// ----- GPSReceiverSignatures -----

GPSStreamDemux::Config GPSReceiverSignatures::demuxConfig()
{
    return GPSStreamDemux::detectorConfig();
}

GPSReceiverSignatures::GPSReceiverSignatures(QList<const GPSReceiverFamily *> families)
    : _families(std::move(families)), _demux(demuxConfig())
{
}

void GPSReceiverSignatures::push(QByteArrayView bytes)
{
    _demux.push(bytes, *this);
}

void GPSReceiverSignatures::restart()
{
    // Called after each rate change: a partial frame or a match left from the previous rate would
    // otherwise be credited to the new one.
    _demux.resetAll();
    _matched = nullptr;
    _evidence = {};
    _sawStandard = false;
}

void GPSReceiverSignatures::onFrame(const GPSFrame &frame)
{
    // The first match holds until the next restart, and when several families would accept a
    // frame, the order of the list decides. The evidence is kept as a view and read after the
    // frame is gone, so identifyFrame must return text that outlives the frame, such as a literal.
    if (!_matched) {
        for (const GPSReceiverFamily *family : std::as_const(_families)) {
            if (!family->identifyFrame) {
                continue;
            }
            const std::string_view evidence = family->identifyFrame(frame);
            if (!evidence.empty()) {
                _matched = family;
                _evidence = evidence;
                break;
            }
        }
    }
    // Noted whether or not a family matched. It shows that the rate is right even when the output
    // could come from many receivers.
    if (frame.kind == GPSFrameKind::RTCM3 || (frame.kind == GPSFrameKind::AsciiLine && isStandardSentence(frame))) {
        _sawStandard = true;
    }
}

// ----- GPSReceiverDetector -----

GPSReceiverDetector::GPSReceiverDetector(QList<const GPSReceiverFamily *> families, GPSRuntimeIO io,
                                         std::function<void(const GPSConfigurationEvidence &)> onEvidence)
    : _families(families), _signatures(families), _io(std::move(io)), _onEvidence(std::move(onEvidence))
{
    // Every byte read during detection, by listening or by a probe, reaches the signature matchers.
    auto read = std::move(_io.read);
    // Probe runtimes receive copies of this callable that still point at this detector, so the
    // detector must stay at its address and outlive them.
    _io.read = [this, read = std::move(read)](std::span<char> buffer, GPSDeadline deadline) {
        if (!read) {
            return GPSReadResult{kGPSNoTransportStatus, 0, QString()};
        }
        GPSReadResult result = read(buffer, deadline);
        // Only a count that fits the buffer is passed on, as a larger one would make the view
        // reach past its end. The caller gets the result unchanged in every case.
        if (result.status == GPSIOStatus::Ok && result.count >= 1 && size_t(result.count) <= buffer.size()) {
            _signatures.push(QByteArrayView(buffer.data(), result.count));
        }
        return result;
    };
}

// Merges the families' rates without duplicates: preferred ones first in their fixed order, the
// rest ascending. Families listing 9600, 115200 and 38400, 100000 give 115200, 38400, 9600,
// 100000.
QList<quint32> GPSReceiverDetector::baudSweep(const QList<const GPSReceiverFamily *> &families)
{
    QList<quint32> all;
    for (const GPSReceiverFamily *family : families) {
        for (quint32 rate : family->probeBaudRates) {
            if (!all.contains(rate)) {
                all.append(rate);
            }
        }
    }
    QList<quint32> sweep;
    for (quint32 rate : kPreferredOrder) {
        if (all.contains(rate)) {
            sweep.append(rate);
        }
    }
    QList<quint32> rest;
    for (quint32 rate : std::as_const(all)) {
        if (!sweep.contains(rate)) {
            rest.append(rate);
        }
    }
    std::sort(rest.begin(), rest.end());
    return sweep + rest;
}

GPSDetectionResult GPSReceiverDetector::detect(quint32 requestedRate)
{
    // A nonzero requested rate replaces the sweep, so no other rate is tried.
    const QList<quint32> rates = requestedRate != 0 ? QList<quint32>{requestedRate} : baudSweep(_families);
    const qint64 deadline = _io.now() + kSearchLimitUs;
    const GPSCancelToken cancel = _io.cancel;
    QList<quint32> tried;
    std::optional<GPSDetectionResult> result;

    auto finish = [&](GPSDetectionStatus status, const QString &message) {
        GPSDetectionResult ended;
        ended.status = status;
        // A cancelled search carries no text, so callers may pass on a read's message without
        // checking the status themselves.
        ended.message = (status == GPSDetectionStatus::Cancelled) ? QString() : message;
        result = ended;
    };
    auto detected = [&](const GPSReceiverFamily *family, quint32 rate, const QString &evidence) {
        result = GPSDetectionResult{family, rate, evidence, GPSDetectionStatus::Detected, QString()};
    };

    for (quint32 rate : rates) {
        if (result) {
            break;
        }
        if (cancel.isCancelled()) {
            finish(GPSDetectionStatus::Cancelled, {});
            break;
        }
        // Leaves without a result; the block after the loop then picks the message.
        if (_io.now() >= deadline) {
            break;
        }

        const GPSBaudStatus baudStatus = _io.setBaud ? _io.setBaud(rate) : GPSBaudStatus::Unsupported;
        // A rate the link cannot run is skipped before it enters the tried list, so the final
        // messages name only rates that were really used.
        if (baudStatus == GPSBaudStatus::Unsupported) {
            qCDebug(GPSReceiverDetectorLog) << "Link cannot run at" << rate << "baud; skipped";
            continue;
        }
        if (baudStatus == GPSBaudStatus::Cancelled) {
            finish(GPSDetectionStatus::Cancelled, {});
            break;
        }
        if (baudStatus == GPSBaudStatus::Failed) {
            finish(GPSDetectionStatus::LinkFailed, QStringLiteral("Cannot set the receiver link to %1 baud").arg(rate));
            break;
        }
        tried.append(rate);
        _signatures.restart();

        qCDebug(GPSReceiverDetectorLog) << "Listening at" << rate << "baud";
        const qint64 listenEnd = qMin(_io.now() + kListenUs, deadline);
        std::array<char, kListenChunk> buffer{};
        // The match changes inside the wrapped read, which pushes the received bytes to the
        // signatures; that is why the loop body never looks at the buffer.
        while (!_signatures.matched() && _io.now() < listenEnd) {
            if (cancel.isCancelled()) {
                finish(GPSDetectionStatus::Cancelled, {});
                break;
            }
            // The deadline type is unsigned, so a negative time is raised to 0; cast directly it
            // would turn into a huge value and the read could wait far too long.
            const GPSReadResult read = _io.read(buffer, GPSDeadline(qMax<qint64>(listenEnd, 0)));
            // A timeout is normal on a silent link, and the loop condition decides whether to go
            // on listening.
            if (read.status == GPSIOStatus::Ok || read.status == GPSIOStatus::TimedOut) {
                continue;
            }
            finish(read.status == GPSIOStatus::Cancelled ? GPSDetectionStatus::Cancelled : GPSDetectionStatus::LinkFailed, read.message);
            break;
        }
        if (result) {
            break;
        }
        if (_signatures.matched()) {
            detected(_signatures.matchedFamily(), rate, QString::fromUtf8(_signatures.evidence().data(), qsizetype(_signatures.evidence().size())));
            break;
        }

        for (const GPSReceiverFamily *family : std::as_const(_families)) {
            if (result || _io.now() >= deadline) {
                break;
            }
            // With a requested rate, a family is asked even if it does not list that rate: one
            // listing only 9600 is still probed at 57600, but in a sweep it would be skipped
            // there. A family without probe rates can be recognised only by its output.
            const bool candidate = !family->probeBaudRates.isEmpty() && (requestedRate != 0 || family->probeBaudRates.contains(rate));
            if (!candidate) {
                continue;
            }
            qCDebug(GPSReceiverDetectorLog) << "Probing" << GPSTypes::manufacturerName(family->type) << "identity at" << rate << "baud";
            // Each probe gets a fresh runtime, so no partial frame or protocol state carries over
            // from the family before. Only the evidence callback is passed on; the decoded events
            // are not needed here.
            GPSProtocolRuntime runtime(*family, _io, GPSRuntimeObserver{{}, _onEvidence});
            GPSCommandChannel &channel = runtime.channel();
            channel.clearFailure();
            bool answered = false;
            if (GPSFamilyProtocol *protocol = runtime.protocol()) {
                const qint64 leftUs = deadline - _io.now();
                // Rounds up to whole milliseconds, so 200 us left still allows 1 ms, while a
                // deadline already passed gives 0.
                const qint64 leftMs = qMin<qint64>((qMax<qint64>(leftUs, 0) + 999) / 1000, std::numeric_limits<quint32>::max());
                auto scope = channel.limitDeadline(leftMs);
                answered = protocol->probe(channel);
                channel.closeEvidence();
            }
            // Failures are examined before the answer, so a probe that ended with a cancelled or
            // broken link is not reported as a detection.
            if (channel.failure() == GPSCommandChannel::Failure::Cancelled) {
                finish(GPSDetectionStatus::Cancelled, {});
                break;
            }
            if (channel.failure() == GPSCommandChannel::Failure::LinkFailed) {
                finish(GPSDetectionStatus::LinkFailed, channel.failureText());
                break;
            }
            if (answered) {
                detected(family, rate, QStringLiteral("identity query"));
                break;
            }
            // The query may have drawn output that identifies a different family than the one
            // probed, so the family comes from the signatures and not from the loop.
            if (_signatures.matched()) {
                detected(_signatures.matchedFamily(), rate,
                         QString::fromUtf8(_signatures.evidence().data(), qsizetype(_signatures.evidence().size())));
                break;
            }
        }
        if (result) {
            break;
        }
        // Readable standard output proves that this rate is right, so trying further rates would
        // only cost time.
        if (_signatures.sawStandard()) {
            finish(GPSDetectionStatus::NotFound,
                   QStringLiteral("The receiver sends standard NMEA or RTCM at %1 baud, but no supported receiver family answered its "
                                  "identification query")
                       .arg(rate));
            break;
        }
    }

    // Reached when the rates ran out or the deadline ended the loop. Cancellation is tested first
    // because it may have come after the last check inside the loop, and it must not be reported
    // as a receiver that was not found.
    if (!result) {
        if (cancel.isCancelled()) {
            finish(GPSDetectionStatus::Cancelled, {});
        } else if (tried.isEmpty()) {
            finish(GPSDetectionStatus::NotFound, QStringLiteral("The receiver link cannot run at any rate a supported receiver uses"));
        } else if (_io.now() < deadline) {
            finish(GPSDetectionStatus::NotFound, QStringLiteral("No supported receiver answered at %1 baud").arg(detectorRateList(tried)));
        } else {
            finish(GPSDetectionStatus::NotFound, QStringLiteral("Receiver detection timed out after %1 s").arg(kSearchLimitUs / 1'000'000));
        }
    }

    // One of the branches above has set the result by now, so the dereferences here and in the
    // return are valid.
    if (result->status == GPSDetectionStatus::Detected) {
        qCDebug(GPSReceiverDetectorLog) << QStringLiteral("Detected %1 receiver at %2 baud from %3")
                                               .arg(GPSTypes::manufacturerName(result->family->type))
                                               .arg(result->baud)
                                               .arg(result->evidence);
    } else if (!result->message.isEmpty()) {
        qCDebug(GPSReceiverDetectorLog) << result->message;
    }
    return *result;
}

QList<const GPSReceiverFamily *> gpsDetectionFamilies()
{
    QList<const GPSReceiverFamily *> list;
    // The list points into the family table itself, so a detected family stays usable after the
    // detector is gone. The table's order is also the order in which families are matched and
    // probed.
    for (const GPSReceiverFamily &family : GPSTypes::kFamilies) {
        list.append(&family);
    }
    return list;
}
