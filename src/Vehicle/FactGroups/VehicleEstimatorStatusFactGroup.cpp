/*
 * Unpacks ESTIMATOR_STATUS into twenty facts: twelve booleans taken from bits 0 to 11 of the flags
 * word, and eight floats copied from fields of their own. The constructor ties each fact to a
 * name, handlesMessage() tells which message id is wanted, and handleMessage() tests that id
 * again, decodes the payload and writes all the facts in one pass. Nothing besides the facts is
 * kept here between messages, so each message simply replaces the picture left by the one before
 * it.
 */
#include "VehicleEstimatorStatusFactGroup.h"

#include <cmath>
#include <limits>

// Each name appears twice, once when the fact is built and once when it is registered below. They
// are plain strings that the compiler cannot compare, so a rename has to change both. Members are
// initialised in the order of their declaration in the header, whatever the order here, so keep
// the two lists alike.
VehicleEstimatorStatusFactGroup::VehicleEstimatorStatusFactGroup(QObject *parent)
    : FactGroup(500, QStringLiteral(":/json/Vehicle/EstimatorStatusFactGroup.json"), parent)
    , _goodAttitudeEsimateFact(0, QStringLiteral("goodAttitudeEsimate"), FactMetaData::valueTypeBool)
    , _goodHorizVelEstimateFact(0, QStringLiteral("goodHorizVelEstimate"), FactMetaData::valueTypeBool)
    , _goodVertVelEstimateFact(0, QStringLiteral("goodVertVelEstimate"), FactMetaData::valueTypeBool)
    , _goodHorizPosRelEstimateFact(0, QStringLiteral("goodHorizPosRelEstimate"), FactMetaData::valueTypeBool)
    , _goodHorizPosAbsEstimateFact(0, QStringLiteral("goodHorizPosAbsEstimate"), FactMetaData::valueTypeBool)
    , _goodVertPosAbsEstimateFact(0, QStringLiteral("goodVertPosAbsEstimate"), FactMetaData::valueTypeBool)
    , _goodVertPosAGLEstimateFact(0, QStringLiteral("goodVertPosAGLEstimate"), FactMetaData::valueTypeBool)
    , _goodConstPosModeEstimateFact(0, QStringLiteral("goodConstPosModeEstimate"), FactMetaData::valueTypeBool)
    , _goodPredHorizPosRelEstimateFact(0, QStringLiteral("goodPredHorizPosRelEstimate"), FactMetaData::valueTypeBool)
    , _goodPredHorizPosAbsEstimateFact(0, QStringLiteral("goodPredHorizPosAbsEstimate"), FactMetaData::valueTypeBool)
    , _gpsGlitchFact(0, QStringLiteral("gpsGlitch"), FactMetaData::valueTypeBool)
    , _accelErrorFact(0, QStringLiteral("accelError"), FactMetaData::valueTypeBool)
    , _velRatioFact(0, QStringLiteral("velRatio"), FactMetaData::valueTypeFloat)
    , _horizPosRatioFact(0, QStringLiteral("horizPosRatio"), FactMetaData::valueTypeFloat)
    , _vertPosRatioFact(0, QStringLiteral("vertPosRatio"), FactMetaData::valueTypeFloat)
    , _magRatioFact(0, QStringLiteral("magRatio"), FactMetaData::valueTypeFloat)
    , _haglRatioFact(0, QStringLiteral("haglRatio"), FactMetaData::valueTypeFloat)
    , _tasRatioFact(0, QStringLiteral("tasRatio"), FactMetaData::valueTypeFloat)
    , _horizPosAccuracyFact(0, QStringLiteral("horizPosAccuracy"), FactMetaData::valueTypeFloat)
    , _vertPosAccuracyFact(0, QStringLiteral("vertPosAccuracy"), FactMetaData::valueTypeFloat)
{
    // The base class is handed pointers to members of this object. These members are destroyed
    // before the base destructor runs.
    _addFact(&_goodAttitudeEsimateFact, QStringLiteral("goodAttitudeEsimate"));
    _addFact(&_goodHorizVelEstimateFact, QStringLiteral("goodHorizVelEstimate"));
    _addFact(&_goodVertVelEstimateFact, QStringLiteral("goodVertVelEstimate"));
    _addFact(&_goodHorizPosRelEstimateFact, QStringLiteral("goodHorizPosRelEstimate"));
    _addFact(&_goodHorizPosAbsEstimateFact, QStringLiteral("goodHorizPosAbsEstimate"));
    _addFact(&_goodVertPosAbsEstimateFact, QStringLiteral("goodVertPosAbsEstimate"));
    _addFact(&_goodVertPosAGLEstimateFact, QStringLiteral("goodVertPosAGLEstimate"));
    _addFact(&_goodConstPosModeEstimateFact, QStringLiteral("goodConstPosModeEstimate"));
    _addFact(&_goodPredHorizPosRelEstimateFact, QStringLiteral("goodPredHorizPosRelEstimate"));
    _addFact(&_goodPredHorizPosAbsEstimateFact, QStringLiteral("goodPredHorizPosAbsEstimate"));
    _addFact(&_gpsGlitchFact, QStringLiteral("gpsGlitch"));
    _addFact(&_accelErrorFact, QStringLiteral("accelError"));
    // No starting value is set for any fact in this constructor, so until the first message a
    // reader sees whatever a new Fact holds.
    _addFact(&_velRatioFact, QStringLiteral("velRatio"));
    _addFact(&_horizPosRatioFact, QStringLiteral("horizPosRatio"));
    _addFact(&_vertPosRatioFact, QStringLiteral("vertPosRatio"));
    _addFact(&_magRatioFact, QStringLiteral("magRatio"));
    _addFact(&_haglRatioFact, QStringLiteral("haglRatio"));
    _addFact(&_tasRatioFact, QStringLiteral("tasRatio"));
    _addFact(&_horizPosAccuracyFact, QStringLiteral("horizPosAccuracy"));
    _addFact(&_vertPosAccuracyFact, QStringLiteral("vertPosAccuracy"));
}

// An id added here also has to pass the test at the top of handleMessage(), otherwise it is
// announced as handled and then dropped.
bool VehicleEstimatorStatusFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_ESTIMATOR_STATUS:
        return true;
    default:
        return false;
    }
}

void VehicleEstimatorStatusFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    // The decoder reads the payload by the ESTIMATOR_STATUS layout without looking at the id, so
    // another message has to be turned away before it.
    if (message.msgid != MAVLINK_MSG_ID_ESTIMATOR_STATUS) {
        return;
    }
    mavlink_estimator_status_t status;
    mavlink_msg_estimator_status_decode(&message, &status);

    // Masking leaves the bit's own weight and bool() reduces it to true or false. With flags
    // 0x0005, bits 0 and 2 give 1 and 4, so the attitude and vertical velocity facts become true
    // and the other ten false.
    _goodAttitudeEsimateFact.setRawValue(bool(status.flags & (1u << 0)));
    _goodHorizVelEstimateFact.setRawValue(bool(status.flags & (1u << 1)));
    _goodVertVelEstimateFact.setRawValue(bool(status.flags & (1u << 2)));
    _goodHorizPosRelEstimateFact.setRawValue(bool(status.flags & (1u << 3)));
    _goodHorizPosAbsEstimateFact.setRawValue(bool(status.flags & (1u << 4)));
    _goodVertPosAbsEstimateFact.setRawValue(bool(status.flags & (1u << 5)));
    _goodVertPosAGLEstimateFact.setRawValue(bool(status.flags & (1u << 6)));
    _goodConstPosModeEstimateFact.setRawValue(bool(status.flags & (1u << 7)));
    _goodPredHorizPosRelEstimateFact.setRawValue(bool(status.flags & (1u << 8)));
    _goodPredHorizPosAbsEstimateFact.setRawValue(bool(status.flags & (1u << 9)));
    // The meaning turns round here: a set bit 10 or 11 reports trouble, while a set estimate bit
    // such as bit 0 reports something good.
    _gpsGlitchFact.setRawValue(bool(status.flags & (1u << 10)));
    _accelErrorFact.setRawValue(bool(status.flags & (1u << 11)));
    // The ratios are passed on unscaled, and through _setReading() instead of the setRawValue()
    // used for the flags.
    _setReading(_velRatioFact, status.vel_ratio);
    _setReading(_horizPosRatioFact, status.pos_horiz_ratio);
    _setReading(_vertPosRatioFact, status.pos_vert_ratio);
    _setReading(_magRatioFact, status.mag_ratio);
    _setReading(_haglRatioFact, status.hagl_ratio);
    _setReading(_tasRatioFact, status.tas_ratio);
    // This message carries its accuracies as floating-point metres, so no division is needed as it
    // is for the millimetres of GPS_RAW_INT.
    _setReading(_horizPosAccuracyFact, status.pos_horiz_accuracy);
    _setReading(_vertPosAccuracyFact, status.pos_vert_accuracy);
    // Comes last, so that whoever reacts to telemetry becoming available finds the facts already
    // filled from this message.
    _setTelemetryAvailable(true);
}
