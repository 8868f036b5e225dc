/*
 * Translates between GStreamer's and Qt's descriptions of video and turns buffers into Qt frames.
 * One format table feeds both the caps strings a sink offers and the lookup of a negotiated
 * format. For each buffer, buildFrame tries the zero-copy route first and then the CPU copy, and
 * noteMapFailure decides when a run of failures ends the stream. Orientation and colour details
 * are translated separately onto the frame and its format, and proposeAllocation answers
 * upstream's question about buffers.
 */
#include "GstMoxFrameMap.h"

#include <QtCore/QByteArray>

MOX_LOGGING_CATEGORY(FrameMapLog, "Video.GStreamer.FrameMap")

namespace GstMox::FrameMap {

namespace {

// One flag for the whole process, so an unknown orientation warns once and not per frame or per
// stream.
std::atomic_bool unhandledOrientationWarned{false};

} // namespace

// Rows without a caps name are understood when looked up but never offered in the caps, so
// upstream is not invited to choose them. The last column marks the formats that formatList keeps
// for GL textures. The order of the rows is the order in the caps string.
const std::array<FormatRow, 19> &sinkFormatTable()
{
    static const std::array<FormatRow, 19> table = {{
        {GST_VIDEO_FORMAT_NV12, QVideoFrameFormat::Format_NV12, "NV12", false},
        {GST_VIDEO_FORMAT_NV21, QVideoFrameFormat::Format_NV21, "NV21", false},
        {GST_VIDEO_FORMAT_I420, QVideoFrameFormat::Format_YUV420P, "I420", false},
        {GST_VIDEO_FORMAT_YV12, QVideoFrameFormat::Format_YV12, "YV12", false},
        {GST_VIDEO_FORMAT_Y42B, QVideoFrameFormat::Format_YUV422P, "Y42B", false},
        {GST_VIDEO_FORMAT_P010_10LE, QVideoFrameFormat::Format_P010, "P010_10LE", false},
        {GST_VIDEO_FORMAT_AYUV, QVideoFrameFormat::Format_AYUV, "AYUV", false},
        {GST_VIDEO_FORMAT_YUY2, QVideoFrameFormat::Format_YUYV, "YUY2", false},
        {GST_VIDEO_FORMAT_UYVY, QVideoFrameFormat::Format_UYVY, "UYVY", false},
        {GST_VIDEO_FORMAT_GRAY8, QVideoFrameFormat::Format_Y8, "GRAY8", false},
        {GST_VIDEO_FORMAT_GRAY16_LE, QVideoFrameFormat::Format_Y16, "GRAY16_LE", false},
        {GST_VIDEO_FORMAT_BGRA, QVideoFrameFormat::Format_BGRA8888, "BGRA", true},
        {GST_VIDEO_FORMAT_RGBA, QVideoFrameFormat::Format_RGBA8888, "RGBA", true},
        {GST_VIDEO_FORMAT_BGRx, QVideoFrameFormat::Format_BGRX8888, nullptr, false},
        {GST_VIDEO_FORMAT_RGBx, QVideoFrameFormat::Format_RGBX8888, nullptr, false},
        {GST_VIDEO_FORMAT_ARGB, QVideoFrameFormat::Format_ARGB8888, nullptr, false},
        {GST_VIDEO_FORMAT_xRGB, QVideoFrameFormat::Format_XRGB8888, nullptr, false},
        {GST_VIDEO_FORMAT_I420_10LE, QVideoFrameFormat::Format_YUV420P10, nullptr, false},
        {GST_VIDEO_FORMAT_P016_LE, QVideoFrameFormat::Format_P016, nullptr, false},
    }};
    return table;
}

// Null means that the sink has no Qt counterpart for the format, so callers must check the result.
const FormatRow *formatRow(GstVideoFormat format)
{
    for (const FormatRow &row : sinkFormatTable()) {
        if (row.gstFormat == format) {
            return &row;
        }
    }
    return nullptr;
}

std::string formatList(bool glTextureOnly)
{
    std::string list = "{ ";
    bool first = true;
    for (const FormatRow &row : sinkFormatTable()) {
        // With glTextureOnly only two rows pass, giving "{ BGRA, RGBA }".
        if (!row.capsName || (glTextureOnly && !row.glTexture)) {
            continue;
        }
        if (!first) {
            list += ", ";
        }
        list += row.capsName;
        first = false;
    }
    list += " }";
    return list;
}

// The text ends in "; ", the separator between caps structures, because sinkCapsString puts it
// straight before the system memory caps. Standing first makes it the preferred choice, with
// system memory still there as an alternative.
std::string gpuCapsPrefix(bool zeroCopy, GstHwBuffers::RendererBackend backend)
{
    if (zeroCopy && (backend == GstHwBuffers::RendererBackend::Direct3D11)) {
        return "video/x-raw(memory:D3D11Memory), format=" + formatList() + "; ";
    }
    return std::string();
}

std::string sinkCapsString(bool zeroCopy, GpuBinKind kind, GstHwBuffers::RendererBackend backend, bool squarePixels)
{
    const std::string pixelAspect = squarePixels ? ", pixel-aspect-ratio=(fraction)1/1" : "";
    // Without zero-copy, neither the bin kind nor the backend matters and plain system memory is
    // offered. The GL and D3D12 strings offer their own memory alone, with no system memory
    // alternative.
    if (zeroCopy && (kind == GpuBinKind::GlUpload)) {
        return "video/x-raw(memory:GLMemory), texture-target=2D, format=" + formatList(true);
    }
    if (zeroCopy && (kind == GpuBinKind::D3D12Convert)) {
        return "video/x-raw(memory:D3D12Memory), format=(string){ RGBA, BGRA }" + pixelAspect;
    }
    return gpuCapsPrefix(zeroCopy, backend) + "video/x-raw, format=" + formatList() + pixelAspect;
}

std::string paintedSinkCapsString(bool squarePixels)
{
    return std::string("video/x-raw, format=(string){ BGRx, BGRA }") + (squarePixels ? ", pixel-aspect-ratio=(fraction)1/1" : "");
}

int componentHeight(const GstVideoInfo &info, int plane)
{
    gint components[GST_VIDEO_MAX_COMPONENTS];
    gst_video_format_info_component(info.finfo, static_cast<guint>(plane), components);
    // The format has no such plane, so it has no rows.
    if (components[0] < 0) {
        return 0;
    }
    int height = GST_VIDEO_INFO_HEIGHT(&info);
    // In alternate interlacing each buffer holds a single field, so the height is halved, rounding
    // up.
    if (GST_VIDEO_INFO_INTERLACE_MODE(&info) == GST_VIDEO_INTERLACE_MODE_ALTERNATE) {
        height = (height + 1) / 2;
    }
    const int subsampling = GST_VIDEO_FORMAT_INFO_H_SUB(info.finfo, components[0]);
    // Rounds up so that an odd last row keeps its chroma. For NV12 with 1080 rows, plane 1 has
    // (1080 + 1) >> 1 = 540 rows; with 1081 rows it has 541. Plane 0 has shift 0 and keeps the
    // full height.
    return (height + (1 << subsampling) - 1) >> subsampling;
}

bool videoInfoFromCaps(GstCaps *caps, GstVideoInfo *info)
{
    if (!caps || !info) {
        return false;
    }
#if GST_CHECK_VERSION(1, 24, 0)
    // DMA_DRM caps carry the real format in a DRM description, so they are parsed through that
    // first and then turned into ordinary video info. Either step can fail, and the caller then
    // gets false.
    if (gst_video_is_dma_drm_caps(caps)) {
        GstVideoInfoDmaDrm drm;
        return gst_video_info_dma_drm_from_caps(&drm, caps) && gst_video_info_dma_drm_to_video_info(&drm, info);
    }
#endif
    return gst_video_info_from_caps(info, caps);
}

// The result may hold an invalid frame, either because tiledDropped is set or because the copy
// failed, so callers must check the frame itself. zeroCopyFailed only says that the first route
// was tried in vain; the CPU copy may still have worked.
MappedFrame buildFrame(GstBuffer *buffer, GstCaps *caps, const GstVideoInfo &info, const QVideoFrameFormat &format, const bool &zeroCopyAllowed,
                       CpuFramePool &pool, GstHwBuffers::HwPathState &state)
{
    MappedFrame result;
    if (zeroCopyAllowed) {
        GstHwBuffers::SampleContext context{buffer, caps, nullptr};
        HwVideoBufferPath path = HwVideoBufferPath::Cpu;
        QVideoFrame frame = GstHwBuffers::createBuffer(context, buffer, info, format, zeroCopyAllowed, path, &state);
        // A sample is made only if a path needed one, and releasing it is the caller's duty,
        // whether or not a frame came out.
        if (context.sample) {
            gst_sample_unref(context.sample);
        }
        if (frame.isValid()) {
            result.frame = frame;
            result.path = path;
            return result;
        }
        result.zeroCopyFailed = true;
    }
#if GST_CHECK_VERSION(1, 24, 0)
    if (caps && gst_video_is_dma_drm_caps(caps)) {
        GstVideoInfoDmaDrm drm;
        // Modifier 0 is DRM's linear layout, whose rows the CPU can copy. Any other layout would
        // come out as a scrambled picture, so the frame is dropped, as it is when the caps cannot
        // be parsed.
        if (!gst_video_info_dma_drm_from_caps(&drm, caps) || (drm.drm_modifier != 0)) {
            result.tiledDropped = true;
            return result;
        }
    }
#endif
    result.frame = copyFromBuffer(buffer, info, format, pool);
    return result;
}

bool noteMapFailure(GstHwBuffers::HwPathState &state, const MappedFrame &result, std::atomic<quint64> &tiledDrops)
{
    // This function only raises the count; HwPathState::clear() is what zeroes it along with the
    // warning flags. Tiled drops count towards the limit just like failed copies.
    const quint64 count = ++state.consecutiveFailures;
    if (result.tiledDropped) {
        tiledDrops.fetch_add(1, std::memory_order_relaxed);
        if (!state.tiledWarned) {
            state.tiledWarned = true;
            qCWarning(FrameMapLog) << "tiled DMA_DRM frame not imported and has no CPU layout — dropped";
        }
    } else if ((count % 64) == 1) {
        qCWarning(FrameMapLog) << "mapping failed, consecutive=" << count;
    }
    if (count >= errorOutAfter) {
        qCWarning(FrameMapLog) << count << "consecutive map failures — erroring out";
        return true;
    }
    return false;
}

void applyOrientation(QVideoFrame &frame, GstVideoOrientationMethod method)
{
    QVideoFrame::RotationAngle rotation = QVideoFrame::Rotation0;
    bool mirrored = false;
    switch (method) {
    case GST_VIDEO_ORIENTATION_IDENTITY:
        break;
    case GST_VIDEO_ORIENTATION_90R:
        rotation = QVideoFrame::Rotation90;
        break;
    case GST_VIDEO_ORIENTATION_180:
        rotation = QVideoFrame::Rotation180;
        break;
    case GST_VIDEO_ORIENTATION_90L:
        // Qt counts its angles clockwise, so a quarter turn to the left is 270 degrees.
        rotation = QVideoFrame::Rotation270;
        break;
    case GST_VIDEO_ORIENTATION_HORIZ:
        mirrored = true;
        break;
    case GST_VIDEO_ORIENTATION_VERT:
        // Qt's frame has a horizontal mirror but no vertical one. A half turn plus a mirror gives
        // the same picture as flipping top to bottom.
        rotation = QVideoFrame::Rotation180;
        mirrored = true;
        break;
    case GST_VIDEO_ORIENTATION_UL_LR:
        rotation = QVideoFrame::Rotation90;
        mirrored = true;
        break;
    case GST_VIDEO_ORIENTATION_UR_LL:
        rotation = QVideoFrame::Rotation270;
        mirrored = true;
        break;
    default:
        if (!unhandledOrientationWarned.exchange(true)) {
            qCWarning(FrameMapLog) << "Unhandled GstVideoOrientationMethod" << static_cast<int>(method) << "— treating as identity";
        }
        break;
    }
    frame.setRotationAngle(rotation);
    frame.setMirrored(mirrored);
}

void applyColorimetry(QVideoFrameFormat &format, const GstVideoInfo &info, GstCaps *caps)
{
    const GstVideoColorimetry &colorimetry = info.colorimetry;
    switch (colorimetry.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709:
        format.setColorSpace(QVideoFrameFormat::ColorSpace_BT709);
        break;
    case GST_VIDEO_COLOR_MATRIX_BT601:
        format.setColorSpace(QVideoFrameFormat::ColorSpace_BT601);
        break;
    case GST_VIDEO_COLOR_MATRIX_SMPTE240M:
        format.setColorSpace(QVideoFrameFormat::ColorSpace_AdobeRgb);
        break;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
        format.setColorSpace(QVideoFrameFormat::ColorSpace_BT2020);
        break;
    // Without a usable matrix the picture height decides: 576 rows or fewer are taken as standard
    // definition and get BT.601, 720 or 1080 get BT.709. An unknown height stays undefined.
    default: {
        const int height = GST_VIDEO_INFO_HEIGHT(&info);
        format.setColorSpace(height <= 0 ? QVideoFrameFormat::ColorSpace_Undefined
                                         : (height <= 576 ? QVideoFrameFormat::ColorSpace_BT601 : QVideoFrameFormat::ColorSpace_BT709));
        break;
    }
    }

    // Qt knows fewer transfer curves than GStreamer, so several inputs share one output; the
    // curves without a case stay unknown.
    switch (colorimetry.transfer) {
    case GST_VIDEO_TRANSFER_GAMMA10:
        format.setColorTransfer(QVideoFrameFormat::ColorTransfer_Linear);
        break;
    case GST_VIDEO_TRANSFER_GAMMA22:
    case GST_VIDEO_TRANSFER_SMPTE240M:
    case GST_VIDEO_TRANSFER_SRGB:
    case GST_VIDEO_TRANSFER_ADOBERGB:
        format.setColorTransfer(QVideoFrameFormat::ColorTransfer_Gamma22);
        break;
    case GST_VIDEO_TRANSFER_GAMMA28:
        format.setColorTransfer(QVideoFrameFormat::ColorTransfer_Gamma28);
        break;
    case GST_VIDEO_TRANSFER_SMPTE2084:
        format.setColorTransfer(QVideoFrameFormat::ColorTransfer_ST2084);
        break;
    case GST_VIDEO_TRANSFER_ARIB_STD_B67:
        format.setColorTransfer(QVideoFrameFormat::ColorTransfer_STD_B67);
        break;
    case GST_VIDEO_TRANSFER_BT601:
        format.setColorTransfer(QVideoFrameFormat::ColorTransfer_BT601);
        break;
    case GST_VIDEO_TRANSFER_GAMMA18:
    case GST_VIDEO_TRANSFER_GAMMA20:
    case GST_VIDEO_TRANSFER_BT709:
    case GST_VIDEO_TRANSFER_BT2020_12:
    case GST_VIDEO_TRANSFER_BT2020_10:
        format.setColorTransfer(QVideoFrameFormat::ColorTransfer_BT709);
        break;
    default:
        format.setColorTransfer(QVideoFrameFormat::ColorTransfer_Unknown);
        break;
    }

    switch (colorimetry.range) {
    case GST_VIDEO_COLOR_RANGE_0_255:
        format.setColorRange(QVideoFrameFormat::ColorRange_Full);
        break;
    case GST_VIDEO_COLOR_RANGE_16_235:
        format.setColorRange(QVideoFrameFormat::ColorRange_Video);
        break;
    default: {
        // With no range given, YUV is assumed to be video range, the usual encoding. RGB or an
        // unknown matrix gives no such hint and stays unknown.
        const bool yuvMatrix = (colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_FCC) || (colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709)
                               || (colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT601) || (colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_SMPTE240M)
                               || (colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT2020);
        format.setColorRange(yuvMatrix ? QVideoFrameFormat::ColorRange_Video : QVideoFrameFormat::ColorRange_Unknown);
        break;
    }
    }

    if (caps) {
        GstVideoContentLightLevel light;
        GstVideoMasteringDisplayInfo mastering;
        // A content light level of 0 means that it is not known, so the mastering display's peak
        // is tried next. If that is missing or 0 as well, the format keeps the luminance it had.
        if (gst_video_content_light_level_from_caps(&light, caps) && (light.max_content_light_level != 0)) {
            format.setMaxLuminance(static_cast<float>(light.max_content_light_level));
        } else if (gst_video_mastering_display_info_from_caps(&mastering, caps)) {
            // The mastering value is in units of 0.0001 cd/m², so 10000000 becomes 1000.
            const double luminance = static_cast<double>(mastering.max_display_mastering_luminance) / 10000.0;
            if (luminance > 0) {
                format.setMaxLuminance(static_cast<float>(luminance));
            }
        }
    }
}

int proposeAllocationMinBuffers()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("MOX_GST_PROPOSE_ALLOCATION_MIN_BUFFERS", &ok);
    // An unset variable, text that is no number, and values below 1 all give 5.
    return (ok && (value >= 1)) ? value : 5;
}

// Announcing these metas tells upstream that it may hand over buffers with its own strides and
// offsets, or with a crop rectangle, instead of copying them into the default layout first.
void addVideoMetas(GstQuery *query)
{
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    gst_query_add_allocation_meta(query, GST_VIDEO_CROP_META_API_TYPE, nullptr);
}

void proposeAllocation(GstQuery *query)
{
    GstCaps *caps = nullptr;
    gboolean needPool = FALSE;
    gst_query_parse_allocation(query, &caps, &needPool);
    GstVideoInfo info;
    // Without caps that describe raw video no size can be worked out, so the query is left as it
    // came, without pool or metas.
    if (!caps || !videoInfoFromCaps(caps, &info)) {
        return;
    }
    const guint minBuffers = static_cast<guint>(proposeAllocationMinBuffers());
    const guint size = static_cast<guint>(GST_VIDEO_INFO_SIZE(&info));
    GstCapsFeatures *features = gst_caps_get_features(caps, 0);
    // For memory other than system memory only the size and the minimum count are proposed. The
    // null pool leaves upstream to allocate with its own.
    if (features && !gst_caps_features_is_equal(features, GST_CAPS_FEATURES_MEMORY_SYSTEM_MEMORY)) {
        // No zero-copy path offers a GPU pool here.
        gst_query_add_allocation_pool(query, nullptr, size, minBuffers, 0);
    } else if (needPool) {
        GstBufferPool *pool = gst_video_buffer_pool_new();
        GstStructure *config = gst_buffer_pool_get_config(pool);
        // The final 0 sets no upper limit on the buffers.
        gst_buffer_pool_config_set_params(config, caps, size, minBuffers, 0);
        gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
        // Setting the configuration takes ownership of the structure, so it is not freed here. If
        // the pool refuses it, no pool is proposed, but the metas below still are.
        if (gst_buffer_pool_set_config(pool, config)) {
            gst_query_add_allocation_pool(query, pool, size, minBuffers, 0);
        }
        // The query holds its own reference to the pool, so the one from creating it is released
        // in both cases.
        gst_object_unref(pool);
    }
    addVideoMetas(query);
}

} // namespace GstMox::FrameMap
