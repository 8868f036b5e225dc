#pragma once

#include <memory>

#include "GPSNMEAFamilyProtocol.h"

/// Decodes a plain NMEA receiver that is never configured: positions, satellites and accuracy
/// from the standard sentences, nothing written to the receiver.
class NMEAProtocol : public GPSNMEAFamilyProtocol
{
public:
    static std::unique_ptr<GPSFamilyProtocol> create();

    NMEAProtocol();

    bool configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud) override;
    bool isReady() const override { return true; }
    quint32 decodeSentence(const GPSFrame &frame, GPSEventSink &sink) override;

    NMEADecoder &decoder() { return _nmea; }
};
