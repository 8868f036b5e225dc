/*
 * Measures how far the running time of passing buffers lies ahead of the clock, and shifts a
 * second pad by the smallest lead of a window. The probe feeds lead and clock time to the
 * estimator, which answers with an offset at most once per window. That offset is set on the
 * retimed pad and published in an atomic, so other threads can read it without touching the
 * estimator.
 */
#include "DisplayRetimer.h"

std::optional<qint64> DisplayLeadEstimator::add(qint64 leadNs, qint64 nowNs)
{
    // A negative start means that no window is open. A clock that went backwards also opens a new
    // one, since the elapsed time would be negative.
    if ((_windowStartNs < 0) || (nowNs < _windowStartNs)) {
        _windowStartNs = nowNs;
        _windowMinLeadNs = leadNs;
        _samples = 0;
    }
    _windowMinLeadNs = (_samples == 0) ? leadNs : qMin(_windowMinLeadNs, leadNs);
    ++_samples;
    if ((nowNs - _windowStartNs) < windowNs) {
        return std::nullopt;
    }
    const qint64 minLead = _windowMinLeadNs;
    const int samples = _samples;
    _windowStartNs = -1;
    _samples = 0;
    // The window is closed by now, so its few samples are discarded and not carried into the next
    // one.
    if (samples < minimumSamples) {
        return std::nullopt;
    }
    // The lead measured is before any offset; a stream that is not early needs none.
    const qint64 wanted = -qMax<qint64>(0, minLead);
    // With a smallest lead of 700 ms the offset goes from 0 to -700 ms; a later window with 600 ms
    // differs by 100 ms and changes nothing.
    if (qAbs(wanted - _offsetNs) < hysteresisNs) {
        return std::nullopt;
    }
    _offsetNs = wanted;
    return wanted;
}

void DisplayLeadEstimator::reset()
{
    *this = DisplayLeadEstimator();
}

bool DisplayRetimer::install(GstPad *measuredPad, GstPad *retimedPad)
{
    reset();
    if (!measuredPad || !retimedPad) {
        return false;
    }
    _retimedPad = GST_PAD(gst_object_ref(retimedPad));
    if (!_probeOwner.install(measuredPad, GST_PAD_PROBE_TYPE_BUFFER, &DisplayRetimer::_probe, this)) {
        reset();
        return false;
    }
    return true;
}

void DisplayRetimer::reset()
{
    // The probe goes first because its callback uses the pad and the estimator cleared below.
    _probeOwner.reset();
    if (_retimedPad) {
        gst_object_unref(_retimedPad);
        _retimedPad = nullptr;
    }
    _estimator.reset();
    _offsetNs.store(0, std::memory_order_relaxed);
}

GstPadProbeReturn DisplayRetimer::_probe(GstPad *pad, GstPadProbeInfo *info, gpointer self)
{
    if (GstBuffer *buffer = gst_pad_probe_info_get_buffer(info)) {
        static_cast<DisplayRetimer *>(self)->_onBuffer(pad, buffer);
    }
    return GST_PAD_PROBE_OK;
}

void DisplayRetimer::_onBuffer(GstPad *pad, GstBuffer *buffer)
{
    const GstClockTime stamp = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(stamp)) {
        return;
    }
    GstElement *element = gst_pad_get_parent_element(pad);
    if (!element) {
        return;
    }
    GstClock *clock = gst_element_get_clock(element);
    const GstClockTime baseTime = gst_element_get_base_time(element);
    gst_object_unref(element);
    if (!clock) {
        return;
    }
    const GstClockTime clockTime = gst_clock_get_time(clock);
    gst_object_unref(clock);
    GstEvent *segmentEvent = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!segmentEvent) {
        return;
    }
    const GstSegment *segment = nullptr;
    gst_event_parse_segment(segmentEvent, &segment);
    // A stamp outside the segment also yields no valid running time, and such a buffer is not
    // counted.
    const GstClockTime runningTime = (segment && (segment->format == GST_FORMAT_TIME))
                                         ? gst_segment_to_running_time(segment, GST_FORMAT_TIME, stamp)
                                         : GST_CLOCK_TIME_NONE;
    gst_event_unref(segmentEvent);
    if (!GST_CLOCK_TIME_IS_VALID(runningTime) || !GST_CLOCK_TIME_IS_VALID(baseTime) || (clockTime < baseTime)) {
        return;
    }
    const qint64 nowNs = static_cast<qint64>(clockTime - baseTime);
    // A picture due at 5.7 s that passes at 5.0 s has a lead of 0.7 s; a late one has a negative
    // lead.
    const qint64 leadNs = static_cast<qint64>(runningTime) - nowNs;
    const std::optional<qint64> offset = _estimator.add(leadNs, nowNs);
    if (!offset || !_retimedPad) {
        return;
    }
    qCDebug(GstVideoReceiverLog) << "Display running time moved by" << (*offset / GST_MSECOND) << "ms: pictures arrive"
                                 << (-*offset / GST_MSECOND) << "ms ahead of the clock";
    gst_pad_set_offset(_retimedPad, *offset);
    _offsetNs.store(*offset, std::memory_order_relaxed);
}
