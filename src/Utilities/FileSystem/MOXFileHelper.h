#pragma once

// Small file-system chores shared by the whole program: resource tests, path joining,
// directory creation, atomic writes, free-space checks, URL to local path conversion,
// SHA-256 file hashes, unique temporary names and size texts.
//
// All functions are stateless and may be called from any thread.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXFileHelperLog)

namespace MOXFileHelper {

// Template used by uniqueTempPath when the caller gives none.
inline constexpr const char *kDefaultTempTemplate = "mox_XXXXXX";

// True for ":/..." (case-sensitive) or "qrc:/..." (any letter case).
bool isQtResource(const QString &path);

// A resource path counts as existing without a look-up; other paths must exist on disk.
bool exists(const QString &path);

// "dir" + "/" + "name", without doubling a trailing slash; an empty dir gives the name.
QString joinPath(const QString &directory, const QString &name);

// Creates the directory with all missing parents; true when it exists afterwards.
bool ensureDirectoryExists(const QString &directoryPath);

// Creates the directory that holds the file; true when it exists afterwards.
bool ensureParentExists(const QString &filePath);

// Writes the bytes through a save file: readers never see a half-written file, and a failed
// write (a full disk among others) leaves the previous content (or no file) and is reported with
// its reason in errorString. A device or pipe is written in place.
bool atomicWrite(const QString &filePath, const QByteArray &data, QString *errorString = nullptr);

// Free bytes for the user on the volume holding the path (or its directory), -1 when unknown.
qint64 availableDiskSpace(const QString &path);

// False only when the free space is known and smaller than requiredBytes * margin.
bool hasSufficientDiskSpace(const QString &path, qint64 requiredBytes, double marginFactor = 1.1);

// True when the text names something readable as a local file: a resource, a file or qrc URL,
// or a plain path.
bool isLocalPath(const QString &pathOrUrl);

// file: URLs give their local path, qrc: URLs give ":/...", URLs without a scheme give their
// path; any other scheme gives the URL text unchanged.
QString toLocalPath(const QUrl &url);

// Like toLocalPath for texts that may be URLs or plain paths.
QString resolveLocalPath(const QString &pathOrUrl);

// SHA-256 of the file's bytes as 64 lower-case hex characters; empty on failure.
QString computeFileHash(const QString &filePath);

// Reserves a unique file name in the temporary-files directory from a template holding
// "XXXXXX" (inserted before the last suffix when missing). The file is created exclusively,
// empty and readable only by the user, and left in place, so no other process can take or
// plant the name between this call and the caller's own open. Empty on failure.
QString uniqueTempPath(const QString &templateName = QString());

} // namespace MOXFileHelper

// "512B", "1.5KB", "1.0MB", ... in the current locale's number format.
QString formatByteSize(quint64 bytes);

// "800 MB", "2.0 GB", "1.00 TB" in the current locale's number format.
QString formatMegabyteSize(quint64 megabytes);
