#include "ActuatorFacts.h"

#include "FactMetaData.h"
#include "ParameterManager.h"

#include <cmath>

namespace {

bool existsOnDefaultComponent(ParameterManager *parameterManager, const QString &name)
{
    return parameterManager && !name.isEmpty() && parameterManager->parameterExists(-1, name);
}

void makeBoolFact(Fact *fact)
{
    auto *metaData = new FactMetaData(FactMetaData::valueTypeBool, QString(), fact);
    fact->setMetaData(metaData);
}

} // namespace

Condition::Condition(const QString &text, ParameterManager *parameterManager, const QString &label)
    : _text(ConditionText::parse(text, label))
    , _label(label)
{
    if (_text.parameterName.isEmpty()) {
        return;
    }
    const QString prefix = label.isEmpty() ? QStringLiteral("Condition") : QStringLiteral("Condition [%1]").arg(label);
    if (!existsOnDefaultComponent(parameterManager, _text.parameterName)) {
        qCDebug(ActuatorsCommonLog).noquote() << prefix + QStringLiteral(": Param does not exist:%1").arg(_text.parameterName);
        return;
    }
    Fact *fact = parameterManager->getParameter(-1, _text.parameterName);
    if (fact->type() == FactMetaData::valueTypeBool || fact->type() == FactMetaData::valueTypeInt32) {
        _fact = fact;
    } else {
        qCDebug(ActuatorsCommonLog).noquote() << prefix + QStringLiteral(": Unsupported param type:%1").arg(int(fact->type()));
    }
}

bool Condition::evaluate() const
{
    const QString prefix = _label.isEmpty() ? QStringLiteral("Evaluating condition") : QStringLiteral("Evaluating [%1]").arg(_label);
    switch (_text.operation) {
    case Comparison::ConstTrue:
        qCDebug(ActuatorsCommonLog).noquote() << prefix << "-> true (" + _text.reason + ")";
        return true;
    case Comparison::ConstFalse:
        qCDebug(ActuatorsCommonLog).noquote() << prefix << "-> false (literal false)";
        return false;
    default:
        break;
    }
    if (!_fact) {
        qCDebug(ActuatorsCommonLog).noquote() << prefix << "-> false (parameter" << _text.parameterName << "unavailable for evaluation)";
        return false;
    }
    const int p = _fact->rawValue().toInt();
    const int v = _text.value;
    bool result = false;
    switch (_text.operation) {
    case Comparison::Gt: result = p > v; break;
    case Comparison::Ge: result = p >= v; break;
    case Comparison::Eq: result = p == v; break;
    case Comparison::Ne: result = p != v; break;
    case Comparison::Lt: result = p < v; break;
    case Comparison::Le: result = p <= v; break;
    default:
        qCWarning(ActuatorsCommonLog) << "Unexpected operation type in condition evaluation";
        return false;
    }
    qCDebug(ActuatorsCommonLog).noquote() << prefix << "->" << (result ? "true" : "false") << "(" << _text.parameterName << "=" << p
                                          << _text.operatorText << v << ")";
    return result;
}

FactBitset::FactBitset(QObject *parent, Fact *integerFact, int offset)
    : Fact(-1, QString(), FactMetaData::valueTypeBool, parent)
    , _integerFact(integerFact)
    , _offset(std::clamp(offset, 0, 31))
{
    makeBoolFact(this);
    forceSetRawValue(false);
    onIntegerFactChanged();
    connect(this, &Fact::rawValueChanged, this, &FactBitset::onThisFactChanged);
    connect(integerFact, &Fact::rawValueChanged, this, &FactBitset::onIntegerFactChanged);
}

void FactBitset::onIntegerFactChanged()
{
    if (_ignoreChange || !_integerFact) {
        return;
    }
    _ignoreChange = true;
    const quint32 value = quint32(_integerFact->rawValue().toInt());
    setRawValue(bool((value >> _offset) & 1u));
    _ignoreChange = false;
}

void FactBitset::onThisFactChanged()
{
    if (_ignoreChange || !_integerFact) {
        return;
    }
    _ignoreChange = true;
    quint32 value = quint32(_integerFact->rawValue().toInt());
    const quint32 bit = 1u << _offset;
    value = rawValue().toBool() ? (value | bit) : (value & ~bit);
    _integerFact->forceSetRawValue(QVariant::fromValue(value));
    _ignoreChange = false;
}

FactFloatAsBool::FactFloatAsBool(QObject *parent, Fact *floatFact)
    : Fact(-1, QString(), FactMetaData::valueTypeBool, parent)
    , _floatFact(floatFact)
{
    makeBoolFact(this);
    onFloatFactChanged();
    connect(this, &Fact::rawValueChanged, this, &FactFloatAsBool::onThisFactChanged);
    connect(floatFact, &Fact::rawValueChanged, this, &FactFloatAsBool::onFloatFactChanged);
}

void FactFloatAsBool::onFloatFactChanged()
{
    if (_ignoreChange || !_floatFact) {
        return;
    }
    _ignoreChange = true;
    forceSetRawValue(_floatFact->rawValue().toFloat() > 0.f);
    _ignoreChange = false;
}

void FactFloatAsBool::onThisFactChanged()
{
    if (_ignoreChange || !_floatFact) {
        return;
    }
    _ignoreChange = true;
    const float magnitude = std::fabs(_floatFact->rawValue().toFloat());
    _floatFact->forceSetRawValue(rawValue().toBool() ? magnitude : -magnitude);
    _ignoreChange = false;
}

namespace ActuatorParameters {

Fact *bind(const Parameter &parameter, int index, ParameterManager *parameterManager, QObject *owner, const QLoggingCategory &category)
{
    const QString name = parameter.resolvedName(index);
    if (!existsOnDefaultComponent(parameterManager, name)) {
        qCDebug(category) << "ActuatorOutputChannel: Param does not exist:" << name;
        return nullptr;
    }
    Fact *fact = parameterManager->getParameter(-1, name);
    switch (parameter.displayOption) {
    case Parameter::ShowAs::BitOfInteger:
        return new FactBitset(owner, fact, index + parameter.indexOffset);
    case Parameter::ShowAs::TrueIfPositive:
        return new FactFloatAsBool(owner, fact);
    case Parameter::ShowAs::PlainFact:
        break;
    }
    return fact;
}

} // namespace ActuatorParameters
