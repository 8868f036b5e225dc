/*
 * Redirects a resource URL by putting the overlay prefix before its path and testing whether that
 * resource exists.
 */
#include "DroviResourceInterceptor.h"

#include <QtCore/QFile>

DroviResourceInterceptor::~DroviResourceInterceptor() = default;

QUrl DroviResourceInterceptor::intercept(const QUrl &url, DataType type)
{
    if (type != QmlFile && type != UrlString) {
        return url;
    }
    if (url.scheme() != QLatin1String("qrc")) {
        return url;
    }
    // For example, "qrc:/qml/A.qml" is looked up as ":/Custom/qml/A.qml".
    const QString overlayPath = kOverlayPrefix + url.path(QUrl::FullyDecoded);
    if (!QFile::exists(QLatin1Char(':') + overlayPath)) {
        return url;
    }
    // Built anew from scheme and path, so a query or fragment is not carried over.
    QUrl overlay;
    overlay.setScheme(QStringLiteral("qrc"));
    overlay.setPath(overlayPath, QUrl::DecodedMode);
    return overlay;
}
