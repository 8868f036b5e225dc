#pragma once

// Submarine telemetry of one ArduSub vehicle ("apmSubInfo"): camera tilt, tether turns, lights,
// pilot gain, input hold, roll/pitch toggle and the rangefinder. The ArduSub plugin fills it
// from RANGEFINDER and NAMED_VALUE_FLOAT messages of that vehicle.

#include "Fact.h"
#include "FactGroup.h"

class APMSubmarineFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *cameraTilt READ cameraTilt CONSTANT)
    Q_PROPERTY(Fact *tetherTurns READ tetherTurns CONSTANT)
    Q_PROPERTY(Fact *lights1 READ lights1 CONSTANT)
    Q_PROPERTY(Fact *lights2 READ lights2 CONSTANT)
    Q_PROPERTY(Fact *pilotGain READ pilotGain CONSTANT)
    Q_PROPERTY(Fact *inputHold READ inputHold CONSTANT)
    Q_PROPERTY(Fact *rollPitchToggle READ rollPitchToggle CONSTANT)
    Q_PROPERTY(Fact *rangefinderDistance READ rangefinderDistance CONSTANT)
    Q_PROPERTY(Fact *rangefinderTarget READ rangefinderTarget CONSTANT)

public:
    explicit APMSubmarineFactGroup(QObject *parent = nullptr);

    Fact *cameraTilt() { return &_cameraTiltFact; }
    Fact *tetherTurns() { return &_tetherTurnsFact; }
    Fact *lights1() { return &_lights1Fact; }
    Fact *lights2() { return &_lights2Fact; }
    Fact *pilotGain() { return &_pilotGainFact; }
    Fact *inputHold() { return &_inputHoldFact; }
    Fact *rollPitchToggle() { return &_rollPitchToggleFact; }
    Fact *rangefinderDistance() { return &_rangefinderDistanceFact; }
    Fact *rangefinderTarget() { return &_rangefinderTargetFact; }

    /// Values come from the ArduSub plugin.
    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;

private:
    Fact _cameraTiltFact;
    Fact _tetherTurnsFact;
    Fact _lights1Fact;
    Fact _lights2Fact;
    Fact _pilotGainFact;
    Fact _inputHoldFact;
    Fact _rollPitchToggleFact;
    Fact _rangefinderDistanceFact;
    Fact _rangefinderTargetFact;
};
