#include "NMEAProtocol.h"

std::unique_ptr<GPSFamilyProtocol> NMEAProtocol::create()
{
    return std::make_unique<NMEAProtocol>();
}

NMEAProtocol::NMEAProtocol() : GPSNMEAFamilyProtocol(NMEADecoder::Mode::FullEpochs) {}

bool NMEAProtocol::configure(GPSCommandChannel &, GPSConfig, quint32 &)
{
    return false;
}

quint32 NMEAProtocol::decodeSentence(const GPSFrame &, GPSEventSink &)
{
    // The shared decoder reads every standard sentence; a plain receiver has nothing of its own.
    return 0;
}
