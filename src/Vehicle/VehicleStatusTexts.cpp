/*
 * Texts make a round trip through the handler: a STATUSTEXT goes in, comes back complete through
 * textMessageReceived, is routed by handleTextMessage() and, if listed, is handed to the handler
 * again for the message list. Texts from other sources enter at handleTextMessage() directly.
 * Flight mode, arming and fence announcements bypass the list and go straight to speech. One
 * monotonic clock, started in the constructor, times both the prearm and the fence hold-offs.
 */
#include "VehicleStatusTexts.h"

#include "StatusTextHandler.h"
#include "Vehicle.h"
#include "VehicleNotices.h"

#include <QtCore/QCoreApplication>


VehicleStatusTexts::VehicleStatusTexts(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _handler(new StatusTextHandler(this))
    , _say([](const QString &text) { VehicleNotices::say(text); })
{
    (void) connect(_handler, &StatusTextHandler::textMessageReceived, this,
                   [this](MAV_COMPONENT compid, MAV_SEVERITY severity, const QString &text, const QString &description) {
                       (void) handleTextMessage(static_cast<uint8_t>(compid), static_cast<uint8_t>(severity), text, description);
                   });
    (void) connect(_handler, &StatusTextHandler::newErrorMessage, this, &VehicleStatusTexts::criticalMessageReceived);
    _clock.start();
    _prearmErrorTimer.setSingleShot(true);
    _prearmErrorTimer.setInterval(prearmErrorTimeoutMs);
    (void) connect(&_prearmErrorTimer, &QTimer::timeout, this, [this]() { setPrearmError(QString()); });
}

QString VehicleStatusTexts::_vehiclePrefix() const
{
    return _vehicle ? _vehicle->_vehicleIdSpeech() : QString();
}

// All speech passes here and is lowercased; with an empty sink nothing is spoken.
void VehicleStatusTexts::_speak(const QString &text)
{
    if (_say) {
        _say(text.toLower());
    }
}

// A non-empty text restarts the 35 s timer, so the newest error gets its full time. The timeout
// calls this method with an empty text, which clears the error without starting the timer again.
void VehicleStatusTexts::setPrearmError(const QString &prearmError)
{
    _prearmError = prearmError;
    emit prearmErrorChanged(_prearmError);
    if (!_prearmError.isEmpty()) {
        _prearmErrorTimer.start();
    }
}

VehicleStatusTexts::Routing VehicleStatusTexts::handleTextMessage(uint8_t compid, uint8_t severity, const QString &text,
                                                                  const QString &description)
{
    Routing routing;
    routing.text = text;
    const bool px4 = _vehicle && _vehicle->px4Firmware();

    if (px4 && text.endsWith(QLatin1Char('\t'))) {
        qCDebug(VehicleLog) << "Dropping message (expected as event):" << text;
        routing.dropped = true;
        return routing;
    }
    // Calibration texts are only emitted, unchanged: they are neither spoken nor listed, and all
    // routing flags stay false.
    if (px4 && text.startsWith(QLatin1String("[cal]"))) {
        emit textMessageReceived(_vehicle->id(), compid, severity, text, description);
        return routing;
    }

    bool heldBack = false;
    // Severity numbers rise as urgency falls, so the comparison takes critical (2) and everything
    // milder. A "preflight" text of severity alert or emergency is routed as an ordinary text.
    const bool prearm = text.startsWith(QLatin1String("PreArm"))
                        || (text.startsWith(QLatin1String("preflight"), Qt::CaseInsensitive) && (severity >= MAV_SEVERITY_CRITICAL));
    if (prearm) {
        if (_healthChecksSupported && _healthChecksSupported(compid)) {
            qCDebug(VehicleLog) << "Dropping preflight message (expected as event):" << text;
            routing.dropped = true;
            return routing;
        }
        const qint64 now = _clock.elapsed();
        const auto it = _noisyPrearmMap.constFind(text);
        // Only a text that is shown stores its time, so repeats do not lengthen the hold-off.
        // Shown at 0 s, the same text is held back at 4 s and 9 s and shown again from 10 s on. A
        // text held back is still emitted and listed below.
        if ((it != _noisyPrearmMap.cend()) && ((now - it.value()) < noisyPrearmHoldOffMs)) {
            heldBack = true;
        } else {
            _noisyPrearmMap.insert(text, now);
            setPrearmError(text);
        }
    }

    bool readAloud = false;
    // A leading "#" asks for speech whatever the severity: "#low battery" sent as info (6) is
    // spoken and listed as "low battery". Without it, only notice (5) and more urgent texts are
    // spoken.
    if (routing.text.startsWith(QLatin1Char('#'))) {
        routing.text.remove(0, 1);
        readAloud = true;
    } else {
        readAloud = (severity <= MAV_SEVERITY_NOTICE);
    }
    if (readAloud && !heldBack) {
        _speak(routing.text);
        routing.spoken = true;
    }

    if (_vehicle) {
        emit textMessageReceived(_vehicle->id(), compid, severity, routing.text, description);
    }
    // Listeners of the signal get the plain text; escaping is done only for the handler's list.
    routing.listed = true;
    _handler->handleHTMLEscapedTextMessage(static_cast<MAV_COMPONENT>(compid), static_cast<MAV_SEVERITY>(severity),
                                           routing.text.toHtmlEscaped(), description.toHtmlEscaped());
    return routing;
}

void VehicleStatusTexts::handleStatusText(const mavlink_message_t &message)
{
    _handler->mavlinkMessageReceived(message);
}

void VehicleStatusTexts::announceFlightMode(const QString &flightMode)
{
    // Only a change from the last announced mode is spoken, so repeated reports of one mode stay
    // silent.
    if (flightMode != _lastAnnouncedFlightMode) {
        _lastAnnouncedFlightMode = flightMode;
        _speak(QStringLiteral("%1 %2 flight mode").arg(_vehiclePrefix(), flightMode));
    }
}

void VehicleStatusTexts::announceArmed(bool armed)
{
    _speak(QStringLiteral("%1 %2").arg(_vehiclePrefix(), armed ? tr("armed") : tr("disarmed")));
}

void VehicleStatusTexts::handleFenceStatus(const mavlink_message_t &message)
{
    mavlink_fence_status_t fenceStatus{};
    mavlink_msg_fence_status_decode(&message, &fenceStatus);
    qCDebug(VehicleLog) << "_handleFenceStatus breach_status" << fenceStatus.breach_status;

    // Each vehicle keeps its own state: the start of a breach is announced at once, a breach that
    // goes on is repeated at most every 3 s, and another vehicle's reports change nothing here.
    if (fenceStatus.breach_status != 1) {
        // Ending the breach here makes the next one count as new, even within the 3 s.
        _inFenceBreach = false;
        return;
    }
    const qint64 now = _clock.elapsed();
    const bool newBreach = !_inFenceBreach;
    _inFenceBreach = true;
    if (!newBreach && (now - _lastFenceBreachAnnouncedMs) <= fenceBreachHoldOffMs) {
        return;
    }
    _lastFenceBreachAnnouncedMs = now;
    if (fenceStatus.breach_type == FENCE_BREACH_NONE) {
        return;
    }
    QString breachType;
    switch (fenceStatus.breach_type) {
    case FENCE_BREACH_MINALT:
        breachType = tr("minimum altitude");
        break;
    case FENCE_BREACH_MAXALT:
        breachType = tr("maximum altitude");
        break;
    case FENCE_BREACH_BOUNDARY:
        breachType = tr("boundary");
        break;
    // A breach type not named above leaves the name empty, and the general phrase is still spoken.
    default:
        break;
    }
    _speak(_vehiclePrefix() + breachType + QLatin1Char(' ') + tr("fence breached"));
}
