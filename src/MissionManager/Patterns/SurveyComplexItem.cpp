/*
 * Lays out a polygon's camera passes as geographic transects, and saves and loads the settings
 * behind them. A changed setting, entry corner or polygon leads to _rebuildTransects in the base
 * class, which calls back into _rebuildTransectsPhase1; that runs one layout pass, or two with
 * refly, and fills the shared _transects list. A pass works in flat metres, clips grid lines to
 * the area, converts back, then orders and turns the lines. Loading a plan holds rebuilds off
 * through _suspendRebuild, so that the stored mission items survive until they have been compared
 * with the stored path.
 */
#include "SurveyComplexItem.h"

#include "PatternFileReader.h"

#include "AppSettings.h"
#include "JsonParsing.h"
#include "MOXAppMessage.h"
#include "MOXGeo.h"
#include "MOXMAVLink.h"
#include "MissionItem.h"
#include "PatternGeometry.h"
#include "SettingsFact.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(SurveyComplexItemLog, "Plan.SurveyComplexItem")

namespace SurveyComplexItemDetail {

// The map is built from the JSON resource on the first call and is not deleted, so the returned
// reference stays good until the process ends.
const FactMetaData::NameToMetaDataMap &surveyMetaData()
{
    static const auto *map =
        new FactMetaData::NameToMetaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/Survey.SettingsGroup.json"), nullptr));
    return *map;
}

using Fragment = QLineF;
using Line = QList<Fragment>;

// Counts pieces, not grid lines: two lines, one of them cut in two by a gap, give 3. The
// maxTransects limit for split surveys is checked against this number.
int fragmentCount(const QList<Line> &lines)
{
    int count = 0;
    for (const Line &line : lines) {
        count += int(line.count());
    }
    return count;
}

/// The inside pieces of each line; with join the pieces of a line become one from the first
/// piece's start to the last piece's end. Lines outside the polygon are left out.
QList<Line> clipLines(const QList<QLineF> &lines, const QList<QPointF> &closedRing, bool join)
{
    const QList<QList<QLineF>> clipped = MOXGeo::_polygonHelper(lines, closedRing);
    QList<Line> result;
    for (const QList<QLineF> &pieces : clipped) {
        if (pieces.isEmpty()) {
            continue;
        }
        // With join, pieces 0 to 40 and 60 to 100 on one line become a single piece from 0 to 100,
        // so the pass also flies over the gap from 40 to 60.
        if (join && (pieces.count() > 1)) {
            result.append(Line{QLineF(pieces.first().p1(), pieces.last().p2())});
        } else {
            result.append(pieces);
        }
    }
    return result;
}

// One straight flight as geographic end points. The direction from start to end is the direction
// flown, so turning a pass round means swapping the two.
struct GeoFragment
{
    QGeoCoordinate start;
    QGeoCoordinate end;
};
using GeoLine = QList<GeoFragment>;

// Both steps are needed: with A to B followed by C to D, reversing the list alone gives C to D, A
// to B. The swap then makes it D to C, B to A, which is the same path flown backwards.
void reverseLine(GeoLine &line)
{
    std::reverse(line.begin(), line.end());
    for (GeoFragment &fragment : line) {
        std::swap(fragment.start, fragment.end);
    }
}

} // namespace SurveyComplexItemDetail

using namespace SurveyComplexItemDetail;

// Creates the three settings before connecting them, as a rebuild reads them. The base constructor
// has already connected the camera distance and the polygon path to _rebuildTransects, so the
// calls below that change those can start a rebuild. The item ends clean, whatever its own setup
// changed.
SurveyComplexItem::SurveyComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile)
    : TransectStyleComplexItem(masterController, flyView, QString::fromLatin1(settingsGroup))
{
    const auto &map = surveyMetaData();
    const QString group = QString::fromLatin1(settingsGroup);
    _gridAngleFact = CameraSpec::makeSettingsFact(map, group, QStringLiteral("GridAngle"), this);
    _flyAlternateTransectsFact = CameraSpec::makeSettingsFact(map, group, QStringLiteral("FlyAlternateTransects"), this);
    _splitConcavePolygonsFact = CameraSpec::makeSettingsFact(map, group, QStringLiteral("SplitConcavePolygons"), this);
    _editorQml = QStringLiteral("qrc:/qml/Aerivon/PlanView/SurveyItemEditor.qml");

    // Flying alternate lines is switched off for a vehicle that is neither fixed wing nor VTOL.
    // With no vehicle the stored setting is left as it is.
    if (const Vehicle *vehicle = controllerVehicle()) {
        const int vehicleClass = MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType()));
        if ((vehicleClass != MOXMAVLink::VehicleClassFixedWing) && (vehicleClass != MOXMAVLink::VehicleClassVTOL)) {
            _flyAlternateTransectsFact->setRawValue(false);
        }
    }
    // The default altitude replaces the distance for a manual camera or when valueSetIsDistance is
    // off. A known camera with that flag set keeps its distance.
    if (_cameraCalc.isManualCamera() || !_cameraCalc.valueSetIsDistance()->rawValue().toBool()) {
        if (SettingsManager *settings = SettingsManager::instance(); settings && settings->appSettings()) {
            _cameraCalc.distanceToSurface()->setRawValue(settings->appSettings()->defaultMissionItemAltitude()->rawValue());
        }
    }

    // Raw changes mark the item dirty and value changes start the rebuild. Connecting after the
    // setup above keeps those first writes from reaching these slots.
    for (Fact *fact : {_gridAngleFact, _flyAlternateTransectsFact, _splitConcavePolygonsFact}) {
        (void) connect(fact, &Fact::rawValueChanged, this, &SurveyComplexItem::_setDirty);
        (void) connect(fact, &Fact::valueChanged, this, &SurveyComplexItem::_rebuildTransects);
    }
    (void) connect(this, &SurveyComplexItem::refly90DegreesChanged, this, &SurveyComplexItem::_setDirty);
    (void) connect(this, &SurveyComplexItem::refly90DegreesChanged, this, &SurveyComplexItem::_rebuildTransects);
    (void) connect(&_surveyAreaPolygon, &MOXMapPolygon::isValidChanged, this, &SurveyComplexItem::_updateWizardMode);
    (void) connect(&_surveyAreaPolygon, &MOXMapPolygon::traceModeChanged, this, &SurveyComplexItem::_updateWizardMode);

    if (!kmlOrShpFile.isEmpty()) {
        (void) _surveyAreaPolygon.loadKMLOrSHPFile(kmlOrShpFile);
        _surveyAreaPolygon.setDirty(false);
    }
    setDirty(false);
}

// Moves the area by shifting each vertex by the distance and bearing the centre has to travel.
// Does nothing if either centre is invalid. The path is set once at the end rather than vertex by
// vertex, so that no grid is laid out for a half-moved outline.
void SurveyComplexItem::setCenterCoordinate(const QGeoCoordinate &coordinate)
{
    const QGeoCoordinate oldCenter = _surveyAreaPolygon.center();
    if (!coordinate.isValid() || !oldCenter.isValid()) {
        return;
    }
    const double distance = oldCenter.distanceTo(coordinate);
    const double azimuth = oldCenter.azimuthTo(coordinate);
    QList<QGeoCoordinate> moved;
    for (const QGeoCoordinate &vertex : _surveyAreaPolygon.coordinateList()) {
        moved.append(vertex.atDistanceAndAzimuth(distance, azimuth));
    }
    _surveyAreaPolygon.setPath(moved);
}

// Steps through the entry locations 0, 1, 2, 3 and back to 0. The value is not a Fact, so no
// connection picks the change up: the rebuild and the dirty mark have to be requested here.
void SurveyComplexItem::rotateEntryPoint()
{
    _entryLocation = (_entryLocation >= 3) ? 0 : (_entryLocation + 1);
    emit entryLocationChanged();
    _rebuildTransects();
    setDirty(true);
}

// Only leaves wizard mode, never enters it. It is connected to both the validity and the trace
// mode signals, because either condition can be the last one to be met.
void SurveyComplexItem::_updateWizardMode()
{
    if (_surveyAreaPolygon.isValid() && !_surveyAreaPolygon.traceMode() && wizardMode()) {
        setWizardMode(false);
    }
}

double SurveyComplexItem::additionalTimeDelay() const
{
    if (!_hoverAndCaptureEnabled()) {
        return 0;
    }
    int points = 0;
    for (const QList<TransectCoordInfo> &transect : _transects) {
        points += int(transect.count());
    }
    return hoverHoldSeconds * points;
}

// Metres per photo over metres per second: 20 m at 5 m/s gives 4 s. A speed of 0 gives 0 instead
// of a division by zero.
double SurveyComplexItem::timeBetweenShots()
{
    return (_vehicleSpeed == 0) ? 0 : (_triggerDistance() / _vehicleSpeed);
}

// Only the altitude frame is taken over; the altitude itself is ignored.
void SurveyComplexItem::applyPreviousAltitude(int altitudeFrame, double altitude)
{
    Q_UNUSED(altitude);
    _cameraCalc.setDistanceMode(altitudeFrame);
}

// Called by _rebuildTransects after it has emptied _transects. Loaded mission items are dropped,
// since appendMissionItems would otherwise prefer them to the new layout, and the old error is
// cleared so that a corrected polygon can be saved again. The refly pass must run second because
// it starts from where the first one ended; it is skipped after an error, as the same input would
// fail again.
void SurveyComplexItem::_rebuildTransectsPhase1()
{
    if (_suspendRebuild) {
        return;
    }
    _clearLoadedMissionItems();
    _setPatternError(QString());
    _rebuildTransectsPass(false);
    if (refly90Degrees()->rawValue().toBool() && _patternError.isEmpty()) {
        _rebuildTransectsPass(true);
    }
}

// Appends one pass to _transects, or returns without appending when the input cannot be used. The
// steps depend on their order: project to a flat plane, check, settle the spacing, clip, convert
// back, order and turn the lines, then add hover points and turnarounds.
void SurveyComplexItem::_rebuildTransectsPass(bool refly)
{
    if (_surveyAreaPolygon.count() < 3) {
        return;
    }

    const QList<QGeoCoordinate> vertices = _surveyAreaPolygon.coordinateList();
    // The first vertex is the origin of the local plane. The same origin has to be used for the
    // conversion back further down.
    const QGeoCoordinate origin = vertices.first();
    QList<QPointF> ring;
    ring.reserve(vertices.count() + 1);
    for (const QGeoCoordinate &vertex : vertices) {
        double north = 0;
        double east = 0;
        double down = 0;
        MOXGeo::convertGeoToNed(vertex, origin, north, east, down);
        // East becomes x and north becomes y; the conversion back reads them the same way.
        ring.append(QPointF(east, north));
    }
    // The ring is checked while it is still open. The closing copy of the first vertex is added
    // afterwards, for the clipping.
    if (const QString problem = PatternGeometry::ringProblem(ring); !problem.isEmpty()) {
        _setPatternError(problem);
        return;
    }
    ring.append(ring.first());

    double spacing = _cameraCalc.adjustedFootprintSide()->rawValue().toDouble();
    const double trigger = _triggerDistance();
    // The finite test is needed beside the sign test: NaN < 0 is false, so a NaN would pass the
    // second test alone.
    if (!std::isfinite(spacing) || (spacing < 0)) {
        _setPatternError(tr("The transect spacing must be zero or more."));
        return;
    }
    if (!std::isfinite(trigger) || (trigger < 0)) {
        _setPatternError(tr("The trigger distance must be zero or more."));
        return;
    }

    // A line has the same direction after half a turn, so the angle is folded into -90 to 90: 120
    // becomes -60 and -100 becomes 80. The refly pass then adds a right angle, so 120 ends up as
    // 30. At most one half turn is applied, which covers input from -270 to 270.
    double angle = _gridAngleFact->rawValue().toDouble();
    if (angle > 90.0) {
        angle -= 180.0;
    } else if (angle < -90.0) {
        angle += 180.0;
    }
    if (refly) {
        angle += 90.0;
    }

    double minX = ring.first().x();
    double maxX = minX;
    double minY = ring.first().y();
    double maxY = minY;
    for (const QPointF &p : std::as_const(ring)) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const double diagonal = std::hypot(maxX - minX, maxY - minY);
    // Written as a negated comparison so that NaN stops here too, not just a box without size.
    if (!(1.5 * diagonal > 0)) {
        qCWarning(SurveyComplexItemLog) << "Degenerate polygon bounding rect (all vertices coincident or collinear), aborting transect rebuild";
        return;
    }
    // A spacing of 0 is accepted and only logged. A very small one is widened: a diagonal of 5000
    // m with at most 1000 transects needs 5 m, so a spacing of 2 m becomes 5 m.
    if (!(spacing > 0)) {
        qCWarning(SurveyComplexItemLog) << "Grid spacing" << spacing << "is invalid, falling back to single center transect";
    } else if (spacing < diagonal / maxTransects) {
        qCWarning(SurveyComplexItemLog) << "Transect spacing" << spacing << "raised to" << (diagonal / maxTransects) << "to limit transect count to"
                                        << maxTransects;
        spacing = diagonal / maxTransects;
    }

    const bool split = _splitConcavePolygonsFact->rawValue().toBool();
    QList<QLineF> lines = PatternGeometry::gridLines(ring, angle, spacing);
    QList<Line> clipped = clipLines(lines, ring, !split);

    // Splitting can give more pieces than lines, so the limit is checked again on pieces. Each
    // round widens the spacing by the overshoot plus one percent: 1500 pieces at 10 m lead to 10 *
    // 1.5 * 1.01 = 15.15 m. The count need not fall in exact proportion, hence the repeated tries,
    // up to maxSplitRegenerations.
    if (split && (spacing > 0)) {
        const double originalSpacing = spacing;
        for (int regeneration = 0; (regeneration < maxSplitRegenerations) && (fragmentCount(clipped) > maxTransects); regeneration++) {
            spacing *= (double(fragmentCount(clipped)) / maxTransects) * 1.01;
            lines = PatternGeometry::gridLines(ring, angle, spacing);
            clipped = clipLines(lines, ring, false);
        }
        // Logged only if widening brought the count within the limit; the other outcome has its
        // own message below.
        if ((spacing != originalSpacing) && (fragmentCount(clipped) <= maxTransects)) {
            qCWarning(SurveyComplexItemLog) << "Transect spacing" << originalSpacing << "raised to" << spacing << "to limit split transect count to"
                                            << maxTransects;
        }
    }
    if (fragmentCount(clipped) < 2 && !lines.isEmpty()) {
        // A thin area gets one transect through its middle.
        const QLineF first = lines.first();
        const QPointF center((minX + maxX) / 2, (minY + maxY) / 2);
        const QPointF shift = center - first.center();
        lines = {first.translated(shift)};
        clipped = clipLines(lines, ring, !split);
    }
    // Last resort when widening was not enough: joining leaves at most one piece per grid line.
    if (fragmentCount(clipped) > maxTransects) {
        qCWarning(SurveyComplexItemLog) << "Unable to limit split transect count to" << maxTransects << "joining fragments instead";
        clipped = clipLines(lines, ring, true);
    }

    QList<GeoLine> geoLines;
    geoLines.reserve(clipped.count());
    for (const Line &line : std::as_const(clipped)) {
        GeoLine geoLine;
        for (const Fragment &fragment : line) {
            GeoFragment geoFragment;
            MOXGeo::convertNedToGeo(fragment.p1().y(), fragment.p1().x(), 0, origin, geoFragment.start);
            MOXGeo::convertNedToGeo(fragment.p2().y(), fragment.p2().x(), 0, origin, geoFragment.end);
            geoFragment.start.setAltitude(qQNaN());
            geoFragment.end.setAltitude(qQNaN());
            geoLine.append(geoFragment);
        }
        geoLines.append(geoLine);
    }
    if (geoLines.isEmpty()) {
        return;
    }

    // The entry location combines two independent choices: 2 and 3 fly the lines from their other
    // end, 1 and 3 begin with the last line. So 3 starts at the corner diagonally opposite 0.
    if ((_entryLocation == 2) || (_entryLocation == 3)) {
        for (GeoLine &line : geoLines) {
            reverseLine(line);
        }
    }
    if ((_entryLocation == 1) || (_entryLocation == 3)) {
        std::reverse(geoLines.begin(), geoLines.end());
    }
    // The second pass starts at whichever of its four corners is nearest to the last point of the
    // first pass, turnaround included. Choices 0 to 3 stand for a, b, c and d: 2 and 3 begin with
    // the last line, 1 and 3 begin at a line's end. The strict comparison keeps the earlier corner
    // on a tie.
    if (refly) {
        if (_transects.isEmpty() || _transects.last().isEmpty()) {
            return;
        }
        const QGeoCoordinate end = _transects.last().last().coord;
        const QGeoCoordinate a = geoLines.first().first().start;
        const QGeoCoordinate b = geoLines.first().last().end;
        const QGeoCoordinate c = geoLines.last().first().start;
        const QGeoCoordinate d = geoLines.last().last().end;
        int choice = 0;
        double best = a.distanceTo(end);
        const QGeoCoordinate candidates[] = {b, c, d};
        for (int i = 0; i < 3; i++) {
            const double distance = candidates[i].distanceTo(end);
            if (distance < best) {
                best = distance;
                choice = i + 1;
            }
        }
        if ((choice == 2) || (choice == 3)) {
            std::reverse(geoLines.begin(), geoLines.end());
        }
        if ((choice == 1) || (choice == 3)) {
            for (GeoLine &line : geoLines) {
                reverseLine(line);
            }
        }
    }
    if (_flyAlternateTransectsFact->rawValue().toBool()) {
        QList<GeoLine> alternate;
        for (qsizetype i = 0; i < geoLines.count(); i += 2) {
            alternate.append(geoLines.at(i));
        }
        for (qsizetype i = ((geoLines.count() % 2) == 0) ? (geoLines.count() - 1) : (geoLines.count() - 2); i > 0; i -= 2) {
            alternate.append(geoLines.at(i));
        }
        geoLines = alternate;
    }
    // Turning round each second line makes the zigzag. It has to come after the reordering, since
    // a line's direction depends on its place in the flight.
    for (qsizetype i = 1; i < geoLines.count(); i += 2) {
        reverseLine(geoLines[i]);
    }

    const double turnaround = _turnAroundDistance();
    const bool hover = _hoverAndCaptureEnabled();
    // Each fragment becomes a transect with its own entry and exit, so that photos can stop over
    // the gap to the next fragment.
    for (const GeoLine &line : std::as_const(geoLines)) {
        for (qsizetype f = 0; f < line.count(); f++) {
            const GeoFragment &fragment = line.at(f);
            QList<TransectCoordInfo> transect;
            const double length = fragment.start.distanceTo(fragment.end);
            const double azimuth = fragment.start.azimuthTo(fragment.end);
            transect.append({fragment.start, TransectCoordRole::TransectEntry});
            // Hover points lie at whole multiples of the trigger distance from the entry: 100 m at
            // 30 m gives points at 30, 60 and 90. Entry and exit take photos of their own, so a
            // piece no longer than the trigger distance gets no points between them.
            if ((trigger != 0) && hover && (length > trigger)) {
                const int count = int(std::floor(length / trigger));
                for (int n = 1; n <= count; n++) {
                    QGeoCoordinate point = fragment.start.atDistanceAndAzimuth(n * trigger, azimuth);
                    point.setAltitude(qQNaN());
                    transect.append({point, TransectCoordRole::HoverCapture});
                }
            }
            transect.append({fragment.end, TransectCoordRole::TransectExit});
            if (turnaround > 0) {
                // Turnarounds belong to the outer ends of a whole line, not to the gaps between
                // its fragments. The negative distance moves a point backwards along the bearing:
                // out of the area before the start, and past the end where the bearing runs from
                // end to start.
                if (f == 0) {
                    QGeoCoordinate before = fragment.start.atDistanceAndAzimuth(-turnaround, azimuth);
                    before.setAltitude(qQNaN());
                    transect.prepend({before, TransectCoordRole::Turnaround});
                }
                if (f == line.count() - 1) {
                    QGeoCoordinate after = fragment.end.atDistanceAndAzimuth(-turnaround, fragment.end.azimuthTo(fragment.start));
                    after.setAltitude(qQNaN());
                    transect.append({after, TransectCoordRole::Turnaround});
                }
            }
            _transects.append(transect);
        }
    }
}

// Picks the estimate by what is available: the total path length when the camera also runs in
// turnarounds, otherwise the loaded mission items if there are any, otherwise the transects. The
// first reads _complexDistance, so _recalcComplexDistance must have run before; 1010 m at 25 m
// gives 40.4, counted as 41.
void SurveyComplexItem::_recalcCameraShots()
{
    const double trigger = _triggerDistance();
    if (!(trigger > 0)) {
        _setCameraShots(0);
        return;
    }
    if (cameraTriggerInTurnAround()->rawValue().toBool()) {
        _setCameraShots(int(std::ceil(_complexDistance / trigger)));
        return;
    }
    const bool hover = _hoverAndCaptureEnabled();
    int shots = 0;
    if (!_loadedMissionItems.isEmpty()) {
        if (hover) {
            for (const MissionItem *item : std::as_const(_loadedMissionItems)) {
                shots += (item->command() == 2000) ? 1 : 0;
            }
        } else {
            bool triggering = false;
            QGeoCoordinate start;
            QGeoCoordinate end;
            for (const MissionItem *item : std::as_const(_loadedMissionItems)) {
                // Until triggering starts, each position overwrites the one before, so start ends
                // up as the last point ahead of the trigger command; a turnaround before the entry
                // drops out that way. While triggering, end does the same. The stop command closes
                // the run and resets both points, so that nothing of it leaks into the next run.
                if (item->command() == 16) {
                    (triggering ? end : start) = QGeoCoordinate(item->param5(), item->param6());
                } else if (item->command() == 206) {
                    if (item->param1() > 0) {
                        triggering = true;
                    } else {
                        if (start.isValid() && end.isValid()) {
                            shots += int(std::ceil(start.distanceTo(end) / trigger)) + 1;
                        }
                        triggering = false;
                        start = QGeoCoordinate();
                        end = QGeoCoordinate();
                    }
                }
            }
        }
    } else {
        for (const QList<TransectCoordInfo> &transect : std::as_const(_transects)) {
            if (hover) {
                for (const TransectCoordInfo &info : transect) {
                    shots += ((info.role == TransectCoordRole::TransectEntry) || (info.role == TransectCoordRole::TransectExit)
                              || (info.role == TransectCoordRole::HoverCapture))
                                 ? 1
                                 : 0;
                }
            } else {
                QGeoCoordinate entry;
                QGeoCoordinate exit;
                for (const TransectCoordInfo &info : transect) {
                    if (info.role == TransectCoordRole::TransectEntry) {
                        entry = info.coord;
                    } else if (info.role == TransectCoordRole::TransectExit) {
                        exit = info.coord;
                    }
                }
                if (entry.isValid() && exit.isValid()) {
                    // The extra photo accounts for both ends being taken: 100 m at 30 m is
                    // ceil(3.33) + 1 = 5.
                    shots += int(std::ceil(entry.distanceTo(exit) / trigger)) + 1;
                }
            }
        }
    }
    _setCameraShots(shots);
}

// The base part writes the shared settings and the mission items into a sub-object; the survey's
// own keys and the polygon go beside it at the top level. Plan files and presets use the same
// object. The version written here must stay in step with the 5 that loadPreset passes on.
QJsonObject SurveyComplexItem::_saveItemObject()
{
    QJsonObject object;
    _save(object);
    object[QStringLiteral("version")] = 5;
    object[QStringLiteral("type")] = QStringLiteral("ComplexItem");
    object[QStringLiteral("complexItemType")] = QString::fromLatin1(jsonComplexItemTypeValue);
    object[QStringLiteral("angle")] = _gridAngleFact->rawValue().toDouble();
    object[QStringLiteral("flyAlternateTransects")] = _flyAlternateTransectsFact->rawValue().toBool();
    object[QStringLiteral("splitConcavePolygons")] = _splitConcavePolygonsFact->rawValue().toBool();
    object[QStringLiteral("entryLocation")] = _entryLocation;
    _surveyAreaPolygon.saveToJson(object);
    return object;
}

void SurveyComplexItem::save(QJsonArray &missionItems)
{
    missionItems.append(_saveItemObject());
}

void SurveyComplexItem::savePreset(const QString &name)
{
    QString errorString;
    if (!_savePresetJson(name, _saveItemObject(), errorString)) {
        MOX::showAppMessage(errorString);
    }
}

// A preset changes settings only: area, mission items and sequence number are not taken from it,
// so the 0 passed here is not used. The rebuild at the end is needed although changed facts can
// start their own, because the entry location is not a fact.
void SurveyComplexItem::loadPreset(const QString &name)
{
    QString errorString;
    if (!_loadV4V5(_loadPresetJson(name), 0, errorString, 5, true /* forPresets */)) {
        MOX::showAppMessage(tr("Internal Error: Preset load failed. Name: %1 Error: %2").arg(name, errorString));
    }
    _rebuildTransects();
}

// Version 4 and later bring their mission items with them, and these are kept if they follow the
// stored path. Lower versions go through _loadV3, which applies settings and area only, so the
// transects are laid out anew. Both loaders read the data completely before they change a member,
// so a failed read leaves the item as it was.
bool SurveyComplexItem::load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    int version = 0;
    if (!PatternFileReader::readSurveyVersion(complexObject, version, errorString)) {
        return false;
    }
    if (version >= 4) {
        if (!_loadV4V5(complexObject, sequenceNumber, errorString, version, false)) {
            return false;
        }
        if (!_loadedMissionItemsMatchPattern()) {
            // The map must show what is flown: a stored item list that does not follow the stored
            // pattern is rebuilt from the pattern's area and settings.
            MOX::showAppMessage(tr("Survey: the stored mission items did not follow the survey's transects; they were rebuilt from the survey area."));
            _rebuildTransects();
            return true;
        }
        // No rebuild ran on this path, so the length has to be summed from the stored points here.
        // A stored shot count is kept; 0 means it is worked out from the loaded items.
        _recalcComplexDistance();
        if (_cameraShots == 0) {
            _recalcCameraShots();
        }
        return true;
    }
    if (!_loadV3(complexObject, sequenceNumber, errorString)) {
        return false;
    }
    _rebuildTransects();
    return true;
}

bool SurveyComplexItem::_loadV4V5(const QJsonObject &complexObject, int sequenceNumber, QString &errorString, int version, bool forPresets)
{
    PatternFileReader::SurveyData data;
    if (!PatternFileReader::readSurvey(complexObject, version, forPresets, data, errorString)) {
        return false;
    }
    // For a plan file, rebuilds are held off while the members change: the setters below can
    // signal _rebuildTransects, whose first phase throws away loaded mission items. The flag has
    // to be cleared before returning, as load may rebuild right after. Presets apply no mission
    // items, so they leave rebuilds on.
    _suspendRebuild = !forPresets;
    if (!forPresets) {
        setSequenceNumber(sequenceNumber);
        // The area's vertices were checked with the rest; the polygon reads them itself.
        (void) _surveyAreaPolygon.loadFromJson(complexObject, true, errorString);
    }
    _applyTransectStyle(data.transect, forPresets);
    _gridAngleFact->setRawValue(data.angle);
    _flyAlternateTransectsFact->setRawValue(data.flyAlternateTransects);
    _splitConcavePolygonsFact->setRawValue(data.splitConcavePolygons);
    _entryLocation = data.entryLocation;
    emit entryLocationChanged();
    _suspendRebuild = false;
    return true;
}

bool SurveyComplexItem::_loadV3(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    PatternFileReader::SurveyV3Data data;
    if (!PatternFileReader::readSurveyV3(complexObject, data, errorString)) {
        return false;
    }

    // Held off so that the one rebuild started by load sees the complete set, instead of setters
    // starting their own with half the values.
    _suspendRebuild = true;
    setSequenceNumber(sequenceNumber);
    hoverAndCapture()->setRawValue(data.hoverAndCapture);
    refly90Degrees()->setRawValue(data.refly90Degrees);
    cameraTriggerInTurnAround()->setRawValue(data.cameraTriggerInTurnaround);
    // Splitting is forced off instead of staying at the present setting, so the lines of such a
    // survey are joined across gaps.
    _splitConcavePolygonsFact->setRawValue(false);
    _cameraCalc.valueSetIsDistance()->setRawValue(data.fixedValueIsAltitude);
    _cameraCalc.setDistanceMode(data.relativeAltitude ? MOXAltitudeFrame::AltitudeFrameRelative : MOXAltitudeFrame::AltitudeFrameAbsolute);
    _gridAngleFact->setRawValue(data.angle);
    turnAroundDistance()->setRawValue(data.turnAroundDistance);
    _entryLocation = data.entryLocation;
    emit entryLocationChanged();
    _cameraCalc.distanceToSurface()->setRawValue(data.altitude);
    _cameraCalc.adjustedFootprintSide()->setRawValue(data.spacing);
    _cameraCalc.adjustedFootprintFrontal()->setRawValue(data.cameraTriggerDistance);

    // A manual grid needs no more than the values set above. For a real camera, recalculation is
    // disabled while its fields are written, so that nothing is derived from a mix of old and new
    // values; it must be enabled again afterwards.
    if (data.manualGrid) {
        _cameraCalc.setCameraBrand(CameraCalc::xlatManualCameraName());
    } else {
        _cameraCalc.setDisableRecalc(true);
        _cameraCalc.landscape()->setRawValue(data.landscape);
        _cameraCalc.frontalOverlap()->setRawValue(data.frontalOverlap);
        _cameraCalc.sideOverlap()->setRawValue(data.sideOverlap);
        _cameraCalc.sensorWidth()->setRawValue(data.sensorWidth);
        _cameraCalc.sensorHeight()->setRawValue(data.sensorHeight);
        _cameraCalc.focalLength()->setRawValue(data.focalLength);
        _cameraCalc.imageWidth()->setRawValue(data.imageWidth);
        _cameraCalc.imageHeight()->setRawValue(data.imageHeight);
        _cameraCalc.minTriggerInterval()->setRawValue(data.minTriggerInterval);
        _cameraCalc.imageDensity()->setRawValue(data.groundResolution);
        _cameraCalc.fixedOrientation()->setRawValue(false);
        // The stored name is mapped to a valid one first. The fact and the brand and model are
        // then both set from that result, so they agree.
        const QString name = _cameraCalc.validCameraName(data.cameraName);
        _cameraCalc.cameraName()->setRawValue(name);
        _cameraCalc.setBrandModelFromCameraName(name);
        _cameraCalc.setDisableRecalc(false);
    }
    (void) _surveyAreaPolygon.loadFromJson(complexObject, true, errorString);
    _suspendRebuild = false;
    return true;
}
