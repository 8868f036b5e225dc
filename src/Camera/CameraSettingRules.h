#pragma once

// The run-time rules a camera definition gives its settings: exclusions (an option value hides
// other settings) and option ranges (an option value, under an optional condition, narrows the
// options of another setting; a setting no range covers gets its full list back). Conditions are
// "name<op>value" tests joined left to right by AND / OR, without precedence. A value is compared
// as a number when both the setting's value and the text read as numbers of the setting's type,
// otherwise as text.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include "CameraDefinition.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(CameraSettingRulesLog)

class Fact;

class CameraSettingRules
{
public:
    struct Exclusion {
        QString parameter;      ///< the setting whose option this is
        QString value;          ///< the option value, as text
        QStringList excluded;   ///< settings hidden while the setting has that value
    };

    struct OptionRange {
        QString parameter;
        QString value;
        QString target;
        QString condition;
        QStringList names;
        QStringList values;
        QVariantList typedValues; ///< values converted for the target; invalid ones left out
    };

    /// Takes the exclusions and ranges of the definition's parameters, and each setting's full
    /// option list from its fact's metadata. Facts are found by setting name.
    void load(const QList<CameraDefinition::Parameter> &parameters, const QHash<QString, Fact *> &facts);

    const QList<Exclusion> &exclusions() const { return _exclusions; }
    const QList<OptionRange> &ranges() const { return _ranges; }

    /// The settings that are not excluded by the current values, in the given order.
    QStringList activeSettings(const QStringList &settings, QStringList *excludedOut = nullptr) const;
    /// Narrows or restores the option lists of the settings whose ranges depend on the changed one.
    void updateRanges(const Fact *changed);

    bool processCondition(const QString &condition) const;
    bool processConditionTest(const QString &test, const QString &condition = QString()) const;

    /// True when the setting's current value equals the text (as numbers when both are numbers
    /// of the setting's type).
    static bool valueEquals(const Fact *fact, const QString &text);
    /// <0, 0, >0 as the setting's value is below, equal to or above the text.
    static int compareValue(const Fact *fact, const QString &text);

private:
    Fact *_fact(const QString &name) const { return _facts.value(name, nullptr); }
    static bool _relevant(const OptionRange &range, const QString &changedName);

    QHash<QString, Fact *> _facts;
    QList<Exclusion> _exclusions;
    QList<OptionRange> _ranges;
    QHash<QString, QStringList> _fullNames;
    QHash<QString, QVariantList> _fullValues;
};
