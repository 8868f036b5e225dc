/*
 * Keeps the receiver connected without the operator, making at most one attempt per polling tick.
 * An armed policy polls the saved endpoint; otherwise the USB scan runs if a configured base on
 * serial has no device chosen. A failed attempt or lost session sets one due time shared by both
 * paths, and receiverReady() clears it and restarts the growing delays. sessionEnded() judges by
 * the mode and armed flag these steps leave behind, so they must be current before a session ends.
 * The configuration is held by reference: its owner must outlive the policy, and edits take effect
 * at the next call.
 */
#include "GPSReceiverConnectionPolicy.h"

#include <QtCore/QCoreApplication>

#include "GPSReceiverConnector.h"
#include "RuntimeScheduler.h"
#include "SteadyClock.h"

MOX_LOGGING_CATEGORY(GPSReceiverConnectionPolicyLog, "GPS.Receiver.GPSReceiverConnectionPolicy")

namespace {

QString policyText(const char *text)
{
    // The class is not a QObject and has no tr() of its own, so its texts name their translation
    // context here.
    return QCoreApplication::translate("GPSReceiverConnectionPolicy", text);
}

bool validPort(quint32 port)
{
    // Checked on the 32-bit setting, before the cast to quint16 could wrap it: 65537 would
    // otherwise pass as port 1.
    return (port >= 1) && (port <= 65535);
}

} // namespace

GPSReceiverConnectionPolicy::GPSReceiverConnectionPolicy(GPSReceiverConnector *connector, const GPSReceiverConfiguration &configuration,
                                                         RuntimeScheduler *scheduler)
    : _connector(connector)
    , _configuration(configuration)
    , _scheduler(scheduler)
{
}

qint64 GPSReceiverConnectionPolicy::_nowUs() const
{
    // Due times are compared with later readings, so they must all come from the same clock.
    return _scheduler ? _scheduler->nowUs() : steadyClockNowUs();
}

void GPSReceiverConnectionPolicy::_setError(const QString &message)
{
    _connector->setErrorMessage(message);
}

std::optional<GPSTypes::GPSType> GPSReceiverConnectionPolicy::familyForManufacturer(int manufacturer)
{
    if (manufacturer == 0) {
        return GPSTypes::GPSType::automatic;
    }
    for (const GPSReceiverTraits &traits : GPSTypes::receiverTraits()) {
        // Passive and automatic are not makes of receiver, so their rows must not answer for a
        // manufacturer value. An unknown value gives no family, and callers then refuse to
        // connect.
        if ((traits.manufacturerSetting == manufacturer) && (traits.type != GPSTypes::GPSType::passive)
            && (traits.type != GPSTypes::GPSType::automatic)) {
            return traits.type;
        }
    }
    return std::nullopt;
}

std::optional<GPSTypes::GPSType> GPSReceiverConnectionPolicy::familyFor(const GPSReceiverConfiguration &configuration)
{
    if (configuration.role == RTKSettings::Passive) {
        return GPSTypes::GPSType::passive;
    }
    return familyForManufacturer(configuration.manufacturer);
}

bool GPSReceiverConnectionPolicy::savedEndpointComplete(const GPSReceiverConfiguration &configuration)
{
    switch (configuration.effectiveConnectionType()) {
    case RTKSettings::Tcp:
        // This only decides whether start-up tries at all. Port 70000 counts as complete here, and
        // connectSaved() then rejects it with a message.
        return !configuration.tcpHost.trimmed().isEmpty() && (configuration.tcpPort != 0);
    case RTKSettings::Udp:
        return configuration.role != RTKSettings::ConfiguredBase;
    case RTKSettings::Serial:
    default:
        return !configuration.serialDevice.trimmed().isEmpty();
    }
}

bool GPSReceiverConnectionPolicy::connectSaved(bool allowPersistent)
{
    const std::optional<GPSTypes::GPSType> family = familyFor(_configuration);
    if (!family) {
        _setError(policyText("Select a receiver type before connecting."));
        return false;
    }

    switch (_configuration.effectiveConnectionType()) {
    case RTKSettings::Tcp: {
        const QString host = _configuration.tcpHost.trimmed();
        if (host.isEmpty() || !validPort(_configuration.tcpPort)) {
            _setError(policyText("Enter the receiver's TCP host and port."));
            return false;
        }
        return _connector->connectTcp(host, static_cast<quint16>(_configuration.tcpPort), *family, allowPersistent);
    }
    case RTKSettings::Udp:
        if (_configuration.role == RTKSettings::ConfiguredBase) {
            _setError(policyText("A configured base needs a serial or TCP connection. UDP only receives data."));
            return false;
        }
        if (!validPort(_configuration.udpPort)) {
            _setError(policyText("Enter the UDP port that receives the data."));
            return false;
        }
        {
            const GPSUdpSenderRule rule = GPSUdpSenderRule::parse(_configuration.udpSender, _configuration.udpInterface);
            if (!rule.isValid()) {
                _setError(rule.errorString());
                return false;
            }
            return _connector->connectUdp(static_cast<quint16>(_configuration.udpPort), rule, *family);
        }
    case RTKSettings::Serial:
    default:
        break;
    }

    const QString device = _configuration.serialDevice.trimmed();
    if (!_connector->isSerialDeviceUsable(device)) {
        _setError(policyText("Select an available serial device that is not a bootloader."));
        return false;
    }
    const quint32 baud = _configuration.serialBaudRate;
    // Rate 0 leaves the rate to detection, which passive input does not get, so there it must be
    // given.
    const bool baudValid = ((baud == 0) && (*family != GPSTypes::GPSType::passive))
                           || ((baud >= GPSReceiverConfig::kMinBaudRate) && (baud <= GPSReceiverConfig::kMaxBaudRate));
    if (!baudValid) {
        _setError(QCoreApplication::translate("GPSReceiverConfig", "Select a valid serial baud rate; passive input requires an explicit rate"));
        return false;
    }
    // Reserved after the other checks, so a rejected configuration never holds the port. Ownership
    // then moves into connectSerial().
    SerialPortManager::ReservationPtr reservation = _connector->reserveSerialPort(device);
    if (!reservation) {
        _setError(policyText("The selected serial device is already in use."));
        return false;
    }
    return _connector->connectSerial(device, *family, baud, allowPersistent, std::move(reservation));
}

void GPSReceiverConnectionPolicy::tick()
{
    if (!_configuration.autoConnect || _suspended || _connector->hasReceiver()) {
        return;
    }
    // Consumed by the first tick that gets past the guard above, even when the endpoint is
    // incomplete. Completing the settings later therefore does not trigger a start-up connection.
    const bool startup = std::exchange(_startupPending, false);
    if (startup && savedEndpointComplete(_configuration)) {
        _mode = Mode::Saved;
        _armed = true;
    }
    if (_armed) {
        pollSaved();
    } else if (detectionApplies()) {
        pollDetected();
    }
}

void GPSReceiverConnectionPolicy::pollSaved()
{
    bool deviceReturned = false;
    const RTKSettings::ConnectionType type = _configuration.effectiveConnectionType();
    if ((type != RTKSettings::Tcp) && (type != RTKSettings::Udp)) {
        const QString device = _configuration.serialDevice.trimmed();
        if (!_connector->isSerialDeviceUsable(device)) {
            // The message is set once per absence, not on every tick.
            if (!_waitingForDevice) {
                _waitingForDevice = true;
                _setError(policyText("Waiting for the receiver on %1.").arg(device));
            }
            return;
        }
        deviceReturned = std::exchange(_waitingForDevice, false);
    }

    // A device that has just come back skips the remaining delay. With 20 seconds left to wait,
    // plugging it in connects on the next tick.
    if (!deviceReturned && _retryDueUs && (*_retryDueUs > _nowUs())) {
        return;
    }
    _retryDueUs.reset();
    // Automatic attempts pass false, so they cannot save to the receiver's flash.
    if (!connectSaved(false)) {
        _scheduleRetry();
    }
}

bool GPSReceiverConnectionPolicy::detectionApplies() const
{
    const RTKSettings::ConnectionType type = _configuration.effectiveConnectionType();
    return _configuration.autoConnect && !_suspended && (_configuration.role == RTKSettings::ConfiguredBase) && (type != RTKSettings::Tcp)
           && (type != RTKSettings::Udp) && _configuration.serialDevice.trimmed().isEmpty();
}

void GPSReceiverConnectionPolicy::pollDetected()
{
    if (_mode == Mode::Detected) {
        if (_connector->isSerialDeviceUsable(_detectedDevice)) {
            if (_retryDueUs && (*_retryDueUs > _nowUs())) {
                return;
            }
            connectDetected(_detectedDevice);
            return;
        }
        // The detected port is gone: forget it and its delays, then go on to a fresh scan in this
        // same tick.
        _mode = Mode::None;
        _cancelRetries();
    }

    const QStringList ports = _connector->rtkSerialPorts();
    // A port that vanishes loses its waiting time, so replugging it starts the full delay again.
    for (auto it = _candidates.begin(); it != _candidates.end();) {
        if (!ports.contains(it->first)) {
            it = _candidates.erase(it);
        } else {
            ++it;
        }
    }
    const qint64 now = _nowUs();
    for (const QString &port : ports) {
        // try_emplace() keeps the due time of a port already known. A port first seen at 10 s
        // becomes due at 16 s and is tried on the first tick from then on.
        const auto [entry, added] = _candidates.try_emplace(port, now + kDetectionDelayUs);
        if (!added && (entry->second <= now)) {
            connectDetected(port);
            // Leave at once: connectDetected() may have cleared _candidates, which invalidates
            // entry.
            return;
        }
    }
}

void GPSReceiverConnectionPolicy::connectDetected(const QString &device)
{
    SerialPortManager::ReservationPtr reservation = _connector->reserveSerialPort(device);
    if (!reservation) {
        // A taken port changes no state and adds no delay, so the next tick simply tries again.
        return;
    }
    _mode = Mode::Detected;
    // On a retry device refers to _detectedDevice itself, so clearing the member before this point
    // would empty both.
    _detectedDevice = device;
    _candidates.clear();
    _retryDueUs.reset();

    const std::optional<GPSTypes::GPSType> family = familyForManufacturer(_configuration.manufacturer);
    if (!family) {
        _setError(policyText("Select a receiver type before connecting."));
        _scheduleRetry();
        return;
    }
    if (!_connector->connectSerial(device, *family, 0, false, std::move(reservation))) {
        _scheduleRetry();
    }
}

void GPSReceiverConnectionPolicy::_scheduleRetry()
{
    const qint64 delayMs = _backoff.next();
    qCDebug(GPSReceiverConnectionPolicyLog) << "Retrying the receiver connection in" << delayMs << "ms";
    // The delay is in milliseconds and the clock in microseconds: 1000 ms becomes 1,000,000.
    _retryDueUs = _nowUs() + (delayMs * 1000);
}

void GPSReceiverConnectionPolicy::_cancelRetries()
{
    if (_armed) {
        qCDebug(GPSReceiverConnectionPolicyLog) << "Automatic reconnect cancelled";
    }
    // Tested before the flags below are reset. An error is cleared only if retries were active and
    // no receiver is present, so unrelated messages survive.
    if ((_armed || _retryDueUs) && !_connector->hasReceiver()) {
        _setError(QString());
    }
    _armed = false;
    _waitingForDevice = false;
    _retryDueUs.reset();
    _detectedDevice.clear();
    _candidates.clear();
    _backoff.reset();
}

void GPSReceiverConnectionPolicy::receiverReady()
{
    // Only the saved endpoint is armed. Arming a detected receiver would send tick() to
    // pollSaved(), which has no device to open.
    if ((_mode == Mode::Saved) && _configuration.autoConnect) {
        if (!_armed) {
            qCDebug(GPSReceiverConnectionPolicyLog) << "Automatic reconnect armed for the saved receiver";
        }
        _armed = true;
    }
    _waitingForDevice = false;
    _retryDueUs.reset();
    _backoff.reset();
}

GPSReceiverConnectionPolicy::Verdict GPSReceiverConnectionPolicy::sessionEnded(bool deviceRemoved)
{
    // detectionApplies() is asked again because the settings may have changed during the session,
    // for example by choosing a serial device.
    if ((_mode == Mode::Detected) && detectionApplies()) {
        if (deviceRemoved) {
            _mode = Mode::None;
            _cancelRetries();
            return Verdict::DetectedUnplugged;
        }
        _scheduleRetry();
        return Verdict::DetectedRetry;
    }
    if ((_mode == Mode::Saved) && _armed) {
        if (deviceRemoved) {
            // Set here, the flag also keeps pollSaved() from replacing the unplugged message with
            // its waiting text, and lets the device's return skip any delay.
            _waitingForDevice = true;
            return Verdict::SavedUnplugged;
        }
        _scheduleRetry();
        return Verdict::SavedRetry;
    }
    _mode = Mode::None;
    _cancelRetries();
    return Verdict::NoRetry;
}
