#pragma once

// One actuator as the vehicle geometry image draws it: kind, number, body-frame position and
// rotor spin, and whether it is drawn highlighted (clickable during motor identification).

#include <QtCore/QString>
#include <QtGui/QVector3D>

struct ActuatorGeometry
{
    enum class Type {
        Motor = 0,
        Servo = 1,
        Other = 2,
    };
    enum class SpinDirection {
        SpinUnset = 0,
        SpinCw = 1,
        SpinCcw = 2,
    };

    /// "motor" and "servo" name the two drawn kinds (case-sensitive); anything else is Other.
    static Type typeFromName(const QString &name)
    {
        if (name == QLatin1String("motor")) {
            return Type::Motor;
        }
        if (name == QLatin1String("servo")) {
            return Type::Servo;
        }
        return Type::Other;
    }

    Type type = Type::Other;
    int index = 0;
    int labelOffset = 0;
    QVector3D position;
    SpinDirection spin = SpinDirection::SpinUnset;
    bool highlighted = false;
};
