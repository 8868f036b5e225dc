/*
 * Keeps what pattern items share at run time: the legs of the pattern's own flight path with a
 * running count of those in collision with terrain, and the named presets in QSettings. Legs come
 * in through _appendFlightPathSegment, report collisions one by one into the count, and leave
 * together through _clearFlightPathSegments, which also zeroes it. Loading, saving and deleting a
 * preset use one name check and one storage place, the "_presets" subgroup inside
 * presetsGroupName(). A subclass turns presets on by returning a group name.
 */
#include "ComplexMissionItem.h"

#include "MissionController.h"
#include "MOXAppMessage.h"
#include "MOXCorePlugin.h"
#include "MOXOptions.h"

#include <QtCore/QCborMap>
#include <QtCore/QCborValue>
#include <QtCore/QSettings>

ComplexMissionItem::ComplexMissionItem(PlanMasterController *masterController, bool flyView)
    : VisualMissionItem(masterController, flyView)
{
    if (_missionController) {
        (void) connect(_missionController, &MissionController::plannedHomePositionChanged, this,
                       &ComplexMissionItem::_amslEntryAltChanged);
        (void) connect(_missionController, &MissionController::plannedHomePositionChanged, this,
                       &ComplexMissionItem::_amslExitAltChanged);
        (void) connect(_missionController, &MissionController::plannedHomePositionChanged, this,
                       &ComplexMissionItem::minAMSLAltitudeChanged);
        (void) connect(_missionController, &MissionController::plannedHomePositionChanged, this,
                       &ComplexMissionItem::maxAMSLAltitudeChanged);
    }
}

void ComplexMissionItem::_setIsIncomplete(bool isIncomplete)
{
    // An item starts out incomplete, so the first call that announces anything is the one that
    // passes false.
    if (_isIncomplete != isIncomplete) {
        _isIncomplete = isIncomplete;
        emit isIncompleteChanged();
    }
}

namespace {

constexpr const char *presetsSubGroup = "_presets";

} // namespace

void ComplexMissionItem::applyPreviousAltitude(int altitudeFrame, double altitude)
{
    Q_UNUSED(altitudeFrame);
    Q_UNUSED(altitude);
}

void ComplexMissionItem::writeKMLVisuals(PlanKmlDocument &document) const
{
    Q_UNUSED(document);
}

void ComplexMissionItem::_segmentTerrainCollisionChanged(bool terrainCollision)
{
    // The count is right only because a leg reports changes of its state and never repeats one.
    // With two legs in collision it is 2; when one clears it drops to 1 and the signal still
    // carries true.
    _terrainCollisionSegmentCount += terrainCollision ? 1 : -1;
    emit patternTerrainCollisionChanged(_terrainCollisionSegmentCount != 0);
}

void ComplexMissionItem::_appendFlightPathSegment(FlightPathSegment::SegmentType type, const QGeoCoordinate &coord1, double amslAlt1,
                                                  const QGeoCoordinate &coord2, double amslAlt2)
{
    // Terrain is asked for in the plan view only, as for the mission's own legs.
    auto *segment = new FlightPathSegment(type, coord1, amslAlt1, coord2, amslAlt2, !flyView(), &_flightPathSegments);
    (void) connect(segment, &FlightPathSegment::terrainCollisionChanged, this, &ComplexMissionItem::_segmentTerrainCollisionChanged);
    // The list is also the leg's parent. A new leg has no terrain heights and so no collision,
    // which lets the count start from zero for it.
    _flightPathSegments.append(segment);
}

void ComplexMissionItem::_scheduleFlightPathSegmentsRebuild()
{
    if (_flightPathSegmentsRebuildPending) {
        return;
    }
    _flightPathSegmentsRebuildPending = true;
    QMetaObject::invokeMethod(this, [this]() {
        // Lowered before the rebuild runs, so that a change made during the rebuild can ask for
        // another one.
        _flightPathSegmentsRebuildPending = false;
        _rebuildFlightPathSegments();
    }, Qt::QueuedConnection);
}

void ComplexMissionItem::_clearFlightPathSegments()
{
    // The legs are cut off first, so that none of them can still change the count that is reset
    // below.
    for (int i = 0; i < _flightPathSegments.count(); ++i) {
        (void) disconnect(_flightPathSegments.value<FlightPathSegment *>(i), nullptr, this, nullptr);
    }
    _flightPathSegments.clearAndDeleteContents();
    if (_terrainCollisionSegmentCount != 0) {
        _terrainCollisionSegmentCount = 0;
        emit patternTerrainCollisionChanged(false);
    }
}

QStringList ComplexMissionItem::presetNames() const
{
    const QString group = presetsGroupName();
    if (group.isEmpty()) {
        return {};
    }
    QSettings settings;
    settings.beginGroup(group);
    settings.beginGroup(QLatin1String(presetsSubGroup));
    return settings.childKeys();
}

void ComplexMissionItem::loadPreset(const QString &name)
{
    Q_UNUSED(name);
    MOX::showAppMessage(tr("This Pattern does not support Presets."));
}

void ComplexMissionItem::savePreset(const QString &name)
{
    Q_UNUSED(name);
    MOX::showAppMessage(tr("This Pattern does not support Presets."));
}

QString ComplexMissionItem::presetNameError(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return tr("Preset name cannot be blank.");
    }
    // QSettings takes a slash as a group separator: "a/b" would be stored as key "b" in a subgroup
    // "a" and be missing from presetNames(), which lists direct keys only.
    if (trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\'))) {
        return tr("Preset name cannot include the \"/\" character.");
    }
    return QString();
}

void ComplexMissionItem::deletePreset(const QString &name)
{
    MOXOptions *options = MOXCorePlugin::instance() ? MOXCorePlugin::instance()->options() : nullptr;
    if (options && options->surveyBuiltInPresetNames().contains(name)) {
        MOX::showAppMessage(tr("'%1' is a built-in preset which cannot be deleted.").arg(name));
        return;
    }
    // The name check is essential here: QSettings::remove() with an empty key removes everything
    // in the current group, which would be all presets of the pattern.
    if (presetNameError(name).isEmpty() && !presetsGroupName().isEmpty()) {
        QSettings settings;
        settings.beginGroup(presetsGroupName());
        settings.beginGroup(QLatin1String(presetsSubGroup));
        settings.remove(name.trimmed());
    }
    emit presetNamesChanged();
}

bool ComplexMissionItem::_savePresetJson(const QString &name, const QJsonObject &presetObject, QString &errorString)
{
    errorString = presetNameError(name);
    if (!errorString.isEmpty()) {
        return false;
    }
    QSettings settings;
    settings.beginGroup(presetsGroupName());
    settings.beginGroup(QLatin1String(presetsSubGroup));
    // An existing preset of the same name is overwritten. The name is trimmed here, on loading and
    // on deleting, so " A " and "A" are one preset.
    settings.setValue(name.trimmed(), QCborMap::fromJsonObject(presetObject).toVariantMap());
    emit presetNamesChanged();
    return true;
}

QJsonObject ComplexMissionItem::_loadPresetJson(const QString &name) const
{
    if (!presetNameError(name).isEmpty()) {
        return QJsonObject();
    }
    QSettings settings;
    settings.beginGroup(presetsGroupName());
    settings.beginGroup(QLatin1String(presetsSubGroup));
    // A name that was never stored gives an invalid QVariant, then an empty map, and so an empty
    // object.
    return QCborMap::fromVariantMap(settings.value(name.trimmed()).toMap()).toJsonObject();
}
