#pragma once

// The MAVLink inspector: takes every message the station receives, on any link and from any
// system, into per-system stream lists (MOXMAVLinkSystem / MOXMAVLinkMessage), measures their
// rates once a second, follows the vehicles of the vehicle manager and asks a vehicle to change
// the rate of one message. One exists per inspector page: while no page is open nothing here runs.

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "MOXMAVLinkSystem.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtQmlIntegration/QtQmlIntegration>

MOX_DECLARE_LOGGING_CATEGORY(MAVLinkInspectorControllerLog)

class LinkInterface;
class QmlObjectListModel;
class Vehicle;

class MAVLinkInspectorController : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("LinkInterface.h")
    Q_MOC_INCLUDE("Vehicle.h")
    Q_MOC_INCLUDE("QmlObjectListModel.h")
    QML_ELEMENT
    Q_PROPERTY(QmlObjectListModel *systems READ systems NOTIFY systemsChanged)
    Q_PROPERTY(MOXMAVLinkSystem *activeSystem READ activeSystem NOTIFY activeSystemChanged)
    Q_PROPERTY(QStringList timeScales READ timeScales NOTIFY timeScalesChanged)
    Q_PROPERTY(QStringList rangeList READ rangeList NOTIFY rangeListChanged)
    Q_PROPERTY(QStringList systemNames READ systemNames NOTIFY systemsChanged)

public:
    static constexpr int rateIntervalMs = 1000;

    explicit MAVLinkInspectorController(QObject *parent = nullptr);
    ~MAVLinkInspectorController() override;

    QmlObjectListModel *systems() const { return _systems; }
    MOXMAVLinkSystem *activeSystem() const { return _activeSystem; }
    QStringList timeScales();
    QStringList rangeList();
    QStringList systemNames() const;

    int timeScaleCount() const;
    quint32 timeScaleSpanMs(int index) const;
    int rangeCount() const;
    double rangeValue(int index) const;

    Q_INVOKABLE void setActiveSystem(uint systemId);
    /// Asks the active system's vehicle to send the selected message at `rate` Hz (-1 stops it,
    /// 0 restores the vehicle's default rate).
    Q_INVOKABLE void setMessageInterval(int32_t rate) const;

    MOXMAVLinkSystem *_findSystem(uint32_t id) const { return _systemsById.value(id, nullptr); }

signals:
    void activeSystemChanged();
    void rangeListChanged();
    void systemsChanged();
    void timeScalesChanged();

public slots:
    void _receiveMessage(LinkInterface *link, const mavlink_message_t &message);
    void _refreshFrequency();
    void _setActiveVehicle(Vehicle *vehicle);
    void _vehicleAdded(Vehicle *vehicle);
    void _vehicleRemoved(const Vehicle *vehicle);

private:
    MOXMAVLinkSystem *_addSystem(uint32_t id);

    QTimer _rateTimer;
    QmlObjectListModel *_systems = nullptr;
    QHash<uint32_t, MOXMAVLinkSystem *> _systemsById;
    QPointer<MOXMAVLinkSystem> _activeSystem;
    QStringList _timeScaleLabels;
    QStringList _rangeLabels;
};
