#pragma once

// The station's own implementation of the MAVLink events protocol, with only what the event
// handler needs:
//  - events::ReceiveProtocol: sequence tracking of one component's EVENT stream, re-requests
//    of lost events (REQUEST_EVENT) with a time-out driven by a timer that the caller supplies,
//    and the report of events that could not be had;
//  - events::parser: the events metadata JSON (components, enums, event groups, navigation mode
//    groups, supported protocols) and the rendering of an event's message and description
//    with its arguments, through formatters for text, links and parameters;
//  - events::HealthAndArmingChecks: the health-and-arming report gathered from the checks an
//    autopilot sends as events, completed by its arming-check summary.
//
// Event ids are 32 bits: the component's id in the metadata in the top 8 bits, the event's
// sub-id in the lower 24. Arguments are packed little-endian in the EVENT's 40 bytes, in the
// order the definition lists them.

#include "MAVLinkLib.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace events {

/// One EVENT as received.
struct EventData
{
    uint32_t id = 0;
    uint32_t timeBootMs = 0;
    uint16_t sequence = 0;
    uint8_t logLevels = 0;
    uint8_t arguments[40] = {};
};

class ReceiveProtocol
{
public:
    struct Callbacks
    {
        std::function<void(int count)> eventsLost;
        /// Starts (ms >= 0) or stops (ms < 0) the caller's single-shot timer; its expiry calls timerEvent.
        std::function<void(int milliseconds)> timer;
        /// Sends REQUEST_EVENT for [first, last] to the target.
        std::function<void(uint16_t first, uint16_t last, uint32_t targetSystem, uint8_t targetComponent)> sendRequest;
        std::function<void(const EventData &event)> event;
    };

    ReceiveProtocol(const Callbacks &callbacks, uint32_t ownSystemId, uint8_t ownComponentId, uint32_t targetSystemId, uint8_t targetComponentId);

    /// EVENT, CURRENT_EVENT_SEQUENCE or RESPONSE_EVENT_ERROR of the target component.
    void processMessage(const mavlink_message_t &message);
    void timerEvent();

    static constexpr int retryTimeoutMs = 100;
    static constexpr int maxRetries = 3;

private:
    void _handleEvent(const EventData &event);
    void _handleCurrentSequence(uint16_t sequence, uint8_t flags);
    void _handleError(uint16_t sequence, uint16_t oldestAvailable);
    void _requestMissing(uint16_t first, uint16_t last);
    void _sendPendingRequest();
    bool _pendingContains(uint16_t sequence) const;
    void _finishPending();

    Callbacks _callbacks;
    uint32_t _ownSystemId;
    uint8_t _ownComponentId;
    uint32_t _targetSystemId;
    uint8_t _targetComponentId;
    bool _hasSequence = false;
    uint16_t _latestSequence = 0;
    bool _pending = false;
    uint16_t _pendingFirst = 0;
    uint16_t _pendingLast = 0;
    int _retries = 0;
};

namespace parser {

struct Formatters
{
    std::function<QString(const QString &text)> escape;
    std::function<QString(const QString &content, const QString &link)> url;
    std::function<QString(const QString &name)> param;
};

struct EnumEntry
{
    QString name;
    QString description;
};

struct EnumDefinition
{
    QString name;
    QString type;
    bool isBitfield = false;
    QMap<uint64_t, EnumEntry> entries;
};

struct ArgumentDefinition
{
    QString type;      ///< "uint8_t" ... "int64_t", "float", or an enum's name
    QString name;
    QString enumName;  ///< set when the type names an enum
    QString baseType;  ///< the scalar type (the enum's own type for enums)
};

struct EventDefinition
{
    uint32_t id = 0;
    QString name;
    QString message;
    QString description;
    QString group;
    QString type;
    QString eventNamespace;
    QList<ArgumentDefinition> arguments;
};

struct ComponentDefinition
{
    uint8_t componentId = 0;
    QString eventNamespace;
    QHash<QString, EnumDefinition> enums;
    QHash<uint32_t, EventDefinition> events;  ///< by full 32-bit id
    QMap<int, QSet<uint32_t>> navigationModeGroups;  ///< group number → custom modes
    QSet<QString> supportedProtocols;
};

class Parser;

class ParsedEvent
{
public:
    ParsedEvent(const EventData &data, const EventDefinition &definition, const Parser &parser);

    uint32_t id() const { return _data.id; }
    uint16_t sequence() const { return _data.sequence; }
    uint8_t logLevels() const { return _data.logLevels; }
    /// The log level shown to the operator (low four bits of the log levels).
    int externalLogLevel() const { return _data.logLevels & 0x0F; }
    int internalLogLevel() const { return (_data.logLevels >> 4) & 0x0F; }
    QString name() const { return _definition.name; }
    QString eventNamespace() const { return _definition.eventNamespace; }
    QString group() const { return _definition.group; }
    QString type() const { return _definition.type; }
    int numArguments() const { return static_cast<int>(_definition.arguments.size()); }
    /// Argument i as an unsigned or signed integer, or a float (0 when out of range).
    uint64_t argumentUnsigned(int index) const;
    double argumentDouble(int index) const;
    /// Message and description rendered with arguments and formatters.
    QString message() const;
    QString description() const;

private:
    QString _render(const QString &text) const;
    QString _argumentText(int index, const QString &format) const;
    int _argumentOffset(int index) const;

    EventData _data;
    EventDefinition _definition;
    const Parser &_parser;
};

class Parser
{
public:
    Parser();

    void setProfile(const QString &profile) { _profile = profile; }
    QString profile() const { return _profile; }
    Formatters &formatters() { return _formatters; }
    const Formatters &formatters() const { return _formatters; }

    /// Loads a metadata file (JSON); false with the reason on a file that does not parse.
    bool loadDefinitionsFile(const QString &fileName, QString *error = nullptr);
    bool loadDefinitions(const QByteArray &json, QString *error = nullptr);
    bool hasDefinitions() const { return !_components.isEmpty(); }

    /// The parsed event, or nothing when the id has no definition.
    std::unique_ptr<ParsedEvent> parse(const EventData &data) const;
    const ComponentDefinition *component(uint8_t componentId) const;
    const EnumDefinition *findEnum(const QString &name) const;
    /// Navigation mode groups of a component: group number → custom modes.
    QMap<int, QSet<uint32_t>> navigationModeGroups(uint8_t componentId) const;
    QSet<QString> supportedProtocols(uint8_t componentId) const;

    static int typeSize(const QString &type);

private:
    QString _profile = QStringLiteral("dev");
    Formatters _formatters;
    QMap<uint8_t, ComponentDefinition> _components;
};

} // namespace parser

/// The health-and-arming report gathered from check events. Check events (groups
/// "arming_check" and "health") carry as first arguments the mode groups they affect (a 32-bit
/// mask) and their health component index; the events "health_summary" (chunk index, chunk
/// count, present, error and warning health-component masks) and "arming_check_summary" (chunk
/// index, chunk count, error and warning masks, can-arm and can-run mode-group masks) complete
/// a report.
class HealthAndArmingChecks
{
public:
    struct Check
    {
        uint32_t type = 0;  ///< the event id
        uint8_t healthComponentIndex = 0;
        int externalLogLevel = 0;
        QString message;
        QString description;
        uint32_t affectedModeGroups = 0;
    };

    struct HealthComponent
    {
        QString name;
        int bitIndex = 0;
        bool present = false;
        bool healthError = false;
        bool healthWarning = false;
        bool armingError = false;
        bool armingWarning = false;
    };

    struct ModeGroupResult
    {
        bool canArm = false;
        bool canRun = false;
    };

    struct Results
    {
        QList<Check> checks;
        QHash<QString, HealthComponent> healthComponents;  ///< by name
        QMap<int, ModeGroupResult> modeGroups;
    };

    explicit HealthAndArmingChecks(const parser::Parser &parser);

    /// True when the event belonged to the report (and was taken).
    bool handleEvent(const parser::ParsedEvent &event);
    /// Drops the partly gathered report (events were lost).
    void reset();
    const Results &results() const { return _results; }
    /// The checks that affect a mode group (all checks for a group outside 0 to 31).
    QList<Check> checksForModeGroup(int modeGroup) const;

private:
    QString _healthComponentName(uint8_t componentId, int bitIndex) const;

    const parser::Parser &_parser;
    Results _results;
    QList<Check> _gathering;
    uint64_t _healthPresent = 0;
    uint64_t _healthError = 0;
    uint64_t _healthWarning = 0;
    bool _haveHealthSummary = false;
};

} // namespace events
