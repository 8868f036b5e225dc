#pragma once

// The actuator metadata a PX4 vehicle publishes, read into plain records: parameter references,
// condition texts, output groups, the function table and the mixer geometries with their rules.
// Reading needs no vehicle; the actuator model binds the records to parameters afterwards.

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(ActuatorsCommonLog)
MOX_DECLARE_LOGGING_CATEGORY(ActuatorsLog)

/// One parameter reference: a name (may hold "${i}") bound per index, and how it is presented.
struct Parameter
{
    enum class ShowAs {
        PlainFact = 0,
        TrueIfPositive = 1,
        BitOfInteger = 2,
    };

    QString label;
    QString name;
    int indexOffset = 0;
    ShowAs displayOption = ShowAs::PlainFact;
    bool advanced = false;

    void parse(const QJsonValue &jsonValue);
    /// The name with every "${i}" replaced by index + indexOffset.
    QString resolvedName(int index) const;
};

/// A condition text ("NAME>=3", "true", "false" or empty) taken apart, without binding it.
struct ConditionText
{
    enum class Comparison {
        ConstTrue = 0,
        ConstFalse = 1,
        Gt = 2,
        Ge = 3,
        Eq = 4,
        Ne = 5,
        Lt = 6,
        Le = 7,
    };

    QString parameterName;
    QString operatorText;
    QString reason = QStringLiteral("empty/default");
    Comparison operation = Comparison::ConstTrue;
    int value = 0;

    /// Parses `text`; `label` names the condition in the warnings.
    static ConditionText parse(const QString &text, const QString &label);
};

struct ActuatorFunction
{
    QString label;
    QString noteCondition;
    QString noteText;
    bool excludeFromActuatorTesting = false;
    QString actuatorType;
};
using ActuatorFunctions = QMap<int, ActuatorFunction>;

namespace Mixer {

enum class Function {
    NoFunction = 0,
    PosX = 1,
    PosY = 2,
    PosZ = 3,
    SpinDir = 4,
    AxisXPart = 5,
    AxisYPart = 6,
    AxisZPart = 7,
    TypeChoice = 8,
};

struct ActuatorKind
{
    int functionMin = 0;
    int functionMax = 0;
    float min = 0.f;
    float max = 0.f;
    float defaultValue = 0.f;
    bool reversible = false;
    QList<Parameter> perItemParameters;
    int labelIndexOffset = 0;
};
using ActuatorKinds = QMap<QString, ActuatorKind>;

struct PerItemParameter
{
    Parameter param;
    Function function = Function::NoFunction;
    QString identifier;
    QList<float> values;
};

struct MixerConfigActuator
{
    QString groupLabel;
    QString countParam;
    int count = 0;
    QString actuatorType;
    bool required = false;
    QList<Parameter> parameters;
    QList<PerItemParameter> perItemParameters;
    QStringList itemLabelPrefix;
};

struct MixerConfig
{
    QString option;
    QString type;
    QString title;
    QString helpUrl;
    QList<MixerConfigActuator> actuators;
};

struct ConstraintItem
{
    bool hasMin = false;
    bool hasMax = false;
    bool hasDefault = false;
    float min = 0.f;
    float max = 0.f;
    float defaultValue = 0.f;
    bool hidden = false;
    bool disabled = false;
};

struct ConstraintRule
{
    QString selectIdentifier;
    QStringList applyIdentifiers;
    QMap<int, QList<ConstraintItem>> items;
};

} // namespace Mixer

namespace ActuatorMetadata {

enum class ParameterKind {
    None = 0,
    Enable = 1,
    Primary = 2,
};

enum class ChannelConfigKind {
    Unspecified = 0,
    OutputFunction = 1,
    Disarmed = 2,
    Min = 3,
    Max = 4,
    Failsafe = 5,
};

enum class ActionType {
    Beep = 1,
    Set3DModeOn = 2,
    Set3DModeOff = 3,
    SetSpinDirection1 = 4,
    SetSpinDirection2 = 5,
};

struct GroupParameter
{
    Parameter param;
    ParameterKind kind = ParameterKind::None;
};

struct SupportedAction
{
    ActionType action = ActionType::Beep;
    QString condition;
    QSet<QString> actuatorTypes;
};

struct ChannelConfigDescription
{
    Parameter param;
    ChannelConfigKind kind = ChannelConfigKind::Unspecified;
    QString showIf;
};

struct ChannelDescription
{
    QString label;
    int paramIndex = 0;
};

struct SubgroupDescription
{
    QString label;
    QList<SupportedAction> supportedActions;
    QList<GroupParameter> parameters;
    QList<ChannelConfigDescription> channelConfigs;
    QList<ChannelDescription> channels;
};

struct OutputDescription
{
    QString label;
    QString showSubgroupsIf;
    QList<GroupParameter> parameters;
    QList<SubgroupDescription> subgroups;
};

/// Everything read from one metadata document.
struct Document
{
    QList<OutputDescription> outputs;
    QString showUiIf;
    ActuatorFunctions functions;
    Mixer::ActuatorKinds actuatorTypes;
    QList<Mixer::MixerConfig> geometries;
    QList<Mixer::ConstraintRule> rules;
};

/// The names of the required sections missing from `document`, in the order they are checked.
QStringList missingSections(const QJsonDocument &document);

/// Reads a document that has all three sections; unknown or malformed entries are warned about
/// and left out.
Document read(const QJsonDocument &document);

} // namespace ActuatorMetadata
