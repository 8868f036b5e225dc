#pragma once

#include <QtCore/QString>

// Messages for the operator from code of any layer. The dialog itself belongs to the application
// object, which installs the function that shows it while statics are initialised; until then (and
// in a process without one) a message goes nowhere.
namespace MOX {

// Shows a message dialog through the installed handler; does nothing without one.
void showAppMessage(const QString &message, const QString &title = QString());

using AppMessageHandler = void (*)(const QString &message, const QString &title);
void setAppMessageHandler(AppMessageHandler handler);

} // namespace MOX
