#pragma once

// The geometry editor model: the one geometry of the metadata whose option holds, with its
// actuator groups, one channel per actuator and the per-actuator parameters bound to facts.

#include "ActuatorFacts.h"
#include "ActuatorGeometry.h"
#include "QmlObjectListModel.h"

#include <functional>
#include <optional>

MOX_DECLARE_LOGGING_CATEGORY(ActuatorsMixerLog)

class ParameterManager;

namespace Mixer {

/// Count parameters hold what the vehicle sends; more actuators than this in one group are not
/// shown (a bad value would otherwise build millions of channels).
constexpr int maxGroupCount = 64;

class ConfigParameter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(Fact *fact READ fact CONSTANT)
    Q_PROPERTY(bool advanced READ advanced CONSTANT)

public:
    ConfigParameter(QObject *parent, Fact *fact, const QString &label, bool advanced);

    QString label() const { return _label; }
    Fact *fact() const { return _fact; }
    bool advanced() const { return _advanced; }

private:
    QPointer<Fact> _fact;
    const QString _label;
    const bool _advanced;
};

class ChannelConfigInstance;

/// Called for every parameter fact an instance binds, with the role of its configuration.
using FactAddedCallback = std::function<void(Function, Fact *)>;

/// One per-actuator parameter of a group, shared by all channels of the group.
class ChannelConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool advanced READ advanced CONSTANT)

public:
    ChannelConfig(QObject *parent, const PerItemParameter &parameter, bool fromActuatorType);

    QString label() const { return _parameter.param.label; }
    /// True while at least one instance is visible.
    bool visible() const { return _visible; }
    bool advanced() const { return _parameter.param.advanced; }
    const PerItemParameter &parameter() const { return _parameter; }
    Function function() const { return _parameter.function; }
    const QString &identifier() const { return _parameter.identifier; }
    bool fromActuatorType() const { return _fromActuatorType; }

    /// The instance of this configuration for one channel (a child of this configuration).
    virtual ChannelConfigInstance *instantiate(int paramIndex, int actuatorTypeIndex, ParameterManager *parameterManager,
                                               const FactAddedCallback &factAdded);

public slots:
    void instanceVisibleChanged();

signals:
    void visibleChanged();

protected:
    ChannelConfigInstance *addInstance(ChannelConfigInstance *instance);

private:
    const PerItemParameter _parameter;
    const bool _fromActuatorType;
    bool _visible = true;
    QList<QPointer<ChannelConfigInstance>> _instances;
};

/// The combined thrust-axis direction of an actuator that has the three axis parameters.
class ChannelConfigVirtualAxis : public ChannelConfig
{
    Q_OBJECT

public:
    using ChannelConfig::ChannelConfig;

    ChannelConfigInstance *instantiate(int paramIndex, int actuatorTypeIndex, ParameterManager *parameterManager,
                                       const FactAddedCallback &factAdded) override;
};

/// One parameter of one channel; hidden or disabled by the group's rule or by the axis setting.
class ChannelConfigInstance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ChannelConfig *config READ config CONSTANT)
    Q_PROPERTY(Fact *fact READ fact CONSTANT)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

public:
    ChannelConfigInstance(ChannelConfig *config, Fact *fact);

    ChannelConfig *config() const { return _config; }
    Fact *fact() const { return _fact; }
    bool visible() const { return _visibleByRule && _visibleByAxis; }
    bool enabled() const { return _enabledByRule; }

    int ruleApplyIndex() const { return _ruleApplyIndex; }
    void setRuleApplyIndex(int index) { _ruleApplyIndex = index; }
    bool visibleByRule() const { return _visibleByRule; }
    bool enabledByRule() const { return _enabledByRule; }
    void setVisibleByRule(bool visible);
    void setEnabledByRule(bool enabled);
    void setVisibleByAxis(bool visible);

    /// Called once every instance of the channel exists.
    virtual void afterAllInstances(const QList<ChannelConfigInstance *> &channelInstances);

signals:
    void visibleChanged();
    void enabledChanged();

protected:
    void setFact(Fact *fact) { _fact = fact; }

private:
    ChannelConfig *const _config;
    QPointer<Fact> _fact;
    int _ruleApplyIndex = -1;
    bool _visibleByRule = true;
    bool _enabledByRule = true;
    bool _visibleByAxis = true;
};

/// The direction setting over the x, y and z axis parameters of one channel: a named direction
/// writes the three values and hides them; editing the values picks the matching direction.
class ChannelConfigInstanceVirtualAxis : public ChannelConfigInstance
{
    Q_OBJECT

public:
    enum Direction {
        Custom = 0,
        Upwards = 1,
        Downwards = 2,
        Forwards = 3,
        Backwards = 4,
        Leftwards = 5,
        Rightwards = 6,
    };

    explicit ChannelConfigInstanceVirtualAxis(ChannelConfig *config);

    void afterAllInstances(const QList<ChannelConfigInstance *> &channelInstances) override;

    /// The direction the three axis values name, Custom when none.
    static Direction directionOf(float x, float y, float z);

public slots:
    void setFactFromAxes(bool keepVisible = false);
    void setAxesFromFact();
    void axisVisibleChanged();
    void axisEnableChanged();

private:
    void _setAxesVisible(bool visible);

    QPointer<ChannelConfigInstance> _axes[3];
    bool _ignoreChange = false;
};

/// One actuator of a group with its parameter instances.
class MixerChannel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QmlObjectListModel *configInstances READ configInstances NOTIFY configInstancesChanged)

public:
    MixerChannel(QObject *parent, const QString &label, int actuatorFunction, int paramIndex, int actuatorTypeIndex,
                 QmlObjectListModel &channelConfigs, ParameterManager *parameterManager, const ConstraintRule *rule,
                 const FactAddedCallback &factAdded);

    QString label() const { return _label; }
    int actuatorFunction() const { return _actuatorFunction; }
    int paramIndex() const { return _paramIndex; }
    int actuatorTypeIndex() const { return _actuatorTypeIndex; }
    QmlObjectListModel *configInstances() { return _configInstances; }
    /// The fact's value of the first instance with `function` that has a fact.
    bool value(Function function, float &value) const;
    /// The first instance whose configuration has `function`, or null.
    ChannelConfigInstance *instanceFor(Function function) const;

    /// Fills `geometry` from the position and spin parameters; false unless all three positions
    /// are known (and finite).
    bool fillGeometry(const ActuatorKinds &actuatorTypes, const MixerConfigActuator &group, ActuatorGeometry &geometry) const;

public slots:
    void applyRule(bool noConstraints = false);

signals:
    void configInstancesChanged();

private:
    const QString _label;
    const int _actuatorFunction;
    const int _paramIndex;
    const int _actuatorTypeIndex;
    QmlObjectListModel *const _configInstances;
    std::optional<ConstraintRule> _rule;
    int _ruleSelectIndex = -1;
    int _currentSelectValue = 0;
    bool _applyInProgress = false;
};

class MixerConfigGroup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(ConfigParameter *countParam READ countParam CONSTANT)
    Q_PROPERTY(QmlObjectListModel *channels READ channels NOTIFY channelsChanged)
    Q_PROPERTY(QmlObjectListModel *channelConfigs READ channelConfigs NOTIFY channelConfigsChanged)
    Q_PROPERTY(QmlObjectListModel *configParams READ configParams CONSTANT)

public:
    MixerConfigGroup(QObject *parent, const MixerConfigActuator &group);

    QString label() const { return _group.groupLabel; }
    ConfigParameter *countParam() const { return _countParam; }
    QmlObjectListModel *channels() { return _channels; }
    QmlObjectListModel *channelConfigs() { return _channelConfigs; }
    QmlObjectListModel *configParams() { return _configParams; }
    const MixerConfigActuator &group() const { return _group; }

    void setCountParam(ConfigParameter *parameter);
    void addChannelConfig(ChannelConfig *config);
    void insertChannelConfig(int index, ChannelConfig *config);
    void addChannel(MixerChannel *channel);
    void addConfigParam(ConfigParameter *parameter) { _configParams->append(parameter); }

signals:
    void channelsChanged();
    void channelConfigsChanged();

private:
    const MixerConfigActuator _group;
    ConfigParameter *_countParam = nullptr;
    QmlObjectListModel *const _channels;
    QmlObjectListModel *const _channelConfigs;
    QmlObjectListModel *const _configParams;
};

class Mixers : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *groups READ groups NOTIFY groupsChanged)
    Q_PROPERTY(QString title READ title NOTIFY groupsChanged)
    Q_PROPERTY(QString helpUrl READ helpUrl NOTIFY groupsChanged)

public:
    explicit Mixers(ParameterManager *parameterManager, QObject *parent = nullptr);

    void reset(const ActuatorKinds &actuatorTypes, const QList<MixerConfig> &geometries, const ActuatorFunctions &functions,
               const QList<ConstraintRule> &rules);

    QmlObjectListModel *groups() { return _groups; }
    QString title() const;
    QString helpUrl() const;
    /// The selected geometry's type ("multirotor" enables the geometry image), empty when none.
    QString geometryType() const;
    int selectedGeometry() const { return _selectedGeometry; }

    /// The non-zero actuator functions of all channels, or only of the required groups.
    QSet<int> usedFunctions(bool requiredOnly) const;
    /// The label of `function` as the geometry names it, else the function table's label.
    QString labelForFunction(int function) const;
    /// The parameter `name` of the default component, subscribed to paramChanged; null when missing.
    Fact *getFact(const QString &name);
    const ActuatorFunctions &functions() const { return _functions; }
    const ActuatorKinds &actuatorTypes() const { return _actuatorTypes; }

public slots:
    void update();

signals:
    void groupsChanged();
    void paramChanged();
    void geometryParamChanged();

private:
    void _subscribe(Fact *fact, bool rebuilds);
    void _unsubscribeAll();
    void _clearGroups();

    ParameterManager *const _parameterManager;
    QmlObjectListModel *const _groups;
    ActuatorKinds _actuatorTypes;
    QList<MixerConfig> _geometries;
    ActuatorFunctions _functions;
    QList<ConstraintRule> _rules;
    QList<Condition> _geometryConditions;
    int _selectedGeometry = -1;
    QMap<int, QString> _specificLabels;
    QHash<Fact *, QMetaObject::Connection> _paramSubscriptions;
    QHash<Fact *, QMetaObject::Connection> _geometrySubscriptions;
};

} // namespace Mixer
