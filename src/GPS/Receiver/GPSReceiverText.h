#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QString>

/// The receiver controller's user texts share one translation context.
inline QString receiverText(const char *text, const char *note = nullptr)
{
    return QCoreApplication::translate("GPSReceiver", text, note);
}
