/*
 * Plans a flight around a structure in stacked layers, each one lap of a polygon grown outwards
 * from the structure's outline. Signals wired in the constructor carry each change along: the
 * outline and camera distance give the flight polygon, the heights and the camera's frontal
 * footprint give the layer count, and from these follow the shots, distance, altitudes and map
 * legs. _checkLimits keeps the result within bounds; while its error text is set, no items or legs
 * are made and the item is not ready to save. The item counts in _checkLimits and
 * lastSequenceNumber mirror what appendMissionItems creates, so the three must change together.
 */
#include "StructureScanComplexItem.h"

#include "PatternFileReader.h"

#include "PatternCommands.h"
#include "AppSettings.h"
#include "FirmwarePlugin.h"
#include "JsonParsing.h"
#include "MOXAppMessage.h"
#include "MOXMAVLink.h"
#include "MOXMath.h"
#include "MissionController.h"
#include "MissionItem.h"
#include "PlanMasterController.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(StructureScanComplexItemLog, "Plan.StructureScanComplexItem")

namespace StructureScanComplexItemDetail {


// Read from the resource once, on first use, and then shared by all structure scan items. It is
// held by a pointer that is never freed, so no destructor runs at program exit.
const FactMetaData::NameToMetaDataMap &structureMetaData()
{
    static const auto *map =
        new FactMetaData::NameToMetaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/StructureScan.SettingsGroup.json"), nullptr));
    return *map;
}

} // namespace StructureScanComplexItemDetail

using namespace StructureScanComplexItemDetail;
using namespace PatternCommands;

// The order matters: facts first, then the connections, then one recalculation, and the outline
// file last, because the flight polygon is built only by the signals that loading sets off.
StructureScanComplexItem::StructureScanComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile)
    : ComplexMissionItem(masterController, flyView)
    , _cameraCalc(masterController, QString::fromLatin1(settingsGroup))
{
    const auto &map = structureMetaData();
    const QString group = QString::fromLatin1(settingsGroup);
    _scanBottomAltFact = CameraSpec::makeSettingsFact(map, group, QStringLiteral("ScanBottomAlt"), this);
    _structureHeightFact = CameraSpec::makeSettingsFact(map, group, QStringLiteral("StructureHeight"), this);
    _layersFact = CameraSpec::makeSettingsFact(map, group, QStringLiteral("Layers"), this);
    _gimbalPitchFact = CameraSpec::makeSettingsFact(map, group, QStringLiteral("GimbalPitch"), this);
    _startFromTopFact = CameraSpec::makeSettingsFact(map, group, QStringLiteral("StartFromTop"), this);
    _entranceAltFact = CameraSpec::makeSettingsFact(map, group, QStringLiteral("EntranceAltitude"), this);
    _editorQml = QStringLiteral("qrc:/qml/Aerivon/PlanView/StructureScanEditor.qml");

    // Replaces the entrance altitude with the application's default one. This happens before the
    // connections are made, so it sets off none of the handlers below.
    if (SettingsManager *settings = SettingsManager::instance(); settings && settings->appSettings()) {
        _entranceAltFact->setRawValue(settings->appSettings()->defaultMissionItemAltitude()->rawValue());
    }

    for (Fact *fact : {_entranceAltFact, _scanBottomAltFact, _layersFact, _gimbalPitchFact, _startFromTopFact}) {
        (void) connect(fact, &Fact::rawValueChanged, this, [this]() { setDirty(true); });
    }
    // Both facts move the layers: the count stretches the stack, and the direction decides which
    // end of the structure it is measured from.
    for (Fact *fact : {_startFromTopFact, _layersFact}) {
        (void) connect(fact, &Fact::valueChanged, this, [this]() {
            emit topFlightAltChanged();
            emit bottomFlightAltChanged();
        });
    }
    // The three inputs of the layer count. The casts give the braced list one element type, which
    // the loop needs.
    for (Fact *fact : {static_cast<Fact *>(_structureHeightFact), static_cast<Fact *>(_scanBottomAltFact), _cameraCalc.adjustedFootprintFrontal()}) {
        (void) connect(fact, &Fact::rawValueChanged, this, &StructureScanComplexItem::_recalcLayerInfo);
    }
    (void) connect(_entranceAltFact, &Fact::rawValueChanged, this, [this]() { emit coordinateChanged(coordinate()); });

    (void) connect(&_structurePolygon, &MOXMapPolygon::dirtyChanged, this, [this](bool dirty) {
        // Only the change to dirty is passed up. Clearing goes the other way, from setDirty(false)
        // down to the polygon and the camera.
        if (dirty) {
            setDirty(true);
        }
    });
    (void) connect(&_structurePolygon, &MOXMapPolygon::pathChanged, this, &StructureScanComplexItem::_rebuildFlightPolygon);
    (void) connect(&_structurePolygon, &MOXMapPolygon::isValidChanged, this, &StructureScanComplexItem::readyForSaveStateChanged);
    (void) connect(&_structurePolygon, &MOXMapPolygon::isValidChanged, this, &StructureScanComplexItem::_updateWizardMode);
    (void) connect(&_structurePolygon, &MOXMapPolygon::traceModeChanged, this, &StructureScanComplexItem::_updateWizardMode);
    // The last sequence number depends on the flight polygon's vertices, the layers and, through
    // usesRegionOfInterest, on the firmware; hence the connection to the vehicle's firmware type
    // below.
    const auto lastSequenceChanged = [this]() { emit lastSequenceNumberChanged(lastSequenceNumber()); };
    (void) connect(&_structurePolygon, &MOXMapPolygon::countChanged, this, lastSequenceChanged);
    (void) connect(_layersFact, &Fact::valueChanged, this, lastSequenceChanged);
    (void) connect(&_flightPolygon, &MOXMapPolygon::countChanged, this, lastSequenceChanged);
    if (Vehicle *vehicle = controllerVehicle()) {
        (void) connect(vehicle, &Vehicle::firmwareTypeChanged, this, lastSequenceChanged);
    }

    (void) connect(&_flightPolygon, &MOXMapPolygon::pathChanged, this, &StructureScanComplexItem::_flightPathChanged);
    (void) connect(&_flightPolygon, &MOXMapPolygon::pathChanged, this, &StructureScanComplexItem::_recalcCameraShots);
    (void) connect(&_flightPolygon, &MOXMapPolygon::pathChanged, this, &StructureScanComplexItem::_recalcScanDistance);
    (void) connect(&_flightPolygon, &MOXMapPolygon::isValidChanged, this, &StructureScanComplexItem::readyForSaveStateChanged);
    (void) connect(_cameraCalc.distanceToSurface(), &Fact::rawValueChanged, this, &StructureScanComplexItem::_rebuildFlightPolygon);
    (void) connect(_cameraCalc.adjustedFootprintSide(), &Fact::rawValueChanged, this, &StructureScanComplexItem::_recalcCameraShots);
    (void) connect(_layersFact, &Fact::valueChanged, this, &StructureScanComplexItem::_recalcCameraShots);
    (void) connect(_layersFact, &Fact::valueChanged, this, &StructureScanComplexItem::_recalcScanDistance);
    (void) connect(_layersFact, &Fact::valueChanged, this, &StructureScanComplexItem::_checkLimits);
    (void) connect(&_flightPolygon, &MOXMapPolygon::countChanged, this, &StructureScanComplexItem::_checkLimits);
    (void) connect(&_cameraCalc, &CameraCalc::isManualCameraChanged, this, [this]() {
        // Choosing a camera with specs levels the gimbal again. load() therefore sets the pitch
        // after the camera, or this handler could wipe the value from the file.
        if (!_cameraCalc.isManualCamera()) {
            _gimbalPitchFact->setRawValue(0);
        }
    });
    (void) connect(&_cameraCalc, &CameraSpec::dirtyChanged, this, [this](bool dirty) {
        if (dirty) {
            setDirty(true);
        }
    });
    (void) connect(this, &StructureScanComplexItem::wizardModeChanged, this, &StructureScanComplexItem::readyForSaveStateChanged);
    (void) connect(this, &StructureScanComplexItem::coordinateChanged, this, &StructureScanComplexItem::entryCoordinateChanged);
    (void) connect(this, &StructureScanComplexItem::coordinateChanged, this, &StructureScanComplexItem::exitCoordinateChanged);
    (void) connect(_entranceAltFact, &Fact::valueChanged, this, &StructureScanComplexItem::_amslEntryAltChanged);
    (void) connect(this, &StructureScanComplexItem::amslEntryAltChanged, this, &StructureScanComplexItem::amslExitAltChanged);
    // Both altitude limits take in the layers and the entrance altitude, so a change to any of
    // these announces both.
    for (auto signal : {&StructureScanComplexItem::minAMSLAltitudeChanged, &StructureScanComplexItem::maxAMSLAltitudeChanged}) {
        (void) connect(this, &StructureScanComplexItem::topFlightAltChanged, this, signal);
        (void) connect(this, &StructureScanComplexItem::bottomFlightAltChanged, this, signal);
        (void) connect(_entranceAltFact, &Fact::valueChanged, this, signal);
    }

    // The legs follow the flight polygon, the layers and home (altitudes are relative).
    (void) connect(&_flightPolygon, &MOXMapPolygon::pathChanged, this, &StructureScanComplexItem::_scheduleFlightPathSegmentsRebuild);
    (void) connect(this, &StructureScanComplexItem::minAMSLAltitudeChanged, this, &StructureScanComplexItem::_scheduleFlightPathSegmentsRebuild);
    (void) connect(this, &StructureScanComplexItem::maxAMSLAltitudeChanged, this, &StructureScanComplexItem::_scheduleFlightPathSegmentsRebuild);
    (void) connect(_layersFact, &Fact::rawValueChanged, this, &StructureScanComplexItem::_scheduleFlightPathSegmentsRebuild);
    (void) connect(_startFromTopFact, &Fact::rawValueChanged, this, &StructureScanComplexItem::_scheduleFlightPathSegmentsRebuild);
    (void) connect(this, &StructureScanComplexItem::coordinateChanged, this, &StructureScanComplexItem::_scheduleFlightPathSegmentsRebuild);
    (void) connect(this, &StructureScanComplexItem::patternErrorChanged, this, &StructureScanComplexItem::_scheduleFlightPathSegmentsRebuild);
    (void) connect(this, &StructureScanComplexItem::patternTerrainCollisionChanged, this,
                   [this](bool collision) { _structurePolygon.setShowAltColor(collision); });

    // The facts had their values before the connections existed, so the layer count and the limits
    // are worked out once by hand.
    _recalcLayerInfo();
    if (!kmlOrShpFile.isEmpty()) {
        (void) _structurePolygon.loadKMLOrSHPFile(kmlOrShpFile);
        _structurePolygon.setDirty(false);
    }
    // Setting up and importing an outline are not edits by the user, so the new item starts clean.
    setDirty(false);
}

// Clearing reaches the polygon and the camera even when the item itself is already clean; setting
// the flag leaves them alone. The signal is sent only on a real change.
void StructureScanComplexItem::setDirty(bool dirty)
{
    if (!dirty) {
        _structurePolygon.setDirty(false);
        _cameraCalc.setDirty(false);
    }
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(_dirty);
    }
}

// A layer is as high as the camera's frontal footprint, so neighbouring layers adjoin.
double StructureScanComplexItem::_layerHeight() const
{
    return _cameraCalc.adjustedFootprintFrontal()->rawValue().toDouble();
}

// Height of the middle of the lowest layer. With a structure of 22 m, a scan bottom of 5 m and
// layers of 5 m there are 4 layers: from the top the lowest is at 22 - (2.5 + 15) = 4.5, from the
// bottom at 5 + 2.5 = 7.5. The part by which whole layers exceed the height thus falls at the end
// of the scan.
double StructureScanComplexItem::bottomFlightAlt() const
{
    const double h = _layerHeight();
    const double layers = _layersFact->rawValue().toDouble();
    if (_startFromTopFact->rawValue().toBool()) {
        return _structureHeightFact->rawValue().toDouble() - ((h / 2) + (h * (layers - 1)));
    }
    return _scanBottomAltFact->rawValue().toDouble() + (h / 2);
}

// Middle of the highest layer, the counterpart of bottomFlightAlt. In the same example it is 22 -
// 2.5 = 19.5 from the top and 5 + 2.5 + 15 = 22.5 from the bottom.
double StructureScanComplexItem::topFlightAlt() const
{
    const double h = _layerHeight();
    const double layers = _layersFact->rawValue().toDouble();
    if (_startFromTopFact->rawValue().toBool()) {
        return _structureHeightFact->rawValue().toDouble() - (h / 2);
    }
    return _scanBottomAltFact->rawValue().toDouble() + (h / 2) + (h * (layers - 1));
}

// A side footprint of 10 m at 5 m/s gives a shot each 2 seconds. The speed comes from
// setMissionFlightStatus; at zero speed the result is 0 instead of a division by zero.
double StructureScanComplexItem::timeBetweenShots() const
{
    return (_vehicleSpeed == 0) ? 0 : (_cameraCalc.adjustedFootprintSide()->rawValue().toDouble() / _vehicleSpeed);
}

void StructureScanComplexItem::_recalcLayerInfo()
{
    // A scan bottom above the structure's top counts as no height, which ends in one layer.
    const double height = std::max(0.0, _structureHeightFact->rawValue().toDouble() - _scanBottomAltFact->rawValue().toDouble());
    const double h = _layerHeight();
    // A layer height of zero gives infinity here, or NaN when the height is zero too. Both fail
    // the isfinite tests and end in one layer, so no such value is ever cast to int.
    const double needed = std::ceil(height / h);
    if (std::isfinite(needed) && (needed > maxLayers)) {
        // Left as it is: _checkLimits names the problem and no items are made.
        _layersFact->setRawValue(needed > 1e9 ? 1e9 : needed);
        _checkLimits();
        return;
    }
    const int layers = (std::isfinite(needed) && (needed >= 1)) ? int(needed) : 1;
    _layersFact->setRawValue(layers);
    // Called directly because setting an unchanged layer count need not signal, while the error
    // may still have to be renewed.
    _checkLimits();
}

// Sets or clears the error text that holds back items, legs and saving. Signals go out only when
// the text changes, so it can be called after each change of an input.
void StructureScanComplexItem::_checkLimits()
{
    QString error;
    const double layers = _layersFact->rawValue().toDouble();
    const int n = _flightPolygon.count();
    // One layer has n + 1 waypoints and a camera trigger start and stop, so n + 3 items. Without
    // region of interest each side adds a mount and a yaw command: a square needs 7 items per
    // layer with it and 15 without. The 4 added below are the entrance, the camera aim, its
    // release and the exit. Doubles keep the product from overflowing, as the count can be as high
    // as 1e9.
    const double perLayer = (usesRegionOfInterest() ? 0.0 : 2.0 * n) + n + 3;
    // Written as a negation so that a NaN layer count is refused as well.
    if (!(layers >= 1) || (layers > maxLayers)) {
        error = tr("The scan needs %1 layers; at most %2 can be flown. Raise the layer height (the camera's frontal footprint) or lower the "
                   "structure height.")
                    .arg(layers, 0, 'f', 0)
                    .arg(maxLayers);
    } else if ((perLayer * layers) + 4 > maxMissionItems) {
        error = tr("The scan would need more than %1 mission items. Use fewer layers or a simpler structure outline.").arg(maxMissionItems);
    }
    if (_patternError != error) {
        _patternError = error;
        if (!error.isEmpty()) {
            qCWarning(StructureScanComplexItemLog) << error;
        }
        emit patternErrorChanged();
        emit readyForSaveStateChanged();
        emit lastSequenceNumberChanged(lastSequenceNumber());
    }
}

// Decides how the camera is kept on the structure. Without a vehicle or firmware plugin, or with
// an empty command list, support is assumed; otherwise the command has to be listed.
bool StructureScanComplexItem::usesRegionOfInterest() const
{
    const Vehicle *vehicle = controllerVehicle();
    if (!vehicle || !vehicle->firmwarePlugin()) {
        return true;
    }
    const QList<int> commands = vehicle->firmwarePlugin()->availableMissionCommands(MOXMAVLink::VehicleClassGeneric);
    return commands.isEmpty() || commands.contains(cmdRoiWpNextOffset);
}

// The entry point: a vertex of the flight polygon, not of the structure's outline, at the entrance
// altitude. Without a flight polygon the coordinate is invalid, which setCoordinate relies on to
// do nothing.
QGeoCoordinate StructureScanComplexItem::coordinate() const
{
    if (_flightPolygon.count() == 0) {
        return QGeoCoordinate();
    }
    QGeoCoordinate entry = _flightPolygon.vertexCoordinate(std::clamp(_entryVertex, 0, _flightPolygon.count() - 1));
    entry.setAltitude(_entranceAltFact->rawValue().toDouble());
    return entry;
}

// Steps through the vertices and wraps round: on a square 0, 1, 2, 3, then 0 again. With an empty
// polygon it stays at 0.
void StructureScanComplexItem::rotateEntryPoint()
{
    _entryVertex++;
    if (_entryVertex >= _flightPolygon.count()) {
        _entryVertex = 0;
    }
    emit coordinateChanged(coordinate());
}

void StructureScanComplexItem::_rebuildFlightPolygon()
{
    const int previousEntry = _entryVertex;
    // Replacing, growing and clearing the polygon can set off handlers that read the entry point,
    // so the index stands at a vertex valid for any size until the new polygon is complete.
    _entryVertex = 0;
    _flightPolygon = _structurePolygon;
    const bool offset = (_structurePolygon.count() >= 3) && _flightPolygon.offset(_cameraCalc.distanceToSurface()->rawValue().toDouble());
    if (!offset) {
        _flightPolygon.clear();
        // The message appears once and not at each step of a drag. It is armed again when growing
        // succeeds or the outline drops below three vertices.
        if ((_structurePolygon.count() >= 3) && !_offsetFailureReported) {
            MOX::showAppMessage(tr("Structure Scan: Unable to calculate a flight path at the specified distance from the structure."));
            _offsetFailureReported = true;
        }
    } else {
        _offsetFailureReported = false;
    }
    if (_structurePolygon.count() < 3) {
        _offsetFailureReported = false;
    }
    // Keeps the user's entry point when the new polygon still has that index. Entry 3 of a square
    // falls back to 0 when the polygon becomes a triangle.
    _entryVertex = (previousEntry < _flightPolygon.count()) ? previousEntry : 0;
    emit coordinateChanged(coordinate());
}

void StructureScanComplexItem::_flightPathChanged()
{
    // Each extreme starts at the opposite end of its range, so the first vertex replaces it.
    double north = -90;
    double south = 90;
    double east = -180;
    double west = 180;
    double bottom = 100000;
    double top = 0;
    for (const QGeoCoordinate &vertex : _flightPolygon.coordinateList()) {
        north = std::max(north, vertex.latitude());
        south = std::min(south, vertex.latitude());
        east = std::max(east, vertex.longitude());
        west = std::min(west, vertex.longitude());
        if (!std::isnan(vertex.altitude())) {
            bottom = std::min(bottom, vertex.altitude());
            top = std::max(top, vertex.altitude());
        }
    }
    setBoundingCube(MOXGeoBoundingCube(QGeoCoordinate(north, west, bottom), QGeoCoordinate(south, east, top)));
    emit coordinateChanged(coordinate());
    emit greatestDistanceToChanged();
    _setIsIncomplete(false);
}

void StructureScanComplexItem::_rebuildFlightPathSegments()
{
    // Old legs go before the checks, so an error or a lost polygon leaves none on display.
    _clearFlightPathSegments();
    if (!_patternError.isEmpty() || (_flightPolygon.count() < 3)) {
        return;
    }
    const QGeoCoordinate home = missionController() ? missionController()->plannedHomePosition() : QGeoCoordinate();
    // Without a valid home the NaN carries through the sum below and marks the height of each leg
    // as unknown.
    const double homeAltitude = home.isValid() ? home.altitude() : qQNaN();
    const QList<QGeoCoordinate> vertices = _flightPolygon.coordinateList();
    const int n = int(vertices.count());
    const int entry = std::clamp(_entryVertex, 0, n - 1);
    const double h = _layerHeight();
    const bool fromTop = _startFromTopFact->rawValue().toBool();
    const int layers = _layersFact->rawValue().toInt();
    // One leg per polygon side and layer; climbs between layers and to the entrance altitude are
    // vertical and have no terrain to cross.
    double altitude = _firstLayerAltitude();
    for (int layer = 0; layer < layers; layer++) {
        const double amsl = homeAltitude + altitude;
        // The legs start at the entry vertex and the remainder closes the lap: with entry 2 on a
        // square they run 2-3, 3-0, 0-1 and 1-2.
        for (int i = 0; i < n; i++) {
            const QGeoCoordinate &from = vertices.at((entry + i) % n);
            const QGeoCoordinate &to = vertices.at((entry + i + 1) % n);
            _appendFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, from, amsl, to, amsl);
        }
        altitude += fromTop ? -h : h;
    }
}

// Sums the sides including the closing one from the last vertex to the first. An empty polygon
// never enters the loop and gives 0.
double StructureScanComplexItem::_perimeter() const
{
    const QList<QGeoCoordinate> vertices = _flightPolygon.coordinateList();
    double perimeter = 0;
    for (qsizetype i = 0; i < vertices.count(); i++) {
        perimeter += vertices.at(i).distanceTo(vertices.at((i + 1) % vertices.count()));
    }
    return perimeter;
}

void StructureScanComplexItem::_recalcCameraShots()
{
    const double trigger = _cameraCalc.adjustedFootprintSide()->rawValue().toDouble();
    int shots = 0;
    if ((trigger > 0) && (_flightPolygon.count() >= 3)) {
        const double perimeter = _perimeter();
        if (perimeter != 0) {
            // Rounded down per layer before multiplying, because triggering starts afresh in each
            // one: 105 m at one shot per 10 m over 4 layers gives 10 * 4 = 40 shots, not 42.
            shots = int(perimeter / trigger) * _layersFact->rawValue().toInt();
        }
    }
    if (_cameraShots != shots) {
        _cameraShots = shots;
        emit cameraShotsChanged(_cameraShots);
    }
}

void StructureScanComplexItem::_recalcScanDistance()
{
    double distance = 0;
    if (_flightPolygon.count() >= 3) {
        const double height = std::max(0.0, _structureHeightFact->rawValue().toDouble() - _scanBottomAltFact->rawValue().toDouble());
        // The laps plus one passage over the scanned height for the climbs between layers: 105 m,
        // 4 layers and 20 m of height give 440 m.
        distance = (_perimeter() * _layersFact->rawValue().toDouble()) + height;
        qCDebug(StructureScanComplexItemLog) << "StructureScanComplexItem--_recalcScanDistance layers: " << _layersFact->rawValue().toInt()
                                             << " structure height: " << height << " scanDistance: " << _scanDistance;
    }
    if (!fuzzyCompare(distance, _scanDistance)) {
        _scanDistance = distance;
        emit complexDistanceChanged();
    }
}

// The guided mode ends by itself once the outline has three vertices and is no longer being
// traced. It is never switched on here.
void StructureScanComplexItem::_updateWizardMode()
{
    if ((_structurePolygon.count() > 2) && !_structurePolygon.traceMode() && wizardMode()) {
        setWizardMode(false);
    }
}

double StructureScanComplexItem::editableAltitude() const
{
    return _entranceAltFact->rawValue().toDouble();
}

// Only the entrance and exit move; the layers keep the heights that follow from the structure.
void StructureScanComplexItem::applyNewAltitude(double newAltitude)
{
    _entranceAltFact->setRawValue(newAltitude);
}

// The entrance altitude is relative to home, so without a valid home the result is NaN. The exit
// is flown at the same altitude.
double StructureScanComplexItem::amslEntryAlt() const
{
    const QGeoCoordinate home = missionController() ? missionController()->plannedHomePosition() : QGeoCoordinate();
    return _entranceAltFact->rawValue().toDouble() + (home.isValid() ? home.altitude() : qQNaN());
}

// The entrance may lie below the lowest layer, so both are compared. With home at 100 m, layers
// from 7.5 to 22.5 m and an entrance at 50 m, the lowest is 107.5 and the highest, from
// maxAMSLAltitude, is 150. NaN without a valid home.
double StructureScanComplexItem::minAMSLAltitude() const
{
    const QGeoCoordinate home = missionController() ? missionController()->plannedHomePosition() : QGeoCoordinate();
    return (home.isValid() ? home.altitude() : qQNaN()) + std::min(bottomFlightAlt(), _entranceAltFact->rawValue().toDouble());
}

double StructureScanComplexItem::maxAMSLAltitude() const
{
    const QGeoCoordinate home = missionController() ? missionController()->plannedHomePosition() : QGeoCoordinate();
    return (home.isValid() ? home.altitude() : qQNaN()) + std::max(topFlightAlt(), _entranceAltFact->rawValue().toDouble());
}

void StructureScanComplexItem::setSequenceNumber(int sequenceNumber)
{
    if (_sequenceNumber != sequenceNumber) {
        _sequenceNumber = sequenceNumber;
        emit sequenceNumberChanged(_sequenceNumber);
        // The last number is counted from the first, so it moves along.
        emit lastSequenceNumberChanged(lastSequenceNumber());
    }
}

// With an error there are no items, and the last number is one before the first, so the next item
// takes this one's place. Otherwise a square with 4 layers and region of interest, starting at 10,
// ends at 10 + 7 * 4 + 3 = 41, which makes 32 items.
int StructureScanComplexItem::lastSequenceNumber() const
{
    if (!_patternError.isEmpty()) {
        return _sequenceNumber - 1;
    }
    const int n = _flightPolygon.count();
    const int k = usesRegionOfInterest() ? 0 : 2 * n;
    return _sequenceNumber + ((k + n + 3) * _layersFact->rawValue().toInt()) + 3;
}

void StructureScanComplexItem::setMissionFlightStatus(const MissionFlightStatus &status)
{
    ComplexMissionItem::setMissionFlightStatus(status);
    // The speed is kept only for timeBetweenShots, which is announced when it really changes.
    if (!fuzzyCompare(_vehicleSpeed, status.vehicleSpeed)) {
        _vehicleSpeed = status.vehicleSpeed;
        emit timeBetweenShotsChanged();
    }
}

// Moves the whole structure by the distance and bearing from the present entry point to the new
// one. The new path makes the flight polygon follow through _rebuildFlightPolygon. Nothing happens
// without a valid entry point, a valid target and at least three vertices; the altitude of the
// target is not used.
void StructureScanComplexItem::setCoordinate(const QGeoCoordinate &newCoordinate)
{
    const QGeoCoordinate current = coordinate();
    if (!current.isValid() || !newCoordinate.isValid() || (_structurePolygon.count() <= 2)) {
        return;
    }
    const double distance = current.distanceTo(newCoordinate);
    const double azimuth = current.azimuthTo(newCoordinate);
    QList<QGeoCoordinate> moved;
    for (const QGeoCoordinate &vertex : _structurePolygon.coordinateList()) {
        moved.append(vertex.atDistanceAndAzimuth(distance, azimuth));
    }
    _structurePolygon.setPath(moved);
}

// Needs an outline of three or more vertices, a flight polygon grown from it, no limit error and
// the guided mode finished.
VisualMissionItem::ReadyForSaveState StructureScanComplexItem::readyForSaveState() const
{
    if (_structurePolygon.count() <= 2 || !_patternError.isEmpty()) {
        return NotReadyForSaveData;
    }
    return ((_flightPolygon.count() > 2) && !wizardMode()) ? ReadyForSave : NotReadyForSaveData;
}

double StructureScanComplexItem::greatestDistanceTo(const QGeoCoordinate &other) const
{
    double greatest = 0;
    for (const QGeoCoordinate &vertex : _flightPolygon.coordinateList()) {
        greatest = std::max(greatest, vertex.distanceTo(other));
    }
    return greatest;
}

// Where the scan starts: the same height as topFlightAlt when flying from the top and as
// bottomFlightAlt otherwise. The legs and the mission items both step on from here.
double StructureScanComplexItem::_firstLayerAltitude() const
{
    const double half = _layerHeight() / 2;
    return _startFromTopFact->rawValue().toBool() ? (_structureHeightFact->rawValue().toDouble() - half)
                                                  : (_scanBottomAltFact->rawValue().toDouble() + half);
}

void StructureScanComplexItem::appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent)
{
    // No items from a structure outline that could not be grown, or past the limits.
    if (!_patternError.isEmpty() || (_flightPolygon.count() < 3)) {
        return;
    }
    // Counts up with each item created below, so the numbers have no gaps and follow the order of
    // flight.
    int seq = _sequenceNumber;
    const bool roi = usesRegionOfInterest();
    const QList<QGeoCoordinate> vertices = _flightPolygon.coordinateList();
    const int n = int(vertices.count());
    const int entry = std::clamp(_entryVertex, 0, n - 1);
    const QGeoCoordinate entryCoordinate = vertices.at(entry);
    const double entrance = _entranceAltFact->rawValue().toDouble();
    const double pitch = _gimbalPitchFact->rawValue().toDouble();
    const double h = _layerHeight();
    const double trigger = _cameraCalc.adjustedFootprintSide()->rawValue().toDouble();
    const bool clockwise = _flightPolygon.isClockwise();
    const bool fromTop = _startFromTopFact->rawValue().toBool();

    // The NaN leaves the heading at the waypoint unset, so that the waypoint does not ask for a
    // heading of its own. The new item belongs to the given parent object.
    const auto waypoint = [&](const QGeoCoordinate &at, double altitude) {
        items.append(new MissionItem(seq++, cmdWaypoint, frameRelative, 0, 0, 0, qQNaN(), at.latitude(), at.longitude(), altitude, true, false,
                                     missionItemParent));
    };
    const auto mount = [&](double gimbalPitch) {
        items.append(new MissionItem(seq++, cmdMountControl, frameMission, gimbalPitch, 0, 0, 0, 0, 0, 2, true, false, missionItemParent));
    };

    waypoint(entryCoordinate, entrance);
    // One region of interest command serves the whole scan. Vehicles without it get the pitch here
    // and a pitch and heading again for each side.
    if (roi) {
        items.append(new MissionItem(seq++, cmdRoiWpNextOffset, frameMission, 0, 0, 0, 0, pitch, 0, 90, true, false, missionItemParent));
    } else {
        mount(pitch);
    }
    double altitude = _firstLayerAltitude();
    const int layers = _layersFact->rawValue().toInt();
    for (int layer = 0; layer < layers; layer++) {
        // Runs one past the last vertex so that the lap closes at its start: five waypoints for a
        // square.
        for (int i = 0; i <= n; i++) {
            const int vertex = (entry + i) % n;
            waypoint(vertices.at(vertex), altitude);
            // Triggering starts only once the first vertex is reached at the layer's height, so
            // the way there takes no pictures.
            if (i == 0) {
                items.append(new MissionItem(seq++, cmdSetCamTriggDist, frameMission, trigger, 0, 1, 0, 0, 0, 0, true, false, missionItemParent));
            }
            // The closing waypoint has no further side in this layer, so it needs no new aim.
            if (!roi && (i < n)) {
                mount(pitch);
                const QGeoCoordinate &from = vertices.at(vertex);
                const QGeoCoordinate &to = vertices.at((vertex + 1) % n);
                // Turns the heading at right angles to the side, towards the structure: right of
                // the track on a clockwise lap, left otherwise. A side at 300 degrees flown
                // clockwise gives 750, which becomes 30; one at 30 flown the other way gives 300.
                // The 360 added keeps the value positive, since fmod keeps the sign.
                const double yaw = std::fmod(from.azimuthTo(to) + (clockwise ? 90.0 : -90.0) + 360.0, 360.0);
                items.append(new MissionItem(seq++, cmdConditionYaw, frameMission, yaw, 0, 0, 0, 0, 0, 0, true, false, missionItemParent));
            }
        }
        // Stops the pictures before the change of height to the next layer or the way out.
        items.append(new MissionItem(seq++, cmdSetCamTriggDist, frameMission, 0, 0, 0, 0, 0, 0, 0, true, false, missionItemParent));
        altitude += fromTop ? -h : h;
    }
    // Releases the camera before leaving, so that the aim does not carry over to the items that
    // follow the scan.
    if (roi) {
        items.append(new MissionItem(seq++, cmdRoiNone, frameMission, 0, 0, 0, 0, 0, 0, 0, true, false, missionItemParent));
    } else {
        mount(0);
    }
    waypoint(entryCoordinate, entrance);
}

// Writes the structure's outline and not the flight polygon, which follows from the outline and
// the camera distance when the item is loaded.
void StructureScanComplexItem::save(QJsonArray &missionItems)
{
    QJsonObject object;
    object[QStringLiteral("version")] = 3;
    object[QStringLiteral("type")] = QStringLiteral("ComplexItem");
    object[QStringLiteral("complexItemType")] = QString::fromLatin1(jsonComplexItemTypeValue);
    object[QStringLiteral("EntranceAltitude")] = _entranceAltFact->rawValue().toDouble();
    object[QStringLiteral("ScanBottomAlt")] = _scanBottomAltFact->rawValue().toDouble();
    object[QStringLiteral("StructureHeight")] = _structureHeightFact->rawValue().toDouble();
    object[QStringLiteral("Layers")] = _layersFact->rawValue().toDouble();
    object[QStringLiteral("GimbalPitch")] = _gimbalPitchFact->rawValue().toDouble();
    object[QStringLiteral("StartFromTop")] = _startFromTopFact->rawValue().toBool();
    QJsonObject cameraCalcObject;
    _cameraCalc.save(cameraCalcObject);
    object[QStringLiteral("CameraCalc")] = cameraCalcObject;
    _structurePolygon.saveToJson(object);
    missionItems.append(object);
}

bool StructureScanComplexItem::load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    PatternFileReader::StructureScanData data;
    if (!PatternFileReader::readStructureScan(complexObject, data, errorString)) {
        return false;
    }
    setSequenceNumber(sequenceNumber);
    // Comes before the gimbal pitch, because a switch to a camera with specs resets the pitch to
    // 0. It also sets the footprint from which the layer count is worked out.
    _cameraCalc.apply(data.cameraCalc, false);
    _scanBottomAltFact->setRawValue(data.scanBottomAlt);
    _layersFact->setRawValue(data.layers);
    // A change of height runs _recalcLayerInfo, which works the layer count out again from the
    // heights and the footprint.
    _structureHeightFact->setRawValue(data.structureHeight);
    _startFromTopFact->setRawValue(data.startFromTop);
    _entranceAltFact->setRawValue(data.entranceAltitude);
    _gimbalPitchFact->setRawValue(data.gimbalPitch);
    // The outline's vertices were checked with the rest; the polygon reads them itself.
    (void) _structurePolygon.loadFromJson(complexObject, true, errorString);
    // Values equal to the present ones may signal nothing, so the limits are checked once more on
    // the finished item.
    _checkLimits();
    return true;
}
