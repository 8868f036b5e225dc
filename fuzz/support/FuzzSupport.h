#pragma once

// Shared pieces of the fuzz targets: a core application object (some parsers use Qt services
// that want one), quiet logging, and temporary files for parsers that read from a path.

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>

#include <cstdint>
#include <memory>

namespace FuzzSupport {

// Called once from LLVMFuzzerInitialize or on the first input.
inline void initialise()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        // Kept to the end of the process on purpose: libFuzzer ends it with exit(), after which
        // destroying an application object is no longer safe.
        (void) new QCoreApplication(argc, argv);
    }
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// A private folder that lives for the whole run.
inline const QTemporaryDir &workDir()
{
    static const QTemporaryDir dir;
    return dir;
}

inline QString writeFile(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = workDir().filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    return path;
}

// Takes the next part of an input: a 16-bit little-endian length, then that many bytes (fewer
// at the end of the input).
inline QByteArray takePart(const uint8_t *&data, size_t &size)
{
    if (size < 2) {
        size = 0;
        return QByteArray();
    }
    size_t length = size_t(data[0]) | (size_t(data[1]) << 8);
    data += 2;
    size -= 2;
    length = length < size ? length : size;
    const QByteArray part(reinterpret_cast<const char *>(data), qsizetype(length));
    data += length;
    size -= length;
    return part;
}

} // namespace FuzzSupport
