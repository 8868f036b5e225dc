/*
 * Declares a fact group that owns its values as Fact members and hands them out by pointer, to QML
 * through constant properties and to C++ through accessors of the same names. Messages come in
 * through the two overrides: one tells whether an id is wanted, the other decodes the message and
 * writes the members. Readers keep the same pointers throughout and follow the values inside the
 * facts.
 */
#pragma once

// Health of the vehicle's state estimator (ESTIMATOR_STATUS): the solution flags and the
// innovation test ratios.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

// A declaration is enough because the class is only used as a pointer here.
class Vehicle;

// QML can name this type but not create it; instances come from C++. A new value needs a property,
// an accessor, a member, and its construction, registration and update in the source file.
class VehicleEstimatorStatusFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *goodAttitudeEsimate READ goodAttitudeEsimate CONSTANT)
    Q_PROPERTY(Fact *goodHorizVelEstimate READ goodHorizVelEstimate CONSTANT)
    Q_PROPERTY(Fact *goodVertVelEstimate READ goodVertVelEstimate CONSTANT)
    Q_PROPERTY(Fact *goodHorizPosRelEstimate READ goodHorizPosRelEstimate CONSTANT)
    Q_PROPERTY(Fact *goodHorizPosAbsEstimate READ goodHorizPosAbsEstimate CONSTANT)
    Q_PROPERTY(Fact *goodVertPosAbsEstimate READ goodVertPosAbsEstimate CONSTANT)
    Q_PROPERTY(Fact *goodVertPosAGLEstimate READ goodVertPosAGLEstimate CONSTANT)
    Q_PROPERTY(Fact *goodConstPosModeEstimate READ goodConstPosModeEstimate CONSTANT)
    Q_PROPERTY(Fact *goodPredHorizPosRelEstimate READ goodPredHorizPosRelEstimate CONSTANT)
    Q_PROPERTY(Fact *goodPredHorizPosAbsEstimate READ goodPredHorizPosAbsEstimate CONSTANT)
    Q_PROPERTY(Fact *gpsGlitch READ gpsGlitch CONSTANT)
    Q_PROPERTY(Fact *accelError READ accelError CONSTANT)
    Q_PROPERTY(Fact *velRatio READ velRatio CONSTANT)
    Q_PROPERTY(Fact *horizPosRatio READ horizPosRatio CONSTANT)
    Q_PROPERTY(Fact *vertPosRatio READ vertPosRatio CONSTANT)
    Q_PROPERTY(Fact *magRatio READ magRatio CONSTANT)
    Q_PROPERTY(Fact *haglRatio READ haglRatio CONSTANT)
    Q_PROPERTY(Fact *tasRatio READ tasRatio CONSTANT)
    Q_PROPERTY(Fact *horizPosAccuracy READ horizPosAccuracy CONSTANT)
    Q_PROPERTY(Fact *vertPosAccuracy READ vertPosAccuracy CONSTANT)

public:
    // Explicit, so that a QObject pointer is not silently converted into a fact group.
    explicit VehicleEstimatorStatusFactGroup(QObject *parent = nullptr);

    // Each accessor returns the address of a member: it is never null, stays the same for the life
    // of the group, and must not be deleted by the caller. That fixed address is what lets the
    // properties be CONSTANT although the values change. The accessors are not const because the
    // returned Fact can be modified.
    Fact *goodAttitudeEsimate() { return &_goodAttitudeEsimateFact; }
    Fact *goodHorizVelEstimate() { return &_goodHorizVelEstimateFact; }
    Fact *goodVertVelEstimate() { return &_goodVertVelEstimateFact; }
    Fact *goodHorizPosRelEstimate() { return &_goodHorizPosRelEstimateFact; }
    Fact *goodHorizPosAbsEstimate() { return &_goodHorizPosAbsEstimateFact; }
    Fact *goodVertPosAbsEstimate() { return &_goodVertPosAbsEstimateFact; }
    Fact *goodVertPosAGLEstimate() { return &_goodVertPosAGLEstimateFact; }
    Fact *goodConstPosModeEstimate() { return &_goodConstPosModeEstimateFact; }
    Fact *goodPredHorizPosRelEstimate() { return &_goodPredHorizPosRelEstimateFact; }
    Fact *goodPredHorizPosAbsEstimate() { return &_goodPredHorizPosAbsEstimateFact; }
    Fact *gpsGlitch() { return &_gpsGlitchFact; }
    Fact *accelError() { return &_accelErrorFact; }
    Fact *velRatio() { return &_velRatioFact; }
    Fact *horizPosRatio() { return &_horizPosRatioFact; }
    Fact *vertPosRatio() { return &_vertPosRatioFact; }
    Fact *magRatio() { return &_magRatioFact; }
    Fact *haglRatio() { return &_haglRatioFact; }
    Fact *tasRatio() { return &_tasRatioFact; }
    Fact *horizPosAccuracy() { return &_horizPosAccuracyFact; }
    Fact *vertPosAccuracy() { return &_vertPosAccuracyFact; }

    // The vehicle argument is not used, so the result depends on the message alone.
    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;

private:
    // The twelve boolean facts follow the order of the flag bits, from bit 0 here to bit 11 for
    // _accelErrorFact.
    Fact _goodAttitudeEsimateFact;
    Fact _goodHorizVelEstimateFact;
    Fact _goodVertVelEstimateFact;
    Fact _goodHorizPosRelEstimateFact;
    Fact _goodHorizPosAbsEstimateFact;
    Fact _goodVertPosAbsEstimateFact;
    Fact _goodVertPosAGLEstimateFact;
    Fact _goodConstPosModeEstimateFact;
    Fact _goodPredHorizPosRelEstimateFact;
    Fact _goodPredHorizPosAbsEstimateFact;
    Fact _gpsGlitchFact;
    Fact _accelErrorFact;
    // From here on the facts are floats, each fed by its own message field instead of a flag bit.
    Fact _velRatioFact;
    Fact _horizPosRatioFact;
    Fact _vertPosRatioFact;
    Fact _magRatioFact;
    Fact _haglRatioFact;
    Fact _tasRatioFact;
    Fact _horizPosAccuracyFact;
    Fact _vertPosAccuracyFact;
};
