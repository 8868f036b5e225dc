#include "FailureInjection.h"

#include "Fact.h"
#include "MAVLinkTables.h"
#include "MOXLoggingCategory.h"
#include "MOXMAVLink.h"
#include "ParameterManager.h"
#include "Vehicle.h"
#include "VehicleTypes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QtCore/QTime>
#include <QtQml/QJSEngine>

#include <cmath>

MOX_LOGGING_CATEGORY(FailureInjectionLog, "AutoPilotPlugins.FailureInjection")

namespace {

const QString pendingFailureResult = QStringLiteral("pending");
const QString failureEnableParam = QStringLiteral("SYS_FAILURE_EN");

QVariantList failureCatalogue(const char *enumName, const QStringList &prefixes, const char *nameKey, const char *valueKey)
{
    QVariantList result;
    const mavlink_enum_info_t *info = mavlink_get_enum_info(enumName);
    if (!info) {
        return result;
    }
    for (unsigned int i = 0; i < info->num_entries; ++i) {
        const QString key = QString::fromLatin1(info->entries[i].name);
        if (key.endsWith(QLatin1String("_ENUM_END"))) {
            continue;
        }
        QString name = key;
        for (const QString &prefix : prefixes) {
            if (key.startsWith(prefix)) {
                name = key.mid(prefix.size());
                break;
            }
        }
        result.append(QVariantMap{{QString::fromLatin1(nameKey), name}, {QString::fromLatin1(valueKey), int(info->entries[i].value)}});
    }
    return result;
}

} // namespace

FailureInjection::FailureInjection(QObject *parent)
    : QObject(parent)
{
    _units = failureCatalogue("FAILURE_UNIT",
                       {QStringLiteral("FAILURE_UNIT_SENSOR_"), QStringLiteral("FAILURE_UNIT_SYSTEM_"), QStringLiteral("FAILURE_UNIT_DATALINK_"),
                        QStringLiteral("FAILURE_UNIT_BUS_"), QStringLiteral("FAILURE_UNIT_")},
                       "name", "unit");
    _types = failureCatalogue("FAILURE_TYPE", {QStringLiteral("FAILURE_TYPE_")}, "name", "type");
}

FailureInjection *FailureInjection::instance()
{
    static FailureInjection *injection = new FailureInjection();
    return injection;
}

FailureInjection *FailureInjection::create(QQmlEngine *, QJSEngine *)
{
    FailureInjection *injection = instance();
    QJSEngine::setObjectOwnership(injection, QJSEngine::CppOwnership);
    return injection;
}

QString FailureInjection::unitName(int unit) const
{
    for (const QVariant &entry : _units) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("unit")).toInt() == unit) {
            return map.value(QStringLiteral("name")).toString();
        }
    }
    return QString::number(unit);
}

QString FailureInjection::typeName(int type) const
{
    for (const QVariant &entry : _types) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("type")).toInt() == type) {
            return map.value(QStringLiteral("name")).toString();
        }
    }
    return QString::number(type);
}

quint64 FailureInjection::_insertRow(const QString &unitName, const QString &typeName, const QString &instanceLabel, const QString &time)
{
    const quint64 id = _nextRowId++;
    _activity.prepend(QVariantMap{{QStringLiteral("time"), time},
                                  {QStringLiteral("unitName"), unitName},
                                  {QStringLiteral("typeName"), typeName},
                                  {QStringLiteral("instance"), instanceLabel},
                                  {QStringLiteral("result"), pendingFailureResult},
                                  {QStringLiteral("rowId"), id}});
    emit activityChanged();
    return id;
}

void FailureInjection::logRow(const QString &unitName, const QString &typeName, const QString &instanceLabel, const QString &time)
{
    (void) _insertRow(unitName, typeName, instanceLabel, time);
}

void FailureInjection::logInjection(const QString &unitName, const QString &typeName, int unitEnum, const QString &instanceLabel, const QString &time)
{
    logRow(unitName, typeName, instanceLabel, time);
    QList<int> &units = _injectedUnits[_vehicleId];
    if (!units.contains(unitEnum)) {
        units.append(unitEnum);
    }
}

QString FailureInjection::resultText(int ackResult, int failureCode)
{
    if (failureCode == VehicleTypes::NoResponseToCommand) {
        return tr("No response");
    }
    if (failureCode == VehicleTypes::DuplicateCommand) {
        return tr("Duplicate command");
    }
    switch (ackResult) {
    case 0: return QStringLiteral("accepted");
    case 1: return tr("Temporarily rejected");
    case 2: return tr("Denied");
    case 3: return tr("Unsupported");
    case 4: return tr("Failed");
    case 6: return tr("Cancelled");
    default: return MOXMAVLink::mavResultToString(static_cast<uint8_t>(ackResult));
    }
}

bool FailureInjection::_resolveRow(quint64 rowId, const QString &result)
{
    for (qsizetype i = _activity.count() - 1; i >= 0; --i) {
        QVariantMap row = _activity.at(i).toMap();
        if (row.value(QStringLiteral("result")).toString() != pendingFailureResult) {
            continue;
        }
        if (rowId != 0 && row.value(QStringLiteral("rowId")).toULongLong() != rowId) {
            continue;
        }
        row.insert(QStringLiteral("result"), result);
        _activity[i] = row;
        emit activityChanged();
        return true;
    }
    return false;
}

void FailureInjection::resolveResult(int ackResult, int failureCode)
{
    (void) _resolveRow(0, resultText(ackResult, failureCode));
}

QVariantList FailureInjection::injectedUnits() const
{
    QVariantList result;
    for (int unit : _injectedUnits.value(_vehicleId)) {
        result.append(unit);
    }
    return result;
}

void FailureInjection::markUnitReset(int unitEnum)
{
    _injectedUnits[_vehicleId].removeAll(unitEnum);
}

void FailureInjection::resolvePendingInterrupted()
{
    // Rows of commands still queued here are not interrupted: they will be answered.
    QSet<quint64> live;
    for (const Item &item : std::as_const(_queue)) {
        live.insert(item.rowId);
    }
    bool changed = false;
    for (QVariant &entry : _activity) {
        QVariantMap row = entry.toMap();
        if (row.value(QStringLiteral("result")).toString() == pendingFailureResult && !live.contains(row.value(QStringLiteral("rowId")).toULongLong())) {
            row.insert(QStringLiteral("result"), tr("Interrupted"));
            entry = row;
            changed = true;
        }
    }
    if (changed) {
        emit activityChanged();
    }
}

void FailureInjection::notifyActiveVehicle(uint vehicleId)
{
    if (vehicleId == 0 || vehicleId == _vehicleId) {
        return;
    }
    // The units injected into the vehicle left are kept under its id, so coming back to it
    // still resets them; the log shows the active vehicle only.
    _vehicleId = vehicleId;
    _activity.clear();
    emit activityChanged();
}

QVariantList FailureInjection::detailParams(int unitEnum, int typeEnum) const
{
    QVariantList result;
    if (unitEnum == unitGps && typeEnum == 4) {
        result.append(QVariantMap{{QStringLiteral("param"), QStringLiteral("SYS_FAIL_GPS_WRG")}, {QStringLiteral("label"), tr("GPS fix type")}});
    } else if (unitEnum == 100 && typeEnum == 4) {
        result.append(QVariantMap{{QStringLiteral("param"), QStringLiteral("SYS_FAIL_BAT_LVL")}, {QStringLiteral("label"), tr("Battery level")}});
    }
    return result;
}

bool FailureInjection::_injectionEnabled(Vehicle *vehicle)
{
    ParameterManager *parameters = vehicle ? vehicle->parameterManager() : nullptr;
    return parameters && parameters->parameterExists(-1, failureEnableParam) && parameters->getParameter(-1, failureEnableParam)->rawValue().toInt() == 1;
}

int FailureInjection::_failureComponent(Vehicle *vehicle)
{
    ParameterManager *parameters = vehicle ? vehicle->parameterManager() : nullptr;
    if (parameters && parameters->parameterExists(-1, failureEnableParam)) {
        return parameters->getParameter(-1, failureEnableParam)->componentId();
    }
    return 1;
}

void FailureInjection::inject(Vehicle *vehicle, int unit, int type, double param3, double param4, const QString &instanceLabel)
{
    if (!vehicle) {
        return;
    }
    Item item;
    item.vehicle = vehicle;
    item.vehicleId = uint(vehicle->id());
    item.unit = unit;
    item.type = type;
    item.param3 = param3;
    item.param4 = param4;
    item.instanceLabel = instanceLabel;
    item.tracked = true;
    _enqueue(item);
}

void FailureInjection::resetAll(Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    const uint id = uint(vehicle->id());
    QList<int> units = _injectedUnits.value(id);
    for (const Item &item : std::as_const(_queue)) {
        if (item.tracked && item.vehicleId == id && !units.contains(item.unit)) {
            units.append(item.unit);
        }
    }
    for (int unit : std::as_const(units)) {
        Item item;
        item.vehicle = vehicle;
        item.vehicleId = id;
        item.unit = unit;
        item.type = typeOk;
        item.instanceLabel = QStringLiteral("all");
        _enqueue(item);
    }
}

void FailureInjection::_enqueue(const Item &item)
{
    _queue.append(item);
    emit queuedCountChanged();
    if (!_inFlight) {
        _sendHead();
    }
}

void FailureInjection::_sendHead()
{
    while (!_queue.isEmpty()) {
        Item &head = _queue.first();
        if (!head.vehicle) {
            // The vehicle went away before its turn: its row (when it has one) is interrupted.
            (void) _resolveRow(head.rowId, tr("Interrupted"));
            _queue.removeFirst();
            emit queuedCountChanged();
            continue;
        }
        if (head.tracked && !_injectionEnabled(head.vehicle)) {
            // Injection was turned off: queued injections are dropped, resets still go out.
            const uint id = head.vehicleId;
            _queue.removeIf([id](const Item &item) { return item.tracked && item.vehicleId == id; });
            emit queuedCountChanged();
            continue;
        }
        break;
    }
    if (_queue.isEmpty()) {
        return;
    }
    Item &head = _queue.first();
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    if (head.vehicleId == _vehicleId || _vehicleId == 0) {
        head.rowId = _insertRow(unitName(head.unit), typeName(head.type), head.instanceLabel, time);
    }
    if (head.tracked) {
        QList<int> &units = _injectedUnits[head.vehicleId];
        if (!units.contains(head.unit)) {
            units.append(head.unit);
        }
    }
    _inFlight = true;
    Vehicle *vehicle = head.vehicle;
    _resultConnection = connect(vehicle, &Vehicle::mavCommandResult, this, &FailureInjection::_commandResult);
    _destroyedConnection = connect(vehicle, &QObject::destroyed, this, [this]() { _headFinished(-1, VehicleTypes::NoResponseToCommand); });
    qCDebug(FailureInjectionLog) << "inject" << head.unit << head.type << head.param3 << head.param4 << "vehicle" << head.vehicleId;
    vehicle->sendCommand(_failureComponent(vehicle), injectFailureCommand, false, head.unit, head.type, head.param3, head.param4, 0, 0, 0);
}

void FailureInjection::_commandResult(uint vehicleId, int, int command, int ackResult, int failureCode)
{
    if (!_inFlight || command != injectFailureCommand || _queue.isEmpty() || vehicleId != _queue.first().vehicleId) {
        return;
    }
    _headFinished(ackResult, failureCode);
}

void FailureInjection::_headFinished(int ackResult, int failureCode)
{
    if (!_inFlight || _queue.isEmpty()) {
        return;
    }
    disconnect(_resultConnection);
    disconnect(_destroyedConnection);
    _inFlight = false;
    const Item head = _queue.takeFirst();
    emit queuedCountChanged();
    if (head.rowId != 0) {
        (void) _resolveRow(head.rowId, ackResult < 0 ? tr("Interrupted") : resultText(ackResult, failureCode));
    }
    if (!head.tracked && failureCode == VehicleTypes::CommandResultOnly && ackResult == 0) {
        _injectedUnits[head.vehicleId].removeAll(head.unit);
    }
    _sendHead();
}
