#pragma once

#include <QtGui/QImage>
#include <QtQuick/QQuickImageProvider>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(ColoredSvgImageProviderLog)

/// The "coloredsvg" image provider: renders an icon from the resources (SVG or raster) and tints
/// every visible pixel with one colour, keeping each pixel's alpha. The id is a resource path
/// followed by a query: "qmlimages/Gear.svg?color=ff0000", "/qmlimages/Gear.svg?color=80ff0000"
/// or "qrc:/qmlimages/Gear.svg?size=10&color=00ff00" (hex digits without "#", alpha first when
/// there are eight). The provider keeps no state and is safe on the image-loading threads.
class ColoredSvgImageProvider : public QQuickImageProvider
{
public:
    ColoredSvgImageProvider();
    ~ColoredSvgImageProvider() override;

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    /// The name under which the application registers this provider with its QML engine.
    static QString providerId() { return QStringLiteral("coloredsvg"); }

    /// The resource path of an id's path part: "qrc:/a" and "/a" and "a" all give ":/a".
    static QString resourcePath(const QString &path);
    /// The size to render: a non-positive requested dimension follows the natural aspect ratio
    /// when exactly one of the two is missing; otherwise the requested size as it is.
    static QSize targetSize(const QSize &requestedSize, const QSize &naturalSize);
};
