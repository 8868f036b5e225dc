#pragma once

// A PX4 setup component described by its row of the component table: name, description, icon,
// page, whether it needs setup and in which order, and whether it may be opened armed or in
// flight. Components with rules of their own (airframe, radio) derive from it. A component whose
// page has not been written yet carries no page, so the configuration view does not list it.

#include "VehicleComponent.h"

class PX4SetupComponent : public VehicleComponent
{
    Q_OBJECT

public:
    enum class Kind {
        Airframe,
        Sensors,
        Radio,
        FlightModes,
        Esc,
        Battery,
        Actuators,
        Motors,
        ReturnLand,
        Collision,
        Failsafes,
        SerialPorts,
        FailureInjection,
        Tuning,
        FlightBehavior,
        WiFiBridge,
        Syslink,
    };
    Q_ENUM(Kind)

    struct Description {
        Kind kind;
        AutoPilotPlugin::KnownVehicleComponent known;
        const char *context; ///< translation context: the component's class name
        const char *name;
        const char *description;
        const char *icon;
        const char *page; ///< empty until the page exists
        bool requiresSetup;
        int setupOrder;
        bool allowArmed;
        bool allowFlying;
    };

    /// The table row of `kind`.
    static const Description &describe(Kind kind);

    PX4SetupComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, Kind kind, QObject *parent = nullptr);

    Kind kind() const { return _description.kind; }

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QString::fromLatin1(_description.icon); }
    bool requiresSetup() const override { return _description.requiresSetup; }
    int setupOrder() const override { return _description.setupOrder; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return _description.page[0] ? QUrl(QString::fromLatin1(_description.page)) : QUrl(); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    QStringList setupCompleteTriggerParameters() const override { return {}; }
    bool allowSetupWhileArmed() const override { return _description.allowArmed; }
    bool allowSetupWhileFlying() const override { return _description.allowFlying; }

private:
    const Description &_description;
    const QString _name;
};
