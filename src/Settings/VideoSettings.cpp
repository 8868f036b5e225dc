/*
 * Manages the video preferences and fits them to what the video back end and the attached devices
 * offer. The constructor fills the list of sources, trims the decoder choices and converts older
 * stored keys; the accessors then create facts on first use, some of them hidden when the back end
 * lacks the capability. The lists and capabilities come from SettingsProviders, so those providers
 * have to be installed before this object is constructed. _adjustDecoderEnumInfo() can narrow the
 * decoder choices further once the available families are known.
 */
#include "VideoSettings.h"

#include "SettingsProviders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>

MOX_LOGGING_CATEGORY(VideoSettingsLog, "Settings.VideoSettings")

namespace VideoSettingsSources {

// The fixed stream kinds after "Video Stream Disabled", in the order offered.
const char *const fixedSources[] = {
    QT_TRANSLATE_NOOP("VideoSettings", "RTSP Video Stream"),
    QT_TRANSLATE_NOOP("VideoSettings", "UDP h.264 Video Stream"),
    QT_TRANSLATE_NOOP("VideoSettings", "UDP h.265 Video Stream"),
    QT_TRANSLATE_NOOP("VideoSettings", "TCP-MPEG2 Video Stream"),
    QT_TRANSLATE_NOOP("VideoSettings", "MPEG-TS Video Stream"),
    QT_TRANSLATE_NOOP("VideoSettings", "3DR Solo (requires restart)"),
    QT_TRANSLATE_NOOP("VideoSettings", "Parrot Discovery"),
    QT_TRANSLATE_NOOP("VideoSettings", "Yuneec Mantis G"),
    QT_TRANSLATE_NOOP("VideoSettings", "Herelink Hotspot"),
};

} // namespace VideoSettingsSources

VideoSettings::VideoSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Video"), QStringLiteral("Video"), parent)
{
    // The offered order is the disabled entry, the fixed stream kinds, then the input devices
    // found at this moment. Devices attached later are not added, since the list is built once.
    QStringList sources;
    for (const char *source : VideoSettingsSources::fixedSources) {
        sources << QString::fromLatin1(source);
    }
    sources << SettingsProviders::videoInputList();
    sources.prepend(disabledVideoSource());

    if (FactMetaData *sourceMetaData = _metaDataFor(QStringLiteral("videoSource"))) {
        QStringList texts;
        QVariantList values;
        for (const QString &source : std::as_const(sources)) {
            // The display text is translated but the value stays the source string, so a saved
            // choice survives a change of language. The context must equal the one in
            // QT_TRANSLATE_NOOP above for the texts to be found. A device description without a
            // translation comes back unchanged.
            texts << QCoreApplication::translate("VideoSettings", source.toUtf8().constData());
            values << QVariant(source);
        }
        sourceMetaData->setEnumInfo(texts, values);
    }

    const SettingsProviders::VideoBackendCapabilities capabilities = SettingsProviders::videoBackendCapabilities();
    if (capabilities.pipelineControl) {
        if (FactMetaData *decoderMetaData = _metaDataFor(QStringLiteral("forceVideoDecoder"))) {
            // These two values are taken out whatever families a provider reports, and before any
            // decoder fact exists. The list is checked first, so metadata that does not contain
            // them is left alone.
            for (const uint unsupported : { 5u, 7u }) {
                if (decoderMetaData->enumValues().contains(QVariant(unsupported))) {
                    decoderMetaData->removeEnumInfo(QVariant(unsupported));
                }
            }
        }
    }

    QSettings settings;
    settings.beginGroup(_settingsGroup);
    // Converts the older key, whose meaning is the opposite: gpuZeroCopyEnabled=false becomes
    // forceCpuVideoPath=true. A forceCpuVideoPath value that is already stored wins and is not
    // overwritten.
    if (settings.contains(QStringLiteral("gpuZeroCopyEnabled"))) {
        if (!settings.contains(QStringLiteral("forceCpuVideoPath"))) {
            // Goes through the accessor, so the fact is created here, during construction, and its
            // visibility is fixed by the capabilities reported now.
            forceCpuVideoPath()->setRawValue(!settings.value(QStringLiteral("gpuZeroCopyEnabled")).toBool());
        }
        // Removed in either case, so the conversion does not run again at the next start.
        settings.remove(QStringLiteral("gpuZeroCopyEnabled"));
    }
    // A missing key reads as true and is left alone. A stored false is deleted rather than
    // overwritten, so the setting falls back to its default.
    if (!settings.value(QStringLiteral("streamEnabled"), true).toBool()) {
        qCDebug(VideoSettingsLog) << "Clearing a stored streamEnabled=false";
        settings.remove(QStringLiteral("streamEnabled"));
    }
    settings.endGroup();

    // The default comes from code, like the list itself. It is set in the constructor, before a
    // caller can reach videoSource() and create the fact.
    if (FactMetaData *sourceMetaData = _metaDataFor(QStringLiteral("videoSource"))) {
        sourceMetaData->setRawDefaultValue(disabledVideoSource());
    }
}

// Affects only whether the fact is shown to the user. The fact still exists and keeps its value,
// so code can read it whatever the back end supports.
void VideoSettings::_setVisibleFromCapability(SettingsFact *fact, bool capability) const
{
    fact->setUserVisible(capability);
}

// Removes decoder families that are not available, then makes sure the selected one is still on
// offer. Only values 2 to 7 are candidates, so 0 and 1 stay. For example, if the choices are 0, 1,
// 2, 3, 4 and 6 and only 3 is available, then 2, 4 and 6 go and 0, 1 and 3 remain. Removed entries
// are not put back by a later call, so the choices can only shrink.
void VideoSettings::_adjustDecoderEnumInfo()
{
    if (!SettingsProviders::videoBackendCapabilities().pipelineControl) {
        return;
    }
    FactMetaData *decoderMetaData = _metaDataFor(QStringLiteral("forceVideoDecoder"));
    if (!decoderMetaData) {
        return;
    }
    const QList<int> available = SettingsProviders::availableVideoDecoderFamilies();
    bool changed = false;
    for (const uint family : { 2u, 3u, 4u, 5u, 6u, 7u }) {
        if (!available.contains(static_cast<int>(family)) && decoderMetaData->enumValues().contains(QVariant(family))) {
            decoderMetaData->removeEnumInfo(QVariant(family));
            changed = true;
        }
    }
    // Fetched after the metadata has been trimmed, so a fact created by this call starts with the
    // reduced list.
    SettingsFact *decoder = forceVideoDecoder();
    if (changed) {
        // Editing the metadata does not go through the fact, so the signal is sent explicitly. It
        // comes before the value is corrected, which lets listeners refresh their choices first.
        emit decoder->enumsChanged();
    }
    // Runs even if nothing was removed just now, because the saved value may name a family taken
    // out earlier, for instance in the constructor. In the example above a saved 4 becomes 0,
    // which this class never removes.
    if (!decoderMetaData->enumValues().contains(QVariant(decoder->rawValue().toUInt()))) {
        decoder->setRawValue(0u);
    }
}

SettingsFact *VideoSettings::videoSource()
{
    if (!_videoSourceFact) {
        _videoSourceFact = _createSettingsFact(QStringLiteral("videoSource"));
        // A saved source can be missing from the list, for instance a camera that is not plugged
        // in at this start. The selection then changes to the disabled entry. The check is made
        // once, when the fact is created.
        if (!_videoSourceFact->metaData()->enumValues().contains(_videoSourceFact->rawValue())) {
            _videoSourceFact->setRawValue(disabledVideoSource());
        }
    }
    return _videoSourceFact;
}

SettingsFact *VideoSettings::udpUrl()
{
    // Accessors that need no extra step on creation share this helper, which is given the member
    // to fill and the setting's name. The name must match the metadata.
    return _cachedSettingsFact(_udpUrlFact, QStringLiteral("udpUrl"));
}

SettingsFact *VideoSettings::tcpUrl()
{
    return _cachedSettingsFact(_tcpUrlFact, QStringLiteral("tcpUrl"));
}

SettingsFact *VideoSettings::rtspUrl()
{
    return _cachedSettingsFact(_rtspUrlFact, QStringLiteral("rtspUrl"));
}

SettingsFact *VideoSettings::aspectRatio()
{
    return _cachedSettingsFact(_aspectRatioFact, QStringLiteral("aspectRatio"));
}

SettingsFact *VideoSettings::videoFit()
{
    return _cachedSettingsFact(_videoFitFact, QStringLiteral("videoFit"));
}

SettingsFact *VideoSettings::gridLines()
{
    return _cachedSettingsFact(_gridLinesFact, QStringLiteral("gridLines"));
}

SettingsFact *VideoSettings::showTelemetryOverlay()
{
    return _cachedSettingsFact(_showTelemetryOverlayFact, QStringLiteral("showTelemetryOverlay"));
}

SettingsFact *VideoSettings::showRecControl()
{
    return _cachedSettingsFact(_showRecControlFact, QStringLiteral("showRecControl"));
}

SettingsFact *VideoSettings::recordingFormat()
{
    return _cachedSettingsFact(_recordingFormatFact, QStringLiteral("recordingFormat"));
}

SettingsFact *VideoSettings::maxVideoSize()
{
    return _cachedSettingsFact(_maxVideoSizeFact, QStringLiteral("maxVideoSize"));
}

SettingsFact *VideoSettings::enableStorageLimit()
{
    return _cachedSettingsFact(_enableStorageLimitFact, QStringLiteral("enableStorageLimit"));
}

SettingsFact *VideoSettings::rtspTimeout()
{
    if (!_rtspTimeoutFact) {
        _rtspTimeoutFact = _createSettingsFact(QStringLiteral("rtspTimeout"));
        // Visibility is decided once, when the fact is created. A capabilities provider installed
        // after that does not change it; the same holds for the other accessors that call
        // _setVisibleFromCapability().
        _setVisibleFromCapability(_rtspTimeoutFact, SettingsProviders::videoBackendCapabilities().streamTuning);
    }
    return _rtspTimeoutFact;
}

// A stored false does not outlast the run, since the constructor clears it at the next start.
SettingsFact *VideoSettings::streamEnabled()
{
    return _cachedSettingsFact(_streamEnabledFact, QStringLiteral("streamEnabled"));
}

SettingsFact *VideoSettings::disableWhenDisarmed()
{
    return _cachedSettingsFact(_disableWhenDisarmedFact, QStringLiteral("disableWhenDisarmed"));
}

SettingsFact *VideoSettings::lowLatencyMode()
{
    if (!_lowLatencyModeFact) {
        _lowLatencyModeFact = _createSettingsFact(QStringLiteral("lowLatencyMode"));
        _setVisibleFromCapability(_lowLatencyModeFact, SettingsProviders::videoBackendCapabilities().streamTuning);
    }
    return _lowLatencyModeFact;
}

SettingsFact *VideoSettings::rtpJitterLatencyMs()
{
    if (!_rtpJitterLatencyMsFact) {
        _rtpJitterLatencyMsFact = _createSettingsFact(QStringLiteral("rtpJitterLatencyMs"));
        _setVisibleFromCapability(_rtpJitterLatencyMsFact, SettingsProviders::videoBackendCapabilities().pipelineControl);
    }
    return _rtpJitterLatencyMsFact;
}

SettingsFact *VideoSettings::rtspAutoReconnect()
{
    if (!_rtspAutoReconnectFact) {
        _rtspAutoReconnectFact = _createSettingsFact(QStringLiteral("rtspAutoReconnect"));
        _setVisibleFromCapability(_rtspAutoReconnectFact, SettingsProviders::videoBackendCapabilities().streamTuning);
    }
    return _rtspAutoReconnectFact;
}

SettingsFact *VideoSettings::videoBackend()
{
    if (!_videoBackendFact) {
        _videoBackendFact = _createSettingsFact(QStringLiteral("videoBackend"));
        _setVisibleFromCapability(_videoBackendFact, SettingsProviders::videoBackendCapabilities().pipelineControl);
    }
    return _videoBackendFact;
}

SettingsFact *VideoSettings::forceVideoDecoder()
{
    // May first be called from _adjustDecoderEnumInfo(), which needs the fact to announce the new
    // choices and correct the value.
    if (!_forceVideoDecoderFact) {
        _forceVideoDecoderFact = _createSettingsFact(QStringLiteral("forceVideoDecoder"));
        _setVisibleFromCapability(_forceVideoDecoderFact, SettingsProviders::videoBackendCapabilities().pipelineControl);
    }
    return _forceVideoDecoderFact;
}

SettingsFact *VideoSettings::forceCpuVideoPath()
{
    // The constructor may already have created this fact while converting the older key; the check
    // then keeps that converted fact instead of making a second one.
    if (!_forceCpuVideoPathFact) {
        _forceCpuVideoPathFact = _createSettingsFact(QStringLiteral("forceCpuVideoPath"));
        _setVisibleFromCapability(_forceCpuVideoPathFact, SettingsProviders::videoBackendCapabilities().gpuVideoPath);
    }
    return _forceCpuVideoPathFact;
}

SettingsFact *VideoSettings::videoConversionElement()
{
    if (!_videoConversionElementFact) {
        _videoConversionElementFact = _createSettingsFact(QStringLiteral("videoConversionElement"));
        _setVisibleFromCapability(_videoConversionElementFact, SettingsProviders::videoBackendCapabilities().pipelineControl);
    }
    return _videoConversionElementFact;
}

SettingsFact *VideoSettings::disablePixelAspectRatio()
{
    if (!_disablePixelAspectRatioFact) {
        _disablePixelAspectRatioFact = _createSettingsFact(QStringLiteral("disablePixelAspectRatio"));
        _setVisibleFromCapability(_disablePixelAspectRatioFact, SettingsProviders::videoBackendCapabilities().pipelineControl);
    }
    return _disablePixelAspectRatioFact;
}

// This and the remaining uvc accessors consult no back-end capability, so nothing here hides these
// settings when the back end changes.
SettingsFact *VideoSettings::uvcCameraFormat()
{
    return _cachedSettingsFact(_uvcCameraFormatFact, QStringLiteral("uvcCameraFormat"));
}

SettingsFact *VideoSettings::uvcCameraRotation()
{
    return _cachedSettingsFact(_uvcCameraRotationFact, QStringLiteral("uvcCameraRotation"));
}

SettingsFact *VideoSettings::uvcCameraMirror()
{
    return _cachedSettingsFact(_uvcCameraMirrorFact, QStringLiteral("uvcCameraMirror"));
}

SettingsFact *VideoSettings::uvcWhiteBalance()
{
    return _cachedSettingsFact(_uvcWhiteBalanceFact, QStringLiteral("uvcWhiteBalance"));
}

SettingsFact *VideoSettings::uvcZoom()
{
    return _cachedSettingsFact(_uvcZoomFact, QStringLiteral("uvcZoom"));
}

SettingsFact *VideoSettings::uvcExposureCompensation()
{
    return _cachedSettingsFact(_uvcExposureCompensationFact, QStringLiteral("uvcExposureCompensation"));
}

SettingsFact *VideoSettings::uvcFocusMode()
{
    return _cachedSettingsFact(_uvcFocusModeFact, QStringLiteral("uvcFocusMode"));
}

SettingsFact *VideoSettings::uvcRecordingCodec()
{
    return _cachedSettingsFact(_uvcRecordingCodecFact, QStringLiteral("uvcRecordingCodec"));
}
