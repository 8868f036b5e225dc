#include "DroviGnssModel.h"

#include <cmath>

#include <QtCore/QMetaMethod>

#include "Fact.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "QtRuntimeScheduler.h"
#include "Vehicle.h"
#include "VehicleGPSFactGroup.h"
#include "VehicleLinkManager.h"

MOX_LOGGING_CATEGORY(DroviGnssModelLog, "Drovi.Fleet.DroviGnssModel")

namespace {

constexpr int fixTypeRtkFloat = 5;
constexpr int fixTypeRtkFixed = 6;
constexpr int fixType3D = 3;
constexpr int fixTypePpp = 8;

VehicleGPSFactGroup *receiverGroup(const Vehicle *vehicle, int receiver)
{
    if (!vehicle) {
        return nullptr;
    }
    return (receiver == 1) ? vehicle->gpsFactGroup() : vehicle->gps2FactGroup();
}

/// The fact's value as a double when it is a finite, non-negative number; empty otherwise.
QVariant reading(const Fact *fact)
{
    if (!fact) {
        return {};
    }
    bool ok = false;
    const double value = fact->rawValue().toDouble(&ok);
    if (!ok || !std::isfinite(value) || (value < 0.0)) {
        return {};
    }
    return value;
}

bool isOnline(const Vehicle *vehicle)
{
    const VehicleLinkManager *const links = vehicle ? vehicle->vehicleLinkManager() : nullptr;
    return links && !links->communicationLost();
}

struct ReceiverState {
    bool reported = false;
    bool fresh = false;
    int fixType = -1;
    QString state;  ///< "offline", "fixed", "float", "no-fix", "positioned", "stale" or "waiting"
};

/// A receiver's state from its group (null when the vehicle has no such receiver), the age of its
/// last report (-1 before the first) and whether the aircraft is online.
ReceiverState stateOf(const VehicleGPSFactGroup *constGroup, qint64 ageMs, bool online)
{
    // The group's fact accessors are not const; reading a value changes nothing.
    auto *const group = const_cast<VehicleGPSFactGroup *>(constGroup);
    ReceiverState result;
    result.reported = group && (ageMs >= 0);
    result.fresh = result.reported && online && (ageMs <= DroviGnssModel::kFreshMs);
    result.fixType = result.reported ? group->lock()->rawValue().toInt() : -1;
    if (!online) {
        result.state = QStringLiteral("offline");
    } else if (result.fresh) {
        if (result.fixType == fixTypeRtkFixed) {
            result.state = QStringLiteral("fixed");
        } else if (result.fixType == fixTypeRtkFloat) {
            result.state = QStringLiteral("float");
        } else if ((result.fixType < fixType3D) || (result.fixType > fixTypePpp)) {
            result.state = QStringLiteral("no-fix");
        } else {
            result.state = QStringLiteral("positioned");
        }
    } else if (result.reported) {
        result.state = QStringLiteral("stale");
    } else {
        result.state = QStringLiteral("waiting");
    }
    return result;
}

} // namespace

DroviGnssModel::Entry::Entry(Vehicle *vehicle_, QObject *parent)
    : QObject(parent)
    , vehicle(vehicle_)
{
}

DroviGnssModel::DroviGnssModel(MultiVehicleManager *manager, QObject *parent, RuntimeScheduler *scheduler)
    : QAbstractListModel(parent)
    , _manager(manager)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _refreshTask(_scheduler, this)
{
    if (manager) {
        (void) connect(manager, &MultiVehicleManager::vehicleAdded, this, &DroviGnssModel::_vehicleAdded);
        (void) connect(manager, &MultiVehicleManager::vehicleRemoved, this, &DroviGnssModel::_vehicleRemoved);
        if (QmlObjectListModel *const vehicles = manager->vehicles()) {
            for (int i = 0; i < vehicles->count(); ++i) {
                _vehicleAdded(vehicles->value<Vehicle *>(i));
            }
        }
    }
    _tickOriginUs = _nowUs();
    _refresh();
}

DroviGnssModel::~DroviGnssModel() = default;

int DroviGnssModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

QVariant DroviGnssModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (index.row() < 0) || (index.row() >= _entries.size())) {
        return {};
    }
    const QByteArray name = roleNames().value(role);
    if (name.isEmpty()) {
        return {};
    }
    const_cast<DroviGnssModel *>(this)->_refreshUnlessTicking();
    Entry *const entry = _entries.at(index.row());
    if (entry->rowStale) {
        entry->row = _rowMap(*entry);
        entry->rowStale = false;
    }
    return entry->row.value(QString::fromLatin1(name));
}

QHash<int, QByteArray> DroviGnssModel::roleNames() const
{
    static const QHash<int, QByteArray> names = {
        {VehicleIdRole, QByteArrayLiteral("vehicleId")},
        {OnlineRole, QByteArrayLiteral("online")},
        {ReceiversRole, QByteArrayLiteral("receivers")},
        {PrimaryStateRole, QByteArrayLiteral("primaryState")},
    };
    return names;
}

QString DroviGnssModel::fixText(int fixType)
{
    switch (fixType) {
    case 0:
        return tr("No GPS");
    case 1:
        return tr("No fix");
    case 2:
        return tr("2D fix");
    case 3:
        return tr("3D fix");
    case 4:
        return tr("DGPS");
    case 5:
        return tr("RTK float");
    case 6:
        return tr("RTK fixed");
    case 7:
        return tr("Static fix");
    case 8:
        return tr("PPP");
    default:
        return tr("Unknown fix (%1)").arg(fixType);
    }
}

void DroviGnssModel::_vehicleAdded(Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    for (const Entry *entry : std::as_const(_entries)) {
        if (entry->vehicle == vehicle) {
            return;
        }
    }
    Entry *const entry = new Entry(vehicle, this);
    for (int receiver = 1; receiver <= kReceiverCount; ++receiver) {
        if (VehicleGPSFactGroup *const group = receiverGroup(vehicle, receiver)) {
            // The entry is the context: its deletion ends the connection.
            (void) connect(group, &VehicleGPSFactGroup::positionUpdated, entry,
                           [this, entry, receiver]() { entry->lastReportUs[receiver - 1] = _nowUs(); });
        }
    }
    if (VehicleLinkManager *const links = vehicle->vehicleLinkManager()) {
        (void) connect(links, &VehicleLinkManager::communicationLostChanged, entry, [this]() { _refresh(); });
    }
    // By the time the vehicle announces its destruction its weak reference is already empty, so
    // the entry is named by the connection rather than looked up by its vehicle.
    (void) connect(vehicle, &QObject::destroyed, entry, [this, entry]() { _removeEntry(entry); });

    entry->row = _rowMap(*entry);
    const int row = static_cast<int>(_entries.size());
    beginInsertRows(QModelIndex(), row, row);
    _entries.append(entry);
    endInsertRows();
    qCDebug(DroviGnssModelLog) << "Aircraft" << vehicle->id() << "listed as row" << row;
    _refresh();
}

void DroviGnssModel::_vehicleRemoved(Vehicle *vehicle)
{
    for (Entry *const entry : std::as_const(_entries)) {
        if (entry->vehicle == vehicle) {
            _removeEntry(entry);
            return;
        }
    }
}

void DroviGnssModel::_removeEntry(Entry *entry)
{
    const int row = static_cast<int>(_entries.indexOf(entry));
    if (row < 0) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    _entries.removeAt(row);
    endRemoveRows();
    qCDebug(DroviGnssModelLog) << "Row" << row << "removed";
    delete entry;
    _refresh();
}

void DroviGnssModel::_refresh()
{
    // A view answering a row change can make the station drop an aircraft, which removes a row
    // and asks for a refresh while this one walks the rows: that pass is finished and then made
    // again from the new rows, so the summary never counts a row that is gone.
    if (_refreshing) {
        _refreshAgain = true;
        return;
    }
    _refreshing = true;
    do {
        _refreshAgain = false;
        _refreshOnce();
    } while (_refreshAgain);
    _refreshing = false;
}

void DroviGnssModel::_refreshOnce()
{
    qint64 online = 0;
    qint64 fixed = 0;
    qint64 floating = 0;
    qint64 stale = 0;
    // Without a view on the rows (the fleet pages closed), each refresh would make every row's
    // maps for nobody: only what the summary needs is worked out, and a row is made when read.
    const bool rowsWatched = _rowsWatched();
    for (int row = 0; row < _entries.size(); ++row) {
        Entry *const entry = _entries.at(row);
        if (!entry->vehicle) {
            continue;
        }
        QVariantMap map;
        bool rowOnline = false;
        QString primary;
        if (rowsWatched) {
            map = _rowMap(*entry);
            rowOnline = map.value(QStringLiteral("online")).toBool();
            primary = map.value(QStringLiteral("primaryState")).toString();
        } else {
            entry->rowStale = true;
            rowOnline = isOnline(entry->vehicle);
            primary = _primaryState(*entry, rowOnline);
        }
        if (rowOnline) {
            ++online;
        }
        if (primary == QLatin1String("fixed")) {
            ++fixed;
        } else if (primary == QLatin1String("float")) {
            ++floating;
        } else if (primary == QLatin1String("stale")) {
            ++stale;
        }
        // The row kept is the one last made (published, read or both): a change is one from it.
        if (rowsWatched) {
            entry->rowStale = false;
            if (map != entry->row) {
                entry->row = map;
                emit dataChanged(index(row), index(row), {});
                if (_refreshAgain) {
                    return;
                }
            }
        }
    }

    const QVariantMap summary = {
        {QStringLiteral("aircraft"), static_cast<qint64>(_entries.size())},
        {QStringLiteral("online"), online},
        {QStringLiteral("fixed"), fixed},
        {QStringLiteral("floating"), floating},
        {QStringLiteral("stale"), stale},
    };
    if (summary != _summary) {
        _summary = summary;
        emit summaryChanged();
    }
}

QVariantMap DroviGnssModel::_rowMap(const Entry &entry) const
{
    const Vehicle *const vehicle = entry.vehicle.data();
    if (!vehicle) {
        return {};
    }
    const bool online = isOnline(vehicle);
    const qint64 nowUs = _nowUs();

    QVariantList receivers;
    QString primaryState;
    for (int receiver = 1; receiver <= kReceiverCount; ++receiver) {
        const qint64 ageMs = _ageMs(entry, receiver, nowUs);
        const VehicleGPSFactGroup *const group = receiverGroup(vehicle, receiver);
        const QVariantMap map = _receiverMap(receiver, group, ageMs, online);
        if (receiver == 1) {
            primaryState = map.value(QStringLiteral("state")).toString();
        } else if (!map.value(QStringLiteral("reported")).toBool() && !map.value(QStringLiteral("rtkRate")).isValid()) {
            continue;
        }
        receivers.append(map);
    }

    return {
        {QStringLiteral("vehicleId"), static_cast<uint>(vehicle->id())},
        {QStringLiteral("online"), online},
        {QStringLiteral("receivers"), receivers},
        {QStringLiteral("primaryState"), primaryState},
    };
}

QVariantMap DroviGnssModel::_receiverMap(int receiver, const VehicleGPSFactGroup *constGroup, qint64 ageMs, bool online) const
{
    // The group's fact accessors are not const; reading a value changes nothing.
    auto *const group = const_cast<VehicleGPSFactGroup *>(constGroup);
    const ReceiverState receiverState = stateOf(constGroup, ageMs, online);
    const bool reported = receiverState.reported;
    const QString &state = receiverState.state;
    const QString text = fixText(receiverState.fixType);
    const QString stateText = (state == QLatin1String("offline")) ? tr("Disconnected")
                              : (state == QLatin1String("stale")) ? tr("GPS report stale")
                              : (state == QLatin1String("waiting")) ? tr("Waiting for GPS report")
                                                                    : text;

    const auto whenReported = [group, reported](Fact *(VehicleGPSFactGroup::*fact)()) -> QVariant {
        return reported ? reading((group->*fact)()) : QVariant();
    };
    const auto always = [group](Fact *(VehicleGPSFactGroup::*fact)()) -> QVariant {
        return group ? reading((group->*fact)()) : QVariant();
    };

    return {
        {QStringLiteral("receiver"), receiver},
        {QStringLiteral("reported"), reported},
        {QStringLiteral("fresh"), receiverState.fresh},
        {QStringLiteral("ageMs"), reported ? QVariant(ageMs) : QVariant()},
        {QStringLiteral("fixType"), receiverState.fixType},
        {QStringLiteral("fixText"), text},
        {QStringLiteral("state"), state},
        {QStringLiteral("stateText"), stateText},
        {QStringLiteral("satellites"), whenReported(&VehicleGPSFactGroup::count)},
        {QStringLiteral("horizontalAccuracy"), whenReported(&VehicleGPSFactGroup::horizontalAccuracy)},
        {QStringLiteral("verticalAccuracy"), whenReported(&VehicleGPSFactGroup::verticalAccuracy)},
        {QStringLiteral("hdop"), whenReported(&VehicleGPSFactGroup::hdop)},
        {QStringLiteral("rtkRate"), always(&VehicleGPSFactGroup::rtkRate)},
        {QStringLiteral("rtkBaseline"), always(&VehicleGPSFactGroup::rtkBaseline)},
        {QStringLiteral("rtkSatellites"), always(&VehicleGPSFactGroup::rtkSatellites)},
    };
}

qint64 DroviGnssModel::_ageMs(const Entry &entry, int receiver, qint64 nowUs) const
{
    const qint64 reportUs = entry.lastReportUs.at(receiver - 1);
    // A clock never runs backwards; a report stamped later than now is taken as just made.
    return (reportUs < 0) ? -1 : std::max<qint64>(0, (nowUs - reportUs) / 1000);
}

QString DroviGnssModel::_primaryState(const Entry &entry, bool online) const
{
    return stateOf(receiverGroup(entry.vehicle.data(), 1), _ageMs(entry, 1, _nowUs()), online).state;
}

bool DroviGnssModel::_rowsWatched() const
{
    static const QMetaMethod rowsChanged = QMetaMethod::fromSignal(&QAbstractItemModel::dataChanged);
    return isSignalConnected(rowsChanged);
}

bool DroviGnssModel::_watched() const
{
    static const QMetaMethod summaryChanged = QMetaMethod::fromSignal(&DroviGnssModel::summaryChanged);
    return _rowsWatched() || isSignalConnected(summaryChanged);
}

QVariantMap DroviGnssModel::summary() const
{
    // Reading refreshes nothing that a listener sees: without a tick there is no listener.
    const_cast<DroviGnssModel *>(this)->_refreshUnlessTicking();
    return _summary;
}

void DroviGnssModel::connectNotify(const QMetaMethod &signal)
{
    QAbstractListModel::connectNotify(signal);
    if ((signal == QMetaMethod::fromSignal(&QAbstractItemModel::dataChanged)) || (signal == QMetaMethod::fromSignal(&DroviGnssModel::summaryChanged))) {
        _updateRefreshTick();
    }
}

void DroviGnssModel::_updateRefreshTick()
{
    const bool watched = _watched();
    if (watched && !_ticking) {
        // A first refresh at once (on the next turn, not inside the new connection), then on the
        // tick's phase.
        _ticking = true;
        _armRefresh(std::chrono::microseconds(0));
    } else if (!watched && _ticking) {
        _refreshTask.cancel();
        _ticking = false;
    }
}

void DroviGnssModel::_armRefresh(std::chrono::microseconds delay)
{
    (void) _refreshTask.schedule(delay, [this]() {
        _refresh();
        if (_watched()) {
            // The ticks keep the phase they had from the start, whenever a listener came: a
            // receiver turns stale at the first tick past its freshness.
            const qint64 periodUs = qint64(kRefreshIntervalMs) * 1000;
            const qint64 sinceOriginUs = std::max<qint64>(0, _nowUs() - _tickOriginUs);
            _armRefresh(std::chrono::microseconds(periodUs - (sinceOriginUs % periodUs)));
        } else {
            _ticking = false;
        }
    });
}

void DroviGnssModel::_refreshUnlessTicking()
{
    // A read from a view answering this refresh's own changes takes the rows as they are.
    if (!_ticking && !_refreshing) {
        _refresh();
    }
}

qint64 DroviGnssModel::_nowUs() const
{
    return _scheduler->nowUs();
}
