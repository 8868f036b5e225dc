#pragma once

// How one vehicle talks to its operator: which status texts are spoken, listed or taken as the
// prearm error (shown for 35 s, a repeat within 10 s neither spoken nor re-timed), and the spoken
// announcements of flight-mode changes, arming and fence breaches. Every STATUSTEXT of the vehicle
// goes to its status-text handler, which joins the chunks of a long text (a text whose chunks stop
// arriving comes out after the handler's timeout); texts also come from the vehicle's events.
// Listed texts are kept by the handler (the vehicle's message list and counters); the handler's
// critical texts leave through criticalMessageReceived. Fence breaches are followed per vehicle: a
// new breach is announced at once, a lasting one at most every 3 s, naming the vehicle when more
// than one is connected.

#include "MAVLinkLib.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class StatusTextHandler;
class Vehicle;

class VehicleStatusTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString prearmError READ prearmError WRITE setPrearmError NOTIFY prearmErrorChanged)

public:
    static constexpr int prearmErrorTimeoutMs = 35000;
    static constexpr qint64 noisyPrearmHoldOffMs = 10000;
    static constexpr qint64 fenceBreachHoldOffMs = 3000;

    /// What a text handed to handleTextMessage leads to.
    struct Routing {
        bool dropped = false;  ///< logged only
        bool listed = false;   ///< goes to the vehicle's message list
        bool spoken = false;
        QString text;          ///< the text as listed and emitted (a leading "#" removed)
    };

    explicit VehicleStatusTexts(Vehicle *vehicle);

    /// Speech output; by default the vehicle's spoken notices.
    void setSpeechSink(const std::function<void(const QString &)> &sink) { _say = sink; }
    /// Whether the sending component reports its preflight checks as events (then PreArm texts
    /// are expected as events and dropped here).
    void setHealthAndArmingChecksSupported(const std::function<bool(uint8_t compid)> &supported) { _healthChecksSupported = supported; }

    /// Routes one complete text: speaks, sets the prearm error, emits the vehicle's
    /// textMessageReceived and keeps a listed text in the handler's message list.
    Routing handleTextMessage(uint8_t compid, uint8_t severity, const QString &text, const QString &description);
    /// One STATUSTEXT of the vehicle, whole or one chunk of a longer text.
    void handleStatusText(const mavlink_message_t &message);

    /// The vehicle's message list and its unread counters.
    StatusTextHandler *messages() const { return _handler; }

    QString prearmError() const { return _prearmError; }
    void setPrearmError(const QString &prearmError);

public slots:
    void announceFlightMode(const QString &flightMode);
    void announceArmed(bool armed);

public:
    void handleFenceStatus(const mavlink_message_t &message);

signals:
    void prearmErrorChanged(const QString &prearmError);
    void textMessageReceived(uint sysid, int componentid, int severity, const QString &text, const QString &description);
    /// A listed text of severity critical or worse (HTML-escaped), for the operator's attention.
    void criticalMessageReceived(const QString &text);

private:
    void _speak(const QString &text);
    QString _vehiclePrefix() const;

    Vehicle *_vehicle = nullptr;
    StatusTextHandler *_handler = nullptr;
    std::function<void(const QString &)> _say;
    std::function<bool(uint8_t)> _healthChecksSupported;
    QString _prearmError;
    QTimer _prearmErrorTimer;
    QElapsedTimer _clock;
    QHash<QString, qint64> _noisyPrearmMap;
    QString _lastAnnouncedFlightMode;
    qint64 _lastFenceBreachAnnouncedMs = -1;
    bool _inFenceBreach = false;
};
