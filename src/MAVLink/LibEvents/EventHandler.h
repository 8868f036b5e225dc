#pragma once

// Receives the MAVLink events protocol of one component of one vehicle: configures the events
// library for the station and the component, holds events back until the component's events
// metadata is known, turns each event into a parsed event for its owner and reports when the
// component's health and arming report changed.

#include "EventsLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QObject>

class QTimer;

#include <functional>
#include <memory>

MOX_DECLARE_LOGGING_CATEGORY(EventHandlerLog)

class EventHandler : public QObject
{
    Q_OBJECT

public:
    using HandleEventCb = std::function<void(std::unique_ptr<events::parser::ParsedEvent> event)>;
    using SendRequestCb = std::function<void(const mavlink_request_event_t &request, uint32_t targetSystemId)>;

    EventHandler(QObject *parent, const QString &profile, HandleEventCb handleEvent, SendRequestCb sendRequest, uint32_t ownSystemId,
                 uint8_t ownComponentId, uint32_t targetSystemId, uint8_t targetComponentId);
    ~EventHandler() override;

    /// EVENT, CURRENT_EVENT_SEQUENCE or RESPONSE_EVENT_ERROR of the component.
    void handleEvents(const mavlink_message_t &message);
    /// Loads the component's events metadata file; false (with a warning) when it does not load.
    bool setMetadata(const QString &metadataFile);

    int getModeGroup(int32_t customMode) const;
    bool healthAndArmingChecksSupported() const;
    const events::HealthAndArmingChecks::Results &healthAndArmingCheckResults() const;
    const events::HealthAndArmingChecks &healthAndArmingChecks() const;
    bool healthSeen() const { return _healthSeen; }
    bool hasMetadata() const { return _parser.hasDefinitions(); }
    int pendingEventCount() const { return static_cast<int>(_pending.size()); }
    events::parser::Parser &parser() { return _parser; }

    static constexpr int maxPendingEvents = 50;

signals:
    void healthAndArmingChecksUpdated();

private:
    void _gotEvent(const events::EventData &event);

    QTimer *_timer = nullptr;
    events::parser::Parser _parser;
    events::HealthAndArmingChecks _healthAndArmingChecks;
    std::unique_ptr<events::ReceiveProtocol> _protocol;
    QList<events::EventData> _pending;
    HandleEventCb _handleEvent;
    SendRequestCb _sendRequest;
    uint8_t _targetComponentId = 0;
    bool _healthSeen = false;
};
