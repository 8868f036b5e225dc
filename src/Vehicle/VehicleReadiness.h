#pragma once

// Whether a vehicle can arm, take off and start its mission, and an overall status for the fly
// view. The autopilot's health-and-arming-check report is preferred (which mode groups allow
// arming and running); without it the older pre-arm flag, and without that the sensor health and
// setup state, decide. While the initial-connect sequence runs the status is Syncing, and an
// enforced, unpassed checklist keeps a disarmed vehicle NotReady.
//
// The inputs are gathered fresh at every update through an input source, so that the parts of
// the vehicle that provide them (event handler, setup plugin, connect sequence) can join without
// changes here.

#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(VehicleReadinessLog)

class VehicleReadiness : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool canArm READ canArm NOTIFY readinessChanged)
    Q_PROPERTY(bool canTakeoff READ canTakeoff NOTIFY readinessChanged)
    Q_PROPERTY(bool canStartMission READ canStartMission NOTIFY readinessChanged)
    Q_PROPERTY(Status status READ status NOTIFY readinessChanged)

public:
    enum Status { Unknown = 0, NotReady = 1, Ready = 2, Syncing = 3 };
    Q_ENUM(Status)

    enum Action { Takeoff = 0, StartMission = 1 };

    /// Everything one update looks at.
    struct Inputs {
        bool armed = false;
        bool checklistBlocksArming = false;
        bool initialConnectComplete = true;
        bool healthChecksSupported = false;
        bool healthReportPresent = false;
        int currentModeGroup = -1;
        quint64 canArmMask = 0;
        quint64 canRunMask = 0;
        int takeoffArmGroup = -1;
        int takeoffTargetGroup = -1;
        int missionArmGroup = -1;
        int missionTargetGroup = -1;
        bool preArmAvailable = false;
        bool preArmPassed = false;
        bool sensorsHealthy = false;
        bool setupComplete = false;
    };

    struct Result {
        bool canArm = false;
        bool canTakeoff = false;
        bool canStartMission = false;
        Status status = Unknown;
    };

    static constexpr int healthReportWaitMs = 10000;

    explicit VehicleReadiness(Vehicle *vehicle);

    bool canArm() const { return _published.canArm; }
    bool canTakeoff() const { return _published.canTakeoff; }
    bool canStartMission() const { return _published.canStartMission; }
    Status status() const { return _published.status; }
    bool healthReportWaitExpired() const { return _healthReportWaitExpired; }

    /// Replaces how the inputs are gathered (the vehicle's own state by default).
    void setInputSource(const std::function<Inputs()> &source) { _inputSource = source; }

    /// The computation of one update, without hooks or publishing.
    static Result compute(const Inputs &inputs, bool healthReportWaitExpired);

    /// The mode the vehicle is armed in for an action and the mode it then runs in; none here.
    virtual QPair<QString, QString> modesForAction(Action action) const;
    virtual bool adjustCanArm(bool canArm) const { return canArm; }
    virtual bool adjustCanTakeoff(bool canTakeoff) const { return canTakeoff; }
    virtual bool adjustCanStartMission(bool canStartMission) const { return canStartMission; }
    virtual Status adjustStatus(Status status) const { return status; }

public slots:
    void update();
    /// Starts the wait for a health report; the vehicle calls it when its connect sequence ends.
    void initialConnectComplete();

signals:
    void readinessChanged();

private slots:
    void _healthReportWaitTimeout();

private:
    Inputs _vehicleInputs() const;

    Vehicle *_vehicle = nullptr;
    std::function<Inputs()> _inputSource;
    Result _published;
    bool _healthReportWaitExpired = false;
    QTimer _healthReportWaitTimer;
};
