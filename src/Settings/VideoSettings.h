/*
 * Exposes the video options to QML and C++ as facts: stream kind and addresses, picture layout,
 * recording, latency, decoding and the uvc camera options. QML cannot create the type, but it can
 * use the enums and read the properties of an instance it is given. The Fact properties are
 * CONSTANT because they hand out a pointer, not a value: bindings get no notification here, so an
 * accessor has to return the same pointer for the life of the object, and a changed value is
 * announced by the fact itself. The six source names are plain strings meant for comparison with
 * the value of videoSource.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"
#include "SettingsGroup.h"

// Only a declaration; the category also needs one MOX_LOGGING_CATEGORY definition in a source
// file.
MOX_DECLARE_LOGGING_CATEGORY(VideoSettingsLog)

class VideoSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *videoSource READ videoSource CONSTANT)
    Q_PROPERTY(Fact *udpUrl READ udpUrl CONSTANT)
    Q_PROPERTY(Fact *tcpUrl READ tcpUrl CONSTANT)
    Q_PROPERTY(Fact *rtspUrl READ rtspUrl CONSTANT)
    Q_PROPERTY(Fact *aspectRatio READ aspectRatio CONSTANT)
    Q_PROPERTY(Fact *videoFit READ videoFit CONSTANT)
    Q_PROPERTY(Fact *gridLines READ gridLines CONSTANT)
    Q_PROPERTY(Fact *showTelemetryOverlay READ showTelemetryOverlay CONSTANT)
    Q_PROPERTY(Fact *showRecControl READ showRecControl CONSTANT)
    Q_PROPERTY(Fact *recordingFormat READ recordingFormat CONSTANT)
    Q_PROPERTY(Fact *maxVideoSize READ maxVideoSize CONSTANT)
    Q_PROPERTY(Fact *enableStorageLimit READ enableStorageLimit CONSTANT)
    Q_PROPERTY(Fact *rtspTimeout READ rtspTimeout CONSTANT)
    Q_PROPERTY(Fact *streamEnabled READ streamEnabled CONSTANT)
    Q_PROPERTY(Fact *disableWhenDisarmed READ disableWhenDisarmed CONSTANT)
    Q_PROPERTY(Fact *lowLatencyMode READ lowLatencyMode CONSTANT)
    Q_PROPERTY(Fact *rtpJitterLatencyMs READ rtpJitterLatencyMs CONSTANT)
    Q_PROPERTY(Fact *rtspAutoReconnect READ rtspAutoReconnect CONSTANT)
    Q_PROPERTY(Fact *videoBackend READ videoBackend CONSTANT)
    Q_PROPERTY(Fact *forceVideoDecoder READ forceVideoDecoder CONSTANT)
    Q_PROPERTY(Fact *forceCpuVideoPath READ forceCpuVideoPath CONSTANT)
    Q_PROPERTY(Fact *videoConversionElement READ videoConversionElement CONSTANT)
    Q_PROPERTY(Fact *disablePixelAspectRatio READ disablePixelAspectRatio CONSTANT)
    Q_PROPERTY(Fact *uvcCameraFormat READ uvcCameraFormat CONSTANT)
    Q_PROPERTY(Fact *uvcCameraRotation READ uvcCameraRotation CONSTANT)
    Q_PROPERTY(Fact *uvcCameraMirror READ uvcCameraMirror CONSTANT)
    Q_PROPERTY(Fact *uvcWhiteBalance READ uvcWhiteBalance CONSTANT)
    Q_PROPERTY(Fact *uvcZoom READ uvcZoom CONSTANT)
    Q_PROPERTY(Fact *uvcExposureCompensation READ uvcExposureCompensation CONSTANT)
    Q_PROPERTY(Fact *uvcFocusMode READ uvcFocusMode CONSTANT)
    Q_PROPERTY(Fact *uvcRecordingCodec READ uvcRecordingCodec CONSTANT)

    Q_PROPERTY(QString rtspVideoSource READ rtspVideoSource CONSTANT)
    Q_PROPERTY(QString udp264VideoSource READ udp264VideoSource CONSTANT)
    Q_PROPERTY(QString udp265VideoSource READ udp265VideoSource CONSTANT)
    Q_PROPERTY(QString tcpVideoSource READ tcpVideoSource CONSTANT)
    Q_PROPERTY(QString mpegtsVideoSource READ mpegtsVideoSource CONSTANT)
    Q_PROPERTY(QString disabledVideoSource READ disabledVideoSource CONSTANT)

public:
    // The numbers are written out so that adding or reordering enumerators cannot silently change
    // what an existing number means. Keep them fixed wherever a number may have been saved.
    enum VideoFit {
        VideoFitWidth = 0,
        VideoFitHeight = 1,
        VideoFitFill = 2,
        VideoFitNoCrop = 3,
    };
    // Has to follow the enum it registers. It makes the names available to QML and QMetaEnum, so 2
    // can be turned into "VideoFitFill" and back.
    Q_ENUM(VideoFit)

    enum VideoBackendChoice {
        // Zero is also what QVariant::toInt yields for a value that is not a number, so such a
        // value converted to this enum selects GStreamer.
        VideoBackendGStreamer = 0,
        VideoBackendQtMultimedia = 1,
    };
    Q_ENUM(VideoBackendChoice)

    explicit VideoSettings(QObject *parent = nullptr);

    // The stream kinds as stored in "videoSource" (untranslated).
    static QString rtspVideoSource() { return QStringLiteral("RTSP Video Stream"); }
    // The codec is part of the kind, so h.264 and h.265 over UDP are two different values.
    // Comparison is by exact text, including the lower-case "h."; editing a literal would stop
    // previously saved choices from matching.
    static QString udp264VideoSource() { return QStringLiteral("UDP h.264 Video Stream"); }
    static QString udp265VideoSource() { return QStringLiteral("UDP h.265 Video Stream"); }
    static QString tcpVideoSource() { return QStringLiteral("TCP-MPEG2 Video Stream"); }
    static QString mpegtsVideoSource() { return QStringLiteral("MPEG-TS Video Stream"); }
    // Having no stream is a stored kind of its own, not an empty string, so a test for a usable
    // source has to compare with this text as well.
    static QString disabledVideoSource() { return QStringLiteral("Video Stream Disabled"); }

    // Called by the video manager on the GUI thread once the video back end has initialised:
    // removes the hardware decoder families the back end lacks from "forceVideoDecoder".
    void _adjustDecoderEnumInfo();

    // The accessors return SettingsFact while the properties are declared as Fact, so READ relies
    // on SettingsFact deriving from Fact. They are not const, which leaves them free to fill in
    // the matching pointer below.
    SettingsFact *videoSource();
    // The three addresses are separate facts, so writing one leaves the other two unchanged.
    SettingsFact *udpUrl();
    SettingsFact *tcpUrl();
    SettingsFact *rtspUrl();
    SettingsFact *aspectRatio();
    SettingsFact *videoFit();
    SettingsFact *gridLines();
    SettingsFact *showTelemetryOverlay();
    SettingsFact *showRecControl();
    SettingsFact *recordingFormat();
    SettingsFact *maxVideoSize();
    SettingsFact *enableStorageLimit();
    SettingsFact *rtspTimeout();
    SettingsFact *streamEnabled();
    SettingsFact *disableWhenDisarmed();
    SettingsFact *lowLatencyMode();
    SettingsFact *rtpJitterLatencyMs();
    SettingsFact *rtspAutoReconnect();
    SettingsFact *videoBackend();
    // The choices offered here are not final until _adjustDecoderEnumInfo has run. The property
    // can still be CONSTANT, since the fact's contents change and not its pointer.
    SettingsFact *forceVideoDecoder();
    SettingsFact *forceCpuVideoPath();
    SettingsFact *videoConversionElement();
    SettingsFact *disablePixelAspectRatio();
    SettingsFact *uvcCameraFormat();
    SettingsFact *uvcCameraRotation();
    SettingsFact *uvcCameraMirror();
    SettingsFact *uvcWhiteBalance();
    SettingsFact *uvcZoom();
    SettingsFact *uvcExposureCompensation();
    SettingsFact *uvcFocusMode();
    SettingsFact *uvcRecordingCodec();

private:
    // Const because it works on the fact passed in and leaves the cached pointers of this object
    // alone.
    void _setVisibleFromCapability(SettingsFact *fact, bool capability) const;

    // The pointers start as null, so a null member means that no fact has been stored there yet.
    // The class declares no destructor and these are raw pointers, so destroying the object
    // deletes nothing through them. A new setting needs a property, an accessor and a pointer of
    // its own.
    SettingsFact *_videoSourceFact = nullptr;
    SettingsFact *_udpUrlFact = nullptr;
    SettingsFact *_tcpUrlFact = nullptr;
    SettingsFact *_rtspUrlFact = nullptr;
    SettingsFact *_aspectRatioFact = nullptr;
    SettingsFact *_videoFitFact = nullptr;
    SettingsFact *_gridLinesFact = nullptr;
    SettingsFact *_showTelemetryOverlayFact = nullptr;
    SettingsFact *_showRecControlFact = nullptr;
    SettingsFact *_recordingFormatFact = nullptr;
    SettingsFact *_maxVideoSizeFact = nullptr;
    SettingsFact *_enableStorageLimitFact = nullptr;
    SettingsFact *_rtspTimeoutFact = nullptr;
    SettingsFact *_streamEnabledFact = nullptr;
    SettingsFact *_disableWhenDisarmedFact = nullptr;
    SettingsFact *_lowLatencyModeFact = nullptr;
    SettingsFact *_rtpJitterLatencyMsFact = nullptr;
    SettingsFact *_rtspAutoReconnectFact = nullptr;
    SettingsFact *_videoBackendFact = nullptr;
    SettingsFact *_forceVideoDecoderFact = nullptr;
    SettingsFact *_forceCpuVideoPathFact = nullptr;
    SettingsFact *_videoConversionElementFact = nullptr;
    SettingsFact *_disablePixelAspectRatioFact = nullptr;
    SettingsFact *_uvcCameraFormatFact = nullptr;
    SettingsFact *_uvcCameraRotationFact = nullptr;
    SettingsFact *_uvcCameraMirrorFact = nullptr;
    SettingsFact *_uvcWhiteBalanceFact = nullptr;
    SettingsFact *_uvcZoomFact = nullptr;
    SettingsFact *_uvcExposureCompensationFact = nullptr;
    SettingsFact *_uvcFocusModeFact = nullptr;
    SettingsFact *_uvcRecordingCodecFact = nullptr;
};
