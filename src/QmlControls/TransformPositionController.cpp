/*
 * Lets one position be entered as decimal degrees, degrees-minutes-seconds, UTM or MGRS, or taken
 * from the active vehicle. The stored coordinate is the reference: initValues() spreads it over
 * the facts of these notations, and the setFrom methods work out a new coordinate and pass it to
 * setCoordinate(). Storing a coordinate does not refresh the facts, so initValues() has to run
 * afterwards for the other notations to agree. When a DMS, UTM or MGRS conversion fails, the
 * method calls it itself, which puts the stored position back in place of the entry.
 */
#include "TransformPositionController.h"

#include "Fact.h"
#include "FactMetaData.h"
#include "MOXGeo.h"
#include "SettingsManager.h"
#include "UnitsSettings.h"
#include "Vehicle.h"
#include "MultiVehicleManager.h" // after Vehicle.h, whose full type its inline accessors need

MOX_LOGGING_CATEGORY(TransformPositionControllerLog, "QMLControls.TransformPositionController")

namespace TransformPositionControllerDetail {

// Loaded once and shared by every controller; it outlives them all.
const FactMetaData::NameToMetaDataMap &sharedMetaData()
{
    static const FactMetaData::NameToMetaDataMap metaData =
        FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/TransformPositionController.FactMetaData.json"), nullptr);
    return metaData;
}

} // namespace TransformPositionControllerDetail

TransformPositionController::TransformPositionController(QObject *parent)
    : QObject(parent)
{
    // The names double as keys into the metadata file, so both have to match. The other methods
    // use these facts without a null check and rely on their being created here.
    _latitudeFact = _createFact(QStringLiteral("Latitude"), FactMetaData::valueTypeDouble);
    _longitudeFact = _createFact(QStringLiteral("Longitude"), FactMetaData::valueTypeDouble);
    _latitudeDMSFact = _createFact(QStringLiteral("LatitudeDMS"), FactMetaData::valueTypeString);
    _longitudeDMSFact = _createFact(QStringLiteral("LongitudeDMS"), FactMetaData::valueTypeString);
    _zoneFact = _createFact(QStringLiteral("Zone"), FactMetaData::valueTypeUint8);
    _hemisphereFact = _createFact(QStringLiteral("Hemisphere"), FactMetaData::valueTypeUint8);
    _eastingFact = _createFact(QStringLiteral("Easting"), FactMetaData::valueTypeDouble);
    _northingFact = _createFact(QStringLiteral("Northing"), FactMetaData::valueTypeDouble);
    _mgrsFact = _createFact(QStringLiteral("MGRS"), FactMetaData::valueTypeString);
    _offsetEastFact = _createFact(QStringLiteral("OffsetEast"), FactMetaData::valueTypeDouble);
    _offsetNorthFact = _createFact(QStringLiteral("OffsetNorth"), FactMetaData::valueTypeDouble);
    _offsetUpFact = _createFact(QStringLiteral("OffsetUp"), FactMetaData::valueTypeDouble);
    _rotateDegreesCWFact = _createFact(QStringLiteral("RotateDegreesCW"), FactMetaData::valueTypeDouble);
}

TransformPositionController::~TransformPositionController() = default;

Fact *TransformPositionController::_createFact(const QString &name, int valueType)
{
    auto *const fact = new Fact(-1, name, static_cast<FactMetaData::ValueType_t>(valueType), this);
    // A name without metadata still yields a fact, with a warning, so the caller does not get
    // null.
    if (FactMetaData *const metaData = TransformPositionControllerDetail::sharedMetaData().value(name)) {
        fact->setMetaData(metaData, true);
    } else {
        qCWarning(TransformPositionControllerLog) << "no metadata for" << name;
    }
    return fact;
}

void TransformPositionController::setCoordinate(const QGeoCoordinate &coordinate)
{
    // An invalid coordinate leaves the stored one in place: a latitude of 95 from the decimal form
    // ends here.
    if (!coordinate.isValid()) {
        qCWarning(TransformPositionControllerLog) << "Attempt to set invalid coordinate";
        return;
    }
    if (coordinate == _coordinate) {
        return;
    }
    // Read before the assignment below, which would hide whether a position was there. The first
    // valid coordinate is stored silently; later changes are announced.
    const bool wasValid = _coordinate.isValid();
    _coordinate = coordinate;
    if (wasValid) {
        emit coordinateChanged(_coordinate);
    }
}

int TransformPositionController::defaultCoordinateSystem()
{
    // The result falls back to 0 when the settings manager or its units group is null.
    SettingsManager *const settingsManager = SettingsManager::instance();
    UnitsSettings *const unitsSettings = settingsManager ? settingsManager->unitsSettings() : nullptr;
    return unitsSettings ? unitsSettings->coordinateFormat()->rawValue().toInt() : 0;
}

void TransformPositionController::initValues()
{
    // Without a stored position the facts keep what they hold.
    if (!_coordinate.isValid()) {
        return;
    }
    _latitudeFact->setRawValue(_coordinate.latitude());
    _longitudeFact->setRawValue(_coordinate.longitude());
    _latitudeDMSFact->setRawValue(MOXGeo::convertDecimalDegreesToDMS(_coordinate.latitude(), true));
    _longitudeDMSFact->setRawValue(MOXGeo::convertDecimalDegreesToDMS(_coordinate.longitude(), false));

    double easting = 0.0;
    double northing = 0.0;
    const int zone = MOXGeo::convertGeoToUTM(_coordinate, easting, northing);
    // Polar regions have no UTM zone: the UTM form keeps what it showed.
    if ((zone >= 1) && (zone <= 60)) {
        _zoneFact->setRawValue(zone);
        // 0 stands for north and 1 for south, as setFromUTM() reads it: latitude -33.9 gives 1,
        // while the equator at 0.0 counts as north.
        _hemisphereFact->setRawValue((_coordinate.latitude() < 0.0) ? 1 : 0);
        _eastingFact->setRawValue(easting);
        _northingFact->setRawValue(northing);
    }

    const QString mgrs = MOXGeo::convertGeoToMGRS(_coordinate);
    if (!mgrs.isEmpty()) {
        _mgrsFact->setRawValue(mgrs);
    }
}

void TransformPositionController::setFromGeo()
{
    // Starts from the stored coordinate so that its altitude survives; only latitude and longitude
    // are replaced.
    QGeoCoordinate coordinate = _coordinate;
    coordinate.setLatitude(_latitudeFact->rawValue().toDouble());
    coordinate.setLongitude(_longitudeFact->rawValue().toDouble());
    setCoordinate(coordinate);
}

bool TransformPositionController::setFromDMS()
{
    bool latitudeOk = false;
    bool longitudeOk = false;
    const double latitude = MOXGeo::convertDMSToDecimalDegrees(_latitudeDMSFact->rawValue().toString(), true, &latitudeOk);
    const double longitude = MOXGeo::convertDMSToDecimalDegrees(_longitudeDMSFact->rawValue().toString(), false, &longitudeOk);
    // Both parts must parse before either is used, so a bad longitude cannot leave half of a new
    // position behind.
    if (!latitudeOk || !longitudeOk) {
        initValues();
        return false;
    }
    QGeoCoordinate coordinate = _coordinate;
    coordinate.setLatitude(latitude);
    coordinate.setLongitude(longitude);
    setCoordinate(coordinate);
    return true;
}

bool TransformPositionController::setFromUTM()
{
    const bool south = _hemisphereFact->rawValue().toInt() == 1;
    const int zone = _zoneFact->rawValue().toInt();
    const double easting = _eastingFact->rawValue().toDouble();
    const double northing = _northingFact->rawValue().toDouble();
    qCDebug(TransformPositionControllerLog) << "setFromUTM: easting" << easting << "northing" << northing << "zone" << zone << "south" << south;

    // Filled by the conversion below, which runs only for a zone from 1 to 60: an entry of 61
    // already stops at the range test.
    QGeoCoordinate coordinate;
    // Zone 0 would be the polar (UPS) grid, which the UTM form does not offer.
    if ((zone < 1) || (zone > 60) || !MOXGeo::convertUTMToGeo(easting, northing, zone, south, coordinate) || !coordinate.isValid()) {
        qCDebug(TransformPositionControllerLog) << "setFromUTM: conversion failed";
        initValues();
        return false;
    }
    qCDebug(TransformPositionControllerLog) << "setFromUTM: result" << coordinate;
    setCoordinate(coordinate);
    return true;
}

bool TransformPositionController::setFromMGRS()
{
    QGeoCoordinate coordinate;
    if (!MOXGeo::convertMGRSToGeo(_mgrsFact->rawValue().toString(), coordinate) || !coordinate.isValid()) {
        initValues();
        return false;
    }
    // Built from latitude and longitude alone, so an altitude held before is dropped, unlike in
    // the decimal and DMS forms.
    setCoordinate(QGeoCoordinate(coordinate.latitude(), coordinate.longitude()));
    return true;
}

void TransformPositionController::setFromVehicle()
{
    MultiVehicleManager *const vehicles = MultiVehicleManager::instance();
    Vehicle *const vehicle = vehicles ? vehicles->activeVehicle() : nullptr;
    if (!vehicle) {
        qCWarning(TransformPositionControllerLog) << "Cannot set coordinate from vehicle: no active vehicle";
        return;
    }
    // If the vehicle's position is not valid, setCoordinate() warns and keeps the stored one.
    setCoordinate(vehicle->coordinate());
}
