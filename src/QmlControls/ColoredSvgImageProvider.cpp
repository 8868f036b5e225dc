/*
 * Turns an image id into a tinted picture in one pass through requestImage(). The id is split at
 * the question mark into a path, which resourcePath() normalises, and a query, which supplies the
 * colour. Vector files are drawn straight at the size from targetSize(), while other files are
 * loaded first and then scaled. Both branches leave a premultiplied ARGB image, which the shared
 * last step recolours. A bad id, colour or file ends in a null image.
 */
#include "ColoredSvgImageProvider.h"

#include <QtCore/QFileInfo>
#include <QtGui/QColor>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cmath>

// Every level enabled: this provider's category is not one of the registered categories.
Q_LOGGING_CATEGORY(ColoredSvgImageProviderLog, "QmlControls.ColoredSvgImageProvider")

ColoredSvgImageProvider::ColoredSvgImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

ColoredSvgImageProvider::~ColoredSvgImageProvider() = default;

QString ColoredSvgImageProvider::resourcePath(const QString &path)
{
    if (path.startsWith(QLatin1String("qrc:/"))) {
        // Dropping three characters removes "qrc" but keeps the colon that Qt's resource paths
        // begin with.
        return path.mid(3);
    }
    if (path.startsWith(QLatin1Char('/'))) {
        return QLatin1Char(':') + path;
    }
    return QStringLiteral(":/") + path;
}

QSize ColoredSvgImageProvider::targetSize(const QSize &requestedSize, const QSize &naturalSize)
{
    const bool naturalValid = (naturalSize.width() > 0) && (naturalSize.height() > 0);
    const bool widthMissing = requestedSize.width() <= 0;
    const bool heightMissing = requestedSize.height() <= 0;
    // For example, a natural size of 48x24 with a request of 0x12 gives 48 / 24 * 12 = 24, so
    // 24x12. With both dimensions missing, the request is returned unchanged and the caller must
    // handle it.
    if (naturalValid && (widthMissing != heightMissing)) {
        if (widthMissing) {
            const double width = double(naturalSize.width()) / double(naturalSize.height()) * double(requestedSize.height());
            return QSize(int(std::lround(width)), requestedSize.height());
        }
        const double height = double(naturalSize.height()) / double(naturalSize.width()) * double(requestedSize.width());
        return QSize(requestedSize.width(), int(std::lround(height)));
    }
    return requestedSize;
}

QImage ColoredSvgImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    qCDebug(ColoredSvgImageProviderLog) << "id:" << id << "requestedSize:" << requestedSize;

    const qsizetype queryStart = id.indexOf(QLatin1Char('?'));
    if (queryStart < 0) {
        qCWarning(ColoredSvgImageProviderLog) << "missing ?color= in id:" << id;
        return QImage();
    }
    const QString path = resourcePath(id.left(queryStart));
    const QStringList queryParts = id.mid(queryStart + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts);

    QColor color;
    for (const QString &part : queryParts) {
        if (part.startsWith(QLatin1String("color="))) {
            // The first colour entry wins. Without one, the colour stays default-constructed and
            // therefore invalid, so the check below catches a missing colour as well as a
            // malformed one.
            color = QColor(QLatin1Char('#') + part.mid(6));
            break;
        }
    }
    if (!color.isValid()) {
        qCWarning(ColoredSvgImageProviderLog) << "invalid color in id:" << id;
        return QImage();
    }

    QImage image;
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid()) {
            qCWarning(ColoredSvgImageProviderLog) << "QSvgRenderer rejected:" << path;
            return QImage();
        }
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        const QSize naturalSize = renderer.defaultSize();
        QSize renderSize = targetSize(requestedSize, naturalSize);
        if ((renderSize.width() <= 0) || (renderSize.height() <= 0)) {
            renderSize = naturalSize;
        }
        // A zero-sized QImage is null and cannot be painted on, so each side is at least one
        // pixel.
        renderSize = renderSize.expandedTo(QSize(1, 1));
        image = QImage(renderSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels; the tint relies on untouched ones having zero
        // alpha.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
    } else {
        image = QImage(path);
        if (image.isNull()) {
            qCWarning(ColoredSvgImageProviderLog) << "failed to load:" << path;
            return QImage();
        }
        const QSize scaledSize = targetSize(requestedSize, image.size());
        if ((scaledSize.width() > 0) && (scaledSize.height() > 0) && (scaledSize != image.size())) {
            // The result can be smaller than the target: 100x50 scaled into 40x40 becomes 40x20.
            // The vector branch instead keeps the full 40x40 with transparent margins.
            image = image.scaled(scaledSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    {
        QPainter painter(&image);
        // SourceIn multiplies the colour by the alpha already in the image: a colour of alpha 0x80
        // leaves opaque pixels at 0x80 and transparent ones at zero.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }

    // Reports the size actually produced, which may differ from the request; the failure returns
    // above leave it unset.
    if (size) {
        *size = image.size().expandedTo(QSize(1, 1));
    }
    return image;
}
