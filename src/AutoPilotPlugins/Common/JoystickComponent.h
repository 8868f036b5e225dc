#pragma once

// The joystick entry of the vehicle configuration: follows the joystick manager's active joystick,
// reports its status and calibration state, and names the joystick setup page and its summary.
// Every setup plug-in lists it (the generic plug-in lists it alone).

#include "Joystick.h"
#include "VehicleComponent.h"

#include <QPointer>

class JoystickComponent : public VehicleComponent
{
    Q_OBJECT

    Q_PROPERTY(Joystick *activeJoystick READ activeJoystick NOTIFY activeJoystickChanged)
    Q_PROPERTY(QString joystickStatusText READ joystickStatusText NOTIFY joystickStatusChanged)
    Q_PROPERTY(QString joystickFeaturesText READ joystickFeaturesText NOTIFY activeJoystickChanged)
    Q_PROPERTY(bool hasActiveJoystick READ hasActiveJoystick NOTIFY activeJoystickChanged)

public:
    JoystickComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);
    ~JoystickComponent() override;

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/Joystick.png"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override;
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/VehicleSetup/JoystickComponent.qml")); }
    QUrl summaryQmlSource() const override
    {
        return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/Common/JoystickComponentSummary.qml"));
    }
    QStringList setupCompleteTriggerParameters() const override { return {}; }

    Joystick *activeJoystick() const { return _activeJoystick; }
    bool hasActiveJoystick() const { return _activeJoystick != nullptr; }
    QString joystickStatusText() const;
    QString joystickFeaturesText() const;

signals:
    void activeJoystickChanged();
    void joystickStatusChanged();

private slots:
    void _activeJoystickChanged(Joystick *joystick);

private:
    const QString _name;
    QPointer<Joystick> _activeJoystick;
    QList<QMetaObject::Connection> _joystickConnections;
};
