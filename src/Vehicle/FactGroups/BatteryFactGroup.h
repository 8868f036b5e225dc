/*
 * Declares the fact group for a single battery, whose values reach QML as constant pointers to
 * facts held inside the object. Messages come in through handleMessage, which updates those facts
 * in place, so bindings follow the facts' values and not the properties.
 */
#pragma once

// One battery of a vehicle (BATTERY_STATUS with its id; the high-latency reports update the charge
// of every battery).

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

// A forward declaration is enough, as the class is only named as a pointer here.
class Vehicle;

// QML can use the type but not create it, since an instance needs its battery id from C++.
class BatteryFactGroup : public FactGroupWithId
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *batteryFunction READ batteryFunction CONSTANT)
    Q_PROPERTY(Fact *batteryType READ batteryType CONSTANT)
    Q_PROPERTY(Fact *voltage READ voltage CONSTANT)
    Q_PROPERTY(Fact *current READ current CONSTANT)
    Q_PROPERTY(Fact *mahConsumed READ mahConsumed CONSTANT)
    Q_PROPERTY(Fact *temperature READ temperature CONSTANT)
    Q_PROPERTY(Fact *percentRemaining READ percentRemaining CONSTANT)
    Q_PROPERTY(Fact *timeRemaining READ timeRemaining CONSTANT)
    Q_PROPERTY(Fact *timeRemainingStr READ timeRemainingStr CONSTANT)
    Q_PROPERTY(Fact *chargeState READ chargeState CONSTANT)
    Q_PROPERTY(Fact *instantPower READ instantPower CONSTANT)

public:
    BatteryFactGroup(uint batteryId, QObject *parent = nullptr);

    // The accessors hand out addresses of members: the group keeps ownership, and the pointers are
    // valid only as long as it lives.
    Fact *batteryFunction() { return &_batteryFunctionFact; }
    Fact *batteryType() { return &_batteryTypeFact; }
    Fact *voltage() { return &_voltageFact; }
    Fact *current() { return &_currentFact; }
    Fact *mahConsumed() { return &_mahConsumedFact; }
    Fact *temperature() { return &_temperatureFact; }
    Fact *percentRemaining() { return &_percentRemainingFact; }
    Fact *timeRemaining() { return &_timeRemainingFact; }
    Fact *timeRemainingStr() { return &_timeRemainingStrFact; }
    Fact *chargeState() { return &_chargeStateFact; }
    Fact *instantPower() { return &_instantPowerFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;
    /// "HH:MM:SS" text of a remaining time in seconds; dashes when it is not a number.
    static QString timeRemainingText(double seconds);

private:
    // Rewrites _timeRemainingStrFact from the new number of seconds.
    void _timeRemainingChanged(const QVariant &value);
    // Held by value, so the facts live exactly as long as the group that registers their
    // addresses.
    Fact _batteryFunctionFact;
    Fact _batteryTypeFact;
    Fact _voltageFact;
    Fact _currentFact;
    Fact _mahConsumedFact;
    Fact _temperatureFact;
    Fact _percentRemainingFact;
    Fact _timeRemainingFact;
    Fact _timeRemainingStrFact;
    Fact _chargeStateFact;
    Fact _instantPowerFact;
};
