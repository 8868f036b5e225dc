#pragma once

// One family protocol in a real protocol runtime over a scripted link, with everything it
// reports collected: the transcript runner that every family's tests share.

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <memory>
#include <variant>

#include "GPSProtocolRuntime.h"
#include "GPSReceiverTypes.h"
#include "GPSScriptedLink.h"

/// The station's own table row of a family.
inline const GPSReceiverFamily &gpsFamilyOf(GPSType type)
{
    for (const GPSReceiverFamily &family : GPSTypes::kFamilies) {
        if (family.type == type) {
            return family;
        }
    }
    Q_UNREACHABLE();
}

template<typename Protocol>
struct GPSProtocolHarness
{
    GPSProtocolHarness(const GPSReceiverFamily &family, std::unique_ptr<Protocol> owned)
    {
        protocol = owned.get();
        runtime = std::make_unique<GPSProtocolRuntime>(family, std::move(owned), link.io(),
                                                       GPSRuntimeObserver{[this](const GPSEventBatch &batch) {
                                                                              if (!batch.events.isEmpty()) {
                                                                                  batches.append(batch);
                                                                              }
                                                                          },
                                                                          [this](const GPSConfigurationEvidence &record) {
                                                                              evidence.append(record);
                                                                          }});
    }

    GPSCommandChannel &channel() { return runtime->channel(); }
    GPSEventSink &sink() { return runtime->sink(); }

    /// Feeds bytes as if received now, with decoding on.
    quint32 feed(const QByteArray &bytes) { return runtime->feed(bytes); }

    template<typename T>
    QList<T> events() const
    {
        QList<T> found;
        for (const GPSEventBatch &batch : batches) {
            for (const GPSEvent &event : batch.events) {
                if (const T *typed = std::get_if<T>(&event)) {
                    found.append(*typed);
                }
            }
        }
        return found;
    }

    /// Every line written, in order, without its line ending.
    QList<QByteArray> writtenLines() const
    {
        QList<QByteArray> lines;
        for (const QByteArray &write : link.writes) {
            for (const QByteArray &line : write.split('\n')) {
                if (!line.trimmed().isEmpty()) {
                    lines.append(line.trimmed());
                }
            }
        }
        return lines;
    }

    GPSScriptedLink link;
    Protocol *protocol = nullptr;
    QList<GPSConfigurationEvidence> evidence;
    QList<GPSEventBatch> batches;
    std::unique_ptr<GPSProtocolRuntime> runtime;
};

/// One exchange of a receiver transcript: the command the protocol must write next, and what
/// the receiver answers.
struct GPSTranscriptStep
{
    enum class Fault : quint8 {
        None = 0,
        NoReply = 1, ///< the receiver stays silent
    };

    QByteArray command;        ///< the written bytes must start with it
    QList<QByteArray> replies; ///< complete lines sent back (a NAK, a wrong echo, a stale receipt ...)
    qint64 delayUs = 5'000;
    Fault fault = Fault::None;
    int writes = 1;            ///< consecutive writes the step answers alike (retries)
    quint32 baud = 0;          ///< the rate the receiver listens and answers at; 0: any
};

/// Replays a receiver transcript on a scripted link: every write must be the next step's
/// command; its replies arrive on the fake clock. What did not go as written is kept in
/// `problems`.
class GPSTranscriptRunner
{
public:
    GPSTranscriptRunner(GPSScriptedLink &link, QList<GPSTranscriptStep> steps) : _link(link), _steps(std::move(steps))
    {
        _link.afterWrite = [this](const QByteArray &bytes) { _onWrite(bytes); };
    }

    void append(const GPSTranscriptStep &step) { _steps.append(step); }
    void append(const QList<GPSTranscriptStep> &steps) { _steps.append(steps); }

    /// Every step was reached in order and nothing else was written.
    bool complete() const { return problems.isEmpty() && (_position == _steps.size() - 1); }
    QString report() const
    {
        QStringList lines = problems;
        if (_position + 1 < _steps.size()) {
            lines.append(QStringLiteral("stopped at step %1 of %2 (%3)")
                             .arg(_position + 1)
                             .arg(_steps.size())
                             .arg(QString::fromLatin1(_position >= 0 && _position < _steps.size() ? _steps[_position].command : QByteArray())));
        }
        return lines.join(QLatin1Char('\n'));
    }

    QStringList problems;

private:
    bool _matches(int index, const QByteArray &bytes) const
    {
        return index >= 0 && index < _steps.size() && bytes.startsWith(_steps[index].command);
    }

    void _onWrite(const QByteArray &bytes)
    {
        if (_position >= 0 && _answered < _steps[_position].writes && _matches(_position, bytes)) {
            ++_answered;
        } else if (_matches(_position + 1, bytes) && (_position < 0 || _answered >= 1)) {
            ++_position;
            _answered = 1;
        } else {
            problems.append(QStringLiteral("unexpected write %1").arg(QString::fromLatin1(bytes.trimmed())));
            return;
        }
        const GPSTranscriptStep &step = _steps[_position];
        if (step.fault == GPSTranscriptStep::Fault::NoReply || (step.baud != 0 && step.baud != _link.baud)) {
            return;
        }
        QByteArray reply;
        for (const QByteArray &line : step.replies) {
            reply += line;
        }
        if (!reply.isEmpty()) {
            _link.arrive(step.delayUs, reply, step.baud);
        }
    }

    GPSScriptedLink &_link;
    QList<GPSTranscriptStep> _steps;
    int _position = -1;
    int _answered = 0;
};
