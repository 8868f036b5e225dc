/*
 * Turns a setup component's page definition, a JSON resource, into the section ids and search
 * keywords that the configuration view reads, and turns parameter changes into the signals that
 * refresh it. The first call that needs sections loads the definition into the mutable cache
 * members, once; a repeated section is multiplied there by probing which numbered parameters the
 * vehicle has. sectionIds then filters that cache by the current enable parameters each time it is
 * called. connectParameterTriggers has to run after the subclass is constructed, or no parameter
 * change reaches the signals.
 */
#include "VehicleComponent.h"

#include "Fact.h"
#include "ParameterManager.h"
#include "Vehicle.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

MOX_LOGGING_CATEGORY(VehicleComponentLog, "AutoPilotPlugins.VehicleComponent")

namespace {
// Bounds the probing of battery instances to indexes 0 to 15; the last one has the letter G (A +
// 15 - 9).
constexpr int vehicleComponentMaxBatteryInstances = 16;
constexpr int vehicleComponentDefaultComponent = -1;
} // namespace

// A negative index is treated like index 0. From 1 to 8 the number is index + 1; from 9 on letters
// count from A, so index 12 gives D (A + 3). Nothing stops the letters at Z, so the caller has to
// bound the index.
QString batteryInstancePrefix(const QString &paramPrefix, int index)
{
    if (index <= 0) {
        return paramPrefix + QLatin1Char('_');
    }
    if (index <= 8) {
        return paramPrefix + QString::number(index + 1) + QLatin1Char('_');
    }
    return paramPrefix + QChar(char16_t(u'A' + index - 9)) + QLatin1Char('_');
}

// Switches from digits to letters at the same index as batteryInstancePrefix and must change with
// it, or a section would be labelled for another instance than the one its parameters belong to.
QString batteryInstanceLabel(int index)
{
    if (index <= 8) {
        return QString::number(index + 1);
    }
    return QString(QChar(char16_t(u'A' + index - 9)));
}

// A null fact gives an empty text, so the result of _parameter can be passed in unchecked.
QString formatFactValueWithUnits(const Fact *fact)
{
    if (!fact) {
        return QString();
    }
    QString text = fact->cookedValueString();
    const QString units = fact->cookedUnits();
    if (!units.isEmpty()) {
        text += QLatin1Char(' ') + units;
    }
    return text;
}

VehicleComponent::VehicleComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, AutoPilotPlugin::KnownVehicleComponent knownKind,
                                   QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _autopilot(autopilot)
    , _knownKind(knownKind)
{
    // A null pointer is only logged and the object is still made, which is why _parameter and
    // sectionIds test _vehicle themselves. The connection below makes every change of the setup
    // state refresh the summary too.
    if (!vehicle || !autopilot) {
        qCWarning(VehicleComponentLog) << "Internal error";
    }
    (void) connect(this, &VehicleComponent::setupCompleteChanged, this, &VehicleComponent::summaryItemsChanged);
}

VehicleComponent::~VehicleComponent() = default;

// Null also stands for a missing vehicle or parameter manager, so callers have one case to check.
Fact *VehicleComponent::_parameter(const QString &name) const
{
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    if (!manager || !manager->parameterExists(vehicleComponentDefaultComponent, name)) {
        return nullptr;
    }
    return manager->getParameter(vehicleComponentDefaultComponent, name);
}

// The new value is not used: the signal makes readers ask setupComplete again. Through the
// constructor's connection it also announces new summary items, so a setup trigger need not be
// repeated among the summary triggers.
void VehicleComponent::_triggerUpdated(const QVariant &value)
{
    Q_UNUSED(value)
    emit setupCompleteChanged();
}

bool VehicleComponent::sectionSetupComplete(const QString &sectionId) const
{
    Q_UNUSED(sectionId)
    return true;
}

// Cannot be part of the constructor, because the trigger lists are virtual and come from the
// subclass. A parameter the vehicle lacks at this moment is skipped and not connected later. A
// second call would connect everything again and emit each signal twice.
void VehicleComponent::connectParameterTriggers()
{
    for (const QString &name : setupCompleteTriggerParameters()) {
        if (Fact *fact = _parameter(name)) {
            (void) connect(fact, &Fact::valueChanged, this, &VehicleComponent::_triggerUpdated);
        }
    }
    for (const QString &name : summaryTriggerParameters()) {
        if (Fact *fact = _parameter(name)) {
            (void) connect(fact, &Fact::valueChanged, this, &VehicleComponent::summaryItemsChanged);
        }
    }
    // The groups are filled by the loading, so without this call the loop below could find none to
    // connect.
    _ensureSectionsCached();
    for (const SectionGroup &group : std::as_const(_sectionGroups)) {
        for (const QString &name : group.enableParamNames) {
            if (Fact *fact = _parameter(name)) {
                (void) connect(fact, &Fact::valueChanged, this, &VehicleComponent::sectionIdsChanged);
            }
        }
    }
}

void VehicleComponent::addSummaryQmlComponent(QQmlContext *context, QQuickItem *parent)
{
    if (!context) {
        qCWarning(VehicleComponentLog) << "Internal error";
        return;
    }
    QQmlComponent component(context->engine(), QUrl::fromUserInput(QStringLiteral("qrc:/qml/VehicleComponentSummaryButton.qml"), QString()));
    if (component.status() == QQmlComponent::Error) {
        qCWarning(VehicleComponentLog) << component.errors();
        return;
    }
    QObject *object = component.create(context);
    // If the root object is no visual item the cast gives null, and the object has to be deleted
    // here because nothing owns it yet.
    QQuickItem *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qCWarning(VehicleComponentLog) << "Internal error";
        delete object;
        return;
    }
    // Owned by the item it sits in (made from native code it would otherwise never be freed).
    item->setParent(parent);
    // The visual parent is separate from the owner set above; without it the button would not be
    // drawn.
    item->setParentItem(parent);
    // Set after creation, so the button's bindings have already run once without a component.
    item->setProperty("vehicleComponent", QVariant::fromValue(this));
}

// An item that was not made by QML has no context; addSummaryQmlComponent then logs it and adds
// nothing.
void VehicleComponent::addSummaryButton(QQuickItem *parent)
{
    if (!parent) {
        qCWarning(VehicleComponentLog) << "Internal error";
        return;
    }
    addSummaryQmlComponent(qmlContext(parent), parent);
}

// Fills the cache at first use, since vehicleConfigJson is virtual. Repeated sections are probed
// in this one run, so the vehicle's parameters should be loaded before it: an instance whose
// parameters arrive later gets no section.
void VehicleComponent::_ensureSectionsCached() const
{
    if (_sectionsCached) {
        return;
    }
    // Set first: a definition that fails to load is not tried again.
    _sectionsCached = true;

    const QString path = vehicleConfigJson();
    // No page definition is a normal case: the component just has no sections.
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(VehicleComponentLog) << "Failed to open page definition:" << path;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(VehicleComponentLog) << "Failed to parse page definition:" << path
                                       << (error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("root is not an object"));
        return;
    }
    const QJsonObject root = document.object();
    const QJsonObject constants = root.value(QStringLiteral("constants")).toObject();
    const QJsonArray sections = root.value(QStringLiteral("sections")).toArray();
    for (const QJsonValue &sectionValue : sections) {
        const QJsonObject section = sectionValue.toObject();
        const QString title = section.value(QStringLiteral("title")).toString();
        // The title serves as section id and as key of the keywords, so a section without one
        // cannot be listed.
        if (title.isEmpty()) {
            continue;
        }
        // Title, declared keywords and control labels are all searchable. Title "Power", keyword
        // "Battery" and labels "Battery" and "Voltage" end as Power, Battery, Voltage.
        QStringList keywords{title};
        for (const QJsonValue &keyword : section.value(QStringLiteral("keywords")).toArray()) {
            keywords.append(keyword.toString());
        }
        for (const QJsonValue &control : section.value(QStringLiteral("controls")).toArray()) {
            const QString label = control.toObject().value(QStringLiteral("label")).toString();
            if (!label.isEmpty()) {
                keywords.append(label);
            }
        }
        keywords.removeDuplicates();

        const QJsonObject repeat = section.value(QStringLiteral("repeat")).toObject();
        // Without a parameter manager nothing can be probed, so a repeated section is then listed
        // once under its plain title.
        if (!repeat.isEmpty() && _vehicle && _vehicle->parameterManager()) {
            _expandRepeatedSection(repeat, constants, title, keywords);
        } else {
            // Sections with the same title share one id, and the keywords of the later one replace
            // those of the earlier.
            if (!_sectionIds.contains(title)) {
                _sectionIds.append(title);
            }
            _keywords.insert(title, keywords);
        }
    }
}

// Adds one section per instance found on the vehicle. With title "Motor", prefix "MOT", postfix
// "_EN" and start index 1, a vehicle that has MOT1_EN and MOT2_EN but no MOT3_EN gets "Motor 1"
// and "Motor 2". The caller must have checked the vehicle and its parameter manager, which are
// used here without a test.
void VehicleComponent::_expandRepeatedSection(const QJsonObject &repeat, const QJsonObject &constants, const QString &title,
                                              const QStringList &keywords) const
{
    const QString paramPrefix = repeat.value(QStringLiteral("paramPrefix")).toString();
    const QString probePostfix = repeat.value(QStringLiteral("probePostfix")).toString();
    const bool batteryIndexing = repeat.value(QStringLiteral("indexing")).toString() == QStringLiteral("apm_battery");
    const int startIndex = repeat.value(QStringLiteral("startIndex")).toInt(1);
    const bool firstIndexOmitsNumber = repeat.value(QStringLiteral("firstIndexOmitsNumber")).toBool(false);
    const QString enableParam = repeat.value(QStringLiteral("enableParam")).toString();
    const QString disabledParamValue = repeat.value(QStringLiteral("disabledParamValue")).toString();
    const QJsonObject disabledSection = repeat.value(QStringLiteral("disabledSection")).toObject();

    // Both the parameter and its value are needed to tell that an instance is off; if either is
    // missing no group is made and the instances stay listed.
    const bool hasDisabledState = !enableParam.isEmpty() && !disabledParamValue.isEmpty();
    SectionGroup group;
    if (hasDisabledState) {
        // The value may be the name of an entry in the constants, stored as number or as text, or
        // the number itself: with a constant OFF of 0, "OFF" gives 0, while "3" gives 3.
        if (constants.contains(disabledParamValue)) {
            const QJsonValue constant = constants.value(disabledParamValue);
            group.disabledValue = constant.isString() ? constant.toString().toInt() : constant.toInt();
        } else {
            group.disabledValue = disabledParamValue.toInt();
        }
        group.heading = disabledSection.value(QStringLiteral("heading")).toString();
    }

    ParameterManager *manager = _vehicle->parameterManager();
    QStringList prefixes;
    QStringList labels;
    if (batteryIndexing) {
        for (int i = 0; i < vehicleComponentMaxBatteryInstances; ++i) {
            const QString prefix = batteryInstancePrefix(paramPrefix, i);
            // Probing stops at the first gap: with instances 1 and 3 present, only 1 is found.
            if (!manager->parameterExists(vehicleComponentDefaultComponent, prefix + probePostfix)) {
                break;
            }
            prefixes.append(prefix);
            labels.append(batteryInstanceLabel(i));
        }
    } else {
        // Has no upper bound; the first missing parameter ends it.
        for (int k = startIndex;; ++k) {
            // Only the parameter name drops the number. The label below keeps it, so the first
            // instance is still shown as 1.
            const QString number = (firstIndexOmitsNumber && k == startIndex) ? QString() : QString::number(k);
            const QString prefix = paramPrefix + number;
            if (!manager->parameterExists(vehicleComponentDefaultComponent, prefix + probePostfix)) {
                break;
            }
            prefixes.append(prefix);
            labels.append(QString::number(k));
        }
    }

    // Numbers are added only when there is something to tell apart. One instance, or none at all,
    // gives a single section with the plain title.
    if (prefixes.size() > 1) {
        for (int i = 0; i < prefixes.size(); ++i) {
            const QString id = title + QLatin1Char(' ') + labels.at(i);
            _sectionIds.append(id);
            _keywords.insert(id, keywords);
            if (hasDisabledState) {
                group.instanceSectionIds.append(id);
                group.enableParamNames.append(prefixes.at(i) + enableParam);
            }
        }
    } else {
        _sectionIds.append(title);
        _keywords.insert(title, keywords);
        if (hasDisabledState) {
            // Built anew instead of taken from the prefixes, because that list is empty when no
            // instance was found.
            const QString firstPrefix = batteryIndexing ? batteryInstancePrefix(paramPrefix, 0)
                                                        : paramPrefix + (firstIndexOmitsNumber ? QString() : QString::number(startIndex));
            group.instanceSectionIds.append(title);
            group.enableParamNames.append(firstPrefix + enableParam);
        }
    }
    if (hasDisabledState) {
        _sectionGroups.append(group);
    }
}

// Works on a copy, so an instance that is switched on again returns at its old place. If "Battery
// 2" is off and the heading is "Disabled", then "Battery 1", "Battery 2" becomes "Battery 1",
// "Disabled".
QStringList VehicleComponent::sectionIds() const
{
    _ensureSectionsCached();
    if (_sectionGroups.isEmpty() || !_vehicle || !_vehicle->parameterManager()) {
        return _sectionIds;
    }
    QStringList result = _sectionIds;
    for (const SectionGroup &group : std::as_const(_sectionGroups)) {
        bool removedAny = false;
        for (int i = 0; i < group.instanceSectionIds.size(); ++i) {
            const Fact *enable = _parameter(group.enableParamNames.at(i));
            // An instance whose enable parameter is missing stays listed.
            if (enable && enable->rawValue().toInt() == group.disabledValue) {
                // The removal must stand before the "or": the other way round, it would be skipped
                // once an earlier instance had been removed.
                removedAny = result.removeAll(group.instanceSectionIds.at(i)) > 0 || removedAny;
            }
        }
        // The heading is added once, even if several groups share it.
        if (removedAny && !group.heading.isEmpty() && !result.contains(group.heading)) {
            result.append(group.heading);
        }
    }
    return result;
}

// Covers every cached section, also those that sectionIds currently leaves out. The headings of
// switched-off instances have no entry.
QVariantMap VehicleComponent::sectionKeywords() const
{
    _ensureSectionsCached();
    QVariantMap map;
    for (auto it = _keywords.cbegin(); it != _keywords.cend(); ++it) {
        map.insert(it.key(), it.value());
    }
    return map;
}
