// What the receiver makes of its session's reports: readiness, a detected family, input
// problems, the serial device vanishing, and the end of a session with its user message.

#include "GPSReceiverText.h"
#include "GPSReceiver.h"
#include "GPSOtherSerialDevices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaEnum>

#include "GPSReceiverConnectionPolicy.h"
#include "GPSReceiverFactGroup.h"
#include "PositionManager.h"

namespace {

using Error = GPSConnectionErrors::GPSConnectionError;
using Verdict = GPSReceiverConnectionPolicy::Verdict;

/// The text without a detail, or the text with one filled in.
QString withDetail(const char *plain, const char *detailed, const QString &detail)
{
    // Two complete sentences are used so that an empty detail leaves no dangling colon, and arg()
    // is applied only to the text that has a place for it.
    return detail.isEmpty() ? receiverText(plain) : receiverText(detailed).arg(detail);
}

QString retryMessage(Error error, const QString &detail)
{
    switch (error) {
    case Error::OpenFailed:
        return withDetail("Failed to open the receiver. Reconnecting automatically.", "Failed to open the receiver: %1. Reconnecting automatically.",
                          detail);
    case Error::ConfigFailed:
    case Error::ConsentRequired:
        return withDetail("Receiver configuration failed. Reconnecting automatically.",
                          "Receiver configuration failed: %1. Reconnecting automatically.", detail);
    case Error::ProtocolError:
        return withDetail("Receiver protocol error. Reconnecting automatically.", "Receiver protocol error: %1. Reconnecting automatically.",
                          detail);
    // A retry needs some text even without a known error, so None reads as a lost connection here,
    // whereas noRetryMessage() leaves it empty.
    case Error::None:
    case Error::DeviceError:
    default:
        return withDetail("Receiver connection lost. Reconnecting automatically.", "Receiver connection lost: %1. Reconnecting automatically.",
                          detail);
    }
}

QString noRetryMessage(Error error, const QString &detail)
{
    switch (error) {
    case Error::OpenFailed:
        return withDetail("Failed to open the receiver. Check the device or network address, permissions, and other connections.",
                          "Failed to open the receiver: %1.", detail);
    case Error::ConfigFailed:
    case Error::ConsentRequired:
        return withDetail("Receiver configuration failed. Check the receiver type, baud rate, and base mode.", "Receiver configuration failed: %1",
                          detail);
    case Error::DeviceError:
        return withDetail("Receiver connection lost. Check the device and reconnect.", "Receiver connection lost: %1. Check the device and reconnect.",
                          detail);
    case Error::ProtocolError:
        return withDetail("Receiver protocol error. Check the receiver type and reconnect.",
                          "Receiver protocol error: %1. Check the receiver type and reconnect.", detail);
    // A session that ends without an error and without a retry has nothing to report; the empty
    // text also clears the previous message.
    case Error::None:
    default:
        return QString();
    }
}

/// The user's message for the end of a session, by the policy's verdict.
QString endMessage(Verdict verdict, Error error, const QString &detail, bool deviceRemoved)
{
    switch (verdict) {
    case Verdict::DetectedUnplugged:
        return receiverText("Receiver unplugged.");
    case Verdict::SavedUnplugged:
        return receiverText("Receiver unplugged. Reconnecting when it is plugged back in.");
    case Verdict::DetectedRetry:
    case Verdict::SavedRetry:
        return retryMessage(error, detail);
    case Verdict::NoRetry:
    default:
        // A removed device outranks the error code: DeviceError with deviceRemoved set gives the
        // unplugged text, not "connection lost".
        return deviceRemoved ? receiverText("Receiver unplugged. Select a device and reconnect.") : noRetryMessage(error, detail);
    }
}

void logConnectionError(Error error, const QString &detail)
{
    switch (error) {
    case Error::OpenFailed:
        qCWarning(GPSReceiverLog) << "Failed to open GPS receiver transport:" << detail;
        break;
    case Error::ConfigFailed:
    case Error::ConsentRequired:
        qCWarning(GPSReceiverLog) << "GPS receiver did not accept configuration";
        break;
    case Error::DeviceError:
        qCWarning(GPSReceiverLog) << "GPS device error, connection lost:" << detail;
        break;
    case Error::ProtocolError:
        qCWarning(GPSReceiverLog) << "GPS receiver protocol error, connection lost:" << detail;
        break;
    case Error::None:
    default:
        break;
    }
}

const GPSReceiverTraits *traitsForManufacturer(int manufacturer)
{
    // Takes the first row with this setting, without leaving out passive and automatic as the
    // policy's family lookup does. The result is null when no row matches, so callers must test
    // it.
    for (const GPSReceiverTraits &traits : GPSTypes::receiverTraits()) {
        if (traits.manufacturerSetting == manufacturer) {
            return &traits;
        }
    }
    return nullptr;
}

} // namespace

void GPSReceiver::_onGPSConnect()
{
    _errorMessage.clear();
    // Tells the policy that the attempt succeeded, which ends its pending retry and, for a saved
    // endpoint with automatic connection on, arms later reconnects.
    if (_policy) {
        _policy->receiverReady();
    }
    _facts->setTelemetryAvailable(true);
    _withdrawPersistentChanges();
    GPSReceiverSession *session = _session;
    PositionManager *positionManager = _dependencies.positionManager;
    // The token check keeps a repeated ready report from registering the same session twice, and a
    // session already stopped is not registered at all.
    if (session && !session->isStopped() && positionManager && !session->hasPositionToken()) {
        session->setPositionToken(positionManager->registerReceiver(_positionHealth, session->id()));
    }
    _publishState();
}

void GPSReceiver::_onReceiverDetected()
{
    _withdrawPersistentChanges();
    _publishState();
}

void GPSReceiver::_onInputProblem(GPSConnectionErrors::GPSInputProblem problem)
{
    // The problem is stored apart from its text, because the text also depends on the session's
    // state and can then be rebuilt without a new report.
    _inputProblem = problem;
    _showInputProblem();
    _publishState();
}

void GPSReceiver::_showInputProblem()
{
    using Problem = GPSConnectionErrors::GPSInputProblem;
    GPSReceiverSession *session = _session;
    switch (_inputProblem) {
    case Problem::NoData: {
        // A refused sender means datagrams do arrive but the sender rule drops them, so the advice
        // changes from checking the device to checking the sender setting.
        const QString endpoint = session ? session->endpointLabel() : QString();
        const QString refused = _udpSenders->refusedSender();
        _errorMessage = refused.isEmpty()
                            ? receiverText("No data from the receiver on %1. Check the device and that no other program is using it.").arg(endpoint)
                            : receiverText("No data from the expected sender on %1; datagrams from %2 are refused. Check the sender setting and the program sending them.")
                                  .arg(endpoint, refused);
        break;
    }
    case Problem::NotGNSS:
        _errorMessage = receiverText("Receiving data that isn't GNSS output. Check the device and baud rate.");
        break;
    case Problem::NoPositions: {
        // The advice follows the family detected in the data, not the configured one. With no
        // session or no detection the optional is empty, matches neither comparison, and the NMEA
        // text is used.
        const std::optional<GPSTypes::GPSType> family = session ? session->detectedFamily() : std::nullopt;
        if (family == GPSTypes::GPSType::ublox) {
            _errorMessage = receiverText("Receiving u-blox UBX data without position messages. Enable NAV-PVT or NMEA output.");
        } else if (family == GPSTypes::GPSType::septentrio) {
            _errorMessage = receiverText("Receiving Septentrio SBF data without position messages. Enable PVTGeodetic or NMEA output.");
        } else {
            _errorMessage = receiverText("Receiving NMEA data without position messages. Enable GGA output.");
        }
        break;
    }
    case Problem::CorrectionsOnly:
        // Corrections alone are a problem only if nobody uses them. While they are being
        // forwarded, the missing positions are not shown as an error.
        if (session && session->forwardCorrections()) {
            _errorMessage.clear();
        } else {
            _errorMessage = receiverText(
                "Receiving RTCM corrections without position messages. Turn on Forward receiver RTCM to send them to vehicles.");
        }
        break;
    case Problem::None:
    default:
        _errorMessage.clear();
        break;
    }
    // Each case above has either set or cleared _errorMessage, so this copy matches what the user
    // sees, including the empty text for no problem.
    _inputProblemText = _errorMessage;
}

void GPSReceiver::_onSerialPortsEnumerated()
{
    // An enumeration arriving during destruction must neither end the session nor publish state.
    if (_destroying) {
        return;
    }
    if (GPSReceiverSession *session = _session) {
        const QString device = session->serialDevice();
        SerialPortManager *ports = _dependencies.serialPortManager;
        // A session without a serial device has nothing to look for in the list, so it cannot be
        // ended here.
        if (!device.isEmpty() && ports) {
            bool listed = false;
            for (const SerialPortManager::Port &port : ports->cachedPorts()) {
                listed = listed || (port.systemLocation == device);
            }
            // A pseudo-terminal is never in the enumeration; it is gone only when its node is.
            listed = listed || GPSOtherSerialDevices::contains(device, _otherSerialDeviceRoot);
            if (!listed) {
                // The error carries no detail because the removed flag selects the message.
                // _endSession() does not publish, so the caller must do it afterwards.
                _endSession(GPSConnectionErrors::GPSConnectionError::DeviceError, QString(), true);
                _publishState();
            }
        }
    }
    // Runs with or without a session, and after a vanished device has ended its session, so the
    // entries are refreshed against the new state.
    _refreshSerialPortEntries();
}

void GPSReceiver::_endSession(GPSConnectionErrors::GPSConnectionError error, const QString &detail, bool deviceRemoved)
{
    // Looked up before _stopSession(), while the session can still be asked for its manufacturer;
    // it stays null without a session.
    const GPSReceiverTraits *traits = nullptr;
    if (GPSReceiverSession *session = _session) {
        traits = traitsForManufacturer(session->manufacturer());
    }
    // The session is stopped before the policy is asked, because sessionEnded() may check whether
    // a receiver is still present when it cancels its retries.
    _stopSession();
    _resetStatus();
    _withdrawPersistentChanges();

    // Without a policy nothing could reconnect, so the end counts as final.
    const Verdict verdict = _policy ? _policy->sessionEnded(deviceRemoved) : Verdict::NoRetry;
    const bool retry = (verdict == Verdict::DetectedRetry) || (verdict == Verdict::SavedRetry);

    if (deviceRemoved) {
        qCDebug(GPSReceiverLog) << "Receiver serial device removed";
    }
    // One line per ending: retries log the error's name, final endings get a specific warning, and
    // unplugging leaves only the debug line above.
    if (retry) {
        qCWarning(GPSReceiverLog) << "GPS receiver session ended:" << QMetaEnum::fromType<Error>().valueToKey(static_cast<int>(error)) << detail;
    } else if ((verdict == Verdict::NoRetry) && !deviceRemoved) {
        logConnectionError(error, detail);
    }

    // A detected receiver connects without permission to save, so retrying cannot supply the
    // missing consent and the user is told to connect manually. The retry stays scheduled all the
    // same. With an empty detail or unknown manufacturer, the general configuration message below
    // is used.
    if ((verdict == Verdict::DetectedRetry) && (error == Error::ConsentRequired) && !detail.isEmpty() && traits) {
        qCWarning(GPSReceiverLog) << "GPS receiver did not accept configuration";
        // Passing both values to one arg() call fills the places in a single pass, so a "%2"
        // inside the detail is not replaced by the manufacturer's name.
        _errorMessage = receiverText("Receiver configuration failed: %1. Automatic connections never save settings to the receiver's flash. "
                                     "To let Aerivon save the %2 receiver's settings, connect manually and allow flash save and restart.")
                            .arg(detail, GPSTypes::manufacturerName(traits->type));
        return;
    }
    // Written last, since the policy may clear the error text while it judges the end of the
    // session.
    _errorMessage = endMessage(verdict, error, detail, deviceRemoved);
}
