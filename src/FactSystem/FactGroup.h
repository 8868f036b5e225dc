#pragma once

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "DisplayUpdates.h"
#include "Fact.h"
#include "FactMetaData.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(FactGroupLog)

class Vehicle;
struct mavlink_message_t;

class FactGroup;

// The update ticks of the fact groups of one thread that share one update rate: one repeating
// tick for all of them instead of a timer per group (a program with many vehicles has thousands
// of groups, and every repeating timer of a thread is re-sorted into its timer list on each
// expiry). On the GUI thread the tick rides on the display updates (the end of a batch of
// received messages, or their one timer), elsewhere it has a timer of its own. A group is on the
// lane while it has changes to announce and leaves it on a tick that finds none; the tick runs
// only while some group is on the lane.
class FactGroupUpdateLane : public DisplayUpdates::Ticker
{
public:
    explicit FactGroupUpdateLane(int intervalMSecs);
    ~FactGroupUpdateLane() override;
    FactGroupUpdateLane(const FactGroupUpdateLane &) = delete;
    FactGroupUpdateLane &operator=(const FactGroupUpdateLane &) = delete;

    // The lane of this rate of the calling thread (made on first use, kept for the thread's life).
    static FactGroupUpdateLane *forCurrentThread(int intervalMSecs);

    void join(FactGroup *group);
    void leave(FactGroup *group);
    bool ticking() const;
    int intervalMSecs() const { return _intervalMSecs; }

private:
    void displayTick() override { _tick(); }
    void _tick();
    void _dropLeftSlots();
    void _startTicking();
    void _stopTicking();
    /// The display updates that tick this lane: those of the GUI thread when the lane is on it.
    static DisplayUpdates *_displayUpdates();

    int _intervalMSecs = 0;
    QTimer *_timer = nullptr;
    // A group that leaves empties its slot; the slots are closed up after a tick.
    std::vector<FactGroup *> _groups;
    size_t _emptySlots = 0;
    int _tickDepth = 0;
};

// A named container of facts and child fact groups whose metadata comes from one fact-metadata
// JSON file. QML reaches a fact by name, and a fact of a child group by "group.fact". A group with a
// non-zero update rate batches the value-change notifications of its facts: each fact that changed
// emits one valueChanged per update tick. The group is on the update lane of its rate only while
// facts have changes to announce (a fact's first deferred change puts it there; a tick that finds
// none takes it off), so that the idle groups of many vehicles cost nothing.
class FactGroup : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QStringList factNames READ factNames NOTIFY factNamesChanged)
    Q_PROPERTY(QStringList factGroupNames READ factGroupNames NOTIFY factGroupNamesChanged)
    Q_PROPERTY(bool telemetryAvailable READ telemetryAvailable NOTIFY telemetryAvailableChanged)

public:
    // metaDataFile may be empty for a group whose facts bring their own metadata. With
    // ignoreCamelCase set, names are looked up exactly as given.
    FactGroup(int updateRateMsecs, const QString &metaDataFile, QObject *parent = nullptr, bool ignoreCamelCase = false);
    ~FactGroup() override;

    // The vehicle hands every received message to its fact groups; the base does nothing,
    // telemetry groups update their facts.
    virtual void handleMessage(Vehicle *vehicle, const mavlink_message_t &message);
    // Whether handleMessage looks at messages of this id at all: the vehicle hands a group only
    // those. The base answers yes for every id, so a group that does not say is handed every
    // message; a group that overrides this must name every id its handleMessage reads.
    virtual bool handlesMessage(uint32_t messageId) const;

    Q_INVOKABLE bool factExists(const QString &name) const;
    Q_INVOKABLE Fact *getFact(const QString &name) const;
    Q_INVOKABLE FactGroup *getFactGroup(const QString &name) const;
    Q_INVOKABLE void setLiveUpdates(bool liveUpdates);

    /// Whether the raw-value changes of the group's facts reach QML in the slow lane of
    /// DisplayUpdates (a vehicle other than the active one). Applies to the child groups, also
    /// those added later.
    bool slowDisplay() const { return _slowDisplay; }
    void setSlowDisplay(bool slow);

    QStringList factNames() const { return _factNames; }
    QStringList factGroupNames() const { return _nameToFactGroupMap.keys(); }
    bool telemetryAvailable() const { return _telemetryAvailable; }
    int updateRateMSecs() const { return _updateRateMSecs; }

    const QMap<QString, Fact *> &factMap() const { return _nameToFactMap; }
    const QMap<QString, FactGroup *> &factGroupMap() const { return _nameToFactGroupMap; }
    // The child groups in name order, as a plain list (walked for every received message).
    const std::vector<FactGroup *> &factGroups() const { return _factGroups; }
    // Changes whenever a child group is added (lists built from factGroups() are rebuilt then).
    quint64 factGroupsVersion() const { return _factGroupsVersion; }
    const FactMetaData::NameToMetaDataMap &metaDataMap() const { return _nameToFactMetaDataMap; }

signals:
    void factNamesChanged();
    void factGroupNamesChanged();
    void telemetryAvailableChanged(bool telemetryAvailable);

protected:
    // The update tick: every fact that changed since the last tick emits one valueChanged.
    virtual void _updateAllValues();

protected:
    // The list model of per-id groups registers each group it creates with the vehicle.
    friend class FactGroupListModel;
    // A fact of the group tells of its first deferred change through _factSignalDeferred.
    friend class Fact;
    // The lane ticks the group and keeps its slot.
    friend class FactGroupUpdateLane;

    void _addFact(Fact *fact, const QString &name);
    void _addFactGroup(FactGroup *factGroup, const QString &name);
    void _setTelemetryAvailable(bool telemetryAvailable);
    /// Stores a value received from the vehicle. One outside what the fact can mean (the "min"
    /// and "max" of its meta data), and one that is not finite, is no reading the vehicle could
    /// have: it is stored as unknown (NaN), like a value the vehicle itself reports as unknown.
    static void _setReading(Fact &fact, double value);
    QString _normalizedName(const QString &name) const;

    int _updateRateMSecs = 0;
    QMap<QString, Fact *> _nameToFactMap;
    // The facts in name order, as a plain list (walked on every update tick).
    std::vector<Fact *> _facts;
    QMap<QString, FactGroup *> _nameToFactGroupMap;
    std::vector<FactGroup *> _factGroups;
    quint64 _factGroupsVersion = 0;
    FactMetaData::NameToMetaDataMap _nameToFactMetaDataMap;
    QStringList _factNames;
    // Whether the group is on its update lane (ticked at its rate).
    bool _updatesScheduled() const { return _updateLaneSlot >= 0; }
    void _scheduleUpdates();
    void _unscheduleUpdates();
    // Set by groups whose tick does work of its own (a clock): they never leave the lane.
    bool _keepUpdateTimerRunning = false;
    bool _ignoreCamelCase = false;
    bool _telemetryAvailable = false;
    bool _slowDisplay = false;

private:
    void _factSignalDeferred();

    FactGroupUpdateLane *_updateLane = nullptr;
    // The group's index on its lane, -1 while off it.
    qsizetype _updateLaneSlot = -1;
};

// A fact group with an "id" fact; the groups of a per-id list (batteries, ESCs).
class FactGroupWithId : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *id READ id CONSTANT)

public:
    FactGroupWithId(const QString &metaDataFile, QObject *parent = nullptr);

    Fact *id() { return &_idFact; }

protected:
    Fact _idFact;
};
