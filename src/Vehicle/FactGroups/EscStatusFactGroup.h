#pragma once

// One electronic speed controller of a vehicle (ESC_INFO and ESC_STATUS, four ESCs per message).

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class EscStatusFactGroup : public FactGroupWithId
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *rpm READ rpm CONSTANT)
    Q_PROPERTY(Fact *current READ current CONSTANT)
    Q_PROPERTY(Fact *voltage READ voltage CONSTANT)
    Q_PROPERTY(Fact *count READ count CONSTANT)
    Q_PROPERTY(Fact *connectionType READ connectionType CONSTANT)
    Q_PROPERTY(Fact *info READ info CONSTANT)
    Q_PROPERTY(Fact *failureFlags READ failureFlags CONSTANT)
    Q_PROPERTY(Fact *errorCount READ errorCount CONSTANT)
    Q_PROPERTY(Fact *temperature READ temperature CONSTANT)

public:
    EscStatusFactGroup(uint escIndex, QObject *parent = nullptr);

    Fact *rpm() { return &_rpmFact; }
    Fact *current() { return &_currentFact; }
    Fact *voltage() { return &_voltageFact; }
    Fact *count() { return &_countFact; }
    Fact *connectionType() { return &_connectionTypeFact; }
    Fact *info() { return &_infoFact; }
    Fact *failureFlags() { return &_failureFlagsFact; }
    Fact *errorCount() { return &_errorCountFact; }
    Fact *temperature() { return &_temperatureFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;

private:
    /// This ESC's slot in a message that covers four ESCs from firstIndex on; -1 when it is not
    /// among them.
    int _slotIn(uint firstIndex) const;

    Fact _rpmFact;
    Fact _currentFact;
    Fact _voltageFact;
    Fact _countFact;
    Fact _connectionTypeFact;
    Fact _infoFact;
    Fact _failureFlagsFact;
    Fact _errorCountFact;
    Fact _temperatureFact;
};
