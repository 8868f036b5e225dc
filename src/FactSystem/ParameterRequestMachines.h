#pragma once

// The two small exchanges of ParameterManager with the vehicle, each a state machine of its own:
// one PARAM_SET that waits for the vehicle to echo the written value, and one PARAM_REQUEST_READ
// that waits for the value. Both send at most three times, one reply timeout apart; a PARAM_ERROR
// for the parameter ends them at once.

#include "FactMetaData.h"
#include "MAVLinkLib.h"
#include "MOXStateMachine.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

class ParameterManager;
class WaitForParamResponseState;

class ParameterWriteMachine : public MOXStateMachine
{
    Q_OBJECT

public:
    ParameterWriteMachine(ParameterManager *manager, int componentId, const QString &paramName, FactMetaData::ValueType_t valueType,
                          const QVariant &rawValue);
    ~ParameterWriteMachine() override;

    int componentId() const { return _componentId; }
    const QString &paramName() const { return _paramName; }
    /// A newer value of the same parameter takes over: the machine stops without a report and
    /// gives back its share of the pending-write count.
    void supersede();
    /// Whether a value the vehicle reports is the one this write sends.
    bool writesValue(const QVariant &value, MAV_PARAM_TYPE mavType) const;

private:
    bool _echoMatches(const mavlink_message_t &message) const;
    bool _errorMatches(const mavlink_message_t &message) const;
    bool _encode(uint32_t systemId, uint8_t channel, mavlink_message_t *message);
    void _increment();
    void _decrement();
    void _notifyUser();
    void _refresh();

    ParameterManager *_manager = nullptr;
    int _componentId = 0;
    QString _paramName;
    FactMetaData::ValueType_t _valueType = FactMetaData::valueTypeFloat;
    QVariant _rawValue;
    bool _pendingCounted = false;
    WaitForParamResponseState *_waitState = nullptr;
};

class ParameterReadMachine : public MOXStateMachine
{
    Q_OBJECT

public:
    ParameterReadMachine(ParameterManager *manager, int componentId, const QString &paramName, int paramIndex, bool notifyFailure);
    ~ParameterReadMachine() override;

private:
    bool _matches(const mavlink_message_t &message, bool valueMessage) const;

    ParameterManager *_manager = nullptr;
    int _componentId = 0;
    QString _paramName;
    int _paramIndex = -1;
    bool _notifyFailure = false;
    WaitForParamResponseState *_waitState = nullptr;
};
