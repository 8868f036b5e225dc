// The application's own place in the boot list: speech output bound to its settings.

#include "AppSettings.h"
#include "AudioOutput.h"
#include "MOXApplication.h"
#include "MOXBootSteps.h"
#include "SettingsManager.h"

// Speech starts with the App settings' volume and mute state and follows their changes.
MOX_BOOT_STEP(AudioOutput, [](MOXApplication &) {
    SettingsManager *const settingsManager = SettingsManager::instance();
    AppSettings *const appSettings = settingsManager ? settingsManager->appSettings() : nullptr;
    AudioOutput *const audio = AudioOutput::instance();
    if (!appSettings || !audio) {
        return false;
    }
    Fact *const volume = appSettings->audioVolume();
    Fact *const muted = appSettings->audioMuted();
    (void) QObject::connect(volume, &Fact::rawValueChanged, audio, [audio](const QVariant &value) { audio->setVolume(value.toDouble()); });
    (void) QObject::connect(muted, &Fact::rawValueChanged, audio, [audio](const QVariant &value) { audio->setMuted(value.toBool()); });
    audio->init(volume->rawValue().toDouble(), muted->rawValue().toBool());
    return true;
})
