#pragma once

#include <array>
#include <memory>

#include "GPSFamilyProtocol.h"
#include "GPSProtocolRuntime.h"

class NMEAProtocol;

/// Listens to a receiver that is not configured: sets the link rate, then decodes whatever the
/// receiver sends. Standard NMEA, UBX and SBF output each go to an inner decoding runtime; the
/// events of one of them, the current source, reach the session. When the source stops
/// producing positions for 3 s and another decoder produces them, that one becomes the source.
/// RTCM 3 frames in the stream are passed on as corrections whatever the source.
class PassiveProtocol : public GPSFamilyProtocol
{
public:
    /// How long the source may go without a position before another decoder may take over.
    static constexpr qint64 kSourceSilenceUs = 3'000'000;
    static constexpr int kDecoderCount = 3;

    static std::unique_ptr<GPSFamilyProtocol> create();
    /// The family of the plain NMEA inner decoder.
    static const GPSReceiverFamily &plainNmeaFamily();
    /// A standard (not proprietary) NMEA sentence.
    static bool isStandardNmeaLine(const GPSFrame &frame);
    static bool isValidSbfBlock(const GPSFrame &frame);

    PassiveProtocol();
    ~PassiveProtocol() override;

    bool configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud) override;
    quint32 decodeFrame(const GPSFrame &frame, GPSEventSink &sink) override;
    void onInput(GPSEventSink &sink, QByteArrayView chunk) override;
    bool isReady() const override { return _configured; }
    quint32 pump(GPSCommandChannel &channel, quint32 budgetMs) override;

    bool sourceSelected() const { return _sourceSelected; }
    int sourceIndex() const { return _sourceIndex; }
    /// The family the current source decodes with; automatic before a source is chosen.
    GPSType sourceType() const;

private:
    struct Decoder
    {
        std::unique_ptr<GPSProtocolRuntime> runtime;
        qint64 lastPositionAt = 0;
    };

    void _reset();
    void _forward(int index, const GPSEventBatch &batch);
    void _select(int index);
    qint64 _now() const;

    std::array<Decoder, kDecoderCount> _decoders;
    int _sourceIndex = 0;
    bool _sourceSelected = false;
    NMEAProtocol *_plainNmea = nullptr; ///< decoder 0's protocol, whose epochs shorten the pump
    GPSEventSink *_outer = nullptr;
    bool _configured = false;
};
