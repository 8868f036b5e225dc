/*
 * Presents nineteen engine values to QML through constant Fact pointers, so bindings follow the
 * values in the facts while the pointers stay fixed. Data enters through handleMessage, which
 * fills the facts from one decoded message; the accessors merely hand out the facts' addresses.
 */
#pragma once

// Electronic fuel injection of a combustion engine (EFI_STATUS).

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleEFIFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *health READ health CONSTANT)
    Q_PROPERTY(Fact *ecuIndex READ ecuIndex CONSTANT)
    Q_PROPERTY(Fact *rpm READ rpm CONSTANT)
    Q_PROPERTY(Fact *fuelConsumed READ fuelConsumed CONSTANT)
    Q_PROPERTY(Fact *fuelFlow READ fuelFlow CONSTANT)
    Q_PROPERTY(Fact *engineLoad READ engineLoad CONSTANT)
    Q_PROPERTY(Fact *throttlePos READ throttlePos CONSTANT)
    Q_PROPERTY(Fact *sparkTime READ sparkTime CONSTANT)
    Q_PROPERTY(Fact *baroPress READ baroPress CONSTANT)
    Q_PROPERTY(Fact *intakePress READ intakePress CONSTANT)
    Q_PROPERTY(Fact *intakeTemp READ intakeTemp CONSTANT)
    Q_PROPERTY(Fact *cylinderTemp READ cylinderTemp CONSTANT)
    Q_PROPERTY(Fact *ignTime READ ignTime CONSTANT)
    Q_PROPERTY(Fact *injTime READ injTime CONSTANT)
    Q_PROPERTY(Fact *exGasTemp READ exGasTemp CONSTANT)
    Q_PROPERTY(Fact *throttleOut READ throttleOut CONSTANT)
    Q_PROPERTY(Fact *ptComp READ ptComp CONSTANT)
    Q_PROPERTY(Fact *ignVoltage READ ignVoltage CONSTANT)
    Q_PROPERTY(Fact *fuelPressure READ fuelPressure CONSTANT)

public:
    explicit VehicleEFIFactGroup(QObject *parent = nullptr);

    // The returned facts are members of this group, which keeps ownership; a pointer is valid only
    // as long as the group exists.
    Fact *health() { return &_healthFact; }
    Fact *ecuIndex() { return &_ecuIndexFact; }
    Fact *rpm() { return &_rpmFact; }
    Fact *fuelConsumed() { return &_fuelConsumedFact; }
    Fact *fuelFlow() { return &_fuelFlowFact; }
    Fact *engineLoad() { return &_engineLoadFact; }
    Fact *throttlePos() { return &_throttlePosFact; }
    // Holds the spark dwell time; for the ignition angle use ignTime.
    Fact *sparkTime() { return &_sparkTimeFact; }
    Fact *baroPress() { return &_baroPressFact; }
    Fact *intakePress() { return &_intakePressFact; }
    Fact *intakeTemp() { return &_intakeTempFact; }
    Fact *cylinderTemp() { return &_cylinderTempFact; }
    // An angle despite the name, whereas injTime below is a duration.
    Fact *ignTime() { return &_ignTimeFact; }
    Fact *injTime() { return &_injTimeFact; }
    Fact *exGasTemp() { return &_exGasTempFact; }
    Fact *throttleOut() { return &_throttleOutFact; }
    Fact *ptComp() { return &_ptCompFact; }
    Fact *ignVoltage() { return &_ignVoltageFact; }
    Fact *fuelPressure() { return &_fuelPressureFact; }

    // Does nothing for messages other than EFI_STATUS, and does not use the vehicle.
    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;

private:
    // Not a number stands for unknown here, both before the first message and when the engine
    // reports its unknown code.
    Fact _healthFact;
    // Declared as a float because the message field is one, although it identifies a unit.
    Fact _ecuIndexFact;
    Fact _rpmFact;
    Fact _fuelConsumedFact;
    Fact _fuelFlowFact;
    Fact _engineLoadFact;
    Fact _throttlePosFact;
    Fact _sparkTimeFact;
    Fact _baroPressFact;
    Fact _intakePressFact;
    Fact _intakeTempFact;
    Fact _cylinderTempFact;
    Fact _ignTimeFact;
    // Construction follows this declaration order, and the constructor's initializer list matches
    // it; keep the two aligned when inserting a fact.
    Fact _injTimeFact;
    Fact _exGasTempFact;
    Fact _throttleOutFact;
    Fact _ptCompFact;
    Fact _ignVoltageFact;
    Fact _fuelPressureFact;
};
