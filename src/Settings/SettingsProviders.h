#pragma once

// Services that the fact system and the settings groups need from subsystems that are built on top
// of them (firmware plugins, palette, vehicles, video). Each service is a replaceable function: the
// owning subsystem installs its implementation when it starts (before SettingsManager::init for the
// ones read at construction), and tests install their own. Until one is installed the default stated
// beside it applies.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace SettingsProviders {

// MAV_AUTOPILOT values of the registered firmware plugin factories, followed by 0.
// Default: ArduPilot (3), PX4 (12) and generic (0).
using SupportedFirmwareClasses = std::function<QList<int>()>;
void setSupportedFirmwareClasses(SupportedFirmwareClasses provider);
QList<int> supportedFirmwareClasses();

// Sets the global palette theme: dark when true, light otherwise. Default: nothing.
using GlobalPaletteTheme = std::function<void(bool dark)>;
void setGlobalPaletteTheme(GlobalPaletteTheme provider);
void applyGlobalPaletteTheme(bool dark);

// Asks the active vehicle for a MAVLink data stream at a rate (REQUEST_DATA_STREAM). Default:
// nothing (no vehicle).
using DataStreamRequest = std::function<void(int stream, quint16 rateHz)>;
void setDataStreamRequest(DataStreamRequest provider);
void requestDataStream(int stream, quint16 rateHz);

// The capabilities of the video back end. Default: every flag set (the GStreamer back end).
struct VideoBackendCapabilities
{
    bool streamTuning = true;     // low latency, auto reconnect and timeout apply
    bool pipelineControl = true;  // backend and decoder choice, jitter latency, converter, pixel aspect
    bool gpuVideoPath = true;     // the CPU frame path can be forced
    bool backgroundInit = true;   // the backend initialises in the background
};
using VideoCapabilities = std::function<VideoBackendCapabilities()>;
void setVideoBackendCapabilities(VideoCapabilities provider);
VideoBackendCapabilities videoBackendCapabilities();

// The hardware decoder families the video back end offers, as "forceVideoDecoder" values.
// Default: none reported (every family is offered).
using VideoDecoderFamilies = std::function<QList<int>()>;
void setAvailableVideoDecoderFamilies(VideoDecoderFamilies provider);
bool hasAvailableVideoDecoderFamilies();
QList<int> availableVideoDecoderFamilies();

// The descriptions of the video input devices present. Default: none.
using VideoInputList = std::function<QStringList()>;
void setVideoInputList(VideoInputList provider);
QStringList videoInputList();

// Application services, answered by the application object unless a replacement is installed
// (tests): a throttled restart message, a plain user message, reloading the translations, and
// whether the process runs the simple boot test.
using AppMessage = std::function<void(const QString &message, const QString &title)>;
void setRebootAppMessage(AppMessage provider);
void showRebootAppMessage(const QString &message, const QString &title);
void setAppMessage(AppMessage provider);
void showAppMessage(const QString &message, const QString &title);
using LanguageReload = std::function<void()>;
void setLanguageReload(LanguageReload provider);
void reloadLanguage();
using SimpleBootTest = std::function<bool()>;
void setSimpleBootTest(SimpleBootTest provider);
bool runningSimpleBootTest();

} // namespace SettingsProviders
