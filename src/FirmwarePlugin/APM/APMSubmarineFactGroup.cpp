/*
 * Registers nine double facts by name and gives them their starting values. After that the group
 * is passive: it declines every message, and other code writes the facts through the accessors.
 */
#include "APMSubmarineFactGroup.h"

#include <QtCore/QtNumeric>

APMSubmarineFactGroup::APMSubmarineFactGroup(QObject *parent)
    : FactGroup(300, QStringLiteral(":/json/Vehicle/SubmarineFact.json"), parent)
    , _cameraTiltFact(0, QStringLiteral("cameraTilt"), FactMetaData::valueTypeDouble)
    , _tetherTurnsFact(0, QStringLiteral("tetherTurns"), FactMetaData::valueTypeDouble)
    , _lights1Fact(0, QStringLiteral("lights1"), FactMetaData::valueTypeDouble)
    , _lights2Fact(0, QStringLiteral("lights2"), FactMetaData::valueTypeDouble)
    , _pilotGainFact(0, QStringLiteral("pilotGain"), FactMetaData::valueTypeDouble)
    , _inputHoldFact(0, QStringLiteral("inputHold"), FactMetaData::valueTypeDouble)
    , _rollPitchToggleFact(0, QStringLiteral("rollPitchToggle"), FactMetaData::valueTypeDouble)
    , _rangefinderDistanceFact(0, QStringLiteral("rangefinderDistance"), FactMetaData::valueTypeDouble)
    , _rangefinderTargetFact(0, QStringLiteral("rangefinderTarget"), FactMetaData::valueTypeDouble)
{
    // The addresses of member facts are registered, so the facts live exactly as long as this
    // object. Each name matches the one given to the fact's constructor above.
    _addFact(&_cameraTiltFact, QStringLiteral("cameraTilt"));
    _addFact(&_tetherTurnsFact, QStringLiteral("tetherTurns"));
    _addFact(&_lights1Fact, QStringLiteral("lights1"));
    _addFact(&_lights2Fact, QStringLiteral("lights2"));
    _addFact(&_pilotGainFact, QStringLiteral("pilotGain"));
    _addFact(&_inputHoldFact, QStringLiteral("inputHold"));
    _addFact(&_rollPitchToggleFact, QStringLiteral("rollPitchToggle"));
    _addFact(&_rangefinderDistanceFact, QStringLiteral("rangefinderDistance"));
    _addFact(&_rangefinderTargetFact, QStringLiteral("rangefinderTarget"));

    // NaN keeps "nothing received yet" apart from a real zero, such as a level camera or lights
    // that are off.
    for (Fact *fact : {&_cameraTiltFact, &_tetherTurnsFact, &_lights1Fact, &_lights2Fact, &_pilotGainFact, &_inputHoldFact,
                       &_rangefinderDistanceFact, &_rangefinderTargetFact}) {
        fact->setRawValue(qQNaN());
    }
    // The toggle starts at 2 instead of NaN and is therefore missing from the loop above; readers
    // must expect 2 until the first write.
    _rollPitchToggleFact.setRawValue(2);
}

bool APMSubmarineFactGroup::handlesMessage(uint32_t messageId) const
{
    // Filled by its vehicle or by timers, not from messages.
    Q_UNUSED(messageId);
    return false;
}

// Has no effect even when called directly; the override leaves every fact as it was.
void APMSubmarineFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(message);
}
