#pragma once

// The Python bootloader and SiK emulator as a child process of a test: started with its
// command-line options, ready once it names the station's end of its pseudo-terminal pair,
// stopped when this object goes.

#include "FirmwareTestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

class BootloaderEmulator
{
public:
    ~BootloaderEmulator() { stop(); }

    /// Starts the emulator; true once its pseudo-terminal pair is up.
    bool start(const QStringList &options)
    {
        if (!_dir.isValid()) {
            return false;
        }
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QStringLiteral("python3"), QStringList{FirmwareTestSupport::scriptPath(QStringLiteral("bootloader_emulator.py")),
                                                              QStringLiteral("--dir"), _dir.path(), QStringLiteral("--dump"),
                                                              dumpPath()}
                                                      + options);
        if (!_process.waitForStarted(30000)) {
            return false;
        }
        const QByteArray line = _waitForLine("READY ");
        _stationEnd = QString::fromUtf8(line.mid(6)).trimmed();
        return !_stationEnd.isEmpty();
    }

    void stop()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.terminate();
            if (!_process.waitForFinished(30000)) {
                _process.kill();
                _process.waitForFinished(30000);
            }
        }
    }

    QString stationEnd() const { return _stationEnd; }
    QString dumpPath() const { return _dir.filePath(QStringLiteral("flash.bin")); }

    /// Waits for the emulator's "FLASHED" line (sent when the station reboots it).
    bool waitForReboot() { return !_waitForLine("FLASHED").isEmpty(); }

    /// Whether the emulator prints a line starting with the prefix within the time (for what
    /// must not happen, such as a reboot).
    bool sawLine(const QByteArray &prefix, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (true) {
            while (_process.canReadLine()) {
                if (_process.readLine().startsWith(prefix)) {
                    return true;
                }
            }
            const qint64 left = timeoutMs - timer.elapsed();
            if (left <= 0 || _process.state() == QProcess::NotRunning) {
                return false;
            }
            _process.waitForReadyRead(static_cast<int>(left));
        }
    }

    QByteArray flash() const
    {
        QFile file(dumpPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QByteArray _waitForLine(const QByteArray &prefix)
    {
        while (true) {
            while (_process.canReadLine()) {
                const QByteArray line = _process.readLine();
                if (line.startsWith(prefix)) {
                    return line;
                }
            }
            if (_process.state() == QProcess::NotRunning || !_process.waitForReadyRead(60000)) {
                if (!_process.canReadLine()) {
                    return QByteArray();
                }
            }
        }
    }

    QTemporaryDir _dir;
    QProcess _process;
    QString _stationEnd;
};
