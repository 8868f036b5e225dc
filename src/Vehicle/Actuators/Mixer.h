#pragma once

// The geometry editor model: the one geometry of the metadata whose option holds, with its
// actuator groups, one channel per actuator and the per-actuator parameters bound to facts.

#include "ActuatorFacts.h"
#include "QmlObjectListModel.h"

#include <functional>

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

class ChannelConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool visible READ visible CONSTANT)
    Q_PROPERTY(bool advanced READ advanced CONSTANT)

public:
    ChannelConfig(QObject *parent, const PerItemParameter &parameter, bool fromActuatorType);

    QString label() const { return _parameter.param.label; }
    bool visible() const { return true; }
    bool advanced() const { return _parameter.param.advanced; }
    const PerItemParameter &parameter() const { return _parameter; }
    Function function() const { return _parameter.function; }
    bool fromActuatorType() const { return _fromActuatorType; }

private:
    const PerItemParameter _parameter;
    const bool _fromActuatorType;
};

class ChannelConfigInstance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ChannelConfig *config READ config CONSTANT)
    Q_PROPERTY(Fact *fact READ fact CONSTANT)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

public:
    ChannelConfigInstance(QObject *parent, ChannelConfig *config, Fact *fact);

    ChannelConfig *config() const { return _config; }
    Fact *fact() const { return _fact; }
    bool visible() const { return true; }
    bool enabled() const { return true; }

signals:
    void visibleChanged();
    void enabledChanged();

private:
    ChannelConfig *const _config;
    QPointer<Fact> _fact;
};

class MixerChannel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QmlObjectListModel *configInstances READ configInstances NOTIFY configInstancesChanged)

public:
    MixerChannel(QObject *parent, const QString &label, int actuatorFunction, int paramIndex, int actuatorTypeIndex,
                 QmlObjectListModel &channelConfigs, ParameterManager *parameterManager, const std::function<void(Fact *)> &factAdded);

    QString label() const { return _label; }
    int actuatorFunction() const { return _actuatorFunction; }
    int paramIndex() const { return _paramIndex; }
    QmlObjectListModel *configInstances() { return _configInstances; }
    /// The value of the first configuration with `function` (its fixed value when unbound).
    bool value(Function function, float &value) const;

signals:
    void configInstancesChanged();

private:
    const QString _label;
    const int _actuatorFunction;
    const int _paramIndex;
    const int _actuatorTypeIndex;
    QmlObjectListModel *const _configInstances;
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
    QString functionLabel(int function) const;
    const ActuatorFunctions &functions() const { return _functions; }
    const ActuatorKinds &actuatorTypes() const { return _actuatorTypes; }

public slots:
    void update();

signals:
    void groupsChanged();
    void paramChanged();
    void geometryParamChanged();

private:
    Fact *_subscribedFact(const QString &name);
    void _subscribe(Fact *fact, bool rebuilds);
    void _unsubscribeAll();

    ParameterManager *const _parameterManager;
    QmlObjectListModel *const _groups;
    ActuatorKinds _actuatorTypes;
    QList<MixerConfig> _geometries;
    ActuatorFunctions _functions;
    QList<ConstraintRule> _rules;
    QList<Condition> _geometryConditions;
    int _selectedGeometry = -1;
    QMap<int, QString> _specificLabels;
    QList<QMetaObject::Connection> _subscriptions;
};

} // namespace Mixer
