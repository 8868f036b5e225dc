/*
 * Turns the mixer geometries of the actuator metadata into a tree of groups, columns and channels
 * whose settings are bound to vehicle parameters. Mixers::reset stores the metadata and calls
 * update, which takes the first geometry whose condition holds and, for each actuator entry,
 * builds the columns before the channels that instantiate them. Edits come back through
 * Fact::rawValueChanged: a channel reapplies its constraint rule, a virtual axis keeps a direction
 * choice and three components in step, and Mixers passes the change on as paramChanged or
 * geometryParamChanged. An update replaces the groups with all they hold, so pointers into the
 * tree must not be kept across one.
 */
#include "Mixer.h"

#include "FactMetaData.h"
#include "ParameterManager.h"

#include <QtCore/QCoreApplication>

#include <cmath>

MOX_LOGGING_CATEGORY(ActuatorsMixerLog, "Vehicle.Actuators.Mixer")

namespace Mixer {

// The fact may be null: update passes on whatever getFact returns, also for a parameter the
// vehicle does not have.
ConfigParameter::ConfigParameter(QObject *parent, Fact *fact, const QString &label, bool advanced)
    : QObject(parent)
    , _fact(fact)
    , _label(label)
    , _advanced(advanced)
{
}

// One column of a group's table; the instances it creates are the cells, one for each channel.
// fromActuatorType tells whether the setting belongs to the actuator type or to this group, which
// decides the index used to bind it.
ChannelConfig::ChannelConfig(QObject *parent, const PerItemParameter &parameter, bool fromActuatorType)
    : QObject(parent)
    , _parameter(parameter)
    , _fromActuatorType(fromActuatorType)
{
}

// Both instantiate variants end here, so a new cell is watched for visibility whichever kind of
// column made it.
ChannelConfigInstance *ChannelConfig::addInstance(ChannelConfigInstance *instance)
{
    _instances.append(instance);
    connect(instance, &ChannelConfigInstance::visibleChanged, this, &ChannelConfig::instanceVisibleChanged);
    // A channel added after another one was hidden shows the column again.
    instanceVisibleChanged();
    return instance;
}

// Creates the cell of one channel. The two indices differ once several groups share an actuator
// type: after a group of four, the first channel of the next group has paramIndex 0 but
// actuatorTypeIndex 4.
ChannelConfigInstance *ChannelConfig::instantiate(int paramIndex, int actuatorTypeIndex, ParameterManager *parameterManager,
                                                  const FactAddedCallback &factAdded)
{
    const int index = _fromActuatorType ? actuatorTypeIndex : paramIndex;
    Fact *fact = nullptr;
    if (!_parameter.param.name.isEmpty() || _fromActuatorType) {
        fact = ActuatorParameters::bind(_parameter.param, index, parameterManager, this, ActuatorsMixerLog());
        // bind can yield no fact; the cell is then still created, without one, so that each column
        // keeps one instance per channel.
        if (fact && factAdded) {
            factAdded(_parameter.function, fact);
        }
    } else {
        // A value the metadata fixes per actuator: shown read-only.
        const QList<float> &values = _parameter.values;
        // A single value serves all channels, otherwise paramIndex picks one. With the values 0.1
        // and 0.2, channel 1 gets 0.2 and channel 2, being past the end, keeps 0.
        float value = 0.f;
        if (values.size() == 1) {
            value = values.first();
        } else if (paramIndex >= 0 && paramIndex < values.size()) {
            value = values.at(paramIndex);
        }
        auto *metaData = new FactMetaData(FactMetaData::valueTypeFloat, this);
        metaData->setReadOnly(true);
        metaData->setDecimalPlaces(4);
        // This fact stands for no vehicle parameter, so factAdded is not told about it. Its parent
        // is the column, which therefore has to outlive its users.
        fact = new Fact(-1, QString(), FactMetaData::valueTypeFloat, this);
        fact->setMetaData(metaData);
        fact->setRawValue(value);
    }
    return addInstance(new ChannelConfigInstance(this, fact));
}

// The column shows as long as one living cell is visible. Deleted cells read as null in the
// QPointer list and are skipped, and the signal is sent only when the result changes.
void ChannelConfig::instanceVisibleChanged()
{
    bool visible = false;
    for (const QPointer<ChannelConfigInstance> &instance : std::as_const(_instances)) {
        if (instance && instance->visible()) {
            visible = true;
            break;
        }
    }
    if (visible != _visible) {
        _visible = visible;
        emit visibleChanged();
    }
}

// No argument is needed: the fact is made in afterAllInstances, once the component cells of the
// same channel exist.
ChannelConfigInstance *ChannelConfigVirtualAxis::instantiate(int, int, ParameterManager *, const FactAddedCallback &)
{
    return addInstance(new ChannelConfigInstanceVirtualAxis(this));
}

// The QObject parent is the column, not the channel that also lists this instance.
ChannelConfigInstance::ChannelConfigInstance(ChannelConfig *config, Fact *fact)
    : QObject(config)
    , _config(config)
    , _fact(fact)
{
}

// Rule and axis visibility are separate flags, so a rule that shows a cell cannot undo the hiding
// done for a named direction, or the other way round.
void ChannelConfigInstance::setVisibleByRule(bool visible)
{
    if (visible != _visibleByRule) {
        _visibleByRule = visible;
        emit visibleChanged();
    }
}

void ChannelConfigInstance::setEnabledByRule(bool enabled)
{
    if (enabled != _enabledByRule) {
        _enabledByRule = enabled;
        emit enabledChanged();
    }
}

void ChannelConfigInstance::setVisibleByAxis(bool visible)
{
    if (visible != _visibleByAxis) {
        _visibleByAxis = visible;
        emit visibleChanged();
    }
}

// Plain cells need nothing from their siblings; the virtual axis overrides this.
void ChannelConfigInstance::afterAllInstances(const QList<ChannelConfigInstance *> &)
{
}

namespace {

struct DirectionRow
{
    ChannelConfigInstanceVirtualAxis::Direction direction;
    const char *text;
    float x;
    float y;
    float z;
};

// setAxesFromFact uses the enum value as an index into these rows, so their order must follow the
// enum. The z axis points down, which is why Upwards is -1. The texts are only marked here and get
// translated when the choice list is built.
constexpr DirectionRow directionTable[] = {
    {ChannelConfigInstanceVirtualAxis::Custom, QT_TRANSLATE_NOOP("Mixer", "Custom"), 0.f, 0.f, 0.f},
    {ChannelConfigInstanceVirtualAxis::Upwards, QT_TRANSLATE_NOOP("Mixer", "Upwards"), 0.f, 0.f, -1.f},
    {ChannelConfigInstanceVirtualAxis::Downwards, QT_TRANSLATE_NOOP("Mixer", "Downwards"), 0.f, 0.f, 1.f},
    {ChannelConfigInstanceVirtualAxis::Forwards, QT_TRANSLATE_NOOP("Mixer", "Forwards"), 1.f, 0.f, 0.f},
    {ChannelConfigInstanceVirtualAxis::Backwards, QT_TRANSLATE_NOOP("Mixer", "Backwards"), -1.f, 0.f, 0.f},
    {ChannelConfigInstanceVirtualAxis::Leftwards, QT_TRANSLATE_NOOP("Mixer", "Leftwards"), 0.f, -1.f, 0.f},
    {ChannelConfigInstanceVirtualAxis::Rightwards, QT_TRANSLATE_NOOP("Mixer", "Rightwards"), 0.f, 1.f, 0.f},
};

/// A component counts as 0 or ±1 when it is that close.
float snapUnit(float value)
{
    // For example 0.999995 becomes 1, while 0.99 stays as it is. NaN fails each comparison and is
    // returned unchanged.
    constexpr float epsilon = 1e-5f;
    if (std::fabs(value) < epsilon) {
        return 0.f;
    }
    if (std::fabs(value - 1.f) < epsilon) {
        return 1.f;
    }
    if (std::fabs(value + 1.f) < epsilon) {
        return -1.f;
    }
    return value;
}

} // namespace

ChannelConfigInstanceVirtualAxis::ChannelConfigInstanceVirtualAxis(ChannelConfig *config)
    : ChannelConfigInstance(config, nullptr)
{
}

// Exact comparison works here because the components are snapped first: (0, 0, -0.999999) is
// Upwards. A tilted vector, a length other than one, a zero vector or a NaN matches no named row
// and gives Custom.
ChannelConfigInstanceVirtualAxis::Direction ChannelConfigInstanceVirtualAxis::directionOf(float x, float y, float z)
{
    x = snapUnit(x);
    y = snapUnit(y);
    z = snapUnit(z);
    for (const DirectionRow &row : directionTable) {
        if (row.direction != Custom && row.x == x && row.y == y && row.z == z) {
            return row.direction;
        }
    }
    return Custom;
}

// Finds the three components among the channel's cells by function. This has to wait until all
// cells exist, because the axis column is inserted in front of the X component and is instantiated
// before it.
void ChannelConfigInstanceVirtualAxis::afterAllInstances(const QList<ChannelConfigInstance *> &channelInstances)
{
    for (ChannelConfigInstance *instance : channelInstances) {
        switch (instance->config()->function()) {
        case Function::AxisXPart: _axes[0] = instance; break;
        case Function::AxisYPart: _axes[1] = instance; break;
        case Function::AxisZPart: _axes[2] = instance; break;
        default: break;
        }
    }
    // Without all three facts the axis stays without a fact and makes no connections, and the
    // components keep their own visibility.
    for (const QPointer<ChannelConfigInstance> &axis : _axes) {
        if (!axis || !axis->fact()) {
            return;
        }
    }
    QStringList texts;
    QVariantList values;
    for (const DirectionRow &row : directionTable) {
        texts.append(QCoreApplication::translate("Mixer", row.text));
        values.append(uint(row.direction));
    }
    auto *fact = new Fact(-1, QString(), FactMetaData::valueTypeUint32, this);
    auto *metaData = new FactMetaData(FactMetaData::valueTypeUint32, fact);
    metaData->setEnumInfo(texts, values);
    fact->setMetaData(metaData);
    setFact(fact);
    // The starting choice is derived from the parameters before any connection is made, so
    // building the cell writes nothing back to them. Passing false hides the components if they
    // already form a named direction.
    setFactFromAxes(false);
    connect(fact, &Fact::rawValueChanged, this, &ChannelConfigInstanceVirtualAxis::setAxesFromFact);
    for (const QPointer<ChannelConfigInstance> &axis : _axes) {
        // Passing true keeps the fields on screen while one of them is edited, even when the new
        // value completes a named direction.
        connect(axis->fact(), &Fact::rawValueChanged, this, [this]() { setFactFromAxes(true); });
    }
    // The X component stands for all three: the axis choice copies its rule visibility and enabled
    // state, now and on later changes. The channel applies its rule only after this step, so the
    // result arrives through these signals.
    connect(_axes[0], &ChannelConfigInstance::visibleChanged, this, &ChannelConfigInstanceVirtualAxis::axisVisibleChanged);
    connect(_axes[0], &ChannelConfigInstance::enabledChanged, this, &ChannelConfigInstanceVirtualAxis::axisEnableChanged);
    setVisibleByRule(_axes[0]->visibleByRule());
    setEnabledByRule(_axes[0]->enabledByRule());
}

void ChannelConfigInstanceVirtualAxis::_setAxesVisible(bool visible)
{
    for (const QPointer<ChannelConfigInstance> &axis : _axes) {
        if (axis) {
            axis->setVisibleByAxis(visible);
        }
    }
}

// Components to choice. Editing (0, 0, -0.5) to (0, 0, -1) switches the choice to Upwards; with
// keepVisible the fields stay, without it they are hidden. _ignoreChange stops the write to the
// choice from being sent back to the components.
void ChannelConfigInstanceVirtualAxis::setFactFromAxes(bool keepVisible)
{
    if (_ignoreChange || !fact() || !_axes[0] || !_axes[1] || !_axes[2] || !_axes[0]->fact() || !_axes[1]->fact() || !_axes[2]->fact()) {
        return;
    }
    _ignoreChange = true;
    const Direction direction = directionOf(_axes[0]->fact()->rawValue().toFloat(), _axes[1]->fact()->rawValue().toFloat(),
                                            _axes[2]->fact()->rawValue().toFloat());
    fact()->setRawValue(uint(direction));
    _setAxesVisible(direction == Custom || keepVisible);
    _ignoreChange = false;
}

// Choice to components. Forwards writes (1, 0, 0) and hides the fields; Custom leaves the values
// alone and shows them for editing.
void ChannelConfigInstanceVirtualAxis::setAxesFromFact()
{
    if (_ignoreChange || !fact()) {
        return;
    }
    // Without this guard the first write would be read back half done: going from Upwards to
    // Forwards passes through (1, 0, -1), which is Custom and would overwrite the choice just
    // made.
    _ignoreChange = true;
    const int direction = fact()->rawValue().toInt();
    if (direction > 0) {
        float axis[3] = {0.f, 0.f, 0.f};
        // Bounds the table index; a larger value writes the zero vector instead.
        if (direction <= Rightwards) {
            axis[0] = directionTable[direction].x;
            axis[1] = directionTable[direction].y;
            axis[2] = directionTable[direction].z;
        }
        for (int i = 0; i < 3; ++i) {
            if (_axes[i] && _axes[i]->fact()) {
                _axes[i]->fact()->setRawValue(axis[i]);
            }
        }
    }
    _setAxesVisible(direction == Custom);
    _ignoreChange = false;
}

// X also signals when the axis itself hides it. Copying visibleByRule rather than visible() keeps
// the choice on screen when a named direction hides its components.
void ChannelConfigInstanceVirtualAxis::axisVisibleChanged()
{
    if (_axes[0]) {
        setVisibleByRule(_axes[0]->visibleByRule());
    }
}

void ChannelConfigInstanceVirtualAxis::axisEnableChanged()
{
    if (_axes[0]) {
        setEnabledByRule(_axes[0]->enabledByRule());
    }
}

// Builds one instance per column in column order, then lets the instances find each other, then
// applies the rule. The columns must be complete by now, since later ones get no instance in this
// channel.
MixerChannel::MixerChannel(QObject *parent, const QString &label, int actuatorFunction, int paramIndex, int actuatorTypeIndex,
                           QmlObjectListModel &channelConfigs, ParameterManager *parameterManager, const ConstraintRule *rule,
                           const FactAddedCallback &factAdded)
    : QObject(parent)
    , _label(label)
    , _actuatorFunction(actuatorFunction)
    , _paramIndex(paramIndex)
    , _actuatorTypeIndex(actuatorTypeIndex)
    , _configInstances(new QmlObjectListModel(this))
{
    // Copied because the pointer leads into the rule list of Mixers, which reset replaces while an
    // old channel may still be waiting for its deferred deletion.
    if (rule) {
        _rule = *rule;
    }
    QList<ChannelConfigInstance *> instances;
    for (int i = 0; i < channelConfigs.count(); ++i) {
        auto *config = channelConfigs.value<ChannelConfig *>(i);
        ChannelConfigInstance *instance = config->instantiate(paramIndex, actuatorTypeIndex, parameterManager, factAdded);
        Fact *fact = instance->fact();
        if (_rule) {
            if (_rule->selectIdentifier == config->identifier()) {
                // Also the position in _configInstances, because both lists grow by one for each
                // column.
                _ruleSelectIndex = int(instances.size());
                if (fact) {
                    // Remembering the present selection keeps the first applyRule call from taking
                    // it for a change.
                    _currentSelectValue = fact->rawValue().toInt();
                }
            } else {
                // The position in applyIdentifiers is stored because a rule's row lists its
                // constraint items in that same order.
                for (int a = 0; a < _rule->applyIdentifiers.size(); ++a) {
                    if (_rule->applyIdentifiers.at(a) == config->identifier()) {
                        instance->setRuleApplyIndex(a);
                    }
                }
            }
            // Each fact is watched, not just the selecting one, so a constrained value is clamped
            // again when it is edited.
            if (fact) {
                connect(fact, &Fact::rawValueChanged, this, [this]() { applyRule(false); });
            }
        }
        instances.append(instance);
        _configInstances->append(instance);
    }
    // A second pass, since an instance may need siblings that come after it.
    for (ChannelConfigInstance *instance : std::as_const(instances)) {
        instance->afterAllInstances(instances);
    }
    // Passing true sets visibility and enabled state without writing, so building the page does
    // not alter vehicle parameters.
    applyRule(true);
}

// Looks up the row for the selected value and applies its items to the cells. A new selection
// writes the item's default; otherwise a value outside the limits is clamped, for example 12
// becomes 10 under a maximum of 10. With noConstraints no fact is written.
void MixerChannel::applyRule(bool noConstraints)
{
    if (!_rule || _ruleSelectIndex < 0 || _applyInProgress) {
        return;
    }
    // The writes below emit rawValueChanged, which is connected to this method; the flag turns
    // those nested calls into no-ops. Each return from here on must clear it.
    _applyInProgress = true;
    auto *select = _configInstances->value<ChannelConfigInstance *>(_ruleSelectIndex);
    Fact *selectFact = select ? select->fact() : nullptr;
    // A rule works only on a selecting parameter of type Int32; with another type, or no fact, the
    // cells stay as they are.
    if (!selectFact || selectFact->type() != FactMetaData::valueTypeInt32) {
        _applyInProgress = false;
        return;
    }
    const int value = selectFact->rawValue().toInt();
    const auto items = _rule->items.constFind(value);
    // A selection without a row is unconstrained: everything is shown and enabled, values stay,
    // and the selection is still recorded for the next comparison.
    if (items == _rule->items.cend()) {
        for (int i = 0; i < _configInstances->count(); ++i) {
            auto *instance = _configInstances->value<ChannelConfigInstance *>(i);
            instance->setVisibleByRule(true);
            instance->setEnabledByRule(true);
        }
        _currentSelectValue = value;
        _applyInProgress = false;
        return;
    }
    const bool selectionChanged = value != _currentSelectValue;
    for (int i = 0; i < _configInstances->count(); ++i) {
        auto *instance = _configInstances->value<ChannelConfigInstance *>(i);
        const int applyIndex = instance->ruleApplyIndex();
        Fact *fact = instance->fact();
        // Skips cells without a fact, those the rule does not name, and those beyond the end of a
        // row shorter than the identifier list.
        if (!fact || applyIndex < 0 || applyIndex >= items->size()) {
            continue;
        }
        const ConstraintItem &item = items->at(applyIndex);
        double x = fact->rawValue().toDouble();
        bool clamped = false;
        if (item.hasMin && x < item.min) {
            x = item.min;
            clamped = true;
        }
        if (item.hasMax && x > item.max) {
            x = item.max;
            clamped = true;
        }
        // On a new selection the default wins over clamping: a value of 12 with a maximum of 10
        // and a default of 5 becomes 5.
        if (selectionChanged && item.hasDefault) {
            if (!noConstraints) {
                fact->setRawValue(double(item.defaultValue));
            }
        } else if (clamped && !noConstraints) {
            fact->setRawValue(x);
        }
        // Done even with noConstraints, so a freshly built channel already shows the right cells.
        instance->setVisibleByRule(!item.hidden);
        instance->setEnabledByRule(!item.disabled);
    }
    _currentSelectValue = value;
    _applyInProgress = false;
}

// Takes the first cell with this function that has a fact. When it returns false, the output
// argument is untouched.
bool MixerChannel::value(Function function, float &value) const
{
    for (int i = 0; i < _configInstances->count(); ++i) {
        auto *instance = _configInstances->value<ChannelConfigInstance *>(i);
        if (instance->config()->function() == function && instance->fact()) {
            value = instance->fact()->rawValue().toFloat();
            return true;
        }
    }
    return false;
}

// Unlike value(), this may return a cell without a fact, so callers have to check.
ChannelConfigInstance *MixerChannel::instanceFor(Function function) const
{
    for (int i = 0; i < _configInstances->count(); ++i) {
        auto *instance = _configInstances->value<ChannelConfigInstance *>(i);
        if (instance->config()->function() == function) {
            return instance;
        }
    }
    return nullptr;
}

// Returns true only when X, Y and Z were all found and are finite; with just X and Y the count is
// 2 and the result is false. The geometry may be partly filled on false, so callers must go by the
// result.
bool MixerChannel::fillGeometry(const ActuatorKinds &actuatorTypes, const MixerConfigActuator &group, ActuatorGeometry &geometry) const
{
    geometry.type = ActuatorGeometry::typeFromName(group.actuatorType);
    const auto kind = actuatorTypes.constFind(group.actuatorType);
    if (kind == actuatorTypes.cend()) {
        return false;
    }
    // Counted over all groups of the same actuator type, not within this group.
    geometry.index = _actuatorTypeIndex;
    geometry.labelOffset = kind->labelIndexOffset;
    int positions = 0;
    for (int i = 0; i < _configInstances->count(); ++i) {
        auto *instance = _configInstances->value<ChannelConfigInstance *>(i);
        Fact *fact = instance->fact();
        if (!fact) {
            continue;
        }
        switch (instance->config()->function()) {
        case Function::PosX:
            geometry.position.setX(fact->rawValue().toFloat());
            ++positions;
            break;
        case Function::PosY:
            geometry.position.setY(fact->rawValue().toFloat());
            ++positions;
            break;
        case Function::PosZ:
            geometry.position.setZ(fact->rawValue().toFloat());
            ++positions;
            break;
        case Function::SpinDir:
            // A nonzero parameter value means counterclockwise. Without such a cell the spin stays
            // as the caller set it.
            geometry.spin = fact->rawValue().toBool() ? ActuatorGeometry::SpinDirection::SpinCcw : ActuatorGeometry::SpinDirection::SpinCw;
            break;
        default:
            break;
        }
    }
    if (positions == 3
        && !(std::isfinite(geometry.position.x()) && std::isfinite(geometry.position.y()) && std::isfinite(geometry.position.z()))) {
        // A position the picture cannot place: left out, so the others still show.
        qCWarning(ActuatorsMixerLog) << "Actuator" << _label << "has a position that is not a number; not drawn";
        return false;
    }
    return positions == 3;
}

MixerConfigGroup::MixerConfigGroup(QObject *parent, const MixerConfigActuator &group)
    : QObject(parent)
    , _group(group)
    , _channels(new QmlObjectListModel(this))
    , _channelConfigs(new QmlObjectListModel(this))
    , _configParams(new QmlObjectListModel(this))
{
}

// Deletes the former parameter object, so a pointer obtained earlier is invalid after this call.
void MixerConfigGroup::setCountParam(ConfigParameter *parameter)
{
    delete _countParam;
    _countParam = parameter;
}

// All columns have to be in place before the first channel is constructed, because a channel takes
// its cells from the columns present at that moment.
void MixerConfigGroup::addChannelConfig(ChannelConfig *config)
{
    _channelConfigs->append(config);
    emit channelConfigsChanged();
}

void MixerConfigGroup::insertChannelConfig(int index, ChannelConfig *config)
{
    _channelConfigs->insert(index, config);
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

// Replaces the whole metadata, then rebuilds. The groups go first because they were made from the
// old metadata.
void Mixers::reset(const ActuatorKinds &actuatorTypes, const QList<MixerConfig> &geometries, const ActuatorFunctions &functions,
                   const QList<ConstraintRule> &rules)
{
    _clearGroups();
    _specificLabels.clear();
    _actuatorTypes = actuatorTypes;
    _geometries = geometries;
    _functions = functions;
    _rules = rules;
    _geometryConditions.clear();
    for (const MixerConfig &geometry : std::as_const(_geometries)) {
        // One condition per geometry in the same order, so the index of a condition in update is
        // also that of its geometry.
        _geometryConditions.append(Condition(geometry.option, _parameterManager, QStringLiteral("mixer-option")));
    }
    update();
}

// As in the two getters below, the selected index is -1 while no geometry condition holds, and the
// result is then empty.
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

// Connects a fact at most once per table, even when several channels bind the same parameter, so
// one edit is not reported several times. The rebuilds flag chooses between paramChanged and
// geometryParamChanged. Null facts are ignored.
void Mixers::_subscribe(Fact *fact, bool rebuilds)
{
    if (!fact) {
        return;
    }
    QHash<Fact *, QMetaObject::Connection> &subscriptions = rebuilds ? _paramSubscriptions : _geometrySubscriptions;
    if (subscriptions.contains(fact)) {
        return;
    }
    subscriptions.insert(fact, rebuilds ? connect(fact, &Fact::rawValueChanged, this, &Mixers::paramChanged)
                                        : connect(fact, &Fact::rawValueChanged, this, &Mixers::geometryParamChanged));
}

// Disconnects by stored handle, which drops only the connections made by _subscribe and leaves
// those of the channels on the same facts alone.
void Mixers::_unsubscribeAll()
{
    for (const QMetaObject::Connection &connection : std::as_const(_paramSubscriptions)) {
        disconnect(connection);
    }
    for (const QMetaObject::Connection &connection : std::as_const(_geometrySubscriptions)) {
        disconnect(connection);
    }
    _paramSubscriptions.clear();
    _geometrySubscriptions.clear();
}

void Mixers::_clearGroups()
{
    // Deferred deletion: a fact of the old objects may be emitting right now, and a channel whose
    // rule selection just changed still applies the rule's defaults from that very change.
    _groups->clearAndDeleteContents();
}

// Looking a parameter up here also subscribes to it through paramChanged, so this is more than a
// plain getter. Component -1 asks for the default component.
Fact *Mixers::getFact(const QString &name)
{
    if (!_parameterManager || name.isEmpty() || !_parameterManager->parameterExists(-1, name)) {
        qCDebug(ActuatorsMixerLog) << "Mixers: Param does not exist:" << name;
        return nullptr;
    }
    Fact *fact = _parameterManager->getParameter(-1, name);
    _subscribe(fact, true);
    return fact;
}

// Rebuilds everything from the stored metadata and the current parameter values. Old groups and
// subscriptions go before the new ones are made, so that only facts used by the new tree stay
// watched.
void Mixers::update()
{
    _clearGroups();
    _specificLabels.clear();
    _unsubscribeAll();
    _selectedGeometry = -1;
    for (int i = 0; i < _geometryConditions.size(); ++i) {
        // The first condition that holds wins, so the order of the geometries matters.
        if (_geometryConditions.at(i).evaluate()) {
            _selectedGeometry = i;
            break;
        }
    }
    if (_selectedGeometry >= 0) {
        _subscribe(_geometryConditions.at(_selectedGeometry).fact(), true);
    }
    qCDebug(ActuatorsMixerLog) << "selected mixer index:" << _selectedGeometry;
    // The signal is needed here too, because the old groups are already gone and views must drop
    // them.
    if (_selectedGeometry < 0) {
        emit groupsChanged();
        return;
    }

    // A type choice changes the names given by labelForFunction, so it goes to paramChanged; the
    // other cell facts go to geometryParamChanged.
    const FactAddedCallback factAdded = [this](Function function, Fact *fact) { _subscribe(fact, function == Function::TypeChoice); };
    // Numbering continues across groups of the same type: if the first has 4 actuators, the next
    // starts at 4.
    QMap<QString, int> nextTypeIndex;
    for (const MixerConfigActuator &actuatorGroup : std::as_const(_geometries.at(_selectedGeometry).actuators)) {
        int count = actuatorGroup.count;
        Fact *countFact = actuatorGroup.countParam.isEmpty() ? nullptr : getFact(actuatorGroup.countParam);
        // When the count parameter is missing, the count fixed in the metadata stays in use.
        if (countFact) {
            count = countFact->rawValue().toInt();
        }
        // Bounds how many objects a parameter value can create. A negative count needs no check,
        // as the loop below then does not run.
        if (count > maxGroupCount) {
            qCWarning(ActuatorsMixerLog) << "Actuator count" << count << "of" << actuatorGroup.groupLabel << "limited to" << maxGroupCount;
            count = maxGroupCount;
        }
        int typeIndex = nextTypeIndex.value(actuatorGroup.actuatorType, 0);
        auto *group = new MixerConfigGroup(this, actuatorGroup);
        const bool knownType = _actuatorTypes.contains(actuatorGroup.actuatorType);
        if (knownType) {
            // Columns of the actuator type come first, ahead of those of the group.
            for (const Parameter &parameter : _actuatorTypes.value(actuatorGroup.actuatorType).perItemParameters) {
                PerItemParameter item;
                item.param = parameter;
                group->addChannelConfig(new ChannelConfig(group, item, true));
            }
        }
        const ConstraintRule *rule = nullptr;
        int axisPositions[3] = {-1, -1, -1};
        for (const PerItemParameter &item : actuatorGroup.perItemParameters) {
            group->addChannelConfig(new ChannelConfig(group, item, false));
            const int position = group->channelConfigs()->count() - 1;
            switch (item.function) {
            case Function::AxisXPart: axisPositions[0] = position; break;
            case Function::AxisYPart: axisPositions[1] = position; break;
            case Function::AxisZPart: axisPositions[2] = position; break;
            default: break;
            }
            if (!item.identifier.isEmpty()) {
                for (const ConstraintRule &candidate : std::as_const(_rules)) {
                    if (candidate.selectIdentifier == item.identifier) {
                        // If several rules match, the last one found is used. The pointer stays
                        // valid because _rules does not change during this method.
                        rule = &candidate;
                    }
                }
            }
        }
        // The direction choice is added only when the group has all three components. It starts as
        // a copy of the X column's description.
        if (axisPositions[0] >= 0 && axisPositions[1] >= 0 && axisPositions[2] >= 0) {
            PerItemParameter axis = group->channelConfigs()->value<ChannelConfig *>(axisPositions[0])->parameter();
            axis.param.label = tr("Axis");
            axis.param.name.clear();
            // With the function cleared, lookups by function find the real X component rather than
            // this column in front of it. With the identifier cleared, a rule aimed at X reaches
            // the choice through the X cell.
            axis.function = Function::NoFunction;
            axis.identifier.clear();
            // Inserting shifts the later columns, so it waits until the loop above has recorded
            // all positions.
            group->insertChannelConfig(axisPositions[0], new ChannelConfigVirtualAxis(group, axis, false));
        }
        if (!actuatorGroup.countParam.isEmpty()) {
            group->setCountParam(new ConfigParameter(group, countFact, QString(), false));
        }
        // n counts within the group and typeIndex within the actuator type; a channel needs both.
        for (int n = 0; n < count; ++n) {
            QString label;
            int function = 0;
            if (knownType) {
                // With a functionMin of 101, the third actuator of the type gets function 103. For
                // an unknown type the function stays 0 and the label empty.
                function = typeIndex + _actuatorTypes.value(actuatorGroup.actuatorType).functionMin;
                if (_functions.contains(function)) {
                    label = _functions.value(function).label;
                } else {
                    qCWarning(ActuatorsMixerLog) << "No label for output function" << function;
                }
                QString prefix;
                // A single prefix is a template: "Arm ${i}" gives "Arm 1" for the first channel,
                // and with the label "Motor 1" the result is "Arm 1 (Motor 1)". Several prefixes
                // are used in order, and channels beyond the list get none.
                if (actuatorGroup.itemLabelPrefix.size() == 1) {
                    prefix = actuatorGroup.itemLabelPrefix.first();
                    prefix.replace(QStringLiteral("${i}"), QString::number(n + 1));
                } else if (n < actuatorGroup.itemLabelPrefix.size()) {
                    prefix = actuatorGroup.itemLabelPrefix.at(n);
                }
                if (!prefix.isEmpty()) {
                    label = prefix + QStringLiteral(" (") + label + QStringLiteral(")");
                    // Kept so that labelForFunction returns the same prefixed name.
                    _specificLabels.insert(function, label);
                }
            }
            auto *channel = new MixerChannel(group, label, function, n, typeIndex, *group->channelConfigs(), _parameterManager, rule, factAdded);
            group->addChannel(channel);
            ++typeIndex;
        }
        for (const Parameter &parameter : actuatorGroup.parameters) {
            group->addConfigParam(new ConfigParameter(group, getFact(parameter.name), parameter.label, parameter.advanced));
        }
        _groups->append(group);
        nextTypeIndex.insert(actuatorGroup.actuatorType, typeIndex);
    }
    emit groupsChanged();
}

// Function 0 marks channels of an unknown actuator type and is left out. With requiredOnly, only
// groups marked as required count.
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

QString Mixers::labelForFunction(int function) const
{
    // A type choice (for example the kind of control surface) names the actuator when its
    // channel has one.
    MixerChannel *typed = nullptr;
    Fact *typeFact = nullptr;
    // All type choices are collected, not just the matching one, because the check for duplicates
    // below needs the others.
    QList<QPair<MixerChannel *, Fact *>> typeFacts;
    for (int g = 0; g < _groups->count(); ++g) {
        auto *group = _groups->value<MixerConfigGroup *>(g);
        for (int c = 0; c < group->channels()->count(); ++c) {
            auto *channel = group->channels()->value<MixerChannel *>(c);
            ChannelConfigInstance *instance = channel->instanceFor(Function::TypeChoice);
            if (!instance || !instance->fact()) {
                continue;
            }
            typeFacts.append({channel, instance->fact()});
            if (!typed && channel->actuatorFunction() == function) {
                typed = channel;
                typeFact = instance->fact();
            }
        }
    }
    // Without a type choice the prefixed name from update comes first, then the plain one from the
    // function table.
    if (!typed) {
        if (_specificLabels.contains(function)) {
            return _specificLabels.value(function);
        }
        return _functions.value(function).label;
    }
    // If another function has the same type, the name alone would be ambiguous, so the function
    // label is added: two ailerons become "Aileron (Servo 1)" and "Aileron (Servo 2)", while a
    // single elevator stays "Elevator".
    for (const auto &[channel, fact] : std::as_const(typeFacts)) {
        if (channel->actuatorFunction() != function && fact->rawValue() == typeFact->rawValue()) {
            return typeFact->enumOrValueString() + QStringLiteral(" (") + _functions.value(function).label + QStringLiteral(")");
        }
    }
    return typeFact->enumOrValueString();
}

} // namespace Mixer
