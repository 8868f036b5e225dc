/*
 * Declares the QObject nodes that QML reads through properties, from an output down to the fact of
 * a single channel setting. Definitions and bindings are separate: a ChannelConfig exists once per
 * subgroup, and a ChannelConfigInstance joins it to one channel and its fact. Facts are held
 * weakly and can become null at any time, while child nodes are held as plain pointers whose
 * lifetime rests on the QObject parents. Visibility is not stored but evaluated on each read, so
 * QML needs the change signals to notice a new result.
 */
#pragma once

// The actuator output tree of the setup page: output groups (tabs) with subgroups, per-channel
// parameter definitions, channels and the channels' bound parameter facts.

#include "ActuatorFacts.h"
#include "QmlObjectListModel.h"

#include <functional>

MOX_DECLARE_LOGGING_CATEGORY(ActuatorOutputsLog)

namespace ActuatorOutputs {

/// One group-level parameter (enable, primary or extra).
class ConfigParameter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(Fact *fact READ fact CONSTANT)

public:
    ConfigParameter(QObject *parent, Fact *fact, const QString &label, ActuatorMetadata::ParameterKind kind);

    QString label() const { return _label; }
    Fact *fact() const { return _fact; }
    ActuatorMetadata::ParameterKind kind() const { return _kind; }

private:
    // QPointer turns null when the fact is destroyed, so fact() may return null even if a valid
    // fact was passed in.
    QPointer<Fact> _fact;
    const QString _label;
    const ActuatorMetadata::ParameterKind _kind;
};

/// One per-channel parameter definition of a subgroup.
class ChannelConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool advanced READ advanced CONSTANT)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    ChannelConfig(QObject *parent, const ActuatorMetadata::ChannelConfigDescription &description, const Condition &visibility);

    QString label() const { return _description.param.label; }
    bool advanced() const { return _description.param.advanced; }
    // Evaluates the condition anew on each call; nothing is cached, so the answer follows the
    // current parameter value.
    bool visible() const { return _visibility.evaluate(); }
    const Parameter &parameter() const { return _description.param; }
    ActuatorMetadata::ChannelConfigKind kind() const { return _description.kind; }
    // Decides which instances ActuatorOutput::visitOutputFunctions() hands to its visitor.
    bool isOutputFunction() const { return _description.kind == ActuatorMetadata::ChannelConfigKind::OutputFunction; }
    const Condition &visibility() const { return _visibility; }

signals:
    void visibleChanged();

private:
    // A copy of the description, so the definition does not depend on the metadata document
    // staying alive; parameter() returns a reference into it, valid as long as this object.
    const ActuatorMetadata::ChannelConfigDescription _description;
    const Condition _visibility;
};

/// One channel configuration bound to one channel.
class ChannelConfigInstance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ChannelConfig *config READ config CONSTANT)
    Q_PROPERTY(Fact *fact READ fact CONSTANT)

public:
    ChannelConfigInstance(QObject *parent, ChannelConfig *config, Fact *fact);

    ChannelConfig *config() const { return _config; }
    Fact *fact() const { return _fact; }

private:
    // Shared by the channels of a subgroup and neither owned nor watched, unlike the fact. The
    // definition must outlive the instance.
    ChannelConfig *const _config;
    QPointer<Fact> _fact;
};

// One output channel with its settings. They are bound in the constructor and not rebuilt
// afterwards, so a changed set of definitions calls for new channel objects.
class ActuatorOutputChannel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QmlObjectListModel *configInstances READ configInstances NOTIFY configInstancesChanged)

public:
    // factAdded is called once for each fact that was bound, which gives the caller a place to
    // follow those facts; it may be empty. channelConfigs is read during construction and no
    // reference to it is kept.
    ActuatorOutputChannel(QObject *parent, const QString &label, int paramIndex, QmlObjectListModel &channelConfigs,
                          ParameterManager *parameterManager, const std::function<void(Fact *)> &factAdded);

    QString label() const { return _label; }
    int paramIndex() const { return _paramIndex; }
    QmlObjectListModel *configInstances() { return _configInstances; }

signals:
    void configInstancesChanged();

private:
    const QString _label;
    const int _paramIndex;
    // Created with the channel as QObject parent, so it is deleted together with the channel. The
    // pointer is const; just the contents change.
    QmlObjectListModel *const _configInstances;
};

// Channels that share the same setting definitions. Add the definitions before constructing the
// channels, because ActuatorOutputChannel copies nothing from the list later on.
class ActuatorOutputSubgroup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QmlObjectListModel *channels READ channels NOTIFY channelsChanged)
    Q_PROPERTY(QmlObjectListModel *channelConfigs READ channelConfigs NOTIFY channelConfigsChanged)
    Q_PROPERTY(ConfigParameter *primaryParam READ primaryParam CONSTANT)
    Q_PROPERTY(QmlObjectListModel *configParams READ configParams CONSTANT)

public:
    // The bound counterpart of ActuatorMetadata::SupportedAction: the condition text has become a
    // Condition that can be evaluated.
    struct SupportedAction
    {
        // Has no default here, so set it when filling the struct.
        ActuatorMetadata::ActionType action;
        Condition condition;
        QSet<QString> actuatorTypes;
    };

    ActuatorOutputSubgroup(QObject *parent, const QString &label);

    QString label() const { return _label; }
    QmlObjectListModel *channels() { return _channels; }
    QmlObjectListModel *channelConfigs() { return _channelConfigs; }
    ConfigParameter *primaryParam() const { return _primaryParam; }
    QmlObjectListModel *configParams() { return _configParams; }
    const QList<SupportedAction> &supportedActions() const { return _supportedActions; }

    // Takes over the parameter: a later call deletes it. The property is CONSTANT and has no
    // change signal, so set it before QML reads it.
    void setPrimaryParam(ConfigParameter *parameter);
    void addConfigParam(ConfigParameter *parameter) { _configParams->append(parameter); }
    void addChannelConfig(ChannelConfig *config);
    void addChannel(ActuatorOutputChannel *channel);
    void addSupportedAction(const SupportedAction &action) { _supportedActions.append(action); }

signals:
    void channelsChanged();
    void channelConfigsChanged();

private:
    const QString _label;
    QmlObjectListModel *const _channels;
    QmlObjectListModel *const _channelConfigs;
    // Null until setPrimaryParam() is called, so a subgroup without a primary parameter reports
    // null to QML.
    ConfigParameter *_primaryParam = nullptr;
    QmlObjectListModel *const _configParams;
    QList<SupportedAction> _supportedActions;
};

// One output group. Its notes and visibility can change while the page is open and have signals
// for that; the enable parameter has none and should be in place before QML reads it.
class ActuatorOutput : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool groupsVisible READ groupsVisible NOTIFY groupsVisibleChanged)
    Q_PROPERTY(QmlObjectListModel *subgroups READ subgroups NOTIFY subgroupsChanged)
    Q_PROPERTY(ConfigParameter *enableParam READ enableParam CONSTANT)
    Q_PROPERTY(QmlObjectListModel *configParams READ configParams CONSTANT)
    Q_PROPERTY(QStringList notes READ notes NOTIFY notesChanged)

public:
    ActuatorOutput(QObject *parent, const QString &label, const Condition &groupsVisibleCondition);

    QString label() const { return _label; }
    bool groupsVisible() const { return _groupsVisibleCondition.evaluate(); }
    QmlObjectListModel *subgroups() { return _subgroups; }
    ConfigParameter *enableParam() const { return _enableParam; }
    QmlObjectListModel *configParams() { return _configParams; }
    QStringList notes() const { return _notes; }

    void setEnableParam(ConfigParameter *parameter);
    // Emits nothing, since the property exposes the model pointer, which stays the same.
    void addConfigParam(ConfigParameter *parameter) { _configParams->append(parameter); }
    void addSubgroup(ActuatorOutputSubgroup *subgroup);
    void clearNotes();
    // Emits notesChanged() on each call and does not filter duplicates, so call clearNotes()
    // before collecting the notes again.
    void addNote(const QString &note);

    // The two overloads differ in the number of visitor arguments, and a lambda selects the right
    // one because std::function accepts only a callable that fits its signature. A lambda with
    // `auto...` parameters would fit both and be ambiguous.
    void visitOutputFunctions(const std::function<void(ActuatorOutputSubgroup *, ChannelConfigInstance *, Fact *)> &visitor) const;
    void visitOutputFunctions(const std::function<void(ActuatorOutputChannel *, Fact *)> &visitor) const;
    void getAllChannelFunctions(QList<Fact *> &allFunctions) const;
    // False as well when output functions are defined but none of them has a fact, for example if
    // the vehicle lacks those parameters.
    bool hasExistingOutputFunctionParams() const;

signals:
    void groupsVisibleChanged();
    void subgroupsChanged();
    void notesChanged();

private:
    const QString _label;
    // Holds the fact that the constructor watches. It is const, so that connection never has to be
    // moved to another fact.
    const Condition _groupsVisibleCondition;
    QmlObjectListModel *const _subgroups;
    ConfigParameter *_enableParam = nullptr;
    QmlObjectListModel *const _configParams;
    QStringList _notes;
};

} // namespace ActuatorOutputs
