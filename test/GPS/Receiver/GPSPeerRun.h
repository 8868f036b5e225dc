/*
 * Lets a test run a whole session and then look at it from both sides: SignalLog holds what the
 * worker emitted, peerEntries reads what the script logged, and gpsdecodeRtcm gives an outside
 * reading of RTCM bytes. BaseStationRun owns the processes, the worker and the temporary
 * directory, and start must have returned true before its worker and log are used. Signals reach
 * the log as queued calls, so the test has to run its event loop before it reads entries.
 */
#pragma once

// A receiver session end to end: a socat pty pair, a scripted receiver in Python on its receiver
// end, and a GPSReceiverWorker on its station end whose signals are recorded in arrival order.

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

#include "GPSReceiverWorker.h"
#include "GPSTestReceiver.h"
#include "SerialGPSTransport.h"

namespace GPSTestReceiver {

constexpr const char *kPython = "/usr/bin/python3"; // the interpreter python3-gps and python3-crcmod belong to

/// gpsdecode's reading of RTCM 3 bytes: one JSON object per frame it decoded.
inline QList<QJsonObject> gpsdecodeRtcm(const QByteArray &bytes)
{
    // Stays empty when gpsdecode is missing, does not start or does not finish in time, so a
    // caller cannot tell those cases from input without frames.
    QList<QJsonObject> frames;
    const QString gpsdecode = QStandardPaths::findExecutable(QStringLiteral("gpsdecode"));
    if (gpsdecode.isEmpty()) {
        return frames;
    }
    QProcess decoder;
    decoder.start(gpsdecode, {QStringLiteral("-j")});
    if (!decoder.waitForStarted(10000)) {
        return frames;
    }
    decoder.write(bytes);
    // gpsdecode reads until end of input; with the channel left open it would not exit and the
    // wait below would time out.
    decoder.closeWriteChannel();
    if (!decoder.waitForFinished(30000)) {
        return frames;
    }
    for (const QByteArray &line : decoder.readAllStandardOutput().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("class")).toString() == QStringLiteral("RTCM3")) {
            frames.append(object);
        }
    }
    return frames;
}

/// A scripted receiver in this directory.
inline QString peerScript(const QString &name)
{
    const QString root = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
    if (!root.isEmpty()) {
        return root + QStringLiteral("/test/GPS/Receiver/") + name;
    }
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(name);
}

/// Every signal of one worker in arrival order, as (name, arguments).
struct SignalLog
{
    explicit SignalLog(GPSReceiverWorker *worker)
    {
        _record(worker, &GPSReceiverWorker::positionUpdated, "position");
        _record(worker, &GPSReceiverWorker::satelliteInfoUpdated, "satellites");
        _record(worker, &GPSReceiverWorker::rtcmDataReceived, "rtcm");
        _record(worker, &GPSReceiverWorker::surveyInStatusUpdated, "survey");
        _record(worker, &GPSReceiverWorker::connectionError, "error");
        _record(worker, &GPSReceiverWorker::receiverDetected, "detected");
        _record(worker, &GPSReceiverWorker::inputProblem, "problem");
        _record(worker, &GPSReceiverWorker::receiverReady, "ready");
        _record(worker, &GPSReceiverWorker::finished, "finished");
    }

    QList<QVariantList> of(const QString &name) const
    {
        QList<QVariantList> found;
        for (const auto &entry : entries) {
            if (entry.first == name) {
                found.append(entry.second);
            }
        }
        return found;
    }
    // Gives a position among all recorded signals, not just those of this name, so two results can
    // be compared to see which signal came first. An empty match accepts any arguments; -1 means
    // nothing was found.
    int indexOfFirst(const QString &name, const std::function<bool(const QVariantList &)> &match = {}) const
    {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].first == name && (!match || match(entries[i].second))) {
                return i;
            }
        }
        return -1;
    }

    QList<std::pair<QString, QVariantList>> entries;

private:
    template<typename Signal>
    void _record(GPSReceiverWorker *worker, Signal signal, const QString &name)
    {
        // The queued connection runs the lambda in the thread _context lives in, so the worker's
        // thread never touches entries and no lock is needed.
        QObject::connect(worker, signal, &_context,
                         [this, name](auto... args) { entries.append({name, QVariantList{QVariant::fromValue(args)...}}); }, Qt::QueuedConnection);
    }
    // Declared after entries and so destroyed before it, which cuts the connections while the list
    // they append to still exists.
    QObject _context;
};

/// The pty pair, the Python peer on its receiver end and a worker on its station end.
struct BaseStationRun
{
    BaseStationRun(QString script, GPSType type, QStringList peerArgs = {})
        : peerArgs(std::move(peerArgs)), _script(std::move(script)), _type(type)
    {
    }

    // The pty comes first because its two paths are arguments to the peer. True means only that
    // everything was launched, not that the worker has connected. After false, worker and log are
    // still null.
    bool start(GPSSessionConfig config)
    {
        if (!pty.start()) {
            return false;
        }
        logPath = _dir.filePath(QStringLiteral("peer.jsonl"));
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(QString::fromLatin1(kPython), QStringList{peerScript(_script), QStringLiteral("--receiver"), pty.receiver, QStringLiteral("--station"),
                                                             pty.station, QStringLiteral("--log"), logPath}
                                                     + peerArgs);
        if (!peer.waitForStarted(5000)) {
            return false;
        }
        const QString port = pty.station;
        // The factory captures its own copy of port, since it may be called after this function
        // has returned.
        worker = std::make_unique<GPSReceiverWorker>(
            [port](GPSCancelToken token) { return std::make_unique<SerialGPSTransport>(port, 3000, std::move(token)); }, _type,
            std::move(config));
        // Must be connected before the worker starts, or its first signals could be lost.
        log = std::make_unique<SignalLog>(worker.get());
        worker->start();
        return true;
    }

    ~BaseStationRun()
    {
        // The worker is null if start failed or was not called. It is stopped while the peer still
        // runs, and the peer is waited for after the kill so that it is gone before _dir deletes
        // the directory with its log.
        if (worker) {
            worker->stop();
            worker->wait(5000);
        }
        peer.kill();
        peer.waitForFinished(3000);
    }

    QString filePath(const QString &name) const { return _dir.filePath(name); }

    /// The peer's log, one object a line.
    QList<QJsonObject> peerEntries() const
    {
        // Reads the whole file again on each call, so it can be polled during a run. A last line
        // that is only half written does not parse and is left out until a later call. Before
        // start the path is empty, the open fails and the list is empty.
        QList<QJsonObject> entries;
        QFile file(logPath);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                const QJsonObject entry = QJsonDocument::fromJson(line).object();
                if (!entry.isEmpty()) {
                    entries.append(entry);
                }
            }
        }
        return entries;
    }

    ReceiverPty pty;
    QProcess peer;
    QString logPath;
    std::unique_ptr<GPSReceiverWorker> worker;
    std::unique_ptr<SignalLog> log;
    QStringList peerArgs; ///< more arguments for the peer, given before start

private:
    QString _script;
    GPSType _type;
    QTemporaryDir _dir;
};

} // namespace GPSTestReceiver
