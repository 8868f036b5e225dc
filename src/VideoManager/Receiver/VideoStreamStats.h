/*
 * Holds one snapshot of a stream's figures as a plain value that C++ fills in and QML reads by
 * property name. The figures carry no change signals of their own: a receiver replaces the whole
 * snapshot, and the equality operators tell whether that is news.
 */
#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

/// The figures of one received stream as a receiver publishes them once a second while it
/// streams, and as QML reads them (value type `videoStreamStats`). -1 means the figure is not
/// known or does not apply to the stream.
class VideoStreamStats
{
    // A gadget has properties but no signals, so QML bindings are refreshed by statsChanged of the
    // receiver that holds the value.
    Q_GADGET
    QML_VALUE_TYPE(videoStreamStats)
    Q_PROPERTY(bool valid MEMBER valid)
    Q_PROPERTY(double fps MEMBER fps)
    Q_PROPERTY(double bitrateKbps MEMBER bitrateKbps)
    Q_PROPERTY(qint64 framesDropped MEMBER framesDropped)
    Q_PROPERTY(bool hasRtpStats READ hasRtpStats)
    Q_PROPERTY(qint64 packetsLost MEMBER packetsLost)
    Q_PROPERTY(double lossPercent MEMBER lossPercent)
    Q_PROPERTY(double jitterMs MEMBER jitterMs)
    Q_PROPERTY(double latencyMs MEMBER latencyMs)
    Q_PROPERTY(QString decoder MEMBER decoder)
    Q_PROPERTY(bool hardwareDecoder MEMBER hardwareDecoder)
    Q_PROPERTY(QString gpuPath MEMBER gpuPath)
    Q_PROPERTY(QString codec MEMBER codec)
    Q_PROPERTY(double droppedFps MEMBER droppedFps)
    Q_PROPERTY(qint64 gpuFallbacks MEMBER gpuFallbacks)
    Q_PROPERTY(qint64 decoderRestarts MEMBER decoderRestarts)
    Q_PROPERTY(double keyframeIntervalMs MEMBER keyframeIntervalMs)
    Q_PROPERTY(qint64 packetsLate MEMBER packetsLate)
    Q_PROPERTY(qint64 packetsDuplicate MEMBER packetsDuplicate)
    Q_PROPERTY(qint64 rtxRequested MEMBER rtxRequested)
    Q_PROPERTY(qint64 rtxRecovered MEMBER rtxRecovered)
    Q_PROPERTY(qint64 uptimeMs MEMBER uptimeMs)
    Q_PROPERTY(qint32 reconnects MEMBER reconnects)
    Q_PROPERTY(qint64 recordingMs MEMBER recordingMs)
    Q_PROPERTY(qint64 recordingBytes MEMBER recordingBytes)

public:
    bool valid = false;
    double fps = 0;
    double bitrateKbps = 0;
    // Starts at 0 and not at -1, so a fresh snapshot reads as nothing dropped, whereas the packet
    // figures below start as unknown.
    qint64 framesDropped = 0;
    // Also the marker for hasRtpStats(), so it must stay -1 for a stream without RTP figures.
    qint64 packetsLost = -1;
    double lossPercent = -1;
    double jitterMs = -1;
    double latencyMs = -1;
    QString decoder;
    bool hardwareDecoder = false;
    QString gpuPath;
    QString codec;
    double droppedFps = 0;
    qint64 gpuFallbacks = 0;
    qint64 decoderRestarts = 0;
    double keyframeIntervalMs = -1;
    qint64 packetsLate = -1;
    qint64 packetsDuplicate = -1;
    qint64 rtxRequested = -1;
    qint64 rtxRecovered = -1;
    qint64 uptimeMs = 0;
    qint32 reconnects = 0;
    qint64 recordingMs = -1;
    qint64 recordingBytes = -1;

    // Zero counts as known: 0 lost packets gives true, the initial -1 gives false.
    bool hasRtpStats() const { return packetsLost >= 0; }

    friend bool operator==(const VideoStreamStats &a, const VideoStreamStats &b);
    // Defined through == so that the two cannot disagree.
    friend bool operator!=(const VideoStreamStats &a, const VideoStreamStats &b) { return !(a == b); }
};

// Lets the type be stored in a QVariant and passed through the meta-object system.
Q_DECLARE_METATYPE(VideoStreamStats)
