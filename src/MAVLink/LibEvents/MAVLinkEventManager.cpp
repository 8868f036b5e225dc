/*
 * Connects the event handlers of a vehicle's components with its link, its text messages and its
 * health report. A handler calls back in three ways: parsed events go to _handleEvent, requests
 * for events go to _sendRequest, and changed checks go to _refreshReport, which finds the mode
 * group and passes it with the handler to the report. The vehicle itself is reached through the
 * hooks, and an unset hook leads to a default value or to no action.
 */
#include "MAVLinkEventManager.h"
#include "EventHandler.h"
#include "HealthAndArmingCheckReport.h"
#include "MAVLinkProtocol.h"

MOX_LOGGING_CATEGORY(EventManagerLog, "MAVLink.LibEvents.EventManager")

MAVLinkEventManager::MAVLinkEventManager(const Hooks &hooks, QObject *vehicle)
    : QObject(vehicle)
    , _hooks(hooks)
    , _report(new HealthAndArmingCheckReport(vehicle))
{
}

// The handlers go first, because their callbacks capture this manager and lead to _report.
MAVLinkEventManager::~MAVLinkEventManager()
{
    _handlers.clear();
    delete _report;
}

EventHandler *MAVLinkEventManager::existingEventHandler(uint8_t componentId) const
{
    const auto it = _handlers.find(componentId);
    return it == _handlers.end() ? nullptr : it->second.get();
}

EventHandler *MAVLinkEventManager::eventHandlerForCompId(uint8_t componentId)
{
    if (EventHandler *existing = existingEventHandler(componentId)) {
        return existing;
    }
    // Read once, when the handler is created; without a hook the id is 0.
    const uint32_t vehicleId = _hooks.vehicleId ? _hooks.vehicleId() : 0;
    // The callbacks capture the component id by value, as they run long after this call has
    // returned.
    auto handler = std::make_shared<EventHandler>(
        this, QStringLiteral("dev"),
        [this, componentId](std::unique_ptr<events::parser::ParsedEvent> event) { _handleEvent(componentId, std::move(event)); },
        [this](const mavlink_request_event_t &request, uint32_t targetSystemId) { _sendRequest(request, targetSystemId); },
        MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), vehicleId, componentId);
    (void) connect(handler.get(), &EventHandler::healthAndArmingChecksUpdated, this, [this, componentId]() { _refreshReport(componentId); });
    _handlers.emplace(componentId, handler);
    return handler.get();
}

void MAVLinkEventManager::_sendRequest(const mavlink_request_event_t &request, uint32_t targetSystemId)
{
    // The shared pointer keeps the link alive until the message is handed over. Without a link, a
    // set channel or a send hook the request is dropped.
    const SharedLinkInterfacePtr link = _hooks.primaryLink ? _hooks.primaryLink() : SharedLinkInterfacePtr();
    if (!link || !link->mavlinkChannelIsSet() || !_hooks.sendMessage) {
        return;
    }
    mavlink_message_t message;
    (void) mavlink_msg_request_event_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), link->mavlinkChannel(),
                                               &message, targetSystemId, request.target_component, request.first_sequence,
                                               request.last_sequence);
    (void) _hooks.sendMessage(link.get(), message);
}

void MAVLinkEventManager::_refreshReport(uint8_t componentId)
{
    EventHandler *handler = existingEventHandler(componentId);
    if (!handler) {
        return;
    }
    const uint32_t customMode = _hooks.effectiveCustomMode ? _hooks.effectiveCustomMode() : 0;
    _report->update(componentId, *handler, handler->getModeGroup(static_cast<int32_t>(customMode)));
}

void MAVLinkEventManager::refreshReports()
{
    for (const auto &[componentId, handler] : _handlers) {
        // An update marks the report as supported, so a handler that has seen no checks must not
        // trigger one.
        if (handler->healthSeen()) {
            _refreshReport(componentId);
        }
    }
}

void MAVLinkEventManager::_handleEvent(uint8_t componentId, std::unique_ptr<events::parser::ParsedEvent> event)
{
    const int level = event->externalLogLevel();
    // Levels 0 to 6 pass through as the severity; a higher one, such as 7, becomes -1 and is
    // dropped below.
    const int severity = level <= 6 ? level : -1;
    const QString group = event->group();
    // Checks reach the operator through the report, so these groups give no text.
    if (group == QLatin1String("health") || group == QLatin1String("arming_check")) {
        return;
    }
    if (group == QLatin1String("calibration")) {
        qCDebug(EventManagerLog) << "Calibration Event Receieved";
        return;
    }
    if (group != QLatin1String("default") || severity == -1) {
        return;
    }

    QString message = event->message();
    const QString description = event->description();
    // The first argument is the custom mode the event speaks of, which need not be the current
    // one, so the checks are picked for that mode.
    if (event->type() == QLatin1String("append_health_and_arming_messages") && event->numArguments() > 0) {
        const uint32_t customMode = static_cast<uint32_t>(event->argumentUnsigned(0));
        EventHandler *handler = eventHandlerForCompId(componentId);
        const int modeGroup = handler->getModeGroup(static_cast<int32_t>(customMode));
        const QList<events::HealthAndArmingChecks::Check> checks = handler->healthAndArmingChecks().checksForModeGroup(modeGroup);
        QList<events::HealthAndArmingChecks::Check> picked;
        for (const events::HealthAndArmingChecks::Check &check : checks) {
            // Errors and warnings are preferred, with the same limit of 4 as in the report. If
            // there are none, all checks of the mode are named.
            if (check.externalLogLevel <= 4) {
                picked.append(check);
            }
        }
        if (picked.isEmpty()) {
            picked = checks;
        }
        if (!message.isEmpty() && !picked.isEmpty()) {
            message += QLatin1Char('\n');
        }
        // One check is appended as plain text. Two checks A and B after the text "Denied" give the
        // lines "Denied", "- A" and "- B".
        if (picked.size() == 1) {
            message += picked.first().message;
        } else {
            for (const events::HealthAndArmingChecks::Check &check : std::as_const(picked)) {
                message += QStringLiteral("- ") + check.message + QLatin1Char('\n');
            }
        }
    }
    // Tested after the checks were added, so an event without text of its own can still be shown.
    if (message.isEmpty()) {
        return;
    }
    if (_hooks.isPx4 && _hooks.isPx4() && message.startsWith(QLatin1String("[cal]"))) {
        return;
    }
    emit statusTextMessageFromEvent(componentId, severity, message, description);
}
