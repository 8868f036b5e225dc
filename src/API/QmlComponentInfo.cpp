/*
 * Copies the constructor's values into const members, leaves the object without a QObject parent,
 * and logs title and URL.
 */
#include "QmlComponentInfo.h"

MOX_LOGGING_CATEGORY(QmlComponentInfoLog, "API.QmlComponentInfo")

QmlComponentInfo::QmlComponentInfo(const QString &title, const QUrl &url, const QUrl &icon, bool requiresVehicle)
    : QObject(nullptr)
    , _title(title)
    , _url(url)
    , _icon(icon)
    , _requiresVehicle(requiresVehicle)
{
    qCDebug(QmlComponentInfoLog) << this << title << url;
}
