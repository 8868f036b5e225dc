/*
 * Replays a recorded log on a worker thread and hands its packets on as if they came in over a
 * link. The link posts its commands to the worker as queued calls, and the worker's signals come
 * back queued, so each side touches its own state in its own thread; only the connected flag is
 * read across. The worker keeps one record read ahead, and the time of that record decides whether
 * to go on batching, wait on a timer or stop. Connecting loads the file and starts playback at
 * once, while a seek leaves it paused.
 */
#include "LogReplayLink.h"
#include "LinkManager.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "Vehicle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(LogReplayLinkLog, "Comms.LogReplayLink")

namespace LogReplayLinkDetail {

// Milliseconds since the first call. Pacing uses only differences between two readings, so the
// arbitrary zero does not matter, and a change of the system clock cannot make a replay jump or
// stall.
qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid()) {
        clock.start();
    }
    return clock.elapsed();
}

} // namespace LogReplayLinkDetail

// ---------------------------------------------------------------------------------------------
// LogReplayConfiguration

LogReplayConfiguration::LogReplayConfiguration(const QString &name, QObject *parent)
    : LinkConfiguration(name, parent)
{
}

LogReplayConfiguration::LogReplayConfiguration(const LogReplayConfiguration *source, QObject *parent)
    : LinkConfiguration(source, parent)
{
    // A null source leaves the file name empty. The field is set directly because nothing can be
    // connected to filenameChanged while the object is still being built.
    if (source) {
        _logFilename = source->_logFilename;
    }
}

LogReplayConfiguration::~LogReplayConfiguration() = default;

void LogReplayConfiguration::setLogFilename(const QString &logFilename)
{
    if (logFilename != _logFilename) {
        _logFilename = logFilename;
        emit filenameChanged();
    }
}

// The type is checked before the base class copies anything, so a source of another type, or a
// null one, leaves this configuration wholly unchanged.
void LogReplayConfiguration::copyFrom(const LinkConfiguration *source)
{
    const auto *replay = qobject_cast<const LogReplayConfiguration *>(source);
    if (!replay) {
        qCWarning(LogReplayLinkLog) << "Invalid source configuration type";
        return;
    }
    LinkConfiguration::copyFrom(source);
    setLogFilename(replay->_logFilename);
}

void LogReplayConfiguration::loadSettings(QSettings &settings, const QString &root)
{
    settings.beginGroup(root);
    // A missing key yields an empty name. Going through the setter tells bound views about the
    // loaded value, but only if it differs.
    setLogFilename(settings.value(QStringLiteral("logFilename")).toString());
    settings.endGroup();
}

void LogReplayConfiguration::saveSettings(QSettings &settings, const QString &root) const
{
    settings.beginGroup(root);
    settings.setValue(QStringLiteral("logFilename"), _logFilename);
    settings.endGroup();
}

// ---------------------------------------------------------------------------------------------
// LogReplayWorker

LogReplayWorker::LogReplayWorker(const QString &fileName, QObject *parent)
    : QObject(parent)
    , _fileName(fileName)
{
}

LogReplayWorker::~LogReplayWorker()
{
    disconnectFromLog();
}

// Runs when the thread starts and again from connectToLog; the early return keeps the first timer.
// The timer is made here so that it belongs to the thread running the slots, since Qt does not let
// a timer be started or stopped from another thread.
void LogReplayWorker::setup()
{
    if (_pacingTimer) {
        return;
    }
    _pacingTimer = new QTimer(this);
    // Single shot, because each wait has its own length: _readNextLogEntry starts the timer again
    // for the next due packet.
    _pacingTimer->setSingleShot(true);
    _pacingTimer->setTimerType(Qt::PreciseTimer);
    (void) connect(_pacingTimer, &QTimer::timeout, this, &LogReplayWorker::_readNextLogEntry);
}

void LogReplayWorker::connectToLog()
{
    setup();
    if (_connected) {
        qCWarning(LogReplayLinkLog) << "Already connected";
        return;
    }
    if (!_loadLogFile()) {
        // A log that cannot be played ends the link, so it does not linger as a live link.
        emit disconnected();
        return;
    }
    // Must be set before play(), which does nothing on an unconnected worker, and before the
    // signal, so that isConnected() already agrees with it.
    _connected = true;
    emit connected();
    play();
}

bool LogReplayWorker::_loadLogFile()
{
    if (_reader.isOpen()) {
        _reader.close();
        emit errorOccurred(tr("Attempt to load new log while log being played"));
        return false;
    }
    QString error;
    if (!_reader.open(_fileName, error)) {
        emit errorOccurred(tr("Unable to open log file: '%1', error: %2").arg(_fileName, error));
        return false;
    }
    const quint64 first = _reader.timestampAt(0);
    // Also sets _trailingBytes, which is kept so that the end of the replay can report the
    // incomplete tail.
    const quint64 last = _reader.lastTimestamp(_trailingBytes);
    if (_trailingBytes && last != 0) {
        qCWarning(LogReplayLinkLog) << "Ignoring trailing bytes at end of log file which do not form a complete MAVLink message";
    } else if (last == 0) {
        qCWarning(LogReplayLinkLog) << "No complete MAVLink message found in log file";
    }
    // This also catches a log without a whole message: its last time is 0, and no unsigned first
    // time is below that. A log with a single record has equal times and is refused too. Past this
    // point _durationUs is above zero.
    if (first >= last) {
        _reader.close();
        emit errorOccurred(tr("The log file '%1' is corrupt or empty.").arg(_fileName));
        return false;
    }
    _firstTimestampUs = first;
    _durationUs = last - first;
    _nextPacketTimeUs = first;
    _position = 0;
    _havePending = _readPending();
    // Whole seconds, rounded down: a log of 75,900,000 µs is reported as 75.
    emit logFileStats(static_cast<uint32_t>(_durationUs / 1000000));
    return true;
}

// readRecord moves _position past the record it returns, so _position is one record ahead of the
// pending one. At the end the time of the last record stays in _nextPacketTimeUs, and the closing
// progress report relies on that to show the end of the log.
bool LogReplayWorker::_readPending()
{
    quint64 timestamp = 0;
    _havePending = _reader.readRecord(_position, timestamp, _pendingStart, _pendingLength);
    if (_havePending) {
        _nextPacketTimeUs = timestamp;
    }
    return _havePending;
}

double LogReplayWorker::_percentAt(quint64 timestampUs) const
{
    // Testing for an earlier time before subtracting keeps the unsigned difference from wrapping
    // to a huge value. Example: first time 1,000,000, duration 10,000,000 and time 3,500,000 give
    // 25 percent.
    if (_durationUs == 0 || timestampUs < _firstTimestampUs) {
        return 0.0;
    }
    return std::min(100.0, double(timestampUs - _firstTimestampUs) / double(_durationUs) * 100.0);
}

// Starts or resumes at the pending record. Wall time and log time are noted together as the origin
// from which due times are computed; keeping the old origin after a pause would make the paused
// time count as delay and send a burst of packets to catch up.
void LogReplayWorker::play()
{
    if (!_connected || !_pacingTimer) {
        return;
    }
    if (!_havePending) {
        // At the end: start again from the first record.
        _position = 0;
        (void) _readPending();
        if (!_havePending) {
            return;
        }
    }
    _playStartWallMs = LogReplayLinkDetail::monotonicMs();
    _playStartLogUs = _nextPacketTimeUs;
    _pacingTimer->start(1);
    emit playbackStarted();
}

// Keeps the pending record, so play() resumes with exactly the packet that was waiting. The signal
// goes out even if the timer is idle, because at the end of the log the single-shot timer has
// already fired.
void LogReplayWorker::_stopPlayback()
{
    if (_pacingTimer) {
        _pacingTimer->stop();
    }
    emit playbackPaused();
}

void LogReplayWorker::pause()
{
    _stopPlayback();
}

void LogReplayWorker::setPlaybackSpeed(double playbackSpeed)
{
    // Written as a negation so that NaN is refused along with zero and negative speeds. Infinity
    // passes and makes every log interval zero.
    if (!(playbackSpeed > 0.0)) {
        qCWarning(LogReplayLinkLog) << "Ignoring playback speed" << playbackSpeed;
        return;
    }
    _playbackSpeed = playbackSpeed;
    // The new speed must count only from here on. Example: 10 s into a replay at speed 1, a switch
    // to 2 with the old origin would make the 20 s mark of the log due at once, and ten seconds of
    // packets would go out in one burst.
    _playStartWallMs = LogReplayLinkDetail::monotonicMs();
    _playStartLogUs = _nextPacketTimeUs;
    // A paused replay stays paused; a running one is re-timed at once.
    if (_pacingTimer && _pacingTimer->isActive()) {
        _pacingTimer->start(1);
    }
}

// Runs when the timer fires and sends the pending packet without testing its time, then keeps
// adding packets to the batch until one is not yet due, the batch is full or the log ends. The due
// time is always computed from the origin and not from the previous packet, so late timers do not
// add up to a drift.
void LogReplayWorker::_readNextLogEntry()
{
    if (!_connected) {
        return;
    }
    QByteArray batch;
    // The size is tested after a packet is appended, so room for one more packet avoids a
    // reallocation.
    batch.reserve(maxBatchBytes + MAVLINK_MAX_PACKET_LEN);
    // Called after the next record has been read, so the progress it reports is that of the packet
    // to come, or of the last one at the end of the log.
    const auto flush = [this, &batch]() {
        if (!batch.isEmpty()) {
            emit dataReceived(batch);
            batch = QByteArray();
        }
        emit playbackPercentCompleteChanged(_percentAt(_nextPacketTimeUs));
    };

    qint64 now = LogReplayLinkDetail::monotonicMs();
    int sinceClockRead = 0;
    while (_havePending) {
        batch.append(_reader.data() + _pendingStart, _pendingLength);
        // The last packets are handed on before playback is reported as paused, so receivers get
        // the whole log first.
        if (!_readPending()) {
            flush();
            _stopPlayback();
            if (_trailingBytes) {
                emit errorOccurred(tr("The log file '%1' ends with an incomplete record: the replay stopped at the last whole message.")
                                       .arg(_fileName));
            }
            return;
        }
        // The clock is read once per 64 records to keep a dense run cheap. A slightly old reading
        // can only make the delay below look longer, never shorter.
        if (++sinceClockRead >= 64) {
            now = LogReplayLinkDetail::monotonicMs();
            sinceClockRead = 0;
        }
        // The signed casts let a record stamped earlier than the origin give a negative time,
        // which is due at once, instead of wrapping. Example: 250,000 µs after the origin at speed
        // 2 is 125 ms; with a start at 1000 ms and the clock at 1100 ms the delay is 25 ms.
        const double logMs = double(qint64(_nextPacketTimeUs) - qint64(_playStartLogUs)) / 1000.0 / _playbackSpeed;
        const double delay = double(_playStartWallMs) + std::trunc(logMs) - double(now);
        // A packet due in less than 3 ms is sent now, which groups close packets instead of
        // starting a timer for each.
        if (delay >= 3.0) {
            flush();
            // The inner minimum turns a time before the first record into zero seconds instead of
            // a wrapped value.
            emit currentLogTimeSecs(static_cast<uint32_t>((_nextPacketTimeUs - std::min(_nextPacketTimeUs, _firstTimestampUs)) / 1000000));
            // At a very low speed the delay can exceed what an int holds, and converting such a
            // double is undefined, so it is capped first.
            _pacingTimer->start(static_cast<int>(std::min(delay, double(std::numeric_limits<int>::max()))));
            return;
        }
        if (batch.size() >= maxBatchBytes) {
            // Due packets keep coming: hand this batch on and let queued requests (pause, seek,
            // stop) in before the next one.
            flush();
            // A zero timeout goes through the event loop, which is what lets the queued requests
            // run.
            _pacingTimer->start(0);
            return;
        }
    }
}

// Seeks by share of the log's duration, not of its bytes. A running replay is paused first and
// stays so until play() is called, which then sets a new time origin at the record found here.
void LogReplayWorker::movePlayhead(double percentComplete)
{
    if (!_connected) {
        return;
    }
    if (_pacingTimer && _pacingTimer->isActive()) {
        _stopPlayback();
    }
    // NaN is replaced first because clamp would pass it through, and converting it to an integer
    // below is undefined.
    const double fraction = std::clamp(std::isnan(percentComplete) ? 0.0 : percentComplete, 0.0, 100.0) / 100.0;
    // Example: first time 1,000,000, duration 60,000,000 and 25 percent give a target of
    // 16,000,000.
    const quint64 target = _firstTimestampUs + static_cast<quint64>(double(_durationUs) * fraction);

    // The first record at or after the target time: bisection over byte positions (records
    // are in time order), then a short walk.
    qint64 low = 0;
    qint64 high = _reader.size();
    // Throughout, the target record is not before the one found from low, and a search from high
    // finds nothing earlier than the target. In a file of 1,000,000 bytes about eight halvings
    // bring the range under 4096 bytes.
    while (high - low > 4096) {
        const qint64 middle = low + (high - low) / 2;
        const qint64 record = _reader.recordAtOrAfter(middle);
        // No record after the middle means that it lies beyond the last packet, so the search goes
        // on to the left.
        if (record < 0 || _reader.timestampAt(record) >= target) {
            high = middle;
        } else {
            // One byte past the record's start still lies before its packet, so a later search
            // from low can return this same early record; the walk below steps over it.
            low = record + 1;
        }
    }
    qint64 position = low == 0 ? 0 : _reader.recordAtOrAfter(low);
    if (position < 0) {
        emit errorOccurred(tr("Unable to seek to new position"));
        return;
    }
    _position = position;
    // Stops with the first record at or after the target left pending, ready for play(), or with
    // none pending at the end of the log.
    while (_readPending() && _nextPacketTimeUs < target) {
    }
    if (!_havePending) {
        // Past the last record: the next play starts over.
        _nextPacketTimeUs = _firstTimestampUs + _durationUs;
    }
    emit currentLogTimeSecs(static_cast<uint32_t>((_nextPacketTimeUs - _firstTimestampUs) / 1000000));
    emit playbackPercentCompleteChanged(_percentAt(_nextPacketTimeUs));
}

// Does nothing on a second call, so disconnected() is emitted once per connection. It sends no
// playbackPaused, so receivers must treat disconnected() as the end of playback too.
void LogReplayWorker::disconnectFromLog()
{
    if (!_connected) {
        qCDebug(LogReplayLinkLog) << "Already disconnected";
        return;
    }
    qCDebug(LogReplayLinkLog) << "Disconnecting from log";
    if (_pacingTimer) {
        _pacingTimer->stop();
    }
    _reader.close();
    // The pending offsets point into the data just closed, so they must not be used again.
    _havePending = false;
    _connected = false;
    emit disconnected();
}

// ---------------------------------------------------------------------------------------------
// LogReplayLink

LogReplayLink::LogReplayLink(const SharedLinkConfigurationPtr &config, QObject *parent)
    : LinkInterface(config, parent)
    , _replayConfig(std::static_pointer_cast<LogReplayConfiguration>(config))
    , _worker(new LogReplayWorker(_replayConfig->logFilename()))
    , _workerThread(new QThread(this))
{
    _workerThread->setObjectName(QStringLiteral("LogReplay_%1").arg(_replayConfig->name()));
    // Works only because the worker has no parent; Qt refuses to move an object that has one. The
    // worker is instead deleted when the thread finishes.
    _worker->moveToThread(_workerThread);

    (void) connect(_workerThread, &QThread::started, _worker, &LogReplayWorker::setup);
    (void) connect(_workerThread, &QThread::finished, _worker, &QObject::deleteLater);

    (void) connect(_worker, &LogReplayWorker::connected, this, &LogReplayLink::_onConnected, Qt::QueuedConnection);
    (void) connect(_worker, &LogReplayWorker::disconnected, this, &LogReplayLink::_onDisconnected, Qt::QueuedConnection);
    (void) connect(_worker, &LogReplayWorker::errorOccurred, this, &LogReplayLink::_onErrorOccurred, Qt::QueuedConnection);
    (void) connect(_worker, &LogReplayWorker::dataReceived, this, &LogReplayLink::_onDataReceived, Qt::QueuedConnection);
    (void) connect(_worker, &LogReplayWorker::playbackStarted, this, &LogReplayLink::_onPlaybackStarted, Qt::QueuedConnection);
    (void) connect(_worker, &LogReplayWorker::playbackPaused, this, &LogReplayLink::_onPlaybackPaused, Qt::QueuedConnection);
    (void) connect(_worker, &LogReplayWorker::logFileStats, this, &LogReplayLink::logFileStats, Qt::QueuedConnection);
    (void) connect(_worker, &LogReplayWorker::playbackPercentCompleteChanged, this, &LogReplayLink::playbackPercentCompleteChanged,
                   Qt::QueuedConnection);
    (void) connect(_worker, &LogReplayWorker::currentLogTimeSecs, this, &LogReplayLink::currentLogTimeSecs, Qt::QueuedConnection);

    // Started only after the connections above are made, so that the started signal reaches
    // setup().
    _workerThread->start(QThread::InheritPriority);
}

LogReplayLink::~LogReplayLink()
{
    // A queued disconnected() is no longer delivered to a link being destroyed, so the work of
    // _onDisconnected is done directly in this destructor.
    if (_worker && _worker->isConnected()) {
        QMetaObject::invokeMethod(_worker, "disconnectFromLog", Qt::QueuedConnection);
        _transportDisconnected();
    }
    // The worker never blocks its thread (packets are read from memory), so it stops on
    // request and is never terminated.
    _shutdownWorkerThread(_workerThread, LogReplayLinkLog(), false);
    // The thread's finished signal has scheduled the worker's deletion, so the pointer must not be
    // used from here on.
    _worker = nullptr;
    _suspendStation(false);
}

// Refuses while a vehicle is active. A true result means only that the request was queued; whether
// the log could be loaded is known later, from the worker's connected or disconnected signal.
bool LogReplayLink::_connect()
{
    const MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    if (vehicles && vehicles->activeVehicle()) {
        _onErrorOccurred(tr("You must close all connections prior to replaying a log."));
        return false;
    }
    _noteConnectRequested();
    return QMetaObject::invokeMethod(_worker, "connectToLog", Qt::QueuedConnection);
}

void LogReplayLink::disconnect()
{
    _noteDisconnectRequested();
    (void) QMetaObject::invokeMethod(_worker, "disconnectFromLog", Qt::QueuedConnection);
}

bool LogReplayLink::isConnected() const
{
    // Reads the worker's atomic flag from the caller's thread, so it can be true shortly before
    // _onConnected has run here.
    return _worker && _worker->isConnected();
}

// This and the three commands below only queue a request, which the worker handles in order
// between batches. Slots are called by name, so renaming one in the worker breaks the call at run
// time, not at compile time.
void LogReplayLink::play()
{
    (void) QMetaObject::invokeMethod(_worker, "play", Qt::QueuedConnection);
}

void LogReplayLink::pause()
{
    (void) QMetaObject::invokeMethod(_worker, "pause", Qt::QueuedConnection);
}

void LogReplayLink::movePlayhead(double percentComplete)
{
    (void) QMetaObject::invokeMethod(_worker, "movePlayhead", Qt::QueuedConnection, Q_ARG(double, percentComplete));
}

void LogReplayLink::setPlaybackSpeed(double playbackSpeed)
{
    (void) QMetaObject::invokeMethod(_worker, "setPlaybackSpeed", Qt::QueuedConnection, Q_ARG(double, playbackSpeed));
}

void LogReplayLink::_writeBytes(const QByteArray &bytes)
{
    // Nothing is ever sent on a replay.
    Q_UNUSED(bytes)
}

// The flag lets repeated reports through without effect, so each block is matched by one unblock
// however often playback is started, paused or ended.
void LogReplayLink::_suspendStation(bool suspend)
{
    if (suspend == _stationSuspended) {
        return;
    }
    _stationSuspended = suspend;
    if (LinkManager *manager = LinkManager::instance()) {
        if (suspend) {
            manager->blockConnections(this);
        } else {
            manager->unblockConnections(this);
        }
    }
    if (MAVLinkProtocol *protocol = MAVLinkProtocol::instance()) {
        protocol->setReplayLogSuspended(suspend);
    }
}

void LogReplayLink::_onConnected()
{
    _transportConnected(LogReplayLinkLog());
}

void LogReplayLink::_onDisconnected()
{
    // Needed here because a disconnect during playback arrives without a paused report.
    _suspendStation(false);
    _transportDisconnected();
}

// Only reports the error. An error that ends the link is followed by the worker's own disconnected
// signal.
void LogReplayLink::_onErrorOccurred(const QString &errorString)
{
    qCWarning(LogReplayLinkLog) << "Error:" << errorString;
    emit communicationError(tr("Log Replay Link Error"), tr("Link: %1, %2.").arg(_replayConfig->name(), errorString));
}

void LogReplayLink::_onDataReceived(const QByteArray &data)
{
    emit bytesReceived(this, data);
}

// Suspension waits for the worker's report and not for the play request, so a play() that the
// worker ignores leaves the station as it was.
void LogReplayLink::_onPlaybackStarted()
{
    _suspendStation(true);
    emit playbackStarted();
}

// Also reached at the end of the log and when a seek interrupts playback.
void LogReplayLink::_onPlaybackPaused()
{
    _suspendStation(false);
    emit playbackPaused();
}
