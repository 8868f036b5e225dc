/*
 * Builds the mission command descriptions for each requested pair of firmware class and vehicle
 * class by laying override lists over a base list. The constructor reads the lists once through
 * _loadLists. The merged result for a pair is made on first request by _prepareMergedCommands,
 * which the queries that take a vehicle call before they touch the caches, and is then kept until
 * the tree is destroyed. Queries that take just a command number read the base list directly, so
 * firmware and vehicle overrides do not show in their answers.
 */
#include "MissionCommandTree.h"

#include "FirmwarePlugin.h"
#include "FirmwarePluginManager.h"
#include "MOXMAVLink.h"
#include "MissionCommandList.h"
#include "MissionCommandUIInfo.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QPointer>

MOX_LOGGING_CATEGORY(MissionCommandTreeLog, "Plan.MissionCommandTree")

namespace MissionCommandTreeDetail {

QMutex instanceMutex;
// Turns null by itself when the application object deletes the tree, so instance() does not hand
// out a dangling pointer.
QPointer<MissionCommandTree> instance;
bool instanceCreated = false;

} // namespace MissionCommandTreeDetail

MissionCommandTree *MissionCommandTree::instance()
{
    QMutexLocker locker(&MissionCommandTreeDetail::instanceMutex);
    if (!MissionCommandTreeDetail::instance) {
        QCoreApplication *application = QCoreApplication::instance();
        // With no application object the very first call still makes a tree, without a parent.
        // Once a tree has existed and gone, the result is null instead, so nothing is rebuilt
        // during shutdown and callers must allow for null.
        if (!application && MissionCommandTreeDetail::instanceCreated) {
            return nullptr;
        }
        // Goes with the application object; the next call after that makes a new tree.
        MissionCommandTreeDetail::instance = new MissionCommandTree(application);
        MissionCommandTreeDetail::instanceCreated = true;
    }
    return MissionCommandTreeDetail::instance;
}

MissionCommandTree::MissionCommandTree(QObject *parent)
    : QObject(parent)
    , _allCommandsText(tr("All commands"))
{
    qCDebug(MissionCommandTreeLog) << this;
    _loadLists();
}

MissionCommandTree::~MissionCommandTree()
{
    // The merged copies have no QObject parent and must be deleted here; the loaded lists are
    // children of the tree and go with it.
    for (const auto &byVehicleClass : std::as_const(_mergedCommands)) {
        for (const auto &byCommand : byVehicleClass) {
            qDeleteAll(byCommand);
        }
    }
    qCDebug(MissionCommandTreeLog) << "~MissionCommandTree" << this;
}

void MissionCommandTree::_loadLists()
{
    FirmwarePluginManager *pluginManager = FirmwarePluginManager::instance();
    // Without the plugin manager no list is loaded; name lookups then fall back to the MAV_CMD(n)
    // text and getUIInfo gives null.
    if (!pluginManager) {
        return;
    }
    for (const MAV_AUTOPILOT firmwareClass : pluginManager->supportedFirmwareClasses()) {
        // The plugin of a quadrotor stands for its whole family.
        const FirmwarePlugin *plugin = pluginManager->firmwarePluginForAutopilot(firmwareClass, MAV_TYPE_QUADROTOR);
        for (const MOXMAVLink::VehicleClass_t vehicleClass : MOXMAVLink::allVehicleClasses()) {
            const QString path = plugin->missionCommandOverrides(vehicleClass);
            if (path.isEmpty()) {
                continue;
            }
            // The generic/generic file alone is read as full descriptions; the commands it holds
            // are the ones the other files can modify.
            const bool baseList = (firmwareClass == MAV_AUTOPILOT_GENERIC) && (vehicleClass == MOXMAVLink::VehicleClassGeneric);
            _loadedLists[firmwareClass][vehicleClass] = new MissionCommandList(path, baseList, this);
        }
    }
}

MissionCommandList *MissionCommandTree::_baseList() const
{
    return _loadedLists.value(MAV_AUTOPILOT_GENERIC).value(MOXMAVLink::VehicleClassGeneric, nullptr);
}

int MissionCommandTree::firmwareClass(const Vehicle *vehicle)
{
    const int firmwareType = vehicle ? vehicle->firmwareType() : MAV_AUTOPILOT_GENERIC;
    // Other firmware shares the generic key with a null vehicle, so the caches hold at most three
    // firmware keys.
    if ((firmwareType == MAV_AUTOPILOT_PX4) || (firmwareType == MAV_AUTOPILOT_ARDUPILOTMEGA)) {
        return firmwareType;
    }
    return MAV_AUTOPILOT_GENERIC;
}

int MissionCommandTree::vehicleClass(const Vehicle *vehicle)
{
    return vehicle ? MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) : MOXMAVLink::VehicleClassGeneric;
}

void MissionCommandTree::_collapseHierarchy(MissionCommandList *list, QMap<int, MissionCommandUIInfo *> &merged, bool isBase)
{
    if (!list) {
        return;
    }
    for (const int command : list->commandIds()) {
        const MissionCommandUIInfo *info = list->getUIInfo(command);
        if (!info) {
            continue;
        }
        // Changes the merged copy in place, so a list applied later wins over an earlier one.
        if (MissionCommandUIInfo *mergedInfo = merged.value(command, nullptr)) {
            mergedInfo->_applyOverride(*info);
        } else if (isBase) {
            // A copy, because the loaded base entry also serves the other firmware and vehicle
            // pairs and must keep its own values.
            auto *copy = new MissionCommandUIInfo();
            copy->copyFrom(*info);
            merged[command] = copy;
        } else {
            qCWarning(MissionCommandTreeLog) << "Skipping override with no base command info" << command;
        }
    }
}

void MissionCommandTree::_prepareMergedCommands(Vehicle *vehicle, int vtolMode, int &fc, int &vc)
{
    fc = firmwareClass(vehicle);
    vc = vehicleClass(vehicle);
    // A nonzero mode is itself the class key, so a VTOL gets separate cache entries per flight
    // mode; with 0 it keeps the VTOL class. Other vehicles ignore the mode.
    if ((vc == MOXMAVLink::VehicleClassVTOL) && (vtolMode != 0)) {
        vc = vtolMode;
    }

    // fc and vc must be set before this return, since the callers index the caches with them.
    if (_mergedCommands.contains(fc) && _mergedCommands[fc].contains(vc)) {
        return;
    }

    QMap<int, MissionCommandUIInfo *> &merged = _mergedCommands[fc][vc];
    const auto loaded = [this](int firmware, int vehicle) {
        return _loadedLists.value(firmware).value(vehicle, nullptr);
    };
    // Runs from general to specific, because later lists override earlier ones: a PX4 VTOL with
    // mode 0 takes generic/generic, generic/VTOL, PX4/generic, then PX4/VTOL. With no vehicle the
    // first step is the only one.
    _collapseHierarchy(loaded(MAV_AUTOPILOT_GENERIC, MOXMAVLink::VehicleClassGeneric), merged, true);
    if (vc != MOXMAVLink::VehicleClassGeneric) {
        _collapseHierarchy(loaded(MAV_AUTOPILOT_GENERIC, vc), merged, false);
    }
    if (fc != MAV_AUTOPILOT_GENERIC) {
        _collapseHierarchy(loaded(fc, MOXMAVLink::VehicleClassGeneric), merged, false);
        if (vc != MOXMAVLink::VehicleClassGeneric) {
            _collapseHierarchy(loaded(fc, vc), merged, false);
        }
    }

    QStringList &categories = _categoryLists[fc][vc];
    // With no vehicle nothing counts as supported, so the loop adds no category and just the "All
    // commands" entry remains.
    const QList<int> supported = (vehicle && vehicle->firmwarePlugin()) ? vehicle->firmwarePlugin()->availableMissionCommands(vc)
                                                                        : QList<int>();
    // The map iterates by ascending command number, so categories are ordered by their lowest
    // supported command.
    for (auto it = merged.constBegin(); it != merged.constEnd(); ++it) {
        if (supported.contains(it.key())) {
            const QString category = it.value()->category();
            if (!categories.contains(category)) {
                categories.append(category);
            }
        }
    }
    categories.append(_allCommandsText);
}

QStringList MissionCommandTree::categoriesForVehicle(Vehicle *vehicle)
{
    int fc = 0;
    int vc = 0;
    _prepareMergedCommands(vehicle, 0, fc, vc);
    return _categoryLists[fc][vc];
}

QVariantList MissionCommandTree::getCommandsForCategory(Vehicle *vehicle, const QString &category, bool showFlyThroughCommands)
{
    int fc = 0;
    int vc = 0;
    _prepareMergedCommands(vehicle, 0, fc, vc);

    QList<int> supported;
    if (FirmwarePluginManager *pluginManager = FirmwarePluginManager::instance()) {
        supported = pluginManager->firmwarePluginForAutopilot(static_cast<MAV_AUTOPILOT>(fc), static_cast<MAV_TYPE>(vc))
                        ->availableMissionCommands(vc);
    }

    QVariantList list;
    const QMap<int, MissionCommandUIInfo *> &merged = _mergedCommands[fc][vc];
    for (auto it = merged.constBegin(); it != merged.constEnd(); ++it) {
        MissionCommandUIInfo *info = it.value();
        // Here an empty list switches the filter off, unlike in the category list, where it means
        // that nothing is supported.
        if (!supported.isEmpty() && !supported.contains(it.key())) {
            continue;
        }
        if ((info->category() != category) && (category != _allCommandsText)) {
            continue;
        }
        // Drops commands that have a coordinate and are not standalone; commands without a
        // coordinate stay in either case.
        if (!showFlyThroughCommands && info->specifiesCoordinate() && !info->isStandaloneCoordinate()) {
            continue;
        }
        list.append(QVariant::fromValue(info));
    }
    return list;
}

// The result points into the cache and stays owned by the tree, so callers must not delete it or
// keep it beyond the tree's life. It is null for a command the base list lacks.
MissionCommandUIInfo *MissionCommandTree::getUIInfo(Vehicle *vehicle, int vtolMode, int command)
{
    int fc = 0;
    int vc = 0;
    _prepareMergedCommands(vehicle, vtolMode, fc, vc);
    return _mergedCommands[fc][vc].value(command, nullptr);
}

// Needs no vehicle, as it reads the base list. A number without an entry, say 9999, gives
// "MAV_CMD(9999)".
QString MissionCommandTree::friendlyName(int command) const
{
    const MissionCommandList *base = _baseList();
    const MissionCommandUIInfo *info = base ? base->getUIInfo(command) : nullptr;
    return info ? info->friendlyName() : QStringLiteral("MAV_CMD(%1)").arg(command);
}

QString MissionCommandTree::rawName(int command) const
{
    const MissionCommandList *base = _baseList();
    const MissionCommandUIInfo *info = base ? base->getUIInfo(command) : nullptr;
    return info ? info->rawName() : QStringLiteral("MAV_CMD(%1)").arg(command);
}

// A command without a base entry counts as not landing.
bool MissionCommandTree::isLandCommand(int command) const
{
    const MissionCommandList *base = _baseList();
    const MissionCommandUIInfo *info = base ? base->getUIInfo(command) : nullptr;
    return info && info->isLandCommand();
}

QList<int> MissionCommandTree::allCommandIds() const
{
    const MissionCommandList *base = _baseList();
    return base ? base->commandIds() : QList<int>();
}
