#pragma once

// The sensor bits of SYS_STATUS as two parallel lists of texts, sensor names and states
// ("Error", "Normal", "Disabled"), for the vehicle's overall-status panel. Use from a vehicle:
// feed every SYS_STATUS of its default component to update() and publish the object.

#include "MAVLinkLib.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <map>

class SysStatusSensorInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QStringList sensorNames READ sensorNames NOTIFY sensorInfoChanged)
    Q_PROPERTY(QStringList sensorStatus READ sensorStatus NOTIFY sensorInfoChanged)

public:
    explicit SysStatusSensorInfo(QObject *parent = nullptr);

    void update(const mavlink_sys_status_t &sysStatus);
    QStringList sensorNames() const;
    QStringList sensorStatus() const;

signals:
    void sensorInfoChanged();

private:
    struct SensorInfo
    {
        bool enabled = false;
        bool healthy = false;
    };
    /// The three display groups in order: enabled and unhealthy, enabled and healthy, disabled.
    template<typename Visit>
    void _forEachInDisplayOrder(Visit visit) const;

    std::map<uint32_t, SensorInfo> _sensors;
};
