#include "OnboardLogRequestPacing.h"

#include <algorithm>
#include <cmath>

void OnboardLogRequestPacing::requestSent()
{
    _sinceRequest.start();
    _awaitingFirst = true;
}

void OnboardLogRequestPacing::packetReceived()
{
    if (_awaitingFirst && _sinceRequest.isValid()) {
        // Smoothed, so that one late answer does not stretch every later wait.
        const double sample = double(_sinceRequest.nsecsElapsed()) / 1e6;
        _roundTripMs = 0.75 * _roundTripMs + 0.25 * sample;
        _awaitingFirst = false;
    } else if (_sincePacket.isValid()) {
        const double sample = double(_sincePacket.nsecsElapsed()) / 1e6;
        _packetIntervalMs = 0.9 * _packetIntervalMs + 0.1 * sample;
    }
    _sincePacket.start();
}

int OnboardLogRequestPacing::silenceTimeoutMs() const
{
    // A stream pauses for a lost packet or two, a new request for its round trip.
    const double wait = 3.0 * _roundTripMs + 20.0 * _packetIntervalMs;
    return std::clamp(int(std::ceil(wait)), minSilenceMs, maxSilenceMs);
}

uint32_t OnboardLogRequestPacing::mergeGapChunks(uint32_t maxChunks) const
{
    const double interval = std::max(_packetIntervalMs, 0.01);
    const double chunks = _roundTripMs / interval;
    return uint32_t(std::clamp(chunks, 1.0, double(std::max<uint32_t>(1, maxChunks))));
}
