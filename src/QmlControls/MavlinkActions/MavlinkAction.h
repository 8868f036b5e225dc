#pragma once

#include "MavlinkActionFile.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/QQmlEngine>

class Vehicle;

/// One user-defined command button: a label, a description and the MAVLink command (with its
/// target component and seven parameters) it sends to a vehicle.
class MavlinkAction : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)

public:
    using Definition = MavlinkActionDefinition;

    explicit MavlinkAction(QObject *parent = nullptr);
    MavlinkAction(const Definition &definition, QObject *parent);

    QString label() const { return _definition.label; }
    QString description() const { return _definition.description; }
    int command() const { return _definition.command; }
    int componentId() const { return _definition.componentId; }
    float param(int index) const { return (index >= 1 && index <= 7) ? _definition.params[size_t(index - 1)] : 0.0f; }

    /// Queues the command on the vehicle's command queue as a COMMAND_LONG to the action's
    /// component; failures are shown to the user. Nothing happens without a vehicle.
    Q_INVOKABLE void sendTo(Vehicle *vehicle) const;

private:
    Definition _definition;
};
