/*
 * Batches the change notifications of facts and looks facts up by name. A group with a positive
 * update rate defers the signals of its facts; the first deferred change puts it on the
 * FactGroupUpdateLane that its thread keeps for that rate. Each tick of the lane calls
 * _updateAllValues on its groups, which sends the deferred signals, and a group with nothing to
 * send leaves again. The lane and the group share the group's _updateLaneSlot, so a group has to
 * leave the lane before it is destroyed. Names are resolved either in the group itself or, for
 * "group.fact", one level down.
 */
#include "FactGroup.h"
#include <QtCore/QThread>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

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

FactGroupUpdateLane::FactGroupUpdateLane(int intervalMSecs)
    : _intervalMSecs(intervalMSecs)
    , _timer(new QTimer)
{
    _timer->setSingleShot(false);
    _timer->setInterval(intervalMSecs);
    // The timer is also the context object of the connection, so deleting it in the destructor
    // drops the lambda that captured this.
    QObject::connect(_timer, &QTimer::timeout, _timer, [this] { _tick(); });
}

FactGroupUpdateLane::~FactGroupUpdateLane()
{
    // Groups still on the lane get slot -1, so that none of them keeps an index into a list that
    // is going away.
    for (FactGroup *group : _groups) {
        if (group) {
            group->_updateLaneSlot = -1;
        }
    }
    // Has to come before the timer is deleted, since it stops that timer, and it takes the lane
    // off the display updates while the object is still whole.
    _stopTicking();
    delete _timer;
}

DisplayUpdates *FactGroupUpdateLane::_displayUpdates()
{
    DisplayUpdates *updates = DisplayUpdates::instance();
    // Gives nullptr on a thread other than that of the display updates; the lane then falls back
    // to its own timer.
    return (updates && (updates->thread() == QThread::currentThread())) ? updates : nullptr;
}

void FactGroupUpdateLane::_startTicking()
{
    if (DisplayUpdates *updates = _displayUpdates()) {
        // Runs on every join, also while the lane is already ticking. The isActive test below
        // matters because starting a running QTimer begins its interval anew: a steady flow of
        // joins would keep pushing the tick back.
        updates->startTicker(this, _intervalMSecs);
    } else if (!_timer->isActive()) {
        _timer->start();
    }
}

void FactGroupUpdateLane::_stopTicking()
{
    // Both tick sources are stopped without asking which one was started.
    if (DisplayUpdates *updates = DisplayUpdates::existing(); updates && (updates->thread() == QThread::currentThread())) {
        updates->stopTicker(this);
    }
    _timer->stop();
}

FactGroupUpdateLane *FactGroupUpdateLane::forCurrentThread(int intervalMSecs)
{
    // Each thread has its own map, so lanes need no lock. The map owns the lanes and destroys them
    // when the thread ends; callers get a plain pointer that they must not delete.
    thread_local std::map<int, std::unique_ptr<FactGroupUpdateLane>> lanes;
    std::unique_ptr<FactGroupUpdateLane> &lane = lanes[intervalMSecs];
    if (!lane) {
        lane = std::make_unique<FactGroupUpdateLane>(intervalMSecs);
    }
    return lane.get();
}

void FactGroupUpdateLane::join(FactGroup *group)
{
    // A group already on the lane keeps its one slot, so repeated deferred changes do not make it
    // tick twice.
    if (group->_updateLaneSlot >= 0) {
        return;
    }
    group->_updateLaneSlot = static_cast<qsizetype>(_groups.size());
    _groups.push_back(group);
    _startTicking();
}

void FactGroupUpdateLane::leave(FactGroup *group)
{
    // The slot is checked against the list before it is used: a group that is off the lane, or
    // whose index does not lead back to it, is left alone. This makes a second leave harmless.
    const qsizetype slot = group->_updateLaneSlot;
    if ((slot < 0) || (static_cast<size_t>(slot) >= _groups.size()) || (_groups[slot] != group)) {
        return;
    }
    _groups[slot] = nullptr;
    group->_updateLaneSlot = -1;
    ++_emptySlots;
    // Within a tick the slots stay where they are, because closing them up would move groups under
    // the index of the loop in _tick.
    if (_tickDepth == 0) {
        _dropLeftSlots();
    }
}

bool FactGroupUpdateLane::ticking() const
{
    if (_timer->isActive()) {
        return true;
    }
    const DisplayUpdates *updates = DisplayUpdates::existing();
    return updates && (updates->thread() == QThread::currentThread()) && updates->tickerRunning(this);
}

void FactGroupUpdateLane::_tick()
{
    // Groups that join during the tick (a change made by a slot of another group's fact) wait
    // for the next one; groups that leave during it (also by being destroyed) only empty their slot.
    // A nested event loop may run a tick within a tick: the slots are closed up by the outer one.
    ++_tickDepth;
    const size_t count = _groups.size();
    for (size_t i = 0; (i < count) && (i < _groups.size()); ++i) {
        // The slot is read again at each step, since the update of an earlier group may have
        // emptied it. An index is used rather than an iterator because a join during the tick can
        // reallocate the list.
        if (FactGroup *group = _groups[i]) {
            group->_updateAllValues();
        }
    }
    if (--_tickDepth == 0) {
        _dropLeftSlots();
    }
}

void FactGroupUpdateLane::_dropLeftSlots()
{
    // Closed up only when many slots are empty (or all): leaving costs no walk of the lane.
    if ((_emptySlots > 0) && ((_emptySlots == _groups.size()) || (_emptySlots * 2 > _groups.size()))) {
        // With 5 slots, 2 empty ones stay (4 is not above 5) and 3 are closed up (6 is). Groups
        // move forward in place: kept never passes the position being read, so no group is
        // overwritten before it is visited, and the order is preserved.
        size_t kept = 0;
        for (FactGroup *group : _groups) {
            if (group) {
                group->_updateLaneSlot = static_cast<qsizetype>(kept);
                _groups[kept++] = group;
            }
        }
        _groups.resize(kept);
        _emptySlots = 0;
    }
    // Tested even when nothing was closed up, so that a lane without groups stops ticking.
    if (_groups.empty()) {
        _stopTicking();
    }
}

FactGroup::FactGroup(int updateRateMsecs, const QString &metaDataFile, QObject *parent, bool ignoreCamelCase)
    : QObject(parent)
    , _updateRateMSecs(updateRateMsecs)
    , _ignoreCamelCase(ignoreCamelCase)
{
    if (!metaDataFile.isEmpty()) {
        _nameToFactMetaDataMap = FactMetaData::createMapFromJsonFile(metaDataFile, this);
    }
}

FactGroup::~FactGroup()
{
    // Empties the group's slot, so that a running or later tick does not reach a destroyed object.
    _unscheduleUpdates();
}

void FactGroup::_scheduleUpdates()
{
    if (_updateRateMSecs <= 0) {
        return;
    }
    // The lane is chosen on the first call, from the thread that makes it, and kept for later
    // calls.
    if (!_updateLane) {
        _updateLane = FactGroupUpdateLane::forCurrentThread(_updateRateMSecs);
    }
    _updateLane->join(this);
}

void FactGroup::_unscheduleUpdates()
{
    if (_updateLane) {
        _updateLane->leave(this);
    }
}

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
    // Only the first letter changes: "RelativeAltitude" finds "relativeAltitude". The tests before
    // at(0) also keep an empty name from being indexed.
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
    // With rate 0 the facts signal at once. With a positive rate they hold their signals back and
    // the group sends them on its tick.
    fact->setSendValueChangedSignals(_updateRateMSecs == 0);
    if (_updateRateMSecs > 0) {
        fact->setDeferredSignalGroup(this);
        // A fact may come with a change already deferred, from before it knew this group. Without
        // this call nothing would put the group on the lane for that change.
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
    // Copied from the map after the insertion, so the plain list keeps the map's name order.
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
    // A group added late takes over the current setting. The version is raised before the signal,
    // so that a listener already sees the new number and rebuilds its routes.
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
        // The name passed on holds no dot, since childGroup accepts exactly two parts, so the
        // lookup ends one level down.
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
    // Unlike getFact, a missing plain name gives no warning here, so this can be used to probe for
    // a fact.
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
    _scheduleUpdates();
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
    // The group leaves only on a tick that sent nothing, so it stays for one more tick after its
    // last change. A steadily changing fact thus does not make it leave and rejoin each time.
    if (!announced && !_keepUpdateTimerRunning) {
        _unscheduleUpdates();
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
    // A group without a positive rate is not batched, so there is nothing to switch.
    if (_updateRateMSecs <= 0) {
        return;
    }
    if (liveUpdates) {
        _unscheduleUpdates();
    } else {
        // Joining without a pending change does no harm: the next tick finds nothing and takes the
        // group off again.
        _scheduleUpdates();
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
        // The limits are tested with a margin that grows with their size. For a limit of 90 it is
        // 0.00009: 90.00005 is stored as it came, not cut to 90, while 90.1 becomes NaN.
        const double lowest = metaData->rawMinNumber();
        const double highest = metaData->rawMaxNumber();
        meaningful = ((lowest - value) <= tolerance(lowest)) && ((value - highest) <= tolerance(highest));
    }
    fact.setRawValue(meaningful ? value : std::numeric_limits<double>::quiet_NaN());
}
