#pragma once

// Position and velocity in the local NED frame: the facts the vehicle's estimate and its target
// share. Each subclass fills them from its own message.

#include "FactGroup.h"

#include <QtQml/qqmlregistration.h>

class LocalNedFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *x READ x CONSTANT)
    Q_PROPERTY(Fact *y READ y CONSTANT)
    Q_PROPERTY(Fact *z READ z CONSTANT)
    Q_PROPERTY(Fact *vx READ vx CONSTANT)
    Q_PROPERTY(Fact *vy READ vy CONSTANT)
    Q_PROPERTY(Fact *vz READ vz CONSTANT)

public:
    Fact *x() { return &_xFact; }
    Fact *y() { return &_yFact; }
    Fact *z() { return &_zFact; }
    Fact *vx() { return &_vxFact; }
    Fact *vy() { return &_vyFact; }
    Fact *vz() { return &_vzFact; }

protected:
    /// Every fact starts as not a number.
    LocalNedFactGroup(const QString &metaDataFile, QObject *parent);
    bool handlesMessage(uint32_t messageId) const override;

    /// Takes x, y, z, vx, vy and vz of a decoded message and marks the telemetry available.
    template<typename Ned>
    void _setPositionAndVelocity(const Ned &ned)
    {
        _xFact.setRawValue(ned.x);
        _yFact.setRawValue(ned.y);
        _zFact.setRawValue(ned.z);
        _vxFact.setRawValue(ned.vx);
        _vyFact.setRawValue(ned.vy);
        _vzFact.setRawValue(ned.vz);
        _setTelemetryAvailable(true);
    }

private:
    Fact _xFact;
    Fact _yFact;
    Fact _zFact;
    Fact _vxFact;
    Fact _vyFact;
    Fact _vzFact;
};
