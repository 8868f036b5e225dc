/*
 * Links a camera choice, its sensor data and the overlap settings, all stored as facts, so that a
 * change to one input updates the derived facts. Fact signals drive the work: a new camera name
 * runs _cameraNameChanged, which fills in the camera data, and any changed input runs
 * _recalcTriggerDistance, which writes the footprints. Both slots share the _disableRecalc flag,
 * which stops the facts they write from calling them again and holds them back while stored values
 * are applied. The camera name fact holds the untranslated literal or canonical name, while brand,
 * model and their lists are display values derived from it.
 */
#include "CameraCalc.h"

#include "JsonParsing.h"
#include "MOXLoggingCategory.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "SettingsFact.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>

#include <cmath>

MOX_LOGGING_CATEGORY(CameraCalcLog, "Plan.CameraCalc")

namespace CameraCalcDetail {

const FactMetaData::NameToMetaDataMap &cameraCalcMetaData()
{
    // Built on the first call and never deleted, so the returned reference stays valid for the
    // life of the process.
    static const auto *map =
        new FactMetaData::NameToMetaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/CameraCalc.FactMetaData.json"), nullptr));
    return *map;
}

// The known cameras as the plan's controller vehicle offers them (none without a controller).
QList<const CameraMetaData *> knownCamerasOf(const PlanMasterController *masterController)
{
    QList<const CameraMetaData *> cameras;
    const Vehicle *vehicle = masterController ? masterController->controllerVehicle() : nullptr;
    if (!vehicle) {
        return cameras;
    }
    // The returned pointers are borrowed. CameraCalc takes this list once, in its constructor, and
    // never deletes the entries, so they must outlive it.
    for (const QVariant &value : vehicle->staticCameraList()) {
        if (const auto *camera = value.value<CameraMetaData *>()) {
            cameras.append(camera);
        }
    }
    return cameras;
}

// Infinity would pass a plain "> 0" test, and NaN fails both tests; either would otherwise spread
// through the divisions of the footprint calculation.
bool positive(double value)
{
    return std::isfinite(value) && (value > 0);
}

} // namespace CameraCalcDetail

using namespace CameraCalcDetail;

// For display only: the camera name fact is compared with the untranslated literal, so a stored
// name keeps its meaning when the language changes.
QString CameraCalc::xlatCustomCameraName()
{
    return QCoreApplication::translate("CameraCalc", customCameraName);
}

QString CameraCalc::xlatManualCameraName()
{
    return QCoreApplication::translate("CameraCalc", manualCameraName);
}

CameraCalc::CameraCalc(PlanMasterController *masterController, const QString &settingsGroup, QObject *parent)
    : CameraSpec(settingsGroup, parent)
    , _knownCameraList(knownCamerasOf(masterController))
{
    const MissionController *mission = masterController ? masterController->missionController() : nullptr;
    const int globalFrame = mission ? mission->globalAltitudeFrame() : int(MOXAltitudeFrame::AltitudeFrameRelative);
    // A mixed mission-wide setting becomes relative here; any other frame is taken over as it is.
    // An absolute frame can still turn relative below, when _cameraNameChanged finds a camera
    // other than the manual one.
    _distanceMode = (globalFrame == MOXAltitudeFrame::AltitudeFrameMixed) ? int(MOXAltitudeFrame::AltitudeFrameRelative) : globalFrame;

    const auto &map = cameraCalcMetaData();
    _cameraName = makeSettingsFact(map, settingsGroup, QStringLiteral("CameraName"), this);
    _valueSetIsDistance = makeSettingsFact(map, settingsGroup, QStringLiteral("ValueSetIsDistance"), this);
    _distanceToSurface = makeSettingsFact(map, settingsGroup, QStringLiteral("DistanceToSurface"), this);
    _imageDensity = makeSettingsFact(map, settingsGroup, QStringLiteral("ImageDensity"), this);
    _frontalOverlap = makeSettingsFact(map, settingsGroup, QStringLiteral("FrontalOverlap"), this);
    _sideOverlap = makeSettingsFact(map, settingsGroup, QStringLiteral("SideOverlap"), this);
    _adjustedFootprintSide = makeSettingsFact(map, settingsGroup, QStringLiteral("AdjustedFootprintSide"), this);
    _adjustedFootprintFrontal = makeSettingsFact(map, settingsGroup, QStringLiteral("AdjustedFootprintFrontal"), this);

    const auto markDirty = [this]() { setDirty(true); };
    for (Fact *fact : {static_cast<Fact *>(_valueSetIsDistance), static_cast<Fact *>(_distanceToSurface), static_cast<Fact *>(_imageDensity),
                       static_cast<Fact *>(_frontalOverlap), static_cast<Fact *>(_sideOverlap), static_cast<Fact *>(_adjustedFootprintSide),
                       static_cast<Fact *>(_adjustedFootprintFrontal), static_cast<Fact *>(_cameraName)}) {
        (void) connect(fact, &Fact::rawValueChanged, this, markDirty);
    }
    (void) connect(this, &CameraCalc::distanceModeChanged, this, markDirty);
    (void) connect(_cameraName, &Fact::valueChanged, this, &CameraCalc::_cameraNameChanged);
    (void) connect(_cameraName, &Fact::valueChanged, this, &CameraCalc::isManualCameraChanged);
    (void) connect(_cameraName, &Fact::valueChanged, this, &CameraCalc::isCustomCameraChanged);
    // The two adjusted footprints are missing here because they are results. _valueSetIsDistance
    // is missing too: toggling it only selects which of distance and density is the input of the
    // next calculation.
    for (Fact *fact : {static_cast<Fact *>(_distanceToSurface), static_cast<Fact *>(_imageDensity), static_cast<Fact *>(_frontalOverlap),
                       static_cast<Fact *>(_sideOverlap), sensorWidth(), sensorHeight(), imageWidth(), imageHeight(), focalLength(), landscape()}) {
        (void) connect(fact, &Fact::rawValueChanged, this, &CameraCalc::_recalcTriggerDistance);
    }

    // The two choices without a known camera come first, in translated form; after them each brand
    // appears once, in the order of the camera list.
    _cameraBrandList << xlatManualCameraName() << xlatCustomCameraName();
    for (const CameraMetaData *camera : std::as_const(_knownCameraList)) {
        if (!_cameraBrandList.contains(camera->brand)) {
            _cameraBrandList.append(camera->brand);
        }
    }

    // Must follow the connections above: an unknown stored name is replaced through the name fact,
    // and only its signal runs the slot again for the custom camera. The brand and model are read
    // after that, from the corrected name.
    _cameraNameChanged();
    setBrandModelFromCameraName(_cameraName->rawValue().toString());
    // Last, because the steps above may write facts and so mark the new object dirty.
    setDirty(false);
}

bool CameraCalc::isManualCamera() const
{
    return _cameraName->rawValue().toString() == QLatin1String(manualCameraName);
}

bool CameraCalc::isCustomCamera() const
{
    return _cameraName->rawValue().toString() == QLatin1String(customCameraName);
}

// Matches the canonical name exactly and returns null for anything else. Older display names are
// resolved by validCameraName before they get here.
const CameraMetaData *CameraCalc::_knownCamera(const QString &canonicalName) const
{
    for (const CameraMetaData *camera : _knownCameraList) {
        if (camera->canonicalName == canonicalName) {
            return camera;
        }
    }
    return nullptr;
}

void CameraCalc::_setValidationError(const QString &error)
{
    if (_validationError != error) {
        _validationError = error;
        emit validationErrorChanged();
    }
}

// Derives density from distance, or distance from density, then both footprints. For example, a
// distance of 100 with sensor width 10, focal length 10 and an image of 5000 x 4000 gives a
// density of 100 x 10 x 100 / (5000 x 10) = 2, and landscape footprints of 100 to the side and 80
// to the front. A side overlap of 70 leaves 30 between lines, and a frontal overlap of 80 leaves
// 16 between photos.
void CameraCalc::_recalcTriggerDistance()
{
    // With the manual camera the adjusted footprints are typed in, so a calculation must not
    // overwrite them.
    if (_disableRecalc || isManualCamera()) {
        return;
    }
    // Density and distance are both inputs connected to this slot, so writing one of them below
    // would start it again. Every way out from here on has to clear the flag, or later changes
    // would be ignored.
    _disableRecalc = true;

    const double focal = focalLength()->rawValue().toDouble();
    const double sensorW = sensorWidth()->rawValue().toDouble();
    const double sensorH = sensorHeight()->rawValue().toDouble();
    const double imageW = imageWidth()->rawValue().toDouble();
    const double imageH = imageHeight()->rawValue().toDouble();
    double density = _imageDensity->rawValue().toDouble();
    const double distance = _distanceToSurface->rawValue().toDouble();
    const double front = _frontalOverlap->rawValue().toDouble();
    const double side = _sideOverlap->rawValue().toDouble();
    const bool distanceSet = _valueSetIsDistance->rawValue().toBool();

    QString error;
    // Only the value chosen as input, distance or density, is checked, since the other is about to
    // be overwritten. An overlap of 100 is refused because it would leave a spacing of 0.
    if (!positive(focal) || !positive(sensorW) || !positive(sensorH) || !positive(imageW) || !positive(imageH)) {
        error = tr("Camera sensor size, image size and focal length must all be greater than zero.");
    } else if (distanceSet ? !positive(distance) : !positive(density)) {
        error = distanceSet ? tr("The distance to the surface must be greater than zero.") : tr("The ground resolution must be greater than zero.");
    } else if (!std::isfinite(front) || !std::isfinite(side) || front < 0 || side < 0 || front >= 100 || side >= 100) {
        error = tr("Overlaps must be at least 0 % and below 100 %.");
    }
    _setValidationError(error);
    if (!error.isEmpty()) {
        _disableRecalc = false;
        return;
    }

    if (distanceSet) {
        density = (distance * sensorW * 100.0) / (imageW * focal);
        _imageDensity->setRawValue(density);
    } else {
        _distanceToSurface->setRawValue((density * imageW * focal) / (sensorW * 100.0));
    }
    density = _imageDensity->rawValue().toDouble();

    // In landscape the image width lies across the flight line; in portrait width and height swap
    // roles.
    if (landscape()->rawValue().toBool()) {
        _imageFootprintSide = (density * imageW) / 100.0;
        _imageFootprintFrontal = (density * imageH) / 100.0;
    } else {
        _imageFootprintSide = (density * imageH) / 100.0;
        _imageFootprintFrontal = (density * imageW) / 100.0;
    }
    _adjustedFootprintSide->setRawValue(((100.0 - side) / 100.0) * _imageFootprintSide);
    _adjustedFootprintFrontal->setRawValue(((100.0 - front) / 100.0) * _imageFootprintFrontal);
    emit imageFootprintSideChanged(_imageFootprintSide);
    emit imageFootprintFrontalChanged(_imageFootprintFrontal);
    _disableRecalc = false;
}

// Runs when the camera name changes and once from the constructor. It brings the camera data in
// line with the name, then recalculates once.
void CameraCalc::_cameraNameChanged()
{
    if (_disableRecalc) {
        return;
    }
    const QString name = _cameraName->rawValue().toString();
    if (isManualCamera() || isCustomCamera()) {
        // These two are reset because no known camera dictates them. Sensor, image and focal
        // values stay as they were, so changing from a known camera to the custom one starts from
        // that camera's numbers.
        fixedOrientation()->setRawValue(false);
        minTriggerInterval()->setRawValue(0);
        // Without camera data no distance can be derived from a density, so the distance has to be
        // the typed value.
        if (isManualCamera() && !_valueSetIsDistance->rawValue().toBool()) {
            _valueSetIsDistance->setRawValue(true);
        }
        if (isManualCamera()) {
            // _recalcTriggerDistance returns at once for the manual camera, so an error left by
            // the previous camera has to be cleared here.
            _setValidationError(QString());
        }
    } else if (const CameraMetaData *camera = _knownCamera(name)) {
        // Without the flag, each write would recalculate with a mix of old and new camera values
        // and could report a passing validation error. The single calculation follows below, once
        // the set is complete.
        _disableRecalc = true;
        sensorWidth()->setRawValue(camera->sensorWidth);
        sensorHeight()->setRawValue(camera->sensorHeight);
        imageWidth()->setRawValue(camera->imageWidth);
        imageHeight()->setRawValue(camera->imageHeight);
        focalLength()->setRawValue(camera->focalLength);
        landscape()->setRawValue(camera->landscape);
        fixedOrientation()->setRawValue(camera->fixedOrientation);
        minTriggerInterval()->setRawValue(camera->minTriggerInterval);
        _disableRecalc = false;
    } else {
        // Runs this again through the custom branch.
        _cameraName->setRawValue(QString::fromLatin1(customCameraName));
        return;
    }

    _recalcTriggerDistance();
    // An absolute frame is kept only for the manual camera; choosing any other falls back to
    // relative.
    if (!isManualCamera() && (_distanceMode == MOXAltitudeFrame::AltitudeFrameAbsolute)) {
        _distanceMode = MOXAltitudeFrame::AltitudeFrameRelative;
        emit distanceModeChanged(_distanceMode);
    }
}

// Accepts the translated or the literal form of the two special choices. For a real brand it
// selects the first known camera of that brand, and a brand without any known camera ends as the
// custom camera.
void CameraCalc::setCameraBrand(const QString &cameraBrand)
{
    if (cameraBrand == _cameraBrand) {
        return;
    }
    _cameraBrand = cameraBrand;
    _cameraModel.clear();
    QString newName;
    if (cameraBrand == xlatManualCameraName() || cameraBrand == QLatin1String(manualCameraName)) {
        newName = QString::fromLatin1(manualCameraName);
    } else if (cameraBrand == xlatCustomCameraName() || cameraBrand == QLatin1String(customCameraName)) {
        newName = QString::fromLatin1(customCameraName);
    } else {
        for (const CameraMetaData *camera : std::as_const(_knownCameraList)) {
            if (camera->brand == cameraBrand) {
                newName = camera->canonicalName;
                _cameraModel = camera->model;
                break;
            }
        }
        if (newName.isEmpty()) {
            newName = QString::fromLatin1(customCameraName);
        }
    }
    emit cameraBrandChanged();
    emit cameraModelChanged();
    _rebuildModelList();
    // Written last, so that brand, model and model list already fit when the name's signals reach
    // their listeners.
    _cameraName->setRawValue(newName);
}

// The camera name changes only when a known camera has both the current brand and this model, so
// the brand has to be set first.
void CameraCalc::setCameraModel(const QString &cameraModel)
{
    if (cameraModel == _cameraModel) {
        return;
    }
    _cameraModel = cameraModel;
    emit cameraModelChanged();
    for (const CameraMetaData *camera : std::as_const(_knownCameraList)) {
        if ((camera->brand == _cameraBrand) && (camera->model == cameraModel)) {
            _cameraName->setRawValue(camera->canonicalName);
            break;
        }
    }
}

void CameraCalc::setCameraModelList(const QStringList &cameraModelList)
{
    if (_cameraModelList != cameraModelList) {
        _cameraModelList = cameraModelList;
        emit cameraModelListChanged();
    }
}

// The list is empty when no known camera has the current brand.
void CameraCalc::_rebuildModelList()
{
    QStringList models;
    for (const CameraMetaData *camera : std::as_const(_knownCameraList)) {
        if (camera->brand == _cameraBrand) {
            models.append(camera->model);
        }
    }
    _cameraModelList = models;
    emit cameraModelListChanged();
}

void CameraCalc::setDistanceMode(int distanceMode)
{
    if (_distanceMode != distanceMode) {
        _distanceMode = distanceMode;
        emit distanceModeChanged(_distanceMode);
    }
}

// Updates only the display values and never writes the name fact, so it starts no recalculation. A
// name that is not known becomes the brand itself, with an empty model.
void CameraCalc::setBrandModelFromCameraName(const QString &cameraName)
{
    _cameraBrand = cameraName;
    _cameraModel.clear();
    if (cameraName != QLatin1String(manualCameraName) && cameraName != QLatin1String(customCameraName)) {
        if (const CameraMetaData *camera = _knownCamera(cameraName)) {
            _cameraBrand = camera->brand;
            _cameraModel = camera->model;
        }
    } else {
        _cameraBrand = (cameraName == QLatin1String(manualCameraName)) ? xlatManualCameraName() : xlatCustomCameraName();
    }
    emit cameraBrandChanged();
    emit cameraModelChanged();
    _rebuildModelList();
}

QString CameraCalc::validCameraName(const QString &cameraName) const
{
    if (cameraName == QLatin1String(manualCameraName) || cameraName == xlatManualCameraName()) {
        return QString::fromLatin1(manualCameraName);
    }
    if (cameraName == QLatin1String(customCameraName) || cameraName == xlatCustomCameraName()) {
        return QString::fromLatin1(customCameraName);
    }
    for (const CameraMetaData *camera : _knownCameraList) {
        // Newer entries carry no older name: an empty stored name must not match them.
        const bool olderName = !camera->deprecatedTranslatedName.isEmpty() && (cameraName == camera->deprecatedTranslatedName);
        if ((cameraName == camera->canonicalName) || olderName) {
            return camera->canonicalName;
        }
    }
    return QString::fromLatin1(customCameraName);
}

void CameraCalc::save(QJsonObject &json) const
{
    json[QStringLiteral("version")] = 2;
    // The results are stored along with the inputs, so that a load can restore the exact spacing
    // without calculating it again.
    json[QStringLiteral("AdjustedFootprintSide")] = _adjustedFootprintSide->rawValue().toDouble();
    json[QStringLiteral("AdjustedFootprintFrontal")] = _adjustedFootprintFrontal->rawValue().toDouble();
    json[QStringLiteral("DistanceToSurface")] = _distanceToSurface->rawValue().toDouble();
    json[QStringLiteral("DistanceMode")] = _distanceMode;
    json[QStringLiteral("CameraName")] = _cameraName->rawValue().toString();
    // For the manual camera these values play no part, and apply does not read them back either.
    if (!isManualCamera()) {
        CameraSpec::save(json);
        json[QStringLiteral("ValueSetIsDistance")] = _valueSetIsDistance->rawValue().toBool();
        json[QStringLiteral("ImageDensity")] = _imageDensity->rawValue().toDouble();
        json[QStringLiteral("FrontalOverlap")] = _frontalOverlap->rawValue().toDouble();
        json[QStringLiteral("SideOverlap")] = _sideOverlap->rawValue().toDouble();
    }
}

bool CameraCalc::load(const QJsonObject &json, bool deprecatedFollowTerrain, QString &errorString, bool forPresets)
{
    PatternFileReader::CameraCalcData data;
    // The whole object is checked before anything is applied, so a failed load leaves the current
    // values untouched.
    if (!PatternFileReader::readCameraCalc(json, deprecatedFollowTerrain, data, errorString)) {
        return false;
    }
    apply(data, forPresets);
    return true;
}

void CameraCalc::apply(const PatternFileReader::CameraCalcData &data, bool forPresets)
{
    // For a plan file the slots stay off, so the stored footprints and camera data are kept
    // exactly as read. For presets they stay on, and the values are worked out afresh.
    _disableRecalc = !forPresets;
    // The name goes first: with presets, its change loads the known camera's data and may reset
    // the frame, and the stored values that follow must win over both.
    _cameraName->setRawValue(validCameraName(data.cameraName));
    setDistanceMode(data.distanceMode);
    _adjustedFootprintSide->setRawValue(data.adjustedFootprintSide);
    _adjustedFootprintFrontal->setRawValue(data.adjustedFootprintFrontal);
    _distanceToSurface->setRawValue(data.distanceToSurface);

    if (isManualCamera()) {
        _disableRecalc = false;
        setBrandModelFromCameraName(_cameraName->rawValue().toString());
        return;
    }
    _valueSetIsDistance->setRawValue(data.valueSetIsDistance);
    _frontalOverlap->setRawValue(data.frontalOverlap);
    _sideOverlap->setRawValue(data.sideOverlap);
    _imageDensity->setRawValue(data.imageDensity);
    CameraSpec::apply(data.spec);
    // Cleared only after the camera data is in place, because those facts would also trigger a
    // calculation.
    _disableRecalc = false;
    setBrandModelFromCameraName(_cameraName->rawValue().toString());
    if (forPresets) {
        // Settles the results from the complete set, since the calculations started by the single
        // writes above saw only part of it.
        _recalcTriggerDistance();
    }
}
