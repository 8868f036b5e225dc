#pragma once

// The rally points of a plan: an ordered list of RallyPoint objects (children of the controller)
// and the selected one, saved in the plan file's "rallyPoints" section and exchanged with the
// manager vehicle's RallyPointManager. The plan master controller drives it.

#include "MOXLoggingCategory.h"
#include "RallyPointManager.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class PlanMasterController;
class QmlObjectListModel;
class RallyPoint;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(RallyPointControllerLog)

Q_MOC_INCLUDE("QmlObjectListModel.h")

class RallyPointController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QmlObjectListModel *points READ points CONSTANT)
    Q_PROPERTY(QObject *currentRallyPoint READ currentRallyPoint WRITE setCurrentRallyPoint NOTIFY currentRallyPointChanged)
    Q_PROPERTY(int count READ count NOTIFY pointsChanged)
    /// The points' coordinates in order (for fitting the map).
    Q_PROPERTY(QVariantList coordinates READ coordinates NOTIFY pointsChanged)
    Q_PROPERTY(bool supported READ supported NOTIFY supportedChanged)
    Q_PROPERTY(bool containsItems READ containsItems NOTIFY containsItemsChanged)
    Q_PROPERTY(bool syncInProgress READ syncInProgress NOTIFY syncInProgressChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)

public:
    explicit RallyPointController(PlanMasterController *masterController);
    ~RallyPointController() override;

    QmlObjectListModel *points() const { return _points; }
    RallyPoint *pointAt(int index) const;
    QObject *currentRallyPoint() const { return _currentRallyPoint; }
    void setCurrentRallyPoint(QObject *rallyPoint);
    int count() const;
    QVariantList coordinates() const;

    /// Adds a point at the coordinate (its altitude is replaced) and makes it current. The
    /// altitude: PX4 the rally default and then the ground height; otherwise the last point's
    /// altitude and frame, else the default mission altitude (ArduPilot and fixed-wing plans), else
    /// the rally default; relative to home.
    Q_INVOKABLE void addPoint(const QGeoCoordinate &point);
    /// Removes the point and deletes it later; the last remaining point becomes current.
    Q_INVOKABLE void removePoint(QObject *rallyPoint);

    /// The points as plain values with their MAVLink frames (what is uploaded).
    QList<RallyPointEntry> pointEntries() const;
    /// Replaces the points (a loaded plan or the vehicle's points): clean, the first one current.
    void setPointEntries(const QList<RallyPointEntry> &entries);
    /// Every point's altitude is known (no terrain lookup pending or failed in an AMSL frame).
    bool altitudesReady() const;

    bool supported() const;
    bool containsItems() const;
    bool syncInProgress() const;
    bool dirty() const { return _dirty; }
    void setDirty(bool dirty);

    void save(QJsonObject &json) const;
    /// Replaces the points from a "rallyPoints" section; false with errorString when it is bad.
    bool load(const QJsonObject &json, QString &errorString);
    void managerVehicleChanged(Vehicle *managerVehicle);
    void loadFromVehicle();
    void sendToVehicle();
    void removeAll();
    void removeAllFromVehicle();
    /// Shows the vehicle's rally points; true when a transfer must finish first.
    bool showPlanFromManagerVehicle();

signals:
    void pointsChanged();
    void currentRallyPointChanged(QObject *rallyPoint);
    void supportedChanged(bool supported);
    void containsItemsChanged();
    void syncInProgressChanged(bool syncInProgress);
    void dirtyChanged(bool dirty);
    void loadComplete();
    void sendComplete(bool error);
    void removeAllComplete(bool error);

private slots:
    void _managerLoadComplete();
    void _managerSendComplete(bool error);
    void _managerRemoveAllComplete(bool error);
    void _setFirstPointCurrent();
    void _pointsDirtyChanged(bool dirty);

private:
    RallyPoint *_newPoint(const QGeoCoordinate &coordinate, int altitudeFrame);
    void _replacePoints(const QList<RallyPointEntry> &entries);
    void _setCurrent(QObject *rallyPoint);

    PlanMasterController *_masterController = nullptr;
    QmlObjectListModel *_points = nullptr;
    QPointer<QObject> _currentRallyPoint;
    QPointer<Vehicle> _managerVehicle;
    QPointer<RallyPointManager> _manager;
    QList<QMetaObject::Connection> _managerConnections;
    bool _dirty = false;
    bool _itemsRequested = false;
};
