// The mission controller's plan-file section ("mission"), legacy text missions and the
// replacement of the whole item list.

#include "MissionController.h"
#include "MissionItemFold.h"

#include "PlanFileReader.h"

#include "AppSettings.h"
#include "KMLHelper.h"
#include "SettingsManager.h"

#include "GeoJsonHelper.h"
#include "MOXCorePlugin.h"
#include "ComplexMissionItem.h"
#include "MissionCommandTree.h"
#include "MissionCommandUIInfo.h"
#include "MissionItem.h"
#include "MissionSettingsItem.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SimpleMissionItem.h"
#include "StepwiseTask.h"
#include "TakeoffMissionItem.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QTextStream>

#include <memory>
#include <utility>

#include <cmath>

namespace MissionControllerFileDetail {

// A command without any entry in the command tree counts as not being a takeoff.
bool isTakeoffCommand(Vehicle *vehicle, int command)
{
    const MissionCommandUIInfo *info = MissionCommandTree::instance()->getUIInfo(vehicle, 0, command);
    return info && info->isTakeoffCommand();
}

} // namespace MissionControllerFileDetail

using namespace MissionControllerFileDetail;

// Folds the whole list in one call; _foldInSteps does the same in parts. The fold takes charge of
// the items it is given, so go on with the returned list and not with the one passed in.
QList<VisualMissionItem *> MissionController::_scanForAdditionalSettings(const QList<VisualMissionItem *> &items, PlanMasterController *masterController)
{
    return MissionItemFold(items, masterController).take();
}

// Middle stage of a stepped build. Both functions share the fold through a shared pointer, so it
// lives as long as the task needs it.
void MissionController::_foldInSteps(const QList<VisualMissionItem *> &items, const std::function<void(const QList<VisualMissionItem *> &)> &then)
{
    // A cancelled fold deletes the items it still holds.
    auto fold = std::make_shared<MissionItemFold>(items, _masterController);
    // Each call folds a limited number of items and reports whether more remain, which lets the
    // event loop run in between.
    _buildTask = new StepwiseTask([fold]() { return fold->foldSome(foldItemsPerPart); },
                                  [this, fold, then]() {
                                      // The task is still running this callback, so it must not be
                                      // deleted directly. The member is cleared before then()
                                      // because then() may start the next stage and store its task
                                      // there; clearing it afterwards would lose that one.
                                      _buildTask->deleteLater();
                                      _buildTask = nullptr;
                                      then(fold->take());
                                  },
                                  this);
    _buildTask->start();
}

// Writes the counterpart of what buildFromJson reads: the home under its own key and the items as
// one array. Without a settings item, just the version is written.
void MissionController::save(QJsonObject &json) const
{
    json[QStringLiteral("version")] = 2;
    MissionSettingsItem *settings = settingsItem();
    if (!settings) {
        qCWarning(MissionControllerLog) << "First item is not MissionSettingsItem";
        return;
    }
    QJsonValue home;
    GeoJsonHelper::saveGeoJsonCoordinate(settings->coordinate(), true, home);
    json[QStringLiteral("plannedHomePosition")] = home;
    const Vehicle *vehicle = _masterController->controllerVehicle();
    json[QStringLiteral("firmwareType")] = vehicle->firmwareType();
    json[QStringLiteral("vehicleType")] = vehicle->vehicleType();
    json[QStringLiteral("cruiseSpeed")] = vehicle->defaultCruiseSpeed();
    json[QStringLiteral("hoverSpeed")] = vehicle->defaultHoverSpeed();
    json[QStringLiteral("globalPlanAltitudeMode")] = _globalAltitudeFrame;
    QJsonArray items;
    // Each item appends itself to the shared array, so the array need not have one entry per list
    // item.
    for (int i = 0; i < _visualItems->count(); i++) {
        _visualItems->value<VisualMissionItem *>(i)->save(items);
    }
    json[QStringLiteral("items")] = items;
}

// Holds connected items that are not in the list yet. The guarded pointers turn null if an item is
// destroyed elsewhere in the meantime, so neither the steps nor the destructor touch a dead item.
MissionController::PendingItems::PendingItems(const QList<VisualMissionItem *> &list)
{
    for (VisualMissionItem *item : list) {
        items.append(item);
    }
}

// Deletes the items unless the last stage marked them as taken.
MissionController::PendingItems::~PendingItems()
{
    if (!taken) {
        // A cancelled build of thousands of items goes a few at a time, as replaced items do.
        QList<QObject *> objects;
        objects.reserve(items.size());
        for (const QPointer<VisualMissionItem> &item : std::as_const(items)) {
            if (item) {
                // The items wait for their deletion in later steps, so they must stop reporting to
                // the controller now.
                item->setPlanWatcher(nullptr);
                objects.append(item.data());
            }
        }
        StepwiseTask::deleteInSteps(objects);
    }
}

// State of one JSON build, used by both the immediate and the stepped variant. It owns its items
// until take(), so an error path can simply return and leave the deletion to the destructor.
// Numbering starts at 1 because 0 belongs to the settings item; settings points at the first entry
// of items and is not owned separately.
struct MissionController::JsonBuild
{
    QJsonArray array;
    int index = 0;
    int nextSequenceNumber = 1;
    QList<VisualMissionItem *> items;
    MissionSettingsItem *settings = nullptr;
    QString errorString;

    // Covers failed and abandoned builds; after take() the list is empty and nothing is deleted.
    ~JsonBuild() { qDeleteAll(items); }
    /// Hands the items over (the build no longer owns them).
    QList<VisualMissionItem *> take() { return std::exchange(items, {}); }
};

// Checks the home before anything is allocated, so a failure leaves nothing to release. A missing
// "items" key reads as an empty array and gives a plan with just the home.
bool MissionController::_startJsonBuild(const QJsonObject &json, JsonBuild &build)
{
    QGeoCoordinate home;
    if (!GeoJsonHelper::loadGeoJsonCoordinate(json.value(QStringLiteral("plannedHomePosition")), true, home, build.errorString)) {
        return false;
    }
    build.settings = new MissionSettingsItem(_masterController, _masterController->flyView());
    build.settings->setCoordinate(home);
    // Appended at once so that the build owns the settings item even if the first mission item
    // fails.
    build.items.append(build.settings);
    build.array = json.value(QStringLiteral("items")).toArray();
    return true;
}

// Turns one array entry into one item and appends it. The caller must make sure that index is
// still inside the array. On failure the half-loaded item is deleted here, errorString is set, and
// the items built earlier stay with the build.
bool MissionController::_buildNextJsonItem(JsonBuild &build)
{
    const bool flyView = _masterController->flyView();
    const QJsonObject object = build.array.at(build.index++).toObject();
    const QString type = object.value(QStringLiteral("type")).toString();
    QString itemError;
    if (type == QLatin1String(MissionItemParser::typeSimpleItemValue)) {
        auto *simple = new SimpleMissionItem(_masterController, flyView, true /* forLoad */);
        if (!simple->load(object, build.nextSequenceNumber, itemError)) {
            delete simple;
            build.errorString = itemError;
            return false;
        }
        VisualMissionItem *item = simple;
        // The command is known only after loading, so a takeoff is first read as a simple item and
        // then read again from the same object into a TakeoffMissionItem. The sequence number has
        // not moved yet, so both loads use the same one.
        if (isTakeoffCommand(_masterController->controllerVehicle(), simple->command())) {
            auto *takeoff = new TakeoffMissionItem(_masterController, flyView, build.settings);
            if (!takeoff->load(object, build.nextSequenceNumber, itemError)) {
                delete takeoff;
                delete simple;
                build.errorString = itemError;
                return false;
            }
            delete simple;
            item = takeoff;
        }
        build.nextSequenceNumber = item->lastSequenceNumber() + 1;
        build.items.append(item);
        return true;
    }
    if (type == QLatin1String("ComplexItem")) {
        const QString complexType = object.value(QStringLiteral("complexItemType")).toString();
        MOXCorePlugin *plugin = MOXCorePlugin::instance();
        ComplexMissionItem *complex = plugin ? plugin->createComplexMissionItem(complexType, _masterController, flyView, QString()) : nullptr;
        // An unknown type name and a missing plugin end in the same error.
        if (!complex) {
            build.errorString = tr("Unsupported complex item type: %1").arg(complexType);
            return false;
        }
        if (!complex->load(object, build.nextSequenceNumber, itemError)) {
            delete complex;
            build.errorString = itemError;
            return false;
        }
        // A complex item can cover many numbers: loaded at 4 and ending at 9, it makes the next
        // item 10.
        build.nextSequenceNumber = complex->lastSequenceNumber() + 1;
        build.items.append(complex);
        return true;
    }
    build.errorString = tr("Unknown item type: %1").arg(type);
    return false;
}

// Runs after the last item, because a jump may point forward to an item that did not exist when
// the jump was loaded. An empty result means an error, since a good build holds at least the
// settings item. In that case the items stay with the build, which deletes them.
QList<VisualMissionItem *> MissionController::_finishJsonBuild(JsonBuild &build)
{
    // Jump targets name do-jump ids in the file; they become sequence numbers here.
    QHash<int, SimpleMissionItem *> targets;
    for (VisualMissionItem *visual : std::as_const(build.items)) {
        // If an id occurs twice, the first item with it becomes the target.
        if (auto *simple = qobject_cast<SimpleMissionItem *>(visual); simple && !targets.contains(simple->missionItem()->doJumpId())) {
            targets.insert(simple->missionItem()->doJumpId(), simple);
        }
    }
    for (VisualMissionItem *visual : std::as_const(build.items)) {
        auto *simple = qobject_cast<SimpleMissionItem *>(visual);
        if (!simple || (simple->command() != 177 /* MAV_CMD_DO_JUMP */)) {
            continue;
        }
        const int id = static_cast<int>(simple->missionItem()->param1());
        SimpleMissionItem *target = targets.value(id, nullptr);
        if (!target) {
            build.errorString = tr("Could not find doJumpId: %1").arg(id);
            return {};
        }
        // A jump whose param1 is 7 looks for the item with id 7; if that item now has sequence
        // number 4, param1 becomes 4.
        if (target->sequenceNumber() != simple->missionItem()->param1()) {
            simple->missionItem()->setParam1(target->sequenceNumber());
        }
    }
    return build.take();
}

// Builds the list in one go without touching the controller's current one. The caller receives the
// items and has to adopt or delete them. errorString is written on failure only, and the local
// build then deletes whatever was made.
QList<VisualMissionItem *> MissionController::buildFromJson(const QJsonObject &json, QString &errorString)
{
    JsonBuild build;
    if (!_startJsonBuild(json, build)) {
        errorString = build.errorString;
        return {};
    }
    while (build.index < build.array.count()) {
        if (!_buildNextJsonItem(build)) {
            errorString = build.errorString;
            return {};
        }
    }
    const QList<VisualMissionItem *> items = _finishJsonBuild(build);
    if (items.isEmpty()) {
        errorString = build.errorString;
        return {};
    }
    return _scanForAdditionalSettings(items, _masterController);
}

// Chains three tasks: building the items, folding them, then numbering and connecting them. Each
// uses _buildTask in turn, so a running build is cancelled first. done gets the finished list, or
// an empty one with the error text; if the home cannot be read, it is called before this method
// returns. The list arrives already connected and should be adopted with initialised set to true.
void MissionController::buildFromJsonInSteps(const QJsonObject &json, const BuiltItems &done)
{
    cancelBuilding();
    auto build = std::make_shared<JsonBuild>();
    if (!_startJsonBuild(json, *build)) {
        done({}, build->errorString);
        return;
    }
    // Shared by the two functions below, because the step can only say that it has no more work,
    // not whether it stopped on an error.
    auto failed = std::make_shared<bool>(false);
    _buildTask = new StepwiseTask(
        [this, build, failed]() {
            // An empty array still gets a first step, which must not read an entry.
            if (build->index >= build->array.count()) {
                return false;
            }
            if (!_buildNextJsonItem(*build)) {
                *failed = true;
                return false;
            }
            return build->index < build->array.count();
        },
        [this, build, failed, done]() {
            _buildTask->deleteLater();
            _buildTask = nullptr;
            // After a failed step the finishing pass is skipped, so errorString keeps the message
            // of the item that failed.
            const QList<VisualMissionItem *> items = *failed ? QList<VisualMissionItem *>() : _finishJsonBuild(*build);
            if (items.isEmpty()) {
                done(items, build->errorString);
                return;
            }
            _foldInSteps(items, [this, done](const QList<VisualMissionItem *> &folded) {
                _initInSteps(folded, [folded, done]() { done(folded, QString()); });
            });
        },
        this);
    _buildTask->start();
}

// Last stage of a stepped build. Numbers run from 0, the settings item's, and then() receives no
// list, so the caller has to keep its own copy of it.
void MissionController::_initInSteps(const QList<VisualMissionItem *> &items, const std::function<void()> &then, bool clean)
{
    // The items' connections to this controller, a few at a time; they are not in the list yet
    // and change nothing until adopted. A cancelled build deletes them.
    auto pending = std::make_shared<PendingItems>(items);
    auto next = std::make_shared<qsizetype>(0);
    auto sequenceNumber = std::make_shared<int>(0);
    _buildTask = new StepwiseTask(
        [this, next, sequenceNumber, pending, clean]() {
            // One item per step; an item destroyed in the meantime is skipped and uses up no
            // number.
            if (*next < pending->items.count()) {
                if (VisualMissionItem *item = pending->items.at(*next)) {
                    // Numbered here, before the item is connected: when the list is adopted,
                    // the renumbering moves no number and starts no renumbering of its own.
                    item->setSequenceNumber(*sequenceNumber);
                    *sequenceNumber = item->lastSequenceNumber() + 1;
                    // Cleared before the item is connected, so the change is not reported to the
                    // controller.
                    if (clean) {
                        item->setDirty(false);
                    }
                    _initVisualItem(item);
                }
                ++(*next);
            }
            return *next < pending->items.count();
        },
        [this, pending, then]() {
            _buildTask->deleteLater();
            _buildTask = nullptr;
            // Must come before then(), which hands the items on; otherwise the destructor would
            // delete items that are already in use.
            pending->taken = true;
            then();
        },
        this);
    _buildTask->start();
}

// Stops whichever stage is running. The counter goes up even when no task exists, so it records
// each request and not just the builds that were really stopped. Clearing the pointer leaves the
// member free for the next build.
void MissionController::cancelBuilding()
{
    ++_buildCancellations;
    if (_buildTask) {
        _buildTask->cancel();
        _buildTask->deleteLater();
        _buildTask = nullptr;
    }
}

// Reads the line-based text format, one item per line, all at once. Header 110 means that the
// first item line is the home, 120 that there is none. On any error the items made so far are
// deleted and an empty list is returned.
QList<VisualMissionItem *> MissionController::buildFromText(const QString &text, QString &errorString)
{
    // The stream reads from a mutable string that must outlive it, hence the copy.
    QString content = text;
    QTextStream stream(&content);
    // Splitting at single spaces keeps empty parts, so a doubled space gives four parts and the
    // header is refused.
    const QStringList header = stream.readLine().split(QLatin1Char(' '));
    const bool headerOk = (header.count() == 3) && (header.at(0) == QLatin1String("MOX")) && (header.at(1) == QLatin1String("WPL"))
                       && ((header.at(2) == QLatin1String("110")) || (header.at(2) == QLatin1String("120")));
    if (!headerOk) {
        errorString = tr("The mission file is not compatible with this version of %1.").arg(QCoreApplication::applicationName());
        return {};
    }
    const bool withHome = (header.at(2) == QLatin1String("110"));
    // The limit is checked before any item is created. Blank lines do not count, just as the loop
    // below skips them.
    qsizetype lines = 0;
    for (const QStringView line : QStringView(content).split(QLatin1Char('\n'))) {
        lines += line.trimmed().isEmpty() ? 0 : 1;
    }
    // The header and, in a 110 file, the home line are not items: 12 filled lines leave 10.
    const qsizetype itemLines = lines - 1 - (withHome ? 1 : 0);
    if (itemLines > PlanFileReader::maxMissionItems) {
        errorString = PlanFileReader::tooManyItemsText(itemLines);
        return {};
    }
    const bool flyView = _masterController->flyView();
    QList<VisualMissionItem *> items;
    auto *settings = new MissionSettingsItem(_masterController, flyView);
    items.append(settings);
    bool first = true;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (line.trimmed().isEmpty()) {
            continue;
        }
        auto *simple = new SimpleMissionItem(_masterController, flyView, true /* forLoad */);
        QString lineCopy = line;
        QTextStream lineStream(&lineCopy);
        if (!simple->load(lineStream)) {
            delete simple;
            qDeleteAll(items);
            errorString = tr("The mission file is corrupted.");
            return {};
        }
        // The home line is parsed like an item but ends up as the settings item's coordinate and
        // is then discarded. If latitude or longitude is not finite, the settings item keeps the
        // coordinate it was created with.
        if (withHome && first) {
            const MissionItem &home = *simple->missionItem();
            if (std::isfinite(home.param5()) && std::isfinite(home.param6())) {
                settings->setCoordinate(QGeoCoordinate(home.param5(), home.param6()));
            }
            delete simple;
            first = false;
            continue;
        }
        first = false;
        if (isTakeoffCommand(_masterController->controllerVehicle(), simple->command())) {
            // Built from the parsed mission item, since the line has already been consumed from
            // the stream.
            auto *takeoff = new TakeoffMissionItem(*simple->missionItem(), _masterController, flyView, settings);
            takeoff->setWizardMode(false);
            delete simple;
            items.append(takeoff);
        } else {
            items.append(simple);
        }
    }
    // Without a home line the file counts its first item as 0, while here that item comes after
    // the settings item and is 1. Jump targets move along: 3 becomes 4. In a 110 file the home
    // takes 0, so its targets already fit.
    if (!withHome) {
        for (int i = 1; i < items.count(); i++) {
            auto *simple = qobject_cast<SimpleMissionItem *>(items.at(i));
            if (simple && (simple->command() == 177 /* MAV_CMD_DO_JUMP */)) {
                simple->missionItem()->setParam1(std::trunc(simple->missionItem()->param1()) + 1);
            }
        }
    }
    return _scanForAdditionalSettings(items, _masterController);
}

// Replaces the whole list and takes over the items. Pass initialised as true just for items that
// _initInSteps has connected, or they would be connected a second time. The swap is finished
// before anything is announced, so listeners find the new list complete.
void MissionController::adoptVisualItems(const QList<VisualMissionItem *> &items, bool initialised)
{
    // A plan being taken in is completed first, so that this one replaces a whole plan; one
    // being built in steps would replace this one when done: it no longer applies.
    finishTakingIn();
    cancelBuilding();
    const ListSwap swap = _swapInVisualItems(items, initialised);
    _announceSwappedItems(swap);
    if (!_masterController->flyView() && !items.isEmpty()) {
        // Selects the settings item. It is forced so that the insertion flags are worked out for
        // the new list whatever number was current.
        setCurrentPlanViewSeqNum(0, true);
    }
}

// Exchanges the lists and returns what _announceSwappedItems needs to tell which properties
// changed. Both parts belong together: without the second, the views are not told of the reset.
MissionController::ListSwap MissionController::_swapInVisualItems(const QList<VisualMissionItem *> &items, bool initialised)
{
    ListSwap swap;
    // Has to be read before the swap, as both answers depend on the current list.
    swap.hadItems = containsItems();
    swap.hadHome = homePositionSet();
    _setApplyDefaultMissionAltitudeAvailable(false);
    TakeoffMissionItem *takeoff = nullptr;
    // If the list holds several takeoffs, the last one is used.
    for (VisualMissionItem *item : items) {
        if (auto *candidate = qobject_cast<TakeoffMissionItem *>(item)) {
            takeoff = candidate;
        }
    }
    QList<QObject *> objects;
    for (VisualMissionItem *item : items) {
        objects.append(item);
    }
    // The old items' segments go before the items themselves. Their connections to this
    // controller end with each item's deletion below: disconnecting thousands of them here
    // would hold the program as long as deleting them. Until then a late signal of an old item
    // only asks for a recalculation of the new list.
    _clearFlightPathSegments();
    // These refer to the outgoing list and must not outlive it.
    _currentPlanViewItem = nullptr;
    _currentPlanViewSeqNum = -1;
    _currentPlanViewVIIndex = -1;
    const QList<QObject *> old = _visualItems->swapObjectList(objects);
    // Until they go, the old items no longer tell this controller of their changes.
    for (QObject *object : old) {
        auto *item = static_cast<VisualMissionItem *>(object);
        // An item that meanwhile reports to another watcher keeps that one.
        if (item->planWatcher() == this) {
            item->setPlanWatcher(nullptr);
        }
    }
    // The old items go a few at a time (thousands of them would hold the program at once),
    // after the views have let go of them.
    StepwiseTask::deleteInSteps(old);
    // The old takeoff is let go here because it is among the items being deleted; the new one is
    // set after the new items are connected.
    _setTakeoffMissionItem(nullptr);
    if (!initialised) {
        for (VisualMissionItem *item : items) {
            _initVisualItem(item);
        }
    }
    _setTakeoffMissionItem(takeoff);
    // Items connected while being built were numbered then: renumbering would only announce
    // thousands of unchanged numbers.
    const bool renumber = !initialised || !_numberedInOrder();
    // A home placed here is announced as it is placed; once is enough.
    swap.homeBefore = plannedHomePosition();
    _recalcAll(QGeoCoordinate(), renumber);
    return swap;
}

// Sends the signals for a swap that is complete, with each yes-or-no property announced only if
// its value differs from before.
void MissionController::_announceSwappedItems(const ListSwap &swap)
{
    emit visualItemsReset();
    // An equal position means that the recalculation did not move the home, so no signal has gone
    // out for it yet and listeners still need one for the new list. A different position was
    // already announced when it was placed.
    if (plannedHomePosition() == swap.homeBefore) {
        emit plannedHomePositionChanged(plannedHomePosition());
    }
    if (swap.hadHome != homePositionSet()) {
        emit homePositionSetChanged();
    }
    if (swap.hadItems != containsItems()) {
        emit containsItemsChanged();
    }
}

// Replaces the whole mission with one waypoint per route point. The failing paths come before any
// item is created, so a bad file or a missing default altitude leaves the current mission as it
// was.
bool MissionController::importKmlRoute(const QString &file, QString &errorString)
{
    KMLHelper::KMLRoute route;
    if (!KMLHelper::loadRouteFromFile(file, route, errorString)) {
        return false;
    }
    int frame = MOXAltitudeFrame::AltitudeFrameRelative;
    // Starts as NaN so that absent app settings fail the finite check below just like an unusable
    // default altitude.
    double clampedAltitude = qQNaN();
    switch (route.altitudeMode) {
    case KMLHelper::ClampToGround:
        // Heights in a ground-clamped route are not used; each waypoint gets the default mission
        // altitude in the default frame instead.
        frame = globalAltitudeFrameDefault();
        if (AppSettings *appSettings = SettingsManager::instance()->appSettings()) {
            clampedAltitude = appSettings->defaultMissionItemAltitude()->rawValue().toDouble();
        }
        if (!std::isfinite(clampedAltitude)) {
            errorString = tr("Set a finite default mission altitude before importing a ground-clamped KML route.");
            return false;
        }
        break;
    case KMLHelper::Absolute:
        frame = MOXAltitudeFrame::AltitudeFrameAbsolute;
        break;
    case KMLHelper::RelativeToGround:
        frame = MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain;
        break;
    }
    const bool flyView = _masterController->flyView();
    auto *settings = new MissionSettingsItem(_masterController, flyView);
    // The route brings no home of its own, so a valid current one is carried over.
    if (const MissionSettingsItem *current = settingsItem(); current && current->coordinate().isValid()) {
        settings->setCoordinate(current->coordinate());
    }
    QList<VisualMissionItem *> items{settings};
    for (qsizetype i = 0; i < route.coordinates.count(); i++) {
        const QGeoCoordinate &point = route.coordinates.at(i);
        auto *item = new SimpleMissionItem(_masterController, flyView, false /* forLoad */);
        // Number 0 belongs to the settings item, so route point 0 becomes item 1.
        item->setSequenceNumber(static_cast<int>(i + 1));
        item->setAltitudeFrame(frame);
        item->setAltitudeValue((route.altitudeMode == KMLHelper::ClampToGround) ? clampedAltitude : point.altitude());
        item->setCoordinate(point);
        items.append(item);
    }
    // With mixed frames each waypoint keeps the frame given above, which may differ from the
    // plan-wide one used before.
    setGlobalAltitudeFrame(MOXAltitudeFrame::AltitudeFrameMixed);
    adoptVisualItems(items);
    // Set after the adoption because the imported route is not yet part of a saved plan.
    setDirty(true);
    return true;
}

// Empties the plan by adopting a list with just a new settings item, so a build in progress is
// cancelled as in any other replacement. The home survives: its coordinate is copied over as it
// is, even if it is not valid.
void MissionController::removeAll()
{
    auto *settings = new MissionSettingsItem(_masterController, _masterController->flyView());
    if (const MissionSettingsItem *current = settingsItem()) {
        settings->setCoordinate(current->coordinate());
    }
    adoptVisualItems({settings});
    // Comes after the adoption so that changes made during the swap do not leave the empty plan
    // marked as modified.
    setDirty(false);
    // An empty plan follows the chosen firmware and vehicle type again, as after deleting its
    // last item: the Plan tab offers the choice once more.
    if (Vehicle *vehicle = _masterController->controllerVehicle(); vehicle && !_masterController->flyView()) {
        vehicle->trackFirmwareVehicleTypeChanges();
    }
}
