/*
 * Builds and walks the tree of outputs, subgroups, channels and bound parameters. A channel reads
 * its subgroup's definitions while it is constructed, so those must be added first; later
 * additions do not reach it. The walk in visitOutputFunctions() is the base for the queries at the
 * end, which therefore agree on what counts as an output function: a definition of that kind with
 * a live fact.
 */
#include "ActuatorOutputs.h"

MOX_LOGGING_CATEGORY(ActuatorOutputsLog, "Vehicle.Actuators.ActuatorOutputs")

namespace ActuatorOutputs {

ConfigParameter::ConfigParameter(QObject *parent, Fact *fact, const QString &label, ActuatorMetadata::ParameterKind kind)
    : QObject(parent)
    , _fact(fact)
    , _label(label)
    , _kind(kind)
{
}

ChannelConfig::ChannelConfig(QObject *parent, const ActuatorMetadata::ChannelConfigDescription &description, const Condition &visibility)
    : QObject(parent)
    , _description(description)
    , _visibility(visibility)
{
}

ChannelConfigInstance::ChannelConfigInstance(QObject *parent, ChannelConfig *config, Fact *fact)
    : QObject(parent)
    , _config(config)
    , _fact(fact)
{
}

// Creates one instance per definition, in the same order, so position i in configInstances matches
// position i in channelConfigs.
ActuatorOutputChannel::ActuatorOutputChannel(QObject *parent, const QString &label, int paramIndex, QmlObjectListModel &channelConfigs,
                                             ParameterManager *parameterManager, const std::function<void(Fact *)> &factAdded)
    : QObject(parent)
    , _label(label)
    , _paramIndex(paramIndex)
    , _configInstances(new QmlObjectListModel(this))
{
    for (int i = 0; i < channelConfigs.count(); ++i) {
        auto *config = channelConfigs.value<ChannelConfig *>(i);
        Fact *fact = ActuatorParameters::bind(config->parameter(), paramIndex, parameterManager, config, ActuatorOutputsLog());
        // Binding may give no fact, and factAdded may be an empty std::function, whose call would
        // throw.
        if (fact && factAdded) {
            factAdded(fact);
        }
        // Appended even without a fact, which keeps the positions aligned; users must expect a
        // null fact().
        _configInstances->append(new ChannelConfigInstance(this, config, fact));
    }
}

ActuatorOutputSubgroup::ActuatorOutputSubgroup(QObject *parent, const QString &label)
    : QObject(parent)
    , _label(label)
    , _channels(new QmlObjectListModel(this))
    , _channelConfigs(new QmlObjectListModel(this))
    , _configParams(new QmlObjectListModel(this))
{
}

// The previous object is deleted before the new one is stored, so never pass the parameter already
// held, and drop pointers obtained from primaryParam() earlier.
void ActuatorOutputSubgroup::setPrimaryParam(ConfigParameter *parameter)
{
    delete _primaryParam;
    _primaryParam = parameter;
}

void ActuatorOutputSubgroup::addChannelConfig(ChannelConfig *config)
{
    _channelConfigs->append(config);
    emit channelConfigsChanged();
}

void ActuatorOutputSubgroup::addChannel(ActuatorOutputChannel *channel)
{
    _channels->append(channel);
    emit channelsChanged();
}

ActuatorOutput::ActuatorOutput(QObject *parent, const QString &label, const Condition &groupsVisibleCondition)
    : QObject(parent)
    , _label(label)
    , _groupsVisibleCondition(groupsVisibleCondition)
    , _subgroups(new QmlObjectListModel(this))
    , _configParams(new QmlObjectListModel(this))
{
    // A condition without a fact has nothing to watch. With one, a change of its value makes QML
    // read groupsVisible again.
    if (Fact *fact = _groupsVisibleCondition.fact()) {
        connect(fact, &Fact::rawValueChanged, this, &ActuatorOutput::groupsVisibleChanged);
    }
}

void ActuatorOutput::setEnableParam(ConfigParameter *parameter)
{
    delete _enableParam;
    _enableParam = parameter;
}

void ActuatorOutput::addSubgroup(ActuatorOutputSubgroup *subgroup)
{
    _subgroups->append(subgroup);
    emit subgroupsChanged();
}

void ActuatorOutput::clearNotes()
{
    _notes.clear();
    emit notesChanged();
}

void ActuatorOutput::addNote(const QString &note)
{
    _notes.append(note);
    emit notesChanged();
}

// Visits subgroup by subgroup, then channel by channel. Instances whose fact is null are passed
// over, so the visitor can use the pointer directly.
void ActuatorOutput::visitOutputFunctions(const std::function<void(ActuatorOutputSubgroup *, ChannelConfigInstance *, Fact *)> &visitor) const
{
    for (int s = 0; s < _subgroups->count(); ++s) {
        auto *subgroup = _subgroups->value<ActuatorOutputSubgroup *>(s);
        for (int c = 0; c < subgroup->channels()->count(); ++c) {
            auto *channel = subgroup->channels()->value<ActuatorOutputChannel *>(c);
            for (int i = 0; i < channel->configInstances()->count(); ++i) {
                auto *instance = channel->configInstances()->value<ChannelConfigInstance *>(i);
                if (instance->config()->isOutputFunction() && instance->fact()) {
                    visitor(subgroup, instance, instance->fact());
                }
            }
        }
    }
}

void ActuatorOutput::visitOutputFunctions(const std::function<void(ActuatorOutputChannel *, Fact *)> &visitor) const
{
    visitOutputFunctions([&visitor](ActuatorOutputSubgroup *, ChannelConfigInstance *instance, Fact *fact) {
        // The constructor of ActuatorOutputChannel makes itself the parent of its instances, which
        // is what lets this cast find the channel. Reparenting an instance would turn it into
        // null.
        visitor(qobject_cast<ActuatorOutputChannel *>(instance->parent()), fact);
    });
}

// Appends without clearing, so one list can collect the functions of several outputs.
void ActuatorOutput::getAllChannelFunctions(QList<Fact *> &allFunctions) const
{
    visitOutputFunctions([&allFunctions](ActuatorOutputSubgroup *, ChannelConfigInstance *, Fact *fact) { allFunctions.append(fact); });
}

bool ActuatorOutput::hasExistingOutputFunctionParams() const
{
    QList<Fact *> functions;
    getAllChannelFunctions(functions);
    return !functions.isEmpty();
}

} // namespace ActuatorOutputs
