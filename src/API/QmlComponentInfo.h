#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(QmlComponentInfoLog)

/// Describes one QML page offered by the user interface (for example an analyze page): its
/// title, the page's URL, its icon and whether it needs a connected vehicle. Immutable.
class QmlComponentInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(QUrl icon READ icon CONSTANT)
    Q_PROPERTY(bool requiresVehicle READ requiresVehicle CONSTANT)

public:
    QmlComponentInfo(const QString &title, const QUrl &url, const QUrl &icon = QUrl(), bool requiresVehicle = false);

    const QString &title() const { return _title; }
    const QUrl &url() const { return _url; }
    const QUrl &icon() const { return _icon; }
    bool requiresVehicle() const { return _requiresVehicle; }

private:
    const QString _title;
    const QUrl _url;
    const QUrl _icon;
    const bool _requiresVehicle;
};
