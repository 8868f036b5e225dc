#pragma once

// The readiness summary of a vehicle: whether it can arm, take off and start its mission. What
// depends on the autopilot is which flight modes those actions use; each firmware plugin creates
// its own subclass (createReadiness) that names them. The base names no modes.

#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(VehicleReadinessLog)

class VehicleReadiness : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool canArm READ canArm NOTIFY statusChanged)
    Q_PROPERTY(bool canTakeoff READ canTakeoff NOTIFY statusChanged)
    Q_PROPERTY(bool canStartMission READ canStartMission NOTIFY statusChanged)

public:
    enum Status {
        Unknown = 0,
        NotReady,
        Ready,
        Syncing,
    };
    Q_ENUM(Status)

    enum Action {
        ActionTakeoff = 0,
        ActionStartMission = 1,
    };

    /// Watches the vehicle, which becomes its parent.
    explicit VehicleReadiness(Vehicle *vehicle);
    ~VehicleReadiness() override;

    Status status() const { return _status; }
    bool canArm() const { return _canArm; }
    bool canTakeoff() const { return _canTakeoff; }
    bool canStartMission() const { return _canStartMission; }

    /// The mode the vehicle is armed in for an action and the mode the action then runs in;
    /// an empty name means no specific mode.
    virtual QPair<QString, QString> readinessModes(int action) const;

    /// Hooks that adjust the computed flags and status (identity here).
    virtual bool adjustCanArm(bool canArm) const { return canArm; }
    virtual bool adjustCanTakeoff(bool canTakeoff) const { return canTakeoff; }
    virtual bool adjustCanStartMission(bool canStartMission) const { return canStartMission; }
    virtual Status adjustStatus(Status status) const { return status; }

signals:
    void statusChanged();

protected:
    Vehicle *vehicle() const { return _vehicle; }

private:
    Vehicle *_vehicle = nullptr;
    Status _status = Unknown;
    bool _canArm = false;
    bool _canTakeoff = false;
    bool _canStartMission = false;
};
