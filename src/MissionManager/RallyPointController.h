#pragma once

// The rally points of a plan with their altitude frames, saved in the plan file's "rallyPoints"
// section and exchanged with the manager vehicle's RallyPointManager. The plan master
// controller drives it.

#include "MOXLoggingCategory.h"
#include "RallyPointManager.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class PlanMasterController;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(RallyPointControllerLog)

class RallyPointController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(int count READ count NOTIFY pointsChanged)
    Q_PROPERTY(QVariantList coordinates READ coordinates NOTIFY pointsChanged)
    Q_PROPERTY(bool supported READ supported NOTIFY supportedChanged)
    Q_PROPERTY(bool containsItems READ containsItems NOTIFY containsItemsChanged)
    Q_PROPERTY(bool syncInProgress READ syncInProgress NOTIFY syncInProgressChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    /// Every point as {latitude, longitude, altitude, frame} (MAVLink frame number).
    Q_PROPERTY(QVariantList pointList READ pointList NOTIFY pointsChanged)
    /// The point being edited, -1: none.
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)

public:
    explicit RallyPointController(PlanMasterController *masterController);
    ~RallyPointController() override;

    const QList<RallyPointEntry> &points() const { return _points; }
    void setPoints(const QList<RallyPointEntry> &points);
    /// Adds a point and makes it current. A coordinate without altitude takes the altitude and
    /// frame of the last point, or else the default mission altitude (ArduPilot and fixed-wing
    /// plans) or 0, relative to home.
    Q_INVOKABLE void addPoint(const QGeoCoordinate &coordinate, int frame = MAV_FRAME_GLOBAL_RELATIVE_ALT);
    /// Removes the point at index; the last remaining point becomes current.
    Q_INVOKABLE void removePoint(int index);
    /// Moves the point at index to the coordinate's position, keeping its altitude.
    Q_INVOKABLE void movePoint(int index, const QGeoCoordinate &coordinate);
    Q_INVOKABLE void setPointAltitude(int index, double altitude);
    /// A MAVLink frame: 3 relative, 0 absolute, 10 terrain.
    Q_INVOKABLE void setPointFrame(int index, int frame);
    QVariantList pointList() const;
    int currentIndex() const { return _currentIndex; }
    void setCurrentIndex(int index);
    int count() const { return static_cast<int>(_points.count()); }
    QVariantList coordinates() const;

    bool supported() const;
    bool containsItems() const { return !_points.isEmpty(); }
    bool syncInProgress() const;
    bool dirty() const { return _dirty; }
    void setDirty(bool dirty);

    void save(QJsonObject &json) const;
    void managerVehicleChanged(Vehicle *managerVehicle);
    void loadFromVehicle();
    void sendToVehicle();
    void removeAll();
    void removeAllFromVehicle();
    bool showPlanFromManagerVehicle();

signals:
    void pointsChanged();
    void currentIndexChanged(int index);
    void supportedChanged(bool supported);
    void containsItemsChanged();
    void syncInProgressChanged(bool syncInProgress);
    void dirtyChanged(bool dirty);
    void loadComplete();
    void sendComplete(bool error);
    void removeAllComplete(bool error);

private:
    void _managerLoadComplete();

    PlanMasterController *_masterController = nullptr;
    QPointer<RallyPointManager> _manager;
    QList<QMetaObject::Connection> _managerConnections;
    QList<RallyPointEntry> _points;
    bool _dirty = false;
    bool _itemsRequested = false;
    int _currentIndex = -1;
};
