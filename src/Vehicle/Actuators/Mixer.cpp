#include "Mixer.h"

#include "ParameterManager.h"

#include <cmath>

MOX_LOGGING_CATEGORY(ActuatorsMixerLog, "Vehicle.Actuators.Mixer")

namespace Mixer {

ConfigParameter::ConfigParameter(QObject *parent, Fact *fact, const QString &label, bool advanced)
    : QObject(parent)
    , _fact(fact)
    , _label(label)
    , _advanced(advanced)
{
}

ChannelConfig::ChannelConfig(QObject *parent, const PerItemParameter &parameter, bool fromActuatorType)
    : QObject(parent)
    , _parameter(parameter)
    , _fromActuatorType(fromActuatorType)
{
}

ChannelConfigInstance::ChannelConfigInstance(QObject *parent, ChannelConfig *config, Fact *fact)
    : QObject(parent)
    , _config(config)
    , _fact(fact)
{
}

MixerChannel::MixerChannel(QObject *parent, const QString &label, int actuatorFunction, int paramIndex, int actuatorTypeIndex,
                           QmlObjectListModel &channelConfigs, ParameterManager *parameterManager, const std::function<void(Fact *)> &factAdded)
    : QObject(parent)
    , _label(label)
    , _actuatorFunction(actuatorFunction)
    , _paramIndex(paramIndex)
    , _actuatorTypeIndex(actuatorTypeIndex)
    , _configInstances(new QmlObjectListModel(this))
{
    for (int i = 0; i < channelConfigs.count(); ++i) {
        auto *config = channelConfigs.value<ChannelConfig *>(i);
        const int index = config->fromActuatorType() ? actuatorTypeIndex : paramIndex;
        Fact *fact = nullptr;
        if (!config->parameter().param.name.isEmpty()) {
            fact = ActuatorParameters::bind(config->parameter().param, index, parameterManager, config, ActuatorsMixerLog());
            if (fact && factAdded) {
                factAdded(fact);
            }
        }
        _configInstances->append(new ChannelConfigInstance(this, config, fact));
    }
}

bool MixerChannel::value(Function function, float &value) const
{
    for (int i = 0; i < _configInstances->count(); ++i) {
        auto *instance = _configInstances->value<ChannelConfigInstance *>(i);
        if (instance->config()->function() != function) {
            continue;
        }
        if (instance->fact()) {
            value = instance->fact()->rawValue().toFloat();
            return std::isfinite(value);
        }
        const QList<float> &values = instance->config()->parameter().values;
        if (values.size() == 1) {
            value = values.first();
            return true;
        }
        if (_paramIndex >= 0 && _paramIndex < values.size()) {
            value = values.at(_paramIndex);
            return true;
        }
        return false;
    }
    return false;
}

MixerConfigGroup::MixerConfigGroup(QObject *parent, const MixerConfigActuator &group)
    : QObject(parent)
    , _group(group)
    , _channels(new QmlObjectListModel(this))
    , _channelConfigs(new QmlObjectListModel(this))
    , _configParams(new QmlObjectListModel(this))
{
}

void MixerConfigGroup::setCountParam(ConfigParameter *parameter)
{
    delete _countParam;
    _countParam = parameter;
}

void MixerConfigGroup::addChannelConfig(ChannelConfig *config)
{
    _channelConfigs->append(config);
    emit channelConfigsChanged();
}

void MixerConfigGroup::addChannel(MixerChannel *channel)
{
    _channels->append(channel);
    emit channelsChanged();
}

Mixers::Mixers(ParameterManager *parameterManager, QObject *parent)
    : QObject(parent)
    , _parameterManager(parameterManager)
    , _groups(new QmlObjectListModel(this))
{
}

void Mixers::reset(const ActuatorKinds &actuatorTypes, const QList<MixerConfig> &geometries, const ActuatorFunctions &functions,
                   const QList<ConstraintRule> &rules)
{
    _groups->clearAndDeleteContents();
    _specificLabels.clear();
    _actuatorTypes = actuatorTypes;
    _geometries = geometries;
    _functions = functions;
    _rules = rules;
    _geometryConditions.clear();
    for (const MixerConfig &geometry : std::as_const(_geometries)) {
        _geometryConditions.append(Condition(geometry.option, _parameterManager, QStringLiteral("mixer-option")));
    }
    update();
}

QString Mixers::title() const
{
    return _selectedGeometry >= 0 ? _geometries.at(_selectedGeometry).title : QString();
}

QString Mixers::helpUrl() const
{
    return _selectedGeometry >= 0 ? _geometries.at(_selectedGeometry).helpUrl : QString();
}

QString Mixers::geometryType() const
{
    return _selectedGeometry >= 0 ? _geometries.at(_selectedGeometry).type : QString();
}

void Mixers::_subscribe(Fact *fact, bool rebuilds)
{
    if (!fact) {
        return;
    }
    _subscriptions.append(rebuilds ? connect(fact, &Fact::rawValueChanged, this, &Mixers::paramChanged)
                                   : connect(fact, &Fact::rawValueChanged, this, &Mixers::geometryParamChanged));
}

void Mixers::_unsubscribeAll()
{
    for (const QMetaObject::Connection &connection : std::as_const(_subscriptions)) {
        disconnect(connection);
    }
    _subscriptions.clear();
}

Fact *Mixers::_subscribedFact(const QString &name)
{
    if (!_parameterManager || name.isEmpty() || !_parameterManager->parameterExists(-1, name)) {
        qCDebug(ActuatorsMixerLog) << "Mixer: Param does not exist:" << name;
        return nullptr;
    }
    Fact *fact = _parameterManager->getParameter(-1, name);
    _subscribe(fact, true);
    return fact;
}

void Mixers::update()
{
    _groups->clearAndDeleteContents();
    _specificLabels.clear();
    _unsubscribeAll();
    _selectedGeometry = -1;
    for (int i = 0; i < _geometryConditions.size(); ++i) {
        if (_geometryConditions.at(i).evaluate()) {
            _selectedGeometry = i;
            break;
        }
    }
    if (_selectedGeometry >= 0) {
        _subscribe(_geometryConditions.at(_selectedGeometry).fact(), true);
    }
    qCDebug(ActuatorsMixerLog) << "selected mixer index:" << _selectedGeometry;
    if (_selectedGeometry < 0) {
        emit groupsChanged();
        return;
    }

    QMap<QString, int> nextTypeIndex;
    for (const MixerConfigActuator &actuatorGroup : std::as_const(_geometries.at(_selectedGeometry).actuators)) {
        int count = actuatorGroup.count;
        Fact *countFact = actuatorGroup.countParam.isEmpty() ? nullptr : _subscribedFact(actuatorGroup.countParam);
        if (countFact) {
            count = countFact->rawValue().toInt();
        }
        if (count > maxGroupCount) {
            qCWarning(ActuatorsMixerLog) << "Actuator count" << count << "of" << actuatorGroup.groupLabel << "limited to" << maxGroupCount;
            count = maxGroupCount;
        }
        int typeIndex = nextTypeIndex.value(actuatorGroup.actuatorType, 0);
        auto *group = new MixerConfigGroup(this, actuatorGroup);
        const bool knownType = _actuatorTypes.contains(actuatorGroup.actuatorType);
        if (knownType) {
            for (const Parameter &parameter : _actuatorTypes.value(actuatorGroup.actuatorType).perItemParameters) {
                PerItemParameter item;
                item.param = parameter;
                group->addChannelConfig(new ChannelConfig(group, item, true));
            }
        }
        for (const PerItemParameter &item : actuatorGroup.perItemParameters) {
            group->addChannelConfig(new ChannelConfig(group, item, false));
        }
        if (!actuatorGroup.countParam.isEmpty()) {
            group->setCountParam(new ConfigParameter(group, countFact, QString(), false));
        }
        for (int n = 0; n < count; ++n) {
            QString label;
            int function = 0;
            if (knownType) {
                function = typeIndex + _actuatorTypes.value(actuatorGroup.actuatorType).functionMin;
                if (_functions.contains(function)) {
                    label = _functions.value(function).label;
                } else {
                    qCWarning(ActuatorsMixerLog) << "No label for output function" << function;
                }
                QString prefix;
                if (actuatorGroup.itemLabelPrefix.size() == 1) {
                    prefix = actuatorGroup.itemLabelPrefix.first();
                    prefix.replace(QStringLiteral("${i}"), QString::number(n + 1));
                } else if (n < actuatorGroup.itemLabelPrefix.size()) {
                    prefix = actuatorGroup.itemLabelPrefix.at(n);
                }
                if (!prefix.isEmpty()) {
                    label = prefix + QStringLiteral(" (") + label + QStringLiteral(")");
                    _specificLabels.insert(function, label);
                }
            }
            auto *channel = new MixerChannel(group, label, function, n, typeIndex, *group->channelConfigs(), _parameterManager,
                                             [this](Fact *fact) { _subscribe(fact, false); });
            group->addChannel(channel);
            ++typeIndex;
        }
        for (const Parameter &parameter : actuatorGroup.parameters) {
            group->addConfigParam(new ConfigParameter(group, _subscribedFact(parameter.name), parameter.label, parameter.advanced));
        }
        _groups->append(group);
        nextTypeIndex.insert(actuatorGroup.actuatorType, typeIndex);
    }
    emit groupsChanged();
}

QSet<int> Mixers::usedFunctions(bool requiredOnly) const
{
    QSet<int> functions;
    for (int g = 0; g < _groups->count(); ++g) {
        auto *group = _groups->value<MixerConfigGroup *>(g);
        if (requiredOnly && !group->group().required) {
            continue;
        }
        for (int c = 0; c < group->channels()->count(); ++c) {
            const int function = group->channels()->value<MixerChannel *>(c)->actuatorFunction();
            if (function != 0) {
                functions.insert(function);
            }
        }
    }
    return functions;
}

QString Mixers::functionLabel(int function) const
{
    if (_specificLabels.contains(function)) {
        return _specificLabels.value(function);
    }
    return _functions.value(function).label;
}

} // namespace Mixer
