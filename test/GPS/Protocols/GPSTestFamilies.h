/*
 * A text protocol set up with two strings, a query and the prefix of its answer, stands in for a
 * real receiver protocol. The family functions wrap it, or leave it out, in table rows that differ
 * in rates, factory and signature, so that detection meets each combination. The harness instead
 * builds the protocol itself and keeps a pointer to it, through which a test sets the plan and
 * flags before it drives the runtime. Decoded lines stay in the protocol, while events and
 * configuration evidence come back through the observer into the harness lists.
 */
#pragma once

// Small receiver families for protocol-runtime and detection tests: text protocols that answer an
// identity query and run a scripted configuration plan.

#include <QtCore/QByteArray>

#include <memory>
#include <string_view>

#include "GPSFamilyProtocol.h"
#include "GPSReceiverTypes.h"
#include "GPSStreamDemux.h"

class ScriptedTextProtocol : public GPSFamilyProtocol
{
public:
    ScriptedTextProtocol(QByteArray query = "$QUERY,ID\r\n", QByteArray answer = "$ANSWER,ID") : query(std::move(query)), answer(std::move(answer)) {}

    QByteArray query;
    QByteArray answer;
    qint64 probeTimeoutMs = 300;
    GPSCommandSequence plan;
    int serviceCalls = 0;
    bool serviceReportsSurvey = false;
    QList<QByteArray> lines;

    // The configuration and the baud reference are ignored, so the caller's rate stays as it was
    // and the result depends on the plan alone.
    bool configure(GPSCommandChannel &channel, GPSConfig, quint32 &) override { return channel.runSequence(plan); }

    bool probe(GPSCommandChannel &channel) override
    {
        const QByteArray expected = answer;
        const GPSConfigurationStep step{query.trimmed(), probeTimeoutMs, true};
        // Other lines leave the exchange pending instead of failing it, so output that arrives
        // before the answer does no harm. With the prefix "$PASHR,RID", the line "$PASHR,RID,X"
        // acknowledges and "$PASHR,POS" keeps waiting.
        const auto evidence = channel._transact(step, query, GPSCommandChannel::TextMatcher([expected](QByteArrayView line) {
            return line.startsWith(expected) ? GPSCommandOutcome::Acknowledged : GPSCommandOutcome::Pending;
        }));
        return evidence.outcome == GPSCommandOutcome::Acknowledged;
    }

    quint32 decodeFrame(const GPSFrame &frame, GPSEventSink &sink) override
    {
        const QByteArrayView line = frame.bytes;
        // The view does not own its bytes, so the log takes a deep copy.
        lines.append(line.toByteArray());
        sink.offerText(line);
        // The sentence's fields are not parsed: a line with this prefix gives the same fixed
        // position, and "$GNGGA" gives none.
        if (line.startsWith("$GPGGA")) {
            GPSPositionEvent position;
            position.timeUs = sink.now();
            position.latitude = 47.0;
            position.longitude = 8.0;
            sink.addEvent(position);
            return GPSEventBatch::PositionDecoded;
        }
        return 0;
    }

    void onInput(GPSEventSink &, QByteArrayView) override {}

    void service(GPSCommandChannel &channel) override
    {
        ++serviceCalls;
        // The flag is not cleared here, so every service call reports an active survey while it is
        // set.
        if (serviceReportsSurvey) {
            GPSSurveyReport report;
            report.active = true;
            channel.eventSink().addTimedEvent(report);
        }
    }
};

namespace GPSTestFamilies {

// An empty result means no match. The returned view points to a string literal, so it outlives the
// frame.
inline std::string_view pashrSignature(const GPSFrame &frame)
{
    const std::string_view line(frame.bytes.data(), size_t(frame.bytes.size()));
    return (frame.kind == GPSFrameKind::AsciiLine && line.starts_with("$PASHR,")) ? std::string_view("$PASHR sentences") : std::string_view();
}

/// Answers "$PASHQ,RID" with "$PASHR,RID"; recognised by its "$PASHR" output.
inline const GPSReceiverFamily &ashtech()
{
    static const GPSReceiverFamily family = [] {
        GPSReceiverFamily f;
        f.type = GPSType::trimble;
        f.probeBaudRates = {9600, 38400};
        // Each call makes a new protocol, so attempts share no counters or logged lines.
        f.createProtocol = [] { return std::unique_ptr<GPSFamilyProtocol>(new ScriptedTextProtocol("$PASHQ,RID\r\n", "$PASHR,RID")); };
        f.identifyFrame = &pashrSignature;
        return f;
    }();
    return family;
}

/// Answers "$PQTMVERNO" only; its output betrays nothing.
inline const GPSReceiverFamily &quectelLike()
{
    // No identifyFrame is set, which leaves the query as the way to recognise this family.
    static const GPSReceiverFamily family = [] {
        GPSReceiverFamily f;
        f.type = GPSType::quectel;
        f.probeBaudRates = {115200, 460800};
        f.createProtocol = [] { return std::unique_ptr<GPSFamilyProtocol>(new ScriptedTextProtocol("$PQTMVERNO*58\r\n", "$PQTMVERNO,")); };
        return f;
    }();
    return family;
}

/// A family with rates but no protocol yet.
inline const GPSReceiverFamily &withoutProtocol()
{
    static const GPSReceiverFamily family = [] {
        GPSReceiverFamily f;
        f.type = GPSType::femto;
        f.probeBaudRates = {115200};
        return f;
    }();
    return family;
}

// A row with a type only: no rates, factory or signature.
inline const GPSReceiverFamily &passive()
{
    static const GPSReceiverFamily family = [] {
        GPSReceiverFamily f;
        f.type = GPSType::passive;
        return f;
    }();
    return family;
}

inline QList<const GPSReceiverFamily *> all()
{
    // The rows are function statics, so these pointers stay valid and equal between calls. The
    // family without a protocol comes before the other one that lists 115200.
    return {&ashtech(), &withoutProtocol(), &quectelLike(), &passive()};
}

} // namespace GPSTestFamilies

#include "GPSProtocolRuntime.h"
#include "GPSScriptedLink.h"

/// One runtime over a scripted link, with everything it reports collected.
struct GPSRuntimeHarness
{
    // The family's own factory is not used here, so a test that passes another family must also
    // pass the matching query and answer.
    explicit GPSRuntimeHarness(const GPSReceiverFamily &family = GPSTestFamilies::ashtech(), QByteArray query = "$PASHQ,RID\r\n",
                               QByteArray answer = "$PASHR,RID")
    {
        auto owned = std::make_unique<ScriptedTextProtocol>(std::move(query), std::move(answer));
        protocol = owned.get();
        // The link's io() is taken here, while canChangeRate still has its default, so clearing
        // that flag later does not remove setBaud from this runtime.
        runtime = std::make_unique<GPSProtocolRuntime>(family, std::move(owned), link.io(), observer());
    }

    GPSRuntimeObserver observer()
    {
        // Both callbacks capture this harness, so it must not be moved while the runtime lives.
        return GPSRuntimeObserver{[this](const GPSEventBatch &batch) {
                                      if (!batch.events.isEmpty()) {
                                          batches.append(batch);
                                      }
                                  },
                                  [this](const GPSConfigurationEvidence &record) { evidence.append(record); }};
    }

    GPSCommandChannel &channel() { return runtime->channel(); }

    int positions() const
    {
        int count = 0;
        for (const GPSEventBatch &batch : batches) {
            for (const GPSEvent &event : batch.events) {
                count += std::holds_alternative<GPSPositionEvent>(event) ? 1 : 0;
            }
        }
        return count;
    }

    GPSScriptedLink link;
    ScriptedTextProtocol *protocol = nullptr;
    QList<GPSConfigurationEvidence> evidence;
    QList<GPSEventBatch> batches;
    // Declared last so that it is destroyed first, while the link and the lists its callbacks use
    // still exist. It owns the object behind the protocol pointer.
    std::unique_ptr<GPSProtocolRuntime> runtime;
};
