#pragma once

// Plays a telemetry log back as if it were a live link: the logged packets reach
// MAVLinkProtocol through bytesReceived, paced by the recorded timestamps and scaled by the
// playback speed (an infinite speed plays as fast as the station takes them). Playback can be
// paused, resumed, sped up and moved to any point. While it plays, automatic connections and
// telemetry logging are suspended; the link undoes both whenever it pauses, ends, disconnects
// or is destroyed. Nothing is ever sent on a replay link.

#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "TelemetryLogReader.h"

#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

class QThread;
class QTimer;

MOX_DECLARE_LOGGING_CATEGORY(LogReplayLinkLog)

class LogReplayConfiguration : public LinkConfiguration
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString filename READ logFilename WRITE setLogFilename NOTIFY filenameChanged)

public:
    explicit LogReplayConfiguration(const QString &name, QObject *parent = nullptr);
    explicit LogReplayConfiguration(const LogReplayConfiguration *source, QObject *parent = nullptr);
    ~LogReplayConfiguration() override;

    QString logFilename() const { return _logFilename; }
    void setLogFilename(const QString &logFilename);

    void copyFrom(const LinkConfiguration *source) override;
    LinkType type() const override { return TypeLogReplay; }
    void loadSettings(QSettings &settings, const QString &root) override;
    void saveSettings(QSettings &settings, const QString &root) const override;
    QString settingsURL() const override { return QStringLiteral("LogReplaySettings.qml"); }
    QString settingsTitle() const override { return tr("Log Replay Link Settings"); }

signals:
    void filenameChanged();

private:
    QString _logFilename;
};

class LogReplayWorker : public QObject
{
    Q_OBJECT

public:
    explicit LogReplayWorker(const QString &fileName, QObject *parent = nullptr);
    ~LogReplayWorker() override;

    bool isConnected() const { return _connected.load(); }

    /// Most bytes handed on in one dataReceived.
    static constexpr int maxBatchBytes = 64 * 1024;

public slots:
    void setup();
    void connectToLog();
    void disconnectFromLog();
    void play();
    void pause();
    void setPlaybackSpeed(double playbackSpeed);
    void movePlayhead(double percentComplete);

signals:
    void connected();
    void disconnected();
    void errorOccurred(const QString &errorString);
    void dataReceived(const QByteArray &data);
    void logFileStats(uint32_t logDurationSecs);
    void playbackStarted();
    void playbackPaused();
    void playbackPercentCompleteChanged(double percentComplete);
    void currentLogTimeSecs(uint32_t secs);

private slots:
    void _readNextLogEntry();

private:
    bool _loadLogFile();
    void _stopPlayback();
    /// Reads the record at _position into the pending record; false at the end.
    bool _readPending();
    double _percentAt(quint64 timestampUs) const;

    QString _fileName;
    TelemetryLogReader _reader;
    QTimer *_pacingTimer = nullptr;
    std::atomic<bool> _connected{false};
    qint64 _position = 0;            ///< start of the record after the pending one
    bool _havePending = false;       ///< a whole record waits to be sent
    qint64 _pendingStart = 0;
    int _pendingLength = 0;
    quint64 _nextPacketTimeUs = 0;
    quint64 _firstTimestampUs = 0;
    quint64 _durationUs = 0;
    double _playbackSpeed = 1.0;
    qint64 _playStartWallMs = 0;     ///< on the monotonic clock
    quint64 _playStartLogUs = 0;
    bool _trailingBytes = false;
};

class LogReplayLink : public LinkInterface
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit LogReplayLink(const SharedLinkConfigurationPtr &config, QObject *parent = nullptr);
    ~LogReplayLink() override;

    void disconnect() override;
    bool isConnected() const override;
    bool isLogReplay() const override { return true; }

    QThread *workerThread() const { return _workerThread; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void movePlayhead(double percentComplete);
    Q_INVOKABLE void setPlaybackSpeed(double playbackSpeed);

signals:
    void logFileStats(uint32_t logDurationSecs);
    void playbackStarted();
    void playbackPaused();
    void playbackPercentCompleteChanged(double percentComplete);
    void currentLogTimeSecs(uint32_t secs);

protected:
    bool _connect() override;

protected slots:
    void _writeBytes(const QByteArray &bytes) override;

private slots:
    void _onConnected();
    void _onDisconnected();
    void _onErrorOccurred(const QString &errorString);
    void _onDataReceived(const QByteArray &data);
    void _onPlaybackStarted();
    void _onPlaybackPaused();

private:
    /// Suspends (true) or resumes automatic connections and telemetry logging for this replay.
    void _suspendStation(bool suspend);

    std::shared_ptr<LogReplayConfiguration> _replayConfig;
    LogReplayWorker *_worker = nullptr;
    QThread *_workerThread = nullptr;
    bool _stationSuspended = false;
};
