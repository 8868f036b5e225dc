/*
 * Keeps three answers for the 3D viewer: the coordinate the scene is measured from, which view is
 * shown, and whether the active vehicle is off the loaded map. Signals from the vehicle manager,
 * the active vehicle, the map provider and the settings drive it. The reference carries a source
 * tag that decides who may replace it: a provider's reference replaces whatever is there, while a
 * vehicle position fills in only when there is none. Change signals go out after the new state is
 * stored, so a listener reads consistent values.
 */
#include "Viewer3DManager.h"

#include <QtQml/QQmlEngine>

#include "MultiVehicleManager.h"
#include "OsmParser.h"
#include "SettingsManager.h"
#include "Vehicle.h"
#include "Viewer3DMapProvider.h"
#include "Viewer3DSettings.h"
#include "Viewer3DTerrainGeometry.h"
#include "Viewer3DTerrainTexture.h"
#include "MOXModuleRegistration.h"

MOX_LOGGING_CATEGORY(Viewer3DManagerLog, "Viewer3d.Viewer3DManager")

Viewer3DManager::Viewer3DManager(Viewer3DMapProvider *mapProvider, QObject *parent)
    : QObject(parent)
    , _mapProvider(mapProvider)
{
    if (_mapProvider) {
        _mapProvider->setParent(this);
    }
    // Called directly because activeVehicleChanged reports only later changes; a vehicle that is
    // already active would otherwise be missed. Null is fine here.
    _followActiveVehicle(MultiVehicleManager::instance()->activeVehicle());

    if (_mapProvider) {
        (void) connect(_mapProvider, &Viewer3DMapProvider::gpsRefChanged, this, &Viewer3DManager::_onGpsRefChanged);
        (void) connect(_mapProvider, &Viewer3DMapProvider::mapChanged, this, &Viewer3DManager::_updateVehicleOutsideMapRegion);
    }
    (void) connect(MultiVehicleManager::instance(), &MultiVehicleManager::activeVehicleChanged, this, &Viewer3DManager::_followActiveVehicle);
    if (SettingsManager *settings = SettingsManager::instance(); settings && settings->viewer3DSettings()) {
        (void) connect(settings->viewer3DSettings()->enabled(), &Fact::rawValueChanged, this, [this](const QVariant &value) {
            // Switching the viewer off while the 3D view is shown falls back to the map.
            // setDisplayMode() checks the setting only for View3D, so this call is not refused.
            if (!value.toBool()) {
                setDisplayMode(Map);
            }
        });
    }
}

bool Viewer3DManager::_viewerEnabled()
{
    SettingsManager *settings = SettingsManager::instance();
    return settings && settings->viewer3DSettings() && settings->viewer3DSettings()->enabled()->rawValue().toBool();
}

void Viewer3DManager::setDisplayMode(Viewer3DManager::DisplayMode mode)
{
    if (mode == _displayMode) {
        return;
    }
    // A refused request emits nothing and leaves the mode as it was, so a caller has to read
    // displayMode to see whether the switch happened.
    if ((mode == View3D) && !_viewerEnabled()) {
        return;
    }
    _displayMode = mode;
    qCDebug(Viewer3DManagerLog) << "Display mode changed to" << ((mode == View3D) ? "View3D" : "Map");
    emit displayModeChanged();
}

void Viewer3DManager::_followActiveVehicle(Vehicle *vehicle)
{
    // The old vehicle is disconnected before the pointer is overwritten, or its moves would go on
    // reaching this object. If it was destroyed, the QPointer is already null and Qt has dropped
    // the connection.
    if (_activeVehicle) {
        (void) disconnect(_activeVehicle, &Vehicle::coordinateChanged, this, &Viewer3DManager::_onActiveVehicleCoordinateChanged);
    }
    _activeVehicle = vehicle;
    if (_activeVehicle) {
        // The current position is used at once, since the signal tells only of the next move.
        _onActiveVehicleCoordinateChanged(_activeVehicle->coordinate());
        (void) connect(_activeVehicle, &Vehicle::coordinateChanged, this, &Viewer3DManager::_onActiveVehicleCoordinateChanged);
    } else if (_gpsRefSource == GpsRefSource::Vehicle) {
        // Only a reference taken from a vehicle goes when no vehicle is left; the provider's
        // stays. A direct change from one vehicle to another keeps the first one's reference,
        // because the source is then not None.
        _gpsRefSource = GpsRefSource::None;
        _gpsRef = QGeoCoordinate();
        emit gpsRefChanged();
    }
    _updateVehicleOutsideMapRegion();
}

void Viewer3DManager::_onActiveVehicleCoordinateChanged(const QGeoCoordinate &coordinate)
{
    if ((_gpsRefSource == GpsRefSource::None) && coordinate.isValid()) {
        _gpsRef = coordinate;
        _gpsRef.setAltitude(0.0);
        _gpsRefSource = GpsRefSource::Vehicle;
        emit gpsRefChanged();
        qCDebug(Viewer3DManagerLog) << "GPS ref set by vehicle:" << _gpsRef.latitude() << _gpsRef.longitude() << _gpsRef.altitude();
    }
    _updateVehicleOutsideMapRegion();
}

void Viewer3DManager::_onGpsRefChanged(const QGeoCoordinate &newGpsRef, bool isRefSet)
{
    if (isRefSet) {
        _gpsRef = newGpsRef;
        _gpsRefSource = GpsRefSource::MapProvider;
        emit gpsRefChanged();
        qCDebug(Viewer3DManagerLog) << "GPS ref set by map provider:" << _gpsRef.latitude() << _gpsRef.longitude() << _gpsRef.altitude();
        return;
    }
    if (_gpsRefSource != GpsRefSource::MapProvider) {
        return;
    }
    // The provider has withdrawn its reference. The active vehicle's present position takes over
    // if it is valid, and the single signal comes after both steps, so that nobody sees the
    // cleared value in between.
    _gpsRefSource = GpsRefSource::None;
    _gpsRef = QGeoCoordinate();
    if (_activeVehicle && _activeVehicle->coordinate().isValid()) {
        _gpsRef = _activeVehicle->coordinate();
        _gpsRef.setAltitude(0.0);
        _gpsRefSource = GpsRefSource::Vehicle;
    }
    emit gpsRefChanged();
}

void Viewer3DManager::_updateVehicleOutsideMapRegion()
{
    bool outside = false;
    if (_mapProvider && _mapProvider->isMapLoaded() && _activeVehicle && _activeVehicle->coordinate().isValid()) {
        const QGeoCoordinate position = _activeVehicle->coordinate();
        const QPair<QGeoCoordinate, QGeoCoordinate> box = _mapProvider->mapBoundingBox();
        const QGeoCoordinate &southWest = box.first;
        const QGeoCoordinate &northEast = box.second;
        // The edges count as inside: with latitudes 47.0 to 47.1, a vehicle at 47.1 is inside and
        // one at 47.2 outside. A box with an invalid corner makes the vehicle count as outside.
        const bool inside = southWest.isValid() && northEast.isValid() && (southWest.latitude() <= position.latitude())
                            && (position.latitude() <= northEast.latitude()) && (southWest.longitude() <= position.longitude())
                            && (position.longitude() <= northEast.longitude());
        outside = !inside;
    }
    // Runs on every position update, so the signal and the warning are kept to the moments when
    // the answer flips.
    if (outside == _vehicleOutsideMapRegion) {
        return;
    }
    _vehicleOutsideMapRegion = outside;
    emit vehicleOutsideMapRegionChanged();
    if (outside) {
        qCWarning(Viewer3DManagerLog) << "Vehicle is outside the loaded OSM map region";
    }
}

void Viewer3DManager::registerQmlTypes()
{
    MOXModuleRegistration::registerOnce([] {
        (void) qmlRegisterSingletonType<Viewer3DManager>("MOX", 1, 0, "MOXViewer3DManager", [](QQmlEngine *, QJSEngine *) -> QObject * {
            // The engine owns the one instance and with it the provider.
            return new Viewer3DManager(createDefaultMapProvider());
        });
        (void) qmlRegisterType<Viewer3DTerrainGeometry>("MOX", 1, 0, "Viewer3DTerrainGeometry");
        (void) qmlRegisterType<Viewer3DTerrainTexture>("MOX", 1, 0, "Viewer3DTerrainTexture");
    });
}

Viewer3DMapProvider *Viewer3DManager::createDefaultMapProvider()
{
    // The buildings of the OpenStreetMap file named in the 3D viewer settings.
    return new OsmParser();
}
