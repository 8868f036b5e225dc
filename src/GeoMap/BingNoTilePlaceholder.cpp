/*
 * Recognizes a tile body that is byte for byte the stored placeholder; the bytes sit in one
 * process-wide store behind a mutex.
 */
#include "BingNoTilePlaceholder.h"

#include "MapProvider.h"

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>

Q_LOGGING_CATEGORY(BingNoTilePlaceholderLog, "GeoMap.BingNoTilePlaceholder", QtWarningMsg)

namespace {

struct PlaceholderStore
{
    QMutex mutex;
    QByteArray bytes;

    PlaceholderStore() : bytes(BingNoTilePlaceholder::readFile(QStringLiteral(":/res/BingNoTileBytes.dat"))) {}
};

PlaceholderStore &store()
{
    // Built on the first call, so the resource is read only when needed, and C++ makes this
    // initialization thread-safe.
    static PlaceholderStore instance;
    return instance;
}

} // namespace

namespace BingNoTilePlaceholder {

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(BingNoTilePlaceholderLog) << "Error opening file" << fileName << file.errorString();
        return {};
    }
    return file.readAll();
}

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
    // Compared on a copy, after bytes() has released the lock. Without the empty check, an empty
    // body would match a missing placeholder.
    return !placeholder.isEmpty() && (body == placeholder);
}

void setBytesForTests(const QByteArray &bytes)
{
    PlaceholderStore &placeholder = store();
    QMutexLocker locker(&placeholder.mutex);
    placeholder.bytes = bytes;
}

} // namespace BingNoTilePlaceholder
