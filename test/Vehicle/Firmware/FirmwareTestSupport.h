#pragma once

// Helpers of the firmware flasher tests: the fixture folder written by the Python fixture
// script, and the path of the bootloader emulator script.

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

namespace FirmwareTestSupport {

inline QString scriptPath(const QString &name)
{
    return QDir(qEnvironmentVariable("MOX_TEST_SOURCE_DIR")).filePath(QStringLiteral("test/Vehicle/Firmware/") + name);
}

/// Runs the fixture script into the folder; false (with the script's output logged) on failure.
inline bool writeFixtures(const QString &folder, const QString &baseUrl = QString())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("python3"), QStringList{scriptPath(QStringLiteral("make_firmware_fixtures.py")), folder} + (baseUrl.isEmpty() ? QStringList() : QStringList{baseUrl}));
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "fixture script failed:" << process.readAll();
        return false;
    }
    return true;
}

} // namespace FirmwareTestSupport
