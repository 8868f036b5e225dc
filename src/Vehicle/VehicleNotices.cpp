/*
 * Each function logs its text before looking for the application or audio object, so the log line
 * is written even when there is no such object and nothing is shown or spoken.
 */
#include "VehicleNotices.h"

#include "AudioOutput.h"
#include "MOXApplication.h"
#include "Vehicle.h"

namespace VehicleNotices {

void showAppMessage(const QString &text)
{
    qCDebug(VehicleLog).noquote() << "App message:" << text;
    if (MOXApplication *app = moxApp()) {
        app->showAppMessage(text, QString());
    }
}

void showCriticalVehicleMessage(const QString &text)
{
    qCDebug(VehicleLog).noquote() << "Critical vehicle message:" << text;
    if (MOXApplication *app = moxApp()) {
        app->showCriticalVehicleMessage(text);
    }
}

void say(const QString &text)
{
    qCDebug(VehicleLog).noquote() << "Say:" << text;
    if (AudioOutput *audio = AudioOutput::instance()) {
        audio->say(text);
    }
}

} // namespace VehicleNotices
