#pragma once

// Binding of actuator metadata to the vehicle's parameters: conditions evaluated against a
// parameter, check-box facts over one bit of an integer or the sign of a float, and the rule that
// turns a parameter reference and an index into a fact.

#include "ActuatorMetadata.h"
#include "Fact.h"

#include <QtCore/QPointer>

class ParameterManager;

/// A condition text bound once, at construction, to its parameter.
class Condition
{
public:
    using Comparison = ConditionText::Comparison;

    Condition() = default;
    Condition(const QString &text, ParameterManager *parameterManager, const QString &label);

    bool evaluate() const;
    Fact *fact() const { return _fact; }
    Comparison operation() const { return _text.operation; }
    const QString &reason() const { return _text.reason; }
    const QString &parameterName() const { return _text.parameterName; }

private:
    ConditionText _text;
    QString _label;
    QPointer<Fact> _fact;
};

/// One bit of an integer parameter as a Boolean fact; writes keep the other bits.
class FactBitset : public Fact
{
    Q_OBJECT

public:
    FactBitset(QObject *parent, Fact *integerFact, int offset);

private slots:
    void onIntegerFactChanged();
    void onThisFactChanged();

private:
    QPointer<Fact> _integerFact;
    const int _offset;
    bool _ignoreChange = false;
};

/// The sign of a float parameter as a Boolean fact; writes keep the magnitude.
class FactFloatAsBool : public Fact
{
    Q_OBJECT

public:
    FactFloatAsBool(QObject *parent, Fact *floatFact);

private slots:
    void onFloatFactChanged();
    void onThisFactChanged();

private:
    QPointer<Fact> _floatFact;
    bool _ignoreChange = false;
};

namespace ActuatorParameters {

/// The fact for `parameter` at `index`: the vehicle's parameter, or a wrapper owned by `owner`
/// for the bitset and sign presentations; null when the vehicle lacks the parameter.
Fact *bind(const Parameter &parameter, int index, ParameterManager *parameterManager, QObject *owner, const QLoggingCategory &category);

} // namespace ActuatorParameters
