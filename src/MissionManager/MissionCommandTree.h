#pragma once

// The process-wide registry of mission command descriptions. At construction it loads one
// "MavCmdInfo" file for each pair of firmware class and vehicle class that a firmware plugin
// names; on demand it merges, for the firmware and class of a vehicle, the base file with the
// overrides that apply, in four layers from general to specific:
//   any firmware, any vehicle (the base) -> any firmware, this class -> this firmware, any
//   vehicle -> this firmware, this class.
// From the merged descriptions it answers the plan editor's command picker (categories and the
// commands of a category) and every question a mission item asks about its command. Names and
// the land flag of a command can also be read from the base file alone.

#include "MOXLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class MissionCommandList;
class MissionCommandUIInfo;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(MissionCommandTreeLog)

Q_MOC_INCLUDE("Vehicle.h")

class MissionCommandTree : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    /// The process-wide tree: created on first use, destroyed with the application object
    /// (a later call creates a new one); null during process exit.
    static MissionCommandTree *instance();

    explicit MissionCommandTree(QObject *parent = nullptr);
    ~MissionCommandTree() override;

    /// The categories offered for the vehicle, "All commands" always last.
    Q_INVOKABLE QStringList categoriesForVehicle(Vehicle *vehicle);
    /// The descriptions (MissionCommandUIInfo) of the category's commands for the vehicle, in
    /// ascending command order. Without fly-through commands only commands that specify no
    /// coordinate, or a stand-alone one, are offered.
    Q_INVOKABLE QVariantList getCommandsForCategory(Vehicle *vehicle, const QString &category, bool showFlyThroughCommands);

    /// The merged description of the command for the vehicle, or null. vtolMode (a vehicle
    /// class, 0 for none) stands in for the VTOL class of a VTOL vehicle, so that a VTOL plan
    /// item gets the fixed-wing or multi-rotor view of its command.
    MissionCommandUIInfo *getUIInfo(Vehicle *vehicle, int vtolMode, int command);

    /// Names and land flag from the base file; "MAV_CMD(<n>)" for a command it lacks.
    QString friendlyName(int command) const;
    QString rawName(int command) const;
    bool isLandCommand(int command) const;
    /// The commands of the base file, ascending.
    QList<int> allCommandIds() const;

    /// The text of the category that holds every command.
    QString allCommandsText() const { return _allCommandsText; }

    /// The firmware class under which a vehicle's descriptions are merged: 3 (ArduPilot),
    /// 12 (PX4) or 0 (every other autopilot).
    static int firmwareClass(const Vehicle *vehicle);
    /// The vehicle class of a vehicle (MOXMAVLink::vehicleClass of its MAV_TYPE).
    static int vehicleClass(const Vehicle *vehicle);

private:
    void _loadLists();
    MissionCommandList *_baseList() const;
    /// The merged set for the vehicle; vc receives the (possibly narrowed) vehicle class.
    void _prepareMergedCommands(Vehicle *vehicle, int vtolMode, int &fc, int &vc);
    void _collapseHierarchy(MissionCommandList *list, QMap<int, MissionCommandUIInfo *> &merged, bool isBase);

    QString _allCommandsText;
    QMap<int, QMap<int, MissionCommandList *>> _loadedLists;
    QMap<int, QMap<int, QMap<int, MissionCommandUIInfo *>>> _mergedCommands;
    QMap<int, QMap<int, QStringList>> _categoryLists;
};
