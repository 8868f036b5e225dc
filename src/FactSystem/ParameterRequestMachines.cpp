/*
 * Runs one parameter write or one parameter read against a vehicle as a chain of states: send,
 * wait for the reply, report, finish. Both machines share the helpers that fit a name into the
 * fixed MAVLink field and read it back. Their constructors wire up the states, and the matcher
 * callbacks given to the wait state decide which reply belongs to the request. A timeout leads
 * back to the send state, whose error signal is the way out when no reply comes. The write machine
 * also keeps the manager's pending-write count balanced, even when a newer write supersedes it.
 */
#include "ParameterRequestMachines.h"

#include "Fact.h"
#include "FunctionState.h"
#include "MOXFinalState.h"
#include "ParameterManager.h"
#include "MAVLinkProtocol.h"
#include "SendMavlinkMessageState.h"
#include "SettingsProviders.h"
#include "Vehicle.h"
#include "WaitForParamResponseState.h"

#include <cmath>
#include <cstring>

namespace ParameterRequestMachinesDetail {

// Fills the fixed-width name field of a message. The field is zeroed first, so a shorter name is
// padded with zeros, and a longer one is cut. A name of exactly the field length leaves no
// terminator, so a reader must bound its scan as paramIdToName does.
void nameToParamId(const QString &name, char *paramId)
{
    std::memset(paramId, 0, MAVLINK_MSG_PARAM_SET_FIELD_PARAM_ID_LEN);
    const QByteArray bytes = name.toLocal8Bit().left(MAVLINK_MSG_PARAM_SET_FIELD_PARAM_ID_LEN);
    std::memcpy(paramId, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Stops at the first zero or at the end of the field, whichever comes first, because a full-length
// name has no terminator and a plain string read would run past it.
QString paramIdToName(const char *paramId)
{
    return QString::fromUtf8(paramId, static_cast<qsizetype>(qstrnlen(paramId, MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN)));
}

/// The written value in the variant type the decoded echo has.
QVariant normalised(FactMetaData::ValueType_t valueType, const QVariant &value)
{
    // Small integers widen to the 32-bit variant types: 5 given as an int for a uint8 parameter
    // becomes a uint 5. Without this the metaType checks in _echoMatches and writesValue would
    // reject a correct echo, and the write would be sent again.
    switch (valueType) {
    case FactMetaData::valueTypeUint8:
    case FactMetaData::valueTypeUint16:
    case FactMetaData::valueTypeUint32: return QVariant(value.toUInt());
    case FactMetaData::valueTypeInt8:
    case FactMetaData::valueTypeInt16:
    case FactMetaData::valueTypeInt32: return QVariant(value.toInt());
    case FactMetaData::valueTypeFloat: return QVariant(value.toFloat());
    default: return value;
    }
}

// Compares with a relative tolerance of one part in 100000, so a slightly rounded value still
// counts as the same. For 100 and 100.0005 the difference times 100000 is about 50, which is below
// 100, so they match; for 100 and 100.01 it is about 1000, so they do not. Against zero only an
// exact zero matches, as the smaller magnitude is then 0.
bool floatsMatch(float a, float b)
{
    // NaN does not equal itself, so a NaN that was written and echoed needs this case to count as
    // confirmed.
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    // Needed for two equal infinities, whose difference is NaN and would fail the comparison
    // below.
    if (a == b) {
        return true;
    }
    return std::fabs(a - b) * 100000.0f <= std::min(std::fabs(a), std::fabs(b));
}

} // namespace ParameterRequestMachinesDetail

// ---------------------------------------------------------------------------------------------

ParameterWriteMachine::ParameterWriteMachine(ParameterManager *manager, int componentId, const QString &paramName,
                                             FactMetaData::ValueType_t valueType, const QVariant &rawValue)
    : MOXStateMachine(QStringLiteral("ParameterManager PARAM_SET"), manager->_vehicle, manager)
    , _manager(manager)
    , _componentId(componentId)
    , _paramName(paramName)
    , _valueType(valueType)
    , _rawValue(ParameterRequestMachinesDetail::normalised(valueType, rawValue))
{
    // The success path is send, increment, wait, decrement, logSuccess, final. A failure passes
    // through logFailure, userNotify and paramRefresh before it ends, so the manager's signal goes
    // out before the user sees a message.
    auto *send = new SendMavlinkMessageState(this, SendMavlinkMessageState::OptionalMessageEncoder(
                                                       [this](uint32_t systemId, uint8_t channel, mavlink_message_t *message) {
                                                           return _encode(systemId, channel, message);
                                                       }));
    // The write is counted only after the send step has advanced, so a send that fails can go
    // straight to logFailure with no count to give back.
    auto *increment = new FunctionState(QStringLiteral("ParameterManager increment pending write count"), this, [this]() { _increment(); });
    _waitState = new WaitForParamResponseState(
        this, manager->paramResponseTimeoutMsecs(), [this](const mavlink_message_t &message) { return _echoMatches(message); },
        [this](const mavlink_message_t &message) { return _errorMatches(message); });
    // Three states run the same _decrement because each has a single advance transition and the
    // way on differs: success, another send, or the failure report.
    auto *decrement = new FunctionState(QStringLiteral("ParameterManager decrement pending write count"), this, [this]() { _decrement(); });
    auto *retryDecrement = new FunctionState(QStringLiteral("ParameterManager retry decrement pending write count"), this,
                                             [this]() { _decrement(); });
    auto *errorDecrement = new FunctionState(QStringLiteral("ParameterManager error decrement pending write count"), this,
                                             [this]() { _decrement(); });
    auto *logSuccess = new FunctionState(QStringLiteral("ParameterManager log success"), this,
                                         [this]() { emit _manager->_paramSetSuccess(_componentId, _paramName); });
    auto *logFailure = new FunctionState(QStringLiteral("ParameterManager log failure"), this,
                                         [this]() { emit _manager->_paramSetFailure(_componentId, _paramName); });
    auto *userNotify = new FunctionState(QStringLiteral("ParameterManager user notify"), this, [this]() { _notifyUser(); });
    auto *paramRefresh = new FunctionState(QStringLiteral("ParameterManager param refresh"), this, [this]() { _refresh(); });
    auto *finalState = new MOXFinalState(this);

    send->addTransition(send, &MOXAbstractState::advance, increment);
    send->addTransition(send, &MOXAbstractState::error, logFailure);
    increment->addTransition(increment, &MOXAbstractState::advance, _waitState);
    _waitState->addTransition(_waitState, &MOXAbstractState::advance, decrement);
    // A timeout gives the count back before sending again, since the next pass increments it anew;
    // without this detour one write would be counted several times. No attempts are counted here:
    // without a reply, the loop ends when the send state signals error instead of advance.
    _waitState->addTransition(_waitState, &WaitStateBase::timeout, retryDecrement);
    _waitState->addTransition(_waitState, &MOXAbstractState::error, errorDecrement);
    decrement->addTransition(decrement, &MOXAbstractState::advance, logSuccess);
    logSuccess->addTransition(logSuccess, &MOXAbstractState::advance, finalState);
    retryDecrement->addTransition(retryDecrement, &MOXAbstractState::advance, send);
    errorDecrement->addTransition(errorDecrement, &MOXAbstractState::advance, logFailure);
    logFailure->addTransition(logFailure, &MOXAbstractState::advance, userNotify);
    userNotify->addTransition(userNotify, &MOXAbstractState::advance, paramRefresh);
    paramRefresh->addTransition(paramRefresh, &MOXAbstractState::advance, finalState);
    setInitialState(send);
}

ParameterWriteMachine::~ParameterWriteMachine() = default;

void ParameterWriteMachine::supersede()
{
    if (isRunning()) {
        stop();
    }
    // A stop between increment and decrement leaves the write counted. The count must be given
    // back while _manager is still set, as _decrement does nothing without it.
    if (_pendingCounted) {
        _decrement();
    }
    // From here on the matchers, the counting, the notice and the refresh find no manager and do
    // nothing, should one of them still be called before the deferred deletion.
    _manager = nullptr;
    deleteLater();
}

// Builds one PARAM_SET. The value is converted to its wire form before anything is packed, so on a
// failed conversion the message is left untouched.
bool ParameterWriteMachine::_encode(uint32_t systemId, uint8_t channel, mavlink_message_t *message)
{
    ParameterManager::ParamUnion paramUnion{};
    if (!_manager || !_manager->_encodeWireValue(_valueType, _rawValue, paramUnion)) {
        qCCritical(ParameterManagerLog) << "Fact Failed to Convert to Param Type:" << FactMetaData::typeToString(_valueType);
        // Nothing is sent this time; the wait's timeout ends the attempt.
        return false;
    }
    char paramId[MAVLINK_MSG_PARAM_SET_FIELD_PARAM_ID_LEN];
    ParameterRequestMachinesDetail::nameToParamId(_paramName, paramId);
    (void) mavlink_msg_param_set_pack_chan(systemId, MAVLinkProtocol::getComponentId(), channel, message, vehicle()->id(),
                                           static_cast<uint8_t>(_componentId), paramId, paramUnion.paramFloat,
                                           static_cast<uint8_t>(ParameterManager::factTypeToMavType(_valueType)));
    return true;
}

// Accepts a PARAM_VALUE as the reply only if component, name, type and value all agree. The same
// parameter reported with another value, for instance its old one, must not confirm the write.
bool ParameterWriteMachine::_echoMatches(const mavlink_message_t &message) const
{
    if (!_manager || (message.compid != _componentId)) {
        return false;
    }
    mavlink_param_value_t paramValue{};
    mavlink_msg_param_value_decode(&message, &paramValue);
    if (ParameterRequestMachinesDetail::paramIdToName(paramValue.param_id) != _paramName) {
        return false;
    }
    QVariant echoed;
    if (!_manager->_decodeWireValue(paramValue.param_value, static_cast<MAV_PARAM_TYPE>(paramValue.param_type), echoed)) {
        return false;
    }
    // Equal numbers of different variant types are refused with a warning, so a vehicle that
    // reports another type than the one written shows up in the log and not just as a timeout.
    if (echoed.metaType() != _rawValue.metaType()) {
        qCWarning(ParameterManagerLog) << "QVariant type mismatch on PARAM_VALUE ack for" << _paramName << echoed.metaType().name()
                                       << _rawValue.metaType().name();
        return false;
    }
    return writesValue(echoed, static_cast<MAV_PARAM_TYPE>(paramValue.param_type));
}

// The MAVLink type picks the comparison: a tolerance for REAL32, exact equality for the rest. The
// variant types must agree first, because QVariant equality converts between numeric types and
// would call an int 5 and a uint 5 equal.
bool ParameterWriteMachine::writesValue(const QVariant &value, MAV_PARAM_TYPE mavType) const
{
    if (value.metaType() != _rawValue.metaType()) {
        return false;
    }
    if (mavType == MAV_PARAM_TYPE_REAL32) {
        return ParameterRequestMachinesDetail::floatsMatch(value.toFloat(), _rawValue.toFloat());
    }
    return value == _rawValue;
}

// Matches on component and name alone. A PARAM_ERROR carries no value to compare, so one for this
// parameter from this component ends the wait.
bool ParameterWriteMachine::_errorMatches(const mavlink_message_t &message) const
{
    if (!_manager || (message.compid != _componentId)) {
        return false;
    }
    mavlink_param_error_t paramError{};
    mavlink_msg_param_error_decode(&message, &paramError);
    return ParameterRequestMachinesDetail::paramIdToName(paramError.param_id) == _paramName;
}

// The flag is set together with the count and cleared together with it in _decrement, which ties
// each increment to one decrement whichever path ends the wait.
void ParameterWriteMachine::_increment()
{
    if (_manager) {
        _pendingCounted = true;
        _manager->_incrementPendingWriteCount();
    }
}

// Can be called again without harm to the count: after the first call the flag is clear. A
// supersede that comes after one of the decrement states therefore takes nothing away twice.
void ParameterWriteMachine::_decrement()
{
    if (_manager && _pendingCounted) {
        _pendingCounted = false;
        _manager->_decrementPendingWriteCount();
    }
}

void ParameterWriteMachine::_notifyUser()
{
    if (!_manager) {
        return;
    }
    const QString prefix = _manager->_vehicleComponentText(_componentId);
    QString message;
    // With code 0 there is no error to describe, so the message goes out without a reason; other
    // codes append the wait state's error text.
    if (_waitState->lastErrorCode() == 0) {
        message = ParameterManager::tr("Parameter write failed: param: %1 %2").arg(_paramName, prefix);
    } else {
        message = ParameterManager::tr("Parameter write failed: param: %1 %2 - %3").arg(_paramName, prefix, _waitState->lastErrorString());
    }
    qCWarning(ParameterManagerLog) << message;
    SettingsProviders::showAppMessage(message, QString());
}

void ParameterWriteMachine::_refresh()
{
    if (!_manager) {
        return;
    }
    // An unconfirmed write leaves the vehicle's real value uncertain, so it is normally read back.
    // Code 1 is the exception, since a read of a parameter the vehicle does not have could only
    // fail as well.
    if (_waitState->lastErrorCode() == 1) {
        qCDebug(ParameterManagerLog) << "Skipping post-write-failure refresh, param does not exist on vehicle:" << _paramName;
        return;
    }
    _manager->refreshParameter(_componentId, _paramName, true);
}

// ---------------------------------------------------------------------------------------------

ParameterReadMachine::ParameterReadMachine(ParameterManager *manager, int componentId, const QString &paramName, int paramIndex,
                                           bool notifyFailure)
    : MOXStateMachine(QStringLiteral("PARAM_REQUEST_READ"), manager->_vehicle, manager)
    , _manager(manager)
    , _componentId(componentId)
    , _paramName(paramName)
    , _paramIndex(paramIndex)
    , _notifyFailure(notifyFailure)
{
    // Name and index are both sent. In MAVLink an index of -1 makes the vehicle look the parameter
    // up by name; another index takes precedence over the name.
    auto *send = new SendMavlinkMessageState(this, [this](uint32_t systemId, uint8_t channel, mavlink_message_t *message) {
        char paramId[MAVLINK_MSG_PARAM_REQUEST_READ_FIELD_PARAM_ID_LEN];
        ParameterRequestMachinesDetail::nameToParamId(_paramName, paramId);
        (void) mavlink_msg_param_request_read_pack_chan(systemId, MAVLinkProtocol::getComponentId(), channel, message, vehicle()->id(),
                                                        static_cast<uint8_t>(_componentId), paramId, static_cast<int16_t>(_paramIndex));
    });
    // One matcher serves both reply kinds; the flag tells it which message layout to decode.
    _waitState = new WaitForParamResponseState(
        this, manager->paramResponseTimeoutMsecs(), [this](const mavlink_message_t &message) { return _matches(message, true); },
        [this](const mavlink_message_t &message) { return _matches(message, false); });
    auto *logSuccess = new FunctionState(QStringLiteral("Log success"), this,
                                         [this]() { emit _manager->_paramRequestReadSuccess(_componentId, _paramName, _paramIndex); });
    auto *logFailure = new FunctionState(QStringLiteral("Log failure"), this,
                                         [this]() { emit _manager->_paramRequestReadFailure(_componentId, _paramName, _paramIndex); });
    auto *userNotify = new FunctionState(QStringLiteral("User notify"), this, [this]() {
        const QString prefix = _manager->_vehicleComponentText(_componentId);
        const QString message = (_waitState->lastErrorCode() == 0)
                                    ? ParameterManager::tr("Parameter read failed: param: %1 %2").arg(_paramName, prefix)
                                    : ParameterManager::tr("Parameter read failed: param: %1 %2 - %3").arg(_paramName, prefix, _waitState->lastErrorString());
        qCWarning(ParameterManagerLog) << message;
        SettingsProviders::showAppMessage(message, QString());
    });
    auto *finalState = new MOXFinalState(this);

    send->addTransition(send, &MOXAbstractState::advance, _waitState);
    send->addTransition(send, &MOXAbstractState::error, logFailure);
    _waitState->addTransition(_waitState, &MOXAbstractState::advance, logSuccess);
    // A timeout goes straight back to send: a read changes no pending count that would have to be
    // balanced first.
    _waitState->addTransition(_waitState, &WaitStateBase::timeout, send);
    _waitState->addTransition(_waitState, &MOXAbstractState::error, logFailure);
    logSuccess->addTransition(logSuccess, &MOXAbstractState::advance, finalState);
    // Without notification the userNotify state still exists, but no transition leads into it. The
    // failure signal is emitted in both cases, as logFailure comes first.
    if (_notifyFailure) {
        logFailure->addTransition(logFailure, &MOXAbstractState::advance, userNotify);
    } else {
        logFailure->addTransition(logFailure, &MOXAbstractState::advance, finalState);
    }
    userNotify->addTransition(userNotify, &MOXAbstractState::advance, finalState);
    setInitialState(send);
}

ParameterReadMachine::~ParameterReadMachine() = default;

// Uses the same key as the request. With index 12 a reply with param_index 12 is accepted whatever
// its name; with index -1 the name decides and the index in the reply is ignored.
bool ParameterReadMachine::_matches(const mavlink_message_t &message, bool valueMessage) const
{
    if (message.compid != _componentId) {
        return false;
    }
    if (valueMessage) {
        mavlink_param_value_t paramValue{};
        mavlink_msg_param_value_decode(&message, &paramValue);
        if (_paramIndex != -1) {
            return paramValue.param_index == _paramIndex;
        }
        return ParameterRequestMachinesDetail::paramIdToName(paramValue.param_id) == _paramName;
    }
    mavlink_param_error_t paramError{};
    mavlink_msg_param_error_decode(&message, &paramError);
    if (_paramIndex != -1) {
        return paramError.param_index == _paramIndex;
    }
    return ParameterRequestMachinesDetail::paramIdToName(paramError.param_id) == _paramName;
}
