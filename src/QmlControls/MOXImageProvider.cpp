/*
 * Keeps images by key for QML to fetch and lets native code find the provider without holding the
 * engine. setImage() fills the map and requestImage() reads it, both under the instance's mutex. A
 * second, global mutex guards the pointer to the latest provider, which the constructor sets and
 * the destructor clears.
 */
#include "MOXImageProvider.h"

#include <QtCore/QMutexLocker>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtQml/QQmlEngine>

MOX_LOGGING_CATEGORY(MOXImageProviderLog, "QMLControls.MOXImageProvider")

namespace MOXImageProviderDetail {
QMutex applicationProviderMutex;
MOXImageProvider *applicationProvider = nullptr;
} // namespace MOXImageProviderDetail

MOXImageProvider::MOXImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
    , _placeholder(_createPlaceholder())
{
    _images.insert(0, _placeholder);
    const QMutexLocker locker(&MOXImageProviderDetail::applicationProviderMutex);
    MOXImageProviderDetail::applicationProvider = this;
}

MOXImageProvider::~MOXImageProvider()
{
    const QMutexLocker locker(&MOXImageProviderDetail::applicationProviderMutex);
    // An older provider may be destroyed after a newer one has registered; the check keeps the
    // newer one's pointer in place.
    if (MOXImageProviderDetail::applicationProvider == this) {
        MOXImageProviderDetail::applicationProvider = nullptr;
    }
}

MOXImageProvider *MOXImageProvider::applicationProvider()
{
    const QMutexLocker locker(&MOXImageProviderDetail::applicationProviderMutex);
    return MOXImageProviderDetail::applicationProvider;
}

MOXImageProvider *MOXImageProvider::fromEngine(QQmlEngine *engine)
{
    // The engine hands back the base type, so the cast also turns a provider of another class
    // under this name into null.
    return engine ? dynamic_cast<MOXImageProvider *>(engine->imageProvider(providerId())) : nullptr;
}

QImage MOXImageProvider::_createPlaceholder()
{
    QImage image(320, 240, QImage::Format_RGBA8888);
    image.fill(Qt::black);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, image.width(), image.height()), Qt::AlignCenter, QStringLiteral("Waiting..."));
    return image;
}

// For "7/12" the key is 7, and 12 is parsed just to reject malformed ids. The requested size is
// ignored, so a stored image comes back at its full size.
QImage MOXImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    Q_UNUSED(requestedSize);
    if (id.isEmpty() || !id.contains(QLatin1Char('/'))) {
        return _placeholder;
    }
    const QStringList parts = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 2) {
        return _placeholder;
    }
    bool keyOk = false;
    bool counterOk = false;
    const quint32 key = parts.at(0).toUInt(&keyOk);
    (void)parts.at(1).toUInt(&counterOk);
    if (!keyOk || !counterOk) {
        return _placeholder;
    }
    QImage image;
    {
        const QMutexLocker locker(&_imagesMutex);
        const auto it = _images.constFind(key);
        if (it == _images.constEnd()) {
            return _placeholder;
        }
        // QImage shares its pixels, so the copy made under the lock is cheap, and a later
        // setImage() for this key does not alter it.
        image = it.value();
    }
    if (size) {
        *size = image.size();
    }
    return image;
}

void MOXImageProvider::setImage(const QImage &image, quint32 key)
{
    const QMutexLocker locker(&_imagesMutex);
    _images.insert(key, image);
}
