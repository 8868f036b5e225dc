#pragma once

#include <QtCore/QList>

#include "GPSFamilyProtocol.h"
#include "NMEAEpochAssembler.h"
#include "NMEASatelliteTracker.h"

/// Turns NMEA sentences into position, satellite and satellites-used events: the epoch assembler
/// and the satellite tracker, with the position state that every published fix is copied from.
class NMEADecoder
{
public:
    enum class Mode : qint32 {
        FullEpochs = 0,     ///< epochs are assembled and update the position
        SatellitesOnly = 1, ///< only satellites; the family decodes positions itself
    };

    /// Flags that decoding returns.
    enum Flag : quint32 {
        PositionProduced = 1u << 0,
        SentenceDecoded = 1u << 2,
    };

    explicit NMEADecoder(Mode mode);

    Mode mode() const { return _mode; }
    /// The position state at its reset values.
    static GPSPositionEvent resetPosition();

    /// Forgets every partial frame, epoch, satellite and the position; keeps mode and forwarding.
    void reset(GPSStreamDemux &framers);
    quint32 decode(const GPSFrame &frame, GPSEventSink &sink);
    /// Time-based work between sentences: an old VDOP is dropped, due satellite rows go out.
    void maintain(GPSEventSink &sink);
    /// The read budget cut so that a pump ends when pending satellite rows become due.
    qint64 pumpBudget(GPSCommandChannel &channel, qint64 ms) const;
    void flushSatellites(GPSEventSink &sink);
    void applyEpoch(const NMEAEpoch &epoch);

    GPSPositionEvent position = resetPosition();
    NMEASatelliteTracker satellites;
    NMEAEpochAssembler epochs;
    QList<NMEASatelliteRow> pendingSatellites;
    bool forwardRtcm = true;

private:
    void _queueRows(const QList<NMEASatelliteRow> &rows);

    const Mode _mode;
};

/// Reports a survey that the receiver runs by itself: one report per new whole second of
/// elapsed time while it runs, and a final one when it ends.
class SurveyTimer
{
public:
    void start(GPSEventSink &sink);
    void tick(GPSEventSink &sink);
    void finish(GPSEventSink &sink, bool valid, double latitude, double longitude, double altitude);
    void clear() { *this = SurveyTimer(); }
    bool isRunning() const { return _running; }
    quint32 reportedSeconds() const { return _reportedSeconds; }

private:
    bool _updateSeconds(qint64 now);

    qint64 _startedAt = 0;
    bool _running = false;
    quint32 _reportedSeconds = 0;
};

/// The common base of the families whose receivers report NMEA positions and send RTCM 3
/// corrections. Decodes the sentences into events, forwards RTCM frames once the family allows
/// it, and shortens the pump while satellite rows are pending. A family adds its own sentence
/// decoding and a hook that sees every received chunk.
class GPSNMEAFamilyProtocol : public GPSFamilyProtocol
{
public:
    explicit GPSNMEAFamilyProtocol(NMEADecoder::Mode mode);
    ~GPSNMEAFamilyProtocol() override;

    bool probe(GPSCommandChannel &channel) override;
    quint32 decodeFrame(const GPSFrame &frame, GPSEventSink &sink) override;
    void onInput(GPSEventSink &sink, QByteArrayView chunk) override;
    bool isReady() const override { return _ready; }
    quint32 pump(GPSCommandChannel &channel, quint32 budgetMs) override;

    /// The family's own decoding of an NMEA or text-line frame; flags as `NMEADecoder::decode`.
    virtual quint32 decodeSentence(const GPSFrame &frame, GPSEventSink &sink) = 0;
    /// Runs at the start of every received chunk, also the empty one that flushes.
    virtual void tick(GPSEventSink &sink, QByteArrayView chunk);

protected:
    NMEADecoder _nmea;
    bool &_forwardRtcm;
    bool _ready = false;
};
