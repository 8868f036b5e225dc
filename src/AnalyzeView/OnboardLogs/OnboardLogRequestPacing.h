#pragma once

#include <QtCore/QElapsedTimer>

#include <cstdint>

/// Paces the LOG_REQUEST_DATA of a download by what the link shows: the time from a request to
/// its first LOG_DATA and the time between LOG_DATA of one stream. From these it gives how long a
/// silence means that the rest of a request was lost, and how many chunks already received are
/// worth asking for again to close two holes with one request instead of two.
class OnboardLogRequestPacing
{
public:
    static constexpr int minSilenceMs = 25;
    static constexpr int maxSilenceMs = 500;

    /// A request went out.
    void requestSent();
    /// A LOG_DATA arrived.
    void packetReceived();

    /// Silence after which the rest of the last request counts as lost.
    int silenceTimeoutMs() const;
    /// Chunks already received worth asking for again rather than sending one request more.
    uint32_t mergeGapChunks(uint32_t maxChunks) const;

    double roundTripMs() const { return _roundTripMs; }
    double packetIntervalMs() const { return _packetIntervalMs; }

private:
    QElapsedTimer _sinceRequest;
    QElapsedTimer _sincePacket;
    bool _awaitingFirst = false;
    double _roundTripMs = 20.0;     ///< until measured
    double _packetIntervalMs = 0.5; ///< until measured
};
