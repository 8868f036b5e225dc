/*
 * Holds one pipeline session together with the objects it reports to, and keeps those reports in
 * lists and counters for a test to read. start() ends any earlier session, empties the record and
 * gives the new session pointers to the listener, activity and dumper inside the rig. The rig must
 * therefore outlive its session, which the destructor sees to by ending the session first.
 */
#pragma once

#include "PipelineDotDumper.h"
#include "PipelineSession.h"
#include "TeeBranchHead.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace VideoTestStreams {

// Records what a pipeline session tells its worker.
struct SessionListener : PipelineSession::Listener
{
    QList<PipelineSession::Failure> failures;
    int streamingStarts = 0;
    QList<bool> decoding;
    QStringList decoders;
    int decoderFailures = 0;
    QStringList started;
    QList<QPair<QString, QString>> finished;
    QStringList failed;

    // True once decoding was reported on at any time, even if a later report turned it off again.
    bool decoded() const { return decoding.contains(true); }

    void decodingChanged(bool value) override { decoding.append(value); }
    void decoderChanged(const QString &name) override { decoders.append(name); }
    void decoderFailing() override { ++decoderFailures; }
    void streamingStarted() override { ++streamingStarts; }
    void onSessionFailed(const PipelineSession::Failure &failure) override { failures.append(failure); }
    void onRecordingStarted(const QString &path) override { started.append(path); }
    void onRecordingFinished(const QString &path, const QString &error) override { finished.append({path, error}); }
    // Path "a.mp4" with error "disk full" is kept as "a.mp4:disk full"; the flag is not recorded.
    void onRecordingFailed(const QString &path, const QString &error, bool) override { failed.append(path + QLatin1Char(':') + error); }
};

// One pipeline session with what it reports to, as the receiver's worker would hold it.
struct SessionRig
{
    SessionListener listener;
    StreamActivity activity;
    PipelineDotDumper dumper;
    std::unique_ptr<PipelineSession> session;

    SessionRig() = default;
    SessionRig(const SessionRig &) = delete;
    SessionRig &operator=(const SessionRig &) = delete;
    ~SessionRig() { shutdown(); }

    // Makes a session for `uri` (named in messages as `redactedUri`, or as itself) and starts it.
    bool start(const QString &uri, const QString &redactedUri = QString(), bool lowLatency = false, qint32 jitterLatencyMs = 80)
    {
        // The old session has a pointer to this listener, so it goes before the record is emptied;
        // otherwise its last reports could land in the new session's record.
        shutdown();
        listener = SessionListener();
        session = std::make_unique<PipelineSession>(uri, redactedUri.isNull() ? uri : redactedUri, lowLatency, jitterLatencyMs, &listener, &activity,
                                                    &dumper);
        return session->start();
    }
    void shutdown()
    {
        if (session) {
            session->shutdown();
            session.reset();
        }
    }
};

} // namespace VideoTestStreams
