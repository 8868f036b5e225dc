#pragma once

#include <QtCore/QString>

#include <optional>

#include "VideoReceiver.h"

/// A running recording of a GStreamer receiver: part 1 goes to `basePath`, later parts (after
/// the pipeline restarted) to recordingPartPath(basePath, part).
struct RecordingProgress
{
    QString basePath;
    VideoReceiver::FileFormat format = VideoReceiver::Mkv;
    qint32 part = 1;
    bool partStarted = false;
    std::optional<qint64> startedNs;  ///< steady clock when the first part started
};

/// Part 1: the path itself; part n: "_part<n>" before the extension (clip.mkv gives
/// clip_part2.mkv), or appended when the last dot belongs to a folder name.
QString recordingPartPath(const QString &path, int part);
/// The sizes of parts 1..partCount added up; a missing part counts 0.
qint64 recordingTotalBytes(const QString &firstPath, int partCount);
