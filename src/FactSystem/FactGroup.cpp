#include "FactGroup.h"
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(FactGroupLog, "FactSystem.FactGroup")

namespace FactGroupPath {

// "group.fact": the child group that holds the fact, and the fact's own name. Warns and gives
// nullptr when the name has more than one level or the group is unknown.
FactGroup *childGroup(const FactGroup &owner, const QString &name, QString &factName)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.count() != 2) {
        qCWarning(FactGroupLog) << "Only single level of hierarchy supported" << name;
        return nullptr;
    }
    FactGroup *const group = owner.getFactGroup(parts[0]);
    if (!group) {
        qCWarning(FactGroupLog) << "Unknown FactGroup" << parts[0];
        return nullptr;
    }
    factName = parts[1];
    return group;
}

} // namespace FactGroupPath

FactGroup::FactGroup(int updateRateMsecs, const QString &metaDataFile, QObject *parent, bool ignoreCamelCase)
    : QObject(parent)
    , _updateRateMSecs(updateRateMsecs)
    , _ignoreCamelCase(ignoreCamelCase)
{
    if (_updateRateMSecs > 0) {
        connect(&_updateTimer, &QTimer::timeout, this, &FactGroup::_updateAllValues);
        _updateTimer.setSingleShot(false);
        _updateTimer.setInterval(_updateRateMSecs);
    }
    if (!metaDataFile.isEmpty()) {
        _nameToFactMetaDataMap = FactMetaData::createMapFromJsonFile(metaDataFile, this);
    }
}

FactGroup::~FactGroup() = default;

void FactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(message);
}

bool FactGroup::handlesMessage(uint32_t messageId) const
{
    Q_UNUSED(messageId);
    return true;
}

QString FactGroup::_normalizedName(const QString &name) const
{
    if (_ignoreCamelCase || name.isEmpty() || !name.at(0).isUpper()) {
        return name;
    }
    QString normalized = name;
    normalized[0] = normalized.at(0).toLower();
    return normalized;
}

void FactGroup::_addFact(Fact *fact, const QString &name)
{
    if (_nameToFactMap.contains(name)) {
        qCWarning(FactGroupLog) << "Duplicate Fact" << name;
        return;
    }
    fact->setSendValueChangedSignals(_updateRateMSecs == 0);
    if (_updateRateMSecs > 0) {
        fact->setDeferredSignalGroup(this);
        if (fact->deferredValueChangeSignal()) {
            _factSignalDeferred();
        }
    }
    if (FactMetaData *metaData = _nameToFactMetaDataMap.value(name, nullptr)) {
        fact->setMetaData(metaData, true);
    }
    // The group's facts are members or children of C++ objects: a fact QML gets from
    // getFact() must never be taken for one the script engine may delete.
    QQmlEngine::setObjectOwnership(fact, QQmlEngine::CppOwnership);
    _nameToFactMap[name] = fact;
    _facts.assign(_nameToFactMap.cbegin(), _nameToFactMap.cend());
    _factNames.append(name);
    emit factNamesChanged();
}

void FactGroup::_addFactGroup(FactGroup *factGroup, const QString &name)
{
    if (_nameToFactGroupMap.contains(name)) {
        qCWarning(FactGroupLog) << "Duplicate FactGroup" << name;
        return;
    }
    QQmlEngine::setObjectOwnership(factGroup, QQmlEngine::CppOwnership);
    _nameToFactGroupMap[name] = factGroup;
    _factGroups.assign(_nameToFactGroupMap.cbegin(), _nameToFactGroupMap.cend());
    factGroup->setSlowDisplay(_slowDisplay);
    ++_factGroupsVersion;
    emit factGroupNamesChanged();
}

void FactGroup::_setTelemetryAvailable(bool telemetryAvailable)
{
    if (telemetryAvailable != _telemetryAvailable) {
        _telemetryAvailable = telemetryAvailable;
        emit telemetryAvailableChanged(_telemetryAvailable);
    }
}

Fact *FactGroup::getFact(const QString &name) const
{
    if (name.contains(QLatin1Char('.'))) {
        QString factName;
        FactGroup *const group = FactGroupPath::childGroup(*this, name, factName);
        return group ? group->getFact(factName) : nullptr;
    }

    const QString normalized = _normalizedName(name);
    Fact *fact = _nameToFactMap.value(normalized, nullptr);
    if (!fact) {
        qCWarning(FactGroupLog) << "Unknown Fact" << normalized;
    }
    return fact;
}

bool FactGroup::factExists(const QString &name) const
{
    if (name.contains(QLatin1Char('.'))) {
        QString factName;
        const FactGroup *const group = FactGroupPath::childGroup(*this, name, factName);
        return group && group->factExists(factName);
    }
    return _nameToFactMap.contains(_normalizedName(name));
}

FactGroup *FactGroup::getFactGroup(const QString &name) const
{
    const QString normalized = _normalizedName(name);
    FactGroup *group = _nameToFactGroupMap.value(normalized, nullptr);
    if (!group) {
        qCWarning(FactGroupLog) << "Unknown FactGroup" << normalized;
    }
    return group;
}

void FactGroup::_factSignalDeferred()
{
    if ((_updateRateMSecs > 0) && !_updateTimer.isActive()) {
        _updateTimer.start();
    }
}

void FactGroup::_updateAllValues()
{
    bool announced = false;
    for (Fact *fact : _facts) {
        if (fact->deferredValueChangeSignal()) {
            announced = true;
            fact->sendDeferredValueChangedSignal();
        }
    }
    if (!announced && !_keepUpdateTimerRunning) {
        _updateTimer.stop();
    }
}

void FactGroup::setSlowDisplay(bool slow)
{
    _slowDisplay = slow;
    for (FactGroup *group : _factGroups) {
        group->setSlowDisplay(slow);
    }
}

void FactGroup::setLiveUpdates(bool liveUpdates)
{
    if (_updateTimer.interval() == 0) {
        return;
    }
    if (liveUpdates) {
        _updateTimer.stop();
    } else {
        _updateTimer.start();
    }
    for (Fact *fact : std::as_const(_nameToFactMap)) {
        fact->setSendValueChangedSignals(liveUpdates);
    }
}

FactGroupWithId::FactGroupWithId(const QString &metaDataFile, QObject *parent)
    : FactGroup(1000, metaDataFile, parent)
    , _idFact(0, QStringLiteral("id"), FactMetaData::valueTypeUint32, this)
{
    _addFact(&_idFact, QStringLiteral("id"));
}

void FactGroup::_setReading(Fact &fact, double value)
{
    const FactMetaData *metaData = fact.metaData();
    bool meaningful = std::isfinite(value);
    if (meaningful && metaData) {
        // A hair's breadth beyond a limit is rounding (a float pi/2 is above 90 degrees), not a
        // wrong value.
        const auto tolerance = [](double limit) { return 1e-6 * std::max(1.0, std::fabs(limit)); };
        const double lowest = metaData->rawMin().toDouble();
        const double highest = metaData->rawMax().toDouble();
        meaningful = ((lowest - value) <= tolerance(lowest)) && ((value - highest) <= tolerance(highest));
    }
    fact.setRawValue(meaningful ? value : std::numeric_limits<double>::quiet_NaN());
}
