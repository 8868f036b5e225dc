/*
 * Builds the actuator setup model from the vehicle's JSON metadata and keeps it in step with the
 * parameters. The expected sequence is load, then init once the parameters are ready; init turns
 * the document into outputs and mixer data and runs the first full update. From then on a change
 * of a watched parameter leads to parametersChanged, which refreshes the mixer and derives notes,
 * test sliders, enum entries, actions and the geometry image from it. Motor identification builds
 * on that image for highlighting and clicks and passes the chosen motor to the assignment object.
 */
#include "Actuators.h"

#include "ParameterManager.h"
#include "Vehicle.h"

#include <algorithm>

// Members are initialised in the order of their declaration, so _actuatorOutputs has to be
// declared before _motorAssignment, which receives the pointer. Without a vehicle the mixer gets a
// null parameter manager.
Actuators::Actuators(QObject *parent, Vehicle *vehicle)
    : QObject(parent)
    , _actuatorOutputs(new QmlObjectListModel(this))
    , _actuatorActions(new QmlObjectListModel(this))
    , _actuatorTest(vehicle, this)
    , _mixer(vehicle ? vehicle->parameterManager() : nullptr, this)
    , _motorAssignment(this, vehicle, _actuatorOutputs)
    , _vehicle(vehicle)
{
    connect(&_motorAssignment, &MotorAssignment::activeChanged, this, &Actuators::motorAssignmentActiveChanged);
    connect(&_motorAssignment, &MotorAssignment::messageChanged, this, &Actuators::motorAssignmentMessageChanged);
    // However a run is aborted, the highlights are removed here, so the code that triggers an
    // abort need not do it.
    connect(&_motorAssignment, &MotorAssignment::onAbort, this, [this]() {
        setMotorsHighlighted(false);
        updateGeometryImage();
    });
    qRegisterMetaType<Actuators *>("Actuators*");
    // The mixer reports two kinds of change: paramChanged runs the full update, while
    // geometryParamChanged just rebuilds the image and the flag that tells whether motors can be
    // identified.
    connect(&_mixer, &Mixer::Mixers::paramChanged, this, &Actuators::parametersChanged);
    connect(&_mixer, &Mixer::Mixers::geometryParamChanged, this, &Actuators::updateGeometryImage);
    connect(&_mixer, &Mixer::Mixers::groupsChanged, this, &Actuators::isMultirotorChanged);
}

Actuators::~Actuators()
{
    // The action groups belong to the list, not to this object.
    for (int i = 0; i < _actuatorActions->count(); ++i) {
        delete _actuatorActions->get(i);
    }
}

// Null without a vehicle, so callers have to check the result or pass it to code that accepts
// null.
ParameterManager *Actuators::parameterManager() const
{
    return _vehicle ? _vehicle->parameterManager() : nullptr;
}

void Actuators::load(const QString &fileName, const QJsonDocument &document)
{
    _loadError.clear();
    // A null document also discards metadata loaded earlier. The text set here survives parseJson,
    // which writes its own message just when there is none yet.
    if (document.isNull()) {
        _loadError = QStringLiteral("Could not load metadata file: %1").arg(fileName);
        _jsonMetadata = QJsonDocument();
        qCWarning(ActuatorsLog).noquote() << _loadError;
        return;
    }
    _jsonMetadata = document;
}

void Actuators::init()
{
    // parseJson sets _initialized on success, so after a failed parse init can run again with
    // newly loaded metadata.
    if (_initialized) {
        return;
    }
    ParameterManager *parameters = parameterManager();
    if (!parameters || !parameters->parametersReady()) {
        qWarning() << "Incorrect calling order, parameters not yet ready";
    }
    if (!parseJson(_jsonMetadata)) {
        return;
    }
    // The content now lives in the outputs and the mixer, and init returns early from here on, so
    // the document can be released.
    _jsonMetadata = QJsonDocument();

    // Outputs with neither an enable parameter nor an existing function parameter are dropped. The
    // index advances just when an entry is kept, because removal shifts the rest: once 1 is
    // removed, the former 2 is found at 1.
    for (int i = 0; i < _actuatorOutputs->count();) {
        auto *output = _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(i);
        if (!output->enableParam() && !output->hasExistingOutputFunctionParams()) {
            qCDebug(ActuatorsLog) << "Removing actuator group w/o function parameters at" << i;
            delete _actuatorOutputs->removeAt(i);
            continue;
        }
        ++i;
    }
    emit actuatorOutputsChanged();
    // The first update is called directly, as no parameter needs to change after parsing.
    parametersChanged();
}

// Several descriptions may refer to the same parameter. The set keeps one connection per fact, so
// one change does not run the full update several times.
void Actuators::watchFact(Fact *fact)
{
    if (!fact || _watchedFacts.contains(fact)) {
        return;
    }
    connect(fact, &Fact::rawValueChanged, this, &Actuators::parametersChanged);
    // Without this, a new fact created at the same address would pass for a watched one and stay
    // unconnected. The pointer serves as a key here and is not dereferenced.
    connect(fact, &QObject::destroyed, this, [this, fact]() { _watchedFacts.remove(fact); });
    _watchedFacts.insert(fact);
}

// Looking up a parameter also subscribes to it, so what is built from the result is refreshed when
// the value changes. An empty or unknown name gives null, as does a missing parameter manager.
Fact *Actuators::getFact(const QString &name)
{
    ParameterManager *parameters = parameterManager();
    if (!parameters || name.isEmpty() || !parameters->parameterExists(-1, name)) {
        qCDebug(ActuatorsLog) << "Mixer: Param does not exist:" << name;
        return nullptr;
    }
    Fact *fact = parameters->getParameter(-1, name);
    watchFact(fact);
    return fact;
}

// A parameter the vehicle does not have still yields an object, with a null fact, so users of the
// fact have to expect that.
ActuatorOutputs::ConfigParameter *Actuators::makeConfigParameter(QObject *parent, const ActuatorMetadata::GroupParameter &parameter)
{
    return new ActuatorOutputs::ConfigParameter(parent, getFact(parameter.param.name), parameter.param.label, parameter.kind);
}

// Creates the objects for one output from top to bottom. The fact behind each condition is watched
// too, because visibility and supported actions depend on its value and not just on the configured
// parameters themselves.
void Actuators::buildOutput(const ActuatorMetadata::OutputDescription &description)
{
    using namespace ActuatorOutputs;
    ParameterManager *parameters = parameterManager();
    const Condition groupsVisible(description.showSubgroupsIf, parameters, QStringLiteral("show-subgroups-if"));
    watchFact(groupsVisible.fact());
    auto *output = new ActuatorOutput(this, description.label, groupsVisible);
    _actuatorOutputs->append(output);
    for (const ActuatorMetadata::GroupParameter &parameter : description.parameters) {
        ConfigParameter *configParameter = makeConfigParameter(output, parameter);
        // The enable parameter is kept apart from the others because init later uses it to decide
        // whether the output stays.
        if (parameter.kind == ActuatorMetadata::ParameterKind::Enable) {
            output->setEnableParam(configParameter);
        } else {
            output->addConfigParam(configParameter);
        }
    }
    for (const ActuatorMetadata::SubgroupDescription &subgroupDescription : description.subgroups) {
        auto *subgroup = new ActuatorOutputSubgroup(this, subgroupDescription.label);
        output->addSubgroup(subgroup);
        for (const ActuatorMetadata::SupportedAction &action : subgroupDescription.supportedActions) {
            const Condition condition(action.condition, parameters, QStringLiteral("supported-if"));
            watchFact(condition.fact());
            subgroup->addSupportedAction({action.action, condition, action.actuatorTypes});
        }
        for (const ActuatorMetadata::GroupParameter &parameter : subgroupDescription.parameters) {
            ConfigParameter *configParameter = makeConfigParameter(output, parameter);
            if (parameter.kind == ActuatorMetadata::ParameterKind::Primary) {
                subgroup->setPrimaryParam(configParameter);
            } else {
                subgroup->addConfigParam(configParameter);
            }
        }
        // The column configurations must be complete before the channels are created, since each
        // channel receives the list in its constructor.
        for (const ActuatorMetadata::ChannelConfigDescription &config : subgroupDescription.channelConfigs) {
            const Condition visibility(config.showIf, parameters, QStringLiteral("show-if"));
            watchFact(visibility.fact());
            subgroup->addChannelConfig(new ChannelConfig(this, config, visibility));
        }
        for (const ActuatorMetadata::ChannelDescription &channel : subgroupDescription.channels) {
            // The callback lets the channel register facts for watching, so that their changes
            // reach parametersChanged as well.
            subgroup->addChannel(new ActuatorOutputChannel(this, channel.label, channel.paramIndex, *subgroup->channelConfigs(), parameters,
                                                           [this](Fact *fact) { watchFact(fact); }));
        }
    }
}

bool Actuators::parseJson(const QJsonDocument &document)
{
    // The old outputs go first, so a document that fails the check below leaves an empty list
    // rather than outdated entries.
    _actuatorOutputs->clearAndDeleteContents();
    const QStringList missing = ActuatorMetadata::missingSections(document);
    if (!missing.isEmpty()) {
        // An error from load names the actual cause and is kept; a null document would otherwise
        // be reported as one with missing sections.
        if (_loadError.isEmpty()) {
            _loadError = QStringLiteral("Missing required JSON sections: %1").arg(missing.join(QStringLiteral(", ")));
        }
        qCWarning(ActuatorsLog).noquote() << _loadError;
        return false;
    }
    const ActuatorMetadata::Document metadata = ActuatorMetadata::read(document);
    for (const ActuatorMetadata::OutputDescription &output : metadata.outputs) {
        buildOutput(output);
    }
    _uiCondition = Condition(metadata.showUiIf, parameterManager(), QStringLiteral("show-ui-if"));
    ActuatorFunctions functions = metadata.functions;
    // These conditions are temporary and serve to find the facts to watch. parametersChanged
    // builds them again when it decides whether a note is shown.
    for (const ActuatorFunction &function : std::as_const(functions)) {
        watchFact(Condition(function.noteCondition, parameterManager(), QString()).fact());
    }
    _mixer.reset(metadata.actuatorTypes, metadata.geometries, functions, metadata.rules);
    // Set last, so that a mixer signal reaching parametersChanged during the reset is ignored
    // while the data is incomplete.
    _initialized = true;
    return true;
}

// The stored index may lie beyond the list, for instance after init dropped outputs. It is clamped
// for the lookup: index 3 with two outputs gives output 1. Null is returned for an empty list.
ActuatorOutputs::ActuatorOutput *Actuators::selectedActuatorOutput() const
{
    if (_actuatorOutputs->count() == 0) {
        return nullptr;
    }
    return _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(std::clamp(_selectedActuatorOutput, 0, _actuatorOutputs->count() - 1));
}

// An index out of range selects the first output. The signal is sent even if the selection stays
// the same.
void Actuators::selectActuatorOutput(int index)
{
    if (index < 0 || index >= _actuatorOutputs->count()) {
        index = 0;
    }
    _selectedActuatorOutput = index;
    emit selectedActuatorOutputChanged();
}

// Collects the channel labels for each function in the order of the outputs. A list with more than
// one label means that several channels share the function; the value 0 counts as unassigned and
// is left out.
QMap<int, QStringList> Actuators::channelsByFunction() const
{
    QMap<int, QStringList> result;
    for (int i = 0; i < _actuatorOutputs->count(); ++i) {
        _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(i)->visitOutputFunctions(
            [&result](ActuatorOutputs::ActuatorOutputChannel *channel, Fact *fact) {
                const int function = fact->rawValue().toInt();
                if (function != 0) {
                    result[function].append(channel->label());
                }
            });
    }
    return result;
}

// Recomputes what depends on parameter values. The mixer has to be updated first, because the
// functions, types and labels used below are read from it.
void Actuators::parametersChanged()
{
    if (!_initialized) {
        return;
    }
    qCDebug(ActuatorsLog) << "Param update";
    _mixer.update();

    const ActuatorFunctions &functions = _mixer.functions();
    QList<int> assigned;
    for (int i = 0; i < _actuatorOutputs->count(); ++i) {
        auto *output = _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(i);
        // Notes are collected anew on each pass, so one whose condition no longer holds
        // disappears.
        output->clearNotes();
        QList<Fact *> functionFacts;
        output->getAllChannelFunctions(functionFacts);
        for (Fact *fact : std::as_const(functionFacts)) {
            const int function = fact->rawValue().toInt();
            if (function != 0) {
                assigned.append(function);
            }
            // A note needs three things: the function is in the table, it has a text and its
            // condition holds with the current parameters.
            const auto entry = functions.constFind(function);
            if (entry != functions.cend() && !entry->noteText.isEmpty()
                && Condition(entry->noteCondition, parameterManager(), QString()).evaluate()) {
                qCDebug(ActuatorsLog) << "Showing Note:" << entry->noteText;
                output->addNote(entry->noteText);
            }
        }
        for (int s = 0; s < output->subgroups()->count(); ++s) {
            auto *subgroup = output->subgroups()->value<ActuatorOutputs::ActuatorOutputSubgroup *>(s);
            // Visibility depends on parameter values, so each column is announced as changed and
            // the views ask again, whether or not the result differs.
            for (int c = 0; c < subgroup->channelConfigs()->count(); ++c) {
                emit subgroup->channelConfigs()->value<ActuatorOutputs::ChannelConfig *>(c)->visibleChanged();
            }
        }
    }
    std::sort(assigned.begin(), assigned.end());

    // One test slider per assigned function, ascending; the first actuator type (by name) whose
    // range holds the function gives its limits, else the "DEFAULT" type.
    QSet<int> handled;
    QList<ActuatorTesting::Actuator *> testActuators;
    const Mixer::ActuatorKinds &kinds = _mixer.actuatorTypes();
    // Assignments of 102, 101 and 102 arrive here as 101, 102, 102 and give two sliders, since the
    // second 102 is already handled.
    for (int function : std::as_const(assigned)) {
        if (handled.contains(function)) {
            continue;
        }
        // Recorded before the exclusion test, because the check for unset functions below must
        // also count functions that get no slider.
        handled.insert(function);
        const QString label = _mixer.labelForFunction(function);
        if (functions.value(function).excludeFromActuatorTesting) {
            continue;
        }
        bool found = false;
        for (auto kind = kinds.cbegin(); kind != kinds.cend(); ++kind) {
            if (function >= kind->functionMin && function <= kind->functionMax) {
                // The motor flag depends on the type's name alone. It is what makes
                // rebuildActuatorList add the entry for all motors.
                testActuators.append(new ActuatorTesting::Actuator(&_actuatorTest, label, kind->min, kind->max, kind->defaultValue, function,
                                                                   kind.key() == QLatin1String("motor")));
                found = true;
                break;
            }
        }
        const auto fallback = kinds.constFind(QStringLiteral("DEFAULT"));
        if (!found && fallback != kinds.cend()) {
            testActuators.append(
                new ActuatorTesting::Actuator(&_actuatorTest, label, fallback->min, fallback->max, fallback->defaultValue, function, false));
        }
    }
    // Ownership passes to the test object, which deletes the former actuators and resets its
    // states. This happens on each update, so pointers to test actuators must not be kept across
    // one.
    _actuatorTest.rebuildActuatorList(testActuators);

    // A function the mixer asks for but no channel carries sets the flag. One missing function is
    // enough, so the search ends there.
    bool unset = false;
    for (int function : _mixer.usedFunctions(true)) {
        if (!handled.contains(function)) {
            unset = true;
            break;
        }
    }
    _hasUnsetRequiredFunctions = unset;
    emit hasUnsetRequiredFunctionsChanged();

    updateFunctionMetadata();
    updateActuatorActions();
    updateGeometryImage();
}

// Rebuilds the action list, grouped by action number. A function gets entries if it is in the
// table and its channel's subgroup supports an action for its actuator type; an empty type list in
// the metadata accepts all types.
void Actuators::updateActuatorActions()
{
    _actuatorActions->clearAndDeleteContents();
    const ActuatorFunctions &functions = _mixer.functions();
    QSet<int> handled;
    QMap<int, ActuatorActions::ActionGroup *> groups;
    for (int i = 0; i < _actuatorOutputs->count(); ++i) {
        _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(i)->visitOutputFunctions(
            [&](ActuatorOutputs::ActuatorOutputSubgroup *subgroup, ActuatorOutputs::ChannelConfigInstance *, Fact *fact) {
                const int function = fact->rawValue().toInt();
                if (function == 0 || handled.contains(function) || !functions.contains(function)) {
                    return;
                }
                const ActuatorFunction &entry = functions[function];
                for (const ActuatorOutputs::ActuatorOutputSubgroup::SupportedAction &supported : subgroup->supportedActions()) {
                    if (!supported.condition.evaluate()
                        || (!supported.actuatorTypes.isEmpty() && !supported.actuatorTypes.contains(entry.actuatorType))) {
                        continue;
                    }
                    const int number = int(supported.action);
                    // Groups are created when their first action turns up, so no empty group gets
                    // into the list. The map is for lookup; the list owns the groups.
                    ActuatorActions::ActionGroup *group = groups.value(number);
                    if (!group) {
                        group = new ActuatorActions::ActionGroup(number);
                        groups.insert(number, group);
                        _actuatorActions->append(group);
                    }
                    group->addAction(new ActuatorActions::Action(entry.label, function, number, _vehicle));
                    // Marked inside the loop, so the first channel with a supported action adds
                    // all actions of its subgroup, and later channels with that function add none.
                    // If nothing was supported, a later channel in another subgroup still gets its
                    // chance.
                    handled.insert(function);
                }
            });
    }
    emit actuatorActionsChanged();
}

// Adapts the choices offered for the function parameters to the mixer: functions in use get the
// mixer's label, and unused ones within the actuator types' ranges are removed.
void Actuators::updateFunctionMetadata()
{
    QMap<int, QString> usedLabels;
    for (int function : _mixer.usedFunctions(false)) {
        usedLabels.insert(function, _mixer.labelForFunction(function));
    }
    // parametersChanged calls this on each update, but the enum lists depend on the used functions
    // and their labels, so equal maps mean there is nothing to rewrite.
    if (usedLabels == _usedMixerLabels) {
        return;
    }
    _usedMixerLabels = usedLabels;

    // With a type range of 101 to 112 and 101 to 104 in use, 105 to 112 are removed, as far as the
    // function table lists them.
    QList<int> toRemove;
    const Mixer::ActuatorKinds &kinds = _mixer.actuatorTypes();
    for (auto kind = kinds.cbegin(); kind != kinds.cend(); ++kind) {
        if (kind.key() == QLatin1String("DEFAULT")) {
            continue;
        }
        // Only values an enum can hold matter, so the walk is bounded by the table, not by the
        // range the vehicle declares.
        for (auto function = _mixer.functions().lowerBound(kind->functionMin);
             function != _mixer.functions().cend() && function.key() <= kind->functionMax; ++function) {
            if (!usedLabels.contains(function.key())) {
                toRemove.append(function.key());
            }
        }
    }

    for (int i = 0; i < _actuatorOutputs->count(); ++i) {
        _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(i)->visitOutputFunctions(
            [&](ActuatorOutputs::ActuatorOutputSubgroup *, ActuatorOutputs::ChannelConfigInstance *, Fact *fact) {
                QStringList strings = fact->enumStrings();
                QVariantList values = fact->enumValues();
                // A fact without enum texts has no choices to adapt and is left as it is.
                if (strings.isEmpty()) {
                    return;
                }
                // A known value gets its new label; an unknown one is inserted before the first
                // larger value to keep the order. With values 0, 101, 103 and function 102 in use,
                // the search stops at 103 and inserts at index 2.
                for (auto used = usedLabels.cbegin(); used != usedLabels.cend(); ++used) {
                    const qsizetype at = values.indexOf(QVariant(used.key()));
                    if (at >= 0 && at < strings.size()) {
                        strings[at] = used.value();
                        continue;
                    }
                    qsizetype insertAt = values.size();
                    for (qsizetype v = 0; v < values.size(); ++v) {
                        if (values.at(v).toInt() > used.key()) {
                            insertAt = v;
                            break;
                        }
                    }
                    values.insert(insertAt, used.key());
                    // The text list can be shorter than the value list, so the position is limited
                    // to its end to keep the insertion valid.
                    strings.insert(std::min(insertAt, strings.size()), used.value());
                }
                // Value and text are removed at the same index to keep the lists aligned. A
                // function removed here comes back through the insertion above once the mixer uses
                // it again.
                for (int function : std::as_const(toRemove)) {
                    for (qsizetype v = 0; v < values.size(); ++v) {
                        if (values.at(v).toInt() == function) {
                            values.removeAt(v);
                            if (v < strings.size()) {
                                strings.removeAt(v);
                            }
                            break;
                        }
                    }
                }
                fact->setEnumInfo(strings, values);
            });
    }
}

// Rebuilds the drawn actuators from the mixer's channels. It runs on each parameter update, also
// during motor identification, and therefore has to carry the highlights over.
void Actuators::updateGeometryImage()
{
    QList<ActuatorGeometry> &actuators = _geometryImage.actuators();
    // A copy is needed because the reference above points to the list that is cleared next.
    const QList<ActuatorGeometry> previous = actuators;
    actuators.clear();
    QmlObjectListModel *groups = _mixer.groups();
    for (int g = 0; g < groups->count(); ++g) {
        auto *group = groups->value<Mixer::MixerConfigGroup *>(g);
        for (int c = 0; c < group->channels()->count(); ++c) {
            ActuatorGeometry geometry;
            // Channels for which no geometry can be filled in are left out, so the image may hold
            // fewer motors than the mixer has. initMotorAssignment relies on that difference.
            if (group->channels()->value<Mixer::MixerChannel *>(c)->fillGeometry(_mixer.actuatorTypes(), group->group(), geometry)) {
                actuators.append(geometry);
                qCDebug(ActuatorsLog) << "Airframe actuator:" << geometry.index << "pos:" << geometry.position;
            }
        }
    }
    // Highlights are kept if the number of actuators is unchanged and type and index match at the
    // same place. After a change from four to six motors, all start with the state that
    // fillGeometry leaves.
    if (actuators.size() == previous.size()) {
        for (qsizetype i = 0; i < actuators.size(); ++i) {
            if (actuators.at(i).type == previous.at(i).type && actuators.at(i).index == previous.at(i).index) {
                actuators[i].highlighted = previous.at(i).highlighted;
            }
        }
    }
    // The value itself has no meaning; toggling it gives bindings a change to react to, so that
    // the image is drawn again.
    _imageRefreshFlag = !_imageRefreshFlag;
    emit imageRefreshFlagChanged();

    _motorAssignmentEnabled = std::any_of(actuators.cbegin(), actuators.cend(),
                                          [](const ActuatorGeometry &actuator) { return actuator.type == ActuatorGeometry::Type::Motor; });
    emit motorAssignmentEnabledChanged();
}

// Changes the flags alone. Callers follow up with updateGeometryImage, which preserves them and
// triggers the redraw.
void Actuators::setMotorsHighlighted(bool highlighted)
{
    for (ActuatorGeometry &actuator : _geometryImage.actuators()) {
        if (actuator.type == ActuatorGeometry::Type::Motor) {
            actuator.highlighted = highlighted;
        }
    }
}

// Clicks count while an assignment is running; in other states they are just logged. A hit removes
// the motor's highlight, which marks it as done, and then reports its index to the assignment.
void Actuators::imageClicked(QSizeF displaySize, float x, float y)
{
    const QPointF position(x, y);
    const int motorIndex = _geometryImage.getHighlightedMotorIndexAtPos(displaySize, position);
    qCDebug(ActuatorsLog) << "Image clicked: position:" << position << "displaySize:" << displaySize << "motor index:" << motorIndex;
    if (_motorAssignment.state() != MotorAssignment::State::Running) {
        return;
    }
    bool found = false;
    for (ActuatorGeometry &actuator : _geometryImage.actuators()) {
        if (actuator.type == ActuatorGeometry::Type::Motor && actuator.index == motorIndex) {
            actuator.highlighted = false;
            found = true;
        }
    }
    // The highlight was changed in the image's own list, and the rebuild takes it over from there.
    updateGeometryImage();
    if (found) {
        _motorAssignment.selectMotor(motorIndex);
    }
}

bool Actuators::initMotorAssignment()
{
    // The count comes from this vehicle's own geometry.
    const QList<ActuatorGeometry> &actuators = _geometryImage.actuators();
    // Counts the motors that are actually drawn, which may be fewer than the geometry configures.
    const int numMotors = int(std::count_if(actuators.cbegin(), actuators.cend(),
                                            [](const ActuatorGeometry &actuator) { return actuator.type == ActuatorGeometry::Type::Motor; }));
    const auto motorType = _mixer.actuatorTypes().constFind(QStringLiteral("motor"));
    if (motorType == _mixer.actuatorTypes().cend()) {
        qWarning() << "Actuator type 'motor' not found";
        return false;
    }
    // Every motor of the geometry must be in the picture to be clicked; one whose position could
    // not be read would leave its function unidentified.
    QSet<int> indexes;
    for (const ActuatorGeometry &actuator : actuators) {
        if (actuator.type == ActuatorGeometry::Type::Motor) {
            indexes.insert(actuator.index);
        }
    }
    // This is the number of motors configured in the mixer groups, whether or not their position
    // could be read. With four configured and three drawn, the comparison below refuses the run.
    int geometryMotors = 0;
    for (QObject *object : _mixer.groups()->objectList()) {
        auto *group = qobject_cast<Mixer::MixerConfigGroup *>(object);
        if (group && group->group().actuatorType == QLatin1String("motor")) {
            geometryMotors += group->channels()->count();
        }
    }
    // The drawn motors must carry the indexes 0 to numMotors - 1 without gaps. Indexes 0, 1, 1, 3
    // match in number, but 2 is missing; -1 can equal no count and so forces the refusal.
    for (int i = 0; i < numMotors; ++i) {
        if (!indexes.contains(i)) {
            geometryMotors = -1;
            break;
        }
    }
    if (numMotors == 0 || geometryMotors != numMotors) {
        qCWarning(ActuatorsLog) << "Motor identification refused: the geometry has motors without a usable position";
        _motorAssignment.refuse(tr("The positions of some motors are not known, so they cannot be identified. Check the motor positions of the geometry."));
        return false;
    }
    return _motorAssignment.initAssignment(_selectedActuatorOutput, motorType->functionMin, numMotors);
}

void Actuators::startMotorAssignment()
{
    // Without a prepared run nothing starts, and no motor becomes clickable.
    if (_motorAssignment.state() == MotorAssignment::State::Init) {
        // The highlights are set before the start because clicks are matched against highlighted
        // motors.
        setMotorsHighlighted(true);
        updateGeometryImage();
    }
    _motorAssignment.start();
}

void Actuators::spinCurrentMotor()
{
    _motorAssignment.spinCurrentMotor();
}

// The highlights are not touched here; the onAbort handler connected in the constructor clears
// them and redraws the image.
void Actuators::abortMotorAssignment()
{
    _motorAssignment.abort();
}
