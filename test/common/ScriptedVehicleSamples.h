#pragma once

// Sample content for the scripted vehicle run by hand: files for its FTP server (among them a tar
// archive of two logs) and the raw grey images it sends as optical-flow pictures.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

class ScriptedVehicleFtp;

namespace ScriptedVehicleSamples {

/// An uncompressed POSIX (ustar) archive of the files (path inside the archive, contents).
QByteArray tarArchive(const QList<QPair<QString, QByteArray>> &files);

/// "/readme.txt", "/logs/flight_logs.tar" and a script under "/APM/scripts".
void addSampleFiles(ScriptedVehicleFtp &ftp);

/// A width x height 8-bit grey picture (a diagonal band that moves with `frame`).
QByteArray flowImage(int width, int height, int frame);

} // namespace ScriptedVehicleSamples
