/*
 * Sorts incoming MAVLink messages into systems and, within each, into one entry per component,
 * message id and instance value. A system appears when its first message arrives or when its
 * vehicle is added, whichever comes first, and leaves with the vehicle. The id lookup and the list
 * model hold the same systems and must change together. A timer has the messages update their
 * frequency, and the time scales and value ranges offered to the charts are kept here as fixed
 * tables. The active system may be null, so code that uses it has to check.
 */
#include "MAVLinkInspectorController.h"

#include "LinkInterface.h"
#include "MAVLinkProtocol.h"
#include "MOXMAVLinkMessage.h"
#include "MOXMAVLinkSystem.h"
#include "MessageIntervalManager.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"

#include <iterator>

MOX_LOGGING_CATEGORY(MAVLinkInspectorControllerLog, "AnalyzeView.MAVLinkInspectorController")

namespace {

// One selectable time window: the label is the untranslated source text, the span is in
// milliseconds.
struct TimeScale {
    const char *label;
    quint32 spanMs;
};

// Charts refer to these rows by index, so changing the order changes what a stored index means.
// The labels are only marked for translation here; timeScales() passes them through tr(), which
// needs the same context name.
constexpr TimeScale timeScaleTable[] = {
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "5 Sec"), 5000},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "10 Sec"), 10000},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "30 Sec"), 30000},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "60 Sec"), 60000},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "2 Min"), 120000},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "5 Min"), 300000},
};

// One choice for the value axis; `range` is half the height of the axis.
struct ValueRange {
    const char *label;
    double range;
};

// Index 0 scales the axis to the data; the others fix it at -range .. +range.
constexpr ValueRange rangeTable[] = {
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "Auto"), 0.0},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "10,000"), 10000.0},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "1,000"), 1000.0},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "100"), 100.0},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "10"), 10.0},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "1"), 1.0},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "0.1"), 0.1},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "0.01"), 0.01},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "0.001"), 0.001},
    {QT_TRANSLATE_NOOP("MAVLinkInspectorController", "0.0001"), 0.0001},
};

} // namespace

MAVLinkInspectorController::MAVLinkInspectorController(QObject *parent)
    : QObject(parent)
    , _systems(new QmlObjectListModel(this))
{
    // Either singleton may be null, in which case its signals are simply not connected.
    if (MultiVehicleManager *manager = MultiVehicleManager::instance()) {
        connect(manager, &MultiVehicleManager::vehicleAdded, this, &MAVLinkInspectorController::_vehicleAdded);
        connect(manager, &MultiVehicleManager::vehicleRemoved, this, &MAVLinkInspectorController::_vehicleRemoved);
        connect(manager, &MultiVehicleManager::activeVehicleChanged, this, &MAVLinkInspectorController::_setActiveVehicle);
    }
    if (MAVLinkProtocol *protocol = MAVLinkProtocol::instance()) {
        connect(protocol, &MAVLinkProtocol::messageReceived, this, &MAVLinkInspectorController::_receiveMessage);
    }
    connect(&_rateTimer, &QTimer::timeout, this, &MAVLinkInspectorController::_refreshFrequency);
    _rateTimer.start(rateIntervalMs);
}

MAVLinkInspectorController::~MAVLinkInspectorController()
{
    // The active system and the id lookup are emptied before the list, so a handler reacting to
    // the list being cleared finds no system through them.
    _activeSystem.clear();
    _systemsById.clear();
    // Systems are children: they and their streams go with the controller.
    _systems->clear();
}

QStringList MAVLinkInspectorController::timeScales()
{
    // The labels are translated on the first call, and later calls return the same list. Their
    // order matches the table, so a position in the list is also the index for timeScaleSpanMs().
    if (_timeScaleLabels.isEmpty()) {
        for (const TimeScale &scale : timeScaleTable) {
            _timeScaleLabels.append(tr(scale.label));
        }
    }
    return _timeScaleLabels;
}

QStringList MAVLinkInspectorController::rangeList()
{
    // Filled once like the time scales; a position in the list is the index for rangeValue().
    if (_rangeLabels.isEmpty()) {
        for (const ValueRange &range : rangeTable) {
            _rangeLabels.append(tr(range.label));
        }
    }
    return _rangeLabels;
}

QStringList MAVLinkInspectorController::systemNames() const
{
    QStringList names;
    for (QObject *object : _systems->objectList()) {
        // The cast relies on _addSystem putting nothing but MOXMAVLinkSystem objects in this
        // model. The names come in the model's order.
        names.append(tr("System %1").arg(static_cast<MOXMAVLinkSystem *>(object)->id()));
    }
    return names;
}

int MAVLinkInspectorController::timeScaleCount() const
{
    return static_cast<int>(std::size(timeScaleTable));
}

quint32 MAVLinkInspectorController::timeScaleSpanMs(int index) const
{
    // Returns 0 outside the table, so a caller that divides by the span must check the index
    // first, as the chart controller does.
    return ((index >= 0) && (index < timeScaleCount())) ? timeScaleTable[index].spanMs : 0;
}

int MAVLinkInspectorController::rangeCount() const
{
    return static_cast<int>(std::size(rangeTable));
}

double MAVLinkInspectorController::rangeValue(int index) const
{
    // An index outside the table gives 0.0, the same as the automatic row.
    return ((index >= 0) && (index < rangeCount())) ? rangeTable[index].range : 0.0;
}

// Enters a new system in both the lookup and the model, with this controller as its parent. The id
// must not be present yet, or the lookup would lose the earlier system while the model kept it.
// Callers emit systemsChanged themselves.
MOXMAVLinkSystem *MAVLinkInspectorController::_addSystem(uint32_t id)
{
    auto *system = new MOXMAVLinkSystem(id, this);
    _systemsById.insert(id, system);
    _systems->append(system);
    return system;
}

void MAVLinkInspectorController::_receiveMessage(LinkInterface * /*link*/, const mavlink_message_t &message)
{
    MOXMAVLinkSystem *system = _findSystem(message.sysid);
    // The instance value is part of the key, so the status messages of batteries 0 and 1 from one
    // component become two entries instead of overwriting each other.
    const QString instance = MOXMAVLinkMessage::computeInstanceValue(message);
    if (system) {
        // The usual path: a known stream is updated in place and nothing is added to the model.
        if (MOXMAVLinkMessage *existing = system->findMessage(message.compid, message.msgid, instance)) {
            existing->update(message);
            return;
        }
    } else {
        system = _addSystem(message.sysid);
        emit systemsChanged();
        // The first system heard becomes the active one when there is none, so messages can be
        // shown before a vehicle exists.
        if (!_activeSystem) {
            _activeSystem = system;
            emit activeSystemChanged();
        }
    }
    system->append(new MOXMAVLinkMessage(message, instance, system));
}

// Runs on each tick of the rate timer and visits every message of every system, so a stream that
// has fallen silent is updated too.
void MAVLinkInspectorController::_refreshFrequency()
{
    for (QObject *systemObject : _systems->objectList()) {
        const QmlObjectListModel *messages = static_cast<MOXMAVLinkSystem *>(systemObject)->messages();
        for (QObject *messageObject : messages->objectList()) {
            static_cast<MOXMAVLinkMessage *>(messageObject)->updateFrequency();
        }
    }
}

void MAVLinkInspectorController::_vehicleAdded(Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    MOXMAVLinkSystem *system = _findSystem(static_cast<uint32_t>(vehicle->id()));
    // Messages may have created the system before its vehicle was announced. It is then kept, so
    // pointers to it stay valid, but its messages are cleared and collected afresh.
    if (system) {
        system->clearMessages();
    } else {
        system = _addSystem(static_cast<uint32_t>(vehicle->id()));
    }
    if (MessageIntervalManager *intervals = vehicle->messageIntervalManager()) {
        // The system is the context object of the connection, so Qt drops the connection when the
        // system is destroyed and the captured pointer is not used after that.
        connect(intervals, &MessageIntervalManager::mavlinkMsgIntervalsChanged, system,
                [system](uint8_t compId, uint16_t msgId, int32_t rate) {
                    // An interval applies to a component and message id and carries no instance
                    // value, so the first matching entry receives the rate.
                    if (MOXMAVLinkMessage *message = system->findFirstMessage(compId, msgId)) {
                        message->setTargetRateHz(rate);
                    }
                });
    }
    emit systemsChanged();
}

void MAVLinkInspectorController::_vehicleRemoved(const Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    MOXMAVLinkSystem *system = _findSystem(static_cast<uint32_t>(vehicle->id()));
    if (!system) {
        return;
    }
    // Taken out of the lookup and the model before it is deleted, so a late message with this id
    // creates a new system instead of reaching the old one.
    _systemsById.remove(system->id());
    _systems->removeOne(system);
    // The active system must never name a system on its way out; the vehicle manager's next
    // active-vehicle change picks the new one.
    if (_activeSystem == system) {
        _activeSystem.clear();
        emit activeSystemChanged();
    }
    // Deletion waits for the event loop, so handlers still running for the signals above can
    // finish with the object.
    system->deleteLater();
    emit systemsChanged();
}

void MAVLinkInspectorController::_setActiveVehicle(Vehicle *vehicle)
{
    // With no vehicle, or one whose system is not found, there is no active system. The signal is
    // sent even when the system stays the same.
    _activeSystem = vehicle ? _findSystem(static_cast<uint32_t>(vehicle->id())) : nullptr;
    emit activeSystemChanged();
}

void MAVLinkInspectorController::setActiveSystem(uint systemId)
{
    // An id without a system clears the active system; selecting the present one again sends no
    // signal.
    MOXMAVLinkSystem *system = _findSystem(systemId);
    if (system == _activeSystem) {
        return;
    }
    _activeSystem = system;
    emit activeSystemChanged();
}

void MAVLinkInspectorController::setMessageInterval(int32_t rate) const
{
    // In MAVLink, id 0 addresses every system or component, so a request is made only for a
    // specific one. The same test is applied to the component below.
    if (!_activeSystem || (_activeSystem->id() == 0)) {
        return;
    }
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    // A system can exist without a vehicle, when only its messages have been seen; there is then
    // no interval manager to ask.
    Vehicle *vehicle = manager ? manager->getVehicleById(_activeSystem->id()) : nullptr;
    if (!vehicle || !vehicle->messageIntervalManager()) {
        return;
    }
    // The request concerns the message selected in the active system, so nothing happens without a
    // selection.
    const MOXMAVLinkMessage *message = _activeSystem->selectedMsg();
    if (!message || (message->compId() == 0)) {
        return;
    }
    vehicle->messageIntervalManager()->setMessageInterval(static_cast<uint8_t>(message->compId()),
                                                          static_cast<uint16_t>(message->id()), static_cast<double>(rate));
}
