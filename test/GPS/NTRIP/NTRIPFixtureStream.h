#pragma once

// The fixture RTCM stream of the NTRIP tests, made by the RTCM test generator
// (test/GPS/RTCM/make_rtcm_stream.py) into a temporary folder.

#include "NTRIPTestCasters.h"

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <algorithm>

namespace NTRIPTestCasters {

/// The fixture stream (valid frames laced with junk and broken frames), its valid frames in
/// order and the stream of just the valid frames, made by the RTCM test generator.
struct FixtureStream
{
    struct Frame
    {
        QByteArray bytes;
        int messageNumber = 0;
    };

    QTemporaryDir dir;
    QString path;
    QByteArray clean;
    QList<Frame> frames;

    bool make()
    {
        if (!dir.isValid()) {
            return false;
        }
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty()) {
            return false;
        }
        path = dir.filePath(QStringLiteral("stream.bin"));
        const QString manifestPath = dir.filePath(QStringLiteral("manifest.txt"));
        const QString cleanPath = dir.filePath(QStringLiteral("clean.bin"));
        NTRIPTestCasters::run(python, {qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/GPS/RTCM/make_rtcm_stream.py"),
                                       path, manifestPath, cleanPath});
        QFile stream(path);
        QFile manifest(manifestPath);
        QFile cleanFile(cleanPath);
        if (!stream.open(QIODevice::ReadOnly) || !manifest.open(QIODevice::ReadOnly) || !cleanFile.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray streamBytes = stream.readAll();
        clean = cleanFile.readAll();
        for (const QByteArray &line : manifest.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() == 3) {
                frames.append({streamBytes.mid(fields[0].toLongLong(), fields[1].toLongLong()), fields[2].toInt()});
            }
        }
        return frames.size() > 100;
    }

    int countOf(int messageNumber) const
    {
        return static_cast<int>(std::count_if(frames.cbegin(), frames.cend(),
                                              [messageNumber](const Frame &frame) { return frame.messageNumber == messageNumber; }));
    }
};

} // namespace NTRIPTestCasters
