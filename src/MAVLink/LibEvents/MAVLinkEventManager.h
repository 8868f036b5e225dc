#pragma once

// A vehicle's events: one EventHandler per component, the event requests of those handlers
// sent to the vehicle, received events turned into status-text messages
// (statusTextMessageFromEvent) and the vehicle's health and arming report kept current.
//
// Use from a vehicle (the manager knows the vehicle only through the hooks):
//   - construct with Hooks (vehicle id, PX4 or not, effective custom mode, primary link and
//     the thread-safe send) and the vehicle as parent; publish report();
//   - hand messages 410, 411 and 413 of component c to eventHandlerForCompId(c)->handleEvents;
//   - call refreshReports() when the effective custom mode changes;
//   - connect statusTextMessageFromEvent to the vehicle's text-message handling (the same as
//     StatusTextHandler::textMessageReceived);
//   - give a component's events metadata file to eventHandlerForCompId(c)->setMetadata.

#include "LinkInterface.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QObject>

#include <functional>
#include <map>
#include <memory>

class EventHandler;
class HealthAndArmingCheckReport;

namespace events::parser {
class ParsedEvent;
}

MOX_DECLARE_LOGGING_CATEGORY(EventManagerLog)

class MAVLinkEventManager : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<uint32_t()> vehicleId;
        std::function<bool()> isPx4;
        std::function<uint32_t()> effectiveCustomMode;
        std::function<SharedLinkInterfacePtr()> primaryLink;
        std::function<bool(LinkInterface *link, const mavlink_message_t &message)> sendMessage;
    };

    MAVLinkEventManager(const Hooks &hooks, QObject *vehicle);
    ~MAVLinkEventManager() override;

    HealthAndArmingCheckReport *report() const { return _report; }
    /// The component's handler, created on first use.
    EventHandler *eventHandlerForCompId(uint8_t componentId);
    /// The component's handler, null when none was created (nothing is created).
    EventHandler *existingEventHandler(uint8_t componentId) const;
    /// Refreshes the report of every component that has reported checks (mode change).
    void refreshReports();

signals:
    void statusTextMessageFromEvent(uint8_t compid, int severity, const QString &text, const QString &description);

private:
    void _handleEvent(uint8_t componentId, std::unique_ptr<events::parser::ParsedEvent> event);
    void _sendRequest(const mavlink_request_event_t &request, uint32_t targetSystemId);
    void _refreshReport(uint8_t componentId);

    Hooks _hooks;
    std::map<uint8_t, std::shared_ptr<EventHandler>> _handlers;
    HealthAndArmingCheckReport *_report = nullptr;
};
