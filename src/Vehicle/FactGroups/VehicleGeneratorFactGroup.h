/*
 * Offers the generator's readings to QML as Fact objects, plus a flag list derived from the
 * status. The Fact pointers never change, so their properties are CONSTANT and a binding follows
 * the values through the facts themselves. The list is rebuilt as a whole and therefore has its
 * own notify signal. Data enters through handleMessage alone.
 */
#pragma once

// Onboard generator (GENERATOR_STATUS), with its status bits as a list for QML.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleGeneratorFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *status READ status CONSTANT)
    Q_PROPERTY(Fact *genSpeed READ genSpeed CONSTANT)
    Q_PROPERTY(Fact *batteryCurrent READ batteryCurrent CONSTANT)
    Q_PROPERTY(Fact *loadCurrent READ loadCurrent CONSTANT)
    Q_PROPERTY(Fact *powerGenerated READ powerGenerated CONSTANT)
    Q_PROPERTY(Fact *busVoltage READ busVoltage CONSTANT)
    Q_PROPERTY(Fact *rectifierTemp READ rectifierTemp CONSTANT)
    Q_PROPERTY(Fact *batCurrentSetpoint READ batCurrentSetpoint CONSTANT)
    Q_PROPERTY(Fact *genTemp READ genTemp CONSTANT)
    Q_PROPERTY(Fact *runtime READ runtime CONSTANT)
    Q_PROPERTY(Fact *timeMaintenance READ timeMaintenance CONSTANT)
    Q_PROPERTY(QVariantList flagsListGenerator READ flagsListGenerator NOTIFY flagsListGeneratorChanged)

public:
    explicit VehicleGeneratorFactGroup(QObject *parent = nullptr);

    // The accessors point at members: the group keeps ownership, and a caller must not delete
    // them.
    Fact *status() { return &_statusFact; }
    Fact *genSpeed() { return &_genSpeedFact; }
    Fact *batteryCurrent() { return &_batteryCurrentFact; }
    Fact *loadCurrent() { return &_loadCurrentFact; }
    Fact *powerGenerated() { return &_powerGeneratedFact; }
    Fact *busVoltage() { return &_busVoltageFact; }
    Fact *rectifierTemp() { return &_rectifierTempFact; }
    Fact *batCurrentSetpoint() { return &_batCurrentSetpointFact; }
    Fact *genTemp() { return &_genTempFact; }
    Fact *runtime() { return &_runtimeFact; }
    Fact *timeMaintenance() { return &_timeMaintenanceFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;
    // QVariantList is implicitly shared, so the returned copy is cheap and changes to it do not
    // reach the group.
    QVariantList flagsListGenerator() const { return _flagsListGenerator; }

signals:
    void flagsListGeneratorChanged();

private:
    void _updateGeneratorFlags(const QVariant &value);
    
    // One entry per status bit, lowest bit first; empty until the first rebuild.
    QVariantList _flagsListGenerator;
    // Last status unpacked into the list, in its low 32 bits; an equal one is skipped.
    int _lastStatus = 0;
    Fact _statusFact;
    Fact _genSpeedFact;
    Fact _batteryCurrentFact;
    Fact _loadCurrentFact;
    Fact _powerGeneratedFact;
    Fact _busVoltageFact;
    Fact _rectifierTempFact;
    Fact _batCurrentSetpointFact;
    Fact _genTempFact;
    Fact _runtimeFact;
    Fact _timeMaintenanceFact;
};
