/*
 * Takes correction frames from several kinds of source, keeps one source selected at a time and
 * passes only its frames on to the router and the optional UDP output. Sources register for a
 * handle and submit through it; the selector tracks how fresh each source is and decides which one
 * counts. Frames are forwarded at once, while state and figures are published by a delayed refresh
 * and a periodic tick. Settings arrive through setConfiguration, which starts or stops the UDP
 * input and output. After shutdown no frame is accepted and neither task is scheduled again.
 */
#include "GPSCorrectionManager.h"
#include "GPSUdpSenderRule.h"

#include "QtRuntimeScheduler.h"
#include "RTCMUdpInput.h"
#include "UdpForwarder.h"

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkInterface>

#include <cmath>
#include <utility>

MOX_LOGGING_CATEGORY(GPSCorrectionManagerLog, "GPS.Corrections.GPSCorrectionManager")

namespace {

// Also serves as the bounds check before a source number is used as an index into sourceSlots.
bool isSourceKind(int source)
{
    return (source >= GPSCorrectionSettings::LocalReceiver) && (source <= GPSCorrectionSettings::Udp);
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool GPSCorrectionSelector::isFresh(int source, qint64 nowMs) const
{
    if (!isSourceKind(source)) {
        return false;
    }
    const Slot &slot = sourceSlots[source];
    // A time of 0 means that no frame has arrived since the slot was cleared. The limit is
    // inclusive: a frame exactly kFreshMs old still counts.
    return slot.active && (slot.lastFrameMs > 0) && (slot.lastFrameMs <= nowMs) && ((nowMs - slot.lastFrameMs) <= kFreshMs);
}

bool GPSCorrectionSelector::isEligible(int source, qint64 nowMs) const
{
    // HighestPriority admits every fresh source; any other mode admits only the source with the
    // same number.
    return isFresh(source, nowMs) && ((mode == GPSCorrectionSettings::HighestPriority) || (mode == source));
}

// Lower source numbers have priority. A working selection gives way to a better source only after
// that source has stayed the best for kUpgradeHoldMs, while a selection that is no longer eligible
// is replaced at once.
void GPSCorrectionSelector::update(qint64 nowMs)
{
    int best = -1;
    for (int source = GPSCorrectionSettings::LocalReceiver; source <= GPSCorrectionSettings::Udp; ++source) {
        if (isEligible(source, nowMs)) {
            best = source;
            break;
        }
    }
    if ((selected > 0) && isEligible(selected, nowMs)) {
        if ((best >= 0) && (best < selected)) {
            // A newly seen better source starts the wait. If it turns up at 1000 ms, the switch
            // happens at the first update from 1000 + kUpgradeHoldMs on; a different best source
            // restarts the wait.
            if (candidate != best) {
                candidate = best;
                candidateSinceMs = nowMs;
                return;
            }
            if ((candidateSinceMs > 0) && (candidateSinceMs <= nowMs) && ((nowMs - candidateSinceMs) >= kUpgradeHoldMs)) {
                selected = candidate;
                candidate = -1;
            }
        } else {
            // The better source has gone, so its waiting time is forgotten and starts from zero if
            // it returns.
            candidate = -1;
        }
        return;
    }
    // No hold applies here because there is no working stream to protect; with nothing eligible
    // the selection becomes -1.
    selected = best;
    candidate = -1;
}

void GPSCorrectionSelector::clearSource(int source, qint64 nowMs)
{
    if (!isSourceKind(source)) {
        return;
    }
    sourceSlots[source] = Slot();
    // Choosing again at once lets another fresh source take over without waiting for its next
    // frame.
    update(nowMs);
}

void GPSCorrectionSelector::setMode(GPSCorrectionSettings::CorrectionSource newMode, qint64 nowMs)
{
    mode = newMode;
    // Forgetting the selection makes the update below choose directly, without the hold time for
    // upgrades.
    selected = -1;
    candidate = -1;
    update(nowMs);
}

// ---------------------------------------------------------------------------------------------

void ByteRateMeter::update()
{
    const qint64 now = _clockUs();
    const qint64 elapsed = std::max<qint64>(0, now - _windowStartUs);
    // The rate changes only when a window of at least one second closes; until then the previous
    // figure stands.
    if (elapsed < 1000000) {
        return;
    }
    // Dividing by the real elapsed time keeps late calls accurate: 3000 bytes in 1500000
    // microseconds give 2000 bytes per second.
    _bytesPerSecond = double(_windowBytes) / double(elapsed) * 1000000.0;
    _windowBytes = 0;
    _windowStartUs = now;
}

void ByteRateMeter::reset()
{
    _windowBytes = 0;
    _bytesPerSecond = 0;
    _windowStartUs = _clockUs();
}

// ---------------------------------------------------------------------------------------------

GPSCorrectionManager::SourceHandle::SourceHandle(GPSCorrectionManager *manager, int source, const QString &instanceId)
    : _manager(manager), _source(source), _instanceId(instanceId)
{
}

// Destroying the handle ends the registration and clears the slot of its source kind. The slot is
// found by kind, not by handle, so an old handle must be gone before the same kind is registered
// again.
GPSCorrectionManager::SourceHandle::~SourceHandle()
{
    if (_manager) {
        _manager->_unregister(_source);
    }
}

void GPSCorrectionManager::SourceHandle::submit(const QByteArray &frame, qint64 receivedAtMs, const QString &instanceId)
{
    if (_manager) {
        // An empty id falls back to the one given at registration; a source with several senders
        // can name one for each frame.
        _manager->_submitFrame(_source, instanceId.isEmpty() ? _instanceId : instanceId, frame, receivedAtMs);
    }
}

// ---------------------------------------------------------------------------------------------

GPSCorrectionManager::GPSCorrectionManager(QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _refreshTask(_scheduler, this)
    , _tickTask(_scheduler, this)
    , _meter([this]() { return _scheduler->nowUs(); })
    , _udpInput(new RTCMUdpInput(this, _scheduler))
    , _udpOutput(new UdpForwarder(this))
{
    qCDebug(GPSCorrectionManagerLog) << this;
    (void) connect(_udpInput, &RTCMUdpInput::frameReceived, this, [this](const QString &sender, const QByteArray &frame, qint64 receivedAtMs) {
        // Without a handle the UDP source is not registered and the frame is dropped. The sender
        // serves as the instance id, so two senders count as two competing streams.
        if (_udpInputHandle) {
            _udpInputHandle->submit(frame, receivedAtMs, sender);
        }
    });
    (void) connect(_udpInput, &RTCMUdpInput::sendersChanged, this, &GPSCorrectionManager::udpInputChanged);
    _updateState();
}

GPSCorrectionManager::~GPSCorrectionManager()
{
    qCDebug(GPSCorrectionManagerLog) << this;
    shutdown();
}

qint64 GPSCorrectionManager::_nowMs() const
{
    // The scheduler's clock also times the rate meter, and receive times passed to submit must be
    // on the same clock to pass the age check.
    return _scheduler->nowUs() / 1000;
}

// Clears the slot before activating it, so frames from an earlier registration cannot make the new
// one look fresh. A handle is returned even when the selector is closed or the kind is invalid;
// frames submitted through it are then refused.
std::unique_ptr<GPSCorrectionManager::SourceHandle> GPSCorrectionManager::registerSource(GPSCorrectionSettings::CorrectionSource source,
                                                                                         const QString &instanceId)
{
    if (!_selector.closed && isSourceKind(source)) {
        _selector.clearSource(source, _nowMs());
        _selector.sourceSlots[source].active = true;
    }
    _scheduleRefresh();
    return std::make_unique<SourceHandle>(this, source, instanceId);
}

void GPSCorrectionManager::_unregister(int source)
{
    _selector.clearSource(source, _nowMs());
    _scheduleRefresh();
}

// Checks a frame, settles which instance owns the slot, updates the selection and forwards the
// frame if its source is the selected one. Frames from other sources only keep their own slot
// fresh, ready for a takeover.
void GPSCorrectionManager::_submitFrame(int source, const QString &instanceId, const QByteArray &frame, qint64 receivedAtMs)
{
    const qint64 now = _nowMs();
    // Receive times that are unset, in the future or older than kFreshMs are refused, so a delayed
    // old frame cannot revive a silent source.
    const bool accepted = !_selector.closed && isSourceKind(source) && _selector.sourceSlots[source].active && (receivedAtMs > 0)
                          && (receivedAtMs <= now) && ((now - receivedAtMs) <= GPSCorrectionSelector::kFreshMs);
    if (accepted) {
        GPSCorrectionSelector::Slot &slot = _selector.sourceSlots[source];
        bool take = true;
        if (instanceId != slot.instanceId) {
            // Example: sender A holds the slot with a frame at 10000 ms. A frame from B at 12000
            // is dropped, and B gets the slot only once A's last frame is older than kFreshMs.
            // Mixing both would interleave two streams.
            if (_selector.isFresh(source, now)) {
                // Another stream of this kind holds the slot until it has been silent for 5 s.
                take = false;
            } else {
                if (source == GPSCorrectionSettings::Udp) {
                    qCWarning(GPSCorrectionManagerLog).noquote()
                        << "UDP corrections now taken from" << instanceId
                        << (slot.instanceId.isEmpty() ? QString() : QStringLiteral("(was %1)").arg(slot.instanceId));
                }
                slot.instanceId = instanceId;
            }
        }
        if (take) {
            // Taking the maximum keeps a frame delivered out of order from making the source look
            // older.
            slot.lastFrameMs = std::max(slot.lastFrameMs, receivedAtMs);
            // Must come before the test below, so that the first frame of a source that has just
            // become selected is itself forwarded.
            _selector.update(now);
            if (_selector.selected == source) {
                _meter.add(quint64(frame.size()));
                _meter.update();
                if (_router.send(frame) > 0) {
                    // Announced with the next refresh, not for every frame.
                    _vehicleBytesUnannounced = true;
                }
                if (_udpOutput->isConfigured()) {
                    _udpOutput->forward(frame);
                }
            }
        }
    }
    _scheduleRefresh();
}

void GPSCorrectionManager::_scheduleRefresh()
{
    // A pending refresh covers all changes made before it runs, so a burst of frames leads to one
    // state update.
    if (_shutDown || _refreshTask.isValid()) {
        return;
    }
    (void) _refreshTask.schedule(std::chrono::microseconds(kRefreshDelayUs), [this]() { _updateState(); });
}

void GPSCorrectionManager::_tick()
{
    // Tries again to open an enabled input that failed, once per tick. The change signal is sent
    // only when the error text differs, so a lasting failure does not notify the views every time.
    if (_configuration && _configuration->udpInputEnabled && !_udpInputError.isEmpty()) {
        const QString before = _udpInputError;
        _startUdpInput();
        if (_udpInputError != before) {
            emit udpInputChanged();
        }
    }
    // Closes the window even when no frames arrive, so the rate falls to zero for a silent stream.
    _meter.update();
    _updateState(true);
}

// Works out the state and stream, starts or stops the tick to suit, then emits signals. The
// members are stored before stateChanged is emitted, so receivers read the new values.
void GPSCorrectionManager::_updateState(bool announceFigures)
{
    const qint64 now = _nowMs();
    State state = State::Inactive;
    GPSCorrectionStream stream;
    const int selected = _selector.selected;
    // Freshness runs out with time alone, so a selection made at the last frame has to be tested
    // again here.
    if ((selected > 0) && _selector.isEligible(selected, now)) {
        stream.source = selected;
        stream.instanceId = _selector.sourceSlots[selected].instanceId;
        state = State::Fresh;
    } else {
        // Without a fresh stream the rate is set to zero at once, which also makes the figures due
        // below instead of leaving an old rate on show.
        _meter.reset();
        bool anyActive = false;
        for (const GPSCorrectionSelector::Slot &slot : _selector.sourceSlots) {
            anyActive = anyActive || slot.active;
        }
        // Waiting means that a source is registered or the UDP input is enabled, though nothing
        // usable is arriving.
        state = (anyActive || (_configuration && _configuration->udpInputEnabled)) ? State::Waiting : State::Inactive;
    }
    const quint64 rate = static_cast<quint64>(std::llround(_meter.bytesPerSecond()));
    const bool changed = (state != _state) || !(stream == _stream);
    _state = state;
    _stream = stream;
    // The tick ages the stream, measures its rate and retries a UDP input that could not open:
    // with no source, no stream and no UDP input there is nothing for it to do.
    const bool tickNeeded = !_shutDown && ((state != State::Inactive) || (_configuration && _configuration->udpInputEnabled));
    if (tickNeeded && !_tickTask.isValid()) {
        // On the whole second of the shared clock, with the NTRIP statistics' tick: the figures
        // of both reach the views in one frame.
        (void) _tickTask.scheduleOnPeriod(std::chrono::microseconds(kTickUs), [this]() { _tick(); });
    } else if (!tickNeeded && _tickTask.isValid()) {
        _tickTask.cancel();
    }
    if (changed) {
        emit stateChanged();
    }
    // The moving figures (rate, bytes written) are announced together once a second, at the
    // tick, and at once when the stream's state changed or the rate fell to zero: a view bound to
    // them is drawn again once a second, not for every refresh.
    const bool figuresDue = announceFigures || changed || ((rate == 0) && (_selectedBytesPerSecond != 0));
    if (!figuresDue) {
        return;
    }
    if (rate != _selectedBytesPerSecond) {
        _selectedBytesPerSecond = rate;
        emit selectedBytesPerSecondChanged();
    }
    // Reads and clears the flag in one step, so the bytes sent since the last announcement lead to
    // one signal.
    if (std::exchange(_vehicleBytesUnannounced, false)) {
        emit vehicleBytesSubmittedChanged();
    }
}

void GPSCorrectionManager::setConfiguration(const Configuration &configuration)
{
    // An unchanged configuration is ignored, which keeps a repeated call from restarting the UDP
    // input and interrupting its stream.
    if (_shutDown || (_configuration && (*_configuration == configuration))) {
        return;
    }
    // Empty on the first call, so the comparisons below then treat input and output as changed and
    // apply both.
    const std::optional<Configuration> old = _configuration;
    _configuration = configuration;

    // setMode drops the current selection, so it is called only when the source setting really
    // differs.
    if (!_selector.closed && (configuration.source != _selector.mode)) {
        _selector.setMode(configuration.source, _nowMs());
    }

    const bool inputChanged = !old || (old->udpInputEnabled != configuration.udpInputEnabled) || (old->udpInputPort != configuration.udpInputPort)
                              || (old->udpInputSender.trimmed() != configuration.udpInputSender.trimmed())
                              || (old->udpInputInterface.trimmed() != configuration.udpInputInterface.trimmed());
    bool inputSignal = false;
    if (inputChanged) {
        const QString previousError = _udpInputError;
        // Releasing the handle clears the UDP slot, so the old input's stream cannot stay selected
        // under the new settings.
        _udpInputHandle.reset();
        _udpInput->stop();
        _udpInputError.clear();
        if (configuration.udpInputEnabled) {
            _startUdpInput();
        }
        inputSignal = true;
    }
    bool outputSignal = false;
    // The output is applied again after an input change as well, because its loop check compares
    // the output port with the input port.
    if (inputChanged || !old || !(old->udpOutput == configuration.udpOutput)) {
        outputSignal = _applyUdpOutput();
    }
    // The state is brought up to date before the signals below, so their receivers do not read a
    // stream that has just ended.
    _updateState();
    if (inputSignal) {
        emit udpInputChanged();
    }
    if (outputSignal) {
        emit udpOutputChanged();
    }
}

// Needs a configuration to be set. Failure is left in _udpInputError, which _tick uses as its sign
// to try again; the warning is logged only when the text changes, so retries do not fill the log.
void GPSCorrectionManager::_startUdpInput()
{
    const GPSUdpSenderRule rule = GPSUdpSenderRule::parse(_configuration->udpInputSender, _configuration->udpInputInterface);
    if (!rule.isValid()) {
        const QString text = tr("UDP correction input not started: %1").arg(rule.errorString());
        if (text != _udpInputError) {
            qCWarning(GPSCorrectionManagerLog).noquote() << text;
        }
        _udpInputError = text;
        return;
    }
    _udpInput->setListenAddress(rule.listenAddress());
    _udpInput->setExpectedSender(rule.sender(), rule.senderPort());
    QString error;
    if (_udpInput->start(_configuration->udpInputPort, &error)) {
        _udpInputError.clear();
        // The old handle must go first: in a plain assignment the new source would be registered
        // before the old handle's destructor ran, and that destructor would clear the slot just
        // activated.
        _udpInputHandle.reset();
        _udpInputHandle = registerSource(GPSCorrectionSettings::Udp, QString());
        return;
    }
    const QString text = tr("Cannot listen on UDP port %1: %2").arg(_configuration->udpInputPort).arg(error);
    if (text != _udpInputError) {
        qCWarning(GPSCorrectionManagerLog).noquote() << "UDP correction input unavailable:" << text;
    }
    _udpInputError = text;
}

QString GPSCorrectionManager::udpInputStatus() const
{
    if (!_configuration || !_udpInput->isListening()) {
        return QString();
    }
    // Describes the port actually bound, as reported by the socket, together with the sender rule
    // from the configuration.
    return GPSUdpSenderRule::parse(_configuration->udpInputSender, _configuration->udpInputInterface).describe(_udpInput->localPort());
}

QString GPSCorrectionManager::udpInputSender() const
{
    return _udpInput->currentSender();
}

QString GPSCorrectionManager::udpInputRefusedSender() const
{
    return _udpInput->lastRefusedSender();
}

// Tells whether packets sent to the address could come back to this computer, which covers
// multicast and broadcast as well as its own addresses. Text that is not an IP address gives
// false, since no name lookup is made.
bool GPSCorrectionManager::_pointsAtThisComputer(const QString &address) const
{
    const QHostAddress host(address);
    if (host.isNull()) {
        return false;
    }
    if (host.isLoopback() || host.isBroadcast() || host.isMulticast()
        || host.isEqual(QHostAddress::AnyIPv4, QHostAddress::TolerantConversion)
        || host.isEqual(QHostAddress::AnyIPv6, QHostAddress::TolerantConversion)) {
        return true;
    }
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            // Tolerant conversion treats an IPv4 address and its IPv4-mapped IPv6 form as equal.
            // The broadcast test covers each subnet's own broadcast address, which isBroadcast()
            // above does not recognise.
            if (host.isEqual(entry.ip(), QHostAddress::TolerantConversion)
                || (!entry.broadcast().isNull() && host.isEqual(entry.broadcast(), QHostAddress::TolerantConversion))) {
                return true;
            }
        }
    }
    return false;
}

// Clears the output and sets it up again from the configuration, returning whether the error text
// changed. A disabled output leaves no error.
bool GPSCorrectionManager::_applyUdpOutput()
{
    _udpOutput->clear();
    QString error;
    const Configuration::UdpOutput &output = _configuration->udpOutput;
    if (output.enabled) {
        const QString address = output.address.trimmed();
        // Forwarding to the port this computer listens on would feed each frame back in as a new
        // UDP correction. All three conditions are needed: the same port on another computer is
        // fine.
        if (_configuration->udpInputEnabled && (output.port == _configuration->udpInputPort) && _pointsAtThisComputer(address)) {
            qCWarning(GPSCorrectionManagerLog) << "Not forwarding corrections to this host's own UDP input port" << output.port;
            error = tr("Not forwarding to %1 port %2: this computer's UDP input receives on that port.").arg(address).arg(output.port);
        } else if (!_udpOutput->configure(address, output.port)) {
            error = tr("Enter an IP address and a port for UDP output.");
        }
    }
    const bool changed = (error != _udpOutputError);
    _udpOutputError = error;
    return changed;
}

// Can be called more than once; the destructor calls it too, after which the early return makes it
// do nothing.
void GPSCorrectionManager::shutdown()
{
    if (_shutDown) {
        return;
    }
    // Set before the handle is released below, because unregistering asks for a refresh and the
    // flag stops it from being scheduled.
    _shutDown = true;
    _tickTask.cancel();
    _refreshTask.cancel();
    _router.setOutputsProvider(nullptr);
    _udpOutput->clear();
    _udpInputHandle.reset();
    // From here on registerSource activates nothing and _submitFrame refuses frames, so handles
    // still held by sources do no harm.
    _selector.closed = true;
    _selector.sourceSlots = {};
    _selector.selected = -1;
    _selector.candidate = -1;
    _udpInput->stop();
}

QString GPSCorrectionManager::sourceName(int source) const
{
    switch (source) {
    case GPSCorrectionSettings::LocalReceiver:
        return tr("Local base station");
    case GPSCorrectionSettings::Ntrip:
        return tr("NTRIP");
    case GPSCorrectionSettings::Udp:
        return tr("UDP");
    default:
        return tr("Unclassified");
    }
}
