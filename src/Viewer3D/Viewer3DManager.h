#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(Viewer3DManagerLog)

class Vehicle;
#include "Viewer3DMapProvider.h"

// The one state holder of the 3D viewer: whether the fly view shows the 2D map or the 3D view,
// the map-data provider (owned), and the scene reference gpsRef every scene coordinate is relative
// to. The reference comes from the provider when it proposes one, else from the first valid
// position of the active vehicle (altitude 0); it does not follow the vehicle afterwards.
class Viewer3DManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Viewer3DMapProvider *mapProvider READ mapProvider CONSTANT)
    Q_PROPERTY(QGeoCoordinate gpsRef READ gpsRef NOTIFY gpsRefChanged)
    Q_PROPERTY(DisplayMode displayMode READ displayMode NOTIFY displayModeChanged)
    Q_PROPERTY(bool vehicleOutsideMapRegion READ vehicleOutsideMapRegion NOTIFY vehicleOutsideMapRegionChanged)

public:
    enum DisplayMode {
        Map = 0,
        View3D = 1,
    };
    Q_ENUM(DisplayMode)

    enum class GpsRefSource {
        None = 0,
        MapProvider = 1,
        Vehicle = 2,
    };
    Q_ENUM(GpsRefSource)

    /// Takes ownership of the provider (it becomes the manager's child).
    explicit Viewer3DManager(Viewer3DMapProvider *mapProvider, QObject *parent = nullptr);

    Viewer3DMapProvider *mapProvider() const { return _mapProvider; }
    QGeoCoordinate gpsRef() const { return _gpsRef; }
    GpsRefSource gpsRefSource() const { return _gpsRefSource; }
    DisplayMode displayMode() const { return _displayMode; }
    bool vehicleOutsideMapRegion() const { return _vehicleOutsideMapRegion; }

    Q_INVOKABLE void setDisplayMode(Viewer3DManager::DisplayMode mode);

    /// Registers the manager (the singleton "MOXViewer3DManager", made by the engine on first use)
    /// and the ground types in the QML module MOX. Once per process.
    static void registerQmlTypes();
    /// The provider the program's manager owns.
    static Viewer3DMapProvider *createDefaultMapProvider();

signals:
    void gpsRefChanged();
    void displayModeChanged();
    void vehicleOutsideMapRegionChanged();

private slots:
    void _followActiveVehicle(Vehicle *vehicle);
    void _onActiveVehicleCoordinateChanged(const QGeoCoordinate &coordinate);
    void _onGpsRefChanged(const QGeoCoordinate &newGpsRef, bool isRefSet);
    void _updateVehicleOutsideMapRegion();

private:
    static bool _viewerEnabled();

    Viewer3DMapProvider *_mapProvider = nullptr;
    QPointer<Vehicle> _activeVehicle;
    QGeoCoordinate _gpsRef;
    GpsRefSource _gpsRefSource = GpsRefSource::None;
    DisplayMode _displayMode = Map;
    bool _vehicleOutsideMapRegion = false;
};
