// What the receiver shows of itself: status facts from the session's reports, the position
// handed to its tracker, the output-overflow warning, the summary and status texts, the detected
// family and the serial port lists.

#include "GPSReceiverText.h"
#include "GPSReceiver.h"
#include "GPSOtherSerialDevices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaEnum>
#include <QtCore/QSet>

#include <algorithm>

#include "GPSFixQuality.h"
#include "GPSObservation.h"
#include "GPSReceiverConnectionPolicy.h"
#include "GPSReceiverFactGroup.h"
#include "GPSSourceHealth.h"
#include "RuntimeScheduler.h"

namespace {

// Maps a raw fact value to a fix quality by accepting 0 to 6 and 8. Any other number, such as 7 or
// -1, becomes Unknown instead of being cast to an enumerator that may not exist.
GPSFixQuality fixQualityOf(const Fact *fact)
{
    const int value = fact->rawValue().toInt();
    if (((value >= 0) && (value <= 6)) || (value == 8)) {
        return static_cast<GPSFixQuality>(value);
    }
    return GPSFixQuality::Unknown;
}

} // namespace

void GPSReceiver::_onSatelliteInfoUpdated(const GPSSatelliteReport &report)
{
    // -1 stands for a count the receiver did not report, so that it stays distinct from a reported
    // 0.
    const qint32 inView = report.satellitesInView.value_or(-1);
    const qint32 used = report.satellitesUsed.value_or(-1);
    qCDebug(GPSReceiverLog).noquote() << QStringLiteral("%1 in view, %2 used")
                                             .arg(inView)
                                             .arg(report.satellitesUsed ? QString::number(used) : QStringLiteral("unknown"));
    GPSReceiverFactGroup::setFactValue(_facts->numSatellites(), inView);
    GPSReceiverFactGroup::setFactValue(_facts->numSatellitesUsed(), used);
    _publishState();
}

void GPSReceiver::_onPositionUpdated(const GPSPositionReport &report)
{
    // Compared before the fact is overwritten below; afterwards the old fix would be gone and no
    // change could be logged.
    if (fixQualityOf(_facts->fixType()) != report.fixQuality) {
        qCDebug(GPSReceiverLog) << "Receiver fix changed:"
                                << QMetaEnum::fromType<GPSFixQuality>().valueToKey(static_cast<int>(report.fixQuality));
    }
    GPSReceiverFactGroup::setFactValue(_facts->fixType(), static_cast<uint>(report.fixQuality));
    GPSReceiverFactGroup::setFactValue(_facts->jammingState(), report.jamming);
    GPSReceiverFactGroup::setFactValue(_facts->spoofingState(), report.spoofing);
    GPSReceiverFactGroup::setFactValue(_facts->antennaState(), report.antenna);

    // A negative count is raised to 0 before the unsigned cast, where it would turn into a huge
    // number; 0 then means nothing was dropped.
    _updateOutputOverflow(static_cast<quint64>(qMax<qint64>(0, report.outputOverflowCount)));

    if (GPSReceiverSession *session = _session) {
        const qint64 nowUs = _scheduler->nowUs();
        GPSObservation observation;
        // A base's known position takes precedence over the receiver's momentary fix. During a
        // survey the session has none yet, so the reports are used until a valid survey result
        // arrives.
        if (const auto &base = session->currentBasePosition()) {
            observation = GPSObservation::fromBasePosition(base->latitude, base->longitude, base->altitude, base->accuracy, nowUs);
        } else {
            observation = GPSObservation::fromReport(report, nowUs);
        }
        // The session id ties the observation to this connection, so positions from successive
        // sessions can be told apart.
        observation.sourceId = session->id();
        _positionHealth->updatePosition(observation);
    }
    _publishState();
}

// Raises the overflow warning when the dropped count is non-zero and differs from the last one
// seen. For the counts 0, 12, 12, 15 the first 12 and the 15 set the text and schedule its
// clearing, while the repeated 12 does nothing, so a count that stands still lets the warning run
// out. The new text is not published here; _onPositionUpdated() does that right after the call.
void GPSReceiver::_updateOutputOverflow(quint64 droppedCount)
{
    if ((droppedCount == 0) || (droppedCount == _lastDroppedOutput)) {
        return;
    }
    _lastDroppedOutput = droppedCount;
    GPSReceiverSession *session = _session;
    // The advice fits the session: a passive receiver is configured elsewhere, so its own output
    // is named, and Compact RTCM is suggested only where it is not already on.
    if (session && (session->role() == RTKSettings::Passive)) {
        _outputWarning = receiverText("The receiver produces more output than the connection carries, so data is being lost. Use a higher "
                                      "baud rate or reduce the receiver's output.");
    } else if (session && session->connection().receiverConfiguration.baseStation.compactRtcm) {
        _outputWarning = receiverText(
            "The receiver produces more output than the connection carries, so corrections are being lost. Use a higher baud rate.");
    } else {
        _outputWarning = receiverText("The receiver produces more output than the connection carries, so corrections are being lost. Use a "
                                      "higher baud rate or turn on Compact RTCM corrections (MSM4).");
    }
    // The clearing runs later from the scheduler, with no caller to publish after it, so it
    // publishes the state itself.
    _overflowTask->schedule(std::chrono::microseconds(kOverflowWarningUs), [this]() {
        _outputWarning.clear();
        _publishState();
    });
}

void GPSReceiver::_onGPSSurveyReport(const GPSSurveyReport &report)
{
    _facts->updateSurvey(report);
    _publishState();
}

// Returns the values that come with satellite and position reports to their defaults once the
// position source goes stale, so that an old fix is not shown as current. Other health states
// change nothing. The survey facts and the savable base position are left alone, and the fact
// group works out its warning anew from the three interference facts.
void GPSReceiver::_onPositionHealthChanged()
{
    if (_positionHealth->state() != GPSSourceHealth::State::Stale) {
        return;
    }
    for (Fact *fact : {_facts->numSatellites(), _facts->numSatellitesUsed(), _facts->fixType(), _facts->jammingState(),
                       _facts->spoofingState(), _facts->antennaState()}) {
        GPSReceiverFactGroup::setFactValue(fact, fact->rawDefaultValue());
    }
}

void GPSReceiver::_resetStatus()
{
    _facts->reset();
    // Forgotten with the session's status, so that an equal count from the next session raises the
    // warning again.
    _lastDroppedOutput = 0;
    // Cancelled so that a clearing scheduled for the old warning cannot cut short a later one.
    _overflowTask->cancel();
    _outputWarning.clear();
}

// Derives the status text and the short summary label from the facts, the session and the
// published state. Each is stored and signalled only when its text differs, so the method can be
// called after any change without needless notifications.
void GPSReceiver::_updateSummary()
{
    const bool connected = _facts->telemetryAvailable();
    // The session counts only while hasReceiver() holds; otherwise the texts are chosen as if
    // there were none.
    GPSReceiverSession *session = hasReceiver() ? _session.data() : nullptr;
    const bool surveyRunning = _facts->active()->rawValue().toBool();

    QString status;
    // The order of the cases decides. The role and the base modes come before the survey flag, so
    // a fixed base reads "Fixed position" even if the receiver reports a survey as active. A
    // survey-in base whose survey is over falls through to "Receiver connected".
    if (connected && session && (session->role() == RTKSettings::Passive)) {
        status = session->forwardCorrections() ? receiverText("Passive receiver connected; forwarding its RTCM")
                                               : receiverText("Passive receiver connected; position only");
    } else if (connected && session && (session->activeBaseMode() == BaseReceiverAveraging)) {
        status = receiverText("Receiver-managed averaging — no accuracy guarantee");
    } else if (connected && session && (session->activeBaseMode() == BaseFixed)) {
        status = receiverText("Fixed position");
    } else if (connected && surveyRunning) {
        status = receiverText("Survey-In active");
    } else if (connected) {
        status = receiverText("Receiver connected");
    } else if (session) {
        // No telemetry yet: the text depends on the manufacturer the session can name, which under
        // the automatic type changes once a family is detected.
        status = GPSReceiverPresentation::forManufacturer(session->manufacturer()).automatic ? receiverText("Identifying receiver...")
                                                                                             : receiverText("Connecting to receiver...");
    } else if (_publishedState.reconnecting) {
        status = receiverText("Connecting automatically...");
    }
    if (status != _statusText) {
        _statusText = status;
        emit statusTextChanged();
    }

    QString summary;
    // A configured base is labelled by its task rather than its fix, even before telemetry
    // arrives. Without a session, or in another role, the fix type fact decides.
    if (session && (session->role() == RTKSettings::ConfiguredBase)) {
        summary = surveyRunning ? receiverText("Survey", "Base survey-in in progress") : receiverText("Base");
    } else {
        switch (fixQualityOf(_facts->fixType())) {
        case GPSFixQuality::NoFix:
            summary = receiverText("No fix");
            break;
        case GPSFixQuality::Fix2D:
            summary = receiverText("2D");
            break;
        case GPSFixQuality::Fix3D:
            summary = receiverText("3D");
            break;
        case GPSFixQuality::Differential:
            summary = receiverText("DGPS");
            break;
        case GPSFixQuality::RTKFloat:
            summary = receiverText("Float", "RTK float fix");
            break;
        case GPSFixQuality::RTKFixed:
            summary = receiverText("Fixed", "RTK fixed fix");
            break;
        case GPSFixQuality::Extrapolated:
            summary = receiverText("DR", "Dead reckoning (extrapolated) fix");
            break;
        // An unknown fix leaves the label empty, as do values that fixQualityOf() could not map.
        case GPSFixQuality::Unknown:
        default:
            break;
        }
    }
    if (summary != _summaryLabel) {
        _summaryLabel = summary;
        emit summaryLabelChanged();
    }
}

// Names the receiver found by detection, and is empty until the session has stored a family. A
// passive session gives the family's display name, other roles the manufacturer's name.
QString GPSReceiver::detectedReceiver() const
{
    GPSReceiverSession *session = _session;
    if (!session || !session->detectedFamily()) {
        return QString();
    }
    return (session->role() == RTKSettings::Passive) ? GPSTypes::displayName(*session->detectedFamily())
                                                     : GPSTypes::manufacturerName(*session->detectedFamily());
}

QList<int> GPSReceiver::serialBaudRates() const
{
    QList<int> rates;
    for (const QString &text : SerialPortManager::serialBaudRates()) {
        // A text that is not a number reads as 0 and is then subject to the same limits. Repeats
        // are dropped and the order stays.
        const quint32 rate = text.toUInt();
        if ((rate >= GPSReceiverConfig::kMinBaudRate) && (rate <= GPSReceiverConfig::kMaxBaudRate) && !rates.contains(static_cast<int>(rate))) {
            rates.append(static_cast<int>(rate));
        }
    }
    return rates;
}

// Rebuilds the list of selectable ports and signals it only when an entry has changed. Enumerated
// ports come first, then the other serial devices not already listed by the same value. Without a
// port manager the previous list stays as it is.
void GPSReceiver::_refreshSerialPortEntries()
{
    SerialPortManager *ports = _dependencies.serialPortManager;
    if (!ports) {
        return;
    }
    QList<GPSSerialPortEntry> entries;
    for (const SerialPortManager::Port &port : ports->availablePorts()) {
        const QString baseText = port.description.trimmed().isEmpty() ? port.boardName : port.description.trimmed();
        QString label = baseText.isEmpty() ? port.systemLocation : QStringLiteral("%1 – %2").arg(port.systemLocation, baseText);
        const QString name = port.systemLocation.trimmed();
        // A port held by this receiver is unavailable too, but must not be shown as in use by
        // someone else. The lookup uses the trimmed name because reserveSerialPort() stores it
        // that way; a name never reserved gives an empty reference, which counts as expired.
        const bool ownReservation = !_ownReservations.value(name).expired();
        if (!ports->isPortAvailable(name) && !ownReservation) {
            label = receiverText("%1 (in use)").arg(label);
        }
        entries.append(GPSSerialPortEntry{port.systemLocation, label});
    }
    // Pseudo-terminals and links to terminals have no USB or platform identity, so the port
    // enumeration leaves them out; a receiver behind one is still a serial receiver.
    for (const GPSSerialPortEntry &other : GPSOtherSerialDevices::list(_otherSerialDeviceRoot)) {
        const bool listed = std::any_of(entries.cbegin(), entries.cend(), [&other](const GPSSerialPortEntry &entry) { return entry.value == other.value; });
        if (!listed) {
            const bool ownReservation = !_ownReservations.value(other.value).expired();
            const bool inUse = !ports->isPortAvailable(other.value) && !ownReservation;
            entries.append(GPSSerialPortEntry{other.value, inUse ? receiverText("%1 (in use)").arg(other.label) : other.label});
        }
    }
    if (entries != _serialPortEntries) {
        _serialPortEntries = entries;
        emit serialPortEntriesChanged();
    }
}

// Tells whether the device exists as a serial device the receiver could open, not whether it is
// free: a port in use still counts. A boot loader port does not match in the loop, and only the
// list of other devices can still accept its name.
bool GPSReceiver::isSerialDeviceUsable(const QString &device) const
{
    SerialPortManager *ports = _dependencies.serialPortManager;
    const QString name = device.trimmed();
    if (!ports || name.isEmpty()) {
        return false;
    }
    for (const SerialPortManager::Port &port : ports->availablePorts()) {
        if ((port.systemLocation == name) && !port.isBootloader) {
            return true;
        }
    }
    return GPSOtherSerialDevices::contains(name, _otherSerialDeviceRoot);
}

QStringList GPSReceiver::rtkSerialPorts()
{
    QStringList result;
    SerialPortManager *ports = _dependencies.serialPortManager;
    if (!ports) {
        return result;
    }
    // A device is noted before its port is tested for availability. If its first port is taken, a
    // second port of the same device is left out as well, unless its description contains "NMEA".
    // Ports without a stable id are each judged on their own.
    QSet<QString> seenDevices;
    for (const SerialPortManager::Port &port : ports->availablePorts()) {
        if ((port.boardClass != MOXSerialPortInfo::RtkGps) || port.isBootloader) {
            continue;
        }
        if (!port.stableId.isEmpty()) {
            if (seenDevices.contains(port.stableId) && !port.description.contains(QStringLiteral("NMEA"))) {
                continue;
            }
            seenDevices.insert(port.stableId);
        }
        if (ports->isPortAvailable(port.systemLocation)) {
            result.append(port.systemLocation);
        }
    }
    return result;
}

// Reserves a port for the receiver and remembers it as the receiver's own. The map only observes
// the reservation, so the caller has to keep the returned pointer; once the last holder lets go,
// the entry counts as expired and the port is no longer treated as ours.
SerialPortManager::ReservationPtr GPSReceiver::reserveSerialPort(const QString &device)
{
    SerialPortManager *ports = _dependencies.serialPortManager;
    if (!ports) {
        return {};
    }
    SerialPortManager::ReservationPtr reservation = ports->reservePort(device);
    // A failed reservation leaves the map untouched, so a port held by someone else still shows as
    // in use.
    if (reservation) {
        _ownReservations.insert(device.trimmed(), reservation);
    }
    return reservation;
}
