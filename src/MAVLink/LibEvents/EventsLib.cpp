/*
 * Turns a component's MAVLink event messages into readable events and a health and arming report.
 * ReceiveProtocol puts the stream in order by sequence number, asks again for gaps and reports
 * what stays missing. Parser loads the JSON definitions and pairs an event's id with its
 * definition; the resulting ParsedEvent decodes the packed argument bytes and renders the message
 * templates through the parser's formatters. HealthAndArmingChecks collects parsed check events
 * until the closing arming summary arrives, then replaces its published results as a whole.
 * Definitions must be loaded before anything can be parsed.
 */
#include "EventsLib.h"
#include "MOXNumberText.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>
#include <cstring>

namespace events {

namespace {

/// Distance from b to a on the 16-bit sequence circle, negative when a is older.
int sequenceDiff(uint16_t a, uint16_t b)
{
    // The subtraction wraps at 16 bits and the signed cast picks the shorter way round: a = 2, b =
    // 65534 gives 4, and the two swapped give -4. Plain comparison would take 2 for older after a
    // wrap.
    return static_cast<int16_t>(static_cast<uint16_t>(a - b));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ReceiveProtocol

ReceiveProtocol::ReceiveProtocol(const Callbacks &callbacks, uint32_t ownSystemId, uint8_t ownComponentId, uint32_t targetSystemId,
                                 uint8_t targetComponentId)
    : _callbacks(callbacks)
    , _ownSystemId(ownSystemId)
    , _ownComponentId(ownComponentId)
    , _targetSystemId(targetSystemId)
    , _targetComponentId(targetComponentId)
{
}

// Decodes the three message types of the protocol and passes them to the matching handler; other
// messages are ignored. The sender's ids are not compared here, so the caller has to route only
// the target component's messages to this object.
void ReceiveProtocol::processMessage(const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_EVENT: {
        mavlink_event_t decoded{};
        mavlink_msg_event_decode(&message, &decoded);
        // Destination 0 is a broadcast and is accepted along with events addressed to this
        // station's own component id.
        if (decoded.destination_component != 0 && decoded.destination_component != _ownComponentId) {
            return;
        }
        EventData event;
        event.id = decoded.id;
        event.timeBootMs = decoded.event_time_boot_ms;
        event.sequence = decoded.sequence;
        event.logLevels = decoded.log_levels;
        std::memcpy(event.arguments, decoded.arguments, sizeof(event.arguments));
        _handleEvent(event);
        break;
    }
    case MAVLINK_MSG_ID_CURRENT_EVENT_SEQUENCE: {
        mavlink_current_event_sequence_t decoded{};
        mavlink_msg_current_event_sequence_decode(&message, &decoded);
        _handleCurrentSequence(decoded.sequence, decoded.flags);
        break;
    }
    case MAVLINK_MSG_ID_RESPONSE_EVENT_ERROR: {
        mavlink_response_event_error_t decoded{};
        mavlink_msg_response_event_error_decode(&message, &decoded);
        // Unlike an event, an error answers one particular request, so only an exact match with
        // the own component id counts.
        if (decoded.target_component != _ownComponentId) {
            return;
        }
        _handleError(decoded.sequence, decoded.sequence_oldest_available);
        break;
    }
    default:
        break;
    }
}

bool ReceiveProtocol::_pendingContains(uint16_t sequence) const
{
    // The bounds keep old values after _finishPending, so the flag is tested first. Both tests use
    // the circular distance, so a range from 65534 to 1 contains 0.
    return _pending && sequenceDiff(sequence, _pendingFirst) >= 0 && sequenceDiff(_pendingLast, sequence) >= 0;
}

// Sorts an event by its distance from the newest sequence seen: ahead means new, possibly after a
// gap; behind but inside the pending range means an answer to a request; anything else is dropped.
// New events are delivered at once and do not wait for the gap to fill, so receivers can see older
// events after newer ones.
void ReceiveProtocol::_handleEvent(const EventData &event)
{
    // The first event only sets the starting point: what was sent before it is unknown and is not
    // requested.
    if (!_hasSequence) {
        _hasSequence = true;
        _latestSequence = event.sequence;
        _callbacks.event(event);
        return;
    }
    const int diff = sequenceDiff(event.sequence, _latestSequence);
    if (diff > 0) {
        if (diff > 1) {
            // Asks for what lies strictly between the two: with 10 as the latest and 14 arriving,
            // 11 to 13 are requested.
            _requestMissing(static_cast<uint16_t>(_latestSequence + 1), static_cast<uint16_t>(event.sequence - 1));
        }
        // Moved forward even though the gap is open, so the missing events count as older when
        // they arrive and are matched against the pending range.
        _latestSequence = event.sequence;
        _callbacks.event(event);
        return;
    }
    if (_pendingContains(event.sequence)) {
        // A re-requested event.
        if (event.sequence == _pendingFirst) {
            // The arrival of the range's first event shortens the range from the front; when it
            // was also the last one, nothing is outstanding and the timer is stopped.
            if (_pendingFirst == _pendingLast) {
                _finishPending();
            } else {
                ++_pendingFirst;
                // Progress was made, so the remaining events get the full number of retries again.
                _retries = 0;
            }
        }
        _callbacks.event(event);
        return;
    }
    // A duplicate of an event already handled.
}

// Uses the sender's announced newest sequence to notice losses that no later event has revealed.
// An announcement equal to or older than the latest known sequence changes nothing.
void ReceiveProtocol::_handleCurrentSequence(uint16_t sequence, uint8_t flags)
{
    constexpr uint8_t resetFlag = 1;  // MAV_EVENT_CURRENT_SEQUENCE_FLAGS_RESET
    if ((flags & resetFlag) || !_hasSequence) {
        // A restarted sender, or the first word from it: nothing earlier is asked for.
        if (_pending) {
            // Sequence numbers from before the restart no longer name the same events, so the open
            // request and its timer are dropped without reporting a loss.
            _finishPending();
        }
        _hasSequence = true;
        _latestSequence = sequence;
        return;
    }
    if (sequenceDiff(sequence, _latestSequence) > 0) {
        // The announced event itself has not been received either, so the range includes it:
        // latest 20 and announced 23 request 21 to 23.
        _requestMissing(static_cast<uint16_t>(_latestSequence + 1), sequence);
        _latestSequence = sequence;
    }
}

// Shrinks the pending range by what the sender can no longer supply, reports the number lost, then
// asks for the rest. Without an open request the error is stale and is ignored.
void ReceiveProtocol::_handleError(uint16_t sequence, uint16_t oldestAvailable)
{
    if (!_pending) {
        return;
    }
    // The sender no longer holds events older than oldestAvailable.
    int lost = 0;
    // Drops events from the front until the range starts at the oldest available one: pending 5 to
    // 9 with 8 as the oldest loses 5, 6 and 7 and leaves 8 to 9. Ending the request inside the
    // loop also ends the loop.
    while (_pending && sequenceDiff(oldestAvailable, _pendingFirst) > 0) {
        ++lost;
        if (_pendingFirst == _pendingLast) {
            _finishPending();
        } else {
            ++_pendingFirst;
        }
    }
    // Reached only with nothing dropped above, so an event covered by the oldest-available rule is
    // not counted twice.
    if (lost == 0 && _pendingContains(sequence)) {
        // That one event is gone.
        lost = 1;
        if (sequence == _pendingFirst && _pendingFirst != _pendingLast) {
            ++_pendingFirst;
        } else if (_pendingFirst == _pendingLast) {
            _finishPending();
        }
    }
    if (lost > 0 && _callbacks.eventsLost) {
        _callbacks.eventsLost(lost);
    }
    if (_pending) {
        // The sender has answered, so the retries start over and the remaining range is requested
        // without waiting for the timer.
        _retries = 0;
        _sendPendingRequest();
    }
}

// Opens a request for an inclusive range. There is one pending range, not a list, so a gap found
// while another is open moves its end forward and keeps its start.
void ReceiveProtocol::_requestMissing(uint16_t first, uint16_t last)
{
    if (_pending) {
        // Extend the range that is already being asked for.
        if (sequenceDiff(last, _pendingLast) > 0) {
            _pendingLast = last;
        }
    } else {
        _pending = true;
        _pendingFirst = first;
        _pendingLast = last;
    }
    // The range has changed, so earlier unanswered attempts no longer count against it.
    _retries = 0;
    _sendPendingRequest();
}

// Sends the pending range as one request and restarts the timeout. The timer is started even when
// no request callback is set, so a range that nobody can fetch still ends as lost through
// timerEvent.
void ReceiveProtocol::_sendPendingRequest()
{
    if (_callbacks.sendRequest) {
        _callbacks.sendRequest(_pendingFirst, _pendingLast, _targetSystemId, _targetComponentId);
    }
    if (_callbacks.timer) {
        _callbacks.timer(retryTimeoutMs);
    }
}

// Closes the request. The timer callback takes a negative time as the order to stop, so no timeout
// arrives for a finished range.
void ReceiveProtocol::_finishPending()
{
    _pending = false;
    _retries = 0;
    if (_callbacks.timer) {
        _callbacks.timer(-1);
    }
}

// Called by the owner when the time given to the timer callback has run out. Repeats the request
// up to maxRetries times, not counting the first sending, and then gives up on the whole remaining
// range.
void ReceiveProtocol::timerEvent()
{
    // A timeout that was already on its way when the range was completed has nothing left to do.
    if (!_pending) {
        return;
    }
    if (++_retries <= maxRetries) {
        _sendPendingRequest();
        return;
    }
    // Both ends are inclusive, hence the + 1: a range from 11 to 13 is three lost events.
    const int lost = sequenceDiff(_pendingLast, _pendingFirst) + 1;
    // Closed before the loss is reported, so the callback finds the protocol with no request open.
    _finishPending();
    if (_callbacks.eventsLost) {
        _callbacks.eventsLost(lost);
    }
}

// ---------------------------------------------------------------------------------------------
// Parser

namespace parser {

// Size in bytes of a scalar type name in the metadata. The result 0 means "not a scalar", which
// loadDefinitions relies on to tell enum arguments from plain ones.
int Parser::typeSize(const QString &type)
{
    if (type == QLatin1String("uint8_t") || type == QLatin1String("int8_t")) {
        return 1;
    }
    if (type == QLatin1String("uint16_t") || type == QLatin1String("int16_t")) {
        return 2;
    }
    if (type == QLatin1String("uint32_t") || type == QLatin1String("int32_t") || type == QLatin1String("float")) {
        return 4;
    }
    if (type == QLatin1String("uint64_t") || type == QLatin1String("int64_t")) {
        return 8;
    }
    return 0;
}

// Pass-through defaults giving plain text, in which a link keeps its content and loses its target.
// ParsedEvent::_render calls all three without testing them, so none may be left empty.
Parser::Parser()
{
    _formatters.escape = [](const QString &text) { return text; };
    _formatters.url = [](const QString &content, const QString &) { return content; };
    _formatters.param = [](const QString &name) { return name; };
}

bool Parser::loadDefinitionsFile(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return loadDefinitions(file.readAll(), error);
}

// Works in two passes: the first reads each component's enums, events, mode groups and protocols,
// the second resolves enum arguments to scalar types. The second has to wait because an event may
// use an enum of a component read later. The first error ends the load with a reason.
bool Parser::loadDefinitions(const QByteArray &json, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error) {
            *error = reason;
        }
        return false;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return fail(QStringLiteral("%1 (offset %2)").arg(parseError.errorString()).arg(parseError.offset));
    }
    if (!document.isObject() || !document.object().value(QStringLiteral("components")).isObject()) {
        return fail(QStringLiteral("no \"components\" object"));
    }

    // Built aside and assigned to _components only at the end, so a failed load leaves the earlier
    // definitions in use.
    QMap<uint8_t, ComponentDefinition> components;
    const QJsonObject componentsJson = document.object().value(QStringLiteral("components")).toObject();
    for (auto it = componentsJson.constBegin(); it != componentsJson.constEnd(); ++it) {
        bool ok = false;
        // The key is a decimal component id and has to fit in one byte, as it becomes the top byte
        // of the event ids.
        const uint componentId = it.key().toUInt(&ok);
        if (!ok || componentId > 255 || !it.value().isObject()) {
            return fail(QStringLiteral("bad component \"%1\"").arg(it.key()));
        }
        const QJsonObject componentJson = it.value().toObject();
        ComponentDefinition component;
        component.componentId = static_cast<uint8_t>(componentId);
        component.eventNamespace = componentJson.value(QStringLiteral("namespace")).toString();

        const QJsonObject enumsJson = componentJson.value(QStringLiteral("enums")).toObject();
        for (auto enumIt = enumsJson.constBegin(); enumIt != enumsJson.constEnd(); ++enumIt) {
            const QJsonObject enumJson = enumIt.value().toObject();
            EnumDefinition definition;
            definition.name = enumIt.key();
            definition.type = enumJson.value(QStringLiteral("type")).toString();
            definition.isBitfield = enumJson.value(QStringLiteral("is_bitfield")).toBool();
            // Enum values are matched as integers, so a float type or an unknown type name is
            // refused.
            if (typeSize(definition.type) == 0 || definition.type == QLatin1String("float")) {
                return fail(QStringLiteral("enum \"%1\" has no integer type").arg(definition.name));
            }
            const QJsonObject entries = enumJson.value(QStringLiteral("entries")).toObject();
            for (auto entryIt = entries.constBegin(); entryIt != entries.constEnd(); ++entryIt) {
                bool valueOk = false;
                // Base 0 accepts both decimal and 0x-prefixed keys, so "16" and "0x10" name the
                // same entry.
                const uint64_t value = entryIt.key().toULongLong(&valueOk, 0);
                if (!valueOk) {
                    return fail(QStringLiteral("enum \"%1\" has a bad value \"%2\"").arg(definition.name, entryIt.key()));
                }
                const QJsonObject entryJson = entryIt.value().toObject();
                definition.entries.insert(value, EnumEntry{entryJson.value(QStringLiteral("name")).toString(),
                                                           entryJson.value(QStringLiteral("description")).toString()});
            }
            component.enums.insert(definition.name, definition);
        }

        const QJsonObject groupsJson = componentJson.value(QStringLiteral("event_groups")).toObject();
        for (auto groupIt = groupsJson.constBegin(); groupIt != groupsJson.constEnd(); ++groupIt) {
            const QJsonObject eventsJson = groupIt.value().toObject().value(QStringLiteral("events")).toObject();
            for (auto eventIt = eventsJson.constBegin(); eventIt != eventsJson.constEnd(); ++eventIt) {
                bool idOk = false;
                const uint32_t subId = eventIt.key().toUInt(&idOk, 0);
                // The number within a component has 24 bits; a larger one would run into the
                // component byte of the full id.
                if (!idOk || subId > 0xFFFFFF || !eventIt.value().isObject()) {
                    return fail(QStringLiteral("bad event id \"%1\"").arg(eventIt.key()));
                }
                const QJsonObject eventJson = eventIt.value().toObject();
                EventDefinition definition;
                // The same layout as the id in an EVENT message: component 1 with number 0x123
                // becomes 0x01000123, which parse() looks up directly.
                definition.id = (componentId << 24) | subId;
                definition.name = eventJson.value(QStringLiteral("name")).toString();
                definition.message = eventJson.value(QStringLiteral("message")).toString();
                definition.description = eventJson.value(QStringLiteral("description")).toString();
                definition.type = eventJson.value(QStringLiteral("type")).toString();
                definition.group = groupIt.key();
                definition.eventNamespace = component.eventNamespace;
                int argumentBytes = 0;
                for (const QJsonValue &argumentValue : eventJson.value(QStringLiteral("arguments")).toArray()) {
                    const QJsonObject argumentJson = argumentValue.toObject();
                    ArgumentDefinition argument;
                    argument.type = argumentJson.value(QStringLiteral("type")).toString();
                    argument.name = argumentJson.value(QStringLiteral("name")).toString();
                    argument.baseType = argument.type;
                    // A type that is not a scalar is taken for an enum name. Its base type stays
                    // empty until the second pass, when the enums of all components are known.
                    if (typeSize(argument.type) == 0) {
                        argument.enumName = argument.type;
                        argument.baseType = QString();
                    }
                    definition.arguments.append(argument);
                }
                component.events.insert(definition.id, definition);
                Q_UNUSED(argumentBytes)
            }
        }

        const QJsonObject modeGroupsJson = componentJson.value(QStringLiteral("navigation_mode_groups")).toObject().value(QStringLiteral("groups")).toObject();
        for (auto groupIt = modeGroupsJson.constBegin(); groupIt != modeGroupsJson.constEnd(); ++groupIt) {
            bool groupOk = false;
            const int group = groupIt.key().toInt(&groupOk);
            if (!groupOk) {
                return fail(QStringLiteral("bad navigation mode group \"%1\"").arg(groupIt.key()));
            }
            QSet<uint32_t> modes;
            for (const QJsonValue &mode : groupIt.value().toArray()) {
                // A custom mode is a 32-bit value: anything else in the file is refused, not cast.
                const double value = mode.toDouble(-1.0);
                // A value that is not a number reads as -1 and fails the range test; 2.5 passes
                // the range test but differs from its floor.
                if (!(value >= 0.0 && value <= double(UINT32_MAX)) || (value != std::floor(value))) {
                    return fail(QStringLiteral("bad navigation mode in group \"%1\"").arg(groupIt.key()));
                }
                modes.insert(static_cast<uint32_t>(value));
            }
            component.navigationModeGroups.insert(group, modes);
        }
        for (const QJsonValue &protocol : componentJson.value(QStringLiteral("supported_protocols")).toArray()) {
            component.supportedProtocols.insert(protocol.toString());
        }
        components.insert(component.componentId, component);
    }

    // Enum arguments learn their scalar type; an unknown type makes the file unusable.
    for (ComponentDefinition &component : components) {
        for (EventDefinition &event : component.events) {
            int bytes = 0;
            for (ArgumentDefinition &argument : event.arguments) {
                if (!argument.enumName.isEmpty()) {
                    const EnumDefinition *definition = nullptr;
                    // All components are searched in order of id, the event's own among them, and
                    // the first match wins.
                    for (const ComponentDefinition &candidate : std::as_const(components)) {
                        const auto found = candidate.enums.constFind(argument.enumName);
                        if (found != candidate.enums.cend()) {
                            definition = &found.value();
                            break;
                        }
                        // The argument may name the enum with its namespace while the enums are
                        // stored under bare names: "ns::mode_t" matches "mode_t" in a component
                        // whose namespace is "ns". Another namespace does not match, even if the
                        // bare name exists there.
                        const QString bare = argument.enumName.section(QStringLiteral("::"), -1);
                        const QString qualified = candidate.eventNamespace + QStringLiteral("::") + bare;
                        const auto bareFound = candidate.enums.constFind(bare);
                        if (argument.enumName == qualified && bareFound != candidate.enums.cend()) {
                            definition = &bareFound.value();
                            break;
                        }
                    }
                    // Refused here because an argument of unknown size would make the offsets of
                    // the arguments behind it impossible to work out.
                    if (!definition) {
                        return fail(QStringLiteral("event \"%1\": unknown argument type \"%2\"").arg(event.name, argument.type));
                    }
                    argument.baseType = definition->type;
                }
                bytes += typeSize(argument.baseType);
            }
            // 40 bytes is the size of the argument field in an event; a definition that needs more
            // could not be read from it.
            if (bytes > 40) {
                return fail(QStringLiteral("event \"%1\": arguments exceed 40 bytes").arg(event.name));
            }
        }
    }
    // Replaces the old definitions as a whole, so pointers obtained earlier from component() or
    // findEnum() must not be used after this.
    _components = components;
    return true;
}

// Returns nullptr for a component without definitions. The pointer leads into _components and is
// not owned by the caller.
const ComponentDefinition *Parser::component(uint8_t componentId) const
{
    const auto it = _components.constFind(componentId);
    return it == _components.cend() ? nullptr : &it.value();
}

// Finds an enum by its stored name or by its namespace-qualified name, following the same rules
// and order as loadDefinitions, so an argument is rendered with the enum that gave it its size.
// Returns nullptr when no component has it.
const EnumDefinition *Parser::findEnum(const QString &name) const
{
    for (const ComponentDefinition &component : _components) {
        const auto it = component.enums.constFind(name);
        if (it != component.enums.cend()) {
            return &it.value();
        }
        const QString bare = name.section(QStringLiteral("::"), -1);
        if (name == component.eventNamespace + QStringLiteral("::") + bare) {
            const auto bareIt = component.enums.constFind(bare);
            if (bareIt != component.enums.cend()) {
                return &bareIt.value();
            }
        }
    }
    return nullptr;
}

// Takes the component from the top byte of the event id, not from the message's sender, and
// returns nullptr when either the component or the event is not defined.
std::unique_ptr<ParsedEvent> Parser::parse(const EventData &data) const
{
    const ComponentDefinition *definitionComponent = component(static_cast<uint8_t>(data.id >> 24));
    if (!definitionComponent) {
        return nullptr;
    }
    const auto it = definitionComponent->events.constFind(data.id);
    if (it == definitionComponent->events.cend()) {
        return nullptr;
    }
    return std::make_unique<ParsedEvent>(data, it.value(), *this);
}

// An unknown component gives an empty map, so callers need no separate test for missing metadata.
QMap<int, QSet<uint32_t>> Parser::navigationModeGroups(uint8_t componentId) const
{
    const ComponentDefinition *definition = component(componentId);
    return definition ? definition->navigationModeGroups : QMap<int, QSet<uint32_t>>();
}

QSet<QString> Parser::supportedProtocols(uint8_t componentId) const
{
    const ComponentDefinition *definition = component(componentId);
    return definition ? definition->supportedProtocols : QSet<QString>();
}

// ---------------------------------------------------------------------------------------------
// ParsedEvent

ParsedEvent::ParsedEvent(const EventData &data, const EventDefinition &definition, const Parser &parser)
    : _data(data)
    , _definition(definition)
    , _parser(parser)
{
}

// Arguments are packed without padding, so an offset is the sum of the sizes before it: after a
// uint8_t and a uint32_t the third argument starts at byte 5. The caller checks the index.
int ParsedEvent::_argumentOffset(int index) const
{
    int offset = 0;
    for (int i = 0; i < index; ++i) {
        offset += Parser::typeSize(_definition.arguments[i].baseType);
    }
    return offset;
}

// Reads an argument's raw bits. Signed types come back sign-extended to 64 bits, so a cast to
// int64_t gives the right number; a float comes back as its bit pattern. A bad index, an
// unresolved type or a position beyond the 40 bytes gives 0, which cannot be told from a real 0.
uint64_t ParsedEvent::argumentUnsigned(int index) const
{
    if (index < 0 || index >= numArguments()) {
        return 0;
    }
    const QString &type = _definition.arguments[index].baseType;
    const int size = Parser::typeSize(type);
    const int offset = _argumentOffset(index);
    if (size == 0 || offset + size > 40) {
        return 0;
    }
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        // The lowest byte comes first in the data, so the loop runs from the last byte down: 0x34,
        // 0x12 becomes 0x1234 on any host.
        value = (value << 8) | _data.arguments[offset + i];
    }
    // Only the signed type names start with 'i'. An int8_t byte 0xFE has bit 7 set, so the bits
    // from 8 up are filled and the result is -2 as int64_t. Eight-byte values need no extension,
    // and shifting by 64 would be undefined.
    if (type.startsWith(QLatin1Char('i')) && size < 8 && (value & (uint64_t(1) << (size * 8 - 1)))) {
        value |= ~uint64_t(0) << (size * 8);  // sign extension
    }
    return value;
}

// Converts the argument to a number by its type: a float from its bit pattern, signed types
// through int64_t, the rest as unsigned. Integers beyond 2^53 can lose their lowest digits.
double ParsedEvent::argumentDouble(int index) const
{
    if (index < 0 || index >= numArguments()) {
        return 0.0;
    }
    const QString &type = _definition.arguments[index].baseType;
    const uint64_t bits = argumentUnsigned(index);
    if (type == QLatin1String("float")) {
        float value = 0.0f;
        // The pattern is copied, not converted: 0x3F800000 has to become 1.0, not 1065353216.0.
        const uint32_t raw = static_cast<uint32_t>(bits);
        std::memcpy(&value, &raw, sizeof(value));
        return value;
    }
    if (type.startsWith(QLatin1Char('i'))) {
        return static_cast<double>(static_cast<int64_t>(bits));
    }
    return static_cast<double>(bits);
}

// Text for one placeholder, not yet escaped. Enums give an entry's description, or its name when
// the description is empty; the format part affects floats only. An index without an argument
// shows as "?", so a template asking for too many arguments still renders.
QString ParsedEvent::_argumentText(int index, const QString &format) const
{
    if (index < 0 || index >= numArguments()) {
        return QStringLiteral("?");
    }
    const ArgumentDefinition &argument = _definition.arguments[index];
    if (!argument.enumName.isEmpty()) {
        const EnumDefinition *definition = _parser.findEnum(argument.enumName);
        const uint64_t value = argumentUnsigned(index);
        if (!definition) {
            return QString::number(value);
        }
        const auto text = [](const EnumEntry &entry) { return entry.description.isEmpty() ? entry.name : entry.description; };
        if (definition->isBitfield) {
            QStringList parts;
            for (auto it = definition->entries.cbegin(); it != definition->entries.cend(); ++it) {
                // An entry counts only when all its bits are set, so an entry of 3 needs both
                // bits: value 5 lists the entries 1 and 4 but not 3. An entry of 0 would match any
                // value and is skipped.
                if (it.key() != 0 && (value & it.key()) == it.key()) {
                    parts.append(text(it.value()));
                }
            }
            return parts.join(QStringLiteral(", "));
        }
        const auto it = definition->entries.constFind(value);
        // A value the metadata does not list is shown as its number.
        return it == definition->entries.cend() ? QString::number(value) : text(it.value());
    }
    if (argument.baseType == QLatin1String("float")) {
        const double value = argumentDouble(index);
        if (format.startsWith(QLatin1Char('.'))) {
            bool ok = false;
            // Reads the digits between the dot and an optional 'm' as the number of decimals: ".1"
            // and ".1m" both turn 3.14159 into "3.1". The count is held between 0 and 12; a format
            // without a readable count falls through to the general form below.
            const int precision = format.mid(1).section(QLatin1Char('m'), 0, 0).toInt(&ok);
            if (ok) {
                return QString::number(value, 'f', std::clamp(precision, 0, 12));
            }
        }
        return MOXNumberText::significant(value, 6);
    }
    if (argument.baseType.startsWith(QLatin1Char('i'))) {
        return QString::number(static_cast<int64_t>(argumentUnsigned(index)));
    }
    return QString::number(argumentUnsigned(index));
}

// Expands a message template in one pass. Literal text and argument values collect in plain, which
// is escaped as a block on flush; formatted links, parameters and profile blocks go straight into
// result, as escaping them again would spoil their markup. Plain text therefore has to be flushed
// before each of them, or the order of the output would change. An incomplete placeholder or tag
// is kept as ordinary text.
QString ParsedEvent::_render(const QString &text) const
{
    const Formatters &formatters = _parser.formatters();
    QString result;
    QString plain;
    const auto flush = [&]() {
        if (!plain.isEmpty()) {
            result += formatters.escape(plain);
            plain.clear();
        }
    };
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text[i];
        // A backslash makes the next character literal, so an escaped brace or angle bracket
        // starts no placeholder or tag. A lone backslash at the very end is kept.
        if (c == QLatin1Char('\\') && i + 1 < length) {
            plain += text[++i];
            continue;
        }
        if (c == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close > i) {
                const QString inner = text.mid(i + 1, close - i - 1);
                bool ok = false;
                // Placeholders count from 1: "{2:.1}" reads number 2 and format ".1" and shows the
                // argument at index 1. Braces around anything but a positive number stay in the
                // text.
                const int number = inner.section(QLatin1Char(':'), 0, 0).toInt(&ok);
                if (ok && number >= 1) {
                    plain += _argumentText(number - 1, inner.section(QLatin1Char(':'), 1));
                    i = close;
                    continue;
                }
            }
        }
        if (c == QLatin1Char('<')) {
            const QStringView rest = QStringView(text).mid(i);
            if (rest.startsWith(QLatin1String("<param>"))) {
                const qsizetype end = text.indexOf(QLatin1String("</param>"), i);
                if (end > i) {
                    flush();
                    result += formatters.param(text.mid(i + 7, end - i - 7));
                    // end is where the 8-character closing tag begins; adding 7 puts i on its last
                    // character and the loop's ++i steps past it. The link and profile branches do
                    // the same with 3 and 9.
                    i = end + 7;
                    continue;
                }
            } else if (rest.startsWith(QLatin1String("<a href=\""))) {
                const qsizetype linkEnd = text.indexOf(QLatin1Char('"'), i + 9);
                const qsizetype tagEnd = linkEnd > 0 ? text.indexOf(QLatin1Char('>'), linkEnd) : -1;
                const qsizetype end = tagEnd > 0 ? text.indexOf(QLatin1String("</a>"), tagEnd) : -1;
                if (end > 0) {
                    flush();
                    // Content and target are passed on as they stand in the template: placeholders
                    // inside a link are not expanded, and escaping is left to the formatter.
                    result += formatters.url(text.mid(tagEnd + 1, end - tagEnd - 1), text.mid(i + 9, linkEnd - i - 9));
                    i = end + 3;
                    continue;
                }
            } else if (rest.startsWith(QLatin1String("<profile name=\""))) {
                const qsizetype nameEnd = text.indexOf(QLatin1Char('"'), i + 15);
                const qsizetype tagEnd = nameEnd > 0 ? text.indexOf(QLatin1Char('>'), nameEnd) : -1;
                const qsizetype end = tagEnd > 0 ? text.indexOf(QLatin1String("</profile>"), tagEnd) : -1;
                if (end > 0) {
                    QString name = text.mid(i + 15, nameEnd - i - 15);
                    const bool negate = name.startsWith(QLatin1Char('!'));
                    if (negate) {
                        name.remove(0, 1);
                    }
                    // Shows the block when exactly one of "names the current profile" and
                    // "negated" holds. With profile "dev", a block for "dev" appears and one for
                    // "!dev" does not; with "normal" it is the other way round.
                    if ((name == _parser.profile()) != negate) {
                        flush();
                        // The block can hold placeholders, links and parameters of its own, so it
                        // is rendered as a template; the outcome is already escaped and must not
                        // go into plain.
                        result += _render(text.mid(tagEnd + 1, end - tagEnd - 1));
                    }
                    // The block is skipped whether or not it was shown, so hidden text never
                    // reaches the output.
                    i = end + 9;
                    continue;
                }
            }
        }
        plain += c;
    }
    flush();
    return result;
}

QString ParsedEvent::message() const
{
    return _render(_definition.message);
}

QString ParsedEvent::description() const
{
    return _render(_definition.description);
}

} // namespace parser

// ---------------------------------------------------------------------------------------------
// HealthAndArmingChecks

HealthAndArmingChecks::HealthAndArmingChecks(const parser::Parser &parser)
    : _parser(parser)
{
}

// Forgets the report being gathered, for use when events were lost. _results is left alone, so the
// last complete report stays available until the next summary replaces it.
void HealthAndArmingChecks::reset()
{
    _gathering.clear();
    _haveHealthSummary = false;
    _healthPresent = _healthError = _healthWarning = 0;
}

// Names a health component by its bit number. Metadata entries are keyed by mask, so bit 3 is
// looked up as 8; without such an entry the built-in list is indexed by the bit itself, giving
// "gps" for 3. Bits beyond the list get a numbered name such as "component_40".
QString HealthAndArmingChecks::_healthComponentName(uint8_t componentId, int bitIndex) const
{
    Q_UNUSED(componentId)
    if (const parser::EnumDefinition *definition = _parser.findEnum(QStringLiteral("health_component_t"))) {
        const auto it = definition->entries.constFind(uint64_t(1) << bitIndex);
        if (it != definition->entries.cend()) {
            return it.value().name;
        }
    }
    static const char *const fallback[] = {"none", "absolute_pressure", "differential_pressure", "gps", "optical_flow", "vio",
                                           "distance_sensor", "remote_control", "motors_escs", "utm", "logging", "battery",
                                           "communication_links", "rate_controller", "attitude_controller", "position_controller",
                                           "attitude_estimate", "local_position_estimate", "mission", "avoidance", "system",
                                           "camera", "gimbal", "payload", "global_position_estimate", "storage", "parachute",
                                           "magnetometer", "accel", "gyro", "open_drone_id", "traffic_avoidance"};
    if (bitIndex >= 0 && bitIndex < int(std::size(fallback))) {
        return QString::fromLatin1(fallback[bitIndex]);
    }
    return QStringLiteral("component_%1").arg(bitIndex);
}

// Gathers one report from a run of events: health_summary fills the health masks, single check
// events are added to _gathering, and arming_check_summary combines both into _results. Check
// events therefore have to arrive before the summary that closes their report. The return value
// says that the event belonged to a report, not that the results changed; too few arguments keep
// an event from being recognised, which guards the fixed argument positions used here.
bool HealthAndArmingChecks::handleEvent(const parser::ParsedEvent &event)
{
    const QString name = event.name();
    if (name == QLatin1String("health_summary") && event.numArguments() >= 5) {
        // Chunk 0 starts a new summary and clears the masks; later chunks only add their bits to
        // it.
        if (event.argumentUnsigned(0) == 0) {
            _healthPresent = _healthError = _healthWarning = 0;
        }
        _healthPresent |= event.argumentUnsigned(2);
        _healthError |= event.argumentUnsigned(3);
        _healthWarning |= event.argumentUnsigned(4);
        _haveHealthSummary = true;
        return true;
    }
    if (name == QLatin1String("arming_check_summary") && event.numArguments() >= 6) {
        const uint64_t chunk = event.argumentUnsigned(0);
        const uint64_t chunks = event.argumentUnsigned(1);
        // Publishing waits for the last chunk: of two, chunk 0 stops here because 0 + 1 < 2, and
        // chunk 1 goes on. A chunk count of 0 is treated as a complete summary.
        if (chunks != 0 && chunk + 1 < chunks) {
            return true;
        }
        const uint64_t armingError = event.argumentUnsigned(2);
        const uint64_t armingWarning = event.argumentUnsigned(3);
        const uint64_t canArm = event.argumentUnsigned(4);
        const uint64_t canRun = event.argumentUnsigned(5);

        Results results;
        // Moves the gathered checks into the new report and leaves the list empty for the next
        // one.
        results.checks = _gathering;
        _gathering.clear();
        // Collects the components that anything in this report mentions, whether a mask or a
        // single check, so that each of them gets an entry.
        uint64_t seen = _healthPresent | _healthError | _healthWarning | armingError | armingWarning;
        for (const Check &check : std::as_const(results.checks)) {
            // The index is a byte and can reach 255, but a shift by 64 or more is undefined; such
            // a check stays in the list without adding a component.
            if (check.healthComponentIndex < 64) {
                seen |= uint64_t(1) << check.healthComponentIndex;
            }
        }
        for (int bit = 0; bit < 64; ++bit) {
            const uint64_t mask = uint64_t(1) << bit;
            if (!(seen & mask)) {
                continue;
            }
            HealthComponent component;
            component.bitIndex = bit;
            component.name = _healthComponentName(static_cast<uint8_t>(event.id() >> 24), bit);
            // Without a health_summary nothing is known about presence, so the components
            // mentioned are taken as present.
            component.present = (_healthPresent & mask) || !_haveHealthSummary;
            component.healthError = _healthError & mask;
            component.healthWarning = _healthWarning & mask;
            component.armingError = armingError & mask;
            component.armingWarning = armingWarning & mask;
            results.healthComponents.insert(component.name, component);
        }
        for (int group = 0; group < 64; ++group) {
            const uint64_t mask = uint64_t(1) << group;
            // A group that can neither arm nor run gets no entry, so readers have to take a
            // missing group as "neither".
            if ((canArm | canRun) & mask) {
                results.modeGroups.insert(group, ModeGroupResult{bool(canArm & mask), bool(canRun & mask)});
            }
        }
        // Assigned only when complete, so readers never see a half-built report.
        _results = results;
        return true;
    }
    // Tested after the two summaries, so a summary event that belongs to one of these groups is
    // not listed as a check. The first two arguments of a check are the mode group mask and the
    // health component index.
    if ((event.group() == QLatin1String("arming_check") || event.group() == QLatin1String("health")) && event.numArguments() >= 2) {
        Check check;
        check.type = event.id();
        check.affectedModeGroups = static_cast<uint32_t>(event.argumentUnsigned(0));
        check.healthComponentIndex = static_cast<uint8_t>(event.argumentUnsigned(1));
        check.externalLogLevel = event.externalLogLevel();
        // Rendered now and stored as text, so the check does not need the event or its arguments
        // afterwards.
        check.message = event.message();
        check.description = event.description();
        _gathering.append(check);
        return true;
    }
    return false;
}

// Filters the last published checks by mode group. A number outside 0 to 31, such as the -1 that
// EventHandler::getModeGroup returns for an unknown mode, has no bit in the 32-bit mask and gives
// the unfiltered list.
QList<HealthAndArmingChecks::Check> HealthAndArmingChecks::checksForModeGroup(int modeGroup) const
{
    if (modeGroup < 0 || modeGroup > 31) {
        return _results.checks;
    }
    QList<Check> checks;
    for (const Check &check : _results.checks) {
        // Bit n stands for group n: a mask of 5 has bits 0 and 2 set, so the check is returned for
        // groups 0 and 2 and left out for group 1.
        if (check.affectedModeGroups & (uint32_t(1) << modeGroup)) {
            checks.append(check);
        }
    }
    return checks;
}

} // namespace events
