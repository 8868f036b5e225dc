/*
 * Publishes a receiver's live values as facts and derives two things: a warning flag from the
 * jamming, spoofing and antenna facts, and a savable base position from survey reports. Fact
 * writes made here go through setFactValue(), and a change in one of those three facts runs
 * _updateWarning() by signal, so writers need not call it. updateSurvey() recomputes the savable
 * position with every report, while reset() drops it together with the saved mark.
 */
#include "GPSReceiverFactGroup.h"

#include "GPSEvents.h"
#include "GPSReceiverTypes.h"

#include <cmath>
#include <limits>

namespace {

bool isNaNValue(const QVariant &value)
{
    if (!value.isValid()) {
        return false;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isnan(number);
}

// States 2 and 3 raise the warning; any other number, 0 and 1 included, does not.
bool isWarningState(const Fact &fact)
{
    const int state = fact.rawValue().toInt();
    return (state == 2) || (state == 3);
}

} // namespace

GPSReceiverFactGroup::GPSReceiverFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/GPS/GPSReceiverFact.json"), parent)
    , _currentDurationFact(0, QStringLiteral("currentDuration"), FactMetaData::valueTypeDouble)
    , _currentAccuracyFact(0, QStringLiteral("currentAccuracy"), FactMetaData::valueTypeDouble)
    , _validFact(0, QStringLiteral("valid"), FactMetaData::valueTypeBool)
    , _activeFact(0, QStringLiteral("active"), FactMetaData::valueTypeBool)
    , _numSatellitesFact(0, QStringLiteral("numSatellites"), FactMetaData::valueTypeInt32)
    , _numSatellitesUsedFact(0, QStringLiteral("numSatellitesUsed"), FactMetaData::valueTypeInt32)
    , _fixTypeFact(0, QStringLiteral("fixType"), FactMetaData::valueTypeUint32)
    , _jammingStateFact(0, QStringLiteral("jammingState"), FactMetaData::valueTypeUint8)
    , _spoofingStateFact(0, QStringLiteral("spoofingState"), FactMetaData::valueTypeUint8)
    , _antennaStateFact(0, QStringLiteral("antennaState"), FactMetaData::valueTypeUint8)
{
    for (Fact *fact : {&_currentDurationFact, &_currentAccuracyFact, &_validFact, &_activeFact, &_numSatellitesFact, &_numSatellitesUsedFact,
                       &_fixTypeFact, &_jammingStateFact, &_spoofingStateFact, &_antennaStateFact}) {
        _addFact(fact, fact->name());
    }

    // Connected before reset() runs, so the warning flag follows these facts from their first
    // reset on.
    for (Fact *fact : {&_jammingStateFact, &_spoofingStateFact, &_antennaStateFact}) {
        (void) connect(fact, &Fact::rawValueChanged, this, &GPSReceiverFactGroup::_updateWarning);
    }

    reset();
}

void GPSReceiverFactGroup::setFactValue(Fact *fact, const QVariant &value)
{
    if (!fact) {
        return;
    }
    // NaN compares unequal to itself, so a change check by equality would take each repeated NaN
    // for a new value.
    if (isNaNValue(value) && isNaNValue(fact->rawValue())) {
        return;
    }
    fact->setRawValue(value);
}

void GPSReceiverFactGroup::updateSurvey(const GPSSurveyReport &report)
{
    // A missing accuracy becomes NaN, which marks the fact as unknown and also makes
    // _baseCandidate() refuse the report.
    const double accuracy = report.accuracyM.value_or(std::numeric_limits<double>::quiet_NaN());

    setFactValue(&_currentDurationFact, static_cast<double>(report.durationS));
    setFactValue(&_currentAccuracyFact, accuracy);
    setFactValue(&_validFact, report.valid);
    setFactValue(&_activeFact, report.active);

    const bool hadPosition = _currentBasePosition.has_value();
    // A running survey works towards a new position, so the mark of an earlier save no longer
    // applies.
    if (report.active) {
        setCurrentBasePositionSaved(false);
    }

    _currentBasePosition = _baseCandidate(report, accuracy);
    if (!_currentBasePosition) {
        setCurrentBasePositionSaved(false);
    }
    // The properties behind this signal depend on the position's presence and the saved mark, not
    // on its coordinates, so only gaining or losing the position is signalled here.
    if (hadPosition != _currentBasePosition.has_value()) {
        emit currentBasePositionChanged();
    }
}

std::optional<GPSReceiverFactGroup::BasePosition> GPSReceiverFactGroup::_baseCandidate(const GPSSurveyReport &report, double accuracy)
{
    // The upper bound is tested as a double before narrowing: 1e39 is finite but above the largest
    // float, about 3.4e38, and converting it would be undefined.
    if (!report.valid || !std::isfinite(accuracy) || (accuracy < 0.0) || (accuracy > static_cast<double>(std::numeric_limits<float>::max()))) {
        return std::nullopt;
    }
    const BasePosition position{report.latitude, report.longitude, report.altitude, static_cast<float>(accuracy)};

    // The candidate is run through the same validation as a configured fixed base, so a position
    // that would be rejected as a setting is never offered for saving.
    GPSBaseStationConfig asFixedBase;
    asFixedBase.mode = GPSBaseStationConfig::FixedBase{position.latitude, position.longitude, position.altitude, position.accuracy};
    if (GPSReceiverConfig::validateBaseStation(asFixedBase) != GPSReceiverConfig::Valid) {
        return std::nullopt;
    }
    return position;
}

void GPSReceiverFactGroup::reset()
{
    for (Fact *fact : {&_currentDurationFact, &_currentAccuracyFact, &_validFact, &_activeFact, &_numSatellitesFact, &_numSatellitesUsedFact,
                       &_fixTypeFact, &_jammingStateFact, &_spoofingStateFact, &_antennaStateFact}) {
        setFactValue(fact, fact->rawDefaultValue());
    }

    const bool hadPosition = _currentBasePosition.has_value();
    // Cleared before the saved mark, so a listener to the signal that the setter may emit already
    // finds no position.
    _currentBasePosition.reset();
    setCurrentBasePositionSaved(false);
    if (hadPosition) {
        emit currentBasePositionChanged();
    }
    _setTelemetryAvailable(false);
}

void GPSReceiverFactGroup::setCurrentBasePositionSaved(bool saved)
{
    if (_currentBasePositionSaved == saved) {
        return;
    }
    _currentBasePositionSaved = saved;
    emit currentBasePositionChanged();
}

void GPSReceiverFactGroup::_updateWarning()
{
    const bool warning = isWarningState(_jammingStateFact) || isWarningState(_spoofingStateFact) || isWarningState(_antennaStateFact);
    if (warning == _receiverWarning) {
        return;
    }
    _receiverWarning = warning;
    emit receiverWarningChanged();
}
