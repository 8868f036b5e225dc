// libFuzzer target for tile-set import files and downloaded tile bytes: the input is written as
// an import file, checked the way the offline map manager checks it and, when accepted, merged
// into a scratch tile cache (every row of the file is read); the bytes also go through the tile
// format detection of every provider. Nothing may crash, hang or corrupt the scratch cache.

#include "MOXMapUrlEngine.h"
#include "MOXTileCacheDatabase.h"
#include "MapProvider.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

#include <cstdlib>
#include <memory>

namespace TileImportFuzzer {

struct State
{
    State()
    {
        static int argc = 1;
        static char name[] = "TileImportFuzzer";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
        cache = std::make_unique<MOXTileCacheDatabase>(directory.filePath(QStringLiteral("cache.db")), QStringLiteral("fuzz_cache"));
        if (!cache->init() || !cache->openDatabase()) {
            std::abort();
        }
    }

    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir directory;
    std::unique_ptr<MOXTileCacheDatabase> cache;
    int runs = 0;
};

State &state()
{
    static State instance;
    return instance;
}

} // namespace TileImportFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace TileImportFuzzer;
    State &s = state();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    for (const SharedMapProvider &provider : MOXMapUrlEngine::providers()) {
        (void) provider->getImageFormat(bytes);
    }
    (void) MOXMapUrlEngine::getProviderTypeFromHash(QString::fromLatin1(bytes.left(40)));

    const QString path = s.directory.filePath(QStringLiteral("import.moxtiledb"));
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            std::abort();
        }
        file.write(bytes);
    }
    if (MOXTileCacheDatabase::validateImportFile(path).isEmpty()) {
        (void) s.cache->importSetsMerge(path, [](int percentage) {
            if ((percentage < 0) || (percentage > 100)) {
                std::abort();
            }
        });
    }
    // The scratch cache must stay a working cache whatever was merged into it.
    if (!s.cache->isValid()) {
        std::abort();
    }
    if ((++s.runs % 200) == 0) {
        (void) s.cache->resetDatabase();
    }
    return 0;
}
