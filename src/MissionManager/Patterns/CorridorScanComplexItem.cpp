/*
 * Turns a polyline, a width and the camera footprint into a corridor's outline, its transects, a
 * photo count and plan JSON. Path and width changes run _rebuildCorridorPolygon, which refreshes
 * the drawn rings and the survey polygon, while _rebuildTransectsPhase1 offsets the path into
 * _transects and arranges them for the chosen entry point. Plans and presets share _saveItemObject
 * and _loadWorker; during a plan load _suspendRebuild holds transect building back so that stored
 * mission items survive. _transectsFailed and _patternError, both updated in the transect pass,
 * make readyForSaveState refuse a save.
 */
#include "CorridorScanComplexItem.h"

#include "PatternFileReader.h"

#include "AppSettings.h"
#include "JsonParsing.h"
#include "MOXAppMessage.h"
#include "MOXGeo.h"
#include "MissionItem.h"
#include "SettingsFact.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(CorridorScanComplexItemLog, "Plan.CorridorScanComplexItem")

namespace CorridorScanComplexItemDetail {

const FactMetaData::NameToMetaDataMap &corridorMetaData()
{
    static const auto *map =
        new FactMetaData::NameToMetaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/CorridorScan.SettingsGroup.json"), nullptr));
    return *map;
}

// Flips the flying direction of one transect. The entry and exit roles are swapped as well as the
// points, so the entry still comes before the exit in flying order; turnaround and interior points
// keep their roles. For example, entry A, interior B, exit C becomes entry C, interior B, exit A.
void reverseTransect(QList<TransectCoordInfo> &transect)
{
    std::reverse(transect.begin(), transect.end());
    for (TransectCoordInfo &info : transect) {
        if (info.role == TransectCoordRole::TransectEntry) {
            info.role = TransectCoordRole::TransectExit;
        } else if (info.role == TransectCoordRole::TransectExit) {
            info.role = TransectCoordRole::TransectEntry;
        }
    }
}

QGeoCoordinate fromLocal(const QPointF &point, const QGeoCoordinate &origin)
{
    QGeoCoordinate coordinate;
    // Local points hold east in x and north in y, while the conversion takes north first, hence y
    // before x.
    MOXGeo::convertNedToGeo(point.y(), point.x(), 0, origin, coordinate);
    coordinate.setAltitude(qQNaN());
    // Building the result from latitude and longitude alone gives a 2D coordinate with no
    // altitude.
    return QGeoCoordinate(coordinate.latitude(), coordinate.longitude());
}

} // namespace CorridorScanComplexItemDetail

using namespace CorridorScanComplexItemDetail;

CorridorScanComplexItem::CorridorScanComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile)
    : TransectStyleComplexItem(masterController, flyView, QString::fromLatin1(settingsGroup))
{
    _corridorWidthFact = CameraSpec::makeSettingsFact(corridorMetaData(), QString::fromLatin1(settingsGroup), QStringLiteral("CorridorWidth"), this);
    _editorQml = QStringLiteral("qrc:/qml/Aerivon/PlanView/CorridorScanEditor.qml");

    // The distance to the surface starts from the application's default altitude for a manual
    // camera, or when distance is not the value being set. In the remaining case the distance
    // already held by the camera calculation stays.
    if (_cameraCalc.isManualCamera() || !_cameraCalc.valueSetIsDistance()->rawValue().toBool()) {
        if (SettingsManager *settings = SettingsManager::instance(); settings && settings->appSettings()) {
            _cameraCalc.distanceToSurface()->setRawValue(settings->appSettings()->defaultMissionItemAltitude()->rawValue());
        }
    }

    (void) connect(_corridorWidthFact, &Fact::rawValueChanged, this, &CorridorScanComplexItem::_setDirty);
    (void) connect(&_corridorPolyline, &MOXMapPolyline::pathChanged, this, &CorridorScanComplexItem::_setDirty);
    (void) connect(&_corridorPolyline, &MOXMapPolyline::dirtyChanged, this, &CorridorScanComplexItem::_setIfDirty);
    (void) connect(&_corridorPolyline, &MOXMapPolyline::pathChanged, this, &CorridorScanComplexItem::_rebuildCorridorPolygon);
    (void) connect(_corridorWidthFact, &Fact::rawValueChanged, this, &CorridorScanComplexItem::_rebuildCorridorPolygon);
    (void) connect(&_corridorPolyline, &MOXMapPolyline::countChanged, this, [this]() {
        // Vertex counts change often, but the answer flips only between one and two vertices, so
        // it is compared with the cached value: going from 1 to 2 emits the signal, going from 2
        // to 3 does not.
        const bool specifies = specifiesCoordinate();
        if (specifies != _specifiesCoordinate) {
            _specifiesCoordinate = specifies;
            emit specifiesCoordinateChanged();
        }
    });
    (void) connect(&_corridorPolyline, &MOXMapPolyline::isValidChanged, this, &CorridorScanComplexItem::_updateWizardMode);
    (void) connect(&_corridorPolyline, &MOXMapPolyline::traceModeChanged, this, &CorridorScanComplexItem::_updateWizardMode);
    // Cached before the file load below, so that a file bringing in two or more vertices is seen
    // as a change by the countChanged handler.
    _specifiesCoordinate = specifiesCoordinate();

    if (!kmlOrShpFile.isEmpty()) {
        (void) _corridorPolyline.loadKMLOrSHPFile(kmlOrShpFile);
        _corridorPolyline.setDirty(false);
    }
    // Done last, because the setup and file load above can mark the item dirty through the
    // connected handlers.
    setDirty(false);
}

void CorridorScanComplexItem::_updateWizardMode()
{
    // Wizard mode can only be left here, not entered. The trace check matters because a path can
    // become valid while the user is still adding points to it.
    if (_corridorPolyline.isValid() && !_corridorPolyline.traceMode() && wizardMode()) {
        setWizardMode(false);
    }
}

double CorridorScanComplexItem::transectSpacing() const
{
    const double spacing = _cameraCalc.adjustedFootprintSide()->rawValue().toDouble();
    const double width = _corridorWidthFact->rawValue().toDouble();
    // Written as a negated comparison so that NaN is caught too. The 0 returned here makes
    // transectCount fall back to one transect.
    if (!(spacing > 0)) {
        return 0;
    }
    if (!(width > 0)) {
        qCWarning(CorridorScanComplexItemLog) << "Corridor width" << width << "is invalid, skipping transect count cap";
        return spacing;
    }
    // Example: a width of 50 with a spacing of 0.02 would need 2500 transects, so the spacing is
    // raised to 50 / 1000 = 0.05.
    if (spacing < width / maxTransects) {
        qCWarning(CorridorScanComplexItemLog) << "Transect spacing" << spacing << "raised to" << (width / maxTransects) << "to limit transect count to"
                                              << maxTransects;
        return width / maxTransects;
    }
    return spacing;
}

int CorridorScanComplexItem::transectCount() const
{
    const double width = _corridorWidthFact->rawValue().toDouble();
    const double spacing = transectSpacing();
    // Without a usable width or spacing a single transect remains, which is flown along the path
    // itself.
    if (!(width > 0) || !(spacing > 0)) {
        return 1;
    }
    // Rounding up makes the footprints reach across the full width: 50 / 20 = 2.5 gives 3
    // transects. The upper limit is applied again because dividing by a capped spacing can land
    // just above 1000 in floating point, which would round up to 1001.
    return std::min(int(std::ceil(width / spacing)), int(maxTransects));
}

// Recomputes the drawn rings, the exported rings and the survey polygon together. With fewer than
// two vertices or an unusable width the area stays empty, and the final setPath then clears the
// old polygon.
void CorridorScanComplexItem::_rebuildCorridorPolygon()
{
    _boundaryRings.clear();
    _corridorBoundaries.clear();
    const double width = _corridorWidthFact->rawValue().toDouble();
    const double halfWidth = width / 2;

    QList<QGeoCoordinate> area;
    if ((_corridorPolyline.count() >= 2) && std::isfinite(halfWidth) && (halfWidth >= 0)) {
        const QList<QGeoCoordinate> vertices = _corridorPolyline.coordinateList();
        // A zero width has no band to buffer, so the polygon runs along the path and back: A, B, C
        // becomes A, B, C, C, B, A. _boundaryRings stays empty here, which makes kmlPolygons use
        // the base class's answer.
        if (std::fabs(halfWidth) <= 1e-12) {
            QVariantList line;
            for (const QGeoCoordinate &vertex : vertices) {
                line.append(QVariant::fromValue(vertex));
            }
            _corridorBoundaries.append(QVariant(line));
            area = vertices;
            for (qsizetype i = vertices.count() - 1; i >= 0; i--) {
                area.append(vertices.at(i));
            }
        } else {
            // Converts the buffered points back to coordinates, so it has to be the same origin
            // that localPolyline measures from.
            const QGeoCoordinate origin = vertices.first();
            const QList<QList<QPointF>> rings = MOXGeo::bufferPolyline(_corridorPolyline.localPolyline(), halfWidth);
            if (rings.isEmpty()) {
                qCWarning(CorridorScanComplexItemLog) << "Unable to build corridor buffer";
            } else {
                for (const QList<QPointF> &ring : rings) {
                    QList<QGeoCoordinate> geoRing;
                    QVariantList closed;
                    for (const QPointF &point : ring) {
                        geoRing.append(fromLocal(point, origin));
                        closed.append(QVariant::fromValue(geoRing.last()));
                    }
                    // Only the drawn ring repeats its first point to close the line; the ring kept
                    // for export stays open.
                    if (!geoRing.isEmpty()) {
                        closed.append(QVariant::fromValue(geoRing.first()));
                    }
                    _boundaryRings.append(geoRing);
                    _corridorBoundaries.append(QVariant(closed));
                }
                // The buffer may consist of several rings, but the survey polygon takes one path,
                // so _corridorHelper supplies a single point list for it.
                for (const QPointF &point : MOXGeo::_corridorHelper(rings)) {
                    area.append(fromLocal(point, origin));
                }
            }
        }
    }
    _surveyAreaPolygon.setPath(area);
    emit corridorBoundariesChanged();
}

// Validates the inputs, then appends one transect per offset line. _transects must be empty on
// entry, since nothing here clears it and the failure test at the end relies on it being empty
// when no line was made.
void CorridorScanComplexItem::_rebuildTransectsPhase1()
{
    // This check has to come before the next call; otherwise the value changes made during a plan
    // load would throw away the stored mission items.
    if (_suspendRebuild) {
        return;
    }
    _clearLoadedMissionItems();

    // The raw footprint is tested rather than transectSpacing(), which turns a negative or NaN
    // spacing into 0 and would hide the error.
    const double spacingSetting = _cameraCalc.adjustedFootprintSide()->rawValue().toDouble();
    const double width = _corridorWidthFact->rawValue().toDouble();
    const double trigger = _triggerDistance();
    if (!std::isfinite(width) || (width < 0)) {
        _setPatternError(tr("The corridor width must be zero or more."));
    } else if (!std::isfinite(spacingSetting) || (spacingSetting < 0)) {
        _setPatternError(tr("The transect spacing must be zero or more."));
    } else if (!std::isfinite(trigger) || (trigger < 0)) {
        _setPatternError(tr("The trigger distance must be zero or more."));
    } else {
        _setPatternError(QString());
    }

    if (_patternError.isEmpty() && (_corridorPolyline.count() >= 2)) {
        const double spacing = transectSpacing();
        const int count = transectCount();
        const double turnaround = _turnAroundDistance();
        for (int i = 0; i < count; i++) {
            // Offsets step from one side of the corridor to the other, starting half a spacing
            // inside the edge. Width 50 and spacing 20 give three transects at 15, -5 and -25. A
            // lone transect follows the path with offset 0.
            const double offset = (count == 1) ? 0 : ((width / 2) - (spacing / 2) - (i * spacing));
            const QList<QGeoCoordinate> line = _corridorPolyline.offsetPolyline(offset);
            // An offset line that collapses is left out while the others are kept; the pattern
            // counts as failed only if none remains.
            if (line.count() < 2) {
                qCWarning(CorridorScanComplexItemLog) << "Unable to offset corridor transect";
                continue;
            }
            QList<TransectCoordInfo> transect;
            for (qsizetype p = 0; p < line.count(); p++) {
                // A line of two points has just an entry and an exit, with no interior point.
                const TransectCoordRole role = (p == 0)                    ? TransectCoordRole::TransectEntry
                                               : (p == line.count() - 1) ? TransectCoordRole::TransectExit
                                                                         : TransectCoordRole::Interior;
                transect.append({QGeoCoordinate(line.at(p).latitude(), line.at(p).longitude()), role});
            }
            if (turnaround > 0) {
                // The azimuth points into the transect, so the negative distance moves the other
                // way and extends the line outward, past its first and last points. The transect's
                // own end points keep their entry and exit roles.
                QGeoCoordinate before = line.first().atDistanceAndAzimuth(-turnaround, line.first().azimuthTo(line.at(1)));
                QGeoCoordinate after = line.last().atDistanceAndAzimuth(-turnaround, line.last().azimuthTo(line.at(line.count() - 2)));
                before.setAltitude(qQNaN());
                after.setAltitude(qQNaN());
                transect.prepend({before, TransectCoordRole::Turnaround});
                transect.append({after, TransectCoordRole::Turnaround});
            }
            _transects.append(transect);
        }
        // Reversing the list starts the flight on the other side of the corridor, which applies to
        // entry values 1 and 3. Reversing each transect, for values 2 and 3, starts it at the
        // other end of the path.
        if ((_entryLocation == EntryPointStartSameEndOppositeSide) || (_entryLocation == EntryPointStartOppositeEndOppositeSide)) {
            std::reverse(_transects.begin(), _transects.end());
        }
        if ((_entryLocation == EntryPointStartOppositeEndSameSide) || (_entryLocation == EntryPointStartOppositeEndOppositeSide)) {
            for (QList<TransectCoordInfo> &transect : _transects) {
                reverseTransect(transect);
            }
        }
        // Every second transect is flipped so the vehicle flies back and forth. This must follow
        // the entry point steps: with four transects, reversing the list after alternating would
        // put a flipped one first and start at the wrong end.
        for (qsizetype i = 1; i < _transects.count(); i += 2) {
            reverseTransect(_transects[i]);
        }
    }

    // A path with fewer than two vertices is merely unfinished and does not count as failed. A
    // pattern error also leaves no transects, but the message is then skipped because
    // _patternError already holds the reason.
    const bool failed = (_corridorPolyline.count() >= 2) && _transects.isEmpty();
    if (failed != _transectsFailed) {
        _transectsFailed = failed;
        if (failed && _patternError.isEmpty()) {
            MOX::showAppMessage(tr("Corridor Scan: Unable to calculate transects for the corridor path."));
        }
        emit readyForSaveStateChanged();
    }
}

VisualMissionItem::ReadyForSaveState CorridorScanComplexItem::readyForSaveState() const
{
    if (_transectsFailed) {
        return NotReadyForSaveData;
    }
    if ((_corridorPolyline.count() < 2) || wizardMode() || !_patternError.isEmpty()) {
        return NotReadyForSaveData;
    }
    // Flying above terrain needs path heights before saving, unless stored mission items are in
    // use. Missing data is tested first, so it takes precedence over waiting for terrain.
    if ((_cameraCalc.distanceMode() == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain) && _loadedMissionItems.isEmpty()
        && _rgPathHeightInfo.isEmpty()) {
        return NotReadyForSaveTerrain;
    }
    return ReadyForSave;
}

void CorridorScanComplexItem::rotateEntryPoint()
{
    // With one transect, changing sides makes no difference, so the step of 2 only switches ends:
    // 0, 2, then 4 wraps to 0. With more transects the values run 0, 1, 2, 3 and back to 0.
    _entryLocation += (transectCount() < 2) ? 2 : 1;
    if (_entryLocation > EntryPointStartOppositeEndOppositeSide) {
        _entryLocation = EntryPointDefaultOrder;
    }
    emit entryLocationChanged();
    _rebuildTransects();
}

void CorridorScanComplexItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    // The parameter hides the method of the same name, hence the explicit this. The whole path is
    // shifted by the distance and azimuth from the old coordinate to the new one.
    const QGeoCoordinate current = this->coordinate();
    if (!coordinate.isValid() || !current.isValid() || (_corridorPolyline.count() < 2)) {
        return;
    }
    const double distance = current.distanceTo(coordinate);
    const double azimuth = current.azimuthTo(coordinate);
    QList<QGeoCoordinate> moved;
    for (const QGeoCoordinate &vertex : _corridorPolyline.coordinateList()) {
        moved.append(vertex.atDistanceAndAzimuth(distance, azimuth));
    }
    // All moved vertices were computed beforehand, so the path can be emptied and refilled within
    // a single reset.
    _corridorPolyline.beginReset();
    _corridorPolyline.clear();
    _corridorPolyline.appendVertices(moved);
    _corridorPolyline.endReset();
    _corridorPolyline.setDirty(true);
}

double CorridorScanComplexItem::timeBetweenShots()
{
    // At zero speed there is no meaningful interval, so 0 is returned instead of dividing. A
    // trigger distance of 25 at speed 5 gives 5.
    return (_vehicleSpeed == 0) ? 0 : (_triggerDistance() / _vehicleSpeed);
}

QList<QList<QGeoCoordinate>> CorridorScanComplexItem::kmlPolygons() const
{
    return _boundaryRings.isEmpty() ? TransectStyleComplexItem::kmlPolygons() : _boundaryRings;
}

// Picks one of three estimates depending on where the camera triggers and whether the transects
// come from stored items. A zero, negative or NaN trigger distance means no shots.
void CorridorScanComplexItem::_recalcCameraShots()
{
    const double trigger = _triggerDistance();
    int shots = 0;
    if (!(trigger > 0)) {
        shots = 0;
    } else if (cameraTriggerInTurnAround()->rawValue().toBool()) {
        // The camera keeps triggering through the turnarounds, so the full flown distance counts:
        // 1000 / 25 gives 40 shots.
        shots = int(std::ceil(_complexDistance / trigger));
    } else if (!_loadedMissionItems.isEmpty()) {
        // With stored items in use, the path length stands in for the length of each transect. A
        // path of 100 with a trigger of 30 gives 4 + 1 = 5 shots per transect, the extra one being
        // at the start.
        shots = (int(std::ceil(_corridorPolyline.length() / trigger)) + 1) * transectCount();
    } else {
        for (const QList<TransectCoordInfo> &transect : std::as_const(_transects)) {
            // The ends are found by role, because turnaround points may lie outside them and must
            // not add to the photographed length.
            qsizetype entry = -1;
            qsizetype exit = -1;
            for (qsizetype i = 0; i < transect.count(); i++) {
                if (transect.at(i).role == TransectCoordRole::TransectEntry) {
                    entry = i;
                } else if (transect.at(i).role == TransectCoordRole::TransectExit) {
                    exit = i;
                }
            }
            if ((entry < 0) || (exit < 0)) {
                shots += 1;
                continue;
            }
            double length = 0;
            // Summed leg by leg, since a corridor transect bends with the path and the straight
            // distance between its ends would be too short.
            for (qsizetype i = std::min(entry, exit); i < std::max(entry, exit); i++) {
                length += transect.at(i).coord.distanceTo(transect.at(i + 1).coord);
            }
            shots += int(std::ceil(length / trigger)) + 1;
        }
    }
    _setCameraShots(shots);
}

QJsonObject CorridorScanComplexItem::_saveItemObject()
{
    // The same object serves plans and presets. A preset therefore carries the path too, but
    // _loadWorker does not read the path back for presets.
    QJsonObject object;
    _save(object);
    object[QStringLiteral("version")] = 2;
    object[QStringLiteral("type")] = QStringLiteral("ComplexItem");
    object[QStringLiteral("complexItemType")] = QString::fromLatin1(jsonComplexItemTypeValue);
    object[QStringLiteral("CorridorWidth")] = _corridorWidthFact->rawValue().toDouble();
    object[QStringLiteral("EntryPoint")] = _entryLocation;
    _corridorPolyline.saveToJson(object);
    return object;
}

void CorridorScanComplexItem::save(QJsonArray &missionItems)
{
    missionItems.append(_saveItemObject());
}

void CorridorScanComplexItem::savePreset(const QString &name)
{
    QString errorString;
    if (!_savePresetJson(name, _saveItemObject(), errorString)) {
        MOX::showAppMessage(errorString);
    }
}

void CorridorScanComplexItem::loadPreset(const QString &name)
{
    QString errorString;
    if (!_loadWorker(_loadPresetJson(name), 0, errorString, true)) {
        MOX::showAppMessage(tr("Internal Error: Preset load failed. Name: %1 Error: %2").arg(name, errorString));
    }
    // _loadWorker does not rebuild transects for a new entry location by itself, so the rebuild is
    // requested here.
    _rebuildTransects();
}

bool CorridorScanComplexItem::load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    if (!_loadWorker(complexObject, sequenceNumber, errorString, false)) {
        return false;
    }
    // Stored items that fit the corridor are kept as loaded; only a mismatch leads to new
    // transects.
    if (!_loadedMissionItemsMatchPattern()) {
        MOX::showAppMessage(tr("Corridor Scan: the stored mission items did not follow the corridor's transects; they were rebuilt from the corridor path."));
        _rebuildTransects();
    }
    return true;
}

bool CorridorScanComplexItem::_loadWorker(const QJsonObject &complexObject, int sequenceNumber, QString &errorString, bool forPresets)
{
    PatternFileReader::CorridorScanData data;
    // The whole object is read before any member changes, so a rejected one leaves the item
    // untouched and rebuilds not suspended.
    if (!PatternFileReader::readCorridorScan(complexObject, forPresets, data, errorString)) {
        return false;
    }
    // Setting the path and the facts below would otherwise trigger rebuilds that discard the
    // stored items. A preset has no such items to protect and leaves the path and sequence number
    // alone.
    _suspendRebuild = !forPresets;
    if (!forPresets) {
        // The path's vertices were checked with the rest; the polyline reads them itself.
        (void) _corridorPolyline.loadFromJson(complexObject, true, errorString);
        setSequenceNumber(sequenceNumber);
    }
    _applyTransectStyle(data.transect, forPresets);
    _corridorWidthFact->setRawValue(data.corridorWidth);
    _entryLocation = data.entryPoint;
    emit entryLocationChanged();
    _suspendRebuild = false;
    if (!forPresets) {
        // No rebuild ran during a plan load, so the distance is computed here, ahead of the shot
        // count that may depend on it. A nonzero shot count is kept.
        _recalcComplexDistance();
        if (_cameraShots == 0) {
            _recalcCameraShots();
        }
    }
    return true;
}
