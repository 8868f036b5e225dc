#pragma once

// Flight-log fixtures for the log viewer's tests, written by the test-only Python writer in
// fixtures-tools/ into a temporary folder.

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

namespace LogFixtures {

inline QString sourceDir()
{
    return qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
}

// Writes the named case ("dataflash"/"ulog", case) to dir/fileName; empty on failure.
inline QString make(const QTemporaryDir &dir, const QString &kind, const QString &name, const QString &fileName)
{
    const QString path = dir.filePath(fileName);
    QProcess process;
    process.start(QStringLiteral("python3"),
                  {sourceDir() + QStringLiteral("/test/AnalyzeView/fixtures-tools/make_logs.py"), kind, name, path});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "fixture writer failed:" << process.readAllStandardError();
        return QString();
    }
    return path;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace LogFixtures
