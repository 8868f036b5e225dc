/*
 * Holds the replaceable functions through which settings code reaches firmware, palette, vehicle,
 * video and application services. Each setter stores a function in one shared, lazily created
 * record, and the matching call forwards to it or falls back to a default: a fixed value, no
 * action, or the application object. The function is looked up at the time of the call, so a
 * provider installed later affects later calls but not results a caller has already kept.
 */
#include "SettingsProviders.h"

#include "MOXApplication.h"

namespace SettingsProviders {

namespace {

// An empty function marks a service as not installed. Passing an empty one to a setter therefore
// brings the default back.
struct Installed
{
    SupportedFirmwareClasses supportedFirmwareClasses;
    GlobalPaletteTheme globalPaletteTheme;
    DataStreamRequest dataStreamRequest;
    VideoCapabilities videoCapabilities;
    VideoDecoderFamilies videoDecoderFamilies;
    VideoInputList videoInputList;
    AppMessage rebootAppMessage;
    AppMessage appMessage;
    LanguageReload languageReload;
    SimpleBootTest simpleBootTest;
};

// A function-local static is built on first use, so a setter called from another file's static
// initialiser still finds a constructed record. The language guards only that construction against
// concurrent threads; the members are read and replaced without a lock.
Installed &installed()
{
    static Installed providers;
    return providers;
}

} // namespace

void setSupportedFirmwareClasses(SupportedFirmwareClasses provider) { installed().supportedFirmwareClasses = std::move(provider); }
QList<int> supportedFirmwareClasses()
{
    if (installed().supportedFirmwareClasses) {
        return installed().supportedFirmwareClasses();
    }
    return { 3, 12, 0 };
}

void setGlobalPaletteTheme(GlobalPaletteTheme provider) { installed().globalPaletteTheme = std::move(provider); }
void applyGlobalPaletteTheme(bool dark)
{
    if (installed().globalPaletteTheme) {
        installed().globalPaletteTheme(dark);
    }
}

void setDataStreamRequest(DataStreamRequest provider) { installed().dataStreamRequest = std::move(provider); }
void requestDataStream(int stream, quint16 rateHz)
{
    if (installed().dataStreamRequest) {
        installed().dataStreamRequest(stream, rateHz);
    }
}

void setVideoBackendCapabilities(VideoCapabilities provider) { installed().videoCapabilities = std::move(provider); }
VideoBackendCapabilities videoBackendCapabilities()
{
    if (installed().videoCapabilities) {
        return installed().videoCapabilities();
    }
    return VideoBackendCapabilities();
}

void setAvailableVideoDecoderFamilies(VideoDecoderFamilies provider) { installed().videoDecoderFamilies = std::move(provider); }
// Tells an absent provider apart from one that reports no families, since
// availableVideoDecoderFamilies() returns an empty list in both cases.
bool hasAvailableVideoDecoderFamilies() { return static_cast<bool>(installed().videoDecoderFamilies); }
QList<int> availableVideoDecoderFamilies()
{
    if (installed().videoDecoderFamilies) {
        return installed().videoDecoderFamilies();
    }
    return {};
}

void setVideoInputList(VideoInputList provider) { installed().videoInputList = std::move(provider); }
QStringList videoInputList()
{
    if (installed().videoInputList) {
        return installed().videoInputList();
    }
    return {};
}

void setRebootAppMessage(AppMessage provider) { installed().rebootAppMessage = std::move(provider); }
void showRebootAppMessage(const QString &message, const QString &title)
{
    // An installed provider replaces the application's handling entirely. With neither a provider
    // nor an application object, the message is dropped.
    if (installed().rebootAppMessage) {
        installed().rebootAppMessage(message, title);
    } else if (MOXApplication *app = moxApp()) {
        app->showRebootAppMessage(message, title);
    }
}

void setAppMessage(AppMessage provider) { installed().appMessage = std::move(provider); }
void showAppMessage(const QString &message, const QString &title)
{
    if (installed().appMessage) {
        installed().appMessage(message, title);
    } else {
        // This fallback is a free function, so unlike the restart message it is reached without
        // looking for an application object first.
        MOX::showAppMessage(message, title);
    }
}

void setLanguageReload(LanguageReload provider) { installed().languageReload = std::move(provider); }
void reloadLanguage()
{
    if (installed().languageReload) {
        installed().languageReload();
    } else if (MOXApplication *app = moxApp()) {
        app->setLanguage();
    }
}

void setSimpleBootTest(SimpleBootTest provider) { installed().simpleBootTest = std::move(provider); }
bool runningSimpleBootTest()
{
    if (installed().simpleBootTest) {
        return installed().simpleBootTest();
    }
    // Without an application object the answer is false.
    const MOXApplication *app = moxApp();
    return app && app->simpleBootTest();
}

} // namespace SettingsProviders
