#pragma once

// Small real recordings for the recordings list and page: made by gst-launch-1.0 from the test
// pattern source in the three container formats the station records (and an MPEG-TS decoy),
// with their modification times set so that the order of the list is known.

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

namespace RecordingFixtures {

enum class Container { Matroska, QuickTime, Mp4, MpegTs };

inline QString pipeline(Container container, int frames, int fps, const QString &path)
{
    const QString source = QStringLiteral("videotestsrc num-buffers=%1 ! video/x-raw,width=320,height=240,framerate=%2/1 ! ").arg(frames).arg(fps);
    const QString h264 = QStringLiteral("x264enc speed-preset=ultrafast key-int-max=%1 ! h264parse ! ").arg(fps);
    const QString sink = QStringLiteral(" ! filesink location=\"%1\"").arg(path);
    switch (container) {
    case Container::Matroska:
        return source + QStringLiteral("vp8enc deadline=1 ! matroskamux") + sink;
    case Container::QuickTime:
        return source + h264 + QStringLiteral("qtmux") + sink;
    case Container::Mp4:
        return source + h264 + QStringLiteral("mp4mux") + sink;
    case Container::MpegTs:
        return source + h264 + QStringLiteral("mpegtsmux") + sink;
    }
    return QString();
}

/// Writes a clip of `frames` frames at `fps` frames a second; false when gst-launch-1.0 failed.
inline bool make(const QString &path, Container container, int frames = 30, int fps = 30)
{
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (gst.isEmpty()) {
        return false;
    }
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"%1\" -q %2").arg(gst, pipeline(container, frames, fps, path))});
    return process.waitForFinished(120000) && (process.exitStatus() == QProcess::NormalExit) && (process.exitCode() == 0)
           && (QFileInfo(path).size() > 0);
}

inline bool setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

inline bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && (file.write(text) == text.size());
}

} // namespace RecordingFixtures
