/*
 * Adjusts H.264 and H.265 parsers and RTP depayloaders through properties and pad probes. On the
 * sink pad of an H.264 depayloader a lasting filter takes parameter sets out of packets that fall
 * inside a picture already begun. On the source pad of either depayloader a gate holds the stream
 * back until one picture can leave together with its parameter sets, and then removes itself. Each
 * probe owns a heap state that GStreamer frees through the destroy notify.
 */
#include "GstParserTuning.h"

#include <QtCore/QtGlobal>

#include <gst/rtp/gstrtpbuffer.h>

#include <cstring>

namespace {

// What one buffer of an Annex B byte stream carries.
struct NalSummary
{
    bool vps = false;
    bool sps = false;
    bool pps = false;
    bool picture = false;
};

// Scans the whole buffer, since parameter sets and slices may share one. A null buffer, or one too
// short for a start code and a header byte, yields an empty summary.
NalSummary summarise(const guint8 *data, gsize size, bool isH265)
{
    NalSummary summary;
    if (!data || (size < 4)) {
        return summary;
    }
    for (gsize i = 0; (i + 3) < size; ++i) {
        if ((data[i] != 0) || (data[i + 1] != 0) || (data[i + 2] != 1)) {
            continue;
        }
        const guint8 header = data[i + 3];
        if (isH265) {
            const int type = (header >> 1) & 0x3F;
            summary.vps |= type == 32;
            summary.sps |= type == 33;
            summary.pps |= type == 34;
            summary.picture |= type <= 31;
        } else {
            const int type = header & 0x1F;
            summary.sps |= type == 7;
            summary.pps |= type == 8;
            summary.picture |= (type >= 1) && (type <= 5);
        }
        i += 2;
    }
    return summary;
}

// State of one gate: the newest buffer that carried each parameter set.
struct ParameterSetGate
{
    bool isH265 = false;
    GstBuffer *vps = nullptr;
    GstBuffer *sps = nullptr;
    GstBuffer *pps = nullptr;

    ~ParameterSetGate()
    {
        // Each slot holds its own reference, so a buffer that sits in two slots is released twice,
        // once for each.
        for (GstBuffer *buffer : {vps, sps, pps}) {
            if (buffer) {
                gst_buffer_unref(buffer);
            }
        }
    }

    // References the new buffer and releases the one held before, so the newest set wins and stays
    // alive after the probe drops the buffer from the stream.
    static void store(GstBuffer *&slot, GstBuffer *buffer)
    {
        (void) gst_buffer_replace(&slot, buffer);
    }

    static void destroy(gpointer state)
    {
        delete static_cast<ParameterSetGate *>(state);
    }
};

// Missing or empty caps count as no byte stream, as does a first structure without a
// stream-format.
bool carriesByteStream(GstPad *pad)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    bool byteStream = false;
    if (caps && !gst_caps_is_empty(caps)) {
        const gchar *format = gst_structure_get_string(gst_caps_get_structure(caps, 0), "stream-format");
        byteStream = g_strcmp0(format, "byte-stream") == 0;
    }
    if (caps) {
        gst_caps_unref(caps);
    }
    return byteStream;
}

// Until a picture with all its sets available turns up, byte-stream buffers are dropped here, and
// those without a picture are first searched for sets to cache. That picture gets the sets it
// lacks put in front and ends the gate.
GstPadProbeReturn gateParameterSets(GstPad *pad, GstPadProbeInfo *info, gpointer userData)
{
    GstBuffer *buffer = gst_pad_probe_info_get_buffer(info);
    if (!buffer) {
        return GST_PAD_PROBE_OK;
    }
    // Without start codes there is nothing to scan for; this return value lets the buffer pass
    // unchanged and removes the probe for good.
    if (!carriesByteStream(pad)) {
        return GST_PAD_PROBE_REMOVE;
    }
    auto *gate = static_cast<ParameterSetGate *>(userData);
    NalSummary summary;
    GstMapInfo map;
    // If mapping fails the summary stays empty, so the buffer is treated as one without a picture
    // and dropped.
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        summary = summarise(map.data, map.size, gate->isH265);
        gst_buffer_unmap(buffer, &map);
    }
    if (!summary.picture) {
        if (summary.vps) {
            ParameterSetGate::store(gate->vps, buffer);
        }
        if (summary.sps) {
            ParameterSetGate::store(gate->sps, buffer);
        }
        if (summary.pps) {
            ParameterSetGate::store(gate->pps, buffer);
        }
        return GST_PAD_PROBE_DROP;
    }
    const bool needVps = gate->isH265 && !summary.vps;
    const bool needSps = !summary.sps;
    const bool needPps = !summary.pps;
    // A slice whose sets are neither in its own buffer nor in the cache could not be decoded, so
    // the wait goes on.
    if ((needSps && !gate->sps) || (needPps && !gate->pps) || (needVps && !gate->vps)) {
        return GST_PAD_PROBE_DROP;
    }
    // The cached buffers this access unit lacks, in VPS, SPS, PPS order, each used once.
    GstBuffer *prefix[3] = {nullptr, nullptr, nullptr};
    int count = 0;
    auto choose = [&prefix, &count](bool needed, GstBuffer *cached) {
        if (!needed) {
            return;
        }
        // If one cached buffer held both SPS and PPS, both slots point to it; it is put in front
        // once, leaving a count of 1.
        for (int i = 0; i < count; ++i) {
            if (prefix[i] == cached) {
                return;
            }
        }
        prefix[count++] = cached;
    };
    choose(needVps, gate->vps);
    choose(needSps, gate->sps);
    choose(needPps, gate->pps);
    if (count > 0) {
        // This may give up the original and return a copy, which is why the pointer in the probe
        // info has to be replaced below.
        buffer = gst_buffer_make_writable(buffer);
        // Prepending reverses the order, so both loops run backwards: for SPS and PPS, the PPS
        // goes in front first and the SPS then lands ahead of it. The memory is shared by
        // reference, not copied.
        for (int i = count - 1; i >= 0; --i) {
            const guint memories = gst_buffer_n_memory(prefix[i]);
            for (guint m = memories; m > 0; --m) {
                gst_buffer_prepend_memory(buffer, gst_buffer_get_memory(prefix[i], m - 1));
            }
        }
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
    }
    return GST_PAD_PROBE_REMOVE;
}

bool hasFactory(GstElement *element, const char *name)
{
    GstElementFactory *factory = element ? gst_element_get_factory(element) : nullptr;
    return factory && (g_strcmp0(GST_OBJECT_NAME(factory), name) == 0);
}

constexpr int h264SpsType = 7;
constexpr int h264PpsType = 8;
constexpr int h264StapAType = 24;
constexpr int h264FuAType = 28;
// A filler data NAL unit (type 12, no payload bytes, the RBSP stop bit): allowed anywhere after
// the first slice of a picture, and no access unit boundary for a depayloader or parser.
constexpr guint8 h264Filler[] = {0x0C, 0x80};

bool isSliceType(int type)
{
    return (type >= 1) && (type <= 5);
}

bool isSetType(int type)
{
    return (type == h264SpsType) || (type == h264PpsType);
}

// Replaces a packet's buffer when its payload has to change. A packet that cannot be mapped or
// rebuilt passes as it came, so a failure here costs no video data.
GstPadProbeReturn filterRepeatedSets(GstPad *pad, GstPadProbeInfo *info, gpointer userData)
{
    Q_UNUSED(pad);
    GstBuffer *buffer = gst_pad_probe_info_get_buffer(info);
    if (!buffer) {
        return GST_PAD_PROBE_OK;
    }
    auto *state = static_cast<GStreamer::RepeatedSetFilterState *>(userData);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) {
        return GST_PAD_PROBE_OK;
    }
    const auto *payload = static_cast<const guint8 *>(gst_rtp_buffer_get_payload(&rtp));
    const gsize size = gst_rtp_buffer_get_payload_len(&rtp);
    // Packets that stay unchanged must go through this call too, because it notes the slices by
    // which later sets are judged.
    const std::optional<std::vector<guint8>> replaced = GStreamer::h264PayloadWithoutRepeatedSets(payload, size, gst_rtp_buffer_get_timestamp(&rtp), *state);
    if (!replaced) {
        gst_rtp_buffer_unmap(&rtp);
        return GST_PAD_PROBE_OK;
    }
    GstBuffer *rewritten = gst_rtp_buffer_new_allocate(guint(replaced->size()), 0, 0);
    GstRTPBuffer out = GST_RTP_BUFFER_INIT;
    if (!rewritten || !gst_rtp_buffer_map(rewritten, GST_MAP_WRITE, &out)) {
        gst_rtp_buffer_unmap(&rtp);
        if (rewritten) {
            gst_buffer_unref(rewritten);
        }
        return GST_PAD_PROBE_OK;
    }
    gst_rtp_buffer_set_marker(&out, gst_rtp_buffer_get_marker(&rtp));
    gst_rtp_buffer_set_payload_type(&out, gst_rtp_buffer_get_payload_type(&rtp));
    // The new packet takes the old one's place in the sequence; a gap would look like packet loss
    // to the depayloader.
    gst_rtp_buffer_set_seq(&out, gst_rtp_buffer_get_seq(&rtp));
    gst_rtp_buffer_set_timestamp(&out, gst_rtp_buffer_get_timestamp(&rtp));
    gst_rtp_buffer_set_ssrc(&out, gst_rtp_buffer_get_ssrc(&rtp));
    std::memcpy(gst_rtp_buffer_get_payload(&out), replaced->data(), replaced->size());
    gst_rtp_buffer_unmap(&out);
    gst_rtp_buffer_unmap(&rtp);
    (void) gst_buffer_copy_into(rewritten, buffer, GstBufferCopyFlags(GST_BUFFER_COPY_FLAGS | GST_BUFFER_COPY_TIMESTAMPS | GST_BUFFER_COPY_META), 0, -1);
    // The probe info holds the reference to the packet, so the old one is released here and the
    // new one handed over in its place.
    gst_buffer_unref(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = rewritten;
    return GST_PAD_PROBE_OK;
}

} // namespace

namespace GStreamer {

// Returns nothing if the payload can stay, otherwise the bytes to use instead. Packets of one
// picture share an RTP timestamp, so a set counts as repeated once a slice with the same timestamp
// has been seen. Sets before the first slice at 9000 stay, sets after it at 9000 go, and sets at
// 12000 stay until a slice arrives there.
std::optional<std::vector<guint8>> h264PayloadWithoutRepeatedSets(const guint8 *payload, gsize size, guint32 timestamp,
                                                                  RepeatedSetFilterState &state)
{
    if (!payload || (size < 1)) {
        return std::nullopt;
    }
    // Worked out before this packet's own slices are noted, so an aggregate of SPS, PPS and IDR
    // slice that opens a picture keeps its sets.
    const bool insidePicture = state.sliceSeen && (state.sliceTimestamp == timestamp);
    const int type = payload[0] & 0x1F;
    auto noteSlice = [&state, timestamp]() {
        state.sliceSeen = true;
        state.sliceTimestamp = timestamp;
    };
    if (type == h264FuAType) {
        // In a fragment the first byte only says FU-A; the type of the NAL unit being split is in
        // the second byte.
        if ((size >= 2) && isSliceType(payload[1] & 0x1F)) {
            noteSlice();
        }
        return std::nullopt;
    }
    if (type != h264StapAType) {
        if (isSliceType(type)) {
            noteSlice();
        }
        // The packet is not left out but filled with a harmless unit, which keeps the sequence
        // numbers without a gap.
        if (insidePicture && isSetType(type)) {
            return std::vector<guint8>(std::begin(h264Filler), std::end(h264Filler));
        }
        return std::nullopt;
    }
    // STAP-A: the header byte, then units of a 16-bit size and a NAL unit.
    std::vector<guint8> kept{payload[0]};
    bool dropped = false;
    bool slice = false;
    gsize offset = 1;
    while ((offset + 2) <= size) {
        const gsize unitSize = (gsize(payload[offset]) << 8) | payload[offset + 1];
        // Leaving here also keeps the state as it was, because slices found in the aggregate are
        // noted only after the loop.
        if ((unitSize == 0) || ((offset + 2 + unitSize) > size)) {
            return std::nullopt;  // damaged: left to the depayloader
        }
        const int unitType = payload[offset + 2] & 0x1F;
        slice |= isSliceType(unitType);
        if (insidePicture && isSetType(unitType)) {
            dropped = true;
        } else {
            // The two size bytes are copied along with the unit, so what is kept is still a
            // well-formed aggregate.
            kept.insert(kept.end(), payload + offset, payload + offset + 2 + unitSize);
        }
        offset += 2 + unitSize;
    }
    if (slice) {
        noteSlice();
    }
    if (!dropped) {
        return std::nullopt;
    }
    // Only the aggregate's header byte is left, so every unit was a repeated set.
    if (kept.size() == 1) {
        return std::vector<guint8>(std::begin(h264Filler), std::end(h264Filler));
    }
    return kept;
}

// The returned probe id is 0 if there is no pad. The state belongs to the probe and is deleted
// with it.
gulong installRepeatedSetFilter(GstPad *depaySinkPad)
{
    if (!depaySinkPad) {
        return 0;
    }
    return gst_pad_add_probe(depaySinkPad, GST_PAD_PROBE_TYPE_BUFFER, &filterRepeatedSets, new RepeatedSetFilterState,
                             [](gpointer state) { delete static_cast<RepeatedSetFilterState *>(state); });
}

void configureParser(GstElement *element)
{
    if (hasFactory(element, "h264parse") || hasFactory(element, "h265parse")) {
        // With -1 the parser sends the parameter sets along with every IDR picture, so a decoder
        // that joins late can start at any of them.
        g_object_set(element, "config-interval", -1, nullptr);
    }
}

// Must be in place before data flows, since sets that have already passed the pad are not in the
// cache.
gulong installParameterSetGate(GstPad *pad, bool isH265)
{
    if (!pad) {
        return 0;
    }
    auto *gate = new ParameterSetGate;
    gate->isH265 = isH265;
    return gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &gateParameterSets, gate, &ParameterSetGate::destroy);
}

void configureDepayloader(GstElement *element, bool requestKeyframe)
{
    const bool isH265 = hasFactory(element, "rtph265depay");
    if (!isH265 && !hasFactory(element, "rtph264depay")) {
        return;
    }
    // Not every version of the depayloaders has this property, and setting an unknown one makes
    // GLib print a warning.
    if (requestKeyframe && g_object_class_find_property(G_OBJECT_GET_CLASS(element), "request-keyframe")) {
        g_object_set(element, "request-keyframe", TRUE, nullptr);
    }
    if (GstPad *pad = gst_element_get_static_pad(element, "src")) {
        (void) installParameterSetGate(pad, isH265);
        gst_object_unref(pad);
    }
    // The filter reads H.264 NAL types and payload formats, which would be misread in H.265
    // packets.
    if (!isH265) {
        if (GstPad *pad = gst_element_get_static_pad(element, "sink")) {
            (void) installRepeatedSetFilter(pad);
            gst_object_unref(pad);
        }
    }
}

} // namespace GStreamer
