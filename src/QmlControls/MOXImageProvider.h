#pragma once

#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtGui/QImage>
#include <QtQuick/QQuickImageProvider>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXImageProviderLog)

/// The "MOXImages" image provider: serves images that native code stores under an unsigned key
/// (a vehicle stores its received images under its vehicle id). QML asks for
/// "image://MOXImages/<key>/<counter>"; the counter only makes QML reload. Until an image is
/// stored under a key, and for a malformed id, the provider serves a 320 x 240 "Waiting..."
/// placeholder, which is also stored under key 0.
///
/// setImage() runs on the GUI thread while the QML engine may call requestImage() from its image
/// loading threads: the stored images are guarded by a mutex.
class QQmlEngine;

class MOXImageProvider : public QQuickImageProvider
{
public:
    MOXImageProvider();
    ~MOXImageProvider() override;

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    /// The name under which the application registers this provider with its QML engine.
    static QString providerId() { return QStringLiteral("MOXImages"); }
    /// The provider registered with the engine under providerId(), or null.
    static MOXImageProvider *fromEngine(QQmlEngine *engine);

    /// The provider the program's QML engine serves (the latest one made that still exists), or
    /// null. Vehicles store their received images there.
    static MOXImageProvider *applicationProvider();

    /// Stores (or replaces) the image under the key.
    void setImage(const QImage &image, quint32 key);

private:
    static QImage _createPlaceholder();

    const QImage _placeholder;
    QMutex _imagesMutex;
    QMap<quint32, QImage> _images;
};
