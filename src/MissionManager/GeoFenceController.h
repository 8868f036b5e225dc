#pragma once

// The geofence of a plan: inclusion and exclusion polygons and circles and the breach return
// point, saved in the plan file's "geoFence" section and exchanged with the manager vehicle's
// GeoFenceManager. The plan master controller drives it.

#include "GeoFenceManager.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class PlanMasterController;
class QmlObjectListModel;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(GeoFenceControllerLog)

Q_MOC_INCLUDE("QmlObjectListModel.h")

class GeoFenceController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QmlObjectListModel *polygons READ polygons CONSTANT)
    Q_PROPERTY(QmlObjectListModel *circles READ circles CONSTANT)
    Q_PROPERTY(QGeoCoordinate breachReturnPoint READ breachReturnPoint WRITE setBreachReturnPoint NOTIFY breachReturnPointChanged)
    Q_PROPERTY(bool supported READ supported NOTIFY supportedChanged)
    Q_PROPERTY(bool containsItems READ containsItems NOTIFY containsItemsChanged)
    Q_PROPERTY(bool syncInProgress READ syncInProgress NOTIFY syncInProgressChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(double paramCircularFence READ paramCircularFence NOTIFY paramCircularFenceChanged)

public:
    explicit GeoFenceController(PlanMasterController *masterController);
    ~GeoFenceController() override;

    QmlObjectListModel *polygons() const { return _polygons; }
    QmlObjectListModel *circles() const { return _circles; }
    QGeoCoordinate breachReturnPoint() const { return _breachReturnPoint; }
    void setBreachReturnPoint(const QGeoCoordinate &point);

    bool supported() const;
    bool containsItems() const;
    bool syncInProgress() const;
    bool dirty() const { return _dirty; }
    void setDirty(bool dirty);

    /// The fence as plain values (what is uploaded and saved).
    GeoFencePlanData data() const;
    /// Replaces the fence (a loaded plan or the vehicle's fence).
    void setData(const GeoFencePlanData &data);

    void save(QJsonObject &json) const;
    void managerVehicleChanged(Vehicle *managerVehicle);
    void loadFromVehicle();
    void sendToVehicle();
    void removeAll();
    void removeAllFromVehicle();
    /// Shows the vehicle's fence; true when a transfer must finish first.
    bool showPlanFromManagerVehicle();

    /// The radius (m) of the circular fence the vehicle's parameters set around home: PX4's
    /// GF_MAX_HOR_DIST, ArduPilot's FENCE_RADIUS while the fence and its circle are enabled;
    /// 0 without one and while editing offline.
    double paramCircularFence() const;

    // ---- editing ----
    /// An inclusion polygon over three quarters of the visible map (at most 3000 m a side),
    /// given the map's top-left and bottom-right corners; it becomes the one editable shape.
    Q_INVOKABLE void addInclusionPolygon(const QGeoCoordinate &topLeft, const QGeoCoordinate &bottomRight);
    /// An inclusion circle likewise (radius at most 1500 m).
    Q_INVOKABLE void addInclusionCircle(const QGeoCoordinate &topLeft, const QGeoCoordinate &bottomRight);
    /// Removes the shape at index; an index outside the list is ignored.
    Q_INVOKABLE void deletePolygon(int index);
    Q_INVOKABLE void deleteCircle(int index);
    /// No shape is editable on the map any more.
    Q_INVOKABLE void clearAllInteractive();

signals:
    void breachReturnPointChanged(const QGeoCoordinate &point);
    void supportedChanged(bool supported);
    void containsItemsChanged();
    void syncInProgressChanged(bool syncInProgress);
    void dirtyChanged(bool dirty);
    void loadComplete();
    void sendComplete(bool error);
    void removeAllComplete(bool error);
    void paramCircularFenceChanged();

private:
    void _fenceListDirtyChanged(bool dirty);
    void _managerLoadComplete();
    void _managerSendComplete(bool error);
    void _managerRemoveAllComplete(bool error);
    /// Follows the circular-fence parameters of the bound vehicle once its parameters are in.
    void _parametersReady();

    PlanMasterController *_masterController = nullptr;
    QPointer<GeoFenceManager> _manager;
    QList<QMetaObject::Connection> _managerConnections;
    QmlObjectListModel *_polygons = nullptr;
    QmlObjectListModel *_circles = nullptr;
    QGeoCoordinate _breachReturnPoint;
    bool _dirty = false;
    bool _itemsRequested = false;
    QPointer<Vehicle> _managerVehicle;
    QMetaObject::Connection _parametersReadyConnection;
    QList<QMetaObject::Connection> _circularFenceParamConnections;
};
