/*
 * Decodes NMEA sentences into position, satellite and survey events collected in a sink. Each text
 * frame goes to the shared decoder and to the family's own decodeSentence; both work on one
 * position state, which is published at most once per frame, when either of them flags it.
 * Time-driven work runs from onInput, so an expired VDOP or a due satellite row does not have to
 * wait for a sentence. A separate timer turns elapsed whole seconds into survey progress reports.
 * Times come from the sink's clock in microseconds.
 */
#include "GPSNMEAFamilyProtocol.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr qint64 kVdopLifetimeUs = 2000000;

// NaN marks a missing value, so a real 0.0 stays distinguishable from no data.
float asFloat(const std::optional<double> &value)
{
    return value ? float(*value) : qQNaN();
}

// Counts outside 0 to 254 give no value, so the narrowing cast cannot wrap: 12 stays 12, while
// 255, 300 and -1 come back empty.
std::optional<quint8> satellitesBelow255(const std::optional<int> &satellites)
{
    if (satellites && (*satellites >= 0) && (*satellites < 255)) {
        return quint8(*satellites);
    }
    return std::nullopt;
}

std::string_view sentenceTextOf(const GPSFrame &frame)
{
    return std::string_view(frame.bytes.data(), size_t(frame.bytes.size()));
}

GPSSurveyReport surveyReport(qint64 now, quint32 seconds, bool valid, bool active)
{
    GPSSurveyReport report;
    report.timeUs = now;
    report.durationS = seconds;
    report.valid = valid;
    report.active = active;
    return report;
}

} // namespace

// ----- NMEADecoder -----

NMEADecoder::NMEADecoder(Mode mode) : _mode(mode) {}

GPSPositionEvent NMEADecoder::resetPosition()
{
    GPSPositionEvent position;
    position.fixQuality = qint32(GPSFixQuality::Unknown);
    return position;
}

void NMEADecoder::reset(GPSStreamDemux &framers)
{
    framers.resetAll();
    satellites.reset();
    pendingSatellites.clear();
    epochs.reset();
    position = resetPosition();
}

void NMEADecoder::_queueRows(const QList<NMEASatelliteRow> &rows)
{
    // A row with neither a seen nor a used time carries nothing to report and is not queued.
    for (const NMEASatelliteRow &row : rows) {
        if ((row.timeSeen != 0) || (row.timeUsed != 0)) {
            pendingSatellites.append(row);
        }
    }
}

quint32 NMEADecoder::decode(const GPSFrame &frame, GPSEventSink &sink)
{
    const std::optional<NMEASentence> sentence = NMEAUtils::parseSentence(sentenceTextOf(frame));
    if (!sentence) {
        return 0;
    }
    const qint64 now = sink.now();
    const NMEASatelliteTracker::Result tracked = satellites.add(*sentence, now);
    _queueRows(tracked.rows);
    // Stopping before the epoch assembler leaves the position state to the family, which fills it
    // in its own decoding.
    if (_mode == Mode::SatellitesOnly) {
        return SentenceDecoded;
    }

    const std::optional<NMEAUtils::NMEAFixStatus> status = NMEAUtils::parseFixStatus(*sentence);
    // A GSA that has a fix but changed nothing in the tracker stops here. One without a fix goes
    // on to the assembler, so a lost fix can still reach the position.
    if ((sentence->type() == "GSA") && status && status->hasFix && !tracked.changed) {
        return SentenceDecoded;
    }
    const NMEAEpochUpdate update = epochs.add(*sentence, now);
    if (!update.valid) {
        return SentenceDecoded;
    }
    // The whole position is reset first; otherwise the coordinates and accuracies of the last fix
    // would be published beside NoFix. A missing satellite count becomes 0 here, while the GGA
    // branch below reports it as no value.
    if (update.kind == NMEAEpochUpdate::NoFixStatus) {
        position = resetPosition();
        position.timeUs = now;
        position.fixQuality = qint32(GPSFixQuality::NoFix);
        position.satellitesUsed = satellitesBelow255(update.epoch.satellites).value_or(0);
        sink.addEvent(GPSSatellitesUsedEvent{now, qint32(*position.satellitesUsed)});
        sink.addFlags(GPSEventBatch::SatellitesDecoded);
        return PositionProduced | SentenceDecoded;
    }
    // Of the merged positions only those from a GGA are published; a merge from another sentence
    // type falls through and leaves the position state as it was. An accuracy update publishes the
    // position again, but without a satellites-used event.
    if ((update.source == NMEAEpochUpdate::PositionMerge) && (sentence->type() == "GGA")) {
        applyEpoch(update.epoch);
        const std::optional<quint8> used = satellitesBelow255(update.epoch.satellites);
        sink.addEvent(GPSSatellitesUsedEvent{now, used ? std::optional<qint32>(*used) : std::nullopt});
        sink.addFlags(GPSEventBatch::SatellitesDecoded);
        return PositionProduced | SentenceDecoded;
    }
    if (update.source == NMEAEpochUpdate::AccuracyUpdate) {
        applyEpoch(update.epoch);
        return PositionProduced | SentenceDecoded;
    }
    return SentenceDecoded;
}

void NMEADecoder::applyEpoch(const NMEAEpoch &epoch)
{
    position.timeUs = epoch.lastSeen;
    position.fixQuality = qint32(epoch.fixQuality);
    position.latitude = epoch.latitude;
    position.longitude = epoch.longitude;
    position.altitudeMsl = epoch.altitudeMsl.value_or(qQNaN());
    // Needs both parts: 100 m above sea level with a separation of 47 m gives 147 m, and if either
    // is missing the height is NaN rather than a wrong number.
    position.ellipsoidHeight = (epoch.altitudeMsl && epoch.geoidSeparation) ? *epoch.altitudeMsl + *epoch.geoidSeparation : qQNaN();
    position.hdop = asFloat(epoch.hdop);
    position.vdop = asFloat(epoch.vdop);
    position.horizontalAccuracy = asFloat(epoch.horizontalAccuracy);
    position.verticalAccuracy = asFloat(epoch.verticalAccuracy);
    position.satellitesUsed = satellitesBelow255(epoch.satellites);
    position.groundSpeed = asFloat(epoch.speed);
    // The epoch holds degrees and the event radians: 90 becomes about 1.571.
    position.course = epoch.course ? float(*epoch.course * kDegreesToRadians) : qQNaN();
    position.velocityValid = epoch.speed.has_value() || epoch.course.has_value();
}

void NMEADecoder::maintain(GPSEventSink &sink)
{
    const qint64 now = sink.now();
    if (NMEAEpoch *epoch = epochs.currentEpoch()) {
        const qint64 vdopTime = epoch->vdopTime;
        // A time of 0 means that no VDOP is held. A negative or future time counts as expired too,
        // and an age of exactly 2000000 us is still kept. Clearing the epoch's value as well stops
        // the next applyEpoch from bringing it back; no position event is sent here, so the change
        // shows in the next published fix.
        if ((vdopTime != 0) && ((vdopTime < 0) || (vdopTime > now) || (now - vdopTime > kVdopLifetimeUs))) {
            epoch->vdop.reset();
            epoch->vdopTime = 0;
            applyEpoch(*epoch);
        }
    }
    _queueRows(satellites.takeDue(now));
    flushSatellites(sink);
}

qint64 NMEADecoder::pumpBudget(GPSCommandChannel &channel, qint64 ms) const
{
    const std::optional<qint64> due = satellites.dueAt();
    if (!due) {
        return ms;
    }
    const qint64 remainingUs = *due - channel.now();
    if (remainingUs <= 0) {
        return 0;
    }
    // Rounds up so that the read does not end just before the rows are due: 1500 us left gives 2
    // ms, and 1 us gives 1 ms instead of 0.
    const qint64 remainingMs = qMin<qint64>((remainingUs + 999) / 1000, std::numeric_limits<qint32>::max());
    return qMin(ms, remainingMs);
}

void NMEADecoder::flushSatellites(GPSEventSink &sink)
{
    // Each row becomes its own event with a single group. The used count and its time are filled
    // in only if the row has them, so a row that was merely seen does not claim a count.
    for (const NMEASatelliteRow &row : std::as_const(pendingSatellites)) {
        GPSSatelliteEvent event;
        event.replaceAll = false;
        event.count = 1;
        GPSSatelliteGroupCount &group = event.items[0];
        group.groupId = row.constellation;
        group.seenTimeUs = row.timeSeen;
        group.inView = row.satellitesSeen;
        if (row.satellitesUsed) {
            group.usedTimeUs = row.timeUsed;
            group.used = row.satellitesUsed;
        }
        sink.addEvent(event);
        sink.addFlags(GPSEventBatch::SatellitesDecoded);
    }
    pendingSatellites.clear();
}

// ----- SurveyTimer -----

void SurveyTimer::start(GPSEventSink &sink)
{
    const qint64 now = sink.now();
    _startedAt = now;
    _running = true;
    _reportedSeconds = 0;
    sink.addEvent(surveyReport(now, 0, false, true));
}

bool SurveyTimer::_updateSeconds(qint64 now)
{
    // A stopped timer or a clock reading before the start changes nothing. Otherwise true means a
    // new whole second: 2.9 s after the start gives 2, and later calls return false until 3.0 s.
    if (!_running || (now < _startedAt)) {
        return false;
    }
    const quint32 seconds = quint32(qMin<qint64>((now - _startedAt) / 1000000, std::numeric_limits<quint32>::max()));
    if (seconds == _reportedSeconds) {
        return false;
    }
    _reportedSeconds = seconds;
    return true;
}

void SurveyTimer::tick(GPSEventSink &sink)
{
    const qint64 now = sink.now();
    if (_updateSeconds(now)) {
        sink.addEvent(surveyReport(now, _reportedSeconds, false, true));
    }
}

void SurveyTimer::finish(GPSEventSink &sink, bool valid, double latitude, double longitude, double altitude)
{
    // Must run before the flag is cleared, because a stopped timer no longer updates its seconds
    // and the final report would keep the duration of the last tick.
    _updateSeconds(sink.now());
    _running = false;
    // The time of 0 is overwritten by addTimedEvent, which stamps the report with the current
    // clock.
    GPSSurveyReport report = surveyReport(0, _reportedSeconds, valid, false);
    report.latitude = latitude;
    report.longitude = longitude;
    report.altitude = altitude;
    sink.addTimedEvent(report);
}

// ----- GPSNMEAFamilyProtocol -----

GPSNMEAFamilyProtocol::GPSNMEAFamilyProtocol(NMEADecoder::Mode mode) : _nmea(mode), _forwardRtcm(_nmea.forwardRtcm)
{
    // The reference is bound to the decoder's own flag, which starts as true, so this switches it
    // off there as well. RTCM frames are dropped until a family sets it.
    _forwardRtcm = false;
}

GPSNMEAFamilyProtocol::~GPSNMEAFamilyProtocol() = default;

bool GPSNMEAFamilyProtocol::probe(GPSCommandChannel &)
{
    return false;
}

quint32 GPSNMEAFamilyProtocol::decodeFrame(const GPSFrame &frame, GPSEventSink &sink)
{
    switch (frame.kind) {
    case GPSFrameKind::RTCM3:
        if (_forwardRtcm) {
            sink.addEvent(GPSRtcmFrameEvent{frame.bytes.toByteArray()});
            sink.addFlags(GPSEventBatch::OtherDataDecoded);
        }
        return 0;
    case GPSFrameKind::NMEA:
    case GPSFrameKind::AsciiLine: {
        // The bitwise or runs both decoders, whatever either returns. The satellite rows are
        // flushed before the position is appended, so within a frame they precede the fix.
        const quint32 flags = _nmea.decode(frame, sink) | decodeSentence(frame, sink);
        _nmea.flushSatellites(sink);
        if (flags & NMEADecoder::PositionProduced) {
            sink.addFlags(GPSEventBatch::PositionDecoded);
            sink.addEvent(_nmea.position);
        }
        return flags;
    }
    default:
        return 0;
    }
}

void GPSNMEAFamilyProtocol::onInput(GPSEventSink &sink, QByteArrayView chunk)
{
    tick(sink, chunk);
    _nmea.maintain(sink);
}

void GPSNMEAFamilyProtocol::tick(GPSEventSink &, QByteArrayView) {}

quint32 GPSNMEAFamilyProtocol::pump(GPSCommandChannel &channel, quint32 budgetMs)
{
    // Overdue rows cut the budget to 0 ms, yet the channel is still pumped and serviced once.
    const qint64 budget = _nmea.pumpBudget(channel, budgetMs);
    const quint32 flags = channel.pump(budget);
    channel.runService();
    if (channel.hasFailed()) {
        channel.flushEvents();
    }
    return flags;
}
