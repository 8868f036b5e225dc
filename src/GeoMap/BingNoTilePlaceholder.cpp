#include "BingNoTilePlaceholder.h"

#include "MapProvider.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>

namespace {

struct PlaceholderStore
{
    QMutex mutex;
    QByteArray bytes;

    PlaceholderStore()
    {
        QFile file(QStringLiteral(":/res/BingNoTileBytes.dat"));
        if (file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
        }
    }
};

PlaceholderStore &store()
{
    static PlaceholderStore instance;
    return instance;
}

} // namespace

namespace BingNoTilePlaceholder {

QByteArray bytes()
{
    PlaceholderStore &placeholder = store();
    QMutexLocker locker(&placeholder.mutex);
    return placeholder.bytes;
}

bool matches(const QByteArray &body, const MapProvider *provider)
{
    if (!provider || !provider->isBingProvider()) {
        return false;
    }
    const QByteArray placeholder = bytes();
    return !placeholder.isEmpty() && (body == placeholder);
}

void setBytesForTests(const QByteArray &bytes)
{
    PlaceholderStore &placeholder = store();
    QMutexLocker locker(&placeholder.mutex);
    placeholder.bytes = bytes;
}

} // namespace BingNoTilePlaceholder
