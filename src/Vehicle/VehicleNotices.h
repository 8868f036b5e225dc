#pragma once

// The vehicle core's user feedback: dialogs through the application object and speech through
// AudioOutput. Each notice is also logged (debug, "Vehicle.Vehicle"), so that tests and log
// readers see what the operator was told.

#include <QtCore/QString>

namespace VehicleNotices {

/// A message dialog with an empty title (nothing without an application object).
void showAppMessage(const QString &text);
/// A vehicle's critical text in the main window's alert (rich text; nothing without an
/// application object).
void showCriticalVehicleMessage(const QString &text);
/// Speaks the text (AudioOutput decides whether anything is heard).
void say(const QString &text);

} // namespace VehicleNotices
