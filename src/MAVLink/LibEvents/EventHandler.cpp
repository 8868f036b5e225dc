/*
 * Joins the events library to Qt and to an owner. Messages go into a ReceiveProtocol, whose
 * callbacks drive a QTimer, send requests for missing events and deliver events to _gotEvent.
 * There an event waits in _pending until metadata is loaded; after that it is parsed, shown to the
 * health and arming tracker and handed to the owner's callback. setMetadata replays the waiting
 * events in arrival order.
 */
#include "EventHandler.h"

#include <QtCore/QTimer>

#include <cstdarg>
#include <cstdio>

MOX_LOGGING_CATEGORY(EventHandlerLog, "MAVLink.LibEvents.EventHandler")
MOX_LOGGING_CATEGORY(LibEventsLog, "MAVLink.LibEvents.LibEvents")

/// Debug output of the events library: one line, without its trailing newline.
void mox_events_debug_printf(const char *format, ...)
{
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    (void) std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    const size_t length = strnlen(buffer, sizeof(buffer));
    if (length > 0) {
        buffer[length - 1] = '\0';
    }
    qCDebug(LibEventsLog) << buffer;
}

EventHandler::EventHandler(QObject *parent, const QString &profile, HandleEventCb handleEvent, SendRequestCb sendRequest,
                           uint32_t ownSystemId, uint8_t ownComponentId, uint32_t targetSystemId, uint8_t targetComponentId)
    : QObject(parent)
    , _timer(new QTimer(this))
    , _healthAndArmingChecks(_parser)
    , _handleEvent(std::move(handleEvent))
    , _sendRequest(std::move(sendRequest))
    , _targetComponentId(targetComponentId)
{
    // Single shot, because ReceiveProtocol asks for the next timeout itself whenever it sends a
    // request.
    _timer->setSingleShot(true);
    // A profile other than the two known ones falls back to "dev"; the value decides which profile
    // blocks of a message are shown.
    _parser.setProfile(profile == QLatin1String("dev") || profile == QLatin1String("normal") ? profile : QStringLiteral("dev"));
    events::parser::Formatters &formatters = _parser.formatters();
    // Rendered event text becomes HTML, so text from metadata and arguments is escaped before it
    // is joined with tags.
    formatters.escape = [](const QString &text) { return text.toHtmlEscaped(); };
    formatters.url = [](const QString &content, const QString &link) {
        return QStringLiteral("<a href=\"%1\">%2</a>").arg(link.toHtmlEscaped(), content.toHtmlEscaped());
    };
    formatters.param = [](const QString &name) {
        return QStringLiteral("<a href=\"param://%1\">%1</a>").arg(name.toHtmlEscaped());
    };

    events::ReceiveProtocol::Callbacks callbacks;
    callbacks.eventsLost = [this](int count) {
        // A lost event may have belonged to the report being gathered, so the partial report is
        // dropped; the last published results stay.
        _healthAndArmingChecks.reset();
        qCWarning(EventHandlerLog) << "Events got lost:" << count << "comp_id:" << _targetComponentId;
    };
    callbacks.timer = [this](int milliseconds) {
        if (milliseconds < 0) {
            _timer->stop();
        } else {
            _timer->start(milliseconds);
        }
    };
    callbacks.sendRequest = [this](uint16_t first, uint16_t last, uint32_t targetSystem, uint8_t targetComponent) {
        // Without a sender no request goes out, but the protocol's timer still runs and in the end
        // reports the events as lost.
        if (!_sendRequest) {
            return;
        }
        mavlink_request_event_t request{};
        request.first_sequence = first;
        request.last_sequence = last;
        // Narrowed to the width of the message field; the callback gets the full id as its second
        // argument.
        request.target_system = static_cast<decltype(request.target_system)>(targetSystem);
        request.target_component = targetComponent;
        _sendRequest(request, targetSystem);
    };
    callbacks.event = [this](const events::EventData &event) { _gotEvent(event); };
    _protocol = std::make_unique<events::ReceiveProtocol>(callbacks, ownSystemId, ownComponentId, targetSystemId, targetComponentId);
    (void) connect(_timer, &QTimer::timeout, this, [this]() { _protocol->timerEvent(); });
}

EventHandler::~EventHandler() = default;

void EventHandler::handleEvents(const mavlink_message_t &message)
{
    _protocol->processMessage(message);
}

void EventHandler::_gotEvent(const events::EventData &event)
{
    if (!_parser.hasDefinitions()) {
        // Bounds the queue while no metadata arrives: the whole backlog is dropped at once, not
        // just the oldest event.
        if (_pending.size() > maxPendingEvents) {
            _pending.clear();
        }
        qCDebug(EventHandlerLog) << "No metadata, queuing event, ID:" << event.id << "num pending:" << _pending.size();
        _pending.append(event);
        return;
    }
    std::unique_ptr<events::parser::ParsedEvent> parsed = _parser.parse(event);
    if (!parsed) {
        qCWarning(EventHandlerLog) << "Got Event w/o known metadata: ID:" << event.id << "comp id:" << _targetComponentId;
        return;
    }
    qCDebug(EventHandlerLog) << "Got Event: ID:" << parsed->id() << "namespace:" << parsed->eventNamespace() << "name:" << parsed->name()
                             << "msg:" << parsed->message();
    // Has to come before the move below, which leaves parsed empty. Health events still go on to
    // the owner.
    if (_healthAndArmingChecks.handleEvent(*parsed)) {
        _healthSeen = true;
        emit healthAndArmingChecksUpdated();
    }
    if (_handleEvent) {
        _handleEvent(std::move(parsed));
    }
}

bool EventHandler::setMetadata(const QString &metadataFile)
{
    QString error;
    if (!_parser.loadDefinitionsFile(metadataFile, &error)) {
        qCWarning(EventHandlerLog) << "Failed to load events JSON metadata file" << metadataFile << error;
        return false;
    }
    if (_parser.hasDefinitions()) {
        // The queue is emptied before the replay, because _gotEvent can append to _pending and
        // would otherwise change the list being walked.
        const QList<events::EventData> pending = std::exchange(_pending, {});
        for (const events::EventData &event : pending) {
            _gotEvent(event);
        }
    }
    return true;
}

// Returns the lowest group number that lists the mode, or -1 when the metadata has none;
// checksForModeGroup treats -1 as no filter.
int EventHandler::getModeGroup(int32_t customMode) const
{
    const QMap<int, QSet<uint32_t>> groups = _parser.navigationModeGroups(_targetComponentId);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (it.value().contains(static_cast<uint32_t>(customMode))) {
            return it.key();
        }
    }
    return -1;
}

// Also false while no metadata is loaded, since an unknown component yields an empty protocol set.
bool EventHandler::healthAndArmingChecksSupported() const
{
    return _parser.supportedProtocols(_targetComponentId).contains(QStringLiteral("health_and_arming_check"));
}

const events::HealthAndArmingChecks::Results &EventHandler::healthAndArmingCheckResults() const
{
    return _healthAndArmingChecks.results();
}

const events::HealthAndArmingChecks &EventHandler::healthAndArmingChecks() const
{
    return _healthAndArmingChecks;
}
