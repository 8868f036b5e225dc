/*
 * Compares two sets of stream figures field by field, which is how VideoReceiver::_setStats
 * decides whether to emit statsChanged.
 */
#include "VideoStreamStats.h"

// A field added to the class must be added here too, or a change in that field alone would be
// taken for none and not be published. A NaN differs from itself, so it would make every
// comparison report a change.
bool operator==(const VideoStreamStats &a, const VideoStreamStats &b)
{
    // Doubles by value: a figure that did not move is no change.
    return (a.valid == b.valid) && (a.fps == b.fps) && (a.bitrateKbps == b.bitrateKbps) && (a.framesDropped == b.framesDropped)
           && (a.packetsLost == b.packetsLost) && (a.lossPercent == b.lossPercent) && (a.jitterMs == b.jitterMs)
           && (a.latencyMs == b.latencyMs) && (a.decoder == b.decoder) && (a.hardwareDecoder == b.hardwareDecoder)
           && (a.gpuPath == b.gpuPath) && (a.codec == b.codec) && (a.droppedFps == b.droppedFps) && (a.gpuFallbacks == b.gpuFallbacks)
           && (a.decoderRestarts == b.decoderRestarts) && (a.keyframeIntervalMs == b.keyframeIntervalMs)
           && (a.packetsLate == b.packetsLate) && (a.packetsDuplicate == b.packetsDuplicate) && (a.rtxRequested == b.rtxRequested)
           && (a.rtxRecovered == b.rtxRecovered) && (a.uptimeMs == b.uptimeMs) && (a.reconnects == b.reconnects)
           && (a.recordingMs == b.recordingMs) && (a.recordingBytes == b.recordingBytes);
}
