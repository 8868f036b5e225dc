#pragma once

// Link quality reported by the telemetry radio (RADIO_STATUS): signal strength, noise, errors and
// transmit buffer. SiK radios (system 51, component 68) report strength in their own scale, which
// is converted to dBm.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class RadioStatusFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *lrssi READ lrssi CONSTANT)
    Q_PROPERTY(Fact *rrssi READ rrssi CONSTANT)
    Q_PROPERTY(Fact *rxErrors READ rxErrors CONSTANT)
    Q_PROPERTY(Fact *fixed READ fixed CONSTANT)
    Q_PROPERTY(Fact *txBuffer READ txBuffer CONSTANT)
    Q_PROPERTY(Fact *lNoise READ lNoise CONSTANT)
    Q_PROPERTY(Fact *rNoise READ rNoise CONSTANT)

public:
    explicit RadioStatusFactGroup(QObject *parent = nullptr);

    Fact *lrssi() { return &_lrssiFact; }
    Fact *rrssi() { return &_rrssiFact; }
    Fact *rxErrors() { return &_rxErrorsFact; }
    Fact *fixed() { return &_fixedFact; }
    Fact *txBuffer() { return &_txBufferFact; }
    Fact *lNoise() { return &_lNoiseFact; }
    Fact *rNoise() { return &_rNoiseFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;
    /// SiK scale to dBm: value / 1.9 - 127, rounded half away from zero, limited to -120 ... 0.
    static int sikRssiToDbm(uint8_t value);

private:
    Fact _lrssiFact;
    Fact _rrssiFact;
    Fact _rxErrorsFact;
    Fact _fixedFact;
    Fact _txBufferFact;
    Fact _lNoiseFact;
    Fact _rNoiseFact;
};
