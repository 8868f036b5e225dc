#pragma once

// A pair of connected pseudo-terminals made by socat, for serial tests: whatever is written to
// one end comes out of the other. The pair lives as long as the object (or until close()).

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

class PtyPair
{
public:
    PtyPair() = default;
    ~PtyPair() { close(); }

    /// Starts socat with the two ends linked as "ttyA" and "ttyB" in the folder (a private
    /// temporary one when empty); false (with a warning) when socat is missing or the ends do
    /// not appear. A later pair in the same folder takes the same names, like a replugged device.
    bool open(const QString &folder = QString())
    {
        if (folder.isEmpty() && !_dir.isValid()) {
            return false;
        }
        const QDir dir(folder.isEmpty() ? _dir.path() : folder);
        _first = dir.filePath(QStringLiteral("ttyA"));
        _second = dir.filePath(QStringLiteral("ttyB"));
        _process.setProgram(QStringLiteral("socat"));
        _process.setArguments({QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0,link=%1").arg(_first),
                               QStringLiteral("pty,raw,echo=0,link=%1").arg(_second)});
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        if (!_process.waitForStarted(10000)) {
            qWarning() << "PtyPair: socat did not start:" << _process.errorString();
            return false;
        }
        return QTest::qWaitFor([this]() { return QFileInfo::exists(_first) && QFileInfo::exists(_second); }, 10000);
    }

    /// Ends socat: both pseudo-terminals go away, as when a USB device is unplugged.
    void close()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.terminate();
            if (!_process.waitForFinished(5000)) {
                _process.kill();
                (void) _process.waitForFinished(5000);
            }
        }
    }

    /// The symbolic links to the two ends and the devices they point to.
    QString firstLink() const { return _first; }
    QString secondLink() const { return _second; }
    QString firstDevice() const { return QFileInfo(_first).canonicalFilePath(); }
    QString secondDevice() const { return QFileInfo(_second).canonicalFilePath(); }

private:
    QTemporaryDir _dir;
    QProcess _process;
    QString _first;
    QString _second;
};
